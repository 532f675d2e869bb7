#pragma once
// Shared pieces of the document evaluator tests: a TKorvexEVAL with captured trace lines, scripted dialogs and a
// recording launcher; a screen with a panel (frame 1) and a grid (frame 2); a store holding the same lines; and a
// runner for tables of expressions.
#include "expr/UKorvexEVAL.h"
#include "foundation/CurrentValues.h"
#include "platform/RecordingLauncher.h"
#include "platform/ScriptedDialogs.h"
#include "testing/MemoryDocumentStore.h"
#include "testing/MemoryGridFrame.h"

#include <gtest/gtest.h>

#include <vector>

struct DocCase
{
    const char *expression;
    const char *value;
    const char *why;
};

class DocEvalTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_saved = Current();
        Current().TraceOn = true;
        dialogs.installAsService();
        launcher.installAsService();
        eval.SetTraceHook([this](const QString &line) { trace.append(line); });
        eval.SetFrames(&frames);
        // Lines of the store: frame 2 ("lines"), columns 1 item and 2 qty.
        store.DefineField(QStringLiteral("name"), u'c', 0);
        store.DefineField(QStringLiteral("item"), u'c', 2, 1);
        store.DefineField(QStringLiteral("qty"), u'n', 2, 2);
        const char *items[] = {"bolt", "nut", "bolt", "nut"};
        const char *qtys[] = {"2", "", "3", "x"};
        for (int row = 1; row <= 4; ++row) {
            store.StoreFieldByName(QStringLiteral("item"), row, QString::fromLatin1(items[row - 1]));
            store.StoreFieldByName(QStringLiteral("qty"), row, QString::fromLatin1(qtys[row - 1]));
        }
        store.SetRecordId(1000000000000017);
        eval.FrameNames = QStringLiteral("header,lines");
    }
    void TearDown() override
    {
        SetCurrentGrid(nullptr);
        SetCurrent(m_saved);
    }

    void UseStore()
    {
        eval.BindStore(&store);
        eval.StoreMode = true;
    }

    QString Run(const QString &expression)
    {
        EXPECT_TRUE(eval.Evaluate(expression)) << expression.toStdString() << ": " << eval.LastError.toStdString();
        return eval.Result.toString();
    }

    void RunTable(const std::vector<DocCase> &cases)
    {
        for (const DocCase &c : cases)
            EXPECT_EQ(Run(QString::fromUtf8(c.expression)).toStdString(), c.value) << c.expression << ": " << c.why;
    }

    // Trace lines that report an error inside a function: "# 1#" and the message, between save and reset.
    QStringList FunctionErrors() const
    {
        QStringList errors;
        for (int i = 1; i + 1 < trace.size(); ++i)
            if (trace[i - 1] == u"#savelevel#" && trace[i + 1] == u"#resetlevel#" && trace[i].startsWith(u"# 1#")
                && !trace[i].startsWith(u"# 1#Evaluating") && !trace[i].startsWith(u"# 1#Result"))
                errors.append(trace[i].mid(4));
        return errors;
    }

    ScriptedDialogs dialogs;
    RecordingLauncher launcher;
    TKorvexEVAL eval;
    QStringList trace;
    // Row 2 is empty; row 3 holds a quantity that is no number.
    MemoryGridFrame grid{{{QStringLiteral("Item"), u'C'}, {QStringLiteral("Qty"), u'N'}, {QStringLiteral("Rate"), u'N'}},
                         {{QStringLiteral("bolt"), QStringLiteral("2"), QStringLiteral("1,000.50")},
                          {QString(), QString(), QString()},
                          {QStringLiteral("nut"), QStringLiteral("x"), QStringLiteral("5")},
                          {QStringLiteral("BOLT"), QStringLiteral("3"), QStringLiteral("7")}}};
    QList<IGridFrame *> frames{nullptr, &grid};
    MemoryDocumentStore store;

private:
    CurrentValues m_saved;
};
