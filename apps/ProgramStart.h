#pragma once
// The start-up the three programs share: "--version" prints the version and ends the program before anything
// else; the application runs with the message and file dialogs and the desktop launcher installed.
#include <functional>

// True (the version printed) when an argument is "--version".
bool PrintVersionIfAsked(int argc, char **argv);

// Makes the application named name, installs the dialogs and the launcher, runs body and takes them away again;
// body's result is the program's exit code. What body makes goes before the services it may use.
int RunProgram(int &argc, char **argv, const char *name, const std::function<int()> &body);
