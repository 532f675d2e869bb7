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

TKorvexMemo::TKorvexMemo(QWidget *parent) : QPlainTextEdit(parent)
{
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setTabChangesFocus(true);
}

TKorvexMemo::~TKorvexMemo()
{
    if (LookupQuery && LookupQuery->Active())
        LookupQuery->Close();
}

void TKorvexMemo::SetDataType(QChar letter)
{
    const QChar t = letter.toUpper();
    if (t != m_dataType) {
        m_dataType = (t == u'C' || t == u'D' || t == u'N') ? t : QChar(u'C');
        if (m_dataType == u'C' || m_dataType == u'D')
            m_decimal = 0;
    }
    UpdateMaxLength();
}

void TKorvexMemo::SetDWidth(int width)
{
    if (width != 0 && width != m_width) {
        m_width = width;
        if (width < m_decimal)
            m_decimal = width - 1;
    }
    UpdateMaxLength();
}

void TKorvexMemo::SetDecimal(int decimals)
{
    if (decimals >= 0) {
        m_decimal = decimals >= m_width ? m_width - 1 : decimals;
        if (m_dataType != u'N')
            m_decimal = 0;
    }
    UpdateMaxLength();
}

void TKorvexMemo::UpdateMaxLength()
{
    m_maxLength = m_dataType == u'C' ? m_width : 0;
}

int TKorvexMemo::MaxWidth() const
{
    if (m_dataType != u'N')
        return m_width;
    const int d = m_decimal > 0 ? m_decimal + 1 : 0;
    return d + int(FormatDigitGroups(QString(qMax(0, m_width - d), u'9')).size());
}

void TKorvexMemo::RunDoEnter()
{
    DoEnter();
}

void TKorvexMemo::RunDoExitUnchecked()
{
    ExitUnchecked([this] { DoExit(); }, true);
}

void TKorvexMemo::focusInEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusInEvent(event);
    FocusIn(event->reason(), [this] { DoEnter(); });
}

void TKorvexMemo::focusOutEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusOutEvent(event);
    FocusOut(event->reason(), [this] { DoExit(); });
}

void TKorvexMemo::EvaluateInto(bool trace)
{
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
    RegisterActiveField();
    if (OnFieldEnter)
        OnFieldEnter(ControlName());
    ShowPopupItems(PopupMenu, false, false);
    EnterText = toPlainText();
    MessageCount = 0;
    FireEvent(QStringLiteral("onenter"));
    if (!Expression.isEmpty() && Parser) {
        Trace(QStringLiteral("#savelevel#"));
        ShowPopupItems(PopupMenu, true, false);
        BindPopupItem(PopupMenu, 0, this, [this] { Recalculate(); });
        EvaluateInto(true);
        Trace(QStringLiteral("#resetlevel#"));
    }
    FillFromQuery();
}

void TKorvexMemo::Recalculate()
{
    QString result;
    if (Expression.trimmed().isEmpty() || !Parser || !EvaluateExpression(result))
        return;
    setPlainText(m_decimal < 1 ? result : MaskedNumber(TextToFloat(result), m_decimal));
}

void TKorvexMemo::FillFromQuery()
{
    if (!LookupQuery || !(toPlainText().isEmpty() || !Suggestive))
        return;
    if (OnBindQuery)
        OnBindQuery(LookupQuery, ControlName(), 1);
    if (!LookupQuery->Active())
        LookupQuery->Open();
    if (!LookupQuery->Eof() && LookupQuery->FieldCount() > 0)
        setPlainText(LookupQuery->Fields(0).AsString());
}

void TKorvexMemo::DoExit()
{
    if (ActiveControlOnTree())
        return;
    FocusReturned = false;
    if (toPlainText() != EnterText)
        MessageCount = 0;
    const int countBefore = MessageCount;
    const QString value = toPlainText();

    if (Validation && !CanBeEmpty && value.trimmed().isEmpty())
        ShowFieldMessage(QStringLiteral("Cannot be left empty"));
    if (m_dataType == u'N' && OnlyPositive) {
        try {
            if (TextToFloat(value) < 0)
                ShowFieldMessage(QStringLiteral("Negative values are not allowed"));
        } catch (const EConvertError &e) {
            ShowFieldMessage(e.Message());
        }
    }
    if (Parser)
        Parser->RegisterVariable(ControlName(), u'c', value);
    if (!ValidateExpr.trimmed().isEmpty() && Validation)
        RunValidateExpr(QStringLiteral("# 1#Field ") + ControlName() + QStringLiteral(" - Evaluating validate expression"));
    if (value.size() > MaxWidth())
        ShowFieldMessage(QStringLiteral("Width cannot exceed %1 characters.").arg(m_width));

    if (HoldAfterMessage(countBefore))
        return;
    CompleteExit(this, toPlainText() != EnterText);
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
        const bool typed = !event->text().isEmpty() && event->text().at(0).unicode() >= 0x20 &&
                           event->text().at(0).unicode() != 0x7f &&
                           !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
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
            EvaluateInto(false);
            event->accept();
            return;
        }
        QPlainTextEdit::keyPressEvent(event);
    });
}

void TKorvexMemo::keyReleaseEvent(QKeyEvent *event)
{
    RunGuarded([&] {
        if ((event->modifiers() & Qt::ControlModifier) && OnFrameKey) {
            if (event->key() == Qt::Key_Backtab || (event->key() == Qt::Key_Tab && (event->modifiers() & Qt::ShiftModifier)))
                OnFrameKey(0, FrameNo);
            else if (event->key() == Qt::Key_Tab)
                OnFrameKey(1, FrameNo);
        }
        QPlainTextEdit::keyReleaseEvent(event);
    });
}

void TKorvexMemo::mousePressEvent(QMouseEvent *event)
{
    if (event->modifiers() & Qt::ShiftModifier)
        Tag = 1;
    QPlainTextEdit::mousePressEvent(event);
}

void TKorvexMemo::contextMenuEvent(QContextMenuEvent *event)
{
    if (PopupMenu) {
        PopupMenu->popup(event->globalPos());
        return;
    }
    QPlainTextEdit::contextMenuEvent(event);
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
        if (!EntryAllowed() || (m_maxLength > 0 && toPlainText().size() - selected + pasted.size() > m_maxLength)) {
            RefusePaste();
            return;
        }
        textCursor().insertText(pasted);
    });
}

#include "moc_KorvexMemo.cpp"
