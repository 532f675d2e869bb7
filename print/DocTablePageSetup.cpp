/*
 * Turns the current row of a DOCTABLE query into a format value and carries it through the steps
 * of a print run. Columns are read as text through one helper that accepts a missing column, and
 * flags and numbers are parsed from that text. The run's helpers then pass the format on: its
 * bar-code file to the filler, its template and mode to the filler beside a newly begun engine,
 * and its margins to that engine, which must therefore exist first.
 */
#include "print/DocTablePageSetup.h"

#include "foundation/uConnection.h"
#include "platform/Dialogs.h"
#include "platform/TQuery.h"
#include "print/UDocObject.h"
#include "print/UDosPrintDoc.h"
#include "print/UPrintReport.h"

#include <QRegularExpression>

QString DocTableText(TQuery &q, const char *field)
{
    const QString name = QString::fromLatin1(field);
    return q.HasField(name) ? q.FieldByName(name).AsString() : QString();
}

// The conversion follows the C locale whatever the user's settings: "12.5" gives 12.5, while
// "12,5" and an empty text give 0.
double DocTableNumber(TQuery &q, const char *field)
{
    bool ok = false;
    const double value = DocTableText(q, field).trimmed().toDouble(&ok);
    return ok ? value : 0.0;
}

TPrinterSettings ReadDocTablePageSetup(TQuery &q)
{
    TPrinterSettings s;
    // Only a single "t" in either case, blanks around it ignored, means true; "true", "1" and an
    // empty text all read as false.
    s.ShowPrinterDialog = DocTableText(q, "ShowPrinterDialog").trimmed().compare(QLatin1String("t"), Qt::CaseInsensitive) == 0;
    s.PaperSize = DocTableText(q, "PaperSize");
    s.PaperSource = DocTableText(q, "PaperSource");
    s.Orientation = DocTableText(q, "PaperOrientation");
    // The flag tells an unreadable text from a number: "" and "2.0" give 1 copy, but a written "0"
    // converts and stays 0.
    bool copiesRead = false;
    const int copies = DocTableText(q, "NoOfCopies").trimmed().toInt(&copiesRead);
    s.Copies = copiesRead ? copies : 1;
    s.CustomWidth = DocTableNumber(q, "CustomPaperWidth");
    s.CustomLength = DocTableNumber(q, "CustomPaperLength");
    s.LeftMargin = DocTableNumber(q, "LeftMargin");
    s.RightMargin = DocTableNumber(q, "RightMargin");
    s.TopMargin = DocTableNumber(q, "TopMargin");
    s.BottomMargin = DocTableNumber(q, "BottomMargin");
    return s;
}

// Replaces the statement of the query passed in, so it must not be one whose rows are still being
// read. No transaction is opened here, and an id that no row has updates nothing.
void WriteDocTablePageSetup(TQuery &q, const TPrinterSettings &s, double docTableId)
{
    q.SetSQL(QStringLiteral("UPDATE DOCTABLE SET PAPERSIZE = :paper, PAPERSOURCE = :source, "
                            "PaperOrientation = :orientation, NoOfCopies = :copies, CustomPaperWidth = :width, "
                            "CustomPaperLength = :length, ShowPrinterDialog = :dialog, LeftMargin = :left, "
                            "RightMargin = :right, TopMargin = :top, BottomMargin = :bottom "
                            "WHERE DOCTABLEID = :id"));
    s.BindParams(q);
    // The id is not part of the settings, so it is bound apart from them, as a float because the
    // format keeps it as a double.
    q.ParamByName(QStringLiteral("id")).SetAsFloat(docTableId);
    q.ExecSQL();
}

namespace {

bool IsTrue(const QString &text)
{
    return text.trimmed().compare(QLatin1String("t"), Qt::CaseInsensitive) == 0;
}

} // namespace

QString TPrintFormatRow::BarCodeFile(qint64 recordId) const
{
    // Compiled once, at the first call. "txt" matches; an empty text, "a.b" and the five
    // characters of "jpeg2" do not.
    static const QRegularExpression extension(QStringLiteral("^[A-Za-z0-9]{1,4}$"));
    if (!extension.match(barCodeExt).hasMatch())
        return QString();
    // Nothing is put between folder and id, so the stored path must end in its own separator:
    // "out/" with id 42 and "txt" gives "out/42.txt".
    return barCodePath + QString::number(recordId) + u'.' + barCodeExt;
}

QStringList TPrintFormatRow::BarCodeLines() const
{
    // The first alternative takes both characters of a Windows line end, so no "\r" stays on a
    // line. "A\r\n\r\nB\r\n" gives "A", "" and "B": the inner empty line is kept, the last one
    // dropped below.
    QStringList lines = barCodeLayout.split(QRegularExpression(QStringLiteral("\r\n|\n")));
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

TPrintFormatRow ReadPrintFormatRow(TQuery &q)
{
    TPrintFormatRow f;
    f.name = DocTableText(q, "DocName");
    f.id = DocTableNumber(q, "DocTableid");
    f.wordPath = DocTableText(q, "printfilepath");
    f.layout = DocTableText(q, "PrintDocFormat");
    f.textLayout = DocTableText(q, "PrintDocFormatText");
    f.barCodeLayout = DocTableText(q, "BarCodeFormat");
    f.barCodePath = DocTableText(q, "BarCodeDataSavePath");
    f.barCodeExt = DocTableText(q, "BarCodeDataSaveFileExt");
    // The optional columns count only where the company's DOCTABLE has them.
    f.hasAutoSize = q.HasField(QStringLiteral("AutoSize"));
    f.autoSize = IsTrue(DocTableText(q, "AutoSize"));
    f.hasAutoGrow = q.HasField(QStringLiteral("AutoGrow"));
    f.autoGrow = IsTrue(DocTableText(q, "AutoGrow"));
    f.settings = ReadDocTablePageSetup(q);
    return f;
}

bool FindPrintFormatRow(TQuery &q, const QString &name, TPrintFormatRow &format)
{
    // The search starts at the first row wherever the query stood, and the first matching name
    // wins. On success the query stays on that row; without a match it ends past the last row and
    // the format is left as it was.
    for (q.First(); !q.Eof(); q.Next())
        if (q.FieldByName(QStringLiteral("DocName")).AsString().compare(name, Qt::CaseInsensitive) == 0) {
            format = ReadPrintFormatRow(q);
            return true;
        }
    return false;
}

bool SetFormatBarCode(const TPrintFormatRow &format, Tprintdocument &filler, bool print)
{
    // Cleared before any return, so a filler used for an earlier format cannot keep that format's
    // file, neither when nothing is to be written nor when the extension is refused.
    filler.BarCodeFormat.clear();
    filler.BarCodeFileName.clear();
    // True means that printing may go on, not that a file was named.
    if (!print || format.barCodeLayout.trimmed().isEmpty())
        return true;
    // The id is drawn only here, so a run that does not print, or a format without a bar-code
    // layout, uses none up.
    const QString file = format.BarCodeFile(GenerateRecordId(QString(), 1));
    if (file.isEmpty()) {
        ShowMessage(QStringLiteral("Invalid bar-code file extension: ") + format.barCodeExt);
        return false;
    }
    filler.BarCodeFormat = format.BarCodeLines();
    filler.BarCodeFileName = file;
    return true;
}

std::unique_ptr<TPrintReport> MakeFormatEngine(const TPrintFormatRow &format, Tprintdocument &filler,
                                               QPagedPaintDevice *device, bool firstPageIsOne)
{
    std::unique_ptr<TPrintReport> engine;
    // The device goes to the graphic engine only; in text mode it is not used and the filler's
    // mode letter becomes "D".
    if (format.TextMode()) {
        engine = std::make_unique<TDosPrintDoc>();
        filler.Mode = QStringLiteral("D");
    } else {
        engine = std::make_unique<TPrintReport>(device);
        filler.Mode = QStringLiteral("R");
    }
    engine->BeginReport(firstPageIsOne);
    // The template is the format's PrintDocFormat in both modes, read in memory.
    filler.TemplateBox = format.layout;
    // Where the column is missing the filler keeps the value it already had; assigning regardless
    // would turn the option off.
    if (format.hasAutoSize)
        filler.AutoSize = format.autoSize;
    if (format.hasAutoGrow)
        filler.AutoGrow = format.autoGrow;
    return engine;
}

void ApplyFormatMargins(TPrintReport &engine, const TPrinterSettings &settings, bool textMode)
{
    // The margins are set before InitPage, so that the page measuring finds the new values on the
    // engine.
    engine.SetLeftMargin(float(settings.LeftMargin));
    engine.SetRightMargin(float(settings.RightMargin));
    engine.SetTopMargin(float(settings.TopMargin));
    engine.SetBottomMargin(float(settings.BottomMargin));
    if (!textMode)
        engine.InitPage();   // the text printer has no page to measure
}
