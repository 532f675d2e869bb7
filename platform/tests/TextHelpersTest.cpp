// The fast readers and keys of names and numbers agree with the Qt routines they stand in for.
#include "platform/DecimalText.h"
#include "platform/NoCaseKey.h"

#include <QHash>
#include <QLocale>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

namespace {

// Judges both readers by acceptance first. The values are compared only when both accept the text,
// and NaN is left out because it is unequal even to itself.
void ExpectSameAsQt(const QString &text)
{
    bool qtOk = false, ok = false;
    const double qt = text.toDouble(&qtOk);
    const double ours = DecimalToDouble(text, &ok);
    EXPECT_EQ(ok, qtOk) << text.toStdString();
    if (ok && qtOk && !std::isnan(qt))
        EXPECT_EQ(ours, qt) << text.toStdString();
}

TEST(DecimalText, ReadsAsQStringToDoubleDoes)
{
    for (const char *text : {"0", "-0", "12", "007.500", "-12.340", "5.", ".5", "-.5", "0.1", "1234567.891",
                             "99999999999999999999", "", "-", ".", "--5", "1-2", "1.2.3", "..5", " 5", "5 ", "1e5",
                             "1,000", "+5", "inf", "nan", "0x10"})
        ExpectSameAsQt(QString::fromLatin1(text));
    // Every short text of the characters the fast path reads.
    std::mt19937 random(7);
    // Twelve characters, so the index random() % 12 below reaches each of them and never the
    // closing zero of the array. The point and the minus come up often enough that many of the
    // texts are malformed, which tests refusals as well as values.
    const char chars[] = "0123456789.-";
    for (int i = 0; i < 20000; ++i) {
        QString text;
        // One to eight characters; the empty text is among the fixed cases above.
        for (int n = 1 + int(random() % 8); n > 0; --n)
            text += QChar(chars[random() % 12]);
        ExpectSameAsQt(text);
    }
}

TEST(DecimalText, NumbersAreWrittenAsTheShortestTextInPlainDigits)
{
    // The cases pin where plain digits end: 1e-10 and 1e20 are still written out, 1.5e-11 and 1e21
    // take an exponent. 9007199254740993 is 2^53 + 1, which no double holds, so the literal itself
    // is already ...992 before NumberText sees it. 95573296977692021 lies where doubles are 16
    // apart, so sixteen digits name it and a zero fills the last place.
    const struct
    {
        double x;
        const char *text;
    } cases[] = {
        {12345678901234.56, "12345678901234.56"}, {0.00005, "0.00005"}, {1e-7, "0.0000001"}, {1e-10, "0.0000000001"},
        {1.5e-11, "1.5e-11"}, {-0.5, "-0.5"}, {0.0, "0"}, {-0.0, "0"}, {0.1 + 0.2, "0.30000000000000004"},
        {1e20, "100000000000000000000"}, {1e21, "1e+21"}, {95573296977692021.0, "95573296977692020"},
        {9007199254740993.0, "9007199254740992"}, {-123456789012.34, "-123456789012.34"}, {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e+308"}, {INFINITY, "inf"}, {-INFINITY, "-inf"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(NumberText(c.x), QString::fromLatin1(c.text));
        double back = 0;
        // The infinities have a text but do not read back, since ReadNumberText refuses "inf";
        // only finite values make the round trip.
        if (std::isfinite(c.x)) {
            ASSERT_TRUE(ReadNumberText(NumberText(c.x), back));
            EXPECT_EQ(back, c.x);
        }
    }
    // Widened to a double, 0.1f is about 0.10000000149, so the float must be shortened as a float
    // to give "0.1".
    EXPECT_EQ(NumberText(0.1f), QStringLiteral("0.1")) << "a float by its own shortest text";
    // Every double reads back from its text: random bit patterns over the whole range.
    std::mt19937_64 random(11);
    int wrong = 0;
    for (int i = 0; i < 100000; ++i) {
        double x;
        const quint64 bits = random();
        // Copying the bytes turns the 64 random bits into a double with the same pattern, where a
        // numeric conversion would give only whole numbers. The patterns that are infinities or
        // NaN are passed over below.
        std::memcpy(&x, &bits, sizeof x);
        double back = 0;
        if (std::isfinite(x) && (!ReadNumberText(NumberText(x), back) || back != x))
            ++wrong;
    }
    EXPECT_EQ(wrong, 0);
    // Amounts of up to four decimals, and the doubles next to them (which have no short text), the same text as
    // Qt's shortest digits: the short decimal is found only where it is the shortest text.
    std::mt19937_64 amounts(13);
    int differ = 0;
    for (int i = 0; i < 100000; ++i) {
        const int decimals = int(amounts() % 5);
        const double scale[] = {1, 10, 100, 1000, 10000};
        // m runs from -10^12 to 10^12 - 1. With m = 123456 and two decimals the amount is 1234.56,
        // or 1.23456 when the further division by 1000 is drawn.
        const qint64 m = qint64(amounts() % 2000000000000) - 1000000000000;
        const double amount = double(m) / scale[decimals] / (amounts() % 2 ? 1 : 1000);
        // The two neighbours differ from the amount in the last bit only. A shortcut that rounded
        // to a few decimals would give them the amount's text, and the comparison with Qt would
        // count that.
        for (const double x : {amount, std::nextafter(amount, 1e300), std::nextafter(amount, -1e300)})
            if (x != 0 && NumberText(x) != QString::number(x, 'f', QLocale::FloatingPointShortest))
                ++differ;
    }
    EXPECT_EQ(differ, 0);
}

TEST(DecimalText, ReadingTakesDecimalsAndExponentsAndRefusesEverythingElse)
{
    const struct
    {
        const char *text;
        bool ok;
        double x;
    } cases[] = {
        {"12345678901234.56", true, 12345678901234.56}, {" -0.5 ", true, -0.5}, {"+5", true, 5}, {"5.", true, 5},
        {".5", true, 0.5}, {"5e-05", true, 0.00005}, {"1E+3", true, 1000}, {"-0", true, 0},
        {"", false, 0}, {"-", false, 0}, {".", false, 0}, {"1e", false, 0}, {"1e+", false, 0}, {"12a", false, 0},
        {"1.2.3", false, 0}, {"1,000", false, 0}, {"nan", false, 0}, {"inf", false, 0}, {"0x10", false, 0},
        {"1e400", false, 0}, {"--5", false, 0}, {"+-5", false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // No accepted case expects -1, so a reader that answers true without setting x is caught.
        double x = -1;
        EXPECT_EQ(ReadNumberText(QString::fromLatin1(c.text), x), c.ok);
        if (c.ok) {
            EXPECT_EQ(x, c.x);
            // -0 == 0 holds for doubles, so the comparison above cannot tell them apart; only the
            // sign bit can.
            EXPECT_FALSE(std::signbit(x) && x == 0) << "-0 reads as 0";
        }
    }
}

TEST(DecimalText, SameNumberComparesTheExactDecimals)
{
    // The texts are compared as decimals, not through a double: 0.1 and 0.10000000000000001 read
    // as the same double and still differ here. Texts that are no numbers are the same only when
    // they are alike, as "12a" with "12a".
    const struct
    {
        const char *a, *b;
        bool same;
    } cases[] = {
        {"1.5", "1.50", true}, {"0.00005", "5e-05", true}, {"-0", "0", true}, {"0.000", "0e10", true},
        {"1200", "1.2e3", true}, {"007.10", "7.1", true}, {" 3 ", "3", true}, {"+2", "2", true},
        {"0.1", "0.10000000000000001", false}, {"12345678901234.56", "12345678901234.6", false},
        {"-1", "1", false}, {"100", "10", false}, {"12a", "12a", true}, {"12a", "12b", false}, {"12a", "12", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        // Both orders are asked, since the answer must not depend on which text comes first.
        EXPECT_EQ(SameNumberText(QString::fromLatin1(c.a), QString::fromLatin1(c.b)), c.same);
        EXPECT_EQ(SameNumberText(QString::fromLatin1(c.b), QString::fromLatin1(c.a)), c.same);
    }
}

// The short answer for plain decimals of up to 15 digits agrees with reading the text and writing it back.
TEST(DecimalText, ANumberTextReadsBackAsWrittenAsTheFullRoundTripSays)
{
    // The long way round, used as the reference: read the text, write the double, and compare the
    // decimals. It is false for a text that does not read and for one whose digits the double
    // could not keep.
    const auto full = [](const QString &t) {
        double x = 0;
        return ReadNumberText(t, x) && SameNumberText(t, NumberText(x));
    };
    // 12345678901234567 fails because doubles of that size are 2 apart, so the odd number reads as
    // an even neighbour. 007.10 passes, as leading and trailing zeros do not change the decimal.
    const struct
    {
        const char *text;
        bool back;
    } cases[] = {
        {"123456789012345", true}, {"-1234567890.12345", true}, {"0.000000000000001", true}, {"007.10", true},
        {"-0", true}, {"0", true}, {"999999999999999", true}, {"1250.50", true}, {"5.", true}, {".5", true},
        {"1e3", true}, {"0.1234567890123456789", false}, {"12345678901234567", false}, {"9007199254740993", false},
        {"", false}, {"-", false}, {".", false}, {"1.2.3", false}, {"12a", false}, {"--5", false}, {"1e400", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const QString t = QString::fromLatin1(c.text);
        EXPECT_EQ(ReadsBackAsWritten(t), c.back);
        EXPECT_EQ(ReadsBackAsWritten(t), full(t));
    }
    // Random plain decimals on both sides of 15 digits, the point anywhere.
    std::mt19937_64 random(148);
    int shortTrue = 0, longFalse = 0;
    for (int n = 0; n < 20000; ++n) {
        const int digits = 1 + int(random() % 18);
        QString t = random() % 2 ? QStringLiteral("-") : QString();
        // A point of 0 or of digits puts no point in the text, so whole numbers occur too. With
        // three digits, 1 gives d.dd, 2 gives dd.d, and 0 and 3 give ddd.
        const int point = int(random() % size_t(digits + 1));
        for (int d = 0; d < digits; ++d) {
            if (d == point && d > 0)
                t += u'.';
            t += QChar(u'0' + char16_t(random() % 10));
        }
        SCOPED_TRACE(t.toStdString());
        const bool back = ReadsBackAsWritten(t);
        // Stops at the first disagreement, with the text named by the trace.
        ASSERT_EQ(back, full(t));
        // The two counts show that both kinds of answer came up in the run. A text of 16 or more
        // digits may still read back, so only the refused ones are counted for the long side.
        shortTrue += digits <= 15 && back;
        longFalse += digits > 15 && !back;
    }
    EXPECT_GT(shortTrue, 0);
    EXPECT_GT(longFalse, 0) << "texts of more digits than a double holds are refused";
}

TEST(NoCaseKey, NamesEqualInAnyCaseAreOneKey)
{
    struct Case
    {
        QString a, b;
        bool same;
    };
    // A trailing blank counts as part of the name. The last case mixes a sign from beyond ASCII
    // with a plain letter in one name, so both ways of folding must work within a single key.
    const Case cases[] = {
        {"BSMAINid", "bsmainID", true},
        {"docno", "docno", true},
        {"docno", "docn0", false},
        {"qty", "qty ", false},
        {QString::fromUtf8("Straße"), QString::fromUtf8("STRAßE"), true},
        {QStringLiteral("k"), QString(QChar(0x212A)), true},        // the Kelvin sign folds to k
        {QStringLiteral("s"), QString(QChar(0x017F)), true},        // so does the long s to s
        {QString::fromUtf8("Ärger"), QString::fromUtf8("ärger"), true},
        {"ab_Z9", "AB_z9", true},
        {"g3", "g4", false},
        // signs one case bit apart are no letters: '@' '`', '[' '{', '^' '~'
        {"a@1", "a`1", false},
        {"[x]", "{x}", false},
        {"a^", "a~", false},
        {QStringLiteral("ka"), QString(QChar(0x212A)) + QStringLiteral("A"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.a.toStdString() + " / " + c.b.toStdString());
        // Qt's own comparison is checked against the table first, so a wrong expectation shows up
        // apart from a wrong key.
        EXPECT_EQ(c.a.compare(c.b, Qt::CaseInsensitive) == 0, c.same);
        EXPECT_EQ(NoCaseKey{c.a} == NoCaseKey{c.b}, c.same);
        // Equal keys must hash alike under the same seed, or a hash table would miss them. Unequal
        // keys may share a hash, so nothing is asked of them.
        if (c.same)
            EXPECT_EQ(qHash(NoCaseKey{c.a}, 11), qHash(NoCaseKey{c.b}, 11));
        // The lookup uses hash and equality together, as real use does. The default 0 stands for
        // not found, against the stored 1.
        QHash<NoCaseKey, int> index;
        index.insert(NoCaseKey{c.a}, 1);
        EXPECT_EQ(index.value(NoCaseKey{c.b}, 0), c.same ? 1 : 0);
    }
}

} // namespace
