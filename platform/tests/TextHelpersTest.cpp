// The fast readers and keys of names and numbers agree with the Qt routines they stand in for.
#include "platform/DecimalText.h"
#include "platform/NoCaseKey.h"

#include <QHash>
#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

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
    const char chars[] = "0123456789.-";
    for (int i = 0; i < 20000; ++i) {
        QString text;
        for (int n = 1 + int(random() % 8); n > 0; --n)
            text += QChar(chars[random() % 12]);
        ExpectSameAsQt(text);
    }
}

TEST(NoCaseKey, NamesEqualInAnyCaseAreOneKey)
{
    struct Case
    {
        QString a, b;
        bool same;
    };
    const Case cases[] = {
        {"BSMAINid", "bsmainID", true},
        {"docno", "docno", true},
        {"docno", "docn0", false},
        {"qty", "qty ", false},
        {QString::fromUtf8("Straße"), QString::fromUtf8("STRAßE"), true},
        {QStringLiteral("k"), QString(QChar(0x212A)), true},        // the Kelvin sign folds to k
        {QStringLiteral("s"), QString(QChar(0x017F)), true},        // so does the long s to s
        {QString::fromUtf8("Ärger"), QString::fromUtf8("ärger"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.a.toStdString() + " / " + c.b.toStdString());
        EXPECT_EQ(c.a.compare(c.b, Qt::CaseInsensitive) == 0, c.same);
        EXPECT_EQ(NoCaseKey{c.a} == NoCaseKey{c.b}, c.same);
        if (c.same)
            EXPECT_EQ(qHash(NoCaseKey{c.a}, 11), qHash(NoCaseKey{c.b}, 11));
        QHash<NoCaseKey, int> index;
        index.insert(NoCaseKey{c.a}, 1);
        EXPECT_EQ(index.value(NoCaseKey{c.b}, 0), c.same ? 1 : 0);
    }
}

} // namespace
