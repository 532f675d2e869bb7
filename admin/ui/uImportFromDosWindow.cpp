/*
 * Drives the migration dialog in its two modes and hands the chosen mapping back to the caller.
 * ShowImportFromDos runs the dialog modally; the constructor builds the widgets of both modes and
 * shows one set. In mapping mode OK fills the shared OpenDosMaster, whose fields are copied into
 * the context after the dialog closes. In data mode a TMigrate run reports through three callbacks
 * that update the tree, the status bar and the progress bar. The folder is stored before the
 * migration starts.
 */
#include "admin/ui/uImportFromDosWindow.h"

#include "admin/DsnSettings.h"
#include "admin/uMigrate.h"
#include "designer/OpenDosMaster.h"
#include "designer/UFormwrightDM.h"
#include "designer/ui/DesignServices.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Items are added in list order, and that order is their index: SetKindState finds its row by
// index, so reordering the progress names would mark the wrong kind.
QTreeWidget *Tree(QWidget *parent, const char *name, const QStringList &nodes)
{
    auto *tree = new QTreeWidget(parent);
    tree->setObjectName(QString::fromLatin1(name));
    tree->setHeaderHidden(true);
    tree->setRootIsDecorated(false);
    for (const QString &text : nodes)
        new QTreeWidgetItem(tree, QStringList{text});
    return tree;
}

QPushButton *Button(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

} // namespace

TfrmImportFromDos::TfrmImportFromDos(const QString &projectDatabaseName, const QString &programFolder, bool dataMode,
                                     QWidget *parent)
    : QDialog(parent), m_project(projectDatabaseName), m_programFolder(programFolder)
{
    setObjectName(QStringLiteral("frmImportFromDos"));
    setWindowTitle(QStringLiteral("Import from Korvex v6.5"));

    Label1 = new QLabel(QStringLiteral("Korvex 6.5 Migration folder"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    edtDos = new QLineEdit(this);
    edtDos->setObjectName(QStringLiteral("edtDos"));
    Label1->setBuddy(edtDos);
    btnBrowse = Button(this, "btnBrowse", QStringLiteral("..."));
    btnBrowse->setFixedWidth(btnBrowse->fontMetrics().horizontalAdvance(QStringLiteral("....")) + 16);
    Label2 = new QLabel(QStringLiteral("Tarnwick data file"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    edtTarn = new QLineEdit(this);
    edtTarn->setObjectName(QStringLiteral("edtTarn"));
    edtTarn->setReadOnly(true);
    edtTarn->setFocusPolicy(Qt::NoFocus);
    lblSelect = new QLabel(QStringLiteral("Select option to be mapped"), this);
    lblSelect->setObjectName(QStringLiteral("lblSelect"));

    tvwDosMenu = Tree(this, "tvwDosMenu", {QStringLiteral("Party Master"), QStringLiteral("Item Master")});
    // Positions matter here: KindState reports a kind by its index, so 0 marks "Location Master"
    // and 4 marks "Item Tree - Groups".
    QStringList kinds;
    for (const char *caption : {"Location Master", "Unit Master", "Party Master", "Item Tree - Items", "Item Tree - Groups"})
        kinds << QString::fromLatin1(caption);
    tvwProgress = Tree(this, "tvwProgress", kinds);
    for (int i = 0; i < tvwProgress->topLevelItemCount(); ++i)
        tvwProgress->topLevelItem(i)->setData(0, StateRole, 0);
    tvwProgress->hide();

    bbtnOk = Button(this, "bbtnOk", QStringLiteral("Open for Mapping"));
    bbtnOk->setDefault(true);
    bbtnImportData = Button(this, "bbtnImportData", QStringLiteral("Import Data"));
    bbtnImportData->hide();
    bbtnCancel = Button(this, "bbtnCancel", QStringLiteral("Close"));

    sBar = new QStatusBar(this);
    sBar->setObjectName(QStringLiteral("sBar"));
    sBar->setSizeGripEnabled(false);
    const int widths[3] = {0, 270, 50};
    for (int i = 0; i < 3; ++i) {
        sBarPanels[i] = new QLabel(sBar);
        sBarPanels[i]->setObjectName(QStringLiteral("sBarPanel%1").arg(i));
        sBarPanels[i]->setFixedWidth(widths[i]);
        sBar->addWidget(sBarPanels[i]);
    }
    sBar->hide();
    Pbar = new QProgressBar(this);
    Pbar->setObjectName(QStringLiteral("Pbar"));
    Pbar->setRange(0, 100);
    Pbar->setValue(0);
    Pbar->hide();
    msgpanel = new QFrame(this);
    msgpanel->setObjectName(QStringLiteral("msgpanel"));
    msgpanel->hide();

    auto *fields = new QGridLayout;
    fields->addWidget(Label1, 0, 0, 1, 2);
    fields->addWidget(edtDos, 1, 0);
    fields->addWidget(btnBrowse, 1, 1);
    fields->addWidget(Label2, 2, 0, 1, 2);
    fields->addWidget(edtTarn, 3, 0, 1, 2);
    fields->addWidget(lblSelect, 4, 0, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bbtnOk);
    buttons->addWidget(bbtnImportData);
    buttons->addWidget(bbtnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(tvwDosMenu);
    layout->addWidget(tvwProgress);
    layout->addLayout(buttons);
    layout->addWidget(msgpanel);
    layout->addWidget(sBar);
    layout->addWidget(Pbar);

    // The widgets of both modes exist at this point; data mode swaps the visible tree and button
    // and moves the default button, so Enter starts the import instead of the mapping.
    if (dataMode) {
        tvwProgress->show();
        bbtnImportData->show();
        sBar->show();
        Pbar->show();
        tvwDosMenu->hide();
        bbtnOk->hide();
        bbtnImportData->setDefault(true);
    }
    setFixedSize(420, dataMode ? 355 : 330);

    connect(btnBrowse, &QPushButton::clicked, this, &TfrmImportFromDos::btnBrowseClick);
    connect(bbtnOk, &QPushButton::clicked, this, &TfrmImportFromDos::bbtnOkClick);
    connect(bbtnImportData, &QPushButton::clicked, this, &TfrmImportFromDos::bbtnImportDataClick);
    connect(bbtnCancel, &QPushButton::clicked, this, &TfrmImportFromDos::bbtnCancelClick);
}

void TfrmImportFromDos::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only the first show fills the boxes; hiding and showing the dialog again keeps what was
    // typed.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TfrmImportFromDos::FormShow()
{
    Result.clear();
    tvwDosMenu->expandAll();
    // The first node is preselected, so OK without a click maps "Party Master".
    tvwDosMenu->setCurrentItem(tvwDosMenu->topLevelItem(0));
    edtDos->setText(ReadDsnSetting(m_programFolder, QString::fromLatin1(DosDataSourceKey), QString::fromLatin1(DsnKey::DefaultDir)));
    edtTarn->setText(ReadDsnSetting(m_programFolder, QString::fromLatin1(ProjectDataSourceKey), QString::fromLatin1(DsnKey::DBQ)));
}

void TfrmImportFromDos::btnBrowseClick()
{
    const QString folder = Dialogs::instance().SelectDirectory(QStringLiteral("Directory "), edtDos->text().trimmed());
    // An empty answer leaves the typed folder as it was.
    if (!folder.isEmpty())
        edtDos->setText(folder);
}

void TfrmImportFromDos::StoreFolder()
{
    WriteDsnSetting(m_programFolder, QString::fromLatin1(DosDataSourceKey), QString::fromLatin1(DsnKey::DefaultDir),
                    edtDos->text());
}

QString TfrmImportFromDos::ChooseDosMaster()
{
    // Cleared first, so a selection that matches neither name leaves no master from an earlier
    // call behind.
    OpenDosMaster.Clear();
    const QTreeWidgetItem *node = tvwDosMenu->currentItem();
    const QString text = node ? node->text(0) : QString();
    if (text == QLatin1String("Item Master")) {
        OpenDosMaster = {QStringLiteral("IM"), QStringLiteral("ItemMaster"), QStringLiteral("LocInvDetail"),
                         QStringLiteral("ItMast1"), QStringLiteral("ItMast2"), QStringLiteral("Master")};
        return QStringLiteral("itemm");
    }
    if (text == QLatin1String("Party Master")) {
        OpenDosMaster = {QStringLiteral("PM"), QStringLiteral("PartyMast"), QString(), QStringLiteral("PrtMast1"),
                         QString(), QStringLiteral("Prt_Mast")};
        return QStringLiteral("Party");
    }
    return {};
}

void TfrmImportFromDos::bbtnOkClick()
{
    try {
        Result = ChooseDosMaster();
        StoreFolder();
    } catch (const Exception &e) {
        ShowMessage(e.Message());
    }
    accept();
}

void TfrmImportFromDos::SetKindState(int index, int state)
{
    // An index outside the tree gives a null item and is ignored.
    QTreeWidgetItem *node = tvwProgress->topLevelItem(index);
    if (!node)
        return;
    tvwProgress->scrollToItem(node);
    node->setData(0, StateRole, state);
    // State 1 gets the play icon, any other value the finished icon; the initial 0 is set as plain
    // data by the constructor and so has no icon.
    node->setIcon(0, style()->standardIcon(state == 1 ? QStyle::SP_MediaPlay : QStyle::SP_DialogApplyButton));
    // Drawn at once, because the migration runs inside the click handler, which returns to the
    // event loop only when the run ends.
    tvwProgress->repaint();
}

void TfrmImportFromDos::bbtnImportDataClick()
{
    try {
        StoreFolder();
        TMigrate run(m_project, m_programFolder);
        // The callbacks capture this dialog; the run object is local to the handler, so it is gone
        // before the dialog is.
        run.KindState = [this](int index, int state) { SetKindState(index, state); };
        run.Status = [this](const QString &text) {
            sBarPanels[1]->setText(text);
            sBarPanels[1]->repaint();
        };
        run.Progress = [this](int position, int maximum) {
            // A QProgressBar whose minimum and maximum are both 0 turns into a busy indicator, so
            // a maximum of 0 or less becomes 100. Position 3 of 12 shows 25%.
            Pbar->setMaximum(maximum > 0 ? maximum : 100);
            Pbar->setValue(position);
        };
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The inner try restores the cursor for an exception of any type and passes it on; each
        // override needs one matching restore, or the wait cursor would stay. This also happens
        // before a message box opens.
        try {
            run.Run();
        } catch (...) {
            QApplication::restoreOverrideCursor();
            throw;
        }
        QApplication::restoreOverrideCursor();
        ShowMessage(run.CompletionMessage());
    } catch (const Exception &e) {
        // The dialog stays open with the progress as the run left it.
        ShowMessage(e.Message());
        return;
    }
    accept();
}

void TfrmImportFromDos::bbtnCancelClick()
{
    reject();
}

QString ShowImportFromDos(QWidget *mainWindow, bool dataMode, TDosConversionContext &context)
{
    TFormwrightDM *dm = TFormwrightDM::Instance();
    if (!dm)
        return {};
    TfrmImportFromDos dialog(dm->FormwrightDB.DatabaseName(), dm->ProgramFolder(), dataMode, mainWindow);
    // Data mode has no document to open, so it answers an empty string even after a successful run
    // and leaves the context alone.
    if (dialog.exec() != QDialog::Accepted || dataMode)
        return {};
    // OpenDosMaster was filled by ChooseDosMaster while the dialog ran; for an unmatched selection
    // these are the cleared values.
    context.MasterKind = OpenDosMaster.DosKind;
    context.TargetMaster1 = OpenDosMaster.MasterSaveTable;
    context.TargetMaster2 = OpenDosMaster.MasterGridTable;
    context.DosTable1 = OpenDosMaster.DosTable;
    context.DosTable2 = OpenDosMaster.DosGridTable;
    context.DosScreenTable = OpenDosMaster.ScreenTable;
    return dialog.Result;
}
