/*
 * Shows the statement lines of the engine in a list and hands the double-clicked line's id back to
 * it. ShowVerticalLinePicker fills in Side and RowId before exec, because showing the dialog
 * already asks the engine for its title and lines. Engine failures appear as messages and leave
 * the dialog open.
 */
#include "accounting/ui/uVBPListsWindow.h"

#include "platform/Dialogs.h"
#include "platform/Exception.h"

#include <QGuiApplication>
#include <QListWidget>
#include <QScreen>
#include <QVBoxLayout>

Tfrmvbplist::Tfrmvbplist(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Tfrmvbplist"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    VBPLists = new QListWidget(this);
    VBPLists->setObjectName(QStringLiteral("VBPLists"));
    layout->addWidget(VBPLists);
    connect(VBPLists, &QListWidget::itemDoubleClicked, this, &Tfrmvbplist::VBPListsDblClick);
    resize(335, 487);
}

void Tfrmvbplist::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void Tfrmvbplist::FormShow()
{
    setWindowTitle(m_engine.BalanceSheet() ? QStringLiteral("Vertical Balance Sheet Lists")
                                           : QStringLiteral("Vertical Profit and Loss Lists"));
    VBPLists->clear();
    // Lines is evaluated before the first item is added, so when it throws, the list stays empty.
    try {
        for (const auto &[id, particulars] : m_engine.Lines()) {
            auto *item = new QListWidgetItem(particulars, VBPLists);
            item->setData(Qt::UserRole, id);
        }
    } catch (const Exception &e) {
        ShowMessage(e.Message());
    }
}

void Tfrmvbplist::VBPListsDblClick()
{
    QListWidgetItem *item = VBPLists->currentItem();
    if (!item || !item->isSelected())
        return;
    // The list is cleared only after Choose succeeds, so after a failure the user can pick another
    // line.
    try {
        m_engine.Choose(item->data(Qt::UserRole).toLongLong());
    } catch (const Exception &e) {
        ShowMessage(e.Message());
        return;
    }
    VBPLists->clear();
    accept();
}

void ShowVerticalLinePicker(QWidget *parent, const QString &side, double rowId)
{
    Tfrmvbplist picker(parent);
    picker.Engine().Side = side;
    picker.Engine().RowId = rowId;
    const QScreen *screen = parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen();
    // With 1000 pixels available the height becomes 780 and the width stays 335; without a screen
    // the constructor's 335 by 487 remains.
    if (screen)
        picker.resize(picker.width(), int(screen->availableGeometry().height() * 0.78));
    picker.exec();
}
