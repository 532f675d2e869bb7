#pragma once
// "Print Tree": a whole tree document (an account tree, an item tree, a bill of materials) printed as an indented
// outline with box-drawing branch lines, through the graphic print engine on the program's printer or in its
// preview. The branch lines are code page 437 box characters in a "Terminal" run, which the engine draws as such.
#include <QDialog>

#include <memory>

class QComboBox;
class QProgressBar;
class QPushButton;
class TPrintReport;
class TPrinterSettings;
class TQuery;

class TfrmPrintTree : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmPrintTree(QWidget *parent = nullptr);
    ~TfrmPrintTree() override;

    // The branch part of a row before its 0xC4: the tree's first row " " 0xDA; any other row from its sibling
    // digits (own level first): a blank and 0xB3 (digit "1") or two blanks for each level above its own, from the
    // top, then a blank and 0xC3 (own digit "1") or 0xC0 (own digit "0"). The bytes are the characters U+0000-U+00FF.
    static QString TreePrefix(const QString &siblings, bool firstRow);

    void OpenTreeList();
    void FillTreeCombo();
    // The chosen tree to the preview or the printer; "Unable to Print tree" when none (or one without a table) is
    // chosen, and then nothing is printed.
    void PrintTree(bool preview);
    // The markup of the chosen tree into the engine, one line each (the rows query open).
    void WriteTreeMarkup(TPrintReport &engine);
    TPrinterSettings *PageSettings() const { return m_settings.get(); }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // Finds the tree document of the combo box's text and opens its rows; "Unable to Print tree" when it cannot.
    void OpenTreeRows();
    void PrintSettingsClick();

    QComboBox *m_combo = nullptr;
    QProgressBar *m_bar = nullptr;
    std::unique_ptr<TQuery> m_list;
    std::unique_ptr<TQuery> m_rows;
    std::unique_ptr<TPrinterSettings> m_settings;
    QString m_transDesc, m_primaryField;
};

// The menu option: the window, shown modally.
void ShowPrintTree();
