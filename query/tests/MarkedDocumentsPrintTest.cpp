// The stored documents behind the marked rows of a result window, printed and previewed in the print formats of
// their type: sales dockets listed by an IView, marked with "Mark All/UnMark All", the format dialog and the print
// dialog worked as a user works them, every printed document a PDF of the program's printer.
#include "foundation/CurrentValues.h"
#include "foundation/OpenWindows.h"
#include "platform/ScriptedDialogs.h"
#include "platform/RecordingLauncher.h"
#include "platform/RecordingPrintSpool.h"
#include "platform/ui/ProgramPrinter.h"
#include "print/UPrintReport.h"
#include "print/tests/WordPackage.h"
#include "query/tests/CompanyIView.h"
#include "query/tests/ResultToolBar.h"
#include "query/uKorvexQuery.h"
#include "query/ui/uKorvexQueryMain.h"
#include "testing/DataModuleSession.h"
#include "testing/ModalWindow.h"
#include "testing/PrintGolden.h"
#include "testing/docs/DocumentTypeFixture.h"

#include <QAbstractButton>
#include <QDir>
#include <QListWidget>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

const QString Dockets = QStringLiteral("Docket List");

class MarkedDocumentsPrintTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dialogs.installAsService();
        spool.installAsService();
        docs.Install();
        for (int i = 1; i <= 3; ++i)
            docs.Exec(QStringLiteral("INSERT INTO SDMAIN (SDMAINid, DocNo) VALUES (:id, :no)"),
                      {{"id", 1000 + i}, {"no", QStringLiteral("SD-%1").arg(i)}});
        m_saved = Current();
        m_pdm = std::make_unique<TPDM>(nullptr, QStringLiteral("MarkedPrintPDM"));
        TPDM::SetInstance(m_pdm.get());
        ASSERT_TRUE(SignInCompany(*m_pdm, QStringLiteral("DEMO"), docs.Installation().CompanyFile(QStringLiteral("DEMO"))));
        SetProgramPrinterPdfFolder(jobs.path());
        ProgramPrinter().setOutputFileName(jobs.filePath(QStringLiteral("unused.pdf")));
        TPrintReport::SetPreviewPresenter([this](TPrintReport &) { ++previews; });
    }
    void TearDown() override
    {
        for (const TOpenWindow &w : OpenWindows::Instance().Windows())
            delete w.Window.data();
        OpenWindows::Instance().Clear();
        TPrintReport::SetPreviewPresenter(nullptr);
        SetProgramPrinterPdfFolder(QString());
        ProgramPrinter().setCopyCount(1);
        EndDataModule(m_pdm);
        SetCurrent(m_saved);
    }
    // A print format of the type; textLayout makes it a text-mode format.
    void AddFormat(int id, const QString &name, const QString &layout, const QString &extra = {})
    {
        docs.Exec(QStringLiteral("INSERT INTO DOCTABLE (DocTableid, DocType, DocName, PrintDocFormat, ShowPrinterDialog, "
                                 "NoOfCopies, PaperSize, PaperOrientation) VALUES (:id, 'SD', :name, :layout, 'F', 1, "
                                 "'A4 Sheet, 210- by 297-millimeters', 'Portrait')"),
                  {{"id", id}, {"name", name}, {"layout", layout}});
        if (!extra.isEmpty())
            docs.Exec(QStringLiteral("UPDATE DOCTABLE SET ") + extra + QStringLiteral(" WHERE DocTableid = :id"), {{"id", id}});
    }
    // The IView of the dockets (a "printformat" column when formatSql is given) with the window's buttons, opened
    // and every row marked.
    TfrmKorvexQuery *Open(const QString &formatSql = {}, const QString &idColumn = QStringLiteral("sdmainid"))
    {
        CompanyIView v(Dockets);
        TSQL &s = v.View.AddSql(QStringLiteral("Dockets"), QStringLiteral("select SDMAINid, DocNo") + formatSql
                                                               + QStringLiteral(" from SDMAIN order by SDMAINid"));
        v.View.AddColumn(QStringLiteral("SDMAINid"), QStringLiteral("Numeric"), &s).Hidden = QStringLiteral("True");
        v.View.AddColumn(QStringLiteral("DocNo"), QStringLiteral("Character"), &s);
        if (!formatSql.isEmpty())
            v.View.AddColumn(QStringLiteral("printformat"), QStringLiteral("Character"), &s);
        v.Save([this](const QString &sql) { docs.Exec(sql); });
        docs.Exec(QStringLiteral("UPDATE QUERYMASTER SET Transid = 'SD', RecordidColumn = :c"), {{"c", idColumn}});
        const QString node = docs.Rows(QStringLiteral("SELECT KorvexFunctionsId FROM KORVEXFUNCTIONS WHERE QUERYMASTERID IS NOT NULL")).value(0);
        int n = 0;
        for (const char *caption : {"Mark All/UnMark All", "Print Document", "Preview Document"})
            docs.Exec(QStringLiteral("INSERT INTO KORVEXFUNCTIONS (KorvexFunctionsId, ParentId, Caption, OptionType, TreeOrder, "
                                     "QUERYMASTERID, FROMLIBRARY) VALUES (:i, :p, :c, '', :o, (SELECT QUERYMASTERID FROM "
                                     "QUERYMASTER), 'F')"),
                      {{"i", 9400 + ++n}, {"p", node.toDouble()}, {"c", QString::fromLatin1(caption)},
                       {"o", QStringLiteral("ZZ%1").arg(n)}});
        TfrmKorvexQuery *w = TfrmKorvexQuery::ShowQuery(Dockets);
        EXPECT_NE(w, nullptr);
        if (!w)
            return nullptr;
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        PressToolBarButton(w, QStringLiteral("Mark All/UnMark All"));
        return w;
    }
    // The format dialog, counted: the formats of those names checked with the space bar, then Ok.
    void ChooseFormats(const QStringList &names)
    {
        WhenModalWindow(QStringLiteral("TfrmPrintDocSelection"), [this, names](QWidget *d) {
            ++formatDialogs;
            auto *list = d->findChild<QListWidget *>(QStringLiteral("Clist"));
            for (int i = 0; i < list->count(); ++i)
                if (names.contains(list->item(i)->text())) {
                    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(i)).center());
                    QTest::keyClick(list, Qt::Key_Space);
                }
            QTest::mouseClick(d->findChild<QAbstractButton *>(QStringLiteral("cmdOk")), Qt::LeftButton);
        });
    }
    void AnswerPrintDialog(bool accept)
    {
        WhenModalWindow(QStringLiteral("PrintDialog"), [this, accept](QWidget *d) {
            ++printDialogs;
            accept ? static_cast<QDialog *>(d)->accept() : static_cast<QDialog *>(d)->reject();
        });
    }
    // The text of every PDF job, in order.
    QStringList Printed() const
    {
        QStringList texts;
        for (const QString &f : QDir(jobs.path()).entryList({QStringLiteral("job*.pdf")}, QDir::Files, QDir::Name))
            texts << PrintGolden::PdfText(jobs.filePath(f)).simplified();
        return texts;
    }

    ScriptedDialogs dialogs;
    RecordingPrintSpool spool;
    DocumentTypeFixture docs;
    std::unique_ptr<TPDM> m_pdm;
    CurrentValues m_saved;
    QTemporaryDir jobs;
    int previews = 0, formatDialogs = 0, printDialogs = 0;
};

TEST_F(MarkedDocumentsPrintTest, WithoutTheRecordIdColumnNothingPrints)
{
    AddFormat(1, QStringLiteral("First.rtf"), QStringLiteral("First copy of {DocNo}"));
    TfrmKorvexQuery *w = Open({}, QStringLiteral("nosuchcolumn"));
    ASSERT_NE(w, nullptr);
    PressToolBarButton(w, QStringLiteral("Print Document"));
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Id field not found")});
    EXPECT_EQ(Printed(), QStringList());
}

// Three marked rows in two chosen formats: six documents, the format dialog and the print dialog once each; Cancel in
// the print dialog prints nothing at all.
TEST_F(MarkedDocumentsPrintTest, EveryMarkedRowPrintsInEveryChosenFormat)
{
    AddFormat(1, QStringLiteral("First.rtf"), QStringLiteral("First copy of {DocNo}"), QStringLiteral("ShowPrinterDialog = 'T'"));
    AddFormat(2, QStringLiteral("Second.rtf"), QStringLiteral("Second copy of {DocNo}"), QStringLiteral("ShowPrinterDialog = 'T'"));
    AddFormat(3, QStringLiteral("Third.rtf"), QStringLiteral("Third copy of {DocNo}"));
    TfrmKorvexQuery *w = Open();
    ASSERT_NE(w, nullptr);
    ChooseFormats({QStringLiteral("First.rtf"), QStringLiteral("Second.rtf")});
    AnswerPrintDialog(false);
    PressToolBarButton(w, QStringLiteral("Print Document"));
    EXPECT_EQ(formatDialogs, 1);
    EXPECT_EQ(printDialogs, 1);
    EXPECT_EQ(Printed(), QStringList()) << "Cancel stops before anything prints";

    ChooseFormats({QStringLiteral("First.rtf"), QStringLiteral("Second.rtf")});
    AnswerPrintDialog(true);
    PressToolBarButton(w, QStringLiteral("Print Document"));
    EXPECT_EQ(formatDialogs, 2);
    EXPECT_EQ(printDialogs, 2);
    EXPECT_EQ(Printed(), (QStringList{"First copy of SD-1", "Second copy of SD-1", "First copy of SD-2",
                                      "Second copy of SD-2", "First copy of SD-3", "Second copy of SD-3"}));
    EXPECT_EQ(dialogs.texts(), QStringList());
}

// A "printformat" column gives each row its own format without asking; the formats' own faults are reported per
// document: a text-mode format has no preview, a .doc Word template is refused by the Word filler, a bar-code file
// that cannot be saved keeps that document from printing.
TEST_F(MarkedDocumentsPrintTest, EachRowInItsOwnFormat)
{
    AddFormat(1, QStringLiteral("First.rtf"), QStringLiteral("First copy of {DocNo}"));
    AddFormat(2, QStringLiteral("Slip.txt"), QStringLiteral("SLIP {DocNo}\n</ENDOFFILE>"), QStringLiteral("PrintDocFormatText = 'SLIP'"));
    AddFormat(3, QStringLiteral("Letter.doc"), QString(), QStringLiteral("printfilepath = '/templates/'"));
    AddFormat(4, QStringLiteral("Label.rtf"), QStringLiteral("Label {DocNo} {BarCode}"),
              QStringLiteral("BarCodeFormat = 'code {DocNo}', BarCodeDataSavePath = '/nonexistent/folder/', "
                             "BarCodeDataSaveFileExt = 'txt'"));
    AddFormat(5, QStringLiteral("Odd.rtf"), QStringLiteral("Odd copy of {DocNo}"),
              QStringLiteral("NoOfCopies = 'two', LeftMargin = 'wide', CustomPaperWidth = 'x'"));
    TfrmKorvexQuery *w = Open(QStringLiteral(", case SDMAINid when 1001 then 'First.rtf' when 1002 then 'Slip.txt' "
                                             "else 'Letter.doc' end as printformat"));
    ASSERT_NE(w, nullptr);
    // The format dialog must not show; if it does, it fails the test and goes.
    QTimer noFormatDialog;
    QObject::connect(&noFormatDialog, &QTimer::timeout, [] {
        auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (d && d->objectName() == QLatin1String("TfrmPrintDocSelection")) {
            ADD_FAILURE() << "the format dialog";
            d->reject();
        }
    });
    noFormatDialog.start(5);
    PressToolBarButton(w, QStringLiteral("Preview Document"));
    EXPECT_EQ(previews, 1) << "the rich-text format";
    const QStringList texts = dialogs.texts();
    ASSERT_EQ(texts.size(), 2) << texts.join(u'|').toStdString();
    EXPECT_EQ(texts[0], QStringLiteral("Preview option not available for text format."));
    EXPECT_EQ(texts[1], QStringLiteral("Word templates must be .docx files: /templates/Letter.doc"));

    // Printed: the label's bar-code file cannot be saved; a format whose settings are no numbers prints one copy.
    docs.Exec(QStringLiteral("DELETE FROM KORVEXFUNCTIONS WHERE KorvexFunctionsId > 9400"));
    for (const TOpenWindow &o : OpenWindows::Instance().Windows())
        delete o.Window.data();
    OpenWindows::Instance().Clear();
    dialogs.clear();
    docs.Exec(QStringLiteral("DELETE FROM QUERYMASTER"));
    w = Open(QStringLiteral(", case SDMAINid when 1001 then 'Label.rtf' else 'Odd.rtf' end as printformat"));
    ASSERT_NE(w, nullptr);
    PressToolBarButton(w, QStringLiteral("Print Document"));
    ASSERT_EQ(dialogs.texts().size(), 1);
    EXPECT_TRUE(dialogs.texts()[0].startsWith(QStringLiteral("Unable to save bar-code file /nonexistent/folder/")));
    EXPECT_TRUE(dialogs.texts()[0].endsWith(QStringLiteral(".txt")));
    EXPECT_EQ(Printed(), (QStringList{"Odd copy of SD-2", "Odd copy of SD-3"}));
    EXPECT_EQ(ProgramPrinter().copyCount(), 1);
}

// An engine error ends the command with its message: the rows after it are not printed.
TEST_F(MarkedDocumentsPrintTest, AnEngineErrorStopsTheRemainingRows)
{
    AddFormat(1, QStringLiteral("First.rtf"), QStringLiteral("First copy of {DocNo}"));
    AddFormat(2, QStringLiteral("Broken.rtf"), QStringLiteral("Lines of {DocNo}\n{TableStart}\n{Item}"));
    TfrmKorvexQuery *w = Open(QStringLiteral(", case SDMAINid when 1002 then 'Broken.rtf' else 'First.rtf' end as printformat"));
    ASSERT_NE(w, nullptr);
    PressToolBarButton(w, QStringLiteral("Print Document"));
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("{TableEnd} not found.")});
    EXPECT_EQ(Printed(), QStringList{QStringLiteral("First copy of SD-1")}) << "SD-3 is not printed";
    EXPECT_TRUE(w->isVisible());
}

} // namespace

// A Word format runs the document type's print lines of that format for each document; the lines leave the IView's
// script again afterwards.
TEST_F(MarkedDocumentsPrintTest, AWordFormatRunsTheDocumentTypesPrintLinesForEachDocumentAndDropsThemAfter)
{
    RecordingLauncher launcher;
    launcher.installAsService();
    QTemporaryDir templates;
    WordPackage::Write(templates.filePath(QStringLiteral("Letter.docx")), WordPackage::P(QStringLiteral("Dear ~DocNo")));
    AddFormat(3, QStringLiteral("Letter.docx"), QString(), QStringLiteral("printfilepath = '") + templates.path() + QStringLiteral("/'"));
    // The type's print lines in a script row of their own, after the rows the type has already.
    docs.Exec(QStringLiteral("INSERT INTO EXPRSET (EXPRSETID, TRANSID, EXPRESSION) VALUES (9977, 'SD', :e)"),
              {{"e", QStringLiteral("\n{beforeprintdoc other}\ntyped := {wrong}\n{BeforePrintDoc Letter}\n"
                                    "typed := {from the type}\nruns := runs + 1\n")}});
    TfrmKorvexQuery *w = Open(QStringLiteral(", 'Letter.docx' as printformat"));
    ASSERT_NE(w, nullptr);
    w->Engine().Evaluator().RegisterVariable(QStringLiteral("runs"), u'n', QStringLiteral("0"));
    const QStringList script = w->Engine().ScriptLines();
    PressToolBarButton(w, QStringLiteral("Preview Document"));
    EXPECT_EQ(dialogs.texts(), QStringList(3, QStringLiteral("Close the document and click on OK to view next")));
    EXPECT_EQ(launcher.requests().size(), 3);
    EXPECT_EQ(w->Engine().Evaluator().GetVariable(QStringLiteral("typed")), QStringLiteral("from the type"));
    EXPECT_EQ(w->Engine().Evaluator().GetVariable(QStringLiteral("runs")).toDouble(), 3);
    EXPECT_EQ(w->Engine().ScriptLines(), script);
}
