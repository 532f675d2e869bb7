// The document store on a real company: field records and rows in memory, and loading, saving, deleting and
// cancelling documents of a type written as the designer writes one.
#include "docstore/tests/DocTypeFixture.h"
#include "docstore/uStoreData.h"
#include "platform/Clock.h"
#include "platform/Exception.h"
#include "platform/TransactionGuard.h"
#include "testing/DocServicesContract.h"

#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QSqlQuery>
#include <sqlite3.h>

// GoogleTest finds PrintTo by argument-dependent lookup, so this overload has to stand in the
// global namespace with QString. Moved into the anonymous namespace below, it would no longer be
// found and failures would print QString as a list of characters.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// ---------------------------------------------------------------------------------------------------------------
// The contract of the document services, on a type with the header field "name" and the grid fields "item" and
// "qty".

class ContractStore : public TStoreData
{
public:
    // The base store is constructed before the fixture member, so the database does not exist yet
    // while the base is built. The type is therefore installed in the body, and the store is
    // pointed at the database, the type and the main table only after that.
    ContractStore()
    {
        DocTypeFixture::Type t;
        t.transId = QStringLiteral("CT");
        t.trackChanges = false;
        DocTypeFixture::Frame header{QStringLiteral("Head"), QStringLiteral("CTMAIN"), false, 0, true, {}};
        header.fields = {{QStringLiteral("name"), u'c', 20}};
        DocTypeFixture::Frame grid{QStringLiteral("Grid"), QStringLiteral("CTDTL"), true, 0, true, {}};
        // The last number of a field is its count of decimals: item is a whole number, qty keeps
        // two places.
        grid.fields = {{QStringLiteral("item"), u'n', 10, 0}, {QStringLiteral("qty"), u'n', 10, 2}};
        t.frames = {header, grid};
        fixture.Install(t);
        SetDatabaseName(fixture.DatabaseName);
        SetTransId(QStringLiteral("CT"));
        SetMainTable(QStringLiteral("CTMAIN"));
    }
    DocTypeFixture fixture;
};

// The contract suite knows the store only through the interface that Make returns. Each call
// builds a new ContractStore with a fixture of its own, and the one returned pointer owns both.
struct StoreFactory
{
    static std::unique_ptr<IDocumentStore> Make() { return std::make_unique<ContractStore>(); }
};

} // namespace

// This line turns the typed contract tests into real ones: each test of DocumentStoreContract runs
// once for every type in the list, here the single factory. A second implementation would be added
// to the Types list.
INSTANTIATE_TYPED_TEST_SUITE_P(StoreData, DocumentStoreContract, ::testing::Types<StoreFactory>);
// The other services of the header are not this folder's.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(GridFrameContract);
// GoogleTest reports a parameterised suite that is defined but never instantiated as a failure.
// The contract header defines suites for several services, so those not run here have to be named
// one by one.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(QueryResultContract);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(StockValuerContract);

namespace {

// Shared ground of the tests below: a fresh database with the standard type SI, an empty store on
// it, a fixed clock and default limits. Tests usually save through the member store and then read
// the document back through a second one, so that what they check comes from the tables and not
// from memory.
class StoreDataTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The expected ModifiedOn values below are written out as 2026-03-14 10:20:30, so changing
        // this moment means changing them too. The export guard test also counts on it, since its
        // export date lies one day later.
        Clock::setFixed(QDateTime(QDate(2026, 3, 14), QTime(10, 20, 30)));
        // StoreLimits returns a reference to one object that all stores share. A test that stopped
        // half way may have left failure counts in it, so the defaults are put back here as well
        // as in TearDown.
        StoreLimits() = TStoreLimits();
        // Repeated attempts must not wait here: one test lets 101 posts in a row fail.
        StoreLimits().PauseMs = 0;
        fx.Install(DocTypeFixture::StandardType());
        store = fx.MakeStore(QStringLiteral("SI"));
    }
    // The store goes first, while the limits and the clock it was used with are still in place.
    // The shared limits and the clock are then put back for tests of other suites in the same
    // program.
    void TearDown() override
    {
        store.reset();
        StoreLimits() = TStoreLimits();
        Clock::reset();
    }

    // A document of three lines: batches under lines 1 and 3 (by parent record id), serials under line 3 (by
    // parent row).
    void FillDocument(TStoreData &s)
    {
        // The values are chosen to be awkward. The amount has a thousands separator that the store
        // must drop, the party carries the id 501 beside its text, and the remarks hold a single
        // quote, a percent sign, double quotes and a line break, which must survive the way into
        // SQL and back.
        s.StoreFieldByName(QStringLiteral("docno"), 1, QStringLiteral("INV/1"));
        s.StoreFieldByName(QStringLiteral("docdate"), 1, QStringLiteral("14/03/2026"));
        s.StoreFieldByName(QStringLiteral("party"), 1, QStringLiteral("Acme"), QString(), 501, 0, 0);
        s.StoreFieldByName(QStringLiteral("amount"), 1, QStringLiteral("1,250.75"));
        s.StoreFieldByName(QStringLiteral("remarks"), 1, QStringLiteral("it's 100% \"done\"\nsecond line"));
        // Line n gets the text "item n", the quantity 2n and the rate 10.25, so the quantities are
        // 2, 4 and 6. The row is appended first, and the fields are then stored into it by name.
        for (int row = 1; row <= 3; ++row) {
            s.AppendEmptyRow(2);
            s.StoreFieldByName(QStringLiteral("item"), row, QStringLiteral("item %1").arg(row));
            s.StoreFieldByName(QStringLiteral("qty"), row, QString::number(row * 2));
            s.StoreFieldByName(QStringLiteral("rate"), row, QStringLiteral("10.25"));
        }
        const QList<QPair<int, QString>> batches = {{1, "B1"}, {1, "B2"}, {3, "B3"}};
        for (int i = 0; i < batches.size(); ++i) {
            s.AppendEmptyRow(3);
            s.StoreFieldByName(QStringLiteral("batch"), i + 1, batches[i].second);
            s.StoreFieldByName(QStringLiteral("bqty"), i + 1, QStringLiteral("1.5"));
            // The parent row is kept in each field record, not once per row, so both fields of the
            // batch row need it. With only one of them set, the row would be half under its line.
            for (const char *f : {"batch", "bqty"})
                s.SetFieldParentRow(QString::fromLatin1(f), i + 1, batches[i].first);
        }
        s.AppendEmptyRow(4);
        s.StoreFieldByName(QStringLiteral("serial"), 1, QStringLiteral("S-9"));
        s.SetFieldParentRow(QStringLiteral("serial"), 1, 3);
    }

    // Save in one transaction and accept the changes after the commit, as the owner does.
    // Answers the saved main record id.
    double SaveCommitted(TStoreData &s) { return fx.SaveCommitted(s); }

    // Returns the new main record id, which callers must keep: accepting the changes of a new
    // document sets the store's own MainRecordId back to 0. The ids of its rows can still be asked
    // for with GetRowRecordId.
    double SaveNew()
    {
        FillDocument(*store);
        return SaveCommitted(*store);
    }

    // A copy of the parts of a field record that must survive saving and loading. Comparing whole
    // lists of these gives one readable failure in place of many single checks.
    struct Rec
    {
        QString name;
        int row;
        QString value;
        double recordId;
        int parentRow;
        // Compares all five members, the record id exactly as a double. Ids are whole numbers, so
        // no tolerance is needed.
        bool operator==(const Rec &) const = default;
        friend void PrintTo(const Rec &r, std::ostream *os)
        {
            *os << r.name.toStdString() << "/" << r.row << "=" << r.value.toStdString() << " id " << qint64(r.recordId)
                << " parent " << r.parentRow;
        }
    };
    // The records that a save table holds.
    static QList<Rec> SavedRecords(const TStoreData &s)
    {
        // Records without a save table are dropped, because nothing of them reaches the database
        // and a loaded store cannot be expected to equal the saved one in them. The look-up cannot
        // miss, since each name and row was just taken from the same list.
        QList<Rec> out = Records(s);
        out.removeIf([&](const Rec &r) { return s.Fields[size_t(s.IndexOfField(r.name, r.row))]->SaveTable.isEmpty(); });
        return out;
    }
    static QList<Rec> Records(const TStoreData &s)
    {
        QList<Rec> out;
        for (const auto &r : s.Fields)
            out.append({r->FieldName, r->Row, r->Value, r->RecordId, r->ParentRow});
        // The order of Fields depends on how the store was filled and last sorted, so two stores
        // with equal records may list them differently. Sorting by name and row makes the lists
        // comparable.
        std::sort(out.begin(), out.end(), [](const Rec &a, const Rec &b) {
            return std::tie(a.name, a.row) < std::tie(b.name, b.row);
        });
        return out;
    }

    // Declared before the store, so that it is destroyed after it and the database outlives the
    // store even if TearDown did not run.
    DocTypeFixture fx;
    std::unique_ptr<TStoreData> store;
};

// Saves with one store, loads with another and compares the two. The saving store still holds its
// records and row ids after the commit, which makes it the expected value for the loaded one.
TEST_F(StoreDataTest, RoundTripGivesEqualRecordsRowIdsAndParentRows)
{
    const double id = SaveNew();
    ASSERT_GT(id, 0);
    const QList<Rec> saved = SavedRecords(*store);
    const QStringList savedRowIds = store->RowIdTable;

    auto loaded = fx.MakeStore(QStringLiteral("SI"));
    loaded->Load(id);
    EXPECT_TRUE(loaded->DataFound);
    EXPECT_EQ(SavedRecords(*loaded), saved);
    // The loops run over every frame and three rows, also where a frame has fewer, such as the
    // header with one row. There the two stores must agree on the answer for a row that does not
    // exist.
    for (int frame = 1; frame <= 4; ++frame)
        for (int row = 1; row <= 3; ++row)
            EXPECT_EQ(loaded->GetRowRecordId(frame, row), store->GetRowRecordId(frame, row)) << frame << "/" << row;
    EXPECT_EQ(loaded->RowIdTable.size(), savedRowIds.size());
    EXPECT_EQ(loaded->GetFieldValue(QStringLiteral("party"), 1), QStringLiteral("Acme")) << "shown from PARTY";
    // Read straight after the look-up of the party, whose id this is. Keep the two checks
    // together.
    EXPECT_EQ(loaded->LastIdValue, 501);
    EXPECT_EQ(loaded->GetFieldValue(QStringLiteral("remarks"), 1), QStringLiteral("it's 100% \"done\"\nsecond line"));
    EXPECT_EQ(loaded->GetFieldValue(QStringLiteral("docdate"), 1), QStringLiteral("14/03/2026"));
    // Stored as "1,250.75": the separator is gone for good, since numbers are normalised when they
    // enter the store.
    EXPECT_EQ(loaded->GetFieldValue(QStringLiteral("amount"), 1), QStringLiteral("1250.75"));
    EXPECT_EQ(loaded->GetFieldValue(QStringLiteral("batch"), 3), QStringLiteral("B3"));
    EXPECT_EQ(loaded->ParentRowOf(3, 3), 3) << "by ParentRecordid";
    EXPECT_EQ(loaded->ParentRowOf(4, 1), 3) << "by parentrow";
    EXPECT_EQ(loaded->MainRecordId, id);
    EXPECT_EQ(store->MainRecordId, 0) << "a new document's ids are dropped once it is accepted";
}


// A column value as text: whole numbers without a decimal part, NULL empty.
QString Cell(const QVariant &v)
{
    if (v.isNull())
        return QString();
    // SQL numbers arrive as doubles, so an id would otherwise be shown in the format of a decimal
    // number. 501.0 fulfils the test and becomes "501", while 10.25 differs from its whole part
    // and is left to toString.
    if (v.typeId() == QMetaType::Double && v.toDouble() == double(qint64(v.toDouble())))
        return QString::number(qint64(v.toDouble()));
    return v.toString();
}

// Live records of the frames, as "name/row=value^parent" in field-list order.
QStringList Live(const TStoreData &s, const QList<int> &frames)
{
    // Only rows above 0 count as live, which leaves out the records of deleted rows that stay in
    // the list with row -1. The parent row after the caret is 0 for records without a parent.
    QStringList out;
    for (const auto &r : s.Fields)
        if (r->Row > 0 && frames.contains(r->FrameNo))
            out << QStringLiteral("%1/%2=%3^%4").arg(r->FieldName).arg(r->Row).arg(r->Value).arg(r->ParentRow);
    // Sorting the finished texts makes the expected lists independent of the order in the store.
    // It sorts as text, so "item/10" would come before "item/2"; the documents here stay below ten
    // rows.
    out.sort();
    return out;
}

// Checks first the normalising of one value per type, then what a second store to an existing
// record may change. The type letter is given in both cases and must be kept in lower case.
TEST_F(StoreDataTest, StoreFieldNormalisesByType)
{
    struct Case
    {
        const char *why;
        QChar type;
        QString value, expected;
        bool hasValue;
    };
    const Case cases[] = {
        {"a number loses its separators", u'N', "1,234,567.5", "1234567.5", true},
        {"an empty number is 0 without a value", u'n', "", "0", false},
        {"a date of separators and blanks is empty", u'd', " / / ", "", true},
        {"a date is kept", u'd', "14/03/2026", "14/03/2026", true},
        {"a text keeps its commas", u'c', "a, b", "a, b", true},
        {"another letter is handled as text", u'x', "1,5", "1,5", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // Every case uses the same name and row, so without the clearing a case would update the
        // record of the one before it instead of creating its own with a new type.
        store->Clear();
        store->StoreField(QStringLiteral("f"), c.type, QString(), c.value, QString(), 1, 0, 0, 1, 0, false);
        // The field is stored as "f" and looked up as "F", so each case also needs the look-up to
        // ignore case.
        const TFieldRec &r = store->FieldAt(store->IndexOfField(QStringLiteral("F"), 1));
        EXPECT_EQ(r.Value, c.expected);
        EXPECT_EQ(r.HasValue, c.hasValue);
        EXPECT_EQ(r.FieldType, c.type.toLower());
        EXPECT_EQ(r.OldValue, c.type.toLower() == u'n' ? QStringLiteral("0") : QString()) << "an empty old number is 0";
    }

    store->Clear();
    store->StoreField(QStringLiteral("qty"), u'n', QStringLiteral("SIDTL"), QStringLiteral("5"), QStringLiteral("5"), 1,
                      7, 7, 2, 42, false);
    // The second call differs from the first in every argument that could overwrite something: old
    // value 9, old id 9 and record id 0. Only the value 6 and its id 8 may get through; the old
    // value 5, the old id 7 and the record id 42 must stay, because the history and the update of
    // the right row depend on them.
    store->StoreField(QStringLiteral("QTY"), u'n', QStringLiteral("sidtl"), QStringLiteral("6"), QStringLiteral("9"), 1,
                      8, 9, 2, 0, false);
    ASSERT_EQ(store->FieldCount(), 1) << "the same (name, table, row) in another case";
    const TFieldRec &r = store->FieldAt(0);
    EXPECT_EQ(r.Value, QStringLiteral("6"));
    EXPECT_EQ(r.IdValue, 8);
    EXPECT_EQ(r.OldValue, QStringLiteral("5")) << "only the value and its id change";
    EXPECT_EQ(r.OldIdValue, 7);
    EXPECT_EQ(r.RecordId, 42);
    EXPECT_EQ(r.SaveTable, QStringLiteral("SIDTL"));
    EXPECT_EQ(r.TableKind, u'b');
    EXPECT_EQ(r.ColNo, 2) << "qty is the grid's second column after the serial column";
}

// Records are found by name, table and row for any row number, also after the records were put in another order.
TEST_F(StoreDataTest, RecordsAreFoundByNameTableAndRowOfAnyNumber)
{
    // The numbers cover the ends an index could get wrong: 70000 and 70001 do not fit in 16 bits,
    // 0 and -3 are not positive, and the list is neither sorted nor without gaps.
    const int rows[] = {70001, 1, 0, -3, 70000, 2};
    store->Clear();
    for (int row : rows) {
        store->StoreField(QStringLiteral("qty"), u'n', QStringLiteral("SIDTL"), QString::number(row), QString(), row, 0,
                          0, 2, 0, false);
        // A second record with the same name and row but another table, holding the negated row
        // number. The value thus tells which of the two a look-up found: for row 2 it is "2" in
        // SIDTL and "-2" in SIOTHER.
        store->StoreField(QStringLiteral("qty"), u'n', QStringLiteral("SIOTHER"), QString::number(-row), QString(), row,
                          0, 0, 2, 0, false);
    }
    // Run once before and once after sorting. Sorting moves the records within the list, so an
    // index that still held old positions would give records of other rows.
    const auto check = [&](const char *when) {
        SCOPED_TRACE(when);
        for (int row : rows) {
            SCOPED_TRACE(row);
            const int first = store->IndexOfField(QStringLiteral("QTY"), row);
            const int own = store->IndexOfFieldInTable(QStringLiteral("qty"), QStringLiteral("siother"), row);
            ASSERT_GE(first, 0);
            ASSERT_GE(own, 0);
            EXPECT_EQ(store->FieldAt(own).Value, QString::number(-row));
            EXPECT_EQ(store->FieldAt(own).Row, row);
            EXPECT_EQ(store->FieldAt(first).Row, row);
        }
        // These are neighbours of stored rows, where a look-up that settled for the nearest entry
        // would answer with a record instead of a negative index.
        for (int missing : {3, 69999, 70002, -4})
            EXPECT_LT(store->IndexOfField(QStringLiteral("qty"), missing), 0) << missing;
        EXPECT_LT(store->IndexOfFieldInTable(QStringLiteral("qty"), QStringLiteral("SINONE"), 1), 0);
    };
    check("as stored");
    EXPECT_EQ(store->FieldAt(store->IndexOfField(QStringLiteral("qty"), 70001)).SaveTable, QStringLiteral("SIDTL"))
        << "the first record of the name and row";
    store->SortSaveOrder();
    check("in the save order");
}

// The look-ups that repeat one name text find their records without hashing; they must stay right when a name
// text is freed and another takes its place, when the index grows and moves its entries, and when it is emptied.
TEST_F(StoreDataTest, RepeatedLookUpsStayRightWhileTheIndexChanges)
{
    store->Clear();
    // Both texts are kept in variables so that repeated look-ups pass the very same string data,
    // which is the case that can be answered without hashing.
    const QString qty = QStringLiteral("qty"), table = QStringLiteral("SIDTL");
    store->StoreField(qty, u'n', table, QStringLiteral("-1,250.5"), QString(), 1, 0, 0, 2, 0, false);
    store->StoreField(QStringLiteral("rate"), u'n', table, QStringLiteral("7"), QString(), 1, 0, 0, 2, 0, false);
    ASSERT_EQ(store->FieldAt(store->IndexOfFieldInTable(qty, table, 1)).Value, QStringLiteral("-1250.5"));
    // Names made for one look-up and freed at once: the next one is often made at the same place.
    for (int k = 0; k < 50; ++k) {
        // The names are put together at run time so that each one has its own memory, freed at the
        // end of the turn. Names alternate between qty and rate, so an answer remembered by the
        // address of the text alone would give the wrong field on the next turn.
        const bool rate = k % 2 == 1;
        const QString name = QString::fromLatin1(rate ? "rat" : "qt") + QChar(rate ? u'e' : u'y');
        const int i = store->IndexOfField(name, 1);
        ASSERT_GE(i, 0) << k;
        EXPECT_EQ(store->FieldAt(i).FieldName, rate ? QStringLiteral("rate") : QStringLiteral("qty")) << k;
    }
    // 300 more names make the index grow: the entries found before may have moved. The name looked up after
    // each keeps its entry among those found last.
    for (int n = 0; n < 300; ++n) {
        // The stored text carries braces, a semicolon and a quote, which the check below expects
        // back unchanged. The look-up of qty after every insertion keeps its remembered entry in
        // use while the index grows around it.
        store->StoreField(QStringLiteral("f%1").arg(n), u'c', table, QStringLiteral("v%1 {;\"}").arg(n), QString(), 1, 0,
                          0, 2, 0, false);
        ASSERT_GE(store->IndexOfField(qty, 1), 0) << n;
    }
    // A second row of a name that was already looked up many times: it must be found beside row 1,
    // not hidden by what was remembered for it.
    store->StoreField(qty, u'n', table, QStringLiteral("3"), QString(), 2, 0, 0, 2, 0, false);
    const auto check = [&](const char *when) {
        SCOPED_TRACE(when);
        for (int row : {1, 2}) {
            const int i = store->IndexOfFieldInTable(qty, table, row);
            ASSERT_GE(i, 0) << row;
            EXPECT_EQ(store->FieldAt(i).Row, row);
            EXPECT_EQ(store->FieldAt(i).Value, row == 1 ? QStringLiteral("-1250.5") : QStringLiteral("3"));
            // The look-up without a table must agree with the one that names it, since only one
            // table holds qty here.
            EXPECT_EQ(store->IndexOfField(qty, row), i);
            // Other texts of the same name find the same record.
            EXPECT_EQ(store->IndexOfFieldInTable(QString::fromLatin1("QTY"), QString::fromLatin1("sidtl"), row), i);
            EXPECT_EQ(store->IndexOfField(QString::fromLatin1("Qty"), row), i);
        }
        EXPECT_LT(store->IndexOfField(qty, 3), 0);
        const int f = store->IndexOfField(QStringLiteral("F299"), 1);
        ASSERT_GE(f, 0);
        EXPECT_EQ(store->FieldAt(f).Value, QStringLiteral("v299 {;\"}"));
    };
    check("after the index grew");
    store->SortSaveOrder();
    check("in the save order");
    // A document of few records after one of many: the index is emptied and built again.
    store->Clear();
    // Only row 2 is stored again. Row 1 and the name f1 existed before the clearing, so finding
    // either would mean that entries of the old document were still in use.
    store->StoreField(qty, u'n', table, QStringLiteral("9"), QString(), 2, 0, 0, 2, 0, false);
    EXPECT_LT(store->IndexOfField(qty, 1), 0);
    ASSERT_GE(store->IndexOfField(qty, 2), 0);
    EXPECT_EQ(store->FieldAt(store->IndexOfFieldInTable(qty, table, 2)).Value, QStringLiteral("9"));
    EXPECT_LT(store->IndexOfField(QStringLiteral("f1"), 1), 0);
}

// Each case fills the standard document, does one operation and compares the live records. Besides
// the rows of the frame itself, an operation must keep the parent rows of the batches and the
// serial right, which the caret number in the expected texts shows.
TEST_F(StoreDataTest, RowOperationsRenumberRowsAndSubRows)
{
    struct Case
    {
        const char *why;
        std::function<void(TStoreData &)> op;
        QStringList items, batches, serials;
    };
    const Case cases[] = {
        {"deleting the middle line moves the last up; sub-rows of line 3 follow it",
         [](TStoreData &s) { s.DeleteRow(2, 2); },
         {"item/1=item 1^0", "item/2=item 3^0"},
         {"batch/1=B1^1", "batch/2=B2^1", "batch/3=B3^2"},
         {"serial/1=S-9^2"}},
        {"deleting a line with two sub-rows removes both and moves the later sub-rows up by two",
         [](TStoreData &s) { s.DeleteRow(2, 1); },
         {"item/1=item 2^0", "item/2=item 3^0"},
         {"batch/1=B3^2"},
         {"serial/1=S-9^2"}},
        {"inserting at line 1 moves every line down and raises every parent row",
         [](TStoreData &s) { s.InsertRow(2, 1); },
         {"item/2=item 1^0", "item/3=item 2^0", "item/4=item 3^0"},
         {"batch/1=B1^2", "batch/2=B2^2", "batch/3=B3^4"},
         {"serial/1=S-9^4"}},
        {"shifting leaves the sub-frames alone",
         [](TStoreData &s) { s.ShiftRows(2, 2); },
         {"item/1=item 1^0", "item/3=item 2^0", "item/4=item 3^0"},
         {"batch/1=B1^1", "batch/2=B2^1", "batch/3=B3^3"},
         {"serial/1=S-9^3"}},
        {"deleting a sub-row moves the later sub-rows up",
         [](TStoreData &s) { s.DeleteSubRow(3, 1, 1); },
         {"item/1=item 1^0", "item/2=item 2^0", "item/3=item 3^0"},
         {"batch/1=B2^1", "batch/2=B3^3"},
         {"serial/1=S-9^3"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        store->Clear();
        FillDocument(*store);
        c.op(*store);
        QStringList items = Live(*store, {2}), batches = Live(*store, {3});
        // One field per frame is enough to show where the rows went, so the quantities and rates
        // are left out of the comparison.
        items.removeIf([](const QString &t) { return !t.startsWith(QLatin1String("item/")); });
        batches.removeIf([](const QString &t) { return !t.startsWith(QLatin1String("batch/")); });
        EXPECT_EQ(items, c.items);
        EXPECT_EQ(batches, c.batches);
        EXPECT_EQ(Live(*store, {4}), c.serials);
    }

    // The records of a deleted row stay, marked, until the next save.
    store->Clear();
    FillDocument(*store);
    store->DeleteRow(2, 1);
    int marked = 0;
    // Deleting does not remove the records: it sets the row to -1 and keeps the former row in
    // DeletedRow, and for sub-rows the former parent in DeletedParentRow. The next save needs them
    // to delete the table rows and to write the history with the row numbers the user knew.
    for (const auto &r : store->Fields) {
        if (r->Row != -1)
            continue;
        ++marked;
        if (r->FrameNo == 2)
            EXPECT_EQ(r->DeletedRow, 1);
        if (r->FrameNo == 3) {
            EXPECT_EQ(r->DeletedParentRow, 1);
            EXPECT_EQ(r->ParentRow, -1);
        }
    }
    EXPECT_EQ(marked, 3 + 2 * 2) << "three line fields and two fields of each of its two sub-rows";
}

TEST_F(StoreDataTest, LookUpsOfTheMasterDetailEngineAndOfSubRows)
{
    FillDocument(*store);
    store->MainRecordId = 77;
    struct Case
    {
        const char *name;
        int row;
        bool isNew;
        QString newValue, oldValue, table;
        QChar type;
    };
    // The two names with underscores and the id column of the main table are not stored fields;
    // the store answers them itself. For a new document the old value is "0", otherwise it equals
    // the new one. The case of docno in row 3 shows that a header field is found from any line,
    // and an unknown name gives empty texts of type c.
    const Case cases[] = {
        {"__autoinc", 1, true, "1", "0", "", u'n'},
        {"__autoinc", 1, false, "1", "1", "", u'n'},
        {"__autodec", 2, false, "-1", "-1", "", u'n'},
        {"SIMAINID", 1, true, "77", "0", "SIMAIN", u'n'},
        {"simainid", 1, false, "77", "77", "SIMAIN", u'n'},
        {"qty", 3, false, "6", "0", "SIDTL", u'n'},
        {"docno", 3, false, "INV/1", "", "SIMAIN", u'c'},
        {"nosuch", 1, false, "", "", "", u'c'},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " row " + std::to_string(c.row));
        store->IsNewDocument = c.isNew;
        TMapFieldValue v;
        store->GetMapFieldValue(QString::fromLatin1(c.name), c.row, v);
        EXPECT_EQ(v.NewValue, c.newValue);
        EXPECT_EQ(v.OldValue, c.oldValue);
        EXPECT_EQ(v.Table, c.table);
        EXPECT_EQ(v.FieldType, c.type);
    }
    TMapFieldValue party;
    store->GetMapFieldValue(QStringLiteral("party"), 1, party);
    EXPECT_EQ(party.NewIdValue, 501);

    EXPECT_DOUBLE_EQ(store->SumChildField(3, 1, QStringLiteral("bqty")), 3.0);
    store->StoreFieldByName(QStringLiteral("bqty"), 1, QStringLiteral("0.0001"));
    // The value is emptied directly in the record, because storing an empty text through the store
    // would already turn it into "0" and the sum would never meet an empty value.
    store->FieldAt(store->IndexOfField(QStringLiteral("bqty"), 2)).Value.clear();
    store->StoreFieldByName(QStringLiteral("bqty"), 3, QStringLiteral("abc"));
    EXPECT_DOUBLE_EQ(store->SumChildField(3, 1, QStringLiteral("BQTY")), 0.0001) << "an empty value counts 0";
    EXPECT_EQ(store->GetFieldValue(QStringLiteral("bqty"), 2), QStringLiteral("0")) << "and is set to 0";
    EXPECT_DOUBLE_EQ(store->SumChildField(3, 3, QStringLiteral("bqty")), 0) << "a value that does not convert is skipped";
    EXPECT_EQ(store->CountSubRows(3, 1), 2);
    EXPECT_EQ(store->GetSubRowCount(3, 3), 3);
    EXPECT_TRUE(store->ChildRowsDiffer(QStringLiteral("batch"), QStringLiteral(" b1 "), 3, 1, 0, false));
    EXPECT_FALSE(store->ChildRowsDiffer(QStringLiteral("batch"), QStringLiteral(" b3 "), 3, 3, 0, false));
    store->SetChildRowsField(QStringLiteral("lot"), u'c', QStringLiteral("L7"), 7, 3, 1, false);
    EXPECT_EQ(store->GetFieldValue(QStringLiteral("lot"), 2), QStringLiteral("L7"));
    EXPECT_EQ(store->GetFieldValue(QStringLiteral("lot"), 3), QString()) << "row 3 is under another parent";
    // With the last argument true the ids are compared and the text is ignored: the rows hold "L7"
    // with id 7, so an empty text with id 7 is no difference, while id 8 is.
    EXPECT_FALSE(store->ChildRowsDiffer(QStringLiteral("lot"), QString(), 3, 1, 7, true));
    EXPECT_TRUE(store->ChildRowsDiffer(QStringLiteral("lot"), QString(), 3, 1, 8, true));
    store->DeleteChildRows(3, 3);
    EXPECT_EQ(store->CountSubRows(3, 3), 0);
    EXPECT_EQ(store->CountSubRows(3, 1), 2);

    // Record id 0 names no record, although every record here has id 0.
    EXPECT_EQ(store->IndexOfFieldOfRecord(QStringLiteral("docno"), QStringLiteral("SIMAIN"), 0), -1);
    const double id = SaveCommitted(*store);
    auto loaded = fx.MakeStore(QStringLiteral("SI"));
    loaded->Load(id);
    const int at = loaded->IndexOfFieldOfRecord(QStringLiteral("DOCNO"), QStringLiteral("simain"), id);
    ASSERT_GE(at, 0);
    EXPECT_EQ(loaded->FieldAt(at).Value, QStringLiteral("INV/1"));
}

TEST_F(StoreDataTest, SaveOrderAndFrameOrder)
{
    FillDocument(*store);
    store->SortSaveOrder();
    // Collects the table kinds in list order with runs of the same kind shortened to one letter. A
    // kind that came back after another would add its letter again, so "abx" proves that each kind
    // forms one block.
    QString kinds;
    for (const auto &r : store->Fields)
        if (!kinds.endsWith(r->TableKind))
            kinds += r->TableKind;
    EXPECT_EQ(kinds, QStringLiteral("abx")) << "main table, frame tables, sub-frame tables";
    EXPECT_EQ(store->Fields.back()->SaveTable, QStringLiteral("SISERIAL"));
    EXPECT_EQ(store->IndexOfField(QStringLiteral("serial"), 1), store->FieldCount() - 1) << "the index follows the order";

    store->SortFrameOrder();
    // Comparing neighbours is enough to prove the whole list sorted. Equal keys are allowed, hence
    // the "less or equal".
    for (size_t i = 1; i < store->Fields.size(); ++i) {
        const TFieldRec &a = *store->Fields[i - 1], &b = *store->Fields[i];
        EXPECT_TRUE(std::tie(a.FrameNo, a.Row, a.Order) <= std::tie(b.FrameNo, b.Row, b.Order)) << i;
    }
}

// The save order is a stable sort however much of the list is already in order.
TEST_F(StoreDataTest, SaveOrderIsStableWithPartlyOrderedRecords)
{
    // The number says how many of the 60 records are made in sorted order before the random ones
    // start: none, a few, half, and all but the last. A sort that takes a short cut for an ordered
    // beginning is thus tried at each of these lengths.
    for (const int inOrder : {0, 5, 30, 59}) {
        auto s = fx.MakeStore(QStringLiteral("SI"));
        struct Rec
        {
            QChar kind;
            QString table;
            int row;
            QString name;
        };
        std::vector<Rec> recs;
        unsigned seed = 7;
        for (int k = 0; k < 60; ++k) {
            // A small fixed generator, so that each run has the same records and a failure can be
            // repeated. The unsigned arithmetic wraps round by definition. The higher bits are
            // used because the low bits of such a generator repeat quickly.
            seed = seed * 1103515245u + 12345u;
            const int pick = k < inOrder ? k / 20 : int(seed >> 16) % 3;
            const QString table = QStringList{QStringLiteral("SIMAIN"), QStringLiteral("SIDETAIL"), QStringLiteral("SISERIAL")}[pick];
            // The random rows lie between 1 and 4, which with three tables gives at most 12
            // different keys for up to 60 records. The many ties are what tests stability.
            const int row = k < inOrder ? 1 + k % 20 : 1 + int(seed >> 20) % 4;
            const QString name = QStringLiteral("f%1").arg(k);
            s->StoreField(name, u'c', table, QStringLiteral("v"), QString(), row, 0, 0, pick == 0 ? 0 : pick == 1 ? 2 : 3, 0, false);
            // The kind and table are read from the record just appended, so the model sorts by
            // what the store assigned and does not repeat its rules. The unique name identifies
            // the record afterwards.
            recs.push_back({s->Fields.back()->TableKind, s->Fields.back()->SaveTable, row, name});
        }
        std::stable_sort(recs.begin(), recs.end(), [](const Rec &a, const Rec &b) {
            return std::tie(a.kind, a.table, a.row) < std::tie(b.kind, b.table, b.row);
        });
        s->SortSaveOrder();
        ASSERT_EQ(s->Fields.size(), recs.size());
        for (size_t k = 0; k < recs.size(); ++k)
            EXPECT_EQ(s->Fields[k]->FieldName, recs[k].name) << inOrder << " at " << k;
        EXPECT_EQ(s->IndexOfField(recs.back().name, recs.back().row), int(recs.size()) - 1) << "the index follows";
    }
}

TEST_F(StoreDataTest, AnOptionLeavesOutTheFieldsAndFramesItMaps)
{
    // The rows mix the cases of the type and field names to show that both are matched without
    // regard to case. The first leaves out one field, the second a whole frame, and the third
    // belongs to another option and must have no effect.
    fx.Exec(QStringLiteral("insert into OPTSTRUCTMAP (OptStructMapid, Transid, OptionName, FieldName, FrameNo, OptTransid) "
                           "values (1, 'si', 'Quick sale', 'REMARKS', NULL, 'QS')"));
    fx.Exec(QStringLiteral("insert into OPTSTRUCTMAP (OptStructMapid, Transid, OptionName, FieldName, FrameNo, OptTransid) "
                           "values (2, 'SI', 'Quick sale', NULL, 4, 'QS')"));
    fx.Exec(QStringLiteral("insert into OPTSTRUCTMAP (OptStructMapid, Transid, OptionName, FieldName, FrameNo, OptTransid) "
                           "values (3, 'SI', 'Other option', 'docno', 1, 'QS')"));
    auto names = [](const std::vector<TFieldDef> &defs) {
        QStringList out;
        for (const TFieldDef &d : defs)
            out << d.Name;
        return out;
    };
    auto option = fx.MakeStore(QStringLiteral("SI"), QStringLiteral("Quick sale"));
    const QStringList all = names(option->AllDefinitions), saved = names(option->SavedDefinitions);
    EXPECT_EQ(all, QStringList({"docno", "docdate", "party", "amount", "oldamount", "item", "qty", "rate", "batch", "bqty"}));
    // Missing against the full list is oldamount, which is defined but not saved. Both lists lack
    // remarks and serial, which the option leaves out; with those two the full list has the 12
    // names counted below.
    EXPECT_EQ(saved, QStringList({"docno", "docdate", "party", "amount", "item", "qty", "rate", "batch", "bqty"}));
    EXPECT_EQ(names(store->AllDefinitions).size(), 12) << "without an option every field";
}


TEST_F(StoreDataTest, StandardColumnsOfEveryTable)
{
    const double id = SaveNew();
    // The row ids are asked from the store after the commit, as the batch and serial rows refer to
    // their line by this id in ParentRecordid.
    const QString line1 = QString::number(qint64(store->GetRowRecordId(2, 1)));
    const QString line3 = QString::number(qint64(store->GetRowRecordId(2, 3)));
    const QString main = QString::number(qint64(id));
    struct Case
    {
        const char *sql;
        QStringList expected;
    };
    const Case cases[] = {
        {"select SIMAINid, UserName, ModifiedOn, SiteNo, cancel, Approval, T1Sourceid, LaTemplateid, ParentRow, party, "
         "docdate from SIMAIN",
         {main + "|tester|2026-03-14 10:20:30|1|F|0|0|0|0|501|2026-03-14"}},
        {"select SIMAINId, UserName, SiteNo, ParentRow, SIDTLRow, qty from SIDTL order by SIDTLid",
         {main + "|tester|1|0|1|2", main + "|tester|1|0|2|4", main + "|tester|1|0|3|6"}},
        {"select SIMAINId, ParentRecordid, batch from SIBATCH order by SIBATCHid",
         {main + "|" + line1 + "|B1", main + "|" + line1 + "|B2", main + "|" + line3 + "|B3"}},
        {"select SIMAINId, ParentRecordid, ParentRow, serial from SISERIAL",
         {main + "|" + line3 + "|3|S-9"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sql);
        QStringList rows;
        for (const QVariantMap &r : fx.Rows(QString::fromLatin1(c.sql))) {
            QStringList cells;
            // The column names are cut out of the statement itself: the part after "select" and
            // before " from", split at the commas. So the cases must select plain column names,
            // without functions or aliases. The maps have lower-case keys, hence toLower.
            for (const QString &col : QString::fromLatin1(c.sql).section(u' ', 1).section(QStringLiteral(" from"), 0, 0).split(u','))
                cells << Cell(r.value(col.trimmed().toLower()));
            rows << cells.join(u'|');
        }
        EXPECT_EQ(rows, c.expected);
    }
    // One entry per stored row: the header, three lines, three batches and one serial, 8 in all.
    EXPECT_EQ(store->RowIdTable.size(), 1 + 3 + 3 + 1);
    // The entry begins with eight characters for the frame and the row, followed by the record id
    // padded to 15, which makes the 23 compared.
    EXPECT_EQ(store->RowIdTable[0].left(23), QStringLiteral("1  1    ") + main.leftJustified(15));
}

TEST_F(StoreDataTest, SavingAgainRewritesEveryRecordAndNewRowsStartAtZero)
{
    const double id = SaveNew();
    auto s = fx.MakeStore(QStringLiteral("SI"));
    s->Load(id);
    // A later moment and another user name mark the rows written by the second save. All four
    // lines must carry them, the three old ones and the new one, though only the new one was
    // touched.
    Clock::setFixed(QDateTime(QDate(2026, 3, 15), QTime(8, 0, 0)));
    s->UserName = QStringLiteral("second");
    s->AppendEmptyRow(2);
    s->StoreFieldByName(QStringLiteral("item"), 4, QStringLiteral("new line"));
    SaveCommitted(*s);
    EXPECT_EQ(fx.Value("select count(*) from SIDTL where UserName = 'second' and ModifiedOn = '2026-03-15 08:00:00'"), 4)
        << "a save without changes still rewrites every record";
    EXPECT_EQ(fx.Value("select qty from SIDTL where item = 'new line'"), 0) << "an empty number is written as 0";
    EXPECT_EQ(fx.Value("select rate from SIDTL where item = 'new line'"), 0.0);
    EXPECT_EQ(fx.Count("SIMAIN"), 1);

    // Without its record ids the document is stored as a new one.
    s->Load(id);
    // The document was loaded with four lines by now, so storing it as a new one brings the lines
    // from 4 to 8 and leaves the first document as it was.
    s->ResetRecordIds();
    SaveCommitted(*s);
    EXPECT_EQ(fx.Count("SIMAIN"), 2);
    EXPECT_EQ(fx.Count("SIDTL"), 8);
}

// A new document's insert carries its first mark; each later write counts one more, and a store that loaded the
// document before another saver's write is refused.
TEST_F(StoreDataTest, ANewDocumentsFirstMarkIsStoredWithItsInsert)
{
    auto mark = [&](double id) { return fx.Value("select ModCount from SIMAIN where SIMAINid = :i", {{"i", id}}); };
    const double id = SaveNew();
    EXPECT_EQ(mark(id).toInt(), 1);
    EXPECT_EQ(fx.Value("select typeof(ModCount) from SIMAIN").toString(), "integer");

    // This store reads the document at mark 1 and waits. Meanwhile the second one saves and raises
    // the mark to 2, so the save of the first finds another mark than the one it loaded and must
    // be refused with the text for a document changed elsewhere.
    auto early = fx.MakeStore(QStringLiteral("SI"));
    early->Load(id);
    EXPECT_EQ(early->LoadedMark, 1);
    auto second = fx.MakeStore(QStringLiteral("SI"));
    second->Load(id);
    second->StoreFieldByName(QStringLiteral("remarks"), 1, QStringLiteral("second {save}; \"quoted\""));
    SaveCommitted(*second);
    EXPECT_EQ(mark(id).toInt(), 2);
    early->StoreFieldByName(QStringLiteral("remarks"), 1, QStringLiteral("third"));
    try {
        // The guard is never committed here. Leaving the block by the exception rolls back, so the
        // checks below see only what the second store committed.
        TransactionGuard tx(fx.Db());
        early->Save();
        ADD_FAILURE() << "saved over another saver's write";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), TStoreData::ChangedElsewhereText());
    }
    EXPECT_EQ(mark(id).toInt(), 2);
    EXPECT_EQ(fx.Value("select remarks from SIMAIN").toString(), "second {save}; \"quoted\"");

    // A new document whose save failed leaves nothing of its insert to the store's next write, a cancel.
    auto failed = fx.MakeStore(QStringLiteral("SI"));
    FillDocument(*failed);
    // More than the attempts made for one post, so the failure reaches the caller. What is left of
    // the count must be set to 0 afterwards, otherwise the writes of the cancel below would fail
    // too.
    StoreLimits().FailNextPosts = 1000; // every attempt of the first post
    try {
        TransactionGuard tx(fx.Db());
        failed->Save();
        ADD_FAILURE() << "the failing post was saved";
    } catch (const Exception &) {
    }
    StoreLimits().FailNextPosts = 0;
    // The same store object goes on with another document. If the first mark prepared for the
    // failed insert were still held, the cancel would write 1 in place of counting on from 2 to 3.
    failed->Clear();
    failed->Load(id);
    {
        TransactionGuard tx(fx.Db());
        failed->Cancel();
        tx.Commit();
    }
    EXPECT_EQ(mark(id).toInt(), 3);
    EXPECT_EQ(fx.Value("select Cancel from SIMAIN").toString(), "T");
    EXPECT_EQ(fx.Count("SIMAIN"), 1);

    // A main table without the mark column takes new documents as before.
    fx.Exec("Alter table SIMAIN drop column ModCount");
    // Made after the column is dropped, so that the store sets itself up on the table as it is
    // now.
    auto old = fx.MakeStore(QStringLiteral("SI"));
    FillDocument(*old);
    const double oldId = SaveCommitted(*old);
    EXPECT_EQ(fx.Value("select count(*) from SIDTL where SIMAINid = :i", {{"i", oldId}}).toInt(), 3);
}

// A placeholder word stored as a value is replaced by an id when the document is saved. The three
// words are put into a key field, a text field and a line, because the replacement shows in a
// different place for each.
TEST_F(StoreDataTest, PlaceholdersAndKeyFields)
{
    FillDocument(*store);
    store->StoreFieldByName(QStringLiteral("party"), 1, QStringLiteral("primaryrecordid"), QString(), 0, 0, 0);
    store->StoreFieldByName(QStringLiteral("docno"), 1, QStringLiteral("sourcerecordid"));
    store->StoreFieldByName(QStringLiteral("item"), 2, QStringLiteral("parentrecordid"));
    store->ParentRecordId = 333;
    {
        TransactionGuard tx(fx.Db());
        // The arguments are the id for "primaryrecordid", the id for "sourcerecordid" and the
        // template id. The id for "parentrecordid" is not among them; it comes from the
        // ParentRecordId set above.
        store->SaveWithSourceIds(502, 888, 9);
        tx.Commit();
    }
    EXPECT_EQ(store->GetFieldValue(QStringLiteral("docno"), 1), QStringLiteral("888")) << "the record takes the id";
    EXPECT_EQ(store->FieldAt(store->IndexOfField(QStringLiteral("party"), 1)).IdValue, 502) << "into the key value";
    // Here the table and the memory differ: the row is written with 333, as checked below, while
    // the record keeps the word.
    EXPECT_EQ(store->GetFieldValue(QStringLiteral("item"), 2), QStringLiteral("parentrecordid")) << "stays a placeholder";
    // The source and parent ids count for one save only. Left in place, they would mark the next
    // document saved by this store as made from the same source.
    EXPECT_EQ(store->SourceRecordId, 0);
    EXPECT_EQ(store->ParentRecordId, 0);
    const QVariantMap row = fx.Rows("select party, docno, T1Sourceid, LaTemplateid from SIMAIN").value(0);
    EXPECT_EQ(row.value("party").toDouble(), 502);
    EXPECT_EQ(Cell(row.value("docno")), QStringLiteral("888"));
    EXPECT_EQ(row.value("t1sourceid").toDouble(), 888);
    EXPECT_EQ(row.value("latemplateid").toDouble(), 9);
    EXPECT_EQ(Cell(fx.Value("select item from SIDTL where item <> 'item 1' and item <> 'item 3'")),
              QStringLiteral("333"));

    auto loaded = fx.MakeStore(QStringLiteral("SI"));
    loaded->Load(store->SavedMainRecordId);
    EXPECT_EQ(loaded->GetFieldValue(QStringLiteral("party"), 1), QStringLiteral("O'Brien & Co")) << "shown from PARTY";
    // The saved T1Sourceid of 888 is what makes the document a child when it is loaded by its id.
    EXPECT_EQ(loaded->ChildDoc, QStringLiteral("T")) << "made from another document";
}


// History rows of the document, as "field/row=old>new delflag modno" in write order.
QStringList HistoryRows(DocTypeFixture &fx, const QString &where = QStringLiteral("1=1"))
{
    // All six values go into one arg call, which fills the places in a single pass. A percent sign
    // within a saved value can therefore not be taken for a place of its own.
    QStringList out;
    for (const QVariantMap &r : fx.Rows(QStringLiteral("select * from SIHISTORY where ") + where + QStringLiteral(" order by HISTORYID")))
        out << QStringLiteral("%1/%2=%3>%4 %5 %6")
                   .arg(r.value("fieldname").toString(), r.value("rowno").toString(), r.value("oldvalue").toString(),
                        r.value("newvalue").toString(), r.value("delflag").toString(), r.value("modno").toString());
    return out;
}

// Follows one document through several saves. The modno rises by one with each save that writes
// history, so the steps depend on their order: the edits give 1 and 2, a deletion gives 3, a save
// without history gives none, and the final deletion gives 4.
TEST_F(StoreDataTest, HistoryRowsOfSavesAndDeletions)
{
    const double id = SaveNew();
    EXPECT_EQ(fx.Count("SIHISTORY"), 0) << "a new document has no history";

    struct Step
    {
        const char *why;
        std::function<void(TStoreData &)> change;
        QStringList rows; // rows this save adds
    };
    const Step steps[] = {
        {"a first edit writes modno 1; equal numbers and unchanged texts write nothing",
         [](TStoreData &s) {
             s.StoreFieldByName(QStringLiteral("amount"), 1, QStringLiteral("1250.7500"));
             s.StoreFieldByName(QStringLiteral("docno"), 1, QStringLiteral("inv/1"));
             s.StoreFieldByName(QStringLiteral("qty"), 2, QStringLiteral("5"));
         },
         {"docno/1=INV/1>inv/1 f 1", "qty/2=4>5 f 1"}},
        {"deleting a line writes its fields with delflag t, the row it had and no new value; its sub-rows too",
         [](TStoreData &s) {
             s.StoreFieldByName(QStringLiteral("rate"), 2, QStringLiteral("0"));
             s.DeleteRow(2, 1);
         },
         {"rate/1=10.25>0 f 2", "item/1=item 1> t 2", "qty/1=2> t 2", "rate/1=10.25> t 2", "batch/1=B1> t 2",
          "bqty/1=1.5> t 2", "batch/2=B2> t 2", "bqty/2=1.5> t 2"}},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.why);
        // The count of rows serves as the highest HISTORYID so far, which holds as long as the ids
        // run from 1 without gaps. Rows above it are those of this step.
        const int before = fx.Count("SIHISTORY");
        auto s = fx.MakeStore(QStringLiteral("SI"));
        s->Load(id);
        step.change(*s);
        SaveCommitted(*s);
        QStringList added = HistoryRows(fx, QStringLiteral("HISTORYID > %1").arg(before));
        QStringList expected = step.rows;
        // The steps compare which rows were added, not the order they were written in.
        added.sort();
        expected.sort();
        EXPECT_EQ(added, expected);
    }
    EXPECT_EQ(fx.Value("select count(*) from SIHISTORY where recordid <> :id", {{"id", id}}), 0);
    EXPECT_EQ(fx.Value("select count(*) from SIHISTORY where fieldname = 'rate' and delflag = 't' and rowno = 1 "
                       "and tablerecid > 0"),
              1);

    // A line whose number was 0 when it was deleted writes no row for it.
    {
        auto s = fx.MakeStore(QStringLiteral("SI"));
        s->Load(id);
        const int before = fx.Count("SIHISTORY");
        s->DeleteRow(2, 1); // the former line 2, whose rate is 0 now
        SaveCommitted(*s);
        EXPECT_EQ(HistoryRows(fx, QStringLiteral("HISTORYID > %1").arg(before)),
                  QStringList({"item/1=item 2> t 3", "qty/1=5> t 3"}));
    }

    // A document whose TransAmended is "f" is saved without history.
    {
        auto s = fx.MakeStore(QStringLiteral("SI"));
        s->Load(id);
        const int before = fx.Count("SIHISTORY");
        // TransAmended is stored as a field of the document, not set as a property. The save
        // itself must still take place, so docno is checked in the table as well.
        s->StoreField(QStringLiteral("TransAmended"), u'c', 1, QStringLiteral("f"), 1);
        s->StoreFieldByName(QStringLiteral("docno"), 1, QStringLiteral("INV/2"));
        SaveCommitted(*s);
        EXPECT_EQ(fx.Count("SIHISTORY"), before);
        EXPECT_EQ(fx.Value("select docno from SIMAIN"), QStringLiteral("INV/2"));
    }

    // Deleting the whole document writes every field with a save table, marked as a deletion of the document.
    {
        auto s = fx.MakeStore(QStringLiteral("SI"));
        s->Load(id);
        const int before = fx.Count("SIHISTORY");
        // Counted before the deletion from the loaded records, as each record with a save table
        // must give exactly one history row.
        int saved = 0;
        for (const auto &r : s->Fields)
            saved += r->SaveTable.isEmpty() ? 0 : 1;
        TransactionGuard tx(fx.Db());
        s->Delete();
        tx.Commit();
        EXPECT_EQ(fx.Value("select count(*) from SIHISTORY where HISTORYID > :b and transdeleted = 'T' and modno = 4",
                           {{"b", before}}),
                  saved);
        for (const char *t : {"SIMAIN", "SIDTL", "SIBATCH", "SISERIAL"})
            EXPECT_EQ(fx.Count(QString::fromLatin1(t)), 0) << t;
    }
}


// Runs every case twice, with the guards on and off. Each case changes the tables inside its own
// transaction, loads the one saved document and tries the operation; what it expects is either the
// exact message and untouched tables, or no message and the written result.
TEST_F(StoreDataTest, GuardsOfSaveDeleteAndCancel)
{
    const double id = SaveNew();
    fx.Exec("Create Table SIExportMain (ExportDateTime Date)");
    // One day after the fixed clock, so the export is later than the last change of the document.
    // It refuses only in the cases that also set NoChange to E for the type.
    fx.Exec("insert into SIExportMain (ExportDateTime) values ('2026-03-15 00:00:00')");
    enum Op { Save, Delete, Cancel, Check };
    struct Case
    {
        const char *why;
        Op op;
        QString before; // SQL run before the store is made
        std::function<void(TStoreData &)> setup;
        QString message; // empty: allowed
    };
    // Two statements in one text, split at the semicolon before they are run, so no statement here
    // may contain a semicolon itself.
    const QString approvals = "insert into APPROVALDEF (APPROVALDEFID, TRANSID, NAME, LEVELNO) values (1, 'SI', 'chief', 1);"
                              "update SIMAIN set Approval = 2";
    const QString exported = "update TRANSDEFMASTER set NoChange = 'E' where transid = 'SI'";
    // Makes a set-up step that names the control field for saving and deleting and, if a value is
    // given, stores it in the header. With a null value the field is named but absent, which leads
    // to "Invalid control field". The pointers are captured as they are, so only string literals
    // may be passed.
    auto control = [](const char *field, const char *value) {
        return [=](TStoreData &s) {
            s.SaveControlField = s.DeleteControlField = QString::fromLatin1(field);
            if (value)
                s.StoreField(QString::fromLatin1(field), u'c', 1, QString::fromLatin1(value), 1);
        };
    };
    // Where both the control field and an approval would refuse, the delete check gives the
    // message of the control field. A control value that is neither t nor f is itself the message
    // when deleting, but cancelling answers any such text with its fixed sentence.
    const Case cases[] = {
        {"approved above the user's level", Save, approvals, {}, "EntryDoc has been approved by higher authority. Cannot change"},
        {"approved above, status e", Save, approvals, [](TStoreData &s) { s.ApprovalStatus = "e"; }, ""},
        {"approved above", Delete, approvals, {}, "EntryDoc has been approved by higher authority. Cannot delete"},
        {"approved above", Check, approvals, {}, "EntryDoc has been approved by higher authority. Cannot delete"},
        {"cancelling knows no approval guard", Cancel, approvals, {}, ""},
        {"save control field missing", Save, "", control("okflag", nullptr), "Invalid control field"},
        {"save control f", Save, "", control("okflag", "F"), "Saving this document is not allowed. May be due to insufficiant details."},
        {"save control t", Save, "", control("okflag", "t"), ""},
        {"delete control missing", Delete, "", control("okflag", nullptr), "Invalid control field"},
        {"delete control missing", Check, approvals, control("okflag", nullptr), "Invalid control field"},
        {"delete control f", Delete, "", control("okflag", "f"), "Deleting this document is not allowed."},
        {"delete control f after an approval", Check, approvals, control("okflag", "F"), "Deleting this document is not allowed."},
        {"delete control text", Delete, "", control("okflag", "closed period"), "closed period"},
        {"delete control text", Check, "", control("okflag", "closed period"), "closed period"},
        {"delete control t", Delete, "", control("okflag", "T"), ""},
        {"cancel control f", Cancel, "", control("okflag", "f"), "Cancelling this document is not allowed."},
        {"cancel control text", Cancel, "", control("okflag", "later"), "Cancelling this document is not allowed."},
        {"exported after the last change", Save, exported, {}, "Transaction has been exported. Cannot change"},
        {"exported after the last change", Delete, exported, {}, "Transaction has been exported. Cannot Delete/Cancel."},
        {"exported after the last change", Cancel, exported, {}, "Transaction has been exported. Cannot Delete/Cancel."},
        {"the delete check knows no export", Check, exported, {}, ""},
        {"exported, but the type may change", Save, "", {}, ""},
    };
    for (const bool guards : {true, false}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.why) + (guards ? "" : ", guards off") + " op " + std::to_string(c.op));
            // Without the rollback the first allowed deletion would leave no document for the
            // cases after it.
            TransactionGuard tx(fx.Db()); // rolled back after each case
            for (const QString &sql : c.before.split(u';', Qt::SkipEmptyParts))
                fx.Exec(sql);
            auto s = fx.MakeStore(QStringLiteral("SI"));
            s->Load(id);
            if (c.setup)
                c.setup(*s);
            // Set last, after the load and the set-up, so that it affects only the operation under
            // test.
            s->CheckGuards = guards;
            // With the guards off the operations must go through, but CheckDeleteAllowed keeps its
            // answer, because it is the question itself and not an operation that can be let
            // through.
            const QString expected = guards || c.op == Check ? c.message : QString();
            QString message;
            try {
                switch (c.op) {
                case Save: s->Save(); break;
                case Delete: s->Delete(); break;
                case Cancel: s->Cancel(); break;
                // The check returns its message where the others throw it. Both end in the same
                // variable, and an empty text means allowed.
                case Check: message = s->CheckDeleteAllowed(); break;
                }
            } catch (const EDatabaseError &e) {
                message = e.Message();
            }
            EXPECT_EQ(message, expected);
            if (!expected.isEmpty() || c.op == Check) {
                EXPECT_EQ(fx.Count("SIDTL"), 3) << "nothing written";
                EXPECT_EQ(fx.Value("select cancel from SIMAIN"), "F");
                continue;
            }
            if (c.op == Delete)
                EXPECT_EQ(fx.Count("SIMAIN") + fx.Count("SIDTL") + fx.Count("SIBATCH") + fx.Count("SISERIAL"), 0);
            if (c.op == Cancel) {
                EXPECT_EQ(fx.Value("select cancel from SIMAIN"), "T");
                EXPECT_EQ(fx.Count("SIDTL"), 3) << "tables without a cancel column stay";
            }
            // The condition picks the single case of a save with both SQL and a set-up, the one
            // with status e. A new case of that form would also be checked for "W/1".
            if (c.op == Save && !c.before.isEmpty() && c.setup)
                EXPECT_EQ(Cell(fx.Value("select ApprovalStatus from SIMAIN")) + u'/' + Cell(fx.Value("select MaxApproved from SIMAIN")),
                          "W/1") << "an e status is saved as W";
        }
    }
}


// Runs a step and gives the message of the platform exception it throws, or an empty text if it
// throws none, so tests can compare the outcome in one line. Other exception types pass through
// and fail the test.
QString ErrorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const Exception &e) {
        return e.Message();
    }
    return QString();
}

TEST_F(StoreDataTest, LoadErrorsAndSubRowOrder)
{
    const double id = SaveNew();
    const QString line1 = QString::number(qint64(store->GetRowRecordId(2, 1)));
    const QString line3 = QString::number(qint64(store->GetRowRecordId(2, 3)));
    auto s = fx.MakeStore(QStringLiteral("SI"));

    // An id that no document has is an error when loading by id. Loading by source, further down,
    // only leaves DataFound false.
    EXPECT_EQ(ErrorOf([&] { s->Load(12345); }), "Data stored in SIMAIN is improper. Cannot load transaction");

    // A batch whose parent record is not loaded has no parent row; after a batch under line 1 that is out of order.
    fx.Exec("update SIBATCH set ParentRecordid = 999 where batch = 'B1'");
    // The rule is that the parent rows of a sub-frame must not fall from one row to the next. With
    // B1 orphaned they read 0, 1, 3, which is allowed.
    EXPECT_EQ(ErrorOf([&] { s->Load(id); }), "");
    EXPECT_EQ(s->ParentRowOf(3, 1), 0);
    EXPECT_EQ(s->ParentRowOf(3, 2), 1);
    fx.Exec("update SIBATCH set ParentRecordid = 999 where batch = 'B3'");
    // Now B3 is orphaned as well and the sequence is 0, 1, 0, which falls at the end. The next
    // change gives 3, 1, 1, which falls at once although every parent exists.
    EXPECT_EQ(ErrorOf([&] { s->Load(id); }), "Improper RowOrder in Sub form, Frame No 3");
    fx.Exec("update SIBATCH set ParentRecordid = :p where batch = 'B1'", {{"p", line3}});
    fx.Exec("update SIBATCH set ParentRecordid = :p where batch = 'B3'", {{"p", line1}});
    EXPECT_EQ(ErrorOf([&] { s->Load(id); }), "Improper RowOrder in Sub form, Frame No 3");

    // A saved field whose table lacks its column is refused when the type is set up; a column that goes after
    // the set-up fails the load with the database's cause.
    fx.Exec("insert into [PARAMETERS] (Parameterid, Transid, Name, Type, Orders, FrameNo, SaveTableName, SourceKey) "
            "values (1, 'SI', 'ghost', 'C', 9, 2, 'SIDTL', 'F')");
    EXPECT_EQ(ErrorOf([&] { fx.MakeStore(QStringLiteral("SI")); }),
              "PARAMETERS row 1: Name holds ghost, which is not a valid column of SIDTL.");
    // With the column present the set-up succeeds, and it is dropped only afterwards. This is the
    // way to get past the check of the set-up and reach the error of the load itself.
    fx.Exec("alter table SIDTL add column ghost Text(10)");
    auto ghost = fx.MakeStore(QStringLiteral("SI"));
    fx.Exec("alter table SIDTL drop column ghost");
    const QString message = ErrorOf([&] { ghost->Load(id); });
    EXPECT_TRUE(message.startsWith("Unable to load. SQL : Select a.\"SIDTLid\"")) << message.toStdString();
    EXPECT_TRUE(message.contains("a.\"ghost\"")) << message.toStdString();
    EXPECT_TRUE(message.endsWith("no such column: a.ghost")) << "the database's cause: " << message.toStdString();
    // Only a table that is there is asked for its columns: one not made yet is for its first save to find.
    fx.Exec("update [PARAMETERS] set SaveTableName = 'SINOTMADE' where Parameterid = 1");
    EXPECT_EQ(ErrorOf([&] { fx.MakeStore(QStringLiteral("SI")); }), "");

    // Found by its source: none made from 777, one made from 888.
    fx.Exec("delete from [PARAMETERS] where Name = 'ghost'");
    // Puts the batches back under their lines, as the load by source below would otherwise stop at
    // their order.
    fx.Exec("update SIBATCH set ParentRecordid = :p where batch <> 'B3'", {{"p", line1}});
    fx.Exec("update SIBATCH set ParentRecordid = :p where batch = 'B3'", {{"p", line3}});
    auto bySource = fx.MakeStore(QStringLiteral("SI"));
    bySource->LoadBySource = true;
    EXPECT_EQ(ErrorOf([&] { bySource->LoadFromSource(777, 9); }), "");
    EXPECT_FALSE(bySource->DataFound);
    fx.Exec("update SIMAIN set T1Sourceid = 888, LaTemplateid = 9");
    bySource = fx.MakeStore(QStringLiteral("SI"));
    bySource->LoadBySource = true;
    bySource->LoadFromSource(888, 9);
    EXPECT_TRUE(bySource->DataFound);
    EXPECT_EQ(bySource->MainRecordId, id);
    EXPECT_EQ(bySource->GetFieldValue(QStringLiteral("item"), 3), QStringLiteral("item 3"));
    // The same kind of document gives T when loaded by its id, as the test of the placeholders
    // shows. Loaded through its source it is not marked as a child, and the template id is left at
    // 0.
    EXPECT_EQ(bySource->ChildDoc, QStringLiteral("F"));
    EXPECT_EQ(bySource->LATemplateId, 0);
}

TEST_F(StoreDataTest, FailingPostsAndDeletesAreRetried)
{
    QStringList shown;
    store->StatusPanel = [&](const QString &text) { shown << text; };
    // The header is posted first, so all three failures fall on SIMAIN. The status line counts the
    // repeated attempts 1 to 3, the fourth attempt succeeds, and a message with number 4 must not
    // appear.
    StoreLimits().FailNextPosts = 3;
    FillDocument(*store);
    const double id = SaveCommitted(*store);
    EXPECT_TRUE(shown.contains("Getting lock for SIMAIN 1"));
    EXPECT_TRUE(shown.contains("Getting lock for SIMAIN 3"));
    EXPECT_FALSE(shown.contains("Getting lock for SIMAIN 4"));
    EXPECT_EQ(fx.Count("SIMAIN"), 1) << "saved once";
    EXPECT_EQ(fx.Count("SIDTL"), 3);

    auto s = fx.MakeStore(QStringLiteral("SI"));
    s->StatusPanel = [&](const QString &text) { shown << text; };
    s->Load(id);
    s->DeleteRow(2, 2);
    shown.clear();
    StoreLimits().FailNextDeletes = 2;
    SaveCommitted(*s);
    EXPECT_TRUE(shown.contains("Getting lock for SIDTL 2")) << shown.join(u'|').toStdString();
    EXPECT_EQ(fx.Count("SIDTL"), 2);

    // 101 failures: the last one reaches the owner, who rolls back.
    s->Load(id);
    s->StoreFieldByName(QStringLiteral("docno"), 1, QStringLiteral("changed"));
    // After 100 repeats the next failure is passed on, so 101 is the smallest number that defeats
    // one post. The count of 0 checked below shows that every one of them was used on this post
    // and none was left over.
    StoreLimits().FailNextPosts = 101;
    {
        TransactionGuard tx(fx.Db());
        EXPECT_EQ(ErrorOf([&] { s->Save(); }), "database table is locked: SIMAIN");
    }
    EXPECT_EQ(StoreLimits().FailNextPosts, 0);
    EXPECT_EQ(fx.Value("select docno from SIMAIN"), "INV/1");
}

TEST_F(StoreDataTest, APostThatFailsByItsDataIsNotRetried)
{
    // A constraint of the table refuses the rows: waiting cannot change that, so the first error is final.
    QSqlQuery trigger(QSqlDatabase::database(fx.DatabaseName));
    ASSERT_TRUE(trigger.exec(QStringLiteral("create trigger refuse before insert on SIDTL begin "
                                            "select raise(abort, 'refused by constraint'); end")));
    // The status texts are the only visible sign of a repeat, so an empty filter below proves that
    // the post was tried once. The header was inserted before the refused line, and the rollback
    // of the guard takes it away again.
    QStringList shown;
    store->StatusPanel = [&](const QString &text) { shown << text; };
    FillDocument(*store);
    {
        TransactionGuard tx(fx.Db());
        EXPECT_TRUE(ErrorOf([&] { store->Save(); }).contains(QLatin1String("refused by constraint")));
    }
    EXPECT_TRUE(shown.filter(QStringLiteral("Getting lock")).isEmpty()) << shown.join(u'|').toStdString();
    EXPECT_EQ(fx.Count("SIMAIN"), 0);
}

// A save changes the store as well as the database: records get ids and deletion marks are
// dropped. A rollback undoes only the database part, so the owner takes a snapshot before saving
// and restores it after a failure.
TEST_F(StoreDataTest, ASnapshotPutsTheDocumentBackAfterARollback)
{
    const double id = SaveNew();
    auto s = fx.MakeStore(QStringLiteral("SI"));
    s->Load(id);
    s->DeleteRow(2, 2);
    s->AppendEmptyRow(2);
    s->StoreFieldByName(QStringLiteral("item"), 3, QStringLiteral("new line"));
    s->GroupFields() << QStringLiteral("item");

    const TStoreSnapshot before = s->Snapshot();
    {
        TransactionGuard tx(fx.Db());
        s->Save();
        s->AcceptChanges(); // the document says "saved" ...
    }                       // ... but the owner rolled back
    EXPECT_EQ(fx.Count("SIDTL"), 3);
    // Without this the store would take the new line for stored and the deletion for done, and the
    // next save would neither insert the one nor delete the other.
    s->Restore(before);
    EXPECT_EQ(s->GroupFields(), QStringList{QStringLiteral("item")});
    SaveCommitted(*s);

    QStringList items;
    for (const QVariantMap &r : fx.Rows("select item from SIDTL order by item"))
        items << r.value("item").toString();
    EXPECT_EQ(items, QStringList({"item 1", "item 3", "new line"})) << "the deletion is kept and the new line stored once";
    EXPECT_EQ(fx.Count("SIBATCH"), 3);
    // The history of the first save was rolled back with it, so the second save starts again at
    // modno 1 and the deletion is recorded once.
    EXPECT_EQ(fx.Value("select count(*) from SIHISTORY where modno <> 1"), 0) << "one save's history";
    EXPECT_EQ(fx.Value("select count(*) from SIHISTORY where fieldname = 'item' and delflag = 't'"), 1);
}

TEST_F(StoreDataTest, RefusedNamesStopBeforeAnySql)
{
    const double id = SaveNew();
    struct Case
    {
        const char *name, *table;
        const char *shown; // as the message names it
    };
    const Case cases[] = {
        {"evil", "a;drop", "A;DROP"},
        {"x\"y", "SIMAIN", "x\"y"},
        {"ok", "SIDTL\"; delete from SIMAIN; --", "SIDTL\""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.table);
        // The rows of all cases use the same Parameterid, so the one from the case before has to
        // go first.
        fx.Exec("delete from [PARAMETERS] where Parameterid = 1");
        fx.Exec("insert into [PARAMETERS] (Parameterid, Transid, Name, Type, Orders, FrameNo, SaveTableName, SourceKey) "
                "values (1, 'SI', :n, 'C', 9, 1, :t, 'F')",
                {{"n", c.name}, {"t", c.table}});
        auto s = fx.MakeStore(QStringLiteral("SI"));
        const QString load = ErrorOf([&] { s->Load(id); });
        EXPECT_TRUE(load.contains(QString::fromLatin1(c.shown))) << load.toStdString();
        // The load failed, so the document is built anew from two fields, one of them with the
        // refused name. The one record counted below is the document saved at the start: no second
        // one was added and it was not deleted.
        s->Clear();
        s->StoreFieldByName(QStringLiteral("docno"), 1, QStringLiteral("INV/9"));
        s->StoreFieldByName(QString::fromLatin1(c.name), 1, QStringLiteral("v"));
        TransactionGuard tx(fx.Db());
        const QString save = ErrorOf([&] { s->Save(); });
        EXPECT_TRUE(save.contains(QString::fromLatin1(c.shown))) << save.toStdString();
        EXPECT_EQ(fx.Count("SIMAIN"), 1) << "nothing written";
    }
    auto s = fx.MakeStore(QStringLiteral("SI"));
    EXPECT_EQ(ErrorOf([&] { s->SetMainTable(QStringLiteral("x y")); }), "Invalid name for a table or column: 'X Y'");
}

TEST_F(StoreDataTest, ColumnsWrittenWithoutLookingFailWithTheDatabaseMessage)
{
    struct Case
    {
        const char *why;
        const char *sql;
        const char *column;
    };
    const Case cases[] = {
        {"a type with approvals writes ApprovalStatus",
         "insert into APPROVALDEF (APPROVALDEFID, TRANSID, NAME, LEVELNO) values (1, 'SI', 'chief', 1);"
         "alter table SIMAIN drop column ApprovalStatus",
         "ApprovalStatus"},
        {"a sub-frame's table holds ParentRecordid", "alter table SIBATCH drop column ParentRecordid", "ParentRecordid"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        {
            // SQLite undoes changes of the schema with the transaction, so each case starts from
            // complete tables and the dropped column needs no repair.
            TransactionGuard tx(fx.Db()); // the changed table comes back with the rollback
            for (const QString &sql : QString::fromLatin1(c.sql).split(u';'))
                fx.Exec(sql);
            auto s = fx.MakeStore(QStringLiteral("SI"));
            FillDocument(*s);
            const QString message = ErrorOf([&] { s->Save(); });
            EXPECT_TRUE(message.contains(QString::fromLatin1(c.column), Qt::CaseInsensitive)) << message.toStdString();
        }
        // Counted after the inner block has ended and the guard has rolled back, which is why a
        // failure in the sub-frame, after header and lines were written, still leaves every table
        // empty.
        for (const char *t : {"SIMAIN", "SIDTL", "SIBATCH", "SISERIAL"})
            EXPECT_EQ(fx.Count(QString::fromLatin1(t)), 0) << t;
    }
}

TEST_F(StoreDataTest, CompanyNamesFromFieldValuesMustBeKnownCompanies)
{
    // From here on the company whose PARTY table is read for the party text is named by the value
    // of docno in each document. The test changes docno to steer the look-up.
    fx.Exec("update [PARAMETERS] set Compnamefield = 'docno' where Name = 'party'");
    const double id = SaveNew();
    auto s = fx.MakeStore(QStringLiteral("SI"));
    EXPECT_EQ(ErrorOf([&] { s->Load(id); }), "Unknown company INV/1");
    fx.Exec("update SIMAIN set docno = ' ACME; x'");
    EXPECT_EQ(ErrorOf([&] { s->Load(id); }), "Unknown company ACME; x");
    // A table prefix set on the store comes before the name in the field: docno still holds the
    // other text, yet the message names the prefix.
    s->SetTablePrefix(QStringLiteral("nosuch"));
    EXPECT_EQ(ErrorOf([&] { s->Load(id); }), "Unknown company nosuch");
    s->SetTablePrefix(QString());
    // The other company has a party with the same id 501 but another name, so the text alone shows
    // which table was read. ONLYBETA exists only there and serves to test unqualified names.
    fx.CreateOtherCompany("BETA", {"Create Table [PARTY] (PARTYid Double, name Text(50), Constraint QPKPARTYid Primary Key(PARTYid))",
                                   "insert into PARTY (PARTYid, name) values (501, 'Beta''s own')",
                                   "Create Table ONLYBETA (x Integer)"});
    fx.Exec("update SIMAIN set docno = 'beta'");
    {
        TransactionGuard tx(fx.Db());
        EXPECT_EQ(ErrorOf([&] { s->Load(id); }), "The company BETA is not attached") << "never inside a transaction";
    }
    EXPECT_EQ(ErrorOf([&] { s->Load(id); }), "");
    EXPECT_EQ(s->GetFieldValue(QStringLiteral("party"), 1), QStringLiteral("Beta's own")) << "from the other company";
    EXPECT_TRUE(fx.Db().IsAttached("beta"));
    // SQLite by itself also looks for an unqualified table name in attached databases. The error
    // shows that this is prevented here, so a table missing in the own company is not silently
    // taken from another.
    EXPECT_NE(ErrorOf([&] { fx.Value("select x from ONLYBETA"); }), "")
        << "the attached company is reachable only by name";
    EXPECT_EQ(fx.Value("select count(*) from \"BETA\".\"ONLYBETA\""), 0);
    fx.Exec("update SIMAIN set docno = ''");
    EXPECT_EQ(ErrorOf([&] { s->Load(id); }), "") << "no company: the company's own table";
    EXPECT_EQ(s->GetFieldValue(QStringLiteral("party"), 1), QStringLiteral("Acme"));
}

TEST_F(StoreDataTest, LoadingRunsNoStatementPerRow)
{
    // One line stored by the store, the others written straight into its table with their row numbers.
    double nextId = 1e9;
    auto fill = [&](int rows) {
        auto s = fx.MakeStore(QStringLiteral("SI"));
        s->StoreFieldByName(QStringLiteral("docno"), 1, QStringLiteral("big"));
        s->AppendEmptyRow(2);
        s->StoreFieldByName(QStringLiteral("item"), 1, QStringLiteral("item 1"));
        s->StoreFieldByName(QStringLiteral("qty"), 1, QStringLiteral("1"));
        const double id = SaveCommitted(*s);
        TransactionGuard tx(fx.Db());
        for (int row = 2; row <= rows; ++row)
            fx.Exec("insert into SIDTL (SIDTLid, SIMAINId, SIDTLRow, item, qty) values (:i, :m, :q, :it, :q)",
                    {{"i", nextId++}, {"m", id}, {"it", QStringLiteral("item %1").arg(row)}, {"q", row}});
        tx.Commit();
        return id;
    };
    const double small = fill(500), large = fill(5000);
    // The statements a load runs, counted on the connection: the same whatever the number of rows, so no row
    // costs a statement of its own.
    auto statements = [&](double id, int rows) {
        // The counter is handed to SQLite by address and the callback gets it back as its second
        // argument. The callback captures nothing, as SQLite takes only a plain function pointer.
        int count = 0;
        auto counter = [](unsigned, void *counted, void *, void *) {
            ++*static_cast<int *>(counted);
            return 0;
        };
        auto s = fx.MakeStore(QStringLiteral("SI"));
        // Switched on after the store is made, so its set-up is not counted, and switched off
        // before the checks and before the counter goes out of scope.
        sqlite3_trace_v2(fx.Db().Handle(), SQLITE_TRACE_STMT, counter, &count);
        s->Load(id);
        sqlite3_trace_v2(fx.Db().Handle(), 0, nullptr, nullptr);
        EXPECT_EQ(s->GetFrameRowCount(2), rows);
        EXPECT_EQ(s->GetFieldValue(QStringLiteral("qty"), rows), QString::number(rows));
        EXPECT_EQ(s->GetFieldValue(QStringLiteral("item"), rows / 2), QStringLiteral("item %1").arg(rows / 2));
        return count;
    };
    const int at500 = statements(small, 500);
    // Without this a callback that was never called would give 0 for both documents and the
    // comparison would hold for the wrong reason.
    EXPECT_GT(at500, 0);
    EXPECT_EQ(statements(large, 5000), at500);
}

TEST_F(StoreDataTest, SavingReadsEachTablesColumnsOnce)
{
    // The catalogue reads of a save of a new document, counted on the connection: the same for 1 and 20 lines
    // after a change of the schema, none while the schema stays as it was.
    auto catalogueReads = [&](int rows, bool schemaChanged) {
        // The set-up reads the columns too: the schema changes after it.
        auto s = fx.MakeStore(QStringLiteral("SI"));
        // An index changes the schema but no column, which is enough to make remembered columns
        // out of date. The row count is part of the name, so the two calls that create one do not
        // clash.
        if (schemaChanged)
            fx.Exec(QStringLiteral("Create Index IX_SIDTL_item%1 ON SIDTL (item)").arg(rows));
        s->StoreFieldByName(QStringLiteral("docno"), 1, QStringLiteral("doc %1").arg(rows));
        for (int row = 1; row <= rows; ++row) {
            if (row > 1)
                s->AppendEmptyRow(2);
            s->StoreFieldByName(QStringLiteral("item"), row, QStringLiteral("item %1").arg(row));
            s->StoreFieldByName(QStringLiteral("qty"), row, QString::number(row));
        }
        int count = 0;
        auto counter = [](unsigned, void *counted, void *, void *sql) {
            // For this kind of event the last argument is the text of the statement. Only reads of
            // the column catalogue are counted, since the number of inserts grows with the lines.
            if (QByteArray(static_cast<const char *>(sql)).contains("pragma_table_info"))
                ++*static_cast<int *>(counted);
            return 0;
        };
        sqlite3_trace_v2(fx.Db().Handle(), SQLITE_TRACE_STMT, counter, &count);
        const double id = SaveCommitted(*s);
        sqlite3_trace_v2(fx.Db().Handle(), 0, nullptr, nullptr);
        EXPECT_EQ(fx.Value(QStringLiteral("select count(*) from SIDTL where SIMAINId = :m"), {{"m", id}}).toInt(), rows);
        return count;
    };
    const int one = catalogueReads(1, true);
    EXPECT_GT(one, 0);
    EXPECT_EQ(catalogueReads(20, true), one);
    // This call has to be the last: it relies on the columns read by the saves before it and on no
    // change of the schema since.
    EXPECT_EQ(catalogueReads(3, false), 0);
}


TEST_F(StoreDataTest, FramesSharingATableAndDeletedLastRows)
{
    // Two header frames in the main table, and a grid.
    DocTypeFixture::Type t;
    t.transId = QStringLiteral("HX");
    t.trackChanges = false;
    DocTypeFixture::Frame one{QStringLiteral("One"), QStringLiteral("HXMAIN"), false, 0, true, {{QStringLiteral("code"), u'c', 10}}};
    DocTypeFixture::Frame two{QStringLiteral("Two"), QStringLiteral("HXMAIN"), false, 0, true, {{QStringLiteral("note"), u'c', 40}}};
    DocTypeFixture::Frame grid{QStringLiteral("Grid"), QStringLiteral("HXDTL"), true, 0, true, {{QStringLiteral("line"), u'c', 10}}};
    t.frames = {one, two, grid};
    fx.Install(t);
    QStringList trace;
    auto s = fx.MakeStore(QStringLiteral("HX"));
    s->TraceHook = [&](const QString &line) { trace << line; };
    s->StoreFieldByName(QStringLiteral("code"), 1, QStringLiteral("C1"));
    s->StoreFieldByName(QStringLiteral("note"), 1, QStringLiteral("frame two"));
    for (int row = 1; row <= 3; ++row) {
        s->AppendEmptyRow(3);
        s->StoreFieldByName(QStringLiteral("line"), row, QStringLiteral("L%1").arg(row));
    }
    const double id = SaveCommitted(*s);
    EXPECT_EQ(fx.Rows("select code, note from HXMAIN"), QList<QVariantMap>({{{"code", "C1"}, {"note", "frame two"}}}))
        << "one main record for both frames";
    EXPECT_EQ(s->GetRowRecordId(2, 1), id) << "frame two has the main record";

    auto loaded = fx.MakeStore(QStringLiteral("HX"));
    loaded->TraceHook = [&](const QString &line) { trace << line; };
    loaded->Load(id);
    EXPECT_EQ(loaded->GetFieldValue(QStringLiteral("note"), 1), QStringLiteral("frame two"));
    EXPECT_EQ(loaded->FrameRowCounts.value(3), 3);

    // The last two rows go: their records are deleted first, each once.
    loaded->DeleteRow(3, 3);
    loaded->DeleteRow(3, 2);
    loaded->StoreFieldByName(QStringLiteral("note"), 1, QStringLiteral("changed"));
    trace.clear();
    SaveCommitted(*loaded);
    const QStringList deletes = trace.filter(QStringLiteral("# 2#Deleting from HXDTL"));
    EXPECT_EQ(deletes.size(), 2);
    // The deletions come before the first write of the save. If the line for HXMAIN were missing,
    // indexOf would give -1 and the check would fail too.
    EXPECT_LT(trace.indexOf(deletes.last()), trace.indexOf(QStringLiteral("# 2#Saving to table HXMAIN")));
    EXPECT_EQ(fx.Count("HXDTL"), 1);
    EXPECT_EQ(fx.Value("select note from HXMAIN"), "changed");
    EXPECT_EQ(loaded->GetRowRecordId(2, 1), id) << "found through the table's first line";

    // Deleting visits each table once, the later frames' first.
    loaded->Load(id);
    trace.clear();
    {
        TransactionGuard tx(fx.Db());
        loaded->Delete();
        tx.Commit();
    }
    // Each table appears once although HXMAIN belongs to two frames, and the grid goes before the
    // header it belongs to. The row id is still known to the store after the deletion.
    EXPECT_EQ(trace.filter(QStringLiteral("# 2#Deleting from table")),
              QStringList({QStringLiteral("# 2#Deleting from table HXDTL record %1").arg(qint64(loaded->GetRowRecordId(3, 1))),
                           QStringLiteral("# 2#Deleting from table HXMAIN record %1").arg(qint64(id))}));
    EXPECT_EQ(fx.Count("HXMAIN") + fx.Count("HXDTL"), 0);
}

TEST_F(StoreDataTest, ACancelledDocumentLoadsAsCancelled)
{
    const double id = SaveNew();
    auto s = fx.MakeStore(QStringLiteral("SI"));
    s->Load(id);
    EXPECT_FALSE(s->IsCancelled);
    EXPECT_TRUE(s->HasCancelColumn);
    {
        TransactionGuard tx(fx.Db());
        s->Cancel();
        tx.Commit();
    }
    EXPECT_EQ(Cell(fx.Value("select ModifiedOn from SIMAIN")), "2026-03-14 10:20:30");
    // The same store is loaded again, so IsCancelled has to be taken anew from the table and not
    // kept from the first load.
    s->Load(id);
    EXPECT_TRUE(s->IsCancelled);
    EXPECT_EQ(fx.Count("SIHISTORY"), 0) << "cancelling writes no history";
}

} // namespace
