/*
 * Shows the trace both live and from its file. The constructor hooks two callbacks into the shared
 * TTraceProtocol, one feeding the status bar and one the tree, and the show and hide events switch
 * the protocol on and off with the window. Live records and Show Details both go through
 * AddTreeLine, which nests lines by their leading blanks using the open branch kept in m_parents.
 */
#include "shell/uDebugFormWindow.h"

#include "foundation/uDebugForm.h"
#include "shell/uGeneralFunctionsWindow.h"

#include <QFile>
#include <QMenuBar>
#include <QStatusBar>
#include <QTextStream>
#include <QTreeWidget>
#include <QVBoxLayout>

TfrmDebug::TfrmDebug(QWidget *parent)
    : QDialog(parent, Qt::Window | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("TfrmDebug"));
    setWindowTitle(QStringLiteral("Debug form"));

    auto *menu = new QMenuBar(this);
    QAction *clear = menu->addAction(QStringLiteral("&Clear"));
    clear->setObjectName(QStringLiteral("Clear1"));
    QAction *details = menu->addAction(QStringLiteral("Show Details"));
    details->setObjectName(QStringLiteral("Showdetails1"));
    QAction *exit = menu->addAction(QStringLiteral("E&xit"));
    exit->setObjectName(QStringLiteral("Exit1"));
    connect(clear, &QAction::triggered, this, &TfrmDebug::Clear1Click);
    connect(details, &QAction::triggered, this, &TfrmDebug::Showdetails1Click);
    connect(exit, &QAction::triggered, this, &TfrmDebug::Exit1Click);

    tv = new QTreeWidget(this);
    tv->setObjectName(QStringLiteral("tv"));
    tv->setHeaderHidden(true);
    sbar = new QStatusBar(this);
    sbar->setObjectName(QStringLiteral("sbar"));
    sbar->setSizeGripEnabled(false);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(menu);
    layout->addWidget(tv);
    layout->addWidget(sbar);
    resize(500, 400);
    ScaleFormToSkin(this);

    TTraceProtocol &protocol = TTraceProtocol::Instance();
    protocol.Reset();
    // This callback and the next capture the window itself, so they must not stay registered once
    // it is destroyed; the destructor resets the protocol for that reason.
    protocol.SetLineShown([this](const QString &line) { sbar->showMessage(line); });
    // The tree shows what the file receives, as it is written.
    protocol.SetRecordWritten([this](const QString &record) {
        // One record may hold several lines, and each becomes a tree item of its own.
        for (const QString &line : record.split(u'\n'))
            AddTreeLine(line);
        if (QTreeWidgetItem *last = m_parents.isEmpty() ? nullptr : m_parents.last().second)
            tv->scrollToItem(last);
    });
}

TfrmDebug::~TfrmDebug()
{
    TTraceProtocol::Instance().Reset();
}

void TfrmDebug::showEvent(QShowEvent *event)
{
    // Centred when first shown; where the user moves it afterwards, it stays.
    if (!testAttribute(Qt::WA_Moved))
        CentreOnScreen(this);
    QDialog::showEvent(event);
    TTraceProtocol::Instance().SetVisible(true);
}

void TfrmDebug::hideEvent(QHideEvent *event)
{
    TTraceProtocol::Instance().SetVisible(false);
    QDialog::hideEvent(event);
}

void TfrmDebug::ToggleVisible()
{
    setVisible(!isVisible());
}

void TfrmDebug::Clear1Click()
{
    sbar->clearMessage();
    tv->clear();
    // The list points to items that clearing the tree has just deleted, so the two are always
    // emptied together.
    m_parents.clear();
    TTraceProtocol::Instance().Clear();
}

void TfrmDebug::Showdetails1Click()
{
    tv->clear();
    m_parents.clear();
    QFile file(TTraceProtocol::Instance().FilePath());
    // With no readable trace file the tree simply stays empty.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    QTextStream in(&file);
    while (!in.atEnd())
        AddTreeLine(in.readLine());
    tv->expandAll();
}

// Drops remembered lines until the last one is less indented than this line, which then becomes
// its child. For lines indented 0, 1, 1, the third removes the second and lands beside it under
// the first. An empty line counts as indent 0, so it becomes a blank top item and ends the
// nesting.
void TfrmDebug::AddTreeLine(const QString &line)
{
    int indent = 0;
    while (indent < line.size() && line.at(indent) == u' ')
        ++indent;
    while (!m_parents.isEmpty() && m_parents.last().first >= indent)
        m_parents.removeLast();
    auto *item = m_parents.isEmpty() ? new QTreeWidgetItem(tv) : new QTreeWidgetItem(m_parents.last().second);
    item->setText(0, line.mid(indent));
    item->setExpanded(true);
    if (!m_parents.isEmpty())
        m_parents.last().second->setExpanded(true);
    m_parents.append({indent, item});
}
