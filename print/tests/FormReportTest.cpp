// Form reports: a print format of DOCTABLE printed once per value row, or per run of rows sharing the group
// column's value, of an IView made by the test, with the format's INPUTSQL sections fed per form; printed to PDF
// through the program's printer, the text formats through the recording spool.
#include "foundation/CurrentValues.h"
#include "foundation/TKorvexQueryDM.h"
#include "foundation/uDispatch.h"
#include "platform/Exception.h"
#include "platform/RecordingPrintSpool.h"
#include "platform/ui/ProgramPrinter.h"
#include "print/UPrintReport.h"
#include "print/ui/RegisterPrintWindows.h"
#include "print/ui/uPQProvidePrintDoc.h"
#include "query/tests/ResultWindowFixture.h"
#include "testing/PrintGolden.h"

#include <QLabel>
#include <QLocale>
#include <QPrinter>
#include <QPrintDialog>
#include <QTemporaryDir>

namespace {

// Rows of the IView: the party, the item and the quantity, in id order.
struct Sale
{
    // Sort key of the result as well as primary key: the IViews of these tests select order by
    // SALEID, so ids decide which rows are neighbours and must differ within one Rows call.
    int id;
    const char *party, *item;
    int qty;
};

// Fixture on a temporary folder. A test fills SALE with Rows, saves an IView, adds a Format and
// perhaps Sections on its id, then opens the window with Run and reads back the PDFs, the spool or
// the message boxes.
class FormReportTest : public ResultWindowTest
{
protected:
    void SetUp() override
    {
        ResultWindowTest::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        // Taken before the change below, because TearDown puts these values back for the tests
        // that follow in the same process.
        m_saved = Current();
        CurrentValues values = Current();
        values.ProgramPath = m_dir.path() + QLatin1Char('/');
        SetCurrent(values);
        // Numbers are read and written with the point as decimal sign whatever the machine's
        // locale; the margin test types and compares 1.25.
        QLocale::setDefault(QLocale::c());
        m_spool.installAsService();
        QDir(m_dir.path()).mkpath(QStringLiteral("jobs"));
        // Graphic prints arrive in this folder as PDF files, which Jobs() lists; text prints go to
        // the spool installed above.
        SetProgramPrinterPdfFolder(m_dir.filePath(QStringLiteral("jobs")));
        // Cleared first, so that the handlers registered next do not meet those left by another
        // test.
        ClearOptionHandlers();
        RegisterPrintWindows();
        fx.Exec(QStringLiteral("CREATE TABLE SALE (SALEID Double PRIMARY KEY, PARTY Text(20), ITEM Text(20), QTY Double)"));
        fx.Exec(QStringLiteral("CREATE TABLE PARTY (NAME Text(20), CITY Text(20))"));
        // One city per party, so a section that selects by NAME gets a single row for each form.
        fx.Exec(QStringLiteral("INSERT INTO PARTY VALUES ('Asha', 'Pune'), ('Ravi', 'Agra')"));
    }
    // Undoes the settings that live in the process and not in the fixture: option handlers,
    // preview presenter, printer set-up, current values and locale. The base class goes last, the
    // reverse of SetUp.
    void TearDown() override
    {
        ClearOptionHandlers();
        TPrintReport::SetPreviewPresenter(nullptr);
        SetProgramPrinterPdfFolder(QString());
        // The program's printer outlives the test: its set-up goes back to the plain one.
        ProgramPrinter().setPageOrientation(QPageLayout::Portrait);
        ProgramPrinter().setCopyCount(1);
        SetCurrent(m_saved);
        QLocale::setDefault(QLocale::system());
        ResultWindowTest::TearDown();
    }

    void Rows(std::initializer_list<Sale> sales)
    {
        // Each call replaces the whole table, so ids can be used again without breaking the
        // primary key.
        fx.Exec(QStringLiteral("DELETE FROM SALE"));
        for (const Sale &s : sales)
            fx.Exec(QStringLiteral("INSERT INTO SALE VALUES (:i, :p, :t, :q)"),
                    {{"i", s.id}, {"p", QString::fromLatin1(s.party)}, {"t", QString::fromLatin1(s.item)}, {"q", s.qty}});
    }
    // The IView "party sales" over the rows, with a subtotal row after each run of one item when asked. Answers
    // its QUERYMASTERID.
    qint64 Sales(const QString &script = {}, bool itemTotals = false, const QString &name = QStringLiteral("party sales"))
    {
        // The name must be new within the test: the id is looked up by name at the end and the
        // first match wins.
        IViewFixture::IView &v = fx.NewIView(name);
        v.Report.ExpressionSet = script;
        TSQL &sql = v.AddSql(QStringLiteral("Sales"), QStringLiteral("select party, item, qty from SALE order by SALEID"));
        v.AddColumn(QStringLiteral("party"), QStringLiteral("Character"), &sql, 80);
        v.AddColumn(QStringLiteral("item"), QStringLiteral("Character"), &sql, 80);
        TReportCol &qty = v.AddColumn(QStringLiteral("qty"), QStringLiteral("Numeric"), &sql, 40);
        // The block breaks on item, so a subtotal follows each run of it. Bolt, Nut, Pin are three
        // runs of one row, and every value row then has a subtotal row behind it.
        if (itemTotals) {
            qty.DisplayTotal = QStringLiteral("True");
            v.AddBlock(QStringLiteral("item"), QString(), QStringLiteral("Item total"));
        }
        // Saved before the query below, which reads the id from the stored QUERYMASTER row.
        fx.Save(v);
        return fx.Rows(QStringLiteral("SELECT QUERYMASTERID FROM QUERYMASTER WHERE QUERYNAME = :n"), {{"n", name}}).value(0).toLongLong();
    }

    // The format "Party Form" of the form report "Party Forms"; textMode fills PrintDocFormatText.
    void Format(qint64 queryId, const QString &layout, const QString &groupColumn = {}, bool textMode = false,
                const QString &extra = {})
    {
        // The id is always 70, so a test that makes a second format empties DOCTABLE first.
        // ShowPrinterDialog is 'F', which lets a print run without a question. In text mode the
        // layout goes into both format columns.
        fx.Exec(QStringLiteral("INSERT INTO DOCTABLE (DocTableid, DocType, DocName, formreportname, querymasterid, PGColumn, "
                               "PrintDocFormat, PrintDocFormatText, ShowPrinterDialog, NoOfCopies, PaperSize, PaperOrientation) "
                               "VALUES (70, '', 'Party Form', 'Party Forms', :q, :g, :l, :t, 'F', 1, 'A4', 'Portrait')"),
                {{"q", queryId}, {"g", groupColumn}, {"l", layout}, {"t", textMode ? layout : QString()}});
        // extra is the text of a SET clause and is put into the statement as it stands, for
        // example ShowPrinterDialog = 'T'.
        if (!extra.isEmpty())
            fx.Exec(QStringLiteral("UPDATE DOCTABLE SET ") + extra + QStringLiteral(" WHERE DocTableid = 70"));
    }

    // A section of the format: its SQL and the result columns it gives the forms.
    void Section(qint64 queryId, int id, const QString &sql, const QStringList &columns, const QString &fieldName = QStringLiteral("Party Form"))
    {
        // A section belongs to a format through two values together: FieldName, which equals the
        // format's DocName, and the IView's id. The default field name matches the one Format
        // writes.
        fx.Exec(QStringLiteral("INSERT INTO INPUTSQL (InputSqlId, TransId, FieldName, SqlText, QUERYMASTERID) VALUES (:i, '', :f, :s, :q)"),
                {{"i", id}, {"f", fieldName}, {"s", sql}, {"q", queryId}});
        int n = 0;
        // Column ids derive from the section's: section 501 with two columns gets 5011 and 5012,
        // and 502 starts at 5021. Sections with neighbouring ids stay apart up to ten columns.
        for (const QString &c : columns)
            fx.Exec(QStringLiteral("INSERT INTO DOCCOLDEF (DocColDefid, INPUTSQLID, COLUMNNAME, DataType, Width, Deciml) "
                                   "VALUES (:d, :i, :c, 'c', 12, 0)"),
                    {{"d", id * 10 + ++n}, {"i", id}, {"c", c}});
    }

    // Opens the option as the menu does and works the window with work; answers the failure's message, if any.
    QString Run(std::function<void(QDialog *)> work)
    {
        // Armed before the dispatch, because the window is modal: work runs while DispatchOption
        // is still waiting for it to close.
        if (work)
            WhenModal(QStringLiteral("FrmPQProvidePrintDoc"), std::move(work));
        try {
            DispatchOption(QStringLiteral("Reports\\Party Forms"), QStringLiteral("formreport"));
        } catch (const Exception &e) {
            return e.Message();
        }
        // Empty only means that no exception came out. An error shown in a message box also ends
        // here, so the tests check dialogs.texts() as well.
        return QString();
    }
    // Has the signature Run expects, so it can be passed as the work itself. It does not close the
    // window; the tests that cancel or preview do that with their own click.
    static void Print(QDialog *d) { Click(d, "BtnPrint"); }

    // Sorted by name as text, so job10.pdf would come before job2.pdf.
    QStringList Jobs() const
    {
        return QDir(m_dir.filePath(QStringLiteral("jobs"))).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name);
    }
    QString Job(const QString &name) const { return m_dir.filePath(QStringLiteral("jobs/") + name); }
    // The pages of the one printed job, their lines trimmed and without empty ones.
    QList<QStringList> Pages()
    {
        QList<QStringList> pages;
        // EXPECT and not ASSERT, since ASSERT returns without a value and cannot stand in a
        // function that returns one. The empty list returned below makes the caller's comparison
        // fail too.
        EXPECT_EQ(Jobs(), QStringList{QStringLiteral("job1.pdf")}) << Show(dialogs.texts());
        if (Jobs().isEmpty())
            return pages;
        // The extracted text separates pages with form feeds. One after the last page leaves a
        // blank piece, which is dropped: two pages each ended by a form feed split into three
        // pieces.
        QStringList all = PrintGolden::PdfText(Job(QStringLiteral("job1.pdf"))).split(QChar(0x0C));
        if (!all.isEmpty() && all.last().trimmed().isEmpty())
            all.removeLast();
        for (const QString &page : all) {
            QStringList lines;
            // Runs of spaces inside a line shrink to one, so the padding of the fields does not
            // count: "Bolt" and "2" set far apart compare as "Bolt 2". A page without text stays
            // in the list as an empty one.
            for (const QString &line : page.split(u'\n'))
                if (!line.trimmed().isEmpty())
                    lines << line.simplified();
            pages << lines;
        }
        return pages;
    }

    QTemporaryDir m_dir;
    CurrentValues m_saved;
    // Takes the jobs of the text printer. Nothing empties it within a test, so a test that prints
    // several times compares counts.
    RecordingPrintSpool m_spool;
};

// For tests that do not compare the printed text. They give {city} no section, except for the two
// failing ones, and the print must still raise no message.
const QString Form = QStringLiteral("Form of {party     } {city      }\n{TableStart}\n{item      } {qty  }\n\n\n\n{TableEnd}\n{NewPage}");

} // namespace

// The same four rows are printed under three group settings, and only the division into pages may
// differ.
TEST_F(FormReportTest, FormsPerValueRowOrPerRunOfEqualGroupValues)
{
    struct Case
    {
        const char *what, *group;
        QList<QStringList> pages;
    };
    // One page per row: Asha has three pages, although two of her rows are neighbours.
    const QList<QStringList> single{{"Form of Asha", "Bolt 2"}, {"Form of Asha", "Nut 3"}, {"Form of Ravi", "Bolt 4"},
                                    {"Form of Asha", "Pin 5"}};
    // The second case writes PARTY where the IView's column is party, so it also holds that the
    // column is found whatever its case.
    const Case cases[] = {
        {"without a group column every value row is a form", "", single},
        {"a group column joins consecutive rows only", "PARTY",
         {{"Form of Asha", "Bolt 2", "Nut 3"}, {"Form of Ravi", "Bolt 4"}, {"Form of Asha", "Pin 5"}}},
        {"a group column that names no column is no group", "nosuch", single},
    };
    // Row 4 has the party of rows 1 and 2 but comes after Ravi. Grouping by run gives three forms,
    // where grouping by value would give two.
    Rows({{1, "Asha", "Bolt", 2}, {2, "Asha", "Nut", 3}, {3, "Ravi", "Bolt", 4}, {4, "Asha", "Pin", 5}});
    const qint64 id = Sales();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fx.Exec(QStringLiteral("DELETE FROM DOCTABLE"));
        // Pages() accepts exactly one file, job1.pdf, so the PDF of the previous case is removed
        // and the folder is set anew before each print.
        for (const QString &f : Jobs())
            QFile::remove(Job(f));
        SetProgramPrinterPdfFolder(m_dir.filePath(QStringLiteral("jobs")));
        Format(id, QStringLiteral("Form of {party     }\n{TableStart}\n{item      } {qty  }\n\n\n\n{TableEnd}\n{NewPage}"),
               QString::fromLatin1(c.group));
        EXPECT_EQ(Run(Print), QString());
        EXPECT_EQ(Pages(), c.pages);
        EXPECT_TRUE(dialogs.texts().isEmpty()) << Show(dialogs.texts());
    }
}

TEST_F(FormReportTest, RowsCountFromTheFormsFirstRowAndSectionsTakeItsValues)
{
    Rows({{1, "Asha", "Bolt", 2}, {2, "Asha", "Nut", 3}, {3, "Ravi", "Pin", 4}});
    // With item totals on, a subtotal row lies between Asha's Bolt and Nut, inside her form, and
    // the line counting has to cope with it.
    const qint64 id = Sales({}, true);
    Format(id, QStringLiteral("Form of {party     } {city      } first {firstitem }\n{TableStart}\n[{item      } {qty  }]\n\n\n\n{TableEnd}\n{NewPage}"),
           QStringLiteral("party"));
    // The parameters :item and :party take their values from the form's first row. Asha's form
    // covers Bolt and Nut, so FIRSTITEM is Bolt.
    Section(id, 501, QStringLiteral("select CITY, :item as FIRSTITEM from PARTY where NAME = :party"), {"CITY", "FIRSTITEM"});
    // A section of the same name for another IView is not this format's.
    Section(id + 1, 502, QStringLiteral("select nothing from NOWHERE"), {"NOTHING"});
    EXPECT_EQ(Run(Print), QString());
    EXPECT_TRUE(dialogs.texts().isEmpty()) << Show(dialogs.texts());
    ASSERT_EQ(Jobs(), QStringList{QStringLiteral("job1.pdf")});
    EXPECT_TRUE(PrintGolden::PdfMatches(Job("job1.pdf"), PrintGolden::GoldenPath(KORVEX_TEST_SOURCE_DIR, "text/form-report.txt")));
    // Matching text says nothing about what is drawn, so a page is also rendered and must not be a
    // single flat colour.
    EXPECT_TRUE(PrintGolden::PngNotFlat(PrintGolden::PagePng(Job("job1.pdf"), 1, QStringLiteral("form-report"))));
}

// A grouped IView's result opens with a heading row and has a subtotal row after each group; neither belongs to a
// form, so the first form has its header values, its section and its lines from the table's top, as the second.
TEST_F(FormReportTest, OverAGroupedIViewTheFirstFormIsLikeTheSecond)
{
    Rows({{1, "Asha", "Bolt", 2}, {2, "Asha", "Nut", 3}, {3, "Ravi", "Pin", 4}, {4, "Ravi", "Cap", 6}});
    // Built here and not through Sales(), whose block has no heading and breaks on item; this one
    // needs a heading and a subtotal per party.
    IViewFixture::IView &v = fx.NewIView(QStringLiteral("grouped sales"));
    TSQL &sql = v.AddSql(QStringLiteral("Sales"), QStringLiteral("select party, item, qty from SALE order by SALEID"));
    v.AddColumn(QStringLiteral("party"), QStringLiteral("Character"), &sql, 80);
    v.AddColumn(QStringLiteral("item"), QStringLiteral("Character"), &sql, 80);
    v.AddColumn(QStringLiteral("qty"), QStringLiteral("Numeric"), &sql, 40).DisplayTotal = QStringLiteral("True");
    v.AddBlock(QStringLiteral("party"), QStringLiteral("Party {party}"), QStringLiteral("Total {party}"));
    fx.Save(v);
    const qint64 id = fx.Rows(QStringLiteral("SELECT QUERYMASTERID FROM QUERYMASTER WHERE QUERYNAME = 'grouped sales'"))
                          .value(0).toLongLong();
    Format(id, QStringLiteral("Form of {party     } {city      }\n{TableStart}\n[{item      } {qty  }]\n\n{TableEnd}\n{NewPage}"),
           QStringLiteral("party"));
    Section(id, 501, QStringLiteral("select CITY from PARTY where NAME = :party"), {"CITY"});
    EXPECT_EQ(Run(Print), QString());
    EXPECT_TRUE(dialogs.texts().isEmpty()) << Show(dialogs.texts());
    const QList<QStringList> pages = Pages();
    // Stops the test before the indexing below if a form is absent.
    ASSERT_EQ(pages.size(), 2);
    // Each party has two rows, and the table's third line prints its brackets with nothing between
    // them. A heading or subtotal counted as a row would shift or fill these lines.
    EXPECT_EQ(pages[0], QStringList({"Form of Asha Pune", "[Bolt 2]", "[Nut 3]", "[ ]"}));
    EXPECT_EQ(pages[1], QStringList({"Form of Ravi Agra", "[Pin 4]", "[Cap 6]", "[ ]"}));
}

TEST_F(FormReportTest, ATextFormatPrintsOnTheTextPrinterAndSuppressNewPageDropsItsFormFeeds)
{
    Rows({{1, "Asha", "Bolt", 2}, {2, "Ravi", "Nut", 3}});
    struct Case
    {
        const char *script, *golden;
    };
    // Both cases print the same rows and layout; the script alone decides which golden file
    // applies.
    const Case cases[] = {{"", "text/form-report-pages.txt"},
                          {"{beforeprintrow}\nsuppressnewpage := {T}\n", "text/form-report-no-pages.txt"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.golden);
        fx.Exec(QStringLiteral("DELETE FROM DOCTABLE"));
        // Each case saves its own IView under its own name: an empty script gives "paged", the
        // other "suppressed". With one shared name the lookup in Sales() could return the earlier
        // IView.
        const qint64 id = Sales(QString::fromLatin1(c.script), false, *c.script ? QStringLiteral("suppressed") : QStringLiteral("paged"));
        Format(id, QStringLiteral("FORM {party     }\n{item      } {qty  }\n{NewPage}"), {}, true);
        // The spool still holds the job of the case before, so the check is for one more job: from
        // 0 to 1, then from 1 to 2.
        const qsizetype before = m_spool.jobs().size();
        EXPECT_EQ(Run(Print), QString());
        EXPECT_TRUE(dialogs.texts().isEmpty()) << Show(dialogs.texts());
        EXPECT_TRUE(Jobs().isEmpty());
        ASSERT_EQ(m_spool.jobs().size(), before + 1);
        EXPECT_TRUE(PrintGolden::BytesMatch(m_spool.jobs().last().bytes, PrintGolden::GoldenPath(KORVEX_TEST_SOURCE_DIR, c.golden)));
    }
    // The graphic engine keeps its pages whatever the script says.
    fx.Exec(QStringLiteral("DELETE FROM DOCTABLE"));
    // The same script as the suppressed case, but without text mode. Both forms must still get
    // their own page, and the file is job1.pdf because the text cases left no PDF.
    Format(Sales(QStringLiteral("{beforeprintrow}\nsuppressnewpage := {T}\n"), false, QStringLiteral("graphic")),
           QStringLiteral("Form of {party     }\n{item      } {qty  }\n{NewPage}"));
    EXPECT_EQ(Run(Print), QString());
    EXPECT_EQ(Pages(), (QList<QStringList>{{"Form of Asha", "Bolt 2"}, {"Form of Ravi", "Nut 3"}}));
}

TEST_F(FormReportTest, FailuresGiveTheirMessagesAndPrintNothing)
{
    Rows({{1, "Asha", "Bolt", 2}});
    const qint64 id = Sales();
    struct Case
    {
        const char *what;
        std::function<void()> make;
        const char *button;   // none: the window does not open
        QString message;
    };
    // The make functions run inside the loop, after the tables are emptied, so each case starts
    // without a format. The first message has the report's name in lower case, although the option
    // is dispatched as Party Forms.
    const Case cases[] = {
        {"no format of the name", [] {}, nullptr, QStringLiteral("Unable to find report :party forms")},
        {"an IView that does not exist", [&] { Format(id + 100, Form); }, nullptr,
         QStringLiteral("Query Not found:%1").arg(id + 100)},
        {"an empty template", [&] { Format(id, QStringLiteral("  ")); }, "BtnPrint", QStringLiteral("Unable to find/load format.")},
        {"a section whose SQL fails", [&] {
             Format(id, Form);
             Section(id, 601, QStringLiteral("select nothing from NOWHERE"), {"NOTHING"});
         }, "BtnPrint", QStringLiteral("Inputsql : Invalid Sql: select nothing from NOWHERE")},
        {"a section column the SQL does not give", [&] {
             // Here the SQL itself is valid and returns CITY; the failure comes from DOCCOLDEF,
             // which names TOWN.
             Format(id, Form);
             Section(id, 602, QStringLiteral("select CITY from PARTY where NAME = :party"), {"TOWN"});
         }, "BtnPrint", QStringLiteral("Invalid column name in DOCCOLDEF:TOWN")},
        {"the preview of a text format", [&] { Format(id, Form, {}, true); }, "btnPreview",
         QStringLiteral("Preview option not available for text format.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fx.Exec(QStringLiteral("DELETE FROM DOCTABLE"));
        fx.Exec(QStringLiteral("DELETE FROM INPUTSQL"));
        fx.Exec(QStringLiteral("DELETE FROM DOCCOLDEF"));
        // Otherwise the message of the previous case would still be listed and the comparison with
        // exactly one text would fail.
        dialogs.clear();
        c.make();
        bool stayed = false;
        const char *button = c.button;
        // Without a button Run gets an empty function and arms nothing, as no window is expected
        // to open.
        const QString raised = Run(button ? std::function<void(QDialog *)>([&stayed, button](QDialog *d) {
            Click(d, button);
            // Read before close(), which hides the window; closing is then what lets the modal
            // call, and with it Run, return.
            stayed = d->isVisible();
            d->close();
        }) : std::function<void(QDialog *)>());
        // The errors of opening reach the dispatcher, which shows them; those of the buttons the window shows.
        EXPECT_EQ(raised, QString());
        EXPECT_EQ(dialogs.texts(), QStringList{c.message});
        if (button)
            EXPECT_TRUE(stayed) << "the window stays after the message";
        EXPECT_TRUE(Jobs().isEmpty());
        EXPECT_TRUE(m_spool.jobs().isEmpty());
    }
    // Built directly, past the dispatcher, so that no data module is set. Prepare must then throw,
    // and the line after it is reached only if it does not.
    TFrmPQProvidePrintDoc window(nullptr);
    try {
        window.Prepare();
        ADD_FAILURE() << "no data module, no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("DM not assigned"));
    }
}

TEST_F(FormReportTest, ACancelledPrintDialogPrintsNothingAndKeepsTheWindow)
{
    Rows({{1, "Asha", "Bolt", 2}});
    Format(Sales(), Form, {}, false, QStringLiteral("ShowPrinterDialog = 'T'"));
    bool asked = false, stayed = false;
    EXPECT_EQ(Run([&](QDialog *d) {
                  // Armed from inside the window's work and before the click on Print, because
                  // that click does not return until the printer dialog has ended. Escape cancels
                  // the dialog.
                  WhenModal(QStringLiteral("PrintDialog1"), [&](QDialog *p) {
                      asked = qobject_cast<QPrintDialog *>(p) != nullptr;
                      QTest::keyClick(p, Qt::Key_Escape);
                  });
                  Click(d, "BtnPrint");
                  stayed = d->isVisible();
                  // After a cancelled print the window is still open, so it is closed by hand for
                  // Run to return.
                  Click(d, "btnclose");
              }),
              QString());
    EXPECT_TRUE(asked);
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(Jobs().isEmpty());
    EXPECT_TRUE(dialogs.texts().isEmpty()) << Show(dialogs.texts());
}

TEST_F(FormReportTest, PrintSettingsAreKeptInTheFormatsRowAndUsedByItsPrint)
{
    Rows({{1, "Asha", "Bolt", 2}});
    Format(Sales(), Form);
    QString written;
    EXPECT_EQ(Run([&](QDialog *d) {
                  WhenModal(QStringLiteral("TPrinterSettingsDialog"), [](QDialog *s) {
                      QTest::mouseClick(s->findChild<QAbstractButton *>(QStringLiteral("rbLandscape")), Qt::LeftButton);
                      auto *left = s->findChild<QWidget *>(QStringLiteral("edLeft"));
                      ASSERT_NE(left, nullptr);
                      QTest::mouseClick(left, Qt::LeftButton);
                      // Selects the present margin, so the typed text replaces it instead of being
                      // added to it.
                      QTest::keyClick(left, Qt::Key_A, Qt::ControlModifier);
                      QTest::keyClicks(left, QStringLiteral("1.25"));
                      Click(s, "btnOk");
                  });
                  Click(d, "btnPrintSettings");
                  // Read between the two clicks, so the values come from the settings dialog and
                  // not from the print. The columns of a row are joined with a bar, hence
                  // "Landscape|1.25".
                  written = fx.Rows(QStringLiteral("SELECT PaperOrientation, LeftMargin FROM DOCTABLE")).value(0);
                  Print(d);
              }),
              QString());
    EXPECT_EQ(written, QStringLiteral("Landscape|1.25"));
    EXPECT_TRUE(dialogs.texts().isEmpty()) << Show(dialogs.texts());
    ASSERT_EQ(Jobs(), QStringList{QStringLiteral("job1.pdf")});
    // Format stored Portrait, so Landscape on the program's printer can only come from the changed
    // row.
    EXPECT_EQ(ProgramPrinter().pageLayout().orientation(), QPageLayout::Landscape) << "the print takes the stored set-up";
}

TEST_F(FormReportTest, ThePreviewShowsTheFormsAndTheWindowStays)
{
    Rows({{1, "Asha", "Bolt", 2}, {2, "Ravi", "Nut", 3}});
    Format(Sales(), QStringLiteral("Form of {party     }\n{item      } {qty  }\n{NewPage}"));
    bool previewed = false, stayed = false;
    EXPECT_EQ(Run([&](QDialog *d) {
                  WhenModal(QStringLiteral("PrintPreviewWindow"), [&](QDialog *p) {
                      auto *page = p->findChild<QLabel *>(QStringLiteral("PageImage"));
                      ASSERT_NE(page, nullptr);
                      // The picture has to be judged while the preview is open; the reject() after
                      // it ends the preview and lets the click on btnPreview return.
                      previewed = PrintGolden::NotFlat(page->pixmap().toImage());
                      p->reject();
                  });
                  Click(d, "btnPreview");
                  stayed = d->isVisible();
                  Click(d, "btnclose");
              }),
              QString());
    EXPECT_TRUE(previewed);
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(Jobs().isEmpty()) << "a preview prints nothing";
    EXPECT_TRUE(dialogs.texts().isEmpty()) << Show(dialogs.texts());
}
