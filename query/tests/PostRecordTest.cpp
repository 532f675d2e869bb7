// "postrecord" and "splitrow" through the result window: the values typed into the current row written into the
// stored document, which is saved again in one transaction, or stays as it was; a stored amount split in two.
#include "entry/tests/FillFixture.h"

#include "expr/EvalNumbers.h"

#include "query/tests/CompanyIView.h"
#include "query/tests/ResultGridDriver.h"


namespace {

// Each test works on real stored data from end to end: a document goes in through the entry
// window, an IView with its own script is stored, the result window is opened on it, and an option
// of a row is chosen as a user would. The database is then read back and compared, while the texts
// collected in m_dialogs tell whether a post was refused. The first fixture opens one window in
// SetUp; the second opens a fresh one for each IView it shows. In both, the document has to be
// saved before the window opens, and the window goes before the base fixture is torn down.
class PostRecord : public FillFixture
{
protected:
    void SetUp() override
    {
        FillFixture::SetUp();
        TFRMGenInputForm *w = Open();
        ASSERT_NE(w, nullptr);
        // Neither the date nor the remark is a column of the IView below, so a post that rebuilt
        // the document from the grid row alone would lose them.
        SaveNew(w, QStringLiteral("D-1"), {}, QStringLiteral("keep me"));
        delete w;
        CompanyIView v(QStringLiteral("Dockets"));
        // The beforeprintreport section offers the two options, and each onclick section runs when
        // its option is chosen. Post also sets a column the document does not have; Blank empties
        // the document number, which the save is expected to refuse.
        v.View.Report.ExpressionSet = QStringLiteral("{beforeprintreport}\naddoption({Post})\naddoption({Blank})\n"
                                                     "{onclick post}\nsetcolumnvalue({docno},{D-9})\n"
                                                     "setcolumnvalue({other},{zzz})\npostrecord({SD}, sdmainid)\n"
                                                     "{onclick blank}\nsetcolumnvalue({docno},{})\n"
                                                     "postrecord({SD}, sdmainid)\n");
        // Other is a constant in the select with no stored field behind it, so setting it must
        // neither reach the document nor stop the post.
        TSQL &s = v.View.AddSql(QStringLiteral("Dockets"), QStringLiteral("select SDMAINid, DocNo, 'x' as Other from SDMAIN"));
        v.View.AddColumn(QStringLiteral("sdmainid"), QStringLiteral("Numeric"), &s);
        v.View.AddColumn(QStringLiteral("docno"), QStringLiteral("Character"), &s);
        v.View.AddColumn(QStringLiteral("other"), QStringLiteral("Character"), &s);
        // Save hands out its SQL statements as text; the lambda runs them in the same database
        // that holds the document, so ShowQuery can find the IView by name afterwards.
        v.Save([this](const QString &sql) { docs.Exec(sql); });
        window = TfrmKorvexQuery::ShowQuery(QStringLiteral("Dockets"));
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }
    void TearDown() override
    {
        // The QPointer reads null when the window has already been destroyed, and deleting null
        // does nothing.
        delete window.data();
        FillFixture::TearDown();
    }
    QStringList Docket()
    {
        // There is no join condition, so this gives one row only while there is a single document
        // with a single detail record. An extra record of either kind would show up as an extra
        // row.
        return docs.Rows(QStringLiteral("select m.DocNo, m.DocDate, d.Remarks from SDMAIN m, SDDETAIL d"));
    }

    QPointer<TfrmKorvexQuery> window;
};

TEST_F(PostRecord, OnlyTheDocumentsFieldsChangeAndAFailedValidationLeavesTheDocument)
{
    const QStringList before = Docket();
    ASSERT_EQ(before.size(), 1);
    // The fixed rows are the headings, so their count is also the index of the first data row.
    const int row = window->Engine().Grid()->FixedRows();
    ASSERT_TRUE(ChooseOption(window, row, QStringLiteral("Post")));
    EXPECT_EQ(m_dialogs.texts(), QStringList());
    QStringList expected = before;
    // The separator is part of the pattern, so only the whole first field is exchanged:
    // "D-1|date|remarks" becomes "D-9|date|remarks".
    expected[0].replace(QLatin1String("D-1|"), QLatin1String("D-9|"));
    EXPECT_EQ(Docket(), expected) << "the date and the remarks as they were";

    // Blank runs in the same window after a successful post, so the refused save has to leave D-9
    // standing, not the D-1 the document began with.
    ASSERT_TRUE(ChooseOption(window, row, QStringLiteral("Blank")));
    ASSERT_EQ(m_dialogs.texts().size(), 1);
    EXPECT_TRUE(m_dialogs.texts().first().startsWith(QLatin1String("Transaction not saved. "))) << m_dialogs.texts().first().toStdString();
    // Some reason must follow the fixed prefix; its wording is left open.
    EXPECT_GT(m_dialogs.texts().first().size(), QStringLiteral("Transaction not saved. ").size());
    EXPECT_EQ(Docket(), expected);
}

} // namespace

namespace {

// The in-grid actions on fields of the docket's detail frame (SDDETAIL, Amount of two decimals) and its lines
// grid (SDLINES), on documents saved through the entry window: what is stored is what the user typed or what
// was stored before, never the grid's display text of it.
class DetailPosting : public FillFixture
{
protected:
    void TearDown() override
    {
        delete window.data();
        FillFixture::TearDown();
    }
    // A document saved through the entry window with that amount and lines; answers its id.
    double Docket(const QString &docNo, const QString &amount, const QStringList &items = {})
    {
        TFRMGenInputForm *w = Open();
        EXPECT_NE(w, nullptr);
        // An ASSERT macro returns without a value and cannot be used in a function that answers a
        // double, so the null case is left by hand with id 0.
        if (!w)
            return 0;
        w->Manager()->SetFieldValue(QStringLiteral("Amount"), 0, amount);
        const double id = SaveNew(w, docNo, items);
        delete w;
        return id;
    }
    // An IView over the docket's SQL, its amount column shown with the decimals and divided by the factor; the
    // script is the IView's; the result window opened on it.
    bool Show(const QString &name, const QString &sql, const QStringList &columns, int decimals, int factor,
              const QString &script)
    {
        CompanyIView v(name);
        v.View.Report.ExpressionSet = script;
        v.View.Report.Factor = QString::number(factor);
        TSQL &s = v.View.AddSql(name, sql);
        for (const QString &c : columns) {
            // The column type follows from the name: "amount" and names ending in "id" are
            // numeric, the rest character. A new text column whose name ends in "id" would be
            // declared wrongly here.
            const bool number = c == QLatin1String("amount") || c.endsWith(QLatin1String("id"));
            TReportCol &col = v.View.AddColumn(c, number ? QStringLiteral("Numeric") : QStringLiteral("Character"), &s);
            if (c == QLatin1String("amount")) {
                col.Decimals = decimals;
                col.ApplyComma = true;
                // The report's factor is always set, but the column is divided only when its own
                // flag is "True", which is the case for factors above 1.
                col.SetFactor = factor > 1 ? QStringLiteral("True") : QStringLiteral("False");
            }
        }
        v.Save([this](const QString &text) { docs.Exec(text); });
        // The window of the previous call goes first, so that only one result window is open and
        // the pointer never drops a live one.
        delete window.data();
        window = TfrmKorvexQuery::ShowQuery(name);
        return window && QTest::qWaitForWindowActive(window);
    }
    int FirstRow() const { return window->Engine().Grid()->FixedRows(); }
    QString Cell(int col) const { return window->Engine().Grid()->Cell(col, FirstRow()); }
    // The edit panel, once shown, takes the typed value and Ok.
    void TypeIntoPanel(const QString &text)
    {
        auto *panel = window->findChild<QWidget *>(QStringLiteral("pnlEditPanel"));
        // The panel may become visible only after the option's click has returned, hence the wait
        // of up to two seconds before typing.
        ASSERT_TRUE(QTest::qWaitFor([panel] { return panel->isVisible(); }, 2000));
        TypeIntoEditPanel(window, text);
    }
    QStringList Amounts(double id)
    {
        // Ordering by the detail id makes the list comparable when a split has left two records.
        return docs.Rows(QStringLiteral("select Amount from SDDETAIL where SDMAINid = :m order by SDDETAILid"), {{"m", id}});
    }

    QPointer<TfrmKorvexQuery> window;
};

// The detail record's own id is not selected, so a post from this IView has only the document's id
// to find the record by.
const QString DetailSql = QStringLiteral("select m.SDMAINid, m.DocNo, d.Amount from SDMAIN m, SDDETAIL d "
                                         "where d.SDMAINid = m.SDMAINid");

TEST_F(DetailPosting, APostKeepsTheStoredAmountOrWritesTheTypedOneIntoTheDocumentsOwnDetailRecord)
{
    const double id = Docket(QStringLiteral("D-1"), QStringLiteral("1234.56"));
    ASSERT_EQ(Amounts(id), QStringList{"1234.56"});
    // Post changes the document number while the amount merely stands in the row; Edit asks for
    // the amount in the panel, and the afteredit section posts it. The two options thus cover an
    // untouched and a typed amount.
    const QString script = QStringLiteral("{beforeprintreport}\naddoption({Post})\naddoption({Edit})\n"
                                          "{onclick post}\nsetcolumnvalue({docno},{D-9})\npostrecord({SD}, sdmainid)\n"
                                          "{onclick edit}\neditcolumn({SD},{amount},{Amount})\n"
                                          "{afteredit amount}\npostrecord({SD}, sdmainid)\n");
    // The shown texts are cut, not rounded: 1234.56 with one decimal gives 1,234.5, and 2345.67
    // divided by 1000 gives 2.34. The typed amount is stored as it stands, without being
    // multiplied by the factor.
    const struct
    {
        int decimals, factor;
        const char *shown, *typed, *stored;
    } cases[] = {{1, 1, "1,234.5", "2345.67", "2345.67"}, {2, 1000, "2.34", "3456.78", "3456.78"}};
    // Both cases work on the same document, so this carries the amount stored by one case into the
    // next: 1234.56 first, then 2345.67.
    QString before = QStringLiteral("1234.56");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shown);
        ASSERT_TRUE(Show(QStringLiteral("Detail ") + QString::number(c.decimals), DetailSql,
                         {"sdmainid", "docno", "amount"}, c.decimals, c.factor, script));
        // Column 0 is not one of the IView's columns, so amount, the third in the list, is column
        // 3.
        ASSERT_EQ(Cell(3), QString::fromLatin1(c.shown));
        ASSERT_TRUE(ChooseOption(window, FirstRow(), QStringLiteral("Post")));
        EXPECT_TRUE(m_dialogs.texts().isEmpty()) << m_dialogs.texts().join(u'|').toStdString();
        // Had the post taken the display text, the record would now hold 1234.5 in the first case
        // and 2.34 in the second.
        EXPECT_EQ(Amounts(id), QStringList{before}) << "one detail record, its amount as stored";
        EXPECT_EQ(docs.Rows(QStringLiteral("select DocNo from SDMAIN")), QStringList{"D-9"});

        ASSERT_TRUE(ChooseOption(window, FirstRow(), QStringLiteral("Edit")));
        TypeIntoPanel(QString::fromLatin1(c.typed));
        EXPECT_TRUE(m_dialogs.texts().isEmpty()) << m_dialogs.texts().join(u'|').toStdString();
        EXPECT_EQ(Amounts(id), QStringList{c.stored}) << "the typed amount, exactly";
        before = QString::fromLatin1(c.stored);
    }
}

TEST_F(DetailPosting, AGridLineTakesTheValueOfTheLineTheRowNamesAndARowNamingNoLinePostsNothing)
{
    const double id = Docket(QStringLiteral("D-1"), QStringLiteral("5"), {"Bolt", "Nut"});
    // The new item holds a semicolon and both kinds of quotes, characters that could end a script
    // argument or an SQL literal early; it has to arrive unchanged.
    const QString script = QStringLiteral("{beforeprintreport}\naddoption({Post})\n{onclick post}\n"
                                          "setcolumnvalue({docno},{D-2})\nsetcolumnvalue({item},{Washer; 'a' \"b\"})\n"
                                          "postrecord({SD}, sdmainid)\n");
    // Sorting by item puts Bolt in the first row and Nut in the second, so FirstRow() + 1 is the
    // row of Nut.
    const QString sql = QStringLiteral("select m.SDMAINid, l.SDLINESid, m.DocNo, l.Item from SDMAIN m, SDLINES l "
                                       "where l.SDMAINid = m.SDMAINid order by l.Item");
    auto lines = [this, id] {
        return docs.Rows(QStringLiteral("select Item from SDLINES where SDMAINid = :m order by SDLINESid"), {{"m", id}});
    };
    ASSERT_EQ(lines(), (QStringList{"Bolt", "Nut"}));

    // Without the line's id the row does not say which line it is: nothing is written.
    QString unnamed = sql;
    unnamed.replace(QLatin1String("l.SDLINESid, "), QString());
    ASSERT_TRUE(Show(QStringLiteral("Lines"), unnamed, {"sdmainid", "docno", "item"}, 0, 1, script));
    ASSERT_TRUE(ChooseOption(window, FirstRow() + 1, QStringLiteral("Post")));
    EXPECT_EQ(m_dialogs.texts(), QStringList{"No stored record for Item"});
    EXPECT_EQ(lines(), (QStringList{"Bolt", "Nut"}));
    // The row does name its document, so the number alone could have been written; a post is all
    // or nothing.
    EXPECT_EQ(docs.Rows(QStringLiteral("select DocNo from SDMAIN")), QStringList{"D-1"}) << "the document number neither";

    // The dialog texts accumulate, so the refusal above has to be cleared before an empty list can
    // be expected.
    m_dialogs.clear();
    ASSERT_TRUE(Show(QStringLiteral("Lines by id"), sql, {"sdmainid", "sdlinesid", "docno", "item"}, 0, 1, script));
    ASSERT_TRUE(ChooseOption(window, FirstRow() + 1, QStringLiteral("Post")));
    EXPECT_EQ(m_dialogs.texts(), QStringList());
    // The lines are read in the order of their ids, so the changed line keeps its place; a line
    // deleted and added again, or an extra one, would differ.
    EXPECT_EQ(lines(), (QStringList{"Bolt", "Washer; 'a' \"b\""})) << "the second row's line, no new line";
    EXPECT_EQ(docs.Rows(QStringLiteral("select DocNo from SDMAIN")), QStringList{"D-2"});
}

TEST_F(DetailPosting, ASplitDividesTheStoredAmountExactlyWhateverTheGridShows)
{
    // All three show the same stored 10.56: cut to one decimal, in full, and divided by 1000
    // (0.01056, shown as 0.01). Splitting the shown value would leave another remainder.
    const struct
    {
        int decimals, factor;
        const char *shown;
    } cases[] = {{1, 1, "10.5"}, {2, 1, "10.56"}, {2, 1000, "0.01"}};
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shown);
        // Documents of earlier cases stay in the database, so each case has its own number and the
        // select filters on it; the first row is then this case's document.
        const QString docNo = QStringLiteral("S-") + QString::number(++n);
        const double id = Docket(docNo, QStringLiteral("10.56"));
        ASSERT_TRUE(Show(QStringLiteral("Split ") + QString::number(n),
                         QStringLiteral("select d.SDDETAILid, m.DocNo, d.Amount from SDMAIN m, SDDETAIL d "
                                        "where d.SDMAINid = m.SDMAINid and m.DocNo = '") + docNo + u'\'',
                         {"sddetailid", "docno", "amount"}, c.decimals, c.factor,
                         QStringLiteral("{beforeprintreport}\naddoption({Split})\n{onclick split}\n"
                                        "splitrow({SD},{Amount},{Split at})\n")));
        ASSERT_EQ(Cell(3), QString::fromLatin1(c.shown));
        ASSERT_TRUE(ChooseOption(window, FirstRow(), QStringLiteral("Split")));
        TypeIntoPanel(QStringLiteral("4"));
        EXPECT_EQ(m_dialogs.texts(), QStringList());
        const QStringList amounts = Amounts(id);
        // The typed 4 stays in the record with the lower id, and the remainder, 10.56 - 4 = 6.56,
        // goes into the second.
        EXPECT_EQ(amounts, (QStringList{"4", "6.56"}));
        // The parts are added as decimals, since a sum of doubles could miss 10.56 by a binary
        // rounding error.
        EvalNumbers::Decimal sum;
        for (const QString &a : amounts) {
            EvalNumbers::Decimal d;
            ASSERT_TRUE(EvalNumbers::ReadDecimal(a, d)) << a.toStdString();
            sum = EvalNumbers::Add(sum, d);
        }
        EXPECT_EQ(EvalNumbers::DecimalText(sum), "10.56");
    }
}

} // namespace
