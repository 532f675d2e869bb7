// Plain evaluation: the table of expression cases, the variable store, call order, trace lines, messages,
// the designer's reduced variant and bad input.
#include "expr/tests/EvalTestSupport.h"

namespace {

TEST_F(EvalTest, ExpressionTable)
{
    for (const ExprCase &c : ExpressionCases()) {
        // A new evaluator for each case, because names recur in the table and a registered
        // variable would carry over into later cases.
        TestEval ev;
        RegisterAll(ev, c.vars);
        // A marker that shows whether Result was written: a failing case must leave it, and a case
        // whose answer is empty must replace it.
        ev.Result = QStringLiteral("earlier");
        const bool ok = ev.Evaluate(QString::fromLatin1(c.expression));
        EXPECT_EQ(ok, c.ok) << c.expression << ": " << c.why << " / " << ev.LastError.toStdString();
        // Branches on what happened, not on what was expected, so a case with the wrong outcome
        // still reports its value or its error.
        if (ok) {
            EXPECT_EQ(ev.Result.toString(), QString::fromLatin1(c.value)) << c.expression << ": " << c.why;
            EXPECT_EQ(ev.LastType, QChar(c.lastType)) << c.expression << ": " << c.why;
        } else {
            EXPECT_EQ(ev.Result.toString(), QStringLiteral("earlier")) << c.expression << ": a failed pass keeps Result";
            EXPECT_FALSE(ev.LastError.isEmpty()) << c.expression;
        }
    }
}

// Three ways to fail: a parser error that just fills LastError, a bracket error that also shows a
// message box, and an exception whose text is passed on.
TEST_F(EvalTest, ErrorsCarryTheirMessages)
{
    EXPECT_FALSE(eval.Evaluate(QStringLiteral("1}")));
    EXPECT_EQ(eval.LastError, QStringLiteral("Invalid expression"));
    // The closing #resetlevel# must follow even after an error, or the trace level would stay
    // raised for the next evaluation.
    EXPECT_EQ(trace, (QStringList{"#savelevel#", "# 1#Evaluating 1}", "# 1#Error while evaluating expression.",
                                  "#resetlevel#"}));
    // Checked before the next evaluation, which does show a box; the dialogs keep their texts from
    // one evaluation to the next.
    EXPECT_TRUE(dialogs.texts().isEmpty()) << "the parser error shows no message box";

    EXPECT_FALSE(eval.Evaluate(QStringLiteral("(1+2))")));
    EXPECT_EQ(dialogs.texts(), QStringList{"Invalid Expression"}) << "shown once";
    EXPECT_EQ(eval.LastError, QStringLiteral("Invalid Expression"));

    EXPECT_FALSE(eval.Evaluate(QStringLiteral("boom()")));
    EXPECT_EQ(eval.LastError, QStringLiteral("boom failed"));
    // The constant 1 is the last typed operand, so the addition is numeric and the text x has to
    // be converted, which fails.
    EXPECT_FALSE(eval.Evaluate(QStringLiteral("{x}+1")));
    EXPECT_TRUE(eval.LastError.contains(u"not a valid floating point value")) << eval.LastError.toStdString();
}

TEST_F(EvalTest, TraceLinesOfOneEvaluation)
{
    eval.RegisterVariable(QStringLiteral("Qty"), u'n', QStringLiteral("4"));
    ASSERT_TRUE(eval.Evaluate(QStringLiteral("QTY*2+f(1)")));
    // The expression's own lines are at level 1, the variables and calls inside it at level 2. The
    // variable is traced as the expression writes it, QTY, though it was registered as Qty. The
    // value is 4*2 + (100+1) = 109.
    EXPECT_EQ(trace, (QStringList{"#savelevel#", "# 1#Evaluating QTY*2+f(1)", "# 2#QTY = 4",
                                  "# 2#Calling function f", "# 2#Result of f = 101", "# 1#Result = 109",
                                  "#resetlevel#"}));

    trace.clear();
    Current().TraceOn = false;
    ASSERT_TRUE(eval.Evaluate(QStringLiteral("QTY*2")));
    EXPECT_TRUE(trace.isEmpty()) << "no lines are composed while tracing is off";
}

TEST_F(EvalTest, CallsRunInnermostFirstRightToLeft)
{
    // h runs first and gives 1+2 = 3, then g gives 10+1 = 11, and f gets both: 100+11+3 = 114. The
    // order matters to functions with side effects.
    ASSERT_TRUE(eval.Evaluate(QStringLiteral("f(g(1),h(2))")));
    EXPECT_EQ(eval.calls, (QStringList{"h(2,,)", "g(1,,)", "f(11,3,)"}));
    EXPECT_EQ(eval.Result.toString(), QStringLiteral("114"));

    eval.calls.clear();
    // The third argument is just a blank and arrives empty, while 1+2 is evaluated to 3 before the
    // call.
    ASSERT_TRUE(eval.Evaluate(QStringLiteral("f(1+2, {a b}, )")));
    EXPECT_EQ(eval.calls, QStringList{"f(3,a b,)"}) << "arguments are expressions; literals keep their blanks";

    QStringList twenty, more;
    // Builds the lists for both sides of the limit: 20 non-empty arguments are all counted, one
    // more makes the evaluation fail.
    for (int i = 1; i <= 20; ++i)
        twenty << QString::number(i);
    more = twenty;
    more << QStringLiteral("21");
    EXPECT_TRUE(eval.Evaluate(QStringLiteral("nargs(") + twenty.join(u',') + u')'));
    EXPECT_EQ(eval.Result.toString(), QStringLiteral("20"));
    EXPECT_FALSE(eval.Evaluate(QStringLiteral("nargs(") + more.join(u',') + u')')) << "more than 20 arguments fails";
}

TEST_F(EvalTest, VariableStore)
{
    // The indexes and counts below are relative to this, so the test does not depend on how many
    // predefined variables there are.
    const int q = eval.VariableCount();     // after the predefined variables
    // A new variable is appended, so its index equals the old count. An empty numeric value is
    // stored as 0 with set flag F.
    EXPECT_EQ(eval.RegisterVariable(QStringLiteral("Qty"), u'N', QString()), q);
    EXPECT_EQ(eval.VariableAt(q).name, QStringLiteral("qty"));
    EXPECT_EQ(eval.VariableAt(q).type, QChar(u'n')) << "capital type letters become small";
    EXPECT_EQ(eval.VariableAt(q).value, QStringLiteral("0"));
    EXPECT_EQ(eval.VariableAt(q).setFlag, QChar(u'F'));

    // The name is found in any case, so the same slot is updated; a given value turns the flag to
    // T.
    EXPECT_EQ(eval.RegisterVariable(QStringLiteral("QTY"), u'n', QStringLiteral("1,200.00")), q);
    EXPECT_EQ(eval.VariableAt(q).value, QStringLiteral("1200.00"));
    EXPECT_EQ(eval.VariableAt(q).setFlag, QChar(u'T'));
    eval.RegisterVariable(QStringLiteral("qty"), u'c', QStringLiteral("abc"));
    EXPECT_EQ(eval.VariableAt(q).type, QChar(u'n')) << "an existing variable keeps its type";

    // Numeric cleaning drops group separators, letters and parentheses but keeps the minus sign:
    // (12) becomes 12, not -12. Text of blanks alone ends up empty, unlike the empty string above,
    // which is stored as 0.
    const struct { const char *given; const char *stored; } cleaned[] = {
        {"1,234.50 Dr", "1234.50"}, {"(12)", "12"}, {"-7", "-7"}, {"  ", ""},
    };
    for (const auto &c : cleaned) {
        // The first round adds amt and the others overwrite it, so the loop adds one variable in
        // total.
        eval.RegisterVariable(QStringLiteral("amt"), u'n', QString::fromLatin1(c.given));
        EXPECT_EQ(eval.GetVariable(QStringLiteral("AMT")), QString::fromLatin1(c.stored)) << c.given;
    }
    // LastVarType belongs to the latest GetVariable, so it is read before the lookup of an unknown
    // name empties it.
    EXPECT_EQ(eval.LastVarType, QStringLiteral("n"));
    EXPECT_EQ(eval.GetVariable(QStringLiteral("none")), QString());
    EXPECT_TRUE(eval.LastVarType.isEmpty());
    EXPECT_EQ(eval.RegisterVariable(QString(), u'c', QStringLiteral("x")), 0) << "an empty name registers nothing";
    // Just qty and amt were added; the empty name took no slot.
    EXPECT_EQ(eval.VariableCount(), q + 2);

    // SetVariableAt: the letter decides the cleaning only; type and set flag stay.
    const int name = eval.RegisterVariable(QStringLiteral("name"), u'c', QStringLiteral("x"));
    // The letter n cleans the text although the variable is of type c: the comma is dropped as a
    // group separator, not read as a decimal point, so 1,5 kg becomes 15.
    eval.SetVariableAt(name, u'n', QStringLiteral("1,5 kg"));
    EXPECT_EQ(eval.GetVariable(QStringLiteral("name")), QStringLiteral("15"));
    EXPECT_EQ(eval.VariableAt(name).type, QChar(u'c'));
    eval.SetVariableAt(q, u'n', QString());
    EXPECT_EQ(eval.VariableAt(q).value, QStringLiteral("0"));
    EXPECT_EQ(eval.VariableAt(q).setFlag, QChar(u'F'));
    eval.SetVariableAt(q, u'n', QStringLiteral("3"));
    EXPECT_EQ(eval.VariableAt(q).setFlag, QChar(u'F')) << "only the empty numeric case changes the flag";
    // Indexes outside the store are ignored: the count stays at qty, amt and name.
    eval.SetVariableAt(-1, u'c', QStringLiteral("ignored"));
    eval.SetVariableAt(99, u'c', QStringLiteral("ignored"));
    EXPECT_EQ(eval.VariableCount(), q + 3);
}

// A numeric value set again to the text it holds keeps reading as that text; a changed or a pending one does not.
TEST_F(EvalTest, ANumericVariableSetToItsTextAgainReadsAsThatText)
{
    const int x = eval.RegisterVariable(QStringLiteral("x"), u'n', QStringLiteral("2.5"));
    // Prepared once and run again after each change, so every run has to pick up the variable's
    // current value.
    const int id = eval.Prepare(QStringLiteral("x*2"));
    const auto run = [&] {
        EXPECT_TRUE(eval.RunPrepared(id));
        return eval.Result.toString();
    };
    EXPECT_EQ(run(), QStringLiteral("5"));
    eval.SetVariableAt(x, u'n', QStringLiteral("2.5"));
    EXPECT_EQ(run(), QStringLiteral("5"));
    // Stored with the letter c, the text 1,5 stays uncleaned. The next call passes the same text
    // as a number, so comparing texts alone would wrongly skip the cleaning; cleaned, it is 15 and
    // the run gives 30.
    eval.SetVariableAt(x, u'c', QStringLiteral("1,5"));
    eval.SetVariableAt(x, u'n', QStringLiteral("1,5"));
    EXPECT_EQ(eval.GetVariable(QStringLiteral("x")), QStringLiteral("15")) << "the same text as a number is cleaned";
    EXPECT_EQ(run(), QStringLiteral("30"));
    eval.AssignNumberAt(x, EvalNumbers::Decimal::Whole(7)); // its text is written only when read
    // 15 is also the text the variable held before the 7 was assigned. A comparison with that
    // outdated text would see no change and keep 7, giving 14 instead of 30.
    eval.SetVariableAt(x, u'n', QStringLiteral("15"));
    EXPECT_EQ(run(), QStringLiteral("30")) << "a pending number is replaced by the text given";
}

TEST_F(EvalTest, VariableShadowsFunctionAndValuesActAsOperators)
{
    // The name f is also a registered function; without parentheses the variable wins, giving 7+1,
    // and no call is logged.
    eval.RegisterVariable(QStringLiteral("f"), u'n', QStringLiteral("7"));
    ASSERT_TRUE(eval.Evaluate(QStringLiteral("f+1")));
    EXPECT_EQ(eval.Result.toString(), QStringLiteral("8"));
    EXPECT_TRUE(eval.calls.isEmpty());

    // The value of op takes the operator's place, so the expression is worked out as 3*4.
    eval.RegisterVariable(QStringLiteral("op"), u'c', QStringLiteral("*"));
    ASSERT_TRUE(eval.Evaluate(QStringLiteral("3 op 4")));
    EXPECT_EQ(eval.Result.toString(), QStringLiteral("12")) << "a value of one operator character acts as it";
}

TEST_F(EvalTest, DesignerVariant)
{
    TestEval designer(TEVAL::TVariant::Designer);
    // With the hook attached and TraceOn set by the fixture, an empty trace at the end shows that
    // this variant wrote nothing, not that nobody listened.
    designer.SetTraceHook([this](const QString &line) { trace.append(line); });
    designer.RegisterVariable(QStringLiteral("blank"), u'c', QString());
    // The answers differ from the runtime variant in places: {{x}} loses both pairs of braces here
    // but keeps the inner one there. In {a}+{b}>{c} the comparison goes first and gives 0, which
    // is then joined to a.
    const struct { const char *expression; const char *value; const char *why; } cases[] = {
        {"blank", "", "an empty variable travels as null, and a result null is empty"},
        {"blank+{x}", "x", "null reads as empty text"},
        {"{{x}}", "x", "every brace is dropped"},
        {"blank={~e~}", "0", "~e~ is plain text here"},
        {"{a}+{b}>{c}", "a0", "same priorities: relational first"},
        {"Date()", "15/03/2024", "the designer has Date"},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(designer.Evaluate(QString::fromLatin1(c.expression))) << c.expression;
        EXPECT_EQ(designer.Result.toString(), QString::fromLatin1(c.value)) << c.expression << ": " << c.why;
    }
    EXPECT_TRUE(trace.isEmpty()) << "the designer's evaluator writes no trace";
    // -1 is the id for an expression that was not prepared, and running it returns false instead
    // of failing harder.
    EXPECT_EQ(designer.Prepare(QStringLiteral("1+1")), -1) << "no preparing mode";
    EXPECT_FALSE(designer.RunPrepared(-1));
}

TEST_F(EvalTest, BadInputNeverCrashesOrHangs)
{
    // 5000 ones and 4999 plus signs, a long flat expression that adds up to 5000.
    QString sum = QStringLiteral("1");
    for (int i = 1; i < 5000; ++i)
        sum += QStringLiteral("+1");        // 9999 tokens
    ASSERT_TRUE(eval.Evaluate(sum));
    EXPECT_EQ(eval.Result.toString(), QStringLiteral("5000"));

    const QString parens = QString(500, u'(') + u'1' + QString(500, u')');
    ASSERT_TRUE(eval.Evaluate(parens));
    EXPECT_EQ(eval.Result.toString(), QStringLiteral("1"));

    // Nested calls instead of plain brackets: each h adds 1 to its argument, so 500 levels around
    // 0 give 500 and a lost or repeated call would change the sum.
    QString calls = QStringLiteral("0");
    for (int i = 0; i < 500; ++i)
        calls = QStringLiteral("h(") + calls + u')';
    ASSERT_TRUE(eval.Evaluate(calls));
    EXPECT_EQ(eval.Result.toString(), QStringLiteral("500"));

    // The outermost pair marks the literal and is dropped; the other 499 pairs are part of its
    // text.
    const QString braces = QString(500, u'{') + u'x' + QString(500, u'}');
    ASSERT_TRUE(eval.Evaluate(braces));
    EXPECT_EQ(eval.Result.toString(), QString(499, u'{') + u'x' + QString(499, u'}'));

    EXPECT_FALSE(eval.Evaluate(QString(500, u'}')));
    EXPECT_FALSE(eval.Evaluate(QString(500, u')'))) << "unbalanced ) shows the message and fails";
    // An unclosed call fails, while unclosed plain parentheses, checked next, are accepted and
    // give an empty value.
    EXPECT_FALSE(eval.Evaluate(QStringLiteral("f(f(f(1")));
    EXPECT_TRUE(eval.Evaluate(QString(500, u'('))) << "unclosed ( is lenient: an empty value";
    EXPECT_FALSE(eval.Evaluate(QStringLiteral("unknown*2")));
}

} // namespace
