// Document validation on a real company with the real evaluator in store mode: the fill steps of every mode of
// entry, the field checks, the grid rules, autogenerate previews and the evaluator's SQL hooks.
#include "docstore/tests/DocTypeFixture.h"
#include "docstore/uStoreData.h"
#include "docstore/uValidate.h"
#include "expr/UKorvexEVAL.h"
#include "platform/Exception.h"
#include "platform/TransactionGuard.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

// Runs the document validator on a real store and database and compares its messages, the filled
// values and the stored rows. Install writes a document type and Open builds a store with a
// validator on top of it; a test then sets fields, calls Run and reads ValidationText or the
// store. Refusals that the validator collects come back through Message, while errors it throws
// are caught by Raised. A test that changes the type's definition in the database calls Open again
// before it relies on the change. The last test counts SQL statements to keep the cost per grid
// row flat.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

using Field = DocTypeFixture::Field;
using Frame = DocTypeFixture::Frame;

// Gives the plain field most tests start from. Caption, mode, checks and expressions are set on
// the result afterwards, where a test needs them.
Field F(const char *name, QChar type = u'c', int width = 20, int decimals = 0)
{
    Field f;
    f.name = QString::fromLatin1(name);
    f.type = type;
    f.width = width;
    f.decimals = decimals;
    return f;
}

class ValidateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The limits are shared by the whole process, so they are set to their defaults first and
        // then changed in one place. TearDown sets them back for the tests that follow.
        StoreLimits() = TStoreLimits();
        StoreLimits().PauseMs = 0;
        fx.Exec(QStringLiteral("Create Table CUST (CUSTid Double, name Text(50), city Text(30), Constraint QPKCUSTid "
                               "Primary Key(CUSTid))"));
        fx.Exec(QStringLiteral("insert into CUST values (1, 'Acme', 'Pune')"));
        // The apostrophe is the point of this customer: field queries later put the name into SQL,
        // both in braces and as a bound value, and would break on a quote passed on unchanged.
        fx.Exec(QStringLiteral("insert into CUST values (2, :n, 'Cork')"), {{"n", QStringLiteral("O'Brien & Co")}});
        fx.Exec(QStringLiteral("Create Table PRICES (name Text(50), price Double)"));
        fx.Exec(QStringLiteral("insert into PRICES values ('Acme', 12.5)"));
        fx.Exec(QStringLiteral("insert into PRICES values (:n, 7)"), {{"n", QStringLiteral("O'Brien & Co")}});
    }
    void TearDown() override
    {
        // The validator holds a plain pointer to the store, so it has to go first.
        v.reset();
        store.reset();
        StoreLimits() = TStoreLimits();
    }

    // A type "VA" of these frames (frame 1 a header, the others grids), its store and its validator.
    void Install(const QList<Frame> &frames)
    {
        DocTypeFixture::Type t;
        t.transId = QStringLiteral("VA");
        t.trackChanges = false;
        t.frames = frames;
        fx.Install(t);
        Open();
    }
    void Open()
    {
        // Everything starts anew: flags such as KeepTypedNumbers, the evaluator with its
        // variables, and the fields in the store. Values not saved before are lost. The old
        // validator is dropped before the store it points to.
        v.reset();
        store = fx.MakeStore(QStringLiteral("VA"));
        // The trace list belongs to the test and is not emptied here, so it also keeps the lines
        // of stores opened earlier.
        store->TraceHook = [this](const QString &l) { trace << l; };
        v = std::make_unique<TValidate>();
        v->SetStoreData(store.get());
    }
    static Frame Header(const QList<Field> &fields)
    {
        return {QStringLiteral("Head"), QStringLiteral("VAMAIN"), false, 0, true, fields};
    }
    // subOf is the number of the parent frame, 0 for a grid directly below the document. A second
    // grid must name its own table, or it would share VADTL with the first.
    static Frame Grid(const QList<Field> &fields, int subOf = 0, const QString &table = QStringLiteral("VADTL"))
    {
        return {subOf ? QStringLiteral("Sub") : QStringLiteral("Lines"), table, true, subOf, true, fields};
    }
    bool Run(const char *onsave = "s")
    {
        // The mode is an evaluator variable, "s" while saving and "l" after loading. It is
        // registered before each run because Open brings a new evaluator that does not have it.
        v->Evaluator->RegisterVariable(QStringLiteral("onsave"), u'c', QString::fromLatin1(onsave));
        return v->Validate();
    }
    // The message of a run that must fail.
    QString Message(const char *onsave = "s")
    {
        const bool ok = Run(onsave);
        // An ASSERT macro returns without a value and cannot be used in a function that returns
        // one. If the run passes by mistake, the failure is recorded and the text is still
        // compared by the caller.
        EXPECT_FALSE(ok);
        return v->ValidationText;
    }
    void Set(const QString &name, const QString &value, int row = 1) { store->StoreFieldByName(name, row, value); }
    QString Get(const QString &name, int row = 1) { return store->GetFieldValue(name, row); }
    double Id(const QString &name, int row = 1)
    {
        // -1 says that the field is not in the store at all, while 0 is a field present without an
        // id.
        const int i = store->IndexOfField(name, row);
        return i < 0 ? -1 : store->Fields[size_t(i)]->IdValue;
    }
    QString Raised(const std::function<void()> &run)
    {
        try {
            run();
        } catch (const Exception &e) {
            // Only the platform's own exception is turned into text; others go on to the test
            // framework. The marker returned below makes a missing exception show up as a plain
            // text difference.
            return e.Message();
        }
        return QStringLiteral("(nothing raised)");
    }

    // The order matters on destruction: v points to the store, and the store works on fx's
    // database. The store's hook writes to trace, which would go first, but TearDown has let go of
    // the store by then.
    DocTypeFixture fx;
    std::unique_ptr<TStoreData> store;
    std::unique_ptr<TValidate> v;
    QStringList trace;
};

// ---------------------------------------------------------------------------------------------------------------
// Grid rows

TEST_F(ValidateTest, EmptyRowsGoWhileSavingAndValidRowDecidesAlways)
{
    Field valid = F("validrow2", u'c', 1);
    Install({Header({F("docno")}), Grid({F("item"), F("qty", u'n', 10, 2), valid})});
    // Both modes start from the same five rows, since a run removes rows from the store for good.
    auto fill = [&] {
        store->Clear();
        Set("docno", "D1");
        const char *rows[][3] = {{"a", "1", "T"}, {"", "0", ""}, {"b", "", "f"}, {"c", "2", "t"}, {"d", "3", ""}};
        for (int r = 0; r < 5; ++r) {
            store->AppendEmptyRow(2);
            Set("item", rows[r][0], r + 1);
            Set("qty", rows[r][1], r + 1);
            Set("validrow2", rows[r][2], r + 1);
        }
    };
    // Row 2 holds nothing (a number 0 counts as empty): dropped only while saving; "validrow2" F or empty drops.
    QList<int> followed;
    // Frame and row are packed into one number, so 202 is row 2 of frame 2.
    v->MatchDocDeleteRow = [&](int frame, int row) { followed << frame * 100 + row; };
    for (const char *onsave : {"s", "l"}) {
        fill();
        followed.clear();
        EXPECT_TRUE(Run(onsave)) << v->ValidationText.toStdString();
        // Row numbers shift as rows go. The empty row 2 is deleted, "b" moves up to 2 and is
        // deleted for its "f", "c" then stays at 2, and "d" at 3 goes for its empty validrow2.
        // Loading gives the same list, because there the empty row falls to its own empty
        // validrow2.
        EXPECT_EQ(followed, (QList<int>{202, 202, 203})) << "the group map follows every deleted row";
        EXPECT_EQ(store->GetFrameRowCount(2), 2) << onsave;
        EXPECT_EQ(Get("item", 1), "a");
        EXPECT_EQ(Get("item", 2), "c");
    }
    // Without a validrow column the empty row stays after loading.
    fx.Exec(QStringLiteral("delete from [PARAMETERS] where name = 'validrow2'"));
    // The column is gone from the type, so store and validator are built again on the changed
    // definition.
    Open();
    fill();
    EXPECT_TRUE(Run("l"));
    EXPECT_EQ(store->GetFrameRowCount(2), 5);
    fill();
    EXPECT_TRUE(Run("s"));
    // Only the row without any value goes while saving. "b" has no quantity but has an item, and
    // that is enough to keep it.
    EXPECT_EQ(store->GetFrameRowCount(2), 4);
}

// ---------------------------------------------------------------------------------------------------------------
// Field checks

TEST_F(ValidateTest, ValidationExpressionResults)
{
    // The field is left empty and may not be empty, so the message about an empty field proves
    // that the further checks ran. "{_x}" passes with the same empty field, which shows that they
    // were skipped. Text that is no known answer is itself the message.
    struct Case
    {
        const char *expression;
        const char *message; // empty: passes
    } cases[] = {
        {"{t}", "Remark [note] cannot be left empty."}, // "t" goes on to the further checks
        {"{T}", "Remark [note] cannot be left empty."},
        {"{_x}", ""},                                   // passes without the further checks
        {"{_f}", "Invalid input Remark [note]"},
        {"{f}", "Invalid input Remark [note]"},
        {"{Amount too high}", "Amount too high"},
    };
    for (const Case &c : cases) {
        // Each round writes the same type again with another expression, so the definition rows of
        // the round before must go first.
        for (const char *table : {"[PARAMETERS]", "TRANSDEFMASTER", "FRAMEDETAILS", "RELATIONDETAILS"})
            fx.Exec(QStringLiteral("delete from ") + QLatin1String(table));
        Field note = F("note");
        note.caption = QStringLiteral("Remark");
        note.validateExpr = fx.AddExpression(QStringLiteral("VA"), QString::fromLatin1(c.expression));
        note.mayBeEmpty = false;
        DocTypeFixture::Type t;
        t.transId = QStringLiteral("VA");
        t.trackChanges = false;
        t.frames = {Header({note})};
        fx.WriteType(t);
        Open();
        // An empty expected message means the run must succeed, so the result and the text are
        // checked against each other.
        EXPECT_EQ(Run(), !*c.message) << c.expression;
        EXPECT_EQ(v->ValidationText, c.message) << c.expression;
    }
}

TEST_F(ValidateTest, EmptyWidthAndDecimals)
{
    // The width of a number counts whole digits only: "12345.67" fits width 5 with 2 decimals. big
    // is 20 wide, so its refusals come from the digits a double can hold and not from the width.
    Field amt = F("amt", u'n', 5, 2), whole = F("whole", u'n', 5, 0), req = F("req", u'n', 10, 2),
          code = F("code", u'c', 5), must = F("must", u'c', 10), big = F("big", u'n', 20, 2);
    req.mayBeEmpty = false;
    must.mayBeEmpty = false;
    Install({Header({amt, whole, req, code, must, big})});
    // A null stored value means the content is not compared. 9007199254740993 is 2 to the power 53
    // plus 1, the first whole number a double cannot hold, so reading it back gives other digits
    // and the value is refused.
    struct Case
    {
        const char *field, *value, *message, *stored;
    } cases[] = {
        {"amt", "12345.67", "", "12345.67"},
        {"amt", "1.234", "", "1.234"},    // no fill step: stored as typed, checked as formatted
        {"amt", "-1,234.5", "", "-1234.5"},
        {"amt", "123456", "amt [amt] : value exceeds defined width", nullptr},
        {"whole", "12345", "", "12345"},
        {"whole", "12.5", "whole [whole] : value exceeds defined width", "12.5"},
        {"whole", "123456", "whole [whole] : value exceeds defined width", nullptr},
        {"req", "0", "req [req] cannot be left empty.", nullptr},
        {"req", "", "req [req] cannot be left empty.", nullptr},
        {"code", "abcde", "", "abcde"},
        {"code", " abcde ", "", nullptr},
        {"code", "abcdef", "code [code] : value exceeds defined width", nullptr},
        {"must", "  ", "must [must] cannot be left empty.", nullptr},
        // A number must come back with the digits typed: up to 15 it does, past them not always.
        {"big", "1234567890123.45", "", "1234567890123.45"},
        {"big", "-0012345678901.20", "", "-0012345678901.20"},
        {"big", "0.10", "", "0.10"},
        {"big", "9007199254740993", "'9007199254740993' is not a valid floating point value for field 'big'", nullptr},
        {"big", "98765432109876543.21", "'98765432109876543.21' is not a valid floating point value for field 'big'", nullptr},
        {"big", "1,234,567,890,123.45", "", nullptr},
    };
    for (const Case &c : cases) {
        // The other fields get values that pass, so a message can only come from the field under
        // test.
        store->Clear();
        Set("amt", "1");
        Set("whole", "1");
        Set("req", "1");
        Set("code", "ab");
        Set("must", "x");
        Set("big", "1");
        Set(c.field, c.value);
        EXPECT_EQ(Run(), !*c.message) << c.field << "=" << c.value;
        EXPECT_EQ(v->ValidationText, c.message) << c.field << "=" << c.value;
        if (c.stored)
            EXPECT_EQ(Get(c.field), c.stored);
    }
    EXPECT_EQ(TValidate::FormatNumber("1.234", 2), "1.23");
    // The thousands comma is dropped and the decimals are filled up.
    EXPECT_EQ(TValidate::FormatNumber("-1,234.5", 2), "-1234.50");
    EXPECT_EQ(TValidate::FormatNumber("2.345", 2), "2.35");
    EXPECT_EQ(TValidate::FormatNumber("", 3), "0.000");
    // With 0 decimals the fraction is left in the text. That is how "12.5" in the field "whole"
    // comes to be refused as too wide. A count of -1 cuts the fraction off without rounding, so
    // 12.99 gives 12 and not 13.
    EXPECT_EQ(TValidate::FormatNumber("12.5", 0), "12.5");
    EXPECT_EQ(TValidate::FormatNumber("12.99", -1), "12");
    EXPECT_EQ(TValidate::FormatNumber("Rs 7", 1), "7.0");
}

// Plain decimals take a short way to their fixed form; it must give what the general reading, rounding and
// writing gives, at its limits (leading zeros, minus zero, as many decimals as wanted, 15 digits) and just past.
TEST(FormatNumber, PlainDecimalsAndTheGeneralWayAgree)
{
    // 1.255 is stored in a double as slightly less than that, so rounding the binary value would
    // give 1.25; the expected 1.26 needs decimal rounding. A zero loses its minus sign, but -0.5
    // keeps it. Text that is no number, such as "1-2" or "-", comes back unchanged.
    struct Case
    {
        const char *text;
        int decimals;
        const char *formatted;
    } cases[] = {
        {"12", 2, "12.00"},
        {"007", 2, "7.00"},
        {"000", 3, "0.000"},
        {"00.5", 2, "0.50"},
        {"-0", 2, "0.00"},
        {"-0.00", 2, "0.00"},
        {"-0.5", 2, "-0.50"},
        {"-12.25", 2, "-12.25"},
        {"0.1", 1, "0.1"},
        {"99.99", 2, "99.99"},
        {"1.255", 2, "1.26"},           // more decimals than wanted: rounded
        {"99.999", 2, "100.00"},
        {"12.50", 1, "12.5"},
        {"12.50", 2, "12.50"},
        {"00.50", 2, "0.50"},
        {"-0.50", 2, "-0.50"},
        {"123456789012.345", 3, "123456789012.345"},  // 15 digits
        {"1234567890123.45", 3, "1234567890123.450"}, // 16 digits
        {"123456789012345", 2, "123456789012345.00"},
        {"5.", 2, "5.00"},
        {".5", 2, "0.50"},
        {"1,234", 2, "1234.00"},
        {" 12", 2, "12.00"},
        {"+5", 2, "5.00"},
        {"1-2", 2, "1-2"},
        {"-", 2, "-"},
        {"1e3", 2, "1000.00"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TValidate::FormatNumber(QString::fromLatin1(c.text), c.decimals), QString::fromLatin1(c.formatted))
            << c.text << " to " << c.decimals;

    // The width check counts the whole digits of the fixed form: no sign, no leading zeros, after rounding.
    struct Width
    {
        const char *text;
        int width, decimals;
        bool fits;
    } widths[] = {
        {"12345", 5, 2, true},      {"0012345", 5, 2, true},  {"-12345.5", 5, 2, true},
        {"123456", 5, 2, false},    {"99999.999", 5, 2, false}, {"12345.678", 5, 2, true},
        {"999.95", 3, 1, false},    {"1,234", 3, 2, false},   {"-0.5", 1, 2, true},
    };
    // No store is set: CheckField is given the definition and the value directly, so the width
    // check can be tried without a document type. An empty result means the value fits.
    TValidate v;
    for (const Width &w : widths) {
        TValidate::TFieldData def;
        def.name = def.caption = QStringLiteral("amt");
        def.savetablename = QStringLiteral("T");
        def.type = u'n';
        def.width = w.width;
        def.Decimals = w.decimals;
        EXPECT_EQ(v.CheckField(def, 1, QString::fromLatin1(w.text), 0).isEmpty(), w.fits) << w.text;
    }
}

TEST_F(ValidateTest, DuplicatesInAGridAndInTheTable)
{
    Field code = F("code"), item = F("item"), serial = F("serial"), docno = F("docno");
    code.noDuplicate = item.noDuplicate = serial.noDuplicate = docno.noDuplicate = true;
    docno.mode = QStringLiteral("autogenerate");
    Install({Header({docno, code}), Grid({item}), Grid({serial}, 2, QStringLiteral("VASUB"))});
    // The sequence is added after Install has opened a store, so Open is called once more to work
    // with it.
    fx.AddSequence(QStringLiteral("VA"), QStringLiteral("docno"), QStringLiteral("INV"), 1, true);
    Open();
    auto fill = [&](const QString &c, const QStringList &items) {
        store->Clear();
        Set("code", c);
        for (int r = 1; r <= items.size(); ++r) {
            store->AppendEmptyRow(2);
            Set("item", items[r - 1], r);
        }
    };
    // In a grid: trimmed, in any case, among the rows of the same parent row.
    fill("X1", {"A", "b", " a "});
    EXPECT_EQ(Message(), "Duplicate values are not allowed for item [item]");
    fill("X1", {"A", "b", ""});
    store->AppendEmptyRow(2);
    Set("item", "", 3);
    // Run as after loading, because a saving run would drop the empty rows 3 and 4 before they
    // could be compared with each other.
    EXPECT_TRUE(Run("l")) << v->ValidationText.toStdString(); // empty values are no duplicates
    fill("X1", {"A", "B"});
    // The last argument is the parent row: serial row 1 belongs to item row 1, serial rows 2 and 3
    // to item row 2. All three hold "S1".
    for (int r = 1; r <= 3; ++r)
        store->StoreField(QStringLiteral("serial"), u'c', r, QStringLiteral("S1"), 3, 0, r <= 2 ? r : 2);
    EXPECT_EQ(Message(), "Duplicate values are not allowed for serial [serial]") << "rows 2 and 3 of parent row 2";
    store->StoreField(QStringLiteral("serial"), u'c', 3, QStringLiteral("S2"), 3, 0, 2);
    // Rows 1 and 2 still share "S1" but have different parent rows, so they are no duplicates of
    // each other.
    EXPECT_TRUE(Run()) << v->ValidationText.toStdString();

    // In the table: the stored document itself is no duplicate.
    const double saved = fx.SaveCommitted(*store);
    EXPECT_EQ(fx.Value(QStringLiteral("select docno from VAMAIN")).toString(), "INV000001");
    // A fresh store loads the saved document, so its own row in the table holds the same code. The
    // check has to leave that row out, or no stored document could be validated again.
    Open();
    store->Load(saved);
    EXPECT_TRUE(Run()) << v->ValidationText.toStdString();
    Open();
    // The stored code is "X1": the comparison with the table ignores case, as the one inside the
    // grid does.
    fill("x1", {"A"});
    EXPECT_EQ(Message(), "Duplicate values are not allowed for code [code]");
    // An autogenerate number is checked only when typed to be kept.
    fill("X2", {"A"});
    Set("docno", "INV000001");
    // The number typed here is already taken, but it passes, because without KeepTypedNumbers it
    // is not treated as the final one. With the flag set it is compared with the table, and the
    // store is told to keep it.
    EXPECT_TRUE(Run()) << v->ValidationText.toStdString();
    v->KeepTypedNumbers = true;
    EXPECT_EQ(Message(), "Duplicate values are not allowed for docno [docno]");
    EXPECT_TRUE(store->IsKeptSequenceField(QStringLiteral("docno")));

    // A stored document keeps its number as it stands: edited into another document's, it is refused.
    Open();
    // Open has put KeepTypedNumbers back to its default, so the new document gets the next number,
    // INV000002.
    fill("X3", {"A"});
    ASSERT_TRUE(Run()) << v->ValidationText.toStdString();
    const double second = fx.SaveCommitted(*store);
    Open();
    store->Load(second);
    ASSERT_EQ(Get("docno"), "INV000002");
    EXPECT_TRUE(Run()) << v->ValidationText.toStdString();
    // The number of a stored document is checked without the flag and in any case. INV000009 below
    // belongs to no document and is accepted.
    Set("docno", "inv000001");
    EXPECT_EQ(Message(), "Duplicate values are not allowed for docno [docno]");
    Set("docno", "INV000009");
    EXPECT_TRUE(Run()) << v->ValidationText.toStdString();
}

// ---------------------------------------------------------------------------------------------------------------
// Fill steps

class FillTest : public ValidateTest
{
protected:
    void SetUp() override
    {
        // The base step creates CUST and PRICES, which the queries of this type read.
        ValidateTest::SetUp();
        // As a key field, cust holds a name and also the id of the CUST row found by it. city has
        // no lookup of its own: it names cust as its link field, written with another capital
        // letter, and reads its value from that row.
        Field cust = F("cust", u'c', 50);
        cust.caption = QStringLiteral("Customer");
        cust.sourceKey = true;
        cust.sourceTable = QStringLiteral("CUST");
        cust.sourceField = QStringLiteral("name");
        cust.mode = QStringLiteral("FROM CUST");
        Field city = F("city", u'c', 30);
        city.mode = QStringLiteral("FROM CUST");
        city.linkField = QStringLiteral("Cust");
        city.sourceField = QStringLiteral("city");
        Field branch = F("branch", u'c', 30);
        branch.mode = QStringLiteral("FROM CUST");
        branch.sourceKey = true;
        branch.sourceTable = QStringLiteral("CUST");
        branch.sourceField = QStringLiteral("city");
        Field colour = F("colour");
        colour.mode = QStringLiteral("From List");
        Field price = F("price", u'n', 10, 2);
        // price and hint differ only in the suggestive flag and in how their query takes the
        // customer. The flag makes the query fill hint when it is empty and keep a typed value,
        // while price is replaced on each run.
        Field hint = F("hint", u'n', 10, 2);
        hint.suggestive = true;
        Field qty = F("qty", u'n', 10, 2);
        Field total = F("total", u'n', 10, 2);
        total.mode = QStringLiteral("TO BE CALCULATED");
        total.exprn = fx.AddExpression(QStringLiteral("VA"), QStringLiteral("price * qty"));
        Field note = F("note");
        note.exprn = fx.AddExpression(QStringLiteral("VA"), QStringLiteral("{none}"));
        Install({Header({cust, city, branch, colour, price, hint, qty, total, note})});
        fx.AddInputSql(QStringLiteral("VA"), QStringLiteral("CUST"), QStringLiteral("Select CUSTid, name, city from CUST order by name"));
        // The query text holds {cust} within quotes, and hint's query uses :cust instead, so both
        // ways of passing a field value to SQL are covered by the same data.
        fx.AddInputSql(QStringLiteral("VA"), QStringLiteral("branch"),
                       QStringLiteral("Select CUSTid, city from CUST where name = '{cust}'"), true);
        fx.AddInputSql(QStringLiteral("VA"), QStringLiteral("price"), QStringLiteral("select price from PRICES where name = '{cust}'"));
        fx.AddInputSql(QStringLiteral("VA"), QStringLiteral("hint"), QStringLiteral("select price from PRICES where name = :cust"));
        fx.AddListValues(QStringLiteral("VA"), QStringLiteral("colour"), {QStringLiteral("Red"), QStringLiteral("Green")});
        // Install opened a validator before the queries and list values existed; a new one is
        // needed to work with them.
        Open();
    }
    void Fill(const QString &cust, const QString &colour = QStringLiteral("red"))
    {
        store->Clear();
        Set("cust", cust);
        Set("colour", colour);
        Set("qty", "3");
    }
};

TEST_F(FillTest, EveryModeOfEntryFillsItsField)
{
    Fill("o'brien & co");
    ASSERT_TRUE(Run()) << v->ValidationText.toStdString();
    // The name was typed in small letters. The id of "O'Brien & Co" is found, but the text in the
    // field stays as typed.
    EXPECT_EQ(Id("cust"), 2) << "a key field finds its row by its value, in any case";
    EXPECT_EQ(Get("cust"), "o'brien & co");
    EXPECT_EQ(Get("city"), "Cork") << "read through the link field's row";
    EXPECT_EQ(Get("branch"), "Cork") << "one row with AutoSelect";
    EXPECT_EQ(Id("branch"), 2);
    EXPECT_EQ(Get("price"), "7.00") << "the field query with the quote in the value";
    EXPECT_EQ(Get("hint"), "7.00") << "a suggestive field that is empty is filled";
    // The price of 7.00 times the quantity 3 set by Fill.
    EXPECT_EQ(Get("total"), "21.00");
    EXPECT_EQ(Get("note"), "none") << "the default of an empty field";
    for (const char *derived : {"price", "city", "total"})
        EXPECT_TRUE(store->DerivedFields.contains(QString::fromLatin1(derived))) << derived;
    EXPECT_FALSE(store->DerivedFields.contains(QStringLiteral("hint")));

    // Filled values are replaced when their sources change; typed ones stay where the mode says so.
    Set("cust", "Acme");
    // The field still carries id 2 from the first run. With the id at 0 the row has to be found by
    // the new name; otherwise the old customer's id would stand beside "Acme".
    store->Fields[size_t(store->IndexOfField(QStringLiteral("cust"), 1))]->IdValue = 0;
    Set("hint", "99");
    Set("note", "typed");
    Set("total", "1");
    ASSERT_TRUE(Run()) << v->ValidationText.toStdString();
    EXPECT_EQ(Id("cust"), 1);
    EXPECT_EQ(Get("city"), "Pune");
    EXPECT_EQ(Get("price"), "12.50");
    EXPECT_EQ(Get("hint"), "99") << "a suggestive value stays as typed";
    // 12.50 times 3; the 1 typed into total is overwritten, because a calculated field does not
    // keep typed values.
    EXPECT_EQ(Get("total"), "37.50");
    EXPECT_EQ(Get("note"), "typed");

    // An id without its value finds the value.
    store->Clear();
    Set("colour", "Green");
    // The id 1 is stored with an empty text, the reverse of the usual case where the text is known
    // and the id is looked up.
    store->StoreField(QStringLiteral("cust"), u'c', QStringLiteral("VAMAIN"), QString(), QString(), 1, 1, 0, 1, 0, true);
    ASSERT_TRUE(Run()) << v->ValidationText.toStdString();
    EXPECT_EQ(Get("cust"), "Acme");

    // Silent field queries are skipped on request (the column is optional).
    fx.Exec(QStringLiteral("alter table INPUTSQL add silent Text(1)"));
    fx.Exec(QStringLiteral("update INPUTSQL set silent = 'T' where FieldName = 'price'"));
    Open();
    for (const bool skip : {true, false}) {
        Fill("Acme");
        v->SkipSilentSql = skip;
        ASSERT_TRUE(Run()) << v->ValidationText.toStdString();
        // A skipped query leaves the price at "0" although "Acme" has one; the second round shows
        // that the same query fills it when it is not skipped.
        EXPECT_EQ(Get("price"), skip ? "0" : "12.50");
    }

    // With Calculate off nothing but autogenerate numbers is produced and nothing is checked.
    Fill("Nobody", "blue");
    v->Calculate = false;
    EXPECT_TRUE(Run());
    EXPECT_EQ(Get("city"), "");
}

TEST_F(FillTest, FillMessagesAndRaisedErrors)
{
    Fill("Nobody");
    EXPECT_EQ(Message(), "Invalid selection in field Customer [cust]");
    EXPECT_EQ(Get("cust"), "Nobody") << "the field is stored before the run ends";

    // A value that is not in the list; accepted lists of FROMLISTVALUES take it with the next id.
    Fill("Acme", "Blue");
    EXPECT_EQ(Message(), "Invalid selection in field colour [colour]");
    // Turning the field checks off does not help: the refusal comes from the fill step, which
    // could not find the value in the list.
    v->ValidateFields = false;
    EXPECT_FALSE(Run()) << "a fill message ends the run also without checks";
    v->ValidateFields = true;
    v->AcceptNewListValues = true;
    const double top = fx.Value(QStringLiteral("select max(FromListValueid) from FROMLISTVALUES")).toDouble();
    {
        // Accepting a new list value writes to the database during validation, so the caller holds
        // a transaction around the run and decides whether the value stays.
        TransactionGuard tx(fx.Db());
        EXPECT_TRUE(Run()) << v->ValidationText.toStdString();
        tx.Commit();
    }
    const QList<QVariantMap> added = fx.Rows(QStringLiteral("select * from FROMLISTVALUES where FromListValue = 'Blue'"));
    ASSERT_EQ(added.size(), 1);
    EXPECT_EQ(added[0].value("fromlistvalueid").toDouble(), top + 1);
    EXPECT_EQ(added[0].value("transtype").toString(), "VA");
    EXPECT_EQ(added[0].value("name").toString(), "colour");
    EXPECT_TRUE(Run()) << "found in the list now";
    // Red, Green and the one new value: the second run found "Blue" and did not add it again.
    EXPECT_EQ(fx.Count(QStringLiteral("FROMLISTVALUES")), 3);

    // A raised error reaches the caller, whose rollback takes the added value back with the rest.
    const QVariant priceSql = fx.Value(QStringLiteral("select SqlText from INPUTSQL where FieldName = 'price'"));
    // The brace is not closed, so the query cannot be prepared. The old text is kept in priceSql
    // and put back after the check.
    fx.Exec(QStringLiteral("update INPUTSQL set SqlText = 'select price from PRICES where name = {cust' where FieldName = 'price'"));
    Open();
    v->AcceptNewListValues = true;
    Fill("Acme", "Violet");
    {
        // There is no Commit in this block, so the guard rolls back. The count below stays at 3,
        // without "Violet".
        TransactionGuard tx(fx.Db());
        EXPECT_EQ(Raised([&] { Run(); }), "Invalid SQL");
    }
    EXPECT_EQ(fx.Count(QStringLiteral("FROMLISTVALUES")), 3);
    fx.Exec(QStringLiteral("update INPUTSQL set SqlText = :s where FieldName = 'price'"), {{"s", priceSql}});

    // A list of another table never takes new values.
    fx.AddInputSql(QStringLiteral("VA"), QStringLiteral("colour"), QStringLiteral("select CUSTid, city from CUST"));
    Open();
    v->AcceptNewListValues = true;
    Fill("Acme", "Blue");
    EXPECT_EQ(Message(), "Invalid selection in field colour [colour]");
    Fill("Acme", "pune");
    EXPECT_TRUE(Run()) << v->ValidationText.toStdString();

    // Raised, not collected.
    fx.Exec(QStringLiteral("update INPUTSQL set SqlText = 'select price from PRICES where name = ''{cust''' where FieldName = 'price'"));
    Open();
    Fill("Acme", "Pune");
    EXPECT_EQ(Raised([&] { Run(); }), "Invalid SQL");
    // The price query is still broken from the step before, yet a message is returned and nothing
    // is thrown: the run ends at cust and does not get as far as price.
    fx.Exec(QStringLiteral("delete from INPUTSQL where FieldName = 'CUST'"));
    Open();
    Fill("Acme", "Pune");
    EXPECT_EQ(Message(), "SQL not defined for field Customer [cust]");
    // cust is no longer filled from CUST, so city has no source row to read through. That is an
    // error in the type, not in the input, and is thrown.
    fx.Exec(QStringLiteral("update [PARAMETERS] set ModeofEntry = 'TO BE ENTERED' where name = 'cust'"));
    Open();
    Fill("Acme", "Pune");
    EXPECT_EQ(Raised([&] { Run(); }), "Unable to find LinkField for city [city]");
    fx.Exec(QStringLiteral("update [PARAMETERS] set Exprn = 424242 where name = 'note'"));
    // Expressions are prepared when the validator gets its store, so the unknown number is
    // reported by Open and not by a run. Open had already put the new validator into v by then, so
    // the next line can use it.
    EXPECT_EQ(Raised([&] { Open(); }), "Unable find expression");
    EXPECT_EQ(Raised([&] { v->LoadParentRowVariables(4, 1); }), "No Parent Frame is available for subframe 4");
}

TEST_F(ValidateTest, AutogeneratePreviewsAndPlaceholders)
{
    Field docno = F("docno");
    docno.mode = QStringLiteral("AUTOGENERATE");
    // ref would fail twice if it were checked: "{never}" is a message of its own. The runs below
    // pass, so the placeholder value is really exempt.
    Field ref = F("ref");
    ref.mayBeEmpty = false;
    ref.validateExpr = fx.AddExpression(QStringLiteral("VA"), QStringLiteral("{never}"));
    Install({Header({docno, ref})});
    fx.AddSequence(QStringLiteral("VA"), QStringLiteral("docno"), QStringLiteral("INV"), 123, false);
    fx.AddSequence(QStringLiteral("VA"), QStringLiteral("docno"), QStringLiteral("A"), 9, true);
    Open();
    // An empty field shows the next number of the active sequence, a bare prefix that of its own
    // sequence even when inactive. "XYZ" matches no sequence and is emptied, while texts ending in
    // a number stay as typed.
    struct Case
    {
        const char *typed, *shown;
    } cases[] = {{"", "A000009"}, {"INV", "INV000123"}, {"INV000123", "INV000123"}, {"XYZ", ""}, {"MANUAL7", "MANUAL7"}};
    for (const Case &c : cases) {
        store->Clear();
        Set("docno", c.typed);
        Set("ref", "sourcerecordid"); // left for the save: neither filled nor checked
        EXPECT_TRUE(Run()) << c.typed << ": " << v->ValidationText.toStdString();
        EXPECT_EQ(Get("docno"), c.shown) << c.typed;
        EXPECT_EQ(Get("ref"), "sourcerecordid");
    }
    // A preview takes nothing: the sequence is still at 123 and still inactive after it was shown.
    EXPECT_EQ(fx.Value(QStringLiteral("select LastNo from SEQUENCE where Prefix = 'INV'")).toInt(), 123);
    EXPECT_EQ(fx.Value(QStringLiteral("select ActiveSequence from SEQUENCE where Prefix = 'INV'")).toString(), "F");
}

TEST_F(ValidateTest, SubFrameRowsReadTheirParentRow)
{
    Field bprice = F("bprice", u'n', 10, 2), bnote = F("bnote", u'c', 50);
    // The default expression names item, a column of the parent grid, so it can only be worked out
    // once the variables of the right parent row are loaded.
    bnote.exprn = fx.AddExpression(QStringLiteral("VA"), QStringLiteral("item"));
    Install({Header({F("docno")}), Grid({F("item"), F("qty", u'n', 10, 2)}),
             Grid({F("batch"), bprice, bnote}, 2, QStringLiteral("VASUB"))});
    fx.AddInputSql(QStringLiteral("VA"), QStringLiteral("bprice"), QStringLiteral("select price from PRICES where name = :item"));
    Open();
    Set("docno", "D");
    const char *items[] = {"Acme", "O'Brien & Co"};
    for (int r = 1; r <= 2; ++r) {
        store->AppendEmptyRow(2);
        Set("item", items[r - 1], r);
        Set("qty", "1", r);
    }
    // Batch rows 2 and 3 share item row 2. Row 1 has another parent, so a run that kept the
    // variables of one parent row for all would give a wrong price somewhere.
    const int parents[] = {1, 2, 2};
    for (int r = 1; r <= 3; ++r)
        store->StoreField(QStringLiteral("batch"), u'c', r, QStringLiteral("B%1").arg(r), 3, 0, parents[r - 1]);
    ASSERT_TRUE(Run()) << v->ValidationText.toStdString();
    EXPECT_EQ(Get("bprice", 1), "12.50");
    EXPECT_EQ(Get("bprice", 2), "7.00");
    EXPECT_EQ(Get("bprice", 3), "7.00");
    EXPECT_EQ(Get("bnote", 1), "Acme");
    EXPECT_EQ(Get("bnote", 3), "O'Brien & Co");
    EXPECT_TRUE(trace.contains("# 3#Parent Row = 2"));
    // The notes were created by the fill step, not by the test, and must hang on the same parent
    // row as their batch.
    for (int r = 1; r <= 3; ++r)
        EXPECT_EQ(store->Fields[size_t(store->IndexOfField(QStringLiteral("bnote"), r))]->ParentRow, parents[r - 1]);

    v->LoadParentRowVariables(3, 1);
    EXPECT_EQ(v->Evaluator->GetVariable(QStringLiteral("item")), "Acme");
    v->LoadRowVariables(2, 2);
    EXPECT_EQ(v->Evaluator->GetVariable(QStringLiteral("item")), "O'Brien & Co");

    // Values for SQL: session variables and, on request, the evaluator's variables before the store's.
    v->Evaluator->RegisterVariable(QStringLiteral("username"), u'c', QStringLiteral("tester"));
    v->Evaluator->RegisterVariable(QStringLiteral("extra"), u'c', QStringLiteral("from the evaluator"));
    EXPECT_EQ(v->FieldValueForSql(QStringLiteral("USERNAME"), 1), "tester");
    EXPECT_EQ(v->FieldValueForSql(QStringLiteral("comp_name"), 1), "");
    // "extra" is known to the evaluator but is no field of the store, so it gives an empty text
    // until VariablesFirst is set. The session value "username" is found without the flag, in any
    // case.
    EXPECT_EQ(v->FieldValueForSql(QStringLiteral("extra"), 1), "");
    EXPECT_EQ(v->FieldValueForSql(QStringLiteral("docno"), 2), "D") << "a header value from row 1";
    v->VariablesFirst = true;
    EXPECT_EQ(v->FieldValueForSql(QStringLiteral("extra"), 1), "from the evaluator");
}

// ---------------------------------------------------------------------------------------------------------------
// Evaluator hooks

TEST_F(ValidateTest, HooksOfTheEvaluator)
{
    Field docno = F("docno");
    docno.mode = QStringLiteral("autogenerate");
    Install({Header({docno, F("cust", u'c', 50)}), Grid({F("item"), F("qty", u'n', 10, 2)})});
    fx.AddSequence(QStringLiteral("VA"), QStringLiteral("docno"), QStringLiteral("F"), 1, true);
    fx.AddSequence(QStringLiteral("VA"), QStringLiteral("docno"), QStringLiteral("T"), 5, false);
    Open();
    Set("cust", "O'Brien & Co");
    store->AppendEmptyRow(2);
    Set("item", "Acme", 1);
    TKorvexEVAL &e = *v->Evaluator;
    // A failed evaluation is recorded with the evaluator's own error text, and the result is
    // returned either way so that the comparison follows.
    auto eval = [&](const QString &expr) {
        EXPECT_TRUE(e.Evaluate(expr)) << expr.toStdString() << ": " << e.LastError.toStdString();
        return e.Result.toString();
    };
    // No run has set the active row here, and the query with :item needs to know which grid row to
    // read.
    e.RegisterVariable(QStringLiteral("activerow"), u'n', QStringLiteral("1"));
    // Templates go in through variables (braces end a literal of the expression language).
    e.RegisterVariable(QStringLiteral("bycust"), u'c', QStringLiteral("select city from CUST where name = '{cust}'"));
    e.RegisterVariable(QStringLiteral("upd"), u'c', QStringLiteral("update CUST set city = 'Dublin' where name = '{cust}'"));
    EXPECT_EQ(eval(QStringLiteral("getsqlvalue(bycust,{city})")), "Cork");
    EXPECT_EQ(eval(QStringLiteral("getsqlvalue({select city from CUST where name = :item},{city})")), "Pune");
    // The blanks before SELECT are part of the test. The result is kept under the name "c" for the
    // calls below, and since it is ordered by id, sqlget reads "Acme" from its first record.
    eval(QStringLiteral("firesql({c},{  SELECT name, CUSTid from CUST order by CUSTid})"));
    EXPECT_EQ(eval(QStringLiteral("sqlget({c},{name})")), "Acme");
    EXPECT_EQ(eval(QStringLiteral("findrecord({c},{name},{o'brien & co})")), "T");
    EXPECT_EQ(eval(QStringLiteral("findrecord({c},{CUSTid},{2})")), "T");
    EXPECT_EQ(eval(QStringLiteral("findrecord({c},{CUSTid},{3})")), "F");
    eval(QStringLiteral("firesql({u},upd)"));
    // A statement that returns no rows is carried out too, and the customer's name with its quote
    // still matched one row.
    EXPECT_EQ(fx.Value(QStringLiteral("select city from CUST where CUSTid = 2")).toString(), "Dublin");
    EXPECT_EQ(fx.Count(QStringLiteral("CUST")), 2);
    EXPECT_EQ(eval(QStringLiteral("setextsequence({VA},{docno},{T})")), "T");
    // Here "T" is the flag's value and only by chance also the prefix. setextsequence changes the
    // table: T becomes active, and F, which was active at the start, is found inactive below.
    EXPECT_EQ(fx.Value(QStringLiteral("select ActiveSequence from SEQUENCE where Prefix = 'T'")).toString(), "T");
    EXPECT_EQ(store->GetNextSequenceNo(QStringLiteral("docno"), true), "T000005");
    EXPECT_EQ(eval(QStringLiteral("setsequence({docno},{F})")), "T");
    EXPECT_EQ(store->GetNextSequenceNo(QStringLiteral("docno"), true), "F000001");
    EXPECT_EQ(fx.Value(QStringLiteral("select ActiveSequence from SEQUENCE where Prefix = 'F'")).toString(), "F")
        << "setsequence changes only the store's choice";

    // The errors of the hooks (the evaluator traces them and answers empty).
    QString value;
    // The hooks are called on the validator directly, because an error inside an expression would
    // not reach the test: sqlget through the evaluator gives an empty text below.
    EXPECT_EQ(Raised([&] { v->SqlGet(QStringLiteral("never"), QStringLiteral("name"), value); }),
              "Unable to Evaluate an expression : SQLGet");
    EXPECT_EQ(Raised([&] { v->SqlGet(QStringLiteral("c"), QStringLiteral("nosuch"), value); }),
              "Unable to Evaluate an expression : SQLGet");
    EXPECT_EQ(Raised([&] { v->FindRecord(QStringLiteral("never"), QStringLiteral("name"), QStringLiteral("x"), value); }),
              "Unable to Evaluate an expression : SQLGet");
    EXPECT_EQ(Raised([&] { v->FindRecord(QStringLiteral("c"), QStringLiteral("nosuch"), QStringLiteral("x"), value); }),
              "Unable to Evaluate an expression : SQLGetnosuch");
    EXPECT_EQ(Raised([&] { v->FireSql(QStringLiteral("b"), QStringLiteral("select {cust from CUST")); }), "Invalid SQL");
    EXPECT_EQ(Raised([&] { v->GetSqlValue(QStringLiteral("select x from {cust}"), QStringLiteral("x"), value); }),
              "Invalid SQL");
    EXPECT_EQ(eval(QStringLiteral("sqlget({never},{name})")), "");
    v->SetSequence(QString(), QString(), QStringLiteral("T")); // no field: nothing
    EXPECT_EQ(store->GetNextSequenceNo(QStringLiteral("docno"), true), "F000001");

    // A screen's evaluator serves a run in store mode and gets its own setting back.
    TKorvexEVAL screen;
    {
        TValidate w;
        w.UseEvaluator(&screen, true);
        EXPECT_FALSE(w.OwnsEvaluator);
        w.SetStoreData(store.get());
        // Giving the validator a store does not attach that store to a borrowed evaluator; the
        // checks after the run show that none is left attached then either.
        EXPECT_EQ(screen.Store, nullptr);
        screen.RegisterVariable(QStringLiteral("onsave"), u'c', QStringLiteral("f"));
        screen.RegisterVariable(QStringLiteral("bycust"), u'c', QStringLiteral("select city from CUST where name = '{cust}'"));
        EXPECT_TRUE(w.Validate()) << w.ValidationText.toStdString();
        EXPECT_FALSE(screen.StoreMode);
        EXPECT_EQ(screen.Store, nullptr);
        // The hooks stay in place after the run for as long as w lives. "Dublin" comes from the
        // update made earlier in this test.
        EXPECT_TRUE(screen.Evaluate(QStringLiteral("getsqlvalue(bycust,{city})")));
        EXPECT_EQ(screen.Result.toString(), "Dublin");
    }
    EXPECT_FALSE(screen.OnGetSqlValue) << "no hook into a validator that is gone";
    EXPECT_TRUE(screen.Evaluate(QStringLiteral("getsqlvalue(bycust,{city})")));
    EXPECT_EQ(screen.Result.toString(), "");
}


// Every field sets "ActiveFrame", "ActiveRow", "activefield" and its own variable before its fill step, which
// reads them; a run on another evaluator, whose variables lie elsewhere, sets that evaluator's and leaves the
// first one's alone.
TEST_F(ValidateTest, EachFieldSetsTheVariablesItsStepsRead)
{
    Field seen = F("seen", u'n', 10, 2);
    seen.mode = QStringLiteral("TO BE CALCULATED");
    // The result shows which variables were read: row 1 gives 1 * 100 + 2 * 10 + 3 = 123, row 2
    // gives 200 + 20 + 4 = 224. A value left from the other row or frame would change a digit.
    seen.exprn = fx.AddExpression(QStringLiteral("VA"), QStringLiteral("activerow * 100 + activeframe * 10 + qty"));
    Install({Header({F("ref")}), Grid({F("item"), F("qty", u'n', 10, 2), seen})});
    const auto fill = [&] {
        store->Clear();
        Set("ref", "r1");
        for (int row = 1; row <= 2; ++row) {
            Set("item", QStringLiteral("i%1").arg(row), row);
            Set("qty", QString::number(row + 2), row);
        }
    };
    const auto check = [&](TKorvexEVAL &e) {
        EXPECT_EQ(Get("seen", 1), "123.00");
        EXPECT_EQ(Get("seen", 2), "224.00");
        // seen in row 2 is the last field handled, so the variables still describe it after the
        // run. The header value ref has remained available as well.
        EXPECT_EQ(e.GetVariable(QStringLiteral("activeframe")), "2");
        EXPECT_EQ(e.GetVariable(QStringLiteral("activerow")), "2");
        EXPECT_EQ(e.GetVariable(QStringLiteral("activefield")), "seen");
        EXPECT_EQ(e.GetVariable(QStringLiteral("qty")), "4");
        EXPECT_EQ(e.GetVariable(QStringLiteral("seen")), "224.00");
        EXPECT_EQ(e.GetVariable(QStringLiteral("ref")), "r1");
    };
    TKorvexEVAL &first = *v->Evaluator;
    fill();
    ASSERT_TRUE(Run()) << v->ValidationText.toStdString();
    check(first);

    TKorvexEVAL other;
    // The padding takes the first places in the new evaluator, so positions remembered from the
    // first one would now hit a pad variable. The loop at the end makes sure none was overwritten.
    for (int i = 0; i < 40; ++i)
        other.RegisterVariable(QStringLiteral("pad%1").arg(i), u'c', QStringLiteral("pad"));
    v->UseEvaluator(&other, true);
    v->SetStoreData(store.get()); // prepares the expressions on it
    // The value 9 occurs nowhere in the document, so if the second run wrote to the first
    // evaluator, it would be seen below.
    first.RegisterVariable(QStringLiteral("activerow"), u'n', QStringLiteral("9"));
    first.RegisterVariable(QStringLiteral("qty"), u'n', QStringLiteral("9"));
    fill();
    ASSERT_TRUE(Run()) << v->ValidationText.toStdString();
    check(other);
    EXPECT_EQ(first.GetVariable(QStringLiteral("activerow")), "9");
    EXPECT_EQ(first.GetVariable(QStringLiteral("qty")), "9");
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(other.GetVariable(QStringLiteral("pad%1").arg(i)), "pad") << i;
    v.reset();   // it uses the evaluator of this test, which goes before the fixture's members
}

// ---------------------------------------------------------------------------------------------------------------
// Cost: field queries are made once per type and only re-bound per row.

int g_statements = 0;
int CountStatement(unsigned, void *, void *, void *)
{
    // SQLite calls this as each statement starts to run. The parameters are fixed by its trace
    // interface and not needed for counting.
    ++g_statements;
    return 0;
}

TEST_F(ValidateTest, ValidatingGridRowsCostsStatementsInProportion)
{
    QList<Field> fields;
    Field item = F("item");
    Field price = F("price", u'n', 10, 2);
    Field unit = F("unit");
    Field colour = F("colour");
    colour.mode = QStringLiteral("from list");
    Field amount = F("amount", u'n', 12, 2);
    amount.mode = QStringLiteral("to be calculated");
    amount.exprn = fx.AddExpression(QStringLiteral("VA"), QStringLiteral("price * qty"));
    fields << item << F("qty", u'n', 10, 2) << price << unit << colour << amount;
    // These columns have no query and no list, so they make the rows wider without a reason for
    // more statements.
    for (const char *name : {"f7", "f8", "f9", "f10"})
        fields << F(name);
    Install({Header({F("docno")}), Grid(fields)});
    fx.AddInputSql(QStringLiteral("VA"), QStringLiteral("price"), QStringLiteral("select price from PRICES where name = :item"));
    // This query reads nothing from the row, in contrast to the price query, which depends on item
    // and has to run with a new value for each row.
    fx.AddInputSql(QStringLiteral("VA"), QStringLiteral("unit"), QStringLiteral("select 'pcs' as u"));
    fx.AddListValues(QStringLiteral("VA"), QStringLiteral("colour"), {QStringLiteral("Red")});
    sqlite3_trace_v2(fx.Db().Handle(), SQLITE_TRACE_STMT, &CountStatement, nullptr);
    auto statements = [&](int rows) {
        Open();
        Set("docno", "D");
        for (int r = 1; r <= rows; ++r) {
            store->AppendEmptyRow(2);
            Set("item", r % 2 ? "Acme" : "O'Brien & Co", r);
            Set("qty", QString::number(r), r);
            Set("colour", "red", r);
        }
        // Opening the type and filling the rows also run statements; the count starts here so that
        // it covers the validation alone.
        g_statements = 0;
        EXPECT_TRUE(Run()) << v->ValidationText.toStdString();
        // Even rows hold "O'Brien & Co" at 7, so the last row gives 350.00 for 50 rows and 3500.00
        // for 500. This proves that the rows were really filled and not skipped to save
        // statements.
        EXPECT_EQ(Get("amount", rows), QString::number((rows % 2 ? 12.5 : 7) * rows, 'f', 2));
        EXPECT_EQ(Get("unit", rows), "pcs");
        return g_statements;
    };
    const int small = statements(50), large = statements(500);
    sqlite3_trace_v2(fx.Db().Handle(), 0, nullptr, nullptr);
    // Ten times the rows may cost up to fifteen times the statements, which leaves room for fixed
    // costs. A cost growing with the square of the rows would be near a hundred times.
    EXPECT_LT(large, 15 * small) << small << " statements for 50 rows, " << large << " for 500";
    // The price query alone accounts for one statement per row. The 10 on top is for work done
    // once per run, so the unit query and the colour list cannot be run again for each row.
    EXPECT_LE(large, 500 + 10) << "one statement per row at most";
    // The two counts go into the test report, so a slow rise within the limits can be seen as
    // well.
    RecordProperty("statements50", small);
    RecordProperty("statements500", large);
}

} // namespace
