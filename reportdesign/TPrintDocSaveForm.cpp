/*
 * One dialog serves two purposes: naming a format before it is saved, and deleting a stored one.
 * The constructor builds the controls for both and hides those the purpose does not need, then
 * Fill loads the owners and the stored formats. Save only checks the input and puts the names into
 * the caller's format; storing it is left to the caller. DeleteSelected, by contrast, removes the
 * chosen format from the database itself after a confirmation.
 */
#include "reportdesign/TPrintDocSaveForm.h"

#include "platform/Dialogs.h"
#include "platform/TQuery.h"
#include "platform/TransactionGuard.h"
#include "platform/ui/Guard.h"
#include "reportdesign/PrintFormat.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

// The purpose is fixed for the dialog's life, and the wording follows whether the format is a form
// report. The format is held by reference, so it must outlive the dialog.
TPrintDocSaveForm::TPrintDocSaveForm(PrintFormat &format, Purpose purpose, QWidget *parent)
    : QDialog(parent), m_format(format), m_purpose(purpose)
{
    setObjectName(QStringLiteral("TPrintDocSaveForm"));
    const bool form = format.IsFormReport();
    const bool save = purpose == Purpose::Save;
    setWindowTitle(QString(save ? QStringLiteral("Save - ") : QStringLiteral("Delete - "))
                   + (form ? QStringLiteral("Form Report Designer") : QStringLiteral("Print Format Designer")));

    lvFormats = NewFormatList(this, form);
    edtName = new QLineEdit(this);
    edtName->setObjectName(QStringLiteral("edtName"));
    cmbDocType = new QComboBox(this);
    cmbDocType->setObjectName(QStringLiteral("cmbDocType"));
    auto *names = new QFormLayout;
    names->addRow(form ? QStringLiteral("Form Report RTF Name") : QStringLiteral("Print Format Name"), edtName);
    names->addRow(form ? QStringLiteral("Information View") : QStringLiteral("Transaction Structure"), cmbDocType);

    grpFormReport = new QGroupBox(this);
    grpFormReport->setObjectName(QStringLiteral("grpFormReport"));
    edtReportName = new QLineEdit(grpFormReport);
    edtReportName->setObjectName(QStringLiteral("edtReportName"));
    cmbPGColumn = new QComboBox(grpFormReport);
    cmbPGColumn->setObjectName(QStringLiteral("cmbPGColumn"));
    auto *group = new QFormLayout(grpFormReport);
    group->addRow(QStringLiteral("Report Name"), edtReportName);
    group->addRow(QStringLiteral("PG Column"), cmbPGColumn);
    // The report name and PG column apply to form reports being saved; Fill loads them and Save
    // checks them under the same conditions.
    grpFormReport->setVisible(form && save);

    const auto button = [this](const QString &text, const char *name) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        // Keeps Enter in an edit box from pressing one of these buttons, so a save or a delete
        // takes a deliberate action.
        b->setAutoDefault(false);
        return b;
    };
    btnSave = button(QStringLiteral("Save"), "btnSave");
    btnCancel = button(QStringLiteral("Cancel"), "btnCancel");
    btnDelete = button(QStringLiteral("&Delete"), "btnDelete");
    btnDeleteCancel = button(QStringLiteral("&Cancel"), "btnDeleteCancel");
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton *b : {btnSave, btnCancel, btnDelete, btnDeleteCancel})
        buttons->addWidget(b);
    for (QPushButton *b : {btnSave, btnCancel})
        b->setVisible(save);
    for (QPushButton *b : {btnDelete, btnDeleteCancel})
        b->setVisible(!save);
    edtName->setVisible(save);
    cmbDocType->setVisible(save);
    // Hiding a field does not hide its label in the form layout, so the labels are looked up and
    // hidden separately.
    for (QWidget *label : {names->labelForField(edtName), names->labelForField(cmbDocType)})
        label->setVisible(save);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lvFormats);
    layout->addLayout(names);
    layout->addWidget(grpFormReport);
    layout->addLayout(buttons);
    resize(460, 380);

    // Copies the clicked name into the name box as a starting point for a new one. When deleting,
    // that box is hidden and DeleteSelected reads the list itself.
    connect(lvFormats, &QTreeWidget::itemClicked, this,
            Guarded([this](QTreeWidgetItem *item, int) { edtName->setText(item->text(0)); }));
    connect(btnSave, &QPushButton::clicked, this, Guarded([this] { Save(); }));
    connect(btnCancel, &QPushButton::clicked, this, Guarded([this] {
                m_answer = false;
                reject();
            }));
    connect(btnDelete, &QPushButton::clicked, this, Guarded([this] { DeleteSelected(); }));
    connect(btnDeleteCancel, &QPushButton::clicked, this, &QDialog::reject);
    RunGuarded([this] { Fill(); });
}

// Loads the owners into the combo box and the stored formats into the list and, when saving a form
// report, the values it already has.
void TPrintDocSaveForm::Fill()
{
    const bool form = m_format.IsFormReport();
    const QList<FormatOwner> owners = FormatOwners(m_format.DatabaseName(), form);
    for (const FormatOwner &o : owners)
        cmbDocType->addItem(o.Description, o.Id);
    // A combo box selects its first entry as soon as one is added. Resetting to -1 makes the user
    // choose an owner, and Save refuses the entry while nothing is chosen.
    cmbDocType->setCurrentIndex(-1);
    if (!m_format.OwnerId.isEmpty()) {
        // A format is saved for the document type or IView it is designed for.
        for (int i = 0; i < owners.size(); ++i)
            if (owners.at(i).Id.compare(m_format.OwnerId.trimmed(), Qt::CaseInsensitive) == 0) {
                // The position in owners equals the position in the combo box, because the entries
                // were added in that order to an empty box.
                cmbDocType->setCurrentIndex(i);
                break;
            }
        cmbDocType->setEnabled(false);
    }
    // The list is kept in the member because Save looks through it for a name that is already
    // taken.
    m_formats = StoredFormats(m_format.DatabaseName(), form, false);
    for (const StoredFormat &f : m_formats)
        AddFormatItem(lvFormats, f);
    if (form && m_purpose == Purpose::Save) {
        // The choices are the format's own fields followed by the columns of each SQL field. If
        // the stored PG column is not among them, findText gives -1 and the box is empty, so Save
        // asks for one.
        cmbPGColumn->addItems(m_format.FieldNames);
        for (const auto &field : m_format.SqlFields)
            cmbPGColumn->addItems(field->ColumnNames);
        cmbPGColumn->setCurrentIndex(cmbPGColumn->findText(m_format.PGColumn));
        edtReportName->setText(m_format.FormReportName);
    }
}

void TPrintDocSaveForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    SizeFormatColumns(lvFormats);
}

// Runs the checks one after another. The first that fails shows its message, moves the focus to
// the field concerned and returns with the dialog still open, so the user can correct the entry
// and try again.
void TPrintDocSaveForm::Save()
{
    if (m_format.IsFormReport()) {
        if (edtReportName->text().trimmed().isEmpty()) {
            ShowMessage(QStringLiteral(" Please Enter The Form Report Name"));
            edtReportName->setFocus();
            return;
        }
        if (cmbPGColumn->currentText().trimmed().isEmpty()) {
            ShowMessage(QStringLiteral("Please Enter PGColumn"));
            cmbPGColumn->setFocus();
            return;
        }
        m_format.PGColumn = cmbPGColumn->currentText().trimmed();
        m_format.FormReportName = edtReportName->text().trimmed();
    }
    // An index below 0 means no owner is chosen and is treated as an empty text, which the next
    // check refuses.
    const QString docType = cmbDocType->currentIndex() < 0 ? QString() : cmbDocType->currentText();
    if (docType.trimmed().isEmpty()) {
        ShowMessage(QStringLiteral("Please select TStruct."));
        cmbDocType->setFocus();
        return;
    }
    // The name is normalised before it is checked, and the normalised form is also the one
    // compared with the stored names and kept in the format.
    const QString name = PrintFormat::NormaliseFormatName(edtName->text());
    if (!PrintFormat::IsValidFormatName(name)) {
        ShowMessage(QStringLiteral("Please enter a valid format name."));
        edtName->setFocus();
        return;
    }
    // Names compare as the stored rows do (without regard to case), so two formats of one owner never share the
    // rows of their SQL fields.
    for (const StoredFormat &f : m_formats)
        if (f.Name.compare(name, Qt::CaseInsensitive) == 0 && f.Description.compare(docType, Qt::CaseInsensitive) == 0) {
            // Name and owner must both match to count as a duplicate: "Invoice" for "Sales"
            // clashes with "INVOICE" for "sales", but not with "Invoice" for "Purchase".
            ShowMessage(QStringLiteral("File Name ") + name + QStringLiteral("Already Present"));
            edtName->setFocus();
            return;
        }
    m_format.OwnerDescription = docType.trimmed();
    m_format.FormatName = name;
    // Set only after the checks have passed, since ChooseFormatName reports this flag to its
    // caller.
    m_answer = true;
    accept();
}

void TPrintDocSaveForm::DeleteSelected()
{
    // The current item may be unselected, for instance before the first click, so both conditions
    // are tested and the dialog stays open if nothing is chosen.
    QTreeWidgetItem *item = lvFormats->currentItem();
    if (!item || !item->isSelected())
        return;
    StoredFormat chosen;
    // The id and the owner are not taken from the visible text but from data stored on column 0 of
    // the item. The three values filled in here are the ones DeleteFormat uses.
    chosen.DocTableId = item->data(0, FormatIdRole).toLongLong();
    chosen.Name = item->text(0);
    chosen.OwnerId = item->data(0, FormatOwnerRole).toString();
    const int answer = MessageDlg(QStringLiteral("Are you Sure u want to Delete File ") + chosen.Name,
                                  TMsgDlgType::mtConfirmation, mbYes | mbNo);
    if (answer == mrYes)
        RunGuarded([&] { DeleteFormat(m_format.DatabaseName(), m_format.IsFormReport(), chosen); });
    // The dialog closes whether the user answers yes or no; another deletion needs a new dialog.
    accept();
}

// Removes a format's rows from three tables in one transaction. The format must carry its id, name
// and owner, because the tables are not all searched by the same key.
void TPrintDocSaveForm::DeleteFormat(const QString &databaseName, bool formReports, const StoredFormat &format)
{
    TDatabase *db = TDatabase::Find(databaseName);
    // An unknown database name is raised as an exception before a transaction is opened.
    if (!db)
        throw Exception(QStringLiteral("No database ") + databaseName);
    TransactionGuard transaction(*db);
    TQuery q(nullptr, databaseName);
    q.SetSQL(QStringLiteral("delete from DOCTABLE where DOCTABLEID = :id"));
    q.ParamByName(QStringLiteral("id")).SetAsInteger(format.DocTableId);
    q.ExecSQL();
    q.SetSQL(QStringLiteral("Delete From DOCCOLDEF where DocTableId = :id"));
    q.ParamByName(QStringLiteral("id")).SetAsInteger(format.DocTableId);
    q.ExecSQL();
    // These rows are found by format name and owner, not by id. Two formats sharing both would
    // lose their rows together, which is why Save refuses such a pair.
    q.SetSQL(QStringLiteral("delete from INPUTSQL where FieldName = :name and ")
             + PrintFormat::OwnerCondition(formReports));
    // The condition in the statement and the owner bound here must be given the same formReports
    // flag, so that the parameter fits the text.
    PrintFormat::BindOwner(q, formReports, format.OwnerId);
    q.ParamByName(QStringLiteral("name")).SetAsString(format.Name);
    q.ExecSQL();
    // The commit follows the third delete, so an exception in one of the deletes leaves the
    // function before anything is committed.
    transaction.Commit();
}

// Returns true only when Save has accepted the input; the new name and owner are then in the
// format. Cancelling or closing the window returns false.
bool ChooseFormatName(PrintFormat &format, QWidget *parent)
{
    TPrintDocSaveForm dialog(format, TPrintDocSaveForm::Purpose::Save, parent);
    dialog.exec();
    return dialog.Answer();
}

// Returns nothing, so the caller does not learn whether a format was deleted. The format passed in
// supplies the database name, the kind of report and the owner, and its own name is not changed.
void ChooseFormatToDelete(PrintFormat &format, QWidget *parent)
{
    TPrintDocSaveForm dialog(format, TPrintDocSaveForm::Purpose::Delete, parent);
    dialog.exec();
}
