#pragma once
// TfrmFileselection: the name of a draft saved earlier, chosen from the list or typed.
#include <QDialog>
#include <QStringList>

class QComboBox;
class QPushButton;

class TfrmFileselection : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmFileselection(QWidget *parent = nullptr);

    QStringList FileNames;      // filled by the caller before showing
    QString FileName;           // the chosen or typed name after OK

    void BtnOkClick();

    QComboBox *cbfilename;
    QPushButton *btnOk, *btnCancel;

protected:
    void showEvent(QShowEvent *event) override;
};
