// Cheque writing: the result window of the "cheque writing" IView printing its marked rows as cheques to PDF
// through the program's printer, with the cheque book's counter and the payment advices written per cheque.
#include "print/ui/UChequeBookInfo.h"
#include "print/ui/UChequePrinting.h"
#include "platform/ui/ProgramPrinter.h"
#include "query/tests/ResultWindowFixture.h"
#include "testing/PrintGolden.h"

#include <QFile>
#include <QLabel>
#include <QPrintDialog>
#include <QProcess>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QToolButton>

namespace {

// Both helpers are static and are called without a window or a company, so this test needs no
// fixture.
TEST(ChequeFigures, FiguresAndWordLines)
{
    // The number is padded on the left with asterisks to 12 characters, and "/-" is appended after
    // the padding. "12,500.00" loses its zero fraction, becomes the 6 characters "12,500", gets 6
    // asterisks and ends 14 characters long; "12,500.50" keeps its fraction, gets 3 asterisks and
    // stays at 12. Commas are kept where the input has them and none are added.
    const struct
    {
        const char *shown, *figures;
    } figures[] = {
        {"12,500.00", "******12,500/-"},
        {"12500", "*******12500/-"},
        {"12,500.50", "***12,500.50"},
        {"1,23,45,678.00", "*1,23,45,678/-"},
        // Short amounts: a zero fraction goes with its point, any other stays and takes no "/-".
        {"1.5", "*********1.5"},
        {"0.5", "*********0.5"},
        {"1.0", "***********1/-"},
        {"9.50", "********9.50"},
        {"5.00", "***********5/-"},
        {"1234.00", "********1234/-"},
    };
    for (const auto &c : figures)
        EXPECT_EQ(TFrmChequePrinting::Figures(QString::fromLatin1(c.shown)), QString::fromLatin1(c.figures)) << c.shown;

    // The first line takes at most length characters and is cut back to the last space inside
    // them, which stays at its end. With 20, "*Rupees Twelve Thous" goes back to the 15 characters
    // "*Rupees Twelve "; with 15 the space is exactly the last character allowed, so nothing
    // moves. Text without a space is cut hard at the length, and text that fits leaves the second
    // line empty.
    const struct
    {
        const char *words;
        int length;
        const char *first, *second;
    } lines[] = {
        {"*Rupees Ten only*", 50, "*Rupees Ten only*", ""},
        {"*Rupees Twelve Thousand Five only*", 20, "*Rupees Twelve ", "Thousand Five only*"},
        {"*Rupees Twelve Thousand*", 15, "*Rupees Twelve ", "Thousand*"},
        {"*RupeesTwelveThousand*", 10, "*RupeesTwe", "lveThousand*"},
    };
    for (const auto &c : lines) {
        const auto [first, second] = TFrmChequePrinting::SplitWords(QString::fromLatin1(c.words), c.length);
        EXPECT_EQ(first, QString::fromLatin1(c.first)) << c.words;
        EXPECT_EQ(second, QString::fromLatin1(c.second)) << c.words;
    }
}

// A test inserts its advices, opens the window over them, marks rows, queues the answers to the
// message boxes and then clicks the button. The rows come first because the grid shows the query's
// result, and the answers are queued before the click because the boxes appear while the click is
// being handled. Results are read back from the two tables and from the PDF files in m_dir.
class ChequeWritingTest : public ResultWindowTest
{
protected:
    void SetUp() override
    {
        ResultWindowTest::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        // The PDF folder is set for the whole program, not for one window, so TearDown has to
        // reset it.
        SetProgramPrinterPdfFolder(m_dir.path());
        const QString templ = m_dir.filePath(QStringLiteral("cheque.rtf"));
        QFile f(templ);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A placeholder is as wide as its braces: the words' two lines take the line length, 60.
        f.write("{\\rtf1\\ansi{\\fonttbl{\\f0\\fmodern Courier New;}}\\f0\\fs20 Date: \\{Chequedate\\}\\par\n"
                "Pay: \\{prename                \\}\\par\nRs. \\{Chequeamount \\}\\par\n"
                "\\{AmtinWord1" + QByteArray(48, ' ') + "\\}\\par\n\\{AmtinWord2" + QByteArray(48, ' ') + "\\}\\par}");
        // Closing writes the buffered template to disk before the bank row below refers to it by
        // path.
        f.close();
        fx.Exec(QStringLiteral("CREATE TABLE BANKMASTER (BANKMASTERID Double PRIMARY KEY, lastno Double, endchqno Double, "
                               "lastno2 Double, endchqno2 Double, linelength Double, chqtemplateid Text(255))"));
        // Bank 5 has two number sequences. lastno is the next number to use, not the last one
        // used: the first cheque takes 101 and moves it to 102. Since endchqno is 102, the first
        // sequence has exactly two cheques left, while the second runs from 501 to 600. The line
        // length 60 matches the word placeholders of the template, 10 letters, 48 spaces and 2
        // braces.
        fx.Exec(QStringLiteral("INSERT INTO BANKMASTER VALUES (5, 101, 102, 501, 600, 60, :t)"), {{"t", templ}});
        fx.Exec(QStringLiteral("CREATE TABLE PAYADNH (payadnhid Double PRIMARY KEY, bankid Double, amt Text(20), "
                               "chdt Text(10), infavof Text(50), printStatus Text(1), chqno Text(20))"));
    }
    void TearDown() override
    {
        // Later tests in the same process would otherwise still print into this test's folder,
        // which is deleted together with m_dir.
        SetProgramPrinterPdfFolder(QString());
        ResultWindowTest::TearDown();
    }
    void Advice(int id, const char *amount, const char *date, const char *payee)
    {
        // Bank id 5 ties each advice to the row inserted in SetUp. printStatus and chqno are left
        // out, so they stay NULL until a cheque is printed, and the tests use that to tell printed
        // advices from the others.
        fx.Exec(QStringLiteral("INSERT INTO PAYADNH (payadnhid, bankid, amt, chdt, infavof) VALUES (:i, 5, :a, :d, :p)"),
                {{"i", id}, {"a", QString::fromLatin1(amount)}, {"d", QString::fromLatin1(date)},
                 {"p", QString::fromLatin1(payee)}});
    }
    // The IView with its "Print Cheque" button; the columns as named, "bankmasterid" left out when asked.
    TFrmChequePrinting *OpenWindow(bool withBank = true)
    {
        IViewFixture::IView &v = fx.NewIView(QStringLiteral("cheque writing"));
        // The order by payadnhid makes grid row 0 the advice with the lowest id, which Mark relies
        // on. The select always returns bankmasterid; withBank only decides whether the view gets
        // a column for it.
        TSQL &s = v.AddSql(QStringLiteral("Advices"),
                           QStringLiteral("select payadnhid, bankid as bankmasterid, amt, chdt, infavof from PAYADNH "
                                          "order by payadnhid"));
        v.AddColumn(QStringLiteral("payadnhid"), QStringLiteral("Numeric"), &s);
        if (withBank)
            v.AddColumn(QStringLiteral("bankmasterid"), QStringLiteral("Numeric"), &s);
        v.AddColumn(QStringLiteral("AMT"), QStringLiteral("Character"), &s, 300);
        v.AddColumn(QStringLiteral("chdt"), QStringLiteral("Character"), &s, 300);
        v.AddColumn(QStringLiteral("infavof"), QStringLiteral("Character"), &s, 300);
        // The view has to be saved before the lookups below, which read its id and its menu node
        // back from the tables.
        fx.Save(v);
        const qint64 id = fx.Rows(QStringLiteral("SELECT QUERYMASTERID FROM QUERYMASTER WHERE QUERYNAME = 'cheque writing'"))
                              .value(0).toLongLong();
        const QString node =
            fx.Rows(QStringLiteral("SELECT KorvexFunctionsId FROM KORVEXFUNCTIONS WHERE QUERYMASTERID = :q"), {{"q", id}}).value(0);
        // The option is added as a child of the view's own menu node. Its caption, ampersand
        // included, is the text PrintCheques looks for among the toolbar buttons, so the two must
        // stay equal.
        fx.Exec(QStringLiteral("INSERT INTO KORVEXFUNCTIONS (KorvexFunctionsId, ParentId, Caption, OptionType, TreeOrder, "
                               "QUERYMASTERID, FROMLIBRARY) VALUES (9200, :p, 'Print &Cheque', '', 'ZZ1', :q, 'F')"),
                {{"p", node.toDouble()}, {"q", id}});
        TFrmChequePrinting *w = TFrmChequePrinting::Open(v.Report.Caption);
        if (w)
            EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        // A null window is returned as it is; the tests assert on it before they use it.
        return w;
    }
    // Double clicks on the value rows (0 the first), as a person marks them.
    static void Mark(TFrmChequePrinting *w, std::initializer_list<int> rows)
    {
        for (int row : rows) {
            // Row numbers here count value rows only, whereas the engine grid's Mark counts its
            // fixed rows too, hence the FixedRows() offset where tests read marks.
            const QModelIndex at = w->Grid()->model()->index(row, 1);
            QTest::mouseDClick(w->Grid()->viewport(), Qt::LeftButton, {}, w->Grid()->visualRect(at).center());
            // Handles the events queued by this click before the next row's position is worked
            // out.
            QCoreApplication::processEvents();
        }
    }
    enum class Printer { NotAsked, Accepted, Cancelled };
    // Clicks "Print Cheque"; the sequence dialog (when one is expected) answered by the step, then the print
    // dialog as asked.
    void PrintCheques(TFrmChequePrinting *w, std::function<void(QDialog *)> sequence, Printer printer = Printer::Accepted)
    {
        // The steps are armed before the click, because the modal dialogs open while the click is
        // being handled. An empty sequence arms nothing, for runs that must end before any dialog.
        // The lambda copies sequence and printer, since it runs later.
        if (sequence)
            WhenModal(QStringLiteral("frmChequeSequence"), [sequence, printer](QDialog *d) {
                // The step for the print dialog is armed before sequence(d) closes the first
                // dialog, because the print dialog can follow as soon as that one is accepted.
                if (printer != Printer::NotAsked)
                    WhenModal(QStringLiteral("PrintDialog1"), [printer](QDialog *p) {
                        EXPECT_NE(qobject_cast<QPrintDialog *>(p), nullptr);
                        printer == Printer::Accepted ? p->accept() : p->reject();
                    });
                sequence(d);
            });
        QToolButton *button = nullptr;
        for (QToolButton *b : w->findChild<QWidget *>(QStringLiteral("tlb"))->findChildren<QToolButton *>())
            if (b->text() == QLatin1String("Print &Cheque"))
                button = b;
        // A failed assertion returns from this helper only; the calling test goes on to its own
        // checks.
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    static void Ok(QDialog *d) { Click(d, "BtOk"); }
    // Each cheque is a print job of its own and jobs are numbered from 1, so a missing Job(n)
    // shows that fewer than n cheques were printed.
    QString Job(int n) const { return m_dir.filePath(QStringLiteral("job%1.pdf").arg(n)); }
    // Columns are joined with "|" and a null reads as NULL: "1|T|101" is advice 1 printed with
    // number 101, "2|NULL|NULL" one that was not printed.
    QStringList Advices() { return fx.Rows(QStringLiteral("SELECT payadnhid, printStatus, chqno FROM PAYADNH ORDER BY payadnhid")); }
    QStringList Counters() { return fx.Rows(QStringLiteral("SELECT lastno, lastno2 FROM BANKMASTER")); }

    QTemporaryDir m_dir;
};

TEST_F(ChequeWritingTest, MarkedRowsPrintUntilTheBookIsUsedUp)
{
    Advice(1, "12,500.00", "01/03/2026", "Asha Traders");
    Advice(2, "700", "01/03/2026", "Not Marked");
    Advice(3, "12,34,567.89", "02/03/2026", "Ravi & Sons");
    Advice(4, "90", "03/03/2026", "Third Cheque");
    TFrmChequePrinting *w = OpenWindow();
    ASSERT_NE(w, nullptr) << Show(dialogs.texts());
    // Row 2 is marked and unmarked again.
    Mark(w, {0, 1, 1, 2, 3});
    // A second double click takes the mark off again, so advice 2 must not use up a number.
    EXPECT_EQ(w->Engine().Grid()->Mark(w->Engine().Grid()->FixedRows() + 1).trimmed(), QString());
    dialogs.answer(mrYes);   // continuous
    PrintCheques(w, Ok);
    // Advice 1 takes 101 and advice 3 takes 102. The counter then stands at 103, past endchqno
    // 102, so the run ends with the second message and advice 4 stays unprinted although it was
    // marked.
    EXPECT_EQ(dialogs.texts(), QStringList({"Do you want to print continously?", "Selected Cheque book sequence is completed"})) << Show(dialogs.texts());
    EXPECT_EQ(Advices(), QStringList({"1|T|101", "2|NULL|NULL", "3|T|102", "4|NULL|NULL"})) << Show(Advices()) << Show(dialogs.texts());
    EXPECT_EQ(Counters(), QStringList{"103|501"}) << Show(Counters()) << Show(dialogs.texts());
    // Asserted rather than expected, because the text of this file is read just below.
    ASSERT_TRUE(QFile::exists(Job(2)));
    EXPECT_FALSE(QFile::exists(Job(3)));
    const QString both = PrintGolden::PdfText(Job(1)) + PrintGolden::PdfText(Job(2));
    EXPECT_TRUE(PrintGolden::BytesMatch(both.toUtf8(), PrintGolden::GoldenPath(QStringLiteral(KORVEX_TEST_SOURCE_DIR),
                                                                                QStringLiteral("ChequeWriting.txt"))));
    EXPECT_TRUE(PrintGolden::PngNotFlat(PrintGolden::PagePng(Job(1), 1, QStringLiteral("ChequeWriting"))));
    // The result is run again after the run; the marks are gone.
    EXPECT_EQ(w->Engine().Grid()->Mark(w->Engine().Grid()->FixedRows()).trimmed(), QString());
}

TEST_F(ChequeWritingTest, RowsThatCannotBePrintedUseNoNumber)
{
    Advice(1, "100", "", "No Date");
    Advice(2, "100", "01/03/2026", "");
    Advice(3, "abc", "01/03/2026", "Bad Amount");
    Advice(4, "0", "01/03/2026", "Zero");
    TFrmChequePrinting *w = OpenWindow();
    ASSERT_NE(w, nullptr);
    Mark(w, {0, 1, 2, 3});
    dialogs.answer(mrYes);
    PrintCheques(w, Ok);
    // Each refused row gives its own message and the run goes on to the next one. "abc" is refused
    // with the message about an empty amount, while "0" is accepted, so the amount check does not
    // reject zero.
    EXPECT_EQ(dialogs.texts(), QStringList({"Do you want to print continously?", "Cheque Date is not valid",
                                            "Name must have value ", "Cheque amount should not be empty"})) << Show(dialogs.texts());
    // Number 101 goes to advice 4, the first row that passes the checks; the three refused rows
    // before it leave the counter alone.
    EXPECT_EQ(Advices(), QStringList({"1|NULL|NULL", "2|NULL|NULL", "3|NULL|NULL", "4|T|101"})) << Show(Advices()) << Show(dialogs.texts());
    EXPECT_EQ(Counters(), QStringList{"102|501"}) << Show(Counters()) << Show(dialogs.texts());
    EXPECT_TRUE(QFile::exists(Job(1)));
    EXPECT_FALSE(QFile::exists(Job(2)));
}

TEST_F(ChequeWritingTest, SequenceAnswersAndPrinterCancel)
{
    Advice(1, "250.00", "01/03/2026", "Asha Traders");
    TFrmChequePrinting *w = OpenWindow();
    ASSERT_NE(w, nullptr);
    // Cancel answers -1 and Escape closes the dialog with 0: both print nothing, and no printer is asked for.
    Mark(w, {0});
    PrintCheques(w, [](QDialog *d) { Click(d, "btnCancel"); }, Printer::NotAsked);
    Mark(w, {0});
    PrintCheques(w, [](QDialog *d) { QTest::keyClick(d, Qt::Key_Escape); }, Printer::NotAsked);
    // Cancel in the print dialog stops the run before anything prints.
    Mark(w, {0});
    PrintCheques(w, Ok, Printer::Cancelled);
    // No text at all, not even the question about continuous printing: that question comes only
    // after the print dialog has been accepted.
    EXPECT_TRUE(dialogs.texts().isEmpty()) << Show(dialogs.texts());
    EXPECT_FALSE(QFile::exists(Job(1)));
    EXPECT_EQ(Counters(), QStringList{"101|501"}) << Show(Counters()) << Show(dialogs.texts());
    // Sequence 2 takes its own number; the print dialog is asked again, since none was chosen yet.
    Mark(w, {0});
    // Answers are used up in the order they are queued, first for the question about continuous
    // printing, then for the prompt before the cheque.
    dialogs.answer(mrNo);           // not continuous
    dialogs.answer(mrYes);          // insert cheque and continue
    PrintCheques(w, [](QDialog *d) {
        EXPECT_EQ(d->findChild<QLabel *>(QStringLiteral("LabSecSeqStartNo"))->text(), QStringLiteral("501"));
        QTest::mouseClick(d->findChild<QRadioButton *>(QStringLiteral("RbSequence2")), Qt::LeftButton);
        Ok(d);
    });
    EXPECT_EQ(dialogs.texts(), QStringList({"Do you want to print continously?", "Insert cheque and continue "})) << Show(dialogs.texts());
    // Printing here also shows that the earlier runs cleared their marks. A double click toggles,
    // so four of them on a mark that was never cleared would leave the row unmarked.
    EXPECT_EQ(Advices(), QStringList{"1|T|501"}) << Show(Advices()) << Show(dialogs.texts());
    // Only the counter of the chosen sequence moves: lastno2 goes from 501 to 502 and lastno stays
    // at 101.
    EXPECT_EQ(Counters(), QStringList{"101|502"}) << Show(Counters()) << Show(dialogs.texts());
}

TEST_F(ChequeWritingTest, AnotherWorkstationTakingTheNumberStopsTheRun)
{
    Advice(1, "250.00", "01/03/2026", "Asha Traders");
    TFrmChequePrinting *w = OpenWindow();
    ASSERT_NE(w, nullptr);
    Mark(w, {0});
    dialogs.answer(mrYes);
    const QString file = fx.Installation().CompanyFile(QStringLiteral("DEMO"));
    // The window has already read 101 when this step runs. The update raises lastno to 102 from a
    // separate process, over a connection of its own, before the dialog is accepted.
    PrintCheques(w, [file](QDialog *d) {
        // While the dialog is open another program prints a cheque from the same book.
        QProcess other;
        other.start(QStringLiteral("sqlite3"), {file, QStringLiteral("UPDATE BANKMASTER SET lastno = lastno + 1")});
        // Waits at most 30 seconds, so the number is changed before Ok lets the run continue; the
        // sqlite3 command has to be installed for this test.
        EXPECT_TRUE(other.waitForFinished(30000));
        EXPECT_EQ(other.exitCode(), 0) << other.readAllStandardError().toStdString();
        Ok(d);
    });
    // The change is noticed after the question about continuous printing and before anything is
    // printed or written to the advice.
    EXPECT_EQ(dialogs.texts(), QStringList({"Do you want to print continously?", "Cheque book changed by another user"})) << Show(dialogs.texts());
    EXPECT_EQ(Advices(), QStringList{"1|NULL|NULL"}) << Show(Advices()) << Show(dialogs.texts());
    // The 102 comes from the other process alone; the stopped run adds nothing to it.
    EXPECT_EQ(Counters(), QStringList{"102|501"}) << Show(Counters()) << Show(dialogs.texts());
    EXPECT_FALSE(QFile::exists(Job(1)));
}

TEST_F(ChequeWritingTest, AQueryWithoutTheBankColumnPrintsNothing)
{
    Advice(1, "250.00", "01/03/2026", "Asha Traders");
    TFrmChequePrinting *w = OpenWindow(false);
    ASSERT_NE(w, nullptr);
    Mark(w, {0});
    // No sequence step is passed, because the missing column is reported before the sequence
    // dialog would open.
    PrintCheques(w, nullptr);
    EXPECT_EQ(dialogs.texts(), QStringList{"Bankmasterid column not found in Cheque Writing query"}) << Show(dialogs.texts());
    EXPECT_EQ(Advices(), QStringList{"1|NULL|NULL"}) << Show(Advices()) << Show(dialogs.texts());
    EXPECT_FALSE(QFile::exists(Job(1)));
}

} // namespace
