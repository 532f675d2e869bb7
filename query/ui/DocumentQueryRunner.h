#pragma once
// The IView of a name run inside an open document into an entry grid (EntryHooks::RunDocumentQuery): a
// TIKorvexQuery on a result grid, its values read from the document's fields through the screen manager, or in
// store mode (no manager) from the variables of the grid's evaluator; the result written into the entry grid as
// its callers read it: row 0 the headings, then the value rows, column 0 the mark and the last column the tag.
#include <QString>

class QLabel;
class TICManager;
class TKorvexGrid;
class TKorvexQueryDM;

void RunDocumentQuery(TKorvexGrid *grid, const QString &queryName, int parentRow, TICManager *manager,
                      QLabel *markPicture, TKorvexQueryDM *dataModule);
