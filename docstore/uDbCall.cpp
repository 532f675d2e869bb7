#include "docstore/uDbCall.h"

#include "docstore/ImageDB.h"
#include "docstore/UApprovalManager.h"
#include "docstore/StoreFactory.h"
#include "docstore/uMDMap.h"
#include "docstore/uStoreData.h"
#include "docstore/uValidate.h"
#include "docstore/uValueStock.h"
#include "expr/EvalEvents.h"
#include "expr/UKorvexEVAL.h"
#include "foundation/CurrentValues.h"
#include "foundation/uConnection.h"
#include "foundation/uDebugForm.h"
#include "foundation/uGeneralFunctions.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/SchemaCatalogue.h"
#include "platform/SqlDialect.h"
#include "platform/TQuery.h"

#include <QRegularExpression>

#include <cmath>

// Closes the trace levels that the engines of one operation opened and left open when the operation failed, so
// that later lines keep their depth.
class TDbCall::LevelGuard
{
public:
    explicit LevelGuard(TDbCall &owner) : m_owner(owner), m_depth(owner.m_traceDepth) {}
    ~LevelGuard()
    {
        while (m_owner.m_traceDepth > m_depth)
            m_owner.Trace(QStringLiteral("#resetlevel#"));
    }
    LevelGuard(const LevelGuard &) = delete;
    LevelGuard &operator=(const LevelGuard &) = delete;

private:
    TDbCall &m_owner;
    int m_depth;
};

TDbCall::TDbCall() : m_ownModule(std::make_unique<QObject>())
{
    DataModule = m_ownModule.get();
}

TDbCall::~TDbCall()
{
    FreePipeline();
}

void TDbCall::FreePipeline()
{
    // The validator first: it takes its hooks out of the evaluator; the evaluator reads the store.
    Validator.reset();
    Approvals.reset();
    Evaluator.reset();
    StockValuation.reset();
    Pictures.reset();
    Store.reset();
    MDMap.reset();
}

void TDbCall::Trace(const QString &line)
{
    if (line == u"#savelevel#")
        ++m_traceDepth;
    else if (line == u"#resetlevel#" && m_traceDepth > 0)
        --m_traceDepth;
    if (TraceHook)
        TraceHook(line);
}

void TDbCall::SetTransId(const QString &transId)
{
    if (transId.isEmpty() || transId == TransId)
        return;
    LevelGuard levels(*this);
    FreePipeline();
    TransId.clear();
    try {
        BuildPipeline(transId);
    } catch (...) {
        // Nothing of a pipeline that could not be built stays.
        FreePipeline();
        ExpressionSet.clear();
        FrameNames.clear();
        throw;
    }
    TransId = transId;
}

namespace {

QString FieldText(TQuery &q, const char *name)
{
    return q.HasField(QLatin1String(name)) ? q.FieldByName(QLatin1String(name)).AsString() : QString();
}

} // namespace

void TDbCall::BuildPipeline(const QString &transId)
{
    auto trace = [this](const QString &line) { Trace(line); };

    // 1. The evaluator, reading the store.
    Evaluator = std::make_unique<TKorvexEVAL>();
    Evaluator->StoreMode = true;
    Evaluator->DatabaseName = DatabaseName;
    Evaluator->OwnerComponent = DataModule;
    Evaluator->RegisterVariable(QStringLiteral("recordid"), u'n', QStringLiteral("0"));

    // 2. The type's script: the EXPRSET row of the transid that is no picture row.
    ExpressionSet.clear();
    try {
        TQuery *q = TQuery::GetQuery(QStringLiteral("ExprSet"), DatabaseName, DataModule);
        q->SetSQL(QStringLiteral("Select * from EXPRSET WHERE TRANSID = :t and (QUERYMASTERID is null or "
                                 "QUERYMASTERID = '')"));
        q->ParamByName(QStringLiteral("t")).SetAsString(transId);
        q->Open();
        if (!q->Eof()) {
            static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
            for (QString line : q->FieldByName(QStringLiteral("EXPRESSION")).AsString().split(lineEnd)) {
                line = line.trimmed();
                if (line.startsWith(u'{'))
                    line = line.toLower();
                ExpressionSet << line;
            }
        }
        q->Close();
    } catch (const Exception &) {
        ExpressionSet.clear();
    }

    // 3. The type row.
    TQuery *def = TQuery::GetQuery(QStringLiteral("DbTransDef"), DatabaseName, DataModule);
    def->SetSQL(QStringLiteral("Select * from TransDefMaster where lcase(transid) = :t"));
    def->ParamByName(QStringLiteral("t")).SetAsString(transId.toLower());
    def->Open();
    if (def->Eof()) {
        def->Close();
        throw Exception(QStringLiteral("TStruct ") + transId + QStringLiteral(" not found"));
    }

    // 4. The store of the type's class (a tree store with the type's number of levels).
    Store = CreateStore(FieldText(*def, "StoreClass"), transId, DatabaseName);

    // 5. Store set-up. Missing columns of an older type table are reported and the build goes on.
    Store->DataModule = DataModule;
    Store->SetDatabaseName(DatabaseName);
    const QString typeTable = QStringLiteral("TRANSDEFMASTER");
    if (SchemaCatalogue::ColumnExists(DatabaseName, typeTable, QStringLiteral("TrackChanges")))
        Store->TrackChanges = FieldText(*def, "TrackChanges").toLower() == u"t";
    else
        ShowMessage(QStringLiteral("TrackChanges FieldName Not found in TransDef"));
    Store->SaveControlField = FieldText(*def, "SaveControlField");
    if (SchemaCatalogue::ColumnExists(DatabaseName, typeTable, QStringLiteral("DeleteControlField")))
        Store->DeleteControlField = FieldText(*def, "DeleteControlField");
    else
        ShowMessage(QStringLiteral("Add DeleteControlField to TransDef"));
    Store->OptionName = OptionName;
    Store->UserName = Evaluator->GetVariable(QStringLiteral("UserName"));
    Store->TraceHook = trace;
    Store->TraceDetail = [this] { return bool(TraceHook); };
    Store->SetTransId(transId);
    Store->AsGrids = FieldText(*def, "AsGrids");
    const QString tableName = FieldText(*def, "TableName");
    FrameNames = FieldText(*def, "FrameNames");
    def->Close();

    // 6. Sub-frames.
    const bool subFormsReadable = [&] {
        for (const char *c : {"frametype", "transid", "frameno", "Basedonframe", "savetablename"})
            if (!SchemaCatalogue::ColumnExists(DatabaseName, QStringLiteral("SUBFORMDEF"), QLatin1String(c)))
                return false;
        return true;
    }();
    if (!subFormsReadable) {
        ShowMessage(QStringLiteral("Subformdef table definition needs to be updated"));
    } else {
        TQuery *sub = TQuery::GetQuery(QStringLiteral("SubFormdef") + QString::number(GenerateRecordId(QString(), 1)),
                                       DatabaseName, DataModule);
        sub->SetSQL(QStringLiteral("select * from SUBFORMDEF where (LCase(frametype)='s') and LCase(transid) = :t"));
        sub->ParamByName(QStringLiteral("t")).SetAsString(transId.toLower());
        sub->Open();
        for (; !sub->Eof(); sub->Next()) {
            Store->SubFrames << sub->FieldByName(QStringLiteral("frameno")).AsString();
            Store->ParentFrames << sub->FieldByName(QStringLiteral("Basedonframe")).AsString();
            Store->CheckParentRowColumn(sub->FieldByName(QStringLiteral("savetablename")).AsString());
        }
        sub->Close();
        delete sub;
    }

    // 7. Main table, approval level, site, the evaluator on the store.
    Store->SetMainTable(tableName.section(u',', 0, 0).trimmed());
    Evaluator->RegisterVariable(QStringLiteral("ApprovalNo"), u'n', QString::number(Store->ApprovalLevel));
    Store->SetSiteNo(int(Current().SiteNo));
    Evaluator->BindStore(Store.get());
    Evaluator->SetTraceHook(trace);

    // 8. Validation on the document's evaluator.
    Validator = std::make_unique<TValidate>();
    Validator->UseEvaluator(Evaluator.get(), true);
    Validator->SetStoreData(Store.get());

    // 9. The master-detail engine.
    MDMap = std::make_unique<TMDMap>();
    MDMap->DatabaseName = DatabaseName;
    MDMap->DataModule = DataModule;
    MDMap->LoadUpdateDetails(transId, Store->AllDefinitions);
    MDMap->LoadScript(ExpressionSet);
    Store->MDMap = MDMap.get();
    MDMap->TraceHook = trace;

    // 10. Approvals.
    Approvals = std::make_unique<TApprovalManager>();
    Approvals->Store = Store.get();
    Approvals->DataModule = DataModule;
    Approvals->DatabaseName = DatabaseName;
    Approvals->Evaluator = Evaluator.get();
    Approvals->SetTransId(transId);

    // 11 (linked documents) comes with its engine.

    // 12. Pictures and stock valuation.
    Pictures = std::make_unique<TImageDB>(DatabaseName, transId, DataModule);
    StockValuation = std::make_unique<TValueStock>();
    StockValuation->OwnerComponent = DataModule;
    StockValuation->DatabaseName = DatabaseName;
    StockValuation->Reset(false);
    Evaluator->StockValuer = StockValuation.get();

    // 13 (group matches) comes with its engine.

    // 14.
    Evaluator->FrameNames = FrameNames;
    Validator->FrameNames = FrameNames;
}

void TDbCall::Validate(const QString &mode, bool save)
{
    FireEvent(QString(), QStringLiteral("onpostgenmap"));
    Validator->ValidateFields = save;
    struct OnSave
    {
        TKorvexEVAL &e;
        ~OnSave() { e.RegisterVariable(QStringLiteral("onsave"), u'c', QStringLiteral("f")); }
    } reset{*Evaluator};
    Evaluator->RegisterVariable(QStringLiteral("onsave"), u'c', mode);
    if (!Validator->Validate())
        ValidationText = Validator->ValidationText;
}

void TDbCall::LoadRecord(double recordId)
{
    LevelGuard levels(*this);
    Store->Load(recordId);
    Pictures->Load(recordId);
    Evaluator->RegisterVariable(QStringLiteral("ChildDoc"), u'c', Store->ChildDoc);
    Evaluator->RegisterVariable(QStringLiteral("recordid"), u'n', QString::number(qint64(std::llround(recordId))));
    ValidationText.clear();
    Validate(QStringLiteral("l"), false);
    // Group matches load here with their engine (not for id 0).
}

bool TDbCall::ValidateForSave()
{
    ValidationText.clear();
    HeaderText.clear();
    Validate(QStringLiteral("s"), true);
    if (ValidationText.isEmpty())
        return true;
    ListHeaderValues();
    ResetDocument();
    return false;
}

void TDbCall::SaveDocument()
{
    LevelGuard levels(*this);
    if (ValidateForSave())
        StoreDocument();
}

void TDbCall::RepostLinks()
{
    LevelGuard levels(*this);
    if (ValidateForSave())
        PostLinksAndMasters();
}

void TDbCall::StoreDocument()
{
    LevelGuard levels(*this);
    // Documents of any type are saved headless without the user's rights on the type; the trace says who.
    const QString who = QStringLiteral("# 1#Headless save of ") + TransId + QStringLiteral(" by ")
                        + Evaluator->GetVariable(QStringLiteral("UserName"));
    if (TraceHook)
        Trace(who);
    else
        ::Trace(who);
    try {
        Store->Save();
        if (!Pictures->Save(Store->SavedMainRecordId))
            Trace(QStringLiteral("# 2#Pictures not saved"));
        // Group matches and linked documents are written here with their engines.
        MDMap->UpdateMasters();
        FireEvent(QString(), QStringLiteral("aftersave"));
        CheckEventStatus(*Evaluator, QStringLiteral("aftersave"), false);
    } catch (...) {
        // The caller rolls the save back: nothing gathered for it may reach the next save.
        MDMap->ClearTargets();
        throw;
    }
    Store->AcceptChanges();
    Store->Clear();
    Store->KeptSequenceFields.clear();
    MDMap->ClearTargets();
    if (DataModule)
        for (TQuery *q : DataModule->findChildren<TQuery *>(Qt::FindDirectChildrenOnly))
            if (q->property("Tag").toInt() != 0)
                q->Close();
}

void TDbCall::PostLinksAndMasters()
{
    LevelGuard levels(*this);
    // Linked documents are re-posted here with their engine.
    try {
        MDMap->UpdateMasters();
    } catch (...) {
        MDMap->ClearTargets();
        throw;
    }
    ResetDocument();
}

void TDbCall::ResetDocument()
{
    if (!Store)
        return;
    Store->Clear();
    Store->KeptSequenceFields.clear();
    if (MDMap)
        MDMap->ClearTargets();
}

void TDbCall::FireEvent(const QString &argument, const QString &name)
{
    if (ExpressionSet.isEmpty() || !Evaluator)
        return;
    const QString event = name.trimmed().toLower();
    QString arg = argument.trimmed().toLower();
    if (event == u"onscroll")
        arg = GetCommaItem(FrameNames, arg.toInt()).trimmed().toLower();
    const QString label = EventLabel(event, arg);
    const qsizetype line = ExpressionSet.indexOf(label);
    if (line < 0)
        return;
    LevelGuard levels(*this);
    Trace(QStringLiteral("#savelevel#"));
    Trace(QStringLiteral("# 1#Executing ") + label);
    struct Script
    {
        TEVAL &e;
        const QStringList *previous;
        ~Script() { e.Script = previous; }
    } restore{*Evaluator, Evaluator->Script};
    Evaluator->Script = &ExpressionSet;
    Evaluator->RunScript(int(line) + 1);
    Trace(QStringLiteral("#resetlevel#"));
}

bool TDbCall::ValueExists(const QString &name)
{
    if (name.trimmed().isEmpty())
        return false;
    const TFieldDef *field = nullptr;
    for (const TFieldDef &d : Store->AllDefinitions)
        if (d.Name.compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            field = &d;
    if (!field || field->SaveTableName.compare(Store->MainTable, Qt::CaseInsensitive) != 0
        || !SchemaCatalogue::ColumnExists(DatabaseName, Store->MainTable, field->Name))
        throw Exception(QStringLiteral("Field ") + name + QStringLiteral(" is not a field of the main table of ")
                        + TransId);
    const QString column = SqlDialect::quoteIdent(field->Name);
    TQuery *q = TQuery::GetQuery(QStringLiteral("dbwork"), DatabaseName, DataModule);
    q->SetSQL(QStringLiteral("select ") + column + QStringLiteral(" from ")
              + SqlDialect::quoteIdent(Store->MainTable.toUpper()) + QStringLiteral(" where ") + column
              + QStringLiteral(" = :v"));
    q->ParamByName(QStringLiteral("v")).SetAsString(Store->GetFieldValue(field->Name, 1));
    q->Open();
    const bool found = !q->Eof();
    q->Close();
    return found;
}

void TDbCall::ListHeaderValues()
{
    for (const TFieldDef &d : Store->AllDefinitions) {
        if (d.FrameNo != 1)
            break;
        if (!IsYesFlag(d.Hidden))
            HeaderText += d.Name + QStringLiteral(" = ") + Store->GetFieldValue(d.Name, 1) + QStringLiteral("  ");
    }
}
