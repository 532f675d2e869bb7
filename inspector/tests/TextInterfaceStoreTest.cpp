// A stored document in the text interface: "SD" of testing/docs saved into the signed-in project and opened from
// the main window's pick list, saved with its checks, a new document saved and opened again, the tab order, and the
// question when the window closes.
#include "TextInterfaceFixture.h"

#include "designer/ui/TDrawScreen.h"
#include "designer/ui/TSelection.h"
#include "designer/ui/UActionList.h"
#include "designer/ui/uEDocDesigner.h"
#include "designer/ui/uOpen.h"
#include "docstore/uStoreData.h"
#include "foundation/UPDM.h"
#include "foundation/uConnection.h"
#include "platform/TransactionGuard.h"
#include "repository/UStoreProperty.h"
#include "testing/DropDownPick.h"
#include "testing/RecordingSaveProgress.h"
#include "testing/docs/DocumentTypeFixture.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QDropEvent>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QMimeData>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>
#include <QTreeWidget>

namespace {

// Runs the text interface against a project database: documents are stored, opened from the main
// window, changed and saved, and the tables are then read directly to see what was written. The
// tests sign in first; SaveSD stores the sample document, OpenTI opens it through the pick list,
// Save presses Ctrl+S and Stored queries the result. Modal windows block the action that opens
// them, so Pick and WithModal schedule their handling before that action. Message boxes take
// prepared answers, which likewise have to be queued before the step that asks.
class TextInterfaceStoreTest : public TextInterfaceTest
{
public:
    void SetUp() override
    {
        TextInterfaceTest::SetUp();
        // The base set-up does not install this service; it is needed by the test that opens a
        // saved document in the visual designer.
        BuilderServices().CreateVisualDesigner = CreateVisualDesignerEditor;
        // Folder 7 is where the tests file their documents. The save refuses a document without a
        // folder.
        Exec(m_file, QStringLiteral("INSERT INTO KORVEXFUNCTIONS (KorvexFunctionsId, ParentId, Caption, NodeType, "
                                    "CTreeOrder) VALUES (7, 0, 'Sales', 'F', 'AB')"));
        Exec(m_file, QStringLiteral("CREATE TABLE PARTY (PARTYID Double, Name Text(50))"));
    }

    void TearDown() override
    {
        // The sample document has a company of its own, so it is released while the base fixture
        // is still up.
        m_sd.reset();
        TextInterfaceTest::TearDown();
    }

    // "SD" saved into the signed-in project by the definition writer, without its picture unless asked.
    void SaveSD(bool picture)
    {
        // Making the sample fixture can change the process's working directory, so the current one
        // is remembered and put back; relative paths would otherwise lead elsewhere.
        const QString folder = QDir::currentPath();
        m_sd = std::make_unique<DocumentTypeFixture>();
        QDir::setCurrent(folder);
        DocumentTypeFixture &fx = *m_sd;
        fx.Build();
        // Takes the logo out of the list given to the writer, so it is not stored. With it in the
        // document, the text interface stops loading.
        if (!picture)
            fx.objectList.removeOne(fx.logo);
        // A main button with a sub-button on its bar.
        m_bar.Bounds = QRect(0, 0, 800, 25);
        auto *main = new TDesignerButton(QStringLiteral("btnPost"));
        main->CAPTION = QStringLiteral("Post");
        main->PlaceOn(&m_bar);
        main->Bounds = QRect(0, 0, 80, 20);
        main->Order = 1;
        auto *sub = new TDesignerButton(QStringLiteral("btnPostAll"));
        sub->CAPTION = QStringLiteral("Post All");
        // The drop-down bar is made on demand. Lying on it, and not on m_bar, is what makes this a
        // sub-button of btnPost.
        sub->PlaceOn(main->EnsureDropDownBar());
        sub->Bounds = QRect(0, 0, 80, 20);
        sub->ParentOrder = 1;
        sub->Order = 1;
        // Both lists are needed: objects keeps the buttons with the sample document, objectList is
        // what the writer is given.
        for (TDesignerButton *b : {main, sub}) {
            fx.objects.emplace_back(b);
            fx.objectList << b;
        }
        // Collects the writer's messages, so that a failed save explains itself in the assertion
        // below.
        RecordingSaveProgress progress;
        TStoreProperty store;
        store.Objects = fx.objectList;
        store.Frames = fx.frameList;
        // The writer gets plain pointers; the panels still belong to the document's layout, which
        // outlives the writer.
        for (const auto &panel : fx.doc.Layout.Panels)
            store.SplitPanels << panel.get();
        store.Document = &fx.doc;
        store.DatabaseName = m_dm->DatabaseName;
        store.Owner = m_dm.get();
        store.Progress = &progress;
        store.ListSchemaChanges();
        // A failing ASSERT leaves only this helper, not the test that called it, which then goes
        // on without a stored document.
        ASSERT_TRUE(store.SaveDocument()) << progress.Messages.join("\n").toStdString();
    }

    // The pick list of a command answered with the start of a description.
    void Pick(const QString &typed)
    {
        // A zero timer fires as soon as an event loop runs, here the one of the pick list itself.
        // The command that opens the list blocks until it closes, so Pick has to be called before
        // it. The text is captured by value because Pick has returned by the time the timer fires.
        QTimer::singleShot(0, [typed] {
            auto *list = qobject_cast<TfrmOpen *>(QApplication::activeModalWidget());
            ASSERT_NE(list, nullptr);
            QTest::keyClicks(list->edtFind, typed);
            QTest::mouseClick(list->btnOK, Qt::LeftButton);
        });
    }

    // Returns null when the load is refused and, unlike Start, does not fail the test over it,
    // because a refused load is the expected result in one of them.
    TfrmKorvexTI *OpenTI(const QString &typed)
    {
        Pick(typed);
        Tool("tbnopenTStructTI");
        // Forgets the earlier window, so that a refused load cannot hand it back.
        ti = nullptr;
        // A closed window can stay among the top-level widgets until it is deleted, so only a
        // visible one counts.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *t = qobject_cast<TfrmKorvexTI *>(w); t && t->isVisible())
                ti = t;
        if (ti)
            Activate(ti);
        return ti;
    }

    // A row becomes one text with its columns joined by a bar, such as "Amount|12"; a query
    // without rows gives an empty list.
    QStringList Stored(const QString &sql)
    {
        TQuery q(nullptr, m_dm->DatabaseName);
        q.SetSQL(sql);
        q.Open();
        QStringList rows;
        for (; !q.Eof(); q.Next()) {
            QStringList values;
            for (int i = 0; i < q.FieldCount(); ++i)
                values << q.Fields(i).AsString();
            rows << values.join(u'|');
        }
        return rows;
    }

    // Runs the action while answering the modal window that it opens with the given handling.
    void WithModal(const std::function<void(QWidget *)> &handle, const std::function<void()> &action)
    {
        bool handled = false;
        QTimer::singleShot(0, [&] {
            // An ASSERT that fails in here leaves only the lambda. The flag then stays false, so
            // the check after the action fails as well.
            QWidget *modal = QApplication::activeModalWidget();
            ASSERT_NE(modal, nullptr);
            handle(modal);
            handled = true;
        });
        // Returns only after the modal window has closed, so the handler has to close it or the
        // test hangs here.
        action();
        EXPECT_TRUE(handled);
    }

    // The key goes to the focused widget, so tests that have been in the inspector or a dialog
    // activate the text interface again before they save.
    void Save() { Key(Qt::Key_S, Qt::ControlModifier); }
    // The message a save that went through shows.
    QStringList SavedMessage() const { return {TermEDoc + u' ' + ti->Doc.TRANSID.trimmed() + QStringLiteral(" Saved Successfully")}; }

    // A docket stored by the document store on the runtime's own connection to the company, as Korvex saves it.
    void StoreDocket(const QString &docNo, const QString &unit)
    {
        m_sd.reset();   // its own company holds the runtime's connection name
        TPDM runtime;
        ASSERT_TRUE(runtime.Connect(QStringLiteral("DEMO"), m_file));
        ASSERT_TRUE(RegisterConnection());
        TStoreData store;
        store.SetDatabaseName(QStringLiteral("KorvexPDM"));
        store.UserName = QStringLiteral("tester");
        store.SetTransId(QStringLiteral("SD"));
        store.SetMainTable(QStringLiteral("SDMAIN"));
        store.SetSiteNo(1);
        store.StoreFieldByName(QStringLiteral("DocNo"), 1, docNo);
        store.StoreFieldByName(QStringLiteral("Unit"), 1, unit);
        {
            // The braces bound the transaction: the store is told to accept its changes only after
            // the commit, when the rows are really in the database.
            TransactionGuard tx(runtime.KorvexDB);
            store.Save();
            tx.Commit();
        }
        store.AcceptChanges();
        ReleaseConnection();
    }

    // Stays empty in tests without the sample document; resetting an empty pointer does nothing,
    // so TearDown needs no check.
    std::unique_ptr<DocumentTypeFixture> m_sd;
    // The bar that btnPost is placed on. It has to last as long as the buttons, which it does
    // because TearDown releases m_sd before the members are destroyed.
    TDesignerToolBar m_bar{true};
};

// Gives the names of one kind of object in the order of AllObjects. It serves containers and maps
// as well as fields, and callers compare the order too.
QStringList FieldsOf(const TfrmKorvexTI &ti, DesignKind kind)
{
    QStringList names;
    for (DesignObject *o : ti.AllObjects)
        if (o->Kind() == kind)
            names << o->Name;
    return names;
}

} // namespace

TEST_F(TextInterfaceStoreTest, AStoredDocumentOpensWithItsRowsPlacesAndSampleValues)
{
    SignIn();
    SaveSD(false);
    ASSERT_NE(OpenTI("Sales"), nullptr) << m_dialogs.texts().join("\n").toStdString();
    EXPECT_EQ(m_builder->EditMode, "OPEN");
    // Row 1 is the document itself; after it a container's row is followed directly by those of
    // its fields.
    EXPECT_EQ(Rows(1, 14), (QStringList{"TStruct|SD|Sales Docket|", "DC|Header|Header|",
                                        "InputField|DocNo|DocNo|", "InputField|DocDate|DocDate|",
                                        "InputField|Party|Party|", "InputField|Unit|Unit|", "DC|Details|Details|",
                                        "InputField|Amount|Amount|", "InputField|Remarks|Remarks|", "DC|Notes|Notes|",
                                        "InputField|Note|Note|", "DC|Lines|Lines|", "InputField|Item|Item|",
                                        "InputField|Qty|Qty|"}));
    EXPECT_TRUE(ti->Grid->GetColumnReadOnly(1)) << "the Type column of an opened document";
    EXPECT_EQ(ti->windowTitle(), "Text Interface            Sales Docket  ( SD )");
    EXPECT_EQ(ti->AllObjects.first()->Name, "SD");
    EXPECT_EQ(static_cast<TDesignerEDoc *>(ti->AllObjects.first())->FOLDER, "7");

    // Every field stands at its stored percentages of its container, halves rounded to even.
    EXPECT_EQ(FromPercent(QSize(100, 20), 12.5, 0, 37.5, 0).top(), 2);
    // Of the height 20, 12.5 percent is 2.5 and becomes 2, while 37.5 percent is 7.5 and becomes
    // 8. Rounding halves up would give 3 for the first.
    EXPECT_EQ(FromPercent(QSize(100, 20), 12.5, 0, 37.5, 0).height(), 8);
    for (DesignObject *o : ti->AllObjects)
        if (o->Kind() == DesignKind::Field) {
            auto *f = static_cast<TDesignerField *>(o);
            // The container is checked first, because the percentages below are taken of its size.
            ASSERT_NE(f->Parent, nullptr) << f->Name.toStdString();
            EXPECT_EQ(SavePlace(*f), FromPercent(f->Parent->Bounds.size(), f->PTop, f->PLeft, f->PHeight, f->PWidth))
                << f->Name.toStdString();
        }
    auto *docNo = static_cast<TDesignerField *>(Object("DocNo"));
    ASSERT_NE(docNo->Label, nullptr);
    // The label is an object of its own, named "lbl" plus the field's name, and the two point at
    // each other.
    EXPECT_EQ(docNo->Label->Name, "lblDocNo");
    EXPECT_EQ(docNo->Label->LinkedField, docNo);
    // The sub-button lies on its main button's tool bar.
    auto *main = static_cast<TDesignerButton *>(Object("btnPost"));
    auto *sub = static_cast<TDesignerButton *>(Object("btnPostAll"));
    ASSERT_TRUE(main && sub);
    // Exactly one bar is expected, the drop-down bar of btnPost.
    ASSERT_EQ(ti->ToolBars, QList<TDesignerToolBar *>{main->DropDownBar});
    EXPECT_EQ(sub->Parent, main->DropDownBar);
    EXPECT_EQ(sub->ParentButton, main);
    // The evaluator knows every field with its sample value.
    EXPECT_EQ(ti->Eval.GetVariable("DocNo"), "1");
    EXPECT_EQ(ti->Eval.GetVariable("Amount"), "1234");
    EXPECT_EQ(ti->Eval.GetVariable("DocDate"), "01/03/2026");
}

TEST_F(TextInterfaceStoreTest, ADocumentWithAPictureStopsWithTheLoadersMessage)
{
    SignIn();
    SaveSD(true);
    EXPECT_EQ(OpenTI("Sales"), nullptr);
    EXPECT_EQ(m_dialogs.texts(), QStringList{"Error While Creating \"Image\" Component "});
    EXPECT_EQ(m_builder->EditMode, "NOTHING");
    // Windows of the refused load are deleted later, from the event loop, so this check and the
    // next poll instead of looking once.
    EXPECT_TRUE(Until([&] { return m_builder->InspectorWindow() == nullptr; }));
    EXPECT_TRUE(Until([] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<TfrmKorvexTI *>(w))
                return false;
        return true;
    }));
}

TEST_F(TextInterfaceStoreTest, TheSaveChecksComeInOrder)
{
    SignIn();
    // Each case on a new document, made ready by its steps; the save by Ctrl+S.
    const struct
    {
        bool match;
        // Receives the test as an argument, since the lambdas in the table capture nothing.
        std::function<void(TextInterfaceStoreTest &)> prepare;
        // Problems with several fields come as one message in which each problem begins with a
        // carriage return, so the third case expects one text and not two.
        QStringList messages;
    } cases[] = {
        {false, [](TextInterfaceStoreTest &t) { t.ti->RowDocument()->System = true; },
         {"You can not save this TStruct."}},
        {true, [](TextInterfaceStoreTest &t) {
             // Row 8 of a new match document is DocDate. Ctrl+Delete removes the whole row, which
             // leaves the save without a field of that type.
             t.ClickCell(2, 8);
             t.Key(Qt::Key_Delete, Qt::ControlModifier);
             ASSERT_EQ(t.Object("DocDate"), nullptr);
         }, {"\rDocDate should be GSFieldType of any one Field"}},
        {false, [](TextInterfaceStoreTest &t) {
             t.TwoContainers();
             // These modes need what new fields lack: a source for the first, an expression for
             // the second. The save names both fields at once instead of stopping at the first.
             static_cast<TDesignerField *>(t.Object("InputField1"))->ModeOfEntry = "From Sales Docket";
             static_cast<TDesignerField *>(t.Object("InputField2"))->ModeOfEntry = "To Be Calculated";
         }, {"\rCheck SourecField/SourceTable for the field InputField1\rGive Expression for the field InputField2"}},
        {false, [](TextInterfaceStoreTest &t) {
             t.TwoContainers();
             // This mode passes the field checks, so the save gets as far as the missing folder.
             static_cast<TDesignerField *>(t.Object("InputField1"))->ModeOfEntry = "FROM LIST";
             // Puts the cursor on row 4, so that the jump to row 1 checked after the loop can be
             // seen to come from the save.
             t.ClickCell(2, 4);
         }, {"No Parent Folder Has Been Selected."}},
    };
    int n = 0;
    for (const auto &c : cases) {
        ++n;
        if (n > 1)
            m_dialogs.answer(mrNo);   // the question as the previous document's window closes
        ASSERT_NE(Start(c.match), nullptr) << n;
        c.prepare(*this);
        // Drops whatever the preparation has shown, so that the comparison below sees the messages
        // of the save alone.
        Messages();
        // Only the message that starts with "You" gets a prepared OK; for the other cases the list
        // is empty and nothing is queued.
        Confirm(c.messages.first().startsWith("You") ? c.messages : QStringList{});
        Save();
        EXPECT_EQ(Messages(), c.messages) << "case " << n;
        EXPECT_TRUE(Stored("select TRANSID from TRANSDEFMASTER").isEmpty()) << "case " << n;
    }
    // The missing folder brings the document row and the inspector's folder row forward.
    EXPECT_EQ(ti->Grid->Grid->Row(), 1);
    EXPECT_EQ(Inspector().CellText(TfrmProperties::KeyCol, Inspector().CurrentRow()), "FOLDER");
}

TEST_F(TextInterfaceStoreTest, ANewDocumentIsSavedTwiceAndOpensInTheVisualDesigner)
{
    SignIn();
    ASSERT_NE(Start(), nullptr);
    TwoContainers();
    // Row 4 is InputField2, the last field of DC1. The two Ctrl+M below put maps in rows 5 and 6,
    // which pushes DC2 from row 5 to row 7.
    ClickCell(2, 4);
    Key(Qt::Key_M, Qt::ControlModifier);
    Key(Qt::Key_M, Qt::ControlModifier);
    ASSERT_EQ(Rows(5, 7), (QStringList{"TGroupMap|tgroupmap1||", "TGroupMap|tgroupmap2||", "DC|DC2|DC2|"}))
        << Messages().join("\n").toStdString();
    // Set directly on the document, because the save would stop at a missing folder.
    ti->RowDocument()->FOLDER = QStringLiteral("7");
    Messages();
    Save();
    EXPECT_EQ(Messages(), SavedMessage());
    EXPECT_EQ(Stored("select TRANSID, TRANSDESC from TRANSDEFMASTER"), QStringList{"Doc1|TStructDesc1"});
    // Finds the buttons that stand for group maps by their OPTIONTYPE and gives name and caption.
    // It reads the list anew at every call, so it can be used again after the second save.
    const auto groupMapButtons = [&] {
        QStringList names;
        for (DesignObject *o : ti->AllObjects)
            if (o->Kind() == DesignKind::Button && static_cast<TDesignerButton *>(o)->OPTIONTYPE == "TGroupMap")
                names << o->Name + " " + static_cast<TDesignerButton *>(o)->CAPTION;
        return names;
    };
    EXPECT_EQ(groupMapButtons(), (QStringList{"Button8 tgroupmap1", "Button9 tgroupmap2"}));
    // New fields below each other, 36 pixels apart; new maps at the map column.
    auto *first = static_cast<TDesignerField *>(Object("InputField1"));
    auto *second = static_cast<TDesignerField *>(Object("InputField2"));
    EXPECT_EQ(QRect(first->SavedLeft, first->SavedTop, first->SavedWidth, first->SavedHeight), QRect(105, 15, 150, 21));
    // A field is 21 high and has a gap of 15 below it: 21 + 15 = 36, so the second one starts at
    // 15 + 36 = 51.
    EXPECT_EQ(second->SavedTop - first->SavedTop, 36);
    EXPECT_EQ(first->Label->Bounds, QRect(25, 15, 75, 15));
    EXPECT_EQ(Object("tgroupmap1")->Bounds.topLeft(), QPoint(525, 15));
    // The maps stand 40 pixels apart in their column: 15, then 55.
    EXPECT_EQ(Object("tgroupmap2")->Bounds.topLeft(), QPoint(525, 55));
    EXPECT_FALSE(first->IsNew) << "saved";

    // A field added under the saved ones lies 15 pixels below the lowest; the buttons are made again, two.
    ClickCell(2, 4);
    Key(Qt::Key_F, Qt::ControlModifier);
    ASSERT_EQ(Row(5), "InputField|InputField3|InputField3|");
    Save();
    EXPECT_EQ(Messages(), SavedMessage());
    // Top of the second field, its height and the gap: the third field starts at 87.
    EXPECT_EQ(static_cast<TDesignerField *>(Object("InputField3"))->SavedTop, 51 + 21 + 15);
    const QStringList buttons = groupMapButtons();
    // Two maps, two buttons: the second save has replaced those of the first and not added another
    // pair. Their numbers are left open, so the next check only asks for different names.
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_NE(buttons[0].section(u' ', 0, 0), buttons[1].section(u' ', 0, 0));
    EXPECT_EQ(Stored("select Name from [PARAMETERS] order by Name"),
              (QStringList{"InputField1", "InputField2", "InputField3"}));

    // The visual designer shows the same objects.
    const QStringList fields = FieldsOf(*ti, DesignKind::Field);
    // Kept as plain names, because the text interface and its objects are gone once the visual
    // designer has the document.
    const QStringList frames = FieldsOf(*ti, DesignKind::Frame);
    const QStringList maps = FieldsOf(*ti, DesignKind::MatchForm);
    // Queued for the question whether to save, which the text interface asks as it makes way for
    // the designer.
    m_dialogs.answer(mrNo);
    Pick("TStructDesc1");
    Tool("tbnOpenTStructD");
    TfrmEDocDesigner *designer = nullptr;
    ASSERT_TRUE(Until([&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<TfrmEDocDesigner *>(w); d && d->isVisible())
                designer = d;
        return designer != nullptr;
    })) << m_dialogs.texts().join("\n").toStdString();
    QStringList designerFields, designerFrames, designerMaps;
    for (DesignObject *o : designer->Surface().AllObjects) {
        if (o->Kind() == DesignKind::Field)
            designerFields << o->Name;
        if (o->Kind() == DesignKind::Frame)
            designerFrames << o->Name;
        if (o->Kind() == DesignKind::MatchForm)
            designerMaps << o->Name;
    }
    // The lists are compared in order, so the designer has to hold the same names in the same
    // sequence.
    EXPECT_EQ(designerFields, fields);
    EXPECT_EQ(designerFrames, frames);
    EXPECT_EQ(designerMaps, maps);
}

TEST_F(TextInterfaceStoreTest, AChangedDescriptionRepointsOtherDocumentsWithTheSave)
{
    SignIn();
    SaveSD(false);
    // Two fields of another document, XD, whose mode refers to SD by its description. A save that
    // changes the description has to rewrite these texts too.
    for (int id : {9001, 9002})
        Exec(m_file, QStringLiteral("INSERT INTO [PARAMETERS] (Parameterid, Transid, Name, ModeofEntry) "
                                    "VALUES (%1, 'XD', 'Ref%1', 'From Sales Docket')")
                         .arg(id));
    ASSERT_NE(OpenTI("Sales"), nullptr);
    ClickCell(3, 1);
    Type("Sales Note");
    // Leaving the cell ends the edit, so the save finds the new description.
    ClickCell(2, 3);
    Save();
    EXPECT_EQ(Messages(), SavedMessage());
    EXPECT_EQ(Stored("select TRANSDESC from TRANSDEFMASTER"), QStringList{"Sales Note"});
    EXPECT_EQ(Stored("select ModeofEntry from [PARAMETERS] where Transid = 'XD' order by Parameterid"),
              (QStringList{"From Sales Note", "From Sales Note"}));

    // A save that fails after the first mode was changed undoes the modes with the rows.
    {
        // A trigger is more than one statement for the program's own connections.
        QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("TriggerSetup"));
        raw.setDatabaseName(m_file);
        ASSERT_TRUE(raw.open());
        QSqlQuery trigger(raw);
        // The WHEN clause lets 9001 pass and refuses 9002, so one mode is already changed when the
        // save fails. In SQLite, ABORT takes back only the failing statement; the earlier change
        // goes only if the program rolls its transaction back.
        ASSERT_TRUE(trigger.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON [PARAMETERS] WHEN "
                                                "OLD.Parameterid = 9002 BEGIN SELECT RAISE(ABORT, 'refused'); END")));
        trigger.finish();
        raw.close();
    }
    // Qt wants no database or query object left on a connection that is removed, hence the inner
    // block: both objects are gone by now.
    QSqlDatabase::removeDatabase(QStringLiteral("TriggerSetup"));
    ClickCell(3, 1);
    Type("Sales Slip");
    ClickCell(2, 3);
    // The failed save leaves its progress window waiting; rejecting it lets Save return.
    WithModal([](QWidget *progress) { static_cast<QDialog *>(progress)->reject(); }, [&] { Save(); });
    EXPECT_EQ(Stored("select TRANSDESC from TRANSDEFMASTER"), QStringList{"Sales Note"});
    EXPECT_EQ(Stored("select ModeofEntry from [PARAMETERS] where Transid = 'XD' order by Parameterid"),
              (QStringList{"From Sales Note", "From Sales Note"}));
}

TEST_F(TextInterfaceStoreTest, TheTabOrderMovesFieldsAndContainersAmongTheirSiblings)
{
    SignIn();
    SaveSD(false);
    ASSERT_NE(OpenTI("Sales"), nullptr);
    QStringList tree;
    WithModal(
        [&](QWidget *dialog) {
            EXPECT_EQ(dialog->windowTitle(), "Order");
            auto *view = dialog->findChild<QTreeWidget *>("TabOrderTree");
            ASSERT_NE(view, nullptr);
            const auto item = [&](const QString &text) {
                // Matches the whole text at any depth, so fields are found by their full line,
                // such as "Unit(Unit)".
                const QList<QTreeWidgetItem *> found = view->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
                return found.isEmpty() ? nullptr : found.first();
            };
            // A drag of the current item onto another, as the view receives it.
            const auto drop = [&](const QString &dragged, const QString &target) {
                QTreeWidgetItem *from = item(dragged);
                QTreeWidgetItem *to = item(target);
                EXPECT_TRUE(from && to) << dragged.toStdString() << " " << target.toStdString();
                if (!from || !to)
                    return false;
                // The click makes the dragged item the current one. The events below carry empty
                // data, so the current item is all that tells the view what is being moved.
                QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualItemRect(from).center());
                QMimeData data;
                const QPoint at = view->visualItemRect(to).center();
                // The events are made by hand because a real drag would run an event loop of its
                // own.
                QDragEnterEvent enter(at, Qt::MoveAction, &data, Qt::LeftButton, {});
                QApplication::sendEvent(view->viewport(), &enter);
                QDragMoveEvent move(at, Qt::MoveAction, &data, Qt::LeftButton, {});
                QApplication::sendEvent(view->viewport(), &move);
                // The view refuses a target by not accepting the move event. No drop is sent then,
                // just as a real drag would end there.
                if (!move.isAccepted())
                    return false;
                QDropEvent drop(at, Qt::MoveAction, &data, Qt::LeftButton, {});
                QApplication::sendEvent(view->viewport(), &drop);
                return true;
            };
            EXPECT_EQ(view->topLevelItemCount(), 4);
            EXPECT_EQ(view->topLevelItem(3)->text(0), "Lines  (Grid DC)");
            EXPECT_FALSE(drop("Header", "Notes")) << "the first container stays";
            EXPECT_FALSE(drop("Notes", "Header")) << "nothing goes before the first container";
            EXPECT_FALSE(drop("Amount(Amount)", "DocNo(DocNo)")) << "a field stays in its container";
            // Unit goes in front of DocNo: DocNo, DocDate, Party, Unit becomes Unit, DocNo,
            // DocDate, Party.
            EXPECT_TRUE(drop("Unit(Unit)", "DocNo(DocNo)"));
            // Lines takes the second place, in front of Details, which moves to the third.
            EXPECT_TRUE(drop("Lines  (Grid DC)", "Details"));
            // The texts are copied now, as the tree goes away with the dialog.
            for (int i = 0; i < view->topLevelItemCount(); ++i)
                tree << view->topLevelItem(i)->text(0);
            tree << view->topLevelItem(0)->child(0)->text(0);
            QTest::mouseClick(dialog->findChild<QPushButton *>("btnOK"), Qt::LeftButton);
        },
        [&] { Key(Qt::Key_T, Qt::ControlModifier); });
    EXPECT_EQ(tree, (QStringList{"Header", "Lines  (Grid DC)", "Details", "Notes", "Unit(Unit)"}));
    // The save writes the new order of containers and fields.
    Activate(ti);
    Save();
    EXPECT_EQ(Messages(), SavedMessage());
    EXPECT_EQ(Stored("select Name from [PARAMETERS] where Transid = 'SD' and FrameNo = 1 order by Orders"),
              (QStringList{"Unit", "DocNo", "DocDate", "Party"}));
    // Frame 2 is the container in second place. That is Lines since the move, so its fields are
    // expected and not those of Details.
    EXPECT_EQ(Stored("select Name from [PARAMETERS] where Transid = 'SD' and FrameNo = 2 order by Orders"),
              (QStringList{"Item", "Qty"}));
}

TEST_F(TextInterfaceStoreTest, ClosingAsksWhetherToSave)
{
    SignIn();
    ASSERT_NE(Start(), nullptr);
    // The window is deleted some time after it closes. QPointer turns null at that moment, while
    // ti would be left dangling.
    QPointer<TfrmKorvexTI> window = ti;
    m_dialogs.answer(mrCancel);
    ti->mnuClose->trigger();
    EXPECT_EQ(Messages(), QStringList{"Do you want to save TStruct ?"});
    EXPECT_TRUE(window && window->isVisible());
    EXPECT_EQ(m_builder->EditMode, "NEW");
    // Yes with a save that is refused keeps the window.
    m_dialogs.answer(mrYes);
    ti->mnuClose->trigger();
    EXPECT_EQ(Messages(), (QStringList{"Do you want to save TStruct ?", "No Parent Folder Has Been Selected."}));
    EXPECT_TRUE(window && window->isVisible());
    m_dialogs.answer(mrNo);
    ti->mnuClose->trigger();
    EXPECT_EQ(m_builder->EditMode, "NOTHING");
    EXPECT_TRUE(Until([&] { return window.isNull(); }));
    EXPECT_TRUE(Stored("select TRANSID from TRANSDEFMASTER").isEmpty());
}

TEST_F(TextInterfaceStoreTest, SchemaChangesAreShownAndAnUntickedOneIsReverted)
{
    SignIn();
    SaveSD(false);
    ASSERT_NE(OpenTI("Sales"), nullptr);
    // Two widths widened in the inspector.
    for (const auto &[row, width] : {std::pair{8, "12"}, std::pair{11, "60"}}) {
        Activate(ti);
        // In SD, row 8 is Amount and row 11 is Note.
        ClickCell(2, row);
        ClickInspectorRow("DATAWIDTH");
        QLineEdit *edit = Inspector().edtValue;
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, width);
        // Return takes the typed width over into the field.
        QTest::keyClick(edit, Qt::Key_Return);
    }
    // The object has the new width before anything is stored, so unticking its entry has to take
    // it back here as well as in the table.
    EXPECT_EQ(static_cast<TDesignerField *>(Object("Note"))->DataWidth, 60);
    Activate(ti);
    QStringList entries;
    WithModal(
        [&](QWidget *modal) {
            auto *action = qobject_cast<TFrmAction *>(modal);
            ASSERT_NE(action, nullptr);
            // An entry begins with the field's name in a column 50 characters wide, which is cut
            // out and trimmed.
            for (int i = 0; i < action->ChkFieldsList->count(); ++i)
                entries << action->ChkFieldsList->item(i)->text().left(50).trimmed();
            // Looked up by name because the order of the entries is not relied on; for the same
            // reason they are sorted before the comparison.
            const int note = int(entries.indexOf("Note"));
            ASSERT_GE(note, 0);
            QListWidget *list = action->ChkFieldsList;
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(note)).center());
            // Works on the line just clicked, so Note loses its tick and Amount keeps its own.
            QTest::mouseClick(action->SBtnUnselect, Qt::LeftButton);
            QTest::mouseClick(action->BitBtn1, Qt::LeftButton);
        },
        [&] { Save(); });
    entries.sort();
    EXPECT_EQ(entries, (QStringList{"Amount", "Note"}));
    EXPECT_EQ(Messages(), SavedMessage());
    EXPECT_EQ(Stored("select Name, Width from [PARAMETERS] where Transid = 'SD' and Name in ('Amount', 'Note') "
                     "order by Name"),
              (QStringList{"Amount|12", "Note|50"}));
    // Back from 60 to 50: the open document agrees with the table again.
    EXPECT_EQ(static_cast<TDesignerField *>(Object("Note"))->DataWidth, 50);
}

TEST_F(TextInterfaceStoreTest, CopyToWritesTheTargetOnlyAndRepointsNothing)
{
    SignIn();
    SaveSD(false);
    // Refers to SD by its old description. An ordinary save would rewrite this text, a copy has to
    // leave it.
    Exec(m_file, QStringLiteral("INSERT INTO [PARAMETERS] (Parameterid, Transid, Name, ModeofEntry) "
                                "VALUES (9001, 'XD', 'Ref', 'From Sales Docket')"));
    const QString target = m_inst.CreateCompany(QStringLiteral("OTHER"));
    auto targetDb = m_inst.Connect(QStringLiteral("CopyTarget"), target);
    // The target gets the same folder 7, under which SD is filed.
    targetDb->ExecSQL(QStringLiteral("INSERT INTO KORVEXFUNCTIONS (KorvexFunctionsId, ParentId, Caption, NodeType, "
                                     "CTreeOrder) VALUES (7, 0, 'Sales', 'F', 'AB')"));
    ASSERT_NE(OpenTI("Sales"), nullptr);
    ClickCell(3, 1);
    Type("Sales Note");
    ClickCell(2, 3);
    // What the Copy To dialog does around its save.
    ti->CopyToDatabase = QStringLiteral("CopyTarget");
    ti->CopyToMode = true;
    EXPECT_TRUE(ti->SaveDocument()) << m_dialogs.texts().join("\n").toStdString();
    // The window stays open, so the mode is switched off as soon as its one save is done.
    ti->CopyToMode = false;
    // Stored reads the signed-in project, so the target needs a query of its own.
    TQuery copied(nullptr, QStringLiteral("CopyTarget"));
    copied.SetSQL(QStringLiteral("select TRANSID, TRANSDESC from TRANSDEFMASTER"));
    copied.Open();
    ASSERT_FALSE(copied.Eof());
    EXPECT_EQ(copied.Fields(0).AsString() + "|" + copied.Fields(1).AsString(), "SD|Sales Note");
    // Closed before the connection it reads from is closed at the end.
    copied.Close();
    EXPECT_EQ(Stored("select TRANSDESC from TRANSDEFMASTER"), QStringList{"Sales Docket"});
    EXPECT_EQ(Stored("select ModeofEntry from [PARAMETERS] where Transid = 'XD'"), QStringList{"From Sales Docket"});
    targetDb->Close();
}

TEST_F(TextInterfaceStoreTest, SavedFieldsMovedIntoANewContainerAreListedAndCancelSavesNothing)
{
    SignIn();
    SaveSD(false);
    // Gives the move a record with values to lose. The blank, semicolon and braces in the number
    // have to survive the change of the table. The call also releases the sample document, so it
    // comes after SaveSD.
    StoreDocket(QStringLiteral("D/1; {a}"), QStringLiteral("Box"));
    const QStringList stored = Stored("select DocNo, Unit from SDMAIN");
    ASSERT_EQ(stored, QStringList{"D/1; {a}|Box"});
    // Taken before the change, to compare with after Cancel.
    const QStringList parameters = Stored("select Name, FrameNo from [PARAMETERS] where Transid = 'SD' order by Name");
    ASSERT_NE(OpenTI("Sales"), nullptr);
    // "Insert Row" above Party, then a container there: Party and Unit move into it.
    ClickCell(2, 5);
    // Row 5 is Party. The new row pushes it down, and once that row is a container, the fields
    // below it belong to it without having been edited themselves.
    Key(Qt::Key_Insert, Qt::ControlModifier);
    Key(Qt::Key_R, Qt::ControlModifier);
    ASSERT_EQ(Rows(5, 7), (QStringList{"DC|DC1|DC1|", "InputField|Party|Party|", "InputField|Unit|Unit|"}))
        << Messages().join("\n").toStdString();
    Messages();

    // The change window names each moved field with the table and column it leaves; Cancel stores nothing.
    QStringList entries;
    // Saves once and answers the change window with OK or Cancel. It is used for both, so it
    // clears the entries of the previous run first.
    const auto save = [&](bool confirm) {
        entries.clear();
        Activate(ti);
        WithModal(
            [&](QWidget *modal) {
                auto *action = qobject_cast<TFrmAction *>(modal);
                ASSERT_NE(action, nullptr);
                QListWidget *list = action->ChkFieldsList;
                // simplified() folds the padding between the columns into single blanks, which
                // gives lines like "Party SDMAIN.Party ( SDDC1 ) moved".
                for (int i = 0; i < list->count(); ++i)
                    entries << list->item(i)->text().simplified();
                // A move cannot be taken back in the window: its line keeps its tick.
                list->setCurrentRow(0);
                QTest::mouseClick(action->SBtnUnselectAll, Qt::LeftButton);
                EXPECT_EQ(list->item(0)->checkState(), Qt::Checked);
                EXPECT_TRUE(action->ActionDescription->toPlainText().contains("will be lost"));
                QTest::mouseClick(confirm ? action->BitBtn1 : action->btnCancel, Qt::LeftButton);
            },
            [&] { Save(); });
    };
    save(false);
    EXPECT_EQ(entries, (QStringList{"Party SDMAIN.Party ( SDDC1 ) moved", "Unit SDMAIN.Unit ( SDDC1 ) moved"}));
    EXPECT_TRUE(Messages().isEmpty());
    EXPECT_EQ(Stored("select DocNo, Unit from SDMAIN"), stored);
    EXPECT_EQ(Stored("select Name, FrameNo from [PARAMETERS] where Transid = 'SD' order by Name"), parameters);
    EXPECT_EQ(ti->MovedFields.size(), 2) << "kept for the next save";

    // Confirmed, the fields are stored in the new container's table.
    save(true);
    EXPECT_EQ(entries.size(), 2);
    EXPECT_TRUE(Messages().isEmpty());
    // SD already has four containers, so the new one is stored as number 5 although it stands
    // second in the grid.
    EXPECT_EQ(Stored("select Name, FrameNo from [PARAMETERS] where Transid = 'SD' and Name in ('Party', 'Unit') "
                     "order by Name"),
              (QStringList{"Party|5", "Unit|5"}));
    // Counting a column skips nulls, so zeros mean that the old values were not carried over,
    // whether or not the new table has rows.
    EXPECT_EQ(Stored("select count(Party), count(Unit) from SDDC1"), QStringList{"0|0"});
    EXPECT_EQ(Stored("select DocNo from SDMAIN"), QStringList{"D/1; {a}"}) << "the fields that stayed keep their values";
    // Cancel kept the list of moved fields; the save that went through empties it.
    EXPECT_TRUE(ti->MovedFields.isEmpty());
}


TEST_F(TextInterfaceStoreTest, NewDocumentsOfTheDefaultCompanyGetIdsThatFitAndDiffer)
{
    // The company as the template makes it: no document-id word of its own.
    Exec(m_file, QStringLiteral("DELETE FROM CONSTMASTER WHERE VARNAME = 'EDOCNAME'"));
    // Comes after the delete, so the project is opened without the word.
    SignIn();
    for (int n = 1; n <= 3; ++n) {
        ASSERT_NE(Start(), nullptr);
        // "TStr" and one digit make five characters, the most that a document id can have.
        EXPECT_EQ(ti->Cell(2, 1), QStringLiteral("TStr%1").arg(n));
        // The TRANSID row shows the whole id, and leaving it writes nothing and refuses nothing.
        ClickCell(2, 1);
        ClickInspectorRow(QStringLiteral("TRANSID"));
        EXPECT_EQ(Inspector().edtValue->text(), QStringLiteral("TStr%1").arg(n));
        ClickInspectorRow(QStringLiteral("FOLDER"));
        // The list indents the folder, so the text to pick begins with four blanks.
        PickFromDropDown(Inspector().cmbList, QStringLiteral("    Sales"));
        // Moving to another row leaves FOLDER, so the picked folder is in the document before the
        // save.
        ClickInspectorRow(QStringLiteral("TRANSID"));
        Activate(ti);
        ClickCell(2, 1);
        Key(Qt::Key_R, Qt::ControlModifier);
        Save();
        EXPECT_TRUE(Messages().isEmpty()) << n;
        m_dialogs.answer(mrNo);
        ti->mnuClose->trigger();
        Messages();
    }
    EXPECT_EQ(Stored("select TRANSID from TRANSDEFMASTER order by TRANSID"), (QStringList{"TStr1", "TStr2", "TStr3"}));
}
