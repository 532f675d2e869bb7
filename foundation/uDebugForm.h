#pragma once
// Engine half of the trace window: the trace protocol ("# d#text" lines, level and cache control lines) and
// the trace file. Engines call Trace(); they compose a line only when TraceOn() answers true.
#include <QString>

void Trace(const QString &line);
bool TraceOn();
