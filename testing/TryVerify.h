#pragma once
// Waiting checks that report to GoogleTest. Qt's QTRY_ macros report to QtTest's own result log, which a GoogleTest
// run never reads: a wait that timed out returned from the test and it still passed.
#include <QDeadlineTimer>
#include <QTest>

#include <gtest/gtest.h>

// Processes events until cond holds, at most timeoutMs; then fails the test and returns from it when it does not.
#define KORVEX_TRY_VERIFY_WITH_TIMEOUT(cond, timeoutMs)                                                              \
    do {                                                                                                             \
        QDeadlineTimer korvexDeadline_(timeoutMs);                                                                   \
        while (!(cond) && !korvexDeadline_.hasExpired())                                                            \
            QTest::qWait(5);                                                                                         \
        ASSERT_TRUE(cond) << "still false after " << (timeoutMs) << " ms";                                          \
    } while (0)
#define KORVEX_TRY_VERIFY(cond) KORVEX_TRY_VERIFY_WITH_TIMEOUT(cond, 5000)
#define KORVEX_TRY_COMPARE(actual, expected)                                                                         \
    do {                                                                                                             \
        QDeadlineTimer korvexDeadline_(5000);                                                                        \
        while (!((actual) == (expected)) && !korvexDeadline_.hasExpired())                                          \
            QTest::qWait(5);                                                                                         \
        ASSERT_EQ(actual, expected);                                                                                 \
    } while (0)
