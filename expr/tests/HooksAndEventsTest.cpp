// The evaluator's connections to its owner: host hooks, the predefined variables of a connected and signed-in
// company, event labels, firing an event's block and the status-variable convention.
#include "expr/tests/EvalTestSupport.h"

#include "expr/EvalEvents.h"
#include "expr/UKorvexEVAL.h"
#include "foundation/UPDM.h"
#include "foundation/UPassWord.h"
#include "platform/TQuery.h"
#include "testing/TestInstallation.h"

#include <memory>

namespace {

// These script functions pass their work to a hook of the host. UnassignedHooksAnswerEmpty walks
// the list, so a new hook function needs its name here to be covered there.
const char *const HookFunctions[] = {"sqlget",     "findrecord", "firesql",    "dpimport",   "dpexport",
                                     "fixtree",    "postmdmap",  "repost",     "regenerate", "postgenmap",
                                     "gettransid", "getdelimitedstr", "csvimport"};

TEST_F(EvalTest, UnassignedHooksAnswerEmpty)
{
    // A fresh evaluator is used because it has no hooks assigned.
    TEVAL ev;
    for (const char *name : HookFunctions) {
        // Every function gets four arguments although most hooks take fewer, so surplus arguments
        // must not fail the call either.
        ASSERT_TRUE(ev.Evaluate(QString::fromLatin1(name) + QStringLiteral("({a},{b},{c},{d})"))) << name;
        EXPECT_EQ(ev.Result.toString(), QString()) << name;
    }
}

// Each hook writes down what it received, and the table then checks the result of the expression
// and the arguments separately.
TEST_F(EvalTest, HooksGetTheirArgumentsAndAnswer)
{
    TEVAL ev;
    QStringList calls;
    // The entry reads hook:first,second in the order the hook got its arguments. Both lambdas and
    // hooks hold calls by reference, so it is declared before them.
    const auto record = [&](const QString &hook, const QStringList &args) {
        calls.append(hook + u':' + args.join(u','));
    };
    // A hook that answers writes into value. Those without such a parameter, like OnFireSql below,
    // leave the function's result empty.
    ev.OnSqlGet = [&](const QString &a1, const QString &a2, QString &value) {
        record("sqlget", {a1, a2});
        value = QStringLiteral("42");
    };
    ev.OnFindRecord = [&](const QString &a1, const QString &a2, const QString &a3, QString &value) {
        record("findrecord", {a1, a2, a3});
        value = QStringLiteral("T");
    };
    ev.OnFireSql = [&](const QString &a1, const QString &a2) { record("firesql", {a1, a2}); };
    ev.OnDpImport = [&](const QString &a1) { record("dpimport", {a1}); };
    // The parameters are logged as they arrive, so the row for dpexport shows the swap: a script
    // passing 1,2,3,4 reaches the hook as 1,2,4,3. A host has to read its third parameter as the
    // script's fourth argument.
    ev.OnDpExport = [&](const QString &a1, const QString &a2, const QString &a3, const QString &a4) {
        record("dpexport", {a1, a2, a3, a4});
    };
    ev.OnFixTree = [&](const QString &a1) { record("fixtree", {a1}); };
    ev.OnPostMdMap = [&](const QString &a1) { record("postmdmap", {a1}); };
    ev.OnRepost = [&](const QString &a1, const QString &a2) { record("repost", {a1, a2}); };
    ev.OnRegenerate = [&](const QString &a1) { record("regenerate", {a1}); };
    ev.OnPostGenMap = [&](const QString &a1, const QString &a2, const QString &a3) {
        record("postgenmap", {a1, a2, a3});
    };
    ev.OnGetTransId = [&](const QString &a1, QString &value) {
        record("gettransid", {a1});
        value = QStringLiteral("77");
    };
    ev.OnGetDelimitedStr = [&](const QString &a1, const QString &a2, const QString &a3, QString &value) {
        record("getdelimitedstr", {a1, a2, a3});
        value = QStringLiteral("a,b");
    };
    ev.OnCsvImport = [&](const QString &a1) { record("csvimport", {a1}); };

    // The row sqlget({q},{amt})+1 shows that the text 42 from the hook works as a number in the
    // rest of the expression and gives 43.
    const struct { const char *expression; const char *value; const char *call; const char *why; } cases[] = {
        {"sqlget({q},{amt})+1", "43", "sqlget:q,amt", "the hook's value is the result"},
        {"findrecord({q},{id},5)", "T", "findrecord:q,id,5", ""},
        {"firesql({q},{select 1})", "", "firesql:q,select 1", "always empty"},
        {"dpimport({f.dp})", "", "dpimport:f.dp", ""},
        {"dpexport(1,2,3,4)", "", "dpexport:1,2,4,3", "the fourth argument before the third"},
        {"fixtree({t})", "", "fixtree:t", ""},
        {"postmdmap({t})", "", "postmdmap:t", ""},
        {"repost({t},{x})", "", "repost:t,x", ""},
        {"regenerate({t})", "", "regenerate:t", ""},
        {"postgenmap(1,2,3)", "", "postgenmap:1,2,3", ""},
        {"gettransid({Sales Bill})", "77", "gettransid:Sales Bill", ""},
        {"getdelimitedstr({q},{f},{;})", "a,b", "getdelimitedstr:q,f,;", ""},
        {"csvimport({f.csv})", "", "csvimport:f.csv", ""},
    };
    for (const auto &c : cases) {
        // Emptied before each row, so that comparing the whole list also proves that the hook ran
        // exactly once.
        calls.clear();
        ASSERT_TRUE(ev.Evaluate(QString::fromLatin1(c.expression))) << c.expression << ev.LastError.toStdString();
        EXPECT_EQ(ev.Result.toString(), QString::fromLatin1(c.value)) << c.expression << ": " << c.why;
        EXPECT_EQ(calls, QStringList{QString::fromLatin1(c.call)}) << c.expression << ": " << c.why;
    }
}

TEST_F(EvalTest, HooksMayEvaluateOnTheSameEvaluatorAndTheirErrorsFailTheEvaluation)
{
    TEVAL ev;
    ev.RegisterVariable(QStringLiteral("rate"), u'n', QStringLiteral("3"));
    // The hook calls Evaluate on the evaluator that is just now waiting for it. The operands,
    // position and result of the outer expression must survive that.
    ev.OnSqlGet = [&](const QString &, const QString &field, QString &value) {
        if (field == u"bad")
            throw Exception(QStringLiteral("Unable to Evaluate an expression : SQLGet"));
        // An inner failure is passed on as an exception; ignoring the returned false would hand
        // back an old Result as the answer.
        if (!ev.Evaluate(QStringLiteral("rate*") + field))
            throw Exception(ev.LastError);
        // The inner result has to be copied out now, as the outer evaluation puts its own result
        // into the same member when it ends.
        value = ev.Result.toString();
    };
    // The hook works out rate*2 = 6, and the outer expression adds rate, which is 3.
    ASSERT_TRUE(ev.Evaluate(QStringLiteral("sqlget({q},2)+rate")));
    EXPECT_EQ(ev.Result.toString(), QStringLiteral("9")) << "the inner evaluation leaves the outer one intact";

    // A marker is put into Result to see that a failed evaluation leaves the previous result in
    // place. Callers must therefore look at the returned flag, not at Result.
    ev.Result = QStringLiteral("before");
    EXPECT_FALSE(ev.Evaluate(QStringLiteral("sqlget({q},{bad})")));
    EXPECT_EQ(ev.LastError, QStringLiteral("Unable to Evaluate an expression : SQLGet"));
    EXPECT_EQ(ev.Result.toString(), QStringLiteral("before"));
}

// A company connected by the data module and a user signed in by the user check: every evaluator created then
// starts with their values, in the registration order.
TEST(PredefinedVariablesTest, TakeTheValuesOfTheConnectedCompanyAndSignedInUser)
{
    // Connecting and signing in change the current values that other tests share. Being declared
    // first, this object is destroyed last and puts them back after everything else here has
    // closed, also when an assertion ends the test early.
    struct Restore
    {
        CurrentValues values = Current();
        ~Restore() { SetCurrent(values); }
    } restore;
    ScriptedDialogs dialogs;
    dialogs.installAsService();
    TestInstallation inst;
    const QString file = inst.CreateCompany(QStringLiteral("PREDEF"));
    {
        // The preparing connection lives in this block only, so the company is released before the
        // data module opens it. The query is declared after the connection and is therefore
        // destroyed before it.
        auto setup = inst.Connect(QStringLiteral("Setup"), file);
        TQuery q(nullptr, QStringLiteral("Setup"));
        q.SetSQL(QStringLiteral("UPDATE CONTROL SET companyname = :n, millions = 'T', finyrst = :a, finyred = :b, "
                                "afinyrst = :c, afinyred = :d"));
        q.ParamByName("n").SetAsString(QStringLiteral("Acme Traders"));
        q.ParamByName("a").SetValue(QDate(2025, 4, 1));
        q.ParamByName("b").SetValue(QDate(2026, 3, 31));
        q.ParamByName("c").SetValue(QDate(2024, 4, 1));
        q.ParamByName("d").SetValue(QDate(2025, 3, 31));
        q.ExecSQL();
        // The users form a chain: Anna is below Clerks and Clerks below Sales. For Anna the parent
        // becomes the user category and the parent's parent the department.
        const struct { int id; const char *name; const char *password; int level; const char *parent; } users[] = {
            {10, "Sales", "x", 1, nullptr}, {20, "Clerks", "x", 2, "Sales"}, {30, "Anna", "pw", 3, "Clerks"}};
        for (const auto &u : users) {
            q.SetSQL(QStringLiteral("INSERT INTO KORVEXUSERS (KorvexUsersid, UserName, Enabled, UserPassword, "
                                    "NodeLevel, Position, ParentUserName) VALUES (:id, :n, 'T', :p, :l, 1, :parent)"));
            q.ParamByName("id").SetAsInteger(u.id);
            q.ParamByName("n").SetAsString(QString::fromLatin1(u.name));
            // The table stores a hash of the password, so signing in with pw below works only if
            // the user check verifies it against that hash.
            q.ParamByName("p").SetAsString(HashPassword(QString::fromLatin1(u.password), 1000));
            q.ParamByName("l").SetAsInteger(u.level);
            // An empty QVariant is written as NULL, which marks Sales as a top node without a
            // parent.
            q.ParamByName("parent").SetValue(u.parent ? QVariant(QString::fromLatin1(u.parent)) : QVariant());
            q.ExecSQL();
        }
    }
    // The order matters: the company is connected first, then the user is checked against its
    // database, and only then is an evaluator created, since it copies the current values when it
    // is built.
    auto pdm = std::make_unique<TPDM>();
    ASSERT_TRUE(pdm->Connect(QStringLiteral("PREDEF"), file));
    TUserIdentity user;
    ASSERT_TRUE(ValidateUser(user, pdm->DatabaseName, QStringLiteral("Anna"), QStringLiteral("pw")));

    TEVAL ev;
    // The position in this table is the position in the evaluator. Inserting a variable in the
    // middle would shift the ones after it and fail here, even if every name could still be found.
    const struct { const char *name; char type; QString value; } expected[] = {
        {"approvalno", 'n', "0"},
        {"approvalstatus", 'c', ""},
        {"companyname", 'c', "Acme Traders"},
        {"username", 'c', "Anna"},
        {"usercategory", 'c', "Clerks"},
        {"userdepartment", 'c', "Sales"},
        {"dbrep", 'c', "Db"},
        {"crrep", 'c', "Cr"},
        {"korvexpath", 'c', Current().KorvexPath},
        {"_maincurr", 'c', "Rupees"},
        {"_subcurr", 'c', "Paise"},
        {"_currdecimal", 'n', "2"},
        {"finyrst", 'd', "01/04/2025"},
        {"finyred", 'd', "31/03/2026"},
        {"afinyrst", 'd', "01/04/2024"},
        {"afinyred", 'd', "31/03/2025"},
        {"basecurrencyid", 'n', "1"},
        {"_millions", 'c', "T"},
    };
    // More variables may follow the 18 checked here. The assertion stops the test before the loop
    // would read past the end.
    ASSERT_GE(ev.VariableCount(), 18);
    for (int i = 0; i < 18; ++i) {
        const TEVAL::TVariable &var = ev.VariableAt(i);
        EXPECT_EQ(var.name, QString::fromLatin1(expected[i].name)) << i;
        EXPECT_EQ(var.type, QChar(expected[i].type)) << expected[i].name;
        EXPECT_EQ(var.value, expected[i].value) << expected[i].name;
    }
    // The table compares korvexpath with this same value, so two empty texts would match; this
    // check rules that out.
    EXPECT_FALSE(Current().KorvexPath.isEmpty());
    // From 01/04/2025 to 31/03/2026 is 364 days, one less than the days of the year, because the
    // first day is not counted.
    ASSERT_TRUE(ev.Evaluate(QStringLiteral("finyred-finyrst")));
    EXPECT_EQ(ev.Result.toString(), QStringLiteral("364")) << "the dates work as dates";

    // Later changes of the current values do not reach an evaluator that exists.
    Current().CompanyName = QStringLiteral("Other");
    // The variable is registered as companyname and is found in any case.
    EXPECT_EQ(ev.GetVariable(QStringLiteral("CompanyName")), QStringLiteral("Acme Traders"));
    // A temporary evaluator built after the change does see the new name, which shows that the
    // values are copied at construction.
    EXPECT_EQ(TEVAL().GetVariable(QStringLiteral("CompanyName")), QStringLiteral("Other"));
}

TEST(EventLabelTest, LabelsAreTrimmedAndInSmallLetters)
{
    // Trimming and small letters apply to the name the program asks for. Labels in a script are
    // not adjusted in this way, as the next test shows.
    EXPECT_EQ(EventLabel(QStringLiteral(" AfterSave ")), QStringLiteral("{aftersave}"));
    EXPECT_EQ(EventLabel(QStringLiteral("onclick"), QStringLiteral(" BtnPost ")), QStringLiteral("{onclick btnpost}"));
    // A blank argument counts as none and leaves no space before the closing brace.
    EXPECT_EQ(EventLabel(QStringLiteral("onclick"), QStringLiteral("  ")), QStringLiteral("{onclick}"));
}

TEST_F(EvalTest, FiringAnEventRunsOnlyTheBlockOfItsExactLabel)
{
    // The first three labels differ from the wanted one by a blank before the brace, a double
    // blank and capitals. Each sets x to another number, so the final value of x tells which block
    // ran.
    const QStringList script = {
        QStringLiteral("{onclick btnpost }"),
        QStringLiteral("x := 1"),
        QStringLiteral("{onclick  btnpost}"),
        QStringLiteral("x := 2"),
        QStringLiteral("{OnClick btnpost}"),
        QStringLiteral("x := 3"),
        QStringLiteral("{onclick btnpost}"),
        QStringLiteral("x := 4"),
        QStringLiteral("y := x*10"),
        QStringLiteral("{aftersave}"),
        QStringLiteral("x := 5"),
    };
    TEVAL ev;
    QStringList lines;
    const auto hook = [&](const QString &line) { lines.append(line); };
    ev.RegisterVariable(QStringLiteral("x"), u'n', QStringLiteral("0"));

    // OnClick and BtnPost become {onclick btnpost}. The block sets x to 4 and y to 40 and ends at
    // {aftersave}, so x does not become 5.
    EXPECT_TRUE(FireEvent(ev, script, QStringLiteral("OnClick"), QStringLiteral("BtnPost"), hook));
    EXPECT_EQ(ev.GetVariable(QStringLiteral("x")), QStringLiteral("4")) << "only the exact label, up to the next one";
    EXPECT_EQ(ev.GetVariable(QStringLiteral("y")), QStringLiteral("40"));
    // The trace of a block is framed by a line that saves the level and one that restores it.
    // Whoever reads the trace relies on the two coming in pairs.
    EXPECT_EQ(lines, (QStringList{"#savelevel#", "# 1#Executing {onclick btnpost}", "#resetlevel#"}));

    lines.clear();
    // FireEvent returns whether the label was found. False is no error: without a block there is
    // nothing to run, and the hook gets no line either.
    EXPECT_FALSE(FireEvent(ev, script, QStringLiteral("onexit"), QString(), hook));
    EXPECT_FALSE(FireEvent(ev, script, QStringLiteral("onclick"), QString(), hook)) << "no label without argument";
    EXPECT_EQ(ev.GetVariable(QStringLiteral("x")), QStringLiteral("4")) << "a missing label does nothing";
    EXPECT_TRUE(lines.isEmpty());

    Current().TraceOn = false;
    EXPECT_TRUE(FireEvent(ev, script, QStringLiteral("aftersave"), QString(), hook));
    EXPECT_EQ(ev.GetVariable(QStringLiteral("x")), QStringLiteral("5"));
    EXPECT_TRUE(lines.isEmpty()) << "no trace lines while tracing is off";
}

TEST_F(EvalTest, AnEventFiredFromALineLeavesTheRunningBlockOnItsOwnLines)
{
    // The two scripts differ in length and content. If the inner run left its script or line
    // position behind, the outer block would go on with the wrong line, and either b would be
    // missing or c would appear.
    const QStringList outer = {QStringLiteral("{aftersave}"), QStringLiteral("a := 1"), QStringLiteral("fixtree({x})"),
                               QStringLiteral("b := 2"), QStringLiteral("{onexit}"), QStringLiteral("c := 3")};
    const QStringList inner = {QStringLiteral("{onchange}"), QStringLiteral("d := 4"), QStringLiteral("e := 5"),
                               QStringLiteral("f := 6"), QStringLiteral("g := 7")};
    TEVAL ev;
    // The hook fires an event on the evaluator that is in the middle of the line fixtree({x}), so
    // two blocks are under way at once.
    ev.OnFixTree = [&](const QString &) { FireEvent(ev, inner, QStringLiteral("onchange")); };
    ASSERT_TRUE(FireEvent(ev, outer, QStringLiteral("aftersave")));
    // An index of 0 or more means the variable was registered, so this shows that every line of
    // both blocks ran.
    for (const char *name : {"a", "b", "d", "e", "f", "g"})
        EXPECT_GE(ev.VariableIndex(QString::fromLatin1(name)), 0) << name;
    EXPECT_EQ(ev.GetVariable(QStringLiteral("b")), QStringLiteral("2")) << "the outer block goes on after the inner one";
    EXPECT_EQ(ev.VariableIndex(u"c"), -1) << "and still ends at its next label";
}

TEST_F(EvalTest, StatusVariableDecidesAfterAnEvent)
{
    for (const char *event : {"aftersave", "afterdelete", "aftercancel", "aftermove"})
        EXPECT_TRUE(IsStatusEvent(QString::fromLatin1(event))) << event;
    EXPECT_FALSE(IsStatusEvent(QStringLiteral("onexit")));

    enum Outcome { GoesOn, Noted, Raised };
    // The status text decides: nothing or t goes on, a leading _ makes it a note, and anything
    // else raises an error. Thus true vetoes although it looks like consent, as only the single
    // letter t is accepted.
    const struct { const char *status; Outcome outcome; const char *text; const char *why; } cases[] = {
        {nullptr, GoesOn, "", "no status variable"},
        {"", GoesOn, "", "empty"},
        {"t", GoesOn, "", "t goes on"},
        {"T", GoesOn, "", "in any case"},
        {"_Stock is low", Noted, "Stock is low", "the note without its _"},
        {"Credit limit exceeded", Raised, "Credit limit exceeded", "any other text vetoes"},
        {"true", Raised, "true", "only t itself goes on"},
    };
    for (const auto &c : cases) {
        for (const bool show : {true, false}) {
            TEVAL ev;
            ScriptedDialogs shown;
            shown.installAsService();
            // A null status leaves the variable unregistered, which is a different case from a
            // variable that is registered and empty. Both let the action go on.
            if (c.status)
                ev.RegisterVariable(QStringLiteral("aftermovestatus"), u'c', QString::fromLatin1(c.status));
            const QString text = QString::fromLatin1(c.text);
            if (c.outcome == Raised) {
                // The exception is caught by hand because its message has to be compared too;
                // EXPECT_THROW would check the type alone.
                try {
                    CheckEventStatus(ev, QStringLiteral("aftermove"), show);
                    ADD_FAILURE() << c.why << ": not raised";
                } catch (const EDatabaseError &e) {
                    EXPECT_EQ(e.Message(), text) << c.why;
                }
            } else {
                // A note is returned to the caller without its _ whether or not it is shown. When
                // the action simply goes on, the returned text is empty.
                EXPECT_EQ(CheckEventStatus(ev, QStringLiteral("aftermove"), show), text) << c.why;
            }
            // A message appears for a note with show set and in no other case. A veto shows
            // nothing itself, since its text travels in the exception.
            const bool messageShown = c.outcome == Noted && show;
            EXPECT_EQ(shown.texts(), messageShown ? QStringList{text} : QStringList()) << c.why << " show=" << show;
        }
    }
}

TEST_F(EvalTest, ScriptVetoesThroughItsStatusVariable)
{
    // The script decides by assigning the variable named after its event, aftersave followed by
    // status, which is the name CheckEventStatus looks up.
    const QStringList script = {
        QStringLiteral("{aftersave}"),
        QStringLiteral("aftersavestatus := iif(amount>1000,{Amount too large},{t})"),
    };
    TEVAL ev;
    ev.RegisterVariable(QStringLiteral("amount"), u'n', QStringLiteral("5000"));
    ASSERT_TRUE(FireEvent(ev, script, QStringLiteral("aftersave")));
    EXPECT_THROW(CheckEventStatus(ev, QStringLiteral("aftersave"), false), EDatabaseError);
    // Registering the name again replaces the value. With 50 the second run sets the status to t,
    // so the earlier veto does not linger.
    ev.RegisterVariable(QStringLiteral("amount"), u'n', QStringLiteral("50"));
    ASSERT_TRUE(FireEvent(ev, script, QStringLiteral("aftersave")));
    EXPECT_EQ(CheckEventStatus(ev, QStringLiteral("aftersave"), false), QString());
}

} // namespace

namespace {

// Restricted mode refuses every function that reaches outside the evaluation, of both tables, before its hook
// runs; the refusal fails the evaluation, where a function's own error only empties its result.
TEST(RestrictedEvalTest, FunctionsThatReachOutsideFailTheEvaluation)
{
    TKorvexEVAL ev;
    // Counts the hooks that act on something outside. OnBetween is left out of the count, as
    // restricted mode allows it.
    int ran = 0;
    ev.OnFireSql = [&](const QString &, const QString &) { ++ran; };
    ev.OnPostToTable = [&](const QString &, const QString &) { ++ran; };
    ev.OnConvertMTreeId = [&](const QString &) { ++ran; };
    ev.OnPostRecord = [&](const QString &, double) { ++ran; };
    ev.OnBetween = [](const QString &, const QString &, const QString &, QString &v) { v = QStringLiteral("T"); };
    ev.Restricted = true;
    // The list covers names in mixed case, functions that have no hook assigned here, and
    // forbidden calls inside a longer expression. In upper({a}) + sqlregvar({select 1}) an allowed
    // function comes first, and the refusal must still fail the whole evaluation.
    for (const char *call : {"firesql({q},{delete from T})", "FireSQL({q},{x})", "posttotable({T},{ID})",
                             "convertmtreeid({T})", "postrecord({T},{1})", "Gen_id({g},{1})", "setvalue({a},{1},{2})",
                             "upper({a}) + sqlregvar({select 1})", "IIF({t} = {t}, csvimport({f}), {x})"}) {
        const QString text = QString::fromLatin1(call);
        EXPECT_FALSE(ev.Evaluate(text)) << call;
        EXPECT_TRUE(ev.LastError.startsWith(QStringLiteral("Function not allowed in a filter: "))) << call;
    }
    // The message names the refused function itself, here the one nested in IIF in the last row,
    // not the function around it.
    EXPECT_EQ(ev.LastError, QStringLiteral("Function not allowed in a filter: csvimport"));
    EXPECT_EQ(ran, 0);
    // Functions that work on their arguments alone stay usable, even between, which is answered by
    // a hook.
    for (const char *call : {"between({a},{1},{2})", "upper({a})", "IIF({a} = {a}, {T}, {F})", "substr({abc},2,1)"})
        EXPECT_TRUE(ev.Evaluate(QString::fromLatin1(call))) << call << " " << ev.LastError.toStdString();
    // The switch works on an existing evaluator. The same calls now reach their hooks, once each,
    // so ran goes from 0 to 2.
    ev.Restricted = false;
    EXPECT_TRUE(ev.Evaluate(QStringLiteral("firesql({q},{x})")));
    EXPECT_TRUE(ev.Evaluate(QStringLiteral("postrecord({T},{1})")));
    EXPECT_EQ(ran, 2);
}

} // namespace
