#pragma once
// Process-wide values of the runtime shell, and the one way the shell ends the program.
#include <functional>

struct ShellGlobals
{
    bool AppEnding = false;         // start-up must stop: every later step does nothing
    int ExplorerWidth = 128;        // the menu explorer's width; a third of the work area after the first activation
    int ExplorerNarrowWidth = 30;   // the width the explorer shrinks back to
    bool ExplorerReady = false;     // the explorer is shown and filled: the option bar's keys work from then on
};
ShellGlobals &Shell();

// Asks the application to end. The program quits its event loop; tests replace the hook to observe the request.
using TerminateHook = std::function<void()>;
void SetTerminateHook(TerminateHook hook);
void RequestTerminate();
// Sets AppEnding and asks the application to end.
void EndApplication();
