// The field runtime on the built screen of a document type saved through the definition writer: script events,
// the walk over fields the user cannot enter, frame moves, the screen functions, and field values by name.
#include "entry/tests/DocketScreen.h"
#include "entry/tests/EntryFixture.h"

#include "docstore/uStoreData.h"
#include "entry/KorvexMemo.h"
#include "entry/UFromListEdit.h"
#include "entry/UKorvexGrid.h"
#include "entry/UTDM.h"
#include "entry/uICManager.h"
#include "foundation/CurrentValues.h"
#include "foundation/uDebugForm.h"
#include "platform/Exception.h"
#include "testing/docs/DocumentTypeFixture.h"

#include <QLabel>
#include <QMenu>
#include <QTableView>

namespace {

// A test first shapes and saves the document type in `docs`, then Open builds the screen from what
// was saved, and from there on the test works through `manager`. A change to the definition after
// Open does not reach the screen already built.
class FieldRuntime : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dialogs.installAsService();
        window = new QWidget;
        window->setObjectName(QStringLiteral("TFRMGenInputForm"));
        window->setFixedSize(800, 600);
    }

    void TearDown() override
    {
        // The trace protocol and the Current() values outlive this fixture, and RecordTrace gives
        // the protocol a callback that writes into it. Both are put back here so that the next
        // test starts without tracing.
        TTraceProtocol::Instance().Reset();
        Current().TraceOn = false;
        // The manager goes before the window whose controls it works on. It is null when a test
        // never got to Open, and deleting null does nothing.
        delete manager;
        delete window;
    }

    // The screen as the entry window opens it, shown and active.
    void Open()
    {
        manager = BuildDocketScreen(window);
        // A fatal failure in a helper returns from the helper alone; the test that called it goes
        // on to its next line.
        ASSERT_TRUE(ShownActive(window));
    }

    // The script is part of the saved definition, so it is set between Build and Save, and this
    // has to be called before Open.
    void Install(const QString &script)
    {
        docs.Build();
        docs.doc.EXPRESSIONSET = script;
        docs.Save();
    }

    // Trace lines from here on.
    QStringList *RecordTrace()
    {
        TTraceProtocol &protocol = TTraceProtocol::Instance();
        // The reset comes before the settings, so that the visibility and the callback made below
        // are the ones in force when tracing is switched on.
        protocol.Reset();
        protocol.SetVisible(true);
        protocol.SetLineShown([this](const QString &line) { traced << line; });
        Current().TraceOn = true;
        // The lines go into one list of the fixture, which is not emptied here. A test that
        // records again, or wants the lines of one step, clears the returned list itself.
        return &traced;
    }

    template <class T = QWidget>
    T *Find(const QString &name) const
    {
        // The name is matched exactly. A missing control is reported but null is still returned,
        // so a caller that uses the result at once relies on the control being there.
        T *w = window->findChild<T *>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }

    QString Var(const QString &name) { return manager->Evaluator().GetVariable(name); }
    // Frame numbers count from 1: the header is 1, Amount stands in 2, Note in 3 and the lines
    // grid in 4. The cast gives null if frame 4 is no grid, which the tests check first.
    TKorvexGrid *Grid() const { return qobject_cast<TKorvexGrid *>(manager->GetFrame(4)); }

    DocumentTypeFixture docs;
    ScriptedDialogs dialogs;
    QWidget *window = nullptr;
    TICManager *manager = nullptr;
    QStringList traced;
};

// -- Events -------------------------------------------------------------------------------------------------------

TEST_F(FieldRuntime, AnEmptyScriptFiresNothingAndTracesNothing)
{
    Install(QString());
    Open();
    // Recording starts after the screen is open, so lines traced while building it do not count.
    RecordTrace();
    manager->FireEvent(QStringLiteral("DocNo"), QStringLiteral("onenter"));
    EXPECT_TRUE(traced.isEmpty()) << traced.join(u'\n').toStdString();
}

TEST_F(FieldRuntime, OnScrollRunsTheBlockOfTheFramesCaptionAndLabelsMatchInAnyCase)
{
    // Two blocks could answer a scroll of frame 2, one labelled with its caption and one with its
    // number. The result 2 instead of 9 shows that the caption is what gets looked up.
    Install(QStringLiteral("{OnScroll Details}\r\nscrolled := 2\r\n{onscroll 2}\r\nscrolled := 9\r\n"
                           "{ONENTER DocNo}\r\nentered := 1"));
    Open();
    RecordTrace();
    // The frame number arrives with blanks around it; they are taken off before the lookup, and
    // LastEventArgument gives the bare "2".
    manager->FireEvent(QStringLiteral(" 2 "), QStringLiteral("OnScroll"));
    EXPECT_EQ(Var(QStringLiteral("scrolled")), "2");
    EXPECT_EQ(manager->LastEventArgument(), "2");
    manager->FireEvent(QStringLiteral("DocNo"), QStringLiteral("onenter"));
    EXPECT_EQ(Var(QStringLiteral("entered")), "1");
    // The trace writes the labels in small letters, although the script spells them {OnScroll
    // Details} and {ONENTER DocNo}.
    EXPECT_EQ(traced.filter(QStringLiteral("Executing")),
              (QStringList{"# 1#Executing {onscroll details}", "# 1#Executing {onenter docno}"}));
    // Each event raises the trace level and lowers it again, so the two marks must come in equal
    // numbers.
    EXPECT_EQ(traced.count(QStringLiteral("#savelevel#")), traced.count(QStringLiteral("#resetlevel#")));
}

TEST_F(FieldRuntime, AFailingScriptReachesTheCallerAndTheTraceLevelIsResetStill)
{
    Install(QStringLiteral("{onformload}\r\nx := 1"));
    Open();
    RecordTrace();
    TTraceProtocol &protocol = TTraceProtocol::Instance();
    const int level = protocol.CurrentLevel();
    // The progress hook is called while the script runs, so throwing from it at the first
    // non-empty text acts as a statement that fails halfway.
    manager->Evaluator().OnScriptProgress = [](const QString &text) {
        if (!text.isEmpty())
            throw EDatabaseError(QStringLiteral("stopped"));
    };
    EXPECT_THROW(manager->FireEvent(QString(), QStringLiteral("onformload")), EDatabaseError);
    // The level is reset while the exception passes through, so the reset mark is the last line.
    // value() gives an empty text for an index outside the list, so an empty trace fails the
    // comparison instead of stopping the run.
    EXPECT_EQ(traced.value(traced.size() - 1), "#resetlevel#");
    EXPECT_EQ(protocol.CurrentLevel(), level) << "later lines are indented as before the event";
}

// -- Navigation ---------------------------------------------------------------------------------------------------

// Header fields in order: DocNo, DocDate (hidden here), Party (read-only here), Unit. The onenter blocks record
// which fields had their enter processing run.
class Navigation : public FieldRuntime
{
protected:
    void SetUp() override
    {
        FieldRuntime::SetUp();
        docs.Build();
        // Both marks go into the definition before Save, because Open builds the controls from the
        // saved one.
        docs.docDate->SetHidden(TrueText);
        docs.party->SetDataReadOnly(TrueText);
        docs.doc.EXPRESSIONSET = QStringLiteral("{onenter docdate}\r\nd := d + 1\r\n{onenter party}\r\np := p + 1");
        docs.Save();
        Open();
        // The counters live in the manager's evaluator, so they can be made only after Open. They
        // start as the number 0 so that d + 1 in the script counts.
        manager->Evaluator().RegisterVariable(QStringLiteral("d"), u'n', QStringLiteral("0"));
        manager->Evaluator().RegisterVariable(QStringLiteral("p"), u'n', QStringLiteral("0"));
    }

    QString Focused() const
    {
        QWidget *w = QApplication::focusWidget();
        // An inner widget without a name of its own stands for the control around it, so the
        // search climbs to the first one with a name.
        while (w && w->objectName().isEmpty())
            w = w->parentWidget();
        if (w && w->objectName() == u"InnerGrid")
            return QStringLiteral("grid");
        // In a list field the focus sits on the edit inside it, so the name wanted is that of its
        // parent.
        if (auto *l = w ? qobject_cast<TFromListEdit *>(w->parentWidget()) : nullptr)
            return l->objectName();
        return w ? w->objectName() : QString();
    }
};

TEST_F(Navigation, MovesLandTheFocusAndRunTheExpressionsOfFieldsPassedOver)
{
    struct Case
    {
        const char *what;
        const char *from;
        int key;
        Qt::KeyboardModifiers modifiers;
        const char *lands;
        const char *ran;     // how often the enter processing of DocDate and Party has run so far
    };
    // No key has this value; it selects a direct call of MoveToNextField in the loop instead of a
    // key press.
    const int enter = -1;    // the window's Enter key: MoveToNextField
    // The rows depend on their order, since the counts run on from row to row. Tab from DocNo
    // passes DocDate and Party, giving 1,1; going back adds nothing; Ctrl+Tab out of the header
    // passes both again, giving 2,2; the later moves pass neither, so the counts stay.
    const Case cases[] = {
        {"forward over the hidden and read-only fields", "DocNo", Qt::Key_Tab, {}, "Unit", "1,1"},
        {"backward runs none", "Unit", Qt::Key_Backtab, Qt::ShiftModifier, "DocNo", "1,1"},
        {"Ctrl+Tab to the next frame, leaving forward", "DocNo", Qt::Key_Tab, Qt::ControlModifier, "Amount", "2,2"},
        {"Ctrl+Tab turns the tab page", "Amount", Qt::Key_Tab, Qt::ControlModifier, "Note", "2,2"},
        {"Ctrl+Shift+Tab back", "Note", Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, "Amount", "2,2"},
        {"Enter on the last field of a frame moves to the next frame", "Unit", enter, {}, "Amount", "2,2"},
        {"Enter on the last field of the tab page goes on to the grid's frame", "Note", enter, {}, "grid", "2,2"},
        {"Ctrl+Tab to the grid", "Note", Qt::Key_Tab, Qt::ControlModifier, "grid", "2,2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QWidget *from = Find(QString::fromLatin1(c.from));
        // A list field takes its focus on the inner edit, so that is where the row has to start.
        if (auto *l = qobject_cast<TFromListEdit *>(from))
            from = l->InnerEdit;
        from->setFocus(Qt::TabFocusReason);
        if (c.key == enter) {
            manager->MoveToNextField();
        }
        else
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(c.key), c.modifiers);
        EXPECT_EQ(Focused(), QString::fromLatin1(c.lands));
        EXPECT_EQ(Var(QStringLiteral("d")) + u',' + Var(QStringLiteral("p")), QString::fromLatin1(c.ran));
    }
    TKorvexGrid *grid = Grid();
    ASSERT_NE(grid, nullptr);
    // The grid is the last frame, so one more Ctrl+Tab goes round to the header and its first
    // field.
    QTest::keyClick(grid->InnerGrid(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(Focused(), "DocNo") << "past the last frame the first one";
}

TEST_F(Navigation, CtrlTabStepsOverAHiddenFrame)
{
    // With frame 2 hidden the move from frame 1 goes on to frame 3. Note stands on the second tab
    // page, so the page has to turn with the focus, which the index 1 below checks.
    manager->GetFrame(2)->hide();
    Find(QStringLiteral("DocNo"))->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(Focused(), "Note");
    EXPECT_EQ(manager->PageControls().value(0)->currentIndex(), 1);
}

TEST_F(Navigation, AllowFrameChangeLocksAGridFrameAndItsRowItems)
{
    TKorvexGrid *grid = Grid();
    ASSERT_NE(grid, nullptr);
    // The menu items at index 2 and 3 are the row items; they disappear while the frame is locked
    // and return when it is released.
    const QList<QAction *> items = grid->PopupMenu()->actions();
    ASSERT_GE(items.size(), 4);
    ASSERT_TRUE(manager->Evaluator().Evaluate(QStringLiteral("allowframechange(4,F)")));
    // One letter for each frame, in small letters whatever the script wrote: the F for frame 4
    // gives "tttf".
    EXPECT_EQ(manager->AllowedChange(), "tttf");
    EXPECT_FALSE(manager->IsFrameChangeAllowed(4));
    EXPECT_FALSE(items.at(2)->isVisible());
    EXPECT_FALSE(items.at(3)->isVisible());
    grid->InnerGrid()->setFocus(Qt::TabFocusReason);
    // The cell is in the first row below the headings, so an empty text afterwards means that the
    // keys were refused and not that they went to a heading.
    const int item = grid->FindColumn(QStringLiteral("Item"));
    grid->SelectCell(item, 1);
    QTest::keyClicks(grid->InnerGrid(), QStringLiteral("ab"));
    EXPECT_EQ(grid->Cells(item, 1), "") << "a locked frame takes no keys";
    // The blank before the letter is ignored, and all four frames are allowed again. That is the
    // state the call for frame 9 must leave alone.
    manager->EvalAllowFrameChange(4, QStringLiteral(" t"));
    EXPECT_TRUE(items.at(2)->isVisible());
    manager->EvalAllowFrameChange(9, QStringLiteral("f"));
    EXPECT_EQ(manager->AllowedChange(), "tttt") << "a frame beyond the text changes nothing";

    ASSERT_TRUE(manager->Evaluator().Evaluate(QStringLiteral("allowframechange(3,F)")));
    EXPECT_EQ(manager->AllowedChange(), "ttft");
    auto *note = Find<TKorvexEdit>(QStringLiteral("Note"));
    // The lock stops keys, not the focus: Note can still be reached in its locked frame, and the
    // same keys are lost first and accepted once the frame is released.
    manager->MoveToFrame(1, 2);
    ASSERT_EQ(QApplication::focusWidget(), note);
    QTest::keyClicks(note, QStringLiteral("ab"));
    EXPECT_EQ(manager->GetFieldValue(QStringLiteral("Note"), 0), "") << "a field of a locked frame takes no keys";
    manager->EvalAllowFrameChange(3, QStringLiteral("t"));
    QTest::keyClicks(note, QStringLiteral("ab"));
    EXPECT_EQ(manager->GetFieldValue(QStringLiteral("Note"), 0), "ab");
}

TEST_F(Navigation, ActivateFieldFocusesTheFieldAndUnknownNamesDoNothing)
{
    Find(QStringLiteral("DocNo"))->setFocus(Qt::TabFocusReason);
    // Field names are variables of the screen, so the hooks are called as the functions call them.
    TKorvexEVAL &eval = manager->Evaluator();
    // The name is found in any case here, unlike in OnSetProperty, which wants control names
    // exactly.
    eval.OnActivateField(QStringLiteral("AMOUNT"), 0);
    EXPECT_EQ(Focused(), "Amount");
    eval.OnActivateField(QStringLiteral("nosuchfield"), 0);
    EXPECT_EQ(Focused(), "Amount");
    // For an unknown field the functions still evaluate with success, so a script that names a
    // field missing from this screen is not stopped.
    ASSERT_TRUE(manager->Evaluator().Evaluate(QStringLiteral("allowfieldchange(nosuchfield,f)")));
    ASSERT_TRUE(manager->Evaluator().Evaluate(QStringLiteral("refreshfield(nosuchfield)")));
    eval.OnAllowFieldChange(QStringLiteral("Note"), QStringLiteral("f"));
    EXPECT_FALSE(Find<TKorvexEdit>(QStringLiteral("Note"))->AllowEntry);
    // Instead of a field name, "FrameNo=3" addresses the fields of a frame. Note stands in frame
    // 3, so this undoes the single call before it.
    manager->EvalAllowFieldChange(QStringLiteral("FrameNo=3"), QStringLiteral("T"));
    EXPECT_TRUE(Find<TKorvexEdit>(QStringLiteral("Note"))->AllowEntry);
}

TEST_F(Navigation, WithValidationOffAMandatoryFieldMayStayEmpty)
{
    auto *docNo = Find<TKorvexEdit>(QStringLiteral("DocNo"));
    docNo->CanBeEmpty = false;
    // Switching validation off also lifts the mandatory mark from the control, so the empty DocNo
    // can be left with Tab and without a message.
    manager->SetValidation(false);
    EXPECT_TRUE(docNo->CanBeEmpty);
    EXPECT_FALSE(docNo->Validation);
    docNo->setFocus(Qt::TabFocusReason);
    QTest::keyClick(docNo, Qt::Key_Tab);
    EXPECT_EQ(Focused(), "Unit");
    EXPECT_TRUE(dialogs.texts().isEmpty());
    // Switching it on again takes the mandatory mark from the definition. The false set by hand at
    // the start of this test is therefore not what comes back.
    manager->SetValidation(true);
    EXPECT_TRUE(docNo->Validation);
    EXPECT_TRUE(docNo->CanBeEmpty) << "the fixture's fields may be empty by their definition";
}

// -- Values -------------------------------------------------------------------------------------------------------

class FieldValues : public FieldRuntime
{
protected:
    void SetUp() override
    {
        FieldRuntime::SetUp();
        docs.Build();
        // A field that bears the name of a reserved variable.
        auto *f = new TDesignerField(QStringLiteral("recordid"), &docs.doc);
        // The field gets its place in the header frame and is entered in both lists of the fixture
        // before Save, so that it becomes part of the saved screen.
        f->Parent = docs.header;
        f->DataType = QStringLiteral("Character");
        f->DataWidth = 10;
        f->SetLabelCaption(QStringLiteral("recordid"));
        f->SavedTop = 80;
        f->SavedLeft = 400;
        f->SavedHeight = 20;
        f->SavedWidth = 100;
        docs.objects.emplace_back(f);
        docs.objectList << f;
        // This mark is what keeps DocNo when ClearEntry is asked to keep carried fields.
        docs.docNo->SetCarry = TrueText;
        docs.Save();
        Open();
    }
};

TEST_F(FieldValues, NamesResolveToVariablesControlsAndGridColumns)
{
    // Variable and control now hold different values under one name, "42" and "control", so the
    // table can tell which of them was read.
    manager->Evaluator().RegisterVariable(QStringLiteral("recordid"), u'n', QStringLiteral("42"));
    Find<TKorvexEdit>(QStringLiteral("recordid"))->SetDisplayText(QStringLiteral("control"));
    // The two columns are filled unevenly on purpose: Item in rows 1 and 2, Qty in rows 1 and 3.
    // Reading a whole column skips the empty cells, so Qty gives 10,5 without a gap.
    manager->SetFieldValue(QStringLiteral("Item"), 1, QStringLiteral("A"));
    manager->SetFieldValue(QStringLiteral("Qty"), 1, QStringLiteral("10"));
    manager->SetFieldValue(QStringLiteral("Item"), 2, QStringLiteral("B"));
    manager->SetFieldValue(QStringLiteral("Qty"), 3, QStringLiteral("5"));
    auto *unit = Find<TFromListEdit>(QStringLiteral("Unit"));
    unit->SetText(QStringLiteral("Box"));
    unit->SetSelectedId(2);
    auto *party = Find<TFromListEdit>(QStringLiteral("Party"));
    party->SetText(QStringLiteral("Acme"));
    party->SetSelectedId(7);
    Find<TKorvexEdit>(QStringLiteral("Amount"))->SetDisplayText(QStringLiteral("12.50"));

    struct Case
    {
        const char *name;
        int row;
        const char *value;
        double id;
        char type;
    };
    // Row -1 asks for the filled rows of a column as one list, with texts in quotes and numbers
    // bare: 'A','B' against 10,5. Unknown and empty names give an empty text, id 0 and type C
    // instead of an error.
    const Case cases[] = {
        {"recordid", 0, "42", 0, 'C'},         // the reserved variable (of the control's type) beats the control
        {"comp_name", 0, "", 0, 'C'},
        {"Qty", -1, "10,5", 0, 'N'},
        {"Item", -1, "'A','B'", 0, 'C'},
        {"Item", 2, "B", 0, 'C'},
        {"Unit", 0, "Box", 0, 'C'},            // a FROM LIST choice keeps no id
        {"Party", 0, "Acme", 7, 'C'},
        {"Amount", 0, "12.50", 0, 'N'},
        {"nosuchfield", 0, "", 0, 'C'},
        {"", 0, "", 0, 'C'},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(manager->GetFieldValue(QString::fromLatin1(c.name), c.row), QString::fromLatin1(c.value));
        // Id, type letter and decimals describe the latest GetFieldValue call, so they have to be
        // read before the next one.
        EXPECT_EQ(manager->LastRecordId(), c.id);
        EXPECT_EQ(manager->LastTypeLetter(), QChar(QLatin1Char(c.type)));
    }
    // The last row of the table asked for an empty name, hence 0; after Amount is read the same
    // call gives its two decimals.
    EXPECT_EQ(manager->LastDecimals(), 0);
    manager->GetFieldValue(QStringLiteral("Amount"), 0);
    EXPECT_EQ(manager->LastDecimals(), 2);
}

TEST_F(FieldValues, WritingAGridRowBeyondItsRowsAppendsRowsAndUnknownNamesWriteNothing)
{
    TKorvexGrid *grid = Grid();
    ASSERT_NE(grid, nullptr);
    manager->SetFieldValue(QStringLiteral("Item"), 2, QStringLiteral("B"));
    // RowCount includes the heading rows, so they are taken off to count the lines of the entry.
    ASSERT_EQ(grid->RowCount() - grid->FixedRows(), 2);
    manager->SetFieldValue(QStringLiteral("Item"), 5, QStringLiteral("E"));
    EXPECT_EQ(grid->RowCount() - grid->FixedRows(), 5);
    EXPECT_EQ(manager->GetFieldValue(QStringLiteral("Item"), 5), "E");
    // Writing a cell also sets the variable of the column's name, so a script sees the value
    // written last. For the unknown name below no such variable gets a value.
    EXPECT_EQ(Var(QStringLiteral("Item")), "E");
    manager->SetFieldValue(QStringLiteral("nosuchfield"), 1, QStringLiteral("x"));
    EXPECT_EQ(Var(QStringLiteral("nosuchfield")), "");
    EXPECT_EQ(manager->GetFieldValue(QStringLiteral("Item"), 99), "") << "a row beyond the grid reads empty";
}

TEST_F(FieldValues, ClearEntryKeepsCarriedFieldsAndLeavesOneEmptyRowPerGrid)
{
    manager->SetFieldValue(QStringLiteral("DocNo"), 0, QStringLiteral("D-1"));
    manager->SetFieldValue(QStringLiteral("Note"), 0, QStringLiteral("note"));
    manager->SetFieldValue(QStringLiteral("Item"), 3, QStringLiteral("C"));
    manager->ClearEntry(true);
    EXPECT_EQ(manager->GetFieldValue(QStringLiteral("DocNo"), 0), "D-1");
    EXPECT_EQ(manager->GetFieldValue(QStringLiteral("Note"), 0), "");
    TKorvexGrid *grid = Grid();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->RowCount() - grid->FixedRows(), 1);
    EXPECT_EQ(manager->GetFieldValue(QStringLiteral("Item"), -1), "");
    // Without the request to keep carried fields DocNo is emptied as well.
    manager->ClearEntry(false);
    EXPECT_EQ(manager->GetFieldValue(QStringLiteral("DocNo"), 0), "");
}

TEST_F(FieldValues, SetPropertyChangesControlsCaptionsAndGridColumns)
{
    TKorvexEVAL &eval = manager->Evaluator();
    auto *note = Find<TKorvexEdit>(QStringLiteral("Note"));
    // Upper and lower case matter in the name of the control but not in the property or its value:
    // "NOTE" finds nothing, while "ReadOnly" with "T" and "visible" with "f" both work.
    eval.OnSetProperty(QStringLiteral("NOTE"), QStringLiteral("ReadOnly"), QStringLiteral("T"));
    EXPECT_FALSE(note->Readonly()) << "control names are exact";
    eval.OnSetProperty(QStringLiteral("Note"), QStringLiteral("ReadOnly"), QStringLiteral("T"));
    EXPECT_TRUE(note->Readonly()) << "\"T\" in capitals is on";
    EXPECT_FALSE(note->TabStop());
    eval.OnSetProperty(QStringLiteral("DocNo"), QStringLiteral("caption"), QStringLiteral("Docket"));
    // The label of a field is a control of its own, named SLB plus the field name. Changing the
    // caption reaches it, and hiding the field hides it too.
    auto *label = Find<QLabel>(QStringLiteral("SLBDocNo"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "Docket");
    eval.OnSetProperty(QStringLiteral("DocNo"), QStringLiteral("visible"), QStringLiteral("f"));
    EXPECT_TRUE(Find(QStringLiteral("DocNo"))->isHidden());
    EXPECT_TRUE(label->isHidden());

    TKorvexGrid *grid = Grid();
    ASSERT_NE(grid, nullptr);
    const int qty = grid->FindColumn(QStringLiteral("Qty"));
    // Taken before the column is hidden, to compare after it is shown again. It must be above 0,
    // or the comparison would hold for a column that stayed without width.
    const int width = grid->ColWidths(qty);
    ASSERT_GT(width, 0);
    eval.OnSetProperty(QStringLiteral("Qty"), QStringLiteral("visible"), QStringLiteral("f"));
    EXPECT_TRUE(grid->GetColumnHidden(qty));
    // The grid keeps its own mark and the Qt view has another; both have to follow, or the grid
    // and the screen would disagree about the column.
    EXPECT_TRUE(grid->InnerGrid()->isColumnHidden(qty));
    eval.OnSetProperty(QStringLiteral("Qty"), QStringLiteral("visible"), QStringLiteral("t"));
    EXPECT_FALSE(grid->GetColumnHidden(qty));
    EXPECT_FALSE(grid->InnerGrid()->isColumnHidden(qty));
    EXPECT_EQ(grid->ColWidths(qty), width);
    eval.OnSetProperty(QStringLiteral("nosuchfield"), QStringLiteral("visible"), QStringLiteral("f"));
}

TEST_F(FieldValues, TheEntryIsUnchangedForEqualNumbersWrittenWithSeparators)
{
    // The store plays the entry as it was loaded, and IsEntryChanged compares the screen with its
    // records. It is a local that the evaluator holds by pointer, so it is unbound before the test
    // ends, while the manager lives on until TearDown.
    TStoreData store;
    auto record = [&](const QString &table, const QString &name, QChar type, const QString &value) {
        auto rec = std::make_unique<TFieldRec>();
        rec->SaveTable = table;
        rec->FieldName = name;
        rec->FieldType = type;
        rec->Row = 1;
        rec->Value = value;
        store.Fields.push_back(std::move(rec));
    };
    // Numbers are compared by value, so 1,234 in the record equals 1234 on the screen.
    record(QStringLiteral("SDDETAIL"), QStringLiteral("Amount"), u'n', QStringLiteral("1,234"));
    record(QStringLiteral("SDMAIN"), QStringLiteral("DocNo"), u'c', QStringLiteral("D-1"));
    // Note is empty on the screen and so differs from this record, yet the entry counts as
    // unchanged: a record without a table to save to is left out of the comparison.
    record(QString(), QStringLiteral("Note"), u'c', QStringLiteral("held in memory only"));
    manager->Evaluator().BindStore(&store);
    auto *amount = Find<TKorvexEdit>(QStringLiteral("Amount"));
    auto *docNo = Find<TKorvexEdit>(QStringLiteral("DocNo"));
    amount->SetDisplayText(QStringLiteral("1234"));
    docNo->SetDisplayText(QStringLiteral("D-1"));
    EXPECT_FALSE(manager->IsEntryChanged());
    docNo->SetDisplayText(QStringLiteral("d-1"));
    EXPECT_TRUE(manager->IsEntryChanged()) << "texts compare exactly";
    // The first difference is taken back before the second is made, so that each check rests on
    // one changed field.
    docNo->SetDisplayText(QStringLiteral("D-1"));
    amount->SetDisplayText(QStringLiteral("1235"));
    EXPECT_TRUE(manager->IsEntryChanged());
    manager->Evaluator().BindStore(nullptr);
}

TEST_F(FieldValues, ATypedNumberSurvivesTheNextNumbersUnlessForced)
{
    // One active sequence for DocNo, with prefix SD/ and number 7.
    docs.Exec(QStringLiteral("INSERT INTO SEQUENCE (Sequenceid, TRANSTYPE, FIELDNAME, PREFIX, LASTNO, ACTIVESEQUENCE) "
                             "VALUES (1, 'SD', 'DocNo', 'SD/', 7, 'T')"));
    TStoreData store;
    store.SetDatabaseName(DocumentTypeFixture::DatabaseName);
    store.TransId = DocumentTypeFixture::TransId;
    // The three lists belong together by index: field, document type and prefix of one sequence.
    store.SequenceFields << QStringLiteral("DocNo");
    store.SequenceTransTypes << DocumentTypeFixture::TransId;
    store.SequencePrefixes << QString();
    manager->Evaluator().BindStore(&store);
    // An empty name means all the sequence fields, and true writes the number over what the field
    // holds.
    manager->ShowNextNumbers(QString(), true);
    const QString shown = manager->GetFieldValue(QStringLiteral("DocNo"), 0);
    EXPECT_EQ(shown, TStoreData::SequenceText(QStringLiteral("SD/"), QStringLiteral("7")));
    manager->ShowNextNumbers(QString(), false);
    EXPECT_EQ(manager->GetFieldValue(QStringLiteral("DocNo"), 0), shown) << "peeked, not taken";
    // Showing a number does not use it up: the table still says 7 after two calls, and the second
    // call showed the same text.
    EXPECT_EQ(docs.Rows(QStringLiteral("select LASTNO from SEQUENCE")), QStringList{"7"});
    manager->SetFieldValue(QStringLiteral("DocNo"), 0, QStringLiteral("MINE"));
    // Without force a typed number stays; the forced call after it puts the sequence number back.
    manager->ShowNextNumbers(QStringLiteral("DocNo"), false);
    EXPECT_EQ(manager->GetFieldValue(QStringLiteral("DocNo"), 0), "MINE");
    manager->ShowNextNumbers(QStringLiteral("DocNo"), true);
    EXPECT_EQ(manager->GetFieldValue(QStringLiteral("DocNo"), 0), shown);

    // Another prefix made the one in use shows its number, over a typed one.
    docs.Exec(QStringLiteral("INSERT INTO SEQUENCE (Sequenceid, TRANSTYPE, FIELDNAME, PREFIX, LASTNO, ACTIVESEQUENCE) "
                             "VALUES (2, 'SD', 'DocNo', 'X/', 3, 'F')"));
    manager->SetFieldValue(QStringLiteral("DocNo"), 0, QStringLiteral("MINE"));
    manager->EvalSetSequence(QStringLiteral("SD"), QString(), QStringLiteral("X/"));
    EXPECT_EQ(manager->GetFieldValue(QStringLiteral("DocNo"), 0), "MINE") << "without a field nothing changes";
    // The active mark moves from SD/ to X/ in the table, and the field shows number 3 of the new
    // prefix although MINE was typed.
    manager->EvalSetSequence(QStringLiteral("SD"), QStringLiteral("DocNo"), QStringLiteral("X/"));
    EXPECT_EQ(manager->GetFieldValue(QStringLiteral("DocNo"), 0),
              TStoreData::SequenceText(QStringLiteral("X/"), QStringLiteral("3")));
    EXPECT_EQ(docs.Rows(QStringLiteral("select PREFIX, ACTIVESEQUENCE from SEQUENCE order by Sequenceid")),
              (QStringList{"SD/|F", "X/|T"}));
    // The store is a local of this test, so the evaluator has to let go of it before it is
    // destroyed.
    manager->Evaluator().BindStore(nullptr);
}

// -- Binding ------------------------------------------------------------------------------------------------------

class FieldBinding : public FieldRuntime
{
protected:
    void SetUp() override
    {
        FieldRuntime::SetUp();
        docs.Build();
        // A second grid, a tab beside the lines, with one column.
        TDesignerFrame *codes = docs.AddGridFrame(QStringLiteral("Codes"), QStringLiteral("SDCODES"));
        // The new column is filled in some tests and left empty in others, so values can come from
        // a grid other than the one being bound.
        auto *code = new TDesignerField(QStringLiteral("Code"), &docs.doc);
        code->Parent = codes;
        code->DataType = QStringLiteral("Character");
        code->DataWidth = 10;
        code->SetLabelCaption(QStringLiteral("Code"));
        code->SavedHeight = 20;
        code->SavedWidth = 100;
        docs.objects.emplace_back(code);
        docs.objectList << code;
        // The pressed panel decides where AddFrame puts the new frame, so the two calls have to
        // stay in this order.
        docs.doc.Layout.PressPanel(docs.linesSplit, QPoint(1, 1));
        docs.doc.Layout.AddFrame(codes);
        docs.Save();
        // A plain table apart from the definition, for the queries under test. It gets six rows,
        // all with qty 0; some names contain a quote, a whole statement or a brace, so that they
        // come back unharmed only if they are bound as values.
        docs.Exec(QStringLiteral("CREATE TABLE item (name Text(50), qty Double)"));
        for (const QString &name : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("O'Brien"),
                                    QStringLiteral("x'); drop table item; --"), QStringLiteral("{")})
            docs.Exec(QStringLiteral("INSERT INTO item VALUES (:n, 0)"), {{QStringLiteral("n"), name}});
        Open();
    }

    void Items(const QStringList &names)
    {
        // List indexes start at 0 and grid lines at 1.
        for (int i = 0; i < names.size(); ++i)
            manager->SetFieldValue(QStringLiteral("Item"), i + 1, names.at(i));
    }

    // The rows of a field query bound for a field and row, as "a|b" texts.
    QStringList Bind(const QString &sql, const QString &field, int row)
    {
        // The same name gives the same query again, so a test can call Bind and then fetch this
        // query to bind it once more. It is closed before it gets a new SQL text.
        TQuery *q = manager->GetNamedQuery(QStringLiteral("BindTest"));
        q->Close();
        q->SetSQL(sql);
        TICManager::TCompanySQL record;
        // The template is kept for SQL whose text depends on the values, either a brace part or a
        // list such as in (:Item). A plain parameter leaves the text as it is and needs none.
        if (sql.contains(u'{') || sql.contains(QStringLiteral("(:")))
            record.Template = sql;
        TICManager::SetCompanySql(q, record);
        // The parameters get their types before their values, because the type decides how the
        // text of a field is turned into a value.
        manager->TypeQueryParams(q);
        // Binding also opens the query, which is why Rows can walk it without opening it.
        manager->BindQueryParams(q, field, row);
        return Rows(q);
    }

    static QStringList Rows(TQuery *q)
    {
        QStringList rows;
        // Queries on item name their column name and the one on PARTY names it Name, so both
        // spellings are tried.
        for (q->First(); !q->Eof(); q->Next())
            rows << q->FieldByName(q->HasField(QStringLiteral("name")) ? QStringLiteral("name") : QStringLiteral("Name")).AsString();
        return rows;
    }

    template <class F>
    static QString Error(F &&f)
    {
        // When nothing is thrown the caller gets a text that no expected message equals, so a
        // missing error fails the comparison.
        try {
            f();
        } catch (const Exception &e) {
            return e.Message();
        }
        return QStringLiteral("(no error)");
    }
};

TEST_F(FieldBinding, ParametersTakeTheRowsOfTheirOwnersAndValuesNeverBecomeSql)
{
    Items({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    manager->SetFieldValue(QStringLiteral("Code"), 1, QStringLiteral("A"));
    manager->SetFieldValue(QStringLiteral("Code"), 3, QStringLiteral("C"));
    Find<TKorvexEdit>(QStringLiteral("DocNo"))->SetDisplayText(QStringLiteral("C"));
    auto *party = Find<TFromListEdit>(QStringLiteral("Party"));
    party->SetText(QStringLiteral("O'Brien & Co"));
    // The id__ form of a parameter binds this id and not the text of the field.
    party->SetSelectedId(502);
    struct Case
    {
        const char *what;
        QString sql;
        const char *field;
        int row;
        QStringList rows;
    };
    const QString injection = QStringLiteral("x'); drop table item; --");
    // Which value is bound depends on the field the query is opened for. For Item at row 2, :Item
    // is the single value B. For DocNo, outside the grid, :Item stands for the whole column as one
    // text, which equals no name in the table, so no row comes back.
    const Case cases[] = {
        {"a column of the same grid binds that row", "select name from item where name = :Item", "Item", 2, {"B"}},
        {"a field outside the grid binds its value", "select name from item where name = :DocNo", "Item", 1, {"C"}},
        {"a column bound for another field binds every filled value", "select name from item where name = :Item",
         "DocNo", 0, {}},
        {"id__ binds the chosen id", "select Name from PARTY where PARTYID = :id__Party", "Party", 0, {"O'Brien & Co"}},
        {"a list over the filled rows", "select name from item where name in (:Item) order by name", "Item", 1,
         {"A", "B", "C"}},
        {"a brace in a value position", "select name from item where name = {Item}", "Item", 3, {"C"}},
        {"a column of another grid binds all its filled values",
         "select name from item where name in (:Code) order by name", "Item", 2, {"A", "C"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Bind(c.sql, QString::fromLatin1(c.field), c.row), c.rows);
    }

    // Removes the values of the first table, the second grid included, so that the next one sees
    // just the three difficult names.
    manager->ClearEntry(false);
    Items({QStringLiteral("O'Brien"), injection, QStringLiteral("{")});
    // Each row looks up a difficult name through a brace or a list and expects that very name
    // back. This works if the text reaches the database as a value; put into the SQL as it stands,
    // the quote in O'Brien would end the literal early.
    const Case unsafe[] = {
        {"a quote in a brace part", "select name from item where name = {Item}", "Item", 1, {"O'Brien"}},
        {"a statement in a brace part", "select name from item where name = {Item}", "Item", 2, {injection}},
        {"a brace in a brace part", "select name from item where name = {Item}", "Item", 3, {"{"}},
        {"inside a quoted literal", "select name from item where name like '{Item}%'", "Item", 1, {"O'Brien"}},
        {"in a list part", "select name from item where name in (:Item) order by name", "Item", 1,
         {"O'Brien", injection, "{"}},
    };
    for (const Case &c : unsafe) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Bind(c.sql, QString::fromLatin1(c.field), c.row), c.rows);
    }
    EXPECT_EQ(docs.Rows(QStringLiteral("select count(*) from item")), QStringList{"6"}) << "no other statement ran";

    manager->ClearEntry(false);
    // The list then holds one empty text, and since no name in item is empty, nothing is found.
    EXPECT_EQ(Bind(QStringLiteral("select name from item where name in (:Item)"), QStringLiteral("Item"), 1),
              QStringList{}) << "no filled rows: the list of one empty text";
}

TEST_F(FieldBinding, AnUnchangedValueKeepsTheQueryOpenButAFloatZeroReopensIt)
{
    QStringList *lines = RecordTrace();
    manager->SetFieldValue(QStringLiteral("Qty"), 1, QStringLiteral("0"));
    Bind(QStringLiteral("select name from item where qty = :Qty and name = :DocNo"), QStringLiteral("Qty"), 1);
    TQuery *q = manager->GetNamedQuery(QStringLiteral("BindTest"));
    // Cleared so that the checks below see the second binding alone, made with the same values as
    // the first.
    lines->clear();
    manager->BindQueryParams(q, QStringLiteral("Qty"), 1);
    EXPECT_TRUE(lines->contains(QStringLiteral("#endcache#"))) << "a float 0 is bound at every binding";
    EXPECT_TRUE(lines->contains(QStringLiteral("# 2#ParamType = Float, ParamValue = 0")));
    EXPECT_EQ(Rows(q), QStringList{}) << "DocNo is empty";

    Bind(QStringLiteral("select name from item where name = :DocNo"), QStringLiteral("DocNo"), 1);
    // The query is open for the empty DocNo. The new value differs from the bound one, so the next
    // binding opens it again and finds A.
    Find<TKorvexEdit>(QStringLiteral("DocNo"))->SetDisplayText(QStringLiteral("A"));
    manager->BindQueryParams(q, QStringLiteral("DocNo"), 1);
    EXPECT_EQ(Rows(q), QStringList{"A"});
    lines->clear();
    manager->BindQueryParams(q, QStringLiteral("DocNo"), 1);
    // The two marks tell the cases apart: with an unchanged value #clearcache# is traced but
    // #endcache# is not, and the query stays open as it was.
    EXPECT_TRUE(lines->contains(QStringLiteral("#clearcache#")));
    EXPECT_FALSE(lines->contains(QStringLiteral("#endcache#")));
    EXPECT_TRUE(q->Active());
}

TEST_F(FieldBinding, DatesAndNumbersBindByTheFieldsTypeAndUnreadableOnesAsTheirEmptyValues)
{
    struct Case
    {
        const char *field;
        const char *value;
        const char *traced;
        int rows;            // rows of item with qty = the number, or all for a date
    };
    // All six items have qty 0. 1,234.50 is bound as 1234.5 and finds none, while the unreadable
    // "abc" is bound as 0 and finds all six. The date query is true for any date, so there the
    // traced value is what tells a readable text from an unreadable one.
    const Case cases[] = {
        {"DocDate", "15/03/2026", "DateTime, ParamValue = 15/03/2026 00:00:00", 6},
        {"DocDate", "not a date", "DateTime, ParamValue = 01/01/1900 00:00:00", 6},
        {"Amount", "1,234.50", "Float, ParamValue = 1234.5", 0},
        {"Amount", "abc", "Float, ParamValue = 0", 6},
    };
    for (const Case &c : cases) {
        const QString field = QString::fromLatin1(c.field);
        SCOPED_TRACE(c.field + std::string(" ") + c.value);
        Find<TKorvexEdit>(field)->SetDisplayText(QString::fromLatin1(c.value));
        QStringList *lines = RecordTrace();
        // RecordTrace gives the same list each time, still holding the lines of the rows before.
        lines->clear();
        const QString sql = field == u"Amount" ? QStringLiteral("select name from item where qty = :Amount")
                                               : QStringLiteral("select name from item where :DocDate is not null");
        EXPECT_EQ(Bind(sql, field, 0).size(), c.rows);
        EXPECT_TRUE(lines->contains(QStringLiteral("# 2#ParamType = ") + QString::fromLatin1(c.traced)))
            << lines->join(u'\n').toStdString();
    }
}

TEST_F(FieldBinding, AFieldQueryThatCannotOpenIsReportedAndGivesNone)
{
    // The statement names a table that does not exist, so it is stored without trouble and fails
    // when the field's query is opened.
    docs.Exec(QStringLiteral("INSERT INTO INPUTSQL (InputSqlId, TransId, FieldName, SqlText, RefreshOnSave, AutoSelect) "
                             "VALUES (2, 'SD', 'Note', 'select nosuch from nowhere', 'f', 'f')"));
    TQuery *inputSql = manager->GetNamedQuery(QStringLiteral("InputSql"));
    // The InputSql query may already be open with the rows read before the insert, so it is opened
    // afresh to see the new one.
    inputSql->Close();
    inputSql->Open();
    // The failure goes to the user as a message and to the caller as null; it is not thrown. A
    // null alone does not mean an error, since a field without SQL gives null as well.
    EXPECT_EQ(manager->OpenFieldQuery(QStringLiteral("Note")), nullptr);
    EXPECT_EQ(dialogs.texts(), QStringList{"Unable to open SQL for Note select nosuch from nowhere"});
    EXPECT_NE(manager->OpenFieldQuery(QStringLiteral("Party")), nullptr);
    EXPECT_EQ(manager->OpenFieldQuery(QStringLiteral("DocNo")), nullptr) << "a field without SQL has no query";
}

TEST_F(FieldBinding, ErrorsOfBindingAndOfTheScriptQueries)
{
    const QString bad = QStringLiteral("select nosuch from item where name = :DocNo");
    // When the database refuses the statement, the message names the field and repeats the whole
    // SQL.
    EXPECT_EQ(Error([&] { Bind(bad, QStringLiteral("cust"), 1); }), QStringLiteral("cust: Error in SQL ") + bad);
    // The closing brace is missing, so the text is refused as it stands, with a message that names
    // no field.
    EXPECT_EQ(Error([&] { Bind(QStringLiteral("select name from item where name = {Item"), QStringLiteral("Item"), 1); }),
              "Invalid SQL");
    // No query was fired under this name, so there is nothing to read. Finding a record fails with
    // the same text as reading a value.
    EXPECT_EQ(Error([&] { manager->EvalSqlGet(QStringLiteral("never"), QStringLiteral("name")); }),
              "Unable to Evaluate an expression : SQLGet");
    EXPECT_EQ(Error([&] { manager->EvalFindRecord(QStringLiteral("never"), QStringLiteral("name"), QStringLiteral("A")); }),
              "Unable to Evaluate an expression : SQLGet");
    // The query has the column name and no other, so asking it for qty fails, and that message
    // ends with the column, joined on without a space.
    manager->EvalFireSql(QStringLiteral("items"), QStringLiteral("select name from item order by name"));
    EXPECT_EQ(Error([&] { manager->EvalFindRecord(QStringLiteral("items"), QStringLiteral("qty"), QStringLiteral("A")); }),
              "Unable to Evaluate an expression : SQLGetqty");
}

TEST_F(FieldBinding, ScriptQueriesOpenSelectsExecuteStatementsAndKeepTheirSql)
{
    // The blanks in front and the capitals of SELECT do not keep it from being opened as a query.
    // A is filtered out, so the first row in order is B.
    manager->EvalFireSql(QStringLiteral("items"), QStringLiteral("  SELECT name from item where name <> 'A' order by name"));
    EXPECT_EQ(manager->EvalSqlGet(QStringLiteral("items"), QStringLiteral("name")), "B");
    // The value is found in any case, "c" for C. A gives F because the query left it out, although
    // the table has it.
    EXPECT_EQ(manager->EvalFindRecord(QStringLiteral("items"), QStringLiteral("name"), QStringLiteral("c")), "T");
    EXPECT_EQ(manager->EvalFindRecord(QStringLiteral("items"), QStringLiteral("name"), QStringLiteral("A")), "F");
    Find<TKorvexEdit>(QStringLiteral("DocNo"))->SetDisplayText(QStringLiteral("B"));
    // A statement other than a select is executed at once, and :DocNo in it takes the value on the
    // screen, so the row of B is the one changed.
    manager->EvalFireSql(QStringLiteral("upd"), QStringLiteral("update item set qty = 7 where name = :DocNo"));
    EXPECT_EQ(docs.Rows(QStringLiteral("select name from item where qty = 7")), QStringList{"B"});

    const QString sql = QStringLiteral("select name from item where qty = 7");
    EXPECT_EQ(manager->EvalGetSqlValue(sql, QStringLiteral("name")), "B");
    // Texts that differ in case alone count as the same SQL, so the query is not given the new
    // spelling, and the check below still finds the first one.
    EXPECT_EQ(manager->EvalGetSqlValue(sql.toUpper(), QStringLiteral("name")), "B");
    EXPECT_EQ(manager->GetNamedQuery(QStringLiteral("ParserWork"))->SQL(), sql) << "the same SQL in other case is kept";
    EXPECT_FALSE(TICManager::HasCompanySql(manager->GetNamedQuery(QStringLiteral("ParserWork"))));
}

TEST_F(FieldBinding, ResetRefreshOnSaveClosesOnlyThoseQueries)
{
    TQuery *refreshed = manager->GetNamedQuery(QStringLiteral("Refreshed"));
    TQuery *kept = manager->GetNamedQuery(QStringLiteral("Kept"));
    TICManager::TCompanySQL record;
    record.RefreshOnSave = true;
    TICManager::SetCompanySql(refreshed, record);
    // A record as it is created does not ask for a refresh on save, so the second query has a
    // record too and differs in this one mark.
    TICManager::SetCompanySql(kept, TICManager::TCompanySQL());
    for (TQuery *q : {refreshed, kept}) {
        q->SetSQL(QStringLiteral("select name from item"));
        // Both are open before the call, so the one closed afterwards was closed by it.
        q->Open();
    }
    manager->ResetRefreshOnSaveQueries();
    EXPECT_FALSE(refreshed->Active());
    EXPECT_TRUE(kept->Active());
}

TEST_F(FieldBinding, AFromListFieldReadsItsValuesAndTheLookupFieldItsInputSql)
{
    // The query of a field is found under the document type, two underscores and the field name.
    TQuery *values = manager->GetNamedQuery(QStringLiteral("SD__Unit"));
    ASSERT_TRUE(values->Active());
    QStringList listed;
    for (values->First(); !values->Eof(); values->Next())
        listed << values->FieldByName(QStringLiteral("FromListValue")).AsString();
    // Sorted here so that the check does not depend on the order in which the values are read.
    listed.sort();
    EXPECT_EQ(listed, (QStringList{"Box", "Nos"}));
    TQuery *party = manager->GetNamedQuery(QStringLiteral("SD__PARTY"));
    EXPECT_TRUE(party->Active()) << "an SQL without parameters opens at once";
    // The query of a lookup field carries the record made from its stored SQL, which the work
    // query of the script functions does not.
    EXPECT_TRUE(TICManager::HasCompanySql(party));
}

} // namespace
