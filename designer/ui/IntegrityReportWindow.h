#pragma once
// The report window of the integrity and dependency checks: the checker's lines in a rich-text box filling a window
// half the screen high and the screen's width / 1.1 wide, centred. Closing asks whether to save the lines; Cancel
// keeps it open, No closes it, Yes saves them to the file the save dialog names (none chosen: closes unsaved).
#include "repository/UIntegrityCheck.h"

#include <QDialog>

class QTextEdit;

class TIntegrityReportWindow : public QDialog, public IIntegrityReport
{
public:
    explicit TIntegrityReportWindow(QWidget *parent);

    void AddLine(const QString &text, bool centred) override;
    void done(int result) override;

    QTextEdit *reReport = nullptr;
};
