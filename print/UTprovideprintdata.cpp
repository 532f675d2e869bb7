/*
 * Gathers the values a print template needs and passes them on through PrintDocument->AddField.
 * SetTransId builds a private store and validator, LoadRecord fills that store, SetDocTableId
 * looks up the format and opens its list of sections, and ProvideData then delivers everything,
 * running each section's SQL through ProvideSection. The methods share state through the named
 * queries: ProvideData reads the section list that SetDocTableId left open. DataModule and
 * DatabaseName must be set before the first query, PrintDocument before ProvideData, and Store
 * before LoadRecord.
 */
#include "print/UTprovideprintdata.h"

#include "docstore/uStoreData.h"
#include "docstore/uValidate.h"
#include "expr/UKorvexEVAL.h"
#include "foundation/IPrintTemplateFiller.h"
#include "foundation/UPDM.h"
#include "foundation/uGeneralFunctions.h"
#include "platform/SchemaCatalogue.h"
#include "platform/TQuery.h"

namespace {

// Each name stands for one query with one use, so the section list can stay open and keep its
// position while the data and column queries are reopened for every section.
const QString TransDefName = QStringLiteral("ProvidePDataTransDefMaster");
const QString DocTableName = QStringLiteral("PrintPDataDOCTABLE");
const QString InputSqlName = QStringLiteral("ProvidePDataINPUTSQL");
const QString DataQueryName = QStringLiteral("DATAQUERY");
const QString FieldDetailsName = QStringLiteral("ProvidePDataSQLFieldDetails");

// A column the result lacks reads as an empty string, so an optional setting such as AsGrids needs
// no check by the caller.
QString Text(TQuery &q, const QString &field)
{
    return q.HasField(field) ? q.FieldByName(field).AsString() : QString();
}

} // namespace

TProvidePrintdata::TProvidePrintdata() = default;

TProvidePrintdata::~TProvidePrintdata()
{
    // The validator refers to the store: it goes first.
    m_validator.reset();
    m_ownStore.reset();
}

TQuery *TProvidePrintdata::Query(const QString &name)
{
    return TQuery::GetQuery(name, DatabaseName, DataModule);
}

void TProvidePrintdata::SetTransId(const QString &type)
{
    m_type = type;
    TQuery &defs = *Query(TransDefName);
    defs.Close();
    defs.SetSQL(QStringLiteral("Select * FROM TRANSDEFMASTER"));
    defs.Open();
    defs.First();
    // The type is matched without regard to case, and the search is skipped when the first row
    // already is the wanted one.
    if (Text(defs, QStringLiteral("TransId")).toLower() != type.toLower())
        defs.Locate(QStringLiteral("TransId"), type, TQuery::CaseInsensitive);

    // The old validator refers to the old store, which the next assignment frees, so it has to go
    // first. Pointers taken earlier from Store or Validator() end here when they referred to the
    // provider's own pair.
    m_validator.reset();
    m_ownStore = std::make_unique<TStoreData>();
    TStoreData &store = *m_ownStore;
    store.DataModule = DataModule;
    store.SetDatabaseName(DatabaseName);
    store.SaveControlField = Text(defs, QStringLiteral("SaveControlField"));
    store.SetTransId(type);
    store.AsGrids = Text(defs, QStringLiteral("AsGrids"));
    // TableName may list several tables; the first is the main one, so "ORDERS,ORDERLINES" gives
    // "ORDERS".
    store.SetMainTable(Text(defs, QStringLiteral("TableName")).section(u',', 0, 0));
    // Store only borrows the object that m_ownStore owns, and from here on it replaces a store set
    // from outside.
    Store = &store;

    m_subTypeField = SchemaCatalogue::ColumnExists(DatabaseName, QStringLiteral("TRANSDEFMASTER"), QStringLiteral("SubTypeField"))
                         ? Text(defs, QStringLiteral("SubTypeField"))
                         : QString();

    m_validator = std::make_unique<TValidate>();
    m_validator->ValidateFields = false;
    m_validator->SubTypeField = m_subTypeField;
    m_validator->SetStoreData(&store);
    // Both variables are registered now with starting values, and LoadRecord registers them again
    // for each document.
    m_validator->Evaluator->RegisterVariable(QStringLiteral("ApprovalNo"), u'n', QString::number(store.ApprovalLevel));
    m_validator->Evaluator->RegisterVariable(QStringLiteral("recordid"), u'n', QStringLiteral("0"));
}

void TProvidePrintdata::LoadRecord(double recordId)
{
    // With a store from outside and no SetTransId call there is no validator: the record is loaded
    // and nothing is calculated.
    Store->Load(recordId);
    if (!m_validator)
        return;
    // With 17 significant digits a double survives as text; the default of 6 would turn 12345678
    // into 1.23457e+07. The variables must be renewed before Validate, or expressions would see
    // the previous document's values.
    m_validator->Evaluator->RegisterVariable(QStringLiteral("recordid"), u'n', QString::number(recordId, 'g', 17));
    m_validator->Evaluator->RegisterVariable(QStringLiteral("ApprovalNo"), u'n', QString::number(Store->ApprovalLevel));
    m_validator->Validate();
}

void TProvidePrintdata::SetDocTableId(double docTableId)
{
    m_docTableId = docTableId;
    TQuery &table = *Query(DocTableName);
    table.Close();
    table.SetSQL(QStringLiteral("SELECT * FROM DOCTABLE WHERE DOCTABLEID = :id"));
    table.ParamByName(QStringLiteral("id")).SetAsFloat(docTableId);
    table.Open();
    // An id without a row clears the name and type, so nothing remains from the format chosen
    // before.
    const bool found = !table.IsEmpty();
    m_docName = found ? Text(table, QStringLiteral("DOCNAME")) : QString();
    m_docType = found ? Text(table, QStringLiteral("DOCTYPE")) : QString();

    TQuery &sections = *Query(InputSqlName);
    sections.Close();
    sections.SetSQL(QStringLiteral("SELECT IPS.INPUTSQLID,IPS.SQLTEXT FROM INPUTSQL IPS \n"
                                   "WHERE \n"
                                   "UCASE(IPS.TRANSID) =:DOCTYPE and \n"
                                   "UCASE(IPS.FIELDNAME) = :DOCNAME"));
    // The query compares upper-cased columns, so the parameters are upper-cased as well; "Invoice"
    // would otherwise never equal "INVOICE".
    sections.ParamByName(QStringLiteral("DOCTYPE")).SetAsString(m_docType.toUpper());
    sections.ParamByName(QStringLiteral("DOCNAME")).SetAsString(m_docName.toUpper());
    sections.Open();
    sections.First();
}

void TProvidePrintdata::ProvideData()
{
    IPrintTemplateFiller &doc = *PrintDocument;
    if (TPDM *pdm = TPDM::Instance())
        pdm->RegisterSessionPrintFields(doc);

    // The document's fields; a field without a definition takes the one found last.
    if (Store) {
        // Declared outside the loop so that it carries over from field to field. Until a first
        // match it is null, and the field goes out as no grid field with 0 decimals and width 0.
        const TFieldDef *def = nullptr;
        for (const auto &rec : Store->Fields) {
            for (const TFieldDef &d : Store->AllDefinitions)
                if (d.Name.compare(rec->FieldName, Qt::CaseInsensitive) == 0) {
                    def = &d;
                    break;
                }
            doc.AddField(rec->FrameNo, rec->FieldName, def && IsYesFlag(def->AsGrid), rec->Row, rec->Value,
                         def ? def->Decimals : 0, def ? def->Width : 0, QString(rec->FieldType));
        }
    }

    TQuery &sections = *Query(InputSqlName);
    // Without an open section list the session values and document fields have still been
    // delivered; only the section rows are left out.
    if (!sections.Active())
        return;
    for (sections.First(); !sections.Eof(); sections.Next())
        ProvideSection(sections.FieldByName(QStringLiteral("INPUTSQLID")).AsFloat(),
                       sections.FieldByName(QStringLiteral("SQLTEXT")).AsString());
}

void TProvidePrintdata::ProvideSection(double inputSqlId, const QString &sql)
{
    IPrintTemplateFiller &doc = *PrintDocument;
    TQuery &data = *Query(DataQueryName);
    data.Close();
    data.SetSQL(sql);
    // A parameter bears the name of a document field and takes that field's value from row 1 as
    // text, or an empty text without a store. The names come from the SQL, so this follows SetSQL
    // and precedes Open.
    for (const QString &name : data.ParamNames())
        data.ParamByName(name).SetAsString(Store ? Store->GetFieldValue(name, 1) : QString());
    data.Open();

    TQuery &columns = *Query(FieldDetailsName);
    columns.Close();
    columns.SetSQL(QStringLiteral("SELECT * FROM DOCCOLDEF WHERE INPUTSQLID = :pINPUTSQLID"));
    columns.ParamByName(QStringLiteral("pINPUTSQLID")).SetAsFloat(inputSqlId);
    columns.Open();
    columns.First();

    // A column without its DOCCOLDEF row takes the row found last (a failed locate does not move).
    const auto frame = [&columns] { return int(columns.FieldByName(QStringLiteral("frameno")).AsInteger()); };
    int n = 1;
    for (data.First(); !data.Eof(); data.Next(), ++n) {
        // Without column definitions none of their fields may be read: frame, decimals and width
        // become 0 and the type empty.
        const bool any = !columns.IsEmpty();
        // Every data row starts with a running number in a field named after its frame: the second
        // row in frame 3 adds "s.3" with the value "2". The frame is that of the definition row
        // the cursor stands on.
        doc.AddField(any ? frame() : 0, QStringLiteral("s.") + QString::number(any ? frame() : 0), true, n, QString::number(n),
                     0, 3, QStringLiteral("N"));
        for (const QString &column : data.FieldNames()) {
            if (any)
                columns.Locate(QStringLiteral("ColumnName"), column, TQuery::CaseInsensitive);
            doc.AddField(any ? frame() : 0, column, true, n, data.FieldByName(column).AsString(),
                         any ? int(columns.FieldByName(QStringLiteral("Deciml")).AsInteger()) : 0,
                         any ? int(columns.FieldByName(QStringLiteral("Width")).AsInteger()) : 0,
                         any ? columns.FieldByName(QStringLiteral("DataType")).AsString() : QString());
        }
    }
}
