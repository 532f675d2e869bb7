/*
 * Defines five utilities and writes them into a company file, together with the two stored
 * definitions and the menu rows they rely on. Utilities() is the one list from which the names,
 * the menu rows, the check for missing parts and the writing are all derived, so these cannot
 * drift apart. LacksDemoToolKit and MakeDemoToolKit ask the same questions of the database, the
 * first to report a gap and the second to fill it. AddAccountTotals stands apart: it works on
 * designs still in memory and touches no database, so it has to run before those designs are
 * saved.
 */
#include "demo/DemoToolKit.h"

#include "designer/DesignObjects.h"
#include "exchange/UtilityStore.h"
#include "platform/Exception.h"
#include "platform/TQuery.h"

#include <initializer_list>

namespace {

// The lines of a parameter block of one text control.
QStringList TextParameter(const char *name, const char *caption)
{
    // The name given here is the one the utility's command line uses for the typed value:
    // TextParameter("PacketFile", "Packet File") gives "name=PacketFile" and "caption=Packet
    // File", and the command then reads dpimport(PacketFile). Change both together.
    return {QStringLiteral("{start parameters}"), QStringLiteral("{start}"), QStringLiteral("name=") + QLatin1String(name),
            QStringLiteral("caption=") + QLatin1String(caption), QStringLiteral("data width=250"), QStringLiteral("width=350"),
            QStringLiteral("{end}"), QStringLiteral("{end parameters}")};
}

// The list is built afresh on each call. Desc is the key by which a utility is looked up in the
// company, so a changed Desc counts as a new utility: the next run adds it and leaves the one
// under the old name in place.
QList<TUtilityDefinition> Utilities()
{
    // Shared by all five definitions. Where a utility asks for a value, its parameter block goes
    // in front of this line and the command follows it.
    const QStringList onExecute{QStringLiteral("{OnExecute}")};
    return {
        {QStringLiteral("Export Invoices"),
         QStringLiteral("Writes every sales invoice with its lines to the data packet file typed on the next page, in a "
                        "folder outside the installation's DATA and BIN folders."),
         QStringLiteral("exportinvoices"), 1,
         TextParameter("PacketFile", "Packet File") + onExecute
             + QStringList{QStringLiteral("dpexport({%1}, PacketFile, {exportall}, {})").arg(InvoicesExportDefinition)}},
        {QStringLiteral("Import Packet"),
         QStringLiteral("Saves the documents of the data packet file typed on the next page: a document the company holds "
                        "is updated, any other is added. Documents that cannot be saved are listed in Results.txt."),
         QStringLiteral("importpacket"), 2,
         TextParameter("PacketFile", "Packet File") + onExecute + QStringList{QStringLiteral("dpimport(PacketFile)")}},
        {QStringLiteral("Import Customers"),
         QStringLiteral("Saves the customers of %1 in the program's folder (BIN), one a line: the name, the city and the "
                        "credit limit, each in double quotes, separated by commas. A customer of the same name is updated.")
             .arg(CustomersImportFile),
         QStringLiteral("importcustomers"), 3,
         onExecute + QStringList{QStringLiteral("csvimport({%1})").arg(CustomersImportDefinition)}},
        {QStringLiteral("Repair Account Tree"),
         QStringLiteral("Rebuilds the account tree's paths, the groups' counts and their opening balances from each "
                        "account's level and group."),
         QStringLiteral("repairaccounts"), 4, onExecute + QStringList{QStringLiteral("fixtree({%1})").arg(AccountsTransId)}},
        {QStringLiteral("Recompute Account Totals"),
         QStringLiteral("Recomputes every account's debits and credits from the journal vouchers, and each group's from "
                        "its accounts."),
         QStringLiteral("recomputeaccounts"), 5, onExecute + QStringList{QStringLiteral("postmdmap({%1})").arg(AccountsTransId)}},
    };
}

// Uses Desc as the menu row's text, so a utility and its row carry the same name.
QList<DemoMenuOption> MenuOptions()
{
    QList<DemoMenuOption> options;
    for (const TUtilityDefinition &u : Utilities())
        options << DemoMenuOption{UtilitiesFolderId, u.Desc};
    return options;
}

// The statement must name its one parameter :v. The value is bound rather than pasted in, so
// quotes in it need no escaping. One row is enough for true.
bool Exists(const QString &databaseName, const QString &sql, const QString &value)
{
    TQuery q(nullptr, databaseName);
    q.SetSQL(sql);
    q.ParamByName(QStringLiteral("v")).SetAsString(value);
    q.Open();
    return !q.Eof();
}

// Both sides are lowered, so a definition the company holds as "INVOICES" counts as present and no
// second one is added.
bool HasExportDefinition(const QString &databaseName)
{
    return Exists(databaseName, QStringLiteral("select DataConsDefId from DataConsDef where LCase(DefName) = :v"),
                  InvoicesExportDefinition.toLower());
}

// Unlike the export definition, the name is passed as it is written, with no lowering on either
// side.
bool HasImportDefinition(const QString &databaseName)
{
    return Exists(databaseName, QStringLiteral("select IENAME from IMPEXP where IENAME = :v"), CustomersImportDefinition);
}

// The highest key plus 1: if the highest is 7, the new row gets 8. Table and key are pasted into
// the statement, since names cannot be bound, so pass only names fixed in the code. The key is not
// reserved; insert the row before asking for the next one of the same table.
double NextKey(const QString &databaseName, const QString &table, const QString &key)
{
    TQuery q(nullptr, databaseName);
    q.SetSQL(QStringLiteral("select Max(%1) from %2").arg(key, table));
    q.Open();
    return (q.Eof() ? 0 : q.Fields(0).AsFloat()) + 1;
}

// The invoices' export definition: the sales invoices alone.
void AddExportDefinition(const QString &databaseName)
{
    // Kept in a variable because it is written twice: as the definition's own key and as the link
    // in its relation row below.
    const double definition = NextKey(databaseName, QStringLiteral("DataConsDef"), QStringLiteral("DataConsDefId"));
    TQuery q(nullptr, databaseName);
    q.SetSQL(QStringLiteral("insert into DataConsDef (DataConsDefId, DefName) values (:id, :n)"));
    q.ParamByName(QStringLiteral("id")).SetAsFloat(definition);
    q.ParamByName(QStringLiteral("n")).SetAsString(InvoicesExportDefinition);
    q.ExecSQL();
    q.SetSQL(QStringLiteral("insert into dataconsrelationdef (dataconsrelationdefid, DataConsDefId, TransId, orderno, "
                            "excludemapids, ValueFields, importtransid) values (:id, :d, 'SINV', 1, '', '', '')"));
    // The relation row is numbered from its own table, so its key may differ from the
    // definition's. NextKey runs a query of its own and leaves the statement prepared in q alone.
    q.ParamByName(QStringLiteral("id")).SetAsFloat(
        NextKey(databaseName, QStringLiteral("dataconsrelationdef"), QStringLiteral("dataconsrelationdefid")));
    q.ParamByName(QStringLiteral("d")).SetAsFloat(definition);
    q.ExecSQL();
}

// The customers' delimited-file definition: a line per customer, found again by its name.
void AddImportDefinition(const QString &databaseName)
{
    // The column order is a contract with the file that the Import Customers text describes: name,
    // city, credit limit. A line "Asha","Pune","5000" gives CustomerName Asha, City Pune and
    // CreditLimit 5000.
    const QString lines = QStringLiteral("{importstart}\n[transid]=CUST\n[importfile]=%1\n[primaryfield]=CustomerName\n"
                                         "CustomerName=col_1\nCity=col_2\nCreditLimit=col_3\n{importend}\n")
                              .arg(CustomersImportFile);
    TQuery q(nullptr, databaseName);
    q.SetSQL(QStringLiteral("insert into IMPEXP (IENAME, iedef) values (:n, :d)"));
    q.ParamByName(QStringLiteral("n")).SetAsString(CustomersImportDefinition);
    q.ParamByName(QStringLiteral("d")).SetAsString(lines);
    q.ExecSQL();
}

// The pointer is borrowed from the vector, so it lasts only as long as the design stays there.
// Null when no design has this id.
DemoDesign *Design(std::vector<std::unique_ptr<DemoDesign>> &designs, const QString &transId)
{
    for (auto &d : designs)
        if (d->Document.TRANSID == transId)
            return d.get();
    return nullptr;
}

} // namespace

QStringList DemoToolKitUtilities()
{
    QStringList names;
    for (const TUtilityDefinition &u : Utilities())
        names << u.Desc;
    return names;
}

// Changes two designs that depend on each other: the account master gets the total fields, and the
// voucher gets the maps that fill them. Call it once per set of designs, as it does not look for
// fields or maps added earlier.
void AddAccountTotals(std::vector<std::unique_ptr<DemoDesign>> &designs)
{
    DemoDesign *accounts = Design(designs, AccountsTransId);
    DemoDesign *voucher = Design(designs, JournalVoucherTransId);
    TDesignerFrame *account = accounts ? accounts->Frame(QStringLiteral("MASTER")) : nullptr;
    TDesignerFrame *lines = voucher ? voucher->Frame(QStringLiteral("TRANS2")) : nullptr;
    // Nothing is changed unless both frames are found, so no map is left pointing at a field that
    // was not added.
    if (!account || !lines)
        return;
    // One row per total: the account's field and its caption, then the voucher line's amount that
    // feeds it and the map's name.
    const struct
    {
        const char *field, *caption, *source, *map;
    } totals[] = {{"MNDEBIT", "Debits", "NDbAmount", "AccountDebits"}, {"MNCREDIT", "Credits", "NCrAmount", "AccountCredits"}};
    int n = 0;
    for (const auto &t : totals) {
        // Each round moves 30 down, so the fields sit at 170 and 200 and the map boxes below at 20
        // and 50.
        accounts->AddField(account, QString::fromLatin1(t.field), QString::fromLatin1(t.caption), QStringLiteral("Numeric"), 12, 2,
                           QRect(130, 170 + 30 * n, 140, 20))
            ->SetDataReadOnly(TrueText);
        // The map joins a voucher line to the account named by its mid: a line for Rent with
        // NDbAmount 1500.5 adds 1500.5 to MNDEBIT of Rent.
        auto *map = voucher->Own(new TDesignerUpdateDetails(QString::fromLatin1(t.map)), lines);
        map->MASTERID = AccountsTransId;
        map->MASTERTABLE = QStringLiteral("MASTER");
        map->FIELDTOBEUPDATED = QString::fromLatin1(t.field);
        map->SOURCEUPDATEFIELD = QString::fromLatin1(t.source);
        map->UPDATETYPE = QStringLiteral("0");   // added on save, taken off on delete
        map->TARGETSEARCHFIELD = QStringLiteral("default");
        map->SOURCESEARCHFIELD = QStringLiteral("mid");
        map->TREEUPDATE = TrueText;              // the groups' totals follow their accounts'
        map->Bounds = QRect(740, 20 + 30 * n, 24, 24);
        voucher->Objects << map;
        ++n;
    }
}

// One missing part is enough for true, and the search stops at the first one found.
bool LacksDemoToolKit(const QString &databaseName)
{
    for (const TUtilityDefinition &u : Utilities())
        if (!HasUtility(databaseName, u.Desc))
            return true;
    return !HasExportDefinition(databaseName) || !HasImportDefinition(databaseName)
           || LacksDemoMenuOption(databaseName, MenuOptions());
}

// Each part is checked on its own, so a company holding some of them gets just the rest, and a
// second run adds no definition or utility again.
void MakeDemoToolKit(const QString &databaseName)
{
    if (!HasExportDefinition(databaseName))
        AddExportDefinition(databaseName);
    if (!HasImportDefinition(databaseName))
        AddImportDefinition(databaseName);
    for (const TUtilityDefinition &u : Utilities())
        if (!HasUtility(databaseName, u.Desc))
            SaveUtility(databaseName, u);
    AddDemoMenuOptions(databaseName, MenuOptions());
}
