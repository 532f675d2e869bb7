/*
 * Wraps a borrowed text engine in a dialog that keeps no page number of its own. Each button and
 * the go-to list first move the engine, then ShowPage copies the engine's current text and
 * position back into the controls. The engine is held by reference, so it has to outlive the
 * window.
 */
#include "print/ui/DosPreviewWindow.h"

#include "platform/Dialogs.h"
#include "print/UDosPrint.h"
#include "print/ui/PreviewPanels.h"

#include <QApplication>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

DosPreviewWindow::DosPreviewWindow(TDosPrint &engine, QWidget *parent)
    : QDialog(parent), m_engine(engine)
{
    setObjectName(QStringLiteral("DosPreviewWindow"));
    auto *layout = new QVBoxLayout(this);
    const PreviewPanels::Tools tools = PreviewPanels::Build(*this, *layout);
    m_goTo = tools.goTo;

    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("PreviewText"));
    m_text->setReadOnly(true);
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont mono(QStringLiteral("DejaVu Sans Mono"), 9);
    mono.setStyleHint(QFont::TypeWriter);
    m_text->setFont(mono);
    layout->addWidget(m_text, 1);

    for (int p = 1; p <= m_engine.PreviewPageCount(); ++p)
        m_goTo->addItem(QString::number(p));

    connect(tools.first, &QToolButton::clicked, this, [this] { Navigate(&TDosPrint::FirstPageClick); });
    connect(tools.prev, &QToolButton::clicked, this, [this] { Navigate(&TDosPrint::PrevPageClick); });
    connect(tools.next, &QToolButton::clicked, this, [this] { Navigate(&TDosPrint::NextPageClick); });
    connect(tools.last, &QToolButton::clicked, this, [this] { Navigate(&TDosPrint::LastPageClick); });
    // The signal comes only from a user's choice. The entry's text goes to the engine, not its
    // index: the first entry has index 0 and sends page 1.
    connect(m_goTo, &QComboBox::activated, this, [this](int index) {
        m_engine.GoToPageChange(m_goTo->itemText(index).toInt());
        ShowPage();
    });
    ShowPage();
}

void DosPreviewWindow::Navigate(QString (TDosPrint::*click)())
{
    // A non-empty answer is shown as a message and the page on screen is left as it was.
    const QString message = (m_engine.*click)();
    if (!message.isEmpty()) {
        ShowMessage(message);
        return;
    }
    ShowPage();
}

void DosPreviewWindow::ShowPage()
{
    m_text->setPlainText(m_engine.PreviewPageText());
    // Keeps the list silent while it is brought into line with the engine's position.
    const QSignalBlocker quiet(m_goTo);
    m_goTo->setCurrentIndex(m_engine.PreviewPosition());
}

void DosPreviewWindow::Present(TDosPrint &engine)
{
    // The dialog lives on the stack, and exec returns only once it is closed.
    DosPreviewWindow window(engine, QApplication::activeWindow());
    window.exec();
}
