/*
 * Writes a result grid as one HTML table, either to a file named after the title in the working
 * folder or to a path the caller chose. SaveAsHTML collects the whole page in memory, heading
 * lines first and then the grid row by row, and writes it in one go at the end. Grid column 0 is
 * not written, and without a grid the table is empty.
 */
#include "print/UConvSGridToHtml.h"

#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "print/PrintFiles.h"

#include <QDir>
#include <QSaveFile>

namespace {

const QString PageBackground = QStringLiteral("#FFFFFF");
const QString HeadingBackground = QStringLiteral("#55519A");
const QString HeadingColour = QStringLiteral("#FFFFFF");
const QString FirstDataBackground = QStringLiteral("#D9E3FC");
const QString SecondDataBackground = QStringLiteral("#F1F1FF");
const QString DataColour = QStringLiteral("#000000");

QString Folder()
{
    QString folder = PrintWorkingFolder();
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

QString Quoted(const QString &value)
{
    return QLatin1Char('"') + value + QLatin1Char('"');
}

} // namespace

QString TConvertStrGridToHTML::FileFor(const QString &name)
{
    return Folder() + FileNamePart(name) + QStringLiteral(".htm");
}

void TConvertStrGridToHTML::SaveAsHTML(const QString &name, const QString &chosenPath)
{
    const QString path = chosenPath.isEmpty() ? FileFor(name) : chosenPath;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        ShowMessage(QStringLiteral("Unable to create a html file"));
        return;
    }
    // The byte-order mark comes first, so that a reader takes the bytes as UTF-8; the page itself
    // names no character set.
    QByteArray out("\xEF\xBB\xBF");
    const auto line = [&out](const QString &text) { out += text.toUtf8() + "\r\n"; };

    line(QStringLiteral("<html><head><title>") + name.toHtmlEscaped() + QStringLiteral("</title></head><body bgcolor=") +
         PageBackground + QLatin1Char('>'));
    for (const QString *heading : {&Heading1, &Heading2, &Heading3})
        line(QStringLiteral("<center><h3>") + heading->toHtmlEscaped() + QStringLiteral("</h3>"));

    const int cols = Grid ? Grid->ColCount() : 0;
    const int rows = Grid ? Grid->RowCount() : 0;
    int width = GridWidth;
    // Hidden columns have width -1. Counting them as 0 keeps them from narrowing the sum: widths
    // 80, -1 and 50 give 130.
    if (width < 0) {
        width = 0;
        for (int c = 1; c < cols; ++c)
            width += std::max(Grid->ColWidth(c), 0);
    }
    line(QStringLiteral(" <table border=") + Quoted(QString::number(Border)) + QStringLiteral(" width=") +
         Quoted(QString::number(width)) + QStringLiteral(" height=") + Quoted(QStringLiteral("0")) + QLatin1Char('>'));

    // The flag alternates the data row colours. A heading row sets it, so the first data row below
    // gets the first colour; a grid without heading rows starts with the second.
    bool firstBackground = false;
    for (int r = 0; r < rows; ++r) {
        const bool heading = r < Grid->FixedRows();
        QString background, colour;
        if (heading) {
            background = HeadingBackground;
            colour = HeadingColour;
            firstBackground = true;
        } else {
            background = firstBackground ? FirstDataBackground : SecondDataBackground;
            colour = DataColour;
            firstBackground = !firstBackground;
        }
        line(QStringLiteral("<tr bgcolor=") + background + QLatin1Char('>'));
        const QString tag = Grid->Tag(r).toUpper();
        const bool emphasis = tag.contains(u"[U]") || tag.contains(u"[GT]") || tag.contains(u"[ST]");
        for (int c = 1; c < cols; ++c) {
            // Just -1 hides a column; one of width 0 still gets its cell.
            if (Grid->ColWidth(c) == -1)
                continue;
            // ColumnTypes starts at grid column 1, so column 3 reads the letter at index 2. A
            // column beyond the end of the string counts as text.
            const bool number = c - 1 < ColumnTypes.size() && ColumnTypes.at(c - 1).toUpper() == u'N';
            const QString cell = Grid->Cell(c, r);
            line(QStringLiteral(" <td width=") + Quoted(QString::number(Grid->ColWidth(c))) + QStringLiteral(" height=") +
                 Quoted(QString::number(RowHeight)) + (number ? QStringLiteral(" align=right") : QString()) +
                 QStringLiteral("><font color=") + Quoted(colour) + QStringLiteral(" face=") + Quoted(FontName.toHtmlEscaped()) +
                 QStringLiteral(" size = 1>") + (emphasis ? QStringLiteral("<b><u>") : QString()) +
                 (cell.isEmpty() ? QStringLiteral("&nbsp;") : cell.toHtmlEscaped()) +
                 (emphasis ? QStringLiteral("</u></b>") : QString()) + QStringLiteral("</font></td>"));
        }
        line(QStringLiteral(" </tr>"));
    }
    line(QStringLiteral(" </table>"));
    line(QStringLiteral("</body>"));
    line(QStringLiteral("</html>"));

    // QSaveFile replaces the target only on commit, so after a failed write an existing file keeps
    // its old content.
    if (file.write(out) != out.size() || !file.commit())
        throw EInOutError(QStringLiteral("Unable to write %1").arg(QDir::toNativeSeparators(path)));
    if (chosenPath.isEmpty())
        ShowMessage(FileNamePart(name) + QStringLiteral(".htm File created in ") + Quoted(Folder()) + QStringLiteral("  Folder"));
}
