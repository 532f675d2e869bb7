#pragma once
// The function picker "Functions !": the expression window's catalogue by category, with help, inserting the
// chosen function into the expression window.
#include <QDialog>
#include <QStringList>

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class TfrmExpWindow;

class TfrmFunctions : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmFunctions(TfrmExpWindow *expWindow);
    ~TfrmFunctions() override;

    // The names of the entries of the category letter ("A": all), sorted by their upper-cased text, each with its
    // first character upper-cased.
    static QStringList FunctionsOfCategory(const QStringList &entries, QChar letter);
    // The category pre-selected at the next opening in this run; -1 for none.
    static inline int DefaultCategory = -1;

    QListWidget *lstCategories = nullptr;
    QListWidget *lstNames = nullptr;
    QLabel *lblFunctionName = nullptr;
    QLabel *lblDescription = nullptr;
    QCheckBox *chkDefault = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;

    void ShowCategory(int index);
    void ShowHelp(const QString &name);
    void OkClick();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void done(int result) override;

private:
    QChar categoryLetter() const;
    TfrmExpWindow *m_expWindow;
};
