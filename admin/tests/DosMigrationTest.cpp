// The DOS-era source: the mapping SELECT per master kind on a real project's conversion map, opened on a real
// SQLite copy of the DOS tables through the read-only DOS connection; the screen-field rules; the data-source
// settings in the designer's configuration file.
#include "admin/tests/DosFixture.h"

#include "admin/DosSources.h"
#include "admin/DsnSettings.h"
#include "admin/TGenDosToKorvexMapSQL.h"
#include "platform/DosConnection.h"
#include "platform/Exception.h"
#include "platform/ScriptedDialogs.h"
#include "platform/TDatabase.h"
#include "testing/BoundSql.h"
#include "testing/TestInstallation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

namespace {

class DosMigrationTest : public DosFixture
{
protected:
    // The statement's rows on the DOS source, values joined by "|", with its column names first.
    QStringList Open(const QString &sql)
    {
        QSqlDatabase dos = OpenDosSource(m_inst.BinPath(), Dos);
        QSqlQuery q(dos);
        if (!q.exec(sql))
            return {QStringLiteral("error: ") + q.lastError().text()};
        QStringList names;
        for (int i = 0; i < q.record().count(); ++i)
            names << q.record().fieldName(i);
        QStringList rows{names.join(u'|')};
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < q.record().count(); ++i)
                values << q.value(i).toString();
            rows << values.join(u'|');
        }
        return rows;
    }

};

TEST_F(DosMigrationTest, EachKindGivesOneStatementThatOpensOnTheDosTables)
{
    Map({
        {"PM", "P_CODE", "P_Code", "PrtMast1", "PCode", "PARTY", "T"},
        {"PM", "P_NAME", "P_Name", "PrtMast1", "PName", "PARTY", "F"},
        {"PM", "P_NOTE", "P_Name", "", "PNote", "PARTY", "F"},       // no DOS table: left out
        {"PM", "P_MEMO", "P_Name", "PrtMast1", "PMemo", "", "F"},    // not saved: left out
        {"IM", "IT_CODE", "It_Code", "ITMAST1", "ICode", "ITEMMASTER", "T"},
        {"IM", "M_LEVL", "M_LEVL", "ITMAST1", "ILevel", "ITEMMASTER", "T"}, // never the key
        {"IM", "IT_NAME", "It_Name", "ITMAST1", "IName", "ITEMMASTER", "F"},
        {"GM", "IT_NAME", "It_Name", "ITMAST1", "GName", "ITEMMASTER", "T"},
        {"ST", "IT_CODE", "It_Code", "ITMAST1", "SCode", "STOCK", "T"},
        {"ST", "QTY", "Qty", "ITMAST2", "SQty", "STOCK", "F"},
        {"ST", "LOC", "Loc", "ITMAST2", "SLoc", "STOCK", "F"},
        {"TR", "IT_CODE", "It_Code", "INVTRAN2", "TCode", "TRAN", "T"},
        {"TR", "QTY", "Qty", "INVTRAN2", "TQty", "TRAN", "F"},
        {"TR", "LOC", "Loc", "ITMAST2", "TLoc", "TRAN", "F"},
        {"XX", "IT_CODE", "It_Code", "ITMAST1", "XCode", "X", "T"},
        {"XX", "IT_NAME", "It_Name", "ItMast1", "XName", "X", "F"},
    });
    struct Case
    {
        const char *kind;
        QString sql;
        QStringList rows;
        QString keyTarget;
    } cases[] = {
        {"PM",
         R"(SELECT a."P_Code"  as "PCode", a."P_Name"  as "PName" FROM "PrtMast1" a WHERE (R_DEL IS NULL OR R_DEL<>'1') ORDER BY a."P_Code")",
         {"PCode|PName", "P1|Anvil & Co", "P2|Brook Ltd"}, "PCode"},
        // Items from ITMAST1 alone: the item conditions open the WHERE clause.
        {"IM",
         R"(SELECT a."It_Code"  as "ICode", a."M_LEVL"  as "ILevel", a."It_Name"  as "IName" FROM "ITMAST1" a)"
         R"( WHERE a.GRORIT='ITEM' AND a.M_DEL=False ORDER BY a.It_Code)",
         {"ICode|ILevel|IName", "I01|2|Steel rod", "I02|2|Copper wire"}, "ICode"},
        // Groups read the item rows of ITMAST1, not rows of their own kind.
        {"GM",
         R"(SELECT a."It_Code"  as "ICode", a."M_LEVL"  as "ILevel", a."It_Name"  as "IName" FROM "ITMAST1" a)"
         R"( WHERE a.GRORIT='GROUP' AND a.M_DEL=False ORDER BY a.It_Code)",
         {"ICode|ILevel|IName", "G01|1|Metals"}, "ICode"},
        {"IGM",
         R"(SELECT a."It_Code"  as "ICode", a."M_LEVL"  as "ILevel", a."It_Name"  as "IName" FROM "ITMAST1" a)"
         R"( WHERE a.GRORIT='GROUP' AND a.M_DEL=False ORDER BY a.It_Code)",
         {"ICode|ILevel|IName", "G01|1|Metals"}, "ICode"},
        // Lower case is no group run: the rows of the kind "GM", without the group condition.
        {" gm ", R"(SELECT a."It_Name"  as "GName" FROM "ITMAST1" a ORDER BY a."It_Name")",
         {"GName", "Copper wire", "Gone group", "Metals", "Old rod", "Steel rod"}, "GName"},
        // Two tables of one kind, several rows of each: one alias per table, joined on the key.
        {"ST",
         R"(SELECT a."It_Code"  as "SCode", b."Qty"  as "SQty", b."Loc"  as "SLoc" FROM "ITMAST1" a,"ITMAST2" b)"
         R"( WHERE a."It_Code"=b."It_Code" and a.M_DEL=False ORDER BY a."It_Code")",
         {"SCode|SQty|SLoc", "I01|3|Store", "I02|9|Yard"}, "SCode"},
        // Two tables ending in "2": the transaction lines' LN_SL2 against the other's RECNO.
        {"TR",
         R"(SELECT a."It_Code"  as "TCode", a."Qty"  as "TQty", b."Loc"  as "TLoc" FROM "INVTRAN2" a,"ITMAST2" b)"
         R"( WHERE a."It_Code"=b."It_Code" and a.LN_SL2 = b.RECNO ORDER BY a."It_Code")",
         {"TCode|TQty|TLoc", "I01|4|Store"}, "TCode"},
        // The same table spelt differently is two tables.
        {"XX",
         R"(SELECT a."It_Code"  as "XCode", b."It_Name"  as "XName" FROM "ITMAST1" a,"ItMast1" b)"
         R"( WHERE a."It_Code"=b."It_Code" and b.M_DEL=False ORDER BY a."It_Code")",
         {"XCode|XName", "G01|Metals", "I01|Steel rod", "I02|Copper wire"}, "XCode"},
        {"LM", "", {}, ""},
    };
    TGenDosToKorvexMapSQL gen;
    gen.ProjectDatabaseName = Project;
    for (const Case &c : cases) {
        const QString sql = gen.BuildSQL(QString::fromLatin1(c.kind));
        EXPECT_EQ(sql, c.sql) << c.kind;
        EXPECT_EQ(gen.KeyTarget(), c.keyTarget) << c.kind;
        EXPECT_EQ(gen.KeyMapped(), !c.keyTarget.isEmpty()) << c.kind;
        if (sql.isEmpty())
            continue;
        EXPECT_EQ(Open(sql), c.rows) << c.kind;
    }
    EXPECT_TRUE(m_dialogs.texts().isEmpty());
}

TEST_F(DosMigrationTest, ANameThatIsNoIdentifierFailsTheKindNamingIt)
{
    struct Case
    {
        MapRow row;
        QString named;
    } cases[] = {
        {{"PM", "P_CODE", "P'Code", "PrtMast1", "PCode", "PARTY", "T"}, "P'Code"},
        {{"UM", "U_CODE", "U Code", "PrtMast1", "UCode", "UNIT", "T"}, "U Code"},
        {{"LM", "L_CODE", "L_Code", "Loc\"Mast", "LCode", "LOCM", "T"}, "Loc\"Mast"},
    };
    for (const Case &c : cases)
        Map({c.row});
    TGenDosToKorvexMapSQL gen;
    gen.ProjectDatabaseName = Project;
    for (const Case &c : cases) {
        m_dialogs.clear();
        EXPECT_EQ(gen.BuildSQL(QString::fromLatin1(c.row.kind)), QString()) << c.row.kind;
        EXPECT_FALSE(gen.KeyMapped()) << c.row.kind;
        EXPECT_TRUE(gen.LastError().contains(c.named)) << gen.LastError().toStdString();
        EXPECT_EQ(m_dialogs.texts(), QStringList{gen.LastError()});
    }
    // A kind is put into the statement only as letters and digits.
    m_dialogs.clear();
    EXPECT_EQ(gen.BuildSQL(QStringLiteral("I' or '1")), QString());
    EXPECT_EQ(m_dialogs.texts().size(), 1);
}

TEST_F(DosMigrationTest, TheDosSourceIsReadOnlyAndAMissingFileIsNamed)
{
    const QString file = m_dosDir.filePath(QStringLiteral("DOS.db"));
    const QByteArray before = [&] {
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    {
        QSqlDatabase dos = OpenDosSource(m_inst.BinPath(), Dos);
        QSqlQuery q(dos);
        EXPECT_TRUE(q.exec(QStringLiteral("select count(*) from WNDFILE")) && q.next() && q.value(0).toInt() == 1);
        EXPECT_FALSE(q.exec(QStringLiteral("delete from ITMAST1")));
        EXPECT_FALSE(q.exec(QStringLiteral("create table X (a)")));
    }
    CloseDosConnection(Dos);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);

    WriteDsnSetting(m_inst.BinPath(), QString::fromLatin1(DosDataSourceKey), QString::fromLatin1(DsnKey::DosDatabase),
                    QStringLiteral("NODOS.db"));
    try {
        OpenDosSource(m_inst.BinPath(), Dos);
        ADD_FAILURE() << "a missing DOS database opened";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.Message().contains(QDir::toNativeSeparators(m_dosDir.filePath(QStringLiteral("NODOS.db")))))
            << e.Message().toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(m_dosDir.filePath(QStringLiteral("NODOS.db"))));
}

TEST(DosSettingsTest, SettingsLiveInTheProgramFoldersFileWhateverItsSpelling)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString key = QString::fromLatin1(DosDataSourceKey);
    const QString defaultDir = QString::fromLatin1(DsnKey::DefaultDir);
    EXPECT_EQ(ReadDsnSetting(folder.path(), key, defaultDir), QString());
    EXPECT_FALSE(QFileInfo::exists(folder.filePath(QStringLiteral("Korvex.INI"))));

    QFile ini(folder.filePath(QStringLiteral("korvex.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[korvex]\r\nLastLogin=ACME\r\n");
    ini.close();
    EXPECT_TRUE(WriteDsnSetting(folder.path(), key, defaultDir, QStringLiteral("/dos/folder")));
    EXPECT_EQ(ReadDsnSetting(folder.path(), QString::fromLatin1(ProjectDataSourceKey), defaultDir), QStringLiteral("/dos/folder"));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{"korvex.ini"});
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_TRUE(ini.readAll().contains("LastLogin=ACME"));
}

TEST(DosSourcesTest, ScreenFieldsTakenAndTheirPlace)
{
    struct Case
    {
        const char *browType;
        bool deleted;
        const char *name;
        bool itemMaster;
        bool taken, inGrid;
    } cases[] = {
        {"", false, "IT_CODE", true, true, false},
        {"x", false, "IT_NOTE", true, false, false},
        {"", true, "IT_OLD", true, false, false},
        {"", false, "_X", true, false, false},
        {"h", false, "QTY", true, true, true},
        {"H", false, " v_meth ", true, true, false},
        {"H", false, "V_METH", false, true, true},
    };
    for (const Case &c : cases) {
        const DosScreenField f{QString::fromLatin1(c.browType), c.deleted, QString::fromLatin1(c.name)};
        EXPECT_EQ(DosFieldTaken(f), c.taken) << c.name;
        if (c.taken)
            EXPECT_EQ(DosFieldInGrid(f, c.itemMaster), c.inGrid) << c.name;
    }
    QStringList kinds;
    for (const DosMasterKindInfo &k : DosMasterKinds())
        kinds << k.Kind + u'=' + k.TargetDocument;
    EXPECT_EQ(kinds, (QStringList{"LM=locm", "UM=Unit", "PM=Party", "IM=ItemM", "GM=ItemM"}));
    ASSERT_NE(FindDosMasterKind(QStringLiteral("IGM")), nullptr);
    EXPECT_EQ(FindDosMasterKind(QStringLiteral("IGM"))->Caption, QStringLiteral("Item Tree - Groups"));
    EXPECT_EQ(FindDosMasterKind(QStringLiteral("gm")), nullptr);
}

} // namespace
