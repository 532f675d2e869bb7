/*
 * Shows the duplicates an exporter has found and lets the user settle each one by changing,
 * overwriting or ignoring it. The list is filled from the exporter's Duplicates in order, so a row
 * number is also the index of its entry, and edits go straight into that entry. "Ok" has the
 * exporter apply the decisions; if duplicates remain the list is rebuilt and the dialog stays
 * open, otherwise the user is asked whether to export at once. Closing is refused until one of the
 * two buttons has set m_mayClose.
 */
#include "admin/ui/uExportUserAction.h"

#include "designer/ui/DesignServices.h"
#include "platform/Dialogs.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>

TfrmExportUserAction::TfrmExportUserAction(TKorvexExport &exporter, QWidget *parent) : QDialog(parent), m_exporter(exporter)
{
    setObjectName(QStringLiteral("TfrmExportUserAction"));
    setWindowTitle(QStringLiteral("Duplicates Found"));
    // A customised frame with only a title leaves out the close button, in keeping with the
    // refusal to close by other means.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    lstDuplicates = new QListWidget(this);
    lstDuplicates->setObjectName(QStringLiteral("lstDuplicates"));
    const auto readOnly = [this](const char *name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setReadOnly(true);
        return e;
    };
    edTableName = readOnly("edTableName");
    edFieldName = readOnly("edFieldName");
    edValue = readOnly("edValue");
    auto *duplicate = new QGroupBox(QStringLiteral("Duplicate"), this);
    auto *form = new QFormLayout(duplicate);
    form->addRow(QStringLiteral("Table Name"), edTableName);
    form->addRow(QStringLiteral("Field Name"), edFieldName);
    form->addRow(QStringLiteral("Value"), edValue);

    rgAction = new QGroupBox(QStringLiteral("Action"), this);
    rgAction->setObjectName(QStringLiteral("rgAction"));
    auto *actions = new QVBoxLayout(rgAction);
    const auto action = [&](const char *name, const QString &text, QChar code) {
        auto *r = new QRadioButton(text, rgAction);
        r->setObjectName(QString::fromLatin1(name));
        actions->addWidget(r);
        // The code is captured by value because the click comes long after this lambda's arguments
        // are gone.
        connect(r, &QRadioButton::clicked, this, [this, code] { rgActionClick(code); });
        return r;
    };
    rbChange = action("rbChange", QStringLiteral("Change"), u'C');
    rbOverwrite = action("rbOverwrite", QStringLiteral("Overwrite"), u'O');
    rbIgnore = action("rbIgnore", QStringLiteral("Ignore"), u'I');
    edNewFieldValue = new QLineEdit(this);
    edNewFieldValue->setObjectName(QStringLiteral("edNewFieldValue"));

    btnTakeAction = new QPushButton(QStringLiteral("Ok"), this);
    btnTakeAction->setObjectName(QStringLiteral("btnTakeAction"));
    // Neither button is default or auto-default, so Enter in the new value box does not apply the
    // changes.
    btnTakeAction->setAutoDefault(false);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnTakeAction);
    buttons->addWidget(cmdCancel);
    auto *right = new QVBoxLayout;
    right->addWidget(duplicate);
    right->addWidget(rgAction);
    right->addWidget(edNewFieldValue);
    right->addLayout(buttons);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(lstDuplicates);
    layout->addLayout(right);

    // currentRowChanged also follows the keyboard, so the details keep up with the arrow keys as
    // well as with the mouse.
    connect(lstDuplicates, &QListWidget::currentRowChanged, this, &TfrmExportUserAction::lstDuplicatesClick);
    // textEdited reports typing only. Filling the box from code when the row changes therefore
    // does not write back into an entry.
    connect(edNewFieldValue, &QLineEdit::textEdited, this, &TfrmExportUserAction::edNewFieldValueChange);
    connect(btnTakeAction, &QPushButton::clicked, this, &TfrmExportUserAction::btnTakeActionClick);
    connect(cmdCancel, &QPushButton::clicked, this, &TfrmExportUserAction::cmdCancelClick);
}

void TfrmExportUserAction::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormActivate();
}

void TfrmExportUserAction::FormActivate()
{
    // Clearing and refilling can move the current row; the flag keeps lstDuplicatesClick from
    // showing entries until the list matches Duplicates again.
    m_showing = true;
    lstDuplicates->clear();
    for (const TDuplicateIds &d : std::as_const(m_exporter.Duplicates))
        lstDuplicates->addItem(d.Value);
    m_showing = false;
    lstDuplicates->setCurrentRow(lstDuplicates->count() ? 0 : -1);
    // Called explicitly because setCurrentRow emits nothing when the row does not change. A second
    // call only refills the same boxes, and row -1 of an empty list is turned away by the guard.
    lstDuplicatesClick(lstDuplicates->currentRow());
}

void TfrmExportUserAction::lstDuplicatesClick(int row)
{
    if (m_showing || row < 0 || row >= m_exporter.Duplicates.size())
        return;
    const TDuplicateIds &d = m_exporter.Duplicates[row];
    edTableName->setText(d.TableName);
    edFieldName->setText(d.FieldName);
    edValue->setText(d.Value);
    edNewFieldValue->setText(d.NewValue);
    // Any action other than 'I' or 'O' is shown as Change. Checking the button here does not emit
    // clicked, so the entry itself is not altered by being displayed.
    QRadioButton *chosen = d.Action == u'I' ? rbIgnore : d.Action == u'O' ? rbOverwrite : rbChange;
    chosen->setChecked(true);
    edNewFieldValue->setEnabled(chosen == rbChange);
}

// Stores the code in the current entry: 'C', 'O' or 'I'. Without a current row there is nothing to
// decide on and the click has no effect.
void TfrmExportUserAction::rgActionClick(QChar action)
{
    const int row = lstDuplicates->currentRow();
    if (row < 0 || row >= m_exporter.Duplicates.size())
        return;
    TDuplicateIds &d = m_exporter.Duplicates[row];
    d.Action = action;
    const bool change = action == u'C';
    edNewFieldValue->setEnabled(change);
    if (!change) {
        // Overwrite and ignore keep no new value, even one typed before.
        d.NewValue.clear();
        // clear() does not emit textEdited, so the box and the entry's NewValue have to be emptied
        // separately.
        edNewFieldValue->clear();
    }
}

// Stores the text at every keystroke, so moving to another row loses nothing. An empty text is
// stored like any other.
void TfrmExportUserAction::edNewFieldValueChange(const QString &text)
{
    const int row = lstDuplicates->currentRow();
    if (row >= 0 && row < m_exporter.Duplicates.size())
        m_exporter.Duplicates[row].NewValue = text;
}

void TfrmExportUserAction::btnTakeActionClick()
{
    try {
        // False means duplicates are still there; the rows are reloaded so that they pair with the
        // entries again, and the user has another go.
        if (!m_exporter.ApplyChanges()) {
            ShowMessage(QStringLiteral("Duplicates Found again."));
            FormActivate();
            return;
        }
        if (MessageDlg(QStringLiteral("Do you want to export to the user ") + m_exporter.TargetUser.toUpper() + QStringLiteral("  now?"),
                       TMsgDlgType::mtConfirmation, mbYes | mbNo) == mrYes)
            CommitExportAsked(m_exporter, m_exporter.DatabaseName);
    } catch (const std::exception &e) {
        // An exception from applying or from exporting is reported, and the dialog then closes as
        // it does after success.
        ShowMessage(QString::fromStdString(e.what()));
    }
    m_mayClose = true;
    accept();
}

// Closes without applying anything. Decisions already entered stay in the exporter's Duplicates;
// they are not rolled back.
void TfrmExportUserAction::cmdCancelClick()
{
    m_mayClose = true;
    QDialog::reject();
}

void TfrmExportUserAction::reject()
{
    // Escape is no way out: only "Ok" and "Cancel" close the dialog.
    if (m_mayClose)
        QDialog::reject();
}

void TfrmExportUserAction::closeEvent(QCloseEvent *event)
{
    // Ignoring the event keeps the window open when the window system asks it to close.
    if (m_mayClose)
        QDialog::closeEvent(event);
    else
        event->ignore();
}

// The dialog's result is dropped, so a caller can judge the outcome only from the exporter's
// state.
void ShowExportUserActionDialog(QWidget *parent, TKorvexExport &exporter)
{
    TfrmExportUserAction dialog(exporter, parent);
    dialog.exec();
}
