/*
 * Fills a company's database with the demo's document types, menu rows, records, print formats,
 * IViews and a clerk user. A design is first put together in memory as a DemoDesign, then laid
 * out, and then handed to TStoreProperty, which writes it. CompleteDemoCompany joins a check for
 * what the company lacks with the run that adds it; types, folders, IViews and menu options
 * already present are left as they are. The order of the run matters: folders and types come
 * before records, masters before the invoices that look them up, and the clerk after the menu
 * rows. A step that fails throws an Exception instead of returning a result.
 */
#include "demo/DemoDocuments.h"

#include "demo/DemoStatements.h"
#include "demo/DemoToolKit.h"

#include "admin/UserRights.h"
#include "designer/PrmField.h"
#include "designer/Report.h"
#include "demo/DemoBillMatching.h"
#include "demo/DemoManufacturing.h"
#include "designer/SQL.h"
#include "docstore/uDbCall.h"
#include "docstore/uStoreData.h"
#include "foundation/CurrentValues.h"
#include "foundation/PasswordHash.h"
#include "foundation/UPDM.h"
#include "foundation/uConnection.h"
#include "foundation/uGeneralFunctions.h"
#include "platform/Clock.h"
#include "platform/Exception.h"
#include "platform/SqlDialect.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"
#include "platform/TransactionGuard.h"
#include "repository/ISaveProgress.h"
#include "repository/UStoreProperty.h"

#include <QObject>

#include <algorithm>
#include <tuple>

namespace {

const QString Character = QStringLiteral("Character");
const QString Numeric = QStringLiteral("Numeric");
const QString DateType = QStringLiteral("Date");
// Pixels. The document, its tool bar and its frames share this width, and LayOut uses half of it
// both as the place where the tree window is split and as the x at which it presses a panel.
constexpr int DesignWidth = 800;
constexpr int LabelMargin = 10;   // pixels between a caption and the frame's left edge

// The writer's messages, kept for the error of a failed save.
class SaveMessages : public ISaveProgress
{
public:
    // In the order they came; the error of a failed save joins them with "; ".
    QStringList Lines;
    void AddMessage(const QString &text) override { Lines << text; }
    void ShowDocumentName(const QString &) override {}
    void ShowStatus(const QString &status, const QString &detail, const QString &message) override
    {
        // A status without a message is progress and is dropped. simplified() closes the gap an
        // empty detail leaves: "Error", "" and "no table" become "Error no table".
        if (!message.trimmed().isEmpty())
            Lines << (status + QStringLiteral(" ") + detail.trimmed() + QStringLiteral(" ") + message).simplified();
    }
    void SetKnownErrors(const QStringList &) override {}
};

// The names of these fields are used again as text: MakeDemoDocuments enters the customers by
// them, the invoice's look-up shows CustomerName, and EnterInvoices reads City by a query on
// CUSTOMERS.
std::unique_ptr<DemoDesign> Customers()
{
    auto d = std::make_unique<DemoDesign>(QStringLiteral("CUST"), QStringLiteral("Customers"), QString::number(MastersFolderId));
    TDesignerFrame *frame = d->AddFrame(QStringLiteral("Customer"), QStringLiteral("CUSTOMERS"), 400);
    TDesignerField *name = d->AddField(frame, QStringLiteral("CustomerName"), QStringLiteral("Customer Name"), Character, 50, 0,
                                       QRect(130, 20, 300, 20));
    name->AllowEmpty = FalseText;
    d->AddField(frame, QStringLiteral("City"), QStringLiteral("City"), Character, 30, 0, QRect(130, 50, 200, 20));
    d->AddField(frame, QStringLiteral("CreditLimit"), QStringLiteral("Credit Limit"), Numeric, 12, 2, QRect(130, 80, 140, 20));
    d->AddField(frame, QStringLiteral("CustomerSince"), QStringLiteral("Customer Since"), DateType, 10, 0,
                QRect(130, 110, 100, 20));
    return d;
}

// The invoice's lines look up ItemName here and take Rate from the same row, so both names and the
// table are repeated in SalesInvoice and EnterInvoices.
std::unique_ptr<DemoDesign> Items()
{
    auto d = std::make_unique<DemoDesign>(QStringLiteral("ITEM"), QStringLiteral("Items"), QString::number(MastersFolderId));
    TDesignerFrame *frame = d->AddFrame(QStringLiteral("Item"), QStringLiteral("ITEMS"), 400);
    TDesignerField *name = d->AddField(frame, QStringLiteral("ItemName"), QStringLiteral("Item Name"), Character, 50, 0,
                                       QRect(130, 20, 300, 20));
    name->AllowEmpty = FalseText;
    TDesignerField *unit = d->AddField(frame, QStringLiteral("Unit"), QStringLiteral("Unit"), Character, 10, 0,
                                       QRect(130, 50, 120, 20));
    unit->ModeOfEntry = QStringLiteral("From List");
    // The items entered by MakeDemoDocuments use Nos, Kg and Litre, so those three have to stay in
    // the list.
    unit->FromListValues = {QStringLiteral("Nos"), QStringLiteral("Kg"), QStringLiteral("Box"), QStringLiteral("Litre")};
    d->AddField(frame, QStringLiteral("Rate"), QStringLiteral("Rate"), Numeric, 10, 2, QRect(130, 80, 140, 20));
    return d;
}

// A look-up over a master's main table: the field keeps the master row's id, its name column is shown.
void LookUp(TDesignerField *field, const QString &master, const QString &table, const QString &sourceField)
{
    // The master is given by its type's description, so "Customers" makes the mode "From
    // Customers".
    field->ModeOfEntry = QStringLiteral("From ") + master;
    field->SourceTable = table;
    field->SourceField = sourceField;
    field->SourceKey = TrueText;
}

// A field filled from the chosen row of another field's look-up.
void FilledFrom(TDesignerField *field, const TDesignerField *lookUp, const QString &sourceField)
{
    // Mode and table are copied at this moment, so LookUp must have been called on the other field
    // before. LinkField then ties the two by the look-up field's name.
    field->ModeOfEntry = lookUp->ModeOfEntry;
    field->SourceTable = lookUp->SourceTable;
    field->SourceField = sourceField;
    field->LinkField = lookUp->Name;
}

// The City and Rate fields are declared after the look-ups they are filled from, because
// FilledFrom copies from a look-up that is already set up.
std::unique_ptr<DemoDesign> SalesInvoice()
{
    auto d = std::make_unique<DemoDesign>(QStringLiteral("SINV"), QStringLiteral("Sales Invoice"),
                                          QString::number(TransactionsFolderId));
    // The two frames' heights, 150 and 250, add up to the 400 of the document's bounds; LayOut
    // cuts the window below the first.
    TDesignerFrame *header = d->AddFrame(QStringLiteral("Header"), QStringLiteral("SINVMAIN"), 150);
    TDesignerFrame *lines = d->AddFrame(QStringLiteral("Lines"), QStringLiteral("SINVLINES"), 250, true);

    TDesignerField *number = d->AddField(header, QStringLiteral("InvoiceNo"), QStringLiteral("Invoice No"), Character, 20, 0,
                                         QRect(100, 15, 160, 20));
    number->ModeOfEntry = QStringLiteral("AutoGenerate");
    number->SequencePrefixes = {QStringLiteral("SINV")};
    number->SequenceDescriptions = {QStringLiteral("Sales invoices")};
    number->SequenceLastNumbers = {QStringLiteral("1")};
    number->SequenceActive = {QStringLiteral("T")};
    TDesignerField *date = d->AddField(header, QStringLiteral("InvoiceDate"), QStringLiteral("Date"), DateType, 10, 0,
                                       QRect(470, 15, 100, 20));
    // An expression of the runtime and not of this program: it is stored as text with the design.
    date->Expression = QStringLiteral("Date()");
    TDesignerField *customer = d->AddField(header, QStringLiteral("Customer"), QStringLiteral("Customer"), Character, 50, 0,
                                           QRect(100, 45, 260, 20));
    LookUp(customer, QStringLiteral("Customers"), QStringLiteral("CUSTOMERS"), QStringLiteral("CustomerName"));
    customer->AllowEmpty = FalseText;
    TDesignerField *city = d->AddField(header, QStringLiteral("City"), QStringLiteral("City"), Character, 30, 0,
                                       QRect(470, 45, 200, 20));
    FilledFrom(city, customer, QStringLiteral("City"));
    TDesignerField *remarks = d->AddField(header, QStringLiteral("Remarks"), QStringLiteral("Remarks"), Character, 200, 0,
                                          QRect(100, 75, 520, 60));
    remarks->Multiline = TrueText;

    // Fields of a grid are given the place 0, 0 and differ in width only. AddField makes no label
    // for them.
    TDesignerField *item = d->AddField(lines, QStringLiteral("Item"), QStringLiteral("Item"), Character, 50, 0,
                                       QRect(0, 0, 260, 20));
    LookUp(item, QStringLiteral("Items"), QStringLiteral("ITEMS"), QStringLiteral("ItemName"));
    TDesignerField *qty = d->AddField(lines, QStringLiteral("Qty"), QStringLiteral("Qty"), Numeric, 10, 2, QRect(0, 0, 100, 20));
    qty->AllowEmpty = FalseText;
    // The expression gives {T} for a valid quantity and otherwise the text to show: 5 passes, 0
    // and -1 give "Qty must be above 0".
    qty->ValidateExpression = QStringLiteral("IIF(Qty > 0,{T},{Qty must be above 0})");
    TDesignerField *rate = d->AddField(lines, QStringLiteral("Rate"), QStringLiteral("Rate"), Numeric, 10, 2, QRect(0, 0, 120, 20));
    FilledFrom(rate, item, QStringLiteral("Rate"));
    rate->Suggestive = TrueText;   // the item's rate is offered; a clerk may give another price
    TDesignerField *amount = d->AddField(lines, QStringLiteral("Amount"), QStringLiteral("Amount"), Numeric, 12, 2,
                                         QRect(0, 0, 140, 20));
    // The window works the amount out and the clerk can't type over it. EnterInvoices goes around
    // the window and stores the same product itself, so a change to this formula has to be made
    // there too.
    amount->ModeOfEntry = QStringLiteral("To Be Calculated");
    amount->Expression = QStringLiteral("Qty * Rate");
    amount->SetDataReadOnly(TrueText);

    // After a save the window names the number the invoice was given.
    d->Document.EXPRESSIONSET = QStringLiteral("{aftersave}\r\ndisplayfieldname := {InvoiceNo}");
    return d;
}

// The accounts: the account master tree, in the tree window with the nodes on the left and the node's frame on the
// right. A group's opening balance is the sum of those below it (the tree store rolls it up).
std::unique_ptr<DemoDesign> Accounts()
{
    auto d = std::make_unique<DemoDesign>(AccountsTransId, QStringLiteral("Accounts"), QString::number(AccountsFolderId));
    // LayOut reads this class too, without regard to case, to choose the layout of the tree
    // window.
    d->Document.STORECLASS = QStringLiteral("treedoc");
    TDesignerFrame *frame = d->AddFrame(QStringLiteral("Account"), QStringLiteral("MASTER"), 400);
    // Half the design's width, 400 pixels, since LayOut gives this frame the right half of the
    // window only.
    frame->Bounds.setWidth(DesignWidth / 2);
    TDesignerField *name = d->AddField(frame, QStringLiteral("MNAME"), QStringLiteral("Account"), Character, 100, 0,
                                       QRect(130, 20, 250, 20));
    name->AllowEmpty = FalseText;
    TDesignerField *status = d->AddField(frame, QStringLiteral("MSTATUS"), QStringLiteral("Status"), Character, 1, 0,
                                         QRect(130, 50, 40, 20));
    status->ModeOfEntry = QStringLiteral("From List");
    // The demo's accounts use "g" for a node that has others below it and "a" for one that holds a
    // balance. The trial balance lists the nodes of status "a" and names each by its parent.
    status->FromListValues = {QStringLiteral("g"), QStringLiteral("a")};
    TDesignerField *side = d->AddField(frame, QStringLiteral("MALIE"), QStringLiteral("Side"), Character, 1, 0,
                                       QRect(130, 80, 40, 20));
    side->ModeOfEntry = QStringLiteral("From List");
    side->FromListValues = {QStringLiteral("a"), QStringLiteral("l"), QStringLiteral("i"), QStringLiteral("e")};
    d->AddField(frame, QStringLiteral("MPARENT"), QStringLiteral("Parent"), Numeric, 15, 0, QRect(130, 110, 120, 20));
    TDesignerField *opening = d->AddField(frame, QStringLiteral("MOPBAL"), QStringLiteral("Opening Balance"), Numeric, 14, 2,
                                          QRect(130, 140, 140, 20));
    // Marks the balance for the roll-up, which is why EnterAccounts leaves the groups' own opening
    // balance empty.
    opening->UPDATEPARENTS = TrueText;
    return d;
}

// The journal voucher: a header with the date and the voucher's type, a grid of lines each marked debit or credit
// against an account of the account master, and a narration. The voucher store writes each line's contra account.
std::unique_ptr<DemoDesign> JournalVoucher()
{
    auto d = std::make_unique<DemoDesign>(JournalVoucherTransId, QStringLiteral("Journal Voucher"),
                                          QString::number(TransactionsFolderId));
    d->Document.STORECLASS = QStringLiteral("Voucher");
    // Names the field T1Type, which is added to the header below; the two texts have to agree.
    d->Document.SUBTYPEFIELD = QStringLiteral("T1Type");
    // Header first and lines second: AddBillMatching picks these frames by their position, not by
    // their name.
    TDesignerFrame *head = d->AddFrame(QStringLiteral("Voucher"), QStringLiteral("JVMAIN"), 80);
    TDesignerFrame *lines = d->AddFrame(QStringLiteral("Entries"), QStringLiteral("TRANS2"), 220, true);
    TDesignerFrame *foot = d->AddFrame(QStringLiteral("Note"), QStringLiteral("JVNOTE"), 60);
    TDesignerField *date = d->AddField(head, QStringLiteral("T1VchDt"), QStringLiteral("Date"), DateType, 10, 0,
                                       QRect(100, 15, 100, 20));
    date->Expression = QStringLiteral("Date()");
    d->AddField(head, QStringLiteral("T1Type"), QStringLiteral("Type"), Character, 5, 0, QRect(330, 15, 60, 20));
    d->AddField(head, QStringLiteral("T1HiDbMid"), QStringLiteral("Debit Id"), Numeric, 15, 0, QRect(100, 45, 120, 20));
    d->AddField(head, QStringLiteral("T1HiCrMid"), QStringLiteral("Credit Id"), Numeric, 15, 0, QRect(330, 45, 120, 20));
    d->AddField(lines, QStringLiteral("DbCr"), QStringLiteral("Dr/Cr"), Character, 2, 0, QRect(0, 0, 50, 20));
    // The field keeps the account's id and not its name. The trial balance depends on that when it
    // compares TRANS2.mid with MASTER.MASTERID.
    TDesignerField *account = d->AddField(lines, QStringLiteral("mid"), QStringLiteral("Account"), Character, 100, 0,
                                          QRect(0, 0, 240, 20));
    LookUp(account, QStringLiteral("Accounts"), QStringLiteral("MASTER"), QStringLiteral("MNAME"));
    // This field and NCrAmount are the two that count elsewhere: the trial balance takes the sum
    // of NDbAmount less NCrAmount per account, and the bill matching takes NCrAmount as the amount
    // to adjust.
    d->AddField(lines, QStringLiteral("NDbAmount"), QStringLiteral("Debit"), Numeric, 12, 2, QRect(0, 0, 110, 20));
    d->AddField(lines, QStringLiteral("NCrAmount"), QStringLiteral("Credit"), Numeric, 12, 2, QRect(0, 0, 110, 20));
    d->AddField(lines, QStringLiteral("DbAmount"), QStringLiteral("Dr Amount"), Numeric, 12, 2, QRect(0, 0, 10, 20))
        ->SetDataReadOnly(TrueText);
    d->AddField(lines, QStringLiteral("CrAmount"), QStringLiteral("Cr Amount"), Numeric, 12, 2, QRect(0, 0, 10, 20))
        ->SetDataReadOnly(TrueText);
    d->AddField(lines, QStringLiteral("porm"), QStringLiteral("P/M"), Character, 1, 0, QRect(0, 0, 40, 20));
    d->AddField(foot, QStringLiteral("Narration"), QStringLiteral("Narration"), Character, 100, 0, QRect(100, 15, 500, 20));
    return d;
}

// The stored id is trimmed and put in upper case and the id asked for is put in upper case, so
// "cust" finds a row holding "Cust ". The id asked for is not trimmed here.
bool HasType(const QString &databaseName, const QString &transId)
{
    TQuery q(nullptr, databaseName);
    q.SetSQL(QStringLiteral("SELECT TRANSID FROM TRANSDEFMASTER WHERE UCase(Trim(TRANSID)) = :t"));
    q.ParamByName(QStringLiteral("t")).SetAsString(transId.toUpper());
    q.Open();
    return !q.Eof();
}

// The design must have been laid out before: the panels are taken from its layout, and a design
// without LayOut would be handed over with none.
void Save(DemoDesign &design, const QString &databaseName, QObject *owner)
{
    // Declared before the store, which holds a pointer to it, so that it is destroyed after the
    // store.
    SaveMessages messages;
    TStoreProperty store;
    store.Objects = design.Objects;
    store.Frames = design.Frames;
    // The layout keeps its panels in smart pointers and the store gets plain ones, so the design
    // has to outlive the store.
    for (const auto &panel : design.Document.Layout.Panels)
        store.SplitPanels << panel.get();
    store.Document = &design.Document;
    store.DatabaseName = databaseName;
    store.Owner = owner;
    store.Progress = &messages;
    store.GroupStructure = design.GroupStructure;
    store.ListSchemaChanges();
    // The writer reports a failure by its result and explains it through the messages, so both are
    // joined in the exception.
    if (!store.SaveDocument())
        throw Exception(QStringLiteral("The document type %1 was not made: %2")
                            .arg(design.Document.TRANSDESC, messages.Lines.join(QStringLiteral("; "))));
    // Reached after a successful save only, as the throw above leaves the function.
    store.MarkSaved();
}

// Documents of one type entered through the headless document, each in its own transaction.
void Enter(const QString &databaseName, const QString &transId, const QStringList &fields, const QList<QStringList> &rows)
{
    TDatabase *db = TDatabase::Find(databaseName);
    if (!db)
        throw Exception(QStringLiteral("No connection %1").arg(databaseName));
    // One call object serves all the rows, which is why it is reset after each of them.
    TDbCall call;
    call.DatabaseName = databaseName;
    call.SetTransId(transId);
    for (const QStringList &row : rows) {
        // The transaction is made inside the loop, so a row that fails leaves the rows committed
        // before it alone as far as this function goes.
        JoinedTransaction transaction(*db, QStringLiteral("demoentry"));
        // Each value goes to row 1 of its field, so this suits types without a grid; EnterInvoices
        // does its own storing for the lines. A row shorter than the list of fields gives empty
        // texts for the rest, since value() doesn't fail beyond the end.
        for (int i = 0; i < fields.size(); ++i)
            call.Store->StoreFieldByName(fields.at(i), 1, row.value(i));
        call.SaveDocument();
        // A refused document is told by its validation text, not by an exception, so it has to be
        // asked for. The error names the row by its first value, and Commit is skipped.
        if (!call.ValidationText.isEmpty())
            throw Exception(QStringLiteral("%1 was not entered: %2").arg(row.value(0), call.ValidationText));
        transaction.Commit();
        // Empties the document after its commit, so that no value of this row is carried into the
        // next.
        call.ResetDocument();
    }
}

// The id of a master row by its name column, for the look-up fields that keep it.
double MasterId(const QString &databaseName, const QString &table, const QString &nameColumn, const QString &name)
{
    TQuery q(nullptr, databaseName);
    // The id column is the table's name with "id" after it: ITEMS gives ITEMSid. Identifiers can't
    // be bound as parameters, so they are quoted, while the name looked for is bound.
    q.SetSQL(QStringLiteral("SELECT ") + SqlDialect::quoteIdent(table + QStringLiteral("id")) + QStringLiteral(" FROM ")
             + SqlDialect::quoteIdent(table) + QStringLiteral(" WHERE ") + SqlDialect::quoteIdent(nameColumn)
             + QStringLiteral(" = :n"));
    q.ParamByName(QStringLiteral("n")).SetAsString(name);
    q.Open();
    // A missing master stops the run here; an answer of 0 would be stored as if it were the id of
    // a row.
    if (q.Eof())
        throw Exception(QStringLiteral("No %1 %2").arg(table, name));
    // The first row counts when several bear the name. A double holds whole numbers exactly up to
    // 2 to the power of 53, so an id below that loses nothing.
    return q.Fields(0).AsFloat();
}

// The item is named as in ITEMS; its id and its rate are looked up when the invoice is entered.
struct DemoInvoiceLine
{
    const char *item;
    double qty;
};

// The customer's name must be one in CUSTOMERS, as MasterId throws for a name it doesn't find.
struct DemoInvoice
{
    QDate date;
    const char *customer;
    QList<DemoInvoiceLine> lines;
};

// The company's financial year start (CONTROL); the first of January when it holds none.
QDate CompanyYearStart(const QString &databaseName)
{
    TQuery q(nullptr, databaseName);
    q.SetSQL(QStringLiteral("SELECT finyrst FROM CONTROL"));
    q.Open();
    // An empty CONTROL and a date that isn't valid end the same way: start is invalid and the line
    // below falls back to 1 January of the current year.
    const QDate start = q.Eof() ? QDate() : q.Fields(0).AsDateTime().date();
    return start.isValid() ? start : QDate(Clock::today().year(), 1, 1);
}

// The invoices the demo starts with, on the first day of the company's year and on the day the company is made,
// saved as the window saves them (the number from the invoice's sequence, the city and rates from the masters).
void EnterInvoices(const QString &databaseName)
{
    TDatabase *db = TDatabase::Find(databaseName);
    if (!db)
        throw Exception(QStringLiteral("No connection %1").arg(databaseName));
    const QDate today = Clock::today();
    const QDate start = CompanyYearStart(databaseName);
    // With the demo's rates these come to 740.00 (100 x 2.50 and 2 x 245.00), 3800.00 (10 x
    // 380.00) and 980.00 (4 x 245.00).
    const QList<DemoInvoice> invoices{{start, "Asha Traders", {{"Bolt M8", 100}, {"Paint 1L", 2}}},
                                      {start, "Bharat Stores", {{"Cement Bag", 10}}},
                                      {today, "City Mart", {{"Paint 1L", 4}}}};
    // The first column of the first row, or an empty text when nothing matches. An unknown item
    // would thus give the rate 0, but the MasterId call that follows throws for it before the rate
    // is stored.
    auto text = [&databaseName](const QString &sql, const QString &name) {
        TQuery q(nullptr, databaseName);
        q.SetSQL(sql);
        q.ParamByName(QStringLiteral("n")).SetAsString(name);
        q.Open();
        return q.Eof() ? QString() : q.Fields(0).AsString();
    };
    TDbCall call;
    call.DatabaseName = databaseName;
    call.SetTransId(QStringLiteral("SINV"));
    for (const DemoInvoice &invoice : invoices) {
        // One transaction for the header and all its lines, so an invoice is committed whole or
        // its Commit isn't reached.
        JoinedTransaction transaction(*db, QStringLiteral("demoentry"));
        const QString customer = QString::fromLatin1(invoice.customer);
        TStoreData &store = *call.Store;
        // The date is given as text in the program's short form. Header fields are stored in row
        // 1, as the header has one row.
        store.StoreFieldByName(QStringLiteral("InvoiceDate"), 1, ShortDateText(invoice.date));
        // A look-up field gets both the text shown and the id of the master's row. The id is what
        // the Day Book's query joins CUSTOMERS on.
        store.StoreFieldByName(QStringLiteral("Customer"), 1, customer, QString(),
                               MasterId(databaseName, QStringLiteral("CUSTOMERS"), QStringLiteral("CustomerName"), customer),
                               0, 0);
        // The headless document is given what the window would fill in from the chosen customer,
        // so the city is read and stored here.
        store.StoreFieldByName(QStringLiteral("City"), 1,
                               text(QStringLiteral("SELECT City FROM CUSTOMERS WHERE CustomerName = :n"), customer));
        // Rows of the grid count from 1: the number is raised before the first line is stored.
        int row = 0;
        for (const DemoInvoiceLine &line : invoice.lines) {
            const QString item = QString::fromLatin1(line.item);
            const double rate = text(QStringLiteral("SELECT Rate FROM ITEMS WHERE ItemName = :n"), item).toDouble();
            ++row;
            store.StoreFieldByName(QStringLiteral("Item"), row, item, QString(),
                                   MasterId(databaseName, QStringLiteral("ITEMS"), QStringLiteral("ItemName"), item), 0, 0);
            store.StoreFieldByName(QStringLiteral("Qty"), row, FloatToText(line.qty));
            store.StoreFieldByName(QStringLiteral("Rate"), row, FloatToText(rate));
            // Rounded to the two decimals of the Amount field, so that the stored amount is the
            // one the field can show: 3 x 0.335 would be 1.005 and doesn't fit it.
            store.StoreFieldByName(QStringLiteral("Amount"), row, FloatToText(RoundDecimals(2, line.qty * rate)));
        }
        call.SaveDocument();
        if (!call.ValidationText.isEmpty())
            throw Exception(QStringLiteral("The invoice of %1 was not entered: %2").arg(customer, call.ValidationText));
        transaction.Commit();
        // The same call object takes the next invoice; without the reset an invoice of one line
        // could keep the second line of the one before.
        call.ResetDocument();
    }
}

// A grid column whose total means nothing (a rate) shows none in its totals bar.
void ShowNoTotal(const QString &databaseName, const QString &transId, const QString &field)
{
    // A plain insert with no look at what is there, so it is called only in the run that has just
    // made the type.
    TQuery q(nullptr, databaseName);
    q.SetSQL(QStringLiteral("INSERT INTO StructProps (Transid, proptype, name, properties) VALUES (:t, 'Field', :n, "
                            "'displaytotal=f')"));
    q.ParamByName(QStringLiteral("t")).SetAsString(transId);
    q.ParamByName(QStringLiteral("n")).SetAsString(field);
    q.ExecSQL();
}

// A folder of the demo menu at the top of the menu tree, after the folders the installation makes.
void AddFolder(const QString &databaseName, int id, const QString &caption, const QString &treeOrder)
{
    // The folder is recognised by its id alone. One that is there keeps its caption and its place,
    // even if they were changed since.
    TQuery present(nullptr, databaseName);
    present.SetSQL(QStringLiteral("SELECT KorvexFunctionsId FROM KORVEXFUNCTIONS WHERE KorvexFunctionsId = :id"));
    present.ParamByName(QStringLiteral("id")).SetAsInteger(id);
    present.Open();
    if (!present.Eof())
        return;
    TQuery q(nullptr, databaseName);
    // ParentId 0 puts the folder at the top of the tree. The same order text goes into TreeOrder
    // and CTreeOrder.
    q.SetSQL(QStringLiteral("INSERT INTO KORVEXFUNCTIONS (KorvexFunctionsId, ParentId, Caption, NodeType, OptionType, MenuItem, "
                            "TreeOrder, CTreeOrder, Hidden, FROMLIBRARY) VALUES (:id, 0, :caption, 'F', '', 'T', :o1, :o2, "
                            "'F', 'F')"));
    q.ParamByName(QStringLiteral("id")).SetAsInteger(id);
    q.ParamByName(QStringLiteral("caption")).SetAsString(caption);
    q.ParamByName(QStringLiteral("o1")).SetAsString(treeOrder);
    q.ParamByName(QStringLiteral("o2")).SetAsString(treeOrder);
    q.ExecSQL();
}

// The demo's own folders: the invoices', the accounts' and the utilities'.
const struct
{
    // AddFolders makes these and LacksDemoDocuments looks for them by the same ids, so a folder
    // added to the list is made in existing companies too.
    int id;
    const char *caption, *treeOrder;
} DemoFolders[] = {{TransactionsFolderId, "Transactions", "D"},
                   {AccountsFolderId, "Accounts", "E"},
                   {UtilitiesFolderId, "Utilities", "F"}};

void AddFolders(const QString &databaseName)
{
    for (const auto &f : DemoFolders)
        AddFolder(databaseName, f.id, QString::fromLatin1(f.caption), QString::fromLatin1(f.treeOrder));
}

// The IView's caption, and the name under which HasIView looks for it.
const QString DayBook = QStringLiteral("Day Book");

} // namespace

// The name asked for is put in lower case and the column is compared as it stands: "Day Book" is
// looked for as "day book".
bool HasIView(const QString &databaseName, const QString &name)
{
    TQuery q(nullptr, databaseName);
    q.SetSQL(QStringLiteral("SELECT QUERYMASTERID FROM QUERYMASTER WHERE QUERYNAME = :n"));
    q.ParamByName(QStringLiteral("n")).SetAsString(name.toLower());
    q.Open();
    return !q.Eof();
}

// Fills in what the demo's IViews have in common: one report with one SQL in the reports' folder.
// Flags are the texts "True" and "False". What differs, such as the double click or the record's
// column, is set by the caller afterwards.
void DescribeIView(TReport &report, TSQL &sql, const QString &caption, const QString &queryName, const QString &sqlText)
{
    report.Name = QStringLiteral("Report");
    report.Caption = caption;
    report.Folder = QString::number(ReportsFolderId);
    report.Factor = QStringLiteral("1");
    report.Heading1 = caption;
    report.GrandTotal = QStringLiteral("True");
    sql.Name = QStringLiteral("SQL1");
    sql.QueryName = queryName;
    sql.SQLText = sqlText;
    sql.SQLOrder = 1;
    sql.ForParams = sql.UtilSQL = sql.FunctionSQL = QStringLiteral("False");
}

// The column is named by its ColumnName and must be one of the IView's columns. For InvoiceDate
// the footer's caption becomes "Total {InvoiceDate}", the braces standing in the text for the
// value of the group.
void DescribeSubtotals(TReportBlock &block, const QString &column)
{
    block.Name = QStringLiteral("Block1");
    block.Caption = block.Name;
    block.TotalOrder = 1;
    block.BlockedColumn = column;
    block.FooterCaption = QStringLiteral("Total {%1}").arg(column);
    block.PrintBalance = QStringLiteral("False");
}

// The columns point back at the SQL object, so it has to live as long as they do; the callers keep
// both as locals of one function.
std::vector<std::unique_ptr<TReportCol>> IViewColumns(TSQL &sql, std::initializer_list<IViewColumn> cols)
{
    std::vector<std::unique_ptr<TReportCol>> columns;
    for (const IViewColumn &c : cols) {
        auto col = std::make_unique<TReportCol>();
        // The number is taken before the column is added to the list, so the first is Col1 with
        // ColumnNo 1 and the order of the list is the order in the grid.
        col->Name = QStringLiteral("Col") + QString::number(columns.size() + 1);
        col->ColumnName = QString::fromLatin1(c.name);
        col->ColumnHeading = QString::fromLatin1(c.heading);
        col->DataType = QString::fromLatin1(c.type);
        col->OwnerSQL = &sql;
        col->ColumnWidth = c.width;
        col->Decimals = c.decimals;
        col->ColumnNo = qint32(columns.size() + 1);
        // The font the columns print in (a column without one prints its cells at size 0).
        col->FontName = QStringLiteral("Arial");
        col->FontSize = 9;
        // Only a set flag is written; otherwise the member keeps the default of TReportCol.
        if (c.total)
            col->DisplayTotal = QStringLiteral("True");
        if (c.hidden)
            col->Hidden = QStringLiteral("True");
        columns.push_back(std::move(col));
    }
    return columns;
}

// The objects are passed as plain pointers and remain the caller's. They have to live until this
// returns, which the callers' locals do.
void SaveIView(const QString &databaseName, QObject *owner, TReport &report, TSQL &sql,
               const std::vector<std::unique_ptr<TReportCol>> &columns, const QList<TReportComponent *> &rest)
{
    // The report and its SQL lead, then come the columns and then the rest, such as parameters and
    // subtotal blocks.
    QList<TReportComponent *> objects{&report, &sql};
    for (const auto &c : columns)
        objects << c.get();
    objects << rest;
    SaveMessages messages;
    TStoreProperty store;
    store.DatabaseName = databaseName;
    store.Owner = owner;
    store.Progress = &messages;
    store.IViewObjects = objects;
    // The result tells whether the IView was written; the reasons are in the collected messages.
    if (!store.SaveQuery(QString(), report.Folder))
        throw Exception(QStringLiteral("The IView %1 was not made: %2").arg(report.Caption, messages.Lines.join(QStringLiteral("; "))));
}

namespace {

// The Day Book: the sales invoices of a period, one row each with the sum of its lines, a subtotal per date and a
// grand total; a double click opens the invoice.
void SaveDayBook(const QString &databaseName, QObject *owner)
{
    TReport report;
    TSQL sql;
    // The join on SINVLINES leaves out an invoice without lines, while the left join keeps one
    // whose customer isn't found. Grouping by the invoice's id keeps two invoices of the same
    // number apart. Asha Traders' two lines of 250.00 and 490.00 make one row of 740.00.
    DescribeIView(report, sql, DayBook, QStringLiteral("Invoices"),
                  QStringLiteral("select m.InvoiceDate, m.InvoiceNo, c.CustomerName as Customer, m.City, Sum(l.Amount) as "
                                 "Total, m.SINVMAINid from SINVMAIN m join SINVLINES l on l.SINVMAINId = m.SINVMAINid "
                                 "left join CUSTOMERS c on c.CUSTOMERSid = m.Customer where m.InvoiceDate between :FromDate "
                                 "and :ToDate group by m.SINVMAINid, m.InvoiceDate, m.InvoiceNo, c.CustomerName, m.City "
                                 "order by m.InvoiceDate, m.InvoiceNo"));
    report.OnDoubleClick = 3;
    report.TransId = QStringLiteral("SINV");
    // The first text of each entry is the name or alias of a column in the select above. The
    // record's id is fetched but hidden, since it serves the double click and not the reader.
    const std::vector<std::unique_ptr<TReportCol>> columns =
        IViewColumns(sql, {{"InvoiceDate", "Date", "Date/Time", 130, 0, false, false},
                           {"InvoiceNo", "Invoice No", "Character", 90, 0, false, false},
                           {"Customer", "Customer", "Character", 160, 0, false, false},
                           {"City", "City", "Character", 100, 0, false, false},
                           {"Total", "Amount", "Numeric", 100, 2, true, false},
                           {"SINVMAINid", "Record", "Numeric", 60, 0, false, true}});
    // The invoice's own id column, so that the invoice window opened from a row browses the rows of the result.
    report.RecordIdColumn = QStringLiteral("SINVMAINid");
    // The names of these two must match :FromDate and :ToDate in the query. Their expressions make
    // the period run from the start of the financial year to today.
    TPrmField from, to;
    const struct
    {
        TPrmField *field;
        const char *name, *caption, *expression;
    } params[] = {{&from, "FromDate", "From", "finyrst"},
                  {&to, "ToDate", "To", "Date()"}};
    for (const auto &p : params) {
        p.field->Name = QString::fromLatin1(p.name);
        p.field->Caption = QString::fromLatin1(p.caption);
        p.field->DataType = QStringLiteral("Date/Time");
        p.field->Expression = QString::fromLatin1(p.expression);
        // The order follows the field's address: from is asked first and to second.
        p.field->PrmOrder = p.field == &from ? 1 : 2;
    }
    TReportBlock block;
    // The blocks follow the dates because the query orders by InvoiceDate first.
    DescribeSubtotals(block, QStringLiteral("InvoiceDate"));

    SaveIView(databaseName, owner, report, sql, columns, {&from, &to, &block});
}

// The menu row an older demo made by hand for the Day Book before it was an IView (:id the reports' folder).
const QString HandMadeDayBook = QStringLiteral("KorvexFunctionsId = 6 AND ParentId = :id AND Caption = 'Day Book' AND "
                                               "(QUERYMASTERID IS NULL OR QUERYMASTERID = 0)");

// The rows of an older demo that stood for the masters before they had types (:id the masters' folder).
const QString HandMadeRows = QStringLiteral("KorvexFunctionsId IN (2, 3) AND ParentId = :id AND (Transid IS NULL OR "
                                            "Trim(Transid) = '') AND Caption IN ('Customers', 'Items')");

// The menu row the installation makes for the trial balance, which the IView's own row replaces (:id the reports'
// folder).
const QString HandMadeTrialBalance = QStringLiteral("KorvexFunctionsId = 5 AND ParentId = :id AND Caption = 'Trial Balance' "
                                                    "AND (QUERYMASTERID IS NULL OR QUERYMASTERID = 0)");

// The hand-made rows go in the run that writes the rows replacing them, in its one transaction.
void DropHandMadeRows(const QString &databaseName)
{
    // Each condition goes with the folder that its :id stands for. All three ask for a row without
    // a type or query of its own, so the rows written by the types and the IViews don't match and
    // a repeated run deletes nothing.
    const std::pair<const QString *, int> rows[] = {
        {&HandMadeRows, MastersFolderId}, {&HandMadeDayBook, ReportsFolderId}, {&HandMadeTrialBalance, ReportsFolderId}};
    TQuery q(nullptr, databaseName);
    for (const auto &[where, folder] : rows) {
        q.SetSQL(QStringLiteral("DELETE FROM KORVEXFUNCTIONS WHERE ") + *where);
        q.ParamByName(QStringLiteral("id")).SetAsInteger(folder);
        q.ExecSQL();
    }
}

// The invoice's print formats: one for the graphic engine (printed and previewed) and one for the text printer. Their
// table grows to the invoice's lines, so an invoice prints once, and its totals row is the amount due: "TOTAL" under
// Item and the sum of the Amount column.
void AddInvoiceFormats(const QString &databaseName)
{
    // Both formats use this one text. The line between TableStart and TableEnd is the pattern for
    // an invoice line; the blanks within a pair of braces belong to the field and hold its width.
    const QString layout = QStringLiteral(
        "Sales Invoice {InvoiceNo           }   Date {InvoiceDate}\r\n"
        "Customer {Customer                                } {City                }\r\n"
        "\r\n"
        "{TableStart}\r\n"
        "{Item                          } {Qty       } {Rate      } {Amount      }\r\n"
        "{TableEnd}\r\n"
        "\r\n"
        "Remarks {Remarks                                           }\r\n");
    struct Row
    {
        int id;
        const char *name;
        bool textMode;
    };
    // The ids are fixed, so a second insert would meet the same ids again. MakeDemoDocuments calls
    // this only in the run that made the invoice type.
    for (const Row &r : {Row{9001, "Invoice.rtf", false}, Row{9002, "Invoice Slip.txt", true}}) {
        TQuery q(nullptr, databaseName);
        q.SetSQL(QStringLiteral("INSERT INTO DOCTABLE (DocTableid, DocType, DocName, PrintDocFormat, PrintDocFormatText, "
                                "ShowPrinterDialog, NoOfCopies, PaperSize, PaperOrientation, LeftMargin, TopMargin, AutoGrow) "
                                "VALUES (:id, 'SINV', :name, :layout, :source, 'F', 1, 'A4', 'Portrait', 0.5, 0.5, 'T')"));
        q.ParamByName(QStringLiteral("id")).SetAsInteger(r.id);
        q.ParamByName(QStringLiteral("name")).SetAsString(QString::fromLatin1(r.name));
        q.ParamByName(QStringLiteral("layout")).SetAsString(layout);
        // The text printer's format carries the layout in this second column as well; the graphic
        // one leaves it empty.
        q.ParamByName(QStringLiteral("source")).SetAsString(r.textMode ? layout : QString());
        q.ExecSQL();
        // The options' ids are derived from the format's: 9001 starts at 90010 and, being raised
        // before use, gives 90011 and 90012, while 9002 gives 90021 and 90022. More than nine
        // options to a format would run into the next one's range.
        int option = r.id * 10;
        // Item carries the caption of the totals row and no sum, Amount the sum and no caption.
        // The two flags are written in different cases, "T" and "F" for the total, "t" and "f" for
        // the caption.
        for (const auto &[column, total, caption] : {std::tuple{"Item", "F", "t"}, std::tuple{"Amount", "T", "f"}}) {
            q.SetSQL(QStringLiteral("INSERT INTO DOCCOLDEF (DocColDefid, DOCTABLEID, COLUMNNAME, COLUMNTOTAL, TOTALCAPTION) "
                                    "VALUES (:option, :id, :column, :total, :caption)"));
            q.ParamByName(QStringLiteral("option")).SetAsInteger(++option);
            q.ParamByName(QStringLiteral("id")).SetAsInteger(r.id);
            q.ParamByName(QStringLiteral("column")).SetAsString(QString::fromLatin1(column));
            q.ParamByName(QStringLiteral("total")).SetAsString(QString::fromLatin1(total));
            q.ParamByName(QStringLiteral("caption")).SetAsString(QString::fromLatin1(caption));
            q.ExecSQL();
        }
    }
}

// The open connection of that name.
TDatabase &Connection(const QString &databaseName)
{
    TDatabase *db = TDatabase::Find(databaseName);
    if (!db)
        throw Exception(QStringLiteral("No connection %1").arg(databaseName));
    return *db;
}

// The option type of a type's menu row, set as Access Control's "Set Option Type" sets it: on the menu node of the
// rights model, which the model's save writes.
void SetOptionType(const QString &databaseName, const QString &transId, const QString &optionType)
{
    // The type must have been saved before, since its menu row is what is changed. When no node of
    // kind E bears the id, nothing is changed and no error is raised.
    AccessControl::TUserRights rights;
    rights.Load(databaseName);
    for (AccessControl::TFunctionNodeRec *node : rights.MenuNodes())
        if (node->NodeType.trimmed() == QLatin1String("E") && node->TransId.trimmed().compare(transId, Qt::CaseInsensitive) == 0)
            node->OptionType = optionType;
    // The model is written as a whole, with the rights and menu as they were at Load, so nothing
    // else should write them between the two calls.
    rights.SaveAll(Connection(databaseName));
}

// The tree definition of the accounts (no designer writes one): four levels, the account name on each node.
void AddAccountTreeDefinition(const QString &databaseName)
{
    TQuery q(nullptr, databaseName);
    q.SetSQL(QStringLiteral("INSERT INTO TREEDEF (transid, nooflevels, FontName, FontSize, PrimaryField, SecondaryField, "
                            "TreeType) VALUES (:t, 4, 'DejaVu Sans', 9, 'MNAME', 'MNAME', 'a')"));
    q.ParamByName(QStringLiteral("t")).SetAsString(AccountsTransId);
    q.ExecSQL();
}

// One node of the tree. A null parent means a node at the top.
struct DemoAccount
{
    const char *name, *parent, *status, *side;
    double opening;   // a debit above 0, a credit below
};

// The accounts the demo starts with, saved through the tree store one node at a time under their groups; the
// opening balances of the accounts add up to 0.
void EnterAccounts(const QString &databaseName)
{
    // A parent has to stand before its children, because its id is looked up by name when a child
    // is entered. The balances cancel out: 106,020 of assets and 17,500 of expenses against
    // 105,000 of liabilities and 18,520 of income.
    const DemoAccount accounts[] = {
        {"Assets", nullptr, "g", "a", 0},           {"Cash", "Assets", "a", "a", 15000},
        {"Bank", "Assets", "a", "a", 85000},        {"Debtors", "Assets", "a", "a", 6020},
        {"Liabilities", nullptr, "g", "l", 0},      {"Capital", "Liabilities", "a", "l", -80000},
        {"Loan; \"Term\" {5 yr}", "Liabilities", "a", "l", -25000},
        {"Income", nullptr, "g", "i", 0},           {"Sales", "Income", "a", "i", -18520},
        {"Expenses", nullptr, "g", "e", 0},         {"Rent", "Expenses", "a", "e", 12000},
        {"Wages", "Expenses", "a", "e", 5500}};
    for (const DemoAccount &a : accounts) {
        // 0 stands for no parent. The lookup finds the group because the earlier pass of the loop
        // has saved it.
        const double parent = a.parent ? MasterId(databaseName, QStringLiteral("MASTER"), QStringLiteral("MNAME"),
                                                  QString::fromLatin1(a.parent))
                                       : 0;
        // Called once per account, so that each is committed before the next looks for it. The id
        // goes through qint64 because a double printed with the default format turns 1234567 into
        // "1.23457e+06". A balance of 0, as the groups have, is passed as an empty text.
        Enter(databaseName, AccountsTransId,
              {QStringLiteral("MNAME"), QStringLiteral("MSTATUS"), QStringLiteral("MALIE"), QStringLiteral("MPARENT"),
               QStringLiteral("MOPBAL")},
              {{QString::fromLatin1(a.name), QString::fromLatin1(a.status), QString::fromLatin1(a.side),
                QString::number(qint64(parent)), a.opening ? FloatToText(a.opening) : QString()}});
    }
}

// The IView's caption, which MakeDemoDocuments and LacksDemoDocuments also use to look for it.
const QString TrialBalance = QStringLiteral("Trial Balance");

// The trial balance: every account under its group in the order of the tree, its balance (the opening balance and
// the journal vouchers' lines) on the debit or the credit side, a total per group and the grand total, whose two
// sides agree.
void SaveTrialBalance(const QString &databaseName, QObject *owner)
{
    TReport report;
    TSQL sql;
    // A balance above 0 shows as a debit and one below as a credit with its sign turned: Capital
    // at -80,000 shows 80,000 under Credit. An account with 15,000 opening and a credit line of
    // 500 shows 14,500 under Debit. coalesce makes an account without opening or lines count as 0
    // instead of null. The join on the parent leaves out an account that has none. With the
    // opening balances alone both sides come to 123,520.
    DescribeIView(report, sql, TrialBalance, QStringLiteral("Accounts"),
                  QStringLiteral("select g.MNAME as AccountGroup, a.MNAME as Account, "
                                 "case when b.Balance > 0 then b.Balance else 0 end as Debit, "
                                 "case when b.Balance < 0 then -b.Balance else 0 end as Credit, a.MASTERID "
                                 "from MASTER a join MASTER g on g.MASTERID = a.MPARENT join (select m.MASTERID, "
                                 "coalesce(m.MOPBAL, 0) + coalesce((select sum(coalesce(t.NDbAmount, 0) - "
                                 "coalesce(t.NCrAmount, 0)) from TRANS2 t where t.mid = m.MASTERID), 0) as Balance "
                                 "from MASTER m) b on b.MASTERID = a.MASTERID where a.MSTATUS = 'a' "
                                 "order by a.MTREEID"));
    // Debit and Credit are the totalled columns. MASTERID is fetched but hidden.
    const std::vector<std::unique_ptr<TReportCol>> columns =
        IViewColumns(sql, {{"AccountGroup", "Group", "Character", 120, 0, false, false},
                           {"Account", "Account", "Character", 200, 0, false, false},
                           {"Debit", "Debit", "Numeric", 110, 2, true, false},
                           {"Credit", "Credit", "Numeric", 110, 2, true, false},
                           {"MASTERID", "Record", "Numeric", 60, 0, false, true}});
    TReportBlock block;
    // A block is made per run of equal group names, which relies on the query's order by MTREEID
    // keeping the accounts of a group together.
    DescribeSubtotals(block, QStringLiteral("AccountGroup"));
    SaveIView(databaseName, owner, report, sql, columns, {&block});
}

// The options that the runtime runs by their captions, in their folders: added as Access Control's "Add Option" >
// "Utility" adds an option, with the caption typed over the new node's. An option of that caption in its folder is
// kept as it is.
const struct
{
    // The folder must be in the menu before its options are added, as AddDemoMenuOptions throws
    // for an unknown one.
    int folder;
    const char *caption;
} UtilityOptions[] = {{AccountsFolderId, "Trial Balance Marking"},
                      {AccountsFolderId, "Balance Sheet Marking"},
                      {AccountsFolderId, "Profit and Loss Marking"},
                      {AccountsFolderId, "Vertical Balance Sheet Marking"},
                      {AccountsFolderId, "Renumbering"},
                      {UtilitiesFolderId, "Tool Kit"},
                      {UtilitiesFolderId, "Print Tree"},
                      {UtilitiesFolderId, "Print File"}};

// Used by both the check and the run, so the two can't disagree on what belongs in the menu.
QList<DemoMenuOption> UtilityOptionList()
{
    QList<DemoMenuOption> options;
    for (const auto &option : UtilityOptions)
        options << DemoMenuOption{option.folder, QString::fromLatin1(option.caption)};
    return options;
}

// AddClerk finds the department, the category and the user by these names, so changing one makes
// an existing company get a second set.
const QString OfficeDepartment = QStringLiteral("Office");
const QString ClerksCategory = QStringLiteral("Clerks");
const QString ClerkUser = QStringLiteral("clerk");
// The top folders whose options the clerks may use.
const QStringList ClerkFolders{QStringLiteral("Masters"), QStringLiteral("Transactions")};

// LacksDemoDocuments asks this of the database without loading the rights model. Case and blanks
// around the stored name don't count.
bool HasUser(const QString &databaseName, const QString &name)
{
    TQuery q(nullptr, databaseName);
    q.SetSQL(QStringLiteral("SELECT KorvexUsersid FROM KORVEXUSERS WHERE LCase(Trim(UserName)) = :n"));
    q.ParamByName(QStringLiteral("n")).SetAsString(name.toLower());
    q.Open();
    return !q.Eof();
}

// The clerks, made as Access Control makes them through its rights model: the department "Office" with the user
// category "Clerks", whose rights are the options of Masters and Transactions only, and its user "clerk" with a
// password of its own. What is there already (a category or user of those names) is kept as it is; answers the
// user made, with the password.
QList<TDemoUser> AddClerk(const QString &databaseName, int passwordIterations)
{
    using namespace AccessControl;
    TUserRights rights;
    rights.Load(databaseName);
    // A user of that name ends the work before anything is changed. The empty list tells the
    // caller that there is no new password to show.
    if (rights.FindUser(ClerkUser))
        return {};
    // A department or category signs no one in: it gets no password.
    auto organisationNode = [&](TUserNode *parent, const QString &name) {
        // A null node means that nothing could be added under that parent, and a false rename that
        // the name was not accepted; either ends the run before SaveAll.
        TUserNode *node = rights.AddOrganisationNode(parent);
        if (!node || !rights.RenameUserNode(node, name))
            throw Exception(QStringLiteral("The user category %1 was not made").arg(ClerksCategory));
        node->Rec.PasswordChanged = false;
        return node;
    };
    // A category that is there keeps its rights as they are. The folders are taken away only from
    // one that is made here.
    TUserNode *category = rights.FindUser(ClerksCategory);
    if (!category) {
        TUserNode *office = rights.FindUser(OfficeDepartment);
        if (!office)
            office = organisationNode(rights.Root(), OfficeDepartment);
        // Of the top folders, those in ClerkFolders are passed over and the right is withdrawn
        // from the others. Accounts and Utilities are thus refused with the options below them,
        // while Transactions stays open.
        category = organisationNode(office, ClerksCategory);
        for (TFunctionNodeRec *folder : rights.MenuRoot()->Children)
            if (!ClerkFolders.contains(folder->Caption))
                rights.PropagateRight(category, folder, false);
    }
    // The new user goes under the category, so the rights set there come first.
    TUserNode *clerk = rights.AddUser(category);
    if (!clerk || !rights.RenameUserNode(clerk, ClerkUser))
        throw Exception(QStringLiteral("The user %1 was not made: %2 is no user category").arg(ClerkUser, category->Name));
    // The plain password goes back to the caller and nowhere else from here; the user's record
    // gets its hash. It can't be read back later, so the caller has to pass it on.
    const QString password = RandomDemoPassword();
    clerk->Rec.PasswordChanged = false;
    clerk->Rec.StoredPassword = HashPassword(password, passwordIterations);
    // One save at the end writes the department, the category, its rights and the user together.
    rights.SaveAll(Connection(databaseName));
    return {{ClerkUser, password}};
}

} // namespace

// Works on the rights model in memory and writes it once at the end. An unknown folder throws
// before that, so none of the options of that call is written.
void AddDemoMenuOptions(const QString &databaseName, const QList<DemoMenuOption> &options)
{
    using namespace AccessControl;
    TUserRights rights;
    rights.Load(databaseName);
    bool added = false;
    for (const DemoMenuOption &option : options) {
        TFunctionNodeRec *folder = rights.FindMenuNode(option.folder);
        if (!folder)
            throw Exception(QStringLiteral("No folder %1 in the menu").arg(option.folder));
        // Only the folder's direct children are compared, without regard to case. An option of the
        // same caption in another folder doesn't count.
        if (std::any_of(folder->Children.begin(), folder->Children.end(),
                        [&](const TFunctionNodeRec *n) { return n->Caption.compare(option.caption, Qt::CaseInsensitive) == 0; }))
            continue;
        rights.AddOptionNode(folder, QStringLiteral("Util"))->Caption = option.caption;
        added = true;
    }
    // Without a new option the menu isn't written at all, so a repeated run changes no row.
    if (added)
        rights.SaveAll(Connection(databaseName));
}

// The counterpart of AddDemoMenuOptions for the check: it asks the database directly and stops at
// the first option that is missing. An empty list lacks nothing.
bool LacksDemoMenuOption(const QString &databaseName, const QList<DemoMenuOption> &options)
{
    for (const DemoMenuOption &option : options) {
        TQuery q(nullptr, databaseName);
        q.SetSQL(QStringLiteral("SELECT KorvexFunctionsId FROM KORVEXFUNCTIONS WHERE ParentId = :id AND LCase(Caption) = :c"));
        q.ParamByName(QStringLiteral("id")).SetAsInteger(option.folder);
        q.ParamByName(QStringLiteral("c")).SetAsString(option.caption.toLower());
        q.Open();
        if (q.Eof())
            return true;
    }
    return false;
}

// This function and the four after it open helpers of the unnamed namespace to the demo's other
// source files, which can't reach them there. They add no behaviour of their own, so rules and
// errors are those of the helper called.
void SaveDemoDesign(DemoDesign &design, const QString &databaseName, QObject *owner)
{
    Save(design, databaseName, owner);
}

bool HasDemoType(const QString &databaseName, const QString &transId)
{
    return HasType(databaseName, transId);
}

TDatabase &DemoConnection(const QString &databaseName)
{
    return Connection(databaseName);
}

void SetDemoOptionType(const QString &databaseName, const QString &transId, const QString &optionType)
{
    SetOptionType(databaseName, transId, optionType);
}

double DemoMasterId(const QString &databaseName, const QString &table, const QString &nameColumn, const QString &name)
{
    return MasterId(databaseName, table, nameColumn, name);
}

// The id serves as the document's name too. The bounds set here are what LayOut later takes as the
// size of the layout, so a change of size has to come before it.
DemoDesign::DemoDesign(const QString &transId, const QString &description, const QString &folderId)
{
    Document.TRANSID = transId;
    Document.Name = transId;
    Document.TRANSDESC = description;
    Document.FOLDER = folderId;
    // Flags as the designer reads them back, so that opening and saving a demo type in the designer changes no row.
    Document.TRACKCHANGES = FalseText;
    Document.Bounds = QRect(0, 0, DesignWidth, 400);
    ToolBar.Bounds = QRect(0, 0, DesignWidth, 30);
}

// The order of the calls is the order of the frames: LayOut stacks them from top to bottom in it,
// and callers may pick them by position.
TDesignerFrame *DemoDesign::AddFrame(const QString &name, const QString &table, int height, bool grid)
{
    auto *frame = Own(new TDesignerFrame(name, &Document), &Document);
    frame->SetCaption(name);
    frame->TABLENAME = table;
    frame->Bounds = QRect(0, 0, DesignWidth, height);
    if (grid)
        frame->SetAsGrid(TrueText);
    // Numbered in order, as the writer numbers the frames it saves.
    frame->FrameOrder = qint32(Frames.size()) + 1;
    // A frame goes into both lists: Frames for the layout and the store's frames, Objects for
    // everything that is written.
    Frames << frame;
    Objects << frame;
    return frame;
}

TDesignerField *DemoDesign::AddField(TDesignerFrame *frame, const QString &name, const QString &caption, const QString &type,
                                     int width, int decimals, const QRect &at)
{
    // at is the field's place in pixels of its frame: left, top, width, height.
    auto *field = Own(new TDesignerField(name, &Document), frame);
    field->DataType = type;
    field->DataWidth = width;
    field->Decimals = decimals;
    field->SetLabelCaption(caption);
    field->AUTOSELECT = FalseText;
    // The place is kept twice, in the saved values and in the bounds; both have to be set alike.
    field->SavedTop = at.top();
    field->SavedLeft = at.left();
    field->SavedHeight = at.height();
    field->SavedWidth = at.width();
    field->Bounds = QRect(at.left(), at.top(), at.width(), at.height());
    Objects << field;
    // A label is made for a frame that isn't a grid, so SetAsGrid has to come before the fields,
    // as AddFrame does it.
    if (!frame->IsGrid()) {
        auto *label = Own(new TDesignerLabel(QStringLiteral("lbl") + name, field), frame);
        label->CAPTION = caption;
        // The caption sits to the field's left, at least a margin away from the frame's edge and from the field.
        const int left = std::max(LabelMargin, at.left() - 100);
        // The label ends 5 pixels before the field and is at most 95 wide. A field at 130 gets its
        // label at 30 with width 95; one at 100 gets it at 10 with width 85. A field at 15 or less
        // would leave the label no width.
        label->Bounds = QRect(left, at.top(), std::min(95, at.left() - 5 - left), 20);
        field->Label = label;
        Objects << label;
    }
    return field;
}

// AddOptionsItem looks for btnOptions, which this set has, so these buttons have to be made before
// any item of that menu.
void DemoDesign::AddDefaultButtons()
{
    AddButtons({{"btnNew", "&New"},
                {"btnSave", "&Save"},
                {"btnPrior", "&Prior"},
                {"btnNext", "Nex&t"},
                {"btnDelete", "&Delete"},
                {"btnOptions", "&Options"},
                {"btnClose", "&Close"}});
}

// This set has no btnOptions, so AddOptionsItem does nothing on a design that was given only
// these.
void DemoDesign::AddTreeButtons()
{
    AddButtons({{"btnNew", "&New"},
                {"btnInsert", "&Insert"},
                {"btnDelete", "&Delete"},
                {"btnSave", "&Save"},
                {"btnSearch", "Searc&h"},
                {"btnExpand", "Expand/Collapse"},
                {"btnClose", "&Close"}});
}

// Meant for an empty tool bar: names, places and orders start from the beginning at each call, so
// a second call would repeat Button1 and lie over the first buttons.
void DemoDesign::AddButtons(std::initializer_list<std::pair<const char *, const char *>> buttons)
{
    int n = 0;
    for (const auto &[name, caption] : buttons) {
        auto *button = Own(new TDesignerButton(QStringLiteral("Button") + QString::number(n + 1)), nullptr);
        button->PlaceOn(&ToolBar);
        button->ControlName = QLatin1String(name);
        button->CAPTION = QLatin1String(caption);
        // Buttons stand side by side, 65 pixels wide: the first at 0, the seventh at 390.
        button->Bounds = QRect(n * 65, 0, 65, 20);
        button->Order = n + 1;
        Objects << button;
        ++n;
    }
}

TDesignerButton *DemoDesign::AddOptionButton(const QString &control, const QString &caption, const QString &optionType)
{
    // Counts the buttons of the bar itself, leaving out those that belong to a drop-down. After
    // the seven default buttons the new one stands at 455 with order 8.
    int n = 0;
    for (DesignObject *object : Objects)
        if (object->Kind() == DesignKind::Button && !static_cast<TDesignerButton *>(object)->ParentButton)
            ++n;
    // Numbered from the count of all objects, which is at least the count of buttons and grows
    // with each addition, so the name doesn't meet one given before.
    auto *button = Own(new TDesignerButton(QStringLiteral("Button") + QString::number(Objects.size() + 1)), nullptr);
    button->PlaceOn(&ToolBar);
    button->ControlName = control;
    button->CAPTION = caption;
    button->OPTIONTYPE = optionType;
    button->Bounds = QRect(n * 65, 0, 65, 20);
    button->Order = n + 1;
    Objects << button;
    return button;
}

// Gives the map its name, caption and place only; the caller fills in the type, fields and query
// through the pointer returned.
TDesignerMatchForm *DemoDesign::AddGroupMap(const QString &name, TDesignerFrame *frame)
{
    auto *map = Own(new TDesignerMatchForm(name), frame);
    map->CAPTION = name;
    map->Bounds = QRect(10, 10, 30, 30);
    Objects << map;
    return map;
}

void DemoDesign::AddOptionsItem(const QString &caption)
{
    // One pass finds the options button and counts its items. Counting starts once the button has
    // been met, which suffices because its items are appended to Objects after it.
    TDesignerButton *options = nullptr;
    int items = 0;
    for (DesignObject *object : Objects)
        if (object->Kind() == DesignKind::Button) {
            auto *button = static_cast<TDesignerButton *>(object);
            if (button->ControlName == QLatin1String("btnOptions"))
                options = button;
            else if (options && button->ParentButton == options)
                ++items;
        }
    // A design without an options button is left as it is, without an error.
    if (!options)
        return;
    auto *item = Own(new TDesignerButton(QStringLiteral("Button") + QString::number(Objects.size() + 1)), nullptr);
    item->PlaceOn(options->EnsureDropDownBar());
    item->CAPTION = caption;
    // Items are stacked 20 pixels apart: the third, with two before it, stands at 40 and has order
    // 3.
    item->Bounds = QRect(0, items * 20, 100, 20);
    item->Order = items + 1;
    // Ties the item to its button by the button's order number, so that number has to be final
    // before items are added.
    item->ParentOrder = options->Order;
    Objects << item;
}

// To be called once all frames are added and have their heights. Panels are chosen as in the
// designer, by pressing at a point: PressPanel sets the panel and the place, and the split or
// AddFrame after it acts on them, so each pair must stay together.
void DemoDesign::LayOut()
{
    ScreenLayout &layout = Document.Layout;
    layout.Size = Document.Bounds.size();
    if (Document.STORECLASS.compare(QLatin1String("treedoc"), Qt::CaseInsensitive) == 0 && Frames.size() == 1) {
        // The tree window draws the tree in the left half: the one frame takes the right half.
        layout.PressPanel(&layout.CreateRootPanel(), QPoint(DesignWidth / 2, Document.Bounds.height() / 2));
        // The split answers the new panel, here the right one; the left stays without a frame.
        SplitPanelInfo *right = layout.SplitVertical();
        layout.PressPanel(right, QPoint(1, 1));
        layout.AddFrame(Frames.first());
        return;
    }
    QList<SplitPanelInfo *> panels{&layout.CreateRootPanel()};
    // Each split cuts the lowest area below the frame it keeps.
    for (int i = 0; i + 1 < Frames.size(); ++i) {
        // One split fewer than there are frames, so the last frame takes what is left. For the
        // invoice the only split is at a height of 150, which leaves 250 for the lines. The y is
        // counted within the panel that is pressed, not from the top of the window.
        layout.PressPanel(panels.last(), QPoint(DesignWidth / 2, Frames.at(i)->Bounds.height()));
        panels << layout.SplitHorizontal();
    }
    // Frames are placed after all the splits, one to each panel: both lists have the same length
    // and order.
    for (int i = 0; i < Frames.size(); ++i) {
        layout.PressPanel(panels.at(i), QPoint(1, 1));
        layout.AddFrame(Frames.at(i));
    }
}

// Compares the table and not the frame's name, without regard to case. The first match counts, and
// null means that there is none, so callers have to test for it.
TDesignerFrame *DemoDesign::Frame(const QString &table) const
{
    for (TDesignerFrame *frame : Frames)
        if (frame->TABLENAME.compare(table, Qt::CaseInsensitive) == 0)
            return frame;
    return nullptr;
}

// Searches the fields of all frames together, so of two fields with one name the one added first
// is found. Null means none.
TDesignerField *DemoDesign::Field(const QString &name) const
{
    for (DesignObject *object : Objects)
        if (object->Kind() == DesignKind::Field && object->Name.compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<TDesignerField *>(object);
    return nullptr;
}

// Builds everything anew at each call and reads or writes no database, which is why the check may
// call it just for the ids.
std::vector<std::unique_ptr<DemoDesign>> DemoDocumentDesigns()
{
    // MakeDemoDocuments saves the types in this order: masters come before the types that look
    // them up, and the bills before the voucher that names them.
    std::vector<std::unique_ptr<DemoDesign>> designs;
    designs.push_back(Customers());
    designs.push_back(Items());
    designs.push_back(SalesInvoice());
    designs.push_back(Accounts());
    designs.push_back(BillsDesign());
    designs.push_back(JournalVoucher());
    // Comes before the loop, so that whatever it changes in the designs is there when buttons and
    // layout are made.
    AddAccountTotals(designs);
    for (auto &d : designs) {
        // The buttons come first in the loop, because the Bills button and the options' items are
        // placed by what is on the bar, and LayOut comes last, when the frames are settled.
        if (d->Document.TRANSID == AccountsTransId)
            d->AddTreeButtons();
        else
            d->AddDefaultButtons();
        if (d->Document.TRANSID == JournalVoucherTransId)
            AddBillMatching(*d);
        // The invoice's numbering sequences and its printing are among its options.
        if (d->Document.TRANSID == QLatin1String("SINV"))
            for (const char *caption : {"Sequence", "Print", "Preview", "Dos Print", "Print Settings"})
                d->AddOptionsItem(QString::fromLatin1(caption));
        d->LayOut();
    }
    return designs;
}

// Returns the descriptions of the types and the names of the IViews made in this run. The same
// list decides below which records are entered, so a type that was there already gets no demo
// records again.
QStringList MakeDemoDocuments(const QString &databaseName)
{
    // Passed to the stores as their owner; it lives until the function ends.
    QObject owner;
    QStringList made;
    // Removed before the types and IViews write their own menu rows.
    DropHandMadeRows(databaseName);
    // The folders come first because the designs name them by id as the place of their menu rows.
    AddFolders(databaseName);
    for (auto &design : DemoDocumentDesigns()) {
        // A type that is there is left untouched, with any changes made to it in the designer.
        if (HasType(databaseName, design->Document.TRANSID))
            continue;
        Save(*design, databaseName, &owner);
        made << design->Document.TRANSDESC;
    }
    if (made.contains(QStringLiteral("Sales Invoice")))
        ShowNoTotal(databaseName, QStringLiteral("SINV"), QStringLiteral("Rate"));
    // The dates are texts with the day first, as 15/06/2022 shows. The names are those
    // EnterInvoices looks up.
    if (made.contains(QStringLiteral("Customers")))
        Enter(databaseName, QStringLiteral("CUST"), {QStringLiteral("CustomerName"), QStringLiteral("City"),
                                                     QStringLiteral("CreditLimit"), QStringLiteral("CustomerSince")},
              {{QStringLiteral("Asha Traders"), QStringLiteral("Pune"), QStringLiteral("50000"), QStringLiteral("01/04/2023")},
               {QStringLiteral("Bharat Stores"), QStringLiteral("Mumbai"), QStringLiteral("75000"), QStringLiteral("15/06/2022")},
               {QStringLiteral("City Mart"), QStringLiteral("Chennai"), QStringLiteral("30000"), QStringLiteral("01/01/2024")}});
    if (made.contains(QStringLiteral("Items")))
        Enter(databaseName, QStringLiteral("ITEM"), {QStringLiteral("ItemName"), QStringLiteral("Unit"), QStringLiteral("Rate")},
              {{QStringLiteral("Bolt M8"), QStringLiteral("Nos"), QStringLiteral("2.50")},
               {QStringLiteral("Cement Bag"), QStringLiteral("Kg"), QStringLiteral("380.00")},
               {QStringLiteral("Paint 1L"), QStringLiteral("Litre"), QStringLiteral("245.00")}});
    // After the customers and items, whose ids and rates the invoices take. A company that had
    // those masters but lacks one of the names makes MasterId throw here.
    if (made.contains(QStringLiteral("Sales Invoice"))) {
        EnterInvoices(databaseName);
        AddInvoiceFormats(databaseName);
    }
    // The IViews are tested on their own and not through the list of types, so a missing one is
    // made in a company that has all the types. Its query reads the invoice's tables, which the
    // types above have made.
    if (!HasIView(databaseName, DayBook)) {
        SaveDayBook(databaseName, &owner);
        made << DayBook;
    }
    // The tree definition and the option type are written before the first account is entered.
    if (made.contains(QStringLiteral("Accounts"))) {
        AddAccountTreeDefinition(databaseName);
        SetOptionType(databaseName, AccountsTransId, QStringLiteral("TreeDoc"));
        EnterAccounts(databaseName);
    }
    if (made.contains(QStringLiteral("Journal Voucher")))
        SetOptionType(databaseName, JournalVoucherTransId, QStringLiteral("Voucher"));
    // Its query reads MASTER and TRANS2, so it follows the accounts and the journal voucher.
    if (!HasIView(databaseName, TrialBalance)) {
        SaveTrialBalance(databaseName, &owner);
        made << TrialBalance;
    }
    return made;
}

// True as soon as one part is missing or one outdated menu row is left. Each test has its
// counterpart in the run of CompleteDemoCompany; a test without one would report a lack at every
// check.
bool LacksDemoDocuments(const QString &databaseName)
{
    for (auto &design : DemoDocumentDesigns())
        if (!HasType(databaseName, design->Document.TRANSID))
            return true;
    // The condition passed in must contain :id, since the parameter is set in each case.
    auto any = [&](const QString &where, int id) {
        TQuery q(nullptr, databaseName);
        q.SetSQL(QStringLiteral("SELECT KorvexFunctionsId FROM KORVEXFUNCTIONS WHERE ") + where);
        q.ParamByName(QStringLiteral("id")).SetAsInteger(id);
        q.Open();
        return !q.Eof();
    };
    for (const auto &f : DemoFolders)
        if (!any(QStringLiteral("KorvexFunctionsId = :id"), f.id))
            return true;
    // The hand-made rows count as a lack although nothing is missing, so that the run which
    // deletes them takes place. The tests stop at the first that holds.
    return any(HandMadeRows, MastersFolderId) || any(HandMadeDayBook, ReportsFolderId) || !HasIView(databaseName, DayBook)
           || any(HandMadeTrialBalance, ReportsFolderId) || !HasIView(databaseName, TrialBalance)
           || LacksDemoMenuOption(databaseName, UtilityOptionList()) || LacksDemoToolKit(databaseName)
           || !HasUser(databaseName, ClerkUser) || LacksDemoManufacturing(databaseName);
}

// Pairs the test with the work: the first function answers whether a company needs completing, and
// the second completes it and returns the users made, with their passwords.
DemoCompanyStep CompleteDemoCompany()
{
    return {[](const QString &databaseName) { return LacksDemoDocuments(databaseName) || LacksDemoStatements(databaseName); },
            [](const QString &databaseName, int passwordIterations) {
                // The documents come first: they make the folders without which AddDemoMenuOptions
                // would throw, and the types and tables of the demo.
                MakeDemoDocuments(databaseName);
                MakeDemoStatements(databaseName);
                AddDemoMenuOptions(databaseName, UtilityOptionList());
                MakeDemoToolKit(databaseName);
                MakeDemoManufacturing(databaseName);
                // The clerks' rights cover every menu row, so they come after the rows the types wrote.
                return AddClerk(databaseName, passwordIterations);
            }};
}

// Adds nothing to the installation but the step that fills in the demo; the arguments are passed
// on as they are.
TDemoInstallation MakeDemoCompany(const QString &root, const QString &templateFile, const QString &password,
                                  int passwordIterations)
{
    return MakeDemoInstallation(root, templateFile, password, passwordIterations, CompleteDemoCompany());
}
