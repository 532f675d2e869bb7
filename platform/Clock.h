#pragma once
// The program's clock. Every reading of the date or time goes through it, so tests and SQL agree on the time.
// The local time is the system's UTC time plus the zone's offset; the offset is looked up in the zone data at the
// first reading and again once the quarter of an hour it was taken in has passed (every change of a zone's offset
// falls on a quarter-hour), so a reading costs no look-up of the zone file.
#include <QDateTime>

#include <functional>

class Clock
{
public:
    static QDateTime now();           // local date and time, milliseconds included
    static QDate today() { return now().date(); }
    static QTime time() { return now().time(); }

    // One reading per run: while a Run lives on this thread (a save, an evaluation), the first reading is taken
    // and every later one gives the same moment. Runs nest; the outermost one decides.
    class Run
    {
    public:
        Run() { BeginRun(); }
        ~Run() { EndRun(); }
        Run(const Run &) = delete;
        Run &operator=(const Run &) = delete;
    };
    // A run as two calls, for a run that does not end in the scope it begins in; every BeginRun needs its EndRun.
    static void BeginRun();
    static void EndRun();

    static void setFixed(const QDateTime &at);   // tests: the clock stands at this moment
    static void advance(qint64 msecs);           // tests: move a fixed clock on
    static void reset();                         // back to the system clock, without a reading hook
    // tests: called at every reading, before the time is taken (inside a Run, at its one reading); it may move a
    // fixed clock on (advance) or throw to stand for a clock that cannot be read. An empty hook removes it.
    static void setReadingHook(std::function<void()> hook);
};
