/*
 * Carries a query's print settings from its table row to the text printer. Read copies the fields
 * into a plain struct, so the row is no longer needed when SetUpTextEngine applies them.
 */
#include "query/ui/QueryOutputSettings.h"

#include "foundation/uGeneralFunctions.h"
#include "platform/TQuery.h"
#include "print/DocTablePageSetup.h"
#include "print/UDosPrint.h"

namespace {

QString Text(TQuery &q, const char *field)
{
    return DocTableText(q, field);
}

double Number(TQuery &q, const char *field)
{
    return DocTableNumber(q, field);
}

// Text that is a whole number is used directly; anything else goes through Number and loses its
// fraction, so a value read as 66.5 gives 66.
int Whole(TQuery &q, const char *field)
{
    bool ok = false;
    const int value = Text(q, field).trimmed().toInt(&ok);
    return ok ? value : int(Number(q, field));
}

} // namespace

TQueryOutputSettings TQueryOutputSettings::Read(TQuery &q)
{
    TQueryOutputSettings s;
    s.TrailingSpace = Whole(q, "TrailingSpace");
    s.Left = Number(q, "PLeft");
    s.Right = Number(q, "PRight");
    s.Top = Number(q, "Top");
    s.Bottom = Number(q, "Bottom");
    s.LinesPerPage = Whole(q, "Linesperpage");
    s.PaperSize = Text(q, "PaperSizenew");
    s.PrintLogo = IsYesFlag(Text(q, "PrintLogo"));
    s.CondensedMode = IsYesFlag(Text(q, "CondensedMode"));
    s.GraphicMode = IsYesFlag(Text(q, "Graphicmode"));
    s.ReportStyle = IsYesFlag(Text(q, "ReportStyle"));
    s.PrintPageTotal = IsYesFlag(Text(q, "PrintPageTotal"));
    s.FontName = Text(q, "FontName");
    s.CaptionColumn = Text(q, "CaptionColumn");
    return s;
}

int TQueryOutputSettings::PageWidth() const
{
    return PaperSize.toLower() == QLatin1String("custom 132 column") ? 132 : 80;
}

void SetUpTextEngine(TDosPrint &engine, const TQueryOutputSettings &s, const QString &file)
{
    engine.SetLeftMargin(float(s.Left));
    engine.SetRightMargin(float(s.Right));
    engine.SetTopMargin(float(s.Top));
    engine.SetBottomMargin(float(s.Bottom));
    // The paper reaches the engine only as a width in columns, 132 or 80.
    engine.SetPageWidth(s.PageWidth());
    engine.SetLinesPerPage(s.LinesPerPage);
    engine.OpenOutputFile(file);
    engine.PrintLogo = s.PrintLogo;
    // Page numbers are on whatever the settings say. TrailingSpace, PrintPageTotal and
    // CaptionColumn are not passed on here, so a caller that needs them reads them from the
    // struct.
    engine.PrintPageNumbers = true;
    engine.CondensedMode = s.CondensedMode;
    engine.GraphicMode = s.GraphicMode;
    engine.ReportStyle = s.ReportStyle;
    engine.SetFontName(s.FontName);
}
