/*
 * Moves a page set-up between a DOCTABLE row and a TPrinterSettings value. Reading fetches each
 * column as text through DocTableText and parses it here, so an unreadable number falls back to a
 * default instead of stopping the load. Writing puts its own UPDATE into the query it is handed,
 * binds the values by name and runs it, which replaces the SQL that query held before.
 */
#include "print/ui/DocTablePageSetup.h"

#include "platform/TQuery.h"

QString DocTableText(TQuery &q, const char *field)
{
    const QString name = QString::fromLatin1(field);
    return q.HasField(name) ? q.FieldByName(name).AsString() : QString();
}

double DocTableNumber(TQuery &q, const char *field)
{
    bool ok = false;
    // The conversion follows the C locale whatever the user's own is: "12.5" gives 12.5, while
    // "12,5" or a blank column gives 0.
    const double value = DocTableText(q, field).trimmed().toDouble(&ok);
    return ok ? value : 0.0;
}

TPrinterSettings ReadDocTablePageSetup(TQuery &q)
{
    TPrinterSettings s;
    // Only a "t" in either case counts as on: " T " does, "1" or a missing column does not.
    s.ShowPrinterDialog = DocTableText(q, "ShowPrinterDialog").trimmed().compare(QLatin1String("t"), Qt::CaseInsensitive) == 0;
    s.PaperSize = DocTableText(q, "PaperSize");
    s.PaperSource = DocTableText(q, "PaperSource");
    s.Orientation = DocTableText(q, "PaperOrientation");
    bool copiesRead = false;
    const int copies = DocTableText(q, "NoOfCopies").trimmed().toInt(&copiesRead);
    // The fallback covers unreadable text only; a stored "0" parses and stays 0.
    s.Copies = copiesRead ? copies : 1;
    s.CustomWidth = DocTableNumber(q, "CustomPaperWidth");
    s.CustomLength = DocTableNumber(q, "CustomPaperLength");
    s.LeftMargin = DocTableNumber(q, "LeftMargin");
    s.RightMargin = DocTableNumber(q, "RightMargin");
    s.TopMargin = DocTableNumber(q, "TopMargin");
    s.BottomMargin = DocTableNumber(q, "BottomMargin");
    return s;
}

void WriteDocTablePageSetup(TQuery &q, const TPrinterSettings &s, double docTableId)
{
    q.SetSQL(QStringLiteral("UPDATE DOCTABLE SET PAPERSIZE = :paper, PAPERSOURCE = :source, "
                            "PaperOrientation = :orientation, NoOfCopies = :copies, CustomPaperWidth = :width, "
                            "CustomPaperLength = :length, ShowPrinterDialog = :dialog, LeftMargin = :left, "
                            "RightMargin = :right, TopMargin = :top, BottomMargin = :bottom "
                            "WHERE DOCTABLEID = :id"));
    q.ParamByName(QStringLiteral("paper")).SetAsString(s.PaperSize);
    q.ParamByName(QStringLiteral("source")).SetAsString(s.PaperSource);
    q.ParamByName(QStringLiteral("orientation")).SetAsString(s.Orientation);
    q.ParamByName(QStringLiteral("copies")).SetAsInteger(s.Copies);
    q.ParamByName(QStringLiteral("width")).SetAsFloat(s.CustomWidth);
    q.ParamByName(QStringLiteral("length")).SetAsFloat(s.CustomLength);
    // The flag is written as the letter that ReadDocTablePageSetup compares with.
    q.ParamByName(QStringLiteral("dialog")).SetAsString(s.ShowPrinterDialog ? QStringLiteral("T") : QStringLiteral("F"));
    q.ParamByName(QStringLiteral("left")).SetAsFloat(s.LeftMargin);
    q.ParamByName(QStringLiteral("right")).SetAsFloat(s.RightMargin);
    q.ParamByName(QStringLiteral("top")).SetAsFloat(s.TopMargin);
    q.ParamByName(QStringLiteral("bottom")).SetAsFloat(s.BottomMargin);
    q.ParamByName(QStringLiteral("id")).SetAsFloat(docTableId);
    q.ExecSQL();
}
