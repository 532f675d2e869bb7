/*
 * Makes row keys from the clock, or by counting on from the last clock key during a batch, and
 * holds small text helpers and the tree-order character mapping.
 */
#include "designer/DesignerKeys.h"

#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"

qint32 LastKey = 0;
qint32 KeyStep = 0;
bool KeyBatchMode = false;

namespace {
constexpr qint32 DayOffset = 693594000;

qint32 ClockKey()
{
    return DayOffset + Clock::now().time().msecsSinceStartOfDay();
}
}

qint32 GenerateTimeKey()
{
    if (LastKey > 0 && KeyBatchMode) {
        // LastKey stays put during a batch and only KeyStep grows. From a LastKey ending in 1, the
        // keys end in 4, 7 and 3: the third would end in 0, so it moves on by 3.
        qint32 result = LastKey + KeyStep;
        KeyStep += 3;
        if (result % 10 == 0) {   // keys ending in 0 are passed over
            result += 3;
            KeyStep += 3;
        }
        return result;
    }

    KeyStep = 3;
    try {
        for (;;) {
            const qint32 key = ClockKey();
            if (key != LastKey) {
                LastKey = key;
                return key;
            }
            // Same millisecond as the previous key: read again until the clock has moved on.
        }
    } catch (const std::exception &) {
        ShowMessage(QStringLiteral("Unable to generate key. May be a problem with the timer"));
        return LastKey + 1;
    }
}

QString ReplicateString(const QString &text, int count)
{
    return count > 0 ? text.repeated(count) : QString();
}

QString RepeatString(const QString &text, int count)
{
    return ReplicateString(text, count);
}

int CountChar(const QString &text, QChar c)
{
    return int(text.count(c));
}

int SiblingKeyChar(int n)
{
    if (n < 1)
        throw Exception(QStringLiteral("No tree-order character for position %1: positions start at 1").arg(n));
    if (n <= 8)
        return n;
    // Position 9 gives 14 and 26 gives 31; 27 would give 32, so it becomes 33.
    const int code = n + 5;
    return code >= 32 ? code + 1 : code;
}
