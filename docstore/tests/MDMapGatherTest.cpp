// Gathering of master-detail updates through a document held in memory: the update codes forward and reversed,
// selections, control fields and header fields driving grid rows. Nothing here touches a database.
#include "docstore/uMDMap.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QPair>

// Builds map definitions by hand, answers their field reads from memory, gathers with Post or
// PostRow and checks the targets that come out. A target pairs a selection text, which names one
// master row, with values in the order of the definition's keys. Each value starts as a new and an
// old text, and the expected results show how the pair becomes a change, a reversal or nothing. A
// test defines first, then sets values and plugs the document in, because the map reads through
// the two hooks while it posts.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// A document's values by (field, row), answered as the store answers them: a field missing at a row above 1
// comes from row 1, a missing one is empty, "__autoinc" counts the document.
struct MemoryDocument
{
    QHash<QPair<QString, int>, TFieldData> values;
    // Frame 1, the header, has one row. A frame that is not listed answers 0 rows, since
    // QHash::value gives a default int.
    QHash<int, int> rows{{1, 1}};
    bool isNew = false;

    // Field type 'n' is stored for texts and dates too, so where a test depends on the kind of
    // value, the type letters given to Define carry it.
    void Set(const QString &field, int row, const QString &value, const QString &old = QString())
    {
        TFieldData d;
        d.NewValue = value;
        d.OldValue = old;
        d.FieldType = u'n';
        values[{field, row}] = d;
    }
    void Plug(TMDMap &map)
    {
        // The hook captures this, so a later Set or row count is seen by the next posting, and the
        // document must be alive whenever the map gathers.
        map.ValueHook = [this](const QString &field, int row, TFieldData &out) {
            // Reset first, so that a field without a value comes back empty instead of keeping
            // what the caller had in the record.
            out = TFieldData();
            if (field == QLatin1String("__autoinc")) {
                // As new minus old, this counts 1 - 0 = 1 for a new document and 1 - 1 = 0 for a
                // stored one.
                out.NewValue = QStringLiteral("1");
                out.OldValue = isNew ? QStringLiteral("0") : QStringLiteral("1");
                out.FieldType = u'n';
                return;
            }
            // This is how a header field reaches grid rows. It also applies to a grid field left
            // unset at row 3, which answers row 1's value, so tests set grid fields on each row.
            auto it = values.find({field, row});
            if (it == values.end() && row > 1)
                it = values.find({field, 1});
            if (it != values.end())
                out = *it;
        };
        map.RowCountHook = [this](int frame) { return rows.value(frame); };
    }
};

// Keys, sources and type letters run in parallel by index. The map owns the definition; the
// returned pointer stays valid when more are added, because the vector holds unique_ptrs.
TDef *Define(TMDMap &map, const QString &letters, const QStringList &keys, const QStringList &sources, int frame = 2)
{
    map.Definitions.push_back(std::make_unique<TDef>());
    TDef *d = map.Definitions.back().get();
    d->TransId = QStringLiteral("si");
    d->TargetTable = QStringLiteral("item");
    d->TypeLetters = letters;
    d->Keys = keys;
    d->Sources = sources;
    // With two decimals a sum reads "50.00". A test that wants whole numbers replaces the list
    // afterwards.
    for (int i = 0; i < keys.size(); ++i)
        d->Decimals << QStringLiteral("2");
    d->SourceFrame = frame;
    return d;
}

// The value gathered for the second key of the target with that selection; "(none)" without such a target.
QString Gathered(const TMDMap &map, const QString &selection, int key = 1)
{
    for (const auto &t : map.Targets)
        if (t->Selection == selection)
            return t->Values.value(key);
    // Differs from the empty text, which means that the target exists but holds nothing for that
    // key.
    return QStringLiteral("(none)");
}

struct CodeCase
{
    const char *why;
    QChar op;
    QChar letter;
    bool reverse;
    bool initOnDel;
    QList<QPair<QString, QString>> rows; // (new, old) of the value field per grid row
    QString expected;
    bool skipOverwrite;
};

TEST(MDMapGather, UpdateCodesForwardAndReversed)
{
    // With 150 new and 100 old, '+' gives 150 - 100 = 50, while its reversal leaves the new amount
    // out and gives -100. The results of '>' and '<' are the row's own text, "9" and not "9.00",
    // although the key has two decimals.
    const QList<CodeCase> cases{
        {"+ adds new minus old", u'+', u'n', false, false, {{"150", "100"}}, "50.00", false},
        {"+ reversed takes the old amount off", u'+', u'n', true, false, {{"150", "100"}}, "-100.00", false},
        {"- subtracts new and adds old", u'-', u'n', false, false, {{"150", "100"}}, "-50.00", false},
        {"- reversed gives the old amount back", u'-', u'n', true, false, {{"150", "100"}}, "100.00", false},
        {"> keeps the largest row", u'>', u'n', false, false, {{"5", ""}, {"9", ""}, {"7", ""}}, "9", false},
        {"> reversed marks the largest old value", u'>', u'n', true, false, {{"", "5"}, {"", "9"}}, "~@*9", false},
        {"< keeps the smallest row", u'<', u'n', false, false, {{"5", ""}, {"3", ""}, {"4", ""}}, "3", false},
        {"< reversed marks the smallest old value", u'<', u'n', true, false, {{"", "5"}, {"", "3"}}, "~@*3", false},
        {"< on dates compares days", u'<', u'd', false, false, {{"05/02/2026", ""}, {"28/01/2026", ""}}, "28/01/2026", false},
        {"* takes the last row", u'*', u's', false, false, {{"a", ""}, {"b", ""}}, "b", false},
        {"* reversed with InitOnDel empties", u'*', u's', true, true, {{"a", "x"}}, "", false},
        {"* reversed without InitOnDel skips", u'*', u's', true, false, {{"a", "x"}}, "", true},
    };
    for (const CodeCase &c : cases) {
        SCOPED_TRACE(c.why);
        TMDMap map;
        // The search key is text; the case's letter types the value column, so 'd' makes the '<'
        // case compare dates.
        TDef *d = Define(map, QStringLiteral("s") + c.letter, {QStringLiteral("@code"), c.op + QStringLiteral("col")},
                         {QStringLiteral("item"), QStringLiteral("amount")});
        d->InitOnDel = c.initOnDel;
        MemoryDocument doc;
        doc.rows[2] = int(c.rows.size());
        for (int r = 0; r < c.rows.size(); ++r) {
            // Old and new item are equal, so forward and reversed postings choose the same
            // selection and all rows meet in one target.
            doc.Set(QStringLiteral("item"), r + 1, QStringLiteral("A"), QStringLiteral("A"));
            doc.Set(QStringLiteral("amount"), r + 1, c.rows[r].first, c.rows[r].second);
        }
        doc.Plug(map);
        // The definition says "si": the type is matched without regard to case.
        map.Post(QStringLiteral("SI"), c.reverse);
        // An assertion and not an expectation, since the next lines index the first target.
        ASSERT_EQ(map.Targets.size(), 1u);
        EXPECT_EQ(map.Targets[0]->Selection, QStringLiteral("ITEM where CODE='A'"));
        EXPECT_EQ(map.Targets[0]->Values.value(1), c.expected);
        // The last two cases both expect an empty value; this flag alone tells "write empty" from
        // "leave the column as it is".
        EXPECT_EQ(map.Targets[0]->SkipOverwrite, c.skipOverwrite);
    }
}

TEST(MDMapGather, DocumentCountOverNewResaveAndDelete)
{
    struct Step
    {
        bool isNew, reverse;
        QString expected;
    };
    // The three steps work out as 1 - 0 = 1, 1 - 1 = 0 and, reversed, minus the old 1.
    for (const Step &s : {Step{true, false, "1"}, Step{false, false, "0"}, Step{false, true, "-1"}}) {
        TMDMap map;
        Define(map, QStringLiteral("sn"), {QStringLiteral("@code"), QStringLiteral("+cnt")},
               {QStringLiteral("kind"), QStringLiteral("__autoinc")}, 1)
            ->Decimals = {QStringLiteral("0"), QStringLiteral("0")};
        MemoryDocument doc;
        doc.isNew = s.isNew;
        // A new document has no old key, so there is no old selection to take anything from.
        doc.Set(QStringLiteral("kind"), 1, QStringLiteral("K"), s.isNew ? QString() : QStringLiteral("K"));
        doc.Plug(map);
        map.Post(QStringLiteral("si"), s.reverse);
        EXPECT_EQ(Gathered(map, QStringLiteral("ITEM where CODE='K'")), s.expected);
    }
}

TEST(MDMapGather, SelectionsOfRows)
{
    TMDMap map;
    // The 'n' letter of the key makes the selection ITEMID=7 without quotes, unlike CODE='A' for a
    // text key.
    Define(map, QStringLiteral("nn"), {QStringLiteral("@itemid"), QStringLiteral("+qty")},
           {QStringLiteral("itemid"), QStringLiteral("qty")});
    MemoryDocument doc;
    doc.rows[2] = 6;
    // Rows 1 and 2 on item 7 add up; row 3 moves from item 8 (100) to item 9 (150); rows 4 and 5 have no item
    // ("" and "0"); row 6 names item 10 by a quote-free number.
    doc.Set("itemid", 1, "7", "7");
    doc.Set("qty", 1, "2", "");
    doc.Set("itemid", 2, "7", "");
    doc.Set("qty", 2, "3", "");
    // When the key changes, the old item loses the full 100 and the new one gains the full 150;
    // the difference of 50 belongs to neither.
    doc.Set("itemid", 3, "9", "8");
    doc.Set("qty", 3, "150", "100");
    doc.Set("itemid", 4, "", "");
    doc.Set("qty", 4, "40", "");
    doc.Set("itemid", 5, "0", "0");
    doc.Set("qty", 5, "50", "");
    // The key stays the same, so here the difference counts: 150 - 100 = 50.
    doc.Set("itemid", 6, "10", "10");
    doc.Set("qty", 6, "150", "100");
    doc.Plug(map);
    map.Post(QStringLiteral("si"), false);
    // Items 7, 8, 9 and 10; the rows without an item make no target.
    EXPECT_EQ(map.Targets.size(), 4u);
    EXPECT_EQ(Gathered(map, "ITEM where ITEMID=7"), "5.00");
    EXPECT_EQ(Gathered(map, "ITEM where ITEMID=8"), "-100.00");
    EXPECT_EQ(Gathered(map, "ITEM where ITEMID=9"), "150.00");
    EXPECT_EQ(Gathered(map, "ITEM where ITEMID=10"), "50.00");

    // A numeric key that is no number stops the gathering.
    TMDMap bad;
    Define(bad, QStringLiteral("nn"), {QStringLiteral("@itemid"), QStringLiteral("+qty")},
           {QStringLiteral("itemid"), QStringLiteral("qty")});
    MemoryDocument odd;
    odd.rows[2] = 1;
    // A numeric key stands unquoted in the selection, so text like this would become part of the
    // condition if it were let through.
    odd.Set("itemid", 1, "7 or 1=1");
    odd.Plug(bad);
    EXPECT_THROW(bad.Post(QStringLiteral("si"), false), Exception);
}

TEST(MDMapGather, KeyOfALookUpFieldIsItsId)
{
    TMDMap map;
    Define(map, QStringLiteral("nn"), {QStringLiteral("@partyid"), QStringLiteral("+bal")},
           {QStringLiteral("party"), QStringLiteral("amount")}, 1);
    MemoryDocument doc;
    TFieldData party;
    party.NewValue = QStringLiteral("Acme");
    party.OldValue = QStringLiteral("O'Brien");
    // The selection must use these ids and not the names. As the party changes, 501 gets the new
    // 30 and 502 loses the old 20.
    party.NewIdValue = 501;
    party.OldIdValue = 502;
    doc.values[{QStringLiteral("party"), 1}] = party;
    doc.Set("amount", 1, "30", "20");
    doc.Plug(map);
    map.Post(QStringLiteral("si"), false);
    EXPECT_EQ(Gathered(map, "ITEM where PARTYID=501"), "30.00");
    EXPECT_EQ(Gathered(map, "ITEM where PARTYID=502"), "-20.00");
    // Index 0 is the search key itself, which also carries the id.
    EXPECT_EQ(Gathered(map, "ITEM where PARTYID=501", 0), "501");
}

TEST(MDMapGather, ControlFieldSwitchedBothWays)
{
    struct Case
    {
        const char *why;
        QString control, oldControl, expected;
        bool isNew;
    };
    // The amount goes from 150 new to 100 old throughout the stored cases, so -100, 150 and 50
    // show which part was posted. The capital letters check that the flag is read without regard
    // to case.
    const QList<Case> table{
        {"t to f reverses the old amount", "f", "t", "-100.00", false},
        {"f to t adds the full new amount", "t", "f", "150.00", false},
        {"f on a new document posts nothing", "f", "", "(none)", true},
        {"t unchanged moves the difference", "T", "t", "50.00", false},
        {"f unchanged posts nothing", "F", "f", "(none)", false},
    };
    for (const Case &c : table) {
        SCOPED_TRACE(c.why);
        TMDMap map;
        Define(map, QStringLiteral("sn"), {QStringLiteral("@code"), QStringLiteral("+qty")},
               {QStringLiteral("item"), QStringLiteral("qty")})
            ->ControlField = QStringLiteral("post");
        MemoryDocument doc;
        doc.rows[2] = 1;
        doc.Set("item", 1, "A", c.isNew ? "" : "A");
        doc.Set("qty", 1, "150", c.isNew ? "" : "100");
        doc.Set("post", 1, c.control, c.oldControl);
        doc.Plug(map);
        map.Post(QStringLiteral("si"), false);
        EXPECT_EQ(Gathered(map, "ITEM where CODE='A'"), c.expected);
    }
}

TEST(MDMapGather, HeaderFieldDrivesEveryGridRow)
{
    TMDMap map;
    // The definition reads frame 2, but its key "store" exists in row 1 only; rows 2 and 3 find it
    // through the fallback.
    Define(map, QStringLiteral("sn"), {QStringLiteral("@code"), QStringLiteral("+qty")},
           {QStringLiteral("store"), QStringLiteral("qty")});
    MemoryDocument doc;
    doc.rows[2] = 3;
    doc.Set("store", 1, "Main");
    for (int r = 1; r <= 3; ++r)
        doc.Set("qty", r, QString::number(r * 10));
    doc.Plug(map);
    map.Post(QStringLiteral("si"), false);
    // Three rows, one store: 10 + 20 + 30 end in a single target.
    ASSERT_EQ(map.Targets.size(), 1u);
    EXPECT_EQ(Gathered(map, "ITEM where CODE='Main'"), "60.00");

    // A deleted row gathers only its own reversal, added to what is gathered already; it is selected by the
    // header's old value, so without one nothing is reversed.
    doc.Set("qty", 2, "20", "20");
    map.PostRow(QStringLiteral("si"), 2, 2);
    EXPECT_EQ(Gathered(map, "ITEM where CODE='Main'"), "60.00"); // the header's old value is empty: no selection
    // Now the old key selects the same target and the row's old 20 comes off: 60 - 20 = 40.
    doc.Set("store", 1, "Main", "Main");
    map.PostRow(QStringLiteral("si"), 2, 2);
    EXPECT_EQ(Gathered(map, "ITEM where CODE='Main'"), "40.00");
    // Another type's definitions and frames gather nothing.
    map.PostRow(QStringLiteral("po"), 2, 2);
    map.PostRow(QStringLiteral("si"), 3, 2);
    EXPECT_EQ(Gathered(map, "ITEM where CODE='Main'"), "40.00");
}

} // namespace
