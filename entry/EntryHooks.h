#pragma once
// The callbacks through which entry windows reach windows of later subsystems (query windows, printing,
// accounting). Those subsystems register them; an unregistered hook does nothing, as an option without a handler.
#include <QWidget>

#include <functional>

struct EntryHooks
{
    // A drill-down window closed: tell its query window whether the document changed.
    std::function<void(QWidget *queryWindow, bool documentChanged)> RefreshAfterDocument;
    // Shows the query window again after the drill-down window it opened closed.
    std::function<void(QWidget *queryWindow)> ShowQueryWindow;

    static EntryHooks &Instance();
};
