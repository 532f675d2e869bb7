// Linked documents through the whole headless save. Two types made by the definition writer:
//   "SO" (source): frame 1 "Head"  (SOMAIN)  docno (numbered "SO/"), party, post, company, total n, customer
//                  frame 2 "Lines" (SOLINES, grid) item, qty n, lpost, grp
//   "DN" (target): frame 1 "Note"  (DNMAIN)  dnno, party, item, qty n, srcid, partyid n, partyname
//                  frame 2 "Rows"  (DNROWS, grid) ritem, rqty n
// The link "PerRow" generates one DN per line of SO; each type has a master-detail rule on ITEMSTOCK (ordered by SO
// lines, delivered by DN notes); customer and partyname are keys of PARTY. Each note has a group map "NoteMap" over
// its header (amount from qty, matched to item) whose records go to DNMATCH, the table of the match transaction
// "MT". DN has approval levels: the Clerks' level 1 (the signed-in user's) may work the group map, below the
// Managers' level 2, so that notes stay open to change.
#include "designer/DesignObjects.h"
#include "designer/DesignerKeys.h"
#include "docstore/UApprovalManager.h"
#include "docstore/tests/DocTypeFixture.h"
#include "docstore/uDbCall.h"
#include "docstore/uMDMap.h"
#include "docstore/uProvideLink.h"
#include "platform/Clock.h"
#include "platform/Exception.h"
#include "platform/TransactionGuard.h"
#include "repository/UStoreProperty.h"
#include "testing/RecordingSaveProgress.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDir>
#include <QFileInfo>

#include <functional>
#include <tuple>

namespace {

// Ids of the KORVEXUSERS rows that SetUp inserts. An approval level names one of them as
// whole-number text in UserId, and CurCategoryId says which of them the signed-in user belongs to.
constexpr double Clerks = 301, Visitors = 302, Managers = 303;

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

// The design objects of one document type, saved by the definition writer.
struct DesignDoc
{
    TDesignerEDoc doc;
    // Owns the objects; list and frames hold bare pointers to the same ones. Growth of the vector
    // moves the unique_ptrs, not the objects, so those pointers stay good for the life of the
    // struct. doc is declared first and so destroyed last, after the objects whose Parent may
    // point to it.
    std::vector<std::unique_ptr<DesignObject>> objects;
    QList<DesignObject *> list;
    QList<TDesignerFrame *> frames;

    // Takes ownership of an object just made with new and ties it to its parent. The order of the
    // calls becomes the order of list, which Write hands to the definition writer.
    template <class T> T *Add(T *object, DesignObject *parent)
    {
        object->Parent = parent;
        objects.emplace_back(object);
        list << object;
        return object;
    }
    // The order of the calls gives the frames their numbers: Head before Lines makes Lines frame
    // 2, the number that sourceframe=2 in the rules and DeleteRow(2, ...) in the tests rely on.
    TDesignerFrame *Frame(const QString &name, const QString &table, bool grid)
    {
        auto *f = Add(new TDesignerFrame(name), &doc);
        f->SetCaption(name);
        f->TABLENAME = table;
        f->Bounds = QRect(0, 0, 800, 100);
        if (grid)
            f->SetAsGrid(TrueText);
        frames << f;
        return f;
    }
    TDesignerField *Field(TDesignerFrame *in, const QString &name, bool number = false)
    {
        auto *f = Add(new TDesignerField(name, &doc), in);
        f->DataType = number ? QStringLiteral("Numeric") : QStringLiteral("Character");
        f->DataWidth = number ? 10 : 30;
        f->Decimals = number ? 2 : 0;
        f->SetLabelCaption(name);
        // Spreads the fields over three heights that fit the frame's 100. Add has already put the
        // field into list: docno is the third object of SO, 3 % 3 = 0, so its top is 10; party is
        // the fourth and gets 40, post 70, company 10 again.
        f->SavedTop = 10 + 30 * int(list.size() % 3);
        f->SavedLeft = 10;
        f->SavedHeight = 20;
        f->SavedWidth = 100;
        return f;
    }
};

// Fixture for the link tests. SetUp fills the design objects in memory, and a test may change them
// until it calls Install, which writes them to the database. After that the usual path is Make for
// a document object, Fill for its fields, Save for the transaction, and then plain SQL on the
// written tables through Notes, NotesOf, RowsOf and Stock. A change to a design object after
// Install has no effect on the stored type.
class ProvideLinkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Clock::setFixed(QDateTime(QDate(2026, 3, 1), QTime(10, 0)));
        // Each reading moves the clock on, so times taken one after another differ, yet are the
        // same on each run of the test.
        Clock::setReadingHook([] { Clock::advance(1); });
        // Not a member of the fixture: without the reset the value left by an earlier test would
        // carry over into this one.
        LastKey = 0;
        // The limits are shared by the whole process, so they go back to their defaults first;
        // then the pauses are set to 0 to keep the tests from waiting.
        StoreLimits() = TStoreLimits();
        StoreLimits().PauseMs = 0;
        MDMapLimits().PauseMs = 0;
        Current().CurUserName = QStringLiteral("tester");
        Current().CurUserId = 9001;
        // Puts the user at DN's approval level 1, the one that may work the group map.
        Current().CurCategoryId = RecordId(Clerks);
        // The folder row whose id, 7, the types name in FOLDER.
        fx.Exec("insert into KORVEXFUNCTIONS (KorvexFunctionsId, ParentId, Caption, NodeType, CTreeOrder) values "
                "(7, 0, 'Sales', 'F', 'AB')");
        fx.Exec("insert into KORVEXUSERS (KorvexUsersid, UserName, NodeLevel) values (:c, 'Clerks', 1), "
                "(:v, 'Visitors', 1), (:m, 'Managers', 1)",
                {{"c", Clerks}, {"v", Visitors}, {"m", Managers}});
        // The master table belongs to no document type of the tests, so it is made by hand here
        // and not by the definition writer.
        fx.Exec("Create Table ITEMSTOCK (ITEMSTOCKid Double, code Text(30), ordered Double, delivered Double, "
                "Constraint QPKITEMSTOCKid Primary Key(ITEMSTOCKid))");
        // Amounts start at 0, so what Stock reads later is exactly what the saves have posted.
        fx.Exec("insert into ITEMSTOCK values (1, 'Bolt', 0, 0), (2, 'Nut', 0, 0), (3, 'Gear', 0, 0)");
        Build();
    }
    // Undoes the process-wide settings for tests that run later. Current() is not restored here;
    // SetUp assigns its user and category afresh.
    void TearDown() override
    {
        StoreLimits() = TStoreLimits();
        MDMapLimits() = TMDMapLimits();
        Clock::reset();
    }

    void Build()
    {
        so.doc.TRANSID = QStringLiteral("SO");
        so.doc.TRANSDESC = QStringLiteral("Sales Order");
        so.doc.FOLDER = QStringLiteral("7");
        head = so.Frame(QStringLiteral("Head"), QStringLiteral("SOMAIN"), false);
        lines = so.Frame(QStringLiteral("Lines"), QStringLiteral("SOLINES"), true);
        docno = so.Field(head, QStringLiteral("docno"));
        // The number comes from the sequence that Install adds, so Fill leaves docno alone.
        docno->ModeOfEntry = QStringLiteral("AutoGenerate");
        for (const char *f : {"party", "post", "company"})
            so.Field(head, QString::fromLatin1(f));
        so.Field(head, QStringLiteral("total"), true);
        customer = so.Field(head, QStringLiteral("customer"));
        Key(customer);
        so.Field(lines, QStringLiteral("item"));
        so.Field(lines, QStringLiteral("qty"), true);
        so.Field(lines, QStringLiteral("lpost"));
        so.Field(lines, QStringLiteral("grp"));
        // For each row of frame 2 the rule finds the ITEMSTOCK row whose code equals the item and
        // adds the quantity to ordered. A line of 3 Bolt raises ordered by 3; when the line is
        // deleted, the 3 is taken off again.
        so.doc.EXPRESSIONSET = QStringLiteral("{mdmap}\ntransid=so\nsourceframe=2\ntablename=ITEMSTOCK\n@code=item\n"
                                              "+ordered=qty");
        // The link names its target by type id alone, so it can be made before DN is built.
        perRow = Link(QStringLiteral("PerRow"), QStringLiteral("DN"), lines);
        Map(perRow, "party", 1, "party", 1);
        Map(perRow, "item", 0, "item", 1);
        Map(perRow, "qty", 0, "qty", 1);
        dn.doc.TRANSID = QStringLiteral("DN");
        dn.doc.TRANSDESC = QStringLiteral("Delivery Note");
        dn.doc.FOLDER = QStringLiteral("7");
        note = dn.Frame(QStringLiteral("Note"), QStringLiteral("DNMAIN"), false);
        rows = dn.Frame(QStringLiteral("Rows"), QStringLiteral("DNROWS"), true);
        for (const char *f : {"dnno", "party", "item"})
            dn.Field(note, QString::fromLatin1(f));
        dn.Field(note, QStringLiteral("qty"), true);
        dn.Field(note, QStringLiteral("srcid"));
        // A plain number field next to the key field partyname, so that FieldMappings can send a
        // key to a number and an id to a key.
        dn.Field(note, QStringLiteral("partyid"), true);
        Key(dn.Field(note, QStringLiteral("partyname")));
        dn.Field(rows, QStringLiteral("ritem"));
        dn.Field(rows, QStringLiteral("rqty"), true);
        // The counterpart of the rule of SO, working on the header (frame 1): a note adds its one
        // quantity to delivered. The {aftercancel} event sets a variable that nothing reads; the
        // test of cancelling looks for its evaluation in the trace.
        dn.doc.EXPRESSIONSET = QStringLiteral("{mdmap}\ntransid=dn\nsourceframe=1\ntablename=ITEMSTOCK\n@code=item\n"
                                              "+delivered=qty\n{aftercancel}\ncancelled := 1");
        groupMap = dn.Add(new TDesignerMatchForm(QStringLiteral("NoteMap")), note);
        groupMap->MATCHTRANSID = QStringLiteral("MT");
        groupMap->FRAMENAME = note;
        groupMap->VALIDATEFIELD = QStringLiteral("amount");
        groupMap->IDFIELD = QStringLiteral("item");
        groupMap->GENKORVEXQUERY = TrueText;
        // Gives one row whatever the data is, so the map's query does not depend on other records.
        groupMap->KORVEXQUERY = QStringLiteral("select 1 as open");
        groupMap->SourceFields = {QStringLiteral("qty")};
        groupMap->TargetFields = {QStringLiteral("amount")};
        // Level 1 gets the group map as its operation, level 2 gets none.
        // RefusedLinkRightsPostNothing adds a level to SO in the same way.
        for (const auto &[category, name, no] : {std::tuple{Clerks, "Clerks", "1"}, std::tuple{Managers, "Managers", "2"}}) {
            auto level = std::make_unique<AList>();
            level->UserId = QString::number(qint64(category));
            level->ApprovalName = QString::fromLatin1(name);
            level->LevelNo = QString::fromLatin1(no);
            if (category == Clerks)
                level->Operations << groupMap;
            // The document takes over the level here, so level must not be used after this line.
            dn.doc.ApprovalLevels.push_back(std::move(level));
        }

        mt.doc.TRANSID = QStringLiteral("MT");
        mt.doc.TRANSDESC = QStringLiteral("Note adjustments");
        mt.doc.FOLDER = QStringLiteral("7");
        TDesignerFrame *match = mt.Frame(QStringLiteral("Match"), QStringLiteral("DNMATCH"), false);
        // The columns the group map works with: parentdocid ties a record to its note, amount
        // receives the note's quantity, and groupno with grouporder place the record among the
        // adjustments of one group.
        for (const char *f : {"parentdocid", "groupno", "grouporder", "amount", "adjustedvalue"})
            mt.Field(match, QString::fromLatin1(f), true);
        mt.Field(match, QStringLiteral("fullyadjusted"));
    }
    // Makes the field a key whose text is looked up in PARTY. What its column stores is the record
    // id, not the name: partyname reads back as 501 or 502.
    static void Key(TDesignerField *f)
    {
        f->ModeOfEntry = QStringLiteral("From Party Master");
        f->SourceKey = TrueText;
        f->SourceTable = QStringLiteral("PARTY");
        f->SourceField = QStringLiteral("name");
    }

    // A link of the source document: one target per document when basedOn is null.
    TDesignerLED *Link(const QString &name, const QString &target, TDesignerFrame *basedOn, DesignDoc *from = nullptr)
    {
        DesignDoc &d = from ? *from : so;
        // The link hangs on the document's first frame, so at least one Frame call has to come
        // before Link; first() has no answer on an empty list.
        auto *l = d.Add(new TDesignerLED(name), d.frames.first());
        l->TARGETTRANSID = target;
        l->BASEDONFRAME = basedOn;
        l->ACTIVE = TrueText;
        return l;
    }
    // The one active link: a note per document ("Whole") with the party.
    TDesignerLED *OnlyWholeLink()
    {
        // PerRow is still written to the database, but an inactive link is not loaded by default.
        perRow->ACTIVE = FalseText;
        TDesignerLED *whole = Link(QStringLiteral("Whole"), QStringLiteral("DN"), nullptr);
        Map(whole, "party", 1, "party", 1);
        return whole;
    }
    // Appends one mapping to a set of parallel lists. Index i has to describe the same mapping in
    // all of them, so each list gets an entry on each call, even an empty one. With a document
    // link, source row 0 takes all rows of a grid and target row 0 appends them to the target
    // grid; a positive number names a fixed row.
    static void Map(TDesignerLED *l, const char *source, int sourceRow, const char *target, int targetRow,
                    const char *value = "", const char *group = "", const char *control = "", const char *matchToId = "")
    {
        l->SourceFieldNames << QString::fromLatin1(source);
        l->SourceRowNos << QString::number(sourceRow);
        l->TargetFieldNames << QString::fromLatin1(target);
        l->TargetRownos << QString::number(targetRow);
        l->FieldValues << QString::fromLatin1(value);
        l->FieldIdValues << QString();
        l->GroupfieldNames << QString::fromLatin1(group);
        l->ControlFieldnames << QString::fromLatin1(control);
        l->MatchToIds << QString::fromLatin1(matchToId);
        // Read after the name was appended, so the order counts from 1: the third Map call on
        // PerRow gives 3.
        l->RowOrders << QString::number(l->SourceFieldNames.size());
    }

    // Runs the definition writer as a caller without windows has to: lay out the frames, hand over
    // objects, frames and panels, list the schema changes, save, and mark as saved. The call for
    // MT sets groupStructure.
    void Write(DesignDoc &d, bool groupStructure = false)
    {
        auto layout = &d.doc.Layout;
        layout->Size = QSize(800, 400);
        layout->CreateRootPanel();
        for (TDesignerFrame *f : std::as_const(d.frames))
            layout->AddFrame(f);
        RecordingSaveProgress progress;
        TStoreProperty store;
        store.Objects = d.list;
        store.Frames = d.frames;
        // Read after the frames were placed. The layout keeps the panels; the writer gets bare
        // pointers.
        for (const auto &panel : d.doc.Layout.Panels)
            store.SplitPanels << panel.get();
        store.Document = &d.doc;
        store.DatabaseName = fx.DatabaseName;
        store.Owner = &owner;
        store.Progress = &progress;
        store.GroupStructure = groupStructure;
        store.ListSchemaChanges();
        // Throws instead of using an ASSERT, which would leave just this helper and let the test
        // go on without its type. The text carries the writer's own messages.
        if (!store.SaveDocument())
            throw Exception(QStringLiteral("The document was not saved: ") + progress.Messages.join(u'\n'));
        store.MarkSaved();
    }
    // Writes the types (the match transaction and the target first) and the numbering of SO.
    void Install()
    {
        // MT comes first because the group map of DN names it, and DN comes before SO because the
        // links of SO point to it.
        Write(mt, true);
        Write(dn);
        Write(so);
        // Numbers begin after 0 with the prefix SO/. ErrorsRollTheWholeSaveBack also watches
        // LastNo of this sequence.
        fx.AddSequence(QStringLiteral("SO"), QStringLiteral("docno"), QStringLiteral("SO/"), 0, true);
    }

    // Makes a document object for one type. before runs ahead of SetTransId, for settings that
    // decide what is loaded, such as LinkIds.
    std::unique_ptr<TDbCall> Make(const QString &transId = QStringLiteral("SO"),
                                  const std::function<void(TDbCall &)> &before = {})
    {
        auto d = std::make_unique<TDbCall>();
        d->DatabaseName = fx.DatabaseName;
        // The hook writes into the fixture's trace list, so the object must not outlive the
        // fixture.
        d->TraceHook = [this](const QString &line) { trace << line; };
        // The default is an empty std::function, and calling one throws.
        if (before)
            before(*d);
        // The type and its link targets are loaded here: Targets can be read right after Make, and
        // a link whose target type does not exist already throws at this point. DatabaseName has
        // to be set before.
        d->SetTransId(transId);
        return d;
    }

    struct Line
    {
        // Quantities are text, as the store takes them. {"Bolt", "3"} leaves lpost at "t" and grp
        // empty.
        QString item, qty, lpost = QStringLiteral("t"), grp;
    };
    // Sets texts only; a key field such as customer needs its record id as well and is stored by
    // the test itself.
    static void Fill(TDbCall &d, const QString &party, const QList<Line> &items, const QString &post = QStringLiteral("t"),
                     const QString &company = QString())
    {
        TStoreData &s = *d.Store;
        s.StoreFieldByName(QStringLiteral("party"), 1, party);
        s.StoreFieldByName(QStringLiteral("post"), 1, post);
        s.StoreFieldByName(QStringLiteral("company"), 1, company);
        // Tests that need a total overwrite this after Fill.
        s.StoreFieldByName(QStringLiteral("total"), 1, QStringLiteral("0"));
        // Store rows count from 1, the list from 0.
        for (int row = 1; row <= items.size(); ++row) {
            s.StoreFieldByName(QStringLiteral("item"), row, items[row - 1].item);
            s.StoreFieldByName(QStringLiteral("qty"), row, items[row - 1].qty);
            s.StoreFieldByName(QStringLiteral("lpost"), row, items[row - 1].lpost);
            s.StoreFieldByName(QStringLiteral("grp"), row, items[row - 1].grp);
        }
    }
    // A save as the entry window runs one: approvals decided before the transaction; answers the saved id.
    double Save(TDbCall &d)
    {
        // Stays outside the transaction and before it: the save works with the decisions made
        // here.
        d.Approvals->ProcessSave();
        // Without the Commit below, as when SaveDocument throws, the guard rolls everything back
        // on leaving.
        TransactionGuard tx(fx.Db());
        d.SaveDocument();
        // An EXPECT and not an ASSERT, since ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_EQ(d.ValidationText, QString());
        // Orders made by a link carry a T1SourceId, so they are left out. In the cycle test one
        // save leaves three SOMAIN rows, and just the one without a source is the order that was
        // saved.
        const double id = fx.Value("select max(SOMAINid) from SOMAIN where T1SourceId is null or T1SourceId = 0").toDouble();
        tx.Commit();
        return id;
    }
    // The error of a save that must fail; the transaction is rolled back.
    QString FailedSave(TDbCall &d)
    {
        // Answers the exception's message, or the validation text with a prefix, or an empty
        // string when nothing went wrong. In that last case too nothing stays, because there is no
        // Commit.
        d.Approvals->ProcessSave();
        try {
            // Declared inside the try, so the rollback is done before the catch block resets the
            // document.
            TransactionGuard tx(fx.Db());
            d.SaveDocument();
            if (!d.ValidationText.isEmpty())
                return QStringLiteral("validation: ") + d.ValidationText;
        } catch (const Exception &e) {
            // Clears what the broken save left in the object, so that it can load or fill a
            // document again.
            d.ResetDocument();
            return e.Message();
        }
        return QString();
    }

    // Sorted by item and not by line: lines Bolt, Nut, Gear come back as Bolt, Gear, Nut.
    QStringList Notes()
    {
        QStringList out;
        for (const QVariantMap &r : fx.Rows("select party, item, qty, T1SourceId, LATemplateId from DNMAIN order by item"))
            out << QStringLiteral("%1|%2|%3").arg(r.value("party").toString(), r.value("item").toString(),
                                                  r.value("qty").toString());
        return out;
    }
    // The id of the link's definition, which its notes carry in LATemplateId.
    double LinkId(const char *name)
    {
        return fx.Value("select LinkentryDocid from LINKENTRYDOC where LinkdefName = :n", {{"n", QString::fromLatin1(name)}})
            .toDouble();
    }
    // The DN notes a link made: their main rows' columns.
    QList<QVariantMap> NotesOf(const char *link)
    {
        // The maps are keyed by lower-case column names whatever the SQL says, hence
        // value("t1sourceid") in the tests.
        return fx.Rows("select * from DNMAIN where LATemplateId = :l order by DNMAINid", {{"l", LinkId(link)}});
    }
    // The grid rows of the first note of a link: "ritem|rqty" texts in row order.
    QStringList RowsOf(const char *link)
    {
        QStringList out;
        // A missing note answers a text of its own, so it cannot be taken for a note without rows.
        // A quantity that no mapping fills shows as 0, as in "Bolt|0".
        const QList<QVariantMap> notes = NotesOf(link);
        if (notes.isEmpty())
            return {QStringLiteral("no note")};
        for (const QVariantMap &r : fx.Rows("select ritem, rqty from DNROWS where DNMAINid = :m order by DNROWSrow",
                                            {{"m", notes[0].value("dnmainid")}}))
            out << r.value("ritem").toString() + u'|' + r.value("rqty").toString();
        return out;
    }
    // Saves a loaded document again after a change.
    void Resave(TDbCall &d, double id, const std::function<void(TStoreData &)> &change = {})
    {
        // Loading comes first, since it fills the store from the database; a change made before it
        // would be lost.
        d.LoadRecord(id);
        if (change)
            change(*d.Store);
        Save(d);
    }
    // The column goes into the SQL text because a name cannot be bound; the code is bound.
    double Stock(const char *code, const char *column)
    {
        return fx.Value(QStringLiteral("select %1 from ITEMSTOCK where code = :c").arg(QString::fromLatin1(column)),
                        {{"c", QString::fromLatin1(code)}})
            .toDouble();
    }

    DocTypeFixture fx;
    QObject owner;
    // These own the design objects; the pointers below point into them and are set by Build, so
    // they hold from SetUp to the end of the test.
    DesignDoc so, dn, mt;
    TDesignerMatchForm *groupMap = nullptr;
    TDesignerFrame *head = nullptr, *lines = nullptr, *note = nullptr, *rows = nullptr;
    TDesignerField *docno = nullptr, *customer = nullptr;
    TDesignerLED *perRow = nullptr;
    // Collects the lines of all objects made by Make. A test that counts them clears the list
    // first.
    QStringList trace;
};

// DN has no link of its own here. The test runs the transaction itself, as Save answers an id from
// SOMAIN, where this test makes no row.
TEST_F(ProvideLinkTest, ATypeWithoutLinksPostsNothing)
{
    Install();
    auto d = Make(QStringLiteral("DN"));
    EXPECT_TRUE(d->LinkPoster->Targets.empty());
    d->Store->StoreFieldByName(QStringLiteral("item"), 1, QStringLiteral("Bolt"));
    d->Store->StoreFieldByName(QStringLiteral("qty"), 1, QStringLiteral("2"));
    d->Approvals->ProcessSave();
    TransactionGuard tx(fx.Db());
    d->SaveDocument();
    ASSERT_EQ(d->ValidationText, QString());
    EXPECT_TRUE(d->LinkPoster->PostLinks(1)) << "nothing to post is success";
    tx.Commit();
    EXPECT_EQ(fx.Count("DNMAIN"), 1);
    EXPECT_EQ(fx.Count("SOMAIN"), 0);
}

TEST_F(ProvideLinkTest, RowTargetsAreCreatedUpdatedAndRemovedWithTheirRows)
{
    Install();
    auto d = Make();
    ASSERT_EQ(d->LinkPoster->Targets.size(), 1u);
    Fill(*d, QStringLiteral("Acme"), {{"Bolt", "3"}, {"Nut", "5"}, {"Gear", "7"}});
    const double id = Save(*d);
    EXPECT_EQ(Notes(), (QStringList{"Acme|Bolt|3", "Acme|Gear|7", "Acme|Nut|5"}));
    // Each note carries its line's record id and the link id.
    const QList<QVariantMap> stamped = fx.Rows("select l.item, n.LATemplateId from SOLINES l, DNMAIN n "
                                               "where n.T1SourceId = l.SOLINESid order by l.item");
    ASSERT_EQ(stamped.size(), 3);
    for (const QVariantMap &r : stamped)
        EXPECT_EQ(r.value("latemplateid").toDouble(), LinkId("PerRow"));
    // The masters of the source and of its targets meet in one write.
    EXPECT_EQ(Stock("Bolt", "ordered"), 3);
    EXPECT_EQ(Stock("Nut", "delivered"), 5);
    // Taken with the record ids before the second save, so that the later comparison shows the
    // same records and not new ones with equal contents.
    const QList<QVariantMap> kept = fx.Rows("select DNMAINid, item from DNMAIN where item <> 'Nut' order by item");

    // Saved again with the middle line deleted and a quantity changed: that line's note goes, the others are
    // updated in place.
    d->LoadRecord(id);
    // Frame 2, row 2 is the Nut line. Gear moves up from row 3 to row 2, so the next line changes
    // Gear's quantity.
    d->Store->DeleteRow(2, 2);
    d->Store->StoreFieldByName(QStringLiteral("qty"), 2, QStringLiteral("8"));
    Save(*d);
    EXPECT_EQ(Notes(), (QStringList{"Acme|Bolt|3", "Acme|Gear|8"}));
    EXPECT_EQ(fx.Rows("select DNMAINid, item from DNMAIN order by item"), kept) << "the same notes, updated";
    // The removed note takes its 5 back.
    EXPECT_EQ(Stock("Nut", "delivered"), 0);
    EXPECT_EQ(Stock("Nut", "ordered"), 0);
    // The old 7 is replaced by 8; adding without taking off the old amount would give 15.
    EXPECT_EQ(Stock("Gear", "delivered"), 8);
    EXPECT_EQ(Stock("Gear", "ordered"), 8);
}

TEST_F(ProvideLinkTest, AHighestValueIsRecomputedFromTheSourcesOwnLinesAfterItsTargetsWereWritten)
{
    // The order keeps the highest line quantity per item; each line's note is of one piece.
    fx.Exec("alter table ITEMSTOCK add maxqty Double");
    // Has to be added before Install, which stores the expression set with the type.
    so.doc.EXPRESSIONSET += QStringLiteral("\n>maxqty=qty");
    perRow->ACTIVE = FalseText;
    TDesignerLED *ones = Link(QStringLiteral("Ones"), QStringLiteral("DN"), lines);
    Map(ones, "party", 1, "party", 1);
    Map(ones, "item", 0, "item", 1);
    // With no source field the constant is sent: each note gets the quantity 1, whatever its line
    // says.
    Map(ones, "", 1, "qty", 1, "1");
    Install();
    auto d = Make();
    Fill(*d, QStringLiteral("Acme"), {{"Bolt", "3"}, {"Bolt", "5"}});
    const double id = Save(*d);
    ASSERT_EQ(Notes(), (QStringList{"Acme|Bolt|1", "Acme|Bolt|1"}));
    // The higher of the two lines, 3 and 5; the notes' quantity of 1 plays no part.
    EXPECT_EQ(Stock("Bolt", "maxqty"), 5);

    // The line holding the highest quantity goes, and its note with it: the highest of the remaining order lines.
    Resave(*d, id, [](TStoreData &s) { s.DeleteRow(2, 2); });
    EXPECT_EQ(Notes(), QStringList{"Acme|Bolt|1"});
    EXPECT_EQ(Stock("Bolt", "maxqty"), 3);
    EXPECT_EQ(Stock("Bolt", "ordered"), 3);
    EXPECT_EQ(Stock("Bolt", "delivered"), 1);
}

TEST_F(ProvideLinkTest, ADocumentLevelLinkSavedTwiceUpdatesItsOneTarget)
{
    TDesignerLED *whole = OnlyWholeLink();
    Map(whole, "total", 1, "qty", 1);
    Install();
    // Made by hand before the first save. It takes one row per link and source when a stored
    // document is saved again.
    fx.Exec("Create Table SOPOSTED (LINKENTRYDOCID Integer, RECORDID Double)");
    auto d = Make();
    ASSERT_EQ(d->LinkPoster->Targets.size(), 1u) << "an inactive link is not loaded";
    Fill(*d, QStringLiteral("Acme"), {{"Bolt", "1"}});
    d->Store->StoreFieldByName(QStringLiteral("total"), 1, QStringLiteral("40"));
    const double id = Save(*d);
    EXPECT_EQ(fx.Count("SOPOSTED"), 0) << "a new source adds no row";
    Resave(*d, id, [](TStoreData &s) { s.StoreFieldByName(QStringLiteral("total"), 1, QStringLiteral("45")); });
    // A second save without a change: it must neither make another note nor add another row to
    // SOPOSTED.
    Resave(*d, id);
    const QList<QVariantMap> notes = NotesOf("Whole");
    ASSERT_EQ(notes.size(), 1);
    EXPECT_EQ(notes[0].value("qty").toDouble(), 45);
    EXPECT_EQ(notes[0].value("t1sourceid").toDouble(), id);
    EXPECT_EQ(notes[0].value("approvalstatus").toString(), "W") << "the target's own approval level";
    EXPECT_EQ(fx.Rows("select LINKENTRYDOCID, RECORDID from SOPOSTED"),
              (QList<QVariantMap>{{{"linkentrydocid", qint64(LinkId("Whole"))}, {"recordid", id}}}));
}

// One document goes through the states of the control field: on, switched off, left off, on again.
// Capital T in the first save and small t later both count as on.
TEST_F(ProvideLinkTest, AControlFieldPostsRemovesAndLeavesTheTarget)
{
    OnlyWholeLink()->POSTCONTROLFIELD = QStringLiteral("post");
    Install();
    auto d = Make();
    Fill(*d, QStringLiteral("Acme"), {{"Bolt", "1"}}, QStringLiteral("T"));
    const double id = Save(*d);
    EXPECT_EQ(NotesOf("Whole").size(), 1) << "control t";
    // Builds a change for Resave. The pointer is captured, which is fine here because string
    // literals live as long as the program.
    auto post = [](const char *v) {
        return [v](TStoreData &s) { s.StoreFieldByName(QStringLiteral("post"), 1, QString::fromLatin1(v)); };
    };
    Resave(*d, id, post("f"));
    EXPECT_EQ(NotesOf("Whole").size(), 0) << "switched to f";
    // There is no note left to remove, and the save must still succeed.
    Resave(*d, id, post("f"));
    EXPECT_EQ(NotesOf("Whole").size(), 0) << "left f";
    Resave(*d, id, post("t"));
    EXPECT_EQ(NotesOf("Whole").size(), 1) << "on again";
}

// Loading must end although the links form a circle, and a second save must find the chained
// documents again.
TEST_F(ProvideLinkTest, ChainsAndCyclesAreLoadedOncePostedOnceAndRemovedWithTheirParents)
{
    // SO lines give notes; every note gives back a sales order (a cycle SO -> DN -> SO).
    TDesignerLED *back = Link(QStringLiteral("Back"), QStringLiteral("SO"), nullptr, &dn);
    // The returned order gets the note's item as its party, which lets the query below tell the
    // orders apart.
    Map(back, "item", 1, "party", 1);
    Install();
    auto d = Make();
    // PerRow and Back. When Back leads to SO again, the links of SO are not added a second time.
    ASSERT_EQ(d->LinkPoster->Targets.size(), 2u);
    EXPECT_EQ(d->LinkPoster->Targets[1]->SourceTransId, "dn");
    Fill(*d, QStringLiteral("Acme"), {{"Bolt", "3"}, {"Nut", "5"}});
    const double id = Save(*d);
    EXPECT_EQ(fx.Count("DNMAIN"), 2);
    EXPECT_EQ(fx.Rows("select party from SOMAIN where T1SourceId > 0 order by party"),
              (QList<QVariantMap>{{{"party", "Bolt"}}, {{"party", "Nut"}}}))
        << "one order back per note";
    Resave(*d, id);
    EXPECT_EQ(fx.Count("DNMAIN"), 2);
    // The order itself and one order back for each of the two notes.
    EXPECT_EQ(fx.Count("SOMAIN"), 3) << "found again, not made again";

    // Deleting the source removes each line's note and after it that note's order.
    d->LoadRecord(id);
    TransactionGuard tx(fx.Db());
    // The source goes first, then its targets, then the masters, all in one transaction.
    d->Store->Delete();
    // False removes the targets; true would keep them and mark them as cancelled.
    d->LinkPoster->CancelTargets = false;
    EXPECT_TRUE(d->LinkPoster->UnpostLinks(id));
    // The stock changes of the source and of its targets are written by this one call, so it has
    // to follow UnpostLinks; without it ordered and delivered would not come back to 0.
    d->MDMap->UpdateMasters();
    tx.Commit();
    EXPECT_EQ(fx.Count("DNMAIN"), 0);
    EXPECT_EQ(fx.Count("SOMAIN"), 0);
    EXPECT_EQ(Stock("Bolt", "delivered"), 0);
    EXPECT_EQ(Stock("Bolt", "ordered"), 0);
}

// The link is based on a frame, but on the header, which has one row. That gives one note, and its
// own link must then run once, not once for the row and again for the document.
TEST_F(ProvideLinkTest, ChainedLinksOfAHeaderBasedParentArePostedOnce)
{
    perRow->BASEDONFRAME = head;
    TDesignerLED *back = Link(QStringLiteral("Back"), QStringLiteral("SO"), nullptr, &dn);
    Map(back, "item", 1, "party", 1);
    Install();
    auto d = Make();
    Fill(*d, QStringLiteral("Acme"), {{"Bolt", "3"}});
    Save(*d);
    EXPECT_EQ(fx.Count("DNMAIN"), 1);
    // The order itself and the one made by Back; a third would mean that the chained link ran
    // twice.
    EXPECT_EQ(fx.Count("SOMAIN"), 2) << "the first save makes one chained order";
}

// Unlike a deletion, the notes stay in DNMAIN with cancel set, yet their quantities leave the
// stock.
TEST_F(ProvideLinkTest, CancellingCancelsTheTargetsAndFiresTheirEvent)
{
    Install();
    auto d = Make();
    Fill(*d, QStringLiteral("Acme"), {{"Bolt", "3"}, {"Nut", "5"}});
    const double id = Save(*d);
    d->LoadRecord(id);
    // Drops the lines of the save and the load, so that the count below covers the cancelling
    // alone.
    trace.clear();
    TransactionGuard tx(fx.Db());
    d->Store->Cancel();
    d->LinkPoster->CancelTargets = true;
    EXPECT_TRUE(d->LinkPoster->UnpostLinks(id));
    // The flag stays with the poster, so it is put back for whatever is removed next.
    d->LinkPoster->CancelTargets = false;
    d->MDMap->UpdateMasters();
    tx.Commit();
    EXPECT_EQ(fx.Rows("select cancel from DNMAIN"),
              (QList<QVariantMap>{{{"cancel", "T"}}, {{"cancel", "T"}}}));
    // One evaluation for each of the two notes; count compares whole lines.
    EXPECT_EQ(trace.count("# 1#Evaluating {aftercancel}"), 2);
    EXPECT_EQ(Stock("Nut", "delivered"), 0) << "the cancelled notes' masters reversed";
}

TEST_F(ProvideLinkTest, RefusedLinkRightsPostNothing)
{
    auto level = std::make_unique<AList>();
    level->UserId = QString::number(qint64(Managers));
    level->ApprovalName = QStringLiteral("Managers");
    level->LevelNo = QStringLiteral("1");
    // Granting the link to the Managers' level of SO is what puts it out of the Clerks' reach.
    level->Operations << perRow;
    so.doc.ApprovalLevels.push_back(std::move(level));
    Install();
    {
        // The order is saved without an error; it is just the link that is left out.
        auto d = Make();
        Fill(*d, QStringLiteral("Acme"), {{"Bolt", "3"}});
        Save(*d);
        EXPECT_EQ(fx.Count("DNMAIN"), 0) << "a clerk's level does not reach the link";
    }
    Current().CurCategoryId = RecordId(Managers);
    // A new object, made after the category has changed, so that it works with the manager's
    // rights.
    auto d = Make();
    Fill(*d, QStringLiteral("Acme"), {{"Bolt", "3"}});
    Save(*d);
    EXPECT_EQ(fx.Count("DNMAIN"), 1);
    // The granted link is recorded under the id of its definition.
    EXPECT_EQ(fx.Value("select DefinitionId from SOOPERATIONS").toDouble(), LinkId("PerRow"));
}

TEST_F(ProvideLinkTest, TwoLinksToOneTypeShareOneMasterEngine)
{
    TDesignerLED *whole = Link(QStringLiteral("Whole"), QStringLiteral("DN"), nullptr);
    Map(whole, "item", 1, "item", 1);
    Map(whole, "total", 1, "qty", 1);
    Install();
    auto d = Make();
    ASSERT_EQ(d->LinkPoster->Targets.size(), 2u);
    // Both links lead to DN, but its rule must be there once; loaded twice, each note would be
    // counted twice.
    EXPECT_EQ(d->MDMap->Definitions.size(), 2u) << "the rules of SO and, once, of DN";
    Fill(*d, QStringLiteral("Acme"), {{"Bolt", "3"}, {"Bolt", "4"}});
    d->Store->StoreFieldByName(QStringLiteral("total"), 1, QStringLiteral("10"));
    Save(*d);
    EXPECT_EQ(Stock("Bolt", "ordered"), 7);
    EXPECT_EQ(Stock("Bolt", "delivered"), 17) << "two row notes and the whole note, in one write";
}

// Four document links run in one save, each showing one kind of mapping; the notes are told apart
// by their link id.
TEST_F(ProvideLinkTest, FieldMappings)
{
    perRow->ACTIVE = FalseText;
    // Fixed rows 1..3 from lines 1..3 where lpost is t: the failed second mapping lets the third move up.
    TDesignerLED *fixed = Link(QStringLiteral("Fixed"), QStringLiteral("DN"), nullptr);
    for (int row = 1; row <= 3; ++row)
        Map(fixed, "item", row, "ritem", row, "", "", "lpost");
    // Two detail rows into one grid field append one after the other.
    TDesignerLED *append = Link(QStringLiteral("Append"), QStringLiteral("DN"), nullptr);
    // Row 0 on both sides: all lines, appended. The three items take rows 1 to 3 and the second
    // mapping goes on with rows 4 to 6.
    Map(append, "item", 0, "ritem", 0);
    Map(append, "grp", 0, "ritem", 0);
    // Grouped by grp: quantities summed, the first text kept.
    TDesignerLED *grouped = Link(QStringLiteral("Grouped"), QStringLiteral("DN"), nullptr);
    Map(grouped, "grp", 0, "ritem", 0, "", "grp");
    Map(grouped, "qty", 0, "rqty", 0, "", "grp");
    // Keys, constants and record-id placeholders in the header.
    TDesignerLED *keys = Link(QStringLiteral("Keys"), QStringLiteral("DN"), nullptr);
    Map(keys, "customer", 1, "partyid", 1);
    // The last argument makes the text "502" count as the record id of the key and not as a name
    // to look up.
    Map(keys, "", 1, "partyname", 1, "502", "", "", "T");
    Map(keys, "", 1, "party", 1, "Walk-in");
    // A placeholder and not a field of SO: it is replaced by the id the source gets in this same
    // save.
    Map(keys, "sourcerecordid", 1, "srcid", 1);
    Install();
    auto d = Make();
    Fill(*d, QStringLiteral("Acme"),
         {{"Bolt", "3", "t", "g1"}, {"Nut", "5", "f", "g2"}, {"Gear", "7", "t", "g1"}});
    // Stores the key with its text and its record id 501, which StoreFieldByName in Fill does not
    // do. The mapping to partyid needs that id.
    d->Store->StoreField(QStringLiteral("customer"), u'c', QStringLiteral("SOMAIN"), QStringLiteral("Acme"), QString(), 1,
                         501, 0, 1, 0, true);
    const double id = Save(*d);
    EXPECT_EQ(RowsOf("Fixed"), (QStringList{"Bolt|0", "Gear|0"}));
    EXPECT_EQ(RowsOf("Append"), (QStringList{"Bolt|0", "Nut|0", "Gear|0", "g1|0", "g2|0", "g1|0"}));
    EXPECT_EQ(RowsOf("Grouped"), (QStringList{"g1|10", "g2|5"}));
    const QList<QVariantMap> key = NotesOf("Keys");
    ASSERT_EQ(key.size(), 1);
    EXPECT_EQ(key[0].value("partyid").toDouble(), 501) << "a number field takes the key's id";
    EXPECT_EQ(key[0].value("partyname").toDouble(), 502) << "MatchToId: the text is the key's id";
    EXPECT_EQ(key[0].value("party").toString(), "Walk-in");
    EXPECT_EQ(key[0].value("srcid").toString(), QString::number(qint64(id))) << "the source's id at save time";

    // A stored source id stays; a grid that had five rows and receives three loses rows 5 and 4.
    fx.Exec("update DNMAIN set srcid = 'kept' where LATemplateId = :l", {{"l", LinkId("Keys")}});
    // Two more lines let Append grow from 6 to 10 rows: five items and five group texts.
    Resave(*d, id, [](TStoreData &s) {
        for (int row = 4; row <= 5; ++row) {
            s.StoreFieldByName(QStringLiteral("item"), row, QStringLiteral("Extra %1").arg(row));
            s.StoreFieldByName(QStringLiteral("grp"), row, QStringLiteral("g3"));
        }
    });
    EXPECT_EQ(RowsOf("Append").size(), 10);
    const QList<QVariantMap> before = fx.Rows("select DNROWSid from DNROWS order by DNROWSid");
    Resave(*d, id, [](TStoreData &s) {
        // From the bottom up: deleting row 4 first would move row 5 into its place.
        s.DeleteRow(2, 5);
        s.DeleteRow(2, 4);
    });
    EXPECT_EQ(RowsOf("Append"), (QStringList{"Bolt|0", "Nut|0", "Gear|0", "g1|0", "g2|0", "g1|0"}));
    // The placeholder fills an empty field but does not overwrite a stored value, here over two
    // more saves.
    EXPECT_EQ(NotesOf("Keys")[0].value("srcid").toString(), "kept");
    EXPECT_EQ(RowsOf("Grouped"), (QStringList{"g1|10", "g2|5"}));
}

// The company field decides in whose tables the note is written. The test counts both places after
// each change, so a note left behind or made twice would show.
TEST_F(ProvideLinkTest, ACompanyFieldMovesTheTargetBetweenCompanies)
{
    OnlyWholeLink()->COMPANYFIELDNAME = QStringLiteral("company");
    Install();
    // BETA holds the note's tables as the builder made them here.
    fx.CreateOtherCompany(QStringLiteral("BETA"), {});
    // The other company is a database file beside the main one, opened here through a connection
    // of its own.
    sqlite3 *beta = nullptr;
    ASSERT_EQ(sqlite3_open(QFileInfo(fx.Db().FilePath()).dir().filePath("BETA.mdb").toUtf8().constData(), &beta),
              SQLITE_OK);
    // Runs the stored CREATE statements again in the other file, so both companies have the same
    // columns.
    for (const QVariantMap &r : fx.Rows("select sql from sqlite_master where type = 'table' and name in "
                                        "('DNMAIN', 'DNROWS')"))
        ASSERT_EQ(sqlite3_exec(beta, r.value("sql").toByteArray().constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    // Closed before Make, which attaches the same file to the main connection.
    sqlite3_close(beta);

    auto d = Make();
    EXPECT_TRUE(fx.Db().IsAttached("BETA")) << "attached with the type, before any save";
    auto where = [&] {
        return QStringLiteral("own %1 beta %2")
            .arg(fx.Count("DNMAIN"))
            .arg(fx.Value("select count(*) from \"BETA\".\"DNMAIN\"").toInt());
    };
    Fill(*d, QStringLiteral("Acme"), {{"Bolt", "1"}}, QStringLiteral("t"), QStringLiteral("BETA"));
    const double id = Save(*d);
    EXPECT_EQ(where(), "own 0 beta 1");
    auto company = [](const char *c) {
        return [c](TStoreData &s) { s.StoreFieldByName(QStringLiteral("company"), 1, QString::fromLatin1(c)); };
    };
    Resave(*d, id, company(""));
    EXPECT_EQ(where(), "own 1 beta 0") << "removed from the old company, created in the new one";
    // Small letters find BETA as well; ids are compared without regard to case.
    Resave(*d, id, company("beta"));
    EXPECT_EQ(where(), "own 0 beta 1");
    EXPECT_EQ(fx.Value("select party from \"BETA\".\"DNMAIN\"").toString(), "Acme");
    Resave(*d, id, company("acme"));
    EXPECT_EQ(where(), "own 1 beta 0") << "the connected company's own id names its own tables";

    // A value that is no company of the list is refused and nothing of the save stays.
    for (const char *bad : {"NOPE", "../BETA", "BETA/x", "BETA\";drop"}) {
        SCOPED_TRACE(bad);
        // Loaded again for each value, because FailedSave resets the document.
        d->LoadRecord(id);
        company(bad)(*d->Store);
        EXPECT_EQ(FailedSave(*d), QStringLiteral("Unknown company ") + QString::fromLatin1(bad));
        EXPECT_EQ(where(), "own 1 beta 0");
    }
}

// Each case breaks one row of the stored definitions, tries to save, puts the row back and
// compares the database with its state at the start.
TEST_F(ProvideLinkTest, ErrorsRollTheWholeSaveBack)
{
    TDesignerLED *keys = Link(QStringLiteral("Keys"), QStringLiteral("DN"), lines);
    // Off until the last case switches it on and the other link off.
    keys->ACTIVE = FalseText;
    // Takes the item text as a record id: "501" is a number, "Bolt" is not.
    Map(keys, "item", 0, "partyname", 1, "", "", "", "T");
    Install();
    struct Case
    {
        const char *why;
        const char *change, *undo;
        // True when the error already comes while the type is loaded, so that no save is tried.
        bool atSetUp;
        QString message;
    };
    const QList<Case> cases{
        {"target type missing, its id quoted", "update LINKENTRYDOC set TargetTransid = 'D''N' where LinkdefName = 'PerRow'",
         "update LINKENTRYDOC set TargetTransid = 'DN' where LinkdefName = 'PerRow'", true,
         "D'N : link transaction not found"},
        {"tree target without levels", "update TRANSDEFMASTER set StoreClass = 'treedoc' where Transid = 'DN'",
         "update TRANSDEFMASTER set StoreClass = 'Default' where Transid = 'DN'", true, "No records found in Treedef"},
        {"mapped field missing", "update LINKENTRYDOCDETAIL set TargetFieldName = 'nosuch' where TargetFieldName = 'qty'",
         "update LINKENTRYDOCDETAIL set TargetFieldName = 'qty' where TargetFieldName = 'nosuch'", false,
         "Invalid field nosuch in link to DN"},
        {"target invalid", "update [PARAMETERS] set Empty = 'F' where Transid = 'DN' and Name = 'dnno'",
         "update [PARAMETERS] set Empty = 'T' where Transid = 'DN' and Name = 'dnno'", false, "dnno"},
        {"MatchToId text no number on the second line",
         "update LINKENTRYDOC set Selected = case LinkdefName when 'Keys' then 'T' else 'F' end",
         "update LINKENTRYDOC set Selected = case LinkdefName when 'Keys' then 'F' else 'T' end", false,
         "'Bolt' is not a valid floating point value"},
    };
    // Puts row counts, stock sums and the last order number into one text, so a leftover in any of
    // them shows. The number belongs to it: a failed save must not use one up.
    auto state = [&] {
        return fx.Rows("select (select count(*) from SOMAIN) || '/' || (select count(*) from SOLINES) || '/' || "
                       "(select count(*) from DNMAIN) || '/' || (select sum(ordered) || ',' || sum(delivered) from "
                       "ITEMSTOCK) || '/' || (select LastNo from SEQUENCE where TransType = 'SO') as s");
    };
    const auto before = state();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // Before Make, since the definitions are read when the type is set.
        fx.Exec(QString::fromLatin1(c.change));
        QString message;
        try {
            auto d = Make();
            // In the last case the first line is good and the second fails, so the error comes
            // after work for the first line that has to be undone.
            Fill(*d, QStringLiteral("Acme"), {{"501", "3"}, {"Bolt", "5"}});
            message = FailedSave(*d);
        } catch (const Exception &e) {
            // Errors of the save itself come back as text from FailedSave; what lands here was
            // thrown while the object was set up.
            EXPECT_TRUE(c.atSetUp) << e.Message().toStdString();
            message = e.Message();
        }
        // Put back before the checks, so that the next case starts from whole definitions even if
        // this one fails.
        fx.Exec(QString::fromLatin1(c.undo));
        EXPECT_TRUE(message.contains(c.message)) << message.toStdString();
        EXPECT_EQ(state(), before);
    }
    // After a failed save the same object saves the next document.
    fx.Exec(QString::fromLatin1(cases.last().change));
    // One object for both saves: the failed one must leave nothing in it that reaches the next.
    auto d = Make();
    Fill(*d, QStringLiteral("Acme"), {{"501", "3"}, {"Bolt", "5"}});
    EXPECT_EQ(FailedSave(*d), cases.last().message);
    Fill(*d, QStringLiteral("Acme"), {{"501", "3"}, {"502", "5"}});
    Save(*d);
    EXPECT_EQ(fx.Rows("select partyname from DNMAIN order by partyname"),
              (QList<QVariantMap>{{{"partyname", 501.0}}, {{"partyname", 502.0}}}));
    // The failed save had a line of 5 Bolt. If its stock change had stayed in the object, the good
    // save would have written 5 here.
    EXPECT_EQ(Stock("Bolt", "ordered"), 0);
}

// The ids are set to 1 and 2 because the text "12" contains both: a search for part of the text
// would match where a comparison of whole ids does not.
TEST_F(ProvideLinkTest, LinkIdsAreComparedWhole)
{
    TDesignerLED *whole = Link(QStringLiteral("Whole"), QStringLiteral("DN"), nullptr);
    whole->ACTIVE = FalseText;
    Map(whole, "party", 1, "party", 1);
    Install();
    // Links 1 (PerRow, active) and 2 (Whole, not active).
    for (const char *t : {"LINKENTRYDOC", "LINKENTRYDOCDETAIL"})
        fx.Exec(QStringLiteral("update %1 set LinkEntryDocid = case LinkEntryDocid when :a then 1 else 2 end")
                    .arg(QString::fromLatin1(t)),
                {{"a", LinkId("PerRow")}});
    // Uses the poster without a document object. The lists have to be set before SetSourceTransId,
    // which loads the targets.
    auto loaded = [&](const std::function<void(TProvideLink &)> &set) {
        TProvideLink p;
        p.DatabaseName = fx.DatabaseName;
        set(p);
        p.SetSourceTransId(QStringLiteral("SO"));
        QStringList ids;
        for (const auto &t : p.Targets)
            ids << QString::number(t->LinkEntryDocId);
        return ids.join(u',');
    };
    EXPECT_EQ(loaded([](TProvideLink &) {}), "1") << "the active links";
    EXPECT_EQ(loaded([](TProvideLink &p) { p.ExcludedLinks = QStringLiteral("12"); }), "1,2")
        << "12 is neither 1 nor 2; an exclusion list loads every other link";
    // A blank after the comma does not matter, and 2 is now left out.
    EXPECT_EQ(loaded([](TProvideLink &p) { p.ExcludedLinks = QStringLiteral("2, 12"); }), "1");
    EXPECT_EQ(loaded([](TProvideLink &p) { p.SelectedLinks = QStringList{QStringLiteral("12")}; }), "");
    EXPECT_EQ(loaded([](TProvideLink &p) { p.SelectedLinks = QStringList{QStringLiteral("2")}; }), "2")
        << "chosen whether active or not";
    // The same choice made through the document object, by its text or its list, set before the
    // type is loaded.
    auto posted = [&](const std::function<void(TDbCall &)> &set) {
        auto d = Make(QStringLiteral("SO"), set);
        QStringList ids;
        for (const auto &t : d->LinkPoster->Targets)
            ids << QString::number(t->LinkEntryDocId);
        return ids.join(u',');
    };
    EXPECT_EQ(posted([](TDbCall &d) { d.LinkIdText = QStringLiteral("12"); }), "");
    // A blank separates ids too. Link 2 is not active and is loaded because it is named.
    EXPECT_EQ(posted([](TDbCall &d) { d.LinkIdText = QStringLiteral("1 2"); }), "1,2");
    EXPECT_EQ(posted([](TDbCall &d) {
                  d.LinkIds = QStringList{QStringLiteral("2")};
                  d.LinkIdText = QStringLiteral("1");
              }),
              "1")
        << "the text before the list";
    EXPECT_EQ(posted([](TDbCall &d) { d.LinkIds = QStringList{QStringLiteral("2")}; }), "2");
}

TEST_F(ProvideLinkTest, DefinitionsAreReadOncePerSourceType)
{
    Install();
    // Counts the SQL statements that mention TRANSDEFMASTER. The callback must be a plain C
    // function, so the lambda captures nothing and gets the counter through the context pointer.
    int reads = 0;
    auto counter = [](unsigned, void *counted, void *, void *sql) {
        if (QByteArray(static_cast<const char *>(sql)).toUpper().contains("TRANSDEFMASTER"))
            ++*static_cast<int *>(counted);
        return 0;
    };
    // Set after Install, so the writer's own statements are not counted, and before Make, so the
    // first load is.
    sqlite3_trace_v2(fx.Db().Handle(), SQLITE_TRACE_STMT, counter, &reads);
    auto d = Make();
    int afterFirst = 0;
    for (int doc = 1; doc <= 100; ++doc) {
        Fill(*d, QStringLiteral("Acme"), {{"Bolt", "1"}});
        Save(*d);
        // Marks the reads of the load and the first save; the other 99 saves must add none.
        if (doc == 1)
            afterFirst = reads;
    }
    // Ends the trace before the queries below and before reads, whose address SQLite holds, goes
    // out of scope.
    sqlite3_trace_v2(fx.Db().Handle(), 0, nullptr, nullptr);
    // Shows that the counter works at all; otherwise the next check would also hold with 0 and 0.
    EXPECT_GT(afterFirst, 0);
    EXPECT_EQ(reads, afterFirst) << "no type row is read again after the first document";
    EXPECT_EQ(fx.Count("DNMAIN"), 100);
    EXPECT_EQ(Stock("Bolt", "delivered"), 100);
}

TEST_F(ProvideLinkTest, TargetGroupMapsFollowTheirTargets)
{
    Install();
    auto d = Make();
    ASSERT_TRUE(d->LinkPoster->Targets[0]->Match);
    // One text per record: item of its note, amount, type of the note and order within its group.
    auto records = [&] {
        QStringList out;
        for (const QVariantMap &r : fx.Rows("select n.item, m.amount, m.transid, m.grouporder from DNMATCH m, DNMAIN n "
                                            "where m.parentdocid = n.DNMAINid order by n.item"))
            out << QStringLiteral("%1 %2 %3 %4").arg(r.value("item").toString(), r.value("amount").toString(),
                                                    r.value("transid").toString(), r.value("grouporder").toString());
        return out;
    };
    Fill(*d, QStringLiteral("Acme"), {{"Bolt", "3"}, {"Nut", "5"}});
    const double id = Save(*d);
    EXPECT_EQ(records(), (QStringList{"Bolt 3 DN 1", "Nut 5 DN 1"}));
    EXPECT_EQ(fx.Value("select count(*) from DNOPERATIONS where OperationType = 'm'").toInt(), 2)
        << "the clerk's level grants the group map per note";

    // A grown amount adjusts the record; a note matched to another item drops its record for a new one.
    const double nutRecord = fx.Value("select m.DNMATCHid from DNMATCH m, DNMAIN n where m.parentdocid = n.DNMAINid "
                                      "and n.item = 'Nut'")
                                 .toDouble();
    // Row 1 keeps its item and grows from 3 to 4, so its record is adjusted. Row 2 changes the
    // item that the map matches by, so its record cannot be kept.
    Resave(*d, id, [](TStoreData &s) {
        s.StoreFieldByName(QStringLiteral("qty"), 1, QStringLiteral("4"));
        s.StoreFieldByName(QStringLiteral("item"), 2, QStringLiteral("Gear"));
    });
    EXPECT_EQ(records(), (QStringList{"Bolt 4 DN 1", "Gear 5 DN 1"}));
    EXPECT_EQ(fx.Value("select count(*) from DNMATCH where DNMATCHid = :i", {{"i", nutRecord}}).toInt(), 0);

    // A record whose group has later adjustments cannot shrink: the whole save goes back.
    fx.Exec("insert into DNMATCH (DNMATCHid, transid, parentdocid, groupno, grouporder, amount) select 1, 'XX', 0, "
            "groupno, 2, 1 from DNMATCH where amount = 4");
    // The row inserted above stands second in the group of the Bolt record, which makes it a later
    // adjustment; going from 4 to 2 must then fail.
    d->LoadRecord(id);
    d->Store->StoreFieldByName(QStringLiteral("qty"), 1, QStringLiteral("2"));
    EXPECT_EQ(FailedSave(*d), "Improper match details");
    EXPECT_EQ(records(), (QStringList{"Bolt 4 DN 1", "Gear 5 DN 1"}));
    EXPECT_EQ(Notes(), (QStringList{"Acme|Bolt|4", "Acme|Gear|5"}));
    // Takes the extra record away again, so that the count of DNMATCH at the end can be 0.
    fx.Exec("delete from DNMATCH where DNMATCHid = 1");

    // Deleting the source removes the notes with their records.
    d->LoadRecord(id);
    TransactionGuard tx(fx.Db());
    d->Store->Delete();
    EXPECT_TRUE(d->LinkPoster->UnpostLinks(id));
    d->MDMap->UpdateMasters();
    tx.Commit();
    EXPECT_EQ(fx.Count("DNMAIN"), 0);
    EXPECT_EQ(fx.Count("DNMATCH"), 0);
}

TEST_F(ProvideLinkTest, TargetSubFormsAreShownBeforeEachSaveAndTheRowFlagIsSetForRowLinks)
{
    TDesignerLED *whole = Link(QStringLiteral("Whole"), QStringLiteral("DN"), nullptr);
    Map(whole, "party", 1, "party", 1);
    Install();
    auto d = Make();
    EXPECT_EQ(d->LinkPoster->ShowSubFormTypes, ",,") << "headless: no showsubform variable";
    QStringList shown;
    // Type ids in small letters with a comma on both sides, the form in which the empty list reads
    // ",,".
    d->LinkPoster->ShowSubFormTypes = QStringLiteral(",dn,");
    // Called before each target is saved. Counting DNMAIN inside it shows this: the two row notes
    // see 0 and 1 stored notes, the document note sees 2.
    d->LinkPoster->SubFormPresenter = [&](const TTargetSubForms &request) {
        shown << QStringLiteral("%1 %2 new=%3 rows=%4 saved=%5")
                     .arg(request.Store->GetFieldValue(QStringLiteral("party"), 1),
                          LinkFrameRowsPosting() ? QStringLiteral("row") : QStringLiteral("doc"))
                     .arg(request.DocumentIsNew)
                     .arg(request.SubFormRows->size())
                     .arg(fx.Count("DNMAIN"));
    };
    Fill(*d, QStringLiteral("Acme"), {{"Bolt", "3"}, {"Nut", "5"}});
    const double id = Save(*d);
    EXPECT_EQ(shown, (QStringList{"Acme row new=1 rows=0 saved=0", "Acme row new=1 rows=0 saved=1",
                                  "Acme doc new=1 rows=0 saved=2"}));
    // The row flag is global and has to be off again after the posting.
    EXPECT_FALSE(LinkFrameRowsPosting());
    shown.clear();
    Resave(*d, id);
    EXPECT_EQ(shown.size(), 3);
    // The notes exist by now, so they are presented as stored documents.
    EXPECT_TRUE(shown.first().contains("new=0"));
}

// Without the id field a lot could be tied by row position; the parents are therefore given in
// another order than the lines.
TEST_F(ProvideLinkTest, SubFrameRowsFindTheirParentRowsByTheSourcesIdField)
{
    // DN gets lots per row (a sub-grid on its rows, parent found by ritem); a SO line names in sub_ritem the item
    // whose note row its lot belongs to.
    TDesignerFrame *lots = dn.Frame(QStringLiteral("Lots"), QStringLiteral("DNLOTS"), true);
    lots->FRAMETYPE = FrameKind::SubGrid;
    lots->BASEDONFRAME = rows;
    lots->IDFIELD = QStringLiteral("ritem");
    dn.Field(lots, QStringLiteral("lot"));
    // The name is sub_ followed by the sub-grid's IDFIELD; that is how the source says which
    // parent row is meant.
    so.Field(lines, QStringLiteral("sub_ritem"));
    TDesignerLED *whole = OnlyWholeLink();
    Map(whole, "item", 0, "ritem", 0);
    Map(whole, "grp", 0, "lot", 0);
    Install();
    auto d = Make();
    Fill(*d, QStringLiteral("Acme"), {{"Bolt", "1", "t", "L1"}, {"Nut", "2", "t", "L2"}, {"Gear", "3", "t", "L3"}});
    for (const auto &[row, parent] : {std::pair{1, "Nut"}, std::pair{2, "Bolt"}, std::pair{3, "Nut"}})
        d->Store->StoreFieldByName(QStringLiteral("sub_ritem"), row, QString::fromLatin1(parent));
    Save(*d);
    QStringList tied;
    for (const QVariantMap &r : fx.Rows("select l.lot, r.ritem from DNLOTS l, DNROWS r where l.ParentRecordid = "
                                        "r.DNROWSid order by l.lot"))
        tied << r.value("lot").toString() + u'>' + r.value("ritem").toString();
    EXPECT_EQ(tied, (QStringList{"L1>Nut", "L2>Bolt", "L3>Nut"}));
}

TEST_F(ProvideLinkTest, RepostingAndRejecting)
{
    Install();
    auto d = Make();
    Fill(*d, QStringLiteral("Acme"), {{"Bolt", "3"}, {"Nut", "5"}});
    const double id = Save(*d);
    // Deleted directly in the table, so the stock is not told: delivered for Nut stays at 5.
    fx.Exec("delete from DNMAIN where item = 'Nut'");

    // Re-posting a stored document makes its missing note again and writes no row of the document itself.
    d->LoadRecord(id);
    {
        TransactionGuard tx(fx.Db());
        // Posts the links alone, inside a transaction of the caller.
        d->RepostLinks();
        ASSERT_EQ(d->ValidationText, QString());
        tx.Commit();
    }
    EXPECT_EQ(Notes(), (QStringList{"Acme|Bolt|3", "Acme|Nut|5"}));
    EXPECT_EQ(Stock("Bolt", "ordered"), 3) << "the source's masters are not posted again";
    // The 5 left from the deleted note and 5 from the new one.
    EXPECT_EQ(Stock("Nut", "delivered"), 10) << "the new note's masters are";

    // A rejection removes the notes instead of posting them; the manager keeps the caller's action.
    d->LoadRecord(id);
    // Set after loading and before Save, whose ProcessSave decides by it.
    d->Approvals->Mode = 1;
    Save(*d);
    EXPECT_EQ(d->Approvals->Mode, 1);
    EXPECT_EQ(fx.Count("DNMAIN"), 0);
    // Bolt's note was posted once and is now taken back, which brings its amount to 0.
    EXPECT_EQ(Stock("Bolt", "delivered"), 0);
}

} // namespace
