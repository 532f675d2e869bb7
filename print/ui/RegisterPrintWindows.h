#pragma once
// Plugs the print windows into the print engines (their preview presenters). The program's main block calls it once.
void RegisterPrintWindows();
