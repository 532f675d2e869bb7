// An implementer's new application from KorvexBuilder to a person running it in Korvex: a document type designed in
// the text interface whose print format, saved in the print-format designer, puts Print and Preview under the entry
// window's Options; containers of a text-interface design on tables of their own; and IViews designed from their SQL
// (over the demo's invoices, and over a Purchase Order designed in the text interface and entered in Korvex) with a
// date parameter, a subtotal block and a hidden id column, saved, and run from the runtime's menu explorer with the
// default set in the designer's inspector.
#include "reportdesign/tests/ReportPipelineFixture.h"

#include "inspector/tests/ModalDriver.h"
#include "inspector/tests/TextInterfaceFixture.h"
#include "inspector/uDefineSequence.h"
#include "inspector/uListGrid.h"
#include "inspector/tests/DesignSurfaceSteps.h"

#include "entry/EntryHooks.h"
#include "entry/KorvexEdit.h"
#include "entry/UFromListEdit.h"
#include "entry/UKorvexGrid.h"
#include "entry/uICManager.h"
#include "entry/uGenInputForm.h"
#include "foundation/OpenWindows.h"
#include "foundation/UPDM.h"
#include "foundation/UPassWord.h"
#include "foundation/uDispatch.h"
#include "inspector/uKorvexTI.h"
#include "query/ResultGrid.h"
#include "query/ui/uKorvexQueryMain.h"
#include "query/ui/uQueryParamsWindow.h"
#include "reportdesign/UPrintDocFrm.h"
#include "shell/uBackground.h"
#include "shell/tests/MainFormDriver.h"
#include "demo/DemoDocuments.h"
#include "foundation/uConnection.h"
#include "testing/DropDownPick.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

namespace {

class NewApplicationRoad : public ReportPipelineTest
{
protected:
    // The option of that caption double-clicked in the runtime's menu explorer.
    void OpenFromMenu(const QString &caption)
    {
        QList<TFunctionNodeRec> nodes;
        TfmBackGround explorer;
        explorer.OnOption = [](const QString &path, const QString &type) { DispatchOption(path, type); };
        explorer.MenuNodes = &nodes;
        explorer.show();
        auto *tree = explorer.findChild<QTreeWidget *>(QStringLiteral("tvwFunction"));
        ASSERT_NE(tree, nullptr);
        tree->expandAll();
        const QList<QTreeWidgetItem *> found = tree->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(found.size(), 1) << caption.toStdString();
        DoubleClickItem(tree, found.first());
    }
    // The report a block on the first of "group|line|amount" rows makes: each row as "group|line|amount", a
    // "Total  group|subtotal" after each group and "Grand Total|total"; amounts with two decimals.
    static QStringList Blocked(const QStringList &rows)
    {
        QStringList expected;
        QString group;
        double subtotal = 0, total = 0;
        // A braced part of a caption expands to a blank and the value.
        const auto money = [](double v) { return QString::number(v, 'f', 2); };
        for (const QString &row : rows) {
            const QStringList cells = row.split(u'|');
            if (!group.isEmpty() && cells[0] != group) {
                expected << QStringLiteral("Total  ") + group + u'|' + money(subtotal);
                subtotal = 0;
            }
            group = cells[0];
            subtotal += cells[2].toDouble();
            total += cells[2].toDouble();
            expected << cells[0] + u'|' + cells[1] + u'|' + money(cells[2].toDouble());
        }
        expected << QStringLiteral("Total  ") + group + u'|' + money(subtotal);
        expected << QStringLiteral("Grand Total|") + money(total);
        return expected;
    }
    // Korvex started, the IView of that caption opened from its menu explorer and its parameter form, which offers
    // the designer's default 29/02/2024 for Since, run as it is; the IView window shown, or nullptr.
    TfrmKorvexQuery *RunFromMenu(const QString &caption, QStringList &headings, QStringList &shown)
    {
        StartRuntime();
        QDate offered;
        bool asked = false;
        AnswerDateForm(QStringLiteral("Since"), offered, asked);
        OpenFromMenu(caption);
        EXPECT_TRUE(asked);
        EXPECT_EQ(offered, QDate(2024, 2, 29)) << "the default set in the designer";
        return ShownReport(headings, shown);
    }
    // Korvex's IView window on the screen: the headings of the columns shown, and each row's non-empty cells shown,
    // numbers read with two decimals (the grid groups them).
    static TfrmKorvexQuery *ShownReport(QStringList &headings, QStringList &shown)
    {
        TfrmKorvexQuery *w = nullptr;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *q = qobject_cast<TfrmKorvexQuery *>(top); q && q->isVisible())
                w = q;
        if (!w)
            return nullptr;
        const ResultGrid &grid = *w->Engine().Grid();
        for (int c = 1; c < grid.ColCount(); ++c)
            if (grid.ColWidth(c) > 0)
                headings << grid.Cell(c, 0).trimmed();
        for (int r = grid.FixedRows(); r < grid.RowCount(); ++r) {
            QStringList cells;
            for (int c = 1; c < grid.ColCount(); ++c)
                if (grid.ColWidth(c) > 0 && !grid.Cell(c, r).trimmed().isEmpty()) {
                    const QString text = grid.Cell(c, r).trimmed();
                    bool number = false;
                    const double value = QString(text).remove(u',').toDouble(&number);
                    cells << (number ? QString::number(value, 'f', 2) : text);
                }
            if (!cells.isEmpty())
                shown << cells.join(u'|');
        }
        return w;
    }
};

} // namespace

// "Sales by Customer" over the demo's invoices: designed from its SQL (the trial run makes its columns), the id
// column hidden, the date parameter's default set in the inspector, a block on the customer whose footer is
// "Total {Customer}"; run from the menu explorer, the parameter form offers the designer's default and the report
// shows the designed columns filled, the amount as a number, a subtotal per customer and the grand total, and no id.
TEST_F(NewApplicationRoad, AnIViewDesignedFromItsSqlRunsFromTheMenuAsDesigned)
{
    MakeDemo();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(Start());
    d->Header->Folder = QStringLiteral("7");
    TypeHeading(QStringLiteral("Sales by Customer"));
    TSQL *sql = AddSQL(QStringLiteral(
        "select m.SINVMAINid, c.CustomerName as Customer, m.InvoiceNo, l.Amount from SINVMAIN m "
        "join CUSTOMERS c on c.CUSTOMERSid = m.Customer join SINVLINES l on l.SINVMAINId = m.SINVMAINid "
        "where m.InvoiceDate >= :Since order by c.CustomerName, m.InvoiceNo, l.SINVLINESid"));
    ASSERT_NE(sql, nullptr);
    auto *since = static_cast<TPrmField *>(d->FindComponent(QStringLiteral("Since"), ReportKind::Parameter));
    ASSERT_NE(since, nullptr);
    ClickParameter(since);
    TypeIntoRow(QStringLiteral("PARAMCAPTION"), QStringLiteral("Invoices since"));
    PickInRow(QStringLiteral("DATATYPE"), QStringLiteral("Date/Time"));
    TypeDateIntoRow(QStringLiteral("PARAMVALUE"), QStringLiteral("29/02/2024"));
    ASSERT_FALSE(HasFatalFailure());
    Messages();

    // The first trial run makes the SQL's columns, named as the company's tables name them.
    ShowReport();
    EXPECT_EQ(Messages(), QStringList());
    EXPECT_EQ(ColumnNames(), (QStringList{"Query1.SINVMAINid@1", "Query1.Customer@2", "Query1.invoiceno@3",
                                          "Query1.amount@4"}));
    TReportCol *amount = d->Grid->ColumnModel(4);
    ASSERT_NE(amount, nullptr);
    EXPECT_EQ(amount->DataType, "Numeric");
    ClickGridColumn(1);
    GridMenu(QStringLiteral("Hide"));
    EXPECT_TRUE(d->Grid->isColumnHidden(1));

    // The block on the customer, its footer typed in the inspector.
    IconMenu(QStringLiteral("Add Block"));
    QList<TReportBlock *> blocks = d->All<TReportBlock>(ReportKind::Block);
    ASSERT_EQ(blocks.size(), 1);
    Click(d->NameLabelOf(blocks.first()));
    ASSERT_EQ(d->Selection, QList<TReportComponent *>{blocks.first()});
    PickInRow(QStringLiteral("BLOCKEDCOLUMN"), QStringLiteral("Customer"));
    TypeIntoRow(QStringLiteral("FOOTERCAPTION"), QStringLiteral("Total {Customer}"));
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(blocks.first()->FooterCaption, "Total {Customer}");
    SaveReport();
    EXPECT_EQ(Messages(), QStringList{"IView IView3 Saved Successfully"});
    EXPECT_EQ(Rows(QStringLiteral("SELECT ParamValue FROM QUERYPARAMS WHERE ParamName = 'Since'")),
              QStringList{"29/02/2024"});
    const QString caption = d->Header->Caption;
    EXPECT_EQ(Rows(QStringLiteral("SELECT c.ColumnName, c.DataType, c.Hidden FROM QUERYCOLS c JOIN QUERYMASTER m ON "
                                  "m.QueryMasterid = c.QueryMasterid WHERE m.QueryName = '") + caption
                   + QStringLiteral("' ORDER BY c.ColumnNo")),
              (QStringList{"SINVMAINid|N|T", "Customer|C|F", "invoiceno|C|F", "amount|N|F"}));
    CloseAnswering(mrNo);

    // The invoices the demo holds, and the report they make.
    const QStringList invoices = Rows(QStringLiteral(
        "select c.CustomerName, m.InvoiceNo, l.Amount from SINVMAIN m join CUSTOMERS c on c.CUSTOMERSid = m.Customer "
        "join SINVLINES l on l.SINVMAINId = m.SINVMAINid where m.InvoiceDate >= '2024-02-29' "
        "order by c.CustomerName, m.InvoiceNo, l.SINVLINESid"));
    ASSERT_GE(invoices.size(), 2);
    const QStringList expected = Blocked(invoices);

    // Korvex: the option from the menu explorer, the parameter form showing the designer's default, run as it is.
    QStringList headings, shown;
    TfrmKorvexQuery *w = RunFromMenu(caption, headings, shown);
    ASSERT_NE(w, nullptr) << Messages().join("\n").toStdString();
    EXPECT_FALSE(headings.join(u'|').contains(QStringLiteral("SINVMAINid"), Qt::CaseInsensitive)) << headings.join(u'|').toStdString();
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(Messages(), QStringList());
    OpenWindows::Instance().RemoveOpenWindow(w);
    delete w;
    StopRuntime();
}

// A document type designed from scratch in the visual designer (a container and a field placed with the tools, its
// menu folder picked in the inspector after a click on its box), saved; its print format typed and saved in the
// print-format designer; Korvex's entry window of the type, opened from the menu explorer, offers Print and Preview
// under Options as the demo's invoice does, and a text typed into it is saved into the company file and shown again.
TEST_F(NewApplicationRoad, ThePrintFormatOfANewTypePutsPrintAndPreviewUnderItsOptions)
{
    TBuilderServices &services = BuilderServices();
    services.CreateVisualDesigner = CreateVisualDesignerEditor;
    SignIn();
    Click(child<QAbstractButton>(m_builder, "tbnNew"));
    TfrmEDocDesigner *w = nullptr;
    TfrmProperties *p = nullptr;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (auto *e = qobject_cast<TfrmEDocDesigner *>(top); e && e->isVisible())
            w = e;
        if (auto *i = qobject_cast<TfrmProperties *>(top); i && i->isVisible())
            p = i;
    }
    ASSERT_NE(w, nullptr) << Messages().join("\n").toStdString();
    ASSERT_NE(p, nullptr);
    PlaceContainerAndField(*m_builder, *w);
    ClickDocumentBox(*w);
    ASSERT_FALSE(HasFatalFailure());
    p->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(p));
    const int folderRow = p->FindPropertyRow(QStringLiteral("FOLDER"));
    ASSERT_GE(folderRow, 0);
    QTest::mouseClick(p->sgdProperties->viewport(), Qt::LeftButton, {},
                      p->sgdProperties->visualItemRect(p->sgdProperties->item(folderRow, 0)).center());
    ASSERT_TRUE(p->cmbList->isVisible());
    // The folders are listed indented under their parents: the arrow keys walk down to it.
    QTest::keyClick(p->cmbList, Qt::Key_Home);
    while (p->cmbList->currentText().trimmed() != QLatin1String("Reports") && p->cmbList->currentIndex() < p->cmbList->count() - 1)
        QTest::keyClick(p->cmbList, Qt::Key_Down);
    ASSERT_EQ(w->Document.FOLDER, "7");
    const QString transId = w->Document.TRANSID.trimmed();
    const QString description = w->Document.TRANSDESC.trimmed();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    Messages();
    Click(child<QAbstractButton>(m_builder, "tbnSave"));
    ASSERT_EQ(Messages(), QStringList{"TStruct " + transId + " Saved Successfully"});
    const QString optionsItems = QStringLiteral(
        "SELECT s.Caption FROM KORVEXFUNCTIONS s JOIN KORVEXFUNCTIONS b ON b.KorvexFunctionsid = s.ParentId "
        "WHERE s.NodeType = 'S' AND b.NodeType = 'B' AND b.Caption = '&Options' AND s.Transid = '%1' "
        "ORDER BY s.Treeorder").arg(transId);
    ASSERT_EQ(Rows(optionsItems), QStringList()) << "no print format yet";

    // The print format: typed in the print-format designer and saved through its own dialog.
    auto *format = new TPrintDocFrm(m_dm->DatabaseName, QStringLiteral("PrintDoc"));
    format->setAttribute(Qt::WA_DeleteOnClose, false);
    std::unique_ptr<TPrintDocFrm> owned(format);
    format->resize(900, 600);
    format->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(format));
    WhenModal<TfrmOpen>([description](TfrmOpen *list) {
        QTest::keyClick(list->edtFind, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(list->edtFind, description);
        QTest::mouseClick(list->btnOK, Qt::LeftButton);
    });
    QTest::mouseClick(format->tlbMain->widgetForAction(format->actCreateRtf), Qt::LeftButton);
    ASSERT_TRUE(format->reEditor->isEnabled());
    format->reEditor->setFocus();
    QTest::keyClicks(format->reEditor, QStringLiteral("Purchase order {InputField1}"));
    WhenModal<QDialog>([](QDialog *save) {
        QTest::keyClicks(save->findChild<QLineEdit *>(QStringLiteral("edtName")), QStringLiteral("Order"));
        QTest::mouseClick(save->findChild<QPushButton *>(QStringLiteral("btnSave")), Qt::LeftButton);
    });
    QTest::mouseClick(format->tlbMain->widgetForAction(format->actSave), Qt::LeftButton);
    EXPECT_EQ(Rows(QStringLiteral("SELECT DOCNAME, DOCTYPE FROM DOCTABLE WHERE DOCTYPE = '%1'").arg(transId)),
              QStringList{"Order.rtf|" + transId});
    EXPECT_EQ(Rows(optionsItems), (QStringList{"Print", "Preview"}));
    // Saved again, the format adds nothing more.
    QTest::keyClicks(format->reEditor, QStringLiteral("!"));
    QTest::mouseClick(format->tlbMain->widgetForAction(format->actSave), Qt::LeftButton);
    EXPECT_EQ(Rows(optionsItems), (QStringList{"Print", "Preview"}));
    owned.reset();
    EXPECT_EQ(Messages(), QStringList());
    // The design, open since before its print format, saved again: the type keeps Print and Preview.
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    Click(child<QAbstractButton>(m_builder, "tbnSave"));
    ASSERT_EQ(Messages(), QStringList{"TStruct " + transId + " Saved Successfully"});
    EXPECT_EQ(Rows(optionsItems), (QStringList{"Print", "Preview"}));

    // Korvex: the type's entry window from the menu explorer, its Options button's menu.
    StartRuntime();
    RegisterEntryHandlers();
    OpenFromMenu(description);
    QPointer<TFRMGenInputForm> entry = NewestEntryWindow();
    ASSERT_FALSE(entry.isNull()) << Messages().join("\n").toStdString();
    QToolButton *options = nullptr;
    for (QToolButton *b : entry->findChildren<QToolButton *>())
        if (b->text() == QLatin1String("&Options") && b->isVisible())
            options = b;
    ASSERT_NE(options, nullptr);
    ASSERT_NE(options->menu(), nullptr);
    QStringList items;
    for (QAction *a : options->menu()->actions())
        items << a->text();
    EXPECT_EQ(items, (QStringList{"Print", "Preview"}));

    // A document typed into the new type's field and saved is what the company file holds, and Prior shows it.
    const auto button = [&entry](const char *caption) {
        for (QToolButton *b : entry->findChildren<QToolButton *>())
            if (b->text() == QLatin1String(caption) && b->isVisible())
                return b;
        return static_cast<QToolButton *>(nullptr);
    };
    auto *field = entry->findChild<TKorvexEdit *>(QStringLiteral("InputField1"));
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(entry.data()));
    field->setFocus(Qt::TabFocusReason);
    // The field takes as many characters as its width, 10.
    const QString typed = QStringLiteral("Rod;{6}\"b\"");
    QTest::keyClicks(field, typed);
    ASSERT_NE(button("&Save"), nullptr);
    QTest::mouseClick(button("&Save"), Qt::LeftButton);
    Messages();
    const QString table = Rows(QStringLiteral("SELECT TableName FROM TRANSDEFMASTER WHERE Transid = '%1'").arg(transId))
                              .value(0).section(u',', 0, 0).trimmed();
    ASSERT_FALSE(table.isEmpty());
    EXPECT_EQ(Rows(QStringLiteral("SELECT InputField1 FROM %1").arg(table)), QStringList{typed});
    QTest::mouseClick(button("&Prior"), Qt::LeftButton);
    EXPECT_EQ(field->text(), typed);
    EXPECT_EQ(Messages(), QStringList());
    OpenWindows::Instance().RemoveOpenWindow(entry.data());
    delete entry.data();
    UnregisterOptionHandler(QStringLiteral("OpenEntryDocument"));
    StopRuntime();
}

namespace {

// The text interface on the builder's company, with a menu folder for new documents.
class NewApplicationTextRoad : public TextInterfaceTest
{
protected:
    void SetUp() override
    {
        TextInterfaceTest::SetUp();
        Exec(m_file, QStringLiteral("INSERT INTO KORVEXFUNCTIONS (KorvexFunctionsId, ParentId, Caption, NodeType, "
                                    "CTreeOrder) VALUES (7, 0, 'Purchase', 'F', 'AB')"));
    }
    void TearDown() override
    {
        TextInterfaceTest::TearDown();
        SetCurrent(m_savedValues);
    }
    // The inspector's row of that key: an item picked from its list, or a text typed and confirmed with Enter.
    void PickRow(const QString &key, const QString &item)
    {
        ClickInspectorRow(key);
        TfrmProperties &p = Inspector();
        ASSERT_TRUE(p.cmbList->isVisible()) << key.toStdString();
        PickFromDropDown(p.cmbList, item);
        Activate(ti);
    }
    void TypeRow(const QString &key, const QString &text)
    {
        ClickInspectorRow(key);
        TfrmProperties &p = Inspector();
        ASSERT_TRUE(p.edtValue->isVisible()) << key.toStdString();
        p.edtValue->selectAll();
        QTest::keyClick(p.edtValue, Qt::Key_Delete);
        QTest::keyClicks(p.edtValue, text);
        QTest::keyClick(p.edtValue, Qt::Key_Return);
        Activate(ti);
    }
    // A new row after that row, named by typing: Ctrl+F adds a field after the row clicked; Ctrl+R adds a container
    // on the empty row clicked below the last (after the document's row for the first).
    void NewRow(int after, Qt::Key kind, const QString &name)
    {
        ClickCell(2, kind == Qt::Key_R && after > 1 ? after + 1 : after);
        Key(kind, Qt::ControlModifier);
        ClickCell(2, after + 1);
        Type(name);
        ClickCell(1, after + 1);
        ASSERT_EQ(Row(after + 1).section(u'|', 1, 1), name) << Messages().join("\n").toStdString();
    }
    QStringList Stored(const QString &sql)
    {
        TQuery q(nullptr, m_dm->DatabaseName);
        q.SetSQL(sql);
        QStringList rows;
        for (q.Open(); !q.Eof(); q.Next())
            rows << q.Fields(0).AsString();
        return rows;
    }

    const CurrentValues m_savedValues = Current();
};

} // namespace

namespace {

// The road from a type designed in the text interface to an IView over its tables: the text interface's steps and
// the IView designer's on one company, whose folder "Purchase" takes the new type and "Reports" the IView.
class PurchaseOrderRoad : public NewApplicationTextRoad, public NewApplicationRoad
{
protected:
    void SetUp() override
    {
        NewApplicationRoad::SetUp();
        Exec(m_file, QStringLiteral("INSERT INTO CONSTMASTER (VARNAME, VARVALUE) VALUES ('EDOCNAME', 'Doc')"));
        Exec(m_file, QStringLiteral("INSERT INTO KORVEXFUNCTIONS (KorvexFunctionsId, ParentId, Caption, NodeType, "
                                    "CTreeOrder) VALUES (8, 0, 'Purchase', 'F', 'AC')"));
        BuilderServices().CreateTextInterface = CreateTextInterface;
    }
    void TearDown() override
    {
        NewApplicationRoad::TearDown();
        DesignerLevel().clear();
    }
    // "New IView" on the main window the text interface was opened from.
    TFrmReport *StartIView()
    {
        ReportDesignerTest::m_builder = TextInterfaceTest::m_builder;
        return ReportDesignerTest::Start(false);
    }
    using TextInterfaceTest::ClickInspectorRow;
    using TextInterfaceTest::Inspector;
    using TextInterfaceTest::Messages;
    using TextInterfaceTest::SignIn;
    using TextInterfaceTest::Start;
};

} // namespace

// In the text interface: the first container renamed Header, a field under it, then a second container; the
// document's folder picked in the inspector; saved with Ctrl+S. Each container has a table of its own in the company
// file, the header keeps the table it was made with, and the save says it saved.
TEST_F(NewApplicationTextRoad, ContainersMadeAfterARenameAreSavedOnTablesOfTheirOwn)
{
    SignIn();
    ASSERT_NE(Start(), nullptr);
    ClickCell(2, 1);
    Key(Qt::Key_R, Qt::ControlModifier);
    Key(Qt::Key_F, Qt::ControlModifier);
    ASSERT_EQ(Rows(2, 3), (QStringList{"DC|DC1|DC1|", "InputField|InputField1|InputField1|"}));
    ClickCell(2, 2);
    Type("Header");
    ClickCell(2, 3);
    ASSERT_EQ(Row(2), "DC|Header|Header|") << Messages().join("\n").toStdString();
    // The next container, made after the rename freed the name DC1.
    ClickCell(2, 4);
    Key(Qt::Key_R, Qt::ControlModifier);
    ASSERT_EQ(Row(4).section(u'|', 0, 0), "DC");

    // The document's row: its folder from the inspector's list.
    ClickCell(2, 1);
    ClickInspectorRow(QStringLiteral("FOLDER"));
    ASSERT_FALSE(HasFatalFailure());
    TfrmProperties &p = Inspector();
    ASSERT_TRUE(p.cmbList->isVisible());
    QTest::keyClick(p.cmbList, Qt::Key_Home);
    while (p.cmbList->currentText().trimmed() != QLatin1String("Purchase") && p.cmbList->currentIndex() < p.cmbList->count() - 1)
        QTest::keyClick(p.cmbList, Qt::Key_Down);
    ASSERT_EQ(ti->RowDocument()->FOLDER, "7");
    Activate(ti);
    ClickCell(2, 3);
    Messages();
    Key(Qt::Key_S, Qt::ControlModifier);
    const QString transId = ti->Doc.TRANSID.trimmed();
    EXPECT_EQ(Messages(), QStringList{TermEDoc + u' ' + transId + QStringLiteral(" Saved Successfully")});

    const QStringList tables = Stored(QStringLiteral("SELECT TableName FROM TRANSDEFMASTER WHERE Transid = '%1'").arg(transId))
                                   .value(0).toUpper().split(u',', Qt::SkipEmptyParts);
    ASSERT_EQ(tables.size(), 2) << tables.join(u',').toStdString();
    EXPECT_NE(tables[0].trimmed(), tables[1].trimmed());
    EXPECT_EQ(tables.first().trimmed(), (transId + QStringLiteral("DC1")).toUpper()) << "the header keeps its table";
    for (const QString &table : tables)
        EXPECT_EQ(Stored(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND UPPER(name) = '%1'")
                             .arg(table.trimmed())),
                  QStringList{"1"})
            << table.toStdString();
    EXPECT_EQ(Stored(QStringLiteral("SELECT ParentId FROM KORVEXFUNCTIONS WHERE Transid = '%1' AND NodeType = 'E'").arg(transId)),
              QStringList{"7"});
}

// The Purchase Order designed in the text interface over the demo's masters: a header with a supplier look-up, a
// total over the grid and a number from a sequence defined in its "...." dialog, a grid of item look-up, quantity, rate filled from the item and amount = quantity x rate;
// every setting through the grid's keys and the inspector's rows, saved with Ctrl+S. Entered by keys in Korvex's
// entry window (a negative quantity among the lines): the rate filled from the item takes no typing, the amounts and
// the header's total follow, and the company file holds what the screen showed, shown again on reload with its
// number no longer typed into. Made
// suggestive in the designer, a rate typed over the item's is what the next order keeps. An IView over the orders' tables,
// designed from its SQL with a date parameter, a "Total {Supplier}" block and the hidden id, saved and run from Korvex's
// menu, shows the orders' lines, the subtotals and the grand total the company file gives, and no id.
TEST_F(PurchaseOrderRoad, APurchaseOrderDesignedInTheTextInterfaceIsEnteredInKorvexAndReportedByAnIView)
{
    MakeDemo();
    ASSERT_FALSE(HasFatalFailure());
    SignIn();
    ASSERT_NE(Start(), nullptr);
    ClickCell(2, 1);
    TypeRow(QStringLiteral("TRANSDESC"), QStringLiteral("Purchase Order"));
    PickRow(QStringLiteral("FOLDER"), QStringLiteral("Purchase"));
    ASSERT_FALSE(HasFatalFailure());
    NewRow(1, Qt::Key_R, QStringLiteral("Header"));
    NewRow(2, Qt::Key_F, QStringLiteral("Supplier"));
    PickRow(QStringLiteral("MODEOFENTRY"), QStringLiteral("From Customers"));
    PickRow(QStringLiteral("SOURCEFIELD"), QStringLiteral("CustomerName"));
    PickRow(QStringLiteral("SOURCEKEY"), QStringLiteral("True"));
    NewRow(3, Qt::Key_F, QStringLiteral("OrderTotal"));
    PickRow(QStringLiteral("DATATYPE"), QStringLiteral("Numeric"));
    TypeRow(QStringLiteral("DECIMALS"), QStringLiteral("2"));
    PickRow(QStringLiteral("MODEOFENTRY"), QStringLiteral("To Be Calculated"));
    TypeRow(QStringLiteral("EXPRESSION"), QStringLiteral("Total(Amount)"));
    ASSERT_FALSE(HasFatalFailure());
    // The order's number from a sequence defined in the Sequence row's "...." dialog.
    NewRow(4, Qt::Key_F, QStringLiteral("OrderNo"));
    PickRow(QStringLiteral("MODEOFENTRY"), QStringLiteral("Autogenerate"));
    ClickInspectorRow(QStringLiteral("SEQUENCE"));
    ASSERT_TRUE(Inspector().btnLink->isVisible());
    const QStringList opened = WhileModal([this] { QTest::mouseClick(Inspector().btnLink, Qt::LeftButton); },
                                          [](QDialog &d) {
        auto &dialog = static_cast<TfrmDefineSequence &>(d);
        TPropertyListGrid *grid = dialog.sgdSequence;
        const struct
        {
            int column;
            const char *typed;
        } cells[] = {{TfrmDefineSequence::Prefix, "PO/"},
                     {TfrmDefineSequence::Description, "Orders; {all}"},
                     {TfrmDefineSequence::StartingNo, "7"},
                     {TfrmDefineSequence::Active, "T"}};
        for (const auto &c : cells) {
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                              grid->visualRect(grid->model()->index(1, c.column)).center());
            TypeIntoFocus(QString::fromLatin1(c.typed));
            KeyIntoFocus(Qt::Key_Return);
        }
        QTest::mouseClick(dialog.btnOk, Qt::LeftButton);
    });
    ASSERT_EQ(opened.size(), 1);
    Activate(ti);
    ASSERT_EQ(static_cast<TDesignerField *>(Object("OrderNo"))->SequencePrefixes, QStringList{"PO/"});
    NewRow(5, Qt::Key_R, QStringLiteral("Lines"));
    PickRow(QStringLiteral("ASGRID"), QStringLiteral("True"));
    NewRow(6, Qt::Key_F, QStringLiteral("Material"));
    PickRow(QStringLiteral("MODEOFENTRY"), QStringLiteral("From Items"));
    PickRow(QStringLiteral("SOURCEFIELD"), QStringLiteral("ItemName"));
    PickRow(QStringLiteral("SOURCEKEY"), QStringLiteral("True"));
    NewRow(7, Qt::Key_F, QStringLiteral("Qty"));
    PickRow(QStringLiteral("DATATYPE"), QStringLiteral("Numeric"));
    NewRow(8, Qt::Key_F, QStringLiteral("Rate"));
    PickRow(QStringLiteral("DATATYPE"), QStringLiteral("Numeric"));
    TypeRow(QStringLiteral("DECIMALS"), QStringLiteral("2"));
    PickRow(QStringLiteral("MODEOFENTRY"), QStringLiteral("From Items"));
    PickRow(QStringLiteral("TARGETKEYFIELD"), QStringLiteral("Material"));
    PickRow(QStringLiteral("SOURCEFIELD"), QStringLiteral("Rate"));
    NewRow(9, Qt::Key_F, QStringLiteral("Amount"));
    PickRow(QStringLiteral("DATATYPE"), QStringLiteral("Numeric"));
    TypeRow(QStringLiteral("DECIMALS"), QStringLiteral("2"));
    PickRow(QStringLiteral("MODEOFENTRY"), QStringLiteral("To Be Calculated"));
    TypeRow(QStringLiteral("EXPRESSION"), QStringLiteral("Qty * Rate"));
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(Messages(), QStringList());
    Key(Qt::Key_S, Qt::ControlModifier);
    const QString transId = ti->Doc.TRANSID.trimmed();
    ASSERT_EQ(Messages(), QStringList{TermEDoc + u' ' + transId + QStringLiteral(" Saved Successfully")});
    const QStringList tables = Stored(QStringLiteral("SELECT TableName FROM TRANSDEFMASTER WHERE Transid = '%1'").arg(transId))
                                   .value(0).split(u',', Qt::SkipEmptyParts);
    ASSERT_EQ(tables.size(), 2);
    EXPECT_EQ(Stored(QStringLiteral("SELECT FIELDNAME || '|' || PREFIX || '|' || ACTIVESEQUENCE FROM SEQUENCE WHERE TRANSTYPE = '%1'")
                         .arg(transId)),
              QStringList{"OrderNo|PO/|T"});

    // Korvex: an order typed by keys. The rate filled from the item takes no typing; the amounts and the header's
    // total follow the lines; saved, the company file holds what the screen showed.
    auto runtime = std::make_unique<TPDM>();
    ASSERT_TRUE(runtime->Connect(QStringLiteral("DEMO"), m_file));
    ASSERT_TRUE(RegisterConnection());
    std::unique_ptr<TFRMGenInputForm> w(OpenEntryDocument(QStringLiteral("Purchase Order"), false, 0, {}, 0, 0, 0));
    ASSERT_NE(w, nullptr) << Messages().join("\n").toStdString();
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    auto *supplier = w->findChild<TFromListEdit *>(QStringLiteral("Supplier"));
    auto *total = w->findChild<TKorvexEdit *>(QStringLiteral("OrderTotal"));
    auto *number = w->findChild<TKorvexEdit *>(QStringLiteral("OrderNo"));
    auto *lines = qobject_cast<TKorvexGrid *>(w->Manager()->GetFrame(2));
    ASSERT_TRUE(supplier && total && number && lines);
    const QString firstNumber = number->text();
    EXPECT_TRUE(firstNumber.startsWith(QStringLiteral("PO/"))) << firstNumber.toStdString();
    EXPECT_FALSE(number->Readonly());
    supplier->InnerEdit->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(supplier->InnerEdit, QStringLiteral("bha"));
    lines->InnerGrid()->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(supplier->Text(), "Bharat Stores");
    const auto target = [&lines] { return lines->CellEditor() ? lines->CellEditor() : static_cast<QWidget *>(lines->InnerGrid()); };
    const auto keys = [&](const QString &text) {
        for (QChar c : text)
            QTest::keyClicks(target(), QString(c));
    };
    const auto tab = [&] { QTest::keyClick(target(), Qt::Key_Tab); };
    const auto line = [&lines](int r) {
        return QStringList{lines->Cells(1, r), lines->Cells(2, r), lines->Cells(3, r), lines->Cells(4, r)}.join(u'|');
    };
    keys(QStringLiteral("bo"));
    tab();
    EXPECT_EQ(lines->Cells(3, 1), "2.50") << "the rate from the item";
    keys(QStringLiteral("4"));
    tab();
    tab();
    keys(QStringLiteral("pa"));
    tab();
    keys(QStringLiteral("-2"));
    tab();
    // The rate is not suggestive: a click on it does not make it the cell typed into.
    QTableView *cells = lines->InnerGrid();
    const QRect rate = cells->visualRect(cells->model()->index(0, 3));
    QTest::mouseClick(cells->viewport(), Qt::LeftButton, {}, rate.center());
    EXPECT_EQ(lines->Col(), 2) << "the quantity before it is the cell";
    EXPECT_EQ(line(1).section(u'|', 0, 0), "Bolt M8");
    EXPECT_EQ(lines->Cells(3, 1), "2.50");
    EXPECT_EQ(lines->Cells(4, 1), "10.00");
    EXPECT_EQ(lines->Cells(4, 2).remove(u',').toDouble(), -490);
    EXPECT_EQ(total->text().remove(u',').toDouble(), -480) << "the header's total over the grid";
    QToolButton *save = nullptr;
    for (QToolButton *b : w->findChildren<QToolButton *>())
        if (b->text() == QLatin1String("&Save") && b->isVisible())
            save = b;
    ASSERT_NE(save, nullptr);
    Messages();
    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_EQ(Messages(), QStringList());
    const QString head = tables[0].trimmed(), grid = tables[1].trimmed();
    EXPECT_EQ(Stored(QStringLiteral("SELECT h.OrderNo || '|' || c.CustomerName || '|' || h.OrderTotal FROM %1 h JOIN "
                                    "CUSTOMERS c ON c.CUSTOMERSid = h.Supplier").arg(head)),
              QStringList{firstNumber + QStringLiteral("|Bharat Stores|-480.0")});
    EXPECT_EQ(Stored(QStringLiteral("SELECT i.ItemName || '|' || l.Qty || '|' || l.Rate || '|' || l.Amount FROM %1 l JOIN "
                                    "ITEMS i ON i.ITEMSid = l.Material ORDER BY l.%1id").arg(grid)),
              (QStringList{"Bolt M8|4.0|2.5|10.0", "Paint 1L|-2.0|245.0|-490.0"}));
    // Reloaded, the order shows what was stored.
    QToolButton *prior = nullptr;
    for (QToolButton *b : w->findChildren<QToolButton *>())
        if (b->text() == QLatin1String("&Prior") && b->isVisible())
            prior = b;
    ASSERT_NE(prior, nullptr);
    QTest::mouseClick(prior, Qt::LeftButton);
    EXPECT_EQ(supplier->Text(), "Bharat Stores");
    EXPECT_EQ(line(1), "Bolt M8|4|2.50|10.00");
    EXPECT_EQ(line(2), "Paint 1L|-2|245.00|-490.00");
    EXPECT_EQ(total->text(), "-480.00");
    // The stored order's number takes no typing.
    EXPECT_EQ(number->text(), firstNumber);
    EXPECT_TRUE(number->Readonly());
    number->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(number, Qt::Key_End);
    QTest::keyClicks(number, QStringLiteral("9"));
    EXPECT_EQ(number->text(), firstNumber);
    EXPECT_EQ(Messages(), QStringList());
    OpenWindows::Instance().RemoveOpenWindow(w.get());
    w.reset();
    ReleaseConnection();

    // The rate made suggestive in the designer: a rate typed over the item's is what the order keeps.
    Activate(ti);
    ClickCell(2, 9);
    PickRow(QStringLiteral("SUGGESTIVE"), QStringLiteral("True"));
    ASSERT_FALSE(HasFatalFailure());
    Key(Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(Messages(), QStringList{TermEDoc + u' ' + transId + QStringLiteral(" Saved Successfully")});
    ASSERT_TRUE(RegisterConnection());
    w.reset(OpenEntryDocument(QStringLiteral("Purchase Order"), false, 0, {}, 0, 0, 0));
    ASSERT_NE(w, nullptr) << Messages().join("\n").toStdString();
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    supplier = w->findChild<TFromListEdit *>(QStringLiteral("Supplier"));
    total = w->findChild<TKorvexEdit *>(QStringLiteral("OrderTotal"));
    lines = qobject_cast<TKorvexGrid *>(w->Manager()->GetFrame(2));
    ASSERT_TRUE(supplier && total && lines);
    supplier->InnerEdit->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(supplier->InnerEdit, QStringLiteral("asha"));
    lines->InnerGrid()->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    keys(QStringLiteral("pa"));
    tab();
    keys(QStringLiteral("3"));
    tab();
    ASSERT_EQ(lines->Col(), 3) << "the suggestive rate takes the cursor";
    EXPECT_EQ(lines->Cells(3, 1), "245.00");
    keys(QStringLiteral("250"));
    tab();
    tab();
    EXPECT_EQ(line(1), "Paint 1L|3|250.00|750.00");
    EXPECT_EQ(total->text(), "750.00");
    save = nullptr;
    for (QToolButton *b : w->findChildren<QToolButton *>())
        if (b->text() == QLatin1String("&Save") && b->isVisible())
            save = b;
    ASSERT_NE(save, nullptr);
    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_EQ(Messages(), QStringList());
    const QStringList orders = Stored(QStringLiteral("SELECT h.OrderNo || '|' || c.CustomerName || '|' || h.OrderTotal FROM %1 h "
                                                     "JOIN CUSTOMERS c ON c.CUSTOMERSid = h.Supplier ORDER BY h.%1id").arg(head));
    ASSERT_EQ(orders.size(), 2);
    EXPECT_EQ(orders[0], firstNumber + QStringLiteral("|Bharat Stores|-480.0"));
    EXPECT_TRUE(orders[1].endsWith(QStringLiteral("|Asha Traders|750.0"))) << orders[1].toStdString();
    EXPECT_NE(orders[1].section(u'|', 0, 0), firstNumber) << "the next number of the sequence";
    EXPECT_EQ(Stored(QStringLiteral("SELECT l.Qty || '|' || l.Rate || '|' || l.Amount FROM %1 l ORDER BY l.%1id").arg(grid)).value(2),
              "3.0|250.0|750.0");
    OpenWindows::Instance().RemoveOpenWindow(w.get());
    w.reset();
    ReleaseConnection();
    runtime.reset();

    // "Orders by Supplier" over the order's tables, designed from its SQL: a date parameter whose default is set in
    // the inspector, the id hidden, a block on the supplier whose footer is "Total {Supplier}"; saved.
    // The main window offers to save the design still open; it was saved.
    m_dialogs.answer(mrNo);
    ASSERT_NE(StartIView(), nullptr);
    EXPECT_EQ(ReportDesignerTest::Messages(), QStringList{"Do you want to save TStruct ?"});
    d->Header->Folder = QStringLiteral("7");
    TypeHeading(QStringLiteral("Orders by Supplier"));
    const QString from = QStringLiteral("from %1 h join CUSTOMERS c on c.CUSTOMERSid = h.Supplier join %2 l on l.%1Id = "
                                        "h.%1id where h.ModifiedOn >= %3 order by c.CustomerName, h.OrderNo, l.%2id")
                             .arg(head, grid);
    ASSERT_NE(AddSQL(QStringLiteral("select h.%1id, c.CustomerName as Supplier, h.OrderNo, l.Amount ").arg(head)
                     + from.arg(QStringLiteral(":Since"))),
              nullptr);
    auto *since = static_cast<TPrmField *>(d->FindComponent(QStringLiteral("Since"), ReportKind::Parameter));
    ASSERT_NE(since, nullptr);
    ClickParameter(since);
    TypeIntoRow(QStringLiteral("PARAMCAPTION"), QStringLiteral("Orders since"));
    PickInRow(QStringLiteral("DATATYPE"), QStringLiteral("Date/Time"));
    TypeDateIntoRow(QStringLiteral("PARAMVALUE"), QStringLiteral("29/02/2024"));
    ASSERT_FALSE(HasFatalFailure());
    ReportDesignerTest::Messages();
    ShowReport();
    EXPECT_EQ(ReportDesignerTest::Messages(), QStringList());
    ASSERT_EQ(ColumnNames().size(), 4) << ColumnNames().join(u' ').toStdString();
    ASSERT_NE(d->Grid->ColumnModel(4), nullptr);
    EXPECT_EQ(d->Grid->ColumnModel(4)->DataType, "Numeric");
    ClickGridColumn(1);
    GridMenu(QStringLiteral("Hide"));
    IconMenu(QStringLiteral("Add Block"));
    const QList<TReportBlock *> blocks = d->All<TReportBlock>(ReportKind::Block);
    ASSERT_EQ(blocks.size(), 1);
    Click(d->NameLabelOf(blocks.first()));
    PickInRow(QStringLiteral("BLOCKEDCOLUMN"), QStringLiteral("Supplier"));
    TypeIntoRow(QStringLiteral("FOOTERCAPTION"), QStringLiteral("Total {Supplier}"));
    ASSERT_FALSE(HasFatalFailure());
    SaveReport();
    const QString caption = d->Header->Caption;
    EXPECT_EQ(ReportDesignerTest::Messages(), QStringList{"IView " + caption + " Saved Successfully"});
    EXPECT_EQ(ReportDesignerTest::Rows(QStringLiteral("SELECT c.ColumnNo, c.Hidden FROM QUERYCOLS c JOIN QUERYMASTER m ON "
                                                      "m.QueryMasterid = c.QueryMasterid WHERE m.QueryName = '%1' "
                                                      "ORDER BY c.ColumnNo").arg(caption)),
              (QStringList{"1|T", "2|F", "3|F", "4|F"}));
    CloseAnswering(mrNo);

    // The orders the company file holds since the default, and the report they make.
    const QStringList since2024 = Stored(QStringLiteral("SELECT c.CustomerName || '|' || h.OrderNo || '|' || l.Amount ")
                                         + from.arg(QStringLiteral("'2024-02-29'")));
    ASSERT_EQ(since2024.size(), 3);
    const QStringList expected = Blocked(since2024);

    // Korvex: the option from the menu explorer, run with the parameter form's default.
    QStringList headings, shown;
    TfrmKorvexQuery *report = RunFromMenu(caption, headings, shown);
    ASSERT_NE(report, nullptr) << ReportDesignerTest::Messages().join("\n").toStdString();
    EXPECT_EQ(headings.size(), 3) << headings.join(u'|').toStdString();
    EXPECT_FALSE(headings.join(u'|').contains(head + QStringLiteral("id"), Qt::CaseInsensitive));
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(ReportDesignerTest::Messages(), QStringList());
    OpenWindows::Instance().RemoveOpenWindow(report);
    delete report;
    StopRuntime();
}
