// The designer's evaluator in check-only mode: the catalogue's functions are known and the computing ones compute,
// while every function that reaches outside the evaluation is checked but answers empty without acting.
#include "expr/UKorvexEVAL.h"
#include "foundation/CurrentValues.h"
#include "platform/ScriptedDialogs.h"

#include <gtest/gtest.h>

// Two tests drive the designer variant of the evaluator. The first switches check-only on, runs a
// table of expressions for validity and result, then looks for side effects in the hooks, the
// dialogs and the current user name. The second searches the function list and evaluates before
// check-only is switched on, then searches again afterwards, because the switch changes which
// names are listed.
TEST(DesignerCheckOnly, FunctionsAreCheckedAndOnlyTheComputingOnesRun)
{
    ScriptedDialogs dialogs;
    dialogs.installAsService();
    // A copy, not a reference, so the setsystemvar row can be detected at the end by comparing
    // user names.
    const CurrentValues before = Current();
    TKorvexEVAL ev(TEVAL::TVariant::Designer);
    ev.SetCheckOnly(true);
    // With mid at 2, a member of 1~2~3, includes must give T and excludes F.
    ev.RegisterVariable("mid", u'c', "2");
    // All four hooks share this counter, so a nonzero total shows that one fired but not which.
    int hooks = 0;
    ev.OnFireSql = [&](const QString &, const QString &) { ++hooks; };
    ev.OnSqlGet = [&](const QString &, const QString &, QString &) { ++hooks; };
    ev.OnGetSqlValue = [&](const QString &, const QString &, QString &) { ++hooks; };
    ev.OnBetween = [&](const QString &, const QString &, const QString &, QString &) { ++hooks; };
    struct Case { const char *expression; bool valid; const char *result; };
    const Case cases[] = {
        {"Getinteger(12.7)", true, "12"},
        {"findandreplace({ADC},{D},{B})", true, "ABC"},
        {"includes({mid},{1~2~3})", true, "T"},
        {"excludes({mid},{1~2~3})", true, "F"},
        {"Upper({abc})", true, "ABC"},
        {"firesql({work},{delete from ITEM})", true, ""},
        {"sqlget({select name from PARTY},{name})", true, ""},
        {"findrecord({PARTY},{name},{x})", true, ""},
        {"sqlregvar({select 1})", true, ""},
        {"getsqlvalue({q},{f})", true, ""},
        {"between({a},{1},{2})", true, ""},
        {"xrun({touch never-made})", true, ""},
        {"setsystemvar({username},{intruder})", true, ""},
        {"opendialog({Text|*.txt})", true, ""},
        {"Gen_id({g},{1})", true, ""},
        {"FormatSQLResult({q},{%|l10|name%})", true, ""},
        {"Upper(firesql({work},{delete from ITEM})", false, ""},
        {"firesql({work},{x})}", false, ""},
    };
    for (const Case &c : cases) {
        const bool valid = ev.Evaluate(QString::fromLatin1(c.expression));
        EXPECT_EQ(valid, c.valid) << c.expression << " " << ev.LastError.toStdString();
        // Rejected rows, one with an unclosed parenthesis and one with a stray brace, are judged
        // on validity alone; their empty result is never compared.
        if (valid && c.valid)
            EXPECT_EQ(ev.Result.toString(), QString::fromLatin1(c.result)) << c.expression;
    }
    EXPECT_EQ(hooks, 0);
    EXPECT_EQ(dialogs.texts(), QStringList{});
    EXPECT_EQ(Current().CurUserName, before.CurUserName);
}

TEST(DesignerCheckOnly, TheDesignersEvaluatorKnowsTheCatalogueButDecode)
{
    TKorvexEVAL ev(TEVAL::TVariant::Designer);
    // Reads the list afresh through the captured reference on each call, so it also sees names
    // added by SetCheckOnly below.
    auto known = [&](const char *name) {
        for (int i = 0; i < ev.FunctionCount(); ++i)
            if (ev.FunctionAt(i).Name.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    for (const char *name : {"Getinteger", "includes", "excludes", "findandreplace", "FormatSQLResult", "childof"})
        EXPECT_TRUE(known(name)) << name;
    EXPECT_FALSE(known("Decode"));
    EXPECT_FALSE(known("firesql")) << "known only to the check-only mode";
    ev.RegisterVariable("mid", u'c', "5");
    // 5 is not among 1, 2 and 3, so excludes answers T.
    EXPECT_TRUE(ev.Evaluate("excludes({mid},{1~2~3})"));
    EXPECT_EQ(ev.Result.toString(), "T");
    EXPECT_TRUE(ev.Evaluate("findandreplace({ADC},{D},{B})"));
    EXPECT_EQ(ev.Result.toString(), "ABC");
    // No frames or store were given to ev, yet childof must succeed with an empty result.
    EXPECT_TRUE(ev.Evaluate("childof({Master},{MID},{1},{2})"));
    EXPECT_EQ(ev.Result.toString(), "");
    ev.SetCheckOnly(true);
    EXPECT_TRUE(known("firesql"));
    EXPECT_FALSE(known("Decode"));
}
