#pragma once
// TDataTreeExColl turns column 1 of a result grid into a collapsible tree over a tree table (the account tree
// MASTER and the other tables the tree store keeps: MTREEID, MLEVEL, MNSIBBLESTR, MNOOFCHILD, MPARENT, MSTATUS and
// the id column <table>ID). It keeps the set of expanded nodes, tells the tree query's row loop which records are
// visible, works out what a tree cell shows (the lines, the plus or minus picture, the text's place, colour and
// weight; the grid's view paints it), moves along the tree with Home and End, and answers the search dialog over
// the whole tree table.
//
// A node is found by its primary text through an index of the tree data set built once per open of the set (the
// first node of a text wins); the row loop asks a hash set of the expanded ids, so neither looks at more than one
// row per question.
#include "query/ResultGrid.h"
#include <QColor>
#include <QHash>
#include <QImage>
#include <QLine>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class TQuery;

// One node of the tree data set.
struct TTreeNode
{
    QString TreeId;          // MTREEID
    int Level = 0;           // MLEVEL
    double Id = 0;           // <table>ID
    QString Siblings;        // MNSIBBLESTR
    int Children = 0;        // MNOOFCHILD
    QString Primary;         // the primary field's text
};

// What a tree cell shows, in the cell's own coordinates (the cell's top-left corner is 0, 0).
struct TTreeCellDrawing
{
    bool Drawn = false;                    // false: no node has the cell's text; the cell keeps its ordinary drawing
    QList<QLine> Lines;
    QColor Pen = QColor(255, 128, 64);     // the tree lines (BGR 4227327)
    enum class Picture { None, Plus, Minus } Sign = Picture::None;
    QPoint PictureAt;                      // top-left corner of the picture
    QPoint TextAt;                         // top-left corner of the text
    QString Text;
    QColor TextColour = Qt::black;
    bool Bold = false;
};

class TDataTreeExColl
{
public:
    TDataTreeExColl();
    ~TDataTreeExColl();

    // ---- Set by the owner
    // A different data set starts with no expanded node. Null raises "DataSet Not Assigned Yet".
    void SetTreeDataSet(TQuery *dataset);
    TQuery *TreeDataSet() const { return m_tree; }
    // The search data set, put on its first record. Null raises "DataSet Not Assigned Yet".
    void SetSearchDataSet(TQuery *dataset);
    TQuery *SearchDataSet() const { return m_search; }
    void SetGrid(ResultGrid *grid) { m_grid = grid; }
    ResultGrid *Grid() const { return m_grid; }
    // Both keep the first value they were given.
    void SetPrimaryField(const QString &field);
    void SetSecondaryField(const QString &field);
    const QString &PrimaryField() const { return m_primary; }
    const QString &SecondaryField() const { return m_secondary; }
    QString SearchTable;
    QImage PlusPicture, MinusPicture;
    int LevelCol = -1, SiblingCol = -1;     // grid columns of MLEVEL and MNSIBBLESTR
    int CurrentRow = 0;                     // the grid row of the last double click
    QString ClickedText;                    // its cell text
    // The search dialog picked a node: its MTREEID, primary text, id and level.
    std::function<void(const QString &treeId, const QString &text, double id, int level)> OnNodeFound;
    // Asked for the tree data set when a cell is drawn without one.
    std::function<TQuery *()> OnNeedTreeDataSet;
    // Shows the search dialog (the window side builds it on first use).
    std::function<void()> OnShowSearch;

    // The tree data set was opened again: the node index is built anew at its next use.
    void DataSetReopened() { m_indexBuilt = false; }

    // ---- The current record of the tree data set
    // "Primary Field may not be set!" without a primary field.
    QString PrimaryText() const;
    QString NodeTreeId() const;
    int NodeLevel() const;
    double NodeId() const;
    int ChildCount() const;

    // ---- Expanded nodes: one entry per node, MTREEID + "," + MLEVEL + U+00C0 + id
    const QStringList &ExpandedNodes() const { return m_expanded; }
    bool IsExpanded(const QString &treeId) const { return m_expandedPaths.contains(treeId); }
    // Expands or collapses the first node whose primary text is ClickedText; collapsing forgets its expanded
    // descendants. Answers the node (null when no node has the text).
    const TTreeNode *ToggleNode();
    // The expanded set becomes the node and every one of its ancestors.
    void ExpandPath(const QString &path, int level, double id);
    // The id of the element or group of that MTREEID in the search data set; 0 when none.
    double IdOfTreeId(const QString &path);
    // Moves the tree data set to its next visible record: a top-level node or a child of an expanded node.
    void NextVisibleRecord(TQuery &dataset);
    // The first node of the text (null when none).
    const TTreeNode *FindNode(const QString &text);

    // ---- The grid
    // Selects column 1 of the first grid row whose column 1 holds the text (the first data row for an empty text).
    void SelectRowByText(const QString &text);
    // Column 1 of a data row: what it shows in a cell of that size. "Tree DataSet is not assigned!!" when there
    // is no tree data set and the owner gives none.
    TTreeCellDrawing DrawTreeCell(int col, int row, const QSize &cell);
    // Home: to the parent or the previous sibling; End: to the first shown child or the next sibling.
    void NavigateKey(int key);

    // ---- The search
    enum class SearchBy { Elements, Group, Both, ShortId };
    SearchBy Searching() const { return m_searchBy; }
    // Elements, Group and Both filter the search data set by MSTATUS; ShortId keeps the filter and searches the
    // secondary field.
    void SetSearchBy(SearchBy by);
    // The field the search dialog shows and searches.
    QString SearchedField() const;
    // The first record whose searched field starts with the text, any case; none found leaves the position.
    bool LocateText(const QString &text);
    // The current search record is the picked node: OnNodeFound, then its grid row selected.
    void PickSearchRecord();
    void ShowSearch();

private:
    void buildIndex();
    void addEntry(const QString &treeId, int level, double id);
    void rebuildSets();
    int gridLevel(int row) const;
    // The first row from row in that direction with the level, stopping at a row without one; -1 when none.
    int sameLevelRow(int row, int step, int level) const;
    void select(int row);
    QString field(const TQuery &q, const QString &name) const;

    ResultGridRef m_grid;   // the tree query's grid, not owned
    TQuery *m_tree = nullptr;
    TQuery *m_search = nullptr;
    QString m_primary, m_secondary;
    QStringList m_expanded;
    QSet<double> m_expandedIds;
    QSet<QString> m_expandedPaths;
    SearchBy m_searchBy = SearchBy::Both;

    // The index of the tree data set.
    bool m_indexBuilt = false;
    std::vector<TTreeNode> m_nodes;
    QHash<QString, int> m_byText;          // primary text -> first node
    // Field positions in the tree data set, resolved when the index is built.
    int m_parentField = -1, m_levelField = -1;
};
