/*
 * Catches the ways text can be pasted into a line edit and leads them to PasteText, which drops
 * empty text and pastes into a read-only field and shows any error instead of letting it reach Qt.
 * TakePaste then gives the text to OnPaste or inserts it as one line.
 */
#include "platform/ui/FilteredLineEdit.h"

#include "platform/ui/Guard.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>

QString OneLinePaste(const QString &pasted)
{
    QString s = pasted;
    // The pair goes first so that a Windows line break becomes one blank; taken singly, its two
    // characters would leave two.
    s.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    for (QChar &c : s)
        if (c == u'\n' || c == u'\r' || c == u'\t' || c == QChar(0x2028) || c == QChar(0x2029))
            c = u' ';
    return s;
}

void TFilteredLineEdit::PasteText(const QString &pasted)
{
    RunGuarded([&] {
        if (isReadOnly() || pasted.isEmpty())
            return;
        TakePaste(pasted);
    });
}

void TFilteredLineEdit::TakePaste(const QString &pasted)
{
    // OnPaste receives the text unchanged, line breaks included, and must do any cleaning itself.
    if (OnPaste)
        OnPaste(pasted);
    else
        insert(OneLinePaste(pasted));
}

void TFilteredLineEdit::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Paste)) {
        PasteText(QGuiApplication::clipboard()->text());
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TFilteredLineEdit::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createStandardContextMenu();
    // popup returns at once, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The standard paste would bypass the typing filter.
    for (QAction *a : menu->actions()) {
        if (a->objectName() == QLatin1String("edit-paste")) {
            // Removes the edit's own paste from the action; otherwise one choice would paste
            // twice, the first time unfiltered.
            a->disconnect();
            connect(a, &QAction::triggered, this, [this] { PasteText(QGuiApplication::clipboard()->text()); });
        }
    }
    menu->popup(event->globalPos());
}

void TFilteredLineEdit::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
        PasteText(QGuiApplication::clipboard()->text(QClipboard::Selection));
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void TFilteredLineEdit::dropEvent(QDropEvent *event)
{
    if (event->mimeData()->hasText()) {
        PasteText(event->mimeData()->text());
        event->acceptProposedAction();
        return;
    }
    // The base class is not asked, so a drop without text has no effect.
    event->ignore();
}
