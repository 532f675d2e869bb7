#pragma once
// TRunUtil runs a utility: a script of the expression language stored as the EXPRSET row of the utility's name. It
// owns the evaluator that runs the script's events and gives it the host functions of the exchange: SQL on named
// work queries (firesql, sqlget, findrecord, getdelimitedstr), gettransid, packet exports and imports (dpexport,
// dpimport) and delimited-file imports (csvimport). The tool kit adds its own functions to the same evaluator. It
// also holds the headless document through which documents are re-saved and re-posted one by one.
//
// The evaluator runs functions as the plain evaluator does: an error of a host function fails its line, and the
// script stops there with the line's number in the error, which reaches the caller. Values never become SQL text:
// "{name}" in a firesql text is a bound parameter, or a literal rebuilt around one, or (where a name stands) only
// a name; ":name" parameters take the variables of their names.
#include "expr/UKorvexEVAL.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QObject;
class TDbCall;

class TRunUtil
{
public:
    // The evaluator of utility scripts: typed as the runtime's evaluator, so that the parameter controls leave
    // their values in it, but running functions as the plain evaluator does (no document library, errors fail
    // the line instead of leaving the result empty).
    class TUtilEVAL : public TKorvexEVAL
    {
    public:
        QString CallFunction(const QString &Name, const TParamArray &Args, int Reserved) override
        {
            return TEVAL::CallFunction(Name, Args, Reserved);
        }
    };

    TRunUtil(QObject *dataModule, const QString &databaseName);
    ~TRunUtil();
    TRunUtil(const TRunUtil &) = delete;
    TRunUtil &operator=(const TRunUtil &) = delete;

    // The tool kit's status line; also handed to the exchange objects and the evaluator's trace while an event runs.
    std::function<void(const QString &)> OnStatus;

    TUtilEVAL &Evaluator() { return m_eval; }
    const QString &UtilName() const { return m_utilName; }
    // The loaded lines, trimmed; lines beginning with "{" lower-cased.
    const QStringList &Script() const { return m_script; }
    QObject *DataModule() const { return m_module; }
    const QString &DatabaseName() const { return m_databaseName; }

    // A name other than the current one is kept lower-cased and its script loaded: the first EXPRSET row of that
    // UTILNAME; without one (or when it cannot be read) the script is empty.
    void SetUtilName(const QString &name);
    // Runs the block of the label "{event}" or "{event arguments}" when the script holds it; answers whether it did.
    bool FireEvent(const QString &arguments, const QString &event);
    bool FireOnExecute() { return FireEvent(QString(), QStringLiteral("OnExecute")); }

    // The headless document for re-posting: kept when its type is the transid (any case) and it posts the same
    // link maps, else made anew. With link maps, ValidateBeforeReposting says whether any of them copies a source
    // field that has no save table.
    void SetDocumentType(const QString &transId, const std::optional<QStringList> &linkMapIds = std::nullopt);
    // Loads the document (for an id above 0) and saves it in a transaction of its own; re-posts its links and
    // master postings instead for RepostDocument. A validation text or an error rolls it back and is the answer,
    // with the document's header values in LastHeaderValues; empty when it was committed.
    QString ResaveDocument(double recordId);
    QString RepostDocument(double recordId);
    TDbCall *Document() const { return m_document.get(); }

    // What the exports and imports of the last event could not do: the exports' messages (definitions left out,
    // packets not written), the delimited files an import did not find, and the number of documents the imports
    // entered in Results.txt.
    QStringList RunMessages;
    int FailedDocuments = 0;
    // Those as the run's last words: the messages, then "N documents failed: see Results.txt"; empty when none.
    QString EndOfRunText() const;

    bool ValidateBeforeReposting = true;
    QString LastValidationText;
    QString LastHeaderValues;

private:
    enum class Work { Resave, Repost };
    QString StoreDocument(double recordId, Work work);
    void Status(const QString &text) const;
    void PlugHooks();
    void FireSql(const QString &name, const QString &sql);
    // A query that firesql prepared, or null.
    class TQuery *FiredQuery(const QString &name) const;
    bool CopiesUnsavedField(const QString &linkMapId);

    QObject *m_module;
    std::unique_ptr<QObject> m_ownModule; // the queries' owner when the creator gives none
    QString m_databaseName;
    TUtilEVAL m_eval;
    QString m_utilName;
    QStringList m_script;
    QStringList m_firedQueries;           // lower case
    std::unique_ptr<TDbCall> m_document;
    std::optional<QStringList> m_linkMapIds;
};
