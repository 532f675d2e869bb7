#pragma once
// TFrmSubTotals ("Balanced View Settings"): the balance definitions of one sub-total block, each an opening and a
// closing expression and the column they apply to, with the captions of the opening and closing lines. The block is
// the first selected component; "&Ok" writes the grid back into it (every row, empty ones too) and runs the IView
// again, "&Cancel" leaves it. The dialog frees itself when it closes.
#include "designer/Report.h"

#include <QDialog>

#include <functional>

class IInspector;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;
class TReportBlock;

class TFrmSubTotals : public QDialog
{
    Q_OBJECT
public:
    // selection and all are the designer's lists; rerun runs the IView again in the design grid.
    TFrmSubTotals(const QList<TReportComponent *> &selection, const QList<TReportComponent *> &all,
                  IInspector *inspector, std::function<void()> rerun, QWidget *parent = nullptr);

    QLineEdit *edtOpeningCaption = nullptr;
    QLineEdit *edtClosingCaption = nullptr;
    QLineEdit *edtOpeningBalanceExpression = nullptr;
    QLineEdit *edtClosingBalanceExpression = nullptr;
    QPushButton *btnOpeningExpression = nullptr;
    QPushButton *btnClosingExpression = nullptr;
    QComboBox *cmbColumnName = nullptr;
    QPushButton *btnAddBalancedIView = nullptr;
    QPushButton *btnDeleteBalancedIView = nullptr;
    QTableWidget *sgdBalancedIView = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;

    int Tag = 0;   // 1 sub-total details, 2 balance details; the dialog treats both alike

    void AddOrEdit();
    void GridClick();
    void DeleteRow();
    void EditExpression(bool opening);
    void Ok();

protected:
    void showEvent(QShowEvent *event) override;

private:
    TReportBlock *block() const;
    QString cell(int row, int col) const;
    void setCell(int row, int col, const QString &text);
    void appendRow();

    const QList<TReportComponent *> &m_selection;
    const QList<TReportComponent *> &m_all;
    IInspector *m_inspector;
    std::function<void()> m_rerun;
};
