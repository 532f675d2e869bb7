/*
 * Copies the open document or IView into a target database under a new name. Showing the dialog
 * reads the project's data source and fills the boxes from the open editor; Connect opens TargetDB
 * and enables OK, and the folder list is read from the target when it gets the focus. OK checks
 * for existing names, lends the target's values to the live design objects, lets the editor save
 * them and then puts the originals back. For a document the physical tables follow the save. Every
 * way out closes the target and restores the data source.
 */
#include "designer/ui/uSaveAs.h"

#include "designer/DesignObjects.h"
#include "designer/DesignerKeys.h"
#include "designer/Report.h"
#include "designer/SQL.h"
#include "designer/UFormwrightDM.h"
#include "designer/ui/uMainForm.h"
#include "foundation/uDebugForm.h"
#include "foundation/uKorvexIni.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/IniFile.h"
#include "platform/Registry.h"
#include "platform/TQuery.h"
#include "repository/UCreatePhyTable.h"
#include "repository/UStoreProperty.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace {

// Limits what is typed into the box, as a typed-length limit does; a longer text set by the program stays whole.
void LimitTyping(QLineEdit *edit, int length)
{
    // A later call replaces the earlier limit, which is how FormShow moves edtTransID from 5 to 25
    // characters for a report.
    edit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("^.{0,%1}$").arg(length), QRegularExpression::DotMatchesEverythingOption), edit));
}

// A stored flag reads "on" as "T", "t", "True" (any case), "1" or "-1".
bool StoredFlagOn(const QString &text)
{
    // Text beginning with t in either case counts as on; "F", "0" and an empty text are off.
    const QString t = text.trimmed();
    return t.startsWith(u't', Qt::CaseInsensitive) || t == QLatin1String("1") || t == QLatin1String("-1");
}

// Gives the texts their values back, and the editor its normal save, however a copy ends.
class KeepValues
{
public:
    // The values are taken here, so build this object before changing the texts, and only with
    // strings that outlive it.
    KeepValues(IDesignEditor *editor, std::initializer_list<QString *> texts) : m_editor(editor), m_texts(texts)
    {
        for (const QString *text : m_texts)
            m_values << *text;
    }
    ~KeepValues()
    {
        // Values and pointers pair up by index, in the order the constructor received them.
        for (qsizetype i = 0; i < m_texts.size(); ++i)
            *m_texts[i] = m_values[i];
        m_editor->SetCopyToMode(false);
    }
    KeepValues(const KeepValues &) = delete;
    KeepValues &operator=(const KeepValues &) = delete;

private:
    IDesignEditor *m_editor;
    QList<QString *> m_texts;
    QStringList m_values;
};

// Reduces a type or source key to its first letter, so "Character" and "char" both give "c". An
// empty text stays empty and equals only another empty one.
QString FirstLower(const QString &text)
{
    return text.left(1).toLower();
}

} // namespace

TfrmSaveAs::TfrmSaveAs(TFormwrightDM &dm, TCopyToSource source, QWidget *parent)
    : QDialog(parent), m_dm(dm), m_source(std::move(source))
{
    setObjectName(QStringLiteral("TfrmSaveAs"));
    setWindowTitle(QStringLiteral("Copy To"));
    resize(485, 314);

    // Returns a plain QWidget pointer, hence the casts back to the concrete type at each call.
    const auto named = [](QWidget *w, const char *name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    auto *grid = new QGridLayout(this);
    auto *lblDatabase = new QLabel(QStringLiteral("&Database"), this);
    edtUserName = static_cast<QLineEdit *>(named(new QLineEdit(this), "edtUserName"));
    LimitTyping(edtUserName, 25);
    lblDatabase->setBuddy(edtUserName);
    btnSelectCompany = static_cast<QPushButton *>(named(new QPushButton(QStringLiteral("Select Company"), this), "btnSelectCompany"));
    btnConnect = static_cast<QPushButton *>(named(new QPushButton(QStringLiteral("Connect"), this), "btnConnect"));
    lblTransID = static_cast<QLabel *>(named(new QLabel(QStringLiteral("&TransID"), this), "lblTransID"));
    edtTransID = static_cast<QLineEdit *>(named(new QLineEdit(this), "edtTransID"));
    lblTransID->setBuddy(edtTransID);
    lblTransDesc = static_cast<QLabel *>(named(new QLabel(QStringLiteral("&Description"), this), "lblTransDesc"));
    edtTransDesc = static_cast<QLineEdit *>(named(new QLineEdit(this), "edtTransDesc"));
    LimitTyping(edtTransDesc, 25);
    lblTransDesc->setBuddy(edtTransDesc);
    auto *lblFolder = new QLabel(QStringLiteral("&Folder"), this);
    cmbFolder = static_cast<QComboBox *>(named(new QComboBox(this), "cmbFolder"));
    cmbFolder->setEditable(true);
    // The folder list is loaded on focus, since the target is not known until Connect has run.
    cmbFolder->installEventFilter(this);
    lblFolder->setBuddy(cmbFolder);
    CBHidden = static_cast<QCheckBox *>(named(new QCheckBox(QStringLiteral("Show Hidden Folder"), this), "CBHidden"));
    btnOk = static_cast<QPushButton *>(named(new QPushButton(QStringLiteral("&Ok"), this), "btnOk"));
    btnCancel = static_cast<QPushButton *>(named(new QPushButton(QStringLiteral("&Cancel"), this), "btnCancel"));
    // Keeps Enter in a text box from starting a copy or a connect.
    btnOk->setAutoDefault(false);
    btnConnect->setAutoDefault(false);

    grid->addWidget(lblDatabase, 0, 0);
    grid->addWidget(edtUserName, 0, 1, 1, 2);
    grid->addWidget(btnSelectCompany, 1, 1);
    grid->addWidget(btnConnect, 1, 2);
    grid->addWidget(lblTransID, 2, 0);
    grid->addWidget(edtTransID, 2, 1, 1, 2);
    grid->addWidget(lblTransDesc, 3, 0);
    grid->addWidget(edtTransDesc, 3, 1, 1, 2);
    grid->addWidget(lblFolder, 4, 0);
    grid->addWidget(cmbFolder, 4, 1, 1, 2);
    grid->addWidget(CBHidden, 5, 1, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    grid->addLayout(buttons, 6, 0, 1, 3);

    GenQuery = new TQuery(this, TargetDB.DatabaseName());
    GenQuery->setObjectName(QStringLiteral("GenQuery"));
    qryTarget = new TQuery(this, TargetDB.DatabaseName());
    qryTarget->setObjectName(QStringLiteral("qryTarget"));

    // Every handler shows its errors; none escapes into the event loop.
    const auto guarded = [this](void (TfrmSaveAs::*handler)()) {
        // The handler is captured by value, so the returned lambda stays valid after the
        // constructor ends.
        return [this, handler] {
            try {
                (this->*handler)();
            } catch (const std::exception &e) {
                ShowMessage(QString::fromStdString(e.what()));
            }
        };
    };
    connect(btnSelectCompany, &QPushButton::clicked, this, guarded(&TfrmSaveAs::btnSelectCompanyClick));
    connect(btnConnect, &QPushButton::clicked, this, guarded(&TfrmSaveAs::btnConnectClick));
    connect(CBHidden, &QCheckBox::clicked, this, guarded(&TfrmSaveAs::CBHiddenClick));
    connect(btnOk, &QPushButton::clicked, this, guarded(&TfrmSaveAs::btnOkClick));
    connect(btnCancel, &QPushButton::clicked, this, guarded(&TfrmSaveAs::btnCancelClick));
}

// As children of the dialog, the queries would otherwise live until the QObject base is destroyed,
// after this body has closed TargetDB.
TfrmSaveAs::~TfrmSaveAs()
{
    // The queries go before the connection they run on.
    delete GenQuery;
    delete qryTarget;
    GenQuery = qryTarget = nullptr;
    TargetDB.Close();
}

void TfrmSaveAs::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    try {
        FormShow();
    } catch (const std::exception &e) {
        ShowMessage(QString::fromStdString(e.what()));
    }
}

bool TfrmSaveAs::eventFilter(QObject *watched, QEvent *event)
{
    // The event is passed on in any case, so the combo box still takes the focus even when loading
    // its list failed.
    if (watched == cmbFolder && event->type() == QEvent::FocusIn) {
        try {
            cmbFolderEnter();
        } catch (const std::exception &e) {
            ShowMessage(QString::fromStdString(e.what()));
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Every close (Cancel, the system menu, the end of a copy) lets go of the target and puts DBQ back.
void TfrmSaveAs::done(int result)
{
    // Work on the target ends before the data source moves back. Both calls do no harm when
    // nothing was connected or changed, so this also serves a plain Cancel.
    closeTarget();
    restoreDataSource();
    QDialog::done(result);
}

// Points the data source at path and notes that it must be put back. It returns 1 on both paths,
// so the result does not tell whether the write took place.
int TfrmSaveAs::SetDataSourceFile(const QString &path)
{
    if (!Registry::KeyExists(QString::fromLatin1(DataSourceKey))) {
        ShowMessage(QStringLiteral("Unable to connect."));
        return 1;
    }
    // The project's file must be known before it is overwritten, or restoreDataSource would have
    // nothing to write back. A value already read by FormShow is kept.
    if (ProjectDBQ.isEmpty())
        ProjectDBQ = ReadDataSourceFile();
    WriteDataSourceFile(QDir::toNativeSeparators(path));
    // Set only after the write has returned; if the write throws, restoreDataSource has nothing to
    // undo.
    m_dataSourceChanged = true;
    return 1;
}

// Runs after a failed connect, at the end of OK and on every close, so it must bear repeated
// calls: the flag makes all but the first do nothing.
void TfrmSaveAs::restoreDataSource()
{
    if (!m_dataSourceChanged)
        return;
    // The error is caught here because RestoreAtEnd calls this from a destructor, where an
    // escaping exception would end the program. The flag is cleared only after a successful write,
    // so a later call tries again.
    try {
        WriteDataSourceFile(ProjectDBQ);
        m_dataSourceChanged = false;
    } catch (const std::exception &e) {
        ShowMessage(QString::fromStdString(e.what()));
    }
}

// Closes both queries before the connection they use. Connect also calls this, so a second connect
// starts from a closed target.
void TfrmSaveAs::closeTarget()
{
    if (GenQuery)
        GenQuery->Close();
    if (qryTarget)
        qryTarget->Close();
    TargetDB.Close();
}

// Opens the file as the target and accepts it only if both design tables exist. Each failure shows
// a message and returns false. btnConnectClick uses this for the project's own file.
bool TfrmSaveAs::ConnectTarget(const QString &fileText, const QString &password)
{
    Q_UNUSED(password);   // project files carry no password of their own
    const QString notValid = QLatin1Char('\'') + fileText + QStringLiteral("' is not a valid Korvex User.");
    closeTarget();
    // The target takes its template file from the project's database, and must have it before
    // Open.
    TargetDB.SetTemplateFile(m_dm.FormwrightDB.TemplateFile());
    try {
        TargetDB.Open(fileText);
    } catch (const Exception &e) {
        if (TraceOn())
            Trace(QStringLiteral("# 1#Copy To connect failed: ") + e.Message());
        ShowMessage(notValid);
        return false;
    }
    // A file can open and still be no project, so the connection is closed again when either table
    // is missing.
    for (const char *table : {"TRANSDEFMASTER", "QUERYMASTER"}) {
        if (!TFormwrightDM::HasDesignTable(*GenQuery, TargetDB.DatabaseName(), QString::fromLatin1(table))) {
            ShowMessage(notValid);
            closeTarget();
            return false;
        }
    }
    return true;
}

// Prepares the dialog for the open editor. OK stays off until Connect succeeds, since everything
// OK does needs the target.
void TfrmSaveAs::FormShow()
{
    ProjectDBQ.clear();
    btnOk->setEnabled(false);
    btnSelectCompany->setEnabled(true);
    if (Registry::KeyExists(QString::fromLatin1(DataSourceKey)))
        ProjectDBQ = ReadDataSourceFile();
    else
        ShowMessage(QStringLiteral("Unable to connect."));
    // The current project is the suggested target, so a copy within the same database needs only
    // Connect.
    edtUserName->setText(ProjectDBQ);

    lblTransID->setText(QStringLiteral("&TransID"));
    lblTransDesc->setText(QStringLiteral("&Description"));
    LimitTyping(edtTransID, 5);
    // A report has one name and no description, so the description box is emptied and disabled,
    // and the name comes from the caption of the Report component.
    if (m_source.EditorKind == QLatin1String("REPORT")) {
        LimitTyping(edtTransID, 25);
        lblTransID->setText(QStringLiteral("&Report Name"));
        TReport *header = nullptr;
        if (m_source.Report)
            for (TReportComponent *c : m_source.Report->Components())
                if (c->Kind() == ReportKind::Report)
                    header = static_cast<TReport *>(c);
        edtTransID->setText(header ? header->Caption : QString());
        edtTransDesc->clear();
        edtTransDesc->setEnabled(false);
        lblTransDesc->setEnabled(false);
        return;
    }
    TDesignLists lists;
    // A "DESIGNER" kind without a designer falls through to the text interface, the same choice
    // copyDocument makes later.
    if (m_source.EditorKind == QLatin1String("DESIGNER") && m_source.Designer)
        lists = m_source.Designer->Lists();
    else if (m_source.TextInterface)
        lists = m_source.TextInterface->Lists();
    if (lists.Document) {
        edtTransID->setText(lists.Document->TRANSID);
        edtTransDesc->setText(lists.Document->TRANSDESC);
    }
}

void TfrmSaveAs::btnSelectCompanyClick()
{
    const QString dataFolder = IniFile::resolveFileName(m_dm.GetExeParentFolder(), QStringLiteral("DATA"));
    const QString chosen =
        Dialogs::instance().OpenFileName(QStringLiteral("Select Company"), dataFolder, QStringLiteral("Access DataBases(*.mdb)|*.mdb"));
    // Cancelling the file dialog leaves the earlier choice and the text box as they were.
    if (chosen.isEmpty())
        return;
    // resolveTarget accepts this file besides the project; another path typed by hand is refused.
    TargetFile = chosen;
    edtUserName->setText(chosen);
}

// Turns the box text into the target's file name, or shows a message and returns an empty text.
// All three names go through DataFolderFile first, so they are compared in the same form.
QString TfrmSaveAs::resolveTarget()
{
    const QString text = edtUserName->text().trimmed();
    const QString project = m_dm.DataFolderFile(ProjectDBQ);
    const QString chosen = TargetFile.isEmpty() ? QString() : m_dm.DataFolderFile(TargetFile);
    const QString typed = m_dm.DataFolderFile(text);
    // Only the current project or the file chosen with "Select Company" is a target.
    if (typed.isEmpty() || (typed != project && typed != chosen)) {
        ShowMessage(QLatin1Char('\'') + text + QStringLiteral("' is not a company database of the data folder."));
        return {};
    }
    return typed;
}

// Drops the old target, then takes one of two ways: a plain name opens a PostgreSQL database,
// anything else must resolve to a file. Only the file way moves the data source.
void TfrmSaveAs::btnConnectClick()
{
    const QString password = m_dm.DbaPassword();
    // Folder keys belong to the database they were read from, so the old list must go before
    // another target is opened.
    cmbFolder->clear();
    FolderKeys.clear();
    FolderCaptions.clear();
    btnOk->setEnabled(false);
    closeTarget();

    // An empty box means the current project.
    if (edtUserName->text().trimmed().isEmpty())
        edtUserName->setText(ProjectDBQ);
    // A plain name is a project database on the designer's PostgreSQL server, once the designer names one; the
    // data source stays on the project, as other programs follow it to files only.
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    // Read again, because an empty box has just been filled with the project's name.
    const QString typed = edtUserName->text().trimmed();
    // "sales_2" is a plain name, while "sales.mdb" is not because of the dot. Without a PostgreSQL
    // host in the configuration, a plain name is treated as a file too.
    if (plainName.match(typed).hasMatch()
        && !ReadIniValue(m_dm.ProgramFolder(), QString::fromLatin1(AliasSetting::PostgresHost)).isEmpty()) {
        // Forgets the file chosen earlier, so resolveTarget no longer accepts it.
        TargetFile.clear();
        TargetDB.SetTemplateFile(m_dm.FormwrightDB.TemplateFile());
        if (CreateAliasByKind(TargetDB, typed, QStringLiteral("postgres"), m_dm.ProgramFolder()))
            btnOk->setEnabled(true);
        return;
    }
    const QString target = resolveTarget();
    if (target.isEmpty())
        return;
    TargetFile = target;
    SetDataSourceFile(target);
    bool connected = false;
    // The project's own file goes through ConnectTarget with its table check; another file is
    // opened through an "access" alias.
    if (target == m_dm.DataFolderFile(ProjectDBQ))
        connected = ConnectTarget(target, password);
    else {
        TargetDB.SetTemplateFile(m_dm.FormwrightDB.TemplateFile());
        connected = CreateAliasByKind(TargetDB, target, QStringLiteral("access"));
    }
    // After a success the data source stays on the target until OK ends or the dialog closes;
    // after a failure it goes back at once.
    if (connected)
        btnOk->setEnabled(true);
    else
        restoreDataSource();
}

// Fills the list once per target and filter. A filled list is kept until Connect or the hidden box
// empties it, and without a connection nothing is read.
void TfrmSaveAs::cmbFolderEnter()
{
    if (cmbFolder->count() > 0 || !TargetDB.Connected())
        return;
    const bool hidden = CBHidden->isChecked();
    GenQuery->Close();
    GenQuery->SetDatabaseName(TargetDB.DatabaseName());
    GenQuery->SetSQL(QStringLiteral("SELECT KORVEXFUNCTIONSID,CAPTION,LEN(TRIM(CTREEORDER))-1 AS LVL , HIDDEN  FROM "
                                    "KORVEXFUNCTIONS WHERE UCASE(NODETYPE)='F'  ORDER BY TREEORDER"));
    GenQuery->Open();
    FolderKeys.clear();
    FolderCaptions.clear();
    for (; !GenQuery->Eof(); GenQuery->Next()) {
        // The box switches between two lists: checked shows only hidden folders, unchecked only
        // the others.
        if (StoredFlagOn(GenQuery->FieldByName(QStringLiteral("HIDDEN")).AsString()) != hidden)
            continue;
        // The length of CTREEORDER less one is the depth: three characters give level 2 and so
        // eight leading blanks, one character gives none.
        const int level = int(GenQuery->FieldByName(QStringLiteral("LVL")).AsInteger());
        FolderCaptions << ReplicateString(QStringLiteral(" "), 4 * level) + GenQuery->FieldByName(QStringLiteral("CAPTION")).AsString();
        // Keys and captions are added together, because chosenFolderKey uses the index of one in
        // the other.
        FolderKeys << GenQuery->FieldByName(QStringLiteral("KORVEXFUNCTIONSID")).AsString();
    }
    GenQuery->Close();
    // Filling an empty combo box selects its first item and overwrites the edit text, so what the
    // user typed is kept and put back.
    const QString typed = cmbFolder->currentText();
    cmbFolder->addItems(FolderCaptions);
    cmbFolder->setCurrentIndex(-1);
    cmbFolder->setEditText(typed);
}

void TfrmSaveAs::CBHiddenClick()
{
    // Emptying the list is enough: the next focus reads it again with the new filter.
    cmbFolder->clear();
    FolderKeys.clear();
    FolderCaptions.clear();
}

// The text must equal a caption exactly, with its indent: a level 1 folder "Sales" is found only
// as "Sales" after four blanks. Any other text gives an empty key, which both copies refuse.
QString TfrmSaveAs::chosenFolderKey() const
{
    const qsizetype at = FolderCaptions.indexOf(cmbFolder->currentText());
    return at < 0 ? QString() : FolderKeys[at];
}

// Tells whether sql returns a row. The statement must name its parameter v and compare it with an
// upper-case column, as the value is put in upper case here.
bool TfrmSaveAs::targetHas(const QString &sql, const QString &value)
{
    qryTarget->Close();
    qryTarget->SetDatabaseName(TargetDB.DatabaseName());
    qryTarget->SetSQL(sql);
    qryTarget->ParamByName(QStringLiteral("v")).SetAsString(value.toUpper());
    qryTarget->Open();
    const bool found = !qryTarget->Eof();
    qryTarget->Close();
    return found;
}

// A copy that returns false leaves the dialog open and the target connected, so the user can
// correct the input and press OK again.
void TfrmSaveAs::btnOkClick()
{
    // Whatever happens, DBQ names the project again when the handler ends.
    struct RestoreAtEnd
    {
        TfrmSaveAs *dialog;
        ~RestoreAtEnd() { dialog->restoreDataSource(); }
    } restore{this};
    if (!TargetDB.Connected())
        return;
    const bool copied = m_source.EditorKind == QLatin1String("REPORT") ? copyIView() : copyDocument();
    if (!copied)
        return;
    accept();
}

// Copies the open document. All questions and refusals come before the first change, so a No or a
// bad folder leaves both the document and the target as they were.
bool TfrmSaveAs::copyDocument()
{
    const QString folder = chosenFolderKey();
    if (folder.isEmpty()) {
        ShowMessage(QStringLiteral("Invalid Folder Selection."));
        return false;
    }
    const QString transId = edtTransID->text().trimmed();
    const QString transDesc = edtTransDesc->text().trimmed();
    const bool idFound = targetHas(QStringLiteral("SELECT * FROM TRANSDEFMASTER WHERE UCASE(TRANSID)=:v"), transId);
    const bool descFound = targetHas(QStringLiteral("SELECT * FROM TRANSDEFMASTER WHERE UCASE(TRANSDESC)=:v"), transDesc);
    // A new id with a known description is refused, since that description belongs to another
    // document in the target. A known id leads to the replace question, and if both are new the
    // copy goes on unasked.
    if (!idFound && descFound) {
        ShowMessage(QStringLiteral("TransDescription \"") + transDesc + QStringLiteral("\" already Exists!! Change and proceed"));
        return false;
    }
    if (idFound) {
        const QString question = descFound
            ? QStringLiteral("Transaction Structure already exists.Do you like to replace it.")
            : QStringLiteral("TransID already exists.Do you like to replace it.");
        if (MessageDlg(question, TMsgDlgType::mtConfirmation, mbYes | mbNo) != mrYes)
            return false;
    }

    IDesignEditor *editor = nullptr;
    TDesignLists lists;
    // The two editor types are handled alike from here on; only the save call differs.
    std::function<bool()> save;
    if (m_source.EditorKind == QLatin1String("DESIGNER") && m_source.Designer) {
        editor = m_source.Designer;
        lists = m_source.Designer->Lists();
        save = [this] { return m_source.Designer->SaveDocument(); };
    } else if (m_source.TextInterface) {
        editor = m_source.TextInterface;
        lists = m_source.TextInterface->Lists();
        save = [this] { return m_source.TextInterface->SaveDocument(); };
    }
    if (!editor || !lists.Document)
        return false;
    // This is the document open in the editor, not a copy, so each assignment below changes what
    // the user is working on until KeepValues undoes it.
    TDesignerEDoc &doc = *lists.Document;
    editor->SetTargetDatabaseName(TargetDB.DatabaseName());

    // The document's own values come back however the copy ends.
    const KeepValues remembered(editor, {&doc.TRANSID, &doc.SavedTRANSID, &doc.SavedTRANSDESC, &doc.TRANSDESC, &doc.FOLDER});
    doc.TRANSID = transId;
    // Both id fields carry the new id during the save. SavedTRANSDESC is not set here but is
    // remembered, so a change made to it by the save is undone too.
    doc.SavedTRANSID = transId;
    doc.TRANSDESC = transDesc;
    doc.FOLDER = folder;

    // Must come before the save, so that the objects are written with the ids of the target's
    // rows.
    mapIdsInTarget(lists, transId);
    editor->SetCopyToMode(true);
    if (!save()) {
        // The target keeps what it had; no table is touched.
        ShowMessage(QStringLiteral("The copy was stopped: the definition could not be saved in the target."));
        return false;
    }
    // Needs a finished save, as it reads the PARAMETERS rows stored under the new id in the
    // target.
    createTargetTables(lists, transId);
    return true;
}

// Replaces the ids of linked definitions with those of the matching rows in the target, because an
// id from the project does not identify a row there.
void TfrmSaveAs::mapIdsInTarget(const TDesignLists &lists, const QString &transId)
{
    // Names and values pair up by index. Values are trimmed and put in upper case to meet the
    // UCASE columns; the first column of the first row is the id, and no row gives 0.
    const auto idOf = [this](const QString &sql, const QStringList &names, const QStringList &values) -> qint32 {
        qryTarget->Close();
        qryTarget->SetDatabaseName(TargetDB.DatabaseName());
        qryTarget->SetSQL(sql);
        for (qsizetype i = 0; i < names.size(); ++i)
            qryTarget->ParamByName(names[i]).SetAsString(values[i].trimmed().toUpper());
        qryTarget->Open();
        const qint32 id = qryTarget->Eof() ? 0 : qint32(qryTarget->Fields(0).AsInteger());
        qryTarget->Close();
        return id;
    };
    for (DesignObject *object : lists.Objects) {
        switch (object->Kind()) {
        case DesignKind::MatchForm: {
            auto *map = static_cast<TDesignerMatchForm *>(object);
            map->Id = idOf(QStringLiteral("SELECT MATCHDEFID FROM MATCHDEF WHERE UCASE(TRANSID)=:t AND UCASE(MATCHTRANSID)=:m"),
                           {QStringLiteral("t"), QStringLiteral("m")}, {transId, map->MATCHTRANSID});
            break;
        }
        case DesignKind::LED: {
            auto *map = static_cast<TDesignerLED *>(object);
            QString sql = QStringLiteral("SELECT LINKENTRYDOCID FROM LINKENTRYDOC WHERE UCASE(SOURCETRANSID)=:s AND "
                                         "UCASE(TARGETTRANSID)=:t");
            QStringList names{QStringLiteral("s"), QStringLiteral("t")};
            QStringList values{transId, map->TARGETTRANSID};
            // The control field narrows the search only when it is filled: with it the query has
            // three conditions, without it just the source and target ids.
            if (!map->POSTCONTROLFIELD.trimmed().isEmpty()) {
                sql += QStringLiteral(" AND UCASE(CONTROLFIELDNAME)=:c");
                names << QStringLiteral("c");
                values << map->POSTCONTROLFIELD;
            }
            map->Id = idOf(sql, names, values);
            break;
        }
        // These maps are not looked up; they get 0, the same value a failed lookup gives.
        case DesignKind::UpdateDetails:
        case DesignKind::FillGrid:
            static_cast<TDesignerMap *>(object)->Id = 0;
            break;
        default:
            break;
        }
    }
}

// Compares the rows stored in the target with the old values of the editor's fields, collects the
// columns to drop or resize and then has the tables built.
void TfrmSaveAs::createTargetTables(const TDesignLists &lists, const QString &transId)
{
    // The lists are members, so entries from an earlier attempt must go first.
    DropList.clear();
    ResizeList.clear();
    ChangedFields.clear();
    const auto tableOf = [](const TDesignerField &field) {
        // A field without a frame gives an empty table name, so its entry ends in the comma.
        return field.Frame() ? field.Frame()->TABLENAME : QString();
    };
    GenQuery->Close();
    GenQuery->SetDatabaseName(TargetDB.DatabaseName());
    GenQuery->SetSQL(QStringLiteral("SELECT * FROM \"PARAMETERS\" WHERE UCASE(TRANSID)=:v"));
    GenQuery->ParamByName(QStringLiteral("v")).SetAsString(transId.toUpper());
    GenQuery->Open();
    for (; !GenQuery->Eof(); GenQuery->Next()) {
        const QString name = GenQuery->FieldByName(QStringLiteral("NAME")).AsString();
        TDesignerField *field = nullptr;
        for (DesignObject *object : lists.Objects)
            if (object->Kind() == DesignKind::Field && object->Name.compare(name, Qt::CaseInsensitive) == 0) {
                field = static_cast<TDesignerField *>(object);
                break;
            }
        // A stored row with no field of that name in the editor is left out of both lists.
        if (!field)
            continue;
        // Field "Amount" in table "SalesDtl" gives "amount,salesdtl", the same form used for
        // removed fields below.
        const QString entry = field->Name.toLower() + u',' + tableOf(*field).toLower();
        const qint64 width = GenQuery->FieldByName(QStringLiteral("WIDTH")).AsInteger();
        const qint64 decimals = GenQuery->FieldByName(QStringLiteral("DECIMALS")).AsInteger();
        // Say the old size is 10,2. A stored 10,2 whose type went from "Character" to "Numeric"
        // differs in its first letter, so the column is dropped. A stored 12,2 goes to ResizeList
        // without a look at the type, unless the field is new.
        if (width == field->OldWidth && decimals == field->OldDecimals) {
            const QString type = GenQuery->FieldByName(QStringLiteral("TYPE")).AsString();
            const QString sourceKey = GenQuery->FieldByName(QStringLiteral("SOURCEKEY")).AsString().trimmed();
            if (FirstLower(type) != FirstLower(field->OldDataType)
                || FirstLower(sourceKey) != FirstLower(field->OldSourceKey.trimmed())) {
                DropList << entry;
                ChangedFields << field;
            }
        } else if (!field->IsNew) {
            ResizeList << entry;
            if (!ChangedFields.contains(field))
                ChangedFields << field;
        }
    }
    GenQuery->Close();
    // Removed fields take their table from DeletedTableName instead of a frame.
    for (const TDesignerField *field : lists.RemovedFields)
        DropList << field->Name.toLower() + u',' + field->DeletedTableName.toLower();

    // The builder's work queries are this dialog's, so the data module's stay on the project.
    TCreatePhysicalTable builder;
    builder.Owner = this;
    builder.DatabaseName = TargetDB.DatabaseName();
    // The builder receives pointers to the member lists, so they must not change until
    // CreateTables returns.
    builder.DroppedColumns = &DropList;
    builder.ResizedColumns = &ResizeList;
    // Only "true" in any case turns tracking on; "T" or "1" does not, unlike in StoredFlagOn.
    builder.TrackChanges = lists.Document->TRACKCHANGES.toUpper() == QLatin1String("TRUE");
    builder.GroupStructure = m_source.GroupStructure;
    builder.CreateTables(transId);
}

// Copies the open IView. As with a document, the folder check and the replace question come before
// anything is changed.
bool TfrmSaveAs::copyIView()
{
    const QString folder = chosenFolderKey();
    if (folder.isEmpty()) {
        ShowMessage(QStringLiteral("Invalid Folder Selection."));
        return false;
    }
    IReportDesigner *designer = m_source.Report;
    if (!designer)
        return false;
    const QString name = edtTransID->text().trimmed();
    if (targetHas(QStringLiteral("SELECT * FROM QUERYMASTER WHERE UCASE(QUERYNAME)=:v"), name)
        && MessageDlg(QStringLiteral("Report Name already exists.Do you like to replace it."), TMsgDlgType::mtConfirmation,
                      mbYes | mbNo) != mrYes)
        return false;

    const QList<TReportComponent *> components = designer->Components();
    TReport *header = nullptr;
    for (TReportComponent *c : components)
        if (c->Kind() == ReportKind::Report)
            header = static_cast<TReport *>(c);
    if (!header)
        return false;

    // New keys, unused in the target: the SQL texts first, so that every column meets its SQL's new key.
    TStoreProperty keys;
    // Keys are drawn from the target's database, since a key free in the project may be taken
    // there.
    keys.DatabaseName = TargetDB.DatabaseName();
    for (TReportComponent *c : components)
        if (c->Kind() == ReportKind::SQL)
            static_cast<TSQL *>(c)->QuerySQLId = keys.NewKey(QStringLiteral("QUERYSQL"), QStringLiteral("QuerySQLid"));
    for (TReportComponent *c : components)
        if (c->Kind() == ReportKind::Column)
            static_cast<TReportCol *>(c)->QueryColsId = keys.NewKey(QStringLiteral("QUERYCOLS"), QStringLiteral("QueryColsid"));

    designer->SetCopyToMode(true);
    designer->SetTargetDatabaseName(TargetDB.DatabaseName());
    // Remembers the header's values before they are overwritten; its destructor also ends the copy
    // mode switched on above.
    const KeepValues remembered(designer, {&header->Name, &header->Caption, &header->StoredName, &header->Folder,
                                           &header->Hidden});
    // The save replaces the target's IView of the new name, never the one stored under the old name.
    header->Name = name;
    header->Caption = name;
    header->StoredName = name;
    header->Folder = folder;
    // The check box that picks the folder list also decides whether the copy is stored as hidden.
    header->Hidden = CBHidden->isChecked() ? QStringLiteral("T") : QStringLiteral("F");
    header->ReportTransId = QStringLiteral("TRUE");
    // The caller's save takes precedence; from ShowCopyToDialog that is the main window's own
    // IView save command.
    if (m_source.SaveIView)
        m_source.SaveIView();
    else
        designer->SaveIView();
    return true;
}

void TfrmSaveAs::btnCancelClick()
{
    // Ends in done(), which releases the target and the data source.
    reject();
}

// Collects the open editors from the main window and runs the dialog modally. A null window, or
// one that is not a TfrmBuilder, does nothing.
void ShowCopyToDialog(QWidget *mainWindow, TFormwrightDM &dm, bool iview)
{
    auto *builder = qobject_cast<TfrmBuilder *>(mainWindow);
    if (!builder)
        return;
    TCopyToSource source;
    // The iview flag overrides the window's EditorKind, so an IView copy always takes the report
    // path.
    source.EditorKind = iview ? QStringLiteral("REPORT") : builder->EditorKind;
    // These pointers are borrowed and may be null; the main window keeps ownership, so they serve
    // only while this dialog runs.
    source.Designer = builder->VisualDesigner();
    source.TextInterface = builder->TextInterface();
    source.Report = builder->ReportDesigner();
    source.GroupStructure = builder->GroupStructureMode;
    source.SaveIView = [builder] { builder->mnuIViewSaveClick(); };
    TfrmSaveAs dialog(dm, std::move(source), mainWindow);
    // Centred over the work area below the main window's bars, where the designer stands, not over the bars.
    if (QScreen *screen = mainWindow->screen()) {
        QRect area = screen->availableGeometry();
        // With a screen down to 1079 and the main window ending at 149, the area starts at 150. If
        // the window reaches the bottom edge, min keeps the area one pixel high instead of
        // invalid.
        area.setTop(std::min(area.bottom(), mainWindow->frameGeometry().bottom() + 1));
        // The layout must settle the size first, or the centring would work with the wrong height.
        dialog.adjustSize();
        QRect placed(QPoint(0, 0), dialog.frameGeometry().size());
        placed.moveCenter(area.center());
        // A dialog taller than the area would slide up over the bars. In an area from 150 to 1079,
        // one 1000 pixels high centres with its top at 115 and is moved down to 150.
        placed.moveTop(std::max(placed.top(), area.top()));
        dialog.move(placed.topLeft());
    }
    dialog.exec();
}

#include "moc_uSaveAs.cpp"
