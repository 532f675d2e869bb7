#pragma once
// The amount rules of the bill-wise match form, without widgets: one document line (a receipt, say) spread over
// the open items of its party, group by group. The rows of the grid are grouped by GroupNo; the first row of a
// group (GroupOrder 1) is the open item, the rows after it its adjustments. The form's changes are the adjustment
// entries of the line in its TMatchDoc: one entry per match field for every grid row that adjusts the line, the
// entry's EntryNo its grid row (negative once deleted), its Row the document row, its IsKey the field's key flag.
// Amounts are currency: four decimals, "," separators removed, a text that is no number 0.
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>

class TKorvexEVAL;
class TMatchDoc;
struct TMatchSnapshot;

// The form's grid as the rules read and change it: row 0 the column names, column 0 a mark and the last column
// the row tag.
class IMatchGrid
{
public:
    virtual ~IMatchGrid() = default;
    virtual int RowCount() const = 0;
    virtual int ColCount() const = 0;
    virtual QString Cell(int col, int row) const = 0;
    virtual void SetCell(int col, int row, const QString &text) = 0;
    // An empty row before row at (at == RowCount appends one).
    virtual void InsertRow(int at) = 0;
    virtual void RemoveRow(int at) = 0;
};

// A grid held as rows of texts.
class TMatchGridRows : public IMatchGrid
{
public:
    QVector<QStringList> Rows;

    int RowCount() const override { return int(Rows.size()); }
    int ColCount() const override { return Rows.isEmpty() ? 0 : int(Rows.first().size()); }
    QString Cell(int col, int row) const override;
    void SetCell(int col, int row, const QString &text) override;
    void InsertRow(int at) override;
    void RemoveRow(int at) override;
};

class TMatchFormRules
{
public:
    TMatchFormRules();
    ~TMatchFormRules();

    TMatchDoc *Match = nullptr;          // the group map with its entries (not owned)
    IMatchGrid *Grid = nullptr;          // filled by the open-items IView (not owned)
    int DocRow = 1;                      // the document row being matched
    // The document's value of a field for a row (the pCompanyName of new rows reads "companyname" of row 1).
    std::function<QString(const QString &field, int row)> DocumentValue;
    std::function<double()> NewGroupNo;  // a new permanent record id
    TKorvexEVAL *Evaluator = nullptr;    // receives "AdjustedAmount" + company after OK

    // The grid's columns by their names (trimmed, any case, among columns 1 to ColCount - 2); "Error in searchfield"
    // without GroupNo or GroupOrder.
    void FindColumns();
    int ColumnOf(const QString &name) const;
    // The form being shown: the line's amounts, the unsaved adjustments of earlier openings back in the grid, the
    // saved ones on the rows of their records, the row tags.
    void Show();

    bool Positive() const { return m_positive; }
    double LineAmount() const { return m_line; }
    // The part of the line not yet adjusted (and of its second amount).
    double Remaining() const;
    double Remaining2() const;
    // "Balance = " and the remaining amount.
    QString Balance() const;
    // What is left open of the group of the row: |its first amount| - |the sum of its adjustments|.
    double GroupRemaining(int row, int column = -1) const;

    // An adjustment of the line under the group of the row; answers the new row, -1 when none was made.
    int Adjust(int row);
    // A new group of what remains of the line; answers the new row, -1 when nothing remained.
    int Add();
    void Delete(int row);
    // After an amount of the row was typed: an adjustment above its bill is refused and the amount before the
    // edit comes back; answers whether the amount stands.
    bool CheckEdit(int row, int column, const QString &before);
    // The row's entries written from its cells (new entries for a row without any).
    void RecordRow(int row);
    // Whether the row adjusts this document row (only such rows may be edited or deleted).
    bool IsOwnRow(int row) const;
    // Whether the column is typed in on such rows: the amount columns, the definition fields that held no value
    // when the form was prepared (but the group number, the group order and the match date) and the suggestive ones.
    bool IsEditable(int col) const;
    // The amounts checked and "AdjustedAmount" + company set; false keeps the form open (the entries as before).
    bool Ok();
    // The entries of this document row as they were when the form was shown, saved ones with their saved values.
    void Cancel();

    int AmountCol = -1, Amount2Col = -1, GroupCol = -1, OrderCol = -1, BalanceCol = -1, ParentCol = -1,
        MatchDateCol = -1, CompanyCol = -1, PCompanyCol = -1, DateCol = -1, IdCol = -1;

private:
    int tagCol() const { return Grid->ColCount() - 1; }
    double amount(int col, int row) const;
    double groupNo(int row) const;
    int groupOrder(int row) const;
    int firstRowOf(int row) const;
    int lastRowOf(int row) const;
    int entryOf(const QString &field, int gridRow) const;   // index of this document row's entry, -1 when none
    double entrySum(const QString &field) const;
    QString amountText(double value) const;
    QString definitionValue(const QString &field) const;
    void fillOtherColumns(int row, const QList<int> &set);
    void renumberGroup(int row);

    double m_line = 0, m_line2 = 0;
    bool m_positive = false;
    int m_decimals = 2;
    QList<int> m_editable;
    std::unique_ptr<TMatchSnapshot> m_shown;
};
