/*
 * Runs a query and pours its rows into a rich-text template, once for each form, to preview or
 * print them. Prepare loads the format, its query, columns and sections, and must succeed before
 * the buttons are used, since they need the filler and result window it makes. FillForms then
 * walks the grid, gathers the rows of a form as fields, adds section rows for the first of them
 * and has PrintForm execute the template. The named queries of the data module are shared state,
 * and the format's row stays open while the dialog is in use.
 */
#include "print/ui/uPQProvidePrintDoc.h"

#include "foundation/TKorvexQueryDM.h"
#include "foundation/UPDM.h"
#include "foundation/uGeneralFunctions.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/TQuery.h"
#include "platform/ui/Guard.h"
#include "platform/ui/ProgramPrinter.h"
#include "print/UDocObject.h"
#include "print/UDosPrintDoc.h"
#include "print/UPrintReport.h"
#include "print/DocTablePageSetup.h"
#include "query/ResultGrid.h"
#include "query/uKorvexQuery.h"
#include "query/ui/ResultGridModel.h"
#include "query/ui/uKorvexQueryMain.h"
#include "query/ui/uQueryParamsWindow.h"
#include "query/ui/uTPrinterSettingsWindow.h"

#include <QApplication>
#include <algorithm>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

// The result window of the IView, never shown: it runs the IView through its parameter form into its grid.
class TFrmPQProvidePrintDoc::QueryWindow : public TfrmKorvexQuery
{
public:
    using TfrmKorvexQuery::TfrmKorvexQuery;
    using TfrmKorvexQuery::open;
};

namespace {

QString DatabaseName()
{
    TPDM *pdm = TPDM::Instance();
    return pdm ? pdm->DatabaseName : QStringLiteral("KorvexPDM");
}

// "t" and " T " are true; "true", "Y" and empty text are not.
bool IsTrue(const QString &text)
{
    return text.trimmed().compare(QLatin1String("t"), Qt::CaseInsensitive) == 0;
}

// The day Delphi counts dates from: a section's date parameter when the cell holds no date.
const QDateTime NoDate(QDate(1899, 12, 30), QTime(0, 0));

} // namespace

TFrmPQProvidePrintDoc::TFrmPQProvidePrintDoc(TKorvexQueryDM *dataModule, QWidget *parent)
    : QDialog(parent), m_dm(dataModule)
{
    setObjectName(QStringLiteral("FrmPQProvidePrintDoc"));
    setWindowTitle(QStringLiteral("Form Report"));
    resize(420, 240);

    auto *status = new QGroupBox(QStringLiteral("Status"), this);
    status->setObjectName(QStringLiteral("GroupBox1"));
    Pbar = new QProgressBar(status);
    Pbar->setObjectName(QStringLiteral("Pbar"));
    Pbar->setRange(0, 100);
    Pbar->setValue(0);
    SGFormReport = new QTableView(status);
    SGFormReport->setObjectName(QStringLiteral("SGFormReport"));
    SGFormReport->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto *statusLayout = new QVBoxLayout(status);
    statusLayout->addWidget(Pbar);
    statusLayout->addWidget(SGFormReport);

    auto button = [this](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        // Without this, Enter in the dialog would press one of the buttons and could start a
        // print.
        b->setAutoDefault(false);
        return b;
    };
    QPushButton *preview = button("btnPreview", QStringLiteral("Preview"));
    QPushButton *print = button("BtnPrint", QStringLiteral("Print"));
    QPushButton *close = button("btnclose", QStringLiteral("Close"));
    QPushButton *settings = button("btnPrintSettings", QStringLiteral("Print Settings"));
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {preview, print, close, settings})
        buttons->addWidget(b);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(status);
    layout->addLayout(buttons);

    // The handlers that use the database or the printer run inside Guarded. Close goes straight to
    // QDialog, which leads to closeEvent and so to CloseQueries.
    connect(preview, &QPushButton::clicked, this, Guarded([this] { btnPreviewClick(); }));
    connect(print, &QPushButton::clicked, this, Guarded([this] { BtnPrintClick(); }));
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    connect(settings, &QPushButton::clicked, this, Guarded([this] { btnPrintSettingsClick(); }));
}

TFrmPQProvidePrintDoc::~TFrmPQProvidePrintDoc()
{
    // Needed besides closeEvent, because a dialog that was never shown gets no close event. The
    // data module must therefore outlive this window.
    CloseQueries();
}

void TFrmPQProvidePrintDoc::closeEvent(QCloseEvent *event)
{
    CloseQueries();
    QDialog::closeEvent(event);
}

void TFrmPQProvidePrintDoc::CloseQueries()
{
    if (!m_dm)
        return;
    // A name the data module does not know is passed over, so this also works after a Prepare that
    // stopped early.
    for (const char *name : {"QueryMaster", "FRQuerycols", "FormReport", "Inputsql", "FormReportDocColDef", "DummyQuery"})
        if (TQuery *q = m_dm->FindQuery(QString::fromLatin1(name)))
            q->Close();
}

TQuery &TFrmPQProvidePrintDoc::WorkQuery(const QString &name)
{
    return *m_dm->Query(name);
}

// Reads a column of the current format row. A closed query gives empty text, which TextFormat and
// IsTrue take as not set.
QString TFrmPQProvidePrintDoc::Format(const char *column)
{
    TQuery &q = WorkQuery(QStringLiteral("FormReport"));
    return q.Active() ? DocTableText(q, column) : QString();
}

// Anything but blanks in this column makes the format a text one; what it holds is not used here.
bool TFrmPQProvidePrintDoc::TextFormat()
{
    return !Format("PrintDocFormattext").trimmed().isEmpty();
}

// Returns false when the result window does not open its query, and throws when the format or its
// IView is missing. In both cases there is no filler yet, so the dialog must not be run.
bool TFrmPQProvidePrintDoc::Prepare()
{
    if (!m_dm)
        throw Exception(QStringLiteral("DM not assigned"));
    TQuery &format = WorkQuery(QStringLiteral("FormReport"));
    try {
        format.SetSQL(QStringLiteral("select  *from DOCTABLE where LCase(trim(formreportname))=:ReportName"));
        // Both sides are trimmed and in lower case, so " Daily Sales " finds a row named "DAILY
        // SALES".
        format.ParamByName(QStringLiteral("ReportName")).SetAsString(ReportName.trimmed().toLower());
        format.Open();
    } catch (const std::exception &) {
        throw Exception(QStringLiteral("Unable do Open: FormReport Table"));
    }
    if (format.IsEmpty())
        throw Exception(QStringLiteral("Unable to find report :") + ReportName);

    const QString queryId = Format("querymasterid");
    TQuery &master = WorkQuery(QStringLiteral("QueryMaster"));
    master.SetSQL(QStringLiteral("select *From QUERYMASTER where querymasterid=:qmasterid"));
    master.ParamByName(QStringLiteral("qmasterid")).SetAsFloat(format.FieldByName(QStringLiteral("querymasterid")).AsFloat());
    master.Open();
    if (master.IsEmpty())
        throw Exception(QStringLiteral("Query Not found:") + queryId.toLower());
    const QString queryName = master.FieldByName(QStringLiteral("Queryname")).AsString();

    TQuery &cols = WorkQuery(QStringLiteral("FRQuerycols"));
    cols.SetSQL(QStringLiteral("Select *From QUERYCOLS where QueryMasterid=:QmastId order by columnno"));
    cols.ParamByName(QStringLiteral("QmastId")).SetAsFloat(master.FieldByName(QStringLiteral("QUERYMASTERID")).AsFloat());
    cols.Open();
    // The sections of this format of this IView: one name may serve several IViews.
    TQuery &sections = WorkQuery(QStringLiteral("Inputsql"));
    sections.SetSQL(QStringLiteral("select *from INPUTSQL where trim(LCase(fieldname))=:docname and QUERYMASTERID=:qmasterid"));
    sections.ParamByName(QStringLiteral("docname")).SetAsString(Format("docname").trimmed().toLower());
    sections.ParamByName(QStringLiteral("qmasterid")).SetAsFloat(master.FieldByName(QStringLiteral("QUERYMASTERID")).AsFloat());
    sections.Open();

    m_columns.clear();
    int position = 0;
    for (cols.First(); !cols.Eof(); cols.Next()) {
        QueryColsRec c;
        c.name = cols.FieldByName(QStringLiteral("ColumnName")).AsString().trimmed();
        c.dataType = cols.FieldByName(QStringLiteral("DataType")).AsString().trimmed();
        const int width = int(cols.FieldByName(QStringLiteral("Width")).AsInteger());
        // A stored width of 80 gives 10 and 100 gives 12, as the division drops the rest; zero or
        // less gives 8.
        c.width = width > 0 ? width / 8 : 8;
        c.decimals = int(cols.FieldByName(QStringLiteral("Decimals")).AsInteger());
        // Counted from 0 in columnno order. The grid holds the same column one place further
        // right, so each read of a cell by position adds 1.
        c.position = position++;
        m_columns.push_back(c);
    }

    // A child of this dialog, so it is deleted with it. It has to stay alive after Prepare because
    // the grid, the evaluator and the model of the table all depend on its engine.
    m_query = new QueryWindow(this);
    m_query->ParamsForm().AskForParameters = true;
    if (!m_query->open(queryName))
        return false;
    auto *model = new ResultGridModel(m_query->Engine(), SGFormReport);
    SGFormReport->setModel(model);
    model->Reload();

    m_doc = std::make_unique<Tprintdocument>();
    m_doc->DatabaseName = m_dm->DatabaseName();
    m_doc->DataModule = m_dm;
    m_doc->SetDocTableId(format.FieldByName(QStringLiteral("doctableid")).AsFloat());
    return true;
}

// With a null engine only the settings are read, which is all the settings button needs. With an
// engine the margins go to it and the rest to the printer. The row is read anew each time, so
// stored changes count from the next run.
void TFrmPQProvidePrintDoc::LoadPrinterSettings(TPrintReport *engine)
{
    if (!m_settings)
        m_settings = std::make_unique<TPrinterSettings>();
    *m_settings = ReadDocTablePageSetup(WorkQuery(QStringLiteral("FormReport")));
    if (!engine)
        return;
    engine->SetLeftMargin(float(m_settings->LeftMargin));
    engine->SetRightMargin(float(m_settings->RightMargin));
    engine->SetTopMargin(float(m_settings->TopMargin));
    engine->SetBottomMargin(float(m_settings->BottomMargin));
    ApplyToPrinter(*m_settings, ProgramPrinter(), false);
}

void TFrmPQProvidePrintDoc::btnPreviewClick()
{
    if (TextFormat()) {
        Dialogs::instance().ShowMessage(QStringLiteral("Preview option not available for text format."));
        return;
    }
    TPrintReport engine(&ProgramPrinter());
    engine.BeginReport(true);
    m_doc->Mode = QStringLiteral("R");
    LoadPrinterSettings(&engine);
    // Sets the bar back when the method ends, also when filling throws; after a good run that is
    // once the preview has returned.
    struct Reset
    {
        QProgressBar *bar;
        ~Reset() { bar->setValue(0); }
    } reset{Pbar};
    FillForms(engine);
    engine.Preview();
}

void TFrmPQProvidePrintDoc::BtnPrintClick()
{
    const bool text = TextFormat();
    std::unique_ptr<TPrintReport> engine;
    if (text)
        engine = std::make_unique<TDosPrintDoc>();
    else
        engine = std::make_unique<TPrintReport>(&ProgramPrinter());
    engine->BeginReport(false);
    // The mode has to fit the engine made above: "D" for the text engine, "R" for the graphic one.
    m_doc->Mode = text ? QStringLiteral("D") : QStringLiteral("R");
    LoadPrinterSettings(engine.get());
    // Asked after the settings are on the printer, so that the user's changes in the dialog come
    // last. Cancel leaves before anything is filled and keeps the window open.
    if (m_settings->ShowPrinterDialog) {
        QPrintDialog dialog(&ProgramPrinter(), this);
        dialog.setObjectName(QStringLiteral("PrintDialog1"));
        if (dialog.exec() != QDialog::Accepted)
            return;
    }
    struct Reset
    {
        QProgressBar *bar;
        ~Reset() { bar->setValue(0); }
    } reset{Pbar};
    FillForms(*engine);
    // Started only after the forms are filled, so an error in the template or a section leaves no
    // job begun.
    if (!text)
        BeginProgramPrinterJob();
    engine->Print();
    // Closing also closes the work queries, so nothing may read the format after this.
    close();
}

void TFrmPQProvidePrintDoc::btnPrintSettingsClick()
{
    LoadPrinterSettings(nullptr);
    if (!ShowSettings(*m_settings))
        return;
    TQuery &format = WorkQuery(QStringLiteral("FormReport"));
    const double id = format.FieldByName(QStringLiteral("doctableid")).AsFloat();
    WriteDocTablePageSetup(WorkQuery(QStringLiteral("QryUpdateDocTable")), *m_settings, id);
    // The open query still holds the values from before the update. Opening it again, with its
    // parameter still set, fetches the stored ones for the next LoadPrinterSettings.
    format.Close();
    format.Open();
}

void TFrmPQProvidePrintDoc::FillForms(TPrintReport &engine)
{
    // The position of the column whose change of value starts a new form. It stays -1 when no
    // column is named or the name is not in the query, and each value row is then a form of its
    // own.
    int group = -1;
    const QString groupColumn = Format("PGColumn").trimmed().toLower();
    if (!groupColumn.isEmpty())
        for (const QueryColsRec &c : m_columns)
            if (c.name.toLower() == groupColumn)
                group = c.position;

    // The template is always the rich-text column; a text format is filled from it in text mode.
    m_template = Format("PrintDocFormat");
    if (m_template.trimmed().isEmpty())
        throw Exception(QStringLiteral("Unable to find/load format."));
    m_doc->Engine = &engine;
    // The engine belongs to the button handler and the filler to the dialog, so the pointer is
    // cleared on each way out, exceptions included.
    struct Detach
    {
        Tprintdocument &doc;
        ~Detach() { doc.Engine = nullptr; }
    } detach{*m_doc};
    engine.SuppressNewPage =
        m_query->Engine().Evaluator().GetVariable(QStringLiteral("suppressnewpage")).trimmed().toLower() == u"t";

    const ResultGrid &grid = *m_query->Engine().Grid();
    const int first = grid.FixedRows();
    const int rows = grid.RowCount() - first;
    // A form's rows are counted from its first value row: heading, subtotal and total rows of a grouped IView
    // belong to no form.
    QString groupValue;
    int n = 0;
    bool pending = false;
    m_doc->ClearFields();
    for (int r = first; r < grid.RowCount(); ++r) {
        // Four rows give 24, 49, 74 and 99; 100 is left for the end. With more than 100 rows the
        // first share is 0, and the lower limit keeps the value from becoming -1.
        Pbar->setValue(std::max((r - first + 1) * 100 / rows - 1, 0));
        if (!grid.Tag(r).toLower().contains(QLatin1String("[v]")))
            continue;
        // A form is complete only when the next one begins. Group values A, A, B print the two A
        // rows when B is reached. Each row is compared with the current group only, so A, B, A
        // makes three forms and the query should sort by this column.
        if (pending && (group < 0 || grid.Cell(group + 1, r) != groupValue)) {
            PrintForm();
            pending = false;
        }
        if (!pending) {
            if (group >= 0)
                groupValue = grid.Cell(group + 1, r);
            n = 0;
        }
        ++n;
        // Grid column 0 and the last grid column carry no field. The second limit keeps the index
        // inside m_columns when the grid has more columns: with 9 grid columns and 5 entries, c
        // runs from 1 to 5.
        for (int c = 1; c <= grid.ColCount() - 2 && c <= int(m_columns.size()); ++c) {
            const QueryColsRec &col = m_columns[size_t(c - 1)];
            m_doc->AddField(1, col.name, false, n, grid.Cell(c, r), col.decimals, col.width, col.dataType);
        }
        pending = true;
        // The sections take their parameters from the first row of a form; run for each row, they
        // would add their fields again.
        if (n == 1)
            FeedSections(r);
    }
    // No row follows the last form to set it off, so it is printed here. A result without value
    // rows prints nothing.
    if (pending)
        PrintForm();
    Pbar->setValue(100);
}

void TFrmPQProvidePrintDoc::PrintForm()
{
    Tprintdocument &doc = *m_doc;
    // Set again from the kept copy, so that nothing Execute did to the box for the form before
    // carries over.
    doc.TemplateBox = m_template;
    doc.AutoSize = IsTrue(Format("AutoSize"));
    doc.AutoGrow = IsTrue(Format("AutoGrow"));
    // Added for each form because the clearing below drops these fields together with the form's
    // own.
    if (TPDM *pdm = TPDM::Instance())
        pdm->RegisterSessionPrintFields(doc);
    doc.Execute();
    // Without this a form of two rows after one of five would still hold rows three to five.
    doc.ClearFields();
}

void TFrmPQProvidePrintDoc::FeedSections(int row)
{
    const ResultGrid &grid = *m_query->Engine().Grid();
    TQuery &sections = WorkQuery(QStringLiteral("Inputsql"));
    for (sections.First(); !sections.Eof(); sections.Next()) {
        const QString sql = sections.FieldByName(QStringLiteral("SQLTEXT")).AsString();
        // The list of sections, the section's own SQL and its column definitions use three
        // different queries, so opening the inner ones does not disturb the loop over the list.
        // This one is used again for each section.
        TQuery &section = WorkQuery(QStringLiteral("DummyQuery"));
        try {
            section.SetSQL(sql);
            // Each parameter takes the cell of the column of its name, bound by the column's type letter; a name
            // that is no column reads column 0 with the letter of the parameter before it.
            QChar letter = u'C';
            for (const QString &name : section.ParamNames()) {
                int position = -1;
                for (const QueryColsRec &c : m_columns)
                    if (c.name.compare(name, Qt::CaseInsensitive) == 0) {
                        position = c.position;
                        // Only the first letter counts, in either case: "d" and "Date" both bind
                        // as dates. Any letter other than D binds the cell as text, untrimmed.
                        letter = c.dataType.isEmpty() ? u'C' : c.dataType.at(0).toUpper();
                        break;
                    }
                const QString cell = grid.Cell(position + 1, row);
                TParam &param = section.ParamByName(name);
                if (letter == u'D') {
                    QDate date;
                    // Text that is no date is not an error here: the date stays invalid and NoDate
                    // is bound below, so the section still runs.
                    try {
                        date = TextToDate(cell.trimmed());
                    } catch (const std::exception &) {
                        date = QDate();
                    }
                    param.SetAsDateTime(date.isValid() ? QDateTime(date, QTime(0, 0)) : NoDate);
                } else {
                    param.SetAsString(cell);
                }
            }
            section.Open();
        } catch (const std::exception &) {
            // The SQL text goes into the message because a format may have several sections, and
            // the original error does not tell which one failed.
            throw Exception(QStringLiteral("Inputsql : Invalid Sql: ") + sql);
        }
        FeedSectionRows(section, sections.FieldByName(QStringLiteral("InputSqlId")).AsFloat());
    }
}

// The definitions are opened once and gone through again for each row of the section. A section
// without rows adds no fields, and its column names are then not checked.
void TFrmPQProvidePrintDoc::FeedSectionRows(TQuery &section, double inputSqlId)
{
    TQuery &columns = WorkQuery(QStringLiteral("FormReportDocColDef"));
    columns.SetSQL(QStringLiteral("select *from DOCCOLDEF where inputsqlid=:inputsqlid"));
    columns.ParamByName(QStringLiteral("inputsqlid")).SetAsFloat(inputSqlId);
    columns.Open();
    int a = 0;
    for (section.First(); !section.Eof(); section.Next()) {
        // Rows are numbered from 1 in each section, independent of the row number of the form in
        // the grid.
        ++a;
        for (columns.First(); !columns.Eof(); columns.Next()) {
            const QString name = columns.FieldByName(QStringLiteral("Columnname")).AsString().trimmed();
            // Checked before the value is read, so that a definition that does not match the
            // section's SQL stops the report with the name of the column.
            if (!section.HasField(name))
                throw Exception(QStringLiteral("Invalid column name in DOCCOLDEF:") + name);
            m_doc->AddField(1, name, false, a, section.FieldByName(name).AsString(),
                            int(columns.FieldByName(QStringLiteral("deciml")).AsInteger()),
                            int(columns.FieldByName(QStringLiteral("width")).AsInteger()),
                            columns.FieldByName(QStringLiteral("datatype")).AsString());
        }
    }
}

void ShowFormReport(const QString &option)
{
    // Declared before the window and so destroyed after it, as the window's destructor still
    // closes queries through it. Being local, it gives each report its own set of work queries.
    TKorvexQueryDM dataModule(DatabaseName());
    TFrmPQProvidePrintDoc window(&dataModule, QApplication::activeWindow());
    window.ReportName = option;
    if (!window.Prepare())
        return;
    window.exec();
}
