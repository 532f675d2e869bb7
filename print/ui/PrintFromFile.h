#pragma once
// "Print From File": a saved report file chosen, recognised by its trailer, previewed, or printed as a page range
// (graphic files on the program's printer, text files through the text print command).
#include "print/SavedReportFile.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class TPrintFileFrm : public QDialog
{
    Q_OBJECT
public:
    explicit TPrintFileFrm(QWidget *parent = nullptr);

    const SavedReportFile &ChosenFile() const { return m_file; }

private:
    void BrowseBtnClick();
    void PreviewBtnClick();
    void PrintBtnClick();
    bool Range(int &first, int &last);
    void EnableChoice(bool on);

    SavedReportFile m_file;
    QString m_fileName;
    QLineEdit *m_edit1, *m_from, *m_to;
    QLabel *m_label1, *m_label4;
    QPushButton *m_preview, *m_print;
};

// The menu option: the window, shown modally.
void ShowPrintFile();
