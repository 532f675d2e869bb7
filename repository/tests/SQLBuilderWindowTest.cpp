// The "SQL Builder" dialog on an active window over a company's design rows: choosing a document by its
// description, moving fields, the statement and the buttons it enables, ORDER BY and GROUP BY, the run into the
// grid, and the ends with and without a result. Statements that are not one SELECT are never run.
#include "repository/tests/SQLBuilderTestFixture.h"

#include "entry/UFromListEdit.h"
#include "repository/uInputSQL.h"
#include "repository/ui/uSQLBuilderWindow.h"

#include <QCheckBox>
#include <QFrame>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

namespace {

// The expected statement for CODE, QTY, VDATE and ITEM. It ends in a blank, which the memo keeps
// and ResultSQL does not.
const QString MainAndFrame = QStringLiteral(
    R"(SELECT A."SO1ID",A."CODE", A."QTY", A."VDATE", B."SO2ID",B."ITEM"  FROM  "SO1" A, "SO2" B  WHERE A."SO1ID" = B."SO1ID" )");

// Drives the dialog through key, mouse and focus events, then reads its widgets and public
// members. Each test starts with a new dialog and no document chosen.
class SQLBuilderWindow : public SQLBuilderFixture
{
protected:
    void SetUp() override
    {
        // The company must be connected before the dialog exists, because the dialog's documents
        // and fields come from its design rows.
        SQLBuilderFixture::SetUp();
        dlg = std::make_unique<TfrmSQLBuilder>();
        dlg->show();
        dlg->activateWindow();
        // Without an active window QApplication::focusWidget() is null, and choosing a document
        // depends on focus changes. A fatal failure here keeps the test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
    }
    void TearDown() override
    {
        // The dialog goes first, while the connection it works on is still open.
        dlg.reset();
        SQLBuilderFixture::TearDown();
    }

    // Types into the picker and then leaves it; leaving is what makes the choice. A failed
    // assertion ends only this helper, so the test itself goes on.
    void ChooseDocument(const QString &description)
    {
        ASSERT_EQ(QApplication::focusWidget(), dlg->TrandescList->InnerEdit) << "the picker has the focus";
        QTest::keyClicks(dlg->TrandescList->InnerEdit, description);
        dlg->AvFieldList->setFocus(Qt::TabFocusReason);
    }

    // A field that is picked leaves the available list, so picking it twice fails at the size
    // check. That check also keeps first() from being called on an empty list.
    void Pick(const QString &field)
    {
        const QList<QListWidgetItem *> found = dlg->AvFieldList->findItems(field, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << field.toStdString();
        dlg->AvFieldList->setCurrentItem(found.first());
        QTest::mouseClick(dlg->LtoRSingle, Qt::LeftButton);
    }

    static void Click(QAbstractButton *b) { QTest::mouseClick(b, Qt::LeftButton); }

    QStringList Available() const
    {
        QStringList names;
        for (int i = 0; i < dlg->AvFieldList->count(); ++i)
            names << dlg->AvFieldList->item(i)->text();
        return names;
    }
    // A chosen item's text carries padding and the document's id. Only table and field are kept,
    // giving for example "so1.CODE".
    QStringList ChosenNames() const
    {
        QStringList names;
        for (int i = 0; i < dlg->SelectedList->count(); ++i)
            names << TSQLBuilder::ItemTable(dlg->SelectedList->item(i)->text()) + u'.' +
                         TSQLBuilder::ItemFieldName(dlg->SelectedList->item(i)->text());
        return names;
    }

    std::unique_ptr<TfrmSQLBuilder> dlg;
};

TEST_F(SQLBuilderWindow, ChooseGenerateRunAndTakeTheStatement)
{
    EXPECT_EQ(dlg->windowTitle(), "SQL Builder");
    EXPECT_FALSE(dlg->btnOk->isEnabled());
    EXPECT_FALSE(dlg->BtnRun->isEnabled());
    EXPECT_FALSE(dlg->DbGridPanel->isVisible());
    ChooseDocument(QStringLiteral("sales order"));
    EXPECT_EQ(dlg->TransId, "SO");
    EXPECT_EQ(Available(), (QStringList{"CODE", "PARTY", "QTY", "VDATE", "ITEM"}));

    // The order of these clicks becomes the order of the select list.
    for (const char *f : {"CODE", "QTY", "VDATE", "ITEM"})
        Pick(QString::fromLatin1(f));
    EXPECT_EQ(ChosenNames(), (QStringList{"so1.CODE", "so1.QTY", "so1.VDATE", "so2.ITEM"}));
    EXPECT_EQ(Available(), QStringList{"PARTY"});
    EXPECT_TRUE(dlg->btnGenerateSQL->isEnabled());
    EXPECT_TRUE(dlg->btClear->isEnabled());
    // Chosen fields alone enable Generate; Run waits until there is a statement.
    EXPECT_FALSE(dlg->BtnRun->isEnabled());
    EXPECT_TRUE(dlg->BtnMoveUp->isEnabled());

    Click(dlg->btnGenerateSQL);
    EXPECT_EQ(dlg->mmSQL->toPlainText(), MainAndFrame);
    // The ids stand in the order of the chosen list: 101 CODE, 103 QTY, 104 VDATE, 105 ITEM.
    // PARTY, 102, was not picked.
    EXPECT_EQ(dlg->SelectedIds, (QStringList{"101", "103", "104", "105"}));
    // The count is already 1 after the first Generate, before the Run button has been clicked.
    EXPECT_EQ(dlg->RunCount, 1);
    EXPECT_FALSE(dlg->btnGenerateSQL->isEnabled()) << "disabled until something changes";
    EXPECT_TRUE(dlg->BtnRun->isEnabled());
    EXPECT_TRUE(dlg->btnOk->isEnabled());

    Click(dlg->ChkGroup);
    EXPECT_TRUE(dlg->btnGenerateSQL->isEnabled());
    Click(dlg->btnGenerateSQL);
    EXPECT_TRUE(dlg->mmSQL->toPlainText().endsWith(
        R"(B."SO1ID" GROUP BY  A."SO1ID",A."CODE", A."QTY", A."VDATE", B."SO2ID",B."ITEM")"));
    // This second click unticks the box, so the next Generate must drop the GROUP BY part without
    // a trace.
    Click(dlg->ChkGroup);
    Click(dlg->btnGenerateSQL);
    EXPECT_EQ(dlg->mmSQL->toPlainText(), MainAndFrame) << "the same text again";

    Click(dlg->BtnRun);
    EXPECT_TRUE(dlg->DbGridPanel->isVisible());
    EXPECT_FALSE(dlg->TrandescList->isVisible());
    // Order 1 with its two lines gives 2 rows. The 6 columns are the four chosen fields plus the
    // key columns SO1ID and SO2ID.
    EXPECT_EQ(dlg->DBGrid->model()->rowCount(), 2);
    EXPECT_EQ(dlg->DBGrid->model()->columnCount(), 6);
    EXPECT_TRUE(dlg->btnOk->isEnabled());
    EXPECT_FALSE(dlg->btnGenerateSQL->isEnabled());
    // Button2 leads back from the grid to the choice of fields, and the statement can be run
    // again.
    Click(dlg->Button2);
    EXPECT_FALSE(dlg->DbGridPanel->isVisible());
    EXPECT_TRUE(dlg->TrandescList->isVisible());
    EXPECT_TRUE(dlg->BtnRun->isEnabled());

    Click(dlg->btnOk);
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_EQ(dlg->ResultSQL, MainAndFrame.trimmed());
    // No message may have appeared on the whole way from choice to OK.
    EXPECT_TRUE(m_dialogs.texts().isEmpty());
}

TEST_F(SQLBuilderWindow, OrderByPicksItemsInsteadOfMovingThemBack)
{
    ChooseDocument(QStringLiteral("Sales Order"));
    Pick(QStringLiteral("CODE"));
    Pick(QStringLiteral("ITEM"));
    Click(dlg->Chkorder);
    // With the order box ticked, the button that otherwise moves an item back adds the current row
    // to the order list. Row 1 gives ITEM, row 0 gives CODE, and the repeated click on row 0 adds
    // nothing.
    dlg->SelectedList->setCurrentRow(1);
    Click(dlg->RtoLSingle);
    dlg->SelectedList->setCurrentRow(0);
    Click(dlg->RtoLSingle);
    Click(dlg->RtoLSingle);
    EXPECT_EQ(ChosenNames(), (QStringList{"so1.CODE", "so2.ITEM"})) << "nothing moved back";
    EXPECT_EQ(dlg->H_EdOrder->text(), "ITEM,CODE") << "each item once, in the order picked";
    Click(dlg->btnGenerateSQL);
    EXPECT_TRUE(dlg->mmSQL->toPlainText().endsWith(R"(  ORDER BY B."ITEM", A."CODE")"))
        << dlg->mmSQL->toPlainText().toStdString();

    // Once the box is unticked the same button moves items back again, as the click on row 1 below
    // shows.
    Click(dlg->Chkorder);
    EXPECT_EQ(dlg->H_EdOrder->text(), "") << "unticking clears the order list";
    EXPECT_TRUE(dlg->OrderFields.isEmpty());
    dlg->SelectedList->setCurrentRow(1);
    Click(dlg->RtoLSingle);
    EXPECT_EQ(ChosenNames(), QStringList{"so1.CODE"});
    EXPECT_EQ(Available().last(), "ITEM") << "back at the end of the available list";
    EXPECT_FALSE(dlg->BtnMoveUp->isEnabled()) << "one chosen item cannot move";
}

TEST_F(SQLBuilderWindow, MovingAllAndReordering)
{
    ChooseDocument(QStringLiteral("Purchase Order"));
    EXPECT_EQ(Available(), QStringList{"CODE"}) << "choosing another document";
    dlg->TrandescList->InnerEdit->setFocus(Qt::TabFocusReason);
    // The text is cleared before typing, since keys would otherwise be added to or mixed with
    // "Purchase Order".
    dlg->TrandescList->SetText(QString());
    QTest::keyClicks(dlg->TrandescList->InnerEdit, QStringLiteral("Sales Order"));
    dlg->AvFieldList->setFocus(Qt::TabFocusReason);
    Click(dlg->LtoRmulti);
    EXPECT_EQ(ChosenNames(), (QStringList{"so1.CODE", "so1.PARTY", "so1.QTY", "so1.VDATE", "so2.ITEM"}));
    EXPECT_TRUE(Available().isEmpty());

    // PARTY goes from row 1 up to 0, then down to 1 and to 2. It must stay the current row after a
    // move, or the second click on Down would move another field. Three moves give the three
    // beeps.
    dlg->SelectedList->setCurrentRow(1);
    Click(dlg->BtnMoveUp);
    EXPECT_EQ(ChosenNames().mid(0, 2), (QStringList{"so1.PARTY", "so1.CODE"}));
    Click(dlg->BtnMoveDown);
    Click(dlg->BtnMoveDown);
    EXPECT_EQ(ChosenNames().mid(0, 3), (QStringList{"so1.CODE", "so1.QTY", "so1.PARTY"}));
    EXPECT_EQ(m_dialogs.beeps(), 3);
    Click(dlg->btnGenerateSQL);
    // Aliases are given in the order in which tables first appear: so1 is A, PARTY becomes B with
    // the third field, so2 becomes C with the last. VDATE, after PARTY, goes back to A. Three
    // tables need two conditions, joined by AND.
    EXPECT_EQ(dlg->mmSQL->toPlainText(),
              R"(SELECT A."SO1ID",A."CODE", A."QTY", B."PARTYID",B."PARTYNAME", A."VDATE", C."SO2ID",C."ITEM"  FROM  "SO1" A, "PARTY" B, "SO2" C  WHERE A."PARTY" = B."PARTYID"  AND  A."SO1ID" = C."SO1ID" )");

    Click(dlg->RtoLMulti);
    EXPECT_TRUE(ChosenNames().isEmpty());
    // Fields return in the order of the chosen list, so QTY now stands before PARTY; the design
    // order is not restored.
    EXPECT_EQ(Available(), (QStringList{"CODE", "QTY", "PARTY", "VDATE", "ITEM"}));
    EXPECT_FALSE(dlg->btnGenerateSQL->isEnabled());
    EXPECT_FALSE(dlg->BtnRun->isEnabled());
    EXPECT_FALSE(dlg->BtnMoveUp->isEnabled());
}

TEST_F(SQLBuilderWindow, ClosingWithoutOkGivesNoStatement)
{
    ChooseDocument(QStringLiteral("Sales Order"));
    Pick(QStringLiteral("CODE"));
    Click(dlg->btnGenerateSQL);
    // Shows that a statement existed, so the empty ResultSQL below comes from closing and not from
    // a failed Generate.
    ASSERT_FALSE(dlg->mmSQL->toPlainText().isEmpty());
    Click(dlg->SpClose);
    EXPECT_EQ(dlg->result(), QDialog::Rejected);
    EXPECT_EQ(dlg->ResultSQL, "");
}

TEST_F(SQLBuilderWindow, RunRefusesAnythingButOneSelectAndShowsTheDatabasesMessage)
{
    ChooseDocument(QStringLiteral("Sales Order"));
    Pick(QStringLiteral("CODE"));
    Click(dlg->btnGenerateSQL);
    // Taken before the loop, so that after each text the rows of so1 can be compared with their
    // first state.
    const QStringList before = Dump(QStringLiteral("so1"));
    // The texts are a statement that is no SELECT, a SELECT followed by a second statement, and an
    // update. Looking at the first word alone would let the middle one through.
    for (const char *sql : {"DELETE FROM so1", "SELECT * FROM so1; DELETE FROM so1", "UPDATE so1 SET QTY = 0"}) {
        SCOPED_TRACE(sql);
        m_dialogs.clear();
        // The statement is written straight into the memo, as if typed by hand, replacing the
        // generated one.
        dlg->mmSQL->setPlainText(QString::fromLatin1(sql));
        Click(dlg->BtnRun);
        EXPECT_EQ(m_dialogs.texts(), QStringList{SelectOnlyMessage});
        EXPECT_FALSE(dlg->btnOk->isEnabled());
        EXPECT_EQ(dlg->DBGrid->model()->rowCount(), 0);
        EXPECT_EQ(Dump(QStringLiteral("so1")), before);
        // Returns from the grid view so that the next round starts from the statement again.
        Click(dlg->Button2);
    }
    m_dialogs.clear();
    // This is one SELECT and passes the check on the text; the database then fails on the unknown
    // column, and its message must name it.
    dlg->mmSQL->setPlainText(QStringLiteral("SELECT NOSUCH FROM so1"));
    Click(dlg->BtnRun);
    ASSERT_EQ(m_dialogs.texts().size(), 1);
    EXPECT_TRUE(m_dialogs.texts().first().contains("NOSUCH")) << m_dialogs.texts().first().toStdString();
    EXPECT_FALSE(dlg->btnOk->isEnabled());
    EXPECT_TRUE(dlg->isVisible());
    // A run that fails must not leave its transaction open on the shared connection.
    EXPECT_FALSE(m_db->InTransaction());
}

TEST_F(SQLBuilderWindow, TheDescriptionPickerTakesTheListsRowAndRefusesAnUnlistedText)
{
    EXPECT_EQ(dlg->TrandescList->InnerEdit->geometry(), dlg->TrandescList->rect()) << "the edit fills the picker";
    // A beginning of a description leaves with the row the list shows for it.
    ChooseDocument(QStringLiteral("sales"));
    EXPECT_EQ(dlg->TrandescList->Text(), "Sales Order");
    EXPECT_EQ(dlg->TransId, "SO");
    EXPECT_EQ(Available(), (QStringList{"CODE", "PARTY", "QTY", "VDATE", "ITEM"}));

    // A text no description begins with is refused: the picker keeps the focus and the document stays chosen.
    dlg->TrandescList->InnerEdit->setFocus(Qt::TabFocusReason);
    // Focus that arrives by Tab selects all the text of a line edit. End removes the selection, so
    // the "s" is added to make "Sales Orders" instead of replacing everything.
    QTest::keyClick(dlg->TrandescList->InnerEdit, Qt::Key_End);
    QTest::keyClicks(dlg->TrandescList->InnerEdit, QStringLiteral("s"));
    dlg->AvFieldList->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(m_dialogs.texts(), QStringList{"Invalid selection in field TrandescList"});
    EXPECT_EQ(QApplication::focusWidget(), dlg->TrandescList->InnerEdit);
    EXPECT_EQ(dlg->TrandescList->Text(), "Sales Orders");
    // Five fields are those of the sales order; the purchase order has one.
    EXPECT_EQ(Available().size(), 5);

    // Corrected, it leaves with the other document.
    m_dialogs.clear();
    // Cleared first, since the picker still holds the text it refused.
    dlg->TrandescList->SetText(QString());
    QTest::keyClicks(dlg->TrandescList->InnerEdit, QStringLiteral("Purchase Order"));
    dlg->AvFieldList->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(m_dialogs.texts().isEmpty());
    EXPECT_EQ(Available(), QStringList{"CODE"});
}

} // namespace
