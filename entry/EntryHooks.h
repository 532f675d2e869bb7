#pragma once
// The callbacks through which entry windows reach windows of later subsystems (query windows, printing,
// accounting). Those subsystems register them; an unregistered hook does nothing, as an option without a handler.
#include <QWidget>

#include <functional>

class QDialog;
class QLabel;
class TICManager;
class TKorvexGrid;
class TKorvexQueryDM;
class TMatchDoc;
class TFRMGenInputForm;

struct EntryHooks
{
    // A drill-down window closed: tell its query window whether the document changed.
    std::function<void(QWidget *queryWindow, bool documentChanged)> RefreshAfterDocument;
    // Shows the query window again after the drill-down window it opened closed.
    std::function<void(QWidget *queryWindow)> ShowQueryWindow;
    // Runs the IView of that name inside a document into the grid: its columns, headings and result rows, its SQL
    // parameters and brace parts taken from the document's fields in the parent row through the manager; in store
    // mode (no manager) from the variables of the grid's evaluator, which hold the parent row's values. The
    // queries belong to the data module; the picture marks rows.
    std::function<void(TKorvexGrid *grid, const QString &queryName, int parentRow, TICManager *manager,
                       QLabel *markPicture, TKorvexQueryDM *dataModule)>
        RunDocumentQuery;
    // The grid-search window on a grid of an entry window or dialog: Ctrl+F opens it, F3 searches again. Unset
    // while the search window does not exist.
    std::function<void(QWidget *grid)> ShowGridSearch;
    std::function<void(QWidget *grid)> GridSearchNext;
    // Shows the IView of a caption modally for a row of the entry screen.
    std::function<void(const QString &caption, QObject *manager, int row)> ShowQueryModal;

    // Creates the match form of the group map for the row and prepares it: the form when it is to be shown (the
    // window then shows it modally and frees it), none when it declined the row. Without it no form is shown.
    std::function<QDialog *(TICManager *manager, QObject *dataModule, TMatchDoc *match, int row)> PrepareMatchForm;

    // Prints (the window's PrintMode "print") or previews the document on the window in the print formats of its
    // type; edits and stores the page settings of the formats chosen. Errors of a print reach the caller.
    std::function<void(TFRMGenInputForm *window)> PrintDocument;
    std::function<void(TFRMGenInputForm *window)> EditPrintSettings;

    static EntryHooks &Instance();
};
