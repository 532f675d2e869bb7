// The result window's own commands as a person works them: the factor and group panels over the grid, the
// parameters asked again, the dialogs of the sort, the filter and the page set-up, the grid sent to Word, and the
// exports whose file cannot be written.
#include "ResultWindowFixture.h"

#include "platform/Archiver.h"
#include "platform/RecordingLauncher.h"
#include "query/uKorvexQuery.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>

namespace {

class ResultPanelsTest : public ResultWindowTest
{
protected:
    void SetUp() override
    {
        ResultWindowTest::SetUp();
        launcher.installAsService();
        Item(1, QStringLiteral("C1"), QStringLiteral("North"), 10);
        Item(2, QStringLiteral("C2"), QStringLiteral("South"), 20);
        Item(3, QStringLiteral("C3"), QStringLiteral("North"), 5);
    }
    // The IView whose amounts are divided by the factor, with the buttons, opened.
    TfrmKorvexQuery *Factored(const QStringList &buttons)
    {
        IViewFixture::IView &v = View(QStringLiteral("Factored"));
        v.Columns[2]->SetFactor = QStringLiteral("True");
        v.Columns[2]->Decimals = 2;
        return OpenWithButtons(v, buttons);
    }
    QString StoredFactor()
    {
        return fx.Rows(QStringLiteral("SELECT Factor FROM QUERYMASTER WHERE QUERYNAME = 'factored'")).value(0);
    }
    static void Render(QWidget *panel, const char *file)
    {
        const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromLatin1(file));
        EXPECT_TRUE(panel->grab().save(path)) << path.toStdString();
    }
    static QWidget *Panel(TfrmKorvexQuery *w, const char *name)
    {
        return w->findChild<QWidget *>(QString::fromLatin1(name));
    }

    RecordingLauncher launcher;
};

// The entry takes digits only; OK stores the factor (an emptied entry 1) and the amounts are divided after the
// grid is filled again; Cancel stores nothing.
TEST_F(ResultPanelsTest, TheFactorEntryTakesDigitsOnlyAndTheAmountsDivideAfterTheRefresh)
{
    TfrmKorvexQuery *w = Factored({QStringLiteral("Set Factor")});
    ASSERT_NE(w, nullptr) << Show(dialogs.texts());
    QWidget *panel = Panel(w, "PnlFactorBase");
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->isVisible());
    const struct
    {
        const char *keys;       // typed over the selected factor; "<" is a backspace
        const char *button;
        const char *shown, *stored;
        QStringList amounts;
    } steps[] = {
        {"a-5x0", "BtnFactorOk", "1", "50", {"0.20", "0.40", "0.10"}},
        {"7", "BtnFacorCancel", "50", "50", {"0.20", "0.40", "0.10"}},
        {"<<", "BtnFactorOk", "50", "1", {"10.00", "20.00", "5.00"}},
        {"4", "BtnFactorOk", "1", "4", {"2.50", "5.00", "1.25"}},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.keys);
        QTest::mouseClick(ToolBarButton(w, QStringLiteral("Set Factor")), Qt::LeftButton);
        ASSERT_TRUE(panel->isVisible());
        auto *entry = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->objectName(), QStringLiteral("EdFactor"));
        EXPECT_EQ(entry->text(), QString::fromLatin1(s.shown));
        for (const char *k = s.keys; *k; ++k)
            if (*k == '<')
                QTest::keyClick(entry, Qt::Key_Backspace);
            else
                QTest::keyClicks(entry, QString(QLatin1Char(*k)));
        if (QLatin1String(s.keys) == QLatin1String("a-5x0")) {
            EXPECT_EQ(entry->text(), QStringLiteral("50")) << "letters and the minus sign refused";
            Render(panel, "ResultFactorPanel.png");
        }
        Click(panel, s.button);
        EXPECT_FALSE(panel->isVisible());
        EXPECT_EQ(StoredFactor(), QString::fromLatin1(s.stored));
        EXPECT_EQ(Column(w, 3), s.amounts);
    }
    // Enter in the entry is OK, Escape Cancel; the window stays.
    QTest::mouseClick(ToolBarButton(w, QStringLiteral("Set Factor")), Qt::LeftButton);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("2"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(StoredFactor(), QStringLiteral("4"));
    QTest::mouseClick(ToolBarButton(w, QStringLiteral("Set Factor")), Qt::LeftButton);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("2"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(StoredFactor(), QStringLiteral("2"));
    EXPECT_EQ(Column(w, 3), (QStringList{"5.00", "10.00", "2.50"}));
    EXPECT_TRUE(dialogs.texts().isEmpty()) << Show(dialogs.texts());
}

// A factor the database refuses is shown; the amounts and the stored factor stay, and the window goes on: the
// next factor is stored, and a later run of the query takes it.
TEST_F(ResultPanelsTest, AFactorTheDatabaseRefusesChangesNothing)
{
    TfrmKorvexQuery *w = Factored({QStringLiteral("Set Factor"), QStringLiteral("Change Paramvalue")});
    ASSERT_NE(w, nullptr) << Show(dialogs.texts());
    const QString before = StoredFactor();
    ASSERT_TRUE(QSqlQuery(fx.Db().Connection())
                    .exec(QStringLiteral("CREATE TRIGGER NoFactor BEFORE UPDATE OF Factor ON QUERYMASTER "
                                         "BEGIN SELECT RAISE(ABORT, 'factor refused'); END")));
    QTest::mouseClick(ToolBarButton(w, QStringLiteral("Set Factor")), Qt::LeftButton);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("10"));
    Click(Panel(w, "PnlFactorBase"), "BtnFactorOk");
    ASSERT_EQ(dialogs.texts().size(), 1);
    EXPECT_TRUE(dialogs.texts()[0].contains(QStringLiteral("factor refused"))) << Show(dialogs.texts());
    EXPECT_EQ(Column(w, 3), (QStringList{"10.00", "20.00", "5.00"}));
    EXPECT_EQ(StoredFactor(), before);
    EXPECT_EQ(w->Engine().Factor, 1);

    fx.Exec(QStringLiteral("DROP TRIGGER NoFactor"));
    QTest::mouseClick(ToolBarButton(w, QStringLiteral("Set Factor")), Qt::LeftButton);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("10"));
    Click(Panel(w, "PnlFactorBase"), "BtnFactorOk");
    EXPECT_EQ(StoredFactor(), QStringLiteral("10"));
    EXPECT_EQ(Column(w, 3), (QStringList{"1.00", "2.00", "0.50"}));
    // The IView has no parameters: the run goes straight through, with the stored factor.
    QTest::mouseClick(ToolBarButton(w, QStringLiteral("Change Paramvalue")), Qt::LeftButton);
    EXPECT_EQ(Column(w, 3), (QStringList{"1.00", "2.00", "0.50"}));
    EXPECT_EQ(dialogs.texts().size(), 1) << Show(dialogs.texts());
}

// The group panel lists the visible columns' headings; OK with one of them groups the rows by its column, with a
// text that is none of them it groups nothing; the panel goes either way.
TEST_F(ResultPanelsTest, TheGroupPanelGroupsByTheChosenHeading)
{
    TfrmKorvexQuery *w = OpenWithButtons(View(QStringLiteral("Grouped")), QStringList{QStringLiteral("Group Iview")});
    ASSERT_NE(w, nullptr) << Show(dialogs.texts());
    QWidget *panel = Panel(w, "pnlgroup");
    ASSERT_NE(panel, nullptr);
    const struct
    {
        const char *typed, *button;
        QStringList names;
    } steps[] = {
        {"Region", "btn_GroupOk", {"North", "South", "North"}},
        {"Name", "btn_GroupCancel", {"North", "South", "North"}},
        {"Name", "btn_GroupOk", {"North", "South"}},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(std::string(s.typed) + " " + s.button);
        QTest::mouseClick(ToolBarButton(w, QStringLiteral("Group Iview")), Qt::LeftButton);
        ASSERT_TRUE(panel->isVisible());
        auto *combo = panel->findChild<QComboBox *>(QStringLiteral("combo_columnname"));
        QStringList listed;
        for (int i = 0; i < combo->count(); ++i)
            listed << combo->itemText(i);
        EXPECT_EQ(listed, (QStringList{"Item Code", "Name", "Amount"})) << "visible columns, \"~\" as a blank";
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(s.typed));
        if (QLatin1String(s.button) == QLatin1String("btn_GroupCancel"))
            Render(panel, "ResultGroupPanel.png");
        Click(panel, s.button);
        EXPECT_FALSE(panel->isVisible());
        EXPECT_EQ(Column(w, 2), s.names);
    }
    EXPECT_EQ(Column(w, 3).value(0).toDouble(), 15) << "the amounts of a group summed";
    EXPECT_TRUE(dialogs.texts().isEmpty()) << Show(dialogs.texts());
}

// "Change Paramvalue" shows the parameter form again and runs the query with the new values.
TEST_F(ResultPanelsTest, ChangeParamvalueAsksAgainAndRunsWithTheNewValues)
{
    IViewFixture::IView &v = View(QStringLiteral("Asked"));
    v.Sqls[0]->SQLText = QStringLiteral("select * from ITEM where CODE >= :code order by ITEMID");
    v.AddParameter(QStringLiteral("code"), QStringLiteral("Character"));
    auto answer = [](const char *code) {
        WhenModal(QStringLiteral("TfrmKorvexQueryParams"), [code](QDialog *form) {
            QWidget *edit = form->findChild<QWidget *>(QStringLiteral("code"));
            ASSERT_NE(edit, nullptr);
            QTest::mouseClick(edit, Qt::LeftButton);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(code));
            Click(form, "SBPreview");
        });
    };
    answer("C2");
    TfrmKorvexQuery *w = OpenWithButtons(v, QStringList{QStringLiteral("Change Paramvalue")});
    ASSERT_NE(w, nullptr) << Show(dialogs.texts());
    EXPECT_EQ(Column(w, 1), (QStringList{"C2", "C3"}));
    answer("C3");
    QTest::mouseClick(ToolBarButton(w, QStringLiteral("Change Paramvalue")), Qt::LeftButton);
    EXPECT_EQ(Column(w, 1), QStringList{"C3"});
    EXPECT_EQ(w->findChild<QLabel *>(QStringLiteral("StatusPanel1"))->text(), QStringLiteral("Total Records : 1"));
    EXPECT_TRUE(dialogs.texts().isEmpty()) << Show(dialogs.texts());

    // The form closed without running: the result shown stays.
    WhenModal(QStringLiteral("TfrmKorvexQueryParams"), [](QDialog *form) {
        QWidget *edit = form->findChild<QWidget *>(QStringLiteral("code"));
        ASSERT_NE(edit, nullptr);
        QTest::mouseClick(edit, Qt::LeftButton);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("A"));
        Click(form, "SpeedButton4");
    });
    QTest::mouseClick(ToolBarButton(w, QStringLiteral("Change Paramvalue")), Qt::LeftButton);
    EXPECT_EQ(Column(w, 1), QStringList{"C3"});
    EXPECT_EQ(w->findChild<QLabel *>(QStringLiteral("StatusPanel1"))->text(), QStringLiteral("Total Records : 1"));
    EXPECT_TRUE(dialogs.texts().isEmpty()) << Show(dialogs.texts());
}

// The sort, filter and page set-up commands open their dialogs over the window.
TEST_F(ResultPanelsTest, SortFilterAndPrinterSettingsOpenTheirDialogs)
{
    TfrmKorvexQuery *w = OpenWithButtons(View(QStringLiteral("Dialogs")), QStringList{"Sort", "Filter", "Printer Settings"});
    ASSERT_NE(w, nullptr) << Show(dialogs.texts());
    const struct
    {
        const char *caption, *dialog;
    } cases[] = {{"Sort", "frmSortCriteria"}, {"Filter", "frmFilters"}, {"Printer Settings", "TPrinterSettingsDialog"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.caption);
        bool shown = false;
        WhenModal(QString::fromLatin1(c.dialog), [&shown](QDialog *d) {
            shown = true;
            d->reject();
        });
        QTest::mouseClick(ToolBarButton(w, QString::fromLatin1(c.caption)), Qt::LeftButton);
        EXPECT_TRUE(shown);
    }
    EXPECT_EQ(Column(w, 1), (QStringList{"C1", "C2", "C3"})) << "cancelled: nothing sorted or filtered";
    EXPECT_TRUE(dialogs.texts().isEmpty()) << Show(dialogs.texts());
}

// "Send To Word" writes a Word document of the grid where the user chose and opens it through the desktop's
// program; the progress panel is gone afterwards.
TEST_F(ResultPanelsTest, SendToWordOpensTheGridAsADocument)
{
    TfrmKorvexQuery *w = OpenWithButtons(View(QStringLiteral("Worded")), QStringList{QStringLiteral("Send To Word")});
    ASSERT_NE(w, nullptr) << Show(dialogs.texts());
    QTemporaryDir dir;
    dialogs.answerFile(dir.filePath(QStringLiteral("grid")));
    QTest::mouseClick(ToolBarButton(w, QStringLiteral("Send To Word")), Qt::LeftButton);
    ASSERT_EQ(launcher.requests().size(), 1) << Show(dialogs.texts());
    const QString opened = launcher.requests().first().target;
    EXPECT_EQ(opened, dir.filePath(QStringLiteral("grid.docx")));
    const QString body = QString::fromUtf8(Archiver().ReadEntry(opened, QStringLiteral("word/document.xml")));
    for (const char *text : {"Item", "Code", "North", "South", "20"})
        EXPECT_TRUE(body.contains(QStringLiteral(">%1<").arg(QLatin1String(text)))) << text;
    EXPECT_FALSE(Panel(w, "pnlProgress")->isVisible());
    EXPECT_TRUE(dialogs.messages().isEmpty()) << Show(dialogs.texts());
}

// A comma-separated file or a workbook that cannot be written: the message, no file, the window goes on.
TEST_F(ResultPanelsTest, AnExportThatCannotBeWrittenSaysSoAndLeavesNoFile)
{
    TfrmKorvexQuery *w = OpenWithButtons(View(QStringLiteral("Blocked")), QStringList{"Send To Csv", "Send To Excel"});
    ASSERT_NE(w, nullptr) << Show(dialogs.texts());
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("no/such/folder/report"));
    dialogs.answerFile(missing);
    QTest::mouseClick(ToolBarButton(w, QStringLiteral("Send To Csv")), Qt::LeftButton);
    EXPECT_EQ(dialogs.texts().value(dialogs.texts().size() - 1), QStringLiteral("Unable to write ") + missing + QStringLiteral(".csv"));
    EXPECT_FALSE(QFile::exists(missing + QStringLiteral(".csv")));

    // The workbook's chosen place is taken by a folder.
    dialogs.clear();
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Blocked.xlsx")));
    dialogs.answerFile(dir.filePath(QStringLiteral("Blocked.xlsx")));
    QTest::mouseClick(ToolBarButton(w, QStringLiteral("Send To Excel")), Qt::LeftButton);
    ASSERT_EQ(dialogs.messages().size(), 1) << Show(dialogs.texts());
    EXPECT_TRUE(dialogs.messages()[0].contains(QStringLiteral("Blocked.xlsx"))) << Show(dialogs.texts());
    EXPECT_TRUE(launcher.requests().isEmpty());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList()) << "no part of a workbook left";
    EXPECT_TRUE(w->isVisible());
}

} // namespace
