/*
 * Shows the backup and restore window and hands the work to a TVaultEngine. The constructor builds
 * the widgets; the first show event places the window, makes the engine for the installation root
 * and fills the company grid. The two pages share one company panel, which moves to the active
 * page, and one OK button, which acts for that page. A backup takes the company selected in the
 * grid, a restore the one named by the chosen file. Engine errors arrive as exceptions and are
 * shown as messages, after which the window stays open for another try.
 */
#include "vault/uKorvexVault.h"

#include "platform/Dialogs.h"
#include "platform/Exception.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QGuiApplication>
#include <QScreen>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// "Restore" is one letter longer than "Backup", so its text has one blank less before step 3; both
// lines have the same length.
const QString BackupSteps = QStringLiteral("1. Select the company       2. Select Backup Path       3. Click OK");
const QString RestoreSteps = QStringLiteral("1. Select the company       2. Select Restore Path      3. Click OK");

// Read-only unless the caller changes it, so the restore path can come only from the file dialog,
// while the backup page lifts this for its own box.
QLineEdit *pathBox(QWidget *parent, const char *name)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(QLatin1String(name));
    box->setReadOnly(true);
    return box;
}

QPushButton *browseButton(QWidget *parent, const char *name)
{
    auto *button = new QPushButton(QStringLiteral("..."), parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

} // namespace

// Reads no company data and makes no engine; that waits for the first show, when messages can
// appear over a visible window.
TfrmKorvexVault::TfrmKorvexVault(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TfrmKorvexVault"));
    setWindowTitle(QStringLiteral("Backup / Restore"));
    // Closing merely hides the window, so whoever created it keeps ownership and may still read
    // its widgets afterwards.
    setAttribute(Qt::WA_DeleteOnClose, false);

    pgcKorvexVault = new QTabWidget(this);
    pgcKorvexVault->setObjectName(QStringLiteral("pgcKorvexVault"));
    tsBackup = new QWidget;
    tsBackup->setObjectName(QStringLiteral("tsBackup"));
    tsRestore = new QWidget;
    tsRestore->setObjectName(QStringLiteral("tsRestore"));
    // The pages are made without a parent; addTab() puts them under the tab widget, which then
    // deletes them.
    pgcKorvexVault->addTab(tsBackup, QStringLiteral("Backup"));
    pgcKorvexVault->addTab(tsRestore, QStringLiteral("Restore"));

    // The company panel, shown on the active page.
    pnlCompany = new QWidget(tsBackup);
    pnlCompany->setObjectName(QStringLiteral("pnlCompany"));
    lblCompany = new QLabel(QStringLiteral("Company Name"), pnlCompany);
    lblCompany->setObjectName(QStringLiteral("lblCompany"));
    Ecomp = new QLineEdit(pnlCompany);
    Ecomp->setObjectName(QStringLiteral("Ecomp"));
    lblCompany->setBuddy(Ecomp);
    lblOperation = new QLabel(QStringLiteral("Backup"), pnlCompany);
    lblOperation->setObjectName(QStringLiteral("lblOperation"));
    QFont big = lblOperation->font();
    big.setPointSize(big.pointSize() * 2);
    big.setBold(true);
    lblOperation->setFont(big);
    sgCompany = new QTableWidget(0, 3, pnlCompany);
    sgCompany->setObjectName(QStringLiteral("sgCompany"));
    sgCompany->setHorizontalHeaderLabels({QStringLiteral("CompanyId"), QStringLiteral("CompanyDesc"), QStringLiteral("Period")});
    sgCompany->verticalHeader()->setVisible(false);
    sgCompany->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgCompany->setSelectionMode(QAbstractItemView::SingleSelection);
    // selectedCompany() takes the company's id from the cell text, so the cells must not be
    // editable.
    sgCompany->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgCompany->setColumnWidth(0, 115);
    sgCompany->setColumnWidth(1, 334);
    sgCompany->setColumnWidth(2, 166);
    auto *companyRow = new QHBoxLayout;
    companyRow->addWidget(lblCompany);
    companyRow->addWidget(Ecomp, 1);
    companyRow->addWidget(lblOperation);
    auto *panelLayout = new QVBoxLayout(pnlCompany);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addLayout(companyRow);
    panelLayout->addWidget(sgCompany, 1);

    // Backup page.
    edtBackupPath = pathBox(tsBackup, "edtBackupPath");
    edtBackupPath->setReadOnly(false);   // a folder may be typed as well as chosen
    btnBrowseBackupPath = browseButton(tsBackup, "btnBrowseBackupPath");
    auto *backupPathLabel = new QLabel(QStringLiteral("Backup Path"), tsBackup);
    auto *backupRow = new QHBoxLayout;
    backupRow->addWidget(backupPathLabel);
    backupRow->addWidget(edtBackupPath, 1);
    backupRow->addWidget(btnBrowseBackupPath);
    auto *backupLayout = new QVBoxLayout(tsBackup);
    // An empty layout above the path row keeps the place for the company panel, so the panel lands
    // in the same spot whenever it moves to this page.
    m_backupPanelSlot = new QVBoxLayout;
    backupLayout->addLayout(m_backupPanelSlot, 1);
    backupLayout->addLayout(backupRow);

    // Restore page; its options are present but hidden and do nothing.
    edtRestorePath = pathBox(tsRestore, "edtRestorePath");
    btnBrowseRestorePath = browseButton(tsRestore, "btnBrowseRestorePath");
    auto *restorePathLabel = new QLabel(QStringLiteral("Restore From"), tsRestore);
    rgRestoreOptions = new QGroupBox(tsRestore);
    rgRestoreOptions->setObjectName(QStringLiteral("rgRestoreOptions"));
    auto *asNew = new QRadioButton(QStringLiteral("Create as new company"), rgRestoreOptions);
    auto *overwrite = new QRadioButton(QStringLiteral("Overwrite Selected Company"), rgRestoreOptions);
    auto *optionsLayout = new QVBoxLayout(rgRestoreOptions);
    optionsLayout->addWidget(asNew);
    optionsLayout->addWidget(overwrite);
    rgRestoreOptions->hide();
    auto *restoreRow = new QHBoxLayout;
    restoreRow->addWidget(restorePathLabel);
    restoreRow->addWidget(edtRestorePath, 1);
    restoreRow->addWidget(btnBrowseRestorePath);
    auto *restoreLayout = new QVBoxLayout(tsRestore);
    m_restorePanelSlot = new QVBoxLayout;
    restoreLayout->addLayout(m_restorePanelSlot, 1);
    restoreLayout->addLayout(restoreRow);
    restoreLayout->addWidget(rgRestoreOptions);

    lblSteps = new QLabel(BackupSteps, this);
    lblSteps->setObjectName(QStringLiteral("lblSteps"));
    bbBackupOk = new QPushButton(QStringLiteral("OK"), this);
    bbBackupOk->setObjectName(QStringLiteral("bbBackupOk"));
    bbBackupCancel = new QPushButton(QStringLiteral("Close"), this);
    bbBackupCancel->setObjectName(QStringLiteral("bbBackupCancel"));
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(lblSteps, 1);
    bottom->addWidget(bbBackupOk);
    bottom->addWidget(bbBackupCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pgcKorvexVault, 1);
    layout->addLayout(bottom);
    // The panel starts on the backup page; the slot on the restore page stays empty until that
    // page is opened.
    m_backupPanelSlot->addWidget(pnlCompany);
    resize(680, 460);

    // Connected last: adding the first tab already changes the current page, and
    // pgcKorvexVaultChange() uses the panel, labels and slots that did not exist then.
    connect(Ecomp, &QLineEdit::textChanged, this, &TfrmKorvexVault::EcompChange);
    connect(pgcKorvexVault, &QTabWidget::currentChanged, this, &TfrmKorvexVault::pgcKorvexVaultChange);
    connect(btnBrowseBackupPath, &QPushButton::clicked, this, &TfrmKorvexVault::btnBrowseBackupPathClick);
    connect(btnBrowseRestorePath, &QPushButton::clicked, this, &TfrmKorvexVault::btnBrowseRestorePathClick);
    connect(bbBackupOk, &QPushButton::clicked, this, &TfrmKorvexVault::bbBackupOkClick);
    connect(bbBackupCancel, &QPushButton::clicked, this, &TfrmKorvexVault::bbBackupCancelClick);
    connect(asNew, &QRadioButton::clicked, this, &TfrmKorvexVault::rgRestoreOptionsClick);
    connect(overwrite, &QRadioButton::clicked, this, &TfrmKorvexVault::rgRestoreOptionsClick);
}

TfrmKorvexVault::~TfrmKorvexVault() = default;

// A show event comes again whenever the window is hidden and shown, so m_shown limits the placing
// and loading to the first one. Without it a later show would reload the list and go back to the
// backup page.
void TfrmKorvexVault::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        // Centred on the work area, above the windows of the other programs.
        const QScreen *on = screen() ? screen() : QGuiApplication::primaryScreen();
        if (on) {
            // The frame includes the title bar and borders, and move() takes the frame's corner. A
            // 700 x 500 frame on a 1920 x 1040 area at 0,0 gets its corner at 610,270.
            QRect frame = frameGeometry();
            frame.moveCenter(on->availableGeometry().center());
            move(frame.topLeft());
        }
        raise();
        activateWindow();
        // Comes after raising the window, so that a message from the loading appears with the
        // window in front.
        FormShow();
    }
}

// Runs once, from the first show event. If the root is empty or the list cannot be loaded, it
// shows why and closes the window.
void TfrmKorvexVault::FormShow()
{
    const QString root = GetInstallRoot();
    pgcKorvexVault->setCurrentWidget(tsBackup);
    if (root.isEmpty()) {
        ShowMessage(QStringLiteral("The installation root is not configured."));
        // Queued rather than called directly, because the show event is still being handled; the
        // close follows when control is back in the event loop.
        QTimer::singleShot(0, this, &QWidget::close);
        // m_engine stays null on this path, which is what bbBackupOkClick() checks for.
        return;
    }
    m_engine = std::make_unique<TVaultEngine>(root);
    try {
        LoadCompanyList();
    } catch (const Exception &e) {
        ShowMessage(e.Message());
        QTimer::singleShot(0, this, &QWidget::close);
        return;
    }
    Ecomp->setFocus();
}

// Keeps three things in the same order: m_list, m_ids and the grid. EcompChange() relies on it,
// using an index into m_list as a grid row.
void TfrmKorvexVault::LoadCompanyList()
{
    m_list = ListCompanies();
    // Emptied first, so that loading again would not add the ids a second time.
    m_ids.clear();
    sgCompany->setRowCount(int(m_list.Rows.size()));
    for (int r = 0; r < m_list.Rows.size(); ++r) {
        const TCompanyRow &row = m_list.Rows[r];
        const QString cells[] = {row.CompanyId, row.CompanyName, row.Period};
        for (int c = 0; c < 3; ++c)
            sgCompany->setItem(r, c, new QTableWidgetItem(cells[c]));
        m_ids << row.CompanyId;
    }
    // The first company is selected at once, so a backup has a company even if nothing is typed.
    // With an empty list there is no current row and selectedCompany() gives "".
    if (!m_list.Rows.isEmpty())
        sgCompany->setCurrentCell(0, 0);
}

// A negative row means that no company matches; the selection then stays where it was instead of
// being cleared.
void TfrmKorvexVault::EcompChange()
{
    const int row = FindCompanyRow(m_list, Ecomp->text());
    if (row >= 0)
        sgCompany->setCurrentCell(row, 0);
}

void TfrmKorvexVault::pgcKorvexVaultChange()
{
    const bool backupPage = pgcKorvexVault->currentWidget() == tsBackup;
    QVBoxLayout *slot = backupPage ? m_backupPanelSlot : m_restorePanelSlot;
    // Changing the parent hides the widget, hence the show() below; without it the page would come
    // up with no company panel.
    pnlCompany->setParent(backupPage ? tsBackup : tsRestore);
    slot->addWidget(pnlCompany);
    pnlCompany->show();
    lblOperation->setText(backupPage ? QStringLiteral("Backup") : QStringLiteral("Restore"));
    lblSteps->setText(backupPage ? BackupSteps : RestoreSteps);
}

// With no current row the index is -1 and item() gives null, so the result is "". Callers must
// allow for that.
QString TfrmKorvexVault::selectedCompany() const
{
    const QTableWidgetItem *item = sgCompany->item(sgCompany->currentRow(), 0);
    return item ? item->text().trimmed() : QString();
}

void TfrmKorvexVault::btnBrowseBackupPathClick()
{
    // Closed without OK, the folder choice answers "" and the path stays.
    const QString folder = Dialogs::instance().SelectDirectory(QStringLiteral("Directory "), edtBackupPath->text());
    if (!folder.isEmpty())
        edtBackupPath->setText(folder);
}

void TfrmKorvexVault::btnBrowseRestorePathClick()
{
    // The selected company merely narrows the file dialog's filter; the company to restore is
    // worked out later from the file's name.
    const QString id = selectedCompany();
    // In the folder of the file chosen last, else in the backup folder.
    const QString chosen = edtRestorePath->text();
    // With "/b/ABC On 1-1-2024 Time=1-1-1.zip" in the box the dialog opens in "/b". With an empty
    // box it opens in the backup folder, which may itself be empty.
    const QString start = chosen.isEmpty() ? edtBackupPath->text().trimmed() : QFileInfo(chosen).absolutePath();
    const QString file = Dialogs::instance().OpenFileName(QStringLiteral("Restore From"), start, TVaultEngine::RestoreFilter(id));
    if (!file.isEmpty())
        edtRestorePath->setText(file);
}

void TfrmKorvexVault::bbBackupOkClick()
{
    // There is no engine if the installation root was not configured; a click that arrives before
    // the queued close is ignored.
    if (!m_engine)
        return;
    if (pgcKorvexVault->currentWidget() == tsBackup)
        backup();
    else
        restore();
}

// Checks the folder, then the company, then runs the engine. A failure keeps the typed folder and
// the selection, so the user can correct them and click again.
void TfrmKorvexVault::backup()
{
    // The box can be typed into, so blanks around the path are dropped; a box holding nothing but
    // blanks counts as empty.
    const QString folder = edtBackupPath->text().trimmed();
    if (folder.isEmpty()) {
        ShowMessage(QStringLiteral("Please select backup path."));
        btnBrowseBackupPathClick();
        // Choosing a folder does not start the backup: the user has to click OK again.
        return;
    }
    const QString id = selectedCompany();
    // No company is selected, as with an empty list, so there is nothing to back up and no message
    // is shown.
    if (id.isEmpty())
        return;
    QString file;
    try {
        file = m_engine->Backup(id, folder);
    } catch (const Exception &e) {
        ShowMessage(e.Message());
        return;
    }
    // The window stays for a restore or another backup.
    ShowMessage(QStringLiteral("Backup completed: %1").arg(QDir::toNativeSeparators(file)));
}

// Nothing is changed before the last question is answered with Yes: a missing file or a company
// not in the list ends the method earlier and opens the file dialog again.
void TfrmKorvexVault::restore()
{
    if (edtRestorePath->text().isEmpty()) {
        ShowMessage(QStringLiteral("Please select restore file."));
        btnBrowseRestorePathClick();
        return;
    }
    // The id comes from the file's name, checked against the listed ids, and not from the grid.
    // With BETA selected, "ABC On 3-2-2024 Time=9-5-7.zip" still restores ABC.
    const QString id = TVaultEngine::RestoreCompanyId(edtRestorePath->text(), m_ids);
    if (id.isEmpty()) {
        ShowMessage(QStringLiteral("Company not present in the list."));
        btnBrowseRestorePathClick();
        return;
    }
    // Any answer other than Yes, including a dialog closed without a choice, leaves the company as
    // it is.
    if (MessageDlg(QStringLiteral("Do you want overwrite the data?"), TMsgDlgType::mtConfirmation, mbYes | mbNo) != mrYes)
        return;
    try {
        m_engine->Restore(id, edtRestorePath->text());
    } catch (const Exception &e) {
        ShowMessage(e.Message());
        // Leaves the window open with the path still in place; the close below is reached only
        // after a successful restore.
        return;
    }
    ShowMessage(QStringLiteral("Restore completed."));
    close();
}

void TfrmKorvexVault::bbBackupCancelClick()
{
    close();
}
