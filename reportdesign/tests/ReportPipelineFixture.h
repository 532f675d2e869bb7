#pragma once
// The IView designer's pipeline as the tests of stored IViews meet it: trial runs and saves from the window's menus,
// the inspector's rows typed into and picked from, the IView opened again through the main window, the demo's
// documents made in the company, and the stored IView tables read back as rows.
#include "reportdesign/tests/ReportDesignerFixture.h"
#include "foundation/CurrentValues.h"
#include "foundation/UPassWord.h"

#include "demo/DemoDocuments.h"
#include "designer/ReportButton.h"
#include "designer/ui/uOpen.h"
#include "entry/EntryHooks.h"
#include "foundation/OpenWindows.h"
#include "foundation/uDispatch.h"
#include "foundation/UPDM.h"
#include "foundation/uConnection.h"
#include "foundation/uGeneralFunctions.h"
#include "query/uKorvexQuery.h"
#include "query/ui/ResultGridModel.h"
#include "query/ui/uKorvexQueryMain.h"
#include "query/ui/uQueryParamsWindow.h"
#include "reportdesign/PrmFieldWindow.h"
#include "reportdesign/ReportButton.h"
#include "repository/UStoreProperty.h"
#include "testing/DropDownPick.h"

#include <QDateEdit>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QTimer>
#include <QToolButton>

class ReportPipelineTest : public ReportDesignerTest
{
protected:
    // The runtime's data module, once connected, leaves its company's folders as the current values: the next
    // test gets back those it started with.
    void TearDown() override
    {
        m_runtime.reset();
        ReportDesignerTest::TearDown();
        SetCurrent(m_savedValues);
    }
    // The IView tables as the designer's writer leaves them.
    QStringList Dump()
    {
        QStringList dump;
        dump << Rows(QStringLiteral("SELECT QueryName, QueryHeading1 FROM QUERYMASTER ORDER BY QueryName"));
        dump << Rows(QStringLiteral("SELECT QueryName, SQLText, SQLOrder FROM QUERYSQL ORDER BY QueryName"));
        dump << Rows(QStringLiteral("SELECT ColumnName, ColumnNo, ColumnHeading FROM QUERYCOLS ORDER BY ColumnNo"));
        dump << Rows(QStringLiteral("SELECT Caption FROM KORVEXFUNCTIONS WHERE QUERYMASTERID IS NOT NULL ORDER BY 1"));
        return dump;
    }
    int SnapshotRows() { return int(Rows(QStringLiteral("SELECT QUERYUPDATEID FROM QUERYUPDATE")).size()); }

    // A new IView in folder 7 with one SQL over ITEM.
    TSQL *NewItemIView(const QString &text = QStringLiteral("select ITEMID, CODE, AMOUNT from ITEM"))
    {
        if (!Start())
            return nullptr;
        d->Header->Folder = QStringLiteral("7");
        return AddSQL(text);
    }
    // The icon strip's "Show Report": the trial run.
    void ShowReport() { IconMenu(QStringLiteral("Show Report")); }
    // The header's "Save Report".
    void SaveReport() { Choose(d->pnlHeader, QPoint(5, 5), d->OptionPop, QStringLiteral("Save Report")); }
    // A heading typed into H1 and confirmed with Enter.
    void TypeHeading(const QString &text)
    {
        Click(d->H1);
        QTest::keyClick(d->H1, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(d->H1, Qt::Key_Delete);
        QTest::keyClicks(d->H1, text);
        QTest::keyClick(d->H1, Qt::Key_Return);
    }
    // The designer closed with that answer to "Do you want to save IView?"; Yes saves and says so.
    void CloseAnswering(TModalResult answer)
    {
        QPointer<TFrmReport> window(d);
        QStringList expected{"Do you want to save IView?"};
        if (answer == mrYes)
            expected << "IView " + d->Header->Caption + " Saved Successfully";
        m_dialogs.answer(answer);
        d->close();
        EXPECT_EQ(Messages(), expected);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        d = nullptr;
    }
    // "Open IView" on the main window's tool bar, the IView picked from the list by typing its name.
    TFrmReport *Open(const QString &name)
    {
        WhenModal<TfrmOpen>([name](TfrmOpen *list) {
            // The list remembers the last choice: what is there is typed over.
            QTest::keyClick(list->edtFind, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(list->edtFind, name);
            QTest::mouseClick(list->btnOK, Qt::LeftButton);
        });
        Click(child<QAbstractButton>(m_builder, "tbnOpenIView"));
        d = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *r = qobject_cast<TFrmReport *>(w); r && r->isVisible())
                d = r;
        EXPECT_NE(d, nullptr) << Messages().join("\n").toStdString() << Dump().join("\n").toStdString();
        if (d) {
            d->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(d));
        }
        return d;
    }
    QStringList ColumnNames() const
    {
        QStringList names;
        for (TReportCol *c : d->All<TReportCol>(ReportKind::Column))
            names << c->FullName + u'@' + QString::number(c->ColumnNo);
        return names;
    }
    QString GridCell(int col, int row) const { return d->Grid->Grid().Cell(col, row); }

    // The demo's types, documents and Day Book made in the company by the demo maker, on the runtime's own
    // connection (its Items type makes its own ITEM table).
    void MakeDemo()
    {
        Exec(m_file, QStringLiteral("DROP TABLE ITEM"));
        TPDM runtime;
        ASSERT_TRUE(runtime.Connect(QStringLiteral("DEMO"), m_file));
        ASSERT_TRUE(RegisterConnection());
        MakeDemoDocuments(QStringLiteral("KorvexPDM"));
        ReleaseConnection();
    }
    // The inspector's row of that key given the text as a person types it, confirmed with Enter.
    void TypeIntoRow(const QString &key, const QString &text)
    {
        TfrmProperties &p = Inspector();
        p.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&p));
        ClickInspectorRow(key);
        QLineEdit *edit = p.edtValue;
        ASSERT_TRUE(edit->isVisible()) << key.toStdString();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
        d->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(d));
    }
    // The inspector's drop-down of that key opened and the item clicked.
    // A new IView over ITEM whose parameter Since is given, in the inspector, the caption, the type Date/Time, the
    // source table ITEM and the default typed into the date picker; nullptr when a step failed.
    TPrmField *NewDateParameter(const QString &sql, const QString &caption, const QString &date)
    {
        if (!NewItemIView(sql))
            return nullptr;
        auto *since = static_cast<TPrmField *>(d->FindComponent(QStringLiteral("Since"), ReportKind::Parameter));
        if (!since)
            return nullptr;
        ClickParameter(since);
        EXPECT_EQ(d->Selection, QList<TReportComponent *>{since});
        TypeIntoRow(QStringLiteral("PARAMCAPTION"), caption);
        PickInRow(QStringLiteral("DATATYPE"), QStringLiteral("Date/Time"));
        TypeIntoRow(QStringLiteral("SOURCETABLE"), QStringLiteral("ITEM"));
        TypeDateIntoRow(QStringLiteral("PARAMVALUE"), date);
        return HasFatalFailure() ? nullptr : since;
    }
    // The inspector's date picker of that row given the date as a person types it, kept when the caption row is
    // clicked.
    void TypeDateIntoRow(const QString &key, const QString &text)
    {
        TfrmProperties &p = Inspector();
        p.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&p));
        ClickInspectorRow(key);
        ASSERT_TRUE(p.DatePicker->isVisible()) << key.toStdString();
        QTest::mouseClick(p.DatePicker, Qt::LeftButton, {}, QPoint(4, p.DatePicker->height() / 2));
        ASSERT_TRUE(p.DatePicker->hasFocus());
        QTest::keyClicks(QApplication::focusWidget(), text);
        ClickInspectorRow(QStringLiteral("PARAMCAPTION"));
        d->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(d));
    }
    void PickInRow(const QString &key, const QString &item)
    {
        TfrmProperties &p = Inspector();
        p.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&p));
        ClickInspectorRow(key);
        ASSERT_TRUE(p.cmbList->isVisible()) << key.toStdString();
        PickFromDropDown(p.cmbList, item);
        d->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(d));
    }
    // The runtime signed in on the company as its top user, its IView and entry options dispatched.
    void StartRuntime()
    {
        m_runtime = std::make_unique<TPDM>();
        ASSERT_TRUE(m_runtime->Connect(QStringLiteral("DEMO"), m_file));
        ASSERT_TRUE(RegisterConnection());
        RegisterQueryHandlers();
        TPDM::Instance()->UserName = QString::fromLatin1(TopUserName);
    }
    void StopRuntime()
    {
        UnregisterOptionHandler(QStringLiteral("ShowQuery"));
        EntryHooks &hooks = EntryHooks::Instance();
        hooks.RunDocumentQuery = nullptr;
        hooks.ShowQueryModal = nullptr;
        hooks.RefreshAfterDocument = nullptr;
        hooks.ShowQueryWindow = nullptr;
        ReleaseConnection();
        m_runtime.reset();
    }
    // The runtime's parameter form, once it shows: asked is set, shown takes the date its picker of that name
    // offers, the date typed over it when one is given, and its run button is clicked.
    static void AnswerDateForm(const QString &name, QDate &shown, bool &asked, const QString &typed = QString())
    {
        QTimer::singleShot(0, [&shown, &asked, name, typed] {
            auto *form = qobject_cast<TfrmKorvexQueryParams *>(QApplication::activeModalWidget());
            ASSERT_NE(form, nullptr) << "the parameter form";
            asked = true;
            form->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(form));
            auto *date = form->findChild<QDateEdit *>(name);
            ASSERT_NE(date, nullptr);
            shown = date->date();
            if (!typed.isEmpty()) {
                QTest::mouseClick(date->findChild<QLineEdit *>(), Qt::LeftButton, {}, QPoint(4, date->height() / 2));
                ASSERT_NE(QApplication::focusWidget(), nullptr);
                QTest::keyClicks(QApplication::focusWidget(), typed);
                EXPECT_EQ(ShortDateText(date->date()), typed);
            }
            QTest::mouseClick(form->findChild<QToolButton *>(QStringLiteral("SBPreview")), Qt::LeftButton);
        });
    }
    // Every stored value of the IView's columns and parameters but their keys, as rows.
    QStringList ColumnsAndParameters(const QString &name)
    {
        const QString of = QStringLiteral(" WHERE QueryMasterid = (SELECT QueryMasterid FROM QUERYMASTER WHERE "
                                          "QueryName = '") + name + QStringLiteral("') ");
        QStringList rows = Rows(QStringLiteral(
            "SELECT ColumnName, ColumnNo, DataType, ColumnHeading, Width, Decimals, APPLYCOMMA, SystemField, CondExpr, "
            "RunningTotal, DisplayTotal, Hidden, RuntimeValue, ApplySum, NoRepeat, Setfactor, Colour, FontName, "
            "FontColor, FontSize, FontBold, FontItalic, FontUnderLine, FontStrikeOut, colseparator, "
            "quote(ALIGNMENT), ComputePost, Exprfield, ZeroOff, FldType, TransId FROM QUERYCOLS") + of
            + QStringLiteral("ORDER BY ColumnNo"));
        rows << Rows(QStringLiteral("SELECT ParamName, ParamType, Decimals, ModeOfEntry, SourceField, SourceTable, "
                                    "ParentField, quote(ParamValue), MultiSelect, Hidden, DynamicParam, ParamCaption, "
                                    "paramsorder, SaveValue, NonQueryParam FROM QUERYPARAMS")
                     + of + QStringLiteral("ORDER BY paramsorder"));
        return rows;
    }

    // An IView of one SQL stored by the writer in folder 7, as another designer left it.
    void StoreIView(const QString &name, const QString &sqlText, const QString &reportTransId = QString())
    {
        TReport report;
        report.Name = QStringLiteral("Report");
        report.Caption = name;
        report.Folder = QStringLiteral("7");
        report.ReportTransId = reportTransId;
        TSQL sql;
        sql.Name = QStringLiteral("SQL1");
        sql.QueryName = QStringLiteral("Query1");
        sql.SQLText = sqlText;
        sql.SQLOrder = 1;
        TStoreProperty store;
        store.DatabaseName = m_dm->DatabaseName;
        store.Owner = m_dm.get();
        store.IViewObjects = {&report, &sql};
        ASSERT_TRUE(store.SaveQuery(QString(), report.Folder));
    }

    // An IView "iview3" stored through the designer: one SQL over ITEM, saved and closed with Yes.
    void StoreSample()
    {
        ASSERT_TRUE(NewItemIView());
        ShowReport();
        ASSERT_EQ(Messages(), QStringList());
        CloseAnswering(mrYes);
    }
    std::unique_ptr<TPDM> m_runtime;   // the runtime's data module while StartRuntime's run lasts
    const CurrentValues m_savedValues = Current();
};
