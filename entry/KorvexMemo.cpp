/*
 * Runs a multi-line field through the same stages as the one-line control, but without live
 * formatting. DoEnter hands the current text to TakeEnterText, then applies the expression and
 * after it the look-up query. Keys and pastes are held to m_maxLength before they change the text,
 * while DoExit measures the finished text against MaxWidth. DoExit registers the value with Parser
 * before ValidateExpr runs, so the expression can read it. Type letters are upper case here and
 * lower case in TKorvexEdit, so comparisons cannot be copied between the two unchanged.
 */
#include "entry/KorvexMemo.h"

#include "entry/EntryGuard.h"
#include "entry/KorvexEdit.h"
#include "expr/UKorvexEVAL.h"
#include "foundation/uDebugForm.h"
#include "foundation/uGeneralFunctions.h"
#include "platform/TQuery.h"

#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QTextCursor>

TKorvexMemo::TKorvexMemo(QWidget *parent) : TFieldEdit(parent, u'C')
{
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves on to the next field instead of putting a tab character into the text.
    setTabChangesFocus(true);
}

void TKorvexMemo::SetDataType(QChar letter)
{
    const QChar t = letter.toUpper();
    if (t != m_dataType) {
        // An unknown letter falls back to "C", and both text and date drop any decimals set
        // before.
        m_dataType = (t == u'C' || t == u'D' || t == u'N') ? t : QChar(u'C');
        if (m_dataType == u'C' || m_dataType == u'D')
            m_decimal = 0;
    }
    UpdateMaxLength();
}

// For "N" m_width covers the decimals and the point too, and room for separators is added on top.
// Width 10 with 2 decimals gives d = 3 and seven nines, grouped as "9,999,999" with 9 characters,
// so 12 in all.
int TKorvexMemo::MaxWidth() const
{
    if (m_dataType != u'N')
        return m_width;
    const int d = m_decimal > 0 ? m_decimal + 1 : 0;
    return d + int(FormatDigitGroups(QString(qMax(0, m_width - d), u'9')).size());
}

void TKorvexMemo::RunDoExitUnchecked()
{
    ExitUnchecked([this] { DoExit(); }, true);
}

void TKorvexMemo::EvaluateInto(bool trace)
{
    // In this mode the expression is only a default, so text already there is kept; blanks alone
    // count as empty.
    if (ModeOfEntry == QLatin1String("TO BE ENTERED") && !toPlainText().trimmed().isEmpty())
        return;
    if (trace)
        Trace(QStringLiteral("# 1#Field ") + ControlName() + QStringLiteral(" - evaluating expression"));
    QString result;
    if (!EvaluateExpression(result))
        return;
    setPlainText(m_decimal < 1 ? result : MaskedNumber(TextToFloat(result), m_decimal));
}

void TKorvexMemo::DoEnter()
{
    BeginEnter();
    // Taken before the expression and the look-up can replace the text, so Escape brings back what
    // stood there on entry.
    TakeEnterText(toPlainText());
    if (!Expression.isEmpty() && Parser) {
        OfferCalculate([this] { Recalculate(); });
        EvaluateInto(true);
        Trace(QStringLiteral("#resetlevel#"));
    }
    FillFromQuery();
}

// Unlike EvaluateInto it does not look at ModeOfEntry, so the menu's calculation replaces typed
// text as well.
void TKorvexMemo::Recalculate()
{
    QString result;
    if (Expression.trimmed().isEmpty() || !Parser || !EvaluateExpression(result))
        return;
    setPlainText(m_decimal < 1 ? result : MaskedNumber(TextToFloat(result), m_decimal));
}

void TKorvexMemo::FillFromQuery()
{
    if (!OpenLookupFor(toPlainText().isEmpty()))
        return;
    if (!LookupQuery->Eof() && LookupQuery->FieldCount() > 0)
        setPlainText(LookupQuery->Fields(0).AsString());
}

void TKorvexMemo::DoExit()
{
    int countBefore = 0;
    if (!BeginExit(countBefore))
        return;
    const QString value = toPlainText();

    if (Validation && !CanBeEmpty && value.trimmed().isEmpty())
        ShowFieldMessage(QStringLiteral("Cannot be left empty"));
    // The text is converted to a number only in this case, so a text that is no number goes
    // unreported here when OnlyPositive is off.
    if (m_dataType == u'N' && OnlyPositive) {
        try {
            if (TextToFloat(value) < 0)
                ShowFieldMessage(QStringLiteral("Negative values are not allowed"));
        } catch (const EConvertError &e) {
            ShowFieldMessage(e.Message());
        }
    }
    // Registered as "c" whatever m_dataType holds, so expressions receive the memo's value as
    // text.
    if (Parser)
        Parser->RegisterVariable(ControlName(), u'c', value);
    // The answer is not used, so the width check and EndExit still follow; TKorvexEdit::DoExit
    // stops on a false answer.
    if (!ValidateExpr.trimmed().isEmpty() && Validation)
        RunValidateExpr(QStringLiteral("# 1#Field ") + ControlName() + QStringLiteral(" - Evaluating validate expression"));
    if (value.size() > MaxWidth())
        ShowFieldMessage(QStringLiteral("Width cannot exceed %1 characters.").arg(m_width));

    EndExit(countBefore);
}

void TKorvexMemo::keyPressEvent(QKeyEvent *event)
{
    RunGuarded([&] {
        if (IsAltAccelerator(event)) {
            event->ignore();
            return;
        }
        const int key = event->key();
        if ((key == Qt::Key_Delete || key == Qt::Key_Backspace) && (!EntryAllowed() || isReadOnly())) {
            event->accept();
            return;
        }
        if (key == Qt::Key_Escape) {
            setPlainText(EnterText);
            event->accept();
            return;
        }
        const bool typed = IsTypedChar(event->text()) && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        if (typed || enter) {
            if (!EntryAllowed()) {
                RefuseKey(QString());
                event->accept();
                return;
            }
            if (isReadOnly()) {
                event->accept();
                return;
            }
            // Selected characters will be replaced, so they do not count. With a limit of 100, a
            // full memo with 5 selected counts as 95 and takes the key.
            const int selected = textCursor().selectedText().size();
            if (m_maxLength > 0 && toPlainText().size() - selected >= m_maxLength) {
                RefuseKey(QStringLiteral("Width cannot exceed %1 characters.").arg(m_width));
                event->accept();
                return;
            }
        }
        // Enter recalculates a memo with an expression; the key then adds no line break before the result.
        if (enter && !(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) &&
            !Expression.isEmpty() && Parser) {
            // In "TO BE ENTERED" mode a memo that holds text stays as it is, and the key still
            // adds no line break.
            EvaluateInto(false);
            event->accept();
            return;
        }
        QPlainTextEdit::keyPressEvent(event);
    });
}

void TKorvexMemo::mousePressEvent(QMouseEvent *event)
{
    if (event->modifiers() & Qt::ShiftModifier)
        Tag = 1;
    QPlainTextEdit::mousePressEvent(event);
}

bool TKorvexMemo::canInsertFromMimeData(const QMimeData *source) const
{
    return source->hasText();
}

void TKorvexMemo::insertFromMimeData(const QMimeData *source)
{
    RunGuarded([&] {
        const QString pasted = source->text();
        if (pasted.isEmpty() || isReadOnly())
            return;
        const int selected = textCursor().selectedText().size();
        // A paste that is too long is refused whole, not cut. With a limit of 50, 48 characters
        // and 3 selected, 5 pasted ones make 50 and pass, while 6 make 51 and do not.
        if (!EntryAllowed() || (m_maxLength > 0 && toPlainText().size() - selected + pasted.size() > m_maxLength)) {
            RefusePaste();
            return;
        }
        // Replaces the selection, which is why its length was subtracted above.
        textCursor().insertText(pasted);
    });
}

#include "moc_KorvexMemo.cpp"
