#pragma once
// TOpenForm: chooses a stored print format (mode "PrintDoc") or form report ("FormReport") to open. The list shows
// each format's name with its document type's description or its IView's name; Open hands the chosen one to the
// open format.
#include <QDialog>

class PrintFormat;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class TOpenForm : public QDialog
{
    Q_OBJECT
public:
    TOpenForm(PrintFormat &format, QWidget *parent = nullptr);

    // Selects the first entry whose name starts with the text (without regard to case); an empty text selects
    // nothing.
    void FindByPrefix(const QString &text);
    bool Answer() const { return m_answer; }

    QLineEdit *edtSearch = nullptr;
    QTreeWidget *lvFormats = nullptr;
    QPushButton *btnOpen = nullptr, *btnCancel = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FillList();
    void OpenSelected();

    PrintFormat &m_format;
    bool m_answer = false;
};

// Shows the open dialog for the format; true when a format was chosen (its name, owner and key are then set).
bool ChooseFormatToOpen(PrintFormat &format, QWidget *parent = nullptr);
