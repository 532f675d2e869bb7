/*
 * Lists the stored formats and lets the user pick one by typing, by arrow keys or by mouse. Text
 * typed in the search box selects the first matching entry, and a click on an entry copies its
 * name back into the box. Open, a double click and Enter in the search box all end in
 * OpenSelected, which writes the choice into the caller's format and sets the answer that
 * ChooseFormatToOpen returns.
 */
#include "reportdesign/TOpenForm.h"

#include "platform/TQuery.h"
#include "platform/ui/Guard.h"
#include "reportdesign/PrintFormat.h"
#include "reportdesign/PrintFormatLists.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TOpenForm::TOpenForm(PrintFormat &format, QWidget *parent) : QDialog(parent), m_format(format)
{
    setObjectName(QStringLiteral("TOpenForm"));
    const bool form = format.IsFormReport();
    setWindowTitle(form ? QStringLiteral("Form Report Designer - Open Form Report")
                        : QStringLiteral("Print Format Designer - Open Print Format"));
    auto *label = new QLabel(QStringLiteral("Open File"), this);
    edtSearch = new QLineEdit(this);
    edtSearch->setObjectName(QStringLiteral("edtSearch"));
    // The filter sees the keys of the search box before the box does, which lets Down and Enter
    // work on the list while the user types.
    edtSearch->installEventFilter(this);
    lvFormats = NewFormatList(this, form);
    btnOpen = new QPushButton(QStringLiteral("Open"), this);
    btnOpen->setObjectName(QStringLiteral("btnOpen"));
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOpen);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(edtSearch);
    layout->addWidget(lvFormats);
    layout->addLayout(buttons);
    resize(420, 320);

    connect(edtSearch, &QLineEdit::textChanged, this, Guarded([this](const QString &text) { FindByPrefix(text); }));
    connect(lvFormats, &QTreeWidget::itemClicked, this, Guarded([this](QTreeWidgetItem *item, int) {
                // Without the blocker, setText would trigger FindByPrefix, which takes the first
                // match and could move the selection. With "Invoice A" listed above "Invoice", a
                // click on "Invoice" would jump to "Invoice A".
                const QSignalBlocker block(edtSearch);
                edtSearch->setText(item->text(0));
            }));
    connect(lvFormats, &QTreeWidget::itemDoubleClicked, this, Guarded([this] { OpenSelected(); }));
    connect(btnOpen, &QPushButton::clicked, this, Guarded([this] { OpenSelected(); }));
    connect(btnCancel, &QPushButton::clicked, this, Guarded([this] {
                m_answer = false;
                reject();
            }));
    // The list is filled last, once the widget that receives the items exists.
    RunGuarded([this] { FillList(); });
}

void TOpenForm::FillList()
{
    for (const StoredFormat &f : StoredFormats(m_format.DatabaseName(), m_format.IsFormReport(), true))
        AddFormatItem(lvFormats, f);
}

void TOpenForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    SizeFormatColumns(lvFormats);
    edtSearch->setFocus();
}

void TOpenForm::FindByPrefix(const QString &text)
{
    // Both the selection and the current item are dropped first, so a text that matches nothing
    // leaves nothing for OpenSelected to open.
    lvFormats->clearSelection();
    lvFormats->setCurrentItem(nullptr);
    if (text.isEmpty())
        return;
    for (int i = 0; i < lvFormats->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = lvFormats->topLevelItem(i);
        if (item->text(0).startsWith(text, Qt::CaseInsensitive)) {
            lvFormats->setCurrentItem(item);
            lvFormats->scrollToItem(item);
            return;
        }
    }
}

bool TOpenForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edtSearch && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Down) {
            RunGuarded([this] {
                const int count = lvFormats->topLevelItemCount();
                QTreeWidgetItem *current = lvFormats->currentItem();
                // Moves one entry down from the selected one, or starts at the top if none is
                // selected. Of 5 entries, index 2 leads to 3, and the last, index 4, stays at
                // min(5, 4) = 4.
                const int at = current && current->isSelected() ? lvFormats->indexOfTopLevelItem(current) + 1 : 0;
                if (count > 0)
                    lvFormats->setCurrentItem(lvFormats->topLevelItem(qMin(at, count - 1)));
                lvFormats->setFocus();
            });
            return true;
        }
        // Returning true ends the handling of the key here, so the dialog does not also press its
        // default button.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            RunGuarded([this] { OpenSelected(); });
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TOpenForm::OpenSelected()
{
    QTreeWidgetItem *item = lvFormats->currentItem();
    // An item can be current without being selected, so both are required; otherwise the dialog
    // stays open.
    if (!item || !item->isSelected())
        return;
    m_format.OwnerDescription = item->text(1);
    m_format.DocTableId = item->data(0, FormatIdRole).toLongLong();
    m_format.FormatName = item->text(0);
    m_answer = true;
    accept();
}

// The result comes from Answer() and not from exec(). It starts as false, so closing the window by
// its title bar counts as cancelling.
bool ChooseFormatToOpen(PrintFormat &format, QWidget *parent)
{
    TOpenForm dialog(format, parent);
    dialog.exec();
    return dialog.Answer();
}
