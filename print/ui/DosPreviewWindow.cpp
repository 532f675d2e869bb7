#include "print/ui/DosPreviewWindow.h"

#include "platform/Dialogs.h"
#include "print/UDosPrint.h"

#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QToolButton *FlatButton(const QString &name, const QString &caption, QWidget *parent, int width)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(caption);
    b->setAutoRaise(true);
    b->setFont(QFont(QStringLiteral("Verdana"), 8));
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    if (width > 0)
        b->setFixedWidth(width);
    return b;
}

} // namespace

DosPreviewWindow::DosPreviewWindow(TDosPrint &engine, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_engine(engine)
{
    setObjectName(QStringLiteral("DosPreviewWindow"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    setModal(true);
    const QRect area = (parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen())->availableGeometry();
    const int height = area.height() * 95 / 100;
    setGeometry(area.left(), area.top() + (area.height() - height) / 2, area.width(), height);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *title = new QLabel(QStringLiteral("Preview"), this);
    title->setObjectName(QStringLiteral("TitlePanel"));
    title->setFixedHeight(22);
    QFont titleFont(QStringLiteral("Arial"), 11);
    titleFont.setBold(true);
    title->setFont(titleFont);
    title->setStyleSheet(QStringLiteral("color: white; background: #000080; padding-left: 4px;"));
    layout->addWidget(title);

    auto *tools = new QWidget(this);
    tools->setObjectName(QStringLiteral("ToolPanel"));
    tools->setFixedHeight(25);
    auto *row = new QHBoxLayout(tools);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto *first = FlatButton(QStringLiteral("FirstPage"), QStringLiteral("&First Page"), tools, 100);
    auto *prev = FlatButton(QStringLiteral("PrevPage"), QStringLiteral("&Prev Page"), tools, 100);
    auto *next = FlatButton(QStringLiteral("NextPage"), QStringLiteral("&Next Page"), tools, 100);
    auto *last = FlatButton(QStringLiteral("LastPage"), QStringLiteral("&Last Page"), tools, 100);
    auto *label = new QLabel(QStringLiteral(" Go To Page "), tools);
    label->setFont(QFont(QStringLiteral("Verdana"), 8));
    m_goTo = new QComboBox(tools);
    m_goTo->setObjectName(QStringLiteral("GoToPage"));
    m_goTo->setFixedWidth(100);
    m_goTo->setMaxVisibleItems(5);
    m_goTo->setFont(QFont(QStringLiteral("Verdana"), 8));
    auto *close = FlatButton(QStringLiteral("ClosePreview"), QStringLiteral("&Close Preview"), tools, 0);
    for (QWidget *w : {static_cast<QWidget *>(first), static_cast<QWidget *>(prev), static_cast<QWidget *>(next),
                       static_cast<QWidget *>(last), static_cast<QWidget *>(label), static_cast<QWidget *>(m_goTo),
                       static_cast<QWidget *>(close)})
        row->addWidget(w);
    row->addStretch();
    layout->addWidget(tools);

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

    connect(first, &QToolButton::clicked, this, [this] { Navigate(&TDosPrint::FirstPageClick); });
    connect(prev, &QToolButton::clicked, this, [this] { Navigate(&TDosPrint::PrevPageClick); });
    connect(next, &QToolButton::clicked, this, [this] { Navigate(&TDosPrint::NextPageClick); });
    connect(last, &QToolButton::clicked, this, [this] { Navigate(&TDosPrint::LastPageClick); });
    connect(m_goTo, &QComboBox::activated, this, [this](int index) {
        m_engine.GoToPageChange(m_goTo->itemText(index).toInt());
        ShowPage();
    });
    connect(close, &QToolButton::clicked, this, &QDialog::accept);
    ShowPage();
}

void DosPreviewWindow::Navigate(QString (TDosPrint::*click)())
{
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
    const QSignalBlocker quiet(m_goTo);
    m_goTo->setCurrentIndex(m_engine.PreviewPosition());
}

void DosPreviewWindow::Present(TDosPrint &engine)
{
    DosPreviewWindow window(engine, QApplication::activeWindow());
    window.exec();
}
