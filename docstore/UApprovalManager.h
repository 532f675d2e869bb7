#pragma once
// TApprovalManager: the approval levels of one document type. Before a document is written it decides which
// level and which status letter the store writes into the main row ("W" waiting, "A" approved, "R" rejected,
// "P" pending, "E" sent to a chosen level) and which approval sub-form the entry window shows; while the
// document's postings run it answers whether a linked-document ("l") or group-map ("m") operation may run at
// the document's level, and keeps the operations it granted in the document type's <TRANSID>OPERATIONS table.
//
// Mode is the action under way: 0 approve, 1 reject, 2 pending, 3 send, 4 save, 5 delete or unpost.
#include <QList>
#include <QObject>
#include <QString>

class TEVAL;
class TStoreData;

class TApprovalManager
{
public:
    TApprovalManager() = default;
    TApprovalManager(const TApprovalManager &) = delete;
    TApprovalManager &operator=(const TApprovalManager &) = delete;

    // ---- set by the creator
    TStoreData *Store = nullptr;
    QObject *DataModule = nullptr;
    QString DatabaseName;            // the store's database when empty
    TEVAL *Evaluator = nullptr;      // answers the approval condition; none: the condition never holds

    // ---- state
    QString TransId;
    bool HasLevels = false;
    int TopLevel = 0;
    QString UserCondition;           // the condition of the signed-in user's category, empty when none
    int Mode = 4;
    QString SubFormName;

    // Reads the levels, operation definitions and sub-forms of the type (trimmed; compared lower-cased).
    void SetTransId(const QString &transId);
    // Raises "Can not modify/Delete approved or Rejected document" for a stored status "A" or "R"; otherwise
    // sets the store's approval level and status and SubFormName by Mode, and reads the document's granted
    // operations.
    void ProcessSave();
    // The store's level becomes the level of the first level row of that category name (any case); an empty
    // or unknown name changes nothing.
    void SetLevelForUser(const QString &categoryName);
    // Whether the operation may run now. Approving or saving grants (and records) an operation defined at or
    // below the document's level; pending and send allow only recorded ones; reject and delete remove the
    // recorded row and allow its reversal. recorded is set true when a new row was written.
    bool AuthorizeOperation(const QString &operationType, double definitionId, bool &recorded);
    bool AuthorizeOperation(const QString &operationType, double definitionId)
    {
        bool recorded = false;
        return AuthorizeOperation(operationType, definitionId, recorded);
    }

private:
    struct Level
    {
        double approvalDefId = 0;
        int levelNo = 0;
        double condition = 0;
        double categoryId = 0;
        QString categoryName;
    };
    struct Operation
    {
        int levelNo = 0;
        QString type;
        double definitionId = 0;
    };
    struct Granted
    {
        double rowId = 0;
        QString type;
        double definitionId = 0;
    };

    QString Database() const;
    QString OperationsTable() const;
    double DocumentId() const;
    void ReadGranted();
    void WriteOperationRow(const QString &operationType, double definitionId);
    int FindGranted(const QString &operationType, double definitionId) const;

    QList<Level> m_levels;
    QList<Operation> m_operations;
    QList<std::pair<QString, QString>> m_subForms; // frametype lower-cased, name
    QList<Granted> m_granted;                      // the open document's <TRANSID>OPERATIONS rows
    double m_grantedFor = -1; // the document id m_granted was read for
};
