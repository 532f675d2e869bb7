#pragma once
// The entry grid as the print-format designer's dialogs use it for options: one heading row, character cells of at
// most 25 characters, the first column hidden, no totals bar and none of the entry window's row commands, flat in
// the button-face colour.
#include <QStringList>

class QObject;
class TKorvexGrid;
class TQuery;

void SetUpOptionGrid(TKorvexGrid &grid, const QStringList &captions);
// A drop-down of such a grid: the texts, each with the id 1, as a look-up column reads them.
TQuery *OptionList(QObject *owner, const QStringList &texts);
