#pragma once
// The designer's key generator for the rows it writes, and its small text routines.
//
// A key is the milliseconds since local midnight plus 693594000, so keys run from 693594000 to 779993999. The state
// is process-wide and unguarded (the designer has one GUI thread). The time is read through Clock: a test that fixes
// the clock must move it on at each reading (Clock::setReadingHook) before asking for a second key, or the second
// key waits for ever for the clock to move.
#include <QString>

// The last key taken from the clock (0 before the first one).
extern qint32 LastKey;
// What the next batch key adds to LastKey.
extern qint32 KeyStep;
// Set by a caller around a burst of rows: keys then count on from LastKey instead of reading the clock.
extern bool KeyBatchMode;

// A new key, different from the previous one. When the clock cannot be read it shows "Unable to generate key. May be
// a problem with the timer" and answers LastKey + 1 (LastKey itself is kept).
qint32 GenerateTimeKey();

// The text repeated count times; empty for a count of 0 or less. RepeatString is the same routine.
QString ReplicateString(const QString &text, int count);
QString RepeatString(const QString &text, int count);
// How often the character occurs in the text.
int CountChar(const QString &text, QChar c);
// The character code that stands for the n-th child (from 1) in a tree-order text: the codes 9 to 13 and 32 are
// passed over. A position below 1 raises Exception.
int SiblingKeyChar(int n);
