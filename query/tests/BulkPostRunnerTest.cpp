// The "post" option as a user runs it from the dispatcher: the parameter form in bulk-post mode, "Bulk &Post" turning
// the IView's rows into sales dockets grouped as BULKPOSTDEF says, the counts and messages, a rejected document and a
// run that fails part way.
#include "docstore/uStoreData.h"
#include "foundation/CurrentValues.h"
#include "foundation/uDispatch.h"
#include "platform/ScriptedDialogs.h"
#include "query/tests/CompanyIView.h"
#include "query/ui/uKorvexQueryMain.h"
#include "query/ui/uQueryParamsWindow.h"
#include "testing/DataModuleSession.h"
#include "testing/ModalWindow.h"
#include "testing/docs/DocumentTypeFixture.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs bulk posting end to end: rows of the table SRC pass through a saved IView and one
// BULKPOSTDEF record and come out as SDMAIN and SDLINES records, which the tests read back. A test
// writes the definition and the rows first; Run then opens the modal form through the dispatcher
// and hands it to a callback, where Post clicks the button and the panels are read. The saved
// dockets and the recorded dialogs are checked once the form has closed. SetUp changes state that
// lives outside the fixture (handlers, store limits, current values, the data module instance), so
// TearDown has to undo it.
class BulkPostRunnerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dialogs.installAsService();
        // StoreLimits() gives a shared object, so it goes back to its defaults before the one
        // change below; a limit set by another test, such as Attempts, then has no effect here.
        StoreLimits() = TStoreLimits();
        StoreLimits().PauseMs = 0;
        docs.Install();
        RegisterQueryHandlers();
        docs.Exec(QStringLiteral("CREATE TABLE SRC (seq Integer, grp Text(5), docno Text(20), item Text(30), qty Double, "
                                 "SDMAINid Double)"));
        CompanyIView v(QStringLiteral("Post Dockets"));
        TSQL &s = v.View.AddSql(QStringLiteral("Rows"), QStringLiteral("select * from SRC order by seq"));
        for (const char *column : {"grp", "docno", "item"})
            v.View.AddColumn(QString::fromLatin1(column), QStringLiteral("Character"), &s);
        v.View.AddColumn(QStringLiteral("qty"), QStringLiteral("Numeric"), &s);
        v.Save([this](const QString &sql) { docs.Exec(sql); });
        // Taken before the sign-in further down, so that TearDown can put back what was current
        // before the test.
        m_saved = Current();
        // Documents draw their record ids through the runtime's signed-in data module.
        m_pdm = std::make_unique<TPDM>(nullptr, QStringLiteral("BulkPostPDM"));
        TPDM::SetInstance(m_pdm.get());
        ASSERT_TRUE(SignInCompany(*m_pdm, QStringLiteral("DEMO"), docs.Installation().CompanyFile(QStringLiteral("DEMO"))));
    }
    void TearDown() override
    {
        EndDataModule(m_pdm);
        SetCurrent(m_saved);
        ClearOptionHandlers();
        StoreLimits() = TStoreLimits();
    }
    void Definition(const QString &groupField)
    {
        // Removing the old record first lets a test call this more than once and still have
        // exactly one definition, with the id 1.
        docs.Exec(QStringLiteral("DELETE FROM BULKPOSTDEF"));
        docs.Exec(QStringLiteral("INSERT INTO BULKPOSTDEF (BulkPostDefid, DefinitionName, Transid, GroupField, "
                                 "TargetTransid) VALUES (1, 'Post Dockets', 'SD', :g, 'SD')"),
                  {{QStringLiteral("g"), groupField}});
    }
    // The sequence number serves as the quantity too. An id of 0 is stored as NULL, so such a row
    // brings no record id of its own; only the failure test passes ids.
    void Row(int seq, const char *grp, const char *docNo, const char *item, double id = 0)
    {
        docs.Exec(QStringLiteral("INSERT INTO SRC VALUES (:s, :g, :d, :i, :q, :id)"),
                  {{"s", seq}, {"g", QString::fromLatin1(grp)}, {"d", QString::fromLatin1(docNo)},
                   {"i", QString::fromLatin1(item)}, {"q", seq}, {"id", id == 0 ? QVariant() : QVariant(id)}});
    }
    // Runs the option; work gets the shown form, which is closed with "&Close" after it.
    void Run(const std::function<void(TfrmKorvexQueryParams &)> &work)
    {
        // Set inside the callback and checked at the end: if the form never opened, the
        // expectations in work would be skipped without a sound and the test would pass.
        bool shown = false;
        // Must be set up before the dispatch, because DispatchOption does not return until the
        // modal form is closed; the click on SpeedButton4 is what lets it return.
        WhenModalWindow(QStringLiteral("TfrmKorvexQueryParams"), [&](QWidget *w) {
            shown = true;
            work(*static_cast<TfrmKorvexQueryParams *>(w));
            QTest::mouseClick(w->findChild<QAbstractButton *>(QStringLiteral("SpeedButton4")), Qt::LeftButton);
        });
        DispatchOption(QStringLiteral("Sales\\Post Dockets"), QStringLiteral("post"));
        EXPECT_TRUE(shown) << "the parameter form";
    }
    static void Post(TfrmKorvexQueryParams &form)
    {
        QTest::mouseClick(form.findChild<QToolButton *>(QStringLiteral("SBBulkPost")), Qt::LeftButton);
    }
    static QString Panel(TfrmKorvexQueryParams &form, const char *name)
    {
        return form.findChild<QLabel *>(QString::fromLatin1(name))->text();
    }
    // The dockets as "docno:items" in the order saved.
    QStringList Dockets()
    {
        // One string for each docket, its items joined by commas, as in "D1:bolt,nut". Sorting by
        // SDMAINid stands for the order of saving. A header without lines would drop out through
        // the inner join.
        return docs.Rows(QStringLiteral("select m.DocNo || ':' || group_concat(l.Item, ',') from SDMAIN m join SDLINES l "
                                        "on l.SDMAINid = m.SDMAINid group by m.SDMAINid order by m.SDMAINid"));
    }

    ScriptedDialogs dialogs;
    DocumentTypeFixture docs;
    std::unique_ptr<TPDM> m_pdm;
    CurrentValues m_saved;
};

TEST_F(BulkPostRunnerTest, TheFormShowsTheBulkPostControls)
{
    Definition(QStringLiteral("grp"));
    Run([](TfrmKorvexQueryParams &form) {
        EXPECT_TRUE(form.findChild<QToolButton *>(QStringLiteral("SBBulkPost"))->isVisible());
        for (const char *hidden : {"SBPreview", "SBPrint", "sbtnMenu"})
            EXPECT_FALSE(form.findChild<QToolButton *>(QString::fromLatin1(hidden))->isVisible()) << hidden;
        EXPECT_EQ(form.findChild<QLabel *>(QStringLiteral("MessagePnl1"))->width(), 150);
        EXPECT_FALSE(form.findChild<QLabel *>(QStringLiteral("MessagePnl2"))->isVisible());
        QStringList offered;
        // Hidden entries stay in the menu's action list, so only the visible ones are collected
        // for the comparison.
        for (QAction *a : form.findChild<QMenu *>(QStringLiteral("PMoptions"))->actions())
            if (a->isVisible())
                offered << a->text();
        EXPECT_EQ(offered, QStringList{QStringLiteral("Print in Dos Mode")}) << "the show sets the report entries after";
    });
}

TEST_F(BulkPostRunnerTest, ConsecutiveRowsOfAGroupMakeOneDocument)
{
    // Grouped by grp, rows 1 and 2 become one docket that keeps the number D1 of its first row, so
    // "ignored" is not seen. Row 4 is of group A again but follows B, so it starts a third docket.
    // With an empty group field each row is a docket, which makes four.
    Row(1, "A", "D1", "bolt");
    Row(2, "A", "ignored", "nut");
    Row(3, "B", "D2", "screw");
    Row(4, "A", "D3", "washer");
    for (const auto &[group, expected] :
         {std::pair{QStringLiteral("grp"), QStringList{"D1:bolt,nut", "D2:screw", "D3:washer"}},
          std::pair{QString(), QStringList{"D1:bolt", "ignored:nut", "D2:screw", "D3:washer"}}}) {
        SCOPED_TRACE(group.toStdString());
        // Both rounds post the same source rows, so the first round's dockets and messages are
        // cleared; otherwise Dockets() and the dialog texts would hold both rounds.
        docs.Exec(QStringLiteral("DELETE FROM SDLINES"));
        docs.Exec(QStringLiteral("DELETE FROM SDMAIN"));
        dialogs.clear();
        Definition(group);
        Run([&](TfrmKorvexQueryParams &form) {
            Post(form);
            EXPECT_EQ(Panel(form, "MessagePnl1"), QStringLiteral("Processed Records : 4"));
            // The rows read stay 4 in both rounds, while the dockets posted are 3 and then 4.
            EXPECT_EQ(Panel(form, "MessagePnl2"), QStringLiteral("Posted Transactions : ") + QString::number(expected.size()));
            EXPECT_EQ(form.findChild<QProgressBar *>(QStringLiteral("ProgBar"))->value(), 0);
            EXPECT_TRUE(form.isVisible()) << "the form stays for further posts";
        });
        EXPECT_EQ(Dockets(), expected);
        EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Posting completed ")});
    }
}

TEST_F(BulkPostRunnerTest, ARejectedDocumentIsNotCountedAsPosted)
{
    // Makes the document number compulsory, so that the blank one in row 2 is refused when its
    // docket is saved.
    docs.Exec(QStringLiteral("UPDATE [PARAMETERS] SET Empty = 'F' WHERE Transid = 'SD' AND LOWER(Name) = 'docno'"));
    Definition(QStringLiteral("grp"));
    Row(1, "A", "D1", "bolt");
    Row(2, "B", "", "nut");
    Row(3, "C", "D3", "screw");
    Run([&](TfrmKorvexQueryParams &form) {
        Post(form);
        // All three rows count as processed, but only D1 and D3 as posted; the refusal of the
        // second docket does not stop the third.
        EXPECT_EQ(Panel(form, "MessagePnl1"), QStringLiteral("Processed Records : 3"));
        EXPECT_EQ(Panel(form, "MessagePnl2"), QStringLiteral("Posted Transactions : 2"));
    });
    EXPECT_EQ(Dockets(), (QStringList{"D1:bolt", "D3:screw"}));
    const QStringList texts = dialogs.texts();
    // An assertion rather than an expectation, because the lines below index both entries.
    ASSERT_EQ(texts.size(), 2) << texts.join(u'|').toStdString();
    EXPECT_TRUE(texts[0].startsWith(QStringLiteral("Transaction not saved. ")));
    EXPECT_GT(texts[0].size(), QStringLiteral("Transaction not saved. ").size()) << "with its text";
    EXPECT_EQ(texts[1], QStringLiteral("Posting completed "));
}

TEST_F(BulkPostRunnerTest, AFailureEndsThePostAndKeepsTheDocumentsBefore)
{
    StoreLimits().Attempts = 1;
    Definition(QStringLiteral("grp"));
    // Row 3 repeats the id 7001 that row 1 has used, so the run breaks at D3. Row 4 has an unused
    // id and would post if the run went on; that D4 is absent shows that it stopped.
    Row(1, "A", "D1", "bolt", 7001);
    Row(2, "B", "D2", "nut", 7002);
    Row(3, "C", "D3", "screw", 7001);
    Row(4, "D", "D4", "washer", 7004);
    Run([&](TfrmKorvexQueryParams &form) {
        Post(form);
        EXPECT_EQ(form.findChild<QProgressBar *>(QStringLiteral("ProgBar"))->value(), 0);
        EXPECT_EQ(Panel(form, "MessagePnl1"), QString()) << "no counts after a failure";
    });
    EXPECT_EQ(Dockets(), (QStringList{"D1:bolt", "D2:nut"}));
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Posting Terminated Unsuccessfully")});
}

} // namespace
