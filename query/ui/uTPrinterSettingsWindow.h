#pragma once
// The window half of the page set-up: the dialog that edits a TPrinterSettings, and the set-up applied to a printer
// (the program's one printer, ProgramPrinter(), for every print that follows).
#include "query/uTPrinterSettings.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPrinter;
class QRadioButton;

// Shows the page set-up dialog modally (built anew at every call, centred on the screen). True when the user
// pressed Ok: the fields then hold the new values; false when the dialog was cancelled or closed, the fields
// unchanged.
bool ShowSettings(TPrinterSettings &settings);

// Writes the paper, paper source, copies and orientation into the printer. nativePrint tells that the job is to go
// to a printer (not to a file or the preview): with no printer installed the message "There are no printers
// installed on your computer." is shown and false answered, the printer left as it was. A paper size the printer
// does not list is set all the same, with a trace line.
bool ApplyToPrinter(const TPrinterSettings &settings, QPrinter &printer, bool nativePrint = false);

// The dialog of ShowSettings.
class TPrinterSettingsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TPrinterSettingsDialog(TPrinterSettings &settings, QWidget *parent = nullptr);

    // Ok: the entries checked and, when they are good, written into the settings and the dialog accepted.
    void AcceptEntries();

private:
    void updateCustomEdits();

    TPrinterSettings &m_settings;
    QComboBox *m_paper = nullptr;
    QLineEdit *m_width = nullptr;
    QLineEdit *m_length = nullptr;
    QComboBox *m_source = nullptr;
    QLineEdit *m_copies = nullptr;
    QRadioButton *m_portrait = nullptr;
    QRadioButton *m_landscape = nullptr;
    QLineEdit *m_left = nullptr, *m_right = nullptr, *m_top = nullptr, *m_bottom = nullptr;
    QCheckBox *m_showDialog = nullptr;
};
