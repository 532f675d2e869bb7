#pragma once
// A sample report for the print tests: a stock statement with page header and footer, report footer and a table
// whose rows fill pages.
#include "foundation/CurrentValues.h"
#include "platform/Clock.h"
#include "print/UPrintReport.h"

#include <QLocale>
#include <QStringList>

namespace PrintSamples {

inline const QStringList Sections = {
    "{/PHStart}",
    "{/FontStart FontName = Arial; FontSize = 14; FontColor = clBlack}{/BoldStart}Korvex Trading{/BoldEnd}{/NewLine}",
    "{/FontStart FontName = Arial; FontSize = 10; FontColor = clBlack}Stock statement as on 04/03/2026",
    "{/PHEnd}",
    "{/PFStart}",
    "{/FontStart FontName = Arial; FontSize = 8; FontColor = clBlack}Goods once sold are not taken back",
    "{/PFEnd}",
    "{/RFStart}",
    "{/FontStart FontName = Arial; FontSize = 10; FontColor = clBlack}{/BoldStart}End of statement{/BoldEnd}",
    "{/RFEnd}",
    "{/THStart Tablewidth = 1800}{/TCOL Width = 300; Align = Left; FontName = Arial; FontSize = 9; Value = Code}"
    "{/TCOL Width = 900; Align = Left; FontName = Arial; FontSize = 9; Value = Item}"
    "{/TCOL Width = 300; Align = Right; FontName = Arial; FontSize = 9; Value = Quantity}"
    "{/TCOL Width = 300; Align = Right; FontName = Arial; FontSize = 9; Value = Amount}{/TCOL}{/TCOLEND}{/THEND}",
    "{/TableStart}",
};

inline QString Row(int i)
{
    return QStringLiteral("{/TRSTART}{/TD Value = I%1}{/TD Value = Item number %2}{/TD Value = %3}{/TD Value = %4.50}"
                          "{/TREND LINE = TRUE}")
        .arg(i, 3, 10, QLatin1Char('0'))
        .arg(i)
        .arg(i * 3)
        .arg(i * 17);
}

inline void Begin(TPrintReport &engine, bool firstPageIsOne)
{
    engine.BeginReport(firstPageIsOne);
    engine.SetLeftMargin(0.5f);
    engine.SetRightMargin(0.5f);
    engine.SetTopMargin(0.6f);
    engine.SetBottomMargin(0.5f);
    engine.PrintPageNumbers = true;
    engine.PrintLogo = true;
    for (const QString &line : Sections)
        engine.AddLine(line);
}

inline void End(TPrintReport &engine)
{
    engine.AddLine("{/ReportEnd}{/TableEnd}");
    engine.AddLine("{/ENDOFFILE}");
}

// A statement whose pages end where the rows fill them: rows until the engine has ended pages - 1 pages, then five.
inline void Statement(TPrintReport &engine, int pages, bool firstPageIsOne)
{
    Begin(engine, firstPageIsOne);
    const int first = engine.PageNo;
    int i = 1;
    while (engine.PageNo - first < pages - 1)
        engine.AddLine(Row(i++));
    for (int k = 0; k < 5; ++k)
        engine.AddLine(Row(i++));
    End(engine);
}

// Five pages of fifteen rows, the pages ended by the markup.
inline void FivePages(TPrintReport &engine, bool firstPageIsOne)
{
    Begin(engine, firstPageIsOne);
    for (int i = 1; i <= 75; ++i) {
        engine.AddLine(Row(i));
        if (i % 15 == 0 && i < 75)
            engine.AddLine("{/NEWPAGE}");
    }
    End(engine);
}

// One page of sixty lines under a report footer of a hundred notes, which needs a page of its own.
inline void TooTallReportFooter(TPrintReport &engine, bool firstPageIsOne)
{
    engine.BeginReport(firstPageIsOne);
    engine.SetTopMargin(0.5f);
    for (const QString &line : {"{/PHStart}", "Korvex Trading", "{/PHEnd}", "{/RFStart}"})
        engine.AddLine(line);
    for (int i = 1; i <= 100; ++i)
        engine.AddLine(QStringLiteral("Note %1").arg(i));
    engine.AddLine("{/RFEnd}");
    for (int i = 1; i <= 60; ++i)
        engine.AddLine(QStringLiteral("Body %1").arg(i));
    engine.AddLine("{/ENDOFFILE}");
}

inline QString Logo()
{
    return Current().TitleText + QLatin1Char(' ') + QLocale().toString(Clock::now(), QLocale::ShortFormat);
}

} // namespace PrintSamples
