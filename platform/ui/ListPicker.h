#pragma once
// TListPicker: a one-line edit with a drop-down list of a query's rows ("FLEFDGSearchGrid"): the list shows the
// search query (not owned) with its first column, an id, hidden while the display column is the second; it is
// walked with the arrow and page keys, follows the typed text and gives the clicked row's text to the edit. While
// open, the list is a child of the window (not a popup, which would take the focus), so it can overlap the
// neighbouring controls; it is placed under the edit, or above it where the window ends. A window uses it as it
// is (OnLeave); the field control of "FROM LIST" and look-up fields builds on it with its field cycle.
#include "platform/TQuery.h"
#include "platform/ui/FilteredLineEdit.h"

#include <QColor>
#include <QPointer>
#include <QTableView>
#include <QWidget>

#include <functional>

class TQueryTableModel;

class TListPicker : public QWidget
{
    Q_OBJECT
public:
    explicit TListPicker(QWidget *parent = nullptr);
    ~TListPicker() override;

    TFilteredLineEdit *InnerEdit = nullptr;
    QPointer<QTableView> DropGrid;

    QColor Color() const;
    void SetColor(const QColor &colour);
    TQuery *SearchQuery() const { return m_query; }
    int ScrollableRows() const { return m_scrollableRows; }
    void SetScrollableRows(int rows);
    QString Text() const;
    void SetText(const QString &text);
    bool SingleBorder() const { return m_singleBorder; }
    void SetBorderStyle(bool single);
    bool Ctrl3D() const { return m_ctrl3D; }
    void SetCtrl3D(bool on) { m_ctrl3D = on; }
    bool ReadOnly() const;
    void SetReadOnly(bool on);
    // The query column the edit shows: 1 after an id column, 0 when the first column is no number.
    int DisplayColumn = 1;
    // The list's place and size in the window when set (0 keeps the place under the edit and the list's size).
    int DropLeft = 0, DropTop = 0, DropWidth = 0, DropHeight = 0;
    int ListWidth() const { return m_listWidth; }
    int ListHeight() const { return m_listHeight; }
    void SetListWidth(int pixels);
    void SetListHeight(int pixels);

    // Binds the search query (not owned; none unbinds) and takes its rows.
    virtual void SetSearchQuery(TQuery *query);
    bool ListPrepared = false;

    void HideList();
    bool ListVisible() const { return DropGrid && DropGrid->isVisible(); }

    // The person left the picker (by the keyboard or the mouse, not to a popup or another window) with the text of
    // one of the list's rows, or none. A typed text that begins no row is refused: "Invalid selection in field "
    // and the picker's name, once for the text, and the focus stays; left again unchanged, it is let go.
    std::function<void()> OnLeave;

protected:
    // A row of the list was chosen by a double click or Enter.
    virtual void DoSelect() {}
    // The list's columns are set before its rows are first shown.
    virtual void PrepareColumns() {}
    // Ctrl+Tab goes to the window's frame keys instead of opening the list.
    virtual bool PassesFrameKey() const { return false; }
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The edit fills the picker.
    void resizeEvent(QResizeEvent *event) override;

    // Takes the query's rows for the list once a cycle.
    void PrepareList();
    // The list's part of a key pressed in the edit: the list opens (or closes for keys that hide it), the arrow and
    // page keys walk it, Escape closes it, Enter takes its row. True when the key was used up.
    bool ListKeyDown(QKeyEvent *event);
    // The list's part of a key released in the edit: the list follows the typed text.
    void ListKeyUp(int key);
    // A double click in the edit opens or closes the list.
    void DoubleClick();

    bool HasRows() const;
    bool Column0IsFloat() const;
    bool Column0IsNumber() const;
    QString DisplayFieldName() const;
    QString CurrentDisplay() const;
    void MoveGridToWindow();
    void GiveListBack();
    void PositionList();
    void ShowListPlaced();
    void SyncGrid();
    void HideIdColumn();
    void TakeGridRow(int row);
    // Moves the query a row (Up, Down) or a list's height (PageUp, PageDown) and shows the row's text.
    void WalkList(int key);
    // The list's current row follows the typed text: the first row that begins with it, or none.
    void FollowTyping();

    QPointer<TQuery> m_query;   // not owned; may go before the control
    TQueryTableModel *m_model = nullptr;
    int m_scrollableRows = 6;
    bool m_singleBorder = true;
    bool m_ctrl3D = true;
    // The text typed last matched no row of the list: the list has no current row to take.
    bool m_typedUnlisted = false;
    int m_listWidth = 0;
    int m_listHeight = 0;

private:
    void Enter();
    void Leave();
    // The typed text names a row of the list (or is empty); a row the open list shows is taken for it.
    bool CheckChoice();
    void GiveFocusBack();

    // The standalone cycle: the text entered with, the refusals of the text, and the focus it is in.
    QString m_enterText;
    int m_refusals = 0;
    bool m_focused = false;
    bool m_away = false;            // left to another window: its return is no new entry
    bool m_focusReturned = false;   // a refusal gave the focus back: no new entry
};
