#pragma once
// The output settings of an IView as its QUERYMASTER row keeps them, read once per print: margins, the text
// printer's page, the report's flags and font. A value that does not read as a number gives 0.
#include <QString>

class TDosPrint;
class TQuery;

struct TQueryOutputSettings
{
    int TrailingSpace = 0;
    double Left = 0, Right = 0, Top = 0, Bottom = 0;   // inches
    int LinesPerPage = 0;
    QString PaperSize;                                 // papersizenew
    bool PrintLogo = false, CondensedMode = false, GraphicMode = false, ReportStyle = false, PrintPageTotal = false;
    QString FontName, CaptionColumn;

    // From the current row of a QUERYMASTER query.
    static TQueryOutputSettings Read(TQuery &master);
    // The text printer's page is 132 columns wide for the paper "custom 132 column" (in any case), else 80.
    int PageWidth() const;
};

// The text printer set up for a report: margins, page width and length, its output opened on file, the logo as the
// settings say, page-number lines on, condensed print, box characters, report style and font.
void SetUpTextEngine(TDosPrint &engine, const TQueryOutputSettings &settings, const QString &file);
