#include "platform/Clock.h"

#include <atomic>
#include <mutex>

namespace {
std::mutex g_lock;
bool g_fixed = false;
QDateTime g_at;
std::function<void()> g_hook;
}

QDateTime Clock::now()
{
    std::function<void()> hook;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        hook = g_hook;
    }
    if (hook)
        hook();   // outside the lock: the hook may move the clock itself
    std::lock_guard<std::mutex> guard(g_lock);
    return g_fixed ? g_at : QDateTime::currentDateTime();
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
