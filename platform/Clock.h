#pragma once
// The program's clock. Every reading of the date or time goes through it, so tests and SQL agree on the time.
#include <QDateTime>

#include <functional>

class Clock
{
public:
    static QDateTime now();           // local date and time, milliseconds included
    static QDate today() { return now().date(); }
    static QTime time() { return now().time(); }

    static void setFixed(const QDateTime &at);   // tests: the clock stands at this moment
    static void advance(qint64 msecs);           // tests: move a fixed clock on
    static void reset();                         // back to the system clock, without a reading hook
    // tests: called at every reading, before the time is taken; it may move a fixed clock on (advance) or throw to
    // stand for a clock that cannot be read. An empty hook removes it.
    static void setReadingHook(std::function<void()> hook);
};
