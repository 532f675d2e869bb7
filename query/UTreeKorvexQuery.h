#pragma once
// TTreeKorvexQuery, the IView engine of tree tables (option type "treequery"). One result SQL of the IView is
// its tree SQL (QUERYSQL.TreeQuery "t"): it gives the nodes of a tree table in MTREEID order with their tree
// columns. The grid shows the top level and the children of the expanded nodes; column 1 is drawn as a tree by
// TDataTreeExColl. A double click or Enter on a node with children expands or collapses it and fills the grid
// again; on a leaf it drills down as in the plain engine. Tree queries have no group headings, subtotals, balances
// or grand total.
//
// The node the grid stood on is kept per IView in "querylist.txt" in the working folder (one line per IView:
// QUERYMASTERID, record id, MTREEID, MLEVEL, primary text) and the next run opens there.
//
// SearchTablename (an optional QUERYSQL column; "Master" without it), PrimaryField and SecondaryField become
// names in the search SQL: each must be a plain identifier, else "Invalid name: " + name.
#include "query/UDataTreeEXColl.h"
#include "query/uKorvexQuery.h"

#include <QImage>

#include <memory>

class TTreeKorvexQuery : public TKorvexQuery
{
public:
    TTreeKorvexQuery();
    ~TTreeKorvexQuery() override;

    TDataTreeExColl &TreeGrid() { return *m_treeGrid; }
    TQuery *TreeDataSet = nullptr;
    QString PrimaryField, SecondaryField, SearchTable;
    TQuery *SearchDataSet = nullptr;
    int TreeColumnNo = 0;
    QImage PlusPicture, MinusPicture;
    // Called around every fill after an expand, collapse or search.
    std::function<void()> BeforeRefill, AfterRefill;

    // The node to open at.
    QString SavedTreeId, SavedText;
    int SavedLevel = 0;
    double SavedId = 0;
    bool HasSavedPosition = false;

    // "querylist.txt" in the working folder.
    static QString PositionsFile();
    // The node of the grid's current row written into the file as this IView's line.
    void SavePosition();
    // The search dialog over the whole tree table.
    void ShowTreeSearch();

    // ---- Overrides
    void SetQueryName(const QString &name) override;
    void SetGrid(ResultGrid *grid) override;
    void GridDblClick() override;
    void EvaluateRow() override;
    void BuildSQLList() override;
    void NextRecord(TQuery &dataset) override;
    bool RunQuery() override;
    void OpenResultSQLs() override;
    void FillGrid() override;
    bool handleKey(int key, Qt::KeyboardModifiers modifiers) override;
    void GridClick() override;

private:
    void loadSavedPosition();
    void openSearchDataSet();
    void refill();
    void restoreView(int addedRows, int oldRow, int oldTopRow);
    void gotoFoundNode(const QString &treeId, const QString &text, double id, int level);
    TQuery *findTreeDataSet();
    // The tree SQL's row of the definition: its QuerySQLid, 0 when the IView has none.
    qint64 treeSqlId();

    std::unique_ptr<TDataTreeExColl> m_treeGrid;
};
