// Entry templates and drafts of the "Sales Docket" window, driven through its template tool bar, the template
// list and the draft actions, with the TEMPLATEDEF and FNMK_TEMPTABLE rows read back from the company file.
#include "entry/tests/DocumentWindowFixture.h"
#include "entry/tests/RenderCheck.h"

#include "entry/KorvexMemo.h"
#include "entry/uExpr.h"
#include "foundation/uGeneralFunctions.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QListWidget>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>

namespace {

// Drives one document window through its own tool bar, lists and dialogs, then compares the screen
// with the rows the company file holds. Each test starts with the window and manager that the
// set-up leaves in two shared members, fills a small known document, and saves, loads or deletes
// it under a name. Dialog answers are queued before the action that raises the dialog, so their
// order has to follow the order of the prompts. Templates are tested first; a derived fixture
// further down reuses the same window and helpers for drafts.
class EntryTemplate : public DocumentWindowFixture
{
protected:
    // The base set-up has to run before Open, and a fatal assertion here makes the test framework
    // skip the test body, so no test runs with a null window.
    void SetUp() override
    {
        DocumentWindowFixture::SetUp();
        w = Open();
        ASSERT_NE(w, nullptr);
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
        m = w->Manager();
    }

    // Finds the button by object name and requires it to be on screen, so a button hidden in the
    // current mode fails the test. The assertions leave only this helper: the calling test carries
    // on after a failed click.
    void Click(const char *button)
    {
        auto *b = w->findChild<QToolButton *>(QString::fromLatin1(button));
        ASSERT_NE(b, nullptr) << button;
        ASSERT_TRUE(b->isVisible()) << button;
        QTest::mouseClick(b, Qt::LeftButton);
    }

    // The header, a remark and two grid lines.
    void Fill()
    {
        // Header fields are set at row 0, while grid lines count from 1. The remark carries both
        // kinds of quote so that each save also exercises quoting on the way to the database.
        m->SetFieldValue("DocNo", 0, "T-1");
        m->SetFieldValue("Remarks", 0, "it's \"boxed\"");
        m->SetFieldValue("Item", 1, "Bolt");
        m->SetFieldValue("Qty", 1, "3");
        m->SetFieldValue("Item", 2, "Nut");
        m->SetFieldValue("Qty", 2, "4");
    }

    // The field list is spliced into the SELECT, so callers can ask for other columns, such as the
    // ids. The filter keeps just the four fields Fill sets: two header rows plus two fields on two
    // lines, six rows in all. The fixed order lets two results be compared directly.
    QStringList TemplateRows(const QString &fields = "FieldName, RowNo, FieldValue")
    {
        return docs.Rows("SELECT " + fields + " FROM TEMPLATEDEF WHERE FieldName IN ('Item', 'Qty', 'DocNo', 'Remarks') "
                         "ORDER BY FieldName, RowNo");
    }

    QTableView *List() { return w->findChild<QTableView *>("dbgEntryTemplate"); }
    // Reads the text of the list's current row, so the list has to be shown before this is called.
    QString ListCurrent()
    {
        return List()->model()->data(List()->currentIndex()).toString();
    }

    TFRMGenInputForm *w = nullptr;
    // Taken from the window, so a test that closes and reopens the window must fetch it again
    // along with w.
    TICManager *m = nullptr;
};

} // namespace

TEST_F(EntryTemplate, DefinedFromTwoGridRowsItFillsNewDocumentsAndComesBackAfterASave)
{
    w->DefineEntryTemplate();
    EXPECT_TRUE(w->TemplateMode);
    EXPECT_TRUE(Title(w).endsWith(" - Define entry template")) << Title(w).toStdString();
    for (const char *b : {"D_TGEM", "D_TSetExp", "D_TDelete", "D_TLoad", "D_TSave", "D_TNew"})
        EXPECT_TRUE(w->findChild<QToolButton *>(b) && w->findChild<QToolButton *>(b)->isVisible()) << b;
    // The ordinary document buttons give way to the template buttons while defining, and must
    // return when the mode ends.
    for (QWidget *b : w->ToolButtons)
        EXPECT_FALSE(b->isVisible()) << b->objectName().toStdString();
    Fill();
    // Queued before the save, which asks for the name. The apostrophes and mixed case test quoting
    // here and name matching later.
    m_dialogs.answerInput("Monthly 'Bolts'");
    // The result is false although the template is written, because no document was stored; the
    // empty Stored() confirms that.
    EXPECT_FALSE(w->SaveCurrentDocument()) << "the document's own save writes the template";
    EXPECT_TRUE(Stored().isEmpty());
    // Header values set at row 0 are stored with RowNo 1, while grid values keep their own line
    // number.
    EXPECT_EQ(TemplateRows(), (QStringList{"DocNo|1|T-1", "Item|1|Bolt", "Item|2|Nut", "Qty|1|3", "Qty|2|4",
                                           "Remarks|1|it's \"boxed\""}));
    EXPECT_EQ(docs.Rows("SELECT DISTINCT Name, TransId FROM TEMPLATEDEF"), QStringList{"Monthly 'Bolts'|SD"});
    EXPECT_EQ(Shown(w), "") << "a new name clears the screen";
    EXPECT_TRUE(Items(w).isEmpty());

    m_dialogs.answer(mrOk);
    Click("D_TGEM");
    EXPECT_FALSE(w->TemplateMode);
    EXPECT_EQ(m_dialogs.shown().last().text, "Close template definition? ");
    EXPECT_FALSE(w->findChild<QToolButton *>("D_TSave")->isVisible());
    for (QWidget *b : w->ToolButtons)
        EXPECT_TRUE(b->isVisible()) << b->objectName().toStdString();

    w->ShowTemplateList();
    ASSERT_NE(List(), nullptr);
    EXPECT_TRUE(w->findChild<QWidget *>("pnlEntryTemplate")->isVisible());
    // The list shows names in upper case, and choosing one in ordinary entry sets TemplateName in
    // lower case, while the table keeps the name as typed. Finding the rows therefore depends on a
    // comparison that ignores case.
    EXPECT_EQ(ListCurrent(), "MONTHLY 'BOLTS'");
    QTest::keyClick(List(), Qt::Key_Return);
    EXPECT_FALSE(w->findChild<QWidget *>("pnlEntryTemplate")->isVisible());
    EXPECT_EQ(w->TemplateName, "monthly 'bolts'");
    EXPECT_EQ(Title(w), w->Caption + " Using Template monthly 'bolts'");
    EXPECT_EQ(Shown(w), "T-1");
    EXPECT_EQ(m->GetFieldValue("Remarks", 0), "it's \"boxed\"");
    EXPECT_EQ(Items(w), (QStringList{"Bolt", "Nut"}));
    EXPECT_EQ(m->GetFieldValue("Qty", 2).toDouble(), 4);

    // Changing the number separates the stored document from the template: SAVED-1 must be in the
    // table, and T-1 must return to the screen afterwards.
    m->SetFieldValue("DocNo", 0, "SAVED-1");
    ASSERT_TRUE(w->SaveCurrentDocument()) << m_dialogs.texts().join(u'|').toStdString();
    EXPECT_EQ(Stored(), QStringList{"SAVED-1"});
    EXPECT_TRUE(w->IsNew);
    EXPECT_EQ(Shown(w), "T-1") << "the next new document is filled from the template again";
    EXPECT_EQ(Items(w), (QStringList{"Bolt", "Nut"}));
    EXPECT_EQ(Title(w), w->Caption + " Using Template monthly 'bolts'");
}

TEST_F(EntryTemplate, SavingAgainUpdatesInPlaceAndAnExistingNameAsksFirst)
{
    w->DefineEntryTemplate();
    Fill();
    m_dialogs.answerInput("Weekly");
    Click("D_TSave");
    // These ids are the baseline for the later saves. If a save deleted and reinserted rows under
    // new ids, the values could still match but this list would not.
    const QStringList ids = TemplateRows("TemplateDefId");
    ASSERT_EQ(ids.size(), 6);

    // Chosen while defining: the title names it; a save updates the same rows and keeps the screen.
    Click("D_TLoad");
    QTest::keyClick(List(), Qt::Key_Return);
    EXPECT_EQ(Title(w), w->Caption + " Define Entry template :WEEKLY") << "the name as listed";
    // No name is queued for this save, because the template chosen from the list already supplies
    // it.
    m->SetFieldValue("Qty", 1, "9");
    Click("D_TSave");
    EXPECT_EQ(TemplateRows("TemplateDefId"), ids);
    EXPECT_EQ(docs.Rows("SELECT FieldValue FROM TEMPLATEDEF WHERE FieldName = 'Qty' AND RowNo = 1"), QStringList{"9"});
    EXPECT_EQ(m->GetFieldValue("Qty", 1).toDouble(), 9) << "the screen keeps its values";

    // The same name typed again, in another case, asks before overwriting.
    Click("D_TNew");
    EXPECT_TRUE(w->TemplateName.isEmpty());
    Fill();
    // The stored quantity is 9 at this point, so writing 1 shows whether the refused overwrite
    // left the row alone and whether the accepted one reached it.
    m->SetFieldValue("Qty", 1, "1");
    m_dialogs.answerInput("WEEKLY");
    m_dialogs.answer(mrCancel);
    Click("D_TSave");
    EXPECT_EQ(m_dialogs.shown().last().text, "Template already exists. Overwrite?");
    EXPECT_EQ(docs.Rows("SELECT FieldValue FROM TEMPLATEDEF WHERE FieldName = 'Qty' AND RowNo = 1"), QStringList{"9"});
    // The screen is not filled again after Cancel. The second attempt can store 1 only if the
    // refusal kept the entered values.
    m_dialogs.answerInput("WEEKLY");
    m_dialogs.answer(mrOk);
    Click("D_TSave");
    EXPECT_EQ(TemplateRows("TemplateDefId"), ids);
    EXPECT_EQ(docs.Rows("SELECT FieldValue FROM TEMPLATEDEF WHERE FieldName = 'Qty' AND RowNo = 1"), QStringList{"1"});

    // A name of 31 characters is asked for again.
    Fill();
    // Earlier prompts are dropped because the whole list of texts is compared below.
    m_dialogs.clear();
    // Tests both sides of the limit: 31 characters bring the message and a second prompt, and 30
    // are accepted. The refused name must leave no row behind.
    m_dialogs.answerInput(QString(31, u'x'));
    m_dialogs.answerInput(QString(30, u'y'));
    Click("D_TSave");
    EXPECT_EQ(m_dialogs.texts(), (QStringList{"Template Name ", "Template name should not exceed 30 characters",
                                              "Template Name "}));
    EXPECT_EQ(docs.Rows("SELECT DISTINCT Name FROM TEMPLATEDEF ORDER BY Name"), (QStringList{"Weekly", QString(30, u'y')}));
}

TEST_F(EntryTemplate, DeletingAndLeavingDefinitionAskFirst)
{
    w->DefineEntryTemplate();
    Fill();
    m_dialogs.answerInput("Gone");
    Click("D_TSave");
    // Saving under a new name clears the screen, so the template is chosen from the list again
    // before it can be deleted.
    Click("D_TLoad");
    QTest::keyClick(List(), Qt::Key_Return);
    // Cancel comes first, while the six rows still exist, so that the same click with OK can then
    // be seen to remove them.
    m_dialogs.answer(mrCancel);
    Click("D_TDelete");
    EXPECT_EQ(m_dialogs.shown().last().text, "Template once deleted cannot be recovered. Proceed?");
    EXPECT_EQ(TemplateRows().size(), 6);
    m_dialogs.answer(mrOk);
    Click("D_TDelete");
    EXPECT_TRUE(TemplateRows().isEmpty());
    EXPECT_TRUE(w->TemplateName.isEmpty());

    m_dialogs.answer(mrCancel);
    Click("D_TGEM");
    EXPECT_TRUE(w->TemplateMode) << "Cancel stays in template definition";
    m_dialogs.answer(mrOk);
    Click("D_TGEM");
    EXPECT_FALSE(w->TemplateMode);
    w->ShowTemplateList();
    EXPECT_FALSE(w->findChild<QWidget *>("pnlEntryTemplate")->isVisible()) << "no template left to list";
}

TEST_F(EntryTemplate, TheListJumpsToTheNextNameWithTheTypedLetter)
{
    int id = 1;
    // The name is bound to both Name and FieldValue, so the document number on screen later tells
    // which template was applied. Mixed case checks that sorting and letter search ignore case.
    for (const char *name : {"alpha", "Beta", "bravo", "Charlie"})
        docs.Exec("INSERT INTO TEMPLATEDEF (TemplateDefId, Name, TransId, FieldName, RowNo, FieldValue, Exprn) "
                  "VALUES (:id, :n, 'SD', 'DocNo', 1, :n, 0)", {{"id", id++}, {"n", name}});
    // Same field but another TransId; it would be a fifth row if the list did not filter by type.
    docs.Exec("INSERT INTO TEMPLATEDEF (TemplateDefId, Name, TransId, FieldName, RowNo, FieldValue, Exprn) "
              "VALUES (9, 'Other type', 'XX', 'DocNo', 1, 'x', 0)");
    w->ShowTemplateList();
    ASSERT_NE(List(), nullptr);
    EXPECT_EQ(List()->model()->rowCount(), 4) << "another type's template is not listed";
    struct Step
    {
        Qt::Key key;
        const char *current;
    };
    // The search starts below the current row and does not wrap. B moves to BETA and then BRAVO; a
    // third B finds no further match and stays, and A stays too because ALPHA lies above. C then
    // moves down to CHARLIE.
    for (const Step &s : {Step{Qt::Key_B, "BETA"}, Step{Qt::Key_B, "BRAVO"}, Step{Qt::Key_B, "BRAVO"},
                          Step{Qt::Key_A, "BRAVO"}, Step{Qt::Key_C, "CHARLIE"}})
    {
        QTest::keyClick(List(), s.key);
        EXPECT_EQ(ListCurrent(), s.current);
    }
    SaveAndCheck(w, "entry-template-list.png");
    // Escape closes the list without choosing, so the template name stays empty although CHARLIE
    // was current.
    QTest::keyClick(List(), Qt::Key_Escape);
    EXPECT_FALSE(w->findChild<QWidget *>("pnlEntryTemplate")->isVisible());
    EXPECT_TRUE(w->TemplateName.isEmpty());
    w->ShowTemplateList();
    // Row 2 counts from zero in the sorted list: alpha, Beta, bravo. The rectangle is in viewport
    // coordinates, which is why the clicks go to the viewport and not to the view.
    const QPoint bravo = List()->visualRect(List()->model()->index(2, 0)).center();
    QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, bravo);
    QTest::mouseDClick(List()->viewport(), Qt::LeftButton, {}, bravo);
    EXPECT_EQ(w->TemplateName, "bravo");
    EXPECT_EQ(Shown(w), "bravo");
}

TEST_F(EntryTemplate, TemplateRowsOfNumberedEmptyAndDatedFields)
{
    docs.Exec("UPDATE [PARAMETERS] SET MODEOFENTRY = 'AUTOGENERATE' WHERE TRANSID = 'SD' AND NAME = 'DocNo'");
    docs.Exec("INSERT INTO SEQUENCE (Sequenceid, TRANSTYPE, FIELDNAME, PREFIX, LASTNO, ACTIVESEQUENCE) "
              "VALUES (1, 'SD', 'DocNo', 'SD/', 7, 'T')");
    // This second sequence is inactive, so its number can appear only if the template value
    // selects its prefix.
    docs.Exec("INSERT INTO SEQUENCE (Sequenceid, TRANSTYPE, FIELDNAME, PREFIX, LASTNO, ACTIVESEQUENCE) "
              "VALUES (2, 'SD', 'DocNo', 'ABCD', 40, 'F')");
    // The window from the set-up was opened before DocNo became a numbered field, so it is
    // reopened to work with the new definition.
    w->close();
    w = Open();
    ASSERT_NE(w, nullptr);
    m = w->Manager();
    struct Case
    {
        const char *why, *docNo, *amount, *date;
        QString shown;
    };
    // ABCDE matches neither prefix, so the active sequence shows its number, 7 after SD/. ABCD
    // equals the inactive prefix, so 40 is shown with it. The two dates are different spellings of
    // a blank date, and both must count as empty.
    const Case cases[] = {
        {"five characters only show the next number", "ABCDE", "", "  /  /    ", TStoreData::SequenceText("SD/", "7")},
        {"four characters make that prefix active", "ABCD", "", " /  / ", TStoreData::SequenceText("ABCD", "40")},
    };
    for (const Case &c : cases) {
        docs.Exec("DELETE FROM TEMPLATEDEF");
        int id = 1;
        for (auto [field, value] : {std::pair{"DocNo", c.docNo}, {"Amount", c.amount}, {"DocDate", c.date}})
            docs.Exec("INSERT INTO TEMPLATEDEF (TemplateDefId, Name, TransId, FieldName, RowNo, FieldValue, Exprn) "
                      "VALUES (:id, 'seq', 'SD', :f, 1, :v, 0)", {{"id", id++}, {"f", field}, {"v", value}});
        // Values are put in beforehand so that leftovers would show: after applying, neither 12
        // nor the old date may remain, although the template holds only blanks for them.
        m->SetFieldValue("Amount", 0, "12");
        m->SetFieldValue("DocDate", 0, "05/05/2020");
        w->ApplyChosenTemplate("SEQ");
        EXPECT_EQ(Shown(w), c.shown) << c.why;
        // The query adds its own slash after the prefix, so SD/ with 7 reads SD//7. Unchanged
        // numbers show that filling the screen does not use one up.
        EXPECT_EQ(docs.Rows("SELECT PREFIX || '/' || CAST(LASTNO AS INTEGER) FROM SEQUENCE ORDER BY Sequenceid"),
                  (QStringList{"SD//7", "ABCD/40"})) << c.why << ": shown, not taken";
        EXPECT_TRUE(m->GetFieldValue("Amount", 0).toDouble() == 0) << c.why << ": an empty number sets nothing";
        EXPECT_NE(m->GetFieldValue("DocDate", 0), "05/05/2020") << c.why;
        EXPECT_EQ(IsEmptyValue(m->GetFieldValue("DocDate", 0), "d"), "T") << c.why << ": a blank date sets nothing";
    }
}

TEST_F(EntryTemplate, AnExpressionSetOnAGridCellIsStoredWithTheTemplateAndAttachedWhenApplied)
{
    w->DefineEntryTemplate();
    Fill();
    TKorvexGrid *g = Lines(w);
    g->SelectCell(g->FindColumn("Qty"), 2);
    g->setFocus();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    // Registered before the click, because a modal dialog holds up the click until it is closed;
    // this handler does the typing and presses OK.
    WhenModal([](QDialog *d) {
        auto *e = d->findChild<QLineEdit *>("ExprEdit");
        ASSERT_NE(e, nullptr);
        e->setText("Qty*2");
        SaveAndCheck(d, "entry-expression-editor.png");
        QTest::mouseClick(d->findChild<QPushButton *>("H_bbOK"), Qt::LeftButton);
    });
    Click("D_TSetExp");
    const QStringList ids = docs.Rows("SELECT Exprid FROM REPEXPR WHERE Expression = 'Qty*2'");
    ASSERT_EQ(ids.size(), 1);
    // One id links three places: the expression's own row, the grid cell and, after the save, the
    // Exprn column of the template row.
    EXPECT_EQ(g->GetCellTemplateId(g->FindColumn("Qty"), 2), ids.first().toLongLong());
    m_dialogs.answerInput("Doubled");
    Click("D_TSave");
    // Ordered by line, this gives 0 for the first quantity, which has no expression, and the id
    // for the second.
    EXPECT_EQ(docs.Rows("SELECT Exprn FROM TEMPLATEDEF WHERE FieldName = 'Qty' ORDER BY RowNo"), (QStringList{"0", ids.first()}));
    m_dialogs.answer(mrOk);
    Click("D_TGEM");
    // The save cleared the screen and definition mode has ended, so the id found on the cell below
    // must come from the stored template.
    w->ApplyChosenTemplate("DOUBLED");
    EXPECT_EQ(g->GetCellTemplateId(g->FindColumn("Qty"), 2), ids.first().toLongLong());
    EXPECT_EQ(m->GetFieldValue("Qty", 1).toDouble(), 3);

    // Cleared in the editor: the row goes and the cell no longer refers to it.
    w->DefineEntryTemplate();
    w->ApplyChosenTemplate("DOUBLED");
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    g->SelectCell(g->FindColumn("Qty"), 2);
    g->setFocus();
    WhenModal([](QDialog *d) {
        auto *e = d->findChild<QLineEdit *>("ExprEdit");
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->text(), "Qty*2");
        // Clear takes effect together with OK, so both are pressed before the row and the cell's
        // id are checked.
        QTest::mouseClick(d->findChild<QPushButton *>("H_bbClear"), Qt::LeftButton);
        QTest::mouseClick(d->findChild<QPushButton *>("H_bbOK"), Qt::LeftButton);
    });
    Click("D_TSetExp");
    EXPECT_TRUE(docs.Rows("SELECT Exprid FROM REPEXPR WHERE Expression = 'Qty*2'").isEmpty());
    EXPECT_EQ(g->GetCellTemplateId(g->FindColumn("Qty"), 2), 0);
}

// -- Drafts -------------------------------------------------------------------------------------------------------

namespace {

// Keeps the window, the fill and the click helpers of the template fixture, and changes the form
// design so that a field called tempfilename exists. The template tests do not see that change.
class EntryDraft : public EntryTemplate
{
protected:
    // The notes field names the draft.
    void Design() override { docs.note->Name = QStringLiteral("tempfilename"); }

    // The draft takes its name from the field on the form, so the field has to be set before
    // SaveDraft; no name prompt is answered here.
    void SaveAs(const QString &name)
    {
        m->SetFieldValue("tempfilename", 0, name);
        w->SaveDraft();
    }

    QStringList Drafts() { return docs.Rows("SELECT TEMPFILENAME FROM FNMK_TEMPTABLE ORDER BY TEMPFILENAME"); }
};

} // namespace

TEST_F(EntryDraft, NamesDifferingInCaseShareOneRowAndASaveStartsANewDocument)
{
    Fill();
    SaveAs("Draft One");
    EXPECT_EQ(Drafts(), QStringList{"Draft One"});
    EXPECT_EQ(Shown(w), "") << "a new document after the save";
    EXPECT_TRUE(Items(w).isEmpty());
    m->SetFieldValue("DocNo", 0, "T-2");
    // A name differing only in case replaces the row, and the stored name takes the latest
    // spelling. The load below uses a third spelling to show that lookup ignores case as well.
    SaveAs("draft one");
    EXPECT_EQ(Drafts(), QStringList{"draft one"});
    w->LoadChosenDraft("DRAFT ONE");
    EXPECT_TRUE(m_dialogs.texts().isEmpty()) << m_dialogs.texts().join(u'|').toStdString();
    EXPECT_EQ(Shown(w), "T-2") << "the second save replaced the first";
}

TEST_F(EntryDraft, ADraftRestoresEveryValueAtItsRow)
{
    Fill();
    // The tilde separates the parts of a draft line and line breaks separate the lines, so a value
    // holding both would be torn apart if it were stored as it stands.
    const QString remarks = "first~line\nsecond \"quoted\" it's~";
    m->SetFieldValue("Remarks", 0, remarks);
    m->SetFieldValue("Item", 4, "Washer~x");
    // Must be set before the save that reads it. The blanks and the capital show that the value is
    // accepted in a looser form than a plain f.
    m->Evaluator().RegisterVariable("RefreshAfterSave", u'c', " F ");
    SaveAs("keep");
    EXPECT_EQ(Shown(w), "T-1") << "RefreshAfterSave f keeps the screen";
    // The save kept the screen, so it is emptied here; otherwise the checks below would pass on
    // values that were never loaded.
    w->NewDocument();
    ASSERT_TRUE(Items(w).isEmpty());
    w->LoadChosenDraft("KEEP");
    EXPECT_TRUE(m_dialogs.texts().isEmpty()) << m_dialogs.texts().join(u'|').toStdString();
    EXPECT_EQ(Shown(w), "T-1");
    EXPECT_EQ(m->GetFieldValue("Remarks", 0), remarks);
    EXPECT_EQ(m->GetFieldValue("tempfilename", 0), "keep");
    TKorvexGrid *g = Lines(w);
    const int item = g->FindColumn("Item");
    EXPECT_EQ(g->Cells(item, 1), "Bolt");
    EXPECT_EQ(g->Cells(item, 2), "Nut");
    EXPECT_EQ(g->Cells(item, 3), "");
    EXPECT_EQ(g->Cells(item, 4), "Washer~x");
    EXPECT_EQ(m->GetFieldValue("Qty", 2).toDouble(), 4);
}

TEST_F(EntryDraft, ADraftWithoutSpecialCharactersHasThePlainLineFormat)
{
    m->SetFieldValue("DocNo", 0, "D-1");
    m->SetFieldValue("Item", 1, "Bolt");
    m->SetFieldValue("Qty", 1, "2");
    m->Evaluator().RegisterVariable("RefreshAfterSave", u'c', "f");
    SaveAs("plain");
    const QStringList text = docs.Rows("SELECT FIELDVALUES FROM FNMK_TEMPTABLE");
    ASSERT_EQ(text.size(), 1);
    EXPECT_EQ(text.first(), "[SD]\r\n"
                            "DocNo~1~0~0~D-1~To Be Entered\r\n"
                            "DocDate~1~0~0~  /  /    ~To Be Entered\r\n"
                            "Party~1~0~0~~From Party Master\r\n"
                            "Unit~1~0~0~~From List\r\n"
                            "Amount~1~0~0~~To Be Entered\r\n"
                            "Remarks~1~0~0~~To Be Entered\r\n"
                            "tempfilename~1~0~0~plain~To Be Entered\r\n"
                            "Item~1~0~0~Bolt~To Be Entered\r\n"
                            "Qty~1~0~0~2~To Be Entered");
}

TEST_F(EntryDraft, ADraftOfAnotherTypeOrNameChangesNothing)
{
    docs.Exec("INSERT INTO FNMK_TEMPTABLE (TEMPFILENAME, FIELDVALUES) VALUES ('other', :t)",
              {{"t", "[XX]\r\nDocNo~1~0~0~FROM-XX~"}});
    Fill();
    // The first name exists but its text starts with another type; the second has no row. Both
    // must be refused before the screen is touched, with one message each, so the messages are
    // cleared on every pass.
    for (const char *name : {"other", "missing"}) {
        m_dialogs.clear();
        w->LoadChosenDraft(name);
        EXPECT_EQ(m_dialogs.texts(), QStringList{"Unable to load"}) << name;
        EXPECT_EQ(Shown(w), "T-1") << name << ": the screen keeps its values";
        EXPECT_EQ(Items(w), (QStringList{"Bolt", "Nut"})) << name;
    }
}

TEST_F(EntryDraft, ANumberedFieldShowsAFreshNumberAndTheScriptFunctionsLoadAndDelete)
{
    docs.Exec("UPDATE [PARAMETERS] SET MODEOFENTRY = 'AUTOGENERATE' WHERE TRANSID = 'SD' AND NAME = 'DocNo'");
    docs.Exec("INSERT INTO SEQUENCE (Sequenceid, TRANSTYPE, FIELDNAME, PREFIX, LASTNO, ACTIVESEQUENCE) "
              "VALUES (1, 'SD', 'DocNo', 'SD/', 7, 'T')");
    w->close();
    w = Open();
    ASSERT_NE(w, nullptr);
    m = w->Manager();
    EXPECT_EQ(Shown(w), TStoreData::SequenceText("SD/", "7"));
    m->SetFieldValue("Item", 1, "Bolt");
    SaveAs("numbered");
    // Moves the sequence on after the draft was saved with number 7. Seeing 20 after the load
    // shows that the number comes from the sequence and not from the draft text.
    docs.Exec("UPDATE SEQUENCE SET LASTNO = 20");
    TKorvexEVAL &eval = m->Evaluator();
    ASSERT_TRUE(eval.Evaluate("loadtempfile(NUMBERED)"));
    EXPECT_EQ(eval.Result.toString(), "t");
    EXPECT_EQ(Shown(w), TStoreData::SequenceText("SD/", "20"));
    EXPECT_EQ(Items(w), QStringList{"Bolt"});
    // An unknown draft is not an evaluation error: Evaluate still succeeds, and the failure is
    // reported as f in Result.
    ASSERT_TRUE(eval.Evaluate("loadtempfile(none)"));
    EXPECT_EQ(eval.Result.toString(), "f");
    ASSERT_TRUE(eval.Evaluate("deletetempfile(Numbered)"));
    EXPECT_TRUE(Drafts().isEmpty());
}

TEST_F(EntryDraft, LoadFromFileListsTheDraftsAndLoadsTheChosenOne)
{
    Fill();
    SaveAs("morning");
    m->SetFieldValue("DocNo", 0, "T-9");
    SaveAs("evening");
    // Marks the screen with a value that neither draft holds, so a load that did nothing would be
    // noticed.
    m->SetFieldValue("DocNo", 0, "typed");
    WhenModal([](QDialog *d) {
        auto *names = d->findChild<QComboBox *>("cbfilename");
        ASSERT_NE(names, nullptr);
        QStringList listed;
        for (int i = 0; i < names->count(); ++i)
            listed << names->itemText(i);
        // Sorted here so that the check covers which names are listed and not the order in which
        // the box shows them.
        listed.sort();
        EXPECT_EQ(listed, (QStringList{"evening", "morning"}));
        names->setCurrentIndex(names->findText("morning"));
        QTest::mouseClick(d->findChild<QPushButton *>("btnOk"), Qt::LeftButton);
    });
    w->LoadDraft();
    EXPECT_EQ(Shown(w), "T-1");
    // The second draft was saved from an empty document with only a number, so these two items can
    // come only from the first.
    EXPECT_EQ(Items(w), (QStringList{"Bolt", "Nut"}));
    EXPECT_TRUE(m_dialogs.texts().isEmpty()) << m_dialogs.texts().join(u'|').toStdString();
}

TEST_F(EntryTemplate, ATemplateOfTheSameNameOfAnotherTypeFillsNothing)
{
    // Gives the other type a field that this window has too. Rows picked by name alone would then
    // put its remark on the screen.
    docs.Exec("INSERT INTO [PARAMETERS] (Parameterid, Transid, Name, caption, Type, FrameNo, Orders) "
              "VALUES (9001, 'XX', 'Remarks', 'Remarks', 'c', 1, 1)");
    docs.Exec("INSERT INTO TEMPLATEDEF (TemplateDefId, Name, TransId, FieldName, RowNo, FieldValue, Exprn) "
              "VALUES (1, 'shared', 'SD', 'DocNo', 1, 'mine', 0)");
    docs.Exec("INSERT INTO TEMPLATEDEF (TemplateDefId, Name, TransId, FieldName, RowNo, FieldValue, Exprn) "
              "VALUES (2, 'Shared', 'XX', 'Remarks', 1, 'theirs', 0)");
    // Both stored names are equal once case is ignored, so the type has to decide: DocNo is filled
    // from the first row and Remarks stays empty.
    w->ApplyChosenTemplate("SHARED");
    EXPECT_EQ(Shown(w), "mine");
    EXPECT_EQ(m->GetFieldValue("Remarks", 0), "");
}
