// Printing from the entry window: the "Sales Docket" of the shared fixture with print formats in DOCTABLE, printed
// and previewed through the window's tool bar, the program's printer writing one PDF per job and the text printer's
// jobs recorded by the spool.
#include "WordPackage.h"
#include "entry/tests/EntryFixture.h"
#include "entry/tests/ModalDriver.h"

#include "entry/EntryHooks.h"
#include "entry/uGenInputForm.h"
#include "entry/uICManager.h"
#include "foundation/OpenWindows.h"
#include "foundation/UPDM.h"
#include "foundation/uConnection.h"
#include "foundation/uDispatch.h"
#include "foundation/uKorvexIni.h"
#include "platform/RecordingPrintSpool.h"
#include "platform/ui/ProgramPrinter.h"
#include "print/UPrintReport.h"
#include "print/ui/PrintPreviewWindow.h"
#include "print/ui/RegisterPrintWindows.h"
#include "query/tests/PreviewWords.h"
#include "testing/ModalWindow.h"
#include "testing/PrintGolden.h"
#include "testing/docs/DocumentTypeFixture.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QDirIterator>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPrintDialog>
#include <QSpinBox>
#include <QPrinter>
#include <QProcess>
#include <QRadioButton>
#include <QListWidget>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <tuple>

namespace {

// The blanks belong to the placeholder: in a text format the value fills the 23 characters that
// the placeholder takes, braces included.
const QString Docket = QStringLiteral("Sales Docket {DocNo}\nRemarks: {Remarks              }\n");
// The same values in an RTF template, whose formats the filler carries as marks of its own.
const QString RtfDocket = QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20 RTF Docket \\{DocNo\\}\\par\n"
                                         "Note \\b \\{Remarks              \\}\\b0\\par}");

// Runs the real entry window on the fixture's database. Much of what the tests touch is global to
// the program, such as the current values, the data module, the option handlers, the preview
// presenter and the printer, so whatever SetUp or a test changes there must be put back in
// TearDown.
class EntryPrintTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The recorders go in before the sign-in and the windows, so that no message box waits for
        // an answer and no print command is run.
        m_dialogs.installAsService();
        m_spool.installAsService();
        docs.Install();
        // The tool bar's print actions under the document's own function row.
        int id = 100, order = 0;
        // The buttons become children of the type's entry node. Their TreeOrder is the node's own
        // with "01" to "05" added, which the padding to two digits keeps in this order when sorted
        // as text.
        for (const char *caption : {"Print", "Preview", "Dos Print", "Print Settings", "Prior"})
            docs.Exec(QStringLiteral("INSERT INTO KORVEXFUNCTIONS (KorvexFunctionsId, ParentId, Caption, OptionType, "
                                     "TreeOrder, Transid) SELECT :id, KorvexFunctionsId, :caption, '', TreeOrder || :o, "
                                     "'SD' FROM KORVEXFUNCTIONS WHERE Transid = 'SD' AND NodeType = 'E'"),
                      {{"id", ++id}, {"caption", QString::fromLatin1(caption)}, {"o", QStringLiteral("%1").arg(++order, 2, 10, QChar(u'0'))}});
        // Taken before the sign-in, so TearDown returns to the state from before the test and not
        // to the signed-in company.
        m_saved = Current();
        m_pdm = std::make_unique<TPDM>(nullptr, QStringLiteral("EntryPrintPDM"));
        // The data module must be the current instance before the sign-in and before a window is
        // opened.
        TPDM::SetInstance(m_pdm.get());
        ASSERT_TRUE(SignInCompany(*m_pdm, QStringLiteral("DEMO"), docs.Installation().CompanyFile(QStringLiteral("DEMO"))));
        // Read again after the sign-in: its values are kept and just the folder and the title are
        // replaced. The folder is the temporary one, where a test also writes its print command.
        CurrentValues values = Current();
        values.ProgramPath = m_dir.path() + QLatin1Char('/');
        values.TitleText = QStringLiteral("Korvex Test Co");
        SetCurrent(values);
        // The C locale keeps the output the same on any machine; "1.5" is typed and compared with
        // a point.
        QLocale::setDefault(QLocale::c());
        // The program's printer writes its jobs here as job1.pdf, job2.pdf and so on, and Jobs()
        // lists this folder.
        SetProgramPrinterPdfFolder(m_dir.filePath(QStringLiteral("jobs")));
        QDir(m_dir.path()).mkpath(QStringLiteral("jobs"));
        // Cleared first, so that handlers left by another test are not there beside the ones
        // registered now.
        ClearOptionHandlers();
        RegisterEntryHandlers();
        RegisterPrintWindows();
    }

    void TearDown() override
    {
        // Stopped first, so that a handler still waiting for a dialog cannot act while the windows
        // are deleted. Such handlers hold references to variables of a test that has already
        // ended.
        m_modal.Stop();
        // The windows go before the data module that they work on.
        DeleteTopLevelWindows([](QWidget *w) { return qobject_cast<TFRMGenInputForm *>(w) != nullptr; });
        OpenWindows::Instance().Clear();
        ClearOptionHandlers();
        EntryHooks::Instance() = {};
        SetProgramPrinterPdfFolder(QString());
        // The program's printer outlives the test: its set-up goes back to the plain one.
        ProgramPrinter().setPageOrientation(QPageLayout::Portrait);
        ProgramPrinter().setCopyCount(1);
        // A presenter set by a test refers to that test's local variables, so it must not outlive
        // the test.
        TPrintReport::SetPreviewPresenter(nullptr);
        // The module is ended before the instance pointer is cleared and the saved values come
        // back.
        EndDataModule(m_pdm);
        TPDM::SetInstance(nullptr);
        SetCurrent(m_saved);
        QLocale::setDefault(QLocale::system());
    }

    // A print format of the type; textLayout makes it a text-mode format.
    void AddFormat(int id, const QString &name, const QString &layout, const QString &textLayout = {},
                   const QString &extra = {})
    {
        // The layout and the text layout go into separate columns; a format is a text-mode one by
        // the second column, not by its name.
        docs.Exec(QStringLiteral("INSERT INTO DOCTABLE (DocTableid, DocType, DocName, PrintDocFormat, PrintDocFormatText, "
                                 "ShowPrinterDialog, NoOfCopies, PaperSize, PaperOrientation) "
                                 "VALUES (:id, 'SD', :name, :layout, :text, 'F', 1, 'A4', 'Portrait')"),
                  {{"id", id}, {"name", name}, {"layout", layout}, {"text", textLayout}});
        // The extra part is pasted into the statement as it is, so callers write the quotes around
        // its values themselves.
        if (!extra.isEmpty())
            docs.Exec(QStringLiteral("UPDATE DOCTABLE SET ") + extra + QStringLiteral(" WHERE DocTableid = :id"), {{"id", id}});
    }

    TFRMGenInputForm *OpenShown()
    {
        // A window that does not open is recorded as a failure and returned as null, so callers
        // check the pointer before they use it.
        TFRMGenInputForm *w = OpenEntryDocument(QStringLiteral("Sales Docket"), false, 0, {}, 0, 0, 0);
        EXPECT_NE(w, nullptr);
        // The window has to be active as well as shown, since QApplication::focusWidget() gives
        // nothing without an active window.
        if (w)
            EXPECT_TRUE(ShownActive(w));
        return w;
    }

    // The docket in a plain, a text-mode and an RTF format, all three printed by one print.
    TFRMGenInputForm *OpenWithEveryKindOfFormat()
    {
        AddFormat(1, QStringLiteral("Docket.rtf"), Docket);
        // The same text serves as both layouts, so its placeholder widths hold for the text
        // printer too.
        const QString slip = QStringLiteral("SLIP {DocNo}\nNote {Remarks              } end");
        AddFormat(2, QStringLiteral("Slip.txt"), slip, slip);
        AddFormat(3, QStringLiteral("Formatted.rtf"), RtfDocket);
        TFRMGenInputForm *w = OpenShown();
        // Naming all three formats here keeps the choosing dialog away; with several formats and
        // no such variable the window asks which to print.
        if (w)
            w->Manager()->Evaluator().RegisterVariable(QStringLiteral("printdocforms"), u'c',
                                                       QStringLiteral("Docket.rtf,Slip.txt,Formatted.rtf"));
        return w;
    }

    // Clicks into a header field and types, as the user does.
    static void Type(TFRMGenInputForm *w, const QString &field, const QString &keys)
    {
        QWidget *control = w->Manager()->FieldControl(field);
        ASSERT_NE(control, nullptr) << field.toStdString();
        // The click lands four pixels from the left edge, in front of any text in the field. Typed
        // keys therefore go before the old value: "now " typed into "as saved" gives "now as
        // saved".
        QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(4, control->height() / 2));
        QTest::keyClicks(control, keys);
    }

    static void Click(QWidget *w, const char *name)
    {
        auto *b = w->findChild<QAbstractButton *>(QString::fromLatin1(name));
        // An ASSERT in a helper ends the helper and not the test, so the test runs on with the
        // button not clicked.
        ASSERT_NE(b, nullptr) << name;
        QTest::mouseClick(b, Qt::LeftButton);
    }

    // A new document typed and saved by PRINT, which prints after the commit.
    void TypeAndPrint(TFRMGenInputForm *w, const QString &docNo, const QString &remarks)
    {
        // Meant for an empty screen: the keys are added to what a field already holds and do not
        // replace it.
        Type(w, QStringLiteral("DocNo"), docNo);
        Type(w, QStringLiteral("Remarks"), remarks);
        Click(w, "ASBPrint");
    }

    // The print dialog of a format: cancelled, or the copies and the output file (this machine has no printer)
    // typed into their boxes and Print clicked.
    static std::function<void(QDialog *)> PrintDialog(int copies, const QString &file = {})
    {
        // The values are captured by copy, because the function that is returned runs after this
        // one has ended.
        return [copies, file](QDialog *d) {
            ASSERT_NE(qobject_cast<QPrintDialog *>(d), nullptr);
            // Zero copies stands for pressing Escape; no other number cancels.
            if (copies == 0) {
                QTest::keyClick(d, Qt::Key_Escape);
                return;
            }
            // Select all comes first, so the typed text replaces what the dialog filled in.
            const auto type = [d](const char *name, const QString &text) {
                auto *box = d->findChild<QWidget *>(QString::fromLatin1(name));
                ASSERT_NE(box, nullptr) << name;
                QTest::mouseClick(box, Qt::LeftButton);
                QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(box, text);
            };
            type("filename", file);
            type("copies", QString::number(copies));
            auto *buttons = d->findChild<QDialogButtonBox *>();
            ASSERT_NE(buttons, nullptr);
            QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
        };
    }

    QStringList Jobs() const
    {
        // Sorted as text, so "job10.pdf" comes before "job2.pdf"; a test with ten or more jobs
        // must look for names and not compare the list.
        return QDir(m_dir.filePath(QStringLiteral("jobs"))).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name);
    }
    QString Job(const QString &name) const { return m_dir.filePath(QStringLiteral("jobs/") + name); }
    QString JobText(const QString &name) const { return PrintGolden::PdfText(Job(name)); }

    QString Saved(const QString &docNo)
    {
        // An inner join: a document without a detail row counts as not saved.
        const QStringList rows = docs.Rows(QStringLiteral("SELECT Remarks FROM SDMAIN m JOIN SDDETAIL d ON d.SDMAINid = m.SDMAINid "
                                                          "WHERE DocNo = :d"), {{"d", docNo}});
        // The marker tells a missing document from one whose remarks are empty.
        return rows.isEmpty() ? QStringLiteral("<none>") : rows.first();
    }

    // Declared first and so destroyed last: the folder is still there while the other members go.
    QTemporaryDir m_dir;
    DocumentTypeFixture docs;
    ScriptedDialogs m_dialogs;
    RecordingPrintSpool m_spool;
    ModalDriver m_modal;
    std::unique_ptr<TPDM> m_pdm;
    CurrentValues m_saved;
};

} // namespace

TEST_F(EntryPrintTest, PrintOnANewDocumentSavesThenPrintsItsOneFormat)
{
    AddFormat(1, QStringLiteral("Docket.rtf"), Docket);
    TFRMGenInputForm *w = OpenShown();
    ASSERT_NE(w, nullptr);
    TypeAndPrint(w, QStringLiteral("SD-7"), QStringLiteral("call first"));

    EXPECT_EQ(Saved(QStringLiteral("SD-7")), QStringLiteral("call first")) << m_dialogs.texts().join('|').toStdString();
    // No message may appear on a good print. The texts are added to the failure output because
    // they tell why a print did not come.
    EXPECT_TRUE(m_dialogs.texts().isEmpty()) << m_dialogs.texts().join('|').toStdString();
    ASSERT_EQ(Jobs(), QStringList{QStringLiteral("job1.pdf")}) << "one format, no dialog";
    EXPECT_TRUE(PrintGolden::PdfMatches(Job("job1.pdf"), PrintGolden::GoldenPath(KORVEX_TEST_SOURCE_DIR, "text/entry-docket.txt")));
    // The golden text says nothing about the look of the page, so the page is also drawn and must
    // not be one flat colour.
    EXPECT_TRUE(PrintGolden::PngNotFlat(PrintGolden::PagePng(Job("job1.pdf"), 1, QStringLiteral("entry-docket"))));
    // The screen is prepared for the next document, as after any save.
    EXPECT_TRUE(w->IsNew);
    EXPECT_EQ(w->Manager()->GetFieldValue(QStringLiteral("DocNo"), 0), QString());
}

TEST_F(EntryPrintTest, PrintDocFormsNamesTheFormatsAndTheirOrder)
{
    AddFormat(1, QStringLiteral("First.rtf"), QStringLiteral("First copy of {DocNo}"));
    AddFormat(2, QStringLiteral("Second.rtf"), QStringLiteral("Second copy of {DocNo}"));
    AddFormat(3, QStringLiteral("Third.rtf"), QStringLiteral("Third copy of {DocNo}"));
    TFRMGenInputForm *w = OpenShown();
    ASSERT_NE(w, nullptr);
    // Names are trimmed and matched without regard to case, and an empty item ends the list:
    // "Third.rtf" prints first, then "First.rtf", while "Second.rtf" after the double comma does
    // not print.
    w->Manager()->Evaluator().RegisterVariable(QStringLiteral("printdocforms"), u'c', QStringLiteral(" third.rtf , First.rtf,,Second.rtf"));
    TypeAndPrint(w, QStringLiteral("SD-8"), QStringLiteral("r"));
    ASSERT_EQ(Jobs(), QStringList({"job1.pdf", "job2.pdf"})) << m_dialogs.texts().join('|').toStdString();
    EXPECT_TRUE(JobText("job1.pdf").contains("Third copy of SD-8")) << JobText("job1.pdf").toStdString();
    EXPECT_TRUE(JobText("job2.pdf").contains("First copy of SD-8")) << JobText("job2.pdf").toStdString();
}

TEST_F(EntryPrintTest, PreviewOffersNoTextFormatsAndPrintingSendsThemToTheTextPrinter)
{
    // Written to the folder set as ProgramPath in SetUp, which is where the text printer reads its
    // command.
    WriteIniValue(m_dir.path(), QStringLiteral("DocPrintCommand"), QStringLiteral("lp -d Counter"));
    AddFormat(1, QStringLiteral("Docket.rtf"), Docket);
    AddFormat(2, QStringLiteral("Slip.txt"), QStringLiteral("SLIP {DocNo}\n</ENDOFFILE>"), QStringLiteral("SLIP {DocNo}"));
    TFRMGenInputForm *w = OpenShown();
    ASSERT_NE(w, nullptr);
    Type(w, QStringLiteral("DocNo"), QStringLiteral("SD-9"));
    Type(w, QStringLiteral("Remarks"), QStringLiteral("typed, not saved"));

    // Previewing: the one rich-text format is shown at once, with the values on the screen; nothing printed.
    QString shown;
    // The presenter notes the words first and then shows the real window, so content and window
    // are both checked in one click.
    TPrintReport::SetPreviewPresenter([&shown](TPrintReport &report) {
        shown = PreviewWords(report);
        PrintPreviewWindow::Present(report);
    });
    bool previewed = false;
    // The handler must be set before the click: the window is modal, and the click does not return
    // until the window is closed.
    m_modal.When([&](QDialog *d) {
        previewed = qobject_cast<PrintPreviewWindow *>(d) != nullptr;
        const QLabel *page = nullptr;
        // The page is found as a label that holds a picture; labels with text alone are passed
        // over.
        for (const QLabel *l : d->findChildren<QLabel *>())
            if (!l->pixmap().isNull())
                page = l;
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(PrintGolden::NotFlat(page->pixmap().toImage()));
        // Closes the window, or the click on Preview would wait on.
        d->reject();
    });
    Click(w, "ASBPreview");
    EXPECT_TRUE(previewed) << m_dialogs.texts().join('|').toStdString();
    EXPECT_EQ(shown, QStringLiteral("Sales Docket SD-9 Remarks: typed, not saved"));
    EXPECT_TRUE(Jobs().isEmpty());
    EXPECT_TRUE(m_spool.jobs().isEmpty());
    // A preview shows the values typed on the screen without storing them, so the document must
    // not be in the database.
    EXPECT_EQ(Saved(QStringLiteral("SD-9")), QStringLiteral("<none>"));
    EXPECT_TRUE(w->IsNew);

    // Printing offers both; the ticked text format goes to the text printer whatever caption printed.
    QStringList offered;
    m_modal.When([&](QDialog *d) {
        auto *list = d->findChild<QListWidget *>(QStringLiteral("Clist"));
        ASSERT_NE(list, nullptr);
        for (int i = 0; i < list->count(); ++i)
            offered << list->item(i)->text();
        ASSERT_EQ(list->count(), 2);
        // value(0) gives null when the name is not listed, which the next check reports.
        QListWidgetItem *slip = list->findItems(QStringLiteral("Slip.txt"), Qt::MatchExactly).value(0);
        ASSERT_NE(slip, nullptr);
        // The tick box sits at the left end of the row, so the click goes eight pixels in from
        // there and not on the text.
        const QRect box = list->visualItemRect(slip);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(box.left() + 8, box.center().y()));
        // If the click selected the row without ticking it, Space ticks the row, which is now the
        // current one.
        if (slip->checkState() != Qt::Checked)
            QTest::keyClick(list, Qt::Key_Space);
        Click(d, "cmdOk");
    });
    Click(w, "ASBPrint");
    EXPECT_EQ(offered, QStringList({"Docket.rtf", "Slip.txt"}));
    EXPECT_TRUE(Jobs().isEmpty()) << "only the text format was ticked";
    ASSERT_EQ(m_spool.jobs().size(), 1) << m_dialogs.texts().join('|').toStdString();
    EXPECT_EQ(m_spool.jobs()[0].command, QStringLiteral("lp -d Counter"));
    EXPECT_TRUE(PrintGolden::BytesMatch(m_spool.jobs()[0].bytes,
                                        PrintGolden::GoldenPath(KORVEX_TEST_SOURCE_DIR, "text/entry-slip.txt")));
}

// A stored document changed on the screen previews with its changes, which stay on the screen unsaved.
TEST_F(EntryPrintTest, APreviewOfAChangedStoredDocumentShowsTheChanges)
{
    AddFormat(1, QStringLiteral("Docket.rtf"), Docket);
    TFRMGenInputForm *w = OpenShown();
    ASSERT_NE(w, nullptr);
    TypeAndPrint(w, QStringLiteral("SD-21"), QStringLiteral("as saved"));
    ASSERT_EQ(Saved(QStringLiteral("SD-21")), QStringLiteral("as saved")) << m_dialogs.texts().join('|').toStdString();
    // After the save the screen is blank for the next document; Prior brings the stored one back
    // so that it can be changed.
    Click(w, "ASBPrior");
    ASSERT_EQ(w->Manager()->GetFieldValue(QStringLiteral("DocNo"), 0), QStringLiteral("SD-21"));
    Type(w, QStringLiteral("Remarks"), QStringLiteral("now "));

    QStringList shown;
    // This presenter opens no window, so no modal handler is needed. A list is used so that a
    // second call would show.
    TPrintReport::SetPreviewPresenter([&shown](TPrintReport &report) { shown << PreviewWords(report); });
    Click(w, "ASBPreview");
    EXPECT_EQ(shown, QStringList{QStringLiteral("Sales Docket SD-21 Remarks: now as saved")});
    EXPECT_TRUE(m_dialogs.texts().isEmpty()) << m_dialogs.texts().join('|').toStdString();
    EXPECT_EQ(Saved(QStringLiteral("SD-21")), QStringLiteral("as saved"));
    EXPECT_EQ(w->Manager()->GetFieldValue(QStringLiteral("Remarks"), 0), QStringLiteral("now as saved"));
    // The preview must not mark the changes as saved, or the user could lose them without being
    // asked.
    EXPECT_TRUE(w->Manager()->IsEntryChanged());
    // The one job is from the first save and print.
    EXPECT_EQ(Jobs(), QStringList{QStringLiteral("job1.pdf")}) << "the preview printed nothing";
}

// Typed texts are data: braces, ";", "|" and tags in a value print as typed, in the graphic format (PDF) and in the
// text format (the spool), and neither change the page nor end the printout.
TEST_F(EntryPrintTest, TypedBracesSemicolonsAndTagsPrintAsTyped)
{
    TFRMGenInputForm *w = OpenWithEveryKindOfFormat();
    ASSERT_NE(w, nullptr);
    // Each text holds something that the templates or one of the two printers would act on: a
    // separator, a placeholder, a page tag or the end mark.
    const QString texts[] = {QStringLiteral("Nut; hex"), QStringLiteral("Bolt {M8}"), QStringLiteral("a {x} b"),
                             QStringLiteral("{/NEWPAGE} z"), QStringLiteral("</NEWPAGE> q"),
                             QStringLiteral("{/ENDOFFILE}|{/TD v=1}")};
    int n = 0;
    for (const QString &text : texts) {
        SCOPED_TRACE(text.toStdString());
        ++n;
        // The document number changes with each text, so Saved() finds the row of this round.
        const QString docNo = QStringLiteral("SD-3%1").arg(n);
        TypeAndPrint(w, docNo, text);
        EXPECT_TRUE(m_dialogs.texts().isEmpty()) << m_dialogs.texts().join('|').toStdString();
        EXPECT_EQ(Saved(docNo), text);
        // The plain and the RTF template through the graphic engine: one page each, the text whole.
        for (const auto &[job, heading, label] : {std::tuple{2 * n - 1, "Sales Docket ", "Remarks: "},
                                                  std::tuple{2 * n, "RTF Docket ", "Note "}}) {
            // Each round makes two PDF jobs and one spool job, so round 3 has job5.pdf for the
            // plain template and job6.pdf for the RTF one.
            const QString pdf = QStringLiteral("job%1.pdf").arg(job);
            ASSERT_TRUE(Jobs().contains(pdf)) << Jobs().join('|').toStdString();
            // The extracted text has a form feed after each page; the empty piece behind the last
            // one is dropped, so the count is the number of pages.
            const QStringList pages = JobText(pdf).split(QChar(0x0C), Qt::SkipEmptyParts);
            EXPECT_EQ(pages.size(), 1) << JobText(pdf).toStdString();
            EXPECT_TRUE(pages.value(0).contains(QLatin1String(heading) + docNo)) << JobText(pdf).toStdString();
            EXPECT_TRUE(pages.value(0).contains(QLatin1String(label) + text)) << JobText(pdf).toStdString();
        }
        ASSERT_EQ(m_spool.jobs().size(), n);
        const QString printed = QString::fromLatin1(m_spool.jobs().last().bytes);
        EXPECT_TRUE(printed.contains(QStringLiteral("SLIP ") + docNo)) << printed.toStdString();
        // The value is padded to the 23 characters of its placeholder: "Nut; hex" has 8 and gets
        // 15 blanks. The longest text has 22, so none is cut, and "end" shows that the rest of the
        // line still prints.
        EXPECT_TRUE(printed.contains(QStringLiteral("Note ") + text.leftJustified(23) + QStringLiteral(" end")))
            << printed.toStdString();
        // The one form feed is the end of the report: a page tag inside the value has added none.
        EXPECT_EQ(printed.count(QChar(0x0C)), 1) << printed.toStdString();
    }
}

TEST_F(EntryPrintTest, ABarCodeFormatWritesItsDataFileUnderACheckedNameAndPrintsNothing)
{
    const QString folder = m_dir.filePath(QStringLiteral("codes")) + QLatin1Char('/');
    QDir().mkpath(folder);
    struct Case
    {
        const char *extension;
        bool written;
    };
    // Path parts, a blank and a long extension are each refused; the first case shows that a plain
    // one is taken.
    const Case cases[] = {{"bc", true}, {"../x", false}, {"t x", false}, {"toolong", false}};
    int id = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.extension);
        ++id;
        // Just the format of this round may exist, or the window would ask which one to print.
        docs.Exec("DELETE FROM DOCTABLE");
        AddFormat(id, QStringLiteral("Label.rtf"), QStringLiteral("Label {DocNo} {BarCode}"), {},
                  QStringLiteral("BarCodeFormat = 'CODE {DocNo}', BarCodeDataSavePath = '") + folder +
                      QStringLiteral("', BarCodeDataSaveFileExt = '") + QString::fromLatin1(c.extension) + u'\'');
        // The message of the round before is still recorded and would spoil the comparison below.
        m_dialogs.clear();
        TFRMGenInputForm *w = OpenShown();
        ASSERT_NE(w, nullptr);
        TypeAndPrint(w, QStringLiteral("BC-%1").arg(id), QStringLiteral("r"));
        EXPECT_TRUE(Jobs().isEmpty()) << "the bar-code data is the output";
        const QStringList files = QDir(folder).entryList(QDir::Files);
        if (c.written) {
            ASSERT_EQ(files.size(), 1);
            // The file's name is made of digits plus the extension, with nothing from the format's
            // name in it.
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.bc$")).match(files[0]).hasMatch()) << files[0].toStdString();
            QFile f(folder + files[0]);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            // The written case is the first, so its document number is BC-1.
            EXPECT_TRUE(f.readAll().contains("CODE BC-1"));
            EXPECT_TRUE(m_dialogs.texts().isEmpty());
            // The later rounds expect an empty folder.
            QFile::remove(folder + files[0]);
        } else {
            EXPECT_TRUE(files.isEmpty());
            EXPECT_EQ(m_dialogs.texts(), QStringList{QStringLiteral("Invalid bar-code file extension: ") + c.extension});
        }
        // The document is stored before the print, so a refused extension does not undo the save.
        EXPECT_EQ(Saved(QStringLiteral("BC-%1").arg(id)), QStringLiteral("r"));
        // The next round opens a window of its own, so this one goes here and not at the end of
        // the test.
        delete w;
    }
}

TEST_F(EntryPrintTest, ConfirmedPageSettingsAreStoredAndUsedByTheNextPrint)
{
    AddFormat(1, QStringLiteral("Docket.rtf"), Docket);
    TFRMGenInputForm *w = OpenShown();
    ASSERT_NE(w, nullptr);
    QString title;
    m_modal.When([&](QDialog *d) {
        title = d->windowTitle();
        QTest::mouseClick(d->findChild<QRadioButton *>(QStringLiteral("rbLandscape")), Qt::LeftButton);
        for (const char *name : {"edLeft", "edCopies"}) {
            auto *edit = d->findChild<QLineEdit *>(QString::fromLatin1(name));
            ASSERT_NE(edit, nullptr) << name;
            QTest::mouseClick(edit, Qt::LeftButton);
            // Select all, so that the typed value replaces the stored one and is not added to it.
            QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(edit, QString::fromLatin1(name) == u"edLeft" ? QStringLiteral("1.5") : QStringLiteral("2"));
        }
        Click(d, "btnOk");
    });
    Click(w, "ASBPrintSettings");
    EXPECT_EQ(title, QStringLiteral("Print Settings - Docket.rtf"));
    // The switch for the print dialog was not touched and must keep its "F"; the row's columns are
    // joined with "|".
    EXPECT_EQ(docs.Rows("SELECT PaperOrientation, LeftMargin, NoOfCopies, ShowPrinterDialog FROM DOCTABLE WHERE DocTableid = 1"),
              QStringList{QStringLiteral("Landscape|1.5|2|F")});

    TypeAndPrint(w, QStringLiteral("SD-10"), QStringLiteral("wide"));
    ASSERT_EQ(Jobs(), QStringList{QStringLiteral("job1.pdf")}) << m_dialogs.texts().join('|').toStdString();
    // The printer object keeps the orientation and copies of the last job, which makes them
    // readable here and is also why TearDown resets them.
    EXPECT_EQ(ProgramPrinter().pageLayout().orientation(), QPageLayout::Landscape);
    EXPECT_EQ(ProgramPrinter().copyCount(), 2);
    EXPECT_TRUE(JobText("job1.pdf").contains(QStringLiteral("Sales Docket SD-10")));
    // The page of the PDF is a landscape one.
    QProcess info;
    // This needs the pdfinfo tool on the machine; if it cannot start, the wait below fails and the
    // test stops.
    info.start(QStringLiteral("pdfinfo"), {Job("job1.pdf")});
    ASSERT_TRUE(info.waitForFinished(60000));
    const QRegularExpressionMatch size = QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+)"))
                                             .match(QString::fromUtf8(info.readAllStandardOutput()));
    ASSERT_TRUE(size.hasMatch());
    // Wider than high: the orientation has reached the file and not just the printer object.
    EXPECT_GT(size.captured(1).toDouble(), size.captured(2).toDouble());
}

TEST_F(EntryPrintTest, ThePrintDialogsCopiesBeatTheFormatsAndItsCancelSkipsOnlyThatFormat)
{
    // The stored number is 2, different from the 3 typed later, so the check can tell which one
    // was used.
    AddFormat(1, QStringLiteral("First.rtf"), QStringLiteral("First copy of {DocNo}"), {},
              QStringLiteral("ShowPrinterDialog = 'T', NoOfCopies = 2"));
    AddFormat(2, QStringLiteral("Second.rtf"), QStringLiteral("Second copy of {DocNo}"), {},
              QStringLiteral("ShowPrinterDialog = 'T', NoOfCopies = 2"));
    TFRMGenInputForm *w = OpenShown();
    ASSERT_NE(w, nullptr);
    w->Manager()->Evaluator().RegisterVariable(QStringLiteral("printdocforms"), u'c', QStringLiteral("First.rtf,Second.rtf"));
    // The first format's dialog is cancelled, then the second's gets 3 copies.
    int asked = 0;
    // The dialog needs a file name to be accepted, but the job still goes to the printer's own
    // job1.pdf; the list of jobs below holds no chosen.pdf.
    const QString chosen = Job("chosen.pdf");
    WhenModalWindow(QStringLiteral("PrintDialog"), [&asked, chosen](QWidget *first) {
        ++asked;
        PrintDialog(0)(qobject_cast<QDialog *>(first));
        // The second handler is set inside the first, so it meets the next dialog and not the one
        // being cancelled.
        WhenModalWindow(QStringLiteral("PrintDialog"), [&asked, chosen](QWidget *second) {
            ++asked;
            PrintDialog(3, chosen)(qobject_cast<QDialog *>(second));
        });
    });
    TypeAndPrint(w, QStringLiteral("SD-11"), QStringLiteral("r"));
    EXPECT_EQ(asked, 2) << "a print dialog per format";
    ASSERT_EQ(Jobs(), QStringList{QStringLiteral("job1.pdf")}) << m_dialogs.texts().join('|').toStdString();
    // The cancelled format takes no job number, so the second format's job is job1.pdf.
    EXPECT_TRUE(JobText("job1.pdf").contains("Second copy of SD-11")) << JobText("job1.pdf").toStdString();
    EXPECT_EQ(ProgramPrinter().copyCount(), 3) << "the copies typed into the dialog, not the format's 2";
    EXPECT_TRUE(m_dialogs.texts().isEmpty()) << m_dialogs.texts().join('|').toStdString();
}

TEST_F(EntryPrintTest, TheWindowsOptionLimitsTheFormatsOffered)
{
    AddFormat(1, QStringLiteral("Any.rtf"), Docket);
    // Compared with the window's caption without regard to case, so "SALES Docket" fits "Sales
    // Docket". A format without an option name is offered in any window.
    AddFormat(2, QStringLiteral("Ours.rtf"), Docket, {}, QStringLiteral("OptionName = 'SALES Docket'"));
    AddFormat(3, QStringLiteral("Theirs.rtf"), Docket, {}, QStringLiteral("OptionName = 'Counter Docket'"));
    TFRMGenInputForm *w = OpenShown();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->Caption, QStringLiteral("Sales Docket"));
    QStringList offered;
    m_modal.When([&](QDialog *d) {
        auto *list = d->findChild<QListWidget *>(QStringLiteral("Clist"));
        ASSERT_NE(list, nullptr);
        for (int i = 0; i < list->count(); ++i)
            offered << list->item(i)->text();
        // Cancelling the choice ends the preview with nothing shown or printed.
        Click(d, "btnCancel");
    });
    Click(w, "ASBPreview");
    EXPECT_EQ(offered, QStringList({"Any.rtf", "Ours.rtf"}));
    EXPECT_TRUE(Jobs().isEmpty());
}

TEST_F(EntryPrintTest, AWordFormatFiresBeforePrintDocAndWithoutAConverterTheNextFormatPrints)
{
    const QString folder = m_dir.filePath(QStringLiteral("word")) + QLatin1Char('/');
    QDir().mkpath(folder);
    // Word files mark a field with "~" in front of its name instead of braces.
    WordPackage::Write(folder + QStringLiteral("Letter.2.docx"), WordPackage::P(QStringLiteral("Dear ~DocNo")));
    // The event names "letter": the format's name is cut at its first dot and compared without
    // regard to case, so "Letter.2.docx" fires it. The assignment leaves a trace that the test can
    // read.
    docs.Exec(QStringLiteral("UPDATE EXPRSET SET EXPRESSION = :e WHERE TRANSID = 'SD'"),
              {{"e", QStringLiteral("{beforeprintdoc letter}\r\nwordform := {fired}")}});
    AddFormat(1, QStringLiteral("Letter.2.docx"), QString(), {}, QStringLiteral("printfilepath = '") + folder + u'\'');
    AddFormat(2, QStringLiteral("Docket.rtf"), Docket);
    // Set before the print, so the conversion is asked for and fails.
    m_spool.converterPresent = false;
    TFRMGenInputForm *w = OpenShown();
    ASSERT_NE(w, nullptr);
    w->Manager()->Evaluator().RegisterVariable(QStringLiteral("printdocforms"), u'c', QStringLiteral("Letter.2.docx,Docket.rtf"));
    TypeAndPrint(w, QStringLiteral("SD-12"), QStringLiteral("r"));
    EXPECT_EQ(w->Manager()->Evaluator().GetVariable(QStringLiteral("wordform")), QStringLiteral("fired"))
        << "the event's argument is the name up to its first \".\"";
    // One conversion was asked for although no converter is there: the absence is found by trying.
    EXPECT_EQ(m_spool.conversions().size(), 1);
    EXPECT_EQ(m_dialogs.texts(), QStringList{QStringLiteral("Word printing is not available on this computer.")});
    // Unlike a failing layout, an absent converter skips just its own format and the run goes on
    // to the next.
    ASSERT_EQ(Jobs(), QStringList{QStringLiteral("job1.pdf")});
    EXPECT_TRUE(JobText("job1.pdf").contains("Sales Docket SD-12")) << JobText("job1.pdf").toStdString();
    EXPECT_EQ(Saved(QStringLiteral("SD-12")), QStringLiteral("r"));
}

TEST_F(EntryPrintTest, AFormatThatFailsEndsTheRunAndTheDocumentStaysSaved)
{
    // The table is opened and not closed, so filling this format raises an error before anything
    // is printed.
    AddFormat(1, QStringLiteral("Broken.rtf"), QStringLiteral("{TableStart}\n{Remarks}\n"));
    AddFormat(2, QStringLiteral("Docket.rtf"), Docket);
    TFRMGenInputForm *w = OpenShown();
    ASSERT_NE(w, nullptr);
    // The broken format comes first, so a job of the second would show that the run went on.
    w->Manager()->Evaluator().RegisterVariable(QStringLiteral("printdocforms"), u'c', QStringLiteral("Broken.rtf,Docket.rtf"));
    TypeAndPrint(w, QStringLiteral("SD-13"), QStringLiteral("kept"));
    EXPECT_EQ(m_dialogs.texts(), QStringList{QStringLiteral("{TableEnd} not found.")});
    EXPECT_TRUE(Jobs().isEmpty()) << "the run ends at the failing format";
    EXPECT_EQ(Saved(QStringLiteral("SD-13")), QStringLiteral("kept"));
    EXPECT_TRUE(w->IsNew) << "the screen is prepared as after any save";
    EXPECT_EQ(w->Manager()->GetFieldValue(QStringLiteral("DocNo"), 0), QString());

    // Nothing of the failed run is left open: the next run prints its job whole.
    w->Manager()->Evaluator().RegisterVariable(QStringLiteral("printdocforms"), u'c', QStringLiteral("Docket.rtf"));
    m_dialogs.clear();
    TypeAndPrint(w, QStringLiteral("SD-14"), QStringLiteral("next"));
    EXPECT_TRUE(m_dialogs.texts().isEmpty()) << m_dialogs.texts().join('|').toStdString();
    // The failed run has used up no job number, so this is the first job.
    ASSERT_EQ(Jobs(), QStringList{QStringLiteral("job1.pdf")});
    EXPECT_TRUE(JobText("job1.pdf").contains("Sales Docket SD-14")) << JobText("job1.pdf").toStdString();
}

TEST_F(EntryPrintTest, AFormatNameWithQuotesAndPathPartsNamesNoFileAndIsBound)
{
    // The apostrophe would end a text in SQL that is not bound, and the leading "../" would lead
    // out of the folder if a file were named after the format.
    const QString name = QStringLiteral("../O'Brien \"copy\".rtf");
    AddFormat(1, name, Docket);
    TFRMGenInputForm *w = OpenShown();
    ASSERT_NE(w, nullptr);
    TypeAndPrint(w, QStringLiteral("SD-15"), QStringLiteral("r"));
    EXPECT_TRUE(m_dialogs.texts().isEmpty()) << m_dialogs.texts().join('|').toStdString();
    ASSERT_EQ(Jobs(), QStringList{QStringLiteral("job1.pdf")});
    EXPECT_TRUE(JobText("job1.pdf").contains("Sales Docket SD-15"));

    QString title;
    m_modal.When([&](QDialog *d) {
        title = d->windowTitle();
        QTest::mouseClick(d->findChild<QRadioButton *>(QStringLiteral("rbLandscape")), Qt::LeftButton);
        Click(d, "btnOk");
    });
    Click(w, "ASBPrintSettings");
    EXPECT_EQ(title, QStringLiteral("Print Settings - ") + name);
    // The new orientation is in the row, so the update found it by a name with quotes in it, and
    // the name itself is unchanged.
    EXPECT_EQ(docs.Rows("SELECT DocName, PaperOrientation FROM DOCTABLE"), QStringList{name + QStringLiteral("|Landscape")});
    // No file was made by the name, in the working folder or beside it.
    QStringList named;
    for (QDirIterator it(m_dir.path(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
        if (it.next().contains(QLatin1String("Brien")))
            named << it.filePath();
    // The name starts with "../", so the folder above the temporary one is searched as well,
    // without its subfolders.
    for (const QString &file : QDir(m_dir.path() + QStringLiteral("/..")).entryList({QStringLiteral("*Brien*")}, QDir::Files))
        named << file;
    EXPECT_TRUE(named.isEmpty()) << named.join('|').toStdString();
}

// A character that no font has prints as a visible replacement in the graphic formats, plain and RTF, and as "?" on
// the text printer; the characters around it print as typed. The text comes as an input method commits it.
TEST_F(EntryPrintTest, ACharacterNoFontHasPrintsAsAReplacement)
{
    TFRMGenInputForm *w = OpenWithEveryKindOfFormat();
    ASSERT_NE(w, nullptr);
    Type(w, QStringLiteral("DocNo"), QStringLiteral("SD-41"));
    // Typing nothing still clicks the field, which gives it the focus that the input method event
    // below needs.
    Type(w, QStringLiteral("Remarks"), QString());
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    // Characters without a key cannot be typed key by key, so they are committed in one event, as
    // an input method does.
    QInputMethodEvent typed;
    typed.setCommitString(QStringLiteral("a\u4E2Db\uE123c {d}"));   // a CJK ideograph, a private-use character
    QApplication::sendEvent(QApplication::focusWidget(), &typed);
    Click(w, "ASBPrint");
    EXPECT_TRUE(m_dialogs.texts().isEmpty()) << m_dialogs.texts().join('|').toStdString();
    EXPECT_EQ(Saved(QStringLiteral("SD-41")), QStringLiteral("a\u4E2Db\uE123c {d}"));
    // U+FFFD stands for each of the two characters that no font has; "{d}" is typed text and not a
    // placeholder, so it stays.
    const QString shown = QStringLiteral("a\uFFFDb\uFFFDc {d}");
    ASSERT_EQ(Jobs(), QStringList({"job1.pdf", "job2.pdf"}));
    EXPECT_TRUE(JobText("job1.pdf").contains(QStringLiteral("Remarks: ") + shown)) << JobText("job1.pdf").toStdString();
    EXPECT_TRUE(JobText("job2.pdf").contains(QStringLiteral("Note ") + shown)) << JobText("job2.pdf").toStdString();
    ASSERT_EQ(m_spool.jobs().size(), 1);
    // One "?" for each character, not one for each byte, so the columns after it stay in place.
    EXPECT_TRUE(m_spool.jobs()[0].bytes.contains("Note a?b?c {d}")) << m_spool.jobs()[0].bytes.toStdString();
}
