#pragma once
// The data tree control: a tree table (account tree, item tree, report tree) shown as one scrolling list in tree
// order with connector lines drawn from MNSIBBLESTR, keys that jump between siblings, a search panel over a
// second data set, and marks on elements held by id. The control only reads the tree; it never writes.
//
// The tree data set returns the display (primary) column first and at least six more columns, with the id
// column (TableName + "id"), MTREEID, MLEVEL, MNSIBBLESTR, MSTATUS and MPARENT among them. Column 0 is shown,
// columns 1 to 6 hidden (a host may show column 1, the status column).
#include "accounting/UTreeSetUp.h"
#include "platform/TQuery.h"

#include <QPixmap>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>

class QLineEdit;
class QMouseEvent;
class QPushButton;
class QRadioButton;
class QStackedLayout;
class QTableView;
class TQueryTableModel;

class TDataTreeEx : public QWidget
{
    Q_OBJECT
public:
    explicit TDataTreeEx(QWidget *owner = nullptr);
    ~TDataTreeEx() override;

    // ---- published properties
    // The tree query (not owned), ordered by MTREEID and open; null raises "DataSet Not Assigned Yet", the same
    // one again does nothing.
    void SetDataSet(TQuery *dataSet);
    TQuery *DataSet() const { return m_dataSet; }
    // The search query (not owned); ignored while one is held, null raises "DataSet Not Assigned Yet".
    void SetSearchDataSet(TQuery *dataSet);
    TQuery *SearchDataSet() const { return m_searchDataSet; }
    // Ignored while a name is held.
    void SetPrimaryField(const QString &name);
    const QString &PrimaryField() const { return m_primaryField; }
    // Ignored while a name is held; every assignment that is not ignored offers the search choice "ShortId".
    void SetSecondaryField(const QString &name);
    const QString &SecondaryField() const { return m_secondaryField; }
    QString TableName;
    QString FontName;
    int Fontsize = 0;
    // Colour texts ("clRed", "$000080FF"); a text that is no colour keeps the default.
    QString GroupColor, ElementColor, SelectedElementColor, TreeColor;
    void ApplyFont();

    std::function<void(int column)> CellClick;
    std::function<void(QObject *sender, int key, Qt::KeyboardModifiers shift)> KeyDown;
    std::function<void(QMouseEvent *event)> OnGridMouseUp;
    std::function<void()> OnGridDblClick;

    // ---- public members
    QTableView *TreeGrid = nullptr;
    QString CurrentValue, CurrentParent, CurrentId;
    QStringList MarkedEntries; // "<id>,t" or "<id>,f" (f: the element may not move)
    QStringList MarkedIds;
    QPixmap MarkImage;
    const QList<TTreeSetup> *StatusCodes = nullptr; // host-owned
    QString StatusCodeField, StatusTextField;
    bool ShowStatusWithText = false;
    QString LocateValue; // primary text to return to at the next reload without an id
    QString FoundValue, FoundTreeId;
    int FoundLevel = 0;

    // The search panel: built at the first call, shown again afterwards; the search edit gets the focus.
    void ShowSearch();
    bool SearchVisible() const;
    QLineEdit *SearchEdit = nullptr;
    QRadioButton *ElementsChoice = nullptr, *GroupChoice = nullptr, *BothChoice = nullptr, *ShortIdChoice = nullptr;
    QTableView *SearchGrid = nullptr;
    QPushButton *OkButton = nullptr, *CancelButton = nullptr;

    // Reopens the data sets and returns to the row of the id, else of LocateValue, else the current row's id.
    void ReloadTree(double returnToId = 0);
    void ToggleMark();
    void ClearMarks();

    // The current row (-1 without one) and a field of a row as text.
    int CurrentRow() const;
    QString Field(int row, const QString &name) const;
    int RowCount() const;
    // Makes the row current (and visible).
    void SelectRow(int row);
    // The first MLEVEL-1 row.
    int FirstRoot() const;

    QColor TreeLineColour() const;
    QColor TextColour(int row, bool selected) const;
    QString StatusText(int row) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildSearchPanel();
    void SearchChoice(QRadioButton *choice);
    void SearchTextChange(const QString &text);
    void SearchOk();
    void SearchCancel();
    void TreeKeyDown(QKeyEvent *event, bool &swallow);
    void TreeKeyUp(QKeyEvent *event);
    void TreeCellClick(int column);
    void TakeCurrent(bool withId);
    void HideColumns();
    int SearchRow() const;
    QString SearchField(int row, const QString &name) const;
    int FindRow(const QString &field, const QString &value) const;

    QPointer<TQuery> m_dataSet, m_searchDataSet;
    QString m_primaryField, m_secondaryField;
    bool m_shortIdOffered = false;
    TQueryTableModel *m_model = nullptr, *m_searchModel = nullptr;
    QStackedLayout *m_stack = nullptr;
    QWidget *m_searchPanel = nullptr;
};
