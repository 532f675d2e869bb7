/*
 * Shows a save's pending table changes as ticked, fixed-column text lines and turns each unticked
 * line into a revert call. SaveWithConfirmedChanges drives it: it has the store list its changes,
 * fills the dialog, runs it, then lists again and saves. The row number ties the two sides
 * together, because a line's row is the index handed to RevertCallback, so lines must be added in
 * ChangeList order. The description box is rebuilt from the current line whenever the selection or
 * a tick changes.
 */
#include "designer/ui/UActionList.h"

#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "repository/UStoreProperty.h"

#include <QAction>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QString Quoted(const QString &name)
{
    return u'"' + name + u'"';
}

// The kind is read by position: up to 100 characters from offset 175, with padding trimmed. A line
// of 175 characters or fewer gives an empty kind, which has no description and counts as
// revertible.
QString KindOf(const QListWidgetItem *item)
{
    return item->text().mid(175, 100).trimmed();
}

bool Revertible(const QListWidgetItem *item)
{
    return KindOf(item) != u"moved";
}

} // namespace

TFrmAction::TFrmAction(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFrmAction"));
    resize(629, 324);

    ChkFieldsList = new QListWidget(this);
    ChkFieldsList->setObjectName(QStringLiteral("ChkFieldsList"));
    ChkFieldsList->setContextMenuPolicy(Qt::CustomContextMenu);
    ActionDescription = new QPlainTextEdit(this);
    ActionDescription->setObjectName(QStringLiteral("ActionDescription"));
    ActionDescription->setReadOnly(true);
    ActionDescription->setFixedHeight(57);

    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    auto *buttons = new QVBoxLayout;
    // Each call makes one button and one popup entry bound to the same handler, so both routes
    // behave alike. The button comes in as a reference to the member pointer, which is how the
    // public fields get set.
    const auto command = [&](QToolButton *&button, const char *name, const QString &caption, const char *item,
                             const QString &itemCaption, void (TFrmAction::*run)()) {
        button = new QToolButton(this);
        button->setObjectName(QLatin1String(name));
        button->setText(caption);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setMinimumWidth(90);
        connect(button, &QToolButton::clicked, this, run);
        buttons->addWidget(button);
        QAction *action = PopupMenu->addAction(itemCaption);
        action->setObjectName(QLatin1String(item));
        connect(action, &QAction::triggered, this, run);
    };
    command(SBtnSelect, "SBtnSelect", QStringLiteral("&Select "), "miSelect", QStringLiteral("&Select"),
            &TFrmAction::SBtnSelectClick);
    command(SBtnUnselect, "SBtnUnselect", QStringLiteral("&UnSelect"), "miUnSelect", QStringLiteral("&UnSelect"),
            &TFrmAction::SBtnUnselectClick);
    command(SBtnSelectAll, "SBtnSelectAll", QStringLiteral("Select &All"), "miSelectAll", QStringLiteral("Select &All"),
            &TFrmAction::SBtnSelectAllClick);
    command(SBtnUnselectAll, "SBtnUnselectAll", QStringLiteral("U&nSelectAll"), "miUnSelectAll",
            QStringLiteral("U&nSelectAll"), &TFrmAction::SBtnUnselectAllClick);
    buttons->addStretch();
    // The position arrives in viewport coordinates, so the viewport rather than the list maps it
    // to the screen.
    connect(ChkFieldsList, &QWidget::customContextMenuRequested, this,
            [this](QPoint pos) { PopupMenu->popup(ChkFieldsList->viewport()->mapToGlobal(pos)); });
    connect(ChkFieldsList, &QListWidget::currentRowChanged, this, [this] { ChkFieldsListClick(); });
    // Toggling a tick need not change the current row, so this signal is needed as well. It also
    // fires while AddItem sets up a line; without a current item the handler only clears the
    // description.
    connect(ChkFieldsList, &QListWidget::itemChanged, this, [this] { ChkFieldsListClick(); });

    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    // A failed revert is shown here, so the exception does not leave the slot. accept() is then
    // not reached and the dialog stays open.
    connect(BitBtn1, &QPushButton::clicked, this, [this] {
        try {
            BitBtn1Click();
        } catch (const std::exception &e) {
            ShowMessage(QString::fromStdString(e.what()));
        }
    });

    auto *upper = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    left->addWidget(ChkFieldsList, 1);
    left->addWidget(ActionDescription);
    upper->addLayout(left, 1);
    upper->addLayout(buttons);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(BitBtn1);
    bottom->addWidget(btnCancel);
    auto *all = new QVBoxLayout(this);
    all->addLayout(upper, 1);
    all->addLayout(bottom);
}

void TFrmAction::AddItem(const QString &text)
{
    // Constructing the item with the list as parent appends it at once and gives the list
    // ownership.
    auto *item = new QListWidgetItem(text, ChkFieldsList);
    // Without the checkable flag the user cannot toggle a moved line, yet setCheckState below
    // still gives it a tick, so RevertUnticked passes over it.
    if (Revertible(item))
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    else
        item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Checked);
}

void TFrmAction::Clear()
{
    ChkFieldsList->clear();
    ActionDescription->clear();
}

// Builds the text from the line's columns: name at offsets 0 to 49, table at 100 to 174, kind from
// 175. A ticked line with the name AGE and the kind "width" gives: width Has been changed for
// "AGE", with no data-loss sentence because third stays empty.
void TFrmAction::ChkFieldsListClick()
{
    ActionDescription->clear();
    QListWidgetItem *item = ChkFieldsList->currentItem();
    if (!item)
        return;
    const QString text = item->text();
    const QString name = Quoted(text.left(50).trimmed());
    const QString kind = KindOf(item);
    QString first;
    QString third;
    // The tick is tested before the kind, since an unticked change is going to be reverted
    // whatever its kind.
    if (item->checkState() != Qt::Checked) {
        first = QStringLiteral("user Reverted the Changes for ") + name;
        third = QStringLiteral("No change will Happen ");
    } else if (kind == u"datatype") {
        first = QStringLiteral("Data Type Has been changed for ") + name;
        third = QStringLiteral("Data of Field ") + name + QStringLiteral(" will be lost ");
    } else if (kind == u"name") {
        first = QStringLiteral("Name Has been changed to ") + name;
    } else if (kind == u"sourcekey") {
        first = QStringLiteral("Data Type has been Changed for  ") + name;
        third = QStringLiteral("Data of Field ") + name + QStringLiteral(" will be lost ");
    } else if (kind == u"deleted") {
        first = QStringLiteral("Save Table value has been changed For ") + name;
        third = QStringLiteral("Data of Field ") + name + QStringLiteral(" will be lost ");
    } else if (kind == u"width") {
        first = QStringLiteral("width Has been changed for ") + name;
    } else if (kind == u"moved") {
        first = QStringLiteral("Table has been changed for ") + name + QStringLiteral(": ") + text.mid(100, 75).trimmed();
        third = QStringLiteral("Data of Field ") + name + QStringLiteral(" will be lost ");
    } else {
        // An unknown kind leaves the box empty, as it was cleared at the top.
        return;
    }
    QStringList lines{first, QString()};
    if (!third.isEmpty())
        lines << third;
    ActionDescription->setPlainText(lines.join(u'\n'));
}

// The closing call refreshes the description even if the tick already had the wanted state, when
// setCheckState signals nothing.
void TFrmAction::TickCurrent(bool on)
{
    if (QListWidgetItem *item = ChkFieldsList->currentItem(); item && Revertible(item))
        item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    ChkFieldsListClick();
}

void TFrmAction::TickAll(bool on)
{
    // Moved lines are passed over, so "UnSelectAll" leaves them ticked.
    for (int i = 0; i < ChkFieldsList->count(); ++i)
        if (Revertible(ChkFieldsList->item(i)))
            ChkFieldsList->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    ChkFieldsListClick();
}

void TFrmAction::SBtnSelectClick() { TickCurrent(true); }
void TFrmAction::SBtnUnselectClick() { TickCurrent(false); }
void TFrmAction::SBtnSelectAllClick() { TickAll(true); }
void TFrmAction::SBtnUnselectAllClick() { TickAll(false); }

void TFrmAction::RevertUnticked()
{
    for (int i = 0; i < ChkFieldsList->count(); ++i) {
        if (ChkFieldsList->item(i)->checkState() == Qt::Checked)
            continue;
        // Tested inside the loop, so a missing callback matters only once an unticked line is met.
        // With three lines and only row 1 unticked, the callback runs once, with 1.
        if (!RevertCallback)
            throw Exception(QStringLiteral("Error while reverting the values"));
        RevertCallback(i);
    }
}

void TFrmAction::BitBtn1Click()
{
    // The reverts must finish before accept(), because Accepted is what lets the caller list the
    // changes again and save.
    RevertUnticked();
    accept();
}

bool SaveWithConfirmedChanges(TStoreProperty &store, QWidget *parent)
{
    TFrmAction action(parent);
    // The callback borrows the store by reference; the dialog is local to this function and cannot
    // outlive it.
    action.RevertCallback = [&store](int index) { store.RevertChange(index); };
    const auto listChanges = [&] {
        store.ListSchemaChanges();
        action.Clear();
        for (const TStoreProperty::ChangeEntry &entry : std::as_const(store.ChangeList))
            action.AddItem(entry.Text);
    };
    try {
        listChanges();
        // With no changes listed, the dialog is skipped and the save goes straight ahead.
        if (action.ChkFieldsList->count() > 0) {
            // Making row 0 current fills the description before the dialog appears.
            action.ChkFieldsList->setCurrentRow(0);
            if (action.exec() != QDialog::Accepted)
                return false;
            // Reverts may have altered the store since the first listing, so the changes are
            // listed afresh before the save. The dialog is not shown again.
            listChanges();
        }
        return store.SaveDocument();
    } catch (const std::exception &e) {
        ShowMessage(QString::fromStdString(e.what()));
        return false;
    }
}


#include "moc_UActionList.cpp"
