// The IView writer on a company file: the definition rows of an IView, their ids across saves, temporary tables,
// selected values, the default-button rule, the removal, and the edit snapshot with its restore.
#include "RepositoryFixture.h"

#include "designer/PrmField.h"
#include "designer/ReportButton.h"
#include "designer/SQL.h"

namespace {

// DumpAll walks the tables in this order, so two dumps taken around an operation can be compared
// directly. QUERYUPDATE is left out on purpose of comparison: its snapshot rows may come and go
// while the IView itself stays equal, so the tests count them separately. KORVEXFUNCTIONS is in
// the list but also holds the folder row of SetUp, which is why the loops that expect empty tables
// skip it.
const QStringList IViewTables = {"QUERYMASTER", "QUERYSQL",     "QUERYCOLS",      "QUERYPARAMS",
                                 "QUERYSUBTOTALS", "QUERYBALANCEDEF", "LOADVIEWDEF", "QUERYTEMPTABLE",
                                 "EXPRSET",     "SELECTEDVALUES", "KORVEXFUNCTIONS", "REPEXPR"};

// An IView with two SQL texts, parameters, columns, a sub-total block with a balance and three buttons.
struct SampleIView
{
    TReport report;
    TSQL items;
    TSQL parties;
    TReportCol code;
    TReportCol amount;
    TReportCol note;
    TPrmField from;
    TPrmField party;
    TReportBlock block;
    TReportButton load;
    TReportButton options;
    TReportButton next;
    // Points at the members of this very object, so a SampleIView must not be copied: the copy's
    // list would still lead to the source's members. The writer puts ids into the objects through
    // these pointers, which is how a second Save of the same view finds them.
    QList<TReportComponent *> objects;

    // The name becomes the caption, and the writer stores it in lower case. Tests that keep
    // several IViews in one file pass different names, because the name identifies the stored
    // IView.
    explicit SampleIView(const QString &name = QStringLiteral("Stock Ledger"))
    {
        report.Caption = name;
        // Carries both an apostrophe and double quotes, so the header row only comes out right
        // when the writer escapes the text.
        report.Heading1 = QStringLiteral("O'Brien's \"stock\"");
        // The id of the folder row that SetUp inserts; the IView's node is placed under it.
        report.Folder = QStringLiteral("10");
        report.ExpressionSet = QStringLiteral("beforestartreport:\nx:=1");
        report.FilterExpression = QStringLiteral("amount > 0");
        report.Factor = QStringLiteral("1");
        // An id set beforehand must be stored as it is. A TSQL that still has no id gets one
        // during the save, which TemporaryTablesAreGatheredOncePerName checks.
        items.QuerySQLId = 700100001;
        // The outer blanks and the capital are there to be normalised: the stored name is expected
        // to be "items".
        items.QueryName = QStringLiteral(" Items ");
        items.SQLText = QStringLiteral("select code, amount into TMP1 from ITEM");
        items.SQLOrder = 1;
        parties.QuerySQLId = 700100004;
        parties.QueryName = QStringLiteral("Parties");
        parties.SQLText = QStringLiteral("select partyid, name from PARTY");
        parties.ForParams = QStringLiteral("True");
        parties.SQLOrder = 2;
        code.ColumnName = QStringLiteral("code");
        code.OwnerSQL = &items;
        code.DataType = QStringLiteral("Character");
        code.ColumnWidth = 80;
        code.ColumnNo = 1;
        amount.ColumnName = QStringLiteral("amount");
        amount.OwnerSQL = &items;
        amount.DataType = QStringLiteral("Numeric");
        amount.Decimals = 2;
        amount.ColumnNo = 2;
        amount.DisplayTotal = QStringLiteral("True");
        amount.Expression = QStringLiteral("amount*2");
        // The width is set while the column is visible, then again to 0 once it is hidden. The
        // expected row holds 120, so the second call must not overwrite the width kept for showing
        // the column again.
        amount.SetColumnWidth(120);
        amount.Hidden = QStringLiteral("True");
        amount.SetColumnWidth(0);
        note.ColumnName = QStringLiteral("note");
        note.DataType = QStringLiteral("Character");
        note.ConditionExpression = QStringLiteral("iif(amount>0,'in','out')");
        note.ColumnNo = 3;
        note.ColumnWidth = 60;
        from.Name = QStringLiteral("fromamount");
        // The declared type says Character, yet the two decimals decide: the row is expected with
        // type "F". The party parameter has no decimals and keeps "N" from Numeric.
        from.DataType = QStringLiteral("Character");
        from.Decimals = 2;
        from.Caption = QStringLiteral("From");
        from.ValidateExpression = QStringLiteral("fromamount >= 0");
        from.PrmOrder = 1;
        party.Name = QStringLiteral("party");
        party.DataType = QStringLiteral("Numeric");
        party.ParamSQL = &parties;
        party.Multiselect = QStringLiteral("True");
        // The final comma must not produce a fourth, empty item; the expected selected values are
        // 3, 5 and 8.
        party.ParamValue = QStringLiteral("3,5,8,");
        party.PrmOrder = 2;
        block.Caption = QStringLiteral("Block1");
        block.BlockedColumn = QStringLiteral("code");
        block.PrintBalance = QStringLiteral("True");
        block.OpeningCaption = QStringLiteral("Opening");
        block.ClosingCaption = QStringLiteral("Closing");
        // Written in capitals while the column is named "amount": the balance row must still find
        // that column's id, so the match cannot depend on case. The opening and closing expression
        // lists hold one entry for this one balance column.
        block.BalanceColumns << QStringLiteral("AMOUNT");
        block.OpeningExpressions << QStringLiteral("0");
        block.ClosingExpressions << QStringLiteral("amount");
        block.TotalOrder = 1;
        load.Caption = QStringLiteral("&Load Transaction");
        load.Name = QStringLiteral("Button1");
        load.ButtonOrder = 1;
        // The four option lists describe one option between them, one entry in each, and give one
        // LOADVIEWDEF row. An option added to a button has to extend all four.
        load.OptionColumns << QString();
        load.OptionColumnValues << QString();
        load.OptionTypes << QStringLiteral("Entry");
        load.OptionValues << QStringLiteral("Sales Order");
        options.Caption = QStringLiteral("&Options");
        options.ButtonOrder = 2;
        options.SystemButton = true;
        next.Caption = QStringLiteral("&Next");
        // Not top level, so OwnerOrder 2 hangs this button under the one whose ButtonOrder is 2,
        // "&Options". Its own ButtonOrder 1 counts among the children of that owner, so it does
        // not clash with the load button's 1.
        next.IsTopLevel = false;
        next.ButtonOrder = 1;
        next.OwnerOrder = 2;
        objects = {&report, &items, &parties, &code, &amount, &note, &from, &party, &block, &load, &options, &next};
        // The buttons need their way back to the header, whose NextQueryName bears on how "&Next"
        // is stored. The Kind check is what makes the static_cast valid in this mixed list.
        // Buttons a test adds later are not covered and must be linked by that test.
        for (TReportComponent *c : objects)
            if (c->Kind() == ReportKind::Button)
                static_cast<TReportButton *>(c)->Report = &report;
    }
};

class StoreQueryTest : public RepositoryFixture
{
protected:
    // The base fixture goes first, since Exec needs its database. The folder's tree key 'A' is the
    // prefix of the keys expected for the IView and its buttons.
    void SetUp() override
    {
        RepositoryFixture::SetUp();
        Exec(QStringLiteral("INSERT INTO KORVEXFUNCTIONS (KorvexFunctionsId, ParentId, Caption, NodeType, MenuItem, "
                            "TreeOrder, CTreeOrder) VALUES (10, 0, 'Reports', 'F', 'T', 'A', 'A')"));
    }

    // Each call uses a new TStoreQuery, so nothing is carried from save to save except the
    // database rows and what the view's own objects hold. StoredName tells the writer which stored
    // IView to replace and moves on to the caption only after success, so after a failed save the
    // view still refers to the definition that is in the database.
    bool Save(SampleIView &view, bool snapshotWanted = false, bool realSave = false)
    {
        TStoreQuery store(Sink());
        store.Database = m_db.get();
        store.Objects = view.objects;
        store.SnapshotWanted = snapshotWanted;
        store.RealSave = realSave;
        const bool saved = store.SaveQuery(view.report.StoredName, view.report.Folder);
        if (saved)
            view.report.StoredName = view.report.Caption;
        return saved;
    }

    QString Where(qint64 id) const { return QStringLiteral("QueryMasterid = %1").arg(id); }

    // Every row of every IView table.
    QStringList DumpAll()
    {
        // The table name in front of each row keeps equal rows of different tables apart and shows
        // in a failed comparison where the difference lies.
        QStringList all;
        for (const QString &table : IViewTables)
            for (const QString &row : Dump(table))
                all << table + u':' + row;
        return all;
    }
};

// The first half checks each table after a first save; the second half saves the unchanged view
// again and expects the same ids and row counts, so a save has to replace rows rather than add to
// them.
TEST_F(StoreQueryTest, WritesTheIViewRowsAndKeepsItsIdsOnTheNextSave)
{
    SampleIView view;
    ASSERT_TRUE(Save(view)) << m_progress.Messages.join('\n').toStdString();
    const qint64 id = view.report.QueryMasterId;
    ASSERT_NE(id, 0);
    EXPECT_EQ(m_progress.Statuses.last(), "Completed|  |Saved Successfully");

    EXPECT_EQ(Column("SELECT QueryName FROM QUERYMASTER"), QStringList{"stock ledger"});
    EXPECT_EQ(Column("SELECT QueryHeading1 FROM QUERYMASTER"), QStringList{"O'Brien's \"stock\""});
    EXPECT_EQ(Column("SELECT QueryName || '/' || ForParams FROM QUERYSQL ORDER BY SQLOrder"),
              (QStringList{"items/F", "parties/T"}));
    EXPECT_EQ(Column("SELECT QuerySQLid FROM QUERYSQL ORDER BY SQLOrder"), (QStringList{"700100001", "700100004"}));
    // The hidden column keeps the width it had before it was hidden; the conditional expression is marked.
    EXPECT_EQ(Column("SELECT ColumnName || ':' || Width || ':' || CondExpr || ':' || DataType || ':' || Hidden "
                     "FROM QUERYCOLS ORDER BY ColumnNo"),
              (QStringList{"code:80:F:C:", "amount:120:F:N:T", "note:60:T:C:"}));
    // The doubled apostrophes are SQL escapes for single ones, so this compares with the exact
    // text given to the note column and shows that its quotes survived.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM QUERYCOLS Q, REPEXPR R WHERE R.Exprid = Q.Exprid AND "
                    "R.Expression = 'iif(amount>0,''in'',''out'')' AND R.Transid = ''"),
              1);
    // Two decimals make a parameter "F"; a multi-select one stores no value and names its parameter SQL.
    EXPECT_EQ(Column("SELECT ParamName || ':' || ParamType || ':' || Decimals || ':' || MultiSelect || ':' || "
                     "ParamValue || ':' || Nz(CAST(ParamsSQLId AS INTEGER), 'none') FROM QUERYPARAMS ORDER BY paramsorder"),
              (QStringList{"fromamount:F:2:F::none", "party:N:0:T::700100004"}));
    EXPECT_EQ(Column("SELECT TotalColumn || ':' || OpCaption || ':' || BlockID FROM QUERYSUBTOTALS"),
              QStringList{"code:Opening:Block1"});
    // The join checks that the balance row belongs to the stored block and names the amount column
    // by the id the save left in the object.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM QUERYBALANCEDEF B, QUERYSUBTOTALS S WHERE "
                                   "B.QuerySubTotalsid = S.QuerySubtotalsid AND B.QueryColsid = %1 AND B.TotalNo = 1")
                        .arg(view.amount.QueryColsId)),
              1);
    // TMP1 comes from the INTO of the Items text. SELECTEDVALUES is named by no SQL text here, and
    // an IView made of a header and SQL texts alone does not get it.
    EXPECT_EQ(Column("SELECT TEMPTABLENAME FROM QUERYTEMPTABLE ORDER BY TEMPTABLENAME"),
              (QStringList{"SELECTEDVALUES", "TMP1"}));
    // One row only, since the other two buttons have no options.
    EXPECT_EQ(Column("SELECT ButtonCaption || ':' || QueryType || ':' || QueryName FROM LOADVIEWDEF"),
              QStringList{"&Load Transaction:Entry:Sales Order"});
    // Nz would turn a null into 'null', so the empty part before the first colon proves that
    // TRANSID is stored as an empty text.
    EXPECT_EQ(Column(QStringLiteral("SELECT Nz(TRANSID, 'null') || ':' || EXPRESSION FROM EXPRSET WHERE %1").arg(Where(id))),
              QStringList{":beforestartreport:\nx:=1"});
    // The IView node under its folder, its buttons under it.
    EXPECT_EQ(Column("SELECT NodeType || ':' || Caption || ':' || OptionType || ':' || LinkId || ':' || Hidden "
                     "FROM KORVEXFUNCTIONS WHERE NodeType = 'Q'"),
              QStringList{QStringLiteral("Q:Stock Ledger:Query:%1:F").arg(id)});
    // A key is the parent's key plus one character for the position. The folder is "A", the IView
    // its first child "A\x01", the load button "A\x01\x01", Options "A\x01\x02", and Next, first
    // under Options, "A\x01\x02\x01".
    EXPECT_EQ(Column("SELECT CTreeOrder FROM KORVEXFUNCTIONS WHERE NodeType IN ('Q', 'O') ORDER BY TreeOrder"),
              (QStringList{"A\x01", "A\x01\x01", "A\x01\x02", "A\x01\x02\x01"}));
    EXPECT_EQ(Column("SELECT Caption || ':' || SYSTEMBUTTON FROM KORVEXFUNCTIONS WHERE NodeType = 'O' "
                     "ORDER BY TreeOrder"),
              (QStringList{"&Load Transaction:F", "&Options:T", "&Next:F"}));

    // Taken before the second save to compare afterwards. The SQL rows must match in full, the
    // columns in their ids, and the expressions in number, which would grow if the replaced ones
    // were left behind.
    const QStringList sqlRows = Dump("QUERYSQL");
    const QStringList columnIds = Column("SELECT QueryColsid FROM QUERYCOLS ORDER BY ColumnNo");
    const qint64 repExprRows = Count("SELECT COUNT(*) FROM REPEXPR");
    ASSERT_TRUE(Save(view));
    EXPECT_EQ(view.report.QueryMasterId, id);
    EXPECT_EQ(Dump("QUERYSQL"), sqlRows);
    EXPECT_EQ(Column("SELECT QueryColsid FROM QUERYCOLS ORDER BY ColumnNo"), columnIds);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM REPEXPR"), repExprRows) << "the old expressions went";
    EXPECT_EQ(Count("SELECT COUNT(*) FROM KORVEXFUNCTIONS WHERE NodeType = 'Q'"), 1);
    EXPECT_EQ(Column("SELECT CTreeOrder FROM KORVEXFUNCTIONS WHERE NodeType = 'Q'"), QStringList{"A\x01"})
        << "moved under its folder at the first save, kept on the second";
}

// Each case saves its own IView and reads back only that IView's rows, so the cases cannot affect
// one another. Where two texts differ only in the case of the name, the spelling met first is the
// one stored: "tmp1", not "TMP1".
TEST_F(StoreQueryTest, TemporaryTablesAreGatheredOncePerName)
{
    const struct { const char *why; QStringList texts; QStringList tables; } cases[] = {
        {"one INTO", {"select * into TMP1 from ITEM"}, {"TMP1"}},
        {"the same name in two cases", {"select a into tmp1 from X", "select b into TMP1 from Y"}, {"tmp1"}},
        {"INTO as the last word names none", {"select * into TMP1"}, {}},
        {"no INTO", {"select * from ITEM"}, {}},
    };
    int n = 0;
    for (const auto &c : cases) {
        SampleIView view(QStringLiteral("View %1").arg(++n));
        // Drops the sample's own SQL texts and parameters, which would add TMP1 and SELECTEDVALUES
        // to every case.
        view.objects = {&view.report};
        // Owns the texts while view.objects holds plain pointers to them, so this list has to live
        // until the save is done.
        QList<std::shared_ptr<TSQL>> sqls;
        for (const QString &text : c.texts) {
            sqls << std::make_shared<TSQL>();
            sqls.last()->SQLText = text;
            view.objects << sqls.last().get();
        }
        ASSERT_TRUE(Save(view)) << c.why;
        EXPECT_EQ(Column(QStringLiteral("SELECT TEMPTABLENAME FROM QUERYTEMPTABLE WHERE %1")
                             .arg(Where(view.report.QueryMasterId))),
                  c.tables)
            << c.why;
        for (const auto &s : sqls)
            EXPECT_NE(s->QuerySQLId, 0) << c.why << ": a new SQL gets its id";
    }
}

// Every item is stored, with or without a final comma, in rows of its IView and parameter; a save replaces only
// that IView's rows.
TEST_F(StoreQueryTest, SelectedValuesKeepEveryItemPerIView)
{
    SampleIView first(QStringLiteral("First"));
    SampleIView second(QStringLiteral("Second"));
    // The same three items as in the first IView, but with blanks around them and no final comma;
    // both forms must give the same rows.
    second.party.ParamValue = QStringLiteral(" 3, 5,8 ");
    ASSERT_TRUE(Save(first));
    ASSERT_TRUE(Save(second));
    const QString sql = QStringLiteral("SELECT ParamName || '=' || CAST(SelectedId AS INTEGER) FROM SELECTEDVALUES WHERE %1 "
                                       "ORDER BY SelectedId");
    const QStringList expected{"party=3", "party=5", "party=8"};
    EXPECT_EQ(Column(sql.arg(Where(first.report.QueryMasterId))), expected);
    EXPECT_EQ(Column(sql.arg(Where(second.report.QueryMasterId))), expected);

    // Going from three items to one shows that the old rows are deleted and not merely
    // overwritten. The second IView uses the same parameter name, so a delete by name alone would
    // empty its rows too.
    first.party.ParamValue = QStringLiteral("9");
    ASSERT_TRUE(Save(first));
    EXPECT_EQ(Column(sql.arg(Where(first.report.QueryMasterId))), QStringList{"party=9"});
    EXPECT_EQ(Column(sql.arg(Where(second.report.QueryMasterId))), expected);
}

// The stored Hidden flag of the default buttons follows from what they can do, not from the flag
// they carry. A load button with an entry and a TransId is shown, one with neither is hidden, and
// "&Next" and "&Prior" are hidden until the header names a next query. "Other" carries Hidden
// "True" and is still stored as "F".
TEST_F(StoreQueryTest, DefaultButtonRule)
{
    SampleIView view;
    TReportButton emptyLoad;
    emptyLoad.Caption = QStringLiteral("&Load Transaction");
    emptyLoad.ButtonOrder = 3;
    TReportButton prior;
    prior.Caption = QStringLiteral("&Prior");
    prior.ButtonOrder = 4;
    TReportButton other;
    other.Caption = QStringLiteral("Other");
    other.Hidden = QStringLiteral("True");
    other.ButtonOrder = 5;
    view.load.LoadTransId = QStringLiteral("SO");
    // The buttons come before the header, so the load button's TransId reaches QUERYMASTER in this save.
    view.objects = {&view.load, &emptyLoad, &prior, &other, &view.options, &view.next, &view.report};
    // The constructor linked only the sample's own buttons to the header; these three were made
    // here.
    for (TReportButton *b : {&emptyLoad, &prior, &other})
        b->Report = &view.report;
    ASSERT_TRUE(Save(view)) << m_progress.Messages.join('\n').toStdString();
    // Tree order, not the order of the list: load is 1, Options 2 with Next beneath it, then the
    // empty load button 3, Prior 4 and Other 5.
    EXPECT_EQ(Column("SELECT Caption || '=' || Hidden FROM KORVEXFUNCTIONS WHERE NodeType = 'O' ORDER BY TreeOrder"),
              (QStringList{"&Load Transaction=F", "&Options=F", "&Next=T", "&Load Transaction=T", "&Prior=T",
                           "Other=F"}));
    EXPECT_EQ(Column("SELECT Transid FROM QUERYMASTER"), QStringList{"SO"});

    // The header change alone must show both buttons again; the buttons themselves are untouched.
    view.report.NextQueryName = QStringLiteral("detail");
    ASSERT_TRUE(Save(view));
    EXPECT_EQ(Column("SELECT Caption || '=' || Hidden FROM KORVEXFUNCTIONS WHERE Caption IN ('&Next', '&Prior') "
                     "ORDER BY TreeOrder"),
              (QStringList{"&Next=F", "&Prior=F"}));
}

// The folder is checked before anything is stored, so the refusal leaves no partial rows behind.
TEST_F(StoreQueryTest, AnIViewWithoutAFolderWritesNothing)
{
    SampleIView view;
    view.report.Folder.clear();
    EXPECT_FALSE(Save(view));
    EXPECT_TRUE(m_progress.Messages.contains("Parent folder cannot be null"));
    EXPECT_EQ(m_progress.Statuses.last(), "Error|  |Error While Saving");
    for (const QString &table : IViewTables)
        if (table != "KORVEXFUNCTIONS")
            EXPECT_EQ(Dump(table), QStringList{}) << table.toStdString();
}

// A failing statement rolls the whole save back: the stored IView stays as it was.
TEST_F(StoreQueryTest, AFailingSaveLeavesTheStoredIView)
{
    // Block names are made unique here, so a block named like another IView's fails late in the insert phase.
    Exec("CREATE UNIQUE INDEX one_block ON QUERYSUBTOTALS (BlockID)");
    SampleIView view;
    ASSERT_TRUE(Save(view));
    // Belongs to another IView, number 1, so saving the view does not clear it away and its block
    // name stays taken. It is inserted before the dump, which therefore contains it.
    Exec("INSERT INTO QUERYSUBTOTALS (QuerySubtotalsid, QueryMasterid, BlockID) VALUES (1, 1, 'Taken')");
    const QStringList before = DumpAll();
    // The header change could be written without trouble, so finding the old heading afterwards
    // proves that the rollback reaches back beyond the failing block row.
    view.report.Heading1 = QStringLiteral("changed");
    view.block.Caption = QStringLiteral("Taken");
    EXPECT_FALSE(Save(view));
    EXPECT_EQ(m_progress.Statuses.last(), "Error|  |Error While Saving");
    EXPECT_EQ(DumpAll(), before);
}

// The Keep IView is saved and dumped first. After the removal the tables must equal that dump,
// which shows both that nothing of the removed IView is left and that nothing of its neighbour was
// touched.
TEST_F(StoreQueryTest, RemovingAnIViewDropsItsRowsAndSnapshot)
{
    SampleIView keep(QStringLiteral("Keep"));
    SampleIView view;
    ASSERT_TRUE(Save(keep));
    const QStringList kept = DumpAll();
    // No snapshot is asked for here, yet the real save leaves one, so the removal has QUERYUPDATE
    // rows to drop.
    ASSERT_TRUE(Save(view, false, true));
    ASSERT_GT(Count("SELECT COUNT(*) FROM QUERYUPDATE"), 0);

    TStoreQuery store(Sink());
    store.Database = m_db.get();
    // The blanks and capitals differ from the stored "stock ledger" and must not keep it from
    // being found. The second call below finds nothing and returns false.
    EXPECT_TRUE(store.RemoveQuery(QStringLiteral(" STOCK LEDGER "), true));
    EXPECT_EQ(DumpAll(), kept) << "every row of the IView went, its validation expressions too";
    EXPECT_EQ(Count("SELECT COUNT(*) FROM QUERYUPDATE"), 0);
    EXPECT_FALSE(store.RemoveQuery(QStringLiteral("stock ledger"), true));
}

// Abandoning an edit restores every table exactly; accepting it keeps the edit; a failing replay is rolled back
// and reported.
TEST_F(StoreQueryTest, AbandonedEditIsRestoredExactly)
{
    SampleIView view;
    ASSERT_TRUE(Save(view));
    const qint64 id = view.report.QueryMasterId;
    const QStringList stored = DumpAll();

    // The designer's first store of the edit snapshots the definition it replaces.
    view.report.Heading1 = QStringLiteral("edited 'heading'");
    // Takes the column out of the list only; the object stays alive. The restore must therefore
    // bring back a deleted column row and its expression, not just undo changed values.
    view.objects.removeOne(&view.note);
    view.options.OptionColumns << QStringLiteral("col");
    // Another apostrophe, this time in an option row, besides those in the heading.
    view.options.OptionColumnValues << QStringLiteral("it's");
    view.options.OptionTypes << QStringLiteral("Query");
    view.options.OptionValues << QStringLiteral("detail");
    ASSERT_TRUE(Save(view, true, false));
    ASSERT_NE(DumpAll(), stored);
    // This save asks for no snapshot, so the one from the first trial must remain. Were it
    // replaced, abandoning would stop at the first trial instead of the stored definition.
    view.report.Heading2 = QStringLiteral("second trial");
    ASSERT_TRUE(Save(view));

    // Only the database is set, no objects: ending an edit works from the stored snapshot and the
    // IView's id.
    TStoreQuery store(Sink());
    store.Database = m_db.get();
    store.EndQueryEdit(false, id);
    EXPECT_EQ(DumpAll(), stored);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM QUERYUPDATE"), 0);

    // A user's save snapshots the new definition; abandoning later trials comes back to it.
    view.report.Heading3 = QStringLiteral("saved");
    ASSERT_TRUE(Save(view, true, true));
    const QStringList saved = DumpAll();
    view.report.Heading3 = QStringLiteral("trial");
    ASSERT_TRUE(Save(view));
    store.EndQueryEdit(false, id);
    EXPECT_EQ(DumpAll(), saved);

    // Accepting keeps what is stored and drops the snapshot.
    ASSERT_TRUE(Save(view, true, false));
    const QStringList trial = DumpAll();
    ASSERT_GT(Count("SELECT COUNT(*) FROM QUERYUPDATE"), 0);
    store.EndQueryEdit(true, id);
    EXPECT_EQ(DumpAll(), trial);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM QUERYUPDATE"), 0);

    // A statement that cannot be replayed rolls the whole restore back and is reported.
    view.report.Heading3 = QStringLiteral("another");
    ASSERT_TRUE(Save(view, true, false));
    const QStringList before = DumpAll();
    const qint64 snapshotRows = Count("SELECT COUNT(*) FROM QUERYUPDATE");
    // QUERYUPDATE holds the statements to replay as text, so naming a missing table in them makes
    // the replay fail inside the database.
    Exec("UPDATE QUERYUPDATE SET Query = 'Insert Into NOSUCHTABLE (x) values (1)' WHERE Priority = 7");
    EXPECT_THROW(store.EndQueryEdit(false, id), Exception);
    // The edited definition and the number of snapshot rows must both be as before: neither a
    // half-done restore nor the loss of the snapshot may remain.
    EXPECT_EQ(DumpAll(), before);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM QUERYUPDATE"), snapshotRows);
}

// An IView that only the edit's trial stores wrote is removed when the edit is abandoned.
TEST_F(StoreQueryTest, AbandoningANewIViewRemovesIt)
{
    SampleIView view;
    ASSERT_TRUE(Save(view, true, false));
    ASSERT_TRUE(Save(view));
    TStoreQuery store(Sink());
    store.Database = m_db.get();
    store.EndQueryEdit(false, view.report.QueryMasterId);
    for (const QString &table : IViewTables)
        if (table != "KORVEXFUNCTIONS")
            EXPECT_EQ(Dump(table), QStringList{}) << table.toStdString();
    // The folder row of SetUp was inserted without a QUERYMASTERID, so this count sees only nodes
    // that belong to an IView.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM KORVEXFUNCTIONS WHERE QUERYMASTERID IS NOT NULL"), 0);
}

} // namespace
