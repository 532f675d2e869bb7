#include "query/ui/TypedDateEdit.h"

#include <QCoreApplication>
#include <QDateEdit>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>

namespace {

class DateTyping : public QObject
{
public:
    explicit DateTyping(QDateEdit *date) : QObject(date), m_date(date) {}

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (m_forwarding)
            return false;
        switch (event->type()) {
        case QEvent::FocusIn:
            m_fresh = true;
            m_advanced = false;
            break;
        case QEvent::KeyPress: {
            const QString text = static_cast<QKeyEvent *>(event)->text();
            const bool digit = text.size() == 1 && text.front().isDigit();
            const bool separator = text.size() == 1 && QStringLiteral("/-.").contains(text.front());
            if (separator && m_advanced) {
                m_advanced = false;
                return true;
            }
            m_advanced = false;
            if (!digit) {
                m_fresh = false;
                break;
            }
            if (m_fresh)
                selectSectionAtCursor();
            m_fresh = false;
            // The digit goes to the picker now, so that a section it completes and leaves is known.
            const QDateTimeEdit::Section before = m_date->currentSection();
            m_forwarding = true;
            QCoreApplication::sendEvent(m_date, event);
            m_forwarding = false;
            m_advanced = m_date->currentSection() != before;
            return true;
        }
        default:
            break;
        }
        return false;
    }

private:
    // The section the cursor stands in (the picker's own idea of it may still be the one of an earlier visit).
    void selectSectionAtCursor()
    {
        const QLineEdit *edit = m_date->findChild<QLineEdit *>();
        if (!edit)
            return;
        const QString text = edit->text();
        int index = 0;
        for (int i = 0; i < std::min(int(edit->cursorPosition()), int(text.size())); ++i)
            if (!text.at(i).isDigit() && (i == 0 || text.at(i - 1).isDigit()))
                ++index;
        index = std::clamp(index, 0, m_date->sectionCount() - 1);
        m_date->setCurrentSectionIndex(index);
        m_date->setSelectedSection(m_date->sectionAt(index));
    }

    QDateEdit *m_date;
    bool m_fresh = true;
    bool m_advanced = false;
    bool m_forwarding = false;
};

} // namespace

void MakeDateTypeable(QDateEdit *date)
{
    auto *typing = new DateTyping(date);
    date->installEventFilter(typing);
}
