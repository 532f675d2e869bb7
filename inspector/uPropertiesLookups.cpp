// The property catalogue and the look-up tables of the inspector, read once into rows when an editor opens; every
// later filter is a predicate over these rows.
#include "inspector/uProperties.h"

#include "designer/ui/NewDocumentNames.h"
#include "designer/Terminology.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/TQuery.h"

namespace {

// The rows of a statement with their values by upper-cased column name. A statement that fails shows its message
// and gives no rows.
QList<LookupRow> ReadRows(const QString &databaseName, const QString &sql, bool *failed = nullptr)
{
    QList<LookupRow> rows;
    try {
        TQuery q(nullptr, databaseName);
        q.SetSQL(sql);
        q.Open();
        for (; !q.Eof(); q.Next()) {
            LookupRow row;
            // Every value is kept as text under its column name in capitals, so readers must ask
            // for names like LVL in capitals and convert numbers themselves.
            for (int i = 0; i < q.FieldCount(); ++i) {
                TField f = q.Fields(i);
                row.insert(f.FieldName().toUpper(), f.AsString());
            }
            rows << row;
        }
    } catch (const Exception &e) {
        ShowMessage(e.Message());
        // Rows read before the error are dropped, so a table is complete or empty. failed is
        // written only on an error; the caller has to set it to false beforehand.
        rows.clear();
        if (failed)
            *failed = true;
    }
    return rows;
}

QString FirstLetter(const QString &text) { return text.trimmed().left(1); }

} // namespace

// Packs a row into 106 characters at fixed places: type at 0, length at 1 to 3, read-only at 4,
// show type at 5, caption from 6 and key from 56. Shorter texts are padded on the left, so a
// length of 10 becomes " 10". The places hold only if the single-letter fields are not empty,
// which ReadCatalogue ensures.
QString RowDescriptor(const CatalogueRow &row)
{
    return row.DataType.left(1) + row.MaxLength.left(3).rightJustified(3, u' ') + row.ReadOnly.left(1)
           + row.ShowType.left(1) + row.Caption.left(50).rightJustified(50, u' ')
           + row.Key.left(50).rightJustified(50, u' ');
}

void TfrmProperties::OpenLookupQueries(const QString &databaseName)
{
    // Has to come first, because ReadCatalogue, ReadFolders and the later list statements take the
    // database from this member.
    m_databaseName = databaseName;
    // Many columns are read twice, as stored for display and in capitals for comparison. Each read
    // stands alone: if one fails, its message is shown, its table stays empty and the next one
    // still runs.
    ParameterRows = ReadRows(databaseName,
        QStringLiteral("SELECT TRANSID,UCASE(TRANSID) AS UTRANSID,NAME,UCASE(NAME) AS UNAME,UCASE(MATCHFIELDTYPE) AS "
                       "UMATCHFIELDTYPE,UCASE(TYPE) AS UTYPE,WIDTH,DECIMALS,SOURCEFIELD,KEYFIELD, SOURCEKEY,FRAMENO,"
                       "SAVETABLENAME,SOURCETABLE,MULTILINE ,UCASE(MULTILINE) AS UMULTILINE,UCASE(MODEOFENTRY) AS "
                       "UMODEOFENTRY,UCASE(SYSTEM) AS USYSTEMFIELD FROM [PARAMETERS] ORDER BY FRAMENO,NAME,ORDERS"));
    TransDescRows = ReadRows(databaseName,
        QStringLiteral("SELECT UCASE(TRANSID) as UPPERTRANSID,UCASE(TRANSDESC) as UPPERTRANSDESC,TRANSID,TRANSDESC,"
                       "UCASE(EDOCTYPE) as UPPEREDOCTYPE,EDOCTYPE  FROM TRANSDEFMASTER ORDER BY TRANSDESC"));
    QueryMasterRows = ReadRows(databaseName,
        QStringLiteral("SELECT QUERYMASTERID,QUERYNAME FROM QUERYMASTER ORDER BY QUERYNAME"));
    RestrictionRows = ReadRows(databaseName,
        QStringLiteral("SELECT RESTRICTIONSID,USERTYPE,UCASE(USERTYPE) AS UUSERTYPE,UCASE(TRANSID) AS UTRANSID,"
                       "UCASE(CONTROLNAME) AS UCONTROLNAME,PROPERTYNAME,UCASE(PROPERTYNAME) AS UPROPERTYNAME,CHECKSUM "
                       "FROM RESTRICTIONS ORDER BY PROPERTYNAME"));
    AllowedValueRows = ReadRows(databaseName,
        QStringLiteral("SELECT RESTRICTIONSID,[VALUE],UCASE([VALUE]) AS UVALUE FROM ALLOWEDVALUES ORDER BY RESTRICTIONSID"));
    // Must be set before ReadCatalogue, which appends it to its ORDER BY; an empty name would
    // leave the statement ending in a comma.
    OrderColumn = QStringLiteral("Porder");
    ReadCatalogue();
    ReadFolders();
}

void TfrmProperties::ReadCatalogue()
{
    Catalogue.clear();
    const QList<LookupRow> rows = ReadRows(m_databaseName,
        QStringLiteral("SELECT PNAME,DATATYPE,MAXLENGTH,READONLY,SHOWTYPE,UCASE(CTYPE) AS ACTYPE,COMMONPNAME  FROM "
                       "CONTROLMASTER ORDER BY CTYPE,")
            + OrderColumn);
    // Brings each row into a form the rest can rely on: a key that is not empty, and a type,
    // length, read-only flag and show type that always have a value.
    for (const LookupRow &r : rows) {
        CatalogueRow row;
        row.Kind = r.value(QStringLiteral("ACTYPE")).trimmed();
        row.Key = r.value(QStringLiteral("PNAME")).trimmed();
        if (row.Key.isEmpty())
            row.Key = QStringLiteral("Blank property Name");
        row.DataType = FirstLetter(r.value(QStringLiteral("DATATYPE")));
        // The test for an empty type is needed because every string contains the empty one. A
        // letter outside CDBN also becomes C, while a valid small letter is kept as it is.
        if (!QStringLiteral("CDBN").contains(row.DataType.toUpper()) || row.DataType.isEmpty())
            row.DataType = QStringLiteral("C");
        row.MaxLength = r.value(QStringLiteral("MAXLENGTH")).trimmed();
        if (row.MaxLength.isEmpty())
            row.MaxLength = QStringLiteral("10");
        // Only a text starting with T or t makes the property read-only; a blank or any other text
        // gives F.
        row.ReadOnly = FirstLetter(r.value(QStringLiteral("READONLY"))).toUpper() == u'T' ? QStringLiteral("T")
                                                                                          : QStringLiteral("F");
        row.ShowType = FirstLetter(r.value(QStringLiteral("SHOWTYPE")));
        if (row.ShowType.isEmpty())
            row.ShowType = QStringLiteral("C");
        row.Caption = r.value(QStringLiteral("COMMONPNAME")).trimmed();
        Catalogue << row;
    }
}

// Kind was read in capitals, so the argument is upper-cased to match. The rows keep the order of
// the catalogue, and an unknown kind gives an empty list.
QList<CatalogueRow> TfrmProperties::CatalogueOf(const QString &kind) const
{
    QList<CatalogueRow> rows;
    const QString k = kind.toUpper();
    for (const CatalogueRow &row : Catalogue)
        if (row.Kind == k)
            rows << row;
    return rows;
}

void TfrmProperties::LoadUnsharedProperties()
{
    UnsharedProperties.clear();
    try {
        TQuery q(nullptr, m_databaseName);
        q.SetSQL(QStringLiteral("SELECT DISTINCT PNAME FROM CONTROLMASTER WHERE UCASE(SHARED)='F' ORDER BY PNAME"));
        q.Open();
        for (; !q.Eof(); q.Next())
            UnsharedProperties << q.Fields(0).AsString();
    } catch (const Exception &) {
        // If the statement fails, NAME still counts as unshared. The assignment also replaces
        // names read before the error.
        UnsharedProperties = QStringList{QStringLiteral("NAME")};
    }
}

// Empties the rows and folders only; the database name, the order column and UnsharedProperties
// keep their values.
void TfrmProperties::CloseLookupQueries()
{
    Catalogue.clear();
    ParameterRows.clear();
    TransDescRows.clear();
    QueryMasterRows.clear();
    RestrictionRows.clear();
    AllowedValueRows.clear();
    FolderIds.clear();
    FolderCaptions.clear();
}

// Takes all folders, hidden or not, and shows a message on failure, unlike LoadFolders. Ids and
// captions are added in pairs so that equal positions match.
void TfrmProperties::ReadFolders()
{
    FolderIds.clear();
    FolderCaptions.clear();
    const QList<LookupRow> rows = ReadRows(m_databaseName,
        QStringLiteral("SELECT KORVEXFUNCTIONSID,CAPTION,LEN(CTREEORDER)-1 AS LVL   FROM KORVEXFUNCTIONS WHERE "
                       "UCASE(NODETYPE)='F'  ORDER BY TREEORDER"));
    for (const LookupRow &r : rows) {
        FolderIds << r.value(QStringLiteral("KORVEXFUNCTIONSID"));
        // LVL arrives as text. One that is not a number becomes 0, and a negative level is raised
        // to 0, so the indent never has a negative length.
        const int level = qMax(0, r.value(QStringLiteral("LVL")).toInt());
        FolderCaptions << QString(4 * level, u' ') + r.value(QStringLiteral("CAPTION"));
    }
}

QString TfrmProperties::NewTransId()
{
    // Works on the database set by OpenLookupQueries, so that has to run first.
    return NewDocumentNames::FreeTransId(m_databaseName, TermEDocName);
}

QString TfrmProperties::NewTransDesc()
{
    return NewDocumentNames::FirstFreeName(m_databaseName, TermEDocDesc, QStringLiteral("TransDesc"));
}
