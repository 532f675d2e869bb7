#pragma once
// A test company with tree document types, written by hand in the shapes the designer and the table builder
// give them, and tree stores set up as their owner sets one up.
//
// The type "TR" (table TRTREE, closure table TRTREELINK): mname, mparent, mstatus, malie, amount (a sum field),
// hborder ("bs" rule), rate ("pc" rule, kept in rated), flag ("pe" rule, kept in flagd), grp and grpcond (a group
// id and its condition), bomid. The type "mast" on the template's MASTER table: mname, mparent, mstatus, malie.
#include "docstore/tests/DocTypeFixture.h"
#include "docstore/uStoreTree.h"

#include <QVariantMap>

#include <memory>
#include <ostream>

// Texts in test messages.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

class TreeFixture : public DocTypeFixture
{
public:
    TreeFixture();

    // The type "TR" with its tables; levels goes into TREEDEF.
    void InstallTreeType(int levels, bool closureTable = true);
    // The type "mast" on MASTER.
    void InstallAccountType(int levels);

    std::unique_ptr<TStoreTree> MakeTree(const QString &transId, int levels);

    // A new node saved in its own transaction, committed and accepted: its id. values: more fields of row 1.
    double AddNode(TStoreTree &tree, const QString &name, double parent, const QString &status = QStringLiteral("a"),
                   const QVariantMap &values = {});
    // The same, rolled back on failure: the message of the failure, empty when it saved.
    QString TryAddNode(TStoreTree &tree, const QString &name, double parent, const QString &status = QStringLiteral("a"),
                       const QVariantMap &values = {});
    // A stored node loaded, changed and saved again.
    void SaveExisting(TStoreTree &tree, double id, const QVariantMap &values);

    QVariantMap Node(const QString &table, double id);
    // Every row of the table in id order, for "nothing changed" checks.
    QList<QVariantMap> AllRows(const QString &table, const QString &idColumn);

    static QString Codes(const QString &path); // "0101 0102" for a path
};
