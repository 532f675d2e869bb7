// Assignment scripts: one event block, type letters of the assigned variables, comments, failed lines and the
// progress hook.
#include "expr/tests/EvalTestSupport.h"

namespace {

// Covers how a block is bounded, which lines are skipped, and which value and type letter each
// assignment leaves. The script mixes spacing on purpose: "y:=z" has none around the sign and "  w
// := 5" is indented, yet both must assign.
TEST_F(EvalTest, ScriptBlockAssignsWithTypeLetters)
{
    const QStringList script = {
        QStringLiteral("{aftersave}"),
        QStringLiteral("x := 1+2"),
        QStringLiteral("// a comment := 99"),
        QStringLiteral(""),
        QStringLiteral("y:=z"),
        QStringLiteral("  w := 5"),
        QStringLiteral("t := {a:=b}"),
        QStringLiteral("f(x)"),
        QStringLiteral("x := x*2"),
        QStringLiteral("qty := {1,250.50}"),
        QStringLiteral("{onexit}"),
        QStringLiteral("after := 1"),
    };
    // Registered before the run so that "y:=z" has a date to copy: y must take both the text and
    // the letter 'd'.
    eval.RegisterVariable(QStringLiteral("z"), u'd', QStringLiteral("01/04/2024"));
    eval.RegisterVariable(QStringLiteral("qty"), u'n', QStringLiteral("0"));
    eval.Script = &script;
    QStringList progress;
    eval.OnScriptProgress = [&](const QString &text) { progress.append(text); };

    // The argument is an index into the list: 1 starts just after the "{aftersave}" label at index
    // 0, and the run stops at "{onexit}", index 10.
    eval.RunScript(1);

    // These are the values after the whole block, so x is 6: the first line gives 3 and "x := x*2"
    // doubles it.
    const struct { const char *name; const char *value; char type; const char *why; } expected[] = {
        {"x", "6", 'n', "a new variable takes the type of the evaluation; later lines see earlier ones"},
        {"y", "01/04/2024", 'd', "a copied date variable gives a date"},
        {"w", "5", 'v', "a lone constant leaves the type untyped"},
        {"t", "a:=b", 'c', "the text after the first := is the expression"},
        {"qty", "1,250.50", 'n', "an existing variable keeps its type; cleaning follows the evaluation's type"},
    };
    for (const auto &e : expected) {
        const int index = eval.VariableIndex(QString::fromLatin1(e.name));
        // An unknown name gives -1, so the test must stop here before that index reaches
        // VariableAt.
        ASSERT_GE(index, 0) << e.name;
        EXPECT_EQ(eval.VariableAt(index).value, QString::fromLatin1(e.value)) << e.name << ": " << e.why;
        EXPECT_EQ(eval.VariableAt(index).type, QChar(e.type)) << e.name << ": " << e.why;
    }
    EXPECT_EQ(eval.VariableIndex(u"a comment"), -1) << "comment lines are skipped";
    EXPECT_EQ(eval.VariableIndex(u"after"), -1) << "the block ends at the next label";
    // f gets 3, not 6, because its line stands before the one that doubles x; this pins the order
    // of the lines.
    EXPECT_EQ(eval.calls, QStringList{"f(3,,)"}) << "a line without := runs for its effect";
    // The numbers are list indexes, so 2 and 3 (the comment and the empty line) are missing. An
    // empty text follows each line that is run, including f(x), which assigns nothing.
    EXPECT_EQ(progress, (QStringList{"Evaluating Line 1", "", "Evaluating Line 4", "", "Evaluating Line 5", "",
                                     "Evaluating Line 6", "", "Evaluating Line 7", "", "Evaluating Line 8", "",
                                     "Evaluating Line 9", ""}));
}

// Two lines fail in different ways between two good ones; the last line reads good, so it shows
// both that the run went on and that the old value survived.
TEST_F(EvalTest, FailedScriptLineAssignsNothingAndTheRunGoesOn)
{
    const QStringList script = {
        QStringLiteral("good := {kept}"),
        QStringLiteral("good := boom()"),
        QStringLiteral("fresh := 1}"),
        QStringLiteral("last := good+{!}"),
    };
    eval.Script = &script;
    eval.RunScript(0);
    EXPECT_EQ(eval.GetVariable(QStringLiteral("good")), QStringLiteral("kept"));
    EXPECT_EQ(eval.VariableIndex(u"fresh"), -1);
    EXPECT_EQ(eval.GetVariable(QStringLiteral("last")), QStringLiteral("kept!"));
    // One trace line for "boom()" and one for "1}"; the two good lines add none.
    EXPECT_EQ(trace.count(QStringLiteral("# 1#Error while evaluating expression.")), 2);

    // The remaining runs have no expectations of their own: they pass by returning without an
    // exception.
    eval.Script = nullptr;
    eval.RunScript(0);      // no script list: nothing to do
    const QStringList empty;
    eval.Script = &empty;
    eval.RunScript(0);
    eval.Script = &script;
    eval.RunScript(10);     // past the end
}

// Each reading moves the clock on by a minute, so a second reading within one run would show up as
// a different time.
TEST_F(EvalTest, AnEvaluationAndAScriptRunReadTheClockOnce)
{
    int readings = 0;
    Clock::setReadingHook([&readings] {
        ++readings;
        Clock::advance(60 * 1000);
    });
    ASSERT_TRUE(eval.Evaluate(QStringLiteral("Time()+{ }+Time()+{ }+Time()"))) << eval.LastError.toStdString();
    EXPECT_EQ(eval.Result.toString(), QStringLiteral("10:31:00 10:31:00 10:31:00"));
    EXPECT_EQ(readings, 1);

    const QStringList script = {
        QStringLiteral("a := Time()"),
        QStringLiteral("b := Date()"),
        QStringLiteral("c := Time()"),
    };
    eval.Script = &script;
    eval.RunScript(0);
    EXPECT_EQ(eval.GetVariable(QStringLiteral("a")), QStringLiteral("10:32:00"));
    EXPECT_EQ(eval.GetVariable(QStringLiteral("b")), QStringLiteral("15/03/2024"));
    // A reading for each line would put c later than a; the equal times and the total of 2
    // readings rule that out.
    EXPECT_EQ(eval.GetVariable(QStringLiteral("c")), QStringLiteral("10:32:00")) << "one reading per run";
    EXPECT_EQ(readings, 2);

    ASSERT_TRUE(eval.Evaluate(QStringLiteral("Time()")));
    EXPECT_EQ(eval.Result.toString(), QStringLiteral("10:33:00")) << "the next evaluation reads the clock again";
}

// With the system's clock (the suite runs again with TZ unset and naming a zone without a file) Date() and Time()
// are the local date and time the system gives.
TEST_F(EvalTest, DateAndTimeAreTheSystemsLocalDateAndTime)
{
    Clock::reset();
    for (int i = 0; i < 20; ++i) {
        const QDateTime before = QDateTime::currentDateTime();
        ASSERT_TRUE(eval.Evaluate(QStringLiteral("Date()")));
        const QString date = eval.Result.toString();
        ASSERT_TRUE(eval.Evaluate(QStringLiteral("Time()")));
        const QDateTime after = QDateTime::currentDateTime();
        const QString format = QStringLiteral("dd/MM/yyyy HH:mm:ss");
        const QString got = date + u' ' + eval.Result.toString();
        // The second may change between the two snapshots, so either one may match. If more than a
        // second passes, the result can match neither, as with 12:00:01 between 12:00:00 and
        // 12:00:02, and the round is let through.
        EXPECT_TRUE(got == before.toString(format) || got == after.toString(format) || before.secsTo(after) > 1)
            << got.toStdString() << " between " << before.toString(format).toStdString() << " and "
            << after.toString(format).toStdString();
    }
}

} // namespace
