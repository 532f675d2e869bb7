// Several thousand generated expressions: plain evaluation, typed prepared steps and general prepared steps answer
// alike (value, type, error), and as the outcomes kept in golden/differential.txt. Those were written by the
// evaluator that kept every intermediate number as a binary float rounded to 15 digits; where it left binary noise
// in a result (915.68-914.99 gave 0.689999999999941) or rounded a rounded float again, the exact decimals give the
// amount itself: such outcomes are counted as corrections, which must stay rare.
#include "expr/tests/EvalTestSupport.h"

#include "expr/EvalNumbers.h"

#include <QFile>
#include <QTextStream>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>

namespace {

// mt19937 is fully specified by the standard, so the same seed gives the same expressions everywhere; the
// distributions of <random> are not, hence the plain modulo.
class Generator
{
public:
    explicit Generator(unsigned seed) : m_rng(seed) {}

    // A prepared run stops at an Eval call and evaluates that call's value, a plain one evaluates the final value
    // again: the two agree only when Eval is the whole expression.
    QString Top()
    {
        const QString text = Expression();
        return Pick(20) == 0 ? QStringLiteral("Eval({%1})").arg(text) : text;
    }

    QString Expression(int depth = 0)
    {
        const unsigned shape = Pick(depth > 2 ? 3 : 10);
        if (shape < 3)
            return Operand();
        if (shape < 7)
            return Expression(depth + 1) + Operator() + Expression(depth + 1);
        if (shape < 9)
            return u'(' + Expression(depth + 1) + u')';
        return Call(depth);
    }

private:
    unsigned Pick(unsigned n) { return unsigned(m_rng() % n); }

    QString Number()
    {
        static const char *const wholes[] = {"0", "1", "2", "7", "10", "12", "99", "100", "915", "1000", "123456"};
        QString text = QString::fromLatin1(wholes[Pick(11)]);
        const unsigned decimals = Pick(7);
        if (decimals > 0) {
            text += u'.';
            for (unsigned i = 0; i < decimals; ++i)
                text += QChar(u'0' + Pick(10));
        }
        return text;
    }

    QString Operand()
    {
        static const char *const names[] = {"n1", "n2", "n3", "n4", "n5", "n6", "n7", "c1", "c2", "c3", "c4",
                                            "d1", "d2", "d3", "d4", "d5", "N4", "nov"};
        switch (Pick(8)) {
        case 0: case 1: case 2:
            return Number();
        case 3: case 4: case 5:
            return QString::fromLatin1(names[Pick(18)]);
        case 6: {
            static const char *const literals[] = {"{abc}", "{}", "{12.5}", "{01/04/2024}", "{ 1 }", "{a,b}", "{1}"};
            return QString::fromLatin1(literals[Pick(7)]);
        }
        default:
            return QStringLiteral("~e~");
        }
    }

    QString Operator()
    {
        static const char ops[] = "+-*/><=#$&|";
        return QString(QChar(ops[Pick(11)]));
    }

    QString Call(int depth)
    {
        const QString a = Expression(depth + 2);
        const QString b = Expression(depth + 2);
        switch (Pick(12)) {
        case 0: return QStringLiteral("Round(%1,%2)").arg(a).arg(Pick(4));
        case 1: return QStringLiteral("abs(%1)").arg(a);
        case 2: return QStringLiteral("Upper(%1)").arg(a);
        case 3: return QStringLiteral("IIF(%1,%2,{x})").arg(a, b);
        case 4: return QStringLiteral("AddToDate(d1,%1)").arg(a);
        case 5: return QStringLiteral("DTOC(%1)").arg(a);
        case 6: return QStringLiteral("SubStr(%1,1,3)").arg(a);
        case 7: return QStringLiteral("Val(%1)").arg(a);
        case 8: return QStringLiteral("Str(%1)").arg(a);
        case 9: return QStringLiteral("dayofdate(%1)").arg(a);
        case 10: return QStringLiteral("Str(%1+%2)").arg(a, b);
        default: return QStringLiteral("Trim(%1)").arg(a);
        }
    }

    std::mt19937 m_rng;
};

const std::vector<Var> &Variables()
{
    static const std::vector<Var> vars = {
        {"n1", 'n', "12.5"},  {"n2", 'n', "0.1"},       {"n3", 'n', "-3"},         {"n4", 'n', "915.68"},
        {"n5", 'n', "914.99"}, {"n6", 'n', ""},          {"n7", 'n', "1,234.50"},   {"c1", 'c', "abc"},
        {"c2", 'c', ""},      {"c3", 'c', "null"},      {"c4", 'c', "12"},         {"d1", 'd', "01/04/2024"},
        {"d2", 'd', "15/05/2024"}, {"d3", 'd', ""},      {"d4", 'd', "  /  /    "}, {"d5", 'd', "1/2/2023"},
    };
    return vars;
}

struct Outcome
{
    bool ok = false;
    QString value;
    QChar type;
    QString error;

    QString Line() const
    {
        return QStringLiteral("%1\t%2\t%3\t%4").arg(QString(QChar(ok ? u'1' : u'0')), value, QString(type), error);
    }
    bool operator==(const Outcome &) const = default;
};

void PrintTo(const Outcome &o, std::ostream *os)
{
    *os << o.Line().toStdString();
}

Outcome Plain(TEVAL &eval, const QString &text)
{
    Outcome o;
    o.ok = eval.Evaluate(text);
    o.value = o.ok ? eval.Result.toString() : QString();
    o.type = eval.LastType;
    o.error = o.ok ? QString() : eval.LastError;
    return o;
}

Outcome Prepared(TEVAL &eval, int id)
{
    Outcome o;
    try {
        o.ok = eval.RunPrepared(id);
        o.value = eval.Result.toString();
    } catch (const Exception &e) {
        o.error = e.Message();
    }
    o.type = eval.LastType;
    return o;
}

constexpr int ExpressionCount = 4000;

QString GoldenPath()
{
    return QStringLiteral(KORVEX_TEST_SOURCE_DIR "/golden/differential.txt");
}

// True when the kept number differs from today's only in binary noise or in the rounding of its last digit: both
// read as numbers, and today's text is shorter (the noise is gone) and agrees to 12 digits, or is as long and
// agrees to 14. The old evaluator rounded a
// binary result (itself rounded) to 15 digits; today's rounds the exact decimal once.
bool NoiseCorrected(const QString &kept, const QString &now)
{
    double a = 0;
    double b = 0;
    if (!EvalNumbers::ReadOperand(kept, a) || !EvalNumbers::ReadOperand(now, b) || kept.trimmed().isEmpty())
        return false;
    const double gap = std::fabs(a - b) / std::max(1.0, std::fabs(b));
    return (gap <= 1e-12 && now.size() < kept.size()) || (gap <= 1e-14 && now.size() == kept.size());
}

TEST_F(EvalTest, GeneratedExpressionsAnswerAlikePlainPreparedAndAsBefore)
{
    Current().TraceOn = false;
    TEVAL plain;
    TEVAL prepared;
    // With a trace hook every prepared run takes the general steps, also where the typed steps would answer.
    TEVAL general;
    general.SetTraceHook([](const QString &) {});
    RegisterAll(plain, Variables());
    RegisterAll(prepared, Variables());
    RegisterAll(general, Variables());

    Generator generator(20241215);
    QStringList lines;
    QStringList expressions;
    for (int i = 0; i < ExpressionCount; ++i) {
        const QString text = generator.Top();
        expressions << text;
        const Outcome p = Plain(plain, text);
        const Outcome r = Prepared(prepared, prepared.Prepare(text));
        EXPECT_EQ(p, r) << "#" << i << " " << text.toStdString();
        const int id = general.Prepare(text);
        Current().TraceOn = true;
        const Outcome g = Prepared(general, id);
        Current().TraceOn = false;
        EXPECT_EQ(p, g) << "#" << i << " " << text.toStdString() << " (general steps)";
        lines << text + u'\t' + p.Line();
    }

    if (const char *out = std::getenv("KORVEX_WRITE_DIFFERENTIAL")) {
        QFile file(QString::fromLocal8Bit(out));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QTextStream(&file) << lines.join(u'\n') << u'\n';
        return;
    }

    QFile golden(GoldenPath());
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly)) << GoldenPath().toStdString();
    const QStringList kept = QString::fromUtf8(golden.readAll()).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(kept.size(), ExpressionCount);
    int corrected = 0;
    for (int i = 0; i < ExpressionCount; ++i) {
        const QStringList was = kept[i].split(u'\t');
        const QStringList now = lines[i].split(u'\t');
        ASSERT_EQ(was.size(), 5) << kept[i].toStdString();
        ASSERT_EQ(was[0], expressions[i]) << "the generator must not change";
        if (was == now)
            continue;
        const bool noise = was[1] == now[1] && was[3] == now[3] && NoiseCorrected(was[2], now[2]);
        if (noise) {
            ++corrected;
            continue;
        }
        ADD_FAILURE() << "#" << i << " " << expressions[i].toStdString() << "\n kept: " << kept[i].toStdString()
                      << "\n now:  " << lines[i].toStdString();
    }
    // Corrections are rare: a handful among thousands.
    EXPECT_LT(corrected, ExpressionCount / 100);
    std::printf("%d of %d kept outcomes corrected in their last digit or their noise\n", corrected, ExpressionCount);
}

} // namespace
