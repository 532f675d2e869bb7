/*
 * Gives each test a new company with design rows, physical tables and scripted dialogs, and closes
 * its connection afterwards. SetUp installs the dialogs, connects, writes the design rows through
 * Exec and AddField, and then creates and fills the physical tables. Exec and Dump reach the
 * connection by its registered name rather than through m_db, so they work only while SetUp's
 * connection is open. A derived fixture calls this SetUp before it opens a builder or dialog, and
 * releases a dialog before this TearDown.
 */
#pragma once
// A company opened under the designer's connection name with two saved documents as the design-table writer
// stores them ([PARAMETERS], RELATIONDETAILS and TRANSDEFMASTER rows) and their physical tables with a few rows:
// "Sales Order" (SO) with main table so1 and frame table so2, a source-key field PARTY over the table PARTY, and
// "Purchase Order" (PO) with one table po1.
#include "platform/ScriptedDialogs.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"
#include "repository/uSQLBuilder.h"
#include "testing/TestInstallation.h"

#include <QStringList>
#include <QVariant>
#include <gtest/gtest.h>

#include <memory>

// GoogleTest finds this overload by argument-dependent lookup, which is why it stands in the
// global namespace beside QString. A failed comparison then prints readable text.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
// The separator is a bar between blanks, so entries that contain commas themselves can still be
// told apart.
inline void PrintTo(const QStringList &l, std::ostream *os)
{
    *os << '{' << l.join(QStringLiteral(" | ")).toStdString() << '}';
}

class SQLBuilderFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Installed first, so that a message raised during a test is recorded and can be read
        // through texts().
        m_dialogs.installAsService();
        // The connection takes the name that DesignDatabase() returns, the same one the tests'
        // queries use.
        m_db = m_inst.Connect(TSQLBuilder::DesignDatabase(), m_inst.CreateCompany(QStringLiteral("DEMO")));
        Exec(QStringLiteral("INSERT INTO TRANSDEFMASTER (TransDefMasterid, Transid, TransDesc, FrameNames, TableName, "
                            "AsGrids, FrameCount) VALUES (:k, :t, :d, :f, :n, :g, :c)"),
             {1001, "SO", "Sales Order", "Head,Lines", "so1,so2", "F,T", 2});
        Exec(QStringLiteral("INSERT INTO TRANSDEFMASTER (TransDefMasterid, Transid, TransDesc, FrameNames, TableName, "
                            "AsGrids, FrameCount) VALUES (:k, :t, :d, :f, :n, :g, :c)"),
             {1002, "PO", "Purchase Order", "Head", "po1", "F", 1});
        // One row per physical table. A null master marks a main table, while so2 names so1 and
        // the key column so1id that both tables have; the expected condition A."SO1ID" = B."SO1ID"
        // comes from that row.
        const QString relation = QStringLiteral(
            "INSERT INTO RELATIONDETAILS (Transid, DetailTable, MasterTable, MasterFieldname) VALUES (:t, :d, :m, :f)");
        Exec(relation, {"SO", "so1", QVariant(), QVariant()});
        Exec(relation, {"SO", "so2", "so1", "so1id"});
        Exec(relation, {"PO", "po1", QVariant(), QVariant()});
        //        id   doc   name     type frame order source field  key  source table  save table
        AddField(101, "SO", "CODE", "C", 1, 1, {}, "F", {}, "so1");
        // so1.PARTY holds a number. A statement shows PARTYNAME from the table PARTY instead,
        // joined on PARTYID.
        AddField(102, "SO", "PARTY", "N", 1, 2, "PARTYNAME", "T", "PARTY", "so1");
        AddField(103, "SO", "QTY", "N", 1, 3, {}, "F", {}, "so1");
        AddField(104, "SO", "VDATE", "D", 1, 4, {}, "F", {}, "so1");
        AddField(105, "SO", "ITEM", "C", 2, 1, {}, "F", {}, "so2");
        AddField(106, "SO", "NOTE", "C", 1, 5, {}, "F", {}, {});   // not saved: never offered
        AddField(201, "PO", "CODE", "C", 1, 1, {}, "F", {}, "po1");

        m_db->ExecSQL(QStringLiteral("CREATE TABLE so1 (so1id Double, CODE Text(10), PARTY Double, QTY Double, VDATE Date)"));
        m_db->ExecSQL(QStringLiteral("CREATE TABLE so2 (so2id Double, so1id Double, ITEM Text(20))"));
        m_db->ExecSQL(QStringLiteral("CREATE TABLE PARTY (PARTYID Double, PARTYNAME Text(50))"));
        m_db->ExecSQL(QStringLiteral("CREATE TABLE po1 (po1id Double, CODE Text(10))"));
        // Order 1 names party 7, which exists below; order 2 names party 8, which does not, so a
        // join to PARTY loses order 2.
        m_db->ExecSQL(QStringLiteral("INSERT INTO so1 VALUES (1, 'S-1', 7, 5, '2026-01-02')"));
        m_db->ExecSQL(QStringLiteral("INSERT INTO so1 VALUES (2, 'S-2', 8, 9, '2026-01-03')"));
        // Both lines belong to order 1, so a join of so1 and so2 gives two rows with the same
        // CODE.
        m_db->ExecSQL(QStringLiteral("INSERT INTO so2 VALUES (11, 1, 'Bolt')"));
        m_db->ExecSQL(QStringLiteral("INSERT INTO so2 VALUES (12, 1, 'Nut')"));
        m_db->ExecSQL(QStringLiteral("INSERT INTO PARTY VALUES (7, 'Acme')"));
    }

    void TearDown() override { m_db.reset(); }

    // Values are bound by position: the i-th value goes to the i-th name that ParamNames returns.
    // The list must hold at least as many values as there are names, and a default QVariant stands
    // for null.
    void Exec(const QString &sql, const QVariantList &values)
    {
        TQuery q(nullptr, TSQLBuilder::DesignDatabase());
        q.SetSQL(sql);
        const QStringList names = q.ParamNames();
        for (int i = 0; i < names.size(); ++i)
            q.ParamByName(names.at(i)).SetValue(values.at(i));
        q.ExecSQL();
    }

    // The source field, source table and save table are variants so that {} can be passed for
    // null. A null save table marks a field that is not saved.
    void AddField(int id, const char *doc, const char *name, const char *type, int frame, int order,
                  const QVariant &sourceField, const char *sourceKey, const QVariant &sourceTable,
                  const QVariant &saveTable)
    {
        Exec(QStringLiteral("INSERT INTO [PARAMETERS] (Parameterid, Transid, Name, Type, FrameNo, Orders, SourceField, "
                            "SourceKey, SourceTable, SaveTableName) VALUES (:i, :t, :n, :y, :f, :o, :sf, :sk, :st, :sv)"),
             {id, doc, name, type, frame, order, sourceField, sourceKey, sourceTable, saveTable});
    }

    // Every row of a table, one text per row, for before-and-after comparisons.
    QStringList Dump(const QString &table)
    {
        // The statement has no ORDER BY, so rows are compared in the order the database returns
        // them. The table name is joined into the text and must be a plain name.
        TQuery q(nullptr, TSQLBuilder::DesignDatabase());
        q.SetSQL(QStringLiteral("SELECT * FROM ") + table);
        q.Open();
        QStringList rows;
        for (; !q.Eof(); q.Next()) {
            QStringList cells;
            for (int i = 0; i < q.FieldCount(); ++i)
                cells << q.Fields(i).AsString();
            rows << cells.join(u'|');
        }
        return rows;
    }

    ScriptedDialogs m_dialogs;
    TestInstallation m_inst;
    // Declared after m_inst, so it is destroyed before the installation it was connected through,
    // even if TearDown did not reset it.
    std::unique_ptr<TDatabase> m_db;
};
