#pragma once
// The vertical statement line picker: a list of the statement's lines filling the window; a double-click on one
// assigns the tree row to it and closes the window.
#include "accounting/uVBPLists.h"

#include <QDialog>

class QListWidget;
class QListWidgetItem;

class Tfrmvbplist : public QDialog
{
    Q_OBJECT
public:
    explicit Tfrmvbplist(QWidget *parent = nullptr);

    TVBPLists &Engine() { return m_engine; }
    QListWidget *VBPLists = nullptr;

public slots:
    void VBPListsDblClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();

    TVBPLists m_engine;
};

// Opens the picker modally for the row, 78 % of the screen's height high.
void ShowVerticalLinePicker(QWidget *parent, const QString &side, double rowId);
