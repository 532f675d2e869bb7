#pragma once
// A print format as its DOCTABLE row keeps it, and its page set-up: read from the row's columns (a column that is
// missing or cannot be read gives 1 copy, 0 for the sizes and margins) and written back by one update with bound
// values.
#include "query/uTPrinterSettings.h"

#include <memory>

#include <QString>
#include <QStringList>

class QPagedPaintDevice;
class TPrintReport;
class TQuery;
class Tprintdocument;

// A column of the current row as text ("" when the row has no such column) and as a number (0 when it cannot be
// read).
QString DocTableText(TQuery &row, const char *column);
double DocTableNumber(TQuery &row, const char *column);

// From the current row of a query on DOCTABLE.
TPrinterSettings ReadDocTablePageSetup(TQuery &row);

// One DOCTABLE row as a print run reads it.
struct TPrintFormatRow
{
    QString name;
    double id = 0;
    QString wordPath, layout, textLayout, barCodeLayout, barCodePath, barCodeExt;
    bool hasAutoSize = false, autoSize = false, hasAutoGrow = false, autoGrow = false;
    TPrinterSettings settings;

    // A Word template (printfilepath) and a text-mode format (PrintDocFormatText not blank; the template is always
    // PrintDocFormat).
    bool Word() const { return !wordPath.trimmed().isEmpty(); }
    bool TextMode() const { return !textLayout.trimmed().isEmpty(); }
    // The bar-code data file: the design's folder, a new record id and the design's extension, which must be 1 to 4
    // letters or digits (so that the name cannot leave the folder); empty when the extension is not one.
    QString BarCodeFile(qint64 recordId) const;
    // The bar-code layout's lines (trailing empty lines dropped).
    QStringList BarCodeLines() const;
};
TPrintFormatRow ReadPrintFormatRow(TQuery &row);
// Positions the query on the row of that DocName (in any case) and reads it; false when there is none.
bool FindPrintFormatRow(TQuery &docTable, const QString &name, TPrintFormatRow &format);
// Writes the set-up into the DOCTABLE row of that id, through the query given.
void WriteDocTablePageSetup(TQuery &query, const TPrinterSettings &settings, double docTableId);

// The printing of one format, in the steps every print path shares:
// the bar-code data file named in the filler when printing a format with a bar-code layout (false, after the
// message, when the format's extension is not allowed; nothing of the format prints then);
bool SetFormatBarCode(const TPrintFormatRow &format, Tprintdocument &filler, bool print);
// the engine of the format, begun: the document text printer for a text-mode format, else the graphic engine on the
// device; the filler in the engine's mode, its template and size options the format's;
std::unique_ptr<TPrintReport> MakeFormatEngine(const TPrintFormatRow &format, Tprintdocument &filler,
                                               QPagedPaintDevice *device, bool firstPageIsOne);
// the set-up's margins onto the engine, the graphic engine's page measured again (the printer has the set-up now).
void ApplyFormatMargins(TPrintReport &engine, const TPrinterSettings &settings, bool textMode);
