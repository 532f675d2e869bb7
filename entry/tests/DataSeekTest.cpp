// The data-seek dialog: its script block, search fields, the remembered search field, filling fields and loading
// the chosen document.
#include "entry/tests/FillFixture.h"
#include "entry/tests/RenderCheck.h"

#include "entry/UFromListEdit.h"
#include "entry/uDataSeek.h"
#include "foundation/uKorvexIni.h"

#include <QComboBox>
#include <QPushButton>

namespace {

// Tests reach the dialog in two ways: through ShowDataSeek, where it runs modally and WhenModal
// acts inside it, or through Seek, which configures one without showing it so that its parts can
// be called directly.
class DataSeek : public FillFixture
{
protected:
    void SetUp() override
    {
        FillFixture::SetUp();
        Stock(1, "Bolt", 5);
        Stock(2, "Nut", 7);
        docs.Exec("DELETE FROM EXPRSET WHERE TRANSID = 'SD' AND COALESCE(QUERYMASTERID, 0) <> 12345678");
        // A block runs from its heading in braces to the next one, and headings are written in
        // mixed case while the tests ask for "By Number" or "Pick Stock". The comment line and the
        // blank line in the first block must not disturb its reading, and the closing "{other
        // block}" must not become part of "broken".
        docs.Exec("INSERT INTO EXPRSET (EXPRSETID, TRANSID, EXPRESSION, QUERYMASTERID) VALUES (78, 'SD', :e, 0)",
                  {{"e", QStringList({
                             "{DataSeek Find Docket}",
                             "// the stored dockets",
                             "sql:='select SDMAINid, DocNo from SDMAIN order by DocNo'",
                             "",
                             "{dataseek by number}",
                             "sql:='select DocNo from SDMAIN'",
                             "{dataseek pick stock}",
                             "sql:='select StockId as code, ItemName as name, Qty from STOCK order by StockId'",
                             "mapstring:='PItem=name, PQty=Qty'",
                             "searchfields:='name,code'",
                             "{dataseek header stock}",
                             "sql:='select StockId as id, ItemName as name from STOCK'",
                             "mapstring:='DocNo=name'",
                             "hidecolumns:='ID'",
                             "gridheight:=120",
                             "{dataseek broken}",
                             "sql:='select * from STOCK'",
                             "mapstring:='DocNo'",
                             "{other block}",
                         }).join(u'\n')}});
        w = Open();
        ASSERT_NE(w, nullptr);
    }

    // The dialog for a seek as the entry window makes it, configured.
    std::unique_ptr<TfrmDataSeek> Seek(const QString &name, int row = 1)
    {
        // Owned by the caller although w is the parent: the pointer goes at the end of the test
        // body, before TearDown, and Qt then takes the dialog off its parent's list. If
        // ConfigureSeek throws, the dialog is freed as well.
        auto d = std::make_unique<TfrmDataSeek>(w);
        d->SeekName = name;
        d->DatabaseName = docs.DatabaseName;
        d->Manager = w->Manager();
        d->Evaluator = &w->Manager()->Evaluator();
        d->TargetRow = row;
        d->TransId = "SD";
        d->MainTableName = "SDMAIN";
        // Called last, so that the connection, the evaluator and the names are in place when the
        // script block is read and the query is set up.
        d->ConfigureSeek(name);
        return d;
    }
    static QStringList Items(QComboBox *c)
    {
        QStringList out;
        for (int i = 0; i < c->count(); ++i)
            out << c->itemText(i);
        return out;
    }

    TFRMGenInputForm *w = nullptr;
};

TEST_F(DataSeek, WithoutMapTheChosenRowsIdLoadsThatDocument)
{
    SaveNew(w, "D-1", {}, "first");
    SaveNew(w, "D-2", {}, "second");
    w->NewDocument();
    // Registered before ShowDataSeek, because that call does not return until the dialog has
    // closed.
    WhenModal([](QDialog *d) {
        auto *seek = qobject_cast<TfrmDataSeek *>(d);
        ASSERT_NE(seek, nullptr);
        EXPECT_EQ(seek->windowTitle(), "Find Docket");
        ASSERT_NE(seek->LookupQuery(), nullptr);
        // The list is ordered by DocNo and would start at D-1. Moving to D-2 proves that the
        // current row decides what is loaded, not the first one.
        ASSERT_TRUE(seek->LookupQuery()->Locate("DocNo", "D-2"));
        SaveAndCheck(seek, "dataseek.png");
        QTest::mouseClick(seek->findChild<QPushButton *>("btnGo"), Qt::LeftButton);
    });
    w->ShowDataSeek("Find Docket");
    EXPECT_EQ(m_dialogs.texts(), QStringList());
    EXPECT_EQ(Shown(w), "D-2");
    EXPECT_EQ(w->RecordId, IdOf("D-2"));
}

TEST_F(DataSeek, EnterInTheComboMovesToTheLookUpFieldAndEnterThereIsGo)
{
    SaveNew(w, "D-1");
    SaveNew(w, "D-2");
    w->NewDocument();
    WhenModal([](QDialog *d) {
        auto *seek = static_cast<TfrmDataSeek *>(d);
        seek->cbSearchFor->setFocus();
        // The first Enter must leave the dialog open and pass the focus on; the second, in the
        // look-up field, closes it and loads D-1.
        QTest::keyClick(seek->cbSearchFor, Qt::Key_Return);
        ASSERT_TRUE(seek->flValue->InnerEdit->hasFocus());
        ASSERT_TRUE(seek->LookupQuery()->Locate("DocNo", "D-1"));
        QTest::keyClick(seek->flValue->InnerEdit, Qt::Key_Return);
        EXPECT_FALSE(seek->isVisible());
    });
    w->ShowDataSeek("Find Docket");
    EXPECT_EQ(Shown(w), "D-1");
    // Escape closes without effect.
    WhenModal([](QDialog *d) {
        // The cursor is moved to D-2 before Escape, so D-1 still being shown afterwards proves
        // that moving in the list alone loads nothing.
        static_cast<TfrmDataSeek *>(d)->LookupQuery()->Locate("DocNo", "D-2");
        QTest::keyClick(static_cast<TfrmDataSeek *>(d)->cbSearchFor, Qt::Key_Escape);
        EXPECT_FALSE(d->isVisible());
    });
    w->ShowDataSeek("Find Docket");
    EXPECT_EQ(Shown(w), "D-1");
}

TEST_F(DataSeek, WithoutTheIdColumnNothingLoads)
{
    SaveNew(w, "D-1");
    w->NewDocument();
    // This block's query returns DocNo but not SDMAINid, so there is no id to load by. Go then
    // leaves the window on its empty new document.
    WhenModal([](QDialog *d) { QTest::mouseClick(d->findChild<QPushButton *>("btnGo"), Qt::LeftButton); });
    w->ShowDataSeek("By Number");
    EXPECT_EQ(Shown(w), "");
    EXPECT_TRUE(w->IsNew);
}

TEST_F(DataSeek, ASeekWithoutBlockClosesWithoutEffect)
{
    // No block has this name, so neither the query nor the look-up field is made. Go must cope
    // with both being absent and still close the dialog as accepted.
    auto d = Seek("Nowhere");
    EXPECT_EQ(d->LookupQuery(), nullptr);
    EXPECT_EQ(d->findChild<TFromListEdit *>("flValue"), nullptr);
    d->btnGoClick();
    EXPECT_EQ(d->result(), QDialog::Accepted);
}

TEST_F(DataSeek, TheMapFillsTheFocusedGridRowOrRowOne)
{
    // Row 2 is the target, so Nut and its quantity 7 go there and row 1 must stay empty. The map
    // has a blank after its comma, which must not become part of the field name PQty.
    auto d = Seek("Pick Stock", 2);
    ASSERT_NE(d->LookupQuery(), nullptr);
    ASSERT_TRUE(d->LookupQuery()->Locate("name", "Nut"));
    d->ApplySeek();
    TKorvexGrid *g = Grid(w, 5);
    EXPECT_EQ(g->Cells(g->FindColumn("PItem"), 2), "Nut");
    EXPECT_EQ(g->GetCellValue(g->FindColumn("PQty"), 2).toDouble(), 7);
    EXPECT_EQ(g->Cells(g->FindColumn("PItem"), 1), "");

    // DocNo is a header field, so the target row plays no part and the value appears as the
    // window's document number.
    auto h = Seek("Header Stock");
    ASSERT_TRUE(h->LookupQuery()->Locate("name", "Bolt"));
    h->ApplySeek();
    EXPECT_EQ(Shown(w), "Bolt");
}

TEST_F(DataSeek, SearchFieldsComeInTheirOrderAndTheChosenOneOrdersAndLeadsTheList)
{
    auto d = Seek("Pick Stock");
    // The order is that of searchfields, not of the query, which selects code before name. With no
    // choice remembered, the first entry is the current one.
    EXPECT_EQ(Items(d->cbSearchFor), QStringList({"name", "code"}));
    EXPECT_EQ(d->cbSearchFor->currentText(), "name");
    d->cbSearchFor->setCurrentIndex(1);
    // Called by hand, since the dialog is not shown and the combo never has a focus to lose.
    d->cbSearchForExit();
    // The number is the column's place in the SELECT: code is 1 and name is 2. The block's own
    // "order by StockId" has to be replaced, not added to, hence the count of one.
    EXPECT_TRUE(d->LookupQuery()->SQL().endsWith(" order by 1")) << d->LookupQuery()->SQL().toStdString();
    EXPECT_EQ(d->LookupQuery()->SQL().count("order"), 1);
    EXPECT_EQ(d->ShownFields(), QStringList({"code", "name"}));
    // The key joins the document type, ">", the seek's name and "SearchField", so the choice is
    // remembered separately for each seek of a type.
    EXPECT_EQ(ReadIniValue("SD>Pick StockSearchField"), "code");
    d->cbSearchFor->setCurrentIndex(0);
    d->cbSearchForExit();
    EXPECT_TRUE(d->LookupQuery()->SQL().endsWith(" order by 2"));
    EXPECT_EQ(d->ShownFields(), QStringList({"name", "code"}));

    // The last search field comes back the next time.
    d->cbSearchFor->setCurrentIndex(1);
    d->cbSearchForExit();
    // A second dialog, made while the first still exists, takes its field from the ini value and
    // applies the matching order at once.
    auto again = Seek("Pick Stock");
    EXPECT_EQ(again->cbSearchFor->currentText(), "code");
    EXPECT_TRUE(again->LookupQuery()->SQL().endsWith(" order by 1"));
}

TEST_F(DataSeek, HiddenColumnsAreNoSearchFields)
{
    auto d = Seek("Header Stock");
    // The block has no searchfields, so the columns of the query are offered, less the hidden one.
    // "ID" hides the column id, so case does not matter.
    EXPECT_EQ(Items(d->cbSearchFor), QStringList({"name"}));
    EXPECT_EQ(d->flValue->DropHeight, 120);
    EXPECT_EQ(d->Map(), (QList<QPair<QString, QString>>{{"DocNo", "name"}}));
}

TEST_F(DataSeek, AMapItemWithoutEqualsIsRefused)
{
    // The inner try checks the message and throws again; without the second throw EXPECT_THROW
    // would see no exception and fail.
    EXPECT_THROW(
        {
            try {
                Seek("Broken");
            } catch (const Exception &e) {
                EXPECT_EQ(e.Message(), "Invalid map string");
                throw;
            }
        },
        Exception);
    // Opened through the window, the same error reaches the user as a message and does not leave
    // ShowDataSeek as an exception.
    w->ShowDataSeek("Broken");
    EXPECT_EQ(m_dialogs.texts(), QStringList({"Invalid map string"}));
}

} // namespace
