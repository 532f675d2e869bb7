#pragma once
// The material requirements run: the demand lines of a date range are exploded through their products' bills of
// material into MRPTABLE (one row per BOM row, dates set back by lead times), each item's requirements are netted in
// date order against its stock and scheduled receipts, and each component's requirement is passed down from its
// parent's planned quantity (bill quantities are per unit of the bill's product); the planned, available and required quantities are written back. The whole run is one
// transaction: a run that stops keeps the previous plan.
#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QObject;
class TQuery;

// One row of the plan as the netting works on it.
struct TPlanningRecord
{
    qint64 MrpTableId = 0;
    double ItemId = 0;
    double Planned = 0;
    double SafetyStock = 0;
    double OrderMultiple = 0;
    double AvailableBefore = 0;
    double Requirement = 0;
};

class TMRPRun
{
public:
    TMRPRun();
    ~TMRPRun();
    TMRPRun(const TMRPRun &) = delete;
    TMRPRun &operator=(const TMRPRun &) = delete;

    QString DatabaseName = QStringLiteral("KorvexPDM");
    QDate StartDate, EndDate;
    // Progress texts, shown at once by the caller.
    std::function<void(const QString &)> OnStatus;

    // The whole run; "Opening demand" first, "Completed" last. Errors are raised with MRPTABLE unchanged.
    void Run();

    void OpenDemand();
    void ExplodeDemand();
    void NetItemwise();
    void PropagateTreewise();
    void WriteResults();
    double StockOnHand(double itemId);
    void ReadItemPolicy(double itemId, double &safetyStock, double &orderMultiple);
    // The receipts of the item still to come after from, up to and including to.
    double ScheduledReceipts(double itemId, const QDate &from, const QDate &to);
    void Replan(double itemId, double requirement, qint64 mrpTableId);
    void ShowStatus(const QString &text) const;

    // q rounded up to a whole multiple of m; q itself when m is 0. A negative q goes toward zero.
    static double RoundUpToMultiple(double m, double q);
    // A bill row's requirement from its parent's: bills hold quantities per unit of the bill's product, so the row
    // needs parentRequirement x bomQty / parentBomQty (the product's own row counts 1); 0 below a row of 0.
    static double PerParent(double parentRequirement, double bomQty, double parentBomQty);

    // The records in item order (item, then REQDATE) and in MRPTABLEID order.
    const std::vector<TPlanningRecord *> &ByItem() const { return m_byItem; }
    const std::vector<TPlanningRecord *> &ById() const { return m_byId; }

private:
    struct Demand
    {
        QDate date;
        double itemId = 0, quantity = 0;
    };
    struct BomRow
    {
        double bomTreeId = 0, itemId = 0, bomQty = 0;
        int level = 0;
        qint64 leadTime = 0;
    };
    struct MrpRow
    {
        qint64 id = 0;
        double itemId = 0, bomQty = 0, bomTreeId = 0, demandQty = 0;
        int level = 0;
        QDate reqDate, planDate;
    };
    struct Receipt
    {
        QDate date;
        double quantity = 0;
    };

    TQuery &Query(const QString &name);
    const QList<BomRow> &BomOf(double itemId);
    void ExplodeBom(const Demand &demand, const QList<BomRow> &rows);
    void AppendMrpRow(const MrpRow &row);
    void ClearRecords();

    std::unique_ptr<QObject> m_owner;   // of the work queries when no runtime data module holds them
    QList<Demand> m_demand;
    std::vector<MrpRow> m_rows;          // MRPTABLEID order
    QHash<double, QList<BomRow>> m_boms; // by product
    QHash<double, QList<Receipt>> m_receipts;
    std::vector<std::unique_ptr<TPlanningRecord>> m_records;
    std::vector<TPlanningRecord *> m_byItem, m_byId;
    QHash<qint64, size_t> m_itemPlace;  // MRPTABLEID: place in m_byItem
    qint64 m_nextId = 1;
};
