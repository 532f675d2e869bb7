// The bill-wise match form through the sales docket's entry window: the group map "bills" (MatchDefId 7) matches
// a line's Qty against the open items of the match table MTMAIN listed by the IView "bills"; two open items of
// "Bolt" of another document (groups 501 and 502) wait to be settled.
#include "entry/tests/DocumentWindowFixture.h"
#include "entry/tests/RenderCheck.h"

#include "accounting/ui/uMatchForm.h"
#include "docstore/uMatchDoc.h"
#include "query/tests/CompanyIView.h"

#include <QApplication>
#include <QLabel>
#include <QTableWidget>
#include <QToolButton>

namespace {

// Drives the match form the way a user does, from a sales docket line to the records in MTMAIN.
// SetUp() writes the match definition, its table, two open items and the IView that lists them;
// Typed() opens a docket with one line of "Bolt" and puts the cursor on its quantity.
// ShowMatchForm() opens the form as a modal dialog, so a test hands its clicks and checks to
// WhenModal() beforehand. OK leaves the adjustments as entries with the document, and
// SaveCurrentDocument() writes them to the table, which Records() reads back.
class MatchFormWindow : public DocumentWindowFixture
{
protected:
    void SetUp() override
    {
        DocumentWindowFixture::SetUp();
        RegisterMatchForm();
        int order = 0;
        // The fields of the match document 'MT', with ids from 801. Numbers get 2 decimals, which
        // is why a fresh adjustment reads 6.00. No field is suggestive here; the test that needs
        // one switches it on.
        for (const auto &[name, type] : {std::pair{"parentdocid", "n"}, {"groupno", "n"}, {"grouporder", "n"},
                                         {"matchdate", "d"}, {"item", "c"}, {"qty", "n"}}) {
            ++order;
            docs.Exec(QStringLiteral("insert into [PARAMETERS] (Parameterid, Transid, Name, caption, Type, Width, Decimals, "
                                     "ModeofEntry, Orders, FrameNo, Hidden, Empty, ReadOnly, AsGrid, SaveTableName, "
                                     "Pwidth, SourceKey, NoDuplicate, suggestive, Exprn, ValidateExpr) values (:id, 'MT', "
                                     ":n, :n, :t, 15, :d, 'To Be Entered', :o, 1, 'F', 'T', 'F', 'F', 'MTMAIN', 20, "
                                     "'F', 'F', 'F', 0, 0)"),
                      {{"id", 800 + order}, {"n", QString::fromLatin1(name)}, {"t", QString::fromLatin1(type)},
                       {"d", QString::fromLatin1(type) == u"n" ? 2 : 0}, {"o", order}});
        }
        // The table is made by hand with the columns of the fields above, the key, the document
        // columns and MatchDefId, which ties a record to its match definition.
        docs.Exec("Create Table [MTMAIN] (MTMAINid Double, KorvexDoc Text(1), Approval Double, ApprovalStatus Text(1), "
                  "MaxApproved Double, Cancel Text(1), T1Sourceid Double, LaTemplateid Double, opttransid Text(5), "
                  "UserName Text(30), ModifiedOn Date, SiteNo Integer, parentdocid Double, groupno Double, grouporder "
                  "Double, matchdate Date, item Text(30), qty Double, MatchDefId Double, Transid Text(5), "
                  "Constraint QPKMTMAINid Primary Key(MTMAINid))");
        // Quantity is the amount to match and Remarks the control field that decides whether the
        // form opens. The first heading takes a value of the line; the second has a brace that is
        // not closed.
        docs.Exec("insert into MATCHDEF (MatchDefid, MatchName, Transid, ValidateField1, ValidateField2, FrameNo, "
                  "MatchTransid, IdField, DateFieldName, AutoShow, ControlField, Heading1, Heading2) values (7, 'bills', "
                  "'SD', 'qty', '', 4, 'MT', 'item', 'matchdate', 'f', 'Remarks', 'Bills of {Item}', 'due {DocNo')");
        int id = 0;
        // Which docket field fills which match field. The target names are those of the fields
        // defined above.
        for (const auto &[target, source] : {std::pair{"matchdate", "DocDate"}, {"item", "Item"}, {"qty", "Qty"}})
            docs.Exec("insert into MATCHRELATION (MatchRelationid, Matchdefid, Transid, SourceField, TargetField) values "
                      "(:k, 7, 'SD', :s, :t)",
                      {{"k", ++id}, {"s", QString::fromLatin1(source)}, {"t", QString::fromLatin1(target)}});
        // The quantities are negative so that a docket line of 10 can settle them, and order 1
        // makes them the opening rows of their groups. Document 4242 is not the one under test.
        for (const auto &[key, group, qty] : {std::tuple{71, 501, -6}, {72, 502, -7}})
            docs.Exec("insert into MTMAIN (MTMAINid, parentdocid, groupno, grouporder, matchdate, item, qty, MatchDefId, "
                      "Transid) values (:k, 4242, :g, 1, '2026-02-01', 'Bolt', :q, 7, 'SD')",
                      {{"k", key}, {"g", group}, {"q", qty}});
        CompanyIView v(QStringLiteral("bills"));
        // Opening rows are listed for the item in any case; rows of a higher order appear just for
        // the groups passed in :groupno. This is how saved adjustments come back into the grid
        // without showing those of other groups. The brackets keep the item condition on both
        // parts.
        TSQL &s = v.View.AddSql(QStringLiteral("Open"), QStringLiteral(
            "select MTMAINid, groupno, grouporder, qty, matchdate, item, parentdocid from MTMAIN where item = {Item} "
            "and (grouporder = 1 or groupno in (:groupno)) order by groupno, grouporder"));
        for (const char *c : {"MTMAINid", "groupno", "grouporder", "qty"})
            v.View.AddColumn(QString::fromLatin1(c), QStringLiteral("Numeric"), &s);
        // The first column is the record id, which the form must hide but still hold. The order in
        // which columns are added sets their numbers in the grid: id 1, group 2, order 3, quantity
        // 4, date 5, item 6.
        v.View.Columns.front()->Hidden = QStringLiteral("True");
        v.View.AddColumn(QStringLiteral("matchdate"), QStringLiteral("Date/Time"), &s);
        v.View.AddColumn(QStringLiteral("item"), QStringLiteral("Character"), &s);
        v.View.AddColumn(QStringLiteral("parentdocid"), QStringLiteral("Numeric"), &s);
        v.Save([this](const QString &sql) { docs.Exec(sql); });
    }
    void TearDown() override
    {
        // The hook lives in a single shared object and would stay set for the tests that follow.
        EntryHooks::Instance().PrepareMatchForm = nullptr;
        DocumentWindowFixture::TearDown();
    }
    // Row 0 is the head of the docket and row 1 its first line. The control text goes to Remarks,
    // and the default "t" lets the form open.
    TFRMGenInputForm *Typed(const QString &qty, const QString &control = QStringLiteral("t"))
    {
        TFRMGenInputForm *w = Open();
        TICManager *m = w->Manager();
        m->SetFieldValue(QStringLiteral("DocNo"), 0, QStringLiteral("D1"));
        m->SetFieldValue(QStringLiteral("DocDate"), 0, QStringLiteral("01/03/2026"));
        m->SetFieldValue(QStringLiteral("Remarks"), 0, control);
        m->SetFieldValue(QStringLiteral("Item"), 1, QStringLiteral("Bolt"));
        m->SetFieldValue(QStringLiteral("Qty"), 1, qty);
        w->show();
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        TKorvexGrid *g = Lines(w);
        // ShowMatchForm() is given no row, so the line to match is chosen by the selected cell.
        g->SelectCell(g->FindColumn(QStringLiteral("Qty")), 1);
        return w;
    }
    static QWidget *Button(QDialog *d, const char *name) { return d->findChild<QWidget *>(QString::fromLatin1(name)); }
    // Rows count from 0 here, as the table widget keeps its titles apart. The cell is made current
    // and then really clicked at its centre, so that handlers of both kinds run.
    static void ClickRow(QDialog *d, int row)
    {
        auto *grid = d->findChild<QTableWidget *>(QStringLiteral("AdjustGrid"));
        grid->setCurrentCell(row, 4);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(row, 4)).center());
    }
    // The visible text as "group/order:amount", from columns 2, 3 and 4.
    static QStringList Shown(QDialog *d)
    {
        auto *grid = d->findChild<QTableWidget *>(QStringLiteral("AdjustGrid"));
        QStringList rows;
        for (int r = 0; r < grid->rowCount(); ++r)
            rows << grid->item(r, 2)->text() + u'/' + grid->item(r, 3)->text() + u':' + grid->item(r, 4)->text();
        return rows;
    }
    QStringList Records() { return docs.Rows("select groupno, grouporder, qty from MTMAIN order by groupno, grouporder"); }
};

TEST_F(MatchFormWindow, TwoAdjustmentsAndOkAreSavedWithTheDocumentAndShownAgain)
{
    TFRMGenInputForm *w = Typed(QStringLiteral("10"));
    // Without this flag a form that did not open would leave the checks inside the callback unrun
    // and the test would still pass.
    bool shown = false;
    WhenModal([&](QDialog *d) {
        shown = true;
        EXPECT_EQ(d->objectName(), "TfrmMatchForm");
        // The value is set in with a blank on either side, hence the two blanks before Bolt. The
        // second heading comes out in capitals.
        EXPECT_EQ(d->findChild<QLabel *>(QStringLiteral("STHead1"))->text(), "Bills of  Bolt ");
        EXPECT_EQ(d->findChild<QLabel *>(QStringLiteral("STHead2"))->text(), "DUE {DOCNO") << "an open brace stays";
        EXPECT_EQ(Shown(d), QStringList({"501/1:-6", "502/1:-7"}));
        ClickRow(d, 0);
        QTest::mouseClick(Button(d, "SBAdjust"), Qt::LeftButton);
        // The first adjustment was inserted at row 1, so the bill of group 502 is now at row 2.
        // Ctrl+Return does the same as the adjust button.
        ClickRow(d, 2);
        QTest::keyClick(d->findChild<QTableWidget *>(QStringLiteral("AdjustGrid")), Qt::Key_Return, Qt::ControlModifier);
        // Of the 10 the first bill takes 6 and the second gets the 4 that remain, though 7 are
        // open.
        EXPECT_EQ(Shown(d), QStringList({"501/1:-6", "501/2:6.00", "502/1:-7", "502/2:4.00"}));
        EXPECT_EQ(d->findChild<QLabel *>(QStringLiteral("PanBalance"))->text(), "Balance = 0.00");
        SaveAndCheck(d, QStringLiteral("MatchForm.png"));
        QTest::mouseClick(Button(d, "SBOK"), Qt::LeftButton);
    });
    w->ShowMatchForm(QStringLiteral("bills"));
    ASSERT_TRUE(shown);
    EXPECT_EQ(m_dialogs.texts(), QStringList());
    // Before the save the adjustments come back from the entries.
    WhenModal([&](QDialog *d) {
        EXPECT_EQ(Shown(d), QStringList({"501/1:-6", "501/2:6.00", "502/1:-7", "502/2:4.00"}));
        EXPECT_EQ(d->findChild<QLabel *>(QStringLiteral("PanBalance"))->text(), "Balance = 0.00");
        QTest::mouseClick(Button(d, "SBOK"), Qt::LeftButton);
    });
    // OK is pressed a second time over the same adjustments; the records checked below show that
    // they are not written twice.
    w->ShowMatchForm(QStringLiteral("bills"));
    ASSERT_TRUE(w->SaveCurrentDocument()) << m_dialogs.texts().join(u'|').toStdString();
    EXPECT_EQ(Records(), QStringList({"501|1|-6", "501|2|6", "502|1|-7", "502|2|4"}));

    // Opened again, the saved adjustments are in the grid; Cancel after an Add leaves them.
    WhenModal([&](QDialog *d) {
        // The amounts read 6 and 4 without decimals now, because they come from the table through
        // the IView and no longer from entries.
        EXPECT_EQ(Shown(d), QStringList({"501/1:-6", "501/2:6", "502/1:-7", "502/2:4"}));
        QTest::mouseClick(Button(d, "SBInsert"), Qt::LeftButton);
        QTest::mouseClick(Button(d, "SBCancel"), Qt::LeftButton);
    });
    w->ShowMatchForm(QStringLiteral("bills"));
    // Saving again must leave the same four records, with nothing added by the insert that was
    // cancelled.
    ASSERT_TRUE(w->SaveCurrentDocument()) << m_dialogs.texts().join(u'|').toStdString();
    EXPECT_EQ(Records(), QStringList({"501|1|-6", "501|2|6", "502|1|-7", "502|2|4"}));
}

TEST_F(MatchFormWindow, ARowWhoseControlFieldIsNotTOpensNoForm)
{
    TFRMGenInputForm *w = Typed(QStringLiteral("10"), QStringLiteral("f"));
    // The registered form, watched: a form it hands over is closed at once.
    const auto prepare = EntryHooks::Instance().PrepareMatchForm;
    int forms = 0;
    EntryHooks::Instance().PrepareMatchForm = [&](TICManager *m, QObject *dm, TMatchDoc *match, int row) -> QDialog * {
        QDialog *d = prepare(m, dm, match, row);
        if (d) {
            ++forms;
            // The dialog is run after this function returns and would block the test. The timer
            // closes it as soon as its event loop starts, and is dropped if the dialog is
            // destroyed first.
            QTimer::singleShot(0, d, &QDialog::reject);
        }
        return d;
    };
    w->ShowMatchForm(QStringLiteral("bills"));
    // With "f" in Remarks no dialog is handed over, and no message appears either: a line that is
    // not to be matched is no error.
    EXPECT_EQ(forms, 0);
    EXPECT_EQ(m_dialogs.texts(), QStringList());
    w->Manager()->SetFieldValue(QStringLiteral("Remarks"), 0, QStringLiteral("T"));
    w->ShowMatchForm(QStringLiteral("bills"));
    EXPECT_EQ(forms, 1) << "the control field read in any case";
}

TEST_F(MatchFormWindow, ADefinitionThatDoesNotFitShowsItsMessageAndNoForm)
{
    TFRMGenInputForm *w = Typed(QStringLiteral("10"));
    // A valid IView without a group column, for the case in which it loads but cannot serve the
    // form.
    CompanyIView v(QStringLiteral("no groups"));
    TSQL &s = v.View.AddSql(QStringLiteral("Open"), QStringLiteral("select qty from MTMAIN"));
    v.View.AddColumn(QStringLiteral("qty"), QStringLiteral("Numeric"), &s);
    v.Save([this](const QString &sql) { docs.Exec(sql); });
    TMatchDoc *match = w->FindMatchDoc(QStringLiteral("bills"));
    ASSERT_NE(match, nullptr);
    match->CollectRow(1);
    TMatchSaveFields bad;
    bad.FieldName = QStringLiteral("groupno");
    // Text that would widen the IView's condition if it were put into the group list as it stands.
    // The entry belongs to row 9 while the form is opened for row 1, and it is refused all the
    // same.
    bad.Value = QStringLiteral("3 or 1=1");
    bad.Row = 9;
    bad.EntryNo = 1;
    const struct
    {
        const char *why;
        std::function<void()> change;
        QString message;
    } cases[] = {
        {"no IView name", [&] { match->MatchName.clear(); }, "Query Name Not found"},
        {"no IView of the name", [&] { match->MatchName = QStringLiteral("nosuch"); }, "Error : Loading Query"},
        {"no MATCHDEF row", [&] { match->MatchDefId = 99; },
         "Error in SQL  - ' SELECT * FROM MATCHDEF WHERE MATCHDEFID = :id'"},
        {"no GroupNo column", [&] { match->MatchName = QStringLiteral("no groups"); }, "Error in searchfield"},
        {"a group number that is no whole number", [&] { match->Entries.push_back(bad); },
         "Invalid group number: 3 or 1=1"},
    };
    for (const auto &c : cases) {
        // Each case breaks one thing, so name and id are set back to good values before the
        // change.
        match->MatchName = QStringLiteral("bills");
        match->MatchDefId = 7;
        c.change();
        // Counted after the change, since the last case adds an entry itself; a failed opening
        // must leave the list at that size.
        const auto entries = match->Entries.size();
        m_dialogs.clear();
        QDialog *d = EntryHooks::Instance().PrepareMatchForm(w->Manager(), nullptr, match, 1);
        EXPECT_EQ(d, nullptr) << c.why;
        // Does nothing for the expected null pointer; a dialog returned by mistake is freed.
        delete d;
        EXPECT_EQ(m_dialogs.texts(), QStringList{c.message}) << c.why;
        EXPECT_EQ(match->Entries.size(), entries) << c.why;
        // Takes away the entry added by the case, recognised by its value.
        if (!match->Entries.empty() && match->Entries.back().Value == bad.Value)
            match->Entries.pop_back();
    }
}

TEST_F(MatchFormWindow, HeadingsTakeEachValueOnceAndCtrlFSearchesTheGrid)
{
    TFRMGenInputForm *w = Typed(QStringLiteral("10"));
    // The item's own text holds braces. They must stay as they are, which shows that a value put
    // into the heading is not searched for fields again.
    w->Manager()->SetFieldValue(QStringLiteral("Item"), 1, QStringLiteral("A{b}"));
    QWidget *searched = nullptr;
    EntryHooks::Instance().ShowGridSearch = [&searched](QWidget *grid) { searched = grid; };
    WhenModal([&](QDialog *d) {
        EXPECT_EQ(d->findChild<QLabel *>(QStringLiteral("STHead1"))->text(), "Bills of  A{b} ");
        auto *grid = d->findChild<QTableWidget *>(QStringLiteral("AdjustGrid"));
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_F, Qt::ControlModifier);
        EXPECT_EQ(searched, grid);
    });
    w->ShowMatchForm(QStringLiteral("bills"));
    // The hook refers to a variable of this test, so it must not stay set after the test ends.
    EntryHooks::Instance().ShowGridSearch = nullptr;
    EXPECT_NE(searched, nullptr);
}

TEST_F(MatchFormWindow, AnAdjustmentIsTypedInDigitsAndNotAboveItsBill)
{
    TFRMGenInputForm *w = Typed(QStringLiteral("10"));
    WhenModal([&](QDialog *d) {
        auto *grid = d->findChild<QTableWidget *>(QStringLiteral("AdjustGrid"));
        EXPECT_TRUE(grid->isColumnHidden(1)) << "the IView's hidden id column";
        ClickRow(d, 0);
        QTest::mouseClick(Button(d, "SBAdjust"), Qt::LeftButton);
        // Row 1 is the adjustment just made, 6.00 against the bill of 6.
        ClickRow(d, 1);
        QTest::keyClick(grid, Qt::Key_F2);
        // F2 opens the cell's editor, which takes the focus; the keys have to go to it and not to
        // the grid.
        QWidget *editor = QApplication::focusWidget();
        // Selects the old amount so that the typing replaces it. Of "x5" the 5 remains, and the
        // line has 10 - 5 = 5 left.
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, QStringLiteral("x5"));
        QTest::keyClick(editor, Qt::Key_Return);
        // The editor may already be deleted at this point, so its pointer is compared but not
        // followed.
        QTest::qWaitFor([editor] { return QApplication::focusWidget() != editor; }); // the edit ends after the key
        EXPECT_EQ(Shown(d).value(1), "501/2:5") << "letters are not taken";
        EXPECT_EQ(d->findChild<QLabel *>(QStringLiteral("PanBalance"))->text(), "Balance = 5.00");
        ClickRow(d, 1);
        QTest::keyClick(grid, Qt::Key_F2);
        editor = QApplication::focusWidget();
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        // 9 is within the line's 10 but above the bill's 6, so the message comes and the cell
        // returns to 5, the last accepted amount, not to the first 6.00.
        QTest::keyClicks(editor, QStringLiteral("9"));
        QTest::keyClick(editor, Qt::Key_Return);
        QTest::qWaitFor([editor] { return QApplication::focusWidget() != editor; }); // the edit ends after the key
        EXPECT_EQ(m_dialogs.texts(), QStringList{"Acc.Total Exceeds the Group Total"});
        EXPECT_EQ(Shown(d).value(1), "501/2:5") << "the amount before the edit";
        EXPECT_EQ(d->findChild<QLabel *>(QStringLiteral("PanBalance"))->text(), "Balance = 5.00");
    });
    w->ShowMatchForm(QStringLiteral("bills"));
}

// Besides the amounts, a suggestive definition field is typed into an adjustment row, any text; the group's number
// and order are not.
TEST_F(MatchFormWindow, ASuggestiveFieldIsTypedIntoAnAdjustment)
{
    // Done before the docket is opened, so that its match definition is read with the field
    // already suggestive.
    docs.Exec("update [PARAMETERS] set suggestive = 'T' where Transid = 'MT' and Name = 'item'");
    TFRMGenInputForm *w = Typed(QStringLiteral("10"));
    // Separators, braces and quotes are in the text to show that it passes the grid, the entries
    // and the save unchanged.
    const QString typed = QStringLiteral("Bolt; {M8} \"zinc\"");
    WhenModal([&](QDialog *d) {
        auto *grid = d->findChild<QTableWidget *>(QStringLiteral("AdjustGrid"));
        ClickRow(d, 0);
        QTest::mouseClick(Button(d, "SBAdjust"), Qt::LeftButton);
        ASSERT_EQ(Shown(d).value(1), "501/2:6.00");
        EXPECT_FALSE(grid->item(1, 2)->flags() & Qt::ItemIsEditable) << "the group number";
        EXPECT_FALSE(grid->item(1, 3)->flags() & Qt::ItemIsEditable) << "the group order";
        // The open item belongs to another document, so its cell stays locked although the same
        // column can be edited one row below.
        EXPECT_FALSE(grid->item(0, 6)->flags() & Qt::ItemIsEditable) << "the open item is not this line's";
        grid->setCurrentCell(1, 6);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(1, 6)).center());
        QTest::keyClick(grid, Qt::Key_F2);
        QWidget *editor = QApplication::focusWidget();
        // If the cell did not open, the focus would still be on the grid and the keys below would
        // go there.
        ASSERT_NE(editor, grid) << "the item cell opens for typing";
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, typed);
        QTest::keyClick(editor, Qt::Key_Return);
        EXPECT_TRUE(QTest::qWaitFor([editor] { return QApplication::focusWidget() != editor; }));
        EXPECT_EQ(grid->item(1, 6)->text(), typed);
        QTest::mouseClick(Button(d, "SBOK"), Qt::LeftButton);
    });
    w->ShowMatchForm(QStringLiteral("bills"));
    ASSERT_TRUE(w->SaveCurrentDocument()) << m_dialogs.texts().join(u'|').toStdString();
    // The open item keeps its own text; the new one is stored with the adjustment alone.
    EXPECT_EQ(docs.Rows("select item, qty from MTMAIN where groupno = 501 order by grouporder"),
              (QStringList{"Bolt|-6", typed + "|6"}));
}

} // namespace
