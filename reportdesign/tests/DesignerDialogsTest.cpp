// The IView designer's property dialogs as a person works them: the column width from the grid's menu, the balanced
// view settings of a block and the IView's page set-up from the inspector's "...." rows.
#include "reportdesign/tests/ReportDesignerFixture.h"

#include "entry/tests/RenderCheck.h"
#include "inspector/uExpWindow.h"
#include "query/ui/uTPrinterSettingsWindow.h"
#include "reportdesign/TFrmSubTotals.h"
#include "reportdesign/TfrmSlider.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QSlider>

namespace {

class DesignerDialogsTest : public ReportDesignerTest
{
protected:
    static void Type(QWidget *w, const QString &text)
    {
        Click(w);
        QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(w, Qt::Key_Delete);
        QTest::keyClicks(w, text);
    }
};

QStringList GridRows(const QTableWidget *grid)
{
    QStringList rows;
    for (int r = 0; r < grid->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < grid->columnCount(); ++c)
            cells << (grid->item(r, c) ? grid->item(r, c)->text() : QString());
        rows << cells.join(u'|');
    }
    return rows;
}

void ClickCell(QTableWidget *grid, int row, int col)
{
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(row, col)).center());
}

} // namespace

TEST_F(DesignerDialogsTest, ColumnWidthStandsAtMostAtTheEndAndOnlyOkChangesIt)
{
    ASSERT_TRUE(RunItemIView());
    TReportCol *code = d->Grid->ColumnModel(2);
    ASSERT_NE(code, nullptr);
    code->SetColumnWidth(1200);
    ClickGridColumn(2);
    ASSERT_EQ(d->Selection, QList<TReportComponent *>{code});

    WhenModal<TfrmSlider>([&](TfrmSlider *dlg) {
        EXPECT_EQ(dlg->windowTitle(), "Column Width");
        EXPECT_EQ(dlg->lblSelColName->text(), code->FullName);
        EXPECT_EQ(dlg->ColWidth->value(), 1000);
        EXPECT_EQ(dlg->lblSelColWidth->text(), "1200");
        SaveAndCheck(dlg, QStringLiteral("ColumnWidth.png"));
        Click(dlg->btnOK);
    });
    GridMenu(QStringLiteral("Column Width"));
    ASSERT_TRUE(Until([] { return !QApplication::activeModalWidget(); }));
    EXPECT_EQ(code->ColumnWidth, 1000);
    EXPECT_EQ(d->Grid->columnWidth(2), 1000);
    EXPECT_EQ(Inspector().GetPropertyValue(QStringLiteral("COLUMNWIDTH")), "1000");
    TfrmSlider *kept = d->ColumnWidthDialog();
    ASSERT_NE(kept, nullptr);

    // The same dialog again: the track bar moved by keys, then the window closed by its button; the width is
    // given again unchanged and the column hears of it.
    int notified = 0;
    const ColumnEvent before = code->OnWidthChange;
    code->OnWidthChange = [&notified, before](qint32 no) {
        ++notified;
        if (before)
            before(no);
    };
    WhenModal<TfrmSlider>([&](TfrmSlider *dlg) {
        EXPECT_EQ(dlg, kept);
        dlg->ColWidth->setFocus();
        QTest::keyClick(dlg->ColWidth, Qt::Key_Left);
        QTest::keyClick(dlg->ColWidth, Qt::Key_Left);
        EXPECT_EQ(dlg->lblSelColWidth->text(), "998");
        EXPECT_EQ(dlg->ColWidth->toolTip(), "998");
        dlg->close();
    });
    GridMenu(QStringLiteral("Column Width"));
    ASSERT_TRUE(Until([] { return !QApplication::activeModalWidget(); }));
    EXPECT_EQ(code->ColumnWidth, 1000);
    EXPECT_EQ(d->Grid->columnWidth(2), 1000);
    EXPECT_GE(notified, 1);
    EXPECT_EQ(d->ColumnWidthDialog(), kept);
}

TEST_F(DesignerDialogsTest, BalancedViewEditsTheBlocksDefinitionsAndOkRunsTheIViewAgain)
{
    ASSERT_TRUE(RunItemIView());
    IconMenu(QStringLiteral("Add Block"));
    const QList<TReportBlock *> blocks = d->All<TReportBlock>(ReportKind::Block);
    ASSERT_EQ(blocks.size(), 1);
    TReportBlock *block = blocks.first();
    block->PrintBalance = QStringLiteral("True");
    block->BlockedColumn = QStringLiteral("CODE");
    block->OpeningCaption = QStringLiteral("Held before");   // no definitions: the captions are not shown
    Click(d->NameLabelOf(block));
    ASSERT_EQ(d->Selection, QList<TReportComponent *>{block});
    Messages();

    QPointer<TFrmSubTotals> open;
    PressLink<TFrmSubTotals>(QStringLiteral("BALANCEDDETAILS"), [&](TFrmSubTotals *dlg) {
        open = dlg;
        EXPECT_EQ(d->BalancedViewDialog(), dlg);
        EXPECT_TRUE(dlg->windowFlags() & Qt::WindowStaysOnTopHint);
        QStringList items;
        for (int i = 0; i < dlg->cmbColumnName->count(); ++i)
            items << dlg->cmbColumnName->itemText(i);
        EXPECT_EQ(items, (QStringList{"", "ITEMID", "CODE", "AMOUNT"}));
        EXPECT_EQ(GridRows(dlg->sgdBalancedIView), QStringList{"||"});
        EXPECT_EQ(dlg->edtOpeningCaption->text(), "");
        QStringList headings;
        for (int c = 0; c < 3; ++c)
            headings << dlg->sgdBalancedIView->horizontalHeaderItem(c)->text();
        EXPECT_EQ(headings, (QStringList{"Opening Expression", "Closing Expression", "Column Name"}));

        // "......" opens the expression window in its balance context over the edit's text; its result comes
        // back, a cancelled window gives the text back as it was.
        Type(dlg->edtOpeningBalanceExpression, QStringLiteral("ITEMID"));
        WhenModal<TfrmExpWindow>([](TfrmExpWindow *w) {
            EXPECT_EQ(w->CallContext, "OPENINGBALANCEEXPRESSION");
            EXPECT_EQ(w->memExpression->toPlainText(), "ITEMID");
            w->memExpression->setFocus();
            QTest::keyClick(w->memExpression, Qt::Key_End);
            QTest::keyClicks(w->memExpression, QStringLiteral("+1"));
            Click(w->chkDontValidate);
            Click(w->btnOk);
        });
        Click(dlg->btnOpeningExpression);
        EXPECT_EQ(dlg->edtOpeningBalanceExpression->text(), "ITEMID+1");
        EXPECT_EQ(Inspector().lblValue->text(), "");
        Type(dlg->edtClosingBalanceExpression, QStringLiteral("CODE"));
        WhenModal<TfrmExpWindow>([](TfrmExpWindow *w) {
            EXPECT_EQ(w->CallContext, "CLOSINGBALANCEEXPRESSION");
            QTest::keyClicks(w->memExpression, QStringLiteral("+1"));
            Click(w->btnCancel);
        });
        Click(dlg->btnClosingExpression);
        EXPECT_EQ(dlg->edtClosingBalanceExpression->text(), "CODE");
        // The dialog is the active window again, as when the person comes back to it.
        dlg->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dlg));
        Type(dlg->edtOpeningBalanceExpression, QString());
        Type(dlg->edtClosingBalanceExpression, QString());

        // Both expressions empty, then no column: the two messages, the focus where the text is missing.
        Click(dlg->btnAddBalancedIView);
        EXPECT_EQ(QApplication::focusWidget(), dlg->edtOpeningBalanceExpression);
        Type(dlg->edtClosingBalanceExpression, QStringLiteral("AMOUNT*2"));
        Click(dlg->btnAddBalancedIView);
        EXPECT_EQ(QApplication::focusWidget(), dlg->cmbColumnName);
        EXPECT_EQ(Messages(), (QStringList{"Either Opening Balance Expression or Closing Balance Expression should "
                                           "contain expression",
                                           "Column Name should not contain null text"}));
        // A column chosen by keys: the definition goes into the empty row, a second "Add" into a new one.
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(dlg->cmbColumnName, Qt::Key_Down);
        EXPECT_EQ(dlg->cmbColumnName->currentText(), "AMOUNT");
        Click(dlg->btnAddBalancedIView);
        Click(dlg->btnAddBalancedIView);
        EXPECT_EQ(GridRows(dlg->sgdBalancedIView), (QStringList{"|AMOUNT*2|AMOUNT", "|AMOUNT*2|AMOUNT"}));

        // A click on a row loads it for editing, its column found in any case; a name no column has selects none.
        dlg->sgdBalancedIView->item(1, 2)->setText(QStringLiteral("amount"));
        dlg->sgdBalancedIView->item(0, 2)->setText(QStringLiteral("Gone"));
        Type(dlg->edtClosingBalanceExpression, QString());
        ClickCell(dlg->sgdBalancedIView, 1, 0);
        EXPECT_EQ(dlg->btnAddBalancedIView->text(), "Edit");
        EXPECT_EQ(dlg->edtClosingBalanceExpression->text(), "AMOUNT*2");
        EXPECT_EQ(dlg->cmbColumnName->currentText(), "AMOUNT");
        ClickCell(dlg->sgdBalancedIView, 0, 1);
        EXPECT_EQ(dlg->cmbColumnName->currentIndex(), -1);
        // "Edit" writes the current row.
        QTest::keyClick(dlg->cmbColumnName, Qt::Key_Down);
        QTest::keyClick(dlg->cmbColumnName, Qt::Key_Down);
        Type(dlg->edtOpeningBalanceExpression, QStringLiteral("ITEMID"));
        Click(dlg->btnAddBalancedIView);
        EXPECT_EQ(GridRows(dlg->sgdBalancedIView), (QStringList{"ITEMID|AMOUNT*2|ITEMID", "|AMOUNT*2|amount"}));
        ClickCell(dlg->sgdBalancedIView, 1, 0);
        Click(dlg->btnDeleteBalancedIView);
        EXPECT_EQ(GridRows(dlg->sgdBalancedIView), QStringList{"ITEMID|AMOUNT*2|ITEMID"});
        EXPECT_EQ(dlg->btnAddBalancedIView->text(), "Add");
        EXPECT_EQ(dlg->edtOpeningBalanceExpression->text(), "");
        EXPECT_EQ(dlg->cmbColumnName->currentIndex(), 0);
        // Deleting the only row leaves one empty row.
        ClickCell(dlg->sgdBalancedIView, 0, 0);
        Click(dlg->btnDeleteBalancedIView);
        EXPECT_EQ(GridRows(dlg->sgdBalancedIView), QStringList{"||"});
        SaveAndCheck(dlg, QStringLiteral("BalancedViewSettings.png"));
        Type(dlg->edtOpeningCaption, QStringLiteral("Brought 'forward'"));
        // The run that follows refuses the definition without a column.
        ConfirmNext();
        Click(dlg->btnOk);
    });
    // The dialog is gone and so is the designer's reference to it.
    EXPECT_TRUE(open.isNull());
    EXPECT_EQ(d->BalancedViewDialog(), nullptr);
    // One empty definition is kept and the IView ran again, whose store warns of a definition without its column.
    EXPECT_EQ(block->OpeningExpressions, QStringList{""});
    EXPECT_EQ(block->ClosingExpressions, QStringList{""});
    EXPECT_EQ(block->BalanceColumns, QStringList{""});
    EXPECT_EQ(block->OpeningCaption, "Brought 'forward'");
    EXPECT_EQ(Inspector().lblValue->text(), "[Balanced Details]");
    EXPECT_EQ(Messages(), QStringList{"Querycolsid not found in QueryBalanceDef "});

    // Opened again with a definition: the captions and rows come back; Cancel leaves the block.
    block->ClearBalances();
    block->AddBalance(QStringLiteral("ITEMID"), QString(), QStringLiteral("CODE"));
    PressLink<TFrmSubTotals>(QStringLiteral("BALANCEDDETAILS"), [&](TFrmSubTotals *dlg) {
        EXPECT_EQ(dlg->edtOpeningCaption->text(), "Brought 'forward'");
        EXPECT_EQ(GridRows(dlg->sgdBalancedIView), QStringList{"ITEMID||CODE"});
        ClickCell(dlg->sgdBalancedIView, 0, 0);
        Click(dlg->btnDeleteBalancedIView);
        Click(dlg->btnCancel);
    });
    EXPECT_EQ(block->BalanceColumns, QStringList{"CODE"});
    EXPECT_EQ(block->OpeningCaption, "Brought 'forward'");

    // Ok over a definition with its column: the run stores it with the captions as typed.
    PressLink<TFrmSubTotals>(QStringLiteral("BALANCEDDETAILS"), [&](TFrmSubTotals *dlg) {
        Type(dlg->edtClosingCaption, QStringLiteral("Carried \"on\""));
        Click(dlg->btnOk);
    });
    EXPECT_EQ(Messages(), QStringList());
    EXPECT_EQ(Rows(QStringLiteral("SELECT ColumnName FROM QUERYBALANCEDEF")), QStringList{"CODE"});
    EXPECT_EQ(Rows(QStringLiteral("SELECT OpCaption, ClCaption FROM QUERYSUBTOTALS")),
              QStringList{"Brought 'forward'|Carried \"on\""});
}

TEST_F(DesignerDialogsTest, PageSetUpCopiesTheIViewsSettingsInAndOnOkBack)
{
    ASSERT_TRUE(Start());
    TReport *header = d->Header;
    header->ShowDialog = QStringLiteral(" true ");
    header->Top = 0.5;
    header->NoOfCopies = 2;
    header->OrientationNew = QStringLiteral("Landscape");
    Click(d->ReportName);
    ASSERT_EQ(d->Selection, QList<TReportComponent *>{header});

    // Cancel after typing leaves every setting.
    PressLink<TPrinterSettingsDialog>(QStringLiteral("PRINTERSETTINGS"), [&](TPrinterSettingsDialog *dlg) {
        EXPECT_EQ(dlg->windowTitle(), "Print Settings for IView");
        EXPECT_TRUE(child<QCheckBox>(dlg, "chkShowDialog")->isChecked());
        EXPECT_EQ(child<QLineEdit>(dlg, "edCopies")->text(), "2");
        Type(child<QLineEdit>(dlg, "edTop"), QStringLiteral("1.25"));
        Click(child<QPushButton>(dlg, "btnCancel"));
    });
    EXPECT_EQ(header->ShowDialog, " true ");
    EXPECT_EQ(header->Top, 0.5);
    EXPECT_EQ(header->NoOfCopies, 2);

    // A margin that is no number keeps the dialog; then OK with the box unchecked stores "False" and the margins.
    PressLink<TPrinterSettingsDialog>(QStringLiteral("PRINTERSETTINGS"), [&](TPrinterSettingsDialog *dlg) {
        Type(child<QLineEdit>(dlg, "edLeft"), QStringLiteral("wide"));
        Click(child<QPushButton>(dlg, "btnOk"));
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_EQ(Messages().size(), 1);
        Type(child<QLineEdit>(dlg, "edLeft"), QStringLiteral("0.75"));
        Type(child<QLineEdit>(dlg, "edBottom"), QStringLiteral("1.5"));
        Click(child<QCheckBox>(dlg, "chkShowDialog"));
        Click(child<QPushButton>(dlg, "btnOk"));
    });
    EXPECT_EQ(header->ShowDialog, "False");
    EXPECT_EQ(header->PLeft, 0.75);
    EXPECT_EQ(header->Bottom, 1.5);
    EXPECT_EQ(header->Top, 0.5);
    EXPECT_EQ(header->NoOfCopies, 2);
    EXPECT_EQ(header->OrientationNew, "Landscape");
    EXPECT_EQ(Messages(), QStringList());
}
