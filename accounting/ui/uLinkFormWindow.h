#pragma once
// The renumbering link definitions of one document type and numbered field in a grid: generated rows are bold
// and read-only except for their order; rows can be added and deleted through the pop-up menu. OK saves them.
// Hidden, the window loads or generates the rows and saves them at once.
#include "accounting/uLinkForm.h"

#include <QDialog>

class QMenu;
class QPushButton;
class QTableWidget;

class TfrmRenumberLink : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmRenumberLink(QWidget *parent = nullptr);

    TRenumberLinkDef &Engine() { return m_engine; }
    QTableWidget *Sgrid = nullptr;
    QPushButton *btnOk = nullptr, *btnCancel = nullptr;
    QMenu *PopupMenu = nullptr;

    // "show": modally for editing; "hidden": loads or generates and saves at once. Answers the saved flag.
    bool Open(const QString &mode);
    bool Saved() const { return m_engine.Saved; }

public slots:
    void btnOkClick();
    void btnCancelClick();
    void AddLine1Click();
    void Deleterow1Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FillGrid();
    void SetRow(int row, const TRenumLink &link);
    void ReadGrid();

    TRenumberLinkDef m_engine;
};
