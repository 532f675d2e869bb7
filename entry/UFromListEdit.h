#pragma once
// TFromListEdit: the field control for values chosen from a list: "FROM LIST" fields (a value list of
// FROMLISTVALUES) and look-up fields whose list is the field's own query. The picker base holds the inner edit
// and the drop-down grid of the search query's rows; this adds the field cycle, the value list, the fields the
// chosen row fills, and the "+/-" button that opens the value-list editor.
#include "entry/FieldControl.h"
#include "platform/ui/ListPicker.h"

class QToolButton;
class TAutoFill;

class TFromListEdit : public TListPicker, public TFieldControl
{
    Q_OBJECT
public:
    explicit TFromListEdit(QWidget *parent = nullptr);

    QToolButton *ListButton = nullptr;

    void SetSearchQuery(TQuery *query) override;   // not owned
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
    bool PrefillSingleRow = false;
    bool ShowListButton() const { return m_showListButton; }
    void SetShowListButton(bool on);
    TAutoFill *AutoFillList = nullptr;          // the screen's, not owned
    bool AllowAdd = true, AllowEdit = true, AllowDelete = true;
    int Tag = 0;

    std::function<void(TFromListEdit *)> OnSetFieldNames;
    std::function<void(TFromListEdit *)> OnSetFieldsWidth;
    std::function<void(TFromListEdit *)> OnSetFieldsDisplay;
    std::function<void(TFromListEdit *)> OnSelect;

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
    void DoSelect() override;
    void PrepareColumns() override;
    bool PassesFrameKey() const override { return bool(OnFrameKey); }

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
    void TextChanged();
    void PushValue();
    void CheckSelection();
    // The fields filled from the chosen row get its values; with clear they are emptied instead.
    void AutoFill(bool withEmptiness, bool clear = false);
    // A typed text the list does not hold: the message (once a cycle), the text kept to be corrected, no row
    // chosen, the fields it fills emptied and the focus held on the field.
    void RefuseSelection();
    void ApplyButtonLayout();

    QString m_fieldName;
    QString m_transType;
    double m_selectedId = 0;
    bool m_showListButton = false;
};
