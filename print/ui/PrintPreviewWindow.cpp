/*
 * Shows a report engine's pages one at a time as an image on a scrolling white sheet. The engine
 * holds the current page and its picture: a button or list choice asks it to move, and Navigate
 * then either shows its refusal or redraws from it. The layout is worked out once in the
 * constructor, from the picture the engine has at that moment, so the engine must have its preview
 * ready before the window is created.
 */
#include "print/ui/PrintPreviewWindow.h"

#include "platform/Dialogs.h"
#include "print/UPrintReport.h"
#include "print/ui/PreviewPanels.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

// The engine is kept by reference and must outlive the window.
PrintPreviewWindow::PrintPreviewWindow(TPrintReport &engine, QWidget *parent) : QDialog(parent), m_engine(engine)
{
    setObjectName(QStringLiteral("PrintPreviewWindow"));
    auto *layout = new QVBoxLayout(this);
    // Build must come before PlacePage, which centres the page using the width set here.
    const PreviewPanels::Tools tools = PreviewPanels::Build(*this, *layout);
    m_goTo = tools.goTo;

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("PreviewArea"));
    // The sheet keeps the size PlacePage gives it, and the area scrolls when it is larger.
    m_scroll->setWidgetResizable(false);
    m_sheet = new QWidget;
    m_sheet->setAutoFillBackground(true);
    QPalette white = m_sheet->palette();
    white.setColor(QPalette::Window, Qt::white);
    m_sheet->setPalette(white);
    m_scroll->setPalette(white);
    m_image = new QLabel(m_sheet);
    m_image->setObjectName(QStringLiteral("PageImage"));
    m_image->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    for (QFrame *&edge : m_edges) {
        edge = new QFrame(m_sheet);
        edge->setAutoFillBackground(true);
        QPalette red = edge->palette();
        red.setColor(QPalette::Window, Qt::red);
        edge->setPalette(red);
    }
    m_scroll->setWidget(m_sheet);
    layout->addWidget(m_scroll, 1);

    for (int p = 1; p <= m_engine.PageCount(); ++p)
        m_goTo->addItem(QString::number(p));

    connect(tools.first, &QToolButton::clicked, this, [this] { Navigate(m_engine.FirstPageClick()); });
    connect(tools.prev, &QToolButton::clicked, this, [this] { Navigate(m_engine.PrevPageClick()); });
    connect(tools.next, &QToolButton::clicked, this, [this] { Navigate(m_engine.NextPageClick()); });
    connect(tools.last, &QToolButton::clicked, this, [this] { Navigate(m_engine.LastPageClick()); });
    // This signal comes from a user's choice, not from setCurrentIndex, so ShowImage can move the
    // list without causing navigation.
    connect(m_goTo, &QComboBox::activated, this,
            [this](int index) { Navigate(m_engine.GoToPageChange(m_goTo->itemText(index).toInt())); });
    PlacePage();
    ShowImage();
}

// The image as tall as the picture and as wide as the page, centred when the page is narrower than the screen,
// framed by the red edges.
void PrintPreviewWindow::PlacePage()
{
    const QSize page = m_engine.PreviewPageSize();
    const QSize picture = m_engine.PreviewImage().size();
    const int screenWidth = width();
    // With a window 1920 wide and a page and picture both 800 wide, left is 560. A page as wide as
    // the window or wider starts at 0 and is scrolled.
    const int left = page.width() < screenWidth ? (screenWidth - picture.width()) / 2 : 0;
    const int top = 10;
    m_image->setGeometry(left, top, page.width(), picture.height());
    m_edges[0]->setGeometry(left - 2, top, 2, picture.height() + 100);
    m_edges[1]->setGeometry(left + page.width(), top - 2, 2, picture.height() + 100);
    m_edges[2]->setGeometry(0, top + picture.height() + 2, page.width() + 300, 2);
    m_edges[3]->setGeometry(0, top, qMax(screenWidth, left + page.width() + 4), 2);
    m_sheet->resize(qMax(screenWidth - 20, left + page.width() + 300), top + picture.height() + 110);
}

// The engine has already handled the move when this runs; an empty text means it was accepted.
void PrintPreviewWindow::Navigate(const QString &refusal)
{
    if (!refusal.isEmpty()) {
        ShowMessage(refusal);
        return;
    }
    ShowImage();
}

void PrintPreviewWindow::ShowImage()
{
    m_image->setPixmap(QPixmap::fromImage(m_engine.PreviewImage()));
    const QSignalBlocker quiet(m_goTo);
    // The position counts from 0 while the list entries start at "1", so position 2 selects "3".
    m_goTo->setCurrentIndex(m_engine.PreviewPosition());
}

// Returns once the window is closed, so the caller's engine is borrowed just for this call.
void PrintPreviewWindow::Present(TPrintReport &engine)
{
    PrintPreviewWindow window(engine, QApplication::activeWindow());
    window.exec();
}
