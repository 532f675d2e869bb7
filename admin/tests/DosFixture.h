#pragma once
// A project connection and a DOS-era source: the tables of DosTables.sql in a real SQLite file of a migration
// folder, named bare in the designer's configuration file as the DOS connection reads it; conversion map rows
// written as the project keeps them; the project's five master documents and their map.
#include "admin/DsnSettings.h"
#include "admin/tests/DosTablesFile.h"
#include "platform/DosConnection.h"
#include "platform/SchemaCatalogue.h"
#include "platform/ScriptedDialogs.h"
#include "platform/TDatabase.h"
#include "testing/BoundSql.h"
#include "testing/TestInstallation.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

inline const QString Project = QStringLiteral("vedodedav");
inline const QString Dos = QStringLiteral("dosdb");

struct MapRow
{
    const char *kind, *field, *column, *table, *target, *targetTable, *idMap;
};

class DosFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dialogs.installAsService();
        m_file = m_inst.CreateCompany(QStringLiteral("ACME"));
        m_db = m_inst.Connect(Project, m_file);
        // The DOS tables in a file of the migration folder, named bare in the configuration file.
        ASSERT_TRUE(m_dosDir.isValid());
        CreateDosTables(m_dosDir.filePath(QStringLiteral("DOS.db")));
        WriteDsnSetting(m_inst.BinPath(), QString::fromLatin1(DosDataSourceKey), QString::fromLatin1(DsnKey::DefaultDir),
                        m_dosDir.path());
        WriteDsnSetting(m_inst.BinPath(), QString::fromLatin1(DosDataSourceKey), QString::fromLatin1(DsnKey::DosDatabase),
                        QStringLiteral("DOS.db"));
    }

    void TearDown() override { CloseDosConnection(Dos); }

    void Map(std::initializer_list<MapRow> rows)
    {
        for (const MapRow &r : rows)
            ExecBound(Project,
                      QStringLiteral("insert into DOSTOKORVEXMAP (DosTransType, MT, DosFieldName, DosPhyfieldName, "
                                     "DosTableName, KorvexFieldName, KorvexTableName, IdMap) values "
                                     "(:k, 'M', :f, :c, :t, :kf, :kt, :id)"),
                      {{"k", r.kind}, {"f", r.field}, {"c", r.column}, {"t", r.table}, {"kf", r.target},
                       {"kt", r.targetTable}, {"id", r.idMap}});
    }

    // The project's master documents as the table builder makes their save tables.
    void AddMasterTypes()
    {
        AddType("locm", "Locations", {{"LOCM", "locname Text(30)"}});
        AddType("Unit", "Units", {{"UNIT", "unitname Text(10)"}});
        AddType("Party", "Parties", {{"PARTYMAST", "pcode Text(10), pname Text(40)"}});
        AddType("ItemM", "Items", {{"ITEMMASTER", "icode Text(10), iname Text(40), rate Double"},
                                   {"LOCINVDETAIL", "loc Text(20), qty Double"}});
    }

    struct Table
    {
        const char *name, *columns;
    };
    void AddType(const char *transId, const char *desc, std::initializer_list<Table> tables)
    {
        QStringList names;
        for (const Table &t : tables) {
            const QString name = QString::fromLatin1(t.name);
            const QString parent = names.isEmpty() ? QString() : names.first() + QStringLiteral("id Double, ");
            if (SchemaCatalogue::TableExists(Project, name)) {
                // A table the company already has (the items of the planning tables) gets the columns added.
                for (const QString &column : QString::fromLatin1(t.columns).split(QStringLiteral(", ")))
                    ExecBound(Project, QStringLiteral("Alter table [%1] add %2").arg(name, column));
            } else {
                ExecBound(Project, QStringLiteral("Create Table [%1] (%1id Double, %2%3, Constraint QPK%1id Primary Key(%1id))")
                                       .arg(name, parent, QString::fromLatin1(t.columns)));
            }
            names << name;
        }
        ExecBound(Project, QStringLiteral("insert into TRANSDEFMASTER (TransDefMasterid, Transid, TransDesc, TableName) "
                                          "values (:id, :t, :d, :n)"),
                  {{"id", ++m_typeId}, {"t", transId}, {"d", desc}, {"n", names.join(u',')}});
    }

    // The conversion map of the five kinds: each DOS table's number column is the key.
    void MapMasters()
    {
        Map({
            {"LM", "L_NO", "L_No", "LOCMAST", "LOCMid", "LOCM", "T"},
            {"LM", "L_NAME", "L_Name", "LOCMAST", "locname", "LOCM", "F"},
            {"UM", "U_NO", "U_No", "UNITMAST", "UNITid", "UNIT", "T"},
            {"UM", "U_NAME", "U_Name", "UNITMAST", "unitname", "UNIT", "F"},
            {"PM", "P_NO", "P_No", "PrtMast1", "PARTYMASTid", "PARTYMAST", "T"},
            {"PM", "P_CODE", "P_Code", "PrtMast1", "pcode", "PARTYMAST", "F"},
            {"PM", "P_NAME", "P_Name", "PrtMast1", "pname", "PARTYMAST", "F"},
            {"IM", "IT_NO", "It_No", "ITMAST1", "ITEMMASTERid", "ITEMMASTER", "T"},
            {"IM", "IT_CODE", "It_Code", "ITMAST1", "icode", "ITEMMASTER", "F"},
            {"IM", "IT_NAME", "It_Name", "ITMAST1", "iname", "ITEMMASTER", "F"},
            {"IM", "RATE", "Rate", "ITMAST1", "rate", "ITEMMASTER", "F"},
            {"IM", "LN_NO", "Ln_No", "ITMAST2", "LOCINVDETAILid", "LOCINVDETAIL", "F"},
            {"IM", "LOC", "Loc", "ITMAST2", "loc", "LOCINVDETAIL", "F"},
            {"IM", "QTY", "Qty", "ITMAST2", "qty", "LOCINVDETAIL", "F"},
        });
    }

    TestInstallation m_inst;
    ScriptedDialogs m_dialogs;
    QString m_file;
    std::unique_ptr<TDatabase> m_db;
    QTemporaryDir m_dosDir;
    int m_typeId = 0;
};
