// The IView designer's dialogs: the column width of the grid's command, and the balanced view settings, the button
// options and the headings that the inspector's "...." rows open.
#include "reportdesign/TFrmReport.h"

#include "designer/ui/DesignServices.h"
#include "reportdesign/ReportGridNew.h"
#include "reportdesign/TFrmSubTotals.h"
#include "reportdesign/TfrmRepBtnProperties.h"
#include "reportdesign/TfrmSlider.h"

#include <QLabel>

TfrmSlider *TFrmReport::ColumnWidthDialog() const
{
    return m_slider;
}

TFrmSubTotals *TFrmReport::BalancedViewDialog() const
{
    return m_subTotals;
}

void TFrmReport::ColumnWidthClick()
{
    if (!Grid || Selection.isEmpty() || Selection.first()->Kind() != ReportKind::Column)
        return;
    auto *column = static_cast<TReportCol *>(Selection.first());
    // The dialog is kept between uses.
    if (!m_slider)
        m_slider = new TfrmSlider(this);
    const int col = Grid->Grid().Col();
    m_slider->SelectedWidth = Grid->Grid().ColWidth(col);
    m_slider->lblSelColName->setText(column->FullName);
    m_slider->exec();
    if (!m_slider)
        return;
    const int width = m_slider->SelectedWidth;
    Grid->Grid().SetColWidth(col, width);
    Grid->setColumnWidth(col, width);
    if (m_inspector)
        m_inspector->SetPropertyValue(QStringLiteral("COLUMNWIDTH"), QString::number(width));
    column->SetColumnWidth(width);
}

void TFrmReport::ShowBalancedView(int tag)
{
    if (m_subTotals)
        return;
    // The dialog frees itself when it closes; the guarded pointer lets go of it then.
    m_subTotals = new TFrmSubTotals(Selection, Components, m_inspector, [this] { GatherAndShow(); }, this);
    m_subTotals->Tag = tag;
    m_subTotals->exec();
}

void TFrmReport::ShowButtonProperties(TReportButton *button, const QString &ownerCaption,
                                      const QStringList &columnChoices, TReport *report)
{
    QPointer<TfrmRepBtnProperties> dialog(new TfrmRepBtnProperties(m_databaseName, this));
    dialog->SetButton(button);
    dialog->OwnerCaption = ownerCaption;
    dialog->ColumnChoices = columnChoices;
    dialog->Report = report;
    dialog->exec();
    delete dialog.data();
}

void TFrmReport::EditReportTexts(TReport *report)
{
    QPointer<TfrmRepBtnProperties> dialog(new TfrmRepBtnProperties(m_databaseName, this));
    dialog->SetHeadings(report);
    dialog->exec();
    delete dialog.data();
}
