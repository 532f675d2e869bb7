#pragma once
// An engine on an IView company, with a result grid and a recording trace (the trace is on while a test runs).
#include "foundation/CurrentValues.h"
#include "query/ResultGrid.h"
#include "query/uKorvexQuery.h"
#include "testing/BothEngines.h"
#include "testing/TestServer.h"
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

    // On a suite run on both engines: true where the company is carried to the server before its first run.
    virtual bool OnServer() const { return false; }
    // Skips the test on the server engine when the run has no server; call first in SetUp.
    bool SkipWithoutServer()
    {
        QString whyNot;
        if (!OnServer() || TestServer::Available(&whyNot))
            return false;
        skipReason = whyNot.toStdString();
        return true;
    }
    // On the server engine, the company as the fixture wrote it goes to the server; what the test writes after
    // it (IViews, rows) is written there.
    void Carry()
    {
        if (!OnServer() || server)
            return;
        server = std::make_unique<TestServer>();
        fx.MoveToServer(server->Source());
    }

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
    std::unique_ptr<TestServer> server;
    std::string skipReason;

private:
    bool m_traceWas = false;
};

// A suite of QueryTest run on both engines: the SQLite file, and the same company carried to the server after
// the suite's SetUp wrote it. Instantiate with BOTH_ENGINES.
template <class Base>
class OnBothEngines : public Base, public ::testing::WithParamInterface<Engine>
{
protected:
    bool OnServer() const override { return GetParam() == Engine::Server; }
    void SetUp() override
    {
        if (Base::SkipWithoutServer())
            GTEST_SKIP() << Base::skipReason;
        Base::SetUp();
        Base::Carry();
    }
};

#define BOTH_ENGINES(Suite) \
    INSTANTIATE_TEST_SUITE_P(Engines, Suite, ::testing::Values(Engine::File, Engine::Server), EngineName)

inline std::string Show(const QStringList &lines)
{
    return lines.join(QLatin1Char('\n')).toStdString();
}
