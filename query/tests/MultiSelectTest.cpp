// The parameter form's multi-select panel, as a person uses it: a generated list or a stored one, the tree of a
// stored list with its marking rules, and the ids picked in the run's "selectedvalues" table and the file
// "SelectedValues", read back on a re-run.
#include "QueryFixture.h"

#include "entry/tests/RenderCheck.h"
#include "platform/ScriptedDialogs.h"
#include "platform/TQuery.h"
#include "platform/ui/Guard.h"
#include "query/ui/uQueryParamsWindow.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

namespace {

using IView = IViewFixture::IView;

class MultiSelectTest : public QueryTest
{
protected:
    void SetUp() override
    {
        QueryTest::SetUp();
        dialogs.installAsService();
        fx.Exec(QStringLiteral("CREATE TABLE ITEM (ITEMID Double PRIMARY KEY, CODE Text(10), LVL Double, ALLOWSEL Text(1))"));
        const QStringList rows{"1|Top1|1|F", "2|ChildA|2|T", "3|ChildB|2|T", "4|Top2|1|T"};
        for (const QString &r : rows) {
            const QStringList f = r.split(u'|');
            fx.Exec(QStringLiteral("INSERT INTO ITEM VALUES (:i, :c, :l, :a)"),
                    {{"i", f[0].toDouble()}, {"c", f[1]}, {"l", f[2].toDouble()}, {"a", f[3]}});
        }
        form.Attach(engine);
        QFile::remove(SelectedFile());
    }
    // An IView of the items whose ids were picked, with the multi-select parameter "pick".
    IView &View(const QString &script = {}, const QString &listSql = {})
    {
        IView &v = fx.NewIView(QStringLiteral("Picked ") + QString::number(++m_views));
        v.Report.ExpressionSet = script;
        TSQL &s = v.AddSql(QStringLiteral("Items"), QStringLiteral("select * from ITEM where ITEMID in (select Selectedid "
                                                                   "from SELECTEDVALUES) order by ITEMID"));
        v.AddColumn(QStringLiteral("code"), QStringLiteral("Character"), &s);
        TPrmField &p = v.AddParameter(QStringLiteral("pick"), QStringLiteral("Numeric"));
        p.Caption = QStringLiteral("Items");
        p.Multiselect = QStringLiteral("True");
        if (listSql.isEmpty()) {
            p.SourceTable = QStringLiteral("ITEM");
            p.SourceField = QStringLiteral("CODE");
        } else {
            p.ParamSQL = &v.AddSql(QStringLiteral("List"), listSql, IViewFixture::SqlKind::Parameter);
        }
        // The writer declares the "selectedvalues" table of a multi-select IView itself.
        fx.Save(v);
        EXPECT_EQ(fx.Rows(QStringLiteral("SELECT COUNT(*) FROM QUERYTEMPTABLE WHERE QUERYMASTERID = :id AND "
                                         "UCase(TEMPTABLENAME) = 'SELECTEDVALUES'"),
                          {{"id", v.Report.QueryMasterId}}),
                  QStringList{"1"});
        engine.SetQueryName(v.Report.Caption);
        return v;
    }
    // The codes of the result's value rows.
    QStringList Codes() const
    {
        QStringList out;
        for (int r = grid.FixedRows(); r < grid.RowCount(); ++r)
            if (grid.Tag(r).contains(QLatin1String("[v]")))
                out << grid.Cell(1, r).trimmed();
        return out;
    }
    QStringList Stored() { return fx.Rows(QStringLiteral("SELECT Selectedid FROM ") + engine.SelectedValuesTable()); }
    static QString SelectedFile()
    {
        const QString folder = Current().ProgramPath.isEmpty() ? QDir::currentPath() : Current().ProgramPath;
        return QDir(folder).filePath(QStringLiteral("SelectedValues"));
    }
    static QString FileText(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<none>");
    }
    // Runs the IView with the steps done in the shown form.
    void RunWith(const std::function<void(TfrmKorvexQueryParams &)> &steps)
    {
        bool shown = false;
        QTimer::singleShot(0, [&] {
            auto *f = qobject_cast<TfrmKorvexQueryParams *>(QApplication::activeModalWidget());
            ASSERT_EQ(f, &form);
            ASSERT_TRUE(QTest::qWaitForWindowActive(f));
            shown = true;
            steps(*f);
            if (f->isVisible())
                QTest::mouseClick(f->findChild<QToolButton *>(QStringLiteral("SBPreview")), Qt::LeftButton);
        });
        engine.RunQuery();
        EXPECT_TRUE(shown);
    }

    TfrmKorvexQueryParams form;
    ScriptedDialogs dialogs;

private:
    int m_views = 0;
};

TEST_F(MultiSelectTest, PickedRowsReachTheRunAndTheFile)
{
    View();
    RunWith([](TfrmKorvexQueryParams &f) {
        auto *list = f.findChild<QListWidget *>(QStringLiteral("MSParam"));
        ASSERT_NE(list, nullptr);
        EXPECT_TRUE(list->isVisible());
        EXPECT_EQ(f.findChild<QWidget *>(QStringLiteral("pnlMultiselect"))->width(), f.width() / 2);
        ASSERT_EQ(list->count(), 4);
        EXPECT_EQ(list->item(0)->text(), QStringLiteral("ChildA")) << "the generated list shows its third column";
        // Checked with the keyboard: the first item, then the third.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
        QTest::keyClick(list, Qt::Key_Space);
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Space);
        SaveAndCheck(&f, QStringLiteral("MultiSelectList.png"));
    });
    // ChildA (id 2) and Top1 (id 1, third in name order) were picked.
    EXPECT_EQ(Stored(), (QStringList{"2", "1"}));
    EXPECT_EQ(Codes(), (QStringList{"Top1", "ChildA"}));
    EXPECT_EQ(FileText(SelectedFile()), QStringLiteral("2\n1\n"));

    // A re-run that does not ask takes the ids from the file, without the panel.
    QFile file(SelectedFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("4\n");
    file.close();
    form.AskForParameters = false;
    engine.FirstRun = false;
    engine.RunQuery();
    EXPECT_EQ(Stored(), QStringList{"4"});
    EXPECT_EQ(Codes(), QStringList{"Top2"});
    EXPECT_FALSE(form.isVisible());
    QFile::remove(SelectedFile());
    // The window's handler shows what the run raises.
    RunGuarded([this] { engine.RunQuery(); });
    ASSERT_EQ(dialogs.texts().size(), 1) << "the file error";
    EXPECT_TRUE(dialogs.texts()[0].contains(QLatin1String("SelectedValues"))) << Show(dialogs.texts());
}

TEST_F(MultiSelectTest, NothingPickedLeavesTheTableAndTheFileEmpty)
{
    View(QString(), QStringLiteral("select ITEMID, CODE from ITEM order by ITEMID"));
    RunWith([](TfrmKorvexQueryParams &f) {
        auto *list = f.findChild<QListWidget *>(QStringLiteral("MSParam"));
        ASSERT_EQ(list->count(), 4);
        EXPECT_EQ(list->item(0)->text(), QStringLiteral("Top1")) << "a stored list with its second column filled shows it";
    });
    EXPECT_TRUE(Stored().isEmpty());
    EXPECT_TRUE(Codes().isEmpty());
    EXPECT_EQ(FileText(SelectedFile()), QString());
}

// A list that waits for the other parameters is filled when the person enters it; one that does not open says so.
TEST_F(MultiSelectTest, AListThatDoesNotOpenSaysSo)
{
    View(QString(), QStringLiteral("select ITEMID, CODE from NOSUCH where CODE = {somecode}"));
    RunWith([this](TfrmKorvexQueryParams &f) {
        auto *list = f.findChild<QListWidget *>(QStringLiteral("MSParam"));
        EXPECT_EQ(list->count(), 0) << "filled on entry";
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
        ASSERT_EQ(dialogs.texts().size(), 1);
        EXPECT_TRUE(dialogs.texts()[0].startsWith(QLatin1String("Error while opening Query  :"))) << Show(dialogs.texts());
        QTest::mouseClick(f.findChild<QToolButton *>(QStringLiteral("SpeedButton4")), Qt::LeftButton);
    });
    EXPECT_FALSE(form.isVisible()) << "closed by its button";
}

// A tree whose list waits for values is built when the person enters it.
TEST_F(MultiSelectTest, ATreeThatWaitsIsBuiltOnEntry)
{
    View(QStringLiteral("{beforeacceptparameters}\ntreeselection := {t}\nlowest := {0}\n"),
         QStringLiteral("select ITEMID, CODE, LVL from ITEM where ITEMID > {lowest} order by ITEMID"));
    RunWith([](TfrmKorvexQueryParams &f) {
        auto *tree = f.findChild<QTreeWidget *>(QStringLiteral("TVmultiselect"));
        EXPECT_EQ(tree->topLevelItemCount(), 0) << "nothing before the entry";
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
        ASSERT_EQ(tree->topLevelItemCount(), 2);
        EXPECT_EQ(tree->topLevelItem(0)->childCount(), 2);
    });
    EXPECT_TRUE(dialogs.texts().isEmpty()) << Show(dialogs.texts());
}

// The tree of a stored list (id, text, level, allowselection): levels 1, 2, 2, 1 give two top nodes; the marking
// rules of the tree as one table of steps.
TEST_F(MultiSelectTest, TheTreeAndItsMarks)
{
    View(QStringLiteral("{beforeacceptparameters}\ntreeselection := {t}\n"),
         QStringLiteral("select ITEMID, CODE, LVL, ALLOWSEL as allowselection from ITEM order by ITEMID"));
    RunWith([this](TfrmKorvexQueryParams &f) {
        auto *tree = f.findChild<QTreeWidget *>(QStringLiteral("TVmultiselect"));
        ASSERT_NE(tree, nullptr);
        EXPECT_TRUE(tree->isVisible());
        EXPECT_FALSE(f.findChild<QListWidget *>(QStringLiteral("MSParam"))->isVisible());
        ASSERT_EQ(tree->topLevelItemCount(), 2);
        QTreeWidgetItem *top1 = tree->topLevelItem(0);
        ASSERT_EQ(top1->childCount(), 2);
        QTreeWidgetItem *childA = top1->child(0), *childB = top1->child(1), *top2 = tree->topLevelItem(1);
        const QList<QAction *> menu = f.findChild<QMenu *>(QStringLiteral("multiselecttv"))->actions();
        ASSERT_EQ(menu.size(), 3);
        auto states = [&] {
            QStringList s;
            for (QTreeWidgetItem *n : {top1, childA, childB, top2})
                s << QString::number(n->data(0, Qt::UserRole + 2).toInt());
            return s.join(u' ');
        };
        auto dclick = [&](QTreeWidgetItem *n) {
            tree->scrollToItem(n);
            QApplication::processEvents();
            const QRect r = tree->visualItemRect(n);
            // A double click as the mouse gives it: the first click, then the second.
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, r.center());
            QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, r.center());
        };
        const struct
        {
            QTreeWidgetItem *node;
            std::function<void(QTreeWidgetItem *)> act;
            const char *states;   // Top1 ChildA ChildB Top2
            const char *message;
        } steps[] = {
            {childA, dclick, "0 1 0 0", nullptr},
            {top1, dclick, "0 0 0 0", "Can not mark / unmark "},  // not allowed: its children lose their marks
            {top1, [&](QTreeWidgetItem *) { menu[1]->trigger(); }, "-1 1 1 0", nullptr},
            {top1, [&](QTreeWidgetItem *) { menu[2]->trigger(); }, "-1 0 0 0", nullptr},
            {top2, dclick, "-1 0 0 1", nullptr},
            {top2, [&](QTreeWidgetItem *) {
                 QTest::mouseClick(f.findChild<QToolButton *>(QStringLiteral("sbInvSelection")), Qt::LeftButton);
             }, "-1 -1 -1 -1", nullptr},
            {childB, dclick, "-1 -1 1 -1", nullptr},
        };
        for (const auto &s : steps) {
            dialogs.clear();
            tree->setCurrentItem(s.node);
            s.act(s.node);
            EXPECT_EQ(states(), QString::fromLatin1(s.states)) << s.node->text(0).toStdString();
            EXPECT_EQ(dialogs.texts(), s.message ? QStringList{QString::fromLatin1(s.message)} : QStringList());
        }
        QFile treeFile(QDir(Current().ProgramPath.isEmpty() ? QDir::currentPath() : Current().ProgramPath)
                           .filePath(QStringLiteral("tree.txt")));
        ASSERT_TRUE(treeFile.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(treeFile.readAll()), QStringLiteral("Top1\n ChildA\n ChildB\nTop2\n"));
        SaveAndCheck(&f, QStringLiteral("MultiSelectTree.png"));
        dialogs.clear();
    });
    EXPECT_EQ(Stored(), QStringList{"3"}) << "only marked nodes count";
    EXPECT_EQ(Codes(), QStringList{"ChildB"});
}

} // namespace
