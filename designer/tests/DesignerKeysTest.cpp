// The designer's key generator against a fixed clock, its string routines and the text-interface defaults.
#include "designer/DesignerKeys.h"
#include "designer/TextInterfaceDefault.h"
#include "platform/Clock.h"
#include "platform/Exception.h"
#include "platform/ScriptedDialogs.h"

#include <gtest/gtest.h>

namespace {

// LastKey, KeyStep and KeyBatchMode are globals that outlive a test, so the fixture puts them back
// before each one.
class DesignerKeysTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A LastKey left over from an earlier test could equal the key of the fixed time, and the
        // generator would then wait for a clock that does not move. The test of batch mode before
        // any clock key also needs this zero.
        LastKey = 0;
        KeyStep = 0;
        KeyBatchMode = false;
        dialogs.installAsService();
    }
    void TearDown() override
    {
        // A reading hook may hold references to a test's locals, so it must not stay installed
        // once the test has ended.
        Clock::reset();
        KeyBatchMode = false;
    }
    static void StandAt(QTime time) { Clock::setFixed(QDateTime(QDate(2026, 5, 4), time)); }

    ScriptedDialogs dialogs;
};

// The key is a base plus the milliseconds since midnight: 693594000 at 00:00:00.000, and 86399999
// more, 779993999, in the last millisecond of the day.
TEST_F(DesignerKeysTest, ClockKeysSpanTheDay)
{
    StandAt(QTime(0, 0, 0, 0));
    EXPECT_EQ(GenerateTimeKey(), 693594000);
    StandAt(QTime(23, 59, 59, 999));
    EXPECT_EQ(GenerateTimeKey(), 779993999);
    EXPECT_EQ(LastKey, 779993999);
    EXPECT_EQ(KeyStep, 3);
}

// The hook runs before a reading is taken. Readings one and two therefore repeat the first key,
// and the third has already moved on by one millisecond, which gives first + 1.
TEST_F(DesignerKeysTest, SecondKeyInTheSameMillisecondWaitsForTheNextReading)
{
    StandAt(QTime(12, 0, 0, 0));
    const qint32 first = GenerateTimeKey();
    // The clock stands still for two more readings, then moves on by one millisecond at each reading.
    int readings = 0;
    Clock::setReadingHook([&] {
        if (++readings > 2)
            Clock::advance(1);
    });
    const qint32 second = GenerateTimeKey();
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(readings, 3) << "read again until the clock moved";
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

// Here k is 722394004. Steps of 3 lead to endings 07, 10, 13, 16, 19 and 22; the 10 is passed
// over, which leaves the offsets 3, 9, 12, 15 and 18.
TEST_F(DesignerKeysTest, BatchKeysCountOnAndSkipKeysEndingInZero)
{
    StandAt(QTime(8, 0, 0, 4));   // a key ending in 4
    const qint32 k = GenerateTimeKey();
    ASSERT_EQ(k % 10, 4);
    KeyBatchMode = true;
    QList<qint32> keys;
    for (int i = 0; i < 5; ++i)
        keys << GenerateTimeKey();
    EXPECT_EQ(keys, (QList<qint32>{k + 3, k + 9, k + 12, k + 15, k + 18}));
    EXPECT_EQ(LastKey, k) << "batch keys leave LastKey alone";

    KeyBatchMode = false;
    Clock::advance(7);
    EXPECT_EQ(GenerateTimeKey(), k + 7) << "cleared: the clock again";
    EXPECT_EQ(KeyStep, 3);
    KeyBatchMode = true;
    EXPECT_EQ(GenerateTimeKey(), k + 7 + 3) << "the count starts again from the new clock key";
}

// Batch counting needs a clock key to count from, so the first call reads the clock even in batch
// mode; 3600000 is one hour in milliseconds.
TEST_F(DesignerKeysTest, BatchModeBeforeAnyClockKeyReadsTheClock)
{
    StandAt(QTime(1, 0, 0, 0));
    KeyBatchMode = true;
    EXPECT_EQ(GenerateTimeKey(), 693594000 + 3600000);
    EXPECT_EQ(KeyStep, 3);
}

// The generator catches the exception itself, and LastKey stays at the last key that really came
// from the clock.
TEST_F(DesignerKeysTest, ClockErrorIsReportedAndAnswersLastKeyPlusOne)
{
    StandAt(QTime(9, 30, 0, 0));
    const qint32 k = GenerateTimeKey();
    Clock::setReadingHook([] { throw Exception("clock unreadable"); });
    EXPECT_EQ(GenerateTimeKey(), k + 1);
    EXPECT_EQ(LastKey, k);
    EXPECT_EQ(dialogs.texts(), QStringList{"Unable to generate key. May be a problem with the timer"});
}

TEST(DesignerStringsTest, ReplicateAndCount)
{
    EXPECT_EQ(ReplicateString("T", 255), QString(255, u'T'));
    EXPECT_EQ(RepeatString("ab", 3), "ababab");
    EXPECT_EQ(ReplicateString("T", 0), "");
    EXPECT_EQ(ReplicateString("T", -4), "") << "a negative count gives nothing";
    EXPECT_EQ(ReplicateString("", 10), "");

    EXPECT_EQ(CountChar("a,,b,c", u','), 3);
    EXPECT_EQ(CountChar("", u','), 0);
    EXPECT_EQ(CountChar("abc", u','), 0);
}

// Codes equal positions up to 8. From position 9 they run 5 ahead, past codes 9 to 13, and from
// position 27 they run 6 ahead, past 32 as well, so 100 gives 106. Positions count from 1.
TEST(DesignerStringsTest, SiblingKeyCharPassesOverControlCodesAndBlank)
{
    struct Case
    {
        int position, code;
    };
    for (const Case &c : std::vector<Case>{{1, 1}, {8, 8}, {9, 14}, {26, 31}, {27, 33}, {100, 106}})
        EXPECT_EQ(SiblingKeyChar(c.position), c.code) << c.position;
    for (int n = 1; n < 200; ++n) {
        const int code = SiblingKeyChar(n);
        EXPECT_FALSE((code >= 9 && code <= 13) || code == 32) << n;
    }
    for (int bad : {0, -1})
        EXPECT_THROW(SiblingKeyChar(bad), Exception) << bad;
}

TEST(DesignerStringsTest, TextInterfaceDefaults)
{
    const TextInterfaceDefault d;
    EXPECT_EQ(d.FieldLeft, 105);
    EXPECT_EQ(d.MapLeft, 525);
    EXPECT_EQ(d.FieldHeight, 21);
    EXPECT_EQ(d.FrameHeight, 487);
    EXPECT_EQ(d.EDocColor, QColor(Qt::red));
    EXPECT_EQ(d.UpdateDetailsColor, QColor(128, 0, 128));
    // A wrong count must end the test here, because the lines below index the list up to 6.
    ASSERT_EQ(d.DefaultButtons.size(), 7);
    EXPECT_EQ(d.DefaultButtons[3].Name, "btnNext");
    EXPECT_EQ(d.DefaultButtons[3].Caption, "Nex&t");
    EXPECT_EQ(d.DefaultButtons[6].Name, "btnClose");
}

} // namespace
