/*
 * Answers each reading from the thread's stored run moment if there is one, otherwise from the
 * fixed or system time. One lock guards the shared clock state and hook, while run depth and
 * reading belong to each thread.
 */
#include "platform/Clock.h"

#include <mutex>
#include <optional>

namespace {
std::mutex g_lock;
bool g_fixed = false;
QDateTime g_at;
std::function<void()> g_hook;

// The zone's offset from UTC and the span of UTC milliseconds it was taken for.
constexpr qint64 ZoneSpan = 15 * 60 * 1000;
qint64 g_zoneFrom = 0, g_zoneUntil = 0;
int g_offset = 0;

thread_local int t_runDepth = 0;
thread_local std::optional<QDateTime> t_runReading;

// The caller must hold g_lock, which protects the cached offset.
QDateTime SystemNow()
{
    const qint64 utc = QDateTime::currentMSecsSinceEpoch();
    // An offset taken at 10:07 serves from 10:00 until 10:15; a clock set back before 10:00 also
    // forces a new look-up.
    if (utc < g_zoneFrom || utc >= g_zoneUntil) {
        g_offset = QDateTime::fromMSecsSinceEpoch(utc).offsetFromUtc();
        g_zoneFrom = utc - utc % ZoneSpan;
        g_zoneUntil = g_zoneFrom + ZoneSpan;
    }
    return QDateTime::fromMSecsSinceEpoch(utc, Qt::OffsetFromUTC, g_offset);
}
} // namespace

QDateTime Clock::now()
{
    if (t_runReading)
        return *t_runReading;
    std::function<void()> hook;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        hook = g_hook;
    }
    if (hook)
        hook();   // outside the lock: the hook may move the clock itself
    std::lock_guard<std::mutex> guard(g_lock);
    const QDateTime at = g_fixed ? g_at : SystemNow();
    // A hook that throws never gets here, so the run's next call tries again.
    if (t_runDepth > 0)
        t_runReading = at;
    return at;
}

void Clock::BeginRun()
{
    ++t_runDepth;
}

void Clock::EndRun()
{
    if (--t_runDepth == 0)
        t_runReading.reset();
}

void Clock::setFixed(const QDateTime &at)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_fixed = true;
    g_at = at;
}

void Clock::advance(qint64 msecs)
{
    std::lock_guard<std::mutex> guard(g_lock);
    // Has no effect on the system clock.
    if (g_fixed)
        g_at = g_at.addMSecs(msecs);
}

void Clock::reset()
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_fixed = false;
    g_hook = nullptr;
}

void Clock::setReadingHook(std::function<void()> hook)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_hook = std::move(hook);
}
