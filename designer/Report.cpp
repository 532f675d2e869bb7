#include "designer/Report.h"

bool ReportFlagOn(const QString &flag)
{
    return flag.trimmed().startsWith(QLatin1Char('t'), Qt::CaseInsensitive);
}

TReport::TReport()
{
    ResetPrintDefaults();
}

void TReport::ResetPrintDefaults()
{
    LineSpace = false;
    HeadingLineSpace = false;
    AbsoluteCheck = false;
    OnDoubleClick = 0;
    OrientationNew = QStringLiteral("Portrait");
    PaperSizeNew = QStringLiteral("A4 Sheet, 210- by 297-millimeters");
    Source = QStringLiteral("Auto sheet feeder");
    ShowDialog = QStringLiteral("False");
}

void TReportCol::SetColumnWidth(qint32 width)
{
    if (width >= 0)
        PreviousWidth = ColumnWidth;
    ColumnWidth = width;
}
