// The schedule of a tree query: the branch below the current node, fully expanded, previewed and printed group by
// group.
#include "PreviewWords.h"
#include "TreeQueryFixture.h"

#include "platform/ui/ProgramPrinter.h"
#include "print/UPrintReport.h"
#include "query/tests/ResultToolBar.h"
#include "testing/PrintGolden.h"

#include <QDir>
#include <QPrinter>
#include <QTemporaryDir>

namespace {

// Stands in for the preview window and the printer: previews are collected as text, one entry per
// report, and print jobs become PDF files in a temporary folder that is deleted with the fixture.
class TreeSchedulePrintTest : public TreeQueryTest
{
protected:
    void SetUp() override
    {
        TreeQueryTest::SetUp();
        SetProgramPrinterPdfFolder(jobs.path());
        ProgramPrinter().setOutputFileName(jobs.filePath(QStringLiteral("unused.pdf")));
        // The presenter holds a pointer to this fixture, so TearDown() has to take it away before
        // the fixture is destroyed.
        TPrintReport::SetPreviewPresenter([this](TPrintReport &report) { previews << PreviewWords(report); });
    }
    void TearDown() override
    {
        TPrintReport::SetPreviewPresenter(nullptr);
        SetProgramPrinterPdfFolder(QString());
        TreeQueryTest::TearDown();
    }
    // The IView is saved, then the two schedule functions are added below its own function node,
    // and the window opens last, so that it finds them for its tool bar. OpenTree() is not used,
    // because it would save the view again.
    TfrmKorvexQuery *OpenWithSchedules()
    {
        IViewFixture::IView &v = Accounts();
        v.AddColumn(QStringLiteral("mnoofchild"), QStringLiteral("Numeric"), v.Sqls.front().get()).Hidden =
            QStringLiteral("True");
        fx.Save(v);
        const QString node = fx.Rows(QStringLiteral("SELECT KorvexFunctionsId FROM KORVEXFUNCTIONS WHERE QUERYMASTERID = "
                                                    "(SELECT QUERYMASTERID FROM QUERYMASTER WHERE QUERYNAME = 'accounts')"))
                                 .value(0);
        // n is raised by the first value of the list, and braces evaluate left to right, so the
        // last value sees it raised: the preview gets id 9501 and "ZZ1", the print 9502 and "ZZ2".
        int n = 0;
        for (const char *caption : {"Preview Schedule", "Print Schedule"})
            fx.Exec(QStringLiteral("INSERT INTO KORVEXFUNCTIONS (KorvexFunctionsId, ParentId, Caption, OptionType, TreeOrder, "
                                   "QUERYMASTERID, FROMLIBRARY) VALUES (:i, :p, :c, '', :o, (SELECT QUERYMASTERID FROM "
                                   "QUERYMASTER WHERE QUERYNAME = 'accounts'), 'F')"),
                    {{"i", 9500 + ++n}, {"p", node.toDouble()}, {"c", QString::fromLatin1(caption)},
                     {"o", QStringLiteral("ZZ%1").arg(n)}});
        TfrmKorvexQuery *w = TfrmKorvexQuery::ShowTreeQuery(QStringLiteral("Accounts"));
        if (w)
            EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        return w;
    }

    QTemporaryDir jobs;
    QStringList previews;
};

// The preview leaves the branch expanded but the cursor back on Assets, so printing starts from
// the same node.
TEST_F(TreeSchedulePrintTest, TheBranchOfTheCurrentNodeIsExpandedAndPrintedGroupByGroup)
{
    TfrmKorvexQuery *w = OpenWithSchedules();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(Names(w), (QStringList{"Assets", "Other", "Capital"})) << "the first level";
    ClickRow(w, QStringLiteral("Assets"));
    PressToolBarButton(w, QStringLiteral("Preview Schedule"));
    EXPECT_EQ(Names(w), (QStringList{"Assets", "Current", "Cash", "Bank", "Other", "Deposit", "Other", "Capital"}))
        << "the branch below Assets is expanded; the other top nodes stay closed";
    EXPECT_EQ(CurrentName(w), QStringLiteral("Assets")) << "the cursor goes back to the node";
    ASSERT_EQ(previews.size(), 1);
    const QString shown = previews[0];
    for (const char *name : {"Assets", "Current", "Cash", "Bank", "Deposit"})
        EXPECT_TRUE(shown.contains(QLatin1String(name))) << name << ": " << shown.toStdString();
    EXPECT_FALSE(shown.contains(QLatin1String("Misc"))) << "outside the branch";
    EXPECT_FALSE(shown.contains(QLatin1String("Capital")));
    // Cash is in the group Current and Deposit in the group Other after it, so their order in the
    // text shows the order of the groups.
    EXPECT_LT(shown.indexOf(QLatin1String("Cash")), shown.indexOf(QLatin1String("Deposit"))) << "group after group";

    PressToolBarButton(w, QStringLiteral("Print Schedule"));
    // The first print job of the test; the preview before it made none.
    const QString printed = PrintGolden::PdfText(jobs.filePath(QStringLiteral("job1.pdf")));
    EXPECT_TRUE(printed.contains(QLatin1String("Deposit"))) << printed.toStdString();
    EXPECT_EQ(dialogs.texts(), QStringList());
}

} // namespace
