#pragma once
// TFromListEdit: the field control for values chosen from a list: "FROM LIST" fields (a value list of
// FROMLISTVALUES) and look-up fields whose list is the field's own query. An inner edit holds the text; a
// drop-down grid ("FLEFDGSearchGrid") shows the search query's rows, follows the typed text and is walked with
// the arrow keys; the "+/-" button opens the value-list editor. While open, the list is a child of the window
// (not a popup, which would take the focus), so it can overlap the neighbouring controls.
#include "entry/FieldControl.h"

#include <QColor>
#include <QPointer>
#include <QTableView>
#include <QWidget>

class QToolButton;
class TAutoFill;
class TQueryTableModel;

class TFromListEdit : public QWidget, public TFieldControl
{
    Q_OBJECT
public:
    explicit TFromListEdit(QWidget *parent = nullptr);
    ~TFromListEdit() override;

    TFilteredLineEdit *InnerEdit = nullptr;
    QPointer<QTableView> DropGrid;
    QToolButton *ListButton = nullptr;

    QColor Color() const;
    void SetColor(const QColor &colour);
    TQuery *SearchQuery() const { return m_query; }
    void SetSearchQuery(TQuery *query);         // not owned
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
    // The value list's field name and document id; refused while a search query is bound.
    QString FieldName() const { return m_fieldName; }
    void SetFieldName(const QString &name);
    QString TransType() const { return m_transType; }
    void SetTransType(const QString &transType);
    QString DatabaseName;

    QChar DataType = u'C';
    int DWidth = 0;
    int Decimal = 0;
    double SelectedId() const { return m_selectedId; }
    void SetSelectedId(double id);
    int DisplayColumn = 1;
    bool PrefillSingleRow = false;
    bool ShowListButton() const { return m_showListButton; }
    void SetShowListButton(bool on);
    bool ListPrepared = false;
    TAutoFill *AutoFillList = nullptr;          // the screen's, not owned
    int DropLeft = 0, DropTop = 0, DropWidth = 0, DropHeight = 0;
    int ListWidth() const { return m_listWidth; }
    int ListHeight() const { return m_listHeight; }
    void SetListWidth(int pixels);
    void SetListHeight(int pixels);
    bool AllowAdd = true, AllowEdit = true, AllowDelete = true;
    int Tag = 0;

    std::function<void(TFromListEdit *)> OnSetFieldNames;
    std::function<void(TFromListEdit *)> OnSetFieldsWidth;
    std::function<void(TFromListEdit *)> OnSetFieldsDisplay;
    std::function<void(TFromListEdit *)> OnSelect;

    void HideList();
    bool ListVisible() const { return DropGrid && DropGrid->isVisible(); }
    void EditEnter();
    void EditExit();
    void RunDoEnter() { EditEnter(); }
    void RunDoExitUnchecked();
    // The "Refresh" item of the frame's menu: the list's query run again, on the row it stood on.
    void RefreshList();
    // The "+/-" button.
    void ShowValueList();

protected:
    virtual void DoSetFieldNames();
    virtual void DoSetFieldsWidth();
    virtual void DoSetFieldsDisplay();
    virtual void DoSelect();

    QWidget *FieldWidget() override { return this; }
    bool FieldReadOnly() const override { return ReadOnly(); }
    void RunExit() override { EditExit(); }
    QString FieldText() const override { return Text(); }
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    bool KeyDown(QKeyEvent *event);
    bool KeyPress(QKeyEvent *event);
    void KeyUp(QKeyEvent *event);
    bool AcceptsChar(QChar c, const QString &text, int caret, QString *reason) const;
    void TakePaste(const QString &pasted);
    void DoubleClick();
    void TextChanged();
    void PushValue();
    void CheckSelection();
    // The fields filled from the chosen row get its values; with clear they are emptied instead.
    void AutoFill(bool withEmptiness, bool clear = false);
    // A typed text the list does not hold: the message (once a cycle), the text kept to be corrected, no row
    // chosen, the fields it fills emptied and the focus held on the field.
    void RefuseSelection();
    void PrepareList();
    void ApplyButtonLayout();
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

    QPointer<TQuery> m_query;   // not owned; may go before the control
    TQueryTableModel *m_model = nullptr;
    int m_scrollableRows = 6;
    bool m_singleBorder = true;
    bool m_ctrl3D = true;
    QString m_fieldName;
    QString m_transType;
    double m_selectedId = 0;
    // The text typed last matched no row of the list: the list has no current row to take.
    bool m_typedUnlisted = false;
    bool m_showListButton = false;
    int m_listWidth = 0;
    int m_listHeight = 0;
};
