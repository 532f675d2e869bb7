// The designer's IView engine on a company whose IViews were written by the definition writer: the load into
// design components made by a recording factory, and the test run with its bindings, its fallback open and its
// rolled-back transaction.
#include "designer/PrmField.h"
#include "designer/Report.h"
#include "designer/ReportButton.h"
#include "designer/SQL.h"
#include "foundation/TKorvexQueryDM.h"
#include "platform/Clock.h"
#include "platform/Exception.h"
#include "platform/ScriptedDialogs.h"
#include "platform/TQuery.h"
#include "query/ui/ResultGridModel.h"
#include "reportdesign/ReportGridNew.h"
#include "reportdesign/URKorvexQuery.h"
#include "testing/docs/IViewFixture.h"

#include <QHash>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

using Kind = IViewFixture::SqlKind;

void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }

// The designer window's factory as far as the loader sees it: every component kept in creation order, no second
// parameter of a name.
struct Recorder
{
    // Owned keeps the components alive, while Components is the plain list the engine works on.
    // Taking a component out of Components therefore does not destroy it.
    std::vector<std::unique_ptr<TReportComponent>> Owned;
    QList<TReportComponent *> Components;
    QStringList Names;
    // Holds each kind asked for, including requests that were answered with null.
    QStringList Made;
    QString Refuse;               // a kind the factory does not make
    TEVAL *Evaluator = nullptr;   // the engine's, given to each parameter
    QHash<const TSQL *, QString> Labels;   // the name label of each SQL
    QStringList LoadErrors;
    bool RunAfterLoading = true;

    // Null tells the loader that nothing was made. For a parameter whose name is already present
    // the loader goes on with the next one; for a column or a block it ends the load with an
    // exception.
    TReportComponent *Make(const QString &kind, const QString &name)
    {
        // Recorded before any refusal, so a parameter skipped as a duplicate still appears in the
        // list.
        Made << kind;
        if (kind == Refuse)
            return nullptr;
        std::unique_ptr<TReportComponent> c;
        if (kind == QLatin1String("report"))
            c = std::make_unique<TReport>();
        else if (kind == QLatin1String("sql")) {
            auto sql = std::make_unique<TSQL>();
            sql->SetDatabaseName(IViewFixture::DatabaseName);
            sql->Components = &Components;
            // The plain pointer is taken before the owner is moved away, because the label
            // callback needs the SQL's address as its key. The callback also captures this
            // recorder, which therefore must stay where it is.
            TSQL *s = sql.get();
            sql->NameLabel = [this, s](const QString &text) { Labels[s] = text; };
            c = std::move(sql);
        } else if (kind == QLatin1String("reportcol"))
            c = std::make_unique<TReportCol>();
        else if (kind == QLatin1String("paramfield")) {
            // Letter case is ignored, so "BRANCH" would collide with "Branch". The new parameter
            // is not in the list yet and cannot match itself.
            for (TReportComponent *e : std::as_const(Components))
                if (e->Kind() == ReportKind::Parameter && e->Name.compare(name, Qt::CaseInsensitive) == 0)
                    return nullptr;
            auto p = std::make_unique<TPrmField>();
            p->ListDatabaseName = IViewFixture::DatabaseName;
            p->Evaluator = Evaluator;
            p->ValueCallback = [this](const QString &n) { return TypedParameterValue(Components, n); };
            // Parameters made here always believe the IView is loading, so a failing list goes to
            // LoadErrors and the SQL is kept, instead of a dialog opening.
            p->IsLoading = [] { return true; };
            p->LoadErrors = &LoadErrors;
            p->CancelRunAfterLoading = [this] { RunAfterLoading = false; };
            c = std::move(p);
        } else if (kind == QLatin1String("reportblock"))
            c = std::make_unique<TReportBlock>();
        else if (kind == QLatin1String("reportbutton"))
            c = std::make_unique<TReportButton>();
        Components << c.get();
        Owned.push_back(std::move(c));
        // The local owner is empty after the move, so the pointer is read back from the list.
        return Components.back();
    }

    // The cast is unchecked: T has to be the class that goes with the kind. The result keeps the
    // creation order, which the tests rely on when they use an index.
    template <class T>
    std::vector<T *> All(ReportKind kind) const
    {
        std::vector<T *> out;
        for (TReportComponent *c : Components)
            if (c->Kind() == kind)
                out.push_back(static_cast<T *>(c));
        return out;
    }
    // Needs a loaded report, since front() on an empty vector is undefined.
    TReport *Header() const { return All<TReport>(ReportKind::Report).front(); }
    // Compares the bare column name, without the SQL prefix that FullName carries, and with exact
    // letter case. Null when there is no such column.
    TReportCol *Column(const QString &name) const
    {
        for (TReportCol *c : All<TReportCol>(ReportKind::Column))
            if (c->ColumnName == name)
                return c;
        return nullptr;
    }
    // Exact letter case here, unlike the duplicate check in Make.
    TPrmField *Parameter(const QString &name) const
    {
        for (TPrmField *p : All<TPrmField>(ReportKind::Parameter))
            if (p->Name == name)
                return p;
        return nullptr;
    }
};

// Every test writes an IView through fx, points the engine at it by SetQueryName and then looks at
// components, bindings or the grid. The engine is declared after fx, so it is destroyed first,
// while the company's database is still there.
class RKorvexQueryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fx.Exec(QStringLiteral("CREATE TABLE ITEM (ITEMID Double PRIMARY KEY, CODE Text(10), AMOUNT Double)"));
        // B is stored before A, so ordering by CODE and ordering by ITEMID give opposite results
        // and a test can tell which one was used.
        fx.Exec(QStringLiteral("INSERT INTO ITEM VALUES (1, 'B', 20)"));
        fx.Exec(QStringLiteral("INSERT INTO ITEM VALUES (2, 'A', 10)"));
        engine.DatabaseName = IViewFixture::DatabaseName;
        // Dialogs opened by the components go to this script from here on, so a test does not stop
        // and wait for a user.
        dialogs.installAsService();
    }

    void Attach(Recorder &r)
    {
        // The engine keeps pointers into the recorder and a callback on it, so the recorder has to
        // live as long as the engine uses them. A later Attach replaces them all.
        engine.Components = &r.Components;
        engine.Names = &r.Names;
        engine.ComponentFactory = [&r](const QString &kind, const QString &name) { return r.Make(kind, name); };
        // A stored column names its SQL by id. The load makes the SQLs before the columns, so the
        // SQL can be found here by the time a column asks for it.
        engine.SQLById = [&r](qint64 id) -> TSQL * {
            for (TSQL *s : r.All<TSQL>(ReportKind::SQL))
                if (s->QuerySQLId == id)
                    return s;
            return nullptr;
        };
        engine.NewComponentName = [](const QString &word) { return word + QStringLiteral("9"); };
    }

    // "Sales": a result SQL "Query1" over ITEM, three columns, parameters Branch, FromDate and Qty (stored with
    // order 0), a block on code with two balance rows.
    IViewFixture::IView &Sales()
    {
        IViewFixture::IView &v = fx.NewIView(QStringLiteral("Sales"));
        v.Report.Heading1 = QStringLiteral("Sales of {FromDate}");
        TSQL &items = v.AddSql(QStringLiteral("Query1"), QStringLiteral("SELECT CODE, AMOUNT FROM ITEM ORDER BY CODE"));
        v.AddColumn(QStringLiteral("code"), QStringLiteral("Character"), &items);
        TReportCol &amount = v.AddColumn(QStringLiteral("Amount"), QStringLiteral("Numeric"), &items);
        amount.Decimals = 2;
        amount.Alignment = QStringLiteral("Right");
        // Without an SQL this column lives from its expression alone, and its full name gets no
        // prefix.
        TReportCol &twice = v.AddColumn(QStringLiteral("twice"), QStringLiteral("Numeric"), nullptr);
        twice.Expression = QStringLiteral("Amount * 2");
        v.AddParameter(QStringLiteral("Branch"), QStringLiteral("Character")).ParamValue = QStringLiteral("North");
        for (const char *name : {"FromDate", "Qty"}) {
            // The first letter picks the type: FromDate becomes Date/Time and Qty becomes Numeric.
            TPrmField &p = v.AddParameter(QString::fromLatin1(name), name[0] == 'F' ? "Date/Time" : "Numeric");
            // Two equal orders force the load to hand out new ones.
            p.PrmOrder = 0;
        }
        TReportBlock &block = v.AddBlock(QStringLiteral("code"), QStringLiteral("Code {code}"), QStringLiteral("Total"));
        block.PrintBalance = QStringLiteral("True");
        block.AddBalance(QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("Amount"));
        block.AddBalance(QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("twice"));
        // Only what is set before this call reaches the tables. Tests that need other stored
        // values change the rows by SQL afterwards.
        fx.Save(v);
        return v;
    }

    qint64 Id(const QString &name)
    {
        // Names are stored in lower case, so the search text is lowered too. A name that is not
        // found gives an empty text and so the id 0.
        return fx.Rows(QStringLiteral("SELECT QueryMasterid FROM QUERYMASTER WHERE QueryName = :n"),
                       {{"n", name.toLower()}})
            .value(0)
            .toLongLong();
    }

    void Load(Recorder &r, const QString &name)
    {
        Attach(r);
        // Setting the query name is what starts the load, so the recorder and this flag have to be
        // in place first.
        engine.LoadComponents = true;
        engine.SetQueryName(name);
    }

    ScriptedDialogs dialogs;
    IViewFixture fx;
    TRKorvexQuery engine;
};

// The load is checked from the order of the factory calls down to single fields. One parameter is
// put in beforehand to show how the load treats a name and an order already in use.
TEST_F(RKorvexQueryTest, LoadingMakesEveryComponentThroughTheFactory)
{
    Sales();
    const qint64 id = Id(QStringLiteral("Sales"));
    // Four button rows whose tree orders have the lengths 2, 3, 3 and 2; the first two carry LOADVIEWDEF options.
    int key = 900;
    // The tree order says who belongs to whom: BAA and BAB begin with BA, so both sit under
    // "&Load", while BB is a top button of its own with nothing below it.
    for (const auto &[caption, order] : std::vector<std::pair<const char *, const char *>>{
             {"&Load", "BA"}, {"Sub One", "BAA"}, {"Sub Two", "BAB"}, {"&Print", "BB"}})
        fx.Exec(QStringLiteral("INSERT INTO KORVEXFUNCTIONS (KorvexFunctionsId, Caption, NodeType, Querymasterid, "
                               "TreeOrder, CTreeOrder, Hidden) VALUES (:k, :c, 'O', :q, :t, :t, 'F')"),
                {{"k", key++}, {"c", caption}, {"q", id}, {"t", order}});
    // The captions '&LOAD' and '&load' both meet the button "&Load", since letter case does not
    // count. So that one button gets two options, one per row.
    fx.Exec(QStringLiteral("INSERT INTO LOADVIEWDEF (LoadViewId, QueryMasterid, Columnname, ColumnValue, "
                           "ButtonCaption, QueryName, QueryType) VALUES (950, :q, 'code', 'A', '&LOAD', 'Other', "
                           "'query'), (951, :q, 'Amount', '10', '&load', 'Third', 'treequery')"),
            {{"q", id}});

    Recorder r;
    auto existing = std::make_unique<TPrmField>();
    existing->Name = QStringLiteral("Branch");
    existing->Caption = QStringLiteral("Kept");
    // Order 1 is now taken, which the stored parameters have to work around.
    existing->PrmOrder = 1;
    r.Components << existing.get();
    r.Owned.push_back(std::move(existing));
    Load(r, QStringLiteral("Sales"));

    // Three paramfield calls appear although Branch already exists, because the loader asks for
    // each stored parameter and learns from the null that it is to be skipped.
    EXPECT_EQ(r.Made.join(u','), QStringLiteral("report,sql,reportcol,reportcol,reportcol,paramfield,paramfield,"
                                                "paramfield,reportblock,reportbutton,reportbutton,reportbutton,"
                                                "reportbutton"));
    TReport *header = r.Header();
    EXPECT_EQ(engine.Report, header);
    EXPECT_EQ(header->Caption, QStringLiteral("Sales")) << "the menu node's caption";
    EXPECT_EQ(header->StoredName, QStringLiteral("sales"));
    EXPECT_EQ(header->Heading1, QStringLiteral("Sales of {FromDate}"));
    EXPECT_EQ(header->Folder, IViewFixture::FolderId);
    // Only the first five names have a fixed order. FromDate and Qty share the stored order 0, so
    // either may come first, and they are checked with contains further down.
    EXPECT_EQ(r.Names.mid(0, 5), (QStringList{"sales", "query1", "query1.code", "query1.Amount", "twice"}));
    // One report, one SQL, three columns and two new parameters make seven. The skipped Branch,
    // the block and the buttons add no name.
    EXPECT_EQ(r.Names.size(), 7) << r.Names.join(u',').toStdString();
    EXPECT_TRUE(r.Names.contains(QStringLiteral("FromDate")) && r.Names.contains(QStringLiteral("Qty")));

    TSQL *sql = r.All<TSQL>(ReportKind::SQL).front();
    EXPECT_EQ(sql->SQLText, QStringLiteral("SELECT CODE, AMOUNT FROM ITEM ORDER BY CODE"));
    // The link was made through SQLById, so it points to the very object the factory created.
    EXPECT_EQ(r.Column(QStringLiteral("Amount"))->OwnerSQL, sql);
    EXPECT_EQ(r.Column(QStringLiteral("Amount"))->FullName, QStringLiteral("query1.Amount"));
    EXPECT_EQ(r.Column(QStringLiteral("Amount"))->Decimals, 2);
    EXPECT_EQ(r.Column(QStringLiteral("twice"))->Expression, QStringLiteral("Amount * 2"));
    EXPECT_EQ(r.Column(QStringLiteral("twice"))->OwnerSQL, nullptr);
    EXPECT_EQ(engine.Evaluator().GetVariable(QStringLiteral("amount")), QStringLiteral("4031977"));

    EXPECT_EQ(r.Parameter(QStringLiteral("Branch"))->Caption, QStringLiteral("Kept")) << "an existing name is skipped";
    EXPECT_EQ(r.All<TPrmField>(ReportKind::Parameter).size(), 3u);
    // Counts the parameters this load added, not those in the list: two here, against the three
    // found above.
    EXPECT_EQ(engine.LoadedParamCount, 2);
    // Compared as a set because the load may give 2 and 3 to the two parameters either way round.
    EXPECT_EQ((QSet<qint32>{r.Parameter(QStringLiteral("FromDate"))->PrmOrder, r.Parameter(QStringLiteral("Qty"))->PrmOrder}),
              (QSet<qint32>{2, 3}))
        << "two stored orders of 0 become distinct, past the order 1 in use";
    EXPECT_EQ(r.Parameter(QStringLiteral("FromDate"))->DataType, QStringLiteral("Date/Time"));

    TReportBlock *block = r.All<TReportBlock>(ReportKind::Block).front();
    EXPECT_EQ(block->Caption, QStringLiteral("Block1"));
    EXPECT_EQ(block->BlockedColumn, QStringLiteral("code"));
    // The three lists run in step: index 0 is the balance row 1, 2, Amount and index 1 is 3, 4,
    // twice.
    EXPECT_EQ(block->OpeningExpressions, (QStringList{"1", "3"}));
    EXPECT_EQ(block->ClosingExpressions, (QStringList{"2", "4"}));
    EXPECT_EQ(block->BalanceColumns, (QStringList{"Amount", "twice"}));

    const std::vector<TReportButton *> buttons = r.All<TReportButton>(ReportKind::Button);
    // An ASSERT, since the lines below index the vector up to 3. The positions follow the tree
    // order: &Load, Sub One, Sub Two, &Print.
    ASSERT_EQ(buttons.size(), 4u);
    EXPECT_TRUE(buttons[0]->IsTopLevel);
    EXPECT_FALSE(buttons[1]->IsTopLevel);
    EXPECT_FALSE(buttons[2]->IsTopLevel);
    EXPECT_TRUE(buttons[3]->IsTopLevel);
    // A sub button finds its parent by carrying the parent's ButtonOrder as its OwnerOrder.
    EXPECT_EQ(buttons[1]->OwnerOrder, buttons[0]->ButtonOrder);
    EXPECT_EQ(buttons[2]->OwnerOrder, buttons[0]->ButtonOrder);
    EXPECT_NE(buttons[3]->ButtonOrder, buttons[0]->ButtonOrder);
    // The caption comes from the first option row, which replaces the "&Load" of the menu node.
    EXPECT_EQ(buttons[0]->Caption, QStringLiteral("&LOAD")) << "the stored option caption";
    EXPECT_EQ(buttons[0]->OptionColumns, (QStringList{"code", "Amount"}));
    EXPECT_EQ(buttons[0]->OptionTypes, (QStringList{"query", "treequery"}));
    EXPECT_TRUE(buttons[3]->OptionColumns.isEmpty());
}

// The stored rows go through the components' own setters, so each component is what the implementer would have made
// by hand: lists filled, editors chosen, values converted.
TEST_F(RKorvexQueryTest, LoadedComponentsAreFilledThroughTheirSetters)
{
    IViewFixture::IView &v = fx.NewIView(QStringLiteral("Picks"));
    TSQL &items = v.AddSql(QStringLiteral("Query1"), QStringLiteral("SELECT CODE, AMOUNT FROM ITEM ORDER BY CODE"));
    TSQL &tree = v.AddSql(QStringLiteral("Tree"), QStringLiteral("SELECT CODE FROM ITEM"));
    tree.TreeQuery = QStringLiteral("True");      // stored, although the text lacks the tree fields
    // The first column gives the keys and the second the shown texts. Ordered by ITEMID, the keys
    // 1 and 2 belong to B and A.
    TSQL &codes = v.AddSql(QStringLiteral("Codes"), QStringLiteral("SELECT ITEMID, CODE FROM ITEM ORDER BY ITEMID"),
                           Kind::Parameter);
    // Two parameters below use this SQL, so its failure could be reported twice and must be
    // reported once.
    TSQL &broken = v.AddSql(QStringLiteral("Broken"), QStringLiteral("SELECT NOSUCH, CODE FROM ITEM"), Kind::Parameter);
    v.AddColumn(QStringLiteral("code"), QStringLiteral("Character"), &items);
    v.AddColumn(QStringLiteral("Amount"), QStringLiteral("Numeric"), &items).Decimals = 2;
    // Written straight into the definition, so no setter runs here. The setters run when the
    // stored rows are loaded.
    v.AddParameter(QStringLiteral("Party"), QStringLiteral("Character")).ParamSQL = &codes;
    TPrmField &many = v.AddParameter(QStringLiteral("Many"), QStringLiteral("Character"));
    many.ParamSQL = &codes;
    many.Multiselect = QStringLiteral("True");
    v.AddParameter(QStringLiteral("Since"), QStringLiteral("Date/Time")).ParamValue = QStringLiteral("02/01/2026");
    TPrmField &listed = v.AddParameter(QStringLiteral("Listed"), QStringLiteral("Character"));
    listed.SourceField = QStringLiteral("CODE");
    listed.SourceTable = QStringLiteral("item");
    v.AddParameter(QStringLiteral("Plain"), QStringLiteral("Character"));
    v.AddParameter(QStringLiteral("Def"), QStringLiteral("Numeric")).Expression = QStringLiteral("2+3");
    v.AddParameter(QStringLiteral("Bad1"), QStringLiteral("Character")).ParamSQL = &broken;
    v.AddParameter(QStringLiteral("Bad2"), QStringLiteral("Character")).ParamSQL = &broken;
    TReportBlock &block = v.AddBlock(QStringLiteral("code"), QStringLiteral("Code"), QStringLiteral("Total"));
    block.PrintBalance = QStringLiteral("True");
    block.AddBalance(QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("Amount"));
    block.AddBalance(QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("code"));
    fx.Save(v);
    // Decimals stored on a character parameter.
    fx.Exec(QStringLiteral("UPDATE QUERYPARAMS SET Decimals = 2 WHERE ParamName = 'Plain'"));

    Recorder r;
    // Set before the load, because the factory hands it to each parameter as it is made. The check
    // for the PartyID variable further down depends on it.
    r.Evaluator = &engine.Evaluator();
    // One answer for one dialog: the tree flag is refused with a message, while the broken
    // parameter SQL is collected in LoadErrors and opens none.
    dialogs.answer(mrOk);
    Load(r, QStringLiteral("Picks"));
    EXPECT_EQ(dialogs.texts(), QStringList{"SQL must contain all the following fields- \r"
                                           "MLEVEL,MTREEID,MCATEGORY,MNSIBBLESTR,MNOOFCHILD,MSTATUS"});

    // SQLs: the name label and the inner query follow the name and the text; the tree flag is checked.
    const std::vector<TSQL *> sqls = r.All<TSQL>(ReportKind::SQL);
    // The positions used below follow the order of AddSql: Query1, Tree, Codes, Broken.
    ASSERT_EQ(sqls.size(), 4u);
    EXPECT_EQ(r.Labels.value(sqls[0]), QStringLiteral("query1"));
    EXPECT_EQ(sqls[0]->Query().SQL(), QStringLiteral("SELECT CODE, AMOUNT FROM ITEM ORDER BY CODE"));
    // The stored flag was True, but the setter checks the text for the tree fields and turns it
    // off again.
    EXPECT_EQ(sqls[1]->TreeQuery, QStringLiteral("False"));
    EXPECT_EQ(r.Column(QStringLiteral("Amount"))->LoadedDecimals, 2);

    const auto param = [&](const char *name) {
        TPrmField *p = r.Parameter(QString::fromLatin1(name));
        // EXPECT is used because ASSERT needs a function that returns nothing, and this lambda
        // returns the pointer.
        EXPECT_NE(p, nullptr) << name;
        return p;
    };
    // A parameter SQL fills the pick list and becomes the parameter's; the ID variable is registered.
    TPrmField *party = param("Party");
    EXPECT_EQ(party->ParamSQL, sqls[2]);
    EXPECT_EQ(party->ParamSQLPointer, &sqls[2]->Query());
    EXPECT_TRUE(party->DropDownList);
    EXPECT_EQ(party->ComboItems, (QStringList{"B", "A"}));
    EXPECT_EQ(party->KeyValues, (QStringList{"1", "2"}));
    // An index of 0 or more means the variable is registered; the multiple selection below expects
    // a negative one.
    EXPECT_GE(engine.Evaluator().VariableIndex(u"PartyID"), 0);
    TPrmField *multi = param("Many");
    EXPECT_EQ(multi->Shown, TPrmField::Editor::CheckList);
    EXPECT_EQ(multi->CheckItems, (QStringList{"B", "A"}));
    EXPECT_TRUE(multi->CheckListEnabled);
    EXPECT_LT(engine.Evaluator().VariableIndex(u"ManyID"), 0) << "no ID variable for a multiple selection";
    // The date picker takes the stored date.
    TPrmField *since = param("Since");
    EXPECT_EQ(since->Shown, TPrmField::Editor::Date);
    // Stored dates are read day first, so 02/01/2026 is the second of January.
    EXPECT_EQ(since->Date, QDate(2026, 1, 2));
    // A source table lists its rows.
    TPrmField *fromTable = param("Listed");
    // The primary key ITEMID is put in front of the named field to serve as the key column.
    EXPECT_EQ(fromTable->ListSQL, QStringLiteral("SELECT \"ITEMID\",\"CODE\" FROM \"ITEM\""));
    EXPECT_EQ(fromTable->ComboItems, (QStringList{"B", "A"}));
    EXPECT_EQ(param("Plain")->Decimals, 0) << "a character parameter keeps no decimals";
    EXPECT_EQ(param("Def")->ParamValue, QStringLiteral("5")) << "the default expression evaluated";
    // A parameter SQL that does not open is reported once while loading; both parameters keep it.
    EXPECT_EQ(r.LoadErrors, QStringList{"Invalid ParamSQL: SELECT NOSUCH, CODE FROM ITEM"});
    EXPECT_FALSE(r.RunAfterLoading);
    // Bad2 is the second user of the failed SQL. It must hold the query as well, although its
    // failure added no second entry to the list.
    EXPECT_EQ(param("Bad2")->ParamSQLPointer, &sqls[3]->Query());

    // The block's total number is its last balance row's.
    TReportBlock *loaded = r.All<TReportBlock>(ReportKind::Block).front();
    EXPECT_EQ(loaded->BalanceColumns, (QStringList{"Amount", "code"}));
    // Compared with the stored number of the row for code, the last one added, so the test does
    // not depend on how the writer hands out the numbers.
    EXPECT_EQ(QString::number(loaded->TotalNo),
              fx.Rows(QStringLiteral("SELECT TOTALNO FROM QUERYBALANCEDEF WHERE COLUMNNAME = 'code'")).value(0));
}

// One table of stored texts against component fields: each column's own flag rule.
TEST_F(RKorvexQueryTest, StoredTextsReadByEachColumnsRule)
{
    Sales();
    const qint64 id = Id(QStringLiteral("Sales"));
    struct Case
    {
        const char *update;     // SQL with :v and :q
        const char *value;
        // Reads the field from the recorder of the current case, so one loop can check report and
        // column fields alike.
        std::function<QString(const Recorder &)> field;
        const char *expected;
    };
    // Turns a pointer to a text member into a reader for that member, which keeps each case to one
    // line. The lambda below does the same for the Amount column.
    const auto header = [](QString TReport::*f) { return [f](const Recorder &r) { return r.Header()->*f; }; };
    const auto amount = [](QString TReportCol::*f) {
        return [f](const Recorder &r) { return r.Column(QStringLiteral("Amount"))->*f; };
    };
    // The column name is put in for %1, since a column cannot be bound as a parameter; the value
    // goes in through :v.
    const char *master = "UPDATE QUERYMASTER SET %1 = :v WHERE QueryMasterid = :q";
    const char *cols = "UPDATE QUERYCOLS SET %1 = :v WHERE QueryMasterid = :q AND ColumnName = 'Amount'";
    // Flags are not all read alike. ShowWithRecord and ZeroOff accept a single T in either or
    // upper case as listed and take the whole word "True" as False, while ComputePost accepts "
    // Tr" as True. Unknown codes fall to a default: the type x becomes Character and the alignment
    // x becomes Center.
    const std::vector<std::pair<QString, Case>> cases = {
        {"ShowWithRecord", {master, "t", header(&TReport::ShowWithRecord), "True"}},
        {"ShowWithRecord", {master, "True", header(&TReport::ShowWithRecord), "False"}},
        {"SHOWDIALOG", {master, " t ", header(&TReport::ShowDialog), "True"}},
        {"FONTBOLD", {master, " T", header(&TReport::FontBold), "True"}},
        {"factor", {master, " ", header(&TReport::Factor), "1"}},
        {"factor", {master, "1000", header(&TReport::Factor), "1000"}},
        {"DataType", {cols, "n", amount(&TReportCol::DataType), "Numeric"}},
        {"DataType", {cols, "D", amount(&TReportCol::DataType), "Date/Time"}},
        {"DataType", {cols, "x", amount(&TReportCol::DataType), "Character"}},
        {"ALIGNMENT", {cols, "l", amount(&TReportCol::Alignment), "Left"}},
        {"ALIGNMENT", {cols, "R", amount(&TReportCol::Alignment), "Right"}},
        {"ALIGNMENT", {cols, "x", amount(&TReportCol::Alignment), "Center"}},
        {"FontColor", {cols, "", amount(&TReportCol::FontColor), "clNavy"}},
        {"ZeroOff", {cols, "T", amount(&TReportCol::ZeroOff), "True"}},
        {"ZeroOff", {cols, "True", amount(&TReportCol::ZeroOff), "False"}},
        {"ComputePost", {cols, " Tr", amount(&TReportCol::ComputePost), "True"}},
    };
    for (const auto &[column, c] : cases) {
        SCOPED_TRACE(column.toStdString() + " = '" + c.value + "'");
        // The updates are not undone, so later cases load a definition that still carries the
        // earlier values. A new case should not rely on another column being in its first state.
        fx.Exec(QString::fromLatin1(c.update).arg(column), {{"v", c.value}, {"q", id}});
        // A fresh recorder for each case, because a load adds to the lists it is given and Column
        // returns the first match.
        Recorder r;
        Load(r, QStringLiteral("Sales"));
        EXPECT_EQ(c.field(r), QString::fromLatin1(c.expected));
    }

    // A group field naming no column gives no group column, whatever its id says.
    const QString amountId = fx.Rows(QStringLiteral("SELECT QueryColsid FROM QUERYCOLS WHERE ColumnName = 'Amount'"))
                                 .value(0);
    fx.Exec(QStringLiteral("UPDATE QUERYMASTER SET GroupField = :f, GroupFieldId = :g WHERE QueryMasterid = :q"),
            {{"f", "Amount"}, {"g", amountId}, {"q", id}});
    Recorder grouped;
    Load(grouped, QStringLiteral("Sales"));
    EXPECT_EQ(grouped.Header()->GroupColumn, grouped.Column(QStringLiteral("Amount")));
    // Only the name is changed. The stored id still points to Amount, so a null group column
    // proves that the name decides.
    fx.Exec(QStringLiteral("UPDATE QUERYMASTER SET GroupField = 'nosuch' WHERE QueryMasterid = :q"), {{"q", id}});
    Recorder ungrouped;
    Load(ungrouped, QStringLiteral("Sales"));
    EXPECT_EQ(ungrouped.Header()->GroupColumn, nullptr);
}

// A null from the factory must stop the load with a message naming the component, and what was
// made before it is not taken back.
TEST_F(RKorvexQueryTest, AComponentTheFactoryDoesNotMakeEndsTheLoad)
{
    Sales();
    Recorder r;
    r.Refuse = QStringLiteral("reportblock");
    try {
        Load(r, QStringLiteral("Sales"));
        FAIL() << "the load went on";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Error While Creating \"Report Block\" Component "));
    }
    EXPECT_EQ(r.All<TReportCol>(ReportKind::Column).size(), 3u) << "the components made before stay";
    // The kinds are made in the order columns, parameters, blocks, buttons. Refusing the block
    // therefore leaves all three columns and parameters and no button.
    EXPECT_EQ(r.All<TPrmField>(ReportKind::Parameter).size(), 3u);
    EXPECT_TRUE(r.All<TReportButton>(ReportKind::Button).empty());

    Recorder noColumn;
    noColumn.Refuse = QStringLiteral("reportcol");
    try {
        Load(noColumn, QStringLiteral("Sales"));
        FAIL() << "the load went on";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Error While Creating \"LABEL\" Component "));
    }

    // Without a database name the engine must refuse before it reads anything, even for an IView
    // that exists.
    engine.DatabaseName.clear();
    try {
        engine.SetQueryName(QStringLiteral("Sales"));
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("DM or databasename not set"));
    }
}

// One table of (parameter type, stored value, control value) against the value the binding hook binds and the
// value of the attempt that opens.
TEST_F(RKorvexQueryTest, TheTestRunBindsStoredTestAndControlValues)
{
    // The hook value is what the engine binds first, from the stored text; the opened value is
    // what the query holds once it is open. For "N value" these are 12.5 and then 0, because the
    // opening attempt takes its value from the empty control. With engineOpen the first binding of
    // 5 stays.
    struct Case
    {
        const char *name;
        const char *type;      // the parameter's data type; decimals make a stored "F"
        int decimals;
        const char *stored;
        // The text in the control on the designer window. An empty one gives 0, today or an empty
        // text depending on the type, while "7" becomes a whole number and "7.5" a fraction.
        const char *control;
        bool engineOpen;
        QVariant hook;
        QVariant opened;
    };
    const std::vector<Case> cases = {
        {"N empty", "Numeric", 0, "", "", false, 0.0, qint64(0)},
        {"N value", "Numeric", 0, "12.5", "", false, 12.5, qint64(0)},
        {"D empty", "Date/Time", 0, "", "", false, QDate(1978, 4, 8), Clock::today()},
        {"D value", "Date/Time", 0, "02/01/2026", "", false, QDate(2026, 1, 2), Clock::today()},
        {"C value", "Character", 0, "abc", "", false, QStringLiteral("abc"), QString()},
        {"F control", "Numeric", 2, "", "7", false, 0.0, qint64(7)},
        {"F control with a fraction", "Numeric", 2, "", "7.5", false, 0.0, 7.5},
        {"engine open", "Numeric", 0, "5", "", true, 5.0, 5.0},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QStringLiteral("Bind%1").arg(++n);
        IViewFixture::IView &v = fx.NewIView(name);
        // The condition holds for whatever value :p has, so the same rows come back in each case
        // and only the binding differs.
        TSQL &items = v.AddSql(QStringLiteral("Items"),
                               QStringLiteral("SELECT CODE, AMOUNT FROM ITEM WHERE :p IS NULL OR 1 = 1 ORDER BY CODE"));
        v.AddColumn(QStringLiteral("code"), QStringLiteral("Character"), &items);
        TPrmField &p = v.AddParameter(QStringLiteral("p"), QString::fromLatin1(c.type));
        p.Decimals = c.decimals;
        p.ParamValue = QString::fromLatin1(c.stored);
        fx.Save(v);

        Recorder r;
        auto control = std::make_unique<TPrmField>();
        control->Name = QStringLiteral("p");
        control->DataType = QString::fromLatin1(c.type);
        control->ParamValue = QString::fromLatin1(c.control);
        // The control is put in by hand and the loading of components is switched off, so its
        // value is the one given in the case and not the stored text.
        r.Components << control.get();
        r.Owned.push_back(std::move(control));
        Attach(r);
        engine.LoadComponents = false;
        engine.UseEngineOpen = c.engineOpen;
        engine.SetQueryName(name);
        ResultGrid grid;
        engine.SetGrid(&grid);
        QVariant hook;
        // This callback runs after the parameters are bound and before the query opens, the one
        // moment at which the first binding can still be seen.
        engine.OnParametersAccepted = [&] { hook = engine.ResultSets().front()->ParamByName("p").Value(); };
        EXPECT_TRUE(engine.RunQuery());
        EXPECT_EQ(hook, c.hook);
        TQuery &q = *engine.ResultSets().front();
        EXPECT_EQ(q.ParamByName(QStringLiteral("p")).Value(), c.opened);
        EXPECT_TRUE(q.Active());
        // Cells are addressed column first. FixedRows is the number of heading rows and so also
        // the index of the first data row.
        EXPECT_EQ(grid.Cell(1, grid.FixedRows()), QStringLiteral("A"));
        // The grid is local to this pass of the loop, so the engine has to let go of it before it
        // is destroyed.
        engine.SetGrid(nullptr);
    }
}

TEST_F(RKorvexQueryTest, BracedPartsTakeControlValuesOrTheEvaluatorsResult)
{
    IViewFixture::IView &v = fx.NewIView(QStringLiteral("Braces"));
    // Three kinds of braced part: {code} names a control, {5 * 2} is worked out by the evaluator,
    // and {(1+2))} has one bracket too many and cannot be worked out.
    TSQL &items = v.AddSql(QStringLiteral("Items"),
                           QStringLiteral("SELECT CODE, AMOUNT FROM ITEM WHERE CODE = {code} OR AMOUNT = {5 * 2} "
                                          "OR CODE = {(1+2))} ORDER BY CODE"));
    v.AddColumn(QStringLiteral("code"), QStringLiteral("Character"), &items);
    v.AddColumn(QStringLiteral("amount"), QStringLiteral("Numeric"), &items);
    v.AddParameter(QStringLiteral("code"), QStringLiteral("Character"));
    fx.Save(v);

    Recorder r;
    auto control = std::make_unique<TPrmField>();
    // Capitals and a trailing blank must not keep the control from being matched with {code}.
    control->Name = QStringLiteral("CODE ");
    control->ParamValue = QStringLiteral("B");
    r.Components << control.get();
    r.Owned.push_back(std::move(control));
    Attach(r);
    engine.SetQueryName(QStringLiteral("Braces"));
    ResultGrid grid;
    engine.SetGrid(&grid);
    // An earlier result of the evaluator is not what a failing braced part gives.
    ASSERT_TRUE(engine.Evaluator().Evaluate(QStringLiteral("'B'")));
    engine.RunQuery();
    TQuery &q = *engine.ResultSets().front();
    // Each braced part has been replaced by a parameter, so the values are bound and not pasted
    // into the text.
    EXPECT_FALSE(q.SQL().contains(u'{'));
    QStringList values;
    for (const QString &name : q.ParamNames())
        values << q.ParamByName(name).Value().toString();
    // In the order of the text: the control's B, the result 10, and an empty value for the part
    // that failed. A stale evaluator result would show up as a second B.
    EXPECT_EQ(values, (QStringList{"B", "10", ""})) << q.SQL().toStdString();
    // Item A matches through its amount of 10 and item B through its code, so both rows come back.
    EXPECT_EQ(grid.Cell(1, grid.FixedRows()), QStringLiteral("A"));
    EXPECT_EQ(grid.Cell(1, grid.FixedRows() + 1), QStringLiteral("B"));

    // Without its control the braced name cannot be resolved.
    r.Components.clear();
    // The second run starts again from the stored text with its braces, so {code} is looked up
    // anew. The control still exists in Owned, but the engine searches the list that was just
    // emptied.
    try {
        engine.RunQuery();
        FAIL();
    } catch (const Exception &e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Unable to find "))) << e.Message().toStdString();
    }
    engine.SetGrid(nullptr);
}

// PrepareUtilSQL fills in the parameters and braced parts of a statement; the test does not
// execute it, so the results are read from the query's parameters.
TEST_F(RKorvexQueryTest, UtilitySQLsTakeTheEvaluatorsValues)
{
    IViewFixture::IView &v = fx.NewIView(QStringLiteral("Util"));
    TSQL &items = v.AddSql(QStringLiteral("Items"), QStringLiteral("SELECT CODE FROM ITEM"));
    v.AddColumn(QStringLiteral("code"), QStringLiteral("Character"), &items);
    fx.Save(v);
    engine.SetQueryName(QStringLiteral("Util"));

    // Registered as a number without a value, which has to bind as 0 and not as an empty text.
    engine.Evaluator().RegisterVariable(QStringLiteral("amt"), u'n', QString());
    engine.Evaluator().RegisterVariable(QStringLiteral("day"), u'd', QStringLiteral("05/03/2026"));
    TQuery &q = *engine.GetWorkQuery(QStringLiteral("GenQry"));
    q.SetDatabaseName(IViewFixture::DatabaseName);
    // The four parts cover the sources of a value: amt and day are registered variables, {2 + 3}
    // is an expression, and nothing is known to nobody and so gets an empty text.
    q.SetSQL(QStringLiteral("UPDATE ITEM SET AMOUNT = :amt WHERE AMOUNT <> {2 + 3} AND :day IS NOT NULL AND :nothing = ''"));
    engine.PrepareUtilSQL(q);
    EXPECT_EQ(q.ParamByName(QStringLiteral("amt")).Value(), 0.0) << "no QUERYPARAMS row, an empty number";
    // Day first again: 05/03/2026 is the fifth of March.
    EXPECT_EQ(q.ParamByName(QStringLiteral("day")).Value(), QDate(2026, 3, 5));
    EXPECT_EQ(q.ParamByName(QStringLiteral("nothing")).Value(), QString());
    QStringList values;
    for (const QString &name : q.ParamNames())
        values << q.ParamByName(name).Value().toString();
    // The test does not rely on the name the braced part was given, so it looks for the result 5
    // among all the values.
    EXPECT_TRUE(values.contains(QStringLiteral("5"))) << values.join(u'|').toStdString();

    // A brace that is opened and not closed is refused, and the message carries the whole
    // statement.
    q.SetSQL(QStringLiteral("UPDATE ITEM SET AMOUNT = {amt"));
    try {
        engine.PrepareUtilSQL(q);
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Invalid sql UPDATE ITEM SET AMOUNT = {amt"));
    }
}

TEST_F(RKorvexQueryTest, ATestRunChangesNothingAndTheGridKeepsTheRowsRead)
{
    IViewFixture::IView &v = fx.NewIView(QStringLiteral("Wipe"));
    TSQL &items = v.AddSql(QStringLiteral("Items"), QStringLiteral("SELECT CODE, AMOUNT FROM ITEM ORDER BY CODE"));
    // A utility SQL is run as part of the test run, so this one really deletes the rows until the
    // transaction is rolled back.
    v.AddSql(QStringLiteral("Wipe"), QStringLiteral("delete from ITEM"), Kind::Utility);
    v.AddColumn(QStringLiteral("code"), QStringLiteral("Character"), &items);
    v.AddColumn(QStringLiteral("amount"), QStringLiteral("Numeric"), &items);
    fx.Save(v);
    engine.SetQueryName(QStringLiteral("Wipe"));
    ResultGrid grid;
    engine.SetGrid(&grid);
    QStringList during;
    // Looks at the table in the middle of the run, after the utility SQL and before the rollback.
    // Without this look an unchanged table at the end could also mean that the delete did not run.
    engine.OnRowsCounted = [&](int) { during = fx.Rows(QStringLiteral("SELECT COUNT(*) FROM ITEM")); };
    engine.RunQuery();
    EXPECT_EQ(during, QStringList{"0"}) << "the utility SQL ran";
    EXPECT_EQ(fx.Rows(QStringLiteral("SELECT COUNT(*) FROM ITEM")), QStringList{"2"});
    // Both items are in the grid although the table was empty during the run, and they stay there
    // after the rollback.
    EXPECT_EQ(grid.Cell(1, grid.FixedRows()), QStringLiteral("A"));
    EXPECT_EQ(grid.Cell(1, grid.FixedRows() + 1), QStringLiteral("B"));
    engine.SetGrid(nullptr);
}

TEST_F(RKorvexQueryTest, ResultSQLsThatOpenInNeitherAttemptStopTheOpening)
{
    IViewFixture::IView &v = fx.NewIView(QStringLiteral("Broken"));
    // This SQL comes first, so its failure has to keep the valid one after it from being opened.
    TSQL &bad = v.AddSql(QStringLiteral("Bad"), QStringLiteral("SELECT NOSUCH FROM ITEM"));
    TSQL &good = v.AddSql(QStringLiteral("Good"), QStringLiteral("SELECT CODE FROM ITEM"));
    good.RelationField = QStringLiteral("CODE");
    bad.RelationField = QStringLiteral("CODE");
    v.AddColumn(QStringLiteral("code"), QStringLiteral("Character"), &good);
    fx.Save(v);
    engine.SetQueryName(QStringLiteral("Broken"));
    QStringList warnings;
    QStringList statuses;
    // Both callbacks write to lists of this test, which the checks after the failed run read.
    engine.OnWarning = [&](const QString &text) { warnings << text; };
    engine.OnStatus = [&](const QString &text) { statuses << text; };
    ResultGrid grid;
    engine.SetGrid(&grid);
    try {
        engine.RunQuery();
        FAIL() << "the run went on";
    } catch (const Exception &e) {
        // The user has already been told through OnWarning, so the exception ends the run with an
        // empty message and does not report the same thing twice.
        EXPECT_EQ(e.Message(), QString()) << "a silent end after the warning";
    }
    // The SQL is named by its stored id with a Q in front. One entry is expected although the SQL
    // was tried twice.
    EXPECT_EQ(warnings, QStringList{QStringLiteral("Error while Opening SQL -Q") + QString::number(bad.QuerySQLId)});
    ASSERT_EQ(engine.ResultSets().size(), 2);
    EXPECT_FALSE(engine.ResultSets()[1]->Active()) << "the later SQL is not opened";
    // value() gives an empty text when there is no status at all, so the check would fail rather
    // than read outside the list.
    EXPECT_EQ(statuses.value(statuses.size() - 1), QStringLiteral("Opening all SQLs.....")) << "the status keeps its text";
    engine.SetGrid(nullptr);

    // A braced part without its end; a run query that is missing.
    IViewFixture::IView &w = fx.NewIView(QStringLiteral("Open Brace"));
    TSQL &open = w.AddSql(QStringLiteral("Items"), QStringLiteral("SELECT CODE FROM ITEM WHERE CODE = {code"));
    w.AddColumn(QStringLiteral("code"), QStringLiteral("Character"), &open);
    fx.Save(w);
    engine.SetQueryName(QStringLiteral("Open Brace"));
    try {
        // Binding without a run before it finds no query for the SQL, and the message gives the id
        // of the one it looked for.
        engine.BindParameters();
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Query Not Found : ") + QString::number(open.QuerySQLId));
    }
    engine.SetGrid(&grid);
    try {
        // The run does make the query and so gets as far as the text, where the open brace is
        // refused.
        engine.RunQuery();
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Invalid sql SELECT CODE FROM ITEM WHERE CODE = {code"));
    }
    engine.SetGrid(nullptr);
}

// The runtime's engine fills one grid and the designer's engine another from the same stored
// IView, and the two must agree cell by cell.
TEST_F(RKorvexQueryTest, TheDesignGridShowsWhatTheRuntimesEngineFills)
{
    IViewFixture::IView &v = fx.NewIView(QStringLiteral("Shown"));
    v.Report.GrandTotal = QStringLiteral("True");
    TSQL &items = v.AddSql(QStringLiteral("Items"), QStringLiteral("SELECT CODE, AMOUNT FROM ITEM ORDER BY CODE"));
    TReportCol &code = v.AddColumn(QStringLiteral("code"), QStringLiteral("Character"), &items);
    // The tilde splits the heading over two lines, which gives the grid its two heading rows.
    code.ColumnHeading = QStringLiteral("Item~Code");
    TReportCol &amount = v.AddColumn(QStringLiteral("amount"), QStringLiteral("Numeric"), &items);
    amount.Decimals = 2;
    // Together with the report's grand total this makes the comparison cover totals as well as
    // plain rows.
    amount.DisplayTotal = QStringLiteral("True");
    fx.Save(v);

    TKorvexQuery runtime;
    runtime.DatabaseName = IViewFixture::DatabaseName;
    ResultGrid expected;
    runtime.SetGrid(&expected);
    runtime.SetQueryName(QStringLiteral("Shown"));
    runtime.RunQuery();

    // The view is built on the engine before the run, and no grid is set by hand here as in the
    // other tests.
    TReportGrid view(engine);
    engine.SetQueryName(QStringLiteral("Shown"));
    engine.RunQuery();
    // Called after the run, so that the model takes up the rows the engine has just put into the
    // grid.
    view.Reload();
    const ResultGrid &shown = view.Grid();
    // The sizes are asserted first, because the loops below use the size of one grid to index
    // both.
    ASSERT_EQ(shown.RowCount(), expected.RowCount());
    ASSERT_EQ(shown.ColCount(), expected.ColCount());
    EXPECT_EQ(shown.FixedRows(), 2);
    for (int r = 0; r < shown.RowCount(); ++r)
        for (int c = 0; c < shown.ColCount(); ++c)
            EXPECT_EQ(shown.Cell(c, r), expected.Cell(c, r)) << "cell " << c << "," << r;
    // In the model the two heading rows become one header text joined by a line break, which is
    // why they are missing from its row count below.
    EXPECT_EQ(view.Model().headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Item\nCode"));
    EXPECT_EQ(view.Model().rowCount(), shown.RowCount() - 2);
}

} // namespace
