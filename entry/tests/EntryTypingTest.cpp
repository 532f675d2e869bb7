// The entry window as a person fills it: keys typed into the focused field or cell and a click on the tool bar
// while that field is still being edited. What is typed is what is saved and what comes back; a value its checks
// refuse stops the action and stays on the screen.
#include "entry/tests/DocumentWindowFixture.h"

#include "entry/ImageComp.h"
#include "entry/KorvexEdit.h"
#include "entry/KorvexMemo.h"
#include "entry/UFromListEdit.h"
#include "foundation/uGeneralFunctions.h"
#include "shell/GridTotalsBar.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

// Drives the document window with simulated key strokes and mouse clicks, then compares what the
// screen shows with what the tables hold. A test gets an active window from Shown, edits header
// fields through Type or grid cells through ClickCell and CellKeys, presses a tool button with
// Click, and reads the result back with Text, Cell and docs.Rows. Messages the window raises
// collect in m_dialogs, so a test clears them before it expects a fresh one. Later fixtures build
// on this one and call its Design or SetUp before adding their own fields, buttons or scripts. The
// window belongs to the test, which deletes it at the end.
class TypedEntry : public DocumentWindowFixture
{
protected:
    // Grid columns of the kinds the fixture's grid lacks: a value list, a date and a look-up.
    void Design() override
    {
        // The two values part at their second letter, so the tests can type "car" or "cra" and
        // expect exactly one of them to be completed.
        TDesignerField *pack = docs.AddField(QStringLiteral("Pack"), docs.lines, QStringLiteral("Character"), 10);
        pack->ModeOfEntry = QStringLiteral("From List");
        pack->FromListValues = {QStringLiteral("Carton"), QStringLiteral("Crate")};
        docs.AddField(QStringLiteral("Due"), docs.lines, QStringLiteral("Date"), 10);
        // The look-up shows a name but stores a key: typing "o'b" leaves "O'Brien & Co" in the
        // cell and 502 in SDLINES. The apostrophe also shows that a quote in the typed text does
        // no harm to the search or the save.
        TDesignerField *buyer = docs.AddField(QStringLiteral("Buyer"), docs.lines, QStringLiteral("Character"), 50);
        buyer->ModeOfEntry = QStringLiteral("From Party Master");
        buyer->SourceKey = TrueText;
        buyer->SourceTable = QStringLiteral("PARTY");
        buyer->SourceField = QStringLiteral("Name");
    }

    void SetUp() override
    {
        DocumentWindowFixture::SetUp();
        // Gives the Buyer column its own query, returning the key first and the shown name second.
        // It uses id 2 and the document type 'SD' that the other set-up rows use.
        docs.Exec("INSERT INTO INPUTSQL (InputSqlId, TransId, FieldName, SqlText, RefreshOnSave, AutoSelect) "
                  "VALUES (2, 'SD', 'Buyer', 'Select PARTYID, Name from PARTY order by Name', 'f', 'f')");
        // The tool bar: rows under the document's own function row.
        int order = 0;
        // The id and the order suffix come from the same counter. A braced list is evaluated from
        // left to right, so 301 + order is read before ++order runs: "&New" gets id 301 and suffix
        // "01", "&Print" gets 304 and "04". Swapping the entries would shift the ids by one.
        for (const char *caption : {"&New", "&Save", "&Prior", "&Print"})
            docs.Exec("INSERT INTO KORVEXFUNCTIONS (KorvexFunctionsId, ParentId, Caption, OptionType, TreeOrder, Transid) "
                      "SELECT :id, KorvexFunctionsId, :c, '', TreeOrder || :o, 'SD' FROM KORVEXFUNCTIONS "
                      "WHERE Transid = 'SD' AND NodeType = 'E'",
                      {{"id", 301 + order}, {"c", QString::fromLatin1(caption)}, {"o", QStringLiteral("0%1").arg(++order)}});
    }

    // The window opened and shown as the menu shows it, active.
    TFRMGenInputForm *Shown()
    {
        // Returns null when the window cannot be opened, so callers assert on the result before
        // using it.
        TFRMGenInputForm *w = Open();
        if (!w)
            return nullptr;
        w->show();
        // Focus, and with it the leaving of one field for another, works only in an active window,
        // so the helper waits for activation before any key is sent.
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        return w;
    }

    static QToolButton *Button(TFRMGenInputForm *w, const QString &caption)
    {
        // Captions are compared with their ampersand, so a caller passes "&Save", not "Save". A
        // missing button is recorded as a failure here, which is why Click can simply do nothing
        // on null.
        for (QWidget *b : w->ToolButtons)
            if (auto *t = qobject_cast<QToolButton *>(b); t && t->text() == caption)
                return t;
        ADD_FAILURE() << "no tool button " << caption.toStdString();
        return nullptr;
    }
    static void Click(TFRMGenInputForm *w, const char *caption)
    {
        if (QToolButton *b = Button(w, QString::fromLatin1(caption)))
            QTest::mouseClick(b, Qt::LeftButton);
    }

    // A click into a header field, the caret going to the end of its text (to the start of a date's mask).
    static QWidget *ClickField(TFRMGenInputForm *w, const QString &name)
    {
        QWidget *control = w->Manager()->FieldControl(name);
        // A value list is a composite control; the keys have to go to the edit inside it, so that
        // edit takes the place of the outer control for the click, the keys and the return value.
        if (auto *list = qobject_cast<TFromListEdit *>(control))
            control = list->InnerEdit;
        EXPECT_NE(control, nullptr) << name.toStdString();
        if (!control)
            return nullptr;
        // A real click, and not setFocus, so that the field edited before is left the way a user
        // leaves it, with its exit checks and scripts.
        QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(4, control->height() / 2));
        // A masked date is filled from its first position, so "15032026" typed after Home becomes
        // 15/03/2026. Other fields are appended to. A memo needs Ctrl+End because End alone stops
        // at the end of the current line.
        if (auto *edit = qobject_cast<TKorvexEdit *>(control); edit && edit->DataType() == u'd')
            QTest::keyClick(edit, Qt::Key_Home);
        else
            QTest::keyClick(control, Qt::Key_End, qobject_cast<TKorvexMemo *>(control) ? Qt::ControlModifier : Qt::NoModifier);
        return control;
    }
    // A click on a grid cell of the lines.
    static void ClickCell(TFRMGenInputForm *w, const QString &column, int row)
    {
        TKorvexGrid *g = Lines(w);
        QTableView *view = g->InnerGrid();
        // Row numbers in these tests count the grid's fixed rows, while the model behind the view
        // starts at its first data row. With one fixed row, row 1 is model row 0. Columns need no
        // such shift.
        const QRect cell = view->visualRect(view->model()->index(row - g->FixedRows(), g->FindColumn(column)));
        // The click goes to the viewport, since that is the widget in which an item view receives
        // its mouse events.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    }
    // Keys into the grid's current cell, one at a time, as its editor takes them.
    static void CellKeys(TFRMGenInputForm *w, const QString &keys)
    {
        TKorvexGrid *g = Lines(w);
        // The target is looked up again for each character. When no editor is open the first key
        // goes to the grid, which may open one, and the keys after it must then go to that editor.
        for (QChar c : keys)
            QTest::keyClicks(g->CellEditor() ? g->CellEditor() : static_cast<QWidget *>(g->InnerGrid()), QString(c));
    }
    static void CellKey(TFRMGenInputForm *w, Qt::Key key, Qt::KeyboardModifiers mods = {})
    {
        TKorvexGrid *g = Lines(w);
        QTest::keyClick(g->CellEditor() ? g->CellEditor() : static_cast<QWidget *>(g->InnerGrid()), key, mods);
    }
    // Lines typed item by item, Tab passing over the rest of each line to the next.
    static void TypeLines(TFRMGenInputForm *w, const QStringList &items)
    {
        ClickCell(w, QStringLiteral("Item"), 1);
        for (const QString &item : items) {
            CellKeys(w, item);
            // Five Tabs cross Item, Qty and the three columns added in Design, and land on Item of
            // the next line. A further column in the lines would change this count.
            for (int i = 0; i < 5; ++i)
                CellKey(w, Qt::Key_Tab);
        }
    }
    static void Type(TFRMGenInputForm *w, const QString &name, const QString &keys)
    {
        // Adds to what the field already holds, because ClickField puts the caret at the end: "
        // and second" typed after "first" gives "first and second". A date is overtyped from its
        // start instead. To replace other text, a test has to remove it first.
        if (QWidget *control = ClickField(w, name))
            QTest::keyClicks(control, keys);
    }
    static QString Cell(TFRMGenInputForm *w, const QString &column, int row)
    {
        return Lines(w)->Cells(Lines(w)->FindColumn(column), row);
    }
    // What the screen shows of a header field.
    static QString Text(TFRMGenInputForm *w, const QString &name)
    {
        // Here the value list is read through its outer control, unlike in ClickField. An unknown
        // or unsupported field gives a visible marker, so it cannot pass for an empty field where
        // a test expects "".
        QWidget *c = w->Manager()->FieldControl(name);
        if (auto *e = qobject_cast<TKorvexEdit *>(c))
            return e->text();
        if (auto *m = qobject_cast<TKorvexMemo *>(c))
            return m->toPlainText();
        if (auto *l = qobject_cast<TFromListEdit *>(c))
            return l->Text();
        return QStringLiteral("<no field>");
    }

    // A real picture file.
    QString PictureFile()
    {
        // The picture is written as a PNG into the fixture's temporary directory, and the picture
        // case later expects its extension, "png", in the IMAGE table.
        QImage image(20, 10, QImage::Format_RGB32);
        image.fill(Qt::blue);
        const QString path = m_dir.filePath(QStringLiteral("logo.png"));
        image.save(path, "PNG");
        return path;
    }

    // Deleted with its contents when the fixture is destroyed, so the path from PictureFile is
    // good only within the same test.
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(TypedEntry, EachFieldKindTypedAndSavedAtOnceIsStoredAndComesBack)
{
    // One row of the table below. The stored and the shown text are kept apart because they can
    // differ: a date is stored as 2026-03-15 and shown as 15/03/2026, a look-up is stored as 501
    // and shown as Acme.
    struct Case
    {
        const char *kind;
        std::function<void(TFRMGenInputForm *)> type;   // ends with the field still being edited
        const char *storedSql;                          // reads the saved value
        QString stored;
        std::function<QString(TFRMGenInputForm *)> shown;  // after the document is shown again
        QString shownText;
    };
    // Builds a reader for a header field. The name is captured as a pointer, which is sound
    // because the callers pass string literals.
    auto header = [](const char *name) {
        return [name](TFRMGenInputForm *w) { return Text(w, QString::fromLatin1(name)); };
    };
    auto cell = [](const char *column) {
        return [column](TFRMGenInputForm *w) { return Cell(w, QString::fromLatin1(column), 1); };
    };
    auto typeCell = [this](const char *column, const char *keys) {
        return [this, column, keys](TFRMGenInputForm *w) {
            // A line needs its item to be kept.
            ClickCell(w, QStringLiteral("Item"), 1);
            CellKeys(w, QStringLiteral("Bolt"));
            // For the Item case this clicks the same cell again, and "Nut" typed there replaces
            // "Bolt"; only "Nut" is expected in the table.
            ClickCell(w, QString::fromLatin1(column), 1);
            CellKeys(w, QString::fromLatin1(keys));
            // Checked before Save is clicked, so a message raised by moving between the cells is
            // not mistaken for one raised by the save.
            EXPECT_TRUE(m_dialogs.texts().isEmpty()) << m_dialogs.texts().join(u'|').toStdString();
        };
    };
    const QString picture = PictureFile();
    // The type functions end without leaving the field, so the click on Save has to take over the
    // pending edit. The number case compares by value, so the decimals the field displays do not
    // matter.
    const Case cases[] = {
        {"header text", [](TFRMGenInputForm *w) { Type(w, "DocNo", "D-7"); }, "SELECT DocNo FROM SDMAIN", "D-7",
         header("DocNo"), "D-7"},
        {"header number", [](TFRMGenInputForm *w) { Type(w, "Amount", "12.5"); }, "SELECT Amount FROM SDDETAIL", "12.5",
         [](TFRMGenInputForm *w) { return QString::number(Text(w, "Amount").toDouble()); }, "12.5"},
        {"header date through its mask", [](TFRMGenInputForm *w) { Type(w, "DocDate", "15032026"); },
         "SELECT DocDate FROM SDMAIN", "2026-03-15", header("DocDate"), "15/03/2026"},
        {"header memo", [](TFRMGenInputForm *w) { Type(w, "Remarks", "Call first"); }, "SELECT Remarks FROM SDDETAIL",
         "Call first", header("Remarks"), "Call first"},
        {"header value list", [](TFRMGenInputForm *w) { Type(w, "Unit", "Box"); }, "SELECT Unit FROM SDMAIN", "Box",
         header("Unit"), "Box"},
        {"header look-up by type-ahead", [](TFRMGenInputForm *w) { Type(w, "Party", "ac"); }, "SELECT Party FROM SDMAIN",
         "501", header("Party"), "Acme"},
        {"header picture",
         [this, picture](TFRMGenInputForm *w) {
             auto *logo = w->findChild<TImageComp *>(QStringLiteral("Logo"));
             // A fatal assertion only returns from this lambda; the loop goes on to the save, and
             // the failure is already recorded.
             ASSERT_NE(logo, nullptr);
             ASSERT_NE(logo->PopupMenu, nullptr);
             // The answer has to be in place before the menu action is triggered, because the
             // action opens the file dialog. The dialog's own entry is then cleared, so that the
             // check after Save sees messages of the save alone.
             m_dialogs.answerFile(picture);
             logo->PopupMenu->actions().at(0)->trigger();
             m_dialogs.clear(); // the open dialog
         },
         "SELECT EXTENSION FROM IMAGE", "png",
         [](TFRMGenInputForm *w) {
             auto *logo = w->findChild<TImageComp *>(QStringLiteral("Logo"));
             return logo && logo->HasPicture() ? QStringLiteral("shown") : QStringLiteral("none");
         },
         "shown"},
        {"grid text", typeCell("Item", "Nut"), "SELECT Item FROM SDLINES", "Nut", cell("Item"), "Nut"},
        {"grid number", typeCell("Qty", "4"), "SELECT Qty FROM SDLINES", "4", cell("Qty"), "4"},
        {"grid date", typeCell("Due", "01042026"), "SELECT Due FROM SDLINES", "2026-04-01", cell("Due"), "01/04/2026"},
        {"grid value list", typeCell("Pack", "cra"), "SELECT Pack FROM SDLINES", "Crate", cell("Pack"), "Crate"},
        {"grid look-up by type-ahead", typeCell("Buyer", "o'b"), "SELECT Buyer FROM SDLINES", "502", cell("Buyer"),
         "O'Brien & Co"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        // The stored values are read without a WHERE clause, so the tables must be empty at the
        // start of each case for the result to be exactly one row.
        docs.Exec("DELETE FROM SDMAIN");
        docs.Exec("DELETE FROM SDDETAIL");
        docs.Exec("DELETE FROM SDLINES");
        docs.Exec("DELETE FROM IMAGE");
        m_dialogs.clear();
        TFRMGenInputForm *w = Shown();
        ASSERT_NE(w, nullptr);
        // The edit is left open on purpose; nothing between this call and the click on Save moves
        // out of the field.
        c.type(w);
        Click(w, "&Save");
        EXPECT_TRUE(m_dialogs.texts().isEmpty()) << m_dialogs.texts().join(u'|').toStdString();
        EXPECT_EQ(docs.Rows(QString::fromLatin1(c.storedSql)), QStringList{c.stored});
        EXPECT_TRUE(w->IsNew) << "the saved document made way for a new one";
        // From the new document, Prior goes to the last one saved, here the only one. The values
        // are then read from a document shown again and not from what was left on the screen.
        Click(w, "&Prior");
        EXPECT_FALSE(w->IsNew);
        EXPECT_EQ(c.shown(w), c.shownText);
        delete w;
    }
}

TEST_F(TypedEntry, AValueTheChecksRefuseStopsTheSaveAndStaysOnTheScreen)
{
    // Remarks and a grid line are filled in first so that the refused date has other unsaved work
    // around it, which must survive the refusal.
    TFRMGenInputForm *w = Shown();
    ASSERT_NE(w, nullptr);
    Type(w, "Remarks", "keep me");
    ClickCell(w, QStringLiteral("Item"), 1);
    CellKeys(w, QStringLiteral("Bolt"));

    // A date that does not exist, typed and saved at once.
    Type(w, "DocDate", "31022026");
    Click(w, "&Save");
    // Exactly one message is expected: the check on leaving the field and the check of the save
    // must not both report the same date.
    EXPECT_EQ(m_dialogs.texts(), QStringList{"DocDate [DocDate] : Invalid date/time"});
    EXPECT_TRUE(Stored().isEmpty()) << "nothing was saved";
    EXPECT_EQ(Text(w, "DocDate"), "31/02/2026") << "the screen keeps what was typed";
    // The focus is back in the refused field, so the user can correct it at once.
    EXPECT_TRUE(w->Manager()->FieldControl("DocDate")->hasFocus());
    EXPECT_EQ(Text(w, "Remarks"), "keep me");
    EXPECT_EQ(Cell(w, "Item", 1), "Bolt");
    // Asked again, the save is refused again with the same message.
    m_dialogs.clear();
    Click(w, "&Save");
    EXPECT_EQ(m_dialogs.texts(), QStringList{"DocDate [DocDate] : Invalid date/time"});
    EXPECT_TRUE(Stored().isEmpty());

    // Left past its message the date is still refused by the save's own checks.
    m_dialogs.clear();
    // The first click away draws the message and the second one goes past it. What the second
    // click reports is not checked; the clear after it makes sure that the message expected below
    // comes from the save itself.
    ClickField(w, "Remarks");
    ASSERT_EQ(m_dialogs.texts(), QStringList{"DocDate [DocDate] : Invalid date/time"});
    ClickField(w, "Remarks");
    m_dialogs.clear();
    Click(w, "&Save");
    EXPECT_EQ(m_dialogs.texts(), QStringList{"DocDate [DocDate] : Invalid date/time"});
    EXPECT_TRUE(Stored().isEmpty());
    // The lines are checked as well as the document, since a save that wrote the grid before
    // refusing the date would leave rows here.
    EXPECT_TRUE(docs.Rows("SELECT * FROM SDLINES").isEmpty()) << "nothing half-saved";

    // Corrected, and a quantity still being typed when Save is clicked, the document saves with both.
    m_dialogs.clear();
    // All eight digits are typed over the mask from its start, so nothing of 31/02/2026 is left.
    Type(w, "DocDate", "28022026");
    ClickCell(w, QStringLiteral("Qty"), 1);
    CellKeys(w, QStringLiteral("7"));
    Click(w, "&Save");
    EXPECT_TRUE(m_dialogs.texts().isEmpty()) << m_dialogs.texts().join(u'|').toStdString();
    EXPECT_EQ(docs.Rows("SELECT DocDate FROM SDMAIN"), QStringList{"2026-02-28"});
    // Rows joins the columns of a row with a bar, so "Bolt|7" is one line with its item and
    // quantity. The item was typed before the refusals and the quantity was still in its editor
    // when Save was clicked.
    EXPECT_EQ(docs.Rows("SELECT Item, Qty FROM SDLINES"), QStringList{"Bolt|7"});
    EXPECT_EQ(docs.Rows("SELECT Remarks FROM SDDETAIL"), QStringList{"keep me"});
    delete w;
}

TEST_F(TypedEntry, ValueListsAcceptTheirValuesAndRefuseOthers)
{
    TFRMGenInputForm *w = Shown();
    ASSERT_NE(w, nullptr);
    // Binding the screen's values to the list leaves its own document id and field name bound.
    Type(w, "Unit", "Nos");
    Type(w, "Remarks", "kept");
    EXPECT_TRUE(m_dialogs.texts().isEmpty()) << m_dialogs.texts().join(u'|').toStdString();
    EXPECT_EQ(Text(w, "Unit"), "Nos");

    // Saved while a value the list lacks is still typed: refused, nothing stored, the screen kept.
    auto retype = [w](const char *text) {
        // Swaps one three-letter value for another: the caret is at the end and three Backspaces
        // clear "Nos" or "Bag". A value of another length would need another count.
        QWidget *unit = ClickField(w, "Unit");
        ASSERT_NE(unit, nullptr);
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(unit, Qt::Key_Backspace);
        QTest::keyClicks(unit, QString::fromLatin1(text));
        // The typed text has to survive Escape: the save that follows refuses "Bag" and later
        // stores "Box".
        QTest::keyClick(unit, Qt::Key_Escape);
    };
    retype("Bag");
    Click(w, "&Save");
    EXPECT_EQ(m_dialogs.texts(), QStringList{"Invalid selection in field Unit"});
    EXPECT_TRUE(Stored().isEmpty());
    // The document is still a new one after the refusal, so the corrected save inserts it, and the
    // single row found below shows that the refused attempt left nothing behind.
    EXPECT_TRUE(w->IsNew);
    EXPECT_EQ(Text(w, "Remarks"), "kept");
    m_dialogs.clear();
    retype("Box");
    Click(w, "&Save");
    EXPECT_TRUE(m_dialogs.texts().isEmpty()) << m_dialogs.texts().join(u'|').toStdString();
    EXPECT_EQ(docs.Rows("SELECT Unit FROM SDMAIN"), QStringList{"Box"});

    // The save has moved on to a new document, so this is an empty line. It has no item, which
    // does not matter as it is not saved; only the completion of "car" to "Carton" on Tab is
    // checked.
    ClickCell(w, QStringLiteral("Pack"), 1);
    CellKeys(w, QStringLiteral("car"));
    CellKey(w, Qt::Key_Tab);
    EXPECT_EQ(Cell(w, "Pack", 1), "Carton");
    EXPECT_TRUE(m_dialogs.texts().isEmpty()) << m_dialogs.texts().join(u'|').toStdString();
    delete w;
}

TEST_F(TypedEntry, EnterInAGridMovesOnceWhenTheWindowMovesOnEnter)
{
    for (const bool moveOnEnter : {true, false}) {
        SCOPED_TRACE(moveOnEnter ? "MoveOnEnter on" : "MoveOnEnter off");
        TFRMGenInputForm *w = Shown();
        ASSERT_NE(w, nullptr);
        // Set on this window after it is opened; the next pass opens its own window and sets the
        // other value.
        w->MoveOnEnter = moveOnEnter;
        ClickCell(w, QStringLiteral("Item"), 1);
        CellKeys(w, QStringLiteral("Bolt"));
        CellKey(w, Qt::Key_Return);
        EXPECT_EQ(Cell(w, "Item", 1), "Bolt");
        EXPECT_EQ(Lines(w)->Row(), 1);
        // Grid and window could both react to the same Enter. One step from Item ends on Qty, two
        // would end further on. With the option off the cell stays Item, but in both cases the
        // text is taken and the editor closed.
        EXPECT_EQ(Lines(w)->Col(), Lines(w)->FindColumn(moveOnEnter ? "Qty" : "Item"));
        EXPECT_EQ(Lines(w)->CellEditor(), nullptr) << "Enter leaves the cell editor";
        delete w;
    }
}

TEST_F(TypedEntry, ScriptRowChangesOnAStoredDocumentReachTheStore)
{
    // Removes the scripts of the type other than the excluded one, so that the events below come
    // from the script inserted next. COALESCE treats a missing QUERYMASTERID as 0, so such rows go
    // too.
    docs.Exec("DELETE FROM EXPRSET WHERE TRANSID = 'SD' AND COALESCE(QUERYMASTERID, 0) <> 12345678");
    docs.Exec("INSERT INTO EXPRSET (EXPRSETID, TRANSID, EXPRESSION, QUERYMASTERID) VALUES (78, 'SD', :e, 0)",
              {{"e", QStringList{"{onexit remarks}", "x := deleterow({Lines}, 2)", "{onexit amount}", "x := initgrid(4)"}
                         .join("\r\n")}});
    TFRMGenInputForm *w = Shown();
    ASSERT_NE(w, nullptr);
    TypeLines(w, {"A", "B", "C"});
    Click(w, "&Save");
    // A hard stop, because the deletions below make sense only when A, B and C are really stored.
    ASSERT_EQ(docs.Rows("SELECT Item FROM SDLINES ORDER BY Item"), (QStringList{"A", "B", "C"}));
    ASSERT_TRUE(m_dialogs.texts().isEmpty()) << m_dialogs.texts().join(u'|').toStdString();

    // Leaving the remarks deletes the second line; the save removes its row.
    Click(w, "&Prior");
    // The script runs when a field is left, so Remarks is entered and then left for DocNo.
    // deleterow with row 2 takes out B, the second line.
    ClickField(w, "Remarks");
    ClickField(w, "DocNo");
    EXPECT_EQ(Items(w), (QStringList{"A", "C"}));
    // The document already has rows in the table, so writing the lines on the screen is not
    // enough: the save also has to remove the row of B.
    Click(w, "&Save");
    EXPECT_TRUE(m_dialogs.texts().isEmpty()) << m_dialogs.texts().join(u'|').toStdString();
    EXPECT_EQ(docs.Rows("SELECT Item FROM SDLINES ORDER BY Item"), (QStringList{"A", "C"}));

    // Leaving the amount empties the grid; the save removes every row. The saved document stays on the screen.
    EXPECT_EQ(Items(w), (QStringList{"A", "C"}));
    ClickField(w, "Amount");
    ClickField(w, "DocNo");
    EXPECT_TRUE(Items(w).isEmpty());
    Click(w, "&Save");
    EXPECT_TRUE(m_dialogs.texts().isEmpty()) << m_dialogs.texts().join(u'|').toStdString();
    EXPECT_TRUE(docs.Rows("SELECT Item FROM SDLINES").isEmpty());
    // Emptying the lines leaves the document itself in place, and saving it again has not added a
    // second one.
    EXPECT_EQ(docs.Rows("SELECT COUNT(*) FROM SDMAIN"), QStringList{"1"});
    delete w;
}

TEST_F(TypedEntry, HidingAndShowingTheWindowKeepsUnsavedValues)
{
    TFRMGenInputForm *w = Shown();
    ASSERT_NE(w, nullptr);
    Type(w, "DocNo", "D-1");
    Type(w, "Remarks", "first");
    Click(w, "&Save");
    Click(w, "&Prior");
    ASSERT_EQ(Text(w, "Remarks"), "first");
    // Typed onto the stored text, so the screen now differs from the table. Reloading the document
    // on show would bring back "first" alone.
    Type(w, "Remarks", " and second");
    // As the main bar hides its windows when minimised and shows them when restored.
    w->hide();
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    EXPECT_EQ(Text(w, "Remarks"), "first and second");
    Click(w, "&Save");
    EXPECT_TRUE(m_dialogs.texts().isEmpty()) << m_dialogs.texts().join(u'|').toStdString();
    EXPECT_EQ(docs.Rows("SELECT Remarks FROM SDDETAIL"), QStringList{"first and second"});
    delete w;
}

TEST_F(TypedEntry, ALookUpListOpenedBeforeItsRowWasAddedIsReadAgain)
{
    // Opened before the party exists, so whatever this window has read of the look-up cannot
    // contain Zenith.
    TFRMGenInputForm *first = Shown();
    ASSERT_NE(first, nullptr);
    // Another workstation adds a party and saves a document of it.
    docs.Exec("INSERT INTO PARTY VALUES (503, 'Zenith')");
    TFRMGenInputForm *second = Shown();
    ASSERT_NE(second, nullptr);
    Type(second, "DocNo", "D-9");
    Type(second, "Party", "zen");
    Click(second, "&Save");
    ASSERT_EQ(docs.Rows("SELECT Party FROM SDMAIN"), QStringList{"503"});
    delete second;

    // The second window had the focus; the first must be active again before it is given clicks
    // and keys.
    first->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(first));
    Click(first, "&Prior");
    EXPECT_EQ(Text(first, "Party"), "Zenith");
    // An edit to another field makes the save write the document. Had the window failed to resolve
    // 503, this save could have replaced the reference with an empty one.
    Type(first, "Remarks", "seen");
    Click(first, "&Save");
    EXPECT_TRUE(m_dialogs.texts().isEmpty()) << m_dialogs.texts().join(u'|').toStdString();
    EXPECT_EQ(docs.Rows("SELECT Party FROM SDMAIN"), QStringList{"503"}) << "the stored reference is kept";
    delete first;
}

TEST_F(TypedEntry, PrintSavesAndSaysPrintingIsNotAvailable)
{
    TFRMGenInputForm *w = Shown();
    ASSERT_NE(w, nullptr);
    Type(w, "DocNo", "D-3");
    Click(w, "&Print");
    // A single message, and the document is in the table: the save comes with Print and raises no
    // message of its own.
    EXPECT_EQ(m_dialogs.texts(), QStringList{"Printing is not available yet."});
    EXPECT_EQ(Stored(), QStringList{"D-3"});
    delete w;
}

TEST_F(TypedEntry, ALineInsertedInTheMiddleComesBackInTheMiddle)
{
    TFRMGenInputForm *w = Shown();
    ASSERT_NE(w, nullptr);
    TypeLines(w, {"A", "B", "C"});
    Click(w, "&Save");
    Click(w, "&Prior");
    ASSERT_EQ(Items(w), (QStringList{"A", "B", "C"}));

    ClickCell(w, QStringLiteral("Item"), 2);
    // Ctrl+Insert puts an empty line in at the current row and stays on it, so X takes row 2 and
    // the former B moves to 3.
    CellKey(w, Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(Lines(w)->Row(), 2);
    CellKeys(w, QStringLiteral("X"));
    Click(w, "&Save");
    EXPECT_TRUE(m_dialogs.texts().isEmpty()) << m_dialogs.texts().join(u'|').toStdString();
    // The order of the lines is stored as a row number. The insert therefore has to renumber the
    // lines after it as well: B goes from 2 to 3 and C from 3 to 4.
    EXPECT_EQ(docs.Rows("SELECT Item, SDLINESRow FROM SDLINES ORDER BY SDLINESRow"),
              (QStringList{"A|1", "X|2", "B|3", "C|4"}));
    // Going to a new document and back forces the lines to be filled in from the store, so the
    // order checked is the saved one.
    Click(w, "&New");
    Click(w, "&Prior");
    EXPECT_EQ(Items(w), (QStringList{"A", "X", "B", "C"}));
    delete w;
}

namespace {

class CarriedEntry : public TypedEntry
{
protected:
    // One carried field is stored in SDMAIN and the other in SDDETAIL, so carrying is checked for
    // both tables. Neither field is typed again for the second document.
    void Design() override
    {
        TypedEntry::Design();
        docs.party->SetCarry = TrueText;
        docs.remarks->SetCarry = TrueText;
    }
};

// A header number of twenty whole digits, more than a stored number gives back.
class WideNumberEntry : public TypedEntry
{
protected:
    void Design() override
    {
        TypedEntry::Design();
        docs.AddField(QStringLiteral("Big"), docs.details, QStringLiteral("Numeric"), 20);
    }
};

// The type's script with an aftersave line whose literal is never closed.
class BrokenScriptEntry : public TypedEntry
{
protected:
    void SetUp() override
    {
        TypedEntry::SetUp();
        // Clears the scripts whose QUERYMASTERID is 0 or missing before adding the broken one, so
        // that its text alone decides the line number in the message.
        docs.Exec("DELETE FROM EXPRSET WHERE TRANSID = 'SD' AND COALESCE(QUERYMASTERID, 0) = 0");
        docs.Exec("INSERT INTO EXPRSET (EXPRSETID, TRANSID, EXPRESSION, QUERYMASTERID) VALUES (79, 'SD', :e, 0)",
                  {{"e", QStringList{"{aftersave}", "x := 1", "aftersavestatus := iif(1 = 1, {no, {t})"}.join("\r\n")}});
    }
};

} // namespace

TEST_F(BrokenScriptEntry, ASaveNamesTheEventTheScriptAndTheLineOfALiteralNeverClosed)
{
    TFRMGenInputForm *w = Shown();
    ASSERT_NE(w, nullptr);
    Type(w, "DocNo", "D-1");
    ClickCell(w, QStringLiteral("Item"), 1);
    CellKeys(w, QStringLiteral("Bolt"));
    // The literal opens with "{no", and the closing brace ends the inner "{t", so the outer one
    // stays open. The line count includes the event's own line: "{aftersave}" is 1, "x := 1" is 2
    // and the faulty line is 3.
    Click(w, "&Save");
    EXPECT_EQ(m_dialogs.texts(), QStringList{"The aftersave event of the script of SD cannot run: line 3 holds a literal "
                                             "that is never closed: aftersavestatus := iif(1 = 1, {no, {t})"});
    // Although the event belongs to the time after the save, a script that cannot run leaves
    // neither the document nor its lines in the tables.
    EXPECT_TRUE(Stored().isEmpty());
    EXPECT_TRUE(docs.Rows("SELECT * FROM SDLINES").isEmpty());
    EXPECT_EQ(Text(w, "DocNo"), "D-1") << "the screen keeps what was typed";
    delete w;
}

TEST_F(WideNumberEntry, ANumberTheStoreWouldRoundIsRefusedAndNothingSaved)
{
    TFRMGenInputForm *w = Shown();
    ASSERT_NE(w, nullptr);
    Type(w, "DocNo", "D-20");
    // Twenty significant digits are more than a double can hold; it keeps 15 reliably. The save
    // must refuse the number instead of storing a rounded one.
    Type(w, "Big", "98765432109876543210");
    Click(w, "&Save");
    EXPECT_EQ(m_dialogs.texts(), QStringList{"'98765432109876543210' is not a valid floating point value for field 'Big'"});
    EXPECT_TRUE(docs.Rows("SELECT * FROM SDMAIN").isEmpty());
    EXPECT_TRUE(docs.Rows("SELECT * FROM SDDETAIL").isEmpty());
    // The field shows its digits in groups, so the commas are taken out before comparing.
    EXPECT_EQ(Text(w, "Big").remove(u','), "98765432109876543210") << "the screen keeps what was typed";

    // Fifteen digits, negative and grouped, are held exactly and saved.
    m_dialogs.clear();
    QWidget *big = ClickField(w, "Big");
    ASSERT_NE(big, nullptr);
    // Type would append to the twenty digits still in the field, so the content is selected and
    // typed over.
    QTest::keyClick(big, Qt::Key_A, Qt::ControlModifier);
    // 987654321098765 lies below 2 to the power of 53, up to which a double holds every whole
    // number. The commas are accepted as typed but not stored.
    QTest::keyClicks(big, "-987,654,321,098,765");
    Click(w, "&Save");
    EXPECT_TRUE(m_dialogs.texts().isEmpty()) << m_dialogs.texts().join(u'|').toStdString();
    EXPECT_EQ(docs.Rows("SELECT Big FROM SDDETAIL"), QStringList{"-987654321098765"});
    delete w;
}

TEST_F(CarriedEntry, CarriedFieldsStayAfterASaveAndAfterNew)
{
    TFRMGenInputForm *w = Shown();
    ASSERT_NE(w, nullptr);
    Type(w, "DocNo", "D-1");
    Type(w, "Party", "ac");
    Type(w, "Remarks", "same");
    Click(w, "&Save");
    EXPECT_TRUE(m_dialogs.texts().isEmpty()) << m_dialogs.texts().join(u'|').toStdString();
    // The save has moved on to a new document: the number typed for the old one is gone, the
    // carried fields remain.
    EXPECT_EQ(Text(w, "DocNo"), "");
    EXPECT_EQ(Text(w, "Party"), "Acme");
    EXPECT_EQ(Text(w, "Remarks"), "same");
    Click(w, "&New");
    EXPECT_EQ(Text(w, "Party"), "Acme");
    EXPECT_EQ(Text(w, "Remarks"), "same");
    Type(w, "DocNo", "D-2");
    Click(w, "&Save");
    EXPECT_TRUE(m_dialogs.texts().isEmpty()) << m_dialogs.texts().join(u'|').toStdString();
    // Only the number was typed for D-2. Finding 501 and "same" in its row shows that carried
    // values are stored and not merely displayed.
    EXPECT_EQ(docs.Rows("SELECT m.DocNo, m.Party, d.Remarks FROM SDMAIN m JOIN SDDETAIL d ON d.SDMAINId = m.SDMAINid "
                        "ORDER BY m.DocNo"),
              (QStringList{"D-1|501|same", "D-2|501|same"}));
    delete w;
}

TEST_F(TypedEntry, ADateCellThatIsNoDateStopsTheSaveWithItsFieldsMessage)
{
    TFRMGenInputForm *w = Shown();
    ASSERT_NE(w, nullptr);
    Type(w, "DocNo", "D-5");
    ClickCell(w, QStringLiteral("Item"), 1);
    CellKeys(w, QStringLiteral("Bolt"));
    ClickCell(w, QStringLiteral("Due"), 1);
    CellKeys(w, QStringLiteral("31022026"));
    Click(w, "&Save");
    // A date cell has its own wording, different from that of a header date, and again just one
    // message is expected.
    EXPECT_EQ(m_dialogs.texts(), QStringList{"Due [Due] - Invalid Date"});
    EXPECT_TRUE(Stored().isEmpty());
    // The date editor exists only while the cell is being edited, so it is checked before its text
    // is read.
    ASSERT_NE(Lines(w)->PGDate(), nullptr) << "the cell is still being edited";
    EXPECT_EQ(Lines(w)->PGDate()->text(), "31/02/2026");
    EXPECT_EQ(Text(w, "DocNo"), "D-5");
    delete w;
}

namespace {

// The typed entry's window with Next on its tool bar too and a script block that counts the grid's
// "ondeleterow" events.
class GridRefill : public TypedEntry
{
protected:
    void SetUp() override
    {
        TypedEntry::SetUp();
        // Id 310 keeps clear of 301 to 304 given out by the parent's SetUp.
        docs.Exec("INSERT INTO KORVEXFUNCTIONS (KorvexFunctionsId, ParentId, Caption, OptionType, TreeOrder, Transid) "
                  "SELECT 310, KorvexFunctionsId, '&Next', '', TreeOrder || '10', 'SD' FROM KORVEXFUNCTIONS "
                  "WHERE Transid = 'SD' AND NodeType = 'E'");
        docs.Exec("DELETE FROM EXPRSET WHERE TRANSID = 'SD' AND COALESCE(QUERYMASTERID, 0) <> 12345678");
        // The script adds one per deleted row and does not set its counter up; the test registers
        // the variable as 0 before each button.
        docs.Exec("INSERT INTO EXPRSET (EXPRSETID, TRANSID, EXPRESSION, QUERYMASTERID) VALUES (78, 'SD', :e, 0)",
                  {{"e", QStringLiteral("{ondeleterow lines}\r\ndeleted := deleted + 1")}});
    }

    // The totals bar's text under a column: its panels follow the shown columns from the first one on.
    static QString TotalUnder(TKorvexGrid *g, int col)
    {
        int panel = 0;
        // A hidden column, or one without width, has no panel and is not counted. With column 0
        // hidden, the total of column 3 is in panel 2.
        for (int c = 0; c < col; ++c)
            panel += g->InnerGrid()->isColumnHidden(c) || g->InnerGrid()->columnWidth(c) <= 0 ? 0 : 1;
        return g->KorvexBar()->PanelText(panel);
    }

    // Whether the serial numbers of the data rows run 1, 2, 3, ...
    static bool NumberedInOrder(TKorvexGrid *g)
    {
        // The serial number stands in the column just before the first data column, and the first
        // row below the fixed ones must show 1.
        for (int r = g->FixedRows(); r < g->RowCount(); ++r)
            if (g->Cells(g->FirstDataColumn() - 1, r) != QString::number(r - g->FixedRows() + 1))
                return false;
        return true;
    }
};

} // namespace

TEST_F(GridRefill, NewNextAndPriorClearAndRefillA300LineGridWithItsTotalsNumbersAndEvents)
{
    TFRMGenInputForm *w = Shown();
    ASSERT_NE(w, nullptr);
    QStringList lines;
    for (int i = 1; i <= 300; ++i)
        lines << QStringLiteral("Item %1").arg(i);
    // The order of the two saves matters: SMALL is saved last, so Prior from the new document
    // reaches it first and BIG second. Quantities run from 1, which gives 300 * 301 / 2 = 45150
    // for BIG and 1 + 2 = 3 for SMALL.
    SaveNew(w, QStringLiteral("BIG"), lines);   // quantities 1 to 300: 45150
    SaveNew(w, QStringLiteral("SMALL"), {QStringLiteral("Bolt"), QStringLiteral("Nut")});
    TKorvexGrid *g = Lines(w);
    const int qty = g->FindColumn(QStringLiteral("Qty"));
    ASSERT_GE(qty, 0);
    TKorvexEVAL &eval = w->Manager()->Evaluator();

    struct Step
    {
        const char *why;
        const char *button;
        const char *shown;      // the document number afterwards
        int items;              // filled lines afterwards
        const char *total;      // the totals bar under Qty
        int events;             // "ondeleterow" events: one for each data row the screen held
    };
    // The events column looks back at the screen being left: the new document holds one empty row,
    // so the first step counts 1; leaving SMALL counts 2 and leaving BIG 300. The steps depend on
    // each other and must run in this order.
    const Step steps[] = {
        {"prior from the new document shows the last one", "&Prior", "SMALL", 2, "3", 1},
        {"prior again refills the grid with 300 lines", "&Prior", "BIG", 300, "45150", 2},
        {"next clears the 300 lines, one event each, and fills two", "&Next", "SMALL", 2, "3", 300},
        {"prior fills the 300 lines again", "&Prior", "BIG", 300, "45150", 2},
        {"new clears the 300 lines to one empty row", "&New", "", 0, "0", 300},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.why);
        // Reset before the click, so the count covers this step's clearing alone.
        eval.RegisterVariable(QStringLiteral("deleted"), u'n', QStringLiteral("0"));
        Click(w, s.button);
        EXPECT_EQ(Text(w, "DocNo"), QString::fromLatin1(s.shown));
        EXPECT_EQ(Items(w).size(), s.items);
        EXPECT_EQ(eval.GetVariable(QStringLiteral("deleted")).toInt(), s.events);
        // Rows are removed from the bottom up, so the last one reported is the first data row.
        EXPECT_EQ(g->LastDeletedRow, g->FixedRows()) << "the events run from the last row to the first";
        EXPECT_EQ(TotalUnder(g, qty), FormatDigitGroups(QString::fromLatin1(s.total))) << "as the cells show numbers";
        EXPECT_EQ(g->GetColumnTotal(qty), QString::fromLatin1(s.total).toDouble());
        EXPECT_TRUE(NumberedInOrder(g));
        // A grid without lines still keeps one empty row to type into, hence at least 1.
        EXPECT_EQ(g->RowCount() - g->FixedRows(), qMax(1, s.items)) << "the document's rows, or one empty row";
        EXPECT_EQ(m_dialogs.texts(), QStringList());
    }
    EXPECT_EQ(Cell(w, "Qty", 1), QString()) << "the one row left is empty";
    EXPECT_EQ(g->Row(), g->FixedRows());

    // On the refilled grid a typed quantity moves the total by its change, the other 299 rows as they were.
    Click(w, "&Prior");
    // Two steps back from the new document: SMALL, then BIG.
    Click(w, "&Prior");
    ASSERT_EQ(Text(w, "DocNo"), QStringLiteral("BIG"));
    ASSERT_EQ(TotalUnder(g, qty), QStringLiteral("45,150"));
    // A row near the top and the very last one. Row 2 holds 2 and row 300 holds 300, so typing 7
    // takes the total from 45150 to 45155 and then to 44862.
    for (const int row : {2, 300}) {
        SCOPED_TRACE(row);
        const int before = StripSeparators(TotalUnder(g, qty)).toInt();
        const int old = Cell(w, "Qty", row).toInt();
        ClickCell(w, QStringLiteral("Qty"), row);
        CellKeys(w, QStringLiteral("7"));
        CellKey(w, Qt::Key_Return);
        // The new value is read back from the cell, so the expected total rests on what the grid
        // took and not on what was typed.
        const int now = Cell(w, "Qty", row).toInt();
        EXPECT_NE(now, old);
        EXPECT_EQ(g->GetColumnTotal(qty), before - old + now);
        // The column total is compared right after Enter, the text of the bar only after another
        // cell has been clicked.
        ClickCell(w, QStringLiteral("Item"), 1);
        EXPECT_EQ(TotalUnder(g, qty), FormatDigitGroups(QString::number(before - old + now)));
    }
    delete w;
}

namespace {

// A header total over the lines below it: "To Be Calculated" from the grid's quantities.
class TotalledEntry : public TypedEntry
{
protected:
    void Design() override
    {
        TypedEntry::Design();
        TDesignerField *total = docs.AddField(QStringLiteral("LinesTotal"), docs.header, QStringLiteral("Numeric"), 12);
        // Two decimals are why the screen shows "1,205.00", while the table gives back a plain 35.
        total->Decimals = 2;
        total->ModeOfEntry = QStringLiteral("To Be Calculated");
        total->Expression = QStringLiteral("Total(Qty)");
        // The value comes from the expression over the Qty column; the field is read-only, so it
        // is not typed into.
        total->SetDataReadOnly(TrueText);
        total->SavedTop = 60;
        total->SavedLeft = 300;
    }
};

} // namespace

TEST_F(TotalledEntry, AHeaderTotalOverTheLinesFollowsThemAndIsSaved)
{
    TFRMGenInputForm *w = Shown();
    ASSERT_NE(w, nullptr);
    Type(w, "DocNo", "D-1");
    struct Line
    {
        const char *item, *qty, *total;
    };
    // The last column is the running total: 1205, then 1205 - 5 = 1200, then 1200 + 31 = 1231. The
    // grouped and the negative entry show that both are read as numbers.
    const Line lines[] = {{"Bolt", "1,205", "1,205.00"}, {"Nut", "-5", "1,200.00"}, {"Washer", "31", "1,231.00"}};
    ClickCell(w, QStringLiteral("Item"), 1);
    for (const Line &l : lines) {
        CellKeys(w, QString::fromLatin1(l.item));
        CellKey(w, Qt::Key_Tab);
        CellKeys(w, QString::fromLatin1(l.qty));
        CellKey(w, Qt::Key_Tab);
        // Checked as soon as Tab leaves the quantity, with the rest of the line still to be
        // passed: the header follows the cell, not the finished line.
        EXPECT_EQ(Text(w, "LinesTotal"), l.total) << l.item;
        // Three more Tabs pass Pack, Due and Buyer and reach Item of the next line.
        for (int i = 0; i < 3; ++i)
            CellKey(w, Qt::Key_Tab);
    }
    // A quantity typed again and a line deleted: the total follows.
    ClickCell(w, QStringLiteral("Qty"), 2);
    // Replaces the -5 of Nut, so the total is 1205 + 4 + 31 = 1240. Deleting the Bolt line with
    // Ctrl+Delete then leaves 4 + 31 = 35.
    CellKeys(w, QStringLiteral("4"));
    CellKey(w, Qt::Key_Tab);
    EXPECT_EQ(Text(w, "LinesTotal"), "1,240.00");
    ClickCell(w, QStringLiteral("Item"), 1);
    CellKey(w, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(Text(w, "LinesTotal"), "35.00");
    ASSERT_TRUE(m_dialogs.texts().isEmpty()) << m_dialogs.texts().join(u'|').toStdString();

    Click(w, "&Save");
    EXPECT_TRUE(m_dialogs.texts().isEmpty()) << m_dialogs.texts().join(u'|').toStdString();
    EXPECT_EQ(docs.Rows("SELECT DocNo, LinesTotal FROM SDMAIN"), QStringList{"D-1|35"});
    Click(w, "&Prior");
    EXPECT_EQ(Text(w, "LinesTotal"), "35.00");
    delete w;
}

// Containers that are sheets of one page control: Tab goes on from the last field of a sheet to the first field of
// the next one, and Shift+Tab comes back, as between the fields of one sheet.
TEST_F(TypedEntry, TabGoesOnIntoTheNextSheetsFirstField)
{
    TFRMGenInputForm *w = Shown();
    ASSERT_NE(w, nullptr);
    QWidget *remarks = w->Manager()->FieldControl(QStringLiteral("Remarks"));
    QWidget *note = w->Manager()->FieldControl(QStringLiteral("Note"));
    ASSERT_TRUE(remarks && note);
    TPageControl *sheets = nullptr;
    // Climbs from the field through its parents to the nearest page control, so the test does not
    // depend on how deeply the field is nested.
    for (QWidget *p = remarks->parentWidget(); p && !sheets; p = p->parentWidget())
        sheets = qobject_cast<TPageControl *>(p);
    ASSERT_NE(sheets, nullptr) << "the fixture's Details and Notes are sheets of one split";
    ASSERT_EQ(sheets->currentIndex(), 0);
    ClickField(w, "Remarks");
    // Remarks is a memo, where Tab could also be taken as text; here it has to move on and bring
    // the next sheet to the front.
    QTest::keyClick(remarks, Qt::Key_Tab);
    EXPECT_EQ(sheets->currentIndex(), 1);
    EXPECT_TRUE(note->hasFocus());
    QTest::keyClicks(note, QStringLiteral("reached"));
    EXPECT_EQ(Text(w, "Note"), "reached");
    // Qt reports Shift+Tab as Key_Backtab, with the Shift modifier still set.
    QTest::keyClick(note, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(sheets->currentIndex(), 0);
    EXPECT_TRUE(remarks->hasFocus());
    EXPECT_TRUE(m_dialogs.texts().isEmpty()) << m_dialogs.texts().join(u'|').toStdString();
    delete w;
}

// An Alt key that no button of the window answers is no text: the focused field keeps what was typed.
TEST_F(TypedEntry, AnAltKeyOfNoButtonTypesNothing)
{
    TFRMGenInputForm *w = Shown();
    ASSERT_NE(w, nullptr);
    // A plain edit, a memo and a look-up, as each takes its keys in its own way.
    for (const char *name : {"DocNo", "Remarks", "Party"}) {
        Type(w, name, qstrcmp(name, "Party") == 0 ? "Acme" : "D-1");
        // The keys go to the widget that really has the focus, which need not be the control the
        // manager returns for the field.
        QWidget *field = QApplication::focusWidget();
        ASSERT_NE(field, nullptr) << name;
        // None of the captions on this tool bar marks Z or Q as its Alt key. A stray letter would
        // show up as "D-1z", or would break the match on "Acme".
        QTest::keyClick(field, Qt::Key_Z, Qt::AltModifier);
        QTest::keyClick(field, Qt::Key_Q, Qt::AltModifier);
        EXPECT_EQ(Text(w, name), qstrcmp(name, "Party") == 0 ? "Acme" : "D-1") << name;
    }
    EXPECT_TRUE(m_dialogs.texts().isEmpty()) << m_dialogs.texts().join(u'|').toStdString();
    delete w;
}
