/*
 * Runs a field's cycle from the focus arriving to the exit completing. FocusIn and FocusOut decide
 * whether a focus change is a real enter or exit and then run the control's own processing. Field
 * messages write MessageCount, FocusReturned and ExitRefused; HoldAfterMessage and FinishEdit read
 * them to stop an exit, and CompleteExit calls the hooks once nothing holds the field. FinishEdit
 * drives the same exit without a focus change.
 */
#include "entry/FieldControl.h"

#include "entry/EntryGuard.h"
#include "expr/UKorvexEVAL.h"
#include "foundation/uDebugForm.h"
#include "platform/Dialogs.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QToolTip>
#include <QWidget>

#include <utility>

QString TFieldControl::ControlName()
{
    return FieldWidget()->objectName();
}

void TFieldControl::ShowFieldMessage(const QString &message)
{
    ++MessageCount;
    if (MessageCount != 1)
        return;
    QString text = message;
    if (text.startsWith(u'_')) {
        text.remove(0, 1);
    } else {
        ExitRefused = true;
        // Set before the focus goes back, so that the focus-in this causes is not taken for a new
        // enter.
        FocusReturned = true;
        ReturnFocus();
    }
    ShowMessage(FieldCaption + QStringLiteral(" [") + ControlName() + QStringLiteral("] : ") + text);
}

void TFieldControl::ReturnFocus()
{
    QWidget *w = FieldWidget();
    if (w->isVisible() && !FieldReadOnly())
        w->setFocus(Qt::OtherFocusReason);
}

void TFieldControl::RegisterActiveField()
{
    if (!Parser)
        return;
    Parser->RegisterVariable(QStringLiteral("ActiveFrame"), u'n', QString::number(FrameNo));
    Parser->RegisterVariable(QStringLiteral("ActiveRow"), u'n', QStringLiteral("1"));
    Parser->RegisterVariable(QStringLiteral("activefield"), u'c', ControlName());
}

void TFieldControl::FireEvent(const QString &eventName)
{
    if (OnFireEvent)
        OnFireEvent(ControlName(), eventName);
}

bool TFieldControl::ActiveControlOnTree()
{
    // Only the direct parent of the focused widget is tested, by class name; focus on the tree
    // itself does not count.
    const QWidget *active = QApplication::focusWidget();
    return active && active->parentWidget() && active->parentWidget()->inherits("TDataTreeEx");
}

bool TFieldControl::EvaluateExpression(QString &result)
{
    if (!Parser || !Parser->Evaluate(Expression))
        return false;
    // The result is written only on success; after a failure the caller's text is unchanged.
    result = Parser->Result.toString();
    return true;
}

bool TFieldControl::RunValidateExpr(const QString &traceLine)
{
    if (!Parser)
        return true; // no evaluator, nothing to evaluate
    Trace(QStringLiteral("#savelevel#"));
    Trace(traceLine);
    // An expression that cannot be evaluated holds the field with the evaluator's reason.
    const QString answer = Parser->Evaluate(ValidateExpr) ? Parser->Result.toString() : Parser->LastError;
    Trace(QStringLiteral("#resetlevel#"));
    if (answer.compare(QLatin1String("t"), Qt::CaseInsensitive) == 0)
        return true;
    // An evaluator error is shown as it stands. An answer beginning with "_" still fails the
    // check, but ShowFieldMessage then neither returns the focus nor sets ExitRefused.
    ShowFieldMessage(answer.compare(QLatin1String("f"), Qt::CaseInsensitive) == 0 ? QStringLiteral("Invalid input")
                                                                                   : answer);
    return false;
}

void TFieldControl::RefuseKey(const QString &reason)
{
    Dialogs::instance().Beep();
    QWidget *w = FieldWidget();
    if (!reason.isEmpty())
        QToolTip::showText(w->mapToGlobal(QPoint(0, w->height())), reason, w);
}

void TFieldControl::RefusePaste()
{
    Dialogs::instance().Beep();
    ShowMessage(FieldCaption + QStringLiteral(" [") + ControlName() + QStringLiteral("] : ") + PasteRefusedMessage);
}

bool TFieldControl::FocusInStartsEnter(int reason)
{
    if (reason == Qt::PopupFocusReason)
        return false;
    // The flag is set only when the focus left for another window, so the first activation of a
    // newly opened window falls through and counts as an enter.
    if (reason == Qt::ActiveWindowFocusReason && m_awayInOtherWindow) {
        m_awayInOtherWindow = false;
        return false;
    }
    // The focus that a field message gave back continues the cycle.
    return !FocusReturned;
}

void TFieldControl::FocusIn(int reason, const std::function<void()> &enter)
{
    m_focused = true;
    if (FocusInStartsEnter(reason))
        RunGuarded(enter);
}

void TFieldControl::FocusOut(int reason, const std::function<void()> &exit)
{
    // A field that a message passed over on its way back to the previous field never had the focus: no exit.
    if (!m_focused || !FocusOutStartsExit(reason))
        return;
    // Cleared before the exit runs, because a message inside it may give the focus back and that
    // focus-in sets the flag again. Clearing it afterwards would make the next exit be skipped.
    m_focused = false;
    const bool wasExiting = std::exchange(m_exiting, true);
    RunGuarded(exit);
    m_exiting = wasExiting;
}

bool TFieldControl::FinishEdit()
{
    if (!m_focused || m_exiting || FieldReadOnly())
        return true;
    // Each action checks anew: the message of a refusal is shown again however often the action is asked for.
    MessageCount = 0;
    ExitRefused = false;
    // While this is set, a handler of the exit that calls FinishEdit gets true at once instead of
    // starting the exit a second time. The earlier value is put back so that nested runs keep it.
    const bool wasExiting = std::exchange(m_exiting, true);
    const bool ran = RunGuarded([this] { RunExit(); });
    m_exiting = wasExiting;
    if (!ran || ExitRefused) {
        ReturnFocus();
        return false;
    }
    // The field stays entered with what it now holds: leaving it later runs no second change for this edit.
    EnterText = FieldText();
    MessageCount = 0;
    return true;
}

void TFieldControl::ExitUnchecked(const std::function<void()> &exit, bool validationAfter)
{
    // The destructor sets the flag, so it is also set when the exit throws. It takes the caller's
    // value, not the one Validation had before.
    struct Restore
    {
        bool &flag;
        bool value;
        ~Restore() { flag = value; }
    } restore{Validation, validationAfter};
    Validation = false;
    exit();
}

bool TFieldControl::FocusOutStartsExit(int reason)
{
    if (reason == Qt::PopupFocusReason)
        return false;
    if (reason == Qt::ActiveWindowFocusReason) {
        m_awayInOtherWindow = true;
        return false;
    }
    return true;
}

void TFieldControl::CompleteExit(QWidget *control, bool changed)
{
    // With Validation off, as inside ExitUnchecked, a changed value is not reported, while
    // "onexit" and OnAfterExit still run.
    if (changed && Validation && OnValueChange)
        OnValueChange(nullptr, ControlName(), -1, 0);
    FireEvent(QStringLiteral("onexit"));
    if (OnAfterExit)
        OnAfterExit(control, MessageCount);
}

void TFieldControl::ReleaseFrameKey(const QKeyEvent *event)
{
    if (const int direction = FrameKeyDirection(event); direction >= 0 && OnFrameKey)
        OnFrameKey(direction, FrameNo);
}

bool TFieldControl::ShowFramePopup(const QPoint &globalPos)
{
    if (!PopupMenu)
        return false;
    PopupMenu->popup(globalPos);
    return true;
}

void ShowPopupItems(QMenu *menu, bool calculate, bool refresh)
{
    if (!menu)
        return;
    const QList<QAction *> items = menu->actions();
    if (items.size() > 0)
        items.at(0)->setVisible(calculate);
    if (items.size() > 1)
        items.at(1)->setVisible(refresh);
}

void BindPopupItem(QMenu *menu, int index, QObject *receiver, const std::function<void()> &action)
{
    if (!menu || menu->actions().size() <= index)
        return;
    QAction *item = menu->actions().at(index);
    // The frame's menu is shared, so the action bound earlier is dropped first; otherwise one
    // click would run both.
    item->disconnect(SIGNAL(triggered(bool)));
    QObject::connect(item, &QAction::triggered, receiver, Guarded([action](bool) { action(); }));
}

// A first refusal takes the count from 0 to 1 and stops the exit. Leaving again starts at 1, so
// the exit goes on, unless the text differs from EnterText: BeginExit then resets the count to 0
// and a new message holds the field again.
bool TFieldControl::HoldAfterMessage(int countBefore)
{
    // Only the exit that raised the cycle's first message holds the field; leaving again unchanged goes on.
    if (countBefore != 0 || MessageCount == 0)
        return false;
    if (FocusReturned)
        ReturnFocus();
    return true;
}

// With "12345", a selection of 2 characters from position 1 and "9" pasted, the selection goes
// first, leaving "145" with the caret at 1, and the result is "1945" with the caret at 2.
bool TypeText(const QString &text, int selectionStart, int selectionLength, int caret, const QString &pasted,
              const TCharFilter &filter, QString &result, int &resultCaret)
{
    result = text;
    resultCaret = caret;
    if (selectionStart >= 0 && selectionLength > 0) {
        result.remove(selectionStart, selectionLength);
        resultCaret = selectionStart;
    }
    for (QChar c : pasted) {
        // Each character is judged against the text built so far, the earlier pasted ones
        // included. On false the result holds a partial text, which the caller must discard.
        if (!filter(c, result, resultCaret, nullptr))
            return false;
        result.insert(resultCaret, c);
        ++resultCaret;
    }
    return true;
}

#include "moc_FieldControl.cpp"
