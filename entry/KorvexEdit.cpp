/*
 * Takes a one-line field through entering, typing and leaving, with the type letter deciding the
 * path. DoEnter rounds the text, hands it to TakeEnterText, then lets the expression and after it
 * the look-up query replace it. Typed characters and pastes pass AcceptsChar before they reach the
 * text, and changes made by setText come back through textChanged to LiveFormat just as typing
 * does. DoExit rounds, checks, registers the value with Parser and then runs ValidateExpr, in that
 * order. Text that is no number raises EConvertError, which DoEnter swallows and DoExit shows.
 */
#include "entry/KorvexEdit.h"

#include "entry/EntryGuard.h"
#include "expr/UKorvexEVAL.h"
#include "foundation/uDebugForm.h"
#include "foundation/uGeneralFunctions.h"
#include "platform/TQuery.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>

#include <cmath>

namespace {

// In this mode entering the field uses the expression only when the field is empty; in other modes
// it is evaluated on each entry.
const QString ToBeEntered = QStringLiteral("TO BE ENTERED");

} // namespace

QString ShortestDecimal(double value)
{
    if (value == 0)
        value = 0; // no "-0"
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

QString MaskedNumber(double value, int decimals)
{
    return QString::number(RoundDecimals(decimals, RoundDecimals(4, value)), 'f', decimals);
}

TKorvexEdit::TKorvexEdit(QWidget *parent) : TFieldEdit(parent, u'c')
{
    connect(this, &QLineEdit::textChanged, this, Guarded([this](const QString &) { LiveFormat(); }));
}

QString TKorvexEdit::DisplayText() const
{
    return m_dataType == u'n' ? StripSeparators(text()) : text();
}

void TKorvexEdit::SetDisplayText(const QString &value)
{
    if (m_dataType != u'n') {
        setText(value);
        return;
    }
    QString v = value;
    const qsizetype point = v.indexOf(u'.');
    // With 2 decimals "1234.567" has its point at 4 and keeps 4 + 1 + 2 = 7 characters, "1234.56".
    if (point >= 0)
        v = v.left(point + 1 + m_decimal);
    setText(FormatDigitGroups(v));
}

void TKorvexEdit::ShowDefaultDate()
{
    if (m_dataType != u'd' || !Parser || Expression.trimmed().isEmpty() || ModeOfEntry != ToBeEntered
        || IsEmptyValue(text(), QStringLiteral("d")) != QLatin1String("T"))
        return;
    QString result;
    if (EvaluateExpression(result) && result != QLatin1String("0"))
        setText(result);
}

void TKorvexEdit::ShowStoredValue(const QString &value)
{
    SetDisplayText(value);
    if (m_dataType == u'n')
        RoundText();
}

// An unknown letter falls back to "c". Changing to text or date clears the decimals, so a decimal
// count set earlier survives only for "n". m_dataType must hold its final letter before
// LiveFormat, which reads it.
void TKorvexEdit::SetDataType(QChar letter)
{
    const QChar t = letter.toUpper().toLower();
    if (t != m_dataType) {
        m_dataType = t;
        if (t == u'd')
            m_width = 10;
        if (t != u'c' && t != u'n' && t != u'd')
            m_dataType = u'c';
        if (m_dataType == u'c' || m_dataType == u'd')
            m_decimal = 0;
        if (m_dataType == u'd')
            LiveFormat(); // an empty date shows its mask
    }
    UpdateMaxLength();
}

void TKorvexEdit::SetLZero(bool on)
{
    if (m_dataType == u'n')
        m_lZero = on;
}

// Needs the "n" type and a decimal count above 0 to be set already; otherwise the call changes
// nothing.
void TKorvexEdit::SetRZero(bool on)
{
    if (m_dataType == u'n' && m_decimal > 0)
        m_rZero = on;
}

void TKorvexEdit::RunDoExitUnchecked()
{
    ExitUnchecked([this] { DoExit(); }, Validation);
}

void TKorvexEdit::DoEnter()
{
    BeginEnter();
    if (m_dataType == u'n') {
        try {
            RoundText();
        } catch (const EConvertError &) {
            // A text that is no number is reported when the field is left.
        }
    }
    // Taken after rounding but before the expression and the look-up, so Escape goes back to the
    // value the field had on entry.
    TakeEnterText(text());

    if (!Expression.trimmed().isEmpty() && Parser) {
        OfferCalculate([this] { Recalculate(); });
        const bool toBeEntered = ModeOfEntry == ToBeEntered;
        if (!toBeEntered || IsEmptyValue(text(), QString(m_dataType)) == QLatin1String("T")) {
            Trace(QStringLiteral("# 1#Field ") + ControlName() + QStringLiteral(" - evaluating expression"));
            QString result;
            if (EvaluateExpression(result)) {
                if (m_decimal > 0) {
                    // In "TO BE ENTERED" mode a result of "0" is a real default and shows as
                    // "0.00" with 2 decimals; in other modes it leaves the field blank.
                    const bool empties = toBeEntered ? result.isEmpty() : result == QLatin1String("0");
                    if (empties)
                        setText(QString());
                    else
                        ShowNumber(result);
                } else {
                    setText(result == QLatin1String("0") ? QString() : result);
                }
            }
        }
        selectAll();
        Trace(QStringLiteral("#resetlevel#"));
    }
    FillFromQuery();
}

// SetDisplayText cuts a number's extra decimals before RoundText pads: "2.349" with 2 decimals
// becomes "2.34", not "2.35".
void TKorvexEdit::ShowNumber(const QString &result)
{
    SetDisplayText(ShortestDecimal(TextToFloat(result)));
    RoundText();
}

// Ignores ModeOfEntry, so it also replaces a typed value. With decimals, MaskedNumber fixes the
// number of places first, leaving SetDisplayText nothing to cut, and an empty result counts as 0.
void TKorvexEdit::Recalculate()
{
    QString result;
    if (Expression.trimmed().isEmpty() || !Parser || !EvaluateExpression(result))
        return;
    if (m_decimal < 1) {
        SetDisplayText(result);
        return;
    }
    SetDisplayText(MaskedNumber(result.isEmpty() ? 0 : TextToFloat(result), m_decimal));
}

void TKorvexEdit::FillFromQuery()
{
    if (!LookupQuery || !OpenLookupFor(IsEmptyValue(text(), QString(m_dataType)) == QLatin1String("T")))
        return;
    // An opened query without rows or fields empties the text; the memo keeps its text in that
    // case.
    setText(LookupQuery->Eof() || LookupQuery->FieldCount() == 0 ? QString() : LookupQuery->Fields(0).AsString());
}

void TKorvexEdit::RoundText()
{
    if (m_decimal == 0)
        return;
    const QString plain = StripSeparators(text()).trimmed();
    if (plain.isEmpty())
        return;
    const double value = TextToFloat(plain);
    // The magnitude is rounded and the sign put back, so a negative number rounds as the mirror of
    // its positive one. ShortestDecimal turns a resulting -0 into 0.
    double rounded = RoundDecimals(m_decimal, std::fabs(value));
    if (value < 0)
        rounded = -rounded;
    QString t = ShortestDecimal(rounded);
    const qsizetype point = t.indexOf(u'.');
    // Pads to m_decimal places. With 2 decimals "7" gains ".00", and "2.5" becomes "2.500", then
    // is cut to 1 + 1 + 2 = 4 characters, "2.50".
    if (point < 0)
        t += u'.' + QString(m_decimal, u'0');
    else
        t = (t + QString(m_decimal, u'0')).left(point + 1 + m_decimal);
    setText(t);
}

// For numbers with decimals m_width limits only the places before the point, and a sign takes one
// of them. The point is counted from 1: "-123.45" has point 5 and length 7, so 4 is held against
// m_width and 2 against m_decimal. With m_decimal 0 a point alone makes the text unfit.
bool TKorvexEdit::WidthFits() const
{
    if (m_dataType == u'c')
        return text().trimmed().size() <= m_width;
    if (m_dataType != u'n')
        return true;
    const QString t = StripSeparators(text()).trimmed();
    const qsizetype length = t.size();
    qsizetype point = t.indexOf(u'.') + 1;
    if (m_decimal == 0)
        return point == 0 && length <= m_width;
    if (point == 0)
        point = length + 1;
    return point - 1 <= m_width && length - point <= m_decimal;
}

// An empty number is registered as "0" and a blank date mask as an empty string, so expressions do
// not meet the mask's blanks and slashes.
void TKorvexEdit::PushValue()
{
    if (!Parser)
        return;
    QString value = text();
    if (m_dataType == u'n' && value.isEmpty())
        value = QStringLiteral("0");
    if (m_dataType == u'd' && (value.isEmpty() || value == QLatin1String("  /  /    ") || value == QLatin1String("  /  /  ")))
        value.clear();
    Parser->RegisterVariable(ControlName(), m_dataType, m_dataType == u'n' ? StripSeparators(value) : value);
}

void TKorvexEdit::DoExit()
{
    int countBefore = 0;
    if (!BeginExit(countBefore))
        return;
    // A text that does not convert is held with the conversion's message, so nothing typed is lost.
    auto round = [this] {
        if (m_dataType != u'n')
            return true;
        try {
            RoundText();
            return true;
        } catch (const EConvertError &e) {
            ShowFieldMessage(e.Message());
            return false;
        }
    };
    // False only for an "n" text that does not convert. The width, PushValue and sign steps are
    // then skipped, so the bad text is not registered.
    const bool number = round();

    if (!CanBeEmpty && IsEmptyValue(text(), QString(m_dataType)) == QLatin1String("T") && Validation)
        ShowFieldMessage(QStringLiteral("Cannot be left empty"));
    // Tested even with Validation off. Only the exception matters; the converted date is not kept.
    if (m_dataType == u'd' && IsEmptyValue(text(), QStringLiteral("d")) == QLatin1String("F")) {
        try {
            TextToDate(text());
        } catch (const EConvertError &) {
            ShowFieldMessage(QStringLiteral("Invalid date/time"));
        }
    }
    if (number)
        round();
    if (Validation && number && !WidthFits()) {
        if (m_dataType == u'c' || m_decimal == 0)
            ShowFieldMessage(QStringLiteral("Width cannot exceed %1 characters.").arg(m_width));
        else
            ShowFieldMessage(QStringLiteral("Integer Width cannot exceed %1 and decimal width cannot exceed %2")
                                 .arg(m_width)
                                 .arg(m_decimal));
    }
    // Registered before ValidateExpr runs, so an expression that names this field reads the new
    // value.
    if (number)
        PushValue();
    if (!ValidateExpr.trimmed().isEmpty() && Validation) {
        if (!RunValidateExpr(QStringLiteral("# 1#Field ") + ControlName() +
                             QStringLiteral(" - evaluating validation expression")))
            return;
    }
    if (m_dataType == u'n' && OnlyPositive && number && TextToFloat(StripSeparators(text())) < 0)
        ShowFieldMessage(QStringLiteral("Negative values are not allowed"));

    EndExit(countBefore);
}

// Judges one character against the text without its selection. Length is tested here only for "c";
// numbers have their width checked in DoExit. The 0x80 limit keeps out digits of other scripts,
// which isDigit alone would accept.
bool TKorvexEdit::AcceptsChar(QChar c, const QString &text, int caret, QString *reason) const
{
    auto refuse = [reason](const QString &why) {
        if (reason)
            *reason = why;
        return false;
    };
    if (m_dataType == u'n') {
        if (c.isDigit() && c.unicode() < 0x80)
            return true;
        if (c == u'.')
            return true;
        if (c == u'+' || c == u'-') {
            if (caret == 0 && !text.contains(u'+') && !text.contains(u'-'))
                return true;
            return refuse(QStringLiteral("A sign can only be typed as the first character"));
        }
        return refuse(QStringLiteral("Only a number can be entered in this field"));
    }
    if (m_dataType == u'd') {
        if ((c.isDigit() && c.unicode() < 0x80) || c == u'-' || c == u'.' || c == u'/')
            return true;
        return refuse(QStringLiteral("Only a date can be entered in this field"));
    }
    if (m_maxLength > 0 && text.size() >= m_maxLength)
        return refuse(QStringLiteral("Width cannot exceed %1 characters.").arg(m_width));
    return true;
}

void TKorvexEdit::keyPressEvent(QKeyEvent *event)
{
    RunGuarded([&] {
        if (IsAltAccelerator(event)) {
            event->ignore();
            return;
        }
        const int key = event->key();
        const bool deleting = key == Qt::Key_Delete || key == Qt::Key_Backspace;
        if (deleting && !EntryAllowed()) {
            event->accept();
            return;
        }
        if (key == Qt::Key_Escape) {
            setText(EnterText);
            event->accept();
            return;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            event->ignore(); // the window's key handling sees it
            return;
        }
        if (IsTypedChar(event->text()) && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            if (!EntryAllowed() || isReadOnly()) {
                event->accept();
                return;
            }
            QString base = text();
            int caret = cursorPosition();
            // The key will replace the selection, so the check must not see it: with "-5" fully
            // selected, a typed "-" passes because base is empty and caret is 0.
            if (hasSelectedText()) {
                base.remove(selectionStart(), selectedText().size());
                caret = selectionStart();
            }
            QString reason;
            if (!AcceptsChar(event->text().at(0), base, caret, &reason)) {
                RefuseKey(reason);
                event->accept();
                return;
            }
        }
        // textChanged fires inside the base call, so LiveFormat can tell a deletion from typing
        // while this key is applied.
        m_deleting = deleting;
        TFilteredLineEdit::keyPressEvent(event);
        m_deleting = false;
    });
}

void TKorvexEdit::TakePaste(const QString &pasted)
{
    if (!EntryAllowed()) {
        RefusePaste();
        return;
    }
    QString p = OneLinePaste(pasted);
    if (m_dataType == u'n')
        p = StripSeparators(p);
    QString base = text();
    int start = hasSelectedText() ? selectionStart() : -1;
    int length = selectedText().size();
    int caret = cursorPosition();
    // A blank mask counts as no text; otherwise the pasted characters would be mixed with its
    // blanks and separators.
    if (m_dataType == u'd' && IsDateTextEmpty(base)) {
        base.clear();
        start = -1;
        caret = 0;
    }
    QString result;
    int resultCaret = 0;
    // AcceptsChar judges the pasted characters as if typed. A failure refuses the whole paste and
    // leaves the field as it was.
    const bool typed = TypeText(base, start, length, caret, p,
                                [this](QChar c, const QString &t, int at, QString *why) { return AcceptsChar(c, t, at, why); },
                                result, resultCaret);
    if (!typed || (m_dataType == u'd' && result.size() > 10)) {
        RefusePaste();
        return;
    }
    setText(result);
    if (m_dataType != u'n')
        setCursorPosition(resultCaret);
}

void TKorvexEdit::LiveFormat()
{
    // The setText calls below emit textChanged again, which would run this method inside itself.
    if (m_formatting)
        return;
    if (m_dataType != u'n' && m_dataType != u'd')
        return;
    m_formatting = true;
    QString t = text();
    int caret = cursorPosition();
    if (m_dataType == u'n') {
        // Grouping moves the caret, so it is placed by the count of characters other than commas
        // before it. With "1234" and the caret at 4 the count is 4; in "1,234" the loop passes the
        // comma uncounted and stops at 5.
        int digitsBefore = 0;
        for (int i = 0; i < caret && i < t.size(); ++i)
            if (t.at(i) != u',')
                ++digitsBefore;
        const QString grouped = FormatDigitGroups(t);
        int pos = 0;
        for (int seen = 0; pos < grouped.size() && seen < digitsBefore; ++pos)
            if (grouped.at(pos) != u',')
                ++seen;
        if (grouped != t)
            setText(grouped);
        setCursorPosition(pos);
        m_formatting = false;
        return;
    }

    const QChar sep = m_separator;
    if (t.trimmed().isEmpty())
        t = QStringLiteral("  ") + sep + QStringLiteral("  ") + sep + QStringLiteral("    ");
    // A blank takes the place of the deleted day or month digit so the later parts do not slide
    // left. Backspace after the 2 of "12/05/2024" leaves "1/05/2024" with the caret at 1, and the
    // insert makes it "1 /05/2024".
    if (m_deleting) {
        if (caret < 2 && t.size() >= 1)
            t.insert(1, u' ');
        else if (caret < 5 && t.size() >= 4)
            t.insert(4, u' ');
    }
    // Separators stand at the third and sixth places only.
    QString u;
    for (int i = 0; i < t.size(); ++i) {
        if (t.at(i) == sep && i != 2 && i != 5) {
            if (i < caret)
                --caret;
            continue;
        }
        u += t.at(i);
    }
    // Puts in missing separators. "1205" with the caret at 4 becomes "12/05" with the caret at 5;
    // the steps below then append the separator and move the caret past it, to 6.
    for (int at : {2, 5}) {
        if (u.size() > at && u.at(at) != sep) {
            u.insert(at, sep);
            if (caret > at)
                ++caret;
        }
    }
    // Not done while deleting, or a Backspace over the separator in "12/" would bring it straight
    // back.
    if (!m_deleting && (u.size() == 2 || u.size() == 5))
        u += sep;
    // A digit typed into the full mask makes 11 characters; the cut drops the last one, a blank
    // while the year is unfilled.
    u = u.left(10);
    if (!m_deleting && (caret == 2 || caret == 5))
        ++caret;
    if (u != text())
        setText(u);
    setCursorPosition(qMin<int>(caret, u.size()));
    m_formatting = false;
}

#include "moc_KorvexEdit.cpp"
