#pragma once
// Which groups and accounts are the lines of the trial balance: the account tree (MASTER) with one mark per
// node, read together with the stored TrialBalance rows, the marking rules, and the rewrite of TrialBalance.
//
// The tree is built straight from the rows in MTREEID order (a row without a path, such as a new company's seed
// row, is no node), each node one level below the last node of the
// level above it (its depth from MLEVEL). Marks are never held by a node and one of its descendants at once.
// Every account not marked itself is written under the last marked group before it in tree order.
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

struct TAccTreeDetail
{
    double Id = 0;
    QString Name;
    QString Status;
    QString TreeId;
    QString Side;
};

struct TTBNode
{
    TAccTreeDetail Detail;
    QString Text;       // the name without its leading blanks
    int Depth = 0;      // 0 for a root
    int Parent = -1;    // index of the parent node, -1 for a root
    bool Marked = false;
};

class TTBMarking
{
public:
    explicit TTBMarking(const QString &databaseName = QStringLiteral("KorvexPDM"));

    QList<TTBNode> Nodes;   // in tree order

    // Reads the tree and the stored marks: a node with a TrialBalance row holding a name is marked when that
    // row's group is 0. A row more than one level deeper than the row before it is placed one level below that
    // row, and a trace line names it.
    void Load();
    // Every name, trimmed, sorted: the items of the search box.
    QStringList SearchNames() const;

    // Double-click on a node: a marked node is unmarked and passes its mark to its direct children; an unmarked
    // node below a marked one is refused with "Parent Marked"; any other is marked and its descendants unmarked.
    QString ToggleMark(int index);
    // Groups unmarked, accounts marked.
    void MarkAllAccounts();
    // The first node in tree order whose trimmed name begins with the text, ignoring case; -1 for none or "".
    int Search(const QString &text) const;
    // Rewrites TrialBalance from the marks in one transaction; an error rolls it back and is raised.
    void Save();

    // Test hook: runs inside the rewrite after the old rows were deleted.
    std::function<void()> AfterDelete;

    bool IsDescendant(int node, int ancestor) const;

private:
    QString m_databaseName;
};
