#pragma once
// An engine on an IView company, with a result grid and a recording trace (the trace is on while a test runs).
#include "foundation/CurrentValues.h"
#include "query/ResultGrid.h"
#include "query/uKorvexQuery.h"
#include "testing/docs/IViewFixture.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

class QueryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_traceWas = Current().TraceOn;
        Current().TraceOn = true;
        engine.DatabaseName = IViewFixture::DatabaseName;
        engine.SetGrid(&grid);
        engine.SetTraceCallback([this](const QString &line) { trace << line; });
    }
    void TearDown() override { Current().TraceOn = m_traceWas; }

    // The trace with the milliseconds of the timing lines written as "N".
    QStringList Trace() const
    {
        static const QRegularExpression ms(QStringLiteral("(elapsed = )\\d+$"));
        QStringList out;
        for (QString line : trace)
            out << line.replace(ms, QStringLiteral("\\1N"));
        return out;
    }

    IViewFixture fx;
    ResultGrid grid;
    TKorvexQuery engine;
    QStringList trace;

private:
    bool m_traceWas = false;
};

inline std::string Show(const QStringList &lines)
{
    return lines.join(QLatin1Char('\n')).toStdString();
}
