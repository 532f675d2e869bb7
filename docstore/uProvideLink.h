#pragma once
// TProvideLink: linked documents. After a source document has been written by its store, each link of the source
// type (LINKENTRYDOC) builds a target document of another type in a store of its own, maps its fields from the
// source (LINKENTRYDOCDETAIL), validates it with the target type's own rules and saves it stamped with the source's
// record id (T1SourceId) and the link id (LATemplateId). The next save of the same source finds and updates the same
// targets by that pair; deleted source rows, switched-off control fields and a changed company remove them, and
// UnpostLinks removes all of them with their source. Targets may link further (chained links, followed generation
// by generation; a cycle ends when a link is met again).
//
// One object serves one source document type and lives as long as its owner (entry window, headless document).
// The owner sets the fields below, then SetTraceHook, SetSourceTransId, ShowSubFormTypes and gives every target
// store the owner's master-detail engine; per save it sets UpdateExisting and calls PostLinks (or UnpostLinks)
// inside its own transaction. Every failure is raised and rolls the owner's save back.
//
// A company field names the company whose tables hold the target: only a company of the company list is taken, and
// its file is attached when the source type is set up, since SQLite attaches no file inside a transaction. A save
// over two company files is atomic per file only (WAL mode): a crash between the two commits can keep a target
// without its source.
#include "docstore/uStoreData.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TApprovalManager;
class TMatchDoc;
class TValidate;

// Set while the rows of a frame-based link are being posted; the export-key generator reads it.
bool LinkFrameRowsPosting();

// A document type's script: the lines of its EXPRSET row that is no picture row, trimmed, label lines ("{...")
// lower-cased; empty without a row.
QStringList ReadTypeScript(const QString &transId, const QString &databaseName, QObject *module);
// The lines of a stored script text (CR LF, LF or CR), each trimmed, label lines ("{...") lower-cased.
QStringList ScriptLines(const QString &text);

// What a presenter of a target's sub-forms is given: the target's validator and store, its SUBFORMDEF rows of
// frame type "s", and whether the source document is new.
struct TTargetSubForms
{
    TValidate *Validator = nullptr;
    TStoreData *Store = nullptr;
    const QList<QVariantMap> *SubFormRows = nullptr;
    bool DocumentIsNew = false;
};
using TSubFormPresenter = std::function<void(const TTargetSubForms &)>;

// One group map whose transaction's links are loaded as targets of the document type owning it.
struct TMatchLinkItem
{
    QString MatchTransId;
    QString DocumentType;
    int Position = 1;           // 1-based position of the group map in its document type
};

// One mapping row of a link (LINKENTRYDOCDETAIL), read once when the link is loaded.
struct TLinkDetail
{
    QString TargetFieldName;
    int TargetRowNo = 0;
    QString SourceFieldName;
    int SourceRowNo = 0;
    QString FieldValue;
    double FieldIdValue = 0;
    QString GroupFieldName;
    bool MatchToId = false;
    QString ControlFieldName;
};

// One loaded link and the target document it builds.
struct TStoreDataRec
{
    TStoreDataRec();
    ~TStoreDataRec();

    std::unique_ptr<TStoreData> Store;
    int BasedOnFrame = 0;       // 0 or less: one target per document; n: one per row of frame n; 100 + n: group map n
    int LinkEntryDocId = 0;
    QString SourceTransId;      // lower case
    QString TargetTransId;      // as written in the link
    QString ControlFieldName;
    QString CompanyFieldName;
    QStringList MappedRowCounts; // one per target frame: the rows mapped into it in this run
    QString SubTypeField;
    std::unique_ptr<TMatchDoc> Match; // the target type's first group map, or none
    bool Posted = false;
    int ParentLinkDocid = 0;
    std::unique_ptr<TApprovalManager> Approvals;
    std::unique_ptr<TValidate> Validator;
    QStringList TargetScript;
    QChar PostedTableState = u' ';
    QList<QVariantMap> SubFormRows;
    std::vector<TLinkDetail> Details;
    int FrameCount = 0;

    // The id the target carries as LATemplateId.
    int LinkId() const { return ParentLinkDocid > 0 ? ParentLinkDocid : LinkEntryDocId; }
};

class TProvideLink
{
public:
    TProvideLink();
    ~TProvideLink();
    TProvideLink(const TProvideLink &) = delete;
    TProvideLink &operator=(const TProvideLink &) = delete;

    // ---- set by the creator before SetSourceTransId
    QObject *DataModule = nullptr;
    QString DatabaseName;
    TStoreData *SourceStore = nullptr;
    TApprovalManager *SourceApprovals = nullptr;
    QString UserName;
    std::function<void(const QString &)> StatusPanel;
    std::optional<QStringList> SelectedLinks; // link ids loaded whether selected or not
    QString ExcludedLinks;                    // link ids (separated by "," or blanks) never loaded
    QString ShowSubFormTypes;                 // "," + lower-cased showsubform + ","
    bool UpdateExisting = false;              // set before each PostLinks: the source was saved before
    bool CancelTargets = false;               // removal cancels targets instead of deleting them
    TSubFormPresenter SubFormPresenter;       // shows a target's sub-forms; none when headless

    // ---- state
    QString SourceTransId;
    std::vector<std::unique_ptr<TStoreDataRec>> Targets;
    TStoreDataRec *CurrentTarget = nullptr;
    double SourceRowRecordId = 0;
    double PrimaryRecordId = 0;
    int PostingRow = 0;
    QString MappedValue;
    double MappedIdValue = 0;
    QString OldSourceValue;
    double OldSourceIdValue = 0;

    // Loads every link of the type, generation by generation, and the links of the targets' group maps.
    void SetSourceTransId(const QString &transId);
    // Loads the links of each item's match transaction as targets of the item's document type.
    void AddMatchLinks(const QList<TMatchLinkItem> &items);
    void SetTraceHook(std::function<void(const QString &)> hook);

    // Posts every target of the saved source document; false when removing the targets of deleted rows failed.
    bool PostLinks(double sourceRecordId);
    // Removes every target of the source document (deleted, cancelled or rejected).
    bool UnpostLinks(double sourceRecordId);
    bool UnpostOne();
    bool UnpostChainedLinks();
    bool RemoveDeletedRowTargets();
    // Group-map upkeep of the current target: checked and written after its save, emptied after its removal.
    void SaveTargetMatch();
    void ResetChangedMatchRows();
    void RemoveTargetMatch();
    void ShowTargetSubForms();

    // The value (and key id) of a field of the store the current target reads from; its old value is kept in
    // OldSourceValue. A missing field answers empty text and id 0.
    QString GetSourceValue(const QString &name, int row, double &id);
    void MapFields();

    // Link ids of a text: whole numbers separated by commas or blanks.
    static QStringList LinkIdList(const QString &text);

private:
    struct Group;

    void Trace(const QString &line) const;
    TQuery *Query(const QString &name);
    void LoadLinkDefinitions();
    void LoadLinkRows(const QString &sourceType, const TMatchLinkItem *item, QList<TStoreDataRec *> &added);
    // The target's store, approvals, validator, group map and script, from its type's definition rows.
    void LoadLinkTarget(TStoreDataRec &t);
    void ReadDetails(TStoreDataRec &t);
    void CreateMatch(TStoreDataRec &t, const QString &tableName);
    int MatchRows(const TStoreDataRec &t) const;
    void AttachCompanies();
    bool Passes(int linkId, const QString &selected) const;

    bool IsDirect(const TStoreDataRec &t) const { return t.SourceTransId == SourceTransId; }
    TStoreDataRec *ParentOf(const TStoreDataRec &t) const;
    TStoreData *SourceOf(const TStoreDataRec &t) const;
    TApprovalManager *RightsOf(const TStoreDataRec &t) const;
    bool Refused(const TStoreDataRec &t) const;
    void ResetTargets();
    void ClearTargets();

    double GetRowRecordId(const TStoreData &s, int frame, int row) const;
    double GetParentRowRecordId(const TStoreData &s, int frame, int row) const;
    bool PostTargets();
    void PostChainedLinks();
    bool PostOne(int row);
    bool PostTarget(int row);
    void FireTargetEvent(const QString &name);
    void SetOnSave(const QString &mode);
    void SetCompany(TStoreData &store, const QString &company);
    QString CompanyValue(int row, QString &oldValue);
    bool ControlValue(const QString &field, int row, QString &oldValue);
    bool WritePostedRow();

    const TFieldDef *TargetField(const QString &name) const;
    void ComputeMappedValue(const TLinkDetail &d, int sourceRow, int targetRow);
    bool ControlPasses(const TLinkDetail &d, int row);
    void ApplyKeyRules(const TLinkDetail &d, const TFieldDef &def, bool numeric);
    void RaiseMappedRows(int frame, int row);
    int SourceFrameOfRows(const TFieldDef &def) const;
    void StoreMapped(const TFieldDef &def, int row);
    void MapFixedRow(const TLinkDetail &d, const TFieldDef &def);
    void MapRows(const TLinkDetail &d, const TFieldDef &def);
    void MapGroupedRows(const TLinkDetail &d, const TFieldDef &def);
    void SetSubFrameParentRows();

    std::function<void(const QString &)> m_trace;
    std::unique_ptr<QObject> m_ownModule;
    QString m_ownCompany;                   // the connected company's id
    double m_parentRecordId = 0;            // ParentRecordId of the target being posted
    QHash<QString, int> m_targetFieldRows;  // lower-cased target field: last target row written in this run
    QSet<QString> m_skippedRows;            // fixed target rows whose control failed
};
