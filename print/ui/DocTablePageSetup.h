#pragma once
// The page set-up of a print format as its DOCTABLE row keeps it: read from the row's columns (a column that is
// missing or cannot be read gives 1 copy, 0 for the sizes and margins) and written back by one update with bound
// values.
#include "query/uTPrinterSettings.h"

#include <QString>

class TQuery;

// A column of the current row as text ("" when the row has no such column) and as a number (0 when it cannot be
// read).
QString DocTableText(TQuery &row, const char *column);
double DocTableNumber(TQuery &row, const char *column);

// From the current row of a query on DOCTABLE.
TPrinterSettings ReadDocTablePageSetup(TQuery &row);
// Writes the set-up into the DOCTABLE row of that id, through the query given.
void WriteDocTablePageSetup(TQuery &query, const TPrinterSettings &settings, double docTableId);
