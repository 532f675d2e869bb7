#pragma once
// A query result grid as a plain HTML page: the three heading lines above one table, heading
// rows and data rows in their colours, number columns right-aligned, total rows bold and underlined by their tags.
// Texts are escaped, so the page shows them as typed. UTF-8 with a byte-order mark, lines ended by CR LF.
#include "query/ResultGrid.h"

#include <QString>

class TConvertStrGridToHTML
{
public:
    QString Heading1, Heading2, Heading3;
    int Border = 0;
    const ResultGrid *Grid = nullptr;
    // One type letter per grid column from column 1 on ("N" for numbers).
    QString ColumnTypes;
    // The look of the grid on screen: its width and row height in pixels and its font.
    int GridWidth = -1;            // -1: the sum of the widths of the columns shown
    int RowHeight = 24;
    QString FontName = QStringLiteral("Arial");

    // Writes working folder + name + ".htm" (the name without separators, ".." and control characters) and says
    // where, or writes chosenPath, the file the user chose, and leaves telling to the caller; "Unable to create a
    // html file" alone when the file cannot be made. A write error after that raises EInOutError. name is the
    // page's title.
    void SaveAsHTML(const QString &name, const QString &chosenPath = QString());

    // The file name made of name: the working folder, the name as a safe file name, ".htm".
    static QString FileFor(const QString &name);
};
