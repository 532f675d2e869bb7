#pragma once
// What the field controls of an entry screen share: the fields and hooks the screen builder sets, the field
// message shown once per field cycle, the evaluator steps of enter and exit, and the typing filter that a paste
// goes through as a whole. TKorvexEdit, TKorvexMemo and TFromListEdit derive from TFieldControl beside their Qt
// widget class.
#include "platform/TQuery.h"
#include "platform/ui/FilteredLineEdit.h"

#include <QChar>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QString>

#include <functional>

// A key's text that types a character: none of the control characters below a blank, nor Delete.
inline bool IsTypedChar(const QString &text)
{
    return !text.isEmpty() && text.at(0).unicode() >= 0x20 && text.at(0).unicode() != 0x7f;
}

// The frame key a released key is: 1 the next frame (Ctrl+Tab), 0 the one before (Ctrl+Shift+Tab), -1 none.
inline int FrameKeyDirection(const QKeyEvent *event)
{
    if (!(event->modifiers() & Qt::ControlModifier))
        return -1;
    const int key = event->key();
    if (key == Qt::Key_Backtab || (key == Qt::Key_Tab && (event->modifiers() & Qt::ShiftModifier)))
        return 0;
    return key == Qt::Key_Tab ? 1 : -1;
}

class QMenu;
class QObject;
class QWidget;
class TKorvexEVAL;

using TFieldEnterHook = std::function<void(const QString &FieldName)>;
using TFireEventHook = std::function<void(const QString &FieldName, const QString &EventName)>;
using TAfterExitHook = std::function<void(QWidget *Control, int &MessageCount)>;
using TValueChangeHook = std::function<void(QObject *Sender, const QString &FieldName, int Row, int Col)>;
using TBindQueryHook = std::function<void(TQuery *Query, const QString &FieldName, int Row)>;
using TFrameKeyHook = std::function<void(int Direction, int FrameNo)>;
using TCanEditHook = std::function<bool(int FrameNo)>;

// Menu items of the frame's popup that a field control shows and binds: "Calculate" (0) and "Refresh" (1).
void ShowPopupItems(QMenu *menu, bool calculate, bool refresh);
void BindPopupItem(QMenu *menu, int index, QObject *receiver, const std::function<void()> &action);

// The message of a paste that cannot be taken whole.
inline const QString PasteRefusedMessage = QStringLiteral("Pasted text cannot be entered in this field");

class TFieldControl
{
public:
    virtual ~TFieldControl() = default;

    // Set by the screen builder
    int FrameNo = 0;
    QString FieldCaption;
    QString Expression;
    qint64 ExprId = 0;              // the REPEXPR id of Expression; 0 when none
    QString ValidateExpr;
    QString ModeOfEntry;            // trimmed and upper-cased by the builder
    bool CanBeEmpty = true;
    bool SetCarry = false;
    bool Validation = true;
    bool Suggestive = false;
    bool OnlyPositive = false;
    bool AllowEntry = true;
    TKorvexEVAL *Parser = nullptr;  // the screen's evaluator, not owned
    QWidget *OwnerForm = nullptr;   // the entry window
    QMenu *PopupMenu = nullptr;     // the frame's menu: "Calculate", "Refresh"; not owned

    // State of the field cycle
    QString EnterText;
    int MessageCount = 0;
    bool FocusReturned = false;

    TFieldEnterHook OnFieldEnter;
    TFireEventHook OnFireEvent;
    TAfterExitHook OnAfterExit;
    TValueChangeHook OnValueChange;
    TBindQueryHook OnBindQuery;
    TFrameKeyHook OnFrameKey;
    TCanEditHook OnCanEdit;

    // Caption, " [", the field name, "] : " and the message, shown for the first message of a cycle only. A
    // message beginning with "_" is shown without it and leaves the focus where it is; any other gives the focus
    // back to the field.
    void ShowFieldMessage(const QString &message);

    // Finishes the edit in progress as leaving the field does, the focus staying where it is: the checks, the
    // value change and "onexit" run. False when a check refused the value; its message was shown and the field
    // keeps the focus. A field that has not the focus, or whose exit is already running, answers true.
    bool FinishEdit();

protected:
    virtual QWidget *FieldWidget() = 0;
    virtual bool FieldReadOnly() const = 0;
    // The control's exit processing and its text, for FinishEdit.
    virtual void RunExit() = 0;
    virtual QString FieldText() const = 0;
    QString ControlName();
    bool CanEditFrame() const { return !OnCanEdit || OnCanEdit(FrameNo); }
    bool EntryAllowed() const { return AllowEntry && CanEditFrame(); }
    // The focus goes back to the field when it is visible and may be edited.
    void ReturnFocus();
    // The variables of the entered field: "ActiveFrame", "ActiveRow", "activefield".
    void RegisterActiveField();
    void FireEvent(const QString &eventName);
    // Whether the entry window's active control sits on a tree control: exits then do nothing.
    static bool ActiveControlOnTree();
    // Evaluates the validation expression with its trace lines; answers true for "t", else shows the message
    // ("Invalid input" for "f", the answer itself otherwise).
    bool RunValidateExpr(const QString &traceLine);
    // Evaluates the expression; the result text, or no value when the evaluation failed.
    bool EvaluateExpression(QString &result);
    // A refused key: the beep and the reason as a tool tip at the control, never a box.
    void RefuseKey(const QString &reason);
    // The message of a refused paste, in the field message's form; it does not count in the cycle.
    void RefusePaste();
    // Enter and exit run for the user's focus changes, not for popups or for another window coming in between;
    // the first focus of a window that opens is an enter.
    bool FocusInStartsEnter(int reason);
    bool FocusOutStartsExit(int reason);
    // The focus handlers of the controls: enter or exit processing, guarded, when the focus change calls for it.
    void FocusIn(int reason, const std::function<void()> &enter);
    void FocusOut(int reason, const std::function<void()> &exit);
    // Runs the exit with the switched checks off; Validation is afterwards `validationAfter`.
    void ExitUnchecked(const std::function<void()> &exit, bool validationAfter);
    // The exit completes: the value change, "onexit" and the hook of the fields that follow.
    void CompleteExit(QWidget *control, bool changed);

    // A released Ctrl+Tab or Ctrl+Shift+Tab goes to the frame-key hook.
    void ReleaseFrameKey(const QKeyEvent *event);
    // The frame's menu at the point; false when the control has none.
    bool ShowFramePopup(const QPoint &globalPos);

    // Holds the field after the first message of a cycle; true when the exit must stop here.
    bool HoldAfterMessage(int countBefore);
    // A check of the running exit refused the value (a message that gives the focus back, a refused selection).
    bool ExitRefused = false;

private:
    bool m_exiting = false;     // an exit runs: the edit it finishes is not finished again from inside it
    bool m_awayInOtherWindow = false;
    bool m_focused = false;     // the control received the focus (an exit needs it)
};

// The text that typing the pasted characters one by one makes: false when the filter refuses one of them.
// The selection is replaced, as typing over it would.
using TCharFilter = std::function<bool(QChar c, const QString &text, int caret, QString *reason)>;
bool TypeText(const QString &text, int selectionStart, int selectionLength, int caret, const QString &pasted,
              const TCharFilter &filter, QString &result, int &resultCaret);
