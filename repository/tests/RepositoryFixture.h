/*
 * Gives each test a company file of its own with a connection to it, and offers the two callbacks
 * a design writer needs: one runs a statement with its values bound, the other hands out keys.
 * Both work on the same database, so rows written through the sink can be read back with the
 * counting and dumping helpers. SetUp has to run first, and the key globals it sets are put back
 * in TearDown because they outlive the test.
 */
#pragma once
// A company file of a test installation, the design connection on it, and a row sink of the kind the definition
// writer hands to the menu and IView writers: statements with bound values, keys checked against their column.
#include "designer/DesignerKeys.h"
#include "platform/Exception.h"
#include "platform/SchemaCatalogue.h"
#include "platform/SqlDialect.h"
#include "platform/TQuery.h"
#include "repository/UStoreQuery.h"
#include "testing/RecordingSaveProgress.h"
#include "testing/TestInstallation.h"

#include <QObject>
#include <QSet>

#include <gtest/gtest.h>

#include <algorithm>

class RepositoryFixture : public ::testing::Test
{
protected:
    static inline const QString Db = QStringLiteral("vedodedav");

    void SetUp() override
    {
        m_db = m_installation.Connect(Db, m_installation.CreateCompany(QStringLiteral("ALPHA")));
        LastKey = 700000000;
        KeyStep = 3;
        KeyBatchMode = true;
    }
    void TearDown() override
    {
        KeyBatchMode = false;
        LastKey = 0;
    }

    TDesignRowSink Sink()
    {
        TDesignRowSink sink;
        sink.DatabaseName = Db;
        sink.Owner = &m_owner;
        sink.Progress = &m_progress;
        // Values bind by position, so the statement has to name its parameters v0, v1 and so on;
        // three values fill v0 to v2. A failure goes to the progress sink first and is then thrown
        // again as EDatabaseError, which stops the writer and still leaves the messages for the
        // test to read.
        sink.RunSQL = [this](const QString &statement, const QString &word, const QVariantList &values) {
            TQuery q(nullptr, Db);
            try {
                q.SetSQL(statement);
                for (qsizetype i = 0; i < values.size(); ++i)
                    q.ParamByName(QStringLiteral("v%1").arg(i)).SetValue(values[i]);
                q.ExecSQL();
            } catch (const std::exception &e) {
                m_progress.AddMessage(QStringLiteral("Error while running this sql : ") + statement);
                m_progress.ShowStatus(QStringLiteral("Error"), QStringLiteral(" Process Stopped  "),
                                      QStringLiteral("Error While Saving ") + word);
                throw EDatabaseError(QString::fromStdString(e.what()));
            }
        };
        sink.NewKey = [this](const QString &table, const QString &column) { return NewKey(table, column); };
        return sink;
    }

    // Moves on from the time key in steps of 3 until the key is neither handed out by this fixture
    // nor stored in the column. The set is needed because a key may be given out before its row is
    // written; a column that does not exist is covered by the set alone.
    qint64 NewKey(const QString &table, const QString &column)
    {
        qint64 key = GenerateTimeKey();
        const bool stored = SchemaCatalogue::ColumnExists(Db, table, column);
        for (;;) {
            bool taken = m_keys.contains(key);
            if (!taken && stored)
                taken = Count(QStringLiteral("SELECT COUNT(*) AS n FROM %1 WHERE %2 = %3")
                                  .arg(SqlDialect::quoteIdent(table), SqlDialect::quoteIdent(column))
                                  .arg(key))
                        > 0;
            if (!taken)
                break;
            key += 3;
        }
        m_keys.insert(key);
        return key;
    }

    void Exec(const QString &sql) { m_db->ExecSQL(sql); }

    qint64 Count(const QString &sql)
    {
        TQuery q(nullptr, Db);
        q.SetSQL(sql);
        q.Open();
        return q.Fields(0).AsInteger();
    }

    // The rows of a table, each as "column=value;..." (NULL as "<null>"), sorted.
    QStringList Dump(const QString &table, const QString &where = QStringLiteral("1=1"))
    {
        TQuery q(nullptr, Db);
        q.SetSQL(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE ") + where);
        q.Open();
        QStringList rows;
        for (; !q.Eof(); q.Next()) {
            QStringList cells;
            for (const QString &n : q.FieldNames()) {
                const TField f = q.FieldByName(n);
                // A null is written apart from an empty text, so two dumps differ even when only
                // that changes.
                cells << n + u'=' + (f.IsNull() ? QStringLiteral("<null>") : f.AsString());
            }
            rows << cells.join(u';');
        }
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    // One column of the rows of a query, in order.
    QStringList Column(const QString &sql)
    {
        TQuery q(nullptr, Db);
        q.SetSQL(sql);
        q.Open();
        QStringList values;
        for (; !q.Eof(); q.Next())
            values << (q.Fields(0).IsNull() ? QStringLiteral("<null>") : q.Fields(0).AsString());
        return values;
    }

    // Declared before the connection, so the connection is destroyed first.
    TestInstallation m_installation;
    std::unique_ptr<TDatabase> m_db;
    QObject m_owner;
    RecordingSaveProgress m_progress;
    QSet<qint64> m_keys;
};
