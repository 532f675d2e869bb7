#pragma once
// The document store of the store class "account": it saves an account document as the generic store saves any
// document and keeps the account tree MASTER in step around that save. A new account hangs under its parent group
// as the last child (path, level, ancestors, sibling digits, the parent's last child); an account whose parent
// changed moves there; the account is classified from its parent (statement side and the report status columns);
// its opening balances and the child counts roll up every ancestor. Deleting an account detaches it the same way.
//
// The ACCOUNTCLASSINFO row of the document type names the field holding the parent group's MASTERID and the field
// holding the status ("a" an account, anything else a group). Paths are 30 characters (15 levels) stepped with
// TreePath; every MPARENTk column MASTER has is written (0 from the node's level on), and a level without its
// ancestor column is refused. An account with accounts below it is not moved or deleted.
//
// The caller owns the transaction; every MASTER row is read and written by bound id.
#include "docstore/uStoreData.h"

#include <QString>
#include <QVariantMap>

#include <array>

class TStoreAccount : public TStoreData
{
public:
    TStoreAccount();
    ~TStoreAccount() override;

    // ---- from the type's ACCOUNTCLASSINFO row
    QString ParentFieldName;
    QString StatusFieldName;

    // ---- state of the last save or delete
    double ParentId = 0, OldParentId = 0, NodeId = 0;
    bool IsLedger = false;
    std::array<double, 3> Deltas{};   // mopbal, mnopbal, mlopbal: new value minus old

    // The deepest level an account may take: 15, or fewer when MASTER has fewer ancestor columns.
    int MaxLevel();

    void AppendRecord() override;
    void SetTransId(const QString &transId) override;
    void Save() override;
    void Delete(double recordId = 0) override;

private:
    struct TPlace
    {
        int Level = 0;
        QString Path;
        QString SiblingDigits;
        QList<double> Ancestors;   // MPARENT1 … MPARENTn
        QVariantMap Classes;       // the class columns from the parent
    };

    void gather(bool deleting);
    QVariantMap readRow(double id);
    void writeRow(double id, const QVariantMap &values);
    TPlace place(double parentId);
    QVariantMap classify(const QVariantMap &parent);
    void rollUp(double fromId, const std::array<double, 7> &amounts, int children);
    void detach(const QVariantMap &row, const std::array<double, 7> &amounts);
    void moveAccount(double parentId);
    QVariantMap treeColumns(const TPlace &place, double parentId) const;
    double newKey();
    int ancestorColumns();
    QString masterTable() const;

    bool m_placing = false;
    int m_ancestorColumns = -1;
};
