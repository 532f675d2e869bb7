#pragma once
// TfrmVoucher: the accounting voucher, an entry window whose account grid (the second frame) marks each line
// debit or credit with the company's marker texts, keeps the other amount column of a line shut, fills the
// balancing amount on the last line, leaves for the footer once the voucher balances, and shows the cheque fields
// only while a bank account is on a line. The voucher type comes from the tool-bar button that was clicked.
// Screen, checks and saving are the entry window's (the "voucher" store writes each line's contra account).
#include "accounting/UVoucherRules.h"
#include "entry/UKorvexGrid.h"
#include "entry/uGenInputForm.h"

#include <QPointer>

#include <memory>


class TfrmVoucher : public TFRMGenInputForm
{
    Q_OBJECT
public:
    explicit TfrmVoucher(TTDM *dataModule, QWidget *parent = nullptr);
    ~TfrmVoucher() override;

    // The voucher type code ("sa", "pm", ...); empty until a type is chosen.
    QString VoucherType;

    void NewDocument() override;
    void RunEntryAction(const QString &caption, const QString &controlName) override;
    void LoadDocument() override;
    // The show-time step: today's date, the type of a new voucher, the cheque fields hidden.
    void ApplyShowSubForm() override;

    // The account grid; none when the screen has no voucher grid (the window then works as a plain entry window).
    TKorvexGrid *AccountGrid() const { return m_rules ? m_grid.data() : nullptr; }
    // Takes the second frame as the account grid and sets its handlers; a grid without a voucher column is traced
    // and left alone.
    void HookAccountGrid();

    void pgAccountsCellExit(TKorvexGrid *grid, int row, int col);
    void pgAccountsSelectCell(int col, int row, bool &canSelect);
    void pgAccountsKeyPress(TKorvexGrid *grid, QChar &key);
    void pgAccountsExit(QWidget *grid);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    class GridView;
    void UnhookAccountGrid();
    void HookHandlers();
    void SetChequeFieldsVisible();
    void ShowChequeFields(bool visible);
    // Writes the type code into the "T1TYPE" field when its control is a TKorvexEdit.
    void ShowVoucherType();
    // The first field of the footer (frame 3) that is shown and may be entered.
    void FocusFooter();
    QWidget *ScreenWidget(const QString &name) const;

    QPointer<TKorvexGrid> m_grid;
    std::unique_ptr<GridView> m_view;
    std::unique_ptr<TVoucherRules> m_rules;
    bool m_exitHooked = false;
};

// Opens the voucher option in a TfrmVoucher as OpenEntryDocument opens an entry window (the initial variables
// are not used); nullptr after a failed opening, whose message was shown. The window is not shown.
TfrmVoucher *OpenVoucher(const QString &optionName, bool embedded, int top, const QStringList &initialVars, int width,
                         int height, int left);
// Registers OpenVoucher with the option dispatcher: the window opens modeless.
void RegisterVoucherHandler();
