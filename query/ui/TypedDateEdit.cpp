#include "query/ui/TypedDateEdit.h"

#include "foundation/uGeneralFunctions.h"
#include "platform/Dialogs.h"

#include <QCoreApplication>
#include <QDateEdit>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QValidator>

#include <algorithm>

namespace {

const QString TypingName = QStringLiteral("DateTyping");

bool IsSeparator(QChar c)
{
    return c == u'/' || c == u'-' || c == u'.';
}

// A typed text that has all its parts: day, month and a four-digit year, or eight digits.
bool Complete(const QString &text)
{
    if (text.size() == 8 && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); }))
        return true;
    const qsizetype last = std::max({text.lastIndexOf(u'/'), text.lastIndexOf(u'-'), text.lastIndexOf(u'.')});
    return last > 0 && text.size() - last - 1 == 4;
}

// The date of a typed text, invalid when it is none.
QDate ReadTyped(const QString &typed)
{
    QString t = typed.trimmed();
    if (t.size() == 8 && std::all_of(t.begin(), t.end(), [](QChar c) { return c.isDigit(); }))
        t = t.left(2) + u'/' + t.mid(2, 2) + u'/' + t.mid(4);
    for (QChar &c : t)
        if (IsSeparator(c))
            c = u'/';
    QDate d;
    return ReadShortDate(t, d) ? d : QDate();
}

class DateTyping : public QObject
{
public:
    explicit DateTyping(QDateEdit *date) : QObject(date), m_date(date) { setObjectName(TypingName); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (m_forwarding)
            return false;
        if (watched != m_date) {
            // A click into the text: what is typed next starts at the section clicked.
            if (event->type() == QEvent::MouseButtonPress && m_typing)
                m_restart = true;
            return false;
        }
        switch (event->type()) {
        case QEvent::FocusIn:
            if (m_typing) {
                // Back after a refusal: the owner enters the picker as usual, and the typed text stays shown.
                forward(event);
                show(m_text);
                return true;
            }
            break;
        case QEvent::FocusOut: {
            if (m_refusing)
                return true; // the refusal's message took the focus
            // Another window or a pop-up took the focus for a while: the typing goes on when it comes back.
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            if (m_typing && (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason))
                return true;
            if (m_typing && !Take())
                return true;
            break;
        }
        case QEvent::MouseButtonPress:
            // The calendar button: a date picked there replaces what was being typed.
            if (m_typing) {
                m_typing = false;
                show(m_date->date().toString(m_date->displayFormat()));
            }
            break;
        case QEvent::KeyPress:
            return key(static_cast<QKeyEvent *>(event));
        default:
            break;
        }
        return false;
    }

    bool Take()
    {
        if (!m_typing)
            return true;
        if (m_text.trimmed().isEmpty()) {
            m_typing = false;
            show(m_date->date().toString(m_date->displayFormat()));
            return true;
        }
        const QDate d = ReadTyped(m_text);
        if (d.isValid() && d >= m_date->minimumDate() && d <= m_date->maximumDate()) {
            m_typing = false;
            m_date->setDate(d);
            show(d.toString(m_date->displayFormat()));
            return true;
        }
        const QString text = m_text;
        m_refusing = true;
        ShowMessage(QStringLiteral("Invalid date: ") + text);
        m_refusing = false;
        m_date->setFocus(Qt::OtherFocusReason);
        show(m_text);
        return false;
    }

private:
    bool key(QKeyEvent *event)
    {
        const int k = event->key();
        if (k == Qt::Key_Shift || k == Qt::Key_Control || k == Qt::Key_Alt || k == Qt::Key_Meta)
            return false;
        const QString text = event->text();
        const bool digit = text.size() == 1 && text.front().isDigit() && text.front().unicode() < 0x80;
        if (digit || (text.size() == 1 && IsSeparator(text.front()))) {
            if (!m_typing || m_restart)
                begin(false);
            m_text += text;
            show(m_text);
            if (Complete(m_text) && ReadTyped(m_text).isValid())
                Take();
            return true;
        }
        if (k == Qt::Key_Backspace) {
            if (!m_typing)
                begin(true);
            m_text.chop(1);
            show(m_text);
            return true;
        }
        // Any other key ends the typing first; one that would leave the picker stays when the text is no date.
        return m_typing && !Take();
    }

    // Typing starts with the shown text up to the section the cursor stands in, or with all of it.
    void begin(bool whole)
    {
        m_typing = true;
        m_restart = false;
        const QLineEdit *edit = lineEdit();
        const QString shown = edit ? edit->text() : QString();
        if (whole || !edit) {
            m_text = shown;
            return;
        }
        const int at = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
        qsizetype cut = 0;
        for (qsizetype i = 0; i < std::min<qsizetype>(at, shown.size()); ++i)
            if (!shown.at(i).isDigit())
                cut = i + 1;
        m_text = shown.left(cut);
    }

    QLineEdit *lineEdit() const { return m_date->findChild<QLineEdit *>(); }

    void show(const QString &text)
    {
        QLineEdit *edit = lineEdit();
        if (!edit)
            return;
        // The picker's validator would read the text into a date of its own (31/02 as 28/02): it is set aside.
        const QSignalBlocker quiet(edit);
        const QValidator *validator = edit->validator();
        edit->setValidator(nullptr);
        edit->setText(text);
        edit->setCursorPosition(int(text.size()));
        edit->setValidator(validator);
    }

    void forward(QEvent *event)
    {
        m_forwarding = true;
        QCoreApplication::sendEvent(m_date, event);
        m_forwarding = false;
    }

    QDateEdit *m_date;
    bool m_typing = false;
    bool m_restart = false;  // the text was clicked into while typing
    QString m_text;
    bool m_refusing = false;
    bool m_forwarding = false;
};

} // namespace

void MakeDateTypeable(QDateEdit *date)
{
    auto *typing = new DateTyping(date);
    date->installEventFilter(typing);
    if (QLineEdit *edit = date->findChild<QLineEdit *>())
        edit->installEventFilter(typing);
}

bool TakeTypedDate(QDateEdit *date)
{
    QObject *typing = date ? date->findChild<QObject *>(TypingName, Qt::FindDirectChildrenOnly) : nullptr;
    return !typing || static_cast<DateTyping *>(typing)->Take();
}

bool TakeTypedDates(QWidget *parent)
{
    if (!parent)
        return true;
    for (QDateEdit *date : parent->findChildren<QDateEdit *>())
        if (!TakeTypedDate(date))
            return false;
    return true;
}
