// Linked documents through the whole headless save. Two types made by the definition writer:
//   "SO" (source): frame 1 "Head"  (SOMAIN)  docno (numbered "SO/"), party, post, company, total n
//                  frame 2 "Lines" (SOLINES, grid) item, qty n, lpost, grp
//   "DN" (target): frame 1 "Note"  (DNMAIN)  dnno, party, item, qty n, srcid, partyid n (key of PARTY)
//                  frame 2 "Rows"  (DNROWS, grid) ritem, rqty n
// The link "PerRow" generates one DN per line of SO; each type has a master-detail rule on ITEMSTOCK (ordered by SO
// lines, delivered by DN notes); SO has approval levels, the Clerks' level 1 posting the link (below the Managers'
// level 2, so that their documents stay open to change).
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

#include <functional>

namespace {

constexpr double Clerks = 301, Visitors = 302, Managers = 303;

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

// The design objects of one document type, saved by the definition writer.
struct DesignDoc
{
    TDesignerEDoc doc;
    std::vector<std::unique_ptr<DesignObject>> objects;
    QList<DesignObject *> list;
    QList<TDesignerFrame *> frames;

    template <class T> T *Add(T *object, DesignObject *parent)
    {
        object->Parent = parent;
        objects.emplace_back(object);
        list << object;
        return object;
    }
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
        f->SavedTop = 10 + 30 * int(list.size() % 3);
        f->SavedLeft = 10;
        f->SavedHeight = 20;
        f->SavedWidth = 100;
        return f;
    }
};

class ProvideLinkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Clock::setFixed(QDateTime(QDate(2026, 3, 1), QTime(10, 0)));
        Clock::setReadingHook([] { Clock::advance(1); });
        LastKey = 0;
        StoreLimits() = TStoreLimits();
        StoreLimits().PauseMs = 0;
        MDMapLimits().PauseMs = 0;
        Current().CurUserName = QStringLiteral("tester");
        Current().CurUserId = 9001;
        Current().CurCategoryId = RecordId(Clerks);
        fx.Exec("insert into KORVEXFUNCTIONS (KorvexFunctionsId, ParentId, Caption, NodeType, CTreeOrder) values "
                "(7, 0, 'Sales', 'F', 'AB')");
        fx.Exec("insert into KORVEXUSERS (KorvexUsersid, UserName, NodeLevel) values (:c, 'Clerks', 1), "
                "(:v, 'Visitors', 1), (:m, 'Managers', 1)",
                {{"c", Clerks}, {"v", Visitors}, {"m", Managers}});
        fx.Exec("Create Table ITEMSTOCK (ITEMSTOCKid Double, code Text(30), ordered Double, delivered Double, "
                "Constraint QPKITEMSTOCKid Primary Key(ITEMSTOCKid))");
        fx.Exec("insert into ITEMSTOCK values (1, 'Bolt', 0, 0), (2, 'Nut', 0, 0), (3, 'Gear', 0, 0)");
        Build();
    }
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
        docno->ModeOfEntry = QStringLiteral("AutoGenerate");
        for (const char *f : {"party", "post", "company"})
            so.Field(head, QString::fromLatin1(f));
        so.Field(head, QStringLiteral("total"), true);
        so.Field(lines, QStringLiteral("item"));
        so.Field(lines, QStringLiteral("qty"), true);
        so.Field(lines, QStringLiteral("lpost"));
        so.Field(lines, QStringLiteral("grp"));
        so.doc.EXPRESSIONSET = QStringLiteral("{mdmap}\ntransid=so\nsourceframe=2\ntablename=ITEMSTOCK\n@code=item\n"
                                              "+ordered=qty");
        perRow = Link(QStringLiteral("PerRow"), QStringLiteral("DN"), lines);
        Map(perRow, "party", 1, "party", 1);
        Map(perRow, "item", 0, "item", 1);
        Map(perRow, "qty", 0, "qty", 1);
        auto level = std::make_unique<AList>();
        level->UserId = QString::number(qint64(Clerks));
        level->ApprovalName = QStringLiteral("Clerks");
        level->LevelNo = QStringLiteral("1");
        level->Operations << perRow;
        so.doc.ApprovalLevels.push_back(std::move(level));
        auto top = std::make_unique<AList>();
        top->UserId = QString::number(qint64(Managers));
        top->ApprovalName = QStringLiteral("Managers");
        top->LevelNo = QStringLiteral("2");
        so.doc.ApprovalLevels.push_back(std::move(top));

        dn.doc.TRANSID = QStringLiteral("DN");
        dn.doc.TRANSDESC = QStringLiteral("Delivery Note");
        dn.doc.FOLDER = QStringLiteral("7");
        note = dn.Frame(QStringLiteral("Note"), QStringLiteral("DNMAIN"), false);
        rows = dn.Frame(QStringLiteral("Rows"), QStringLiteral("DNROWS"), true);
        for (const char *f : {"dnno", "party", "item"})
            dn.Field(note, QString::fromLatin1(f));
        dn.Field(note, QStringLiteral("qty"), true);
        dn.Field(note, QStringLiteral("srcid"));
        dn.Field(note, QStringLiteral("partyid"), true);
        partyKey = dn.Field(note, QStringLiteral("partyname"));
        partyKey->ModeOfEntry = QStringLiteral("From Party Master");
        partyKey->SourceKey = TrueText;
        partyKey->SourceTable = QStringLiteral("PARTY");
        partyKey->SourceField = QStringLiteral("name");
        dn.Field(rows, QStringLiteral("ritem"));
        dn.Field(rows, QStringLiteral("rqty"), true);
        dn.doc.EXPRESSIONSET = QStringLiteral("{mdmap}\ntransid=dn\nsourceframe=1\ntablename=ITEMSTOCK\n@code=item\n"
                                              "+delivered=qty");
    }

    // A link of the source document: one target per document when basedOn is null.
    TDesignerLED *Link(const QString &name, const QString &target, TDesignerFrame *basedOn, DesignDoc *from = nullptr)
    {
        DesignDoc &d = from ? *from : so;
        auto *l = d.Add(new TDesignerLED(name), d.frames.first());
        l->TARGETTRANSID = target;
        l->BASEDONFRAME = basedOn;
        l->ACTIVE = TrueText;
        return l;
    }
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
        l->RowOrders << QString::number(l->SourceFieldNames.size());
    }

    void Write(DesignDoc &d)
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
        for (const auto &panel : d.doc.Layout.Panels)
            store.SplitPanels << panel.get();
        store.Document = &d.doc;
        store.DatabaseName = fx.DatabaseName;
        store.Owner = &owner;
        store.Progress = &progress;
        store.ListSchemaChanges();
        if (!store.SaveDocument())
            throw Exception(QStringLiteral("The document was not saved: ") + progress.Messages.join(u'\n'));
        store.MarkSaved();
    }
    // Writes both types (the target first) and the numbering of SO.
    void Install()
    {
        Write(dn);
        Write(so);
        fx.AddSequence(QStringLiteral("SO"), QStringLiteral("docno"), QStringLiteral("SO/"), 0, true);
    }

    std::unique_ptr<TDbCall> Make(const QString &transId = QStringLiteral("SO"),
                                  const std::function<void(TDbCall &)> &before = {})
    {
        auto d = std::make_unique<TDbCall>();
        d->DatabaseName = fx.DatabaseName;
        d->TraceHook = [this](const QString &line) { trace << line; };
        if (before)
            before(*d);
        d->SetTransId(transId);
        return d;
    }

    struct Line
    {
        QString item, qty, lpost = QStringLiteral("t"), grp;
    };
    static void Fill(TDbCall &d, const QString &party, const QList<Line> &items, const QString &post = QStringLiteral("t"),
                     const QString &company = QString())
    {
        TStoreData &s = *d.Store;
        s.StoreFieldByName(QStringLiteral("party"), 1, party);
        s.StoreFieldByName(QStringLiteral("post"), 1, post);
        s.StoreFieldByName(QStringLiteral("company"), 1, company);
        s.StoreFieldByName(QStringLiteral("total"), 1, QStringLiteral("0"));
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
        d.Approvals->ProcessSave();
        TransactionGuard tx(fx.Db());
        d.SaveDocument();
        EXPECT_EQ(d.ValidationText, QString());
        const double id = fx.Value("select max(SOMAINid) from SOMAIN where T1SourceId is null or T1SourceId = 0").toDouble();
        tx.Commit();
        return id;
    }
    // The error of a save that must fail; the transaction is rolled back.
    QString FailedSave(TDbCall &d)
    {
        d.Approvals->ProcessSave();
        try {
            TransactionGuard tx(fx.Db());
            d.SaveDocument();
            if (!d.ValidationText.isEmpty())
                return QStringLiteral("validation: ") + d.ValidationText;
        } catch (const Exception &e) {
            d.ResetDocument();
            return e.Message();
        }
        return QString();
    }

    QStringList Notes()
    {
        QStringList out;
        for (const QVariantMap &r : fx.Rows("select party, item, qty, T1SourceId, LATemplateId from DNMAIN order by item"))
            out << QStringLiteral("%1|%2|%3").arg(r.value("party").toString(), r.value("item").toString(),
                                                  r.value("qty").toString());
        return out;
    }
    double LinkId(const char *name)
    {
        return fx.Value("select LinkentryDocid from LINKENTRYDOC where LinkdefName = :n", {{"n", QString::fromLatin1(name)}})
            .toDouble();
    }
    double Stock(const char *code, const char *column)
    {
        return fx.Value(QStringLiteral("select %1 from ITEMSTOCK where code = :c").arg(QString::fromLatin1(column)),
                        {{"c", QString::fromLatin1(code)}})
            .toDouble();
    }

    DocTypeFixture fx;
    QObject owner;
    DesignDoc so, dn;
    TDesignerFrame *head = nullptr, *lines = nullptr, *note = nullptr, *rows = nullptr;
    TDesignerField *docno = nullptr, *partyKey = nullptr;
    TDesignerLED *perRow = nullptr;
    QStringList trace;
};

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
    const QList<QVariantMap> kept = fx.Rows("select DNMAINid, item from DNMAIN where item <> 'Nut' order by item");

    // Saved again with the middle line deleted and a quantity changed: that line's note goes, the others are
    // updated in place.
    d->LoadRecord(id);
    d->Store->DeleteRow(2, 2);
    d->Store->StoreFieldByName(QStringLiteral("qty"), 2, QStringLiteral("8"));
    Save(*d);
    EXPECT_EQ(Notes(), (QStringList{"Acme|Bolt|3", "Acme|Gear|8"}));
    EXPECT_EQ(fx.Rows("select DNMAINid, item from DNMAIN order by item"), kept) << "the same notes, updated";
    EXPECT_EQ(Stock("Nut", "delivered"), 0);
    EXPECT_EQ(Stock("Nut", "ordered"), 0);
    EXPECT_EQ(Stock("Gear", "delivered"), 8);
    EXPECT_EQ(Stock("Gear", "ordered"), 8);
}

} // namespace
