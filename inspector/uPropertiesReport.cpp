// The IView's "...." rows that open the designer's dialogs: the page set-up, a button's option rows and the
// headings and footers, and the expression window of the balance settings.
#include "inspector/uProperties.h"

#include "designer/Report.h"
#include "designer/ReportButton.h"
#include "inspector/uExpWindow.h"
#include "query/ui/uTPrinterSettingsWindow.h"

#include <QPlainTextEdit>
#include <QPointer>

namespace {

TReportComponent *FirstOfKind(const QList<InspectedObject> &selection, ReportKind kind)
{
    if (selection.isEmpty() || !selection.first().View || selection.first().View->Kind() != kind)
        return nullptr;
    return selection.first().View;
}

} // namespace

void TfrmProperties::EditPrintSettings()
{
    auto *report = static_cast<TReport *>(FirstOfKind(Selected(), ReportKind::Report));
    if (!report)
        return;
    TPrinterSettings settings;
    settings.ShowPrinterDialog = report->ShowDialog.trimmed().toUpper() == QLatin1String("TRUE");
    settings.PaperSize = report->PaperSizeNew;
    settings.PaperSource = report->Source;
    settings.Orientation = report->OrientationNew;
    settings.Copies = report->NoOfCopies;
    settings.CustomWidth = report->PWidth;
    settings.CustomLength = report->PHeight;
    settings.TopMargin = report->Top;
    settings.BottomMargin = report->Bottom;
    settings.LeftMargin = report->PLeft;
    settings.RightMargin = report->PRight;
    settings.Caption = QStringLiteral("Print Settings for IView");
    if (!ShowSettings(settings))
        return;
    report->ShowDialog = settings.ShowPrinterDialog ? QStringLiteral("True") : QStringLiteral("False");
    report->PaperSizeNew = settings.PaperSize;
    report->Source = settings.PaperSource;
    report->OrientationNew = settings.Orientation;
    report->NoOfCopies = settings.Copies;
    report->PWidth = settings.CustomWidth;
    report->PHeight = settings.CustomLength;
    report->Top = settings.TopMargin;
    report->Bottom = settings.BottomMargin;
    report->PLeft = settings.LeftMargin;
    report->PRight = settings.RightMargin;
}

void TfrmProperties::ShowButtonProperties()
{
    auto *button = static_cast<TReportButton *>(FirstOfKind(Selected(), ReportKind::Button));
    if (!button || !m_report.ShowButtonProperties)
        return;
    QStringList columns{QString()};
    if (m_report.AllObjects)
        for (TReportComponent *c : *m_report.AllObjects)
            if (c->Kind() == ReportKind::Column)
                columns << static_cast<TReportCol *>(c)->ColumnName;
    m_report.ShowButtonProperties(button, button->Caption, columns, m_report.Report);
}

void TfrmProperties::EditReportTexts()
{
    auto *report = static_cast<TReport *>(FirstOfKind(Selected(), ReportKind::Report));
    if (report && m_report.EditReportTexts)
        m_report.EditReportTexts(report);
}

QString TfrmProperties::EditExpression(const QString &context, const QString &text)
{
    QPointer<TfrmExpWindow> window(new TfrmExpWindow(this, this));
    window->CallContext = context;
    window->memExpression->setPlainText(text);
    window->exec();
    if (!window)
        return text;
    const QString result = window->ResultExpression;
    delete window.data();
    return result;
}
