/*
 * Gives the demo company its payment and statement side: document types for bank accounts and
 * payment advices, a list of unprinted advices with a cheque button, a customer statement with its
 * form report, and the lines of the vertical statements. MakeDemoStatements runs the steps in
 * order of dependence, since advices look up bank accounts and the form report is built on a saved
 * IView. Designs and IViews are saved through their writers, documents go through the headless
 * document in Enter, and the vertical lines are plain inserts. LacksDemoStatements tests for the
 * same parts, so the two functions have to change together. The steps share no state but the named
 * connection and find each other's rows by name.
 */
#include "demo/DemoStatements.h"

#include "designer/ReportButton.h"
#include "designer/SQL.h"
#include "docstore/uDbCall.h"
#include "docstore/uStoreData.h"
#include "foundation/uGeneralFunctions.h"
#include "platform/Clock.h"
#include "platform/Exception.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"
#include "platform/TransactionGuard.h"
#include "reportdesign/PrintFormat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>

namespace {

const QString Character = QStringLiteral("Character");
const QString Numeric = QStringLiteral("Numeric");
const QString DateType = QStringLiteral("Date");
const QString ChequeWriting = QStringLiteral("Cheque Writing");
// One name in several roles: the IView's caption, its lower-cased query name, and the names of the
// print format and the form report. Changing it makes HasIView and HasFormReport miss what an
// existing company already holds, so a second set would be made.
const QString CustomerStatement = QStringLiteral("Customer Statement");
// Entered as the bank account's name and then used by RowId to find that row again, so both uses
// need the same text.
const QString BankName = QStringLiteral("Fennmark Bank Current A/c");

// The open connection of that name, which stays owned by the connection registry. A missing one
// raises an exception here, so callers can use the reference without a null test.
TDatabase &Connection(const QString &databaseName)
{
    TDatabase *db = TDatabase::Find(databaseName);
    if (!db)
        throw Exception(QStringLiteral("No connection %1").arg(databaseName));
    return *db;
}

// The first column of the query's first row as text, or a null string when there is no row.
// Callers that test isEmpty therefore read "no row" and "blank value" alike. SQL given with a
// value must name its parameter :v.
QString Text(const QString &databaseName, const QString &sql, const QString &value = QString())
{
    TQuery q(nullptr, databaseName);
    q.SetSQL(sql);
    // Tests for null, not for empty: an empty but non-null string is still bound, while the
    // default argument leaves a query without parameters alone.
    if (!value.isNull())
        q.ParamByName(QStringLiteral("v")).SetAsString(value);
    q.Open();
    return q.Eof() ? QString() : q.Fields(0).AsString();
}

bool HasType(const QString &databaseName, const QString &transId)
{
    // Both sides are upper-cased and the stored id is trimmed, so padding or case in the table
    // does not hide a type and cause it to be made twice.
    return !Text(databaseName, QStringLiteral("SELECT TRANSID FROM TRANSDEFMASTER WHERE UCase(Trim(TRANSID)) = :v"),
                 transId.toUpper())
                .isEmpty();
}

bool HasFormReport(const QString &databaseName)
{
    // The column is trimmed and lower-cased to match the lower-cased name, so the form report is
    // found however its name is cased or padded.
    return !Text(databaseName, QStringLiteral("SELECT DOCTABLEID FROM DOCTABLE WHERE LCase(Trim(FORMREPORTNAME)) = :v"),
                 CustomerStatement.toLower())
                .isEmpty();
}

bool IsEmpty(const QString &databaseName, const QString &table)
{
    // COUNT(*) answers one row even for an empty table, so the text is a number to compare with 0.
    // The table name is joined into the SQL, which suits the fixed names passed here but not text
    // from a user.
    return Text(databaseName, QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt() == 0;
}

// A look-up over a master's table: the field keeps the row's id and shows its name column.
void LookUp(TDesignerField *field, const QString &master, const QString &table, const QString &sourceField)
{
    field->ModeOfEntry = QStringLiteral("From ") + master;
    field->SourceTable = table;
    field->SourceField = sourceField;
    field->SourceKey = TrueText;
}

// The bank accounts: the account of the tree each one is, its two cheque books (the next number and the last one
// of each) and the cheque template its cheques print on.
std::unique_ptr<DemoDesign> BankAccounts()
{
    auto d = std::make_unique<DemoDesign>(BankAccountsTransId, QStringLiteral("Bank Accounts"),
                                          QString::number(MastersFolderId));
    TDesignerFrame *frame = d->AddFrame(QStringLiteral("Bank"), QStringLiteral("BANKMASTER"), 400);
    // AddField returns the new field, so a property can be set straight on the result. The name
    // must be filled because payment advices find their bank by it.
    d->AddField(frame, QStringLiteral("BankName"), QStringLiteral("Bank Account"), Character, 50, 0, QRect(130, 20, 300, 20))
        ->AllowEmpty = FalseText;
    LookUp(d->AddField(frame, QStringLiteral("Account"), QStringLiteral("Account"), Character, 100, 0, QRect(130, 50, 250, 20)),
           QStringLiteral("Accounts"), QStringLiteral("MASTER"), QStringLiteral("MNAME"));
    // The numeric fields in screen order, 30 pixels apart from 80 to 200, which puts the cheque
    // form's field at 230. The names are column names that EnterBankAndAdvices fills by the same
    // spelling.
    const struct
    {
        const char *name, *caption;
        int top;
    } numbers[] = {{"lastno", "Next Cheque", 80},
                   {"endchqno", "Last Cheque", 110},
                   {"lastno2", "Book 2 Next", 140},
                   {"endchqno2", "Book 2 Last", 170},
                   {"linelength", "Words a Line", 200}};
    for (const auto &n : numbers)
        d->AddField(frame, QString::fromLatin1(n.name), QString::fromLatin1(n.caption), Numeric, 10, 0,
                    QRect(130, n.top, 120, 20));
    // Holds the full path of the form file, hence the width of 255.
    d->AddField(frame, QStringLiteral("chqtemplateid"), QStringLiteral("Cheque Form"), Character, 255, 0,
                QRect(130, 230, 400, 20));
    d->AddDefaultButtons();
    // Comes after AddFrame because the screen is divided among the frames the design has by then.
    d->LayOut();
    return d;
}

// A payment advice: a payment from a bank account to a payee against an account of the tree, paid by a cheque of
// that date; cheque writing marks it printed and records the cheque's number.
std::unique_ptr<DemoDesign> PaymentAdvice()
{
    auto d = std::make_unique<DemoDesign>(PaymentAdviceTransId, QStringLiteral("Payment Advice"),
                                          QString::number(TransactionsFolderId));
    TDesignerFrame *frame = d->AddFrame(QStringLiteral("Payment"), QStringLiteral("PAYADNH"), 400);
    TDesignerField *bank = d->AddField(frame, QStringLiteral("Bank"), QStringLiteral("Bank Account"), Character, 50, 0,
                                       QRect(130, 20, 300, 20));
    // The advice keeps the BANKMASTER row's id, on which the Cheque Writing query joins. The bank
    // accounts type must therefore be saved before this one.
    LookUp(bank, QStringLiteral("Bank Accounts"), QStringLiteral("BANKMASTER"), QStringLiteral("BankName"));
    bank->AllowEmpty = FalseText;
    LookUp(d->AddField(frame, QStringLiteral("Account"), QStringLiteral("Account"), Character, 100, 0, QRect(130, 50, 250, 20)),
           QStringLiteral("Accounts"), QStringLiteral("MASTER"), QStringLiteral("MNAME"));
    d->AddField(frame, QStringLiteral("infavof"), QStringLiteral("Pay To"), Character, 50, 0, QRect(130, 80, 300, 20))
        ->AllowEmpty = FalseText;
    d->AddField(frame, QStringLiteral("AMT"), QStringLiteral("Amount"), Numeric, 12, 2, QRect(130, 110, 140, 20))->AllowEmpty =
        FalseText;
    TDesignerField *date = d->AddField(frame, QStringLiteral("chdt"), QStringLiteral("Cheque Date"), DateType, 10, 0,
                                       QRect(130, 140, 100, 20));
    // Proposes the current date for a new advice; the demo's own advices store their date
    // explicitly.
    date->Expression = QStringLiteral("Date()");
    // Read-only on the screen, as is the cheque number below: both are results of cheque writing,
    // not entries. An advice leaves the Cheque Writing list once this holds 'T'.
    d->AddField(frame, QStringLiteral("printStatus"), QStringLiteral("Printed"), Character, 1, 0, QRect(130, 170, 40, 20))
        ->SetDataReadOnly(TrueText);
    d->AddField(frame, QStringLiteral("chqno"), QStringLiteral("Cheque No"), Character, 20, 0, QRect(130, 200, 120, 20))
        ->SetDataReadOnly(TrueText);
    d->AddDefaultButtons();
    d->LayOut();
    return d;
}

double RowId(const QString &databaseName, const QString &table, const QString &nameColumn, const QString &name)
{
    // The key column is the table's name followed by "id": MASTER with MNAME gives "SELECT
    // MASTERid FROM MASTER WHERE MNAME = :v". Table and column are put into the text, and the name
    // is bound. If several rows share the name, the first one returned is taken.
    const QString id = Text(databaseName,
                            QStringLiteral("SELECT %1id FROM %1 WHERE %2 = :v").arg(table, nameColumn), name);
    // Stops here rather than letting an empty id turn into 0 and be stored as a look-up to no row.
    if (id.isEmpty())
        throw Exception(QStringLiteral("No %1 %2").arg(table, name));
    return id.toDouble();
}

// One document entered through the headless document in its own savepoint: plain values by field name, look-ups
// with the id of the row they name.
struct LookUpValue
{
    QString field, text;
    double id;
};

void Enter(const QString &databaseName, const QString &transId, const QList<QPair<QString, QString>> &values,
           const QList<LookUpValue> &lookUps)
{
    TDbCall call;
    call.DatabaseName = databaseName;
    call.SetTransId(transId);
    // Opened before the first value is stored and committed as the last step, so an exception on
    // the way leaves the savepoint uncommitted.
    JoinedTransaction transaction(Connection(databaseName), QStringLiteral("demoentry"));
    for (const auto &[field, value] : values)
        call.Store->StoreFieldByName(field, 1, value);
    // The fifth argument carries the id of the row looked up, and the text is what the field
    // shows. The 1 is the row number, as both types have a single frame without a grid.
    for (const LookUpValue &l : lookUps)
        call.Store->StoreFieldByName(l.field, 1, l.text, QString(), l.id, 0, 0);
    call.SaveDocument();
    // A refused document is reported through ValidationText, so it is turned into an exception to
    // keep the run from going on without it. The message names the document by its first plain
    // value, so callers put the telling one first, such as the bank's name or the payee.
    if (!call.ValidationText.isEmpty())
        throw Exception(QStringLiteral("%1 was not entered: %2").arg(values.value(0).second, call.ValidationText));
    transaction.Commit();
}

// The cheque form: the date top right, the payee, the amount in words on two lines and in figures. A placeholder
// is as wide as its braces; the words' lines take the bank account's line length, 60.
QByteArray ChequeForm()
{
    // The doubled backslash before a brace yields RTF's escaped brace, which prints as a character
    // instead of opening a group. Widths count both braces: prename is 7 + 41 + 2 = 50, the length
    // of the Pay To field, and AmtinWord1 is 10 + 48 + 2 = 60, the bank account's words a line.
    // The fixed-pitch font keeps these widths true on paper, so changing linelength means changing
    // the padding too.
    return "{\\rtf1\\ansi{\\fonttbl{\\f0\\fmodern Courier New;}}\\f0\\fs20 "
           "FENNMARK BANK" + QByteArray(40, ' ') + "Date \\{Chequedate\\}\\par\n\\par\n"
           "Pay \\{prename" + QByteArray(41, ' ') + "\\}\\par\n"
           "\\{AmtinWord1" + QByteArray(48, ' ') + "\\}\\par\n"
           "\\{AmtinWord2" + QByteArray(48, ' ') + "\\}   Rs. \\{Chequeamount \\}\\par\n}";
}

// The bank account and two payment advices dated the day the company is made; the cheque form is written beside the
// company file.
void EnterBankAndAdvices(const QString &databaseName)
{
    const QString companyFile = Connection(databaseName).FilePath();
    // A connection without a file path falls back to the current directory. The absolute path is
    // stored in the bank account, so the form is found whatever directory the program later runs
    // in, but not after the file is moved.
    const QString form = QDir(companyFile.isEmpty() ? QDir::currentPath() : QFileInfo(companyFile).absolutePath())
                             .filePath(ChequeTemplateFile);
    // The account tree must already hold "Bank", and further down "Rent" and "Wages"; RowId raises
    // an exception for a missing one.
    const double bankAccount = RowId(databaseName, QStringLiteral("MASTER"), QStringLiteral("MNAME"), QStringLiteral("Bank"));
    // Two cheque books: 100201 to 100250 is a book of 50 cheques, 500001 to 500025 one of 25. The
    // line length of 60 matches the two word lines of ChequeForm.
    Enter(databaseName, BankAccountsTransId,
          {{QStringLiteral("BankName"), BankName},
           {QStringLiteral("lastno"), QStringLiteral("100201")},
           {QStringLiteral("endchqno"), QStringLiteral("100250")},
           {QStringLiteral("lastno2"), QStringLiteral("500001")},
           {QStringLiteral("endchqno2"), QStringLiteral("500025")},
           {QStringLiteral("linelength"), QStringLiteral("60")},
           {QStringLiteral("chqtemplateid"), form}},
          {{QStringLiteral("Account"), QStringLiteral("Bank"), bankAccount}});
    // Read back after the save, because the row's id exists only once the document has been
    // stored.
    const double bank = RowId(databaseName, QStringLiteral("BANKMASTER"), QStringLiteral("BankName"), BankName);
    const QString today = ShortDateText(Clock::today());
    const struct
    {
        const char *payee, *account, *amount;
    } advices[] = {{"Fennmark Estates", "Rent", "12000"}, {"Kiran Rao", "Wages", "5500.50"}};
    for (const auto &a : advices) {
        const QString account = QString::fromLatin1(a.account);
        // The plain values start with the payee, which Enter uses in its message. Printed and
        // Cheque No are not given, so the advice shows up as unprinted.
        Enter(databaseName, PaymentAdviceTransId,
              {{QStringLiteral("infavof"), QString::fromLatin1(a.payee)},
               {QStringLiteral("AMT"), QString::fromLatin1(a.amount)},
               {QStringLiteral("chdt"), today}},
              {{QStringLiteral("Bank"), BankName, bank},
               {QStringLiteral("Account"), account,
                RowId(databaseName, QStringLiteral("MASTER"), QStringLiteral("MNAME"), account)}});
    }
    // Written after the documents, so a refused entry leaves no file behind. An existing form of
    // that name is overwritten. A failure raises an exception, and since the documents' savepoints
    // are committed by then, undoing them is up to the caller's transaction.
    QFile file(form);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(ChequeForm()) < 0)
        throw Exception(QStringLiteral("The cheque form %1 was not written: %2").arg(form, file.errorString()));
}

// The advices not printed yet, each with its bank account (the first row's is the one cheque writing pays from) and
// the account it pays; "Print &Cheque" prints the marked ones.
void SaveChequeWriting(const QString &databaseName, QObject *owner)
{
    TReport report;
    TSQL sql;
    // The coalesce makes a null status count as not printed; a bare comparison with 'T' would drop
    // such rows. The account is left-joined because an advice may have none, whereas its bank is a
    // required field. Ordering by date and then id keeps advices of one day in the order of their
    // ids.
    DescribeIView(report, sql, ChequeWriting, QStringLiteral("Advices"),
                  QStringLiteral("select p.PAYADNHid as payadnhid, p.Bank as bankmasterid, b.BankName, a.MNAME as Account, "
                                 "p.infavof, p.AMT, p.chdt from PAYADNH p join BANKMASTER b on b.BANKMASTERid = p.Bank "
                                 "left join MASTER a on a.MASTERID = p.Account where coalesce(p.printStatus, '') <> 'T' "
                                 "order by p.chdt, p.PAYADNHid"));
    // Set after DescribeIView, which places an IView under Reports with a grand total; the next
    // two assignments replace both choices.
    report.Folder = QString::number(AccountsFolderId);
    report.GrandTotal = QStringLiteral("False");
    // The names repeat the query's column aliases in the same order. The two ids are hidden from
    // the reader but stay in the rows, so an advice and its bank can still be identified.
    const std::vector<std::unique_ptr<TReportCol>> columns =
        IViewColumns(sql, {{"payadnhid", "Advice", "Numeric", 60, 0, false, true},
                           {"bankmasterid", "Bank", "Numeric", 60, 0, false, true},
                           {"BankName", "Bank Account", "Character", 170, 0, false, false},
                           {"Account", "Account", "Character", 120, 0, false, false},
                           {"infavof", "Pay To", "Character", 170, 0, false, false},
                           {"AMT", "Amount", "Numeric", 110, 2, false, false},
                           {"chdt", "Cheque Date", "Date/Time", 100, 0, false, false}});
    // The button points at the local report, and both live until SaveIView returns. It is passed
    // among the further components so that it is saved with the IView.
    TReportButton print;
    print.Name = QStringLiteral("Button1");
    print.Caption = QStringLiteral("Print &Cheque");
    print.ButtonOrder = 1;
    print.Report = &report;
    SaveIView(databaseName, owner, report, sql, columns, {&print});
}

// The invoices of each customer, one row per invoice with the sum of its lines; its menu row opens the form report.
void SaveStatementIView(const QString &databaseName, QObject *owner)
{
    TReport report;
    TSQL sql;
    // Grouping by the invoice's id keeps two invoices apart even if number and date agree; lines
    // of 100 and 250 give one row of 350. An invoice without lines does not appear, because the
    // lines are inner-joined. Customer has to lead the order, since the form report starts a new
    // form whenever that column changes.
    DescribeIView(report, sql, CustomerStatement, QStringLiteral("Invoices"),
                  QStringLiteral("select c.CustomerName as Customer, c.City, m.InvoiceNo, m.InvoiceDate, Sum(l.Amount) as "
                                 "Amount from SINVMAIN m join SINVLINES l on l.SINVMAINId = m.SINVMAINid join CUSTOMERS c "
                                 "on c.CUSTOMERSid = m.Customer group by c.CustomerName, c.City, m.SINVMAINid, m.InvoiceNo, "
                                 "m.InvoiceDate order by c.CustomerName, m.InvoiceDate, m.InvoiceNo"));
    // The folder is left as DescribeIView set it, so the statement appears under Reports, unlike
    // Cheque Writing.
    report.OptionType = QStringLiteral("FormReport");
    report.GrandTotal = QStringLiteral("False");
    const std::vector<std::unique_ptr<TReportCol>> columns =
        IViewColumns(sql, {{"Customer", "Customer", "Character", 200, 0, false, false},
                           {"City", "City", "Character", 120, 0, false, false},
                           {"InvoiceNo", "Invoice No", "Character", 100, 0, false, false},
                           {"InvoiceDate", "Date", "Date/Time", 100, 0, false, false},
                           {"Amount", "Amount", "Numeric", 110, 2, false, false}});
    SaveIView(databaseName, owner, report, sql, columns, {});
}

// The form report over that IView, as the print-format designer saves a new one: the IView's columns as its fields,
// one form per run of rows of one customer, printed without asking for a printer.
void SaveStatementFormat(const QString &databaseName)
{
    // Compares QUERYNAME as it is stored with the lower-cased caption, so it relies on the name
    // being kept in lower case. The IView must have been saved first.
    const QString queryId =
        Text(databaseName, QStringLiteral("SELECT QUERYMASTERID FROM QUERYMASTER WHERE QUERYNAME = :v"), CustomerStatement.toLower());
    if (queryId.isEmpty())
        throw Exception(QStringLiteral("No IView %1").arg(CustomerStatement));
    PrintFormat format(databaseName, QStringLiteral("FormReport"));
    // The reset goes before the assignments, and the owner is set before the field lists are
    // loaded, because that call takes no argument and has to learn the IView from the format
    // itself.
    format.ResetForNew();
    // Passing through qint64 gives plain digits: QString::number of the double 1234567 would give
    // "1.23457e+06".
    format.OwnerId = QString::number(qint64(queryId.toDouble()));
    format.OwnerDescription = CustomerStatement.toLower();
    format.LoadFieldListsForNew();
    // The format's name is normalised, while the form report's name below keeps the caption, which
    // is what HasFormReport looks for.
    format.FormatName = PrintFormat::NormaliseFormatName(CustomerStatement);
    format.FormReportName = CustomerStatement;
    format.PGColumn = QStringLiteral("Customer");
    format.PrinterSettings.ShowPrinterDialog = false;
    format.PrinterSettings.PaperSize = QStringLiteral("A4");
    // The names in braces are the IView's column names, so renaming an alias in SaveStatementIView
    // means changing it here too. The customer's heading stands outside the table markers, the
    // invoice line between them.
    format.LayoutText = QStringLiteral("Statement of Account\n"
                                       "Customer {Customer                    } {City            }\n"
                                       "{TableStart}\n"
                                       "{InvoiceNo   } {InvoiceDate } {Amount       }\n"
                                       "\n\n\n"
                                       "{TableEnd}\n"
                                       "{NewPage}");
    if (!format.SavePrintFormat(format.OwnerDescription, format.FormatName))
        throw Exception(QStringLiteral("The form report %1 was not made").arg(CustomerStatement));
}

// The lines of the vertical statements (nothing in the system writes them). The liabilities' and the assets' last
// lines carry the ids the layout upkeep gives an account that no line claims.
void AddVerticalLines(const QString &databaseName)
{
    // Eight lines for the balance sheet and five for profit and loss, keyed by ids set here.
    // Liabilities end at 80 and assets at 225, so a line added after either would no longer leave
    // that id on the last one.
    const struct
    {
        const char *table, *idColumn;
        QList<QPair<int, const char *>> lines;
    } statements[] = {{"VerticalBal", "VerticalBalanceId",
                       {{10, "Share Capital"}, {20, "Reserves and Surplus"}, {30, "Secured Loans"}, {40, "Unsecured Loans"},
                        {80, "Current Liabilities and Provisions"}, {110, "Fixed Assets"}, {150, "Investments"},
                        {225, "Current Assets, Loans and Advances"}}},
                      {"VerticalPl", "VerticalPlId",
                       {{10, "Sales"}, {20, "Other Income"}, {30, "Cost of Materials"}, {40, "Employee Costs"},
                        {50, "Rent and Other Expenses"}}}};
    for (const auto &s : statements) {
        const QString table = QString::fromLatin1(s.table);
        // Decided per table: one that holds any row is left as it is, not topped up, so a
        // company's own lines are neither doubled nor mixed with these.
        if (!IsEmpty(databaseName, table))
            continue;
        TQuery q(nullptr, databaseName);
        // Names of tables and columns cannot be bound as parameters, so they are put into the
        // text; the query is then run again for each line with new values.
        q.SetSQL(QStringLiteral("INSERT INTO %1 (%2, PARTICULARS) VALUES (:id, :p)").arg(table, QLatin1String(s.idColumn)));
        for (const auto &[id, particulars] : s.lines) {
            q.ParamByName(QStringLiteral("id")).SetAsInteger(id);
            q.ParamByName(QStringLiteral("p")).SetAsString(QString::fromLatin1(particulars));
            q.ExecSQL();
        }
    }
}

} // namespace

std::vector<std::unique_ptr<DemoDesign>> DemoStatementDesigns()
{
    // In the order they must be saved: the advice looks up the bank accounts.
    std::vector<std::unique_ptr<DemoDesign>> designs;
    designs.push_back(BankAccounts());
    designs.push_back(PaymentAdvice());
    return designs;
}

bool LacksDemoStatements(const QString &databaseName)
{
    // True as soon as one part is missing. Only types, IViews, the form report and the vertical
    // lines count, so a company whose demo bank account or advices were deleted is not seen as
    // lacking anything.
    return !HasType(databaseName, BankAccountsTransId) || !HasType(databaseName, PaymentAdviceTransId)
           || !HasIView(databaseName, ChequeWriting) || !HasIView(databaseName, CustomerStatement)
           || !HasFormReport(databaseName) || IsEmpty(databaseName, QStringLiteral("VerticalBal"))
           || IsEmpty(databaseName, QStringLiteral("VerticalPl"));
}

void MakeDemoStatements(const QString &databaseName)
{
    QObject owner;
    bool bankMade = false;
    if (!HasType(databaseName, BankAccountsTransId)) {
        // The temporary design lives until the end of this statement, so its objects outlast the
        // save.
        SaveDemoDesign(*BankAccounts(), databaseName, &owner);
        bankMade = true;
    }
    bool advicesMade = false;
    if (!HasType(databaseName, PaymentAdviceTransId)) {
        SaveDemoDesign(*PaymentAdvice(), databaseName, &owner);
        advicesMade = true;
    }
    // Documents are entered only when this run made both types. If the company already had either
    // one, its data is left alone and the new type stays empty.
    if (bankMade && advicesMade)
        EnterBankAndAdvices(databaseName);
    if (!HasIView(databaseName, ChequeWriting))
        SaveChequeWriting(databaseName, &owner);
    if (!HasIView(databaseName, CustomerStatement))
        SaveStatementIView(databaseName, &owner);
    // Follows the IView step because the format needs the saved IView's id; without it
    // SaveStatementFormat raises an exception.
    if (!HasFormReport(databaseName))
        SaveStatementFormat(databaseName);
    AddVerticalLines(databaseName);
}
