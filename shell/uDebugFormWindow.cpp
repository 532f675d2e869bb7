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
    protocol.SetLineShown([this](const QString &line) { sbar->showMessage(line); });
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
    TTraceProtocol::Instance().Clear();
}

void TfrmDebug::Showdetails1Click()
{
    tv->clear();
    QFile file(TTraceProtocol::Instance().FilePath());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    QTextStream in(&file);
    // Each leading blank nests a line one level deeper under the nearest less indented line above it.
    QList<QPair<int, QTreeWidgetItem *>> parents;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        int indent = 0;
        while (indent < line.size() && line.at(indent) == u' ')
            ++indent;
        while (!parents.isEmpty() && parents.last().first >= indent)
            parents.removeLast();
        auto *item = parents.isEmpty() ? new QTreeWidgetItem(tv) : new QTreeWidgetItem(parents.last().second);
        item->setText(0, line.mid(indent));
        parents.append({indent, item});
    }
    tv->expandAll();
}
