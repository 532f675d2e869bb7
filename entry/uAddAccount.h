#pragma once
// TFrmAddAccount: a new ledger account under a group of the account tree MASTER, made without leaving the
// document. The account is a document of type "Mast" saved through the headless document in a transaction of
// its own; only groups that allow accounts to be added are offered as parents.
#include <QDialog>

#include <functional>
#include <memory>

class QLineEdit;
class QPushButton;
class TDatabase;
class TDbCall;
class TFromListEdit;
class TQuery;

class TFrmAddAccount : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmAddAccount(QWidget *parent = nullptr);
    ~TFrmAddAccount() override;

    QObject *DataModule = nullptr;
    QString DatabaseName;
    TDatabase *Database = nullptr;
    // Called once the lists are prepared, before the dialog shows.
    std::function<void()> OnPrepared;
    std::unique_ptr<TDbCall> DocCall;

    // Prepares the lists and shows the dialog modally; raises "Database Error" without a data module or
    // database name (nothing is shown then).
    void ShowAddAccount();
    void Prepare();
    // Saves the account and closes the dialog, also after an error (which is passed on).
    void BtnOkClick();

    QLineEdit *MNAME;
    TFromListEdit *MPARENT;
    TFromListEdit *Category;
    QPushButton *BtnOk, *btnCancel;
    TQuery *Qparent = nullptr, *QCategory = nullptr, *Currency = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void SaveAccount();
};
