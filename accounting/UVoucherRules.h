#pragma once
// The key and cell rules of the voucher's account grid, over a small grid interface so that they run without
// widgets. Each line is marked with the company's debit text (DbRep) or credit text (CrRep) in its "DbCr" cell;
// the marker decides which of "NDbAmount" and "NCrAmount" takes the line's amount. The rules fill the balancing
// amount on the last line, keep the wrong amount column shut and tell when the voucher balances.
#include <QChar>
#include <QString>

#include <optional>

class TStoreData;

// What the rules read and change of the account grid. Rows count the heading row 0; a missing column is -1.
class IVoucherGrid
{
public:
    virtual ~IVoucherGrid() = default;
    virtual int FindColumn(const QString &name) const = 0;
    virtual QString Cell(int col, int row) const = 0;
    virtual void SetCell(int col, int row, const QString &text) = 0;
    // Re-formats a number cell to its column's decimals.
    virtual void FormatNumericCell(int col, int row) = 0;
    virtual double ColumnTotal(int col) const = 0;
    virtual void SetColumnReadOnly(int col, bool on) = 0;
    virtual int RowCount() const = 0;
    virtual int CurrentCol() const = 0;
    virtual int CurrentRow() const = 0;
    // Makes that cell the current one.
    virtual void MoveTo(int col, int row) = 0;
};

class TVoucherRules
{
public:
    TVoucherRules(IVoucherGrid &grid, const QString &dbRep, const QString &crRep);

    // The columns the rules need; the first one the grid lacks, or empty.
    static QString MissingColumn(const IVoucherGrid &grid);

    enum class KeyOutcome { Pass, LeaveGrid };
    // A key typed in the current cell: "\t" for Tab, "\r" for Enter, "\b" for Backspace. A key the rules take
    // over becomes null. LeaveGrid: the voucher balances on an unmarked line, the focus goes to the footer.
    KeyOutcome KeyPress(QChar &key, bool moveOnEnter);
    // The debit amount of a credit line and the credit amount of a debit line cannot be selected.
    bool CanSelect(int col, int row) const;
    // After a cell was left: the balancing amount and the amount columns of the line's marker. True when the
    // selection must come back to the line's account cell (an account must be chosen).
    bool CellExit(int row, int col);
    // The amount columns' access for the line: a debit line's credit column and a credit line's debit column are
    // read-only, an unmarked line's both writable. Applied to the line left and to every line the cursor enters.
    void FollowLine(int row);
    // Whether a line holds a bank account (category "b"); none when the grid has no "mcategory" column.
    std::optional<bool> HasBankLine() const;

    bool IsDebit(int row) const;
    bool IsCredit(int row) const;
    QChar DebitLetter() const { return m_dbLetter; }
    QChar CreditLetter() const { return m_crLetter; }

    // The voucher type of a tool-bar caption ("PAYMENT" gives "pm"); empty when the caption names none.
    static QString TypeCodeOfCaption(const QString &caption);
    // A stored voucher's markers from its debit amounts, put into the store under "Trans2": DbRep for a line
    // whose "ndbamount" is above 0, else CrRep.
    static void PutStoredMarkers(TStoreData &store, const QString &dbRep, const QString &crRep);
    // An amount cell's value, "," separators ignored; 0 when it does not parse.
    static double Amount(const QString &text);

private:
    void Mark(int row, bool debit);
    int m_mid, m_dbcr, m_ndb, m_ncr, m_db, m_cr;
    IVoucherGrid &m_grid;
    QString m_dbRep, m_crRep;
    QChar m_dbLetter, m_crLetter;
};
