/*
 * Shows the dialog that starts the solution-definition printouts and passes its choices to the
 * forms that lay them out. The combo boxes hold only captions; the ids stand in m_transIds and
 * m_iviewIds at the same positions, filled together by FormShow. A button's handler typically
 * checks the selection, counts the records, fills a host form with the structure's id and header
 * texts, and prints or previews its report. The header texts are kept in SDDINFO, written before
 * the screen layout and the change request and read when the dialog is first shown. IView
 * printouts also need enough row numbers in SDDTEMP beforehand.
 */
#include "reportdesign/USDDReports.h"

#include "designer/Terminology.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/SchemaCatalogue.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"
#include "reportdesign/USDDButtons.h"
#include "reportdesign/USDDFieldList.h"
#include "reportdesign/USDDScreens.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Runs a handler; a database error is shown and ends the run.
template <typename F>
void Run(F &&step)
{
    // Only Exception and types derived from it are caught. The button slots pass through here
    // because Qt does not support exceptions that leave a slot and reach its event loop.
    try {
        step();
    } catch (const Exception &e) {
        ShowMessage(e.Message());
    }
}

// Answers the first column of the first row as a number, or 0 without a row. The map's keys are
// the parameter names without the colon.
qint64 Count(const QString &databaseName, const QString &sql, const QVariantMap &params)
{
    TQuery q(nullptr, databaseName);
    q.SetSQL(sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        q.ParamByName(it.key()).SetValue(it.value());
    q.Open();
    return q.Eof() ? 0 : q.Fields(0).AsInteger();
}

} // namespace

// Builds the controls and their connections only; the lists and the header data are loaded at the
// first show.
TfrmSDDReports::TfrmSDDReports(const QString &databaseName, QWidget *parent)
    : QWidget(parent, Qt::Window), m_databaseName(databaseName)
{
    setObjectName(QStringLiteral("frmSDDReports"));
    setWindowTitle(QStringLiteral("SDD Reports"));
    resize(679, 381);
    // primaryScreen is null when no screen is attached; the window then keeps its default
    // position.
    if (const QScreen *s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());

    auto *layout = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    // Buttons appear from left to right in the order of these calls. Close is created after the
    // stretch, which pushes it to the right end.
    const auto button = [&](const char *name, const QString &text) {
        auto *b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        b->setAutoRaise(true);
        b->setToolTip(QStringLiteral("Open Menu Tree (F2)"));
        bar->addWidget(b);
        return b;
    };
    QToolButton *screens = button("btnShowScrLayout", QStringLiteral("Screens"));
    QToolButton *fieldList = button("btnShowFldLst", QStringLiteral("Field List"));
    QToolButton *automations = button("btnAutomations", QStringLiteral("Automations"));
    QToolButton *buttons = button("btnShowButtons", QStringLiteral("Buttons"));
    QToolButton *iview = button("btnPQ", QStringLiteral("IView"));
    QToolButton *formats = button("Button1", QStringLiteral("Print Formats"));
    QToolButton *crForm = button("SpeedButton5", QStringLiteral("CR Form"));
    bar->addStretch();
    QToolButton *close = button("SpeedButton7", QStringLiteral("Close"));
    layout->addLayout(bar);

    auto *body = new QHBoxLayout;
    auto *grid = new QGridLayout;
    int row = 0;
    // Each call fills the next grid row, so the order of the calls is the order on screen. The
    // label becomes the control's buddy.
    const auto pair = [&](const QString &label, QWidget *control, const char *name) {
        control->setObjectName(QString::fromLatin1(name));
        auto *l = new QLabel(label, this);
        l->setBuddy(control);
        grid->addWidget(l, row, 0);
        grid->addWidget(control, row, 1);
        ++row;
    };
    // Not editable, unlike the company and project boxes: the current index has to point at an
    // entry of m_transIds, which typed text would not do. The IView box follows the same rule with
    // m_iviewIds.
    cboTStruct = new QComboBox(this);
    pair(QStringLiteral("Transaction Structure"), cboTStruct, "cboTStruct");
    cboCompany = new QComboBox(this);
    cboCompany->setEditable(true);
    pair(QStringLiteral("Company"), cboCompany, "cboCompany");
    cboProject = new QComboBox(this);
    cboProject->setEditable(true);
    pair(QStringLiteral("Project"), cboProject, "cboProject");
    edtModule = new QLineEdit(this);
    pair(QStringLiteral("Module"), edtModule, "edtModule");
    edtProjectIncharge = new QLineEdit(this);
    pair(QStringLiteral("Project Incharge"), edtProjectIncharge, "edtProjectIncharge");
    edtDocNo = new QLineEdit(this);
    pair(QStringLiteral("Doc No"), edtDocNo, "edtDocNo");
    edtPreparedBy = new QLineEdit(this);
    pair(QStringLiteral("Prepared By"), edtPreparedBy, "edtPreparedBy");
    dtpPrepared = new QDateEdit(this);
    dtpPrepared->setDisplayFormat(QStringLiteral("dd-MMM-yyyy"));
    dtpPrepared->setCalendarPopup(true);
    pair(QStringLiteral("Prepared Date"), dtpPrepared, "dtpPrepared");
    edtRevisionNo = new QLineEdit(QStringLiteral("1"), this);
    pair(QStringLiteral("Revision No"), edtRevisionNo, "edtRevisionNo");
    cboIView = new QComboBox(this);
    pair(QStringLiteral("Information View"), cboIView, "cboIView");
    body->addLayout(grid, 1);

    auto *checks = new QVBoxLayout;
    const auto check = [&](const char *name, const QString &text, const QString &hint) {
        auto *c = new QCheckBox(text, this);
        c->setObjectName(QString::fromLatin1(name));
        c->setToolTip(hint);
        checks->addWidget(c);
        return c;
    };
    chkDCsOnNewPage = check("chkDCsOnNewPage", QStringLiteral("DCs on New Page"),
                            QStringLiteral("Applicable to Screen Layout and Field List"));
    chkWithHidden = check("chkWithHidden", QStringLiteral("With Hidden Fields"), QStringLiteral("Applicable to Field List only"));
    chkShowExprn = check("chkShowExprn", QStringLiteral("Show Exprn/SQL"), QStringLiteral("Applicable to Field List only"));
    chkPrint = check("chkPrint", QStringLiteral("Print"), QStringLiteral("Applicable to Korvex Query only"));
    chkViewSelected = check("chkViewSelected", QStringLiteral("View Selected IView"),
                            QStringLiteral("Applicable to Korvex Query only"));
    checks->addStretch();
    body->addLayout(checks);
    layout->addLayout(body);

    connect(screens, &QToolButton::clicked, this, [this] { Run([this] { btnShowScrLayoutClick(); }); });
    connect(close, &QToolButton::clicked, this, &QWidget::close);
    // The other printouts check what they need before they print.
    connect(fieldList, &QToolButton::clicked, this, [this] { Run([this] { btnShowFldLstClick(); }); });
    connect(buttons, &QToolButton::clicked, this, [this] { Run([this] { btnShowButtonsClick(); }); });
    connect(automations, &QToolButton::clicked, this, [this] { Run([this] { btnAutomationsClick(); }); });
    connect(iview, &QToolButton::clicked, this, [this] { Run([this] { btnPQClick(); }); });
    connect(formats, &QToolButton::clicked, this, [this] { Run([this] { Button1Click(); }); });
    connect(crForm, &QToolButton::clicked, this, [this] { Run([this] { SpeedButton5Click(); }); });
    FormCreate();
}

TfrmSDDReports::~TfrmSDDReports() = default;

// Gives each terminology word that is still blank its default, for example "DC" for TermFrame, and
// leaves words already set alone. The table holds pointers so that the loop can write to the words
// themselves.
void TfrmSDDReports::FormCreate()
{
    const std::pair<QString *, const char *> words[] = {
        {&TermEDoc, "TStruct"},       {&TermFrame, "DC"},          {&TermField, "InputField"},
        {&TermLED, "TGenMap"},        {&TermMatchForm, "TGroupMap"}, {&TermFillGrid, "FillGrid"},
        {&TermUpdateDetails, "MDMap"}, {&TermButton, "Button"},     {&TermLabel, "Label"},
        {&TermEDocName, "TStructName"}, {&TermEDocDesc, "TStructDesc"}, {&TermNormalForm, "Normal"},
        {&TermDynamicForm, "Dynamic"}, {&TermSubForm, "SubGrid"},   {&TermRefQuery, "RefQuery"},
        {&TermSearch, "Search"},      {&TermCopyFrom, "CopyFrom"},
    };
    for (const auto &[word, fallback] : words)
        if (word->trimmed().isEmpty())
            *word = QString::fromLatin1(fallback);
}

// A window gets a show event each time it is shown again, so the flag limits loading to the first
// and keeps the user's selections. It is set before the load, so a failed load is not repeated at
// the next show.
void TfrmSDDReports::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        Run([this] { FormShow(); });
    }
}

void TfrmSDDReports::FormShow()
{
    TQuery q(nullptr, m_databaseName);
    q.SetSQL(QStringLiteral("SELECT TRANSID,TRANSDESC FROM TRANSDEFMASTER order by TransDesc"));
    q.Open();
    // Each box is cleared and filled together with its id list; a row added to one alone would
    // shift the ids of the entries after it.
    cboTStruct->clear();
    m_transIds.clear();
    for (q.First(); !q.Eof(); q.Next()) {
        cboTStruct->addItem(q.FieldByName(QStringLiteral("TRANSDESC")).AsString());
        m_transIds << q.FieldByName(QStringLiteral("TRANSID")).AsString();
    }
    // The first item added to an empty box becomes current, so the selection is removed here.
    // Valid depends on it: no choice means an empty text.
    cboTStruct->setCurrentIndex(-1);
    LoadHeaderData();
    chkShowExprn->setChecked(true);
    q.SetSQL(QStringLiteral("Select QueryMasterId,QueryName from QUERYMASTER order By QueryName"));
    q.Open();
    cboIView->clear();
    m_iviewIds.clear();
    for (q.First(); !q.Eof(); q.Next()) {
        cboIView->addItem(q.FieldByName(QStringLiteral("QueryName")).AsString());
        m_iviewIds << q.FieldByName(QStringLiteral("QueryMasterId")).AsString();
    }
    cboIView->setCurrentIndex(-1);
}

// Reads the first SDDINFO row; SaveHeaderData keeps the table to a single one.
void TfrmSDDReports::LoadHeaderData()
{
    TQuery q(nullptr, m_databaseName);
    q.SetSQL(QStringLiteral("SELECT * FROM SDDINFO"));
    q.Open();
    // Set before the test for a row, so they also hold when nothing was saved yet. Revision number
    // and date are not stored in SDDINFO and start from these values at each load.
    edtRevisionNo->setText(QStringLiteral("1"));
    dtpPrepared->setDate(Clock::today());
    if (q.Eof())
        return;
    const auto text = [&q](const char *column) { return q.FieldByName(QString::fromLatin1(column)).AsString(); };
    // The stored text is added as an item and made current by its position, the last one.
    cboCompany->addItem(text("COMPANY"));
    cboCompany->setCurrentIndex(cboCompany->count() - 1);
    edtDocNo->setText(text("DOCNO"));
    edtPreparedBy->setText(text("PREPBY"));
    edtModule->setText(text("MODULE"));
    edtProjectIncharge->setText(text("PROJECTINCHARGE"));
    cboProject->addItem(text("PROJECT"));
    cboProject->setCurrentIndex(cboProject->count() - 1);
}

// Replaces the whole content of SDDINFO with the dialog's current texts. Delete and insert form
// one transaction, so a failing insert does not cost the row saved before.
void TfrmSDDReports::SaveHeaderData()
{
    TDatabase *db = TDatabase::Find(m_databaseName);
    if (!db)
        throw Exception(QStringLiteral("Database not found: ") + m_databaseName);
    db->StartTransaction();
    try {
        TQuery q(nullptr, m_databaseName);
        q.SetSQL(QStringLiteral("DELETE FROM SDDINFO"));
        q.ExecSQL();
        q.SetSQL(QStringLiteral("INSERT INTO SDDINFO (COMPANY,MODULE,DOCNO,PREPBY,PROJECT,PROJECTINCHARGE) VALUES "
                                "(:pCompany, :pModule, :pDocNo, :pPrepBy, :pProject, :pProjectIncharge)"));
        q.ParamByName(QStringLiteral("pCompany")).SetAsString(cboCompany->currentText());
        q.ParamByName(QStringLiteral("pModule")).SetAsString(edtModule->text());
        q.ParamByName(QStringLiteral("pDocNo")).SetAsString(edtDocNo->text());
        q.ParamByName(QStringLiteral("pPrepBy")).SetAsString(edtPreparedBy->text());
        q.ParamByName(QStringLiteral("pProject")).SetAsString(cboProject->currentText());
        q.ParamByName(QStringLiteral("pProjectIncharge")).SetAsString(edtProjectIncharge->text());
        q.ExecSQL();
        db->Commit();
    } catch (...) {
        // The rollback comes first, then the error goes on to the caller. The printout that asked
        // for the save is thereby given up, and Run shows the message.
        db->Rollback();
        throw;
    }
}

bool TfrmSDDReports::Valid()
{
    if (cboTStruct->currentText().isEmpty()) {
        MessageDlg(QStringLiteral("Please select TStruct."), TMsgDlgType::mtInformation, mbOK);
        return false;
    }
    return true;
}

// Takes the largest row count among the IView's five definition tables, at least 1, and answers
// five times that plus 1. With 4 columns as the largest count the result is 21; with no rows at
// all it is 6. IViewReport uses numbers below this bound, so 21 stands for the rows 1 to 20.
int TfrmSDDReports::CountIViewRows(const QString &queryMasterId)
{
    qint64 most = 1;
    // A table name cannot be bound as a parameter, so it is put into the text from this fixed
    // list, while the id is bound.
    for (const char *table : {"QUERYSQL", "QUERYPARAMS", "QUERYCOLS", "QUERYSUBTOTALS", "QUERYBALANCEDEF"})
        most = std::max(most, Count(m_databaseName,
                                    QStringLiteral("Select Count(*) from %1 where QueryMasterId = :pId")
                                        .arg(QLatin1String(table)),
                                    {{QStringLiteral("pId"), queryMasterId}}));
    return int(5 * most + 1);
}

// Makes sure SDDTEMP holds the numbers 1 to n, and has to run before IViewReport. The table only
// grows: numbers beyond n left by a larger IView stay, and the report's row bound leaves them out.
void TfrmSDDReports::EnsureRowNumbers(int n)
{
    // The catalogue says whether the table exists: a failing statement would end an open transaction.
    if (!SchemaCatalogue::TableExists(m_databaseName, QStringLiteral("SDDTEMP"))) {
        TQuery q(nullptr, m_databaseName);
        q.SetSQL(QStringLiteral("Create table SDDTEMP (RowNumber Integer)"));
        q.ExecSQL();
        AppendRowNumbers(1, n);
        return;
    }
    // The count is taken as the highest number present, which holds while the table is filled
    // without gaps. With 21 rows and n = 31, the numbers 22 to 31 are added.
    const qint64 rows = Count(m_databaseName, QStringLiteral("Select Count(*) AS TotalRows from SDDTEMP"), {});
    if (rows < n)
        AppendRowNumbers(int(rows) + 1, n);
}

// Both ends are included; nothing is inserted when from is greater than to. The statement is set
// once and run again with a new value for each number.
void TfrmSDDReports::AppendRowNumbers(int from, int to)
{
    TQuery q(nullptr, m_databaseName);
    q.SetSQL(QStringLiteral("Insert into SDDTEMP (RowNumber) values (:pRowNum)"));
    for (int i = from; i <= to; ++i) {
        q.ParamByName(QStringLiteral("pRowNum")).SetAsInteger(i);
        q.ExecSQL();
    }
}

// The structure the IView belongs to, trimmed; empty when the id has no QUERYMASTER row.
QString TfrmSDDReports::IViewTransId(const QString &queryMasterId)
{
    TQuery q(nullptr, m_databaseName);
    q.SetSQL(QStringLiteral("Select TransId from QUERYMASTER where QueryMasterId = :pId"));
    q.ParamByName(QStringLiteral("pId")).SetAsString(queryMasterId.trimmed());
    q.Open();
    return q.Eof() ? QString() : q.Fields(0).AsString().trimmed();
}

// Answers the bin folder beside the working folder: /app/work gives /app/bin.
QString TfrmSDDReports::TemplateFolder(const QString &workingFolder)
{
    QDir dir(workingFolder);
    QDir parent = dir;
    // At the root there is no parent, so bin is looked for in the folder itself.
    if (!parent.cdUp())
        parent = dir;
    const QStringList entries = parent.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // The real entry's spelling is returned, so a folder named Bin or BIN is also found on file
    // systems that distinguish case.
    for (const QString &entry : entries)
        if (entry.compare(QLatin1String("bin"), Qt::CaseInsensitive) == 0)
            return parent.filePath(entry);
    // Without such a folder the path is still answered, though nothing exists there; templates
    // then count as missing.
    return parent.filePath(QStringLiteral("bin"));
}

void TfrmSDDReports::btnShowScrLayoutClick()
{
    if (!Valid())
        return;
    const QString transId = m_transIds.value(cboTStruct->currentIndex());
    // Counts only fields that are not hidden and whose DC exists in the structure, whatever "With
    // Hidden Fields" says.
    if (Count(m_databaseName,
              QStringLiteral("SELECT COUNT(*) FROM [PARAMETERS] P JOIN FRAMEDETAILS F ON P.FRAMENO = F.FRAMEORDER "
                             "AND P.TRANSID = F.TRANSID WHERE P.TRANSID = :pTransId AND P.HIDDEN = 'F'"),
              {{QStringLiteral("pTransId"), transId}}) == 0) {
        MessageDlg(QStringLiteral("Records not Found."), TMsgDlgType::mtWarning, mbOK);
        return;
    }
    // Held by pointer, so that it can be handed to m_lastScreens after printing.
    auto form = std::make_unique<TfrmSDD>(m_databaseName);
    form->TransId = transId;
    form->TransDesc = cboTStruct->currentText();
    form->Company = cboCompany->currentText();
    form->Module = edtModule->text();
    form->LoadStructureHeader();
    {
        TQuery q(nullptr, m_databaseName);
        q.SetSQL(QStringLiteral("SELECT ASGRIDS FROM TRANSDEFMASTER WHERE TRANSID=:pTransId"));
        q.ParamByName(QStringLiteral("pTransId")).SetAsString(transId);
        q.Open();
        // A structure without a row gives an empty flag text.
        form->GridFlags = TfrmSDD::SplitGridFlags(q.Eof() ? QString() : q.Fields(0).AsString());
    }
    form->DCsOnNewPage = chkDCsOnNewPage->isChecked();
    form->DocNo = edtDocNo->text();
    form->PreparedBy = edtPreparedBy->text();
    // Printed in the locale's short format, not in the format the date control shows.
    form->PreparedDate = QLocale().toString(dtpPrepared->date(), QLocale::ShortFormat);
    form->RevisionNo = edtRevisionNo->text();
    // Saved before the layout: if saving fails, the exception ends the handler and nothing is
    // printed.
    SaveHeaderData();
    form->Build().PrintOrPreview(chkPrint->isChecked(), this);
    // Otherwise the form and its report end with this handler.
    if (KeepLastForm)
        m_lastScreens = std::move(form);
}

void TfrmSDDReports::btnShowFldLstClick()
{
    if (!Valid())
        return;
    const QString transId = m_transIds.value(cboTStruct->currentIndex());
    // The same condition that FieldSQL adds, so a structure with only hidden fields is turned away
    // here unless they are to be printed.
    const QString hidden = chkWithHidden->isChecked() ? QString() : QStringLiteral(" AND P.HIDDEN = 'F'");
    if (Count(m_databaseName, QStringLiteral("SELECT COUNT(*) FROM [PARAMETERS] P WHERE P.TRANSID = :pTransId") + hidden,
              {{QStringLiteral("pTransId"), transId}}) == 0) {
        MessageDlg(QStringLiteral("Records not Found."), TMsgDlgType::mtWarning, mbOK);
        return;
    }
    TfrmSDDFieldList form(m_databaseName);
    form.TransId = transId;
    form.TransDesc = cboTStruct->currentText();
    form.Company = cboCompany->currentText();
    form.Module = edtModule->text();
    form.WithHiddenFields = chkWithHidden->isChecked();
    form.DCsOnNewPage = chkDCsOnNewPage->isChecked();
    form.ShowExprnSQL = chkShowExprn->isChecked();
    // Build returns a reference to a report the form owns, so the form has to live until printing
    // is done.
    form.Build().PrintOrPreview(chkPrint->isChecked(), this);
}

// Empty when nothing is selected, because value answers a default string for index -1.
QString TfrmSDDReports::transId() const
{
    return m_transIds.value(cboTStruct->currentIndex());
}

// Fills only what the button, automation, IView and print format reports share; the change request
// adds its project data itself. The id may be empty when a selected IView is printed without a
// structure.
std::unique_ptr<TfrmSDDButtons> TfrmSDDReports::CreateButtonsForm()
{
    auto form = std::make_unique<TfrmSDDButtons>(m_databaseName);
    form->TransId = transId();
    form->TransDesc = cboTStruct->currentText();
    form->Company = cboCompany->currentText();
    form->Module = edtModule->text();
    return form;
}

void TfrmSDDReports::btnShowButtonsClick()
{
    if (!Valid())
        return;
    if (Count(m_databaseName,
              QStringLiteral("SELECT COUNT(*) FROM KORVEXFUNCTIONS WHERE TRANSID = :pTransId AND NODETYPE IN ('B', 'S')"),
              {{QStringLiteral("pTransId"), transId()}}) == 0) {
        MessageDlg(QStringLiteral("Records not Found."), TMsgDlgType::mtWarning, mbOK);
        return;
    }
    // The temporary form lives to the end of this full expression, so its report is still there
    // while it prints.
    CreateButtonsForm()->ButtonReport().PrintOrPreview(chkPrint->isChecked(), this);
}

// Prints one kind of automation if the structure has any, and skips it without a message
// otherwise. The form is created by the first kind that has rows and then reused. Since a layout
// starts a new report on the form, each one is printed before the next is laid out.
void TfrmSDDReports::printAutomation(std::unique_ptr<TfrmSDDButtons> &form, const QString &countSql,
                                     SddBandReport &(TfrmSDDButtons::*layOut)())
{
    if (Count(m_databaseName, countSql, {{QStringLiteral("pTransId"), transId()}}) == 0)
        return;
    if (!form)
        form = CreateButtonsForm();
    ((*form).*layOut)().PrintOrPreview(chkPrint->isChecked(), this);
}

void TfrmSDDReports::btnAutomationsClick()
{
    if (!Valid())
        return;
    // Starts empty and is passed by reference through all four steps, so a structure without
    // automations never gets a form.
    std::unique_ptr<TfrmSDDButtons> form;
    printAutomation(form, QStringLiteral("SELECT COUNT(*) FROM FILLGRID WHERE TRANSID = :pTransId"),
                    &TfrmSDDButtons::FillGridReport);
    PrintMasterDetailMaps(form);
    PrintGeneratorMaps(form);
    PrintGroupMaps(form);
}

void TfrmSDDReports::PrintMasterDetailMaps(std::unique_ptr<TfrmSDDButtons> &form)
{
    printAutomation(form, QStringLiteral("SELECT COUNT(*) FROM UPDATEDETAILS WHERE TRANSID = :pTransId"),
                    &TfrmSDDButtons::MasterDetailReport);
}

// Counts joined rows, so a map without detail rows starts no printout. The structure's id has to
// match in both tables.
void TfrmSDDReports::PrintGeneratorMaps(std::unique_ptr<TfrmSDDButtons> &form)
{
    printAutomation(form,
                    QStringLiteral("SELECT COUNT(*) FROM LINKENTRYDOC L JOIN LINKENTRYDOCDETAIL LD ON "
                                   "L.LINKENTRYDOCID = LD.LINKENTRYDOCID WHERE TRIM(L.SOURCETRANSID) = :pTransId "
                                   "AND TRIM(LD.SOURCETRANSID) = :pTransId"),
                    &TfrmSDDButtons::GeneratorMapReport);
}

// As with the generator maps, both the definition and its relation have to belong to the
// structure.
void TfrmSDDReports::PrintGroupMaps(std::unique_ptr<TfrmSDDButtons> &form)
{
    printAutomation(form,
                    QStringLiteral("SELECT COUNT(*) FROM MATCHDEF M JOIN MATCHRELATION R ON M.MATCHDEFID = R.MATCHDEFID "
                                   "WHERE M.TRANSID = :pTransId AND R.TRANSID = :pTransId"),
                    &TfrmSDDButtons::GroupMapReport);
}

// With the box ticked and an IView chosen, that IView is printed and no structure is needed. In
// other cases the structure's IViews are printed, so Valid asks for a structure.
void TfrmSDDReports::btnPQClick()
{
    if (chkViewSelected->isChecked() && !cboIView->currentText().trimmed().isEmpty()) {
        PrintSelectedIView();
        return;
    }
    if (Valid())
        PrintStructureIViews();
}

void TfrmSDDReports::PrintStructureIViews()
{
    // The ids are collected first and the query ends with its block, so no result is open while
    // the loop counts, fills SDDTEMP and prints.
    QStringList ids;
    {
        TQuery q(nullptr, m_databaseName);
        q.SetSQL(QStringLiteral("SELECT QueryMasterId FROM QUERYMASTER WHERE LOWER(TRIM(TransId)) = "
                                "LOWER(TRIM(:pTransId))"));
        q.ParamByName(QStringLiteral("pTransId")).SetAsString(transId());
        q.Open();
        for (q.First(); !q.Eof(); q.Next())
            ids << q.Fields(0).AsString().trimmed();
    }
    if (ids.isEmpty()) {
        MessageDlg(QStringLiteral("No IView exist for the selected TStruct."), TMsgDlgType::mtInformation, mbOK);
        return;
    }
    // One printout per IView, each on a fresh host form.
    for (const QString &id : ids) {
        const std::unique_ptr<TfrmSDDButtons> form = CreateButtonsForm();
        // The bound has to be known before the numbers are filled, and both before the layout. It
        // is worked out anew for each IView, as their definitions differ in size.
        const int n = CountIViewRows(id);
        EnsureRowNumbers(n);
        form->IViewReport(id, n, transId()).PrintOrPreview(chkPrint->isChecked(), this);
    }
}

void TfrmSDDReports::PrintSelectedIView()
{
    const QString id = m_iviewIds.value(cboIView->currentIndex()).trimmed();
    const std::unique_ptr<TfrmSDDButtons> form = CreateButtonsForm();
    // Replaces the id taken from the structure box, which may show another structure or none, with
    // the one the IView belongs to.
    form->TransId = IViewTransId(id);
    const int n = CountIViewRows(id);
    EnsureRowNumbers(n);
    // The empty structure id leaves the report to the IView's id alone.
    form->IViewReport(id, n, QString()).PrintOrPreview(chkPrint->isChecked(), this);
}

// Accepts names such as invoice.rtf and refuses sub/invoice.rtf. Both kinds of slash are refused
// on every platform, and two dots in a row even inside a name, so a..b.rtf fails as well.
bool TfrmSDDReports::IsBareFileName(const QString &name)
{
    if (name.isEmpty() || name.contains(u'/') || name.contains(u'\\') || name.contains(QLatin1String("..")))
        return false;
    for (const QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    return true;
}

// Collects one template for each format before anything is laid out. PrintFormatReport matches
// templates to formats by position, so a format cannot simply be skipped: declining the question
// or cancelling the file dialog gives up the whole printout.
void TfrmSDDReports::Button1Click()
{
    if (!Valid())
        return;
    QStringList names;
    {
        TQuery q(nullptr, m_databaseName);
        // The same statement gives the formats in print order, which keeps the names, and so the
        // templates, in that order.
        q.SetSQL(TfrmSDDButtons::PrintFormatSQL());
        q.ParamByName(QStringLiteral("pTransId")).SetAsString(transId());
        q.Open();
        for (q.First(); !q.Eof(); q.Next())
            names << q.FieldByName(QStringLiteral("DOCNAME")).AsString().trimmed();
    }
    if (names.isEmpty()) {
        MessageDlg(QStringLiteral("No Print document exist for the selected TStruct."), TMsgDlgType::mtInformation, mbOK);
        return;
    }
    // Each format's template in the templates' folder; a name that is not a bare file name is never looked up
    // there and counts as missing.
    const QString folder = TemplateFolder(QDir::currentPath());
    QStringList templates;
    for (const QString &name : names) {
        const QString path = QDir(folder).filePath(name);
        // The name is tested first, so isFile is not reached for one that is refused. The path
        // built above then serves only the question's text.
        if (IsBareFileName(name) && QFileInfo(path).isFile()) {
            templates << path;
            continue;
        }
        if (MessageDlg(QStringLiteral("Document ") + name + QStringLiteral(" not exist in path ") + path
                           + QStringLiteral(". Do you want to select it instead?"),
                       TMsgDlgType::mtWarning, mbYes | mbNo)
            != mrYes)
            return;
        const QString chosen = Dialogs::instance().OpenFileName(QStringLiteral("Open"), folder,
                                                                QStringLiteral("RichText Document|*.rtf;*.RTF"));
        if (chosen.isEmpty())
            return;
        templates << chosen;
    }
    CreateButtonsForm()->PrintFormatReport(templates).PrintOrPreview(chkPrint->isChecked(), this);
}

// No records are counted, as the form is printed for any structure chosen. The header texts are
// saved first, and an error there stops the printout.
void TfrmSDDReports::SpeedButton5Click()
{
    if (!Valid())
        return;
    SaveHeaderData();
    const std::unique_ptr<TfrmSDDButtons> form = CreateButtonsForm();
    // These three come on top of the fields CreateButtonsForm fills, and have to be set before the
    // layout.
    form->Project = cboProject->currentText();
    form->ProjectIncharge = edtProjectIncharge->text();
    form->DocNo = edtDocNo->text();
    form->ChangeRequestReport().PrintOrPreview(chkPrint->isChecked(), this);
}

// Opens a new dialog at each call and returns at once, since show does not wait for it to close.
// The dialog deletes itself when closed, or with its parent window if that goes first, so no
// pointer to it is kept.
void ShowSDDReports(QWidget *mainWindow, const QString &databaseName)
{
    auto *dialog = new TfrmSDDReports(databaseName, mainWindow);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
}
