#pragma once
// The dialog that starts the material requirements run: the date range of the demand, "&Run", and the run's
// progress texts in the status box. An error of the run is shown and the dialog stays open for another run.
#include <QDialog>

class QDateEdit;
class QPlainTextEdit;
class QPushButton;

class TfrmCallMRP : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmCallMRP(QWidget *parent = nullptr);

    QDateEdit *StartDate = nullptr, *EndDate = nullptr;
    QPushButton *btnRun = nullptr;
    QPlainTextEdit *StatusBox = nullptr;

public slots:
    void btnRunClick();
};

// Shows the dialog modally; registered as the dispatcher's "ShowMRPRun".
void ShowMRPRun();
void RegisterMRPRunHandler();
