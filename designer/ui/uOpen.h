#pragma once
// The designer's pick list with incremental find. The caller fills lstList, sets the caption and Tag, runs the
// dialog modally and reads Result (the chosen index, -1 for none). The last choice is remembered in the designer's
// configuration file under the key of the Tag and preselected next time when it is still an item.
#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

class TfrmOpen : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmOpen(QWidget *parent = nullptr);

    QLabel *lblCaption = nullptr;
    QLineEdit *edtFind = nullptr;
    QListWidget *lstList = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

    QString Status;              // empty while open, "Ok" or "Close" after a button
    int Result = -1;
    int Tag = 0;
    QString IniFolder;           // the designer's folder, where its configuration file lies

    // The configuration key of a tag: 1 "LastEDoc", 2 "LastReport", 3 "BLastLogin", any other "NewModule".
    static QString KeyOfTag(int tag);
    // The first item whose leading characters equal text without regard to case; -1 for an empty text or none.
    int FindPrefix(const QString &text) const;

    void edtFindChange();
    void lstListClick(QListWidgetItem *item);
    void btnOKClick();
    void btnCancelClick();

    void done(int r) override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};
