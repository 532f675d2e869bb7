// Numbers through the store and a real company file: a value comes back as it was typed, an unchanged save writes
// no history, a NULL column stays NULL, and a stored text that is no number is refused rather than changed.
#include "docstore/tests/DocTypeFixture.h"
#include "docstore/uStoreData.h"
#include "foundation/uGeneralFunctions.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

class StoredNumbersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Clock::setFixed(QDateTime(QDate(2026, 3, 14), QTime(10, 20, 30)));
        DocTypeFixture::Type t;
        t.transId = QStringLiteral("NV");
        DocTypeFixture::Frame head{QStringLiteral("Head"), QStringLiteral("NVMAIN"), false, 0, true, {}};
        for (const char *name : {"big", "tiny", "micro", "tenbn", "hundredbn", "neg", "zero", "blank", "gone"})
            head.fields.append({QString::fromLatin1(name), u'n', 20, 6, true, {}, {}, false, true});
        head.fields.append({QStringLiteral("party"), u'c', 50, 0, true, QStringLiteral("PARTY"), QStringLiteral("name"), true, true});
        DocTypeFixture::Frame lines{QStringLiteral("Lines"), QStringLiteral("NVDTL"), true, 0, true, {}};
        lines.fields = {{QStringLiteral("amount"), u'n', 20, 6, true, {}, {}, false, true}};
        t.frames = {head, lines};
        fx.Install(t);
    }
    void TearDown() override { Clock::reset(); }

    std::unique_ptr<TStoreData> Loaded(double id)
    {
        auto s = fx.MakeStore(QStringLiteral("NV"));
        s->Load(id);
        return s;
    }
    // Every stored value of the header as SQLite quotes it (type and exact value), the standard columns left out.
    QString HeaderColumns()
    {
        return fx.Value(QStringLiteral("select quote(big)||' '||quote(tiny)||' '||quote(micro)||' '||quote(tenbn)||' '||"
                                       "quote(hundredbn)||' '||quote(neg)||' '||quote(zero)||' '||quote(blank)||' '||"
                                       "quote(gone)||' '||quote(party) from NVMAIN")).toString();
    }
    QStringList History()
    {
        QStringList out;
        for (const QVariantMap &r : fx.Rows(QStringLiteral("select * from NVHISTORY order by HISTORYID")))
            out << r.value("fieldname").toString() + u'=' + r.value("oldvalue").toString() + u'>'
                       + r.value("newvalue").toString();
        return out;
    }

    DocTypeFixture fx;
};

TEST_F(StoredNumbersTest, NumbersComeBackAsTypedAndAnUnchangedSaveWritesNoHistory)
{
    const struct
    {
        const char *field, *typed, *loaded;
    } cases[] = {
        {"big", "12345678901234.56", "12345678901234.56"},
        {"tiny", "0.00005", "0.00005"},
        {"micro", "0.0000001", "0.0000001"},
        {"tenbn", "10000000000.37", "10000000000.37"},
        {"hundredbn", "123456789012.34", "123456789012.34"},
        {"neg", "-0.5", "-0.5"},
        {"zero", "0", "0"},
        {"blank", "", "0"},         // an empty number of a new document is stored as 0
        {"gone", "7", ""},          // set to NULL below
    };
    auto s = fx.MakeStore(QStringLiteral("NV"));
    for (const auto &c : cases)
        s->StoreFieldByName(QString::fromLatin1(c.field), 1, QString::fromLatin1(c.typed));
    s->StoreFieldByName(QStringLiteral("party"), 1, QStringLiteral("Acme"), QString(), 501, 0, 0);
    const double id = fx.SaveCommitted(*s);
    EXPECT_EQ(fx.Value("select big from NVMAIN").toDouble(), 12345678901234.56);
    fx.Exec(QStringLiteral("update NVMAIN set gone = NULL, party = NULL"));
    const QString stored = HeaderColumns();

    for (int pass = 1; pass <= 2; ++pass) {
        SCOPED_TRACE(pass);
        auto again = Loaded(id);
        for (const auto &c : cases)
            EXPECT_EQ(again->GetFieldValue(QString::fromLatin1(c.field), 1), QString::fromLatin1(c.loaded)) << c.field;
        const TFieldRec &party = again->FieldAt(again->IndexOfField(QStringLiteral("party"), 1));
        EXPECT_EQ(party.IdValue, 0);
        EXPECT_EQ(party.Value, QString());
        // The window hands back what it shows: the empty NULL number stays empty.
        again->StoreFieldByName(QStringLiteral("gone"), 1, QString());
        EXPECT_EQ(again->GetFieldValue(QStringLiteral("gone"), 1), QString());
        fx.SaveCommitted(*again);
        EXPECT_EQ(History(), QStringList()) << "an unchanged document writes no history";
        EXPECT_EQ(HeaderColumns(), stored) << "and every value stays as it was, NULL as NULL";
    }
    EXPECT_TRUE(stored.endsWith(QLatin1String("NULL NULL"))) << stored.toStdString();

    // A changed value is written as typed, and only the changed ones make history.
    auto changed = Loaded(id);
    changed->StoreFieldByName(QStringLiteral("big"), 1, QStringLiteral("12345678901234.57"));
    changed->StoreFieldByName(QStringLiteral("tiny"), 1, QStringLiteral("5e-05"));      // the same number
    changed->StoreFieldByName(QStringLiteral("gone"), 1, QStringLiteral("3"));
    changed->StoreFieldByName(QStringLiteral("party"), 1, QStringLiteral("Acme"), QString(), 501, 0, 0);
    fx.SaveCommitted(*changed);
    EXPECT_EQ(History(), (QStringList{"big=12345678901234.56>12345678901234.57", "gone=>3", "party=>Acme"}));
    EXPECT_EQ(fx.Value("select big from NVMAIN").toDouble(), 12345678901234.57);
    EXPECT_EQ(fx.Value("select gone from NVMAIN").toDouble(), 3.0);
    EXPECT_EQ(fx.Value("select party from NVMAIN").toDouble(), 501.0);
}

// The shortest decimal that reads back as x, in plain digits, found by printing x with more and more digits
// (printf prints the exact binary value correctly rounded).
QString ShortestPlain(double x)
{
    char text[64];
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(text, sizeof text, "%.*e", digits - 1, x);
        if (std::strtod(text, nullptr) == x)
            break;
    }
    // d.ddde±x into plain digits.
    const QString t = QString::fromLatin1(text);
    const qsizetype e = t.indexOf(u'e');
    const bool negative = t.startsWith(u'-');
    QString digits = t.mid(negative ? 1 : 0, e - (negative ? 1 : 0)).remove(u'.');
    int exponent = t.mid(e + 1).toInt();
    while (digits.size() > 1 && digits.endsWith(u'0'))
        digits.chop(1);
    QString out;
    if (exponent < 0)
        out = QStringLiteral("0.") + QString(-exponent - 1, u'0') + digits;
    else if (digits.size() <= exponent + 1)
        out = digits + QString(exponent + 1 - digits.size(), u'0');
    else
        out = digits.left(exponent + 1) + u'.' + digits.mid(exponent + 1);
    return (negative ? QStringLiteral("-") : QString()) + out;
}

TEST_F(StoredNumbersTest, RandomDecimalsComeBackAsTheShortestTextOfTheirNumber)
{
    // Decimals of 1 to 18 digits with 0 to 6 decimals. A double holds every decimal of up to 15 digits, so those
    // come back exactly as typed; a longer one comes back as the shortest text of the double nearest to it, which
    // is the typed text whenever the double still tells it apart.
    std::mt19937_64 random(20260314);
    QStringList typed;
    for (int i = 0; i < 400; ++i) {
        const int digits = 1 + int(random() % 18), decimals = int(random() % 7);
        QString text = QString::number(1 + random() % 9);
        for (int d = 1; d < digits; ++d)
            text += QChar(u'0' + int(random() % 10));
        if (decimals > 0) {
            while (text.size() <= decimals)
                text.prepend(u'0');
            text.insert(text.size() - decimals, u'.');
            while (text.endsWith(u'0'))
                text.chop(1);           // the shortest text has no trailing zeros
            if (text.endsWith(u'.'))
                text.chop(1);
        }
        if (text.startsWith(QLatin1String("00")) || (text.startsWith(u'0') && text.size() > 1 && text[1] != u'.'))
            text.remove(0, 1);
        if (random() % 4 == 0)
            text.prepend(u'-');
        typed << text;
    }
    auto s = fx.MakeStore(QStringLiteral("NV"));
    s->StoreFieldByName(QStringLiteral("zero"), 1, QStringLiteral("0"));
    for (int row = 1; row <= typed.size(); ++row) {
        s->AppendEmptyRow(2);
        s->StoreFieldByName(QStringLiteral("amount"), row, typed[row - 1]);
    }
    const double id = fx.SaveCommitted(*s);
    auto loaded = Loaded(id);
    int identical = 0, shortDecimals = 0;
    for (int row = 1; row <= typed.size(); ++row) {
        const QString &text = typed[row - 1];
        const QString back = loaded->GetFieldValue(QStringLiteral("amount"), row);
        EXPECT_EQ(back, ShortestPlain(std::strtod(text.toLatin1().constData(), nullptr))) << text.toStdString();
        qsizetype significant = 0;
        bool leading = true;
        for (const QChar c : text)
            if (c.isDigit() && !(leading && c == u'0')) {
                leading = false;
                ++significant;
            }
        if (significant <= 15) {
            ++shortDecimals;
            EXPECT_EQ(back, text) << "a decimal of up to 15 digits comes back as typed";
        }
        identical += back == text;
    }
    EXPECT_GT(shortDecimals, 200);
    EXPECT_GT(identical, shortDecimals) << "most longer ones come back as typed too";
    // Saved again unchanged, nothing moves.
    const QVariant before = fx.Value("select group_concat(quote(amount)) from NVDTL");
    fx.SaveCommitted(*loaded);
    EXPECT_EQ(fx.Value("select group_concat(quote(amount)) from NVDTL"), before);
    EXPECT_EQ(History(), QStringList());
}

TEST_F(StoredNumbersTest, AStoredTextThatIsNoNumberIsRefusedNotTurnedInto0OrInfinity)
{
    auto s = fx.MakeStore(QStringLiteral("NV"));
    s->StoreFieldByName(QStringLiteral("big"), 1, QStringLiteral("1.5"));
    const double id = fx.SaveCommitted(*s);
    const struct
    {
        const char *stored, *message;
    } cases[] = {
        {"12a", "'12a' is not a valid floating point value"},
        {"nan", "'nan' is not a valid floating point value"},
        {"1e400", "'inf' is not a valid floating point value"},       // the column holds it as infinity
        {"-1e400", "'-inf' is not a valid floating point value"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        fx.Exec(QStringLiteral("update NVMAIN set big = :v"), {{"v", QString::fromLatin1(c.stored)}});
        const QString before = HeaderColumns();
        auto again = fx.MakeStore(QStringLiteral("NV"));
        try {
            again->Load(id);
            ADD_FAILURE() << "loaded";
        } catch (const EConvertError &e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), QString::fromLatin1(c.message));
        }
        EXPECT_EQ(HeaderColumns(), before);
    }

    // Typed, such a text is refused by the save, which the owner rolls back.
    fx.Exec(QStringLiteral("update NVMAIN set big = 2.5"));
    for (const char *text : {"12a", "1e400", "nan", "inf", "0x10", "1.2.3"}) {
        SCOPED_TRACE(text);
        auto again = Loaded(id);
        again->StoreFieldByName(QStringLiteral("big"), 1, QString::fromLatin1(text));
        EXPECT_THROW(fx.SaveCommitted(*again), EConvertError);
        EXPECT_EQ(fx.Value("select quote(big) from NVMAIN").toString(), QStringLiteral("2.5"));
    }
}

} // namespace
