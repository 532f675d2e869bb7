#pragma once
// The renumbering window: the document type, its numbered field (by the SEQUENCE description), the prefix, the
// new prefix, the starting number, the date field and the from-date; "Define" edits the link definitions,
// "Renumbering" saves them and runs the renumbering.
#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStatusBar;
class TPGDate;

class TFrmRenumbering : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmRenumbering(QWidget *parent = nullptr);

    QComboBox *CbTstructNames = nullptr, *cbFielddescription = nullptr, *cbPrefix = nullptr, *cbDateFields = nullptr;
    QLineEdit *edfieldname = nullptr, *edNewprefix = nullptr, *edstartno = nullptr;
    TPGDate *Mefromdate = nullptr;
    QPushButton *btaddlink = nullptr, *btnRenum = nullptr, *BitBtn3 = nullptr;
    QStatusBar *StatusBar = nullptr;
    QLabel *Panels[3] = {};
    QProgressBar *pbar = nullptr;

public slots:
    void btaddlinkClick();
    void btnRenumClick();
    void BitBtn3Click();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormShow();
    void ReadTypes();
    void TypeChosen();
    void DescriptionChosen();
    QString TransId() const;
    // The checks before the link definitions open: date field and starting number, and the from-date.
    bool InputsComplete();
    void EmptyBoxes();
};

void ShowRenumbering();
