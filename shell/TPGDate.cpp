/*
 * Filters typed keys by value kind before the line edit acts on them. keyPressEvent reduces the
 * event to one character, KeyPress hands it to NumberKey or DateKey, and the result decides
 * whether QLineEdit still handles the event; free text is not filtered by character. Dates are
 * edited by overwriting a 10-character mask, numbers by testing the text a key would leave. The
 * setters build on each other: kind first, then width, decimals and the zero flags. When a date
 * field loses the focus, a failed calendar check calls the focus back.
 */
#include "shell/TPGDate.h"

#include "foundation/uGeneralFunctions.h"
#include "platform/Dialogs.h"

#include <QDate>
#include <QKeyEvent>
#include <QTimer>

namespace {
constexpr QChar Backspace = QChar(8);
constexpr QChar Tab = QChar(9);
constexpr QChar Enter = QChar(13);
} // namespace

TPGDate::TPGDate(QWidget *parent) : QLineEdit(parent)
{
    setMaxLength(m_width);
    setText(QStringLiteral(" "));
}

QString TPGDate::EmptyMask() const
{
    return QStringLiteral("  ") + m_separator + QStringLiteral("  ") + m_separator + QStringLiteral("    ");
}

// Asking for the current kind again leaves the text alone, and so does a switch to free text,
// which is what a letter other than D or N selects.
void TPGDate::SetDataType(QChar c)
{
    const QChar t = c.toUpper();
    if (t != m_dataType) {
        if (t == u'N') {
            setText(CanBeEmpty ? QString() : QStringLiteral("0"));
        } else if (t == u'D') {
            // The width goes first because a smaller maximum length would cut the mask.
            m_width = 10;
            setMaxLength(m_width);
            setText(EmptyMask());
        }
    }
    m_dataType = (t == u'D' || t == u'N') ? t : QChar(u'C');
    if (m_dataType != u'N') {
        m_decimal = 0;
        m_rZero = false;
        m_lZero = false;
    }
}

void TPGDate::SetDWidth(int w)
{
    if (w <= 0 || w == m_width)
        return;
    m_width = w;
    setMaxLength(w);
}

void TPGDate::SetDecimal(int d)
{
    if (d < 0)
        return;
    // The limit comes from the width at this moment: with width 10, a request for 12 decimals
    // gives 9.
    m_decimal = d >= m_width ? m_width - 1 : d;
    if (m_dataType != u'N')
        m_decimal = 0;
}

void TPGDate::SetByIndex(int index, bool value)
{
    if (m_dataType != u'N')
        return;
    if (index == 1)
        m_lZero = value;
    else if (index == 2 && m_decimal > 0)
        m_rZero = value;
}

void TPGDate::SetSeparator(QChar c)
{
    m_separator = c;
    // The separators sit at positions 2 and 5, so a text needs at least 6 characters to have both.
    if (m_dataType == u'D' && text().size() >= 6) {
        QString t = text();
        t[2] = c;
        t[5] = c;
        setText(t);
    }
}

TPGDate::KeyResult TPGDate::NumberKey(QChar key)
{
    const QString t = text();
    const bool allowed = key == Backspace || key == Tab || key == Enter || key == u'\'' || key == u'+'
        || key == u'-' || key == u'.' || key.isDigit();
    if (!allowed)
        return KeyResult::Dropped;
    if (key == u'+' || key == u'-')
        return t.isEmpty() ? KeyResult::Pass : KeyResult::Dropped;
    if (key == u'.' && t.contains(u'.'))
        return KeyResult::Dropped;
    // Enter is passed on after the formatting, so QLineEdit still reacts to the return key.
    if (key == Enter) {
        m_rZero = true;
        FormatNumber();
        return KeyResult::Pass;
    }
    // Typed characters must leave a number that fits the width and the decimals.
    if (key != Backspace && key != Tab) {
        const QString result = t + key;
        if (result.size() > m_width)
            return KeyResult::Dropped;
        // With 2 decimals, "12.3" plus "4" passes, while "12.34" plus "5" is dropped because 3
        // digits would follow the point.
        if (const qsizetype dot = result.indexOf(u'.'); dot >= 0) {
            const qsizetype decimals = result.size() - dot - 1;
            if (dot + 1 + decimals > m_width || decimals > m_decimal)
                return KeyResult::Dropped;
        }
    }
    return KeyResult::Pass;
}

// With width 10, 2 decimals and LZero on, "12" becomes "12.00" and then "0000012.00": the integer
// part is filled to 10 - 2 - 1 = 7 digits, the 1 being the point.
void TPGDate::FormatNumber()
{
    QString t = text();
    if (m_decimal > 0 && !t.contains(u'.'))
        t += u'.';
    const qsizetype dot = t.indexOf(u'.');
    if (dot >= 0)
        t = t.left(dot + 1) + t.mid(dot + 1).leftJustified(m_decimal, u'0');
    if (m_lZero) {
        const qsizetype intLength = dot >= 0 ? dot : t.size();
        const int target = dot >= 0 ? m_width - m_decimal - 1 : m_width;
        if (intLength < target)
            t = QString(target - intLength, u'0') + t;
    }
    setText(t);
}

TPGDate::KeyResult TPGDate::DateKey(QChar key)
{
    if (text().isEmpty()) {
        setText(EmptyMask());
        setCursorPosition(0);
    }
    const bool allowed = key.isDigit() || key == Backspace || key == Tab || key == Enter || key == u'%'
        || key == u'\'' || key == u'-' || key == u'.' || key == u'/';
    if (!allowed)
        return KeyResult::Dropped;

    // Padding to 10 keeps the positions used below valid when the text is shorter.
    QString t = text().leftJustified(10, u' ');
    int p = hasSelectedText() ? selectionStart() : cursorPosition();
    if (key == Backspace) {
        // Behind a separator the digit before it is blanked: in "12/05/2024" with the cursor at 3,
        // p becomes 2, the text "1 /05/2024" and the cursor 1.
        if (p == 3 || p == 6)
            --p;
        if (p >= 1 && p <= 10) {
            t[p - 1] = u' ';
            setText(t);
            setCursorPosition(p - 1);
            return KeyResult::Consumed;
        }
        return KeyResult::Pass;
    }
    if (key == u'.') {
        if (p == 2 || p == 5)
            ++p;
        if (p >= 10 || t.at(p) == u' ')
            return KeyResult::Consumed;
        if (!hasSelectedText()) {
            t[p] = u' ';
        } else {
            // A selection can span separators, so both are written back after the blanking.
            const int end = qMin(10, p + int(selectedText().size()));
            for (int i = p; i < end; ++i)
                t[i] = u' ';
            t[2] = m_separator;
            t[5] = m_separator;
        }
        setText(t);
        setCursorPosition(p);
        return KeyResult::Consumed;
    }
    // A digit overwrites and never inserts, which keeps the separators in place. At position 2 it
    // skips the separator, lands on 3 and leaves the cursor at 4.
    if (key.isDigit()) {
        if (p == 2 || p == 5)
            ++p;
        if (p < 10) {
            t[p] = key;
            setText(t);
            setCursorPosition(p + 1);
            return KeyResult::Consumed;
        }
        return KeyResult::Pass;
    }
    if (key == u'/') {
        // Jumps to the next part: from 1 to 3, from 4 to 6. The key is then passed on, but a mask
        // that fills the maximum length leaves no room for another "/".
        if (p < 3)
            setCursorPosition(3);
        else if (p <= 5)
            setCursorPosition(6);
    }
    return KeyResult::Pass;
}

TPGDate::KeyResult TPGDate::KeyPress(QChar key)
{
    KeyResult result = KeyResult::Pass;
    if (m_dataType == u'N')
        result = NumberKey(key);
    else if (m_dataType == u'D')
        result = DateKey(key);
    if (result == KeyResult::Pass && text().size() > m_width)
        setText(text().left(m_width));
    return result;
}

void TPGDate::keyPressEvent(QKeyEvent *event)
{
    QChar key;
    switch (event->key()) {
    // For a date the "." rule consumes the key every time, so QLineEdit's own delete, which would
    // shorten the mask, does not run.
    case Qt::Key_Delete:
        // Delete runs the "." rule first and goes ahead only when that left the key in place.
        if (KeyPress(u'.') == KeyResult::Pass)
            QLineEdit::keyPressEvent(event);
        else
            event->accept();
        return;
    case Qt::Key_Backspace:
        key = Backspace;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        key = Enter;
        break;
    default:
        if (event->text().size() == 1 && event->text().at(0).isPrint() && !(event->modifiers() & Qt::ControlModifier))
            key = event->text().at(0);
        break;
    }
    // Arrows, Tab and Ctrl shortcuts leave key null and skip the filter.
    if (key.isNull()) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    if (KeyPress(key) == KeyResult::Pass)
        QLineEdit::keyPressEvent(event);
    else
        event->accept();
}

bool TPGDate::ValidateDate(const QString &value)
{
    if (IsDate(value))
        return true;
    ShowMessage(QStringLiteral("Invalid Date"));
    return false;
}

// Parts are trimmed, so "5 /12/24  " reads as 5, 12 and year 24, while a blank part fails.
// "05/12/2024" is 5 December in the day-first order and 12 May in the other.
bool TPGDate::IsDate(const QString &value) const
{
    const qsizetype first = value.indexOf(m_separator);
    const qsizetype second = first < 0 ? -1 : value.indexOf(m_separator, first + 1);
    bool ok = first >= 0 && second >= 0;
    int a = 0, b = 0, year = 0;
    if (ok) {
        bool okA = false, okB = false, okY = false;
        a = value.left(first).trimmed().toInt(&okA);
        b = value.mid(first + 1, second - first - 1).trimmed().toInt(&okB);
        year = value.mid(second + 1).trimmed().toInt(&okY);
        ok = okA && okB && okY;
    }
    const int day = DateFormat == TDateFormat::dfDDMMYYYY ? a : b;
    const int month = DateFormat == TDateFormat::dfDDMMYYYY ? b : a;
    return ok && QDate::isValid(year, month, day);
}

void TPGDate::focusOutEvent(QFocusEvent *event)
{
    // The comparison is trimmed, so missing outer blanks still count as an empty mask. The focus
    // returns through a zero timer, after the current focus change has finished; with this as
    // context, the timer does not fire once the edit is destroyed.
    if (m_dataType == u'D') {
        const bool emptyMask = text().trimmed() == EmptyMask().trimmed();
        if (!(emptyMask && CanBeEmpty) && !ValidateDate(text()))
            QTimer::singleShot(0, this, [this] { setFocus(); });
    }
    QLineEdit::focusOutEvent(event);
}
