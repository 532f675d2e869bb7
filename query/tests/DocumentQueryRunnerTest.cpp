// The IViews an open document runs through the real runner: the fill grid of the IView kind with the entry
// window's screen manager, and the selection sub-form without one (its values from the grid's evaluator).
#include "entry/tests/FillFixture.h"

#include "docstore/uStoreData.h"
#include "entry/USubformMain.h"
#include "entry/uFillGrid.h"
#include "foundation/TKorvexQueryDM.h"
#include "platform/Exception.h"
#include "platform/ScriptedDialogs.h"
#include "query/ui/DocumentQueryRunner.h"
#include "query/tests/CompanyIView.h"

#include <QPushButton>

namespace {

// Checks that IViews started from a document get their parameters from it and that their rows
// reach its grids. Both fixtures set RunDocumentQuery as the entry hook, write an IView into the
// open company with CompanyIView and take the hook out again at the end. The fill grid test goes
// through the entry window, where the value of DocNo is set on the screen manager before each
// fill. The sub-form test has no screen, so Party is registered in the evaluator that the form is
// given, and this must happen before the form opens.
class FillGridIView : public FillFixture
{
protected:
    void SetUp() override
    {
        FillFixture::SetUp();
        // The hook is a shared pointer to the real runner; TearDown clears it so that later tests
        // do not run queries through it.
        EntryHooks::Instance().RunDocumentQuery = RunDocumentQuery;
        int id = 0;
        for (const auto &[item, qty, mark] : {std::tuple{"Bolt", 5, "A"}, {"Nut", 7, "B"}, {"Washer", 2, "A"}})
            docs.Exec("INSERT INTO STOCK (StockId, ItemName, Qty, Mark) VALUES (:i, :n, :q, :m)",
                      {{"i", ++id}, {"n", item}, {"q", qty}, {"m", mark}});
        CompanyIView v(QStringLiteral("Stock of a mark"));
        // The part in braces is named after the document's field DocNo, so the value in that field
        // decides which rows come back.
        TSQL &s = v.View.AddSql(QStringLiteral("Stock"), QStringLiteral("select ItemName, Qty from STOCK where Mark = "
                                                                        "{DocNo} order by StockId"));
        v.View.AddColumn(QStringLiteral("ItemName"), QStringLiteral("Character"), &s);
        v.View.AddColumn(QStringLiteral("Qty"), QStringLiteral("Numeric"), &s);
        v.Save([this](const QString &sql) { docs.Exec(sql); });
        FillGridRow("Stock of a mark", 5, 0, "f");
        // Ties a column of the IView to the grid field that receives it. PDouble has no such tie;
        // the document has to work it out.
        MapRow("Stock of a mark", "ItemName", "PItem");
        MapRow("Stock of a mark", "Qty", "PQty");
    }
    void TearDown() override
    {
        EntryHooks::Instance().RunDocumentQuery = nullptr;
        FillFixture::TearDown();
    }
};

TEST_F(FillGridIView, TheIViewsRowsForTheDocumentsValueAreCopiedIntoTheGrid)
{
    TFRMGenInputForm *w = Open();
    ASSERT_NE(w, nullptr);
    // Mark A picks Bolt and Washer by StockId and passes over Nut. PDouble comes out as twice the
    // quantity, 10.00 for 5.00, which shows that the grid's own expressions run on copied rows.
    w->Manager()->SetFieldValue("DocNo", 0, "A");
    w->ShowFillGridAction("Stock of a mark", 1);
    EXPECT_EQ(m_dialogs.texts(), QStringList());
    const QStringList picked{"PItem", "PQty", "PDouble"};
    EXPECT_EQ(RowsOf(Grid(w, 5), picked), QStringList({"Bolt|5.00|10.00", "Washer|2.00|4.00"}));
    w->Manager()->SetFieldValue("DocNo", 0, "B");
    w->ShowFillGridAction("Stock of a mark", 1);
    EXPECT_EQ(RowsOf(Grid(w, 5), picked), QStringList({"Bolt|5.00|10.00", "Washer|2.00|4.00", "Nut|7.00|14.00"}))
        << "the next fill goes below the filled rows";
}

// The selection sub-form of the sales docket: "Bills" (frame 5: Bill, Amt, Group, Due) lists the open bills of the
// parent row's party from the IView "Open Bills"; a stored row shows marked.
class SubFormIView : public ::testing::Test
{
protected:
    // Column 0 of the grid carries the mark, so the frame's fields start at 1. Group would be
    // column 3 and is not read.
    static constexpr int BillCol = 1, AmtCol = 2, DueCol = 4;

    void SetUp() override
    {
        m_dialogs.installAsService();
        docs.Install();
        EntryHooks::Instance().RunDocumentQuery = RunDocumentQuery;
        int order = 0;
        for (const char *name : {"Bill", "Amt", "Group", "Due"}) {
            ++order;
            // Amt and Due, the second and fourth fields, are numbers with two decimals; the other
            // two are text.
            const bool number = order == 2 || order == 4;
            docs.Exec(QStringLiteral("insert into [PARAMETERS] (Parameterid, Transid, Name, caption, Type, Width, Decimals, "
                                     "ModeofEntry, Orders, FrameNo, Hidden, Empty, ReadOnly, AsGrid, SaveTableName, "
                                     "Pwidth, SourceKey, NoDuplicate, suggestive, Exprn, ValidateExpr) values (:id, 'SD', "
                                     ":n, :n, :t, 12, :d, 'To Be Entered', :o, 5, 'F', 'T', 'F', 'T', 'SDBILLS', 20, "
                                     "'F', 'F', 'F', 0, 0)"),
                      {{"id", 700 + order}, {"n", QString::fromLatin1(name)}, {"t", number ? "n" : "c"},
                       {"d", number ? 2 : 0}, {"o", order}});
        }
        docs.Exec(QStringLiteral("insert into REPEXPR (Exprid, Expression) values (81, '100')"));
        // Links the frame to the IView by its caption "Open Bills", and names Bill as the field by
        // which a listed row is matched with a stored one.
        docs.Exec(QStringLiteral("insert into SUBFORMDEF (SubformDefid, Transid, Name, FrameNo, FrameType, InvokeField, "
                                 "ValidateColumn1, ValidateExprn1, AllowPartial, InvokeOnChange, Heading1, Heading2, "
                                 "Basedonframe, QueryName, LinkField, CopyColumn) values (701, 'SD', 'Bills', 5, 's', "
                                 "'Qty', 'Amt', 0, 't', 'f', 'Bills', 'entry', 4, 'Open Bills', 'Bill', 'Due')"));
        docs.Exec(QStringLiteral("create table OPENBILL (BILL Text(10), PARTY Text(20), DUE Double)"));
        for (const auto &[bill, party, due] : {std::tuple{"INV-1", "Acme", 70}, {"INV-2", "O'Neil", 40},
                                               {"INV-3", "Acme", 30}})
            docs.Exec(QStringLiteral("insert into OPENBILL values (:b, :p, :d)"), {{"b", bill}, {"p", party}, {"d", due}});
        CompanyIView v(QStringLiteral("Open Bills"));
        // The constants for AMT and GRP fill the places of fields the table does not have, so the
        // four columns stand in the same order as the frame's fields.
        TSQL &s = v.View.AddSql(QStringLiteral("Bills"), QStringLiteral("select BILL, 0 as AMT, '' as GRP, DUE from "
                                                                        "OPENBILL where PARTY = {Party} order by BILL"));
        v.View.AddColumn(QStringLiteral("bill"), QStringLiteral("Character"), &s).ColumnHeading = QStringLiteral("Bill");
        v.View.AddColumn(QStringLiteral("amt"), QStringLiteral("Numeric"), &s).ColumnHeading = QStringLiteral("Amt");
        // Here the column and its heading differ: GROUP is a keyword in SQL, so the query says GRP
        // and the heading gives the field's name.
        v.View.AddColumn(QStringLiteral("grp"), QStringLiteral("Character"), &s).ColumnHeading = QStringLiteral("Group");
        v.View.AddColumn(QStringLiteral("due"), QStringLiteral("Numeric"), &s).ColumnHeading = QStringLiteral("Due");
        v.Save([this](const QString &sql) { docs.Exec(sql); });
        // The stored bill of the parent row.
        for (const auto &[name, value] : {std::pair{QStringLiteral("Bill"), QStringLiteral("INV-3")},
                                          std::pair{QStringLiteral("Amt"), QStringLiteral("30")}}) {
            // Stores INV-3 with the amount 30 in frame 5, the frame of the sub-form.
            store.StoreField(name, name == u"Amt" ? u'n' : u'c', QStringLiteral("SDBILLS"), value, QString(), 1, 0, 0, 5,
                             0, false);
            // Attaches the stored value to parent row 1, the same row that Open gives the form;
            // without the link the bill would not belong to the row being opened.
            store.SetFieldParentRow(name, 1, 1);
        }
    }
    void TearDown() override
    {
        // The form keeps plain pointers to store and eval, so it is deleted here while those
        // members still exist. A null form, as after a failed start, does no harm.
        delete form;
        EntryHooks::Instance().RunDocumentQuery = nullptr;
    }
    void Open()
    {
        // Everything the form needs is set before OpenSubForm, which loads the rows. The query
        // module is a child of the form and goes with it. A form from an earlier call must be
        // deleted by the caller, since the pointer is overwritten.
        form = new TFrmSubFormMain;
        form->TransId = DocumentTypeFixture::TransId;
        form->Store = &store;
        form->Evaluator = &eval;
        form->ParentRow = 1;
        form->QueryDM = new TKorvexQueryDM(DocumentTypeFixture::DatabaseName, form);
        form->OpenSubForm(QStringLiteral("Open Bills"), QStringLiteral("Bills"));
    }
    QStringList Bills() const
    {
        QStringList out;
        TKorvexGrid *g = form->KorvexGrid();
        // Row 0 holds the headings. Each data row gives the mark, the bill, the amount and the due
        // sum, as in ".INV-3|30|30"; an unmarked row has nothing before the bill.
        for (int r = 1; r < g->RowCount(); ++r)
            out << g->Cells(0, r) + g->Cells(BillCol, r) + u'|' + QString::number(g->GetCellValue(AmtCol, r).toDouble())
                       + u'|' + QString::number(g->GetCellValue(DueCol, r).toDouble());
        return out;
    }

    DocumentTypeFixture docs;
    ScriptedDialogs m_dialogs;
    TStoreData store;
    TKorvexEVAL eval;
    TFrmSubFormMain *form = nullptr;
};

TEST_F(SubFormIView, WithoutAScreenTheParentRowsVariablesChooseTheRows)
{
    eval.RegisterVariable(QStringLiteral("Party"), u'c', QStringLiteral("Acme"));
    Open();
    // The IView gives 0 as the amount of both bills. INV-1 keeps it, while INV-3 is found among
    // the stored rows and takes the stored 30 together with the mark.
    EXPECT_EQ(Bills(), QStringList({"INV-1|0|70", ".INV-3|30|30"})) << "the stored bill marked with its amount";
    delete form;
    form = nullptr;
    eval.RegisterVariable(QStringLiteral("Party"), u'c', QStringLiteral("O'Neil"));
    Open();
    // INV-3 is still stored for the parent row but belongs to Acme, so it is not listed here and
    // nothing is marked.
    EXPECT_EQ(Bills(), QStringList({"INV-2|0|40"})) << "a quote in the value is bound";
}

} // namespace
