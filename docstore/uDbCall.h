#pragma once
// TDbCall: a document without a window. Given a document type it builds the chain of engines an entry window
// builds (evaluator, store, validation, pictures, stock valuation) and lets its caller load a stored document,
// fill and validate one, save it with all its postings, re-post it and fire the type's script events. A failed
// validation is answered as text (ValidationText, HeaderText), never raised.
//
// The caller owns the transaction: it starts it before SaveDocument, StoreDocument, RepostLinks or
// PostLinksAndMasters, commits when the call returns with ValidationText empty, rolls back otherwise or when the
// call raises, and calls ResetDocument before the next document. StoreDocument is the save order of the whole
// system; after it the store is empty and keeps no record id of the saved document.
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TApprovalManager;
class TImageDB;
class TMDMap;
class TProvideLink;
class TKorvexEVAL;
class TMatchDoc;
class TStoreData;
class TValidate;
class TValueStock;

// One group map of the type: its MATCHDEF matchname and its matcher.
struct TMatchRec
{
    QString MatchName;
    std::unique_ptr<TMatchDoc> Matcher;
};

class TDbCall
{
public:
    TDbCall();
    ~TDbCall();
    TDbCall(const TDbCall &) = delete;
    TDbCall &operator=(const TDbCall &) = delete;

    // ---- set by the caller before SetTransId
    QObject *DataModule = nullptr;          // owner of the named queries; the object's own module when unset
    QString DatabaseName;
    QString OptionName;
    std::optional<QStringList> LinkIds;     // only these link definitions are posted, when set
    QString LinkIdText;                     // takes precedence over LinkIds when not empty
    std::function<void(const QString &line)> TraceHook;

    // ---- built by SetTransId
    QString TransId;
    std::unique_ptr<TStoreData> Store;
    std::unique_ptr<TKorvexEVAL> Evaluator;
    std::unique_ptr<TValidate> Validator;
    std::unique_ptr<TMDMap> MDMap;         // the master rows of the document
    std::unique_ptr<TApprovalManager> Approvals; // levels and operation rights; its Mode is the action
    std::unique_ptr<TProvideLink> LinkPoster;   // the linked documents; their master rows gather in MDMap
    std::unique_ptr<TImageDB> Pictures;     // no picture controls: every operation does nothing
    std::unique_ptr<TValueStock> StockValuation;
    std::vector<TMatchRec> Matches;         // one per group map of the type, in MATCHDEF order
    QStringList ExpressionSet;              // trimmed lines; label lines ("{...") lower-cased
    QString FrameNames;
    QString ValidationText;
    QString HeaderText;

    // Nothing for an empty or the same transid; else builds the pipeline of that type. Raises
    // "TStruct <transid> not found" without a type row and "Store class <class> is not supported" for a store
    // class without a store; nothing is built then.
    void SetTransId(const QString &transId);
    void LoadRecord(double recordId);
    void SaveDocument();
    void RepostLinks();
    void StoreDocument();
    void PostLinksAndMasters();
    void ResetDocument();
    void FireEvent(const QString &argument, const QString &name);
    // Whether the main table holds a row whose column equals the document's row-1 value of the field. The field
    // must be a field of the type saved in the main table; the value is bound.
    bool ValueExists(const QString &name);
    void ListHeaderValues();

private:
    class LevelGuard;

    void BuildPipeline(const QString &transId);
    void Validate(const QString &mode, bool save);
    // Validates for saving; an invalid document gets its header text and is reset.
    bool ValidateForSave();
    void Trace(const QString &line);
    void FreePipeline();
    // Posts the linked documents of the saved or loaded document, or removes them on a rejection.
    void PostOrRemoveLinks(bool updateExisting);
    // Checks and writes the group maps the document's level allows ("Improper match details" for a row whose
    // records cannot follow it); RemoveMatches deletes their records instead (reject).
    void SaveMatches();
    void RemoveMatches();
    // Runs the work on every matcher whose group map the document's level allows (operation "m"), with the rows
    // of its frame (1 without a frame), as the group map being worked on.
    void ForEachAllowedMatcher(const std::function<void(TMatchDoc &, int rows)> &work);

    std::unique_ptr<QObject> m_ownModule;
    int m_traceDepth = 0;                   // open "#savelevel#" lines of the pipeline's engines
};
