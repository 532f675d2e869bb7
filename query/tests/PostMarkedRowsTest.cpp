// "Post" in the result window: the stored documents of the marked rows loaded and stored again with their whole
// posting pipeline, each document in its own transaction, every marked row unmarked; and the posting object that
// the window keeps for the document type of its IViews.
#include "entry/tests/DocumentWindowFixture.h"

#include "docstore/uDbCall.h"
#include "docstore/uProvideLink.h"
#include "foundation/uDebugForm.h"
#include "foundation/uGeneralFunctions.h"
#include "platform/Clock.h"
#include "query/tests/CompanyIView.h"
#include "query/tests/ResultToolBar.h"
#include "query/tests/ResultGridDriver.h"
#include "query/uQueryProvideData.h"

#include <sqlite3.h>

#include <QPointer>
#include <QToolButton>

namespace {

// Saves three dockets through an entry window, moves the clock forward and posts marked rows again
// from a result window, so that a changed modification time tells which documents were stored
// anew. OpenDockets builds the IView with its two buttons, Mark selects rows by docket number, and
// Posted and Marks read back the database and the grid. The last test leaves the window out and
// works on a posting object directly, to check when it keeps or replaces its document object.
class PostMarkedRowsTest : public DocumentWindowFixture
{
protected:
    void SetUp() override
    {
        DocumentWindowFixture::SetUp();
        TFRMGenInputForm *w = Open();
        ASSERT_NE(w, nullptr);
        for (const char *no : {"D-1", "D-2", "D-3"})
            ids << SaveNew(w, QString::fromLatin1(no), {}, QStringLiteral("first"));
        // The entry window is gone before the posting starts, so the later saves come from the
        // result window or the posting object alone.
        delete w;
        ASSERT_EQ(Stored(), (QStringList{"D-1", "D-2", "D-3"}));
        // Every later save shows as a later modification time.
        Clock::setFixed(QDateTime(QDate(2026, 3, 9), QTime(9, 0)));
    }
    void TearDown() override
    {
        // The QPointer is null if no window was opened or it has already been destroyed, and
        // deleting null does nothing. The window goes before the base class takes down what it
        // works on.
        delete window.data();
        Clock::reset();
        DocumentWindowFixture::TearDown();
    }
    // The dockets IView (one row with no record id below the dockets) with the buttons of the posting.
    void OpenDockets(const QString &recordIdColumn, const QString &linkEntryDocId = {})
    {
        CompanyIView v(QStringLiteral("Dockets"));
        v.View.Report.TransId = QStringLiteral("SD");
        v.View.Report.RecordIdColumn = recordIdColumn;
        // The added row has a NULL id and the number Z, which sorts after D-1 to D-3. It can be
        // marked like a docket but has no document behind it.
        TSQL &s = v.View.AddSql(QStringLiteral("Dockets"), QStringLiteral("select SDMAINid, DocNo from SDMAIN union all "
                                                                          "select NULL, 'Z' order by DocNo"));
        v.View.AddColumn(QStringLiteral("sdmainid"), QStringLiteral("Numeric"), &s);
        v.View.AddColumn(QStringLiteral("docno"), QStringLiteral("Character"), &s);
        v.Save([this](const QString &sql) { docs.Exec(sql); });
        const QVariantMap name{{"n", QStringLiteral("dockets")}};
        const QString node = docs.Rows(QStringLiteral("SELECT KorvexFunctionsId FROM KORVEXFUNCTIONS WHERE QUERYMASTERID = "
                                                      "(SELECT QUERYMASTERID FROM QUERYMASTER WHERE QUERYNAME = :n)"),
                                       name)
                                 .value(0);
        ASSERT_FALSE(node.isEmpty());
        // Only the test that passes a link list adds the LinkEntryDocid column beforehand.
        // Skipping the update otherwise lets the other tests run without that column.
        if (!linkEntryDocId.isEmpty())
            docs.Exec(QStringLiteral("UPDATE QUERYMASTER SET LinkEntryDocid = :l WHERE QUERYNAME = :n"),
                      {{"l", linkEntryDocId}, {"n", name["n"]}});
        // The entries of a braced list are evaluated from left to right, so the increment in "i"
        // is done before "o" reads n: Mark/Unmark gets 9401 and ZZ1, Post gets 9402 and ZZ2.
        int n = 0;
        for (const char *caption : {"Mark/Unmark", "Post"})
            docs.Exec(QStringLiteral("INSERT INTO KORVEXFUNCTIONS (KorvexFunctionsId, ParentId, Caption, OptionType, TreeOrder, "
                                     "QUERYMASTERID, FROMLIBRARY) VALUES (:i, :p, :c, '', :o, "
                                     "(SELECT QUERYMASTERID FROM QUERYMASTER WHERE QUERYNAME = :n), 'F')"),
                      {{"i", 9400 + ++n}, {"p", node.toDouble()}, {"c", QString::fromLatin1(caption)},
                       {"o", QStringLiteral("ZZ%1").arg(n)}, {"n", name["n"]}});
        window = TfrmKorvexQuery::ShowQuery(QStringLiteral("Dockets"));
        ASSERT_NE(window, nullptr) << m_dialogs.texts().join(u'|').toStdString();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }
    // The grid row showing the docket number.
    int RowOf(const QString &docNo)
    {
        const ResultGrid &g = *window->Engine().Grid();
        for (int r = g.FixedRows(); r < g.RowCount(); ++r)
            if (g.Cell(2, r).trimmed() == docNo)
                return r;
        // A missing docket fails the test, but the first data row is still returned so that the
        // caller goes on with a valid index.
        ADD_FAILURE() << "no row " << docNo.toStdString();
        return g.FixedRows();
    }
    // The cell is clicked first because the button works on the current row. RowOf is asked again
    // for each number, so no row index is kept across a button press.
    void Mark(const QStringList &docNos)
    {
        for (const QString &no : docNos) {
            ClickCell(window, RowOf(no), 2);
            PressToolBarButton(window, QStringLiteral("Mark/Unmark"));
        }
    }
    QStringList Marks()
    {
        QStringList marks;
        const ResultGrid &g = *window->Engine().Grid();
        // The grid marks a row with a single dot. The numbers come in grid order, not in the order
        // of marking.
        for (int r = g.FixedRows(); r < g.RowCount(); ++r)
            if (g.Mark(r) == QLatin1String("."))
                marks << g.Cell(2, r).trimmed();
        return marks;
    }
    // The dockets saved again by the post (the others keep the first day's time).
    QStringList Posted()
    {
        // The dates are compared as text, which works because they are written year first. The
        // bound is the day SetUp fixed the clock to, so a document counts once it has been saved
        // after that.
        return docs.Rows(QStringLiteral("SELECT DocNo FROM SDMAIN WHERE ModifiedOn >= '2026-03-09' ORDER BY DocNo"));
    }

    QList<double> ids;
    QPointer<TfrmKorvexQuery> window;
};

TEST_F(PostMarkedRowsTest, MarkedDocumentsArePostedAgainAndEveryMarkGoes)
{
    OpenDockets(QStringLiteral("sdmainid"));
    // Z is marked as well, to show that a row without an id is passed over without a message and
    // still loses its mark.
    Mark({QStringLiteral("D-1"), QStringLiteral("D-3"), QStringLiteral("Z")});
    ASSERT_EQ(Marks(), (QStringList{"D-1", "D-3", "Z"}));
    PressToolBarButton(window, QStringLiteral("Post"));
    EXPECT_EQ(m_dialogs.texts(), QStringList());
    EXPECT_EQ(Posted(), (QStringList{"D-1", "D-3"})) << "the row without a record id posts nothing";
    EXPECT_EQ(Marks(), QStringList());
    EXPECT_EQ(Stored(), (QStringList{"D-1", "D-2", "D-3"})) << "no new document";
    auto *progress = window->findChild<QWidget *>(QStringLiteral("pnlProgress"));
    ASSERT_NE(progress, nullptr);
    EXPECT_FALSE(progress->isVisible());
    ASSERT_NE(window->Poster(), nullptr);
    EXPECT_FALSE(window->Poster()->LinkIds.has_value()) << "the IView limits no linked posting";
}

TEST_F(PostMarkedRowsTest, AFailingDocumentIsRolledBackAloneAndLosesItsMarkToo)
{
    // Every stored detail leaves a row, so a half-stored document would show.
    ASSERT_EQ(sqlite3_exec(TDatabase::Find(DocumentTypeFixture::DatabaseName)->Handle(),
                           "CREATE TRIGGER closed BEFORE UPDATE ON SDDETAIL WHEN (SELECT DocNo FROM SDMAIN "
                           "WHERE SDMAINid = old.SDMAINid) = 'D-2' BEGIN SELECT RAISE(ABORT, 'docket D-2 is closed'); END;"
                           "CREATE TABLE SAVES (DocNo TEXT);"
                           "CREATE TRIGGER saved AFTER UPDATE ON SDDETAIL BEGIN INSERT INTO SAVES "
                           "SELECT DocNo FROM SDMAIN WHERE SDMAINid = new.SDMAINid; END;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // The column is named in upper case here and "sdmainid" in the IView, so the match has to
    // ignore case.
    OpenDockets(QStringLiteral("SDMAINID"));
    Mark({QStringLiteral("D-1"), QStringLiteral("D-2"), QStringLiteral("D-3")});
    PressToolBarButton(window, QStringLiteral("Post"));
    // One message for three documents: D-2 reports its failure, and the run goes on to D-3 without
    // another.
    ASSERT_EQ(m_dialogs.texts().size(), 1);
    EXPECT_TRUE(m_dialogs.texts().first().contains(QLatin1String("docket D-2 is closed"))) << m_dialogs.texts().first().toStdString();
    // RAISE(ABORT) undoes only the failing statement and leaves the transaction open. Anything D-2
    // stored before it disappears only if the whole document is rolled back, while D-1 and D-3
    // must keep theirs.
    EXPECT_EQ(Posted(), (QStringList{"D-1", "D-3"}));
    EXPECT_EQ(docs.Rows("SELECT DocNo FROM SAVES ORDER BY DocNo"), (QStringList{"D-1", "D-3"}));
    EXPECT_EQ(Marks(), QStringList());
    EXPECT_TRUE(window->isVisible());
}

TEST_F(PostMarkedRowsTest, WithoutTheRecordIdColumnNothingIsPosted)
{
    // The IView has no column "docid", so no row can give a record id and the post stops before
    // the first document. That is why the mark stays here, whereas a document that fails on its
    // own loses it.
    OpenDockets(QStringLiteral("docid"));
    Mark({QStringLiteral("D-1")});
    PressToolBarButton(window, QStringLiteral("Post"));
    EXPECT_EQ(m_dialogs.texts(), QStringList{"Id field not found"});
    EXPECT_EQ(Posted(), QStringList());
    EXPECT_EQ(Marks(), QStringList{"D-1"}) << "the marks stay for another try";
}

TEST_F(PostMarkedRowsTest, TheIViewsLinkDefinitionLimitsTheLinkedPosting)
{
    // The column must exist before OpenDockets writes the link list into it.
    docs.Exec("ALTER TABLE QUERYMASTER ADD LinkEntryDocid Text(20)");
    OpenDockets(QStringLiteral("sdmainid"), QStringLiteral("76"));
    Mark({QStringLiteral("D-1")});
    PressToolBarButton(window, QStringLiteral("Post"));
    EXPECT_EQ(m_dialogs.texts(), QStringList());
    EXPECT_EQ(Posted(), QStringList{"D-1"});
    TQueryProvideData *poster = window->Poster();
    ASSERT_NE(poster, nullptr);
    ASSERT_NE(poster->DocCall(), nullptr);
    // The list is an optional: no value means the links are not limited, as in the first test,
    // while a value names the ones to post.
    ASSERT_TRUE(poster->DocCall()->LinkPoster->SelectedLinks.has_value());
    EXPECT_EQ(*poster->DocCall()->LinkPoster->SelectedLinks, QStringList{"76"});
}

// The document object follows the type and the link list: the same ones keep it, another builds a new one, and a
// type that cannot be built leaves none, so that nothing is posted as a document of the type before.
TEST_F(PostMarkedRowsTest, ANewTypeBuildsANewDocumentObject)
{
    // Declared before the poster, so it is destroyed after it and the DataModule pointer stays
    // valid for the poster's whole life.
    QObject module;
    TQueryProvideData poster;
    poster.DataModule = &module;
    poster.DatabaseName = DocumentTypeFixture::DatabaseName;
    poster.SetTransId(QStringLiteral("SD"));
    TDbCall *first = poster.DocCall();
    ASSERT_NE(first, nullptr);
    // Case and trailing blanks do not make a new type, so the document object must be the same
    // one.
    poster.SetTransId(QStringLiteral("sd "));
    EXPECT_EQ(poster.DocCall(), first);
    EXPECT_THROW(poster.SetTransId(QStringLiteral("XX")), Exception);
    // The failed type has also dropped the SD object, so the pointer in first is not used from
    // here on.
    EXPECT_EQ(poster.DocCall(), nullptr);
    EXPECT_EQ(poster.DocTransId(), QString());
    // Without a document object PostRecord answers false instead of raising, and D-1 keeps its old
    // time.
    EXPECT_FALSE(poster.PostRecord(ids[0]));
    EXPECT_EQ(Posted(), QStringList());
    poster.SetTransId(QStringLiteral("SD"));
    ASSERT_NE(poster.DocCall(), nullptr);
    // The re-post saves without the rights of an entry window: the trace says who posted what.
    QStringList traced;
    const QString programPath = Current().ProgramPath;
    // The trace settings are global to the program. The path is pointed at the test installation
    // while tracing is on and put back afterwards.
    Current().ProgramPath = docs.Installation().BinPath();
    Current().TraceOn = true;
    Current().CurUserName = QStringLiteral("tester");
    TTraceProtocol::Instance().SetVisible(true);
    // The lambda fills the local list by reference, so it may only be called while this test runs.
    TTraceProtocol::Instance().SetLineShown([&](const QString &line) { traced << line; });
    EXPECT_TRUE(poster.PostRecord(ids[1]));
    TTraceProtocol::Instance().Reset();
    Current().TraceOn = false;
    Current().ProgramPath = programPath;
    EXPECT_EQ(Posted(), QStringList{"D-2"});
    EXPECT_EQ(traced.filter(QStringLiteral("tester re-posts SD record ") + FloatToText(ids[1])).size(), 1)
        << traced.join(u'\n').toStdString();
    EXPECT_FALSE(poster.DocCall()->LinkPoster->SelectedLinks.has_value());
    // The type stays SD and only the link list changes. The object must be replaced all the same,
    // which shows in its SelectedLinks; comparing pointers would prove little, since a new object
    // can get the address of the old one.
    poster.LinkIds = QStringList{QStringLiteral("76")};
    poster.SetTransId(QStringLiteral("SD"));
    ASSERT_NE(poster.DocCall(), nullptr);
    ASSERT_TRUE(poster.DocCall()->LinkPoster->SelectedLinks.has_value()) << "built again for the link list";
    EXPECT_EQ(*poster.DocCall()->LinkPoster->SelectedLinks, QStringList{"76"});
}

} // namespace
