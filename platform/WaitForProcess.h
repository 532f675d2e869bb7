#pragma once
// Running a program to its end while the caller's events are still served.
#include <QByteArray>
#include <QProcess>

// Starts the process (its program and arguments set), writes input to it and waits for its end; false when the
// program could not be started.
bool RunToEnd(QProcess &process, const QByteArray &input = {});
