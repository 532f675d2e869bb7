#pragma once
// The edit mask of date cells, "99/99/9999": day or month, "/", month or day, "/", year, where every digit may
// stay blank. A cell keeps the text with its separators, blanks as spaces ("  /  /    " when nothing is typed).
#include <QString>

class QLineEdit;

class DateCellMask
{
public:
    static const QString Mask;   // "99/99/9999"

    // Puts the mask on a cell editor.
    static void Apply(QLineEdit *editor);
    // The cell text that the editor holds.
    static QString CellText(const QLineEdit *editor);
};
