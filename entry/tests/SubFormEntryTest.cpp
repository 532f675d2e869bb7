// Sub-forms of the sales docket's grid lines in the entry window: the sub-form "Bills" (frame 5 of table SDBILLS:
// Bill, Amt, Lot) belongs to a row of "Lines" (frame 4), keyed by its Item. Its condition is REPEXPR 90, the parent
// value that its Amt total must match is REPEXPR 92. Sub-form windows are driven by a timer while they are modal.
#include "entry/tests/DocumentWindowFixture.h"

#include "entry/USubformMain.h"
#include "entry/UTDM.h"
#include "platform/Exception.h"

#include "testing/TryVerify.h"

#include <QPushButton>

namespace {

// Builds a document with grid lines and sub-form rows straight in the window's store, then saves
// it or shows its sub-forms, and checks the messages, the windows shown and the rows stored. SetUp
// defines frame 5, its table and its definition row; Def changes that row, so a change made once
// the window's SubFormdef query is open needs the query closed and opened again. Typed opens and
// fills the window, AddBills adds sub-form rows, and Bills and docs.Rows read the result. A Driver
// must exist before a call that shows a modal sub-form.
constexpr int SubFrame = 5;

class EntrySubForms : public DocumentWindowFixture
{
protected:
    void SetUp() override
    {
        DocumentWindowFixture::SetUp();
        // The counter gives the parameter id, the order and the kind of field: the second name,
        // Amt, is numeric with two decimals, the others are text.
        int order = 0;
        for (const char *name : {"Bill", "Amt", "Lot"}) {
            ++order;
            const bool number = order == 2;
            docs.Exec(QStringLiteral("insert into [PARAMETERS] (Parameterid, Transid, Name, caption, Type, Width, Decimals, "
                                     "ModeofEntry, Orders, FrameNo, Hidden, Empty, ReadOnly, AsGrid, SaveTableName, "
                                     "Pwidth, SourceKey, NoDuplicate, suggestive, Exprn, ValidateExpr) values (:id, 'SD', "
                                     ":n, :n, :t, 12, :d, 'To Be Entered', :o, 5, 'F', 'T', 'F', 'T', 'SDBILLS', 20, "
                                     "'F', 'F', 'F', 0, 0)"),
                      {{"id", 700 + order}, {"n", QString::fromLatin1(name)}, {"t", number ? "n" : "c"},
                       {"d", number ? 2 : 0}, {"o", order}});
        }
        docs.Exec("Create Table [SDBILLS] (SDBILLSid Double, SDMAINId Double, ParentRecordid Number, SDBILLSRow Double, "
                  "UserName Text(30), ModifiedOn Date, SiteNo Integer, ParentRow Integer, Bill Text(12), Amt Double, "
                  "Lot Text(12), Constraint QPKSDBILLSid Primary Key(SDBILLSid))");
        // Expressions 90 and 91 are the conditions true and false, 92 and 93 the parent values 100
        // and 0. Definitions refer to them by id, and an id of 0 means no expression.
        docs.Exec("insert into REPEXPR (Exprid, Expression) values (90, '{t}'), (91, '{f}'), (92, '100'), (93, '0')");
        docs.Exec("insert into SUBFORMDEF (SubformDefid, Transid, Name, FrameNo, FrameType, InvokeFrame, InvokeField, "
                  "ValidateColumn1, ValidateExprn1, AllowPartial, InvokeOnChange, Basedonframe, IdField, ControlExprn, "
                  "SaveTableName, alwayspop) values (701, 'SD', 'Bills', 5, 's', 4, 'Qty', 'Amt', 92, 'f', 'f', 4, 'Item', 90, "
                  "'SDBILLS', 'f')");
    }

    void Def(const QString &assignments, const QVariantMap &params = {})
    {
        docs.Exec(QStringLiteral("update SUBFORMDEF set ") + assignments + QStringLiteral(" where SubformDefid = 701"), params);
    }

    // The window with the grid lines typed and the sub-form rows (parent row, bill, amount, lot) in its store.
    TFRMGenInputForm *Typed(const QStringList &items, const QList<std::tuple<int, QString, QString, QString>> &bills = {})
    {
        TFRMGenInputForm *w = Open();
        TICManager *m = w->Manager();
        m->SetFieldValue(QStringLiteral("DocNo"), 0, QStringLiteral("D1"));
        // Grid rows count from 1 and Qty equals the row number, which the linked tests use to
        // leave out row 2.
        for (int i = 0; i < items.size(); ++i) {
            m->SetFieldValue(QStringLiteral("Item"), i + 1, items[i]);
            m->SetFieldValue(QStringLiteral("Qty"), i + 1, QString::number(i + 1));
        }
        AddBills(w, bills);
        return w;
    }

    static void AddBills(TFRMGenInputForm *w, const QList<std::tuple<int, QString, QString, QString>> &bills)
    {
        TStoreData *s = w->Store();
        // New rows follow those in the store, so a second call adds to the first instead of
        // overwriting it.
        int row = s->GetFrameRowCount(SubFrame);
        for (const auto &[parent, bill, amt, lot] : bills) {
            ++row;
            for (const auto &[name, value] : {std::pair{QStringLiteral("Bill"), bill}, std::pair{QStringLiteral("Amt"), amt},
                                              std::pair{QStringLiteral("Lot"), lot}}) {
                // The field is stored first, since the parent row is then set on the record of
                // that name and row. Each of the three fields of a row carries the parent row.
                s->StoreField(name, name == u"Amt" ? u'n' : u'c', QStringLiteral("SDBILLS"), value, QString(), row, 0, 0,
                              SubFrame, 0, false);
                s->SetFieldParentRow(name, row, parent);
            }
        }
    }

    // The live sub-form rows of the store as "parent:bill=amt", with "<Item_IdField>" when asked.
    static QStringList Bills(TFRMGenInputForm *w, bool withKey = false)
    {
        TStoreData *s = w->Store();
        QStringList out;
        // Walks the Bill records, one for each sub-form row, and looks up Amt by the same row
        // number. Rows numbered 0 or below are not live and are left out. Sorting makes the result
        // independent of the store's order.
        for (const auto &r : s->Fields)
            if (r->FrameNo == SubFrame && r->Row > 0 && r->FieldName == u"Bill") {
                QString line = QStringLiteral("%1:%2=%3").arg(r->ParentRow).arg(r->Value, s->GetFieldValue(QStringLiteral("Amt"), r->Row));
                if (withKey)
                    line += u'/' + s->GetFieldValue(QStringLiteral("Item_IdField"), r->Row);
                out << line;
            }
        out.sort();
        return out;
    }

    // Counts the sub-form windows shown while it runs, recording their parent rows; each is cancelled.
    struct Driver
    {
        QTimer timer;
        QStringList shown;
        explicit Driver(std::function<void(TFrmSubFormMain *)> act = {})
        {
            // A timer with interval 0 fires at each turn of the event loop, also in the nested
            // loop of a modal window. That is how it reaches a sub-form while the call that opened
            // it is still waiting.
            timer.setInterval(0);
            QObject::connect(&timer, &QTimer::timeout, [this, act] {
                auto *f = qobject_cast<TFrmSubFormMain *>(QApplication::activeModalWidget());
                if (!f || !f->isVisible() || shown.size() > 20)
                    return;
                shown << QString::number(f->ParentRow) + u'/' + f->ParentIdText;
                if (act)
                    act(f);
                // If act did not close the window, it is cancelled here; the waiting caller goes
                // on after that.
                if (f->isVisible())
                    f->reject();
            });
            timer.start();
        }
    };

    static void Show(TFRMGenInputForm *w)
    {
        w->show();
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    }
};

struct TotalCase
{
    const char *name;
    const char *allowPartial;
    // The id of an expression, not a value: 92 stands for 100, 93 for 0.
    int parentExpr;
    QList<std::tuple<int, QString, QString, QString>> bills;
    QStringList messages; // without the save's own message; empty: the document is saved
};

class SavedSubFormTotals : public EntrySubForms, public ::testing::WithParamInterface<TotalCase>
{
};

const QString Short = QStringLiteral("Total value entered in Amt does not match with value in Lines at row No : 1");
const QString Exceeds = QStringLiteral("Total value entered in Amt exceeds the value in Lines at row No : 1");

TEST_P(SavedSubFormTotals, SaveComparesTheTotalsWithTheParentValue)
{
    const TotalCase &c = GetParam();
    // Grouping by Lot compares the total of each lot with the parent value by itself; rows with an
    // empty lot form one group.
    Def(QStringLiteral("AllowPartial = :p, ValidateExprn1 = :e, GroupField = 'Lot'"),
        {{"p", QString::fromLatin1(c.allowPartial)}, {"e", c.parentExpr}});
    TFRMGenInputForm *w = Typed({QStringLiteral("Bolt")}, c.bills);
    const bool saved = w->SaveCurrentDocument();
    if (c.messages.isEmpty()) {
        EXPECT_TRUE(saved) << m_dialogs.texts().join(u'|').toStdString();
        EXPECT_EQ(Stored(), QStringList{"D1"});
        EXPECT_EQ(docs.Rows("select count(*) from SDBILLS"), QStringList{QString::number(c.bills.size())});
    } else {
        EXPECT_FALSE(saved);
        EXPECT_EQ(m_dialogs.texts(), c.messages + QStringList{QStringLiteral("SubForm Validataion  Failed ")});
        EXPECT_EQ(Stored(), QStringList());
        EXPECT_EQ(docs.Rows("select count(*) from SDBILLS"), QStringList{"0"});
    }
}

// The parent value is 100 except in the last case. 40 + 50 = 90 falls short and is refused, but
// the same 90 passes with partial allowed; 110 is refused either way. 33.33 + 66.67 must count as
// exactly 100. Lot A with 100 passes while lot B with 60 + 50 = 110 exceeds, and lots of 90 and 80
// give a message each. Having no rows fails against 100, even with partial allowed, and passes
// against 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, SavedSubFormTotals,
    ::testing::Values(
        TotalCase{"short_without_partial", "f", 92, {{1, "B1", "40", ""}, {1, "B2", "50", ""}}, {Short}},
        TotalCase{"over_without_partial", "f", 92, {{1, "B1", "110", ""}}, {Exceeds}},
        TotalCase{"short_with_partial", "t", 92, {{1, "B1", "90", ""}}, {}},
        TotalCase{"over_with_partial", "t", 92, {{1, "B1", "110", ""}}, {Exceeds}},
        TotalCase{"cents_add_up_exactly", "f", 92, {{1, "B1", "33.33", ""}, {1, "B2", "66.67", ""}}, {}},
        TotalCase{"each_group_compared", "f", 92, {{1, "B1", "100", "A"}, {1, "B2", "60", "B"}, {1, "B3", "50", "B"}},
                  {Exceeds}},
        TotalCase{"groups_each_short", "f", 92, {{1, "B1", "90", "A"}, {1, "B2", "80", "B"}}, {Short, Short}},
        TotalCase{"no_rows_value_above_zero", "t", 92, {}, {Short}},
        TotalCase{"no_rows_value_zero", "f", 93, {}, {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(EntrySubForms, TheFirstFailingDefinitionEndsTheCheck)
{
    // A second sub-form of the lines (frame 6, its Cost totalled), failing as well.
    docs.Exec("insert into SUBFORMDEF (SubformDefid, Transid, Name, FrameNo, FrameType, InvokeFrame, InvokeField, "
              "ValidateColumn1, ValidateExprn1, AllowPartial, Basedonframe, ControlExprn, SaveTableName) values (702, 'SD', "
              "'Costs', 6, 's', 4, 'Item', 'Cost', 92, 'f', 4, 90, 'SDCOSTS')");
    TFRMGenInputForm *w = Typed({QStringLiteral("Bolt")}, {{1, "B1", "40", ""}});
    // Cost 70 differs from the parent value 100, so both definitions would fail; the expected
    // messages show that just the first is reported.
    w->Store()->StoreField(QStringLiteral("Cost"), u'n', QStringLiteral("SDCOSTS"), QStringLiteral("70"), QString(), 1, 0, 0,
                           6, 0, false);
    w->Store()->SetFieldParentRow(QStringLiteral("Cost"), 1, 1);
    EXPECT_FALSE(w->SaveCurrentDocument());
    EXPECT_EQ(m_dialogs.texts(), (QStringList{Short, QStringLiteral("SubForm Validataion  Failed ")}));
    // The first passing, the second's failure still fails the save.
    AddBills(w, {{1, "B2", "60", ""}});
    m_dialogs.clear();
    EXPECT_FALSE(w->SaveCurrentDocument());
    EXPECT_EQ(m_dialogs.texts(),
              (QStringList{QStringLiteral("Total value entered in Cost does not match with value in Lines at row No : 1"),
                           QStringLiteral("SubForm Validataion  Failed ")}));
    EXPECT_EQ(Stored(), QStringList());
}

TEST_F(EntrySubForms, WithoutConditionTheTotalsAreNeverComparedNorTheSubFormShown)
{
    // The 90 would fall short of 100 with partial not allowed, so a save that succeeds shows that
    // the missing condition switches the comparison off.
    Def(QStringLiteral("ControlExprn = 0"));
    TFRMGenInputForm *w = Typed({QStringLiteral("Bolt")}, {{1, "B1", "90", ""}});
    Show(w);
    TKorvexGrid *g = Lines(w);
    g->SelectCell(g->FindColumn(QStringLiteral("Qty")), 1);
    g->InnerGrid()->setFocus();
    Driver driver;
    w->InvokeSubForm(1, QString(), true);
    EXPECT_EQ(driver.shown, QStringList());
    EXPECT_TRUE(w->SaveCurrentDocument()) << m_dialogs.texts().join(u'|').toStdString();
}

TEST_F(EntrySubForms, LookupFailuresGiveTheirMessages)
{
    TFRMGenInputForm *w = Typed({QStringLiteral("Bolt")});
    TKorvexGrid *g = Lines(w);
    // A second definition: the grid's column no longer decides alone.
    docs.Exec("insert into SUBFORMDEF (SubformDefid, Transid, Name, FrameNo, FrameType, InvokeFrame, InvokeField, "
              "Basedonframe, ControlExprn) values (702, 'SD', 'Notes', 6, 's', 2, 'Amount', 2, 90)");
    TQuery *set = w->DataModule()->FindQuery(QStringLiteral("SubFormdef"));
    set->Close();
    set->Open();
    g->SelectCell(g->FindColumn(QStringLiteral("Item")), 1);
    EXPECT_TRUE(w->LocateSubFormDefinition(g, QString())) << "the grid's frame finds Bills";
    EXPECT_EQ(w->Manager()->SubFormFrameNo, 5);
    // Bills now has invoke frame 3 and Notes has 2, so frame 4 of the grid finds neither; with the
    // name Other there is nothing left to match, and the lookup answers false.
    Def(QStringLiteral("InvokeFrame = 3"));
    set->Close();
    set->Open();
    EXPECT_FALSE(w->LocateSubFormDefinition(g, QStringLiteral("Other")));
    EXPECT_TRUE(w->LocateSubFormDefinition(g, QStringLiteral("notes"))) << "the caption names a definition";
    EXPECT_EQ(w->Manager()->SubFormFrameNo, 6);
    try {
        w->IsSubFormAllowed(g, QStringLiteral("Other"));
        ADD_FAILURE() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Invoke field or Invoke frame is wrong"));
    }
    // With the definition query closed, the lookup raises an error instead of answering false.
    set->Close();
    try {
        w->LocateSubFormDefinition(g, QString());
        ADD_FAILURE() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("SubForm is not assigned"));
    }
}

TEST_F(EntrySubForms, ActionRunsTheRowAndShowsTheSubFormOfThatRowWithItsKey)
{
    TFRMGenInputForm *w = Typed({QStringLiteral("Bolt"), QStringLiteral("Nut")});
    Show(w);
    TKorvexGrid *g = Lines(w);
    ASSERT_TRUE(g->SelectCell(g->FindColumn(QStringLiteral("Qty")), 2));
    g->InnerGrid()->setFocus();
    // Columns 1 and 2 of the sub-form are Bill and Amt. The 100 equals the parent value, so OK can
    // accept it; two decimals make it 100.00 in the store.
    Driver driver([](TFrmSubFormMain *f) {
        TKorvexGrid *sub = f->KorvexGrid();
        sub->SetCells(1, 1, QStringLiteral("B9"));
        sub->SetCells(2, 1, QStringLiteral("100"));
        QTest::mouseClick(f->findChild<QPushButton *>(QStringLiteral("btnOk")), Qt::LeftButton);
    });
    w->RunSubFormAction(QString());
    EXPECT_EQ(driver.shown, QStringList{"2/Nut"});
    EXPECT_EQ(Bills(w), QStringList{"2:B9=100.00"});
    EXPECT_EQ(w->Manager()->SubFormGrid, nullptr) << "the sub-form's grid is let go";
    EXPECT_EQ(w->Manager()->Evaluator().GetVariable(QStringLiteral("ActiveFrame")), QStringLiteral("4"));
}

TEST_F(EntrySubForms, LeavingTheGridPopsTheSubFormForEveryFilledRow)
{
    Def(QStringLiteral("alwayspop = 't', InvokeField = ''"));
    TFRMGenInputForm *w = Typed({QStringLiteral("Bolt"), QStringLiteral("Nut"), QStringLiteral("Washer")});
    Show(w);
    TKorvexGrid *g = Lines(w);
    ASSERT_TRUE(g->SelectCell(g->FindColumn(QStringLiteral("Item")), 1));
    g->InnerGrid()->setFocus();
    // The focus has to be in the grid, or in its open cell editor, before it is moved away;
    // otherwise the grid would not be left and the sub-forms would not pop.
    KORVEX_TRY_VERIFY(g->InnerGrid()->hasFocus() || (g->CellEditor() && g->CellEditor()->hasFocus()));
    Driver driver;
    w->Manager()->FieldControl(QStringLiteral("DocNo"))->setFocus(Qt::TabFocusReason);
    // The sub-forms come one after another while the event loop runs, so the list is polled until
    // it holds the three rows. InvokeField is empty, so no single column decides.
    KORVEX_TRY_COMPARE(driver.shown, (QStringList{"1/Bolt", "2/Nut", "3/Washer"}));
    // Without alwayspop leaving the grid shows nothing.
    Def(QStringLiteral("alwayspop = 'f'"));
    TQuery *set = w->DataModule()->FindQuery(QStringLiteral("SubFormdef"));
    set->Close();
    set->Open();
    driver.shown.clear();
    g->InnerGrid()->setFocus();
    w->Manager()->FieldControl(QStringLiteral("DocNo"))->setFocus(Qt::TabFocusReason);
    // That nothing happens cannot be polled for, so the events get a short time to do their work.
    QTest::qWait(20);
    EXPECT_EQ(driver.shown, QStringList());
}

TEST_F(EntrySubForms, ChangedParentKeyDropsItsSubRowsAndLoadingStampsTheKeys)
{
    // Without the condition, the totals of 30 for both rows are not held against 100 and the
    // document can be saved.
    Def(QStringLiteral("ControlExprn = 0"));
    TFRMGenInputForm *w = Typed({QStringLiteral("Bolt"), QStringLiteral("Nut")},
                                {{1, "B1", "10", ""}, {1, "B2", "20", ""}, {2, "N1", "30", ""}});
    ASSERT_TRUE(w->SaveCurrentDocument()) << m_dialogs.texts().join(u'|').toStdString();
    // Turns the window's new document into the stored one, so that LoadDocument reads it back and
    // puts the Item of the parent row into each sub-form row as Item_IdField.
    w->RecordId = IdOf(QStringLiteral("D1"));
    w->IsNew = false;
    w->LoadDocument();
    EXPECT_EQ(Bills(w, true), (QStringList{"1:B1=10/Bolt", "1:B2=20/Bolt", "2:N1=30/Nut"}));
    w->Manager()->SetFieldValue(QStringLiteral("Item"), 1, QStringLiteral("Screw"));
    ASSERT_TRUE(w->SaveCurrentDocument()) << m_dialogs.texts().join(u'|').toStdString();
    EXPECT_EQ(docs.Rows("select Bill from SDBILLS order by Bill"), QStringList{"N1"});
}

// The document links to a new document of its own type with the same number and grid lines; the target's sub-form
// "Bills" is due for the lines whose Qty is not 2.
class LinkedSubForms : public EntrySubForms
{
protected:
    void SetUp() override
    {
        EntrySubForms::SetUp();
        // True for Qty 1 and 3, false for Qty 2. ValidateExprn1 = 0 leaves the totals uncompared,
        // so the source can be saved although its due lines have no sub-form rows.
        docs.Exec("insert into REPEXPR (Exprid, Expression) values (94, 'IIF(Qty=2,{f},{t})')");
        Def(QStringLiteral("ControlExprn = 94, ValidateExprn1 = 0"));
        docs.Exec("INSERT INTO LINKENTRYDOC (LinkentryDocid, LinkdefName, SourceTransid, TargetTransid, Selected, "
                  "BasedonFrame, ActualBasedonFrame) VALUES (1, 'Copy', 'SD', 'SD', 'T', 0, 0)");
        int id = 0;
        for (const auto &[field, row] : {std::pair{"DocNo", 1}, {"Item", 0}, {"Qty", 0}})
            docs.Exec("INSERT INTO LINKENTRYDOCDETAIL (LinkEntryDocDetailid, LinkEntryDocid, SourceTransid, SourceFieldName, "
                      "SourceRowNo, TargetFieldName, TargetRowno, RowOrder) VALUES (:k, 1, 'SD', :f, :r, :f, :r, :k)",
                      {{"k", ++id}, {"f", QString::fromLatin1(field)}, {"r", row}});
    }

    TFRMGenInputForm *Source()
    {
        TFRMGenInputForm *w = Typed({QStringLiteral("Bolt"), QStringLiteral("Nut"), QStringLiteral("Washer")});
        w->Manager()->Evaluator().RegisterVariable(QStringLiteral("showsubform"), u'c', QStringLiteral("SD"));
        w->ApplyShowSubForm();
        return w;
    }

    QStringList TargetBills()
    {
        // T1SourceId above 0 marks the document made by the link, so rows of the source are left
        // out.
        return docs.Rows("select b.Bill, b.Amt from SDBILLS b join SDMAIN m on m.SDMAINid = b.SDMAINId "
                         "where m.T1SourceId > 0 order by b.Bill");
    }
};

TEST_F(LinkedSubForms, DueSubFormsOfTheTargetAreShownRowByRowAndTheirRowsSavedWithIt)
{
    TFRMGenInputForm *w = Source();
    Driver driver([](TFrmSubFormMain *f) {
        // The target's sub-form works on a store and has no manager, unlike one opened from the
        // entry window.
        EXPECT_TRUE(f->StoreMode);
        EXPECT_EQ(f->Manager, nullptr);
        if (f->ParentRow != 1)
            return; // cancelled: the next showing follows
        f->KorvexGrid()->SetCells(1, 1, QStringLiteral("T1"));
        f->KorvexGrid()->SetCells(2, 1, QStringLiteral("25"));
        QTest::mouseClick(f->findChild<QPushButton *>(QStringLiteral("btnOk")), Qt::LeftButton);
    });
    ASSERT_TRUE(w->SaveCurrentDocument()) << m_dialogs.texts().join(u'|').toStdString();
    EXPECT_EQ(driver.shown, (QStringList{"1/Bolt", "3/Washer"}));
    // Cancelling the sub-form of row 3 does not undo the save: T1 of row 1 is stored and both
    // documents exist.
    EXPECT_EQ(TargetBills(), QStringList{"T1|25"});
    EXPECT_EQ(docs.Rows("select count(*) from SDMAIN"), QStringList{"2"});
}

TEST_F(LinkedSubForms, ASelectionSubFormsViewReadsTheParentRowOfTheTargetStore)
{
    Def(QStringLiteral("Queryname = 'Open bills', LinkField = 'Bill'"));
    QStringList asked;
    EntryHooks::Instance().RunDocumentQuery = [&](TKorvexGrid *grid, const QString &query, int row, TICManager *manager,
                                                  QLabel *, TKorvexQueryDM *) {
        // Item is read through the grid's parser, which must answer with the parent line of the
        // target. The words about a manager are added if one is passed; the expected list shows
        // that none is.
        asked << QStringLiteral("%1 %2:%3%4").arg(query).arg(row).arg(grid->Parser->GetVariable(QStringLiteral("Item")),
                                                                   manager ? QStringLiteral(" with manager") : QString());
    };
    TFRMGenInputForm *w = Source();
    Driver driver;
    ASSERT_TRUE(w->SaveCurrentDocument()) << m_dialogs.texts().join(u'|').toStdString();
    EXPECT_EQ(asked, (QStringList{"Open bills 1:Bolt", "Open bills 3:Washer"}));
}

TEST_F(LinkedSubForms, ConditionZeroOrAMissingKeyRecord)
{
    // With no key field of this name the sub-forms are still shown for the due rows, but without
    // the parent's Item.
    Def(QStringLiteral("IdField = 'Missing'"));
    {
        TFRMGenInputForm *w = Source();
        Driver driver;
        ASSERT_TRUE(w->SaveCurrentDocument()) << m_dialogs.texts().join(u'|').toStdString();
        EXPECT_EQ(driver.shown, (QStringList{"1/", "3/"})) << "no key record: empty parent ids";
        delete w;
    }
    Def(QStringLiteral("ControlExprn = 0"));
    TFRMGenInputForm *w = Source();
    w->Manager()->SetFieldValue(QStringLiteral("DocNo"), 0, QStringLiteral("D2"));
    Driver driver;
    ASSERT_TRUE(w->SaveCurrentDocument()) << m_dialogs.texts().join(u'|').toStdString();
    EXPECT_EQ(driver.shown, QStringList());
}

TEST_F(LinkedSubForms, AnErrorOpeningATargetsSubFormRollsTheSourceBack)
{
    // The sub-form has no column of this name. The error comes up while the target's first
    // sub-form opens, before a window is seen, and the source document is taken back with it.
    Def(QStringLiteral("ValidateColumn1 = 'Nope'"));
    TFRMGenInputForm *w = Source();
    Driver driver;
    EXPECT_FALSE(w->SaveCurrentDocument());
    EXPECT_EQ(m_dialogs.texts(), QStringList{"No Value for Validate Column"});
    EXPECT_EQ(Stored(), QStringList());
    EXPECT_EQ(driver.shown, QStringList());
}

} // namespace
