#pragma once
// Rich-text templates read into lines of character runs: the text with its font name, size and colour and its
// bold, italic and underline. Read: the font and colour tables, \f \fs \cf \b \i \ul \ulnone \plain, \par and
// \line (a new line), \tab (a tab character), \'hh (a Windows-1252 byte) and \uN (with its \ucN fallback
// characters dropped). Other control words are passed over; "{\*" groups and the groups of the document's
// information, style sheet, pictures and page headers are skipped whole. A missing closing brace ends at the end of
// the text. A text that does not start "{\rtf" is plain lines in the default format.
//
// Built on the platform's RTF reader base and kept free of everything else but Qt, so that the fuzz targets can
// compile it alone.
#include <QColor>
#include <QString>
#include <QStringView>

#include <vector>

struct RtfRun
{
    QString text;
    QString fontName;            // empty when the template names no font
    double fontSize = 12;        // points
    QColor colour = Qt::black;
    bool bold = false;
    bool italic = false;
    bool underline = false;

    bool SameFormat(const RtfRun &other) const
    {
        return fontName == other.fontName && fontSize == other.fontSize && colour == other.colour
               && bold == other.bold && italic == other.italic && underline == other.underline;
    }
};

using RtfLine = std::vector<RtfRun>;

namespace RtfReader {

// The lines of a template; a last line left empty by a closing \par is not one.
std::vector<RtfLine> Read(QStringView text);

// The characters of a line without their formats.
QString PlainText(const RtfLine &line);

} // namespace RtfReader
