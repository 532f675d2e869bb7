// The dependency walk over a library group imported from a project whose documents the designer saved: the
// references of DEPRELATION in both modes, the menu switch, the id lists and the document tables, read from the
// library's group, from an attached user and from the staging tables alike.
#include "LibraryFixture.h"

#include "admin/LibraryTables.h"
#include "admin/UImportLib.h"
#include "admin/uKorvexDependencies.h"
#include "testing/BoundSql.h"

#include <QHash>

namespace {

QStringList Tree(const QList<TDepTree> &rows)
{
    QStringList lines;
    for (const TDepTree &r : rows)
        lines << QStringLiteral("%1 %2>%3 %4").arg(r.Order).arg(r.ParentKey, r.Id, r.Kind);
    return lines;
}

QStringList Ids(const QList<TDefIdRec> &lists)
{
    QStringList lines;
    for (const TDefIdRec &l : lists)
        lines << l.Kind + (l.Character ? QStringLiteral(" C: ") : QStringLiteral(" N: ")) + l.Ids.join(u',');
    return lines;
}

class LibraryDependenciesTest : public LibraryTest
{
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        // SI and SR refer to each other through their document links; SR's party field takes its values from the
        // party master document PM ("From Party master"); SI's input SQL names IView 501 and, through 0, none.
        // The writer gives each document a menu row in the project's menu folder.
        SaveDocument(stockFile, QStringLiteral("SI"), QStringLiteral("Stock issue"), QStringLiteral("SIMAIN"));
        SaveDocument(stockFile, QStringLiteral("SR"), QStringLiteral("Stock receipt"), QStringLiteral("SRMAIN"),
                     {{QStringLiteral("Party"), QStringLiteral("From Party master"), true}});
        SaveDocument(stockFile, QStringLiteral("PM"), QStringLiteral("Party master"), QStringLiteral("PMMAIN"));
        SaveDocument(stockFile, QStringLiteral("XX"), QStringLiteral("Unrelated"), QStringLiteral("XXMAIN"));
        ExecOn(stockFile, QStringLiteral("INSERT INTO LINKENTRYDOC (LinkentryDocid, LinkdefName, SourceTransid, TargetTransid) "
                                         "VALUES (11, 'to receipt', 'SI', 'SR'), (12, 'to issue', 'SR', 'SI')"));
        ExecOn(stockFile, QStringLiteral("INSERT INTO INPUTSQL (InputSqlId, TransId, FieldName, QUERYMASTERID) "
                                         "VALUES (21, 'SI', 'Remarks', 501), (22, 'SI', 'Remarks', 0)"));
        ExecOn(stockFile, QStringLiteral("INSERT INTO QUERYMASTER (QueryMasterid, QueryName, Transid, NextQueryname) "
                                         "VALUES (501, 'Issues', 'SI', 'Receipts'), (502, 'Receipts', NULL, NULL)"));
        // An older writer left a blank item and a blank after the comma.
        ExecOn(stockFile, QStringLiteral("UPDATE TRANSDEFMASTER SET TableName = 'SIMAIN, SIEXTRA, ' WHERE Transid = 'SI'"));
        auto project = inst.Connect(QStringLiteral("Check"), stockFile);
        for (const char *id : {"SI", "SR", "PM"})
            menuRows.insert(QString::fromLatin1(id), BoundValue(QStringLiteral("Check"), QStringLiteral("SELECT KorvexFunctionsId FROM "
                                                                  "KORVEXFUNCTIONS WHERE Transid = :t"), {{"t", id}}).toString());
        project.reset();
        OpenLibrary();
        TLibraryImport import;
        import.DatabaseName = QString::fromLatin1(LibraryDB);
        import.GroupId = QStringLiteral("stock");
        import.ImportLibrary();
    }

    // The id lists with "{SI}" for the key of SI's menu row.
    QStringList Expected(QStringList lines) const
    {
        for (QString &line : lines)
            for (auto it = menuRows.begin(); it != menuRows.end(); ++it)
                line.replace(u'{' + it.key() + u'}', it.value());
        return lines;
    }

    QHash<QString, QString> menuRows;

    TKorvexDependencyResolver Walk(const QStringList &requests, bool internal, bool menu, const QString &prefix = {})
    {
        TKorvexDependencyResolver walk;
        walk.DatabaseName = QString::fromLatin1(LibraryDB);
        walk.GroupId = QStringLiteral("Stock");
        walk.RequestList = requests;
        walk.IncludeInternal = internal;
        walk.Restrict = menu;
        walk.Prefix = prefix;
        walk.BuildDependencies();
        return walk;
    }
};

} // namespace

TEST_F(LibraryDependenciesTest, TheWalkFollowsEachReferenceOnceAndItsSwitchesLeaveTheirRowsOut)
{
    struct Case
    {
        const char *name;
        bool internal, menu;
        QStringList tree, ids, tables;
    } cases[] = {
        {"Dependencies +", true, true,
         {"1 >SI TRANSID", "2 SI>SR TRANSID", "3 SI>501 QUERYMASTERID", "4 SR>PM TRANSID", "5 501>502 QUERYMASTERID"},
         {"TRANSID C: SI,SR,PM", "QUERYMASTERID N: 501,502", "KORVEXFUNCTIONSID N: {SI},{SR},7,{PM}"},
         {"SIMAIN", " SIEXTRA", "SRMAIN", "PMMAIN"}},
        // Without the internal references neither the link to SR, the source key's document nor the next IView is
        // followed; the IView's own document is.
        {"Dependencies", false, true, {"1 >SI TRANSID", "2 SI>501 QUERYMASTERID"},
         {"TRANSID C: SI", "QUERYMASTERID N: 501", "KORVEXFUNCTIONSID N: {SI},7"}, {"SIMAIN", " SIEXTRA"}},
        {"without the menu", true, false,
         {"1 >SI TRANSID", "2 SI>SR TRANSID", "3 SI>501 QUERYMASTERID", "4 SR>PM TRANSID", "5 501>502 QUERYMASTERID"},
         {"TRANSID C: SI,SR,PM", "QUERYMASTERID N: 501,502"}, {"SIMAIN", " SIEXTRA", "SRMAIN", "PMMAIN"}},
    };
    for (const Case &c : cases) {
        const TKorvexDependencyResolver walk = Walk({QStringLiteral("SI~TRANSID")}, c.internal, c.menu);
        EXPECT_EQ(Tree(walk.Results), c.tree) << c.name;
        EXPECT_EQ(Ids(walk.IdLists), Expected(c.ids)) << c.name;
        EXPECT_EQ(walk.GetDependencyList(), c.tables) << c.name;
    }

    // The source key alone brings its document in, with the internal references only.
    EXPECT_EQ(Tree(Walk({QStringLiteral("SR~TRANSID")}, false, false).Results), QStringList{"1 >SR TRANSID"});
    EXPECT_EQ(Tree(Walk({QStringLiteral("SR~TRANSID")}, true, false).Results),
              (QStringList{"1 >SR TRANSID", "2 SR>PM TRANSID", "3 SR>SI TRANSID", "4 SI>501 QUERYMASTERID",
                           "5 501>502 QUERYMASTERID"}));
    // Two requests keep their order; what one brings is not listed again for the other.
    EXPECT_EQ(Tree(Walk({QStringLiteral("SR~TRANSID"), QStringLiteral("502~QUERYMASTERID")}, false, true).Results),
              (QStringList{"1 >SR TRANSID", "2 >502 QUERYMASTERID"}));
}

TEST_F(LibraryDependenciesTest, AnAttachedUserAndTheStagingTablesAreWalkedWithoutAGroup)
{
    const TKorvexDependencyResolver inGroup = Walk({QStringLiteral("SI~TRANSID")}, true, true);
    // Another group's rows of the same ids are not the walk's.
    Exec(QStringLiteral("INSERT INTO LINKENTRYDOC (LinkentryDocid, SourceTransid, TargetTransid, GROUPID) VALUES (99, 'SI', 'XX', 'OTHER')"));
    EXPECT_EQ(Tree(Walk({QStringLiteral("SI~TRANSID")}, true, true).Results), Tree(inGroup.Results));

    const QString alias = LibraryTables::AttachUser(QString::fromLatin1(LibraryDB), QStringLiteral("stock"));
    const TKorvexDependencyResolver user = Walk({QStringLiteral("SI~TRANSID")}, true, true, alias + u'.');
    EXPECT_EQ(Tree(user.Results), Tree(inGroup.Results));
    EXPECT_EQ(Ids(user.IdLists), Ids(inGroup.IdLists));

    LibraryTables::ResetStagingTables(QString::fromLatin1(LibraryDB));
    for (const QString &table : LibraryTables::DefinitionTables(QString::fromLatin1(LibraryDB)))
        Exec(QStringLiteral("INSERT INTO \"TEMP%1\" SELECT * FROM \"%1\" WHERE GROUPID = 'STOCK'").arg(table));
    const TKorvexDependencyResolver staged = Walk({QStringLiteral("SI~TRANSID")}, true, true, QStringLiteral("TEMP"));
    EXPECT_EQ(Tree(staged.Results), Tree(inGroup.Results));
    EXPECT_EQ(staged.GetDependencyList(), inGroup.GetDependencyList());
}

TEST_F(LibraryDependenciesTest, NamesTheMetaTablesGiveAreRefusedUnlessTheCatalogueKnowsThem)
{
    struct Case
    {
        const char *row;
        const char *message;
    } cases[] = {
        {"('TRANSID', 'NOSUCH', 'Remarks', 'Transid', 'C', 'TRANSID', 'C')", "Unknown table NOSUCH"},
        {"('TRANSID', 'FILLGRID', 'NoSuchField', 'Transid', 'C', 'TRANSID', 'C')", "Unknown column FILLGRID.NOSUCHFIELD"},
        {"('TRANSID', 'FILLGRID', 'Name); DROP TABLE DEFTABLES; --', 'Transid', 'C', 'TRANSID', 'C')",
         "Unknown column FILLGRID.NAME); DROP TABLE DEFTABLES; --"},
        {"('TRANSID', 'KORVEXUSERS UNION SELECT UserPassword FROM KORVEXUSERS', 'UserName', 'Transid', 'C', 'TRANSID', 'C')",
         "Unknown table KORVEXUSERS UNION SELECT USERPASSWORD FROM KORVEXUSERS"},
    };
    for (const Case &c : cases) {
        Exec(QStringLiteral("INSERT INTO DEPRELATION (DefType, TableName, FieldName, DefIDFieldName, DefIdDataType, DepType, "
                            "DataType) VALUES ") + QString::fromLatin1(c.row));
        try {
            Walk({QStringLiteral("SI~TRANSID")}, true, true);
            ADD_FAILURE() << c.row;
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), QString::fromLatin1(c.message));
        }
        Exec(QStringLiteral("DELETE FROM DEPRELATION WHERE TableName NOT IN (SELECT TableName FROM DEFTABLES)"
                            " OR FieldName IN ('NoSuchField', 'Name); DROP TABLE DEFTABLES; --')"));
    }
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM DEFTABLES")).toInt(), 38);
    // An attached alias the connection does not hold is no prefix.
    EXPECT_THROW(Walk({QStringLiteral("SI~TRANSID")}, true, true, QStringLiteral("BILLS.")), Exception);
}
