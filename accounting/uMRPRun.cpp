/*
 * Plans material in passes over shared lists: ExplodeDemand fills m_rows and MRPTABLE, NetItemwise
 * makes one TPlanningRecord per row, PropagateTreewise recomputes those records from parent to
 * child, and WriteResults stores them. Run fixes that order, as each pass reads what an earlier
 * one left in memory. m_records owns the records, while m_byItem and m_byId point to them in item
 * order and in id order. Work queries are fetched by name and closed on the way, so a result must
 * be read out before another method asks for the same name.
 */
#include "accounting/uMRPRun.h"

#include "platform/Exception.h"
#include "platform/SchemaCatalogue.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"
#include "platform/TransactionGuard.h"

#include <QObject>

#include <algorithm>
#include <cmath>

namespace {

// Lower bound of an item's first receipt range; a receipt dated on this day or earlier is not
// counted.
const QDate NoDate(1900, 1, 1);

// A stored date: ISO text, or "dd/MM/yyyy" of older rows; invalid when the text is no date.
QDate StoredDate(const QString &text)
{
    const QString t = text.trimmed();
    // Ten characters cut off a time part, so 2024-03-05 00:00:00 still reads as 5 March.
    QDate d = QDate::fromString(t.left(10), Qt::ISODate);
    if (!d.isValid())
        d = QDate::fromString(t, QStringLiteral("dd/MM/yyyy"));
    return d;
}

QString Number(double value)
{
    // Fifteen digits keep long ids whole; the default of six would print 1234567 as 1.23457e+06.
    return QString::number(value, 'g', 15);
}

// The entry of a level in a per-level list (levels from 1), replacing an older one or appended.
template <typename T>
void SetLevel(QList<T> &list, int level, const T &value)
{
    // A skipped level gets a default entry. Entries deeper than level stay, so rows must come in
    // tree order, parents before their children.
    while (list.size() < level)
        list.append(T{});
    list[level - 1] = value;
}

} // namespace

TMRPRun::TMRPRun() : m_owner(std::make_unique<QObject>()) {}

// Defined here because destroying m_owner needs the complete QObject, which the header only
// declares.
TMRPRun::~TMRPRun() = default;

TQuery &TMRPRun::Query(const QString &name)
{
    TQuery *q = TQuery::GetQuery(name, DatabaseName, m_owner.get());
    q->Close();
    return *q;
}

void TMRPRun::ShowStatus(const QString &text) const
{
    if (OnStatus)
        OnStatus(text);
}

// With 10 products, 2 parents and 6 of this part per product, the parent needs 20 and the part 20
// x 6 / 2 = 60, not 120.
double TMRPRun::PerParent(double parentRequirement, double bomQty, double parentBomQty)
{
    // Bills hold quantities per unit of the bill's product: a row needs its share of what its parent needs. Below a
    // row of quantity 0 nothing is needed.
    return parentBomQty == 0 ? 0.0 : parentRequirement * bomQty / parentBomQty;
}

// 30 in multiples of 12 gives a ratio of 2.5, cut to 2 and raised to 3, so 36; -30 is cut to -2
// and stays at -24.
double TMRPRun::RoundUpToMultiple(double m, double q)
{
    if (m == 0)
        return q;
    const double ratio = q / m;
    double whole = std::trunc(ratio);
    // A ratio a rounding error above a whole number is that number (3 x 0.1 is not above 0.3 here).
    if (ratio - whole > 1e-9)
        whole += 1;
    // Adding 0.0 turns a negative zero, as from q = -5 and m = 12, into plain 0.
    return m * whole + 0.0;
}

void TMRPRun::Run()
{
    TDatabase *db = TDatabase::Find(DatabaseName);
    if (!db)
        throw EDatabaseError(QStringLiteral("Database not found: ") + DatabaseName);
    ShowStatus(QStringLiteral("Opening demand"));
    OpenDemand();
    // Demand is only read, so the transaction starts after it; clearing MRPTABLE and refilling it
    // must stay inside.
    TransactionGuard tx(*db);
    ExplodeDemand();
    NetItemwise();
    PropagateTreewise();
    WriteResults();
    tx.Commit();
    ShowStatus(QStringLiteral("Completed"));
}

void TMRPRun::OpenDemand()
{
    TQuery &q = Query(QStringLiteral("Work"));
    q.SetSQL(QStringLiteral("Select * from Demand where DemandDate between :st and :ed"));
    q.ParamByName(QStringLiteral("st")).SetAsDate(StartDate);
    q.ParamByName(QStringLiteral("ed")).SetAsDate(EndDate);
    q.Open();
    m_demand.clear();
    for (; !q.Eof(); q.Next()) {
        Demand d;
        d.date = StoredDate(q.FieldByName(QStringLiteral("DemandDate")).AsString());
        d.itemId = q.FieldByName(QStringLiteral("ItemId")).AsFloat();
        d.quantity = q.FieldByName(QStringLiteral("DemandQty")).AsFloat();
        if (!d.date.isValid()) {
            ShowStatus(QStringLiteral("Demand of item ") + Number(d.itemId) + QStringLiteral(" skipped: ")
                       + q.FieldByName(QStringLiteral("DemandDate")).AsString() + QStringLiteral(" is not a date"));
            continue;
        }
        m_demand.append(d);
    }
    q.Close();
}

// Returns the bill's rows in mtreeid order, which ExplodeBom relies on to meet parents first.
// Bills stay cached for the life of the object, empty ones included, so a changed bill needs a new
// TMRPRun. The reference points into m_boms and holds only until BomOf inserts another product.
const QList<TMRPRun::BomRow> &TMRPRun::BomOf(double itemId)
{
    auto found = m_boms.find(itemId);
    if (found != m_boms.end())
        return *found;
    QList<BomRow> rows;
    TQuery &work = Query(QStringLiteral("Work"));
    work.SetSQL(QStringLiteral("Select Bomid from BOMMaster where itemid = :i"));
    work.ParamByName(QStringLiteral("i")).SetAsFloat(itemId);
    work.Open();
    const QString bomId = work.Eof() ? QString() : work.Fields(0).AsString();
    work.Close();
    if (!bomId.isEmpty()) {
        work.SetSQL(QStringLiteral("Select * from BOMTree where BOMId = :b order by mtreeid"));
        work.ParamByName(QStringLiteral("b")).SetValue(bomId);
        work.Open();
        for (; !work.Eof(); work.Next()) {
            BomRow r;
            r.bomTreeId = work.FieldByName(QStringLiteral("bomtreeid")).AsFloat();
            r.itemId = work.FieldByName(QStringLiteral("itemid")).AsFloat();
            r.level = int(work.FieldByName(QStringLiteral("mlevel")).AsFloat());
            // An empty quantity or lead time counts as 0; the row is named so that the BOM can be mended.
            for (const char *column : {"bomqty", "leadtime"})
                if (work.FieldByName(QString::fromLatin1(column)).IsNull())
                    ShowStatus(QStringLiteral("BOM ") + bomId + QStringLiteral(" row ") + Number(r.bomTreeId) + QStringLiteral(": ")
                               + QString::fromLatin1(column) + QStringLiteral(" is empty, taken as 0"));
            r.bomQty = work.FieldByName(QStringLiteral("bomqty")).AsFloat();
            r.leadTime = std::llround(work.FieldByName(QStringLiteral("leadtime")).AsFloat());
            rows.append(r);
        }
        work.Close();
    }
    return *m_boms.insert(itemId, rows);
}

// Ids restart at 1 with the emptied table. Demand of quantity 0 and items without a bill leave no
// rows in the plan.
void TMRPRun::ExplodeDemand()
{
    TQuery &clear = Query(QStringLiteral("MRP"));
    clear.SetSQL(QStringLiteral("Delete from MRPTABLE"));
    clear.ExecSQL();
    m_rows.clear();
    m_nextId = 1;
    for (const Demand &d : std::as_const(m_demand)) {
        if (d.quantity == 0)
            continue;
        const QList<BomRow> &rows = BomOf(d.itemId);
        if (!rows.isEmpty())
            ExplodeBom(d, rows);
    }
}

// levels keeps the latest row of each level, so a level 3 row finds its parent in the level 2
// entry. For 10 demanded on 20 March and a product lead time of 5 days, the product is planned for
// 15 March; a level 2 part of quantity 3 and lead time 2 then needs 30 on 15 March, planned for 13
// March.
void TMRPRun::ExplodeBom(const Demand &demand, const QList<BomRow> &rows)
{
    struct Level
    {
        QDate planDate;
        double requirement = 0, bomQty = 0;
    };
    QList<Level> levels;
    int remaining = int(rows.size());
    for (int i = 0; i < rows.size(); ++i, --remaining) {
        const BomRow &b = rows[i];
        MrpRow row;
        row.id = m_nextId++;
        row.itemId = b.itemId;
        row.bomQty = b.bomQty;
        row.bomTreeId = b.bomTreeId;
        row.level = b.level;
        if (i == 0) {
            row.reqDate = demand.date;
            row.demandQty = demand.quantity;
            levels.clear();
        } else {
            ShowStatus(QStringLiteral("Processing BOM ") + Number(b.bomTreeId) + u' ' + QString::number(remaining));
            // Every row below the product hangs under a row of the level above it.
            if (b.level < 2 || b.level - 1 > levels.size())
                throw EDatabaseError(QStringLiteral("Improper bom tree"));
            const Level &parent = levels[b.level - 2];
            row.reqDate = parent.planDate;
            row.demandQty = PerParent(parent.requirement, b.bomQty, parent.bomQty);
        }
        row.planDate = row.reqDate.addDays(-b.leadTime);
        AppendMrpRow(row);
        // The product's own row counts once per unit demanded, whatever quantity it holds.
        SetLevel(levels, i == 0 ? 1 : b.level, Level{row.planDate, row.demandQty, i == 0 ? 1.0 : row.bomQty});
    }
}

// Fetches the query directly, since Query would close it, and sets the SQL only when it differs,
// so the rows of a run share one statement. m_rows gets the same rows in the same order; FINALQTY
// stays 0 until WriteResults.
void TMRPRun::AppendMrpRow(const MrpRow &row)
{
    TQuery &mrp = *TQuery::GetQuery(QStringLiteral("MRP"), DatabaseName, m_owner.get());
    const QString insert = QStringLiteral(
        "insert into MRPTABLE (MRPTABLEID, ITEMID, BOMQTY, BOMTREEID, MLEVEL, REQDATE, PLANDATE, DEMANDQTY, FINALQTY) "
        "values (:id, :item, :bomqty, :bomtreeid, :level, :req, :plan, :demand, 0)");
    if (mrp.SQL() != insert)
        mrp.SetSQL(insert);
    mrp.ParamByName(QStringLiteral("id")).SetAsInteger(row.id);
    mrp.ParamByName(QStringLiteral("item")).SetAsFloat(row.itemId);
    mrp.ParamByName(QStringLiteral("bomqty")).SetAsFloat(row.bomQty);
    mrp.ParamByName(QStringLiteral("bomtreeid")).SetAsFloat(row.bomTreeId);
    mrp.ParamByName(QStringLiteral("level")).SetAsInteger(row.level);
    mrp.ParamByName(QStringLiteral("req")).SetAsDate(row.reqDate);
    mrp.ParamByName(QStringLiteral("plan")).SetAsDate(row.planDate);
    mrp.ParamByName(QStringLiteral("demand")).SetAsFloat(row.demandQty);
    mrp.ExecSQL();
    m_rows.push_back(row);
}

// The pointer lists go before m_records, which owns what they point to. Receipts are dropped too,
// so a new netting reads them afresh.
void TMRPRun::ClearRecords()
{
    m_byItem.clear();
    m_byId.clear();
    m_itemPlace.clear();
    m_records.clear();
    m_receipts.clear();
}

double TMRPRun::StockOnHand(double itemId)
{
    TQuery &work = Query(QStringLiteral("Work"));
    // Cancelled movements do not count, where the table marks them.
    const QString cancel = SchemaCatalogue::ColumnExists(DatabaseName, QStringLiteral("STOCKVALUE"), QStringLiteral("CANCEL"))
                               ? QStringLiteral(" AND (CANCEL IS NULL OR CANCEL <> 'T')")
                               : QString();
    // Whatever is not marked p is subtracted: 50 in and 20 out give 30. An item without movements
    // gives 0 through COALESCE.
    work.SetSQL(QStringLiteral("Select COALESCE(SUM(CASE WHEN LCase(PLUSORMINUS)='p' THEN QTY ELSE -QTY END),0) "
                               "FROM STOCKVALUE WHERE ITEMID = :i")
                + cancel);
    work.ParamByName(QStringLiteral("i")).SetAsFloat(itemId);
    work.Open();
    const double stock = work.Fields(0).AsFloat();
    work.Close();
    return stock;
}

void TMRPRun::ReadItemPolicy(double itemId, double &safetyStock, double &orderMultiple)
{
    TQuery &work = Query(QStringLiteral("Work"));
    work.SetSQL(QStringLiteral("Select SafetyStock, LotSize from ITEMMASTER where itemmasterid = :i"));
    work.ParamByName(QStringLiteral("i")).SetAsFloat(itemId);
    work.Open();
    // An item missing from ITEMMASTER has no safety stock, and its multiple of 0 switches rounding
    // off.
    safetyStock = work.Eof() ? 0 : work.FieldByName(QStringLiteral("SafetyStock")).AsFloat();
    orderMultiple = work.Eof() ? 0 : work.FieldByName(QStringLiteral("LotSize")).AsFloat();
    work.Close();
}

double TMRPRun::ScheduledReceipts(double itemId, const QDate &from, const QDate &to)
{
    auto found = m_receipts.find(itemId);
    if (found == m_receipts.end()) {
        // The item's receipts are read once; the netting takes them date range by date range.
        QList<Receipt> receipts;
        TQuery &q = Query(QStringLiteral("schrec"));
        q.SetSQL(QStringLiteral("Select RecDate, COALESCE(RecQty,0) - COALESCE(IssQty,0) FROM SCHREC WHERE Itemid = :i"));
        q.ParamByName(QStringLiteral("i")).SetAsFloat(itemId);
        q.Open();
        for (; !q.Eof(); q.Next())
            receipts.append(Receipt{StoredDate(q.Fields(0).AsString()), q.Fields(1).AsFloat()});
        q.Close();
        found = m_receipts.insert(itemId, receipts);
    }
    double sum = 0;
    // The range excludes from and includes to, so neighbouring ranges count a receipt once.
    // Receipts without a readable date are left out.
    for (const Receipt &r : std::as_const(*found))
        if (r.date.isValid() && r.date > from && r.date <= to)
            sum += r.quantity;
    return sum;
}

// Walks each item's rows by date with a running availability. With 20 in stock, multiple 12 and a
// requirement of 30, net is 10, 12 are planned and 2 carry over to the next row. Planned holds the
// unrounded net at this stage; PropagateTreewise sets it again for each row.
void TMRPRun::NetItemwise()
{
    ClearRecords();
    std::vector<const MrpRow *> order;
    order.reserve(m_rows.size());
    for (const MrpRow &r : m_rows)
        order.push_back(&r);
    // Stable, so rows of the same item and date keep their id order.
    std::stable_sort(order.begin(), order.end(), [](const MrpRow *a, const MrpRow *b) {
        return a->itemId != b->itemId ? a->itemId < b->itemId : a->reqDate < b->reqDate;
    });
    double available = 0, safety = 0, multiple = 0;
    QDate previous;
    // Needed because an item id of 0 would equal the initial item.
    bool first = true;
    double item = 0;
    int remaining = int(order.size());
    for (const MrpRow *row : order) {
        ShowStatus(QStringLiteral("Run itemwise ") + QString::number(remaining--));
        if (first || row->itemId != item) {
            first = false;
            item = row->itemId;
            previous = NoDate;
            available = StockOnHand(item);
            ReadItemPolicy(item, safety, multiple);
        }
        // Rows of one date share its receipts, so they are added once, when the date moves on.
        if (row->reqDate != previous) {
            available += ScheduledReceipts(item, previous, row->reqDate);
            previous = row->reqDate;
        }
        auto record = std::make_unique<TPlanningRecord>();
        record->AvailableBefore = available;
        record->Requirement = row->demandQty;
        double net = record->Requirement - available;
        if (net > 0) {
            available = 0;
        } else {
            net = 0;
            available -= record->Requirement;
        }
        const double planned = RoundUpToMultiple(multiple, net);
        available += planned - net;
        record->MrpTableId = row->id;
        record->ItemId = item;
        record->Planned = net;
        record->SafetyStock = safety;
        record->OrderMultiple = multiple;
        m_itemPlace.insert(record->MrpTableId, m_byItem.size());
        m_byItem.push_back(record.get());
        m_byId.push_back(record.get());
        m_records.push_back(std::move(record));
    }
}

// Sorting by id lines m_byId[i] up with m_rows[i], so both must come from the same explosion.
// Parents come first, and a child works from its parent's replanned quantity: a product demand of
// 10 planned as 12 makes a part of quantity 3 require 36.
void TMRPRun::PropagateTreewise()
{
    std::sort(m_byId.begin(), m_byId.end(),
              [](const TPlanningRecord *a, const TPlanningRecord *b) { return a->MrpTableId < b->MrpTableId; });
    QList<double> planned, quantities;
    int remaining = int(m_rows.size());
    for (size_t i = 0; i < m_rows.size(); ++i) {
        ShowStatus(QStringLiteral("Run Treewise ") + QString::number(remaining--));
        const MrpRow &row = m_rows[i];
        if (row.level < 2) {
            Replan(row.itemId, row.demandQty, row.id);
            planned.clear();
            quantities.clear();
        } else {
            Replan(row.itemId, PerParent(planned.value(row.level - 2), row.bomQty, quantities.value(row.level - 2)),
                   row.id);
        }
        SetLevel(planned, qMax(1, row.level), m_byId[i]->Planned);
        SetLevel(quantities, qMax(1, row.level), row.level < 2 ? 1.0 : row.bomQty);
    }
}

// Recomputes the row and the item's later rows in m_byItem, since what is left over here changes
// what they find. With 5 available, requirement 20, safety stock 10 and multiple 12, net is 25, 36
// are planned and the next row starts with 5 + 36 - 20 = 21. An unknown id does nothing.
void TMRPRun::Replan(double itemId, double requirement, qint64 mrpTableId)
{
    const auto place = m_itemPlace.constFind(mrpTableId);
    if (place == m_itemPlace.constEnd())
        return;
    auto at = m_byItem.begin() + qsizetype(*place);
    double available = (*at)->AvailableBefore;
    for (; at != m_byItem.end() && (*at)->ItemId == itemId; ++at) {
        TPlanningRecord &r = **at;
        r.AvailableBefore = available;
        const double net = std::max(0.0, requirement + r.SafetyStock - available);
        r.Planned = RoundUpToMultiple(r.OrderMultiple, net);
        available = available + r.Planned - requirement;
        r.Requirement = requirement;
        // Later rows keep their own requirement; when the next record is another item, the loop
        // ends before using it.
        if (at + 1 != m_byItem.end())
            requirement = (*(at + 1))->Requirement;
    }
}

// DEMANDQTY keeps the exploded requirement, while ACTUALQTY gets the one the tree pass ended with.
void TMRPRun::WriteResults()
{
    TQuery &mrp = Query(QStringLiteral("MRP"));
    mrp.SetSQL(QStringLiteral("update MRPTABLE set FINALQTY = :f, AVLQTY = :a, ACTUALQTY = :q where MRPTABLEID = :id"));
    int remaining = int(m_byId.size());
    for (const TPlanningRecord *r : m_byId) {
        ShowStatus(QStringLiteral("Writing to MRP ") + QString::number(remaining--));
        mrp.ParamByName(QStringLiteral("f")).SetAsFloat(r->Planned);
        mrp.ParamByName(QStringLiteral("a")).SetAsFloat(r->AvailableBefore);
        mrp.ParamByName(QStringLiteral("q")).SetAsFloat(r->Requirement);
        mrp.ParamByName(QStringLiteral("id")).SetAsInteger(r->MrpTableId);
        mrp.ExecSQL();
    }
    mrp.Close();
}
