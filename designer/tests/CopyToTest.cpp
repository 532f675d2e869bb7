// Copy To from the visual designer into a second project made by the system's own code: the target's connect and
// its refusals, the folder lists, the clash questions, the copied rows and physical tables, a failing target save,
// and the copy of an IView with new keys.
#include "BuilderFixture.h"
#include "DesignerWindowFixture.h"

#include "designer/SQL.h"
#include "designer/UFormwrightDM.h"
#include "designer/ui/DesignerEditors.h"
#include "designer/ui/UMessage.h"
#include "designer/ui/uSaveAs.h"
#include "foundation/uKorvexIni.h"
#include "platform/Registry.h"
#include "platform/SchemaCatalogue.h"
#include "repository/UStoreProperty.h"
#include "platform/PasswordFile.h"
#include "platform/ServerCompany.h"
#include "platform/TQuery.h"
#include "testing/BoundSql.h"
#include "testing/TestServer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QUuid>

namespace {

// The name under which the tests open the target file for themselves, apart from the dialog's own
// TargetDB.
const QString Target = QStringLiteral("CopyTarget");

// An IView designer holding an IView of one SQL text and two columns; its save writes them as the IView designer
// does, into the target database in Copy To mode.
class IViewDesigner : public IReportDesigner
{
public:
    // Fills the IView with fixed keys, so that a copy under new keys can be told from one that
    // kept them. The designer starts out of Copy To mode and then saves into project.
    IViewDesigner(QObject *owner, QString project) : m_owner(owner), m_project(std::move(project))
    {
        report.Caption = QStringLiteral("Stock Ledger");
        report.StoredName = report.Caption;
        report.Folder = QStringLiteral("20");
        report.Hidden = QStringLiteral("F");
        sql.QuerySQLId = 700100001;
        sql.QueryName = QStringLiteral("Items");
        sql.SQLText = QStringLiteral("select code, qty from ITEM");
        // Both columns point at the member sql, so the object must stay where it is: a copy's
        // columns would still point into the first one.
        for (TReportCol *c : {&code, &qty}) {
            c->OwnerSQL = &sql;
            c->DataType = QStringLiteral("Character");
            c->ColumnWidth = 80;
        }
        code.QueryColsId = 700100004;
        code.ColumnName = QStringLiteral("code");
        code.ColumnNo = 1;
        qty.QueryColsId = 700100007;
        qty.ColumnName = QStringLiteral("qty");
        qty.ColumnNo = 2;
    }

    void CloseEditor() override {}
    void SetCopyToMode(bool on) override { CopyTo = on; }
    void SetTargetDatabaseName(const QString &db) override { TargetDatabaseName = db; }
    void NewIView() override {}
    void OpenIView(const QString &) override {}
    // Saves counts each attempt, and SavedFolder is set only when the store reports success. It
    // keeps the folder in force at that moment, which the report itself no longer shows after the
    // copy.
    void SaveIView() override
    {
        ++Saves;
        TStoreProperty store;
        store.Owner = m_owner;
        // The mode chooses the database. Had the dialog not switched it on and named the target
        // first, the IView would be saved into its own project.
        store.DatabaseName = CopyTo ? TargetDatabaseName : m_project;
        store.CopyToMode = CopyTo;
        store.IViewObjects = Components();
        store.RealSave = true;
        if (store.SaveQuery(report.StoredName, report.Folder))
            SavedFolder = report.Folder;
    }
    void SetComponentKind(const QString &) override {}
    void DeleteFirstSelected() override {}
    void ShowTabOrder(const QString &) override {}
    void ShowObjectTreeView() override {}
    bool ObjectTreeViewOpen() const override { return false; }
    void CloseObjectTreeView() override {}
    // Hands out the members themselves, so keys assigned during a copy can be read back from them.
    // One column stands ahead of its SQL text in the list.
    QList<TReportComponent *> Components() override { return {&report, &code, &sql, &qty}; }

    TReport report;
    TSQL sql;
    TReportCol code;
    TReportCol qty;
    bool CopyTo = false;
    QString TargetDatabaseName;
    QString SavedFolder;
    int Saves = 0;

private:
    QObject *m_owner;
    QString m_project;
};

// Sets up a project with its data source entry, a second project as the target, and a folder tree
// in that target. A test opens a saved document, shows the Copy To dialog on it, connects, fills
// the boxes and presses OK; the outcome is read through separate connections. Nearly every test
// ends by checking that the data source points at the project again.
class CopyToTest : public DesignerWindowTest
{
protected:
    void SetUp() override
    {
        DesignerWindowTest::SetUp();
        // Canonical paths are kept, because they are compared as text with the dialog's box, the
        // data source and the messages.
        m_project = QFileInfo(inst.CompanyFile(QStringLiteral("ACME"))).canonicalFilePath();
        m_targetFile = QFileInfo(inst.CreateCompany(QStringLiteral("TARGET"))).canonicalFilePath();
        WriteDataSourceFile(m_project);
        m_target = inst.Connect(Target, m_targetFile);
        // Orders and Archive lie under Sales, and Deep under Orders. Hidden appears as 'F', 'f',
        // 'True' and NULL, and just 'True' makes a folder hidden. The last row is a document of
        // type 'E', which must not turn up among the folders.
        for (const char *row : {"(10, 0, 'Sales', 'F', 'A', 'A', 'F')", "(11, 10, 'Orders', 'F', 'AA', 'AB', 'f')",
                                "(12, 10, 'Archive', 'F', 'AB', 'AC', 'True')", "(13, 11, 'Deep', 'F', 'AAA', 'ABC', NULL)",
                                "(14, 10, 'A document', 'E', 'AC', 'AD', 'F')"})
            ExecBound(Target, QStringLiteral("INSERT INTO KORVEXFUNCTIONS (KorvexFunctionsId, ParentId, Caption, NodeType, "
                                             "TreeOrder, CTreeOrder, Hidden) VALUES ")
                                  + QLatin1String(row));
        dm = std::make_unique<TFormwrightDM>();
        dm->FormwrightDB.SetTemplateFile(inst.TemplateFile());
    }

    void TearDown() override
    {
        // The dialog goes first, since it works on both the editor and the data module; then the
        // editor and the module. The target's connection is dropped before the base class clears
        // up. Deleting a null pointer does nothing, so tests may have deleted the dialog already.
        delete m_dialog.data();
        m_editor.reset();
        dm.reset();
        m_target.reset();
        DesignerWindowTest::TearDown();
    }

    // The visual designer with a saved document of one data container and two fields; afterwards qty's type and
    // rate's width changed, unsaved.
    TfrmEDocDesigner *OpenSavedDocument()
    {
        // The context points at objects of the fixture, which outlive the editor. OnClosed gets an
        // empty function so that there is something to call when the designer closes.
        TEditorContext context;
        context.MainWindow = &mainWindow;
        context.DataModule = dm.get();
        context.DatabaseName = Db;
        context.Inspector = &inspector;
        context.ArrowTool = &arrowTool;
        context.ButtonTool = &buttonTool;
        context.OnClosed = [] {};
        m_editor = CreateVisualDesignerEditor(context);
        m_editor->StartNewDocument();
        TfrmEDocDesigner *w = nullptr;
        // The editor interface does not hand out its window, so the visible designer among the
        // top-level widgets is taken.
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<TfrmEDocDesigner *>(top); d && d->isVisible())
                w = d;
        // EXPECT and not ASSERT: an ASSERT returns without a value, which this function cannot do,
        // so the null case is left by hand.
        EXPECT_NE(w, nullptr);
        if (!w)
            return nullptr;
        windows << w;
        w->Document.FOLDER = "7";
        TDesignerFrame *frame = AddFrame(w);
        qty = AddField(w, frame, QPoint(20, 20));
        rate = AddField(w, frame, QPoint(20, 60));
        EXPECT_TRUE(m_editor->SaveDocument());
        EXPECT_EQ(dialogs.texts().last(), QStringLiteral("%1 %2 Saved Successfully").arg(TermEDoc, w->Document.TRANSID));
        dialogs.clear();
        // Changed after the save: the project still holds type C and width 10 for both fields,
        // while the open document differs. The copy must take the new values, and the project must
        // keep the old ones.
        qty->DataType = "Numeric";
        rate->DataWidth = 25;
        table = frame->TABLENAME;
        return w;
    }

    TfrmSaveAs &Dialog(TCopyToSource source)
    {
        // Shown without blocking, so the tests can press its buttons directly. m_dialog keeps
        // track of the latest dialog only; a test that wants another deletes the present one
        // first.
        m_dialog = new TfrmSaveAs(*dm, std::move(source));
        m_dialog->show();
        return *m_dialog;
    }
    // The flag alone tells the dialog that the document is a group structure; the document is the
    // same in both cases.
    TfrmSaveAs &DocumentDialog(bool groupStructure = false)
    {
        TCopyToSource source;
        source.EditorKind = QStringLiteral("DESIGNER");
        source.Designer = m_editor.get();
        source.GroupStructure = groupStructure;
        return Dialog(std::move(source));
    }

    // Picks the file with "Select Company" (or types the text) and connects.
    void Connect(TfrmSaveAs &d, const QString &file, bool choose = true)
    {
        // A chosen and a typed path are not equal: the same target file is accepted through the
        // button and refused when its path is merely typed. The answer is queued first because the
        // click opens the file dialog at once.
        if (choose) {
            dialogs.answerFile(file);
            d.btnSelectCompany->click();
        } else {
            d.edtUserName->setText(file);
        }
        d.btnConnect->click();
    }

    // The messages and questions shown, without the file dialogs.
    QStringList Messages() const
    {
        // File dialogs are recorded as well, so the raw list would hold entries that are no
        // message to the user.
        QStringList texts;
        for (const ScriptedDialogs::Shown &shown : dialogs.shown())
            if (shown.kind == ScriptedDialogs::Kind::Message || shown.kind == ScriptedDialogs::Kind::Confirmation)
                texts << shown.text;
        return texts;
    }

    // Entering the folder box is what loads the target's folders, so it comes before the text. The
    // folder must be given as listed, with its leading blanks. An IView has no description, hence
    // the default.
    void Fill(TfrmSaveAs &d, const QString &folder, const QString &id, const QString &desc = {})
    {
        d.cmbFolderEnter();
        d.cmbFolder->setEditText(folder);
        d.edtTransID->setText(id);
        d.edtTransDesc->setText(desc);
    }

    // A file in the data folder that is no database.
    QString JunkFile()
    {
        const QString junk = inst.DataPath() + "JUNK.mdb";
        QFile f(junk);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // The content matters: a file with these bytes is refused, while an empty file is taken
        // for an empty database, as a later test shows.
        f.write(QByteArray(4096, 'x'));
        return junk;
    }

    QStringList TargetColumn(const QString &sql)
    {
        QStringList values;
        // A QVariantMap is sorted by key, so first() is the column whose name sorts first and not
        // the first one selected. Select a single column.
        for (const QVariantMap &row : BoundRows(Target, sql))
            values << row.first().toString();
        return values;
    }

    QString m_project;
    QString m_targetFile;
    std::unique_ptr<TDatabase> m_target;
    std::unique_ptr<TFormwrightDM> dm;
    std::unique_ptr<IVisualDesigner> m_editor;
    QPointer<TfrmSaveAs> m_dialog;
    TDesignerField *qty = nullptr;
    TDesignerField *rate = nullptr;
    QString table;
};

} // namespace

TEST_F(CopyToTest, ADocumentIsCopiedWithItsRowsAndTheTargetsTablesAndTheProjectStaysAsItWas)
{
    TfrmEDocDesigner *w = OpenSavedDocument();
    ASSERT_NE(w, nullptr);
    TfrmSaveAs &d = DocumentDialog();
    EXPECT_EQ(d.windowTitle(), "Copy To");
    EXPECT_EQ(d.edtUserName->text(), m_project);
    EXPECT_EQ(d.edtTransID->text(), "Doc1");
    EXPECT_EQ(d.edtTransDesc->text(), "Document 1");
    // OK stays disabled until a target is connected.
    EXPECT_FALSE(d.btnOk->isEnabled());

    // The target must be chosen through the button here, as typing its path would be refused.
    Connect(d, m_targetFile);
    ASSERT_TRUE(d.btnOk->isEnabled()) << dialogs.texts().join(u'|').toStdString();
    // Other programs follow DBQ to the target while the dialog is connected to it.
    EXPECT_EQ(ReadDataSourceFile(), m_targetFile);
    // Four blanks stand for one level below the top, so this is the Orders folder with key 11,
    // which is the ParentId expected below.
    Fill(d, "    Orders", "Cpy", "Copied doc");
    d.btnOk->click();

    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(ReadDataSourceFile(), m_project);
    EXPECT_EQ(TargetColumn("SELECT Transid || '/' || TransDesc FROM TRANSDEFMASTER"), QStringList{"Cpy/Copied doc"});
    EXPECT_EQ(TargetColumn("SELECT Name FROM [PARAMETERS] WHERE Transid = 'Cpy' ORDER BY Name"),
              (QStringList{qty->Name, rate->Name}));
    // The copy stands in the chosen folder, visible to every position.
    EXPECT_EQ(TargetColumn("SELECT ParentId FROM KORVEXFUNCTIONS WHERE Transid = 'Cpy' AND NodeType = 'E'"), QStringList{"11"});
    // There is a T for each position, and their number depends on the project, so the string is
    // checked for being non-empty and made of T alone.
    const QString rights = TargetColumn("SELECT UserPermissions FROM KORVEXFUNCTIONS WHERE Transid = 'Cpy' AND NodeType = 'E'").value(0);
    EXPECT_TRUE(!rights.isEmpty() && rights.count(u'T') == rights.size()) << rights.toStdString();
    // The target's tables, with the type change listed for a drop and the width change for a resize.
    const QString entryTable = table.toLower();
    // Entries have the form "field,table" in small letters. The type change puts qty in the drop
    // list; the width change from 10 to 25 puts rate in the resize list.
    EXPECT_EQ(d.DropList, QStringList{qty->Name.toLower() + ',' + entryTable});
    EXPECT_EQ(d.ResizeList, QStringList{rate->Name.toLower() + ',' + entryTable});
    EXPECT_TRUE(SchemaCatalogue::TableExists(Target, table));
    EXPECT_TRUE(SchemaCatalogue::ColumnExists(Target, table, qty->Name));
    EXPECT_TRUE(SchemaCatalogue::ColumnExists(Target, table, rate->Name));
    EXPECT_FALSE(SchemaCatalogue::ColumnExists(Target, table, "MatchDefId")) << "only a group structure's";

    // The open document keeps its own values; the project holds only its own document.
    EXPECT_EQ(w->Document.TRANSID, "Doc1");
    EXPECT_EQ(w->Document.SavedTRANSID, "Doc1");
    EXPECT_EQ(w->Document.TRANSDESC, "Document 1");
    EXPECT_EQ(w->Document.FOLDER, "7");
    EXPECT_FALSE(w->CopyToMode);
    EXPECT_EQ(Column("select Transid from TRANSDEFMASTER"), QStringList{"Doc1"});
    // Type and width joined give "C10" for both fields, so neither the unsaved edits nor the copy
    // wrote to the project.
    EXPECT_EQ(Column("select Type || Width from [PARAMETERS] order by Name"), (QStringList{"C10", "C10"}));
}

TEST_F(CopyToTest, AGroupStructuresTargetTablesGetTheGroupStructureColumns)
{
    ASSERT_NE(OpenSavedDocument(), nullptr);
    TfrmSaveAs &d = DocumentDialog(true);
    Connect(d, m_targetFile);
    Fill(d, "Sales", "Grp", "Group copy");
    d.btnOk->click();
    ASSERT_FALSE(d.isVisible()) << Messages().join(u'|').toStdString();
    // These two columns come from the group structure flag: the first test copies the same
    // document without it and finds no MatchDefId.
    EXPECT_TRUE(SchemaCatalogue::ColumnExists(Target, table, "MatchDefId"));
    EXPECT_TRUE(SchemaCatalogue::ColumnExists(Target, table, "Transid"));
}

TEST_F(CopyToTest, FoldersOfTheTargetVisibleOrHiddenFourBlanksALevel)
{
    ASSERT_NE(OpenSavedDocument(), nullptr);
    TfrmSaveAs &d = DocumentDialog();
    Connect(d, m_targetFile);
    d.cmbFolderEnter();
    // Indentation follows the tree: Sales at the top, Orders with four blanks, Deep with eight.
    // Archive is hidden and the document row is no folder, so both are left out.
    EXPECT_EQ(d.FolderCaptions, (QStringList{"Sales", "    Orders", "        Deep"}));
    // The keys run parallel to the captions, so the position of the chosen caption gives the
    // folder's id.
    EXPECT_EQ(d.FolderKeys, (QStringList{"10", "11", "13"}));
    d.CBHidden->click();
    // Switching between visible and hidden empties the box; the new list is loaded when the box is
    // entered again.
    EXPECT_EQ(d.cmbFolder->count(), 0);
    d.cmbFolderEnter();
    // Archive keeps the four blanks of its level although its parent Sales is not in this list.
    EXPECT_EQ(d.FolderCaptions, QStringList{"    Archive"});

    // A typed text that is no listed folder copies nothing.
    d.cmbFolder->setEditText("Orders");
    // "Orders" lacks its blanks and is not among the hidden folders listed now, so it matches no
    // caption.
    d.btnOk->click();
    EXPECT_EQ(Messages(), QStringList{"Invalid Folder Selection."});
    EXPECT_TRUE(TargetColumn("SELECT Transid FROM TRANSDEFMASTER").isEmpty());
    EXPECT_TRUE(d.isVisible());
    // A refused copy also gives the data source back to the project, although the dialog stays
    // open.
    EXPECT_EQ(ReadDataSourceFile(), m_project);
}

TEST_F(CopyToTest, AnIdOrDescriptionTheTargetHoldsIsAskedAbout)
{
    // The copy is always "Cpy" with "Copied doc"; the stored row decides the clash. The same
    // description under another id is refused outright. Where the id matches, the user is asked,
    // and a matching description as well changes the question's wording. Case is ignored, so 'CPY'
    // and 'copied DOC' both clash.
    struct Case
    {
        const char *stored;     // the target's document row
        TModalResult answer;
        const char *text;
        const char *after;      // the target's documents afterwards
    } cases[] = {
        {"('Oth', 'Copied doc')", mrNone, "TransDescription \"Copied doc\" already Exists!! Change and proceed", "Oth/Copied doc"},
        {"('CPY', 'copied DOC')", mrNo, "Transaction Structure already exists.Do you like to replace it.", "CPY/copied DOC"},
        {"('cpy', 'Old one')", mrNo, "TransID already exists.Do you like to replace it.", "cpy/Old one"},
        {"('Cpy', 'Old one')", mrYes, "TransID already exists.Do you like to replace it.", "Cpy/Copied doc"},
    };
    ASSERT_NE(OpenSavedDocument(), nullptr);
    for (const Case &c : cases) {
        // Each case starts from an empty table, so the row inserted next is the only one that can
        // clash.
        ExecBound(Target, "DELETE FROM TRANSDEFMASTER");
        // Takes the brackets off: mid(1, size - 2) turns "('Oth', 'Copied doc')" into "'Oth',
        // 'Copied doc'", which then follows the row's key.
        ExecBound(Target, QStringLiteral("INSERT INTO TRANSDEFMASTER (TransDefMasterid, Transid, TransDesc) VALUES (1, %1)")
                              .arg(QLatin1String(c.stored).mid(1, QLatin1String(c.stored).size() - 2)));
        dialogs.clear();
        TfrmSaveAs &d = DocumentDialog();
        Connect(d, m_targetFile);
        Fill(d, "Sales", "Cpy", "Copied doc");
        // The plain refusal asks nothing, so no answer is queued that could serve a later
        // question.
        if (c.answer != mrNone)
            dialogs.answer(c.answer);
        d.btnOk->click();
        // The first message alone is compared, since a copy that goes on may show more. value(0)
        // gives an empty text when there was none.
        EXPECT_EQ(Messages().value(0), c.text) << c.stored;
        // Yes replaces the row and does not add a second one: the list has exactly one entry.
        EXPECT_EQ(TargetColumn("SELECT Transid || '/' || TransDesc FROM TRANSDEFMASTER"), QStringList{c.after}) << c.stored;
        EXPECT_EQ(ReadDataSourceFile(), m_project);
        delete m_dialog.data();
    }
}

TEST_F(CopyToTest, AFailingTargetSaveStopsTheCopyBeforeAnyTable)
{
    TfrmEDocDesigner *w = OpenSavedDocument();
    ASSERT_NE(w, nullptr);
    // The tables written for the document's main rows are still there, so the save fails on this
    // one and must not leave the other rows behind.
    ExecBound(Target, "DROP TABLE LABELDETAILS");
    TfrmSaveAs &d = DocumentDialog();
    Connect(d, m_targetFile);
    Fill(d, "Sales", "Cpy", "Copied doc");
    // The failing save shows a modal message that holds up the click on OK, so its handler has to
    // be in place before the click.
    Modal([](QWidget *modal) {
        auto *message = qobject_cast<TFrmMessage *>(modal);
        ASSERT_NE(message, nullptr);
        QTest::mouseClick(message->Button1, Qt::LeftButton);
    });
    d.btnOk->click();

    EXPECT_TRUE(Messages().contains("The copy was stopped: the definition could not be saved in the target."))
        << dialogs.texts().join(u'|').toStdString();
    // No document row and no field row remain, so the failed save left no half copy, and the
    // physical table was not reached.
    EXPECT_TRUE(TargetColumn("SELECT Transid FROM TRANSDEFMASTER").isEmpty());
    EXPECT_TRUE(TargetColumn("SELECT Name FROM [PARAMETERS]").isEmpty());
    EXPECT_FALSE(SchemaCatalogue::TableExists(Target, table));
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(ReadDataSourceFile(), m_project);
    EXPECT_EQ(w->Document.TRANSID, "Doc1");
    EXPECT_FALSE(w->CopyToMode);
}

TEST_F(CopyToTest, TargetsThatCannotBeUsedAreRefusedAndTheProjectNeverChanges)
{
    ASSERT_NE(OpenSavedDocument(), nullptr);
    const QString junk = JunkFile();
    const QString outside = QFileInfo(inst.TemplateFile()).canonicalFilePath();
    // The cases differ in where the file lies and how it was named. The last one uses the good
    // target: its path is refused because it was typed and not chosen.
    struct Case
    {
        const char *name;
        QString file;
        bool choose;
        QString text;
    } cases[] = {
        {"not a database", junk, true, "DataBase Error : Exception During Creation Of Alias\nfile is not a database"},
        {"typed outside the data folder", outside, false, "'" + outside + "' is not a company database of the data folder."},
        {"chosen outside the data folder", outside, true, "'" + outside + "' is not a company database of the data folder."},
        {"typed, never chosen", m_targetFile, false, "'" + m_targetFile + "' is not a company database of the data folder."},
    };
    for (const Case &c : cases) {
        dialogs.clear();
        TfrmSaveAs &d = DocumentDialog();
        Connect(d, c.file, c.choose);
        EXPECT_EQ(Messages(), QStringList{c.text}) << c.name;
        EXPECT_FALSE(d.btnOk->isEnabled()) << c.name;
        // A refusal must also leave the dialog's own connection closed, not just the button
        // disabled.
        EXPECT_FALSE(d.TargetDB.Connected()) << c.name;
        EXPECT_EQ(ReadDataSourceFile(), m_project) << c.name;
        delete m_dialog.data();
    }

    // A file without design tables connects (no probe) but the copy fails and keeps nothing.
    const QString empty = inst.DataPath() + "EMPTY.mdb";
    // Opening for writing creates the file with no bytes, and the temporary QFile closes it at the
    // end of the statement.
    QFile(empty).open(QIODevice::WriteOnly);
    dialogs.clear();
    TfrmSaveAs &d = DocumentDialog();
    Connect(d, empty);
    ASSERT_TRUE(d.btnOk->isEnabled());
    d.edtTransID->setText("Cpy");
    d.edtTransDesc->setText("Copied doc");
    // The list is set by hand, because entering the folder box would query a folder table this
    // file does not have.
    d.FolderCaptions = QStringList{"Sales"};
    d.FolderKeys = QStringList{"10"};
    d.cmbFolder->setEditText("Sales");
    d.btnOk->click();
    // One message that names the document table: the copy stops at the first table it needs.
    ASSERT_EQ(Messages().size(), 1);
    EXPECT_TRUE(Messages().front().contains("TRANSDEFMASTER", Qt::CaseInsensitive)) << Messages().front().toStdString();
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(ReadDataSourceFile(), m_project);
    delete m_dialog.data();
    {
        // Opened under a name of its own after the dialog is deleted, to see that the failed copy
        // created no tables.
        auto check = inst.Connect(QStringLiteral("EmptyCheck"), empty);
        EXPECT_TRUE(SchemaCatalogue::Columns(QStringLiteral("EmptyCheck"), QStringLiteral("PARAMETERS")).isEmpty());
        EXPECT_FALSE(SchemaCatalogue::TableExists(QStringLiteral("EmptyCheck"), QStringLiteral("TRANSDEFMASTER")));
    }

    // The current project without its design tables is no Korvex user.
    Exec("DROP TABLE QUERYMASTER");
    dialogs.clear();
    TfrmSaveAs &current = DocumentDialog();
    // The box already holds the project's own path, which is accepted as to place; the refusal
    // comes from the table that is gone.
    current.btnConnect->click();
    EXPECT_EQ(Messages(), QStringList{"'" + m_project + "' is not a valid Korvex User."});
    EXPECT_FALSE(current.btnOk->isEnabled());
    EXPECT_EQ(ReadDataSourceFile(), m_project);
    delete m_dialog.data();

    // Without the data source there is nothing to point at the target.
    QFile store(Registry::StorePath());
    ASSERT_TRUE(store.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(store.readAll());
    store.close();
    // Renaming the section makes the data source key disappear while the rest of the store stays
    // as it was.
    text.replace(QLatin1Char('[') + QString::fromLatin1(DataSourceKey) + QLatin1Char(']'), QStringLiteral("[gone]"));
    ASSERT_TRUE(store.open(QIODevice::WriteOnly | QIODevice::Truncate));
    store.write(text.toUtf8());
    store.close();
    dialogs.clear();
    TfrmSaveAs &unconnected = DocumentDialog();
    // The message comes from opening the dialog, before any button is pressed.
    EXPECT_EQ(dialogs.texts(), QStringList{"Unable to connect."});
    EXPECT_TRUE(unconnected.edtUserName->text().isEmpty());
}

TEST_F(CopyToTest, AnIViewIsCopiedUnderNewKeysIntoTheChosenFolder)
{
    IViewDesigner designer(dm.get(), Db);
    TCopyToSource source;
    source.EditorKind = QStringLiteral("REPORT");
    source.Report = &designer;
    // The source is passed as a copy, so the same one serves for the second dialog below.
    TfrmSaveAs &d = Dialog(source);
    EXPECT_EQ(d.lblTransID->text(), "&Report Name");
    EXPECT_EQ(d.edtTransID->text(), "Stock Ledger");
    EXPECT_FALSE(d.edtTransDesc->isEnabled());

    Connect(d, m_targetFile);
    // Archive is hidden, so the switch has to come before Fill, which loads the list on entering
    // the box.
    d.CBHidden->click();
    Fill(d, "    Archive", "Ledger Copy");
    d.btnOk->click();
    ASSERT_EQ(designer.Saves, 1);
    EXPECT_FALSE(d.isVisible());

    // The name was typed as "Ledger Copy"; the row is found under small letters.
    const QString header = TargetColumn("SELECT QueryMasterid FROM QUERYMASTER WHERE QueryName = 'ledger copy'").value(0);
    ASSERT_FALSE(header.isEmpty());
    // Folder 12 and a T joined: the copy lies in Archive and is marked hidden, although the open
    // IView is not. The casts bring the key to a whole number before it is joined.
    EXPECT_EQ(TargetColumn("SELECT CAST(ParentId AS INTEGER) || Hidden FROM KORVEXFUNCTIONS WHERE NodeType = 'Q'"), QStringList{"12T"});
    // New keys, kept by the open IView, and the columns point at the SQL text's new key.
    EXPECT_NE(designer.sql.QuerySQLId, 700100001);
    EXPECT_NE(designer.code.QueryColsId, 700100004);
    EXPECT_NE(designer.qty.QueryColsId, 700100007);
    // The stored key equals the one in the open object, so the rows and the object agree after the
    // copy.
    EXPECT_EQ(TargetColumn("SELECT QuerySQLid FROM QUERYSQL"), QStringList{QString::number(designer.sql.QuerySQLId)});
    EXPECT_EQ(TargetColumn("SELECT CAST(QueryColsid AS INTEGER) || ':' || CAST(QuerySQLid AS INTEGER) FROM QUERYCOLS ORDER BY ColumnNo"),
              (QStringList{QStringLiteral("%1:%2").arg(designer.code.QueryColsId).arg(designer.sql.QuerySQLId),
                           QStringLiteral("%1:%2").arg(designer.qty.QueryColsId).arg(designer.sql.QuerySQLId)}));
    // The open IView keeps its own name, folder and hidden setting.
    EXPECT_EQ(designer.report.Caption, "Stock Ledger");
    EXPECT_EQ(designer.report.StoredName, "Stock Ledger");
    EXPECT_EQ(designer.report.Folder, "20");
    EXPECT_EQ(designer.report.Hidden, "F");
    // Folder 12 was set while saving and 20 put back afterwards, as the check of report.Folder
    // shows.
    EXPECT_EQ(designer.SavedFolder, "12");
    EXPECT_FALSE(designer.CopyTo);
    EXPECT_EQ(ReadDataSourceFile(), m_project);

    // The name is taken now: No copies nothing.
    delete m_dialog.data();
    TfrmSaveAs &again = Dialog(source);
    Connect(again, m_targetFile);
    // The name differs from the first copy's in case alone, which must still count as taken.
    Fill(again, "Sales", "ledger COPY");
    dialogs.answer(mrNo);
    again.btnOk->click();
    EXPECT_TRUE(Messages().contains("Report Name already exists.Do you like to replace it."));
    // Still the one save of the first copy, so the No came before the designer was asked to save.
    EXPECT_EQ(designer.Saves, 1);
}

TEST_F(CopyToTest, CreateAliasByKindOpensAProjectFileOnlyForTheAccessKind)
{
    const QString junk = JunkFile();
    // Kinds are matched without regard to case and outer blanks. A known kind that cannot connect
    // gives a message; an unknown one answers false in silence. For "access" an empty file name
    // means the file of the data source.
    struct Case
    {
        const char *name;
        QString file;
        const char *kind;
        bool connected;
        QStringList texts;
    } cases[] = {
        {"a project file", m_targetFile, "Access", true, {}},
        {"a missing file", inst.DataPath() + "NONE.mdb", "access", false, {"Failed During Creation Of New Alias"}},
        {"not a database", junk, "access", false, {"DataBase Error : Exception During Creation Of Alias\nfile is not a database"}},
        {"a kind in capitals with blanks", m_targetFile, " ACCESS ", true, {}},
        {"access with no file: the data source's", "", "access", true, {}},
        {"paradox, no driver", "/tmp", "paradox", false, {"Failed During Creation Of New Alias"}},
        {"a server", "ACME", " ORACLE ", false, {"Failed During Creation Of New Alias"}},
        {"a server without a driver", "acme", "mysql", false, {"Failed During Creation Of New Alias"}},
        {"an unknown kind", m_targetFile, "dbase", false, {}},
    };
    for (const Case &c : cases) {
        dialogs.clear();
        // A new object for each case, destroyed at the end of the round, so no connection passes
        // from one case to the next.
        TDatabase database(QStringLiteral("AliasCheck"));
        EXPECT_EQ(CreateAliasByKind(database, c.file, QString::fromLatin1(c.kind)), c.connected) << c.name;
        EXPECT_EQ(database.Connected(), c.connected) << c.name;
        EXPECT_EQ(Messages(), c.texts) << c.name;
        if (c.connected && c.file.isEmpty())
            EXPECT_EQ(database.FilePath(), QFileInfo(ReadDataSourceFile()).absoluteFilePath()) << c.name;
    }
    // Every kind but "access" answers false at once for an empty argument: a connected object stays connected.
    for (const char *kind : {"oracle", "postgres", "mysql", "mssql", "paradox", " MySQL "}) {
        dialogs.clear();
        TDatabase database(QStringLiteral("AliasCheck"));
        database.Open(m_targetFile);
        EXPECT_FALSE(CreateAliasByKind(database, QString(), QString::fromLatin1(kind))) << kind;
        EXPECT_TRUE(database.Connected()) << kind;
        EXPECT_EQ(database.FilePath(), QFileInfo(m_targetFile).absoluteFilePath()) << kind;
        EXPECT_TRUE(Messages().isEmpty()) << kind;
    }
    // Asking for a file that does not exist must not create it.
    EXPECT_FALSE(QFileInfo::exists(inst.DataPath() + "NONE.mdb"));
}

namespace {

// The designer's "postgres" kind on the PostgreSQL server of the test run: a project database there, made from
// the target project file, reached through the designer's server settings and its password file.
class CopyToServerTest : public CopyToTest
{
protected:
    void SetUp() override
    {
        CopyToTest::SetUp();
        QString whyNot;
        // When no server can be signed in to, the skip leaves SetUp here with m_database still
        // empty, which TearDown checks.
        if (!TestServer::SignInRole(&m_user, &m_password, &whyNot))
            GTEST_SKIP() << whyNot.toStdString();
        // A name short enough for the dialog's box.
        m_database = QStringLiteral("kx") + QUuid::createUuid().toString(QUuid::Id128).left(10);
        // PostgreSQL accepts an encoding other than the template's own just with template0. The
        // name is made of small letters and digits, so it needs no quotes.
        Administer(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8'").arg(m_database));
        {
            // The block closes this connection as soon as the project, folder tree included, has
            // been copied to the server.
            TDatabase copy(QStringLiteral("CopyToServerCopy"));
            copy.OpenServer(Source());
            CopyFileToServer(m_targetFile, copy);
        }
        const TDatabase::ServerSource src = Source();
        // Host, port and user go into the designer's settings, the password into its own file, so
        // the connection is made from what the designer itself reads.
        WriteIniValue(dm->ProgramFolder(), QString::fromLatin1(AliasSetting::PostgresHost), src.host);
        WriteIniValue(dm->ProgramFolder(), QString::fromLatin1(AliasSetting::PostgresPort), QString::number(src.port));
        WriteIniValue(dm->ProgramFolder(), QString::fromLatin1(AliasSetting::PostgresUser), m_user);
        PasswordFile(m_password);
    }
    void TearDown() override
    {
        // The base class goes first, because it deletes the dialog and its connection to the
        // database. FORCE ends sessions that may still be there, which would otherwise block the
        // drop.
        CopyToTest::TearDown();
        if (!m_database.isEmpty())
            Administer(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_database));
    }

    static void Administer(const QString &sql)
    {
        TDatabase admin(QStringLiteral("CopyToServerAdmin"));
        // Connects without naming the test's database, since PostgreSQL does not drop a database
        // from a session that is using it.
        admin.OpenServer(TestServer::SourceFor());
        admin.ExecSQL(sql);
    }
    TDatabase::ServerSource Source() const { return TestServer::SourceFor(m_database); }

    void PasswordFile(const QString &password)
    {
        QFile f(dm->ProgramFolder() + QString::fromLatin1(PasswordFileName));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The fields are host, port, database, user and password; the stars match any host and
        // port. The first line is a comment that reading must skip.
        f.write(QStringLiteral("# the run's server\n*:*:%1:%2:%3\n").arg(m_database, m_user, password).toUtf8());
        f.close();
        // Sets exactly these rights. The file has to be readable by its owner alone, or the
        // sign-in is refused.
        ASSERT_TRUE(f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    }

    // Types the server project's name into the box and connects.
    void TypeAndConnect(TfrmSaveAs &d)
    {
        // Uses real key and mouse events. No file is chosen: with a server in the settings a plain
        // typed name is enough.
        d.edtUserName->setFocus();
        d.edtUserName->selectAll();
        QTest::keyClick(d.edtUserName, Qt::Key_Delete);
        QTest::keyClicks(d.edtUserName, m_database);
        QTest::mouseClick(d.btnConnect, Qt::LeftButton);
    }

    // Rows of the server project.
    QStringList ServerColumn(const QString &sql)
    {
        // Each read opens a connection of its own that ends with the function, so it sees what the
        // copy has committed and keeps nothing open.
        TDatabase db(QStringLiteral("CopyToServerRead"));
        db.OpenServer(Source());
        TQuery q(nullptr, db.DatabaseName());
        q.SetSQL(sql);
        q.Open();
        QStringList values;
        for (; !q.Eof(); q.Next())
            values << q.Fields(0).AsString();
        return values;
    }
    QStringList ServerTableColumns(const QString &table)
    {
        TDatabase db(QStringLiteral("CopyToServerRead"));
        db.OpenServer(Source());
        QStringList names;
        for (const TDatabase::TableColumn &c : db.MainTableColumns(table))
            names << c.name.toLower();
        return names;
    }

    QString m_database;
    QString m_user, m_password;
};

TEST_F(CopyToServerTest, ThePostgresKindSignsInWithThePasswordOfThePasswordFile)
{
    struct Case
    {
        const char *what;
        // Run before the attempt to upset one thing in an otherwise working set-up; the end of the
        // loop puts the user and the password file back.
        std::function<void()> change;
        // The check below turns it into the expected result: an empty text means the connection
        // must succeed.
        const char *reason; // "" when it connects
    };
    const Case cases[] = {
        {"the right password, the name in capitals", [] {}, ""},
        {"a wrong password", [this] { PasswordFile(QStringLiteral("Not-The-Password-7")); },
         "password authentication failed for user \"korvex_signin\""},
        {"no user setting: the user postgres",
         [this] { WriteIniValue(dm->ProgramFolder(), QString::fromLatin1(AliasSetting::PostgresUser), QString()); },
         "role \"postgres\" does not exist"},
        {"a password file others can read",
         [this] {
             // Adds reading by others to the owner's rights; content and password are still right,
             // so the refusal is due to the rights alone.
             QFile::setPermissions(dm->ProgramFolder() + QString::fromLatin1(PasswordFileName),
                                   QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
         },
         "can be read by other users: make it readable by its owner only."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        dialogs.clear();
        TDatabase database(QStringLiteral("AliasCheck"));
        // The database was created in small letters and the kind has blanks and a capital, so both
        // must be brought to their usual form before connecting.
        const bool connected = CreateAliasByKind(database, m_database.toUpper(), QStringLiteral(" Postgres "),
                                                 dm->ProgramFolder());
        const QString shown = Messages().join(u'|');
        EXPECT_EQ(connected, !*c.reason) << shown.toStdString();
        EXPECT_EQ(database.Connected(), connected);
        if (connected) {
            EXPECT_TRUE(database.IsServer());
            EXPECT_TRUE(shown.isEmpty()) << shown.toStdString();
        } else {
            EXPECT_TRUE(shown.startsWith(QLatin1String("DataBase Error : Exception During Creation Of Alias\n"))) << shown.toStdString();
            EXPECT_TRUE(shown.contains(QLatin1String(c.reason))) << shown.toStdString();
        }
        // Whatever the outcome, no message may contain the right password, nor, by the next line,
        // the wrong one that was tried.
        EXPECT_FALSE(shown.contains(m_password));
        EXPECT_FALSE(shown.contains(QLatin1String("Not-The-Password")));
        // Restored after each case, so that the next starts from working settings and differs in
        // its own change alone.
        WriteIniValue(dm->ProgramFolder(), QString::fromLatin1(AliasSetting::PostgresUser), m_user);
        PasswordFile(m_password);
    }
}

TEST_F(CopyToServerTest, ADocumentIsCopiedIntoAProjectOnTheServerWithItsTables)
{
    ASSERT_NE(OpenSavedDocument(), nullptr);
    TfrmSaveAs &d = DocumentDialog();
    TypeAndConnect(d);
    ASSERT_TRUE(d.btnOk->isEnabled()) << Messages().join(u'|').toStdString();
    EXPECT_TRUE(d.TargetDB.IsServer());
    // Other programs keep following the data source to the project file.
    EXPECT_EQ(ReadDataSourceFile(), m_project);
    Fill(d, "    Orders", "Cpy", "Copied doc");
    QTest::mouseClick(d.btnOk, Qt::LeftButton);

    ASSERT_FALSE(d.isVisible()) << Messages().join(u'|').toStdString();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(ServerColumn("SELECT Transid & '/' & TransDesc FROM TRANSDEFMASTER"), QStringList{"Cpy/Copied doc"});
    EXPECT_EQ(ServerColumn("SELECT Name FROM [PARAMETERS] WHERE Transid = 'Cpy' ORDER BY Name"), (QStringList{qty->Name, rate->Name}));
    // The server project was made from the target file and has the same folders, so Orders is key
    // 11 here too.
    EXPECT_EQ(ServerColumn("SELECT ParentId FROM KORVEXFUNCTIONS WHERE Transid = 'Cpy' AND NodeType = 'E'"), QStringList{"11"});
    // The physical table was created on the server as well; names are compared in small letters.
    const QStringList columns = ServerTableColumns(table);
    EXPECT_TRUE(columns.contains(qty->Name.toLower())) << columns.join(u',').toStdString();
    EXPECT_TRUE(columns.contains(rate->Name.toLower())) << columns.join(u',').toStdString();
    // The project file holds only its own document.
    EXPECT_EQ(Column("select Transid from TRANSDEFMASTER"), QStringList{"Doc1"});
}

TEST_F(CopyToServerTest, APlainNameIsAServerProjectOnlyWhenTheDesignerNamesAServer)
{
    ASSERT_NE(OpenSavedDocument(), nullptr);
    // With an empty host the designer knows no server, so the same typed name is taken for a file
    // and refused like any other path that was not chosen.
    WriteIniValue(dm->ProgramFolder(), QString::fromLatin1(AliasSetting::PostgresHost), QString());
    TfrmSaveAs &d = DocumentDialog();
    TypeAndConnect(d);
    EXPECT_FALSE(d.btnOk->isEnabled());
    EXPECT_FALSE(d.TargetDB.Connected());
    EXPECT_EQ(Messages(), QStringList{"'" + m_database + "' is not a company database of the data folder."});
}

} // namespace
