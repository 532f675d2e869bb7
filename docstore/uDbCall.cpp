/*
 * Drives one document of a given type through a set of engines that all work on the same store.
 * SetTransId builds the set and must succeed before a document is loaded, validated or saved.
 * LoadRecord fills the store, ValidateForSave checks it, and StoreDocument writes the record, then
 * pictures, group maps, linked documents and finally the master rows those steps gathered. An
 * invalid document is turned into text and cleared, while a failing save step raises to the
 * caller. The trace depth is shared by this object and the engines tracing through it, so an
 * aborted operation can close what they left open.
 */
#include "docstore/uDbCall.h"

#include "docstore/ImageDB.h"
#include "docstore/UApprovalManager.h"
#include "docstore/uMatchDoc.h"
#include "docstore/StoreFactory.h"
#include "docstore/uMDMap.h"
#include "docstore/uProvideLink.h"
#include "docstore/uStoreData.h"
#include "docstore/uValidate.h"
#include "docstore/uValueStock.h"
#include "expr/EvalEvents.h"
#include "expr/UKorvexEVAL.h"
#include "foundation/CurrentValues.h"
#include "foundation/uConnection.h"
#include "foundation/uDebugForm.h"
#include "foundation/uGeneralFunctions.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/SchemaCatalogue.h"
#include "platform/SqlDialect.h"
#include "platform/TQuery.h"
#include "repository/DefinitionValues.h"

#include <QRegularExpression>

#include <cmath>

// Closes the trace levels that the engines of one operation opened and left open when the operation failed, so
// that later lines keep their depth.
class TDbCall::LevelGuard
{
public:
    // The depth at entry is the level to return to, so guards nest: SaveDocument holds one while
    // StoreDocument, called from it, opens its own.
    explicit LevelGuard(TDbCall &owner) : m_owner(owner), m_depth(owner.m_traceDepth) {}
    ~LevelGuard()
    {
        // Trace lowers m_traceDepth for every reset line, which ends this loop. With one level
        // open at entry and three now, two reset lines go out; when the depths are equal nothing
        // is traced.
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
    // The engines are handed this pointer during BuildPipeline, so another module set after
    // SetTransId does not reach engines already built.
    DataModule = m_ownModule.get();
}

TDbCall::~TDbCall()
{
    // m_ownModule is declared last and would be destroyed before the engines. Freeing them here
    // lets them go while the module they were given still exists.
    FreePipeline();
}

void TDbCall::FreePipeline()
{
    // The link poster, the matchers and the validator first: they read the store, the approvals and the evaluator.
    LinkPoster.reset();
    Matches.clear();
    Validator.reset();
    Approvals.reset();
    Evaluator.reset();
    StockValuation.reset();
    Pictures.reset();
    Store.reset();
    MDMap.reset();
}

// Counting goes on without a hook, so LevelGuard works either way. A reset line at depth 0 is
// passed on but not counted, which keeps the depth from going negative.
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
    // The comparison is case-sensitive, so the same type written in other letter case is built
    // anew.
    if (transId.isEmpty() || transId == TransId)
        return;
    LevelGuard levels(*this);
    FreePipeline();
    // TransId stays empty until the build has succeeded. If the old id were kept, asking for that
    // type again after a failed build would return at once with no pipeline behind it.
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

// A column the table does not have reads as empty text instead of raising, so callers need no
// check of their own.
QString FieldText(TQuery &q, const char *name)
{
    return q.HasField(QLatin1String(name)) ? q.FieldByName(QLatin1String(name)).AsString() : QString();
}

} // namespace

// Uses the transId argument throughout because the member TransId is still empty while this runs.
// The order of the steps matters: the engines from step 7 on are given the finished store, and
// step 11 adds the link targets to the master engine made in step 9. An exception leaves
// half-built engines behind for SetTransId to free.
void TDbCall::BuildPipeline(const QString &transId)
{
    auto trace = [this](const QString &line) { Trace(line); };

    // 1. The evaluator, reading the store.
    Evaluator = std::make_unique<TKorvexEVAL>();
    Evaluator->StoreMode = true;
    Evaluator->DatabaseName = DatabaseName;
    Evaluator->OwnerComponent = DataModule;
    // No record is loaded yet; LoadRecord replaces the 0 with the id of its record.
    Evaluator->RegisterVariable(QStringLiteral("recordid"), u'n', QStringLiteral("0"));

    // 2. The type's script: the EXPRSET row of the transid that is no picture row.
    ExpressionSet.clear();
    // An Exception while reading the script does not stop the build. With the empty list FireEvent
    // returns at once and the master engine finds no {mdmap} block in it.
    try {
        ExpressionSet = ReadTypeScript(transId, DatabaseName, DataModule);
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
    CheckDefinitionRows(DatabaseName, transId);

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
    // Evaluated at each use and not once here, so a hook set or removed after the build is
    // noticed.
    Store->TraceDetail = [this] { return bool(TraceHook); };
    Store->SetTransId(transId);
    Store->AsGrids = FieldText(*def, "AsGrids");
    // Copied out before the query closes, because steps 7 and 13 still need the table names.
    const QString tableName = FieldText(*def, "TableName");
    FrameNames = FieldText(*def, "FrameNames");
    def->Close();

    // 6. Sub-frames.
    const bool subFormsReadable = [&] {
        // One missing column is enough to leave out the sub-frames; the rest of the type is still
        // built after the message.
        for (const char *c : {"frametype", "transid", "frameno", "Basedonframe", "savetablename"})
            if (!SchemaCatalogue::ColumnExists(DatabaseName, QStringLiteral("SUBFORMDEF"), QLatin1String(c)))
                return false;
        return true;
    }();
    if (!subFormsReadable) {
        ShowMessage(QStringLiteral("Subformdef table definition needs to be updated"));
    } else {
        // The generated number gives this query a name of its own, so it is deleted after use,
        // unlike the queries with fixed names, which stay with the module.
        TQuery *sub = TQuery::GetQuery(QStringLiteral("SubFormdef") + QString::number(GenerateRecordId(QString(), 1)),
                                       DatabaseName, DataModule);
        sub->SetSQL(QStringLiteral("select * from SUBFORMDEF where (LCase(frametype)='s') and LCase(transid) = :t"));
        sub->ParamByName(QStringLiteral("t")).SetAsString(transId.toLower());
        sub->Open();
        AddSubFrames(*Store, *sub);
        sub->Close();
        delete sub;
    }

    // 7. Main table, approval level, site, the evaluator on the store.
    Store->SetMainTable(tableName.section(u',', 0, 0).trimmed());
    // The variable is a text copy of the level at this moment and does not follow later changes of
    // the store's level.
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
    MDMap->TraceHook = trace;
    // Reads the store's field definitions and ExpressionSet, so both must be filled by now.
    MDMap->UseForStore(*Store, ExpressionSet);

    // 10. Approvals.
    Approvals = std::make_unique<TApprovalManager>();
    Approvals->Store = Store.get();
    Approvals->DataModule = DataModule;
    Approvals->DatabaseName = DatabaseName;
    Approvals->Evaluator = Evaluator.get();
    Approvals->SetTransId(transId);

    // 11. Linked documents: every target type's rules and {mdmap} lines go into this one engine once, so the
    // master rows of the document and of all it generates are written together.
    LinkPoster = std::make_unique<TProvideLink>();
    LinkPoster->DataModule = DataModule;
    LinkPoster->DatabaseName = DatabaseName;
    LinkPoster->SourceStore = Store.get();
    LinkPoster->UserName = Evaluator->GetVariable(QStringLiteral("UserName"));
    LinkPoster->SourceApprovals = Approvals.get();
    // A non-blank LinkIdText wins over LinkIds. With neither given, SelectedLinks keeps its
    // initial state.
    if (!LinkIdText.trimmed().isEmpty())
        LinkPoster->SelectedLinks = TProvideLink::LinkIdList(LinkIdText);
    else if (LinkIds)
        LinkPoster->SelectedLinks = TProvideLink::LinkIdList(LinkIds->join(u','));
    LinkPoster->SetTraceHook(trace);
    LinkPoster->SetSourceTransId(transId);
    // The added commas put every entry between two commas, the first and last included: "A,B"
    // becomes ",a,b,".
    LinkPoster->ShowSubFormTypes =
        u',' + Evaluator->GetVariable(QStringLiteral("showsubform")).trimmed().toLower() + u',';
    // UseForStore loads a type once, so two links to the same target type do not double its
    // definitions and post its amounts twice.
    for (const auto &target : LinkPoster->Targets)
        MDMap->UseForStore(*target->Store, target->TargetScript);

    // 12. Pictures and stock valuation.
    Pictures = std::make_unique<TImageDB>(DatabaseName, transId, DataModule);
    StockValuation = std::make_unique<TValueStock>();
    StockValuation->OwnerComponent = DataModule;
    StockValuation->DatabaseName = DatabaseName;
    StockValuation->Reset(false);
    Evaluator->StockValuer = StockValuation.get();

    // 13. Group maps: one matcher per MATCHDEF row of the type. The evaluator's getadjustedamount asks the
    // group map being worked on; rows the validation drops take their group-map entries along.
    TQuery *work = TQuery::GetQuery(QStringLiteral("Work"), DatabaseName, DataModule);
    work->SetSQL(QStringLiteral("Select * from MATCHDEF where LCase(transid) = :trid"));
    work->ParamByName(QStringLiteral("trid")).SetAsString(transId.toLower());
    work->Open();
    // The rows are copied and the query closed first, so the matchers are set up with no cursor
    // open on Work.
    QList<std::pair<QString, QString>> maps;
    for (; !work->Eof(); work->Next())
        maps.append({FieldText(*work, "matchname"), FieldText(*work, "matchtransid").trimmed()});
    work->Close();
    for (const auto &[matchName, matchTransId] : maps) {
        auto matcher = std::make_unique<TMatchDoc>();
        matcher->DataModule = DataModule;
        matcher->DatabaseName = DatabaseName;
        matcher->Store = Store.get();
        matcher->TransId = transId;
        matcher->TableName = tableName;
        matcher->Approvals = Approvals.get();
        matcher->ReadFromStore = true;
        matcher->TraceHook = trace;
        matcher->SetMatchName(matchName);
        matcher->SetMatchTransId(matchTransId);
        // Counts from 1 in MATCHDEF order: the list is still empty for the first matcher, which
        // gives 0 + 1.
        matcher->Index = int(Matches.size()) + 1;
        matcher->TempId = double(GenerateRecordId(QString(), 1));
        Matches.push_back({matchName, std::move(matcher)});
    }
    Evaluator->OnGetAdjustedAmount = CurrentGroupMapAdjustedAmount;
    if (!Matches.empty())
        Validator->MatchDocDeleteRow = [this](int frame, int row) {
            // Several group maps may use the same frame, so the search does not stop at the first
            // match.
            for (const TMatchRec &m : Matches)
                if (m.Matcher->MatchFrameNo == frame)
                    m.Matcher->DeleteRow(row);
        };

    // 14.
    Evaluator->FrameNames = FrameNames;
    Validator->FrameNames = FrameNames;
}

// Fires onpostgenmap first, so what that script changes is validated too. ValidationText is
// written only on a failure; callers clear it beforehand, or an older message would pass for a new
// one.
void TDbCall::Validate(const QString &mode, bool save)
{
    FireEvent(QString(), QStringLiteral("onpostgenmap"));
    Validator->ValidateFields = save;
    struct OnSave
    {
        // Resets the variable to "f" when the function is left, also by an exception, so scripts
        // run later do not see the mode of this validation.
        TKorvexEVAL &e;
        ~OnSave() { e.RegisterVariable(QStringLiteral("onsave"), u'c', QStringLiteral("f")); }
    } reset{*Evaluator};
    Evaluator->RegisterVariable(QStringLiteral("onsave"), u'c', mode);
    if (!Validator->Validate())
        ValidationText = Validator->ValidationText;
}

// The order counts: the store is filled first, then ChildDoc and recordid are set from the record,
// and then validation runs with these values in place. It runs in mode "l" with ValidateFields
// off; a failure leaves its text in ValidationText and the record stays loaded.
void TDbCall::LoadRecord(double recordId)
{
    LevelGuard levels(*this);
    Store->Load(recordId);
    Pictures->Load(recordId);
    Evaluator->RegisterVariable(QStringLiteral("ChildDoc"), u'c', Store->ChildDoc);
    // Rounding to a 64-bit integer gives plain digits. Formatting the double directly would turn
    // 1234567 into 1.23457e+06.
    Evaluator->RegisterVariable(QStringLiteral("recordid"), u'n', QString::number(qint64(std::llround(recordId))));
    ValidationText.clear();
    Validate(QStringLiteral("l"), false);
    // Record id 0 has no stored group-map entries to read.
    if (recordId != 0)
        for (const TMatchRec &m : Matches)
            m.Matcher->Load(recordId);
}

// Answers true with the document untouched by any reset, so the caller can go on to save it. On
// false the document is gone and the two texts are what remains of it.
bool TDbCall::ValidateForSave()
{
    ValidationText.clear();
    HeaderText.clear();
    Validate(QStringLiteral("s"), true);
    if (ValidationText.isEmpty())
        return true;
    // Must come before ResetDocument, which empties the store the values are read from.
    ListHeaderValues();
    ResetDocument();
    return false;
}

void TDbCall::SaveDocument()
{
    const Clock::Run oneReading;
    LevelGuard levels(*this);
    if (ValidateForSave())
        StoreDocument();
}

// Validates like a save but does not call Store->Save, so links and masters are posted for the
// record id the store already has.
void TDbCall::RepostLinks()
{
    const Clock::Run oneReading;
    LevelGuard levels(*this);
    if (ValidateForSave())
        PostLinksAndMasters();
}

// Store->Save comes first because pictures and links are given SavedMainRecordId. The document is
// not validated here; SaveDocument does that beforehand. After an exception the store still holds
// the document, and the caller clears it with ResetDocument.
void TDbCall::StoreDocument()
{
    const Clock::Run oneReading;
    LevelGuard levels(*this);
    // Documents of any type are saved headless without the user's rights on the type; the trace says who.
    const QString who = QStringLiteral("# 1#Headless save of ") + TransId + QStringLiteral(" by ")
                        + Evaluator->GetVariable(QStringLiteral("UserName"));
    // With a hook the line goes to the caller, otherwise to the global trace, so it is written in
    // both cases.
    if (TraceHook)
        Trace(who);
    else
        ::Trace(who);
    try {
        Store->Save();
        // A false result for the pictures is traced and the save goes on, whereas failing links or
        // matches raise.
        if (!Pictures->Save(Store->SavedMainRecordId))
            Trace(QStringLiteral("# 2#Pictures not saved"));
        if (Approvals->Mode == 1)
            RemoveMatches();
        else
            SaveMatches();
        // 4. Linked documents.
        PostOrRemoveLinks(!Store->IsNewDocument);
        // Comes after the links because posting them gathers further changes in this engine.
        // Written earlier, those changes would miss this save.
        MDMap->UpdateMasters();
        // Still inside the try, so a script or status check that raises also drops the gathered
        // targets.
        FireEvent(QString(), QStringLiteral("aftersave"));
        CheckEventStatus(*Evaluator, QStringLiteral("aftersave"), false);
    } catch (...) {
        // The caller rolls the save back: nothing gathered for it may reach the next save.
        MDMap->ClearTargets();
        throw;
    }
    // Reached when every step has succeeded; accepting the changes has to precede Clear, which
    // drops them.
    Store->AcceptChanges();
    Store->Clear();
    Store->KeptSequenceFields.clear();
    MDMap->ClearTargets();
    for (const TMatchRec &m : Matches)
        m.Matcher->ClearValues();
    // Closes the queries directly under the module that carry a nonzero Tag property. A query
    // without the property reads as 0 and stays open.
    if (DataModule)
        for (TQuery *q : DataModule->findChildren<TQuery *>(Qt::FindDirectChildrenOnly))
            if (q->property("Tag").toInt() != 0)
                q->Close();
}

// Updates existing linked documents, since the record is already stored. It resets the document
// itself after success, but after an exception only the targets are cleared.
void TDbCall::PostLinksAndMasters()
{
    LevelGuard levels(*this);
    try {
        PostOrRemoveLinks(true);
        MDMap->UpdateMasters();
    } catch (...) {
        MDMap->ClearTargets();
        throw;
    }
    ResetDocument();
}

// Mode 1 is a rejection and removes the linked documents; other modes post them. A false result
// becomes an exception, so the caller rolls back and the master rows are not written.
void TDbCall::PostOrRemoveLinks(bool updateExisting)
{
    LinkPoster->UpdateExisting = updateExisting;
    if (Approvals->Mode == 1) {
        if (!LinkPoster->UnpostLinks(Store->SavedMainRecordId))
            throw EDatabaseError(QStringLiteral("Unable to delete link transaction"));
    } else if (!LinkPoster->PostLinks(Store->SavedMainRecordId)) {
        throw EDatabaseError(QStringLiteral("Not posted link transaction"));
    }
}

// Can be called before any type is set or after a failed build, when there is no store. The
// engines stay in place for the next document of the type.
void TDbCall::ResetDocument()
{
    if (!Store)
        return;
    Store->Clear();
    Store->KeptSequenceFields.clear();
    for (const TMatchRec &m : Matches)
        m.Matcher->Clear();
    if (MDMap)
        MDMap->ClearTargets();
}

namespace {

// The group map being worked on while one matcher of the document is checked, written or removed; the one
// before it afterwards.
class CurrentMapScope
{
public:
    // Remembers the previous map instead of resetting to none, so a scope opened inside another
    // gives the outer one its map back.
    explicit CurrentMapScope(TMatchDoc *map) : m_previous(CurrentGroupMap()) { SetCurrentGroupMap(map); }
    ~CurrentMapScope() { SetCurrentGroupMap(m_previous); }
    CurrentMapScope(const CurrentMapScope &) = delete;
    CurrentMapScope &operator=(const CurrentMapScope &) = delete;

private:
    TMatchDoc *m_previous;
};

} // namespace

// A group map the level does not allow is skipped silently. The row count is read once before the
// work starts, so it does not shrink while the work deletes rows.
void TDbCall::ForEachAllowedMatcher(const std::function<void(TMatchDoc &, int rows)> &work)
{
    for (const TMatchRec &m : Matches) {
        TMatchDoc &matcher = *m.Matcher;
        if (!Approvals->AuthorizeOperation(QStringLiteral("m"), matcher.MatchDefId))
            continue;
        CurrentMapScope current(&matcher);
        work(matcher, matcher.MatchFrameNo > 0 ? Store->GetFrameRowCount(matcher.MatchFrameNo) : 1);
    }
}

// All rows of a group map are checked before it is saved. A bad row in the second map raises after
// the first is written, and the caller's rollback undoes that.
void TDbCall::SaveMatches()
{
    ForEachAllowedMatcher([](TMatchDoc &matcher, int rows) {
        for (int row = 1; row <= rows; ++row)
            if (!matcher.ValidateRow(row, false))
                throw EDatabaseError(QStringLiteral("Improper match details"));
        matcher.Save();
    });
}

// Deletes row 1 as often as the frame has rows: with three rows DeleteRow(1) runs three times,
// each time on the row then standing first. Save is called before Clear, which would drop the
// deletions.
void TDbCall::RemoveMatches()
{
    ForEachAllowedMatcher([](TMatchDoc &matcher, int rows) {
        for (int row = 1; row <= rows; ++row)
            matcher.DeleteRow(1);
        matcher.Save();
        matcher.Clear();
    });
}

// A type without a script or without a block for the event is no error: nothing runs and nothing
// is traced.
void TDbCall::FireEvent(const QString &argument, const QString &name)
{
    if (ExpressionSet.isEmpty() || !Evaluator)
        return;
    const QString event = name.trimmed().toLower();
    QString arg = argument.trimmed().toLower();
    // For onscroll the argument is a frame's position in FrameNames, and the label is made with
    // the name found there.
    if (event == u"onscroll")
        arg = GetCommaItem(FrameNames, arg.toInt()).trimmed().toLower();
    const QString label = EventLabel(event, arg);
    // Compares whole lines exactly. Event and argument were lower-cased above because the label
    // lines of ExpressionSet are.
    const qsizetype line = ExpressionSet.indexOf(label);
    if (line < 0)
        return;
    CheckStatusBlock(ExpressionSet, line, event, TransId);
    LevelGuard levels(*this);
    Trace(QStringLiteral("#savelevel#"));
    Trace(QStringLiteral("# 1#Executing ") + label);
    struct Script
    {
        TEVAL &e;
        const QStringList *previous;
        // The evaluator keeps a pointer to the running script. Putting the previous one back, also
        // after an exception, lets an event fired from another script return to that script.
        ~Script() { e.Script = previous; }
    } restore{*Evaluator, Evaluator->Script};
    Evaluator->Script = &ExpressionSet;
    Evaluator->RunScript(int(line) + 1);
    Trace(QStringLiteral("#resetlevel#"));
}

// A blank name answers false, while a name that is no main-table field raises, so a misspelt field
// is not mistaken for a value not found.
bool TDbCall::ValueExists(const QString &name)
{
    if (name.trimmed().isEmpty())
        return false;
    const TFieldDef *field = nullptr;
    for (const TFieldDef &d : Store->AllDefinitions)
        if (d.Name.compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            field = &d;
    // Names cannot be bound as parameters. The SQL below therefore takes the column from the
    // matched definition and not from the argument, after checking that it is saved in the main
    // table and exists there.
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

// Appends to HeaderText, so the caller clears it first. Visible fields come out as "docno = 12  ",
// with two blanks between pairs.
void TDbCall::ListHeaderValues()
{
    for (const TFieldDef &d : Store->AllDefinitions) {
        // Relies on the fields of frame 1 standing first in the definitions; the first field of
        // another frame ends the list.
        if (d.FrameNo != 1)
            break;
        if (!IsYesFlag(d.Hidden))
            HeaderText += d.Name + QStringLiteral(" = ") + Store->GetFieldValue(d.Name, 1) + QStringLiteral("  ");
    }
}
