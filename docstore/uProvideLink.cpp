/*
 * Posts a saved source document into target documents along stored link definitions, and removes
 * those targets again. SetSourceTransId first builds the target records, each with its own store,
 * validator, approvals and, where defined, group map; PostLinks and UnpostLinks then walk them in
 * load order. Each step works on CurrentTarget, and PostingRow, SourceRowRecordId, PrimaryRecordId
 * and the last old value read are state shared between the methods, so they must be set before the
 * calls that read them. A direct link reads the source document's store, while a chained one reads
 * the store of the target posted before it. Failed runs clear the targets from memory and raise
 * again.
 */
#include "docstore/uProvideLink.h"

#include "docstore/StoreFactory.h"
#include "docstore/UApprovalManager.h"
#include "docstore/uMatchDoc.h"
#include "docstore/uStoreTree.h"
#include "docstore/uValidate.h"
#include "expr/EvalEvents.h"
#include "expr/PredefinedVariables.h"
#include "expr/UKorvexEVAL.h"
#include "foundation/CurrentValues.h"
#include "foundation/uConnection.h"
#include "foundation/uGeneralFunctions.h"
#include "platform/CompanyFile.h"
#include "platform/Exception.h"
#include "platform/SchemaCatalogue.h"
#include "platform/SqlDialect.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// True while the rows of a frame-based link are being posted; code outside this unit asks for it
// through LinkFrameRowsPosting.
bool g_linkFrameRows = false;

// Sets the program-wide flag for a scope.
class FrameRowsFlag
{
public:
    // The earlier value is kept instead of assuming false, so that an inner scope ending does not
    // switch the flag off for an outer one that is still running.
    FrameRowsFlag() : m_before(g_linkFrameRows) { g_linkFrameRows = true; }
    ~FrameRowsFlag() { g_linkFrameRows = m_before; }
    FrameRowsFlag(const FrameRowsFlag &) = delete;
    FrameRowsFlag &operator=(const FrameRowsFlag &) = delete;

private:
    bool m_before;
};

// Goes through a 64-bit integer because QString::number on a double keeps six significant digits:
// 1234567 would come out as 1.23457e+06 and no longer match as an id.
QString IdText(double id)
{
    return QString::number(qint64(std::llround(id)));
}

// A column the table does not have reads as empty text, and as 0 in FieldInt, so optional
// definition columns need no test by the callers.
QString FieldText(TQuery &q, const char *name)
{
    return q.HasField(QLatin1String(name)) ? q.FieldByName(QLatin1String(name)).AsString() : QString();
}

int FieldInt(TQuery &q, const char *name)
{
    return q.HasField(QLatin1String(name)) ? int(q.FieldByName(QLatin1String(name)).AsInteger()) : 0;
}

// Two blank names count as equal. A caller for which blank has a meaning of its own tests that
// first, as SetCompany does.
bool SameName(const QString &a, const QString &b)
{
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

// The item of a comma list at a 1-based position, trimmed.
QString CommaItem(const QString &list, int position)
{
    return list.section(u',', position - 1, position - 1).trimmed();
}

// A number as the grouped mapping adds it: the shortest decimal form.
QString NumberText(double value)
{
    // Whole numbers are written without a decimal point. Others get ten decimals with the trailing
    // zeros cut, so 12.5 becomes 12.5000000000 and then 12.5.
    if (value == std::floor(value) && std::fabs(value) < 1e15)
        return QString::number(qint64(value));
    return QString::number(value, 'f', 10).remove(QRegularExpression(QStringLiteral("0+$")));
}

} // namespace

bool LinkFrameRowsPosting()
{
    return g_linkFrameRows;
}

// Takes the expression set that belongs to the type itself, not to a query master, and uses the
// first row found. A type without one gives an empty list, on which FireTargetEvent finds no label
// and does nothing.
QStringList ReadTypeScript(const QString &transId, const QString &databaseName, QObject *module)
{
    QStringList lines;
    TQuery *q = TQuery::GetQuery(QStringLiteral("ExprSet"), databaseName, module);
    q->SetSQL(QStringLiteral("Select * from EXPRSET WHERE TRANSID = :t and (QUERYMASTERID is null or "
                             "QUERYMASTERID = '')"));
    q->ParamByName(QStringLiteral("t")).SetAsString(transId);
    q->Open();
    if (!q->Eof())
        lines = ScriptLines(q->FieldByName(QStringLiteral("EXPRESSION")).AsString());
    q->Close();
    return lines;
}

// Lines that open with a brace are event labels and are lower-cased, because FireTargetEvent looks
// for its label by exact text: {OnPostGenMap} must become {onpostgenmap}. Blank lines are kept, so
// a line's index matches its place in the text.
QStringList ScriptLines(const QString &text)
{
    QStringList lines;
    // The two-character line end stands first in the pattern; otherwise it would be split twice
    // and leave an empty line after each real one.
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    for (QString line : text.split(lineEnd)) {
        line = line.trimmed();
        if (line.startsWith(u'{'))
            line = line.toLower();
        lines << line;
    }
    return lines;
}

TStoreDataRec::TStoreDataRec() = default;
TStoreDataRec::~TStoreDataRec()
{
    // The group map, the validator and the approvals read the store.
    Match.reset();
    Approvals.reset();
    Validator.reset();
    Store.reset();
}

TProvideLink::TProvideLink() : m_ownModule(std::make_unique<QObject>())
{
    DataModule = m_ownModule.get();
}

TProvideLink::~TProvideLink()
{
    // The targets go while m_ownModule still exists, since their stores and group maps were given
    // DataModule, which is that module unless it was replaced.
    Targets.clear();
}

// Brings ids to one spelling so that Passes can compare them as text: "12, 7.0 x" gives 12, 7 and
// x. Commas, blanks and line breaks all separate, empty parts vanish, and a part that is no number
// is kept as it is.
QStringList TProvideLink::LinkIdList(const QString &text)
{
    static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
    QStringList ids;
    for (const QString &part : text.split(separators, Qt::SkipEmptyParts)) {
        bool ok = false;
        const double id = part.toDouble(&ok);
        ids << (ok ? IdText(id) : part);
    }
    return ids;
}

void TProvideLink::Trace(const QString &line) const
{
    if (m_trace)
        m_trace(line);
}

void TProvideLink::SetTraceHook(std::function<void(const QString &)> hook)
{
    m_trace = std::move(hook);
    // Stores hold their own copy of the hook, so those already loaded are updated here; targets
    // loaded later take m_trace in LoadLinkTarget. Evaluators and group maps call back into Trace
    // and need no update.
    for (auto &t : Targets)
        t->Store->TraceHook = m_trace;
}

TQuery *TProvideLink::Query(const QString &name)
{
    return TQuery::GetQuery(name, DatabaseName, DataModule);
}

// ---------------------------------------------------------------------------------------------------------------
// Loading the links

void TProvideLink::SetSourceTransId(const QString &transId)
{
    // The type is kept in lower case because the link query and the list of types already read
    // compare it in that form. Old targets are dropped first, as Passes would take their link ids
    // for links loaded already.
    SourceTransId = transId.trimmed().toLower();
    Targets.clear();
    CurrentTarget = nullptr;
    // The company id of the connected database is the base name of its file. SetCompany and
    // AttachCompanies use it to tell the store's own tables from those of another company.
    if (TDatabase *db = TDatabase::Find(DatabaseName))
        m_ownCompany = QFileInfo(db->FilePath()).completeBaseName();
    LoadLinkDefinitions();
    AttachCompanies();
}

// The first filter that is set decides alone: the excluded list, then SelectedLinks, then the link
// row's own selected flag. With an excluded list, a link whose flag is off still passes unless it
// is listed. A SelectedLinks that is set but empty lets no link through.
bool TProvideLink::Passes(int linkId, const QString &selected) const
{
    const QString id = QString::number(linkId);
    if (!ExcludedLinks.trimmed().isEmpty()) {
        if (LinkIdList(ExcludedLinks).contains(id))
            return false;
    } else if (SelectedLinks) {
        if (!LinkIdList(SelectedLinks->join(u',')).contains(id))
            return false;
    } else if (selected.trimmed().compare(QLatin1String("t"), Qt::CaseInsensitive) != 0) {
        return false;
    }
    for (const auto &t : Targets)
        if (t->LinkEntryDocId == linkId)
            return false; // loaded already: the end of a cycle
    return true;
}

// Loads the links that start from one type and appends them to Targets, handing the new records
// back in added for the next round. With an item, sourceType is the match transaction of a group
// map, and the links are hung on the document type that owns the map.
void TProvideLink::LoadLinkRows(const QString &sourceType, const TMatchLinkItem *item, QList<TStoreDataRec *> &added)
{
    TQuery *q = Query(QStringLiteral("PL__LinkDocQuery"));
    // The order by link id matters: Targets keeps it, and posting and removal both walk Targets
    // from front to back.
    q->SetSQL(QStringLiteral("Select * from linkentrydoc where lcase(sourcetransid) = :s order by LinkentryDocid"));
    q->ParamByName(QStringLiteral("s")).SetAsString(sourceType.trimmed().toLower());
    q->Open();
    // The rows first: loading a target runs other queries.
    QList<QVariantMap> rows;
    for (; !q->Eof(); q->Next()) {
        QVariantMap r;
        for (const QString &f : q->FieldNames())
            r.insert(f.toLower(), q->FieldByName(f).Value());
        rows << r;
    }
    q->Close();
    for (const QVariantMap &r : rows) {
        const int id = int(std::llround(r.value(QStringLiteral("linkentrydocid")).toDouble()));
        if (!Passes(id, r.value(QStringLiteral("selected")).toString()))
            continue;
        auto t = std::make_unique<TStoreDataRec>();
        t->LinkEntryDocId = id;
        t->ParentLinkDocid = int(std::llround(r.value(QStringLiteral("parentlinkdocid")).toDouble()));
        t->TargetTransId = r.value(QStringLiteral("targettransid")).toString().trimmed();
        // Frames above 100 stand for group maps: the map at position 1 gives frame 101.
        // GetRowRecordId and GetSourceValue treat such frames apart from the document's own.
        if (item) {
            t->SourceTransId = item->DocumentType.trimmed().toLower();
            t->BasedOnFrame = 100 + item->Position;
        } else {
            t->SourceTransId = r.value(QStringLiteral("sourcetransid")).toString().trimmed().toLower();
            t->BasedOnFrame = r.value(QStringLiteral("basedonframe")).toInt();
        }
        t->ControlFieldName = r.value(QStringLiteral("controlfieldname")).toString().trimmed();
        t->CompanyFieldName = r.value(QStringLiteral("companyfieldname")).toString().trimmed();
        LoadLinkTarget(*t);
        ReadDetails(*t);
        // The POSTED table of the link's source type.
        const QString posted = r.value(QStringLiteral("sourcetransid")).toString().trimmed().toUpper()
                               + QStringLiteral("POSTED");
        t->PostedTableState = SqlDialect::IsValidIdent(posted) && SchemaCatalogue::TableExists(DatabaseName, posted)
                                  ? u't'
                                  : u'f';
        // The plain pointer stays good after the move because the record itself lives on the heap
        // and only its owner changes place. A target whose loading raised never reaches Targets.
        added << t.get();
        Targets.push_back(std::move(t));
    }
}

// Builds everything one target needs: the definition row, the store, the sub-frames, approvals and
// validation on one evaluator, the group map, the tree depth and the script. The order counts,
// because the later parts are handed pointers to the earlier ones. An unknown target type raises.
void TProvideLink::LoadLinkTarget(TStoreDataRec &t)
{
    // A fresh number in the query names keeps one target's definition queries apart from
    // another's; they are deleted after use so that they do not pile up in the module.
    const QString temp = QString::number(GenerateRecordId(QString(), 1));
    TQuery *def = Query(QStringLiteral("TransDefMaster") + temp);
    def->SetSQL(QStringLiteral("Select * FROM TRANSDEFMASTER WHERE LCase(TRANSID) = :TransId"));
    def->ParamByName(QStringLiteral("TransId")).SetAsString(t.TargetTransId.toLower());
    def->Open();
    if (def->Eof()) {
        delete def;
        throw EDatabaseError(t.TargetTransId + QStringLiteral(" : link transaction not found"));
    }
    const QString storeClass = FieldText(*def, "StoreClass");
    const QString asGrids = FieldText(*def, "AsGrids");
    const QString saveControl = FieldText(*def, "SaveControlField");
    const QString tableName = FieldText(*def, "TableName");
    const QString mainTable = tableName.section(u',', 0, 0).trimmed();
    t.FrameCount = FieldInt(*def, "FrameCount");
    t.SubTypeField = FieldText(*def, "SubTypeField").trimmed();
    delete def;

    // The store of the target type.
    t.Store = CreateStore(storeClass, t.TargetTransId, DatabaseName);
    TStoreData &s = *t.Store;
    s.DataModule = DataModule;
    s.SetTransId(t.TargetTransId);
    s.AsGrids = asGrids;
    s.TraceHook = m_trace;
    s.StatusPanel = StatusPanel;
    s.SaveControlField = saveControl;
    s.UserName = UserName;
    s.SetSiteNo(int(Current().SiteNo));
    s.LoadBySource = true;

    TQuery *sub = Query(QStringLiteral("SubFormdef") + temp);
    sub->SetSQL(QStringLiteral("select * from SUBFORMDEF where (LCase(frametype)='s') and LCase(transid) = :t"));
    sub->ParamByName(QStringLiteral("t")).SetAsString(t.TargetTransId.toLower());
    sub->Open();
    for (; !sub->Eof(); sub->Next()) {
        QVariantMap row;
        for (const QString &f : sub->FieldNames())
            row.insert(f.toLower(), sub->FieldByName(f).Value());
        t.SubFormRows << row;
        // SubFrames and ParentFrames are filled in step and read by the same index:
        // GetParentRowRecordId finds a frame's place in the first list and takes its parent frame
        // from the second.
        s.SubFrames << sub->FieldByName(QStringLiteral("frameno")).AsString();
        s.ParentFrames << sub->FieldByName(QStringLiteral("Basedonframe")).AsString();
        s.CheckParentRowColumn(sub->FieldByName(QStringLiteral("savetablename")).AsString());
    }
    delete sub;
    s.SetMainTable(mainTable);
    for (int i = 0; i < std::max(t.FrameCount, 0); ++i)
        t.MappedRowCounts << QStringLiteral("0");

    // Approvals and validation of the target type, on one evaluator.
    t.Approvals = std::make_unique<TApprovalManager>();
    t.Approvals->Store = &s;
    t.Approvals->DataModule = DataModule;
    t.Approvals->DatabaseName = DatabaseName;
    t.Validator = std::make_unique<TValidate>();
    t.Validator->SetStoreData(&s);
    t.Validator->KeepTypedNumbers = true;
    t.Validator->SubTypeField = t.SubTypeField;
    // Validator, approvals and target script share this evaluator, so a variable registered here,
    // or later by SetOnSave, is seen by all three.
    TKorvexEVAL &e = *t.Validator->Evaluator;
    RegisterPredefinedVariables(e);
    e.RegisterVariable(QStringLiteral("ApprovalNo"), u'n', QString::number(s.ApprovalLevel));
    e.RegisterVariable(QStringLiteral("recordid"), u'n', QStringLiteral("0"));
    e.SetTraceHook([this](const QString &line) { Trace(line); });
    t.Approvals->Evaluator = &e;
    t.Approvals->SetTransId(t.TargetTransId);
    // Has to follow the creation of the store and the approvals, whose pointers the group map
    // receives.
    CreateMatch(t, tableName);
    e.OnGetAdjustedAmount = CurrentGroupMapAdjustedAmount;
    if (t.Match) {
        TMatchDoc *match = t.Match.get();
        // Keeps the adjustment entries in step when validation deletes a target row. A group map
        // without a frame counts as belonging to frame 1.
        t.Validator->MatchDocDeleteRow = [match](int frame, int row) {
            if (frame == std::max(match->MatchFrameNo, 1))
                match->DeleteRow(row);
        };
    }

    // Only a tree store needs the number of levels, and it cannot be used without one, so a
    // missing TREEDEF row stops the loading.
    if (auto *tree = dynamic_cast<TStoreTree *>(&s)) {
        TQuery *q = Query(QStringLiteral("TreeDef"));
        q->SetSQL(QStringLiteral("SELECT * FROM TREEDEF WHERE LCase(TRANSID) = :TID"));
        q->ParamByName(QStringLiteral("TID")).SetAsString(t.TargetTransId.toLower());
        q->Open();
        if (q->Eof()) {
            q->Close();
            throw EDatabaseError(QStringLiteral("No records found in Treedef"));
        }
        tree->NoOfLevels = int(q->FieldByName(QStringLiteral("NOOFLEVELS")).AsInteger());
        q->Close();
    }

    t.TargetScript = ReadTypeScript(t.TargetTransId, DatabaseName, DataModule);
}

// The target type's first group map (MATCHDEF row), at position 1.
void TProvideLink::CreateMatch(TStoreDataRec &t, const QString &tableName)
{
    TQuery q(DataModule, DatabaseName);
    q.SetSQL(QStringLiteral("Select * from MATCHDEF where LCase(transid) = :trid"));
    q.ParamByName(QStringLiteral("trid")).SetAsString(t.TargetTransId.toLower());
    q.Open();
    // Without a MATCHDEF row Match stays null; the code that posts, removes and clears tests for
    // that.
    if (q.Eof())
        return;
    const QString matchName = FieldText(q, "matchname");
    const QString matchTransId = FieldText(q, "matchtransid").trimmed();
    q.Close();
    auto m = std::make_unique<TMatchDoc>();
    m->DataModule = DataModule;
    m->DatabaseName = DatabaseName;
    m->Store = t.Store.get();
    m->TransId = t.TargetTransId;
    m->TableName = tableName;
    m->Approvals = t.Approvals.get();
    m->ReadFromStore = true;
    m->TraceHook = [this](const QString &line) { Trace(line); };
    // The match name has to be set before the match transaction. The object is handed to the
    // target only at the end, so an error raised by either call leaves the target without a
    // half-defined group map.
    m->SetMatchName(matchName);
    m->SetMatchTransId(matchTransId);
    m->Index = 1;
    m->TempId = double(GenerateRecordId(QString(), 1));
    t.Match = std::move(m);
}

void TProvideLink::ReadDetails(TStoreDataRec &t)
{
    TQuery *q = Query(QStringLiteral("PLLinkEDD") + QString::number(GenerateRecordId(QString(), 1)));
    // MapFields runs the details in this order, and the result depends on it: a detail sees the
    // target rows used and the rows skipped by those before it.
    q->SetSQL(QStringLiteral("Select * from LINKENTRYDOCDETAIL where LinkEntryDocId = :l order by ROWORDER"));
    q->ParamByName(QStringLiteral("l")).SetValue(t.LinkEntryDocId);
    q->Open();
    for (; !q->Eof(); q->Next()) {
        TLinkDetail d;
        d.TargetFieldName = FieldText(*q, "TargetFieldName").trimmed();
        d.TargetRowNo = FieldInt(*q, "TargetRowNo");
        d.SourceFieldName = FieldText(*q, "SourceFieldName").trimmed();
        d.SourceRowNo = FieldInt(*q, "SourceRowNo");
        d.FieldValue = FieldText(*q, "FieldValue");
        d.FieldIdValue = TextToFloat(FieldText(*q, "FieldIDValue"));
        d.GroupFieldName = FieldText(*q, "GroupFieldName").trimmed();
        d.MatchToId = FieldText(*q, "MatchToId").trimmed().compare(QLatin1String("t"), Qt::CaseInsensitive) == 0;
        d.ControlFieldName = FieldText(*q, "ControlFieldName").trimmed();
        t.Details.push_back(d);
    }
    delete q;
}

// Follows the links level by level, so a chained link is loaded after a target of the type it
// starts from. Each type is expanded once: with links from A to B and from B to A, the second adds
// A as a target, but A's links are not read again and the loop ends.
void TProvideLink::LoadLinkDefinitions()
{
    QList<TStoreDataRec *> generation;
    LoadLinkRows(SourceTransId, nullptr, generation);
    QStringList read{SourceTransId};
    while (!generation.isEmpty()) {
        QList<TStoreDataRec *> next;
        for (TStoreDataRec *t : std::as_const(generation)) {
            const QString type = t->TargetTransId.toLower();
            if (read.contains(type))
                continue;
            read << type;
            LoadLinkRows(type, nullptr, next);
        }
        generation = next;
    }
    // The items are gathered before any is loaded because AddMatchLinks appends to Targets, which
    // must not grow while this loop runs over it.
    QList<TMatchLinkItem> items;
    for (const auto &t : Targets)
        if (t->Match)
            items << TMatchLinkItem{t->Match->MatchTransId, t->TargetTransId, 1};
    if (!items.isEmpty())
        AddMatchLinks(items);
}

// Adds the links that start from the match transactions of group maps. Blank transactions are
// passed over, and the targets found here are not followed further. The companies are attached
// again because a new link may be the first to name a company field.
void TProvideLink::AddMatchLinks(const QList<TMatchLinkItem> &items)
{
    QList<TStoreDataRec *> added;
    for (const TMatchLinkItem &item : items)
        if (!item.MatchTransId.trimmed().isEmpty())
            LoadLinkRows(item.MatchTransId, &item, added);
    AttachCompanies();
}

// A company field may name any company of the company list: their files are attached now, outside any transaction.
void TProvideLink::AttachCompanies()
{
    bool named = false;
    for (const auto &t : Targets)
        named = named || !t->CompanyFieldName.isEmpty();
    // Nothing is attached when no link names a company field, or while a transaction is open.
    TDatabase *db = TDatabase::Find(DatabaseName);
    if (!named || !db || db->InTransaction())
        return;
    TQuery *q = Query(QStringLiteral("pl_companies"));
    q->SetSQL(QStringLiteral("Select COMPANYID from TARNSOURCE.COMPANY"));
    q->Open();
    QStringList ids;
    for (; !q->Eof(); q->Next())
        ids << q->Fields(0).AsString().trimmed().toUpper();
    q->Close();
    const QDir folder = QFileInfo(db->FilePath()).absoluteDir();
    for (const QString &id : std::as_const(ids)) {
        // Skips ids that cannot serve as a schema name, the connected company itself and companies
        // attached before, so calling this again costs little and attaches nothing twice.
        if (!SqlDialect::IsValidIdent(id) || SameName(id, m_ownCompany) || db->IsAttached(id))
            continue;
        const QString file = folder.filePath(id + QLatin1String(CompanyFileExtension));
        if (QFileInfo(file).isFile())
            db->AttachCompany(id, file);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Posting

TStoreDataRec *TProvideLink::ParentOf(const TStoreDataRec &t) const
{
    for (const auto &p : Targets)
        if (SameName(p->TargetTransId, t.SourceTransId))
            return p.get();
    return nullptr;
}

// A direct link reads the source document; a chained one reads its parent target's store, which
// therefore has to hold the parent's document at that moment. Null when no target of the source
// type is loaded; callers then pass the link over.
TStoreData *TProvideLink::SourceOf(const TStoreDataRec &t) const
{
    if (IsDirect(t))
        return SourceStore;
    TStoreDataRec *p = ParentOf(t);
    return p ? p->Store.get() : nullptr;
}

// A direct link is a right on the source document, a chained one a right on the target's own type.
// Without a manager, Refused lets the link run.
TApprovalManager *TProvideLink::RightsOf(const TStoreDataRec &t) const
{
    return IsDirect(t) ? SourceApprovals : t.Approvals.get();
}

bool TProvideLink::Refused(const TStoreDataRec &t) const
{
    TApprovalManager *m = RightsOf(t);
    return m && !m->AuthorizeOperation(QStringLiteral("l"), t.LinkEntryDocId);
}

// Runs before a posting, so that no Posted flag of an earlier run lets a chained link through, and
// again after a successful one. Unlike ClearTargets it accepts the stores' changes before emptying
// them.
void TProvideLink::ResetTargets()
{
    for (auto &t : Targets) {
        t->Posted = false;
        t->Store->AcceptChanges();
        t->Store->Clear();
        if (t->Match)
            t->Match->ClearValues();
    }
}

// After a failed run: nothing of it stays in memory.
void TProvideLink::ClearTargets()
{
    for (auto &t : Targets) {
        t->Posted = false;
        t->Store->Clear();
        if (t->Match)
            t->Match->Clear();
    }
    CurrentTarget = nullptr;
}

// The store answers for the document's own frames. For a group map's frame the id is taken from
// the first field of the row that has a save table; 0 when there is none.
double TProvideLink::GetRowRecordId(const TStoreData &s, int frame, int row) const
{
    if (frame <= 100)
        return s.GetRowRecordId(frame, row);
    for (const auto &r : s.Fields)
        if (r->FrameNo == frame && r->Row == row && !r->SaveTable.trimmed().isEmpty())
            return r->RecordId;
    return 0;
}

// Finds the record of the parent row a sub-frame row hangs on. If frame 3 is based on frame 2 and
// the row has ParentRow 4, the answer is the record id of row 4 in frame 2. Frames that are no
// sub-frames, and rows without a parent, give 0.
double TProvideLink::GetParentRowRecordId(const TStoreData &s, int frame, int row) const
{
    const int sub = int(s.SubFrames.indexOf(QString::number(frame)));
    if (sub < 0)
        return 0;
    for (const auto &r : s.Fields)
        if (r->FrameNo == frame && r->Row == row && !r->SaveTable.trimmed().isEmpty())
            return r->ParentRow > 0 ? s.GetRowRecordId(s.ParentFrames.value(sub).toInt(), r->ParentRow) : 0;
    return 0;
}

// Answers false when the posting was stopped without an error, and passes errors on; either way
// the targets are cleared. The caller's current group map comes back in every case, because
// PostTargets switches it from target to target.
bool TProvideLink::PostLinks(double sourceRecordId)
{
    Q_UNUSED(sourceRecordId);
    Trace(QStringLiteral("#savelevel#"));
    struct Level
    {
        // A destructor writes the closing trace mark so that the nesting of the trace stays
        // balanced when a target raises.
        const TProvideLink &p;
        ~Level() { p.Trace(QStringLiteral("#resetlevel#")); }
    } level{*this};
    bool posted = false;
    TMatchDoc *const groupMap = CurrentGroupMap();
    try {
        posted = PostTargets();
    } catch (...) {
        SetCurrentGroupMap(groupMap);
        ClearTargets();
        throw;
    }
    SetCurrentGroupMap(groupMap);
    if (!posted) {
        ClearTargets();
        return false;
    }
    ResetTargets();
    CurrentTarget = nullptr;
    return true;
}

// Direct links and links chained to document-level parents are posted here, one target after
// another. A link without a frame is posted once; one based on a frame is posted for each source
// row, followed by its chained links and then by the removal of targets whose source rows were
// deleted.
bool TProvideLink::PostTargets()
{
    ResetTargets();
    for (auto &owned : Targets) {
        TStoreDataRec &t = *owned;
        CurrentTarget = &t;
        if (Refused(t))
            continue;
        if (!IsDirect(t)) {
            // A chained link: here only after a document-level parent posted in this run; the chained links of
            // frame-based parents follow each of the parent's rows.
            const TStoreDataRec *parent = ParentOf(t);
            if (!parent || !parent->Posted || parent->BasedOnFrame >= 1)
                continue;
        }
        TStoreData *s = SourceOf(t);
        if (!s)
            continue;
        // Taken from the store the link reads, so for a chained link the primary record is the
        // parent target's document and not the original source.
        PrimaryRecordId = s->SavedMainRecordId;
        // The group map being worked on is the target's while it is posted.
        SetCurrentGroupMap(t.Match.get());
        if (t.BasedOnFrame <= 0) {
            Trace(QStringLiteral("# 1#Posting from ") + t.SourceTransId + QStringLiteral(" to ") + t.TargetTransId);
            SourceRowRecordId = s->SavedMainRecordId;
            m_parentRecordId = 0;
            if (!PostOne(1))
                return false;
            continue;
        }
        // Lives until the end of this target's turn, so the flag also covers the chained links and
        // the removals for deleted rows.
        FrameRowsFlag flag;
        const int rows = s->GetFrameRowCount(t.BasedOnFrame);
        for (int i = 1; i <= rows; ++i) {
            Trace(QStringLiteral("# 1#Posting from ") + t.SourceTransId + QStringLiteral(" to ") + t.TargetTransId
                  + QStringLiteral(" from row ") + QString::number(i));
            // Both ids are set again for each row because PostChainedLinks overwrites them with
            // those of the parent target.
            SourceRowRecordId = GetRowRecordId(*s, t.BasedOnFrame, i);
            m_parentRecordId = GetParentRowRecordId(*s, t.BasedOnFrame, i);
            if (!PostOne(i))
                return false;
            CurrentTarget = &t;
            PostChainedLinks();
        }
        if (!RemoveDeletedRowTargets())
            return false;
    }
    return true;
}

// A frame-based target has one store, which the next source row overwrites. Links chained to it
// must therefore run after each row, while the store still holds that row's document. Each is
// posted once, from row 1, with the parent's saved record as its source; CurrentTarget is put back
// at the end.
void TProvideLink::PostChainedLinks()
{
    TStoreDataRec *p = CurrentTarget;
    const double primary = PrimaryRecordId;
    for (auto &owned : Targets) {
        TStoreDataRec &c = *owned;
        if (&c == p || !SameName(c.SourceTransId, p->TargetTransId) || Refused(c))
            continue;
        TStoreDataRec *parent = ParentOf(c);
        if (!parent || !parent->Posted)
            continue;
        CurrentTarget = &c;
        SourceRowRecordId = parent->Store->SavedMainRecordId;
        m_parentRecordId = 0;
        PostOne(1);
        PrimaryRecordId = primary;
    }
    CurrentTarget = p;
}

// Reads a field from the source of the current target and leaves its stored value and id in
// OldSourceValue and OldSourceIdValue. These are emptied first, so a field that is not found
// leaves nothing of the previous read behind. A caller that needs the old value has to fetch it
// before the next read.
QString TProvideLink::GetSourceValue(const QString &name, int row, double &id)
{
    id = 0;
    OldSourceValue.clear();
    OldSourceIdValue = 0;
    TStoreData *s = CurrentTarget ? SourceOf(*CurrentTarget) : SourceStore;
    if (!s)
        return QString();
    const int any = s->IndexOfFieldName(name);
    // A field of a group map's frame is read at the row being posted, whatever row was asked for,
    // so PostingRow must be set before such a read.
    if (any >= 0 && s->Fields[size_t(any)]->FrameNo > 100)
        row = PostingRow;
    const int i = s->IndexOfField(name, row);
    if (i < 0)
        return QString();
    const TFieldRec &r = *s->Fields[size_t(i)];
    id = r.IdValue;
    OldSourceValue = r.OldValue;
    OldSourceIdValue = r.OldIdValue;
    return r.Value;
}

// The company of the row (row 1 when the row has none); oldValue gets its stored value.
QString TProvideLink::CompanyValue(int row, QString &oldValue)
{
    double id = 0;
    QString value = GetSourceValue(CurrentTarget->CompanyFieldName, row, id);
    // The second read also replaces OldSourceValue, so value and old value come from the same row.
    if (value.trimmed().isEmpty() && row != 1)
        value = GetSourceValue(CurrentTarget->CompanyFieldName, 1, id);
    oldValue = OldSourceValue;
    return value.trimmed();
}

// A blank control value in a row falls back to row 1, so a header field can control every row:
// with row 3 blank and row 1 "T", row 3 is on.
bool TProvideLink::ControlValue(const QString &field, int row, QString &oldValue)
{
    double id = 0;
    QString value = GetSourceValue(field, row, id);
    if (value.trimmed().isEmpty() && row != 1)
        value = GetSourceValue(field, 1, id);
    oldValue = OldSourceValue;
    return value.trimmed().compare(QLatin1String("t"), Qt::CaseInsensitive) == 0;
}

// The connected company's own id names no other company: its tables are the store's own.
void TProvideLink::SetCompany(TStoreData &store, const QString &company)
{
    const QString c = company.trimmed();
    store.SetTablePrefix(c.isEmpty() || SameName(c, m_ownCompany) ? QString() : c);
}

// Settles one source row in order: a changed company first, then the control field, then the
// posting itself. A row with nothing to post is a success; false means that a removal or the
// posting did not go through.
bool TProvideLink::PostOne(int row)
{
    TStoreDataRec &t = *CurrentTarget;
    if (!t.CompanyFieldName.isEmpty()) {
        QString old;
        const QString company = CompanyValue(row, old);
        // A stored target moves when its company changed, also from the connected company's own tables (an
        // empty old value) to another company's.
        if (!SameName(company, old) && (UpdateExisting || !old.trimmed().isEmpty())) {
            // The target is looked up and removed under the old company's tables first. Setting
            // the new company before that would leave the old document in place and create a
            // second one.
            SetCompany(*t.Store, old);
            const double parent = m_parentRecordId;
            if (!UnpostOne())
                return false;
            m_parentRecordId = parent;
        }
        SetCompany(*t.Store, company);
    }
    if (!t.ControlFieldName.isEmpty()) {
        QString old;
        // With the control off, a target exists only if the control was on when last stored. A
        // change from t to f removes the target, while f to f leaves everything alone and counts
        // as done.
        if (!ControlValue(t.ControlFieldName, row, old)) {
            if (old.trimmed().compare(QLatin1String("t"), Qt::CaseInsensitive) == 0)
                return UnpostOne();
            return true;
        }
    }
    return PostTarget(row);
}

void TProvideLink::SetOnSave(const QString &mode)
{
    CurrentTarget->Validator->Evaluator->RegisterVariable(QStringLiteral("onsave"), u'c', mode);
}

// Notes that this record went through this link, and answers whether the note is new. The lookup
// comes first so that saving a document again adds no second row. The table name cannot be bound
// as a parameter and is quoted as an identifier instead.
bool TProvideLink::WritePostedRow()
{
    TStoreDataRec &t = *CurrentTarget;
    const QString name = SqlDialect::quoteIdent(t.SourceTransId.trimmed().toUpper() + QStringLiteral("POSTED"));
    TQuery *q = Query(QStringLiteral("PostedTable"));
    q->SetSQL(QStringLiteral("Select * from ") + name + QStringLiteral(" where LINKENTRYDOCID = :l and RECORDID = :r"));
    q->ParamByName(QStringLiteral("l")).SetValue(t.LinkId());
    q->ParamByName(QStringLiteral("r")).SetValue(qint64(std::llround(SourceRowRecordId)));
    q->Open();
    const bool found = !q->Eof();
    q->Close();
    if (found)
        return false;
    q->SetSQL(QStringLiteral("Insert into ") + name + QStringLiteral(" (LINKENTRYDOCID, RECORDID) values (:l, :r)"));
    q->ParamByName(QStringLiteral("l")).SetValue(t.LinkId());
    q->ParamByName(QStringLiteral("r")).SetValue(qint64(std::llround(SourceRowRecordId)));
    q->ExecSQL();
    return true;
}

// Creates or updates the target for one source row. A stored target is loaded before the mapping,
// so that mapped values are laid over the existing document. Validation and approvals come before
// the save, the group map's records after it. An error leaves through PostLinks, which clears the
// targets.
bool TProvideLink::PostTarget(int row)
{
    TStoreDataRec &t = *CurrentTarget;
    TStoreData &store = *t.Store;
    PostingRow = row;
    store.Clear();
    if (UpdateExisting) {
        store.LoadBySource = true;
        // The source row's record id and the link id together identify the target;
        // SaveWithSourceIds receives the same pair below, which is what lets a later run find the
        // document.
        store.LoadFromSource(SourceRowRecordId, t.LinkId());
        if (!store.DataFound)
            store.Clear();
        if (t.PostedTableState == u't')
            WritePostedRow();
        if (t.Match && store.DataFound)
            t.Match->Load(store.SavedMainRecordId);
    }
    Trace(QStringLiteral("# 2#Mapping"));
    MapFields();
    SetOnSave(QStringLiteral("s"));
    Trace(QStringLiteral("#level=2#"));
    // The script runs between mapping and validation, so values it sets are still checked.
    FireTargetEvent(QStringLiteral("onpostgenmap"));
    store.SourceRecordId = SourceRowRecordId;
    if (!t.Validator->Validate()) {
        // The evaluator outlives this posting, so onsave is put back before the error is raised.
        SetOnSave(QStringLiteral("f"));
        throw EDatabaseError(t.Validator->ValidationText);
    }
    // The type is wrapped in commas so that only a whole entry matches: inv is not found in a list
    // holding ,inv2, alone.
    if (ShowSubFormTypes.contains(u',' + store.TransId.trimmed().toLower() + u','))
        ShowTargetSubForms();
    SetOnSave(QStringLiteral("f"));
    t.Approvals->Mode = 4;
    t.Approvals->ProcessSave();
    store.ParentRecordId = m_parentRecordId;
    store.SaveWithSourceIds(PrimaryRecordId, SourceRowRecordId, t.LinkId());
    SaveTargetMatch();
    // Set only once the target and its group map are saved. Links chained to this target are
    // posted only when they find it set.
    t.Posted = true;
    FireTargetEvent(QStringLiteral("aftersave"));
    return true;
}

// Runs the part of the target's script under the given label, and does nothing when the label is
// absent. The evaluator's own script pointer is swapped for the run and put back by a destructor,
// also when the script raises, since the evaluator serves validation as well.
void TProvideLink::FireTargetEvent(const QString &name)
{
    TStoreDataRec &t = *CurrentTarget;
    const QString label = QStringLiteral("{") + name.trimmed().toLower() + QStringLiteral("}");
    const qsizetype line = t.TargetScript.indexOf(label);
    if (line < 0)
        return;
    TKorvexEVAL &e = *t.Validator->Evaluator;
    struct Script
    {
        TEVAL &e;
        const QStringList *previous;
        ~Script() { e.Script = previous; }
    } restore{e, e.Script};
    e.Script = &t.TargetScript;
    Trace(QStringLiteral("#savelevel#"));
    Trace(QStringLiteral("# 1#Evaluating ") + label);
    struct Level
    {
        const TProvideLink &p;
        ~Level() { p.Trace(QStringLiteral("#resetlevel#")); }
    } level{*this};
    // The index found is the label's own line, so the run starts on the one after it.
    e.RunScript(int(line) + 1);
}

// Without a presenter, as in a run that has no window, the posting goes on with the sub-frames as
// mapped.
void TProvideLink::ShowTargetSubForms()
{
    TStoreDataRec &t = *CurrentTarget;
    if (!SubFormPresenter)
        return;
    TTargetSubForms request;
    request.Validator = t.Validator.get();
    request.Store = t.Store.get();
    request.SubFormRows = &t.SubFormRows;
    request.DocumentIsNew = !UpdateExisting;
    SubFormPresenter(request);
}

// ---------------------------------------------------------------------------------------------------------------
// Removal

bool TProvideLink::UnpostLinks(double sourceRecordId)
{
    Q_UNUSED(sourceRecordId);
    // The rights of a removal are asked in the unposting mode; the source's manager keeps its caller's action.
    struct KeepMode
    {
        TApprovalManager *m;
        int mode;
        ~KeepMode()
        {
            if (m)
                m->Mode = mode;
        }
    } keep{SourceApprovals, SourceApprovals ? SourceApprovals->Mode : 0};
    try {
        for (auto &owned : Targets) {
            TStoreDataRec &t = *owned;
            CurrentTarget = &t;
            if (TApprovalManager *m = RightsOf(t)) {
                // The mode is set before the question because the answer is wanted for a removal.
                // KeepMode restores the source's manager only.
                m->Mode = 5;
                if (!m->AuthorizeOperation(QStringLiteral("l"), t.LinkEntryDocId))
                    continue;
            }
            if (!IsDirect(t)) {
                const TStoreDataRec *parent = ParentOf(t);
                if (parent && parent->BasedOnFrame >= 1)
                    continue; // removed after each of the parent's rows
            }
            TStoreData *s = SourceOf(t);
            if (!s)
                continue;
            if (t.BasedOnFrame <= 0) {
                if (!t.CompanyFieldName.isEmpty()) {
                    QString old;
                    CompanyValue(1, old);
                    SetCompany(*t.Store, old);
                }
                // For a chained link this id comes from the parent's store, which was loaded when
                // the parent had its turn earlier in this loop.
                SourceRowRecordId = s->SavedMainRecordId;
                UnpostOne();
                continue;
            }
            const int rows = s->GetFrameRowCount(t.BasedOnFrame);
            for (int i = 1; i <= rows; ++i) {
                // Set before the company is read, since GetSourceValue uses PostingRow for fields
                // of a group map's frame.
                PostingRow = i;
                if (!t.CompanyFieldName.isEmpty()) {
                    QString old;
                    CompanyValue(i, old);
                    // CompanyValue falls back on a blank current value; here the stored value
                    // matters. A row that has a company now but had none when stored takes the old
                    // company of row 1.
                    if (old.trimmed().isEmpty())
                        CompanyValue(1, old);
                    SetCompany(*t.Store, old);
                }
                SourceRowRecordId = GetRowRecordId(*s, t.BasedOnFrame, i);
                if (!UnpostOne() || !UnpostChainedLinks())
                    return false;
            }
            if (!RemoveDeletedRowTargets())
                return false;
        }
    } catch (...) {
        ClearTargets();
        throw;
    }
    for (auto &t : Targets) {
        t->Store->AcceptChanges();
        if (t->Match)
            t->Match->ClearValues();
    }
    CurrentTarget = nullptr;
    return true;
}

// Removes the target of the current source record and link. Finding none counts as success, so
// callers need not know whether one was ever posted. The group map's entries are loaded before the
// document goes, because its records are found through the document's record id.
bool TProvideLink::UnpostOne()
{
    TStoreDataRec &t = *CurrentTarget;
    TStoreData &store = *t.Store;
    store.LoadBySource = true;
    store.LoadFromSource(SourceRowRecordId, t.LinkId());
    if (!store.DataFound) {
        store.Clear();
        return true;
    }
    if (t.Match)
        t.Match->Load(store.SavedMainRecordId);
    SetOnSave(QStringLiteral("s"));
    // Validation still runs over the document, but with field checks off and its answer unused, so
    // a stored document that no longer meets its rules does not block its own removal.
    t.Validator->ValidateFields = false;
    t.Validator->Validate();
    t.Validator->ValidateFields = true;
    SetOnSave(QStringLiteral("f"));
    t.Approvals->Mode = 5;
    t.Approvals->ProcessSave();
    if (CancelTargets)
        store.Cancel();
    else
        store.Delete();
    RemoveTargetMatch();
    FireTargetEvent(CancelTargets ? QStringLiteral("aftercancel") : QStringLiteral("afterdelete"));
    return true;
}

// Removes the targets chained to the one just removed, while the parent's store can still name the
// record they were made from. This is why callers run it after each row and not once at the end.
// CurrentTarget and the trace level are restored on both ways out.
bool TProvideLink::UnpostChainedLinks()
{
    Trace(QStringLiteral("#savelevel#"));
    TStoreDataRec *p = CurrentTarget;
    for (auto &owned : Targets) {
        TStoreDataRec &c = *owned;
        if (&c == p || !SameName(c.SourceTransId, p->TargetTransId))
            continue;
        CurrentTarget = &c;
        TStoreData *s = SourceOf(c);
        if (!s)
            continue;
        if (!c.CompanyFieldName.isEmpty()) {
            QString old;
            CompanyValue(1, old);
            SetCompany(*c.Store, old);
        }
        SourceRowRecordId = s->SavedMainRecordId;
        if (!UnpostOne()) {
            CurrentTarget = p;
            Trace(QStringLiteral("#resetlevel#"));
            return false;
        }
    }
    CurrentTarget = p;
    Trace(QStringLiteral("#resetlevel#"));
    return true;
}

bool TProvideLink::RemoveDeletedRowTargets()
{
    TStoreDataRec *t = CurrentTarget;
    TStoreData *s = SourceOf(*t);
    if (!s)
        return true;
    // The records of deleted rows keep the record ids they were stored under until the source accepts its changes.
    QList<std::pair<double, QString>> deleted;
    // A row has many fields carrying the same record id; the set reduces them to one removal. Five
    // fields with id 120 give one entry.
    QSet<qint64> seen;
    for (const auto &r : s->Fields) {
        // Deleted rows have a negative row number. Those with record id 0 were never stored, so no
        // target can exist for them.
        if (r->FrameNo != t->BasedOnFrame || r->Row >= 0 || r->RecordId == 0)
            continue;
        const qint64 key = std::llround(r->RecordId);
        if (seen.contains(key))
            continue;
        seen.insert(key);
        // The company the removed row's target was stored under.
        QString company;
        if (!t->CompanyFieldName.isEmpty()) {
            for (const auto &c : s->Fields)
                if (c->Row < 0 && std::llround(c->RecordId) == key && SameName(c->FieldName, t->CompanyFieldName))
                    company = c->OldValue;
            // A deleted row without a stored company of its own takes the stored one of row 1, as
            // in posting.
            if (company.trimmed().isEmpty())
                company = s->GetOldFieldValue(t->CompanyFieldName, 1);
        }
        deleted << std::pair{r->RecordId, company};
    }
    for (const auto &[id, company] : std::as_const(deleted)) {
        if (!t->CompanyFieldName.isEmpty())
            SetCompany(*t->Store, company);
        SourceRowRecordId = id;
        if (!UnpostOne() || !UnpostChainedLinks())
            return false;
        CurrentTarget = t;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Group maps of targets

// The rows of the group map's frame in the target (row 1 for a group map without frame).
int TProvideLink::MatchRows(const TStoreDataRec &t) const
{
    return t.Match->MatchFrameNo > 0 ? t.Store->GetFrameRowCount(t.Match->MatchFrameNo) : 1;
}

// Drops the adjustments of rows whose id changed, lets each row adjust its records to the new
// amount, and then writes them. One failing row raises and with it fails the whole posting.
// Without approvals, or without the right to the group map, nothing is written.
void TProvideLink::SaveTargetMatch()
{
    TStoreDataRec &t = *CurrentTarget;
    TMatchDoc *m = t.Match.get();
    if (!m || !m->Approvals || !m->Approvals->AuthorizeOperation(QStringLiteral("m"), m->MatchDefId))
        return;
    ResetChangedMatchRows();
    const int rows = MatchRows(t);
    for (int row = 1; row <= rows; ++row)
        if (!m->ValidateRow(row, false))
            throw EDatabaseError(QStringLiteral("Improper match details"));
    m->Save();
    m->Clear();
}

// A row whose IdField value changed drops its adjustments, once per row. Deleted rows are passed over: the mapping
// that deleted them dropped theirs already.
void TProvideLink::ResetChangedMatchRows()
{
    TStoreDataRec &t = *CurrentTarget;
    TMatchDoc *m = t.Match.get();
    if (!m)
        return;
    const int frame = std::max(m->MatchFrameNo, 1);
    QSet<QString> done;
    QList<int> changed;
    for (const auto &r : t.Store->Fields) {
        if (r->FrameNo != frame || r->Row < 0 || !SameName(r->FieldName, m->IdField) || r->Value == r->OldValue)
            continue;
        // Frame and row are padded to five digits each, so their border is clear: frame 2, row 15
        // gives ,0000200015, and cannot be confused with another pair.
        const QString key = u',' + QString::number(frame).rightJustified(5, u'0')
                            + QString::number(r->Row).rightJustified(5, u'0') + u',';
        if (done.contains(key))
            continue;
        done.insert(key);
        changed << r->Row;
    }
    // From the last row up, so that the rows still to go keep their numbers.
    std::sort(changed.begin(), changed.end(), std::greater<int>());
    for (int row : std::as_const(changed))
        m->DeleteRow(row);
}

// Marks all rows of the group map as deleted and saves, which deletes their records. Row 1 is
// deleted again and again because the rows below move up into its place.
void TProvideLink::RemoveTargetMatch()
{
    TStoreDataRec &t = *CurrentTarget;
    TMatchDoc *m = t.Match.get();
    if (!m)
        return;
    const int rows = MatchRows(t);
    for (int row = 1; row <= rows; ++row)
        m->DeleteRow(1);
    m->Save();
    m->Clear();
}

// ---------------------------------------------------------------------------------------------------------------
// Field mapping

struct TProvideLink::Group
{
    // One group of source rows. Value is a running sum for a numeric target field and the first
    // text that is not empty for others.
    QString Key, Value;
    double Id = 0;
};

// Points into the store's definition list, so the result must not outlive a change of that list.
// MapFields raises on null, while SourceFrameOfRows passes over such a detail.
const TFieldDef *TProvideLink::TargetField(const QString &name) const
{
    for (const TFieldDef &d : CurrentTarget->Store->AllDefinitions)
        if (SameName(d.Name, name))
            return &d;
    return nullptr;
}

// Leaves the result in MappedValue and MappedIdValue, which the following steps alter in place. A
// detail takes its value from a record id word, from a source field or, with no source field
// named, from its own constant. For the record id words the word itself is stored as the value.
void TProvideLink::ComputeMappedValue(const TLinkDetail &d, int sourceRow, int targetRow)
{
    MappedIdValue = 0;
    const QString word = d.SourceFieldName.toLower();
    if (word == u"primaryrecordid" || word == u"parentrecordid") {
        MappedValue = word;
    } else if (word == u"sourcerecordid") {
        MappedValue = word;
        const TStoreData &target = *CurrentTarget->Store;
        const int i = target.IndexOfField(d.TargetFieldName, targetRow);
        // A target row that is already stored keeps the source record id it was saved with; the
        // word is used only where there is no earlier value.
        if (i >= 0 && target.Fields[size_t(i)]->RecordId != 0 && !target.Fields[size_t(i)]->OldValue.isEmpty())
            MappedValue = target.Fields[size_t(i)]->OldValue;
    } else if (!d.SourceFieldName.isEmpty()) {
        MappedValue = GetSourceValue(d.SourceFieldName, sourceRow, MappedIdValue);
    } else {
        MappedValue = d.FieldValue;
        MappedIdValue = d.FieldIdValue;
    }
}

// Row 1 is used only when the control field does not exist at the row. Unlike in ControlValue, a
// field that exists but is blank counts as off. A detail without a control field passes.
bool TProvideLink::ControlPasses(const TLinkDetail &d, int row)
{
    if (d.ControlFieldName.isEmpty())
        return true;
    const TStoreData *s = SourceOf(*CurrentTarget);
    const int at = s && s->IndexOfField(d.ControlFieldName, row) >= 0 ? row : 1;
    double id = 0;
    return GetSourceValue(d.ControlFieldName, at, id).trimmed().toLower() == u"t";
}

// Fits the mapped pair to the target field. A source key shown as Bolt with id 57 becomes the
// value 57 in a numeric target. With MatchToId the text 57 turns into the id instead, and the text
// is emptied. A target that is no key loses the id.
void TProvideLink::ApplyKeyRules(const TLinkDetail &d, const TFieldDef &def, bool numeric)
{
    if (numeric && def.Type == u'n' && MappedIdValue > 0) {
        MappedValue = IdText(MappedIdValue);
        MappedIdValue = 0;
    }
    if (!def.SourceKey) {
        MappedIdValue = 0;
    } else if (d.MatchToId) {
        MappedIdValue = TextToFloat(MappedValue);
        MappedValue.clear();
    }
}

// Keeps the highest row written per frame, from which MapFields decides which loaded rows are
// surplus. The list grows as needed: with two counters, row 2 of frame 4 gives 0, 0, 0, 2. Frame
// numbers below 1 are not counted.
void TProvideLink::RaiseMappedRows(int frame, int row)
{
    QStringList &counts = CurrentTarget->MappedRowCounts;
    while (counts.size() < frame)
        counts << QStringLiteral("0");
    if (frame >= 1 && counts[frame - 1].toInt() < row)
        counts[frame - 1] = QString::number(row);
}

void TProvideLink::StoreMapped(const TFieldDef &def, int row)
{
    TStoreData &target = *CurrentTarget->Store;
    target.StoreField(def.Name, def.Type, def.SaveTableName, MappedValue, QString(), row, MappedIdValue, 0, def.FrameNo,
                      0, def.SourceKey);
    Trace(QStringLiteral("# 3#Mapped ") + def.Name + QStringLiteral(" Row = ") + QString::number(row)
          + QStringLiteral(" value = ") + MappedValue + QStringLiteral(" idvalue ") + IdText(MappedIdValue));
}

// Writes a detail with a fixed target row. Without a source row it reads the row being posted.
void TProvideLink::MapFixedRow(const TLinkDetail &d, const TFieldDef &def)
{
    const int frame = def.FrameNo;
    const int sourceRow = d.SourceRowNo != 0 ? d.SourceRowNo : PostingRow;
    int targetRow = d.TargetRowNo;
    // Closes the gaps left by rows whose control was off. If row 2 of the frame was skipped, the
    // detail for row 3 is written to row 2. This works only when details for lower rows come
    // earlier in the detail order.
    for (int r = 1; r < d.TargetRowNo; ++r)
        if (m_skippedRows.contains(QString::number(frame).rightJustified(2) + QString::number(r).rightJustified(2)))
            --targetRow;
    const bool passes = ControlPasses(d, sourceRow);
    ComputeMappedValue(d, sourceRow, targetRow);
    ApplyKeyRules(d, def, true);
    if (!passes) {
        m_skippedRows.insert(QString::number(frame).rightJustified(2) + QString::number(d.TargetRowNo).rightJustified(2));
        return;
    }
    RaiseMappedRows(frame, targetRow);
    m_targetFieldRows[def.Name.toLower()] = targetRow;
    if (def.ModeOfEntry.trimmed().compare(QLatin1String("autogenerate"), Qt::CaseInsensitive) == 0) {
        // An automatic number the target already has is kept, so updating a stored document does
        // not renumber it.
        const QString present = CurrentTarget->Store->GetFieldValue(def.Name, 1);
        if (!present.isEmpty())
            MappedValue = present;
    }
    StoreMapped(def, targetRow);
}

// Finds which source frame drives the rows of a target frame: that of the first detail for the
// frame that names a source field and no fixed row. Details of the same frame thus walk the same
// source rows, and a constant is repeated for each of them. 0 means that no such frame was found.
int TProvideLink::SourceFrameOfRows(const TFieldDef &def) const
{
    const TStoreData *s = SourceOf(*CurrentTarget);
    if (!s)
        return 0;
    for (const TLinkDetail &d : CurrentTarget->Details) {
        if (d.SourceFieldName.isEmpty() || d.TargetRowNo > 0)
            continue;
        const TFieldDef *target = TargetField(d.TargetFieldName);
        if (!target || target->FrameNo != def.FrameNo)
            continue;
        for (const TFieldDef &source : s->AllDefinitions)
            if (SameName(source.Name, d.SourceFieldName))
                return source.FrameNo;
    }
    return 0;
}

void TProvideLink::MapRows(const TLinkDetail &d, const TFieldDef &def)
{
    const int frame = SourceFrameOfRows(def);
    const TStoreData *s = SourceOf(*CurrentTarget);
    // Without a source frame of rows the mapping writes one row from the row being posted.
    const int first = frame > 0 ? 1 : PostingRow;
    const int last = frame > 0 && s ? s->GetFrameRowCount(frame) : PostingRow;
    for (int row = first; row <= last; ++row) {
        if (!ControlPasses(d, row))
            continue;
        // Each target field counts its own rows, so skipped source rows leave no gap: if row 2 of
        // three fails its control, rows 1 and 3 go to target rows 1 and 2. A further detail for
        // the same field continues below.
        const int targetRow = m_targetFieldRows.value(def.Name.toLower(), 0) + 1;
        ComputeMappedValue(d, row, targetRow);
        ApplyKeyRules(d, def, true);
        StoreMapped(def, targetRow);
        m_targetFieldRows[def.Name.toLower()] = targetRow;
        RaiseMappedRows(def.FrameNo, targetRow);
    }
}

// Writes one target row per distinct key, in the order the keys first appear. Keys A, B, A with
// amounts 10, 5 and 2.5 give two rows, 12.5 and 5. Rows whose control is off join no group.
void TProvideLink::MapGroupedRows(const TLinkDetail &d, const TFieldDef &def)
{
    const int frame = SourceFrameOfRows(def);
    const TStoreData *s = SourceOf(*CurrentTarget);
    const int first = frame > 0 ? 1 : PostingRow;
    const int last = frame > 0 && s ? s->GetFrameRowCount(frame) : PostingRow;
    QList<Group> groups;
    for (int row = first; row <= last; ++row) {
        if (!ControlPasses(d, row))
            continue;
        double keyId = 0;
        const QString key = GetSourceValue(d.GroupFieldName, row, keyId);
        qsizetype at = -1;
        for (qsizetype g = 0; g < groups.size(); ++g)
            if (groups[g].Key == key)
                at = g;
        if (at < 0) {
            groups << Group{key, def.Type == u'n' ? QStringLiteral("0") : QString(), 0};
            at = groups.size() - 1;
        }
        Group &g = groups[at];
        // Passes the row this group will get when written below: the rows already used by the
        // field plus the group's place.
        ComputeMappedValue(d, row, m_targetFieldRows.value(def.Name.toLower(), 0) + int(at) + 1);
        // False keeps the number shown instead of replacing it by a key's id, since the sum below
        // has to add amounts and not ids.
        ApplyKeyRules(d, def, false);
        if (def.Type == u'n') {
            if (!MappedValue.trimmed().isEmpty())
                g.Value = NumberText(TextToFloat(g.Value) + TextToFloat(MappedValue));
        } else if (g.Value.isEmpty()) {
            g.Value = MappedValue;
        }
        // The id is that of the last row in the group, even where the text came from an earlier
        // one.
        g.Id = MappedIdValue;
    }
    for (const Group &g : std::as_const(groups)) {
        const int targetRow = m_targetFieldRows.value(def.Name.toLower(), 0) + 1;
        MappedValue = g.Value;
        MappedIdValue = g.Id;
        StoreMapped(def, targetRow);
        m_targetFieldRows[def.Name.toLower()] = targetRow;
        RaiseMappedRows(def.FrameNo, targetRow);
    }
}

// Runs the details in order and chooses the mapping by their shape: a fixed target row first, then
// a grouping field, otherwise row by row. The counters are reset at the start because they belong
// to one target document. A detail naming an unknown target field raises.
void TProvideLink::MapFields()
{
    TStoreDataRec &t = *CurrentTarget;
    TStoreData &target = *t.Store;
    m_targetFieldRows.clear();
    m_skippedRows.clear();
    for (QString &count : t.MappedRowCounts)
        count = QStringLiteral("0");
    for (const TLinkDetail &d : t.Details) {
        const TFieldDef *def = TargetField(d.TargetFieldName);
        if (!def)
            throw EDatabaseError(QStringLiteral("Invalid field ") + d.TargetFieldName + QStringLiteral(" in link to ")
                                 + t.TargetTransId);
        if (d.TargetRowNo >= 1)
            MapFixedRow(d, *def);
        else if (!d.GroupFieldName.isEmpty())
            MapGroupedRows(d, *def);
        else
            MapRows(d, *def);
    }
    // Grid rows of a loaded target that this run mapped no longer go; sub-frames shown to the user keep theirs.
    const bool showsSubForms = ShowSubFormTypes.contains(u',' + target.TransId.trimmed().toLower() + u',');
    for (int frame = 1; frame <= t.MappedRowCounts.size(); ++frame) {
        if (CommaItem(target.AsGrids, frame).compare(QLatin1String("t"), Qt::CaseInsensitive) != 0)
            continue;
        if (showsSubForms && target.SubFrames.contains(QString::number(frame)))
            continue;
        const int mapped = t.MappedRowCounts[frame - 1].toInt();
        // Goes from the last row up so that rows still to be deleted keep their numbers: with 5
        // loaded and 3 mapped, rows 5 and 4 go. The group map's entries are deleted in the same
        // step to stay aligned with the document.
        for (int row = target.GetFrameRowCount(frame); row > mapped; --row) {
            target.DeleteRow(frame, row);
            if (t.Match && t.Match->MatchFrameNo == frame)
                t.Match->DeleteRow(row);
        }
    }
    // Comes last because parent rows are stored as row numbers, which the deletions above may
    // shift.
    SetSubFrameParentRows();
}

// Ties each sub-frame row to a row of its parent frame. The source field named sub_ plus the id
// field holds, row by row, the parent's id value. If row 2 holds P7 and P7 stands in row 3 of the
// parent frame, row 2 gets ParentRow 3.
void TProvideLink::SetSubFrameParentRows()
{
    TStoreDataRec &t = *CurrentTarget;
    TStoreData &target = *t.Store;
    const TStoreData *s = SourceOf(t);
    if (!s)
        return;
    for (const QVariantMap &sub : std::as_const(t.SubFormRows)) {
        const QString idField = sub.value(QStringLiteral("idfield")).toString().trimmed();
        const int frame = sub.value(QStringLiteral("frameno")).toInt();
        const int parentFrame = sub.value(QStringLiteral("basedonframe")).toInt();
        const QString sourceName = QStringLiteral("sub_") + idField;
        if (idField.isEmpty() || s->IndexOfFieldName(sourceName) < 0)
            continue;
        for (int row = 1; row <= target.GetFrameRowCount(frame); ++row) {
            const QString wanted = s->GetFieldValue(sourceName, row);
            // Stays 0 when no parent row has the wanted value; with duplicates the first one wins.
            // GetParentRowRecordId answers 0 for such a row.
            int parentRow = 0;
            for (int p = 1; p <= target.GetFrameRowCount(parentFrame) && parentRow == 0; ++p)
                if (target.IndexOfField(idField, p) >= 0 && target.GetFieldValue(idField, p) == wanted)
                    parentRow = p;
            for (auto &r : target.Fields)
                if (r->FrameNo == frame && r->Row == row)
                    r->ParentRow = parentRow;
        }
    }
}
