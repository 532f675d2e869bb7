// The definition exporter on a library group imported from a project the designer saved, into another project
// beside the library: through a package file and directly, with fresh keys the target does not hold, duplicates
// found and resolved by change, overwrite and ignore, and a failing copy that leaves the target as it was.
#include "LibraryFixture.h"
#include "RuntimeRoad.h"

#include "admin/LibraryTables.h"
#include "admin/UImportLib.h"
#include "admin/UserRights.h"
#include "admin/ui/ufrmUserManager.h"
#include "admin/uKorvexDependencies.h"
#include "admin/uKorvexExport.h"
#include "designer/DesignerKeys.h"
#include "designer/Terminology.h"
#include "designer/UFormwrightDM.h"
#include "entry/uGenInputForm.h"
#include "foundation/PasswordHash.h"
#include "shell/tests/MainFormDriver.h"
#include "foundation/MenuRights.h"
#include "foundation/uMakeMainMenu.h"
#include "platform/SchemaCatalogue.h"
#include "repository/URetriveProperty.h"
#include "testing/BoundSql.h"

#include <QFile>
#include <QMenu>
#include <QTemporaryDir>

#include <sqlite3.h>

namespace {

const QString Script = QString(6000, u'x');
const QString Target = QStringLiteral("Target");

class LibraryExportTest : public LibraryTest
{
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        // Two documents and an IView in the group: SI with a 6,000-character expression, SO on its data table ORDERS.
        SaveDocument(stockFile, QStringLiteral("SI"), QStringLiteral("Stock issue"), QStringLiteral("SIMAIN"),
                     {{QStringLiteral("Qty"), {}, false, Script}});
        SaveDocument(stockFile, QStringLiteral("SO"), QStringLiteral("Sales order"), QStringLiteral("ORDERS"));
        ExecOn(stockFile, QStringLiteral("INSERT INTO QUERYMASTER (QueryMasterid, QueryName, Transid) VALUES (501, 'Issues', 'SI')"));
        ExecOn(stockFile, QStringLiteral("INSERT INTO QUERYSQL (QuerySQLid, QueryMasterid, SQLText) VALUES (601, 501, 'select * from SIMAIN')"));
        SaveDocument(billsFile, QStringLiteral("BL"), QStringLiteral("Bill"), QStringLiteral("BLMAIN"));
        OpenLibrary();
        TLibraryImport import;
        import.DatabaseName = QString::fromLatin1(LibraryDB);
        import.GroupId = QStringLiteral("STOCK");
        import.ImportLibrary();
        dialogs.clear();
    }

    void TearDown() override
    {
        target.reset();
        LibraryTest::TearDown();
    }

    TKorvexDependencyResolver &Walk(const QStringList &requests)
    {
        walk.DatabaseName = QString::fromLatin1(LibraryDB);
        walk.GroupId = QStringLiteral("STOCK");
        walk.RequestList = requests;
        walk.BuildDependencies();
        return walk;
    }

    void Configure(TKorvexExporter &exporter)
    {
        exporter.DatabaseName = QString::fromLatin1(LibraryDB);
        exporter.TargetUser = QStringLiteral("bills");
        exporter.Dependencies = &walk;
        exporter.GroupId = walk.GroupId;
        exporter.Restrict = walk.Restrict;
    }

    // The duplicates found, as "TABLE.FIELD=VALUE".
    static QStringList Found(const TKorvexExporter &exporter)
    {
        QStringList found;
        for (const TDuplicateIds &d : exporter.Duplicates)
            found << d.TableName + u'.' + d.FieldName + u'=' + d.Value;
        return found;
    }

    // What the target holds, read on a connection of its own.
    QStringList Held(const QString &sql)
    {
        if (!target)
            target = inst.Connect(Target, billsFile);
        return BoundTexts(Target, sql);
    }
    QString TargetDump()
    {
        QStringList lines;
        for (const QString &table : LibraryTables::DefinitionTables(QString::fromLatin1(LibraryDB)))
            for (const QString &row : Held(QStringLiteral("SELECT * FROM \"%1\"").arg(table)))
                lines << table + u':' + row;
        lines << Held(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"));
        std::sort(lines.begin(), lines.end());
        return lines.join(u'\n');
    }

    // One document into BILLS as the navigator runs it: with Overwrite for every duplicate, which there are exactly
    // when overwrite is set; "Exported Successfully". The target's connection is open again afterwards.
    void ExportToBills(const QString &request, bool overwrite)
    {
        target.reset();
        Walk({request});
        TKorvexExporter exporter;
        Configure(exporter);
        EXPECT_EQ(exporter.PrepareExport(), !overwrite);
        for (TDuplicateIds &d : exporter.Duplicates)
            d.Action = u'O';
        EXPECT_TRUE(exporter.ApplyChanges());
        dialogs.clear();
        dialogs.answer(mrYes);
        EXPECT_TRUE(CommitExportAsked(exporter, QString::fromLatin1(LibraryDB))) << dialogs.texts().join(u'|').toStdString();
        EXPECT_EQ(dialogs.texts().value(1), "Exported Successfully");
        target = inst.Connect(Target, billsFile);
    }

    // In the Access Control window on BILLS, as a person does it: the user clicked in the user tree, the state
    // image of the menu node with that caption clicked (withdraw or grant, for the user's category), "Save" from
    // the user tree's pop-up, and the window closed with nothing left to ask.
    void ToggleInAccessControl(const QString &user, const QString &caption)
    {
        TFormwrightDM dm;
        dm.FormwrightDB.SetTemplateFile(inst.TemplateFile());
        dm.FormwrightDB.Open(billsFile);
        TfrmUserManager w(&dm);
        w.resize(900, 600);
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        QTreeWidgetItem *userItem = w.UserItem(w.Model().FindUser(user));
        ASSERT_NE(userItem, nullptr);
        QTest::mouseClick(w.tvwUser->viewport(), Qt::LeftButton, {}, w.tvwUser->visualItemRect(userItem).center());
        QTreeWidgetItem *node = nullptr;
        for (AccessControl::TFunctionNodeRec *rec : w.Model().MenuNodes())
            if (rec->Caption == caption)
                node = w.MenuItem(rec);
        ASSERT_NE(node, nullptr) << caption.toStdString();
        w.tvwFunction->expandAll();
        w.tvwFunction->scrollToItem(node);
        QTest::mouseClick(w.tvwFunction->viewport(), Qt::LeftButton, {}, w.tvwFunction->StateImageRect(node).center());
        QTest::mouseClick(w.tvwUser->viewport(), Qt::RightButton, {}, w.tvwUser->visualItemRect(userItem).center());
        ASSERT_TRUE(w.pmnuUser->isVisible());
        QTest::mouseClick(w.pmnuUser, Qt::LeftButton, {}, w.pmnuUser->actionGeometry(w.Save1).center());
        w.close();
        EXPECT_FALSE(w.isVisible());
    }

    TKorvexDependencyResolver walk;
    std::unique_ptr<TDatabase> target;
    QTemporaryDir dir;
};

// The document as the designer loads it: its fields with their expressions.
QStringList LoadedFields(const QString &databaseName, const QString &transId)
{
    // The kind words of a project without words of its own.
    TermFrame = QStringLiteral("DC");
    TermField = QStringLiteral("InputField");
    TermLabel = QStringLiteral("Label");
    std::vector<std::unique_ptr<DesignObject>> made;
    TDesignerEDoc doc;
    QObject owner;
    TRetriveProperty loader;
    loader.TransId = transId;
    loader.DatabaseName = databaseName;
    loader.Document = &doc;
    loader.Owner = &owner;
    loader.OnCreateObject = [&](const QString &word) -> DesignObject * {
        std::unique_ptr<DesignObject> object;
        if (word == KindWord(DesignKind::Frame))
            object = std::make_unique<TDesignerFrame>();
        else if (word == KindWord(DesignKind::Field))
            object = std::make_unique<TDesignerField>();
        else if (word == KindWord(DesignKind::Label))
            object = std::make_unique<TDesignerLabel>();
        else
            return nullptr;
        made.push_back(std::move(object));
        return made.back().get();
    };
    loader.OnFindObjects = [](const QStringList &, QList<DesignObject *> &) {};
    EXPECT_TRUE(loader.LoadDocument()) << transId.toStdString();
    QStringList fields{doc.TRANSDESC};
    for (const DesignObject *object : std::as_const(loader.Objects))
        if (const auto *field = dynamic_cast<const TDesignerField *>(object))
            fields << field->Name + QStringLiteral(" %1").arg(field->Expression.size());
    return fields;
}

} // namespace

TEST_F(LibraryExportTest, APackageCarriesTheLibraryKeysAndReadIntoAUserTakesFreshOnesThatEveryReferenceFollows)
{
    Walk({QStringLiteral("SI~TRANSID"), QStringLiteral("501~QUERYMASTERID")});
    const QString file = dir.filePath(QStringLiteral("stock.pkg"));
    {
        TKorvexExporter out;
        Configure(out);
        out.ExportTarget = TKorvexExport::Target::PackageFile;
        out.TargetFile = file;
        ASSERT_TRUE(out.PrepareExport());
    }
    QFile package(file);
    ASSERT_TRUE(package.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(package.readAll());
    const QString libraryKey = Value(QStringLiteral("SELECT TransDefMasterid FROM TRANSDEFMASTER WHERE Transid = 'SI'"));
    EXPECT_TRUE(text.contains(QStringLiteral("VALUES (") + libraryKey + QStringLiteral(",'SI'"))) << text.left(400).toStdString();
    EXPECT_TRUE(text.startsWith(QStringLiteral("STOCK\r\nT\r\nSIMAIN\r\nINSERT INTO ")));
    EXPECT_TRUE(text.contains(Script));

    const QStringList before = Held(QStringLiteral("SELECT Exprid FROM REPEXPR UNION ALL SELECT TransDefMasterid FROM TRANSDEFMASTER"));
    target.reset();
    TKorvexExporter in;
    in.DatabaseName = QString::fromLatin1(LibraryDB);
    in.ExportSource = TKorvexExport::Source::PackageFile;
    in.SourceFile = file;
    in.TargetUser = QStringLiteral("BILLS");
    ASSERT_TRUE(in.ImportPackage());
    dialogs.answer(mrYes);
    EXPECT_TRUE(CommitExportAsked(in, QString::fromLatin1(LibraryDB)));
    EXPECT_EQ(dialogs.texts(), (QStringList{"Do you want to save changes?", "Exported Successfully"}));

    const QString key = Held(QStringLiteral("SELECT TransDefMasterid FROM TRANSDEFMASTER WHERE Transid = 'SI'")).value(0);
    EXPECT_NE(key, libraryKey);
    EXPECT_FALSE(before.contains(key));
    // Every referring column follows its key: the field's expression, the container's panel, the IView's SQL.
    EXPECT_EQ(Held(QStringLiteral("SELECT COUNT(*) FROM [PARAMETERS] p, REPEXPR e WHERE p.Transid = 'SI' AND p.Exprn = e.Exprid "
                                  "AND Length(e.Expression) = 6000")),
              QStringList{"1"});
    EXPECT_EQ(Held(QStringLiteral("SELECT s.SQLText FROM QUERYSQL s, QUERYMASTER m WHERE s.QueryMasterid = m.QueryMasterid "
                                  "AND m.QueryName = 'Issues' AND m.QueryMasterid <> 501")),
              QStringList{"select * from SIMAIN"});
    EXPECT_EQ(Held(QStringLiteral("SELECT COUNT(*) FROM TRANSDEFMASTER WHERE GROUPID IS NOT NULL")), QStringList{"0"});
    // The document's table is made and the designer opens the definition.
    target.reset();
    auto opened = inst.Connect(QStringLiteral("Opened"), billsFile);
    EXPECT_TRUE(SchemaCatalogue::TableExists(QStringLiteral("Opened"), QStringLiteral("SIMAIN")));
    EXPECT_EQ(LoadedFields(QStringLiteral("Opened"), QStringLiteral("SI")), (QStringList{"Stock issue", "Qty 6000"}));
}

TEST_F(LibraryExportTest, DuplicatesAreFoundAndResolvedByChangeOverwriteAndIgnore)
{
    // The target holds SO's description under another id, SI itself and a table ORDERS of its own.
    SaveDocument(billsFile, QStringLiteral("OR"), QStringLiteral("Sales order"), QStringLiteral("ORDERS"));
    SaveDocument(billsFile, QStringLiteral("SI"), QStringLiteral("Stock issue"), QStringLiteral("BSIMAIN"));
    Exec(QStringLiteral("UPDATE TRANSDEFMASTER SET TableName = 'T1,ORDERS, T3' WHERE Transid = 'SO'"));
    Walk({QStringLiteral("SI~TRANSID"), QStringLiteral("SO~TRANSID")});
    TKorvexExporter exporter;
    Configure(exporter);
    EXPECT_FALSE(exporter.PrepareExport());
    // SI's description is not a duplicate: the target holds it under the same id.
    EXPECT_EQ(Found(exporter), (QStringList{"TRANSDEFMASTER.TRANSID=SI", "TRANSDEFMASTER.TRANSDESC=SALES ORDER", "TRANSDEFMASTER.TABLENAME=ORDERS"}));

    struct Change
    {
        const char *value;
        bool resolved;
    } changes[] = {{"", false}, {"Stock issue", false}, {"Bill", false}, {"Sales orders", true}};
    for (const Change &c : changes) {
        exporter.Duplicates[1].NewValue = QString::fromLatin1(c.value);
        exporter.ApplyChanges();
        EXPECT_EQ(exporter.Duplicates.size() == 2, c.resolved) << c.value;
    }
    // The data table renamed: in the staged list among other names, in the containers and the table list.
    exporter.Duplicates[1].NewValue = QStringLiteral("BSIMAIN");
    EXPECT_FALSE(exporter.ApplyChanges());
    exporter.Duplicates[1].NewValue = QStringLiteral("SALES");
    exporter.Duplicates[0].Action = u'O';
    EXPECT_TRUE(exporter.ApplyChanges());
    EXPECT_EQ(Rows(QStringLiteral("SELECT TableName FROM TEMPTRANSDEFMASTER WHERE Transid = 'SO'")), QStringList{"T1,SALES, T3"});
    EXPECT_EQ(Rows(QStringLiteral("SELECT Tablename FROM TEMPFRAMEDETAILS WHERE Transid = 'SO'")), QStringList{"SALES"});
    EXPECT_EQ(Rows(QStringLiteral("SELECT TransDesc FROM TEMPTRANSDEFMASTER WHERE Transid = 'SO'")), QStringList{"SALES ORDERS"});

    dialogs.answer(mrYes);
    ASSERT_TRUE(CommitExportAsked(exporter, QString::fromLatin1(LibraryDB))) << dialogs.texts().join(u'|').toStdString();
    // SI overwritten whole: the target's old containers went with it.
    EXPECT_EQ(Held(QStringLiteral("SELECT Transid, TransDesc FROM TRANSDEFMASTER ORDER BY Transid")),
              (QStringList{"BL|Bill", "OR|Sales order", "SI|Stock issue", "SO|SALES ORDERS"}));
    EXPECT_EQ(Held(QStringLiteral("SELECT Tablename FROM FRAMEDETAILS WHERE Transid = 'SI'")), QStringList{"SIMAIN"});
    EXPECT_EQ(Held(QStringLiteral("SELECT Tablename FROM FRAMEDETAILS WHERE Transid = 'SO'")), QStringList{"SALES"});
}

TEST_F(LibraryExportTest, AnIgnoredDocumentAndWhatItConsistsOfNeverReachTheTarget)
{
    SaveDocument(billsFile, QStringLiteral("SO"), QStringLiteral("Old order"), QStringLiteral("OLDORDERS"));
    Walk({QStringLiteral("SI~TRANSID"), QStringLiteral("SO~TRANSID")});
    TKorvexExporter exporter;
    Configure(exporter);
    ASSERT_FALSE(exporter.PrepareExport());
    ASSERT_EQ(exporter.Duplicates.size(), 1);
    exporter.Duplicates[0].Action = u'I';
    EXPECT_TRUE(exporter.ApplyChanges());
    dialogs.answer(mrYes);
    ASSERT_TRUE(CommitExportAsked(exporter, QString::fromLatin1(LibraryDB)));
    EXPECT_EQ(Held(QStringLiteral("SELECT Transid, TransDesc FROM TRANSDEFMASTER ORDER BY Transid")),
              (QStringList{"BL|Bill", "SI|Stock issue", "SO|Old order"}));
    EXPECT_EQ(Held(QStringLiteral("SELECT Tablename FROM FRAMEDETAILS WHERE Transid = 'SO'")), QStringList{"OLDORDERS"});
    EXPECT_FALSE(SchemaCatalogue::TableExists(Target, QStringLiteral("ORDERS")));
}

TEST_F(LibraryExportTest, AFailingCopyLeavesTheTargetAsItWasAndARenumberedKeyTheTargetHoldsIsStepped)
{
    Walk({QStringLiteral("SI~TRANSID"), QStringLiteral("501~QUERYMASTERID")});
    // The next key the clock gives is one the target holds already.
    KeyBatchMode = true;
    LastKey = 800000000;
    KeyStep = 3;
    ExecOn(billsFile, QStringLiteral("UPDATE TRANSDEFMASTER SET TransDefMasterid = 800000003"));
    // The third table copied into the target refuses its rows.
    {
        auto db = inst.Connect(QStringLiteral("Trigger"), billsFile);
        ASSERT_EQ(sqlite3_exec(db->Handle(), "CREATE TRIGGER refuse BEFORE INSERT ON SPLITMASTER BEGIN SELECT RAISE(ABORT, 'refused'); END",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
    }
    const QString before = TargetDump();
    target.reset();
    TKorvexExporter exporter;
    Configure(exporter);
    ASSERT_TRUE(exporter.PrepareExport());
    EXPECT_EQ(Value(QStringLiteral("SELECT TransDefMasterid FROM TEMPTRANSDEFMASTER")), "800000006");
    EXPECT_FALSE(CommitExportAsked(exporter, QString::fromLatin1(LibraryDB)));
    ASSERT_EQ(dialogs.texts().size(), 2);
    EXPECT_TRUE(dialogs.texts()[0].startsWith("Error while exporting SPLITMASTER\n")) << dialogs.texts()[0].toStdString();
    EXPECT_EQ(dialogs.texts()[1], "Updates Rolled back.");
    const QString after = TargetDump();
    EXPECT_EQ(after, before) << DumpDifference(before, after);
    EXPECT_FALSE(library->InTransaction());
    KeyBatchMode = false;
    LastKey = 0;
}

TEST_F(LibraryExportTest, ATargetThatIsNoUserAndAStagedTableThatIsNoNameAreRefusedBeforeAnythingIsWritten)
{
    Walk({QStringLiteral("SI~TRANSID")});
    const QString before = TargetDump();
    target.reset();
    for (const char *user : {"NOBODY", "LIBRARY", "../DATA/BILLS"}) {
        TKorvexExporter exporter;
        Configure(exporter);
        exporter.TargetUser = QString::fromLatin1(user);
        try {
            exporter.PrepareExport();
            ADD_FAILURE() << user;
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Unknown user ") + QString::fromLatin1(user).toUpper());
        }
    }
    walk.TableList << QStringLiteral("SIMAIN; DROP TABLE BLMAIN");
    TKorvexExporter exporter;
    Configure(exporter);
    try {
        exporter.PrepareExport();
        ADD_FAILURE();
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), "Unknown table SIMAIN; DROP TABLE BLMAIN");
    }
    const QString after = TargetDump();
    EXPECT_EQ(after, before) << DumpDifference(before, after);
}

// Menu rows written into a project by an export are the project's own: under a folder of their own (or one of the
// same caption the project has), in tree order after its other nodes, granted as new nodes are, and loaded by
// Access Control and the runtime's menu. Exporting again with Overwrite replaces them: no row is added, and a
// right withdrawn in the project meanwhile stays withdrawn.
TEST_F(LibraryExportTest, ExportedMenuRowsAreTheProjectsOwnAndOverwriteReplacesThem)
{
    // The library's folder of SI has a caption the target lacks.
    const QString caption = QStringLiteral("Stock; {issues} 'n' \"more\"");
    Exec(QStringLiteral("UPDATE KORVEXFUNCTIONS SET Caption = :c WHERE NodeType = 'F'"), {{"c", caption}});
    ExecOn(billsFile, QStringLiteral("INSERT INTO KORVEXUSERS (KorvexUsersid, UserName, Enabled, NodeLevel, Position, ParentUserName) "
                                     "VALUES (50, 'Dept', 'T', 1, 1, 'Korvex'), (51, 'Clerks', 'T', 2, 2, 'Dept')"));
    const QString menu = QStringLiteral("SELECT f.Caption, f.NodeType, COALESCE(f.FROMLIBRARY, 'NULL'), p.Caption, f.CTreeOrder = f.TreeOrder, "
                                        "Length(f.CTreeOrder), f.UserPermissions = :t FROM KORVEXFUNCTIONS f LEFT JOIN KORVEXFUNCTIONS p "
                                        "ON p.KorvexFunctionsId = f.ParentId ORDER BY f.TreeOrder");
    const QString granted(PermissionPositions, u'T');
    ExportToBills(QStringLiteral("SI~TRANSID"), false);
    const QStringList first = BoundTexts(Target, menu, {{"t", granted}});
    // (The project's own folder, made by the fixture, has no strings.)
    EXPECT_EQ(first, (QStringList{"Documents|F|NULL|NULL|NULL|2|NULL", "Bill|E|NULL|Documents|1|3|1",
                                  caption + "|F|NULL|NULL|1|1|1", "Stock issue|E|NULL|" + caption + "|1|2|1"}));
    // After the project's top-level folder: the next top-level node.
    EXPECT_GT(Held(QStringLiteral("SELECT CTreeOrder FROM KORVEXFUNCTIONS WHERE Caption = 'Stock issue'")).value(0),
              Held(QStringLiteral("SELECT CTreeOrder FROM KORVEXFUNCTIONS WHERE Caption = 'Bill'")).value(0));

    // Access Control loads the rows and withdraws the document from the category; the runtime follows.
    const qint64 entry = Held(QStringLiteral("SELECT KorvexFunctionsId FROM KORVEXFUNCTIONS WHERE Caption = 'Stock issue'")).value(0).toLongLong();
    {
        AccessControl::TUserRights rights;
        rights.Load(Target);
        AccessControl::TFunctionNodeRec *node = rights.FindMenuNode(entry);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(rights.ShowNodeState(rights.FindUser(QStringLiteral("Clerks")), node), AccessControl::Allowed);
        ASSERT_TRUE(rights.ToggleRight(rights.FindUser(QStringLiteral("Clerks")), node));
        rights.SaveAll(*target);
    }
    const auto runtimeMenu = [&](const QString &user, int position) {
        TMakeMainMenu m;
        m.DatabaseName = Target;
        m.UserName = user;
        m.Position = position;
        m.LoadMenuRows();
        QStringList captions;
        for (const TFunctionNodeRec &n : m.Nodes)
            captions << n.Caption;
        return captions;
    };
    EXPECT_EQ(runtimeMenu(QStringLiteral("korvex"), 0), (QStringList{"Documents", "Bill", caption, "Stock issue"}));
    EXPECT_EQ(runtimeMenu(QStringLiteral("Clerk"), 2), (QStringList{"Bill", caption}));
    EXPECT_EQ(runtimeMenu(QStringLiteral("Head"), 1), (QStringList{"Bill", caption, "Stock issue"}));

    // Again with Overwrite: the same rows, the withdrawal kept.
    ExportToBills(QStringLiteral("SI~TRANSID"), true);
    EXPECT_EQ(Held(QStringLiteral("SELECT COUNT(*) FROM KORVEXFUNCTIONS")), QStringList{"4"});
    EXPECT_EQ(Held(QStringLiteral("SELECT COUNT(*) FROM KORVEXFUNCTIONS WHERE Transid = 'SI'")), QStringList{"1"});
    EXPECT_EQ(runtimeMenu(QStringLiteral("korvex"), 0), (QStringList{"Documents", "Bill", caption, "Stock issue"}));
    EXPECT_EQ(runtimeMenu(QStringLiteral("Clerk"), 2), (QStringList{"Bill", caption}));
    EXPECT_EQ(Held(QStringLiteral("SELECT COUNT(*) FROM TRANSDEFMASTER WHERE Transid = 'SI'")), QStringList{"1"});
}

// The road across the programs: a document exported from the library into a project is in the project's runtime
// menu for the super user and for a user of a category, and opens there; the Access Control window withdraws and
// grants it; exporting it again with Overwrite keeps the menu rows and the withdrawal.
TEST_F(LibraryExportTest, AnExportedDocumentIsOfferedAndOpensInTheRuntimeAndAccessControlGrantsIt)
{
    // The project's super user gets a password and a category with a user, through the Access Control's model.
    ExecOn(billsFile, QStringLiteral("UPDATE KORVEXUSERS SET UserPassword = :p WHERE Lower(UserName) = 'korvex'"),
           {{"p", HashPassword(QStringLiteral("boss"))}});
    {
        target = inst.Connect(Target, billsFile);
        AccessControl::TUserRights rights;
        rights.Load(Target);
        AccessControl::TUserNode *department = rights.AddOrganisationNode(rights.Root());
        AccessControl::TUserNode *user = rights.AddUser(rights.AddOrganisationNode(department));
        ASSERT_TRUE(rights.RenameUserNode(user, QStringLiteral("Ann")));
        user->Rec.Password = QStringLiteral("ann1");
        user->Rec.PasswordChanged = true;
        rights.SaveAll(*target);
    }
    ExportToBills(QStringLiteral("SO~TRANSID"), false);
    const QStringList rows = Held(QStringLiteral("SELECT COUNT(*) FROM KORVEXFUNCTIONS"));

    RuntimeRoad runtime(inst.BinPath());
    RegisterEntryHandlers();
    QStringList menu;
    const auto opens = [&](const char *user, const char *password) {
        EXPECT_TRUE(runtime.SignIn(dialogs, QStringLiteral("BILLS"), QString::fromLatin1(user), QString::fromLatin1(password), &menu, true)
                        .isEmpty());
        ASSERT_TRUE(menu.contains(QStringLiteral("Sales order"))) << user;
        QTreeWidget *tree = runtime.Tree();
        tree->expandAll();
        DoubleClickItem(tree, tree->findItems(QStringLiteral("Sales order"), Qt::MatchExactly | Qt::MatchRecursive).value(0));
        ASSERT_TRUE(QTest::qWaitFor([] { return NewestEntryWindow() && NewestEntryWindow()->isVisible(); }, 5000)) << user;
        EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(u'|').toStdString();
        delete NewestEntryWindow();
        runtime.Form.reset();
    };
    opens("korvex", "boss");
    opens("Ann", "ann1");

    ToggleInAccessControl(QStringLiteral("Ann"), QStringLiteral("Sales order"));
    EXPECT_TRUE(runtime.SignIn(dialogs, QStringLiteral("BILLS"), QStringLiteral("Ann"), QStringLiteral("ann1"), &menu).isEmpty());
    EXPECT_FALSE(menu.contains(QStringLiteral("Sales order")));

    ExportToBills(QStringLiteral("SO~TRANSID"), true);
    EXPECT_EQ(Held(QStringLiteral("SELECT COUNT(*) FROM KORVEXFUNCTIONS")), rows);
    EXPECT_TRUE(runtime.SignIn(dialogs, QStringLiteral("BILLS"), QStringLiteral("Ann"), QStringLiteral("ann1"), &menu).isEmpty());
    EXPECT_FALSE(menu.contains(QStringLiteral("Sales order"))) << "the withdrawal outlives the overwrite";
    ToggleInAccessControl(QStringLiteral("Ann"), QStringLiteral("Sales order"));
    opens("Ann", "ann1");
    EXPECT_EQ(runtime.Terminated, 0);
}

// A field name is a key of its table only on the staged rows of SQL type "FG": another type with a name the target
// holds is no duplicate.
TEST_F(LibraryExportTest, AFieldNameIsADuplicateOnlyForRowsOfSqlTypeFG)
{
    Exec(QStringLiteral("CREATE TABLE SQLFORMATS (TransId Text(5), FieldName Text(64), SQLType Text(2), GROUPID Text(50))"));
    Exec(QStringLiteral("INSERT INTO DEFTABLES (TableName, CopyOrd, PrimaryFieldName, AnyDependencies) VALUES ('SQLFORMATS', 39, ' ', 'F')"));
    Exec(QStringLiteral("INSERT INTO DEFRELATION (DefType, DetailTableName, DetailFieldName) VALUES ('TRANSID', 'SQLFORMATS', 'TransId')"));
    Exec(QStringLiteral("INSERT INTO TABLERELATION (MasterFieldName, DetailTableName, DetailFieldName, DataType, ISPrimary) "
                        "VALUES ('FIELDNAME', 'SQLFORMATS', 'FieldName', 'C', 'T')"));
    Exec(QStringLiteral("INSERT INTO SQLFORMATS VALUES ('SI', 'Amount', 'FG', 'STOCK'), ('SI', 'Rate', 'XX', 'STOCK'), "
                        "('SI', 'Qty', 'FG', 'STOCK'), ('SO', 'Price', 'FG', 'STOCK')"));
    ExecOn(billsFile, QStringLiteral("CREATE TABLE SQLFORMATS (TransId Text(5), FieldName Text(64), SQLType Text(2))"));
    ExecOn(billsFile, QStringLiteral("INSERT INTO SQLFORMATS VALUES ('BL', 'AMOUNT', 'XX'), ('BL', 'RATE', 'FG'), ('BL', 'PRICE', 'FG')"));
    Walk({QStringLiteral("SI~TRANSID")});
    TKorvexExporter exporter;
    Configure(exporter);
    EXPECT_FALSE(exporter.PrepareExport());
    EXPECT_EQ(Found(exporter), QStringList{"SQLFORMATS.FIELDNAME=AMOUNT"});
}
