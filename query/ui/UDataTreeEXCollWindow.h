#pragma once
// The search dialog of a tree query: a stay-on-top window over the result window with a text box, the "Search By"
// choice (Elements, Group, Both and, with a secondary field, ShortId) and a grid over the whole tree table that
// shows the searched column. Typing finds the first node whose text starts with it; Enter, "Ok" or a double click
// picks the node, and the result window opens the tree at it.
#include <QDialog>

class QLineEdit;
class QRadioButton;
class QTableView;
class TDataTreeExColl;
class TQueryTableModel;

class TfrmTreeSearch : public QDialog
{
    Q_OBJECT
public:
    TfrmTreeSearch(TDataTreeExColl &tree, QWidget *owner);

    // Clears the text, searches both kinds in the primary column and focuses the text box.
    void ShowSearch();
    QLineEdit *SearchText() const { return m_text; }
    QTableView *SearchGrid() const { return m_grid; }

signals:
    // A node was picked and the tree opened at it.
    void Picked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void searchBy(int by);
    void showColumn();
    void showCurrent();        // the grid's selection follows the search data set
    void takeGridRow();        // the search data set follows the grid; its primary text into the text box
    void pick();

    TDataTreeExColl &m_tree;
    QLineEdit *m_text = nullptr;
    QRadioButton *m_by[4] = {};
    QTableView *m_grid = nullptr;
    TQueryTableModel *m_model = nullptr;
};
