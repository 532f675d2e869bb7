#pragma once
// A query result grid as an .xlsx workbook of one sheet, written in constant-memory mode, rows in order.
//
// The visible columns (QUERYCOLS rows without the Hidden flag; grid column c goes with the c-th row) take sheet
// columns in turn, every grid row from the heading row on a sheet row. Heading rows are text. Below them "n" cells
// lose their "," and are numbers when they read as one, "d" cells (dd/MM/yyyy) after 01/01/1899 are dates in one
// "mm/dd/yyyy" format and empty when earlier, every other cell (a total row's caption too) is text as shown. Column widths come from the engine's
// longest texts, set once before the first row.
#include "query/ResultGrid.h"

#include <QString>

#include <functional>

class TQuery;

class XlsxGridWriter
{
public:
    const ResultGrid *Grid = nullptr;
    TQuery *ColumnRows = nullptr;                  // the IView's QUERYCOLS rows in COLUMNNO order
    std::function<QString(int)> ColumnText;        // the longest text of a grid column; unset: default widths

    // Writes the workbook to path, replacing a file of that name. A failure raises EInOutError naming the file and
    // leaves no file behind (the workbook is made under a temporary name beside it).
    void Write(const QString &path);

    // A dd/MM/yyyy text as a date (day and month of one or two digits); false for anything else.
    static bool ReadDate(const QString &text, int &day, int &month, int &year);
};
