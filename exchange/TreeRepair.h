#pragma once
// The tree repair ("fixtree"): rebuilds the tree columns of a tree document's main table from the rows' levels and
// direct parents. In MTREEID order it renumbers the paths (30 characters, two per level), rewrites the sibling marks
// and the ancestor columns MPARENT1..n, rebuilds the closure table <TRANSID>TREELINK when there is one, recomputes
// the groups' totals of the update-parents fields from their leaves, and the groups' descendant counts and last
// direct children. A table with a BOMID column holds one tree per bill of material: each bill is renumbered from its
// own root.
//
// The whole repair is one transaction: a level above TREEDEF's nooflevels, a row more than one level deeper than the
// row before it, or any database error leaves every row as it was. A group is a row whose MSTATUS is not "a". A row
// without a path (the seed row of a new company's account master) is no node and is left as it is.
#include <QString>

#include <functional>

class TTreeRepair
{
public:
    explicit TTreeRepair(const QString &databaseName);

    // Progress texts of the run.
    std::function<void(const QString &)> OnStatus;

    // Repairs the tree of the document type (transid compared without regard to case).
    void Run(const QString &transId);

    // Length of the paths the repair writes: two characters for each of 15 levels.
    static constexpr int PathLevels = 15;

private:
    void Status(const QString &text) const;
    QString m_databaseName;
};
