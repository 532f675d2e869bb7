#pragma once
// Stock valuation over STOCKVALUE, which holds one row per movement of an item: a receipt ("p") or an issue ("m")
// of a quantity on a date. Methods: "w" weighted average, "f" first in, first out; any other method values nothing.
// Every read orders an item's rows by DOCDATE, PLUSORMINUS descending (receipts before issues on one date),
// DOCTIME, STOCKVALUEID.
//
// The walk: one statement reads the item's movements (its whole history, or only the rows up to the valuation
// date) and the rows are held here. GetStockValue steps through them one movement per call while the item stays
// the same, so a query listing an item's movements in that order values them in one pass; ResetItem and Reset make
// the next call read them again. The FIFO layers are the walk's receipts, under a second cursor.
//
// Rows whose CANCEL is 'T' (or NULL) are invisible when the table has a CANCEL column. Amounts are kept in
// extended precision without rounding; only CheckStock rounds its balances.
#include "expr/DocServices.h"

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <vector>

class QObject;
class TQuery;

class TValueStock : public IStockValuer
{
public:
    TValueStock();
    ~TValueStock() override;
    TValueStock(const TValueStock &) = delete;
    TValueStock &operator=(const TValueStock &) = delete;

    bool WholeHistory = false;      // the walk holds the item's whole history (query windows), else rows to the date
    bool LayerPending = false;      // FIFO: the layer under the receipts cursor is still to be loaded
    long double CachedItemId = 0;   // the item whose movements the walk holds; 0 = none
    long double LayerId = 0;        // STOCKVALUEID of the first FIFO layer a walk took; 0 = none yet
    QString CancelFilter;           // " and CANCEL <> 'T' " when STOCKVALUE has a CANCEL column
    qint32 Decimals = 2;            // decimals of the balances of CheckStock
    QObject *OwnerComponent = nullptr;  // owner of the queries (the host's data module)
    QString DatabaseName;
    long double CurrentRowId = 0;   // record id of the document row being valued; 0 = none
    long double RunValue = 0;       // weighted: value on hand; FIFO: value left in the current layer
    long double RunQty = 0;         // weighted: quantity on hand; FIFO: quantity left in the current layer
    long double CarriedQty = 0;     // FIFO: what an issue still has to take from later layers
    long double Rate = 0;           // weighted average rate, or the current layer's rate
    long double ReceiptQty = 0, ReceiptValue = 0;   // receipts up to and including the date
    long double IssueQty = 0, IssueValue = 0;       // issues up to and including the date, valued by the method
    long double OpeningQty = 0, OpeningValue = 0;   // stock before the date
    QStringList AgeFrom, AgeTo, AgeQty;             // per age range: bounds in days and the quantity, as texts

    // Sets the walk mode and forgets the cached item and the document row.
    void Reset(bool wholeHistory);
    // The next GetStockValue reads the item's movements again.
    void ResetItem();

    // The value of the item's next movement: a receipt's value, or Qty at the rate before the date.
    long double GetStockValue(const QString &method, long double itemId, const QDateTime &date, long double qty);
    // The rate at which Qty would be issued on the date; 0 when Qty is 0.
    long double GetCostRate(const QString &method, long double itemId, const QDateTime &date, long double qty);
    // Fills the opening, receipt and issue fields up to the date; answers 0.
    long double GetClosingStock(const QString &method, long double itemId, const QDateTime &date);
    // Fills AgeQty, one quantity per range of Ranges ("0-30,31-60"); answers empty.
    QString GetStockAge(const QString &ranges, long double itemId, const QDateTime &date);
    // "T" when the changed document line leaves no stock negative on its date or later, else
    // "Not enough stock on " and the first such date. Kind "p" is a receipt, anything else an issue.
    QString CheckStock(const QString &newDate, const QString &oldDate, long double newItemId, long double oldItemId,
                       const QString &kind, long double newQty, long double oldQty, const QString &decimals);

    // Position of the walk cursor among the movements the walk holds; -1 before the first walk.
    int WalkPosition() const { return m_walkRead ? int(m_pos) : -1; }

    // IStockValuer
    void SetExcludeRecordId(double recordId) override { CurrentRowId = recordId; }
    double GetCostRate(const QString &method, double quantity, const QDate &date, double item) override;
    double GetStockValue(const QString &method, double quantity, const QDate &date, double item) override;
    double GetClosingStock(const QString &method, const QDate &date, double item) override;
    void GetStockAge(const QString &ranges, QString &value, const QDate &date, double item) override;
    void CheckStock(const QString &date, const QString &oldDate, QString &value, const QString &decimals,
                    double oldQuantity, double quantity, const QString &kind, double oldItem, double item) override;
    Balances LastBalances() const override;
    QStringList AgeQuantities() const override { return AgeQty; }

private:
    struct Movement
    {
        long double Id = 0;
        long double ItemId = 0;
        QDateTime DocDate;
        qint64 Stamp = 0;       // DOCDATE in milliseconds, for comparisons
        QString Kind;           // PLUSORMINUS as stored
        bool Plus = false;      // lower-cased "p"
        bool Minus = false;     // lower-cased "m"
        long double Qty = 0;
        long double Value = 0;
        long double SourceId = 0;
    };

    void Prepare();
    TQuery &WorkQuery();
    void OpenWalk(long double itemId, const QDateTime &limit);
    bool Takes(std::size_t pos, long double itemId, qint64 limit) const;
    bool LayerWithin(long double itemId, qint64 limit) const;
    bool IsDocumentRow(std::size_t pos) const;
    std::size_t FirstRowToTake() const;
    void LoadLayer(const Movement &m);
    void TakeFromLayer(long double qty, bool opening);

    void WeightedLoad(long double itemId, const QDateTime &limitDate, bool stockValue);
    long double WeightedStep(long double itemId, long double qty);
    void FifoLoad(long double itemId, const QDateTime &limitDate, bool stockValue);
    void FifoLoadIssue(long double qty, long double itemId, qint64 limit, bool stockValue);
    long double FifoStep(long double itemId, qint64 date, long double qty);
    long double FifoIssueCost(long double qty, long double itemId, qint64 limit);

    QString CheckBalance(const QString &kind, long double itemId, const QDateTime &date, long double change);
    QString CheckDateMove(const QString &kind, long double itemId, const QDateTime &newDate, const QDateTime &oldDate,
                          long double newQty, long double oldQty);
    long double BalanceTo(long double itemId, const QDateTime &date);
    void OpenLater(long double itemId, const QDateTime &date);
    long double RoundQty(long double x) const;

    QPointer<TQuery> m_walkQuery;
    bool m_cancelKnown = false;
    bool m_walkRead = false;
    std::vector<Movement> m_rows;       // the walk: the movements of the last item read
    std::size_t m_pos = 0;              // walk cursor
    std::vector<std::size_t> m_receipts;    // the walk's receipts (lower-cased "p"), as indexes into m_rows
    std::size_t m_receipt = 0;          // receipts cursor, an index into m_receipts
};
