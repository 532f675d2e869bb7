// The program's clock: the system's local time as the zone in force gives it (the suite runs again with TZ unset
// and with TZ naming a zone that has no file), and one reading per run.
#include "platform/Clock.h"

#include <gtest/gtest.h>

namespace {

const QString Stamp = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");

TEST(ClockTest, ReadsTheLocalTimeThatTheSystemGives)
{
    Clock::reset();
    // Several readings, each between two of the system's own: the same instant, the same offset and the same
    // local text as the system's conversion (the offset being the same across the bracket).
    for (int i = 0; i < 50; ++i) {
        const QDateTime before = QDateTime::currentDateTime();
        const QDateTime at = Clock::now();
        const QDateTime after = QDateTime::currentDateTime();
        ASSERT_LE(before.toMSecsSinceEpoch(), at.toMSecsSinceEpoch());
        ASSERT_LE(at.toMSecsSinceEpoch(), after.toMSecsSinceEpoch());
        if (before.offsetFromUtc() != after.offsetFromUtc())
            continue;   // the zone's offset changed between the two
        EXPECT_EQ(at.offsetFromUtc(), before.offsetFromUtc());
        EXPECT_LE(before.toString(Stamp), at.toString(Stamp));
        EXPECT_LE(at.toString(Stamp), after.toString(Stamp));
    }
    const QDate before = QDate::currentDate();
    const QDate today = Clock::today();
    const QDate after = QDate::currentDate();
    EXPECT_TRUE(today == before || today == after);
}

TEST(ClockTest, ARunReadsTheClockOnceAndNestedRunsShareItsReading)
{
    int readings = 0;
    Clock::setFixed(QDateTime(QDate(2026, 3, 1), QTime(10, 0)));
    Clock::setReadingHook([&readings] {
        ++readings;
        Clock::advance(1000);
    });
    const QDateTime first = Clock::now();
    EXPECT_EQ(Clock::now(), first.addSecs(1)) << "outside a run every reading is taken";
    EXPECT_EQ(readings, 2);
    {
        const Clock::Run run;
        const QDateTime held = Clock::now();
        EXPECT_EQ(held, first.addSecs(2));
        {
            const Clock::Run inner;
            EXPECT_EQ(Clock::now(), held);
        }
        EXPECT_EQ(Clock::today(), held.date());
        EXPECT_EQ(Clock::time(), held.time());
        EXPECT_EQ(Clock::now(), held) << "the inner run's end keeps the outer run's reading";
        EXPECT_EQ(readings, 3);
    }
    EXPECT_EQ(Clock::now(), first.addSecs(3)) << "after the run the clock is read again";
    EXPECT_EQ(readings, 4);

    // A reading that fails inside a run is not held: the next reading tries again.
    bool fail = true;
    Clock::setReadingHook([&fail] {
        if (fail)
            throw std::runtime_error("clock cannot be read");
    });
    {
        const Clock::Run run;
        EXPECT_THROW(Clock::now(), std::runtime_error);
        fail = false;
        EXPECT_EQ(Clock::now(), first.addSecs(3));
    }
    Clock::reset();
}

} // namespace
