#pragma once
// TPrintDocSaveForm: names a print format or form report for saving (with its document type or IView, and for a
// form report its report name and page column), or, in delete mode, deletes a stored one. While the format has an
// owner, that owner is chosen and cannot be changed.
#include "reportdesign/PrintFormatLists.h"

#include <QDialog>

class PrintFormat;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

class TPrintDocSaveForm : public QDialog
{
    Q_OBJECT
public:
    enum class Purpose { Save, Delete };

    TPrintDocSaveForm(PrintFormat &format, Purpose purpose, QWidget *parent = nullptr);

    bool Answer() const { return m_answer; }

    // Deletes the format's DOCTABLE row, its DOCCOLDEF rows and its SQL fields' INPUTSQL rows in one transaction.
    static void DeleteFormat(const QString &databaseName, bool formReports, const StoredFormat &format);

    QTreeWidget *lvFormats = nullptr;
    QLineEdit *edtName = nullptr;
    QComboBox *cmbDocType = nullptr;
    QGroupBox *grpFormReport = nullptr;
    QLineEdit *edtReportName = nullptr;
    QComboBox *cmbPGColumn = nullptr;
    QPushButton *btnSave = nullptr, *btnCancel = nullptr, *btnDelete = nullptr, *btnDeleteCancel = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void Fill();
    void Save();
    void DeleteSelected();

    PrintFormat &m_format;
    Purpose m_purpose;
    QList<StoredFormat> m_formats;
    bool m_answer = false;
};

// The save dialog: true when a name was accepted (the format's name and owner description are then set).
bool ChooseFormatName(PrintFormat &format, QWidget *parent = nullptr);
// The delete dialog.
void ChooseFormatToDelete(PrintFormat &format, QWidget *parent = nullptr);
