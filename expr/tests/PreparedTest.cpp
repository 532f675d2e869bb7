// Prepared expressions: the same answers as plain evaluation, late binding, placeholders restored between runs,
// Eval, errors and re-entrant runs.
#include "expr/tests/EvalTestSupport.h"

namespace {

TEST_F(EvalTest, PreparedRunsAnswerAsPlainEvaluation)
{
    for (const ExprCase &c : ExpressionCases()) {
        TestEval plain;
        TestEval prepared;
        RegisterAll(plain, c.vars);
        RegisterAll(prepared, c.vars);
        const QString text = QString::fromLatin1(c.expression);
        const bool plainOk = plain.Evaluate(text);
        const int id = prepared.Prepare(text);
        ASSERT_GE(id, 0) << c.expression;
        for (int run = 0; run < 2; ++run) {       // a second run must see the steps as prepared
            bool ok = false;
            try {
                ok = prepared.RunPrepared(id);
            } catch (const Exception &) {
                ok = false;
            }
            EXPECT_EQ(ok, plainOk) << c.expression << " run " << run << ": " << c.why;
            if (ok && plainOk) {
                EXPECT_EQ(prepared.Result.toString(), plain.Result.toString()) << c.expression << ": " << c.why;
                EXPECT_EQ(prepared.LastType, plain.LastType) << c.expression << ": " << c.why;
            }
        }
        EXPECT_EQ(prepared.calls.size(), 2 * plain.calls.size()) << c.expression << ": calls run at every run only";
    }
}

TEST_F(EvalTest, PreparedRunsUseCurrentValues)
{
    const int qty = eval.RegisterVariable(QStringLiteral("qty"), u'n', QStringLiteral("2"));
    const int id = eval.Prepare(QStringLiteral("f(qty)*rate"));     // rate is no variable yet
    EXPECT_TRUE(eval.calls.isEmpty()) << "preparing calls nothing";
    EXPECT_TRUE(trace.isEmpty()) << "preparing writes no trace";

    eval.RegisterVariable(QStringLiteral("Rate"), u'n', QStringLiteral("1.5"));
    ASSERT_TRUE(eval.RunPrepared(id));
    EXPECT_EQ(eval.Result.toString(), QStringLiteral("153"));
    EXPECT_EQ(trace, (QStringList{"#savelevel#", "# 1#Evaluating expression", "# 2#qty = 2",
                                  "# 2#Result of f = 102", "# 2#rate = 1.5", "#resetlevel#"}));

    eval.SetVariableAt(qty, u'n', QStringLiteral("10"));
    eval.RegisterVariable(QStringLiteral("rate"), u'n', QStringLiteral("0.1"));
    ASSERT_TRUE(eval.RunPrepared(id));
    EXPECT_EQ(eval.Result.toString(), QStringLiteral("11"));
    EXPECT_EQ(eval.calls, (QStringList{"f(2,,)", "f(10,,)"}));

    // Several expressions keep their own ids and steps.
    const int other = eval.Prepare(QStringLiteral("h(g(qty))+{x}"));
    EXPECT_GT(other, id);
    ASSERT_TRUE(eval.RunPrepared(other));
    EXPECT_EQ(eval.Result.toString(), QStringLiteral("21x"));
    ASSERT_TRUE(eval.RunPrepared(id));
    EXPECT_EQ(eval.Result.toString(), QStringLiteral("11"));
}

// SetVariableAt keeps the number read from a clean text by that text, for every variable and later row: after any
// run of other texts (many sharing a slot), texts given again, the same text on two variables, and clean texts that
// are no number, each run answers as an evaluator that reads every text anew (AssignVariableAt).
TEST_F(EvalTest, TextsSetAgainReadAsTheTextNowSet)
{
    TEVAL kept, anew;
    const char *const names[] = {"a", "b", "c"};
    int keptVars[3], anewVars[3];
    for (int i = 0; i < 3; ++i) {
        keptVars[i] = kept.RegisterVariable(QString::fromLatin1(names[i]), u'n', QStringLiteral("0"));
        anewVars[i] = anew.RegisterVariable(QString::fromLatin1(names[i]), u'n', QStringLiteral("0"));
    }
    const QString expression = QStringLiteral("a*b-c/7+a");
    const int keptId = kept.Prepare(expression), anewId = anew.Prepare(expression);
    QStringList texts;
    for (int k = 0; k < 400; ++k)
        texts << QString::number(k * 37 % 1000 - 300) + (k % 3 ? QStringLiteral(".") + QString::number(k % 100) : QString());
    texts << QStringLiteral("-") << QStringLiteral("1.2.3") << QStringLiteral(".") << QStringLiteral("-0")
          << QStringLiteral("007.50") << QStringLiteral("99999999999999999.5");
    quint32 seed = 7;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    const auto run = [](TEVAL &eval, int id) {
        try {
            return eval.RunPrepared(id) ? eval.Result.toString() : QStringLiteral("(false)");
        } catch (const Exception &e) {
            return QStringLiteral("(error) ") + e.Message();
        }
    };
    for (int row = 0; row < 4000; ++row) {
        // Every tenth row draws from a few texts only, so that texts come back soon and on other variables.
        const quint32 range = row % 10 == 0 ? 3 : quint32(texts.size());
        for (int i = 0; i < 3; ++i) {
            const QString &text = texts[qsizetype(next() % range)];
            kept.SetVariableAt(keptVars[i], u'n', text);
            anew.AssignVariableAt(anewVars[i], u'n', text);
        }
        ASSERT_EQ(run(kept, keptId), run(anew, anewId))
            << "row " << row << ": a=" << qPrintable(anew.GetVariable(QStringLiteral("a")))
            << " b=" << qPrintable(anew.GetVariable(QStringLiteral("b")))
            << " c=" << qPrintable(anew.GetVariable(QStringLiteral("c")));
    }
}

// Unfriendly texts, each a new QString on every row (so no text is the very string held), among texts of one
// length that crowd the kept numbers' slots: each variable's number and text answer as when read anew, whichever
// texts came before on that variable or another one.
TEST_F(EvalTest, UnfriendlyTextsSetEveryRowReadAsWhenReadAnew)
{
    const char *const unfriendly[] = {
        "-0", "007.50", "+5", "-12.5", "0.000000000000000001", "0.0000000000000000001", "123456789012345",
        "1234567890123456", "-999999999999999.9", "12345678901234567.5", "1e3", "-2.5E-2", "1,234.5", "1.2.3",
        "-", ".", "-.5", "5.", "00000", " 7 ", "abc", "", "0.1", "0.10", "1.0", "10",
    };
    QStringList texts;
    for (const char *text : unfriendly)
        texts << QString::fromLatin1(text);
    for (int k = 0; k < 300; ++k)       // "0.00" to "2.99": one length, many sharing a set of slots
        texts << QString::number(k / 100) + QStringLiteral(".") + QString::number(k % 100).rightJustified(2, u'0');
    TEVAL kept, anew;
    const int ka = kept.RegisterVariable(QStringLiteral("a"), u'n', QStringLiteral("0"));
    const int kb = kept.RegisterVariable(QStringLiteral("b"), u'n', QStringLiteral("0"));
    const int aa = anew.RegisterVariable(QStringLiteral("a"), u'n', QStringLiteral("0"));
    const int ab = anew.RegisterVariable(QStringLiteral("b"), u'n', QStringLiteral("0"));
    const QString expression = QStringLiteral("a/b+a*3-b");
    const int keptId = kept.Prepare(expression), anewId = anew.Prepare(expression);
    const auto run = [](TEVAL &eval, int id) {
        try {
            return eval.RunPrepared(id) ? eval.Result.toString() : QStringLiteral("(false)");
        } catch (const Exception &e) {
            return QStringLiteral("(error) ") + e.Message();
        }
    };
    const qsizetype n = texts.size();
    for (int row = 0; row < 6 * int(n); ++row) {
        // a walks the list; b comes back to a's recent texts and to the unfriendly ones.
        const QString a = QString(texts[row % n].constData(), texts[row % n].size());
        const qsizetype bi = row % 3 == 0 ? (row + n - 1) % n : row % 7 == 0 ? row % qsizetype(std::size(unfriendly))
                                                                              : (row * 11) % n;
        const QString b = QString(texts[bi].constData(), texts[bi].size());
        kept.SetVariableAt(ka, u'n', a);
        kept.SetVariableAt(kb, u'n', b);
        anew.AssignVariableAt(aa, u'n', a);
        anew.AssignVariableAt(ab, u'n', b);
        ASSERT_EQ(run(kept, keptId), run(anew, anewId)) << "row " << row << ": a=\"" << qPrintable(a) << "\" b=\""
                                                        << qPrintable(b) << '"';
        ASSERT_EQ(kept.GetVariable(QStringLiteral("a")), anew.GetVariable(QStringLiteral("a"))) << qPrintable(a);
        ASSERT_EQ(kept.GetVariable(QStringLiteral("b")), anew.GetVariable(QStringLiteral("b"))) << qPrintable(b);
    }
}

// Two evaluators with x at 99 and "x * 3 + x / 4" prepared in each, run once so that a number kept from the
// earlier value would show: one to assign a text alone, one to assign a number with or without its text.
struct AloneAndWith
{
    TestEval alone, with;
    int a = alone.RegisterVariable(QStringLiteral("x"), u'n', QStringLiteral("99"));
    int w = with.RegisterVariable(QStringLiteral("x"), u'n', QStringLiteral("99"));
    int aid = alone.Prepare(QStringLiteral("x * 3 + x / 4"));
    int wid = with.Prepare(QStringLiteral("x * 3 + x / 4"));
    AloneAndWith()
    {
        EXPECT_TRUE(alone.RunPrepared(aid));
        EXPECT_TRUE(with.RunPrepared(wid));
    }
};

// A number assigned with its text reads as the text assigned alone: in prepared runs, as a text, and when its text
// needs cleaning (digit groups) or is empty, as AssignVariableAt leaves it.
TEST_F(EvalTest, NumberAssignedWithItsTextReadsAsTheTextAlone)
{
    const struct
    {
        const char *text;
        EvalNumbers::Decimal number;
    } cases[] = {
        {"12.5", {125, 1, true, 0}}, {"-0.25", {-25, 2, true, 0}}, {"7", {7, 0, true, 0}},
        {"12.50", {1250, 2, true, 0}}, {"0", {}, }, {"1,234.5", {12345, 1, true, 0}}, {"", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        AloneAndWith p;
        auto &[alone, with, a, w, aid, wid] = p;
        alone.AssignVariableAt(a, u'n', QString::fromLatin1(c.text));
        with.AssignNumberTextAt(w, QString::fromLatin1(c.text), c.number);
        ASSERT_TRUE(alone.RunPrepared(aid));
        ASSERT_TRUE(with.RunPrepared(wid));
        EXPECT_EQ(with.Result.toString(), alone.Result.toString());
        EXPECT_EQ(with.GetVariable(QStringLiteral("x")), alone.GetVariable(QStringLiteral("x")));
        EXPECT_EQ(with.VariableAt(w).setFlag, alone.VariableAt(a).setFlag);
        ASSERT_TRUE(alone.Evaluate(QStringLiteral("x + 1")));
        ASSERT_TRUE(with.Evaluate(QStringLiteral("x + 1")));
        EXPECT_EQ(with.Result.toString(), alone.Result.toString());
    }
}

// A number assigned without its text reads as its text assigned alone: the general text, or with decimals the
// text with exactly that many, in arithmetic, alone as a text, in a plain evaluation and through GetVariable.
TEST_F(EvalTest, NumberAssignedWithoutItsTextReadsAsItsText)
{
    const struct
    {
        EvalNumbers::Decimal number;
        int decimals;
        const char *text;
    } cases[] = {
        {{125, 1, true, 0}, -1, "12.5"},   {{1250, 2, true, 0}, -1, "12.5"},  {{1250, 2, true, 0}, 2, "12.50"},
        {{5, 0, true, 0}, 2, "5.00"},      {{-5, 2, true, 0}, 2, "-0.05"},    {{7, 1, true, 0}, 3, "0.700"},
        {{-123456, 3, true, 0}, 3, "-123.456"}, {{0, 0, true, 0}, 0, "0"},  {{42, 0, true, 0}, -1, "42"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        AloneAndWith p;
        auto &[alone, with, a, w, aid, wid] = p;
        const int atext = alone.Prepare(QStringLiteral("x"));
        const int wtext = with.Prepare(QStringLiteral("x"));
        alone.AssignVariableAt(a, u'n', QString::fromLatin1(c.text));
        with.AssignExactNumberAt(w, c.number, c.decimals);
        ASSERT_TRUE(alone.RunPrepared(aid));
        ASSERT_TRUE(with.RunPrepared(wid));
        EXPECT_EQ(with.Result.toString(), alone.Result.toString()) << "arithmetic";
        ASSERT_TRUE(alone.RunPrepared(atext));
        ASSERT_TRUE(with.RunPrepared(wtext));
        EXPECT_EQ(with.Result.toString(), alone.Result.toString()) << "the variable alone";
        ASSERT_TRUE(alone.Evaluate(QStringLiteral("x + 1")));
        ASSERT_TRUE(with.Evaluate(QStringLiteral("x + 1")));
        EXPECT_EQ(with.Result.toString(), alone.Result.toString());
        EXPECT_EQ(with.GetVariable(QStringLiteral("x")), QString::fromLatin1(c.text));
        EXPECT_EQ(with.VariableAt(w).setFlag, alone.VariableAt(a).setFlag);
    }
}

// The very string a variable holds, assigned to it again (as a fill sets a row's text once more before a total),
// reads as that text assigned alone: after a number given without its text, and for a number registered without
// a value ("0" with the set flag "F"), whose flag the assignment sets.
TEST_F(EvalTest, TheTextAVariableHoldsAssignedAgainReadsAsThatText)
{
    for (const char *text : {"12.5", "-0.25", "abc", ""}) {
        SCOPED_TRACE(text);
        AloneAndWith p;
        auto &[alone, with, a, w, aid, wid] = p;
        const QString value = QString::fromLatin1(text);
        alone.AssignVariableAt(a, u'c', value);
        with.AssignVariableAt(w, u'c', value);
        with.AssignNumberAt(w, EvalNumbers::Decimal::Whole(7));
        with.AssignVariableAt(w, u'c', value);
        const auto run = [](TestEval &e, int id) {
            try {
                return e.RunPrepared(id) ? e.Result.toString() : QStringLiteral("(false)");
            } catch (const Exception &error) {
                return QStringLiteral("(error) ") + error.Message();
            }
        };
        const QString expected = run(alone, aid);
        EXPECT_EQ(run(with, wid), expected) << "not the number 7 given before";
        EXPECT_EQ(with.GetVariable(QStringLiteral("x")), value);
        with.AssignVariableAt(w, u'c', with.VariableAt(w).value);
        EXPECT_EQ(run(with, wid), expected) << "the held string itself";
    }
    TestEval eval;
    const int unset = eval.RegisterVariable(QStringLiteral("y"), u'n', QString());
    ASSERT_EQ(eval.VariableAt(unset).setFlag, QChar(u'F'));
    eval.AssignVariableAt(unset, u'n', eval.VariableAt(unset).value);
    EXPECT_EQ(eval.VariableAt(unset).setFlag, QChar(u'T')) << "set, as \"0\" assigned alone sets it";
    EXPECT_EQ(eval.GetVariable(QStringLiteral("y")), QStringLiteral("0"));
}

TEST_F(EvalTest, PreparedEvalStopsAndEvaluatesAgain)
{
    eval.RegisterVariable(QStringLiteral("formula"), u'c', QStringLiteral("2*a"));
    eval.RegisterVariable(QStringLiteral("a"), u'n', QStringLiteral("21"));
    const int id = eval.Prepare(QStringLiteral("Eval(formula)"));
    ASSERT_TRUE(eval.RunPrepared(id));
    EXPECT_EQ(eval.Result.toString(), QStringLiteral("42"));
    EXPECT_EQ(eval.LastType, QChar(u'n'));

    eval.RegisterVariable(QStringLiteral("formula"), u'c', QStringLiteral("a+"));
    ASSERT_TRUE(eval.RunPrepared(id));
    EXPECT_EQ(eval.Result.toString(), QStringLiteral("21"));
}

TEST_F(EvalTest, PreparedErrors)
{
    eval.Result = QStringLiteral("earlier");
    EXPECT_FALSE(eval.RunPrepared(-1));
    EXPECT_EQ(eval.Result.toString(), QString()) << "RunPrepared(-1) leaves Result empty";

    const int x = eval.RegisterVariable(QStringLiteral("x"), u'c', QStringLiteral("abc"));
    const int id = eval.Prepare(QStringLiteral("f(x*2)+1"));
    EXPECT_THROW(eval.RunPrepared(id), Exception) << "a value that does not convert reaches the caller";
    eval.SetVariableAt(x, u'c', QStringLiteral("4"));
    ASSERT_TRUE(eval.RunPrepared(id)) << "the steps and the mode are as prepared after the error";
    EXPECT_EQ(eval.Result.toString(), QStringLiteral("109"));

    // A text that fails to prepare still owns its id: the next expression gets another, and running it fails.
    const int bad = eval.Prepare(QStringLiteral("1}"));
    const int next = eval.Prepare(QStringLiteral("5+5"));
    EXPECT_NE(bad, next);
    try {
        eval.RunPrepared(bad);
        ADD_FAILURE() << "running a failed preparation must fail";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Invalid expression"));
    }
    ASSERT_TRUE(eval.RunPrepared(next));
    EXPECT_EQ(eval.Result.toString(), QStringLiteral("10"));

    // A run that fails after gathering two arguments of a call leaves nothing for the call at the same place of
    // the next run.
    const int failing = eval.Prepare(QStringLiteral("nargs(1,2,{a}*2)"));
    const int nested = eval.Prepare(QStringLiteral("nargs(g(h(1)))"));
    EXPECT_THROW(eval.RunPrepared(failing), Exception);
    eval.calls.clear();
    ASSERT_TRUE(eval.RunPrepared(nested));
    EXPECT_EQ(eval.calls, (QStringList{"h(1,,)", "g(2,,)", "nargs(12,,)"}));

    dialogs.clear();
    const int unbalanced = eval.Prepare(QStringLiteral("1+2)"));
    EXPECT_EQ(dialogs.texts(), QStringList{"Invalid Expression"}) << "the conversion runs when preparing";
    EXPECT_THROW(eval.RunPrepared(unbalanced), Exception);
}

// Texts written in an expression that look like the placeholders of prepared steps ("_v_" and a variable index,
// "_xcall" and a step index) are ordinary tokens: the prepared run answers as the plain evaluation does.
TEST_F(EvalTest, PlaceholderLookalikesInTheTextAreOrdinaryTokens)
{
    const int earlier = eval.Prepare(QStringLiteral("upcase({a})"));     // steps earlier .. earlier + 2
    std::vector<QString> expressions = {QStringLiteral("_v_99999+1"), QStringLiteral("_v_x+1"),
                                        QStringLiteral("_v_-1+1"), QStringLiteral("{a}+_v_2147483647")};
    for (int step = earlier; step <= earlier + 2; ++step)
        expressions.push_back(QStringLiteral("_xcall%1+{b}").arg(step));
    for (const QString &expression : expressions) {
        TestEval plain;
        const bool plainOk = plain.Evaluate(expression);
        const int id = eval.Prepare(expression);
        bool ok = false;
        try {
            ok = eval.RunPrepared(id);
        } catch (const Exception &) {
            ok = false;
        }
        EXPECT_EQ(ok, plainOk) << expression.toStdString();
        if (ok && plainOk)
            EXPECT_EQ(eval.Result.toString(), plain.Result.toString()) << expression.toStdString();
    }
}

TEST_F(EvalTest, RunsNestInsideCalls)
{
    eval.RegisterVariable(QStringLiteral("a"), u'n', QStringLiteral("3"));
    const int inner = eval.Prepare(QStringLiteral("a*a"));
    const int outer = eval.Prepare(QStringLiteral("f(runprep(") + QString::number(inner) + QStringLiteral("), inner({a+1}))"));
    ASSERT_TRUE(eval.RunPrepared(outer));
    EXPECT_EQ(eval.Result.toString(), QStringLiteral("113")) << "100 + 9 + 4";
    ASSERT_TRUE(eval.Evaluate(QStringLiteral("runprep(") + QString::number(outer) + QStringLiteral(")+1")));
    EXPECT_EQ(eval.Result.toString(), QStringLiteral("114"));
}

} // namespace
