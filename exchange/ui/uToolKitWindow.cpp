/*
 * Shows the utilities of the company in a dialog and runs the script of the selected one. Picking
 * a row sets m_selected; Next loads a TRunUtil and builds the parameter controls on its evaluator,
 * Run fires the script's OnExecute, and Prior drops the run and returns to the list. The script
 * calls back into the window through the maintenance functions: SelectType fixes type, table and
 * key, RepostSelected then stores the documents one by one, and failures go to the result file and
 * m_failures, which Run reports at the end.
 */
#include "exchange/ui/uToolKitWindow.h"

#include "exchange/DataPacket.h"
#include "exchange/TreeRepair.h"
#include "exchange/uReUpdateObj.h"
#include "exchange/uRunUtil.h"
#include "foundation/UPDM.h"
#include "foundation/uDispatch.h"
#include "foundation/uKorvexIni.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/IniFile.h"
#include "platform/SchemaCatalogue.h"
#include "platform/SqlDialect.h"
#include "platform/TQuery.h"
#include "query/uCManager.h"
#include "query/ui/uCManagerWindow.h"
#include "shell/uGeneralFunctionsWindow.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStatusBar>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

const QString ParametersStart = QStringLiteral("{start parameters}");
const QString ParametersEnd = QStringLiteral("{end parameters}");
// Shown under every utility's description: a run is one write transaction after another on the company file.
const QString LongRunNote = QStringLiteral("While a utility runs, other workstations wait to save until it is done.");

QString FailureText(int failures)
{
    return QString::number(failures) + QStringLiteral(" document(s) not posted; see ") + DataPacket::ResultFileName;
}

} // namespace

TfmToolKit::TfmToolKit(QWidget *parent, const QString &utility) : QDialog(parent), m_fixedUtility(utility.trimmed())
{
    if (TPDM *pdm = TPDM::Instance()) {
        m_databaseName = pdm->DatabaseName;
        m_module = pdm;
    }
    setObjectName(QStringLiteral("fmToolKit"));
    setWindowTitle(QStringLiteral("Tool Kit"));
    // A fixed border with only the system menu.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(560, 400);

    pnlBase = new QWidget(this);
    pnlBase->setObjectName(QStringLiteral("pnlBase"));
    pnlBase->setGeometry(8, 8, 544, 312);
    sg = new QTableWidget(0, 1, pnlBase);
    sg->setObjectName(QStringLiteral("sg"));
    sg->setGeometry(0, 0, 240, 312);
    sg->setHorizontalHeaderLabels({QStringLiteral("Options")});
    sg->horizontalHeader()->setStretchLastSection(true);
    sg->verticalHeader()->hide();
    sg->setSelectionBehavior(QAbstractItemView::SelectRows);
    sg->setSelectionMode(QAbstractItemView::SingleSelection);
    sg->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GBox = new QGroupBox(QStringLiteral("Description"), pnlBase);
    GBox->setObjectName(QStringLiteral("GBox"));
    GBox->setGeometry(248, 0, 296, 312);
    auto *descriptionLayout = new QVBoxLayout(GBox);
    mmDescription = new QPlainTextEdit(GBox);
    mmDescription->setObjectName(QStringLiteral("mmDescription"));
    mmDescription->setReadOnly(true);
    descriptionLayout->addWidget(mmDescription);

    auto button = [this](const char *name, const char *caption, int left) {
        auto *b = new QPushButton(QString::fromLatin1(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(left, 330, 90, 28);
        return b;
    };
    btnPrior = button("btnPrior", "&Prior", 264);
    btnNext = button("btnNext", "&Next", 360);
    btnRun = button("btnRun", "&Run", 456);
    btnPrior->setEnabled(false);
    btnRun->setEnabled(false);
    sbar = new QStatusBar(this);
    sbar->setObjectName(QStringLiteral("sbar"));
    sbar->setSizeGripEnabled(false);
    sbar->setGeometry(0, 372, 560, 28);
    NewParameterArea();

    connect(sg, &QTableWidget::currentCellChanged, this, [this](int row) { SelectRow(row); });
    connect(sg, &QTableWidget::cellDoubleClicked, this, [this](int row) { DoubleClicked(row); });
    connect(btnNext, &QPushButton::clicked, this, &TfmToolKit::btnNextClick);
    connect(btnRun, &QPushButton::clicked, this, &TfmToolKit::btnRunClick);
    connect(btnPrior, &QPushButton::clicked, this, &TfmToolKit::btnPriorClick);
    if (!m_fixedUtility.isEmpty()) {
        // A window opened for one utility has no list to pick from, so the name is selected here;
        // FillList later looks up its row for the buttons and the description.
        sg->hide();
        m_selected = m_fixedUtility;
    }
}

TfmToolKit::~TfmToolKit()
{
    // Runs before the base class deletes the child widgets, since the builder window was given
    // sbx's area to work on.
    FreeRun();
}

// A new hidden scroll box for the parameters, with a new hidden results memo inside it.
void TfmToolKit::NewParameterArea()
{
    // Deleting the scroll box also deletes the area and the results memo inside it, which
    // setWidget put under its ownership. A builder window that still uses the area has to be freed
    // first, as btnPriorClick does.
    delete sbx;
    sbx = new QScrollArea(this);
    sbx->setObjectName(QStringLiteral("sbx"));
    sbx->setWidgetResizable(false);
    auto *area = new QWidget;
    area->setObjectName(QStringLiteral("sbxArea"));
    sbx->setWidget(area);
    sbx->hide();
    Results = new QPlainTextEdit(area);
    Results->setObjectName(QStringLiteral("Results"));
    Results->setReadOnly(true);
    Results->hide();
}

void TfmToolKit::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_filled)
        return;
    // Set before the list is read, so showing the window again after a failure does not append the
    // rows a second time. The error is caught here because Qt does not support exceptions leaving
    // an event handler.
    m_filled = true;
    try {
        FillList();
    } catch (const Exception &e) {
        ShowMessage(e.Message());
    }
}

void TfmToolKit::FillList()
{
    TQuery q(nullptr, m_databaseName);
    q.SetSQL(QStringLiteral("Select UtilDesc, Description, HasParam from utilities order by OrdNo"));
    q.Open();
    // Inserting rows and setting the current cell could otherwise call SelectRow through the
    // signal; the first row is selected by hand below. m_descriptions and m_flags are indexed by
    // table row, so the three must grow together.
    const QSignalBlocker block(sg);
    for (; !q.Eof(); q.Next()) {
        const int row = sg->rowCount();
        sg->insertRow(row);
        sg->setItem(row, 0, new QTableWidgetItem(q.FieldByName(QStringLiteral("UtilDesc")).AsString()));
        m_descriptions << q.FieldByName(QStringLiteral("Description")).AsString();
        // The first letter decides: True gives t, an empty value counts as f, and SelectRow takes
        // just t as having parameters.
        const QString flag = q.FieldByName(QStringLiteral("HasParam")).AsString().trimmed().toLower();
        m_flags += flag.isEmpty() ? QChar(u'f') : flag.front();
    }
    q.Close();
    if (m_fixedUtility.isEmpty()) {
        if (sg->rowCount() > 0) {
            sg->setCurrentCell(0, 0);
            SelectRow(0);
        }
        return;
    }
    // The utility the window was opened for takes the state of its row.
    for (int row = 0; row < sg->rowCount(); ++row)
        if (sg->item(row, 0)->text().compare(m_fixedUtility, Qt::CaseInsensitive) == 0) {
            SelectRow(row);
            break;
        }
}

void TfmToolKit::SelectRow(int row)
{
    if (row < 0 || row >= sg->rowCount())
        return;
    // Another utility needs a runner of its own.
    if (sg->item(row, 0)->text() != m_selected)
        FreeRun();
    // Assigned after the comparison above: selecting the same utility again keeps its runner and
    // loaded script.
    m_selected = sg->item(row, 0)->text();
    const QString description = m_descriptions.value(row).trimmed();
    mmDescription->setPlainText(description.isEmpty() ? LongRunNote : description + QStringLiteral("\n\n") + LongRunNote);
    const bool parameters = row < m_flags.size() && m_flags[row] == u't';
    btnNext->setEnabled(parameters);
    btnRun->setEnabled(!parameters);
}

void TfmToolKit::DoubleClicked(int row)
{
    if (row < 0)
        return;
    if (btnNext->isEnabled())
        btnNext->click();
    else if (btnRun->isEnabled())
        btnRun->click();
}

void TfmToolKit::ShowStatus(const QString &text)
{
    sbar->showMessage(text);
    // The run blocks the event loop, so the bar is painted at once; otherwise the texts of a long
    // run might not appear until it ended.
    sbar->repaint();
}

void TfmToolKit::LoadUtility(const QString &utilDesc)
{
    TQuery q(nullptr, m_databaseName);
    q.SetSQL(QStringLiteral("select utilname from utilities where LCase(UtilDesc) = :d"));
    q.ParamByName(QStringLiteral("d")).SetAsString(utilDesc.trimmed().toLower());
    q.Open();
    if (q.Eof())
        throw EDatabaseError(QStringLiteral("Utility not defined"));
    const QString utilName = q.FieldByName(QStringLiteral("utilname")).AsString();
    q.Close();
    m_runner = std::make_unique<TRunUtil>(m_module, m_databaseName);
    m_runner->OnStatus = [this](const QString &text) { ShowStatus(text); };
    m_runner->SetUtilName(utilName);
    // The functions are plugged into the runner's evaluator, so each new runner needs them again.
    AddHostFunctions();
}

void TfmToolKit::FreeRun()
{
    // From user to used: the window works on the builder, the builder points at the evaluator, and
    // the evaluator is part of the runner.
    m_builderWindow.reset();
    m_builder.reset();
    m_runner.reset();
}

void TfmToolKit::btnNextClick()
{
    try {
        // The old builder points at the old runner's evaluator, so it goes before LoadUtility
        // replaces the runner. LoadUtility in turn runs before the panel is hidden, so an
        // undefined utility leaves the list on screen.
        FreeRun();
        LoadUtility(m_selected);
        m_builder = std::make_unique<TCManager>();
        m_builder->DatabaseName = m_databaseName;
        m_builder->QueryOwner = m_module;
        m_builder->Evaluator = &m_runner->Evaluator();
        pnlBase->hide();
        sbx->setGeometry(pnlBase->geometry());
        sbx->show();
        sbx->widget()->resize(sbx->viewport()->size());
        // The parameter block: from "{start parameters}" up to, not including, "{end parameters}".
        m_paramLines.clear();
        // An end marker before the start is ignored; with no end marker the block runs to the end
        // of the script.
        bool inside = false;
        for (const QString &line : m_runner->Script()) {
            const QString key = line.trimmed().toLower();
            if (key == ParametersStart)
                inside = true;
            else if (key == ParametersEnd && inside)
                break;
            if (inside)
                m_paramLines << line;
        }
        m_builder->Definition = m_paramLines;
        m_builderWindow = std::make_unique<TCManagerWindow>(*m_builder, this, sbx->widget());
        m_builderWindow->Build();
        // The area grows to hold every control.
        QWidget *area = sbx->widget();
        // The area never gets smaller than it was: at 540 by 308, with controls reaching right 300
        // and bottom 450, it becomes 540 by 460. Hidden children, such as the results memo, do not
        // count in childrenRect.
        area->resize(area->size().expandedTo(QSize(area->childrenRect().right() + 10, area->childrenRect().bottom() + 10)));
        btnRun->setEnabled(true);
        btnPrior->setEnabled(true);
        btnNext->setEnabled(false);
    } catch (const Exception &e) {
        ShowMessage(e.Message());
    }
}

void TfmToolKit::btnRunClick()
{
    try {
        // After Next the runner is already there and must be kept, as its evaluator holds the
        // entered parameters. A utility without parameters is loaded here at its first run.
        if (!m_runner)
            LoadUtility(m_selected);
        if (m_runner->Script().isEmpty()) {
            ShowStatus(QStringLiteral("Utility ") + m_selected + QStringLiteral(" has no script"));
            return;
        }
        // Counts over every repost function the script calls, so it starts at 0 once per run and
        // not in each function.
        m_failures = 0;
        m_runner->FireOnExecute();
        // The run ends with what went wrong, not with "Completed." over it.
        QStringList problems;
        // Two sources are joined: the runner reports imports and exports, m_failures the documents
        // this window could not store.
        if (const QString text = m_runner->EndOfRunText(); !text.isEmpty())
            problems << text;
        if (m_failures > 0)
            problems << FailureText(m_failures);
        ShowStatus(problems.isEmpty() ? QStringLiteral("Completed.") : problems.join(u' '));
    } catch (const Exception &e) {
        // The error may come from the middle of a repost, with the result file still open; closing
        // it when it is not open does nothing.
        CloseResults();
        ShowStatus(e.Message());
        ShowMessage(e.Message());
    }
}

void TfmToolKit::btnPriorClick()
{
    // The builder window must be gone before NewParameterArea deletes the area it was built on.
    FreeRun();
    pnlBase->show();
    NewParameterArea();
    btnPrior->setEnabled(false);
    btnRun->setEnabled(false);
    btnNext->setEnabled(true);
    // Back from results of a utility without parameters: the list row's state again.
    const int row = sg->currentRow();
    // Next was just enabled, which suits a utility with parameters; for the others SelectRow turns
    // Next off and Run on.
    if (row >= 0 && row < m_flags.size() && m_flags[row] != u't')
        SelectRow(row);
}

void TfmToolKit::ShowResults()
{
    QFile file(IniFile::resolveFileName(KorvexIniFolder(), DataPacket::ResultFileName));
    if (!file.open(QIODevice::ReadOnly))
        return;
    bool latin1 = false, bom = false;
    const QString text = IniFile::decode(file.readAll(), &latin1, &bom);
    Results->setPlainText(text);
    if (text.trimmed().isEmpty())
        return;
    // The results take the parameter area; from the list, Prior leads back to it.
    if (!sbx->isVisible()) {
        pnlBase->hide();
        sbx->setGeometry(pnlBase->geometry());
        sbx->show();
        btnPrior->setEnabled(true);
    }
    Results->setGeometry(QRect(QPoint(0, 0), sbx->viewport()->size()));
    // Lifted above the parameter controls, which share the same area.
    Results->raise();
    Results->show();
}

// ---------------------------------------------------------------------------------------------------------------
// The maintenance functions

void TfmToolKit::AddHostFunctions()
{
    TRunUtil::TUtilEVAL &e = m_runner->Evaluator();
    e.OnFixTree = [this](const QString &transId) { FixTree(transId); };
    e.OnPostMdMap = [this](const QString &transId) { PostMdMap(transId); };
    e.OnRepost = [this](const QString &transId, const QString &condition) { Repost(transId, condition); };
    e.OnRegenerate = [this](const QString &transId) { Regenerate(transId); };
    e.OnPostGenMap = [this](const QString &transId, const QString &ids, const QString &condition) {
        PostGenMap(transId, ids, condition);
    };
}

void TfmToolKit::SelectType(const QString &transId, bool lowerCased)
{
    TQuery q(nullptr, m_databaseName);
    q.SetSQL(lowerCased ? QStringLiteral("select transid, tablename from transdefmaster where LCase(transid) = :t")
                        : QStringLiteral("select transid, tablename from transdefmaster where transid = :t"));
    q.ParamByName(QStringLiteral("t")).SetAsString(lowerCased ? transId.trimmed().toLower() : transId.trimmed());
    q.Open();
    if (q.Eof())
        throw EDatabaseError(QStringLiteral("Document type ") + transId + QStringLiteral(" is not defined"));
    // The stored spelling replaces the caller's, and the later steps work with this one.
    m_transId = q.FieldByName(QStringLiteral("transid")).AsString();
    // The field can list several tables; the first is the main one, and its key is the name plus
    // ID: "Orders,OrderLines" gives ORDERS and ORDERSID.
    m_mainTable = q.FieldByName(QStringLiteral("tablename")).AsString().section(u',', 0, 0).trimmed().toUpper();
    m_keyColumn = m_mainTable + QStringLiteral("ID");
}

void TfmToolKit::OpenResults()
{
    DataPacket::RecreateWorkingFile(m_results, DataPacket::ResultFileName);
}

void TfmToolKit::WriteResult(const QStringList &lines)
{
    if (!m_results.isOpen())
        return;
    for (const QString &line : lines)
        m_results.write((line + DataPacket::LineEnd).toUtf8());
    // Flushed per failure, so the entries so far can be read while a long run goes on and do not
    // wait in the buffer if it breaks off.
    m_results.flush();
}

void TfmToolKit::CloseResults()
{
    m_results.close();
}

void TfmToolKit::RepostSelected(const QString &condition, Work work)
{
    // The table name comes from design data and cannot be bound, so it must be a valid name of an
    // existing table before it enters the SQL.
    if (!SqlDialect::IsValidIdent(m_mainTable) || !SchemaCatalogue::TableExists(m_databaseName, m_mainTable))
        throw EDatabaseError(QStringLiteral("Unknown table ") + m_mainTable);
    // The condition is the script author's SQL; it is kept in brackets so that it cannot widen the type's rows.
    const QString table = SqlDialect::quoteIdent(m_mainTable);
    const QString key = SqlDialect::quoteIdent(m_keyColumn);
    // A table without a transid column is not limited by type. With one, type SO and condition qty
    // > 5 give: where transid = :t and (qty > 5), with SO bound.
    const bool typed = SchemaCatalogue::ColumnExists(m_databaseName, m_mainTable, QStringLiteral("transid"));
    QString sql = QStringLiteral("select ") + key + QStringLiteral(" from ") + table;
    if (typed)
        sql += QStringLiteral(" where transid = :t");
    if (!condition.trimmed().isEmpty())
        sql += (typed ? QStringLiteral(" and (") : QStringLiteral(" where (")) + condition + u')';
    // All ids are read and the query is gone before the first document is written, so the saves
    // cannot change the rows being walked.
    QList<double> ids;
    {
        TQuery q(nullptr, m_databaseName);
        q.SetSQL(sql);
        if (typed)
            q.ParamByName(QStringLiteral("t")).SetAsString(m_transId);
        q.Open();
        for (; !q.Eof(); q.Next())
            ids << q.Fields(0).AsFloat();
    }
    m_runner->SetDocumentType(m_transId, m_linkMapIds);
    int count = int(ids.size());
    // Each document has its own transaction: a failed one is logged and counted, the loop goes on,
    // and documents already committed stay.
    for (double id : std::as_const(ids)) {
        ShowStatus(QStringLiteral("Posting ") + QString::number(count--));
        const QString text = work == Work::Resave ? m_runner->ResaveDocument(id) : m_runner->RepostDocument(id);
        if (text.isEmpty())
            continue;
        WriteResult({QStringLiteral("Error posting transaction"), m_runner->LastHeaderValues,
                     QStringLiteral("Error - ") + text});
        ++m_failures;
    }
}

void TfmToolKit::FixTree(const QString &transId)
{
    SelectType(transId);
    TTreeRepair repair(m_databaseName);
    repair.OnStatus = [this](const QString &text) { ShowStatus(text); };
    repair.Run(m_transId);
}

void TfmToolKit::PostMdMap(const QString &transId)
{
    SelectType(transId);
    TReUpdateObj update(m_databaseName, m_module, QStringLiteral("access"));
    update.OnStatus = [this](const QString &text) { ShowStatus(text); };
    update.ReUpdate(m_transId);
}

void TfmToolKit::Repost(const QString &transId, const QString &condition)
{
    SelectType(transId);
    OpenResults();
    // No link map list at all, which SetDocumentType tells apart from an empty list; a list left
    // behind by a function that raised is dropped too.
    m_linkMapIds.reset();
    RepostSelected(condition, Work::Resave);
    CloseResults();
    ShowStatus(m_failures > 0 ? FailureText(m_failures) : QStringLiteral("Completed."));
    ShowResults();
}

void TfmToolKit::Regenerate(const QString &targetTransId)
{
    // Serves to refuse an undefined target; the loop below overwrites the selected type with each
    // source type.
    SelectType(targetTransId);
    QList<QPair<QString, QString>> maps; // source transid, link map id
    {
        TQuery q(nullptr, m_databaseName);
        q.SetSQL(QStringLiteral("select * from linkentrydoc where LCase(targettransid) = :tid and selected = 'T'"));
        q.ParamByName(QStringLiteral("tid")).SetAsString(targetTransId.trimmed().toLower());
        q.Open();
        for (; !q.Eof(); q.Next())
            maps << qMakePair(q.FieldByName(QStringLiteral("sourcetransid")).AsString(),
                              q.FieldByName(QStringLiteral("linkentrydocid")).AsString());
    }
    OpenResults();
    for (qsizetype i = 0; i < maps.size();) {
        // One run of consecutive rows of the same source type.
        const QString source = maps[i].first;
        // Grouping looks at neighbours alone: sources A, A, B, A with maps 1, 2, 3, 4 make three
        // passes, A with 1 and 2, B with 3, then A with 4.
        QStringList ids;
        for (; i < maps.size() && maps[i].first.compare(source, Qt::CaseInsensitive) == 0; ++i)
            ids << maps[i].second;
        SelectType(source, true);
        m_linkMapIds = ids;
        RepostSelected(QString(), Work::Repost);
    }
    CloseResults();
    m_linkMapIds.reset();
}

void TfmToolKit::PostGenMap(const QString &transId, const QString &linkMapIds, const QString &condition)
{
    SelectType(transId);
    QStringList ids;
    // Blank parts are dropped: "12, ,15," gives 12 and 15. With nothing left the function ends
    // before the result file is recreated.
    for (const QString &id : linkMapIds.split(u','))
        if (!id.trimmed().isEmpty())
            ids << id.trimmed();
    if (ids.isEmpty())
        return;
    m_linkMapIds = ids;
    OpenResults();
    RepostSelected(condition, Work::Repost);
    CloseResults();
    m_linkMapIds.reset();
}

// ---------------------------------------------------------------------------------------------------------------

void ShowToolKit()
{
    TfmToolKit window;
    CentreOnScreen(&window);
    window.exec();
}

void RunUtility(const QString &utility)
{
    TfmToolKit window(nullptr, utility);
    CentreOnScreen(&window);
    window.exec();
}

void RegisterToolKitHandlers()
{
    // ShowToolKit ignores the handler's argument; RunUtility takes it as the UtilDesc of the
    // utility to open.
    RegisterOptionHandler(QStringLiteral("ShowToolKit"), [](const QString &) { ShowToolKit(); });
    RegisterOptionHandler(QStringLiteral("RunUtility"), [](const QString &utility) { RunUtility(utility); });
}
