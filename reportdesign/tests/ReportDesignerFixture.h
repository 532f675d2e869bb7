#pragma once
// The IView designer as a person meets it: the builder signed in on a company of this system with two stored IView
// names, an ITEM table and a menu folder 7, "New IView" on the main window's tool bar, the object inspector beside
// it, components added and deleted through the window's pop-up menus and the main window's tools, SQL texts typed
// into their dialog, and the refusals confirmed with OK.
#include "designer/tests/BuilderFixture.h"

#include "designer/PrmField.h"
#include "designer/Report.h"
#include "designer/SQL.h"
#include "designer/ui/DesignServices.h"
#include "designer/ui/DesignerEditors.h"
#include "designer/ui/uMainForm.h"
#include "inspector/uProperties.h"
#include "query/ResultGrid.h"
#include "reportdesign/ComponentIcon.h"
#include "reportdesign/ReportGridNew.h"
#include "reportdesign/TFrmReport.h"
#include "reportdesign/URKorvexQuery.h"
#include "reportdesign/USQLTextInput.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

#include <functional>

namespace {

// Runs work once on the modal dialog of that class when it is the active modal window.
template <class Dialog>
void WhenModal(std::function<void(Dialog *)> work)
{
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, work] {
        auto *dlg = qobject_cast<Dialog *>(QApplication::activeModalWidget());
        if (!dlg || !dlg->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        QPointer<Dialog> open(dlg);
        work(dlg);
        if (open && open->isVisible())
            QTimer::singleShot(20000, open, [open] {
                if (open && open->isVisible()) {
                    ADD_FAILURE() << "a modal dialog stayed open";
                    open->done(0);
                }
            });
    });
    timer->start(5);
}

} // namespace

class ReportDesignerTest : public virtual BuilderFixture
{
protected:
    void SetUp() override
    {
        BuilderFixture::SetUp();
        Exec(m_file, QStringLiteral("INSERT INTO QUERYMASTER (QueryMasterid, QueryName) VALUES (1, 'iview1')"));
        Exec(m_file, QStringLiteral("INSERT INTO QUERYMASTER (QueryMasterid, QueryName) VALUES (2, 'iview2')"));
        Exec(m_file, QStringLiteral("CREATE TABLE ITEM (ITEMID Double PRIMARY KEY, CODE Text(10), AMOUNT Double)"));
        Exec(m_file, QStringLiteral("INSERT INTO ITEM VALUES (1, 'B', 20)"));
        Exec(m_file, QStringLiteral("INSERT INTO KORVEXFUNCTIONS (KorvexFunctionsId, ParentId, Caption, NodeType, "
                                    "CTreeOrder) VALUES (7, 0, 'Reports', 'F', 'AB')"));
        DesignerLevel().clear();
        TBuilderServices &services = BuilderServices();
        services.PickFromList = PickFromOpenList;
        services.CreateInspector = CreateInspector;
        services.CreateReportDesigner = CreateReportDesigner;
    }

    void TearDown() override
    {
        BuilderFixture::TearDown();
        BuilderServices() = {};
    }

    void SignIn()
    {
        SignInBuilder(m_builder);
    }

    // "New IView" on the main window's tool bar; the designer is made the active window.
    TFrmReport *Start(bool signIn = true)
    {
        if (signIn && !m_builder)
            SignIn();
        Click(child<QAbstractButton>(m_builder, "tbnNewIView"));
        d = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *r = qobject_cast<TFrmReport *>(w); r && r->isVisible())
                d = r;
        EXPECT_NE(d, nullptr) << m_dialogs.texts().join("\n").toStdString();
        if (d) {
            d->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(d));
        }
        return d;
    }

    static void Click(QWidget *w, const QPoint &at = QPoint())
    {
        QTest::mouseClick(w, Qt::LeftButton, {}, at.isNull() ? w->rect().center() : at);
    }

    // A right click at the point: the widget's pop-up opens; the item of that caption is clicked in it.
    void Choose(QWidget *w, const QPoint &at, QMenu *menu, const QString &caption)
    {
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, w->mapToGlobal(at));
        QApplication::sendEvent(w, &event);
        ASSERT_TRUE(Until([&] { return menu->isVisible(); })) << caption.toStdString();
        QAction *item = nullptr;
        for (QAction *a : menu->actions())
            if (a->text() == caption)
                item = a;
        ASSERT_NE(item, nullptr) << caption.toStdString();
        ASSERT_TRUE(item->isVisible() && item->isEnabled()) << caption.toStdString();
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        Until([&] { return !menu->isVisible(); });
    }
    // The pop-up of the widget opened and closed again with Escape; the items as the person saw them.
    void OpenAndClose(QWidget *w, const QPoint &at, QMenu *menu)
    {
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, w->mapToGlobal(at));
        QApplication::sendEvent(w, &event);
        ASSERT_TRUE(Until([&] { return menu->isVisible(); }));
        QTest::keyClick(menu, Qt::Key_Escape);
        Until([&] { return !menu->isVisible(); });
    }
    QPoint FreeIconPlace() const { return QPoint(5, d->IconArea->height() - 5); }
    void IconMenu(const QString &caption) { Choose(d->IconArea, FreeIconPlace(), d->SQLPop, caption); }
    // A click on the tab of the page: 0 "IView", 1 "Parameter".
    void Page(int index)
    {
        QTabBar *tabs = d->PgReport->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
        ASSERT_EQ(d->PgReport->currentIndex(), index);
    }
    // A click on a parameter's caption, on the "Parameter" page.
    void ClickParameter(TPrmField *p)
    {
        if (d->PgReport->currentIndex() != 1)
            Page(1);
        Click(d->NameLabelOf(p));
    }
    void ParamMenu(const QString &caption)
    {
        if (d->PgReport->currentIndex() != 1)
            Page(1);
        Choose(d->ParamArea, QPoint(400, d->ParamArea->height() - 5), d->ParamPop, caption);
    }
    void GridMenu(const QString &caption)
    {
        if (d->PgReport->currentIndex() != 0)
            Page(0);
        Choose(d->Grid->viewport(), QPoint(5, 5), d->Pop, caption);
    }
    QAction *GridItem(const QString &caption) const
    {
        for (QAction *a : d->Pop->actions())
            if (a->text() == caption)
                return a;
        return nullptr;
    }

    // A click on the grid cell of that column in the first data row.
    void ClickGridColumn(int col)
    {
        if (d->PgReport->currentIndex() != 0)
            Page(0);
        TReportGrid *g = d->Grid;
        const QModelIndex at = g->model()->index(0, col);
        g->scrollTo(at);
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(at).center());
    }

    // The SQL's text typed into its "Define Parameters" dialog, opened by a double click on its icon.
    void TypeSQL(TSQL *sql, const QString &text)
    {
        WhenModal<TFrmSQLTextInput>([this, text](TFrmSQLTextInput *dlg) {
            dlg->memSQL->setFocus();
            QTest::keyClick(dlg->memSQL, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(dlg->memSQL, text);
            m_dialogs.answer(mrYes);
            Click(dlg->tbnClose);
        });
        auto *icon = d->NameLabelOf(sql);
        ASSERT_NE(icon, nullptr);
        QTest::mouseDClick(icon, Qt::LeftButton);
        ASSERT_TRUE(Until([] { return !QApplication::activeModalWidget(); }));
        ASSERT_EQ(sql->SQLText, text);
        ASSERT_EQ(Messages(), QStringList{"Do you want to save the query?"});
        d->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(d));
    }

    TSQL *AddSQL(const QString &text = QString())
    {
        IconMenu(QStringLiteral("Add SQL"));
        TSQL *sql = d->CurrentSQL;
        if (sql && !text.isEmpty())
            TypeSQL(sql, text);
        return sql;
    }

    TfrmProperties &Inspector() { return *dynamic_cast<TfrmProperties *>(d->Inspector()); }
    // The inspector's "...." of the key's row, clicked; the modal dialog of that class it opens is worked by the
    // drive once it is the active window (keys go to the focused widget).
    // A click on the caption cell of the inspector's row of that key.
    void ClickInspectorRow(const QString &key)
    {
        TfrmProperties &p = Inspector();
        const int row = p.FindPropertyRow(key);
        ASSERT_GE(row, 0) << key.toStdString();
        QTableWidget *grid = p.sgdProperties;
        grid->scrollToItem(grid->item(row, 0));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(grid->item(row, 0)).center());
        ASSERT_EQ(p.CurrentRow(), row);
    }
    template <class Dialog>
    void PressLink(const QString &key, const std::function<void(Dialog *)> &drive)
    {
        TfrmProperties &p = Inspector();
        ClickInspectorRow(key);
        ASSERT_TRUE(p.btnLink->isVisible() && p.btnLink->isEnabled()) << key.toStdString();
        bool ran = false;
        WhenModal<Dialog>([&ran, drive](Dialog *dlg) {
            ran = true;
            EXPECT_TRUE(Until([dlg] {
                if (QApplication::activeWindow() != dlg)
                    dlg->activateWindow();
                return QApplication::activeWindow() == dlg;
            }));
            drive(dlg);
        });
        QTest::mouseClick(p.btnLink, Qt::LeftButton);
        ASSERT_TRUE(Until([] { return !QApplication::activeModalWidget(); }));
        EXPECT_TRUE(ran) << key.toStdString();
    }
    // A new IView in folder 7 over ITEM, run once: its three columns are in the grid and it is stored with its SQL.
    bool RunItemIView()
    {
        if (!Start())
            return false;
        d->Header->Folder = QStringLiteral("7");
        AddSQL(QStringLiteral("select ITEMID, CODE, AMOUNT from ITEM"));
        IconMenu(QStringLiteral("Show Report"));
        EXPECT_EQ(Messages(), QStringList());
        return d->All<TReportCol>(ReportKind::Column).size() == 3;
    }
    // Rows of the company as "a|b|c" texts, read on a connection of their own.
    QStringList Rows(const QString &sql)
    {
        auto db = m_inst.Connect(QStringLiteral("FixtureRead"), m_file);
        QStringList rows;
        {
            TQuery q(nullptr, QStringLiteral("FixtureRead"));
            q.SetSQL(sql);
            q.Open();
            for (; !q.Eof(); q.Next()) {
                QStringList cells;
                for (int i = 0; i < q.FieldCount(); ++i)
                    cells << q.Fields(i).AsString();
                rows << cells.join(u'|');
            }
        }
        db->Close();
        return rows;
    }
    QString PickerText() { return Inspector().cmbPropertiesList->currentText(); }
    QString CurrentKey() { return Inspector().CellText(Inspector().KeyColumn(), Inspector().CurrentRow()); }

    // The information boxes of the next action are confirmed with OK.
    void ConfirmNext(int count = 1)
    {
        for (int i = 0; i < count; ++i)
            m_dialogs.answer(mrOk);
    }
    QStringList Messages()
    {
        const QStringList texts = m_dialogs.texts();
        m_dialogs.clear();
        return texts;
    }

    static bool Highlighted(QLabel *label)
    {
        return label->palette().color(QPalette::Window) == QColor(0, 0, 128) &&
               label->palette().color(QPalette::WindowText) == QColor(Qt::white);
    }

    TfrmBuilder *m_builder = nullptr;
    TFrmReport *d = nullptr;
};

