/*
 * Collects the source and target of an export and hands the confirmed choice to the exporter,
 * which does its work elsewhere. The radio handlers decide which inputs are usable and keep a file
 * source paired with a user target. The user list is filled when the dialog is shown, so
 * construction does not query the library. Pressing OK runs the checks for the source, then those
 * for the target, and only then fills in the exporter's fields.
 */
#include "admin/ui/uExport.h"

#include "admin/LibraryTables.h"
#include "designer/ui/DesignServices.h"
#include "platform/Dialogs.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace {

// Puts the chosen value in quotes before the question, so "TEMP" gives: 'TEMP'.  Is the Export
// user correct? The question must be Latin-1 text.
QString Confirmation(const QString &value, const char *what)
{
    return u'\'' + value + QStringLiteral("'.  ") + QString::fromLatin1(what);
}

} // namespace

// Keeps a reference to the exporter, so the exporter must outlive the dialog. The library name is
// kept for the user query.
TfrmExport::TfrmExport(TKorvexExport &exporter, const QString &libraryDatabaseName, QWidget *parent)
    : QDialog(parent), m_exporter(exporter), m_library(libraryDatabaseName)
{
    setObjectName(QStringLiteral("TfrmExport"));
    setWindowTitle(QStringLiteral("Export"));
    const auto radio = [this](const char *name, const QString &text) {
        auto *r = new QRadioButton(text, this);
        r->setObjectName(QString::fromLatin1(name));
        return r;
    };
    const auto fileBox = [this](const char *name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setReadOnly(true);
        return e;
    };
    const auto button = [this](const char *name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        // Without auto-default, Enter does not turn the focused button into the default one; it
        // goes to OK even while a Browse button has the focus.
        b->setAutoDefault(false);
        return b;
    };
    rbtnFromLibrary = radio("rbtnFromLibrary", QStringLiteral("From Library"));
    rbtnFromFile = radio("rbtnFromFile", QStringLiteral("From File"));
    edFromFile = fileBox("edFromFile");
    btnFromBrowse = button("btnFromBrowse", QStringLiteral("Browse"));
    rbtnToUser = radio("rbtnToUser", QStringLiteral("To User"));
    cmbUsers = new QComboBox(this);
    cmbUsers->setObjectName(QStringLiteral("cmbUsers"));
    cmbUsers->setToolTip(QStringLiteral("Select Export User"));
    cmbUsers->setEditable(false);
    btnRefresh = button("btnRefresh", QStringLiteral("Refresh"));
    rbtnToFile = radio("rbtnToFile", QStringLiteral("To File"));
    edToFile = fileBox("edToFile");
    btnToBrowse = button("btnToBrowse", QStringLiteral("Browse"));
    bbtnOk = button("bbtnOk", QStringLiteral("OK"));
    bbtnOk->setDefault(true);
    bbtnCancel = button("bbtnCancel", QStringLiteral("Cancel"));

    auto *from = new QGroupBox(QStringLiteral("Export From"), this);
    auto *fromLayout = new QGridLayout(from);
    fromLayout->addWidget(rbtnFromLibrary, 0, 0);
    fromLayout->addWidget(rbtnFromFile, 1, 0);
    fromLayout->addWidget(edFromFile, 1, 1);
    fromLayout->addWidget(btnFromBrowse, 1, 2);
    auto *to = new QGroupBox(QStringLiteral("Export To"), this);
    auto *toLayout = new QGridLayout(to);
    toLayout->addWidget(rbtnToUser, 0, 0);
    toLayout->addWidget(cmbUsers, 0, 1);
    toLayout->addWidget(btnRefresh, 0, 2);
    toLayout->addWidget(rbtnToFile, 1, 0);
    toLayout->addWidget(edToFile, 1, 1);
    toLayout->addWidget(btnToBrowse, 1, 2);
    // Each pair gets its own exclusive group, so checking a source does not uncheck the target.
    auto *sources = new QButtonGroup(this);
    sources->addButton(rbtnFromLibrary);
    sources->addButton(rbtnFromFile);
    auto *targets = new QButtonGroup(this);
    targets->addButton(rbtnToUser);
    targets->addButton(rbtnToFile);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bbtnOk);
    buttons->addWidget(bbtnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(from);
    layout->addWidget(to);
    layout->addLayout(buttons);
    // Ties the dialog to its layout's size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // setChecked does not emit clicked, so the two handlers are called by hand to bring the
    // enabled states in line with the initial choice.
    rbtnFromLibrary->setChecked(true);
    rbtnToUser->setChecked(true);
    rbtnFromLibraryClick();
    rbtnToUserClick();
    connect(rbtnFromLibrary, &QRadioButton::clicked, this, &TfrmExport::rbtnFromLibraryClick);
    connect(rbtnFromFile, &QRadioButton::clicked, this, &TfrmExport::rbtnFromFileClick);
    connect(rbtnToUser, &QRadioButton::clicked, this, &TfrmExport::rbtnToUserClick);
    connect(rbtnToFile, &QRadioButton::clicked, this, &TfrmExport::rbtnToFileClick);
    connect(btnFromBrowse, &QPushButton::clicked, this, &TfrmExport::btnFromBrowseClick);
    connect(btnToBrowse, &QPushButton::clicked, this, &TfrmExport::btnToBrowseClick);
    connect(btnRefresh, &QPushButton::clicked, this, &TfrmExport::btnRefreshClick);
    connect(bbtnOk, &QPushButton::clicked, this, &TfrmExport::bbtnOkClick);
    connect(bbtnCancel, &QPushButton::clicked, this, &TfrmExport::reject);
}

void TfrmExport::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example on restoring a minimised
    // window. Reloading then would throw away the user already picked.
    if (!event->spontaneous())
        btnRefreshClick();
}

void TfrmExport::btnRefreshClick()
{
    cmbUsers->clear();
    cmbUsers->addItems(LibraryTables::Users(m_library));
    // findText gives -1 when the library has no "TEMP" user. Nothing is then selected, currentText
    // is empty and OK asks for a user. A refresh also drops an earlier selection in favour of this
    // default.
    cmbUsers->setCurrentIndex(cmbUsers->findText(QStringLiteral("TEMP")));
}

// Lifts the block on "To File" that a file source sets. The path already picked stays in its box,
// disabled, and is there again on switching back.
void TfrmExport::rbtnFromLibraryClick()
{
    edFromFile->setEnabled(false);
    btnFromBrowse->setEnabled(false);
    rbtnToFile->setEnabled(true);
}

void TfrmExport::rbtnFromFileClick()
{
    edFromFile->setEnabled(true);
    btnFromBrowse->setEnabled(true);
    // A package is read into a user only.
    rbtnToUser->setChecked(true);
    // Checking the button from code does not emit clicked, so the user inputs have to be switched
    // on here.
    rbtnToUserClick();
    // With this button disabled the user cannot pair a file source with a file target, and the OK
    // handler relies on that instead of testing for it.
    rbtnToFile->setEnabled(false);
}

void TfrmExport::rbtnToUserClick()
{
    edToFile->setEnabled(false);
    btnToBrowse->setEnabled(false);
    cmbUsers->setEnabled(true);
    btnRefresh->setEnabled(true);
}

void TfrmExport::rbtnToFileClick()
{
    edToFile->setEnabled(true);
    btnToBrowse->setEnabled(true);
    cmbUsers->setEnabled(false);
    btnRefresh->setEnabled(false);
}

void TfrmExport::btnFromBrowseClick()
{
    // Browsing starts from the file chosen before. A cancelled dialog returns an empty name and
    // leaves that choice in place.
    const QString file = Dialogs::instance().OpenFileName(QStringLiteral("Open Korvex Package File"), edFromFile->text(), PackageFilter);
    if (!file.isEmpty())
        edFromFile->setText(file);
}

void TfrmExport::btnToBrowseClick()
{
    // The desktop location can be empty or name a folder that does not exist; the home folder is
    // used in both cases.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();
    QString file = Dialogs::instance().SaveFileName(QStringLiteral("Save to Korvex Package File"), folder, PackageFilter);
    if (file.isEmpty())
        return;
    // Only a name without any suffix is completed: "lib" becomes "lib.Pkg", while "lib.v2" keeps
    // its own suffix.
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".Pkg");
    edToFile->setText(file);
}

// Every refusal returns with the dialog still open. The exporter is first written after the last
// question, and no return follows that point, so it cannot end up with a target but no matching
// source.
void TfrmExport::bbtnOkClick()
{
    const bool fromFile = rbtnFromFile->isChecked();
    if (fromFile) {
        if (edFromFile->text().isEmpty()) {
            ShowMessage(QStringLiteral("Please Select 'Export From' File"));
            return;
        }
        if (MessageDlg(Confirmation(edFromFile->text(), "Is the 'Export From' File correct?"), TMsgDlgType::mtConfirmation, mbYes | mbNo) == mrNo)
            return;
    }
    if (rbtnToFile->isChecked()) {
        if (edToFile->text().isEmpty()) {
            ShowMessage(QStringLiteral("Please Select 'Export To' File"));
            return;
        }
        if (MessageDlg(Confirmation(edToFile->text(), "Is the 'Export To' File correct?"), TMsgDlgType::mtConfirmation, mbYes | mbNo) == mrNo)
            return;
        m_exporter.ExportTarget = TKorvexExport::Target::PackageFile;
        m_exporter.TargetFile = edToFile->text();
    } else {
        // The combo box is not editable, so this is either a listed user or empty when none is
        // selected.
        const QString user = cmbUsers->currentText();
        if (user.isEmpty()) {
            ShowMessage(QStringLiteral("Please Select the Export User"));
            return;
        }
        if (MessageDlg(Confirmation(user, "Is the Export user correct?"), TMsgDlgType::mtConfirmation, mbYes | mbNo) == mrNo)
            return;
        m_exporter.ExportTarget = TKorvexExport::Target::User;
        m_exporter.TargetUser = user;
    }
    // Only the fields of the chosen kinds are set. An earlier SourceFile, TargetFile or TargetUser
    // may remain, so those are meaningful only together with ExportSource and ExportTarget.
    m_exporter.ExportSource = fromFile ? TKorvexExport::Source::PackageFile : TKorvexExport::Source::Library;
    if (fromFile)
        m_exporter.SourceFile = edFromFile->text();
    accept();
}

// Blocks until the dialog closes; on false the exporter's fields are unchanged.
bool ShowExportDialog(QWidget *parent, TKorvexExport &exporter)
{
    TfrmExport dialog(exporter, exporter.DatabaseName, parent);
    return dialog.exec() == QDialog::Accepted;
}
