/*
 * Values an item's stock from its STOCKVALUE movements, by weighted average ("w") or first in,
 * first out ("f"), ages the stock on hand, and checks that a changed document line leaves no
 * negative balance. A valuation calls Prepare and reads the movements into memory; one cursor then
 * passes over the movements and another over the receipts, which are the cost layers, while
 * RunQty, RunValue and Rate hold the running state. GetStockValue carries that state from call to
 * call for one item, so its calls must follow the walk order, with Reset or ResetItem before
 * starting again. GetClosingStock and GetStockAge leave their results in members. CheckStock does
 * not use the walk: it sums and reads the stored movements through one work query and answers "T"
 * or a message.
 */
#include "docstore/uValueStock.h"

#include "foundation/uConnection.h"
#include "foundation/uGeneralFunctions.h"
#include "platform/SchemaCatalogue.h"
#include "platform/TQuery.h"

#include <cmath>

namespace {

constexpr qint64 MsPerDay = 86400000;
// A movement without a date sorts and compares before every dated one.
constexpr qint64 NullStamp = -(qint64(1) << 62);

// Descending PLUSORMINUS puts "p" before "m", so the receipts of a date are counted before its
// issues and can cover them. STOCKVALUEID settles the remaining ties, which keeps the order the
// same from one reading to the next.
const QString OrderClause = QStringLiteral(" order by DOCDATE, PLUSORMINUS DESC, DOCTIME, STOCKVALUEID");

// Date and time are read as they stand on the clock, without the time zone, so a local-time
// DOCDATE and a UTC limit from Midnight give equal stamps for the same day. Consecutive days
// differ by 86400000. NullStamp is far below any real date, yet far enough from the limit of
// qint64 that subtracting it from a stamp, as GetStockAge does, cannot overflow.
qint64 StampOf(const QDateTime &dt)
{
    if (!dt.isValid())
        return NullStamp;
    return dt.date().toJulianDay() * MsPerDay + dt.time().msecsSinceStartOfDay();
}

// Valuation dates are whole days; UTC keeps every midnight valid.
QDateTime Midnight(const QDate &date)
{
    return QDateTime(date, QTime(0, 0), Qt::UTC);
}

// "dd/MM/yyyy", with the time only when it is not midnight.
QString DateTimeText(const QDateTime &dt)
{
    if (!dt.isValid())
        return QString();
    if (dt.time() == QTime(0, 0))
        return dt.toString(ShortDateFormat);
    return dt.toString(ShortDateFormat + QStringLiteral(" HH:mm:ss"));
}

// A stored DOCDATE; the plain ISO date that documents write is read without trying the date-time forms.
QDateTime ReadDate(const TField &field)
{
    const QString text = field.AsString();
    if (text.size() == 10 && text.at(4) == u'-' && text.at(7) == u'-') {
        const QStringView v(text);
        const QDate d(v.mid(0, 4).toInt(), v.mid(5, 2).toInt(), v.mid(8, 2).toInt());
        if (d.isValid())
            return QDateTime(d, QTime(0, 0));
    }
    // Text that carries a time, or ten characters that form no real date, such as 2024-02-30, is
    // left to the field's own conversion.
    return field.AsDateTime();
}

// The rate is never negative, whatever the signs: a value of -50 for a quantity of 10 gives 5. The
// quantity must not be zero; the callers test it first and otherwise keep the previous rate.
long double AbsRate(long double value, long double qty)
{
    return std::fabs(value) / std::fabs(qty);
}

// The match is exact and case-sensitive: "W" or a longer text is no method, and the valuations
// then return 0.
bool IsMethod(const QString &method, char letter)
{
    return method.size() == 1 && method.at(0) == QLatin1Char(letter);
}

} // namespace

TValueStock::TValueStock() = default;

TValueStock::~TValueStock()
{
    if (m_walkQuery)
        m_walkQuery->Close();
    AgeFrom.clear();
    AgeTo.clear();
    AgeQty.clear();
}

// Clears CurrentRowId too, so a caller that wants a document's own movements left out must set it
// after this call.
void TValueStock::Reset(bool wholeHistory)
{
    WholeHistory = wholeHistory;
    CachedItemId = 0;
    CurrentRowId = 0;
    // The table may be another company's now: its columns are looked up again.
    m_cancelKnown = false;
}

// Makes the next GetStockValue load its item afresh, while WholeHistory and CurrentRowId stay as
// they are.
void TValueStock::ResetItem()
{
    CachedItemId = 0;
}

// ---------------------------------------------------------------------------------------------------------------
// Preparation and the walk

TQuery &TValueStock::WorkQuery()
{
    // The query is looked up by name each time. BalanceTo and OpenLater share it, so the sum must
    // be read and closed before the later movements are opened, and CheckBalance and CheckDateMove
    // rely on getting the same query that OpenLater opened.
    return *TQuery::GetQuery(QStringLiteral("_stval_work"), DatabaseName, OwnerComponent);
}

// Every public calculation runs this first, because the SQL of both the walk and the stock check
// contains CancelFilter. The column is looked up once and again after a Reset; the walk query is
// made once and kept.
void TValueStock::Prepare()
{
    if (!m_cancelKnown) {
        // The table's columns from the catalogue, without a statement that could fail.
        const bool hasCancel = SchemaCatalogue::ColumnExists(DatabaseName, QStringLiteral("STOCKVALUE"), QStringLiteral("cancel"));
        CancelFilter = hasCancel ? QStringLiteral(" and CANCEL <> 'T' ") : QString();
        m_cancelKnown = true;
    }
    if (!m_walkQuery) {
        // A name of its own, so that several valuations can share one owner.
        const QString name = QStringLiteral("StockValue") + QString::number(GenerateRecordId(QString(), 1));
        m_walkQuery = TQuery::GetQuery(name, DatabaseName, OwnerComponent);
    }
}

// Copies the movements into m_rows and closes the query, so the two cursors can move over them
// independently. With WholeHistory the rows after the limit are read as well, which lets
// GetStockValue step on past its opening date; the loops then stop at the limit through Takes.
void TValueStock::OpenWalk(long double itemId, const QDateTime &limit)
{
    TQuery &q = *m_walkQuery;
    if (WholeHistory)
        q.SetSQL(QStringLiteral("SELECT * FROM STOCKVALUE where ITEMID= :i ") + CancelFilter
                 + OrderClause.mid(1));
    else
        q.SetSQL(QStringLiteral("Select * from STOCKVALUE where ITEMID= :i and DOCDATE <= :d") + CancelFilter
                 + OrderClause);
    q.ParamByName(QStringLiteral("i")).SetAsFloat(double(itemId));
    if (!WholeHistory)
        q.ParamByName(QStringLiteral("d")).SetAsDateTime(limit);
    q.Open();
    m_rows.clear();
    m_receipts.clear();
    m_rows.reserve(std::size_t(q.RecordCount()));
    TField id = q.FieldByName(QStringLiteral("STOCKVALUEID")), item = q.FieldByName(QStringLiteral("ITEMID")),
           date = q.FieldByName(QStringLiteral("DOCDATE")), kind = q.FieldByName(QStringLiteral("PLUSORMINUS")),
           qty = q.FieldByName(QStringLiteral("QTY")), value = q.FieldByName(QStringLiteral("STOCKVALUE")),
           source = q.FieldByName(QStringLiteral("T1SourceId"));
    for (; !q.Eof(); q.Next()) {
        Movement m;
        m.Id = id.AsFloat();
        m.ItemId = item.AsFloat();
        m.DocDate = ReadDate(date);
        m.Stamp = StampOf(m.DocDate);
        m.Kind = kind.AsString();
        const QString lower = m.Kind.toLower();
        m.Plus = lower == u"p";
        m.Minus = lower == u"m";
        m.Qty = qty.AsFloat();
        m.Value = value.AsFloat();
        m.SourceId = source.AsFloat();
        // The size before the push is the index this row is about to get, so m_receipts lists the
        // positions of the receipts in walk order.
        if (m.Plus)
            m_receipts.push_back(m_rows.size());
        m_rows.push_back(std::move(m));
    }
    q.Close();
    m_pos = 0;
    m_receipt = 0;
    m_walkRead = true;
}

// Whether a loop takes the walk's row: one of the item, dated up to the limit.
bool TValueStock::Takes(std::size_t pos, long double itemId, qint64 limit) const
{
    return pos < m_rows.size() && m_rows[pos].ItemId == itemId && m_rows[pos].Stamp <= limit;
}

// Whether the receipts cursor is on a layer of the item dated up to the limit.
bool TValueStock::LayerWithin(long double itemId, qint64 limit) const
{
    return m_receipt < m_receipts.size() && Takes(m_receipts[m_receipt], itemId, limit);
}

// A CurrentRowId of 0 means that no document is being valued, and no row is then left out.
bool TValueStock::IsDocumentRow(std::size_t pos) const
{
    return CurrentRowId > 0 && pos < m_rows.size() && m_rows[pos].SourceId == CurrentRowId;
}

// The document's own movements never count in its valuation: a walk stops at the first of them after a row it
// took, and passes over those that come before any other row.
std::size_t TValueStock::FirstRowToTake() const
{
    std::size_t pos = 0;
    while (IsDocumentRow(pos))
        ++pos;
    return pos;
}

// Replaces the running amounts with one receipt's: 10 units worth 50 give a rate of 5. A receipt
// of quantity zero leaves the previous rate in force.
void TValueStock::LoadLayer(const Movement &m)
{
    RunQty = m.Qty;
    RunValue = m.Value;
    if (m.Qty != 0)
        Rate = AbsRate(m.Value, m.Qty);
}

// The quantity is passed by value on purpose: FifoLoadIssue passes RunQty itself, and through a
// reference the first subtraction would turn it to zero before the value is reduced.
void TValueStock::TakeFromLayer(long double qty, bool opening)
{
    RunQty -= qty;
    RunValue -= qty * Rate;
    if (opening) {
        OpeningQty -= qty;
        OpeningValue -= qty * Rate;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Weighted average

void TValueStock::WeightedLoad(long double itemId, const QDateTime &limitDate, bool stockValue)
{
    // Receipts change the average, issues leave at it. Receiving 10 for 100 and 10 for 200 gives
    // 20 units worth 300 at a rate of 15; issuing 5 then leaves 15 worth 225, still at 15. When
    // the quantity comes to zero the last rate is kept, so that a later issue still has a cost.
    OpenWalk(itemId, limitDate);
    const qint64 limit = StampOf(limitDate);
    RunQty = RunValue = Rate = 0;
    if (stockValue)
        OpeningQty = OpeningValue = 0;
    m_pos = FirstRowToTake();
    while (Takes(m_pos, itemId, limit)) {
        const Movement &m = m_rows[m_pos];
        if (m.Plus) {
            RunQty += m.Qty;
            RunValue += m.Value;
            if (RunQty != 0)
                Rate = stockValue ? RunValue / RunQty : AbsRate(RunValue, RunQty);
        } else {
            RunQty -= m.Qty;
            RunValue -= m.Qty * Rate;
        }
        if (stockValue) {
            OpeningQty = RunQty;
            OpeningValue = RunValue;
        }
        ++m_pos;
        if (IsDocumentRow(m_pos))
            break;
    }
}

// Takes the next movement of the walk without comparing its date or kind with the request, so the
// caller must ask in walk order. A receipt answers with its stored value; an issue answers with
// the caller's quantity at the current rate, while the running amounts fall by the stored
// quantity. With no movement left, the answer is the quantity at the last rate.
long double TValueStock::WeightedStep(long double itemId, long double qty)
{
    long double result = qty * Rate;
    if (m_pos < m_rows.size() && m_rows[m_pos].ItemId == itemId) {
        const Movement &m = m_rows[m_pos];
        if (m.Plus) {
            RunQty += m.Qty;
            RunValue += m.Value;
            if (RunQty != 0)
                Rate = AbsRate(RunValue, RunQty);
            result = m.Value;
        } else {
            RunQty -= m.Qty;
            RunValue -= m.Qty * Rate;
        }
        ++m_pos;
    }
    return result;
}

// ---------------------------------------------------------------------------------------------------------------
// First in, first out

void TValueStock::FifoLoad(long double itemId, const QDateTime &limitDate, bool stockValue)
{
    RunQty = RunValue = Rate = 0;
    LayerId = 0;
    LayerPending = false;
    OpenWalk(itemId, limitDate);
    const qint64 limit = StampOf(limitDate);
    if (stockValue)
        OpeningQty = OpeningValue = 0;
    // Only the cost rate leaves the document's own movements out.
    m_pos = stockValue ? 0 : FirstRowToTake();
    // Brings the receipts cursor level with the start of the walk, so that a skipped receipt of
    // the document itself does not become the first layer.
    while (m_receipt < m_receipts.size() && m_receipts[m_receipt] < m_pos)
        ++m_receipt;
    // A first movement that is a receipt is the first layer, whatever its date.
    if (m_pos < m_rows.size() && m_rows[m_pos].ItemId == itemId && m_rows[m_pos].Plus) {
        LayerId = m_rows[m_pos].Id;
        LoadLayer(m_rows[m_pos]);
    }
    while (Takes(m_pos, itemId, limit)) {
        const Movement &m = m_rows[m_pos];
        if (m.Minus) {
            FifoLoadIssue(m.Qty, itemId, limit, stockValue);
        } else {
            // Later receipts are not added to the running amounts here: they wait in m_receipts
            // until an issue has used up the layers before them. The opening amounts, in contrast,
            // take in each receipt as the walk passes it.
            if (LayerId == 0) {
                LayerId = m.Id;
                RunQty += m.Qty;
                RunValue += m.Value;
                if (RunQty != 0)
                    Rate = AbsRate(RunValue, RunQty);
            }
            if (stockValue) {
                OpeningQty += m.Qty;
                OpeningValue += m.Value;
            }
        }
        ++m_pos;
        if (!stockValue && IsDocumentRow(m_pos))
            break;
    }
}

// An issue met by a FIFO load: from the current layer, then from later layers up to the limit; a rest that no
// layer covers is dropped.
void TValueStock::FifoLoadIssue(long double qty, long double itemId, qint64 limit, bool stockValue)
{
    // With layers of 10 for 50 and 10 for 60, an issue of 12 empties the first layer and carries 2
    // over. The second layer then gives a rate of 6 and is left with 8 units worth 48.
    if (qty <= RunQty) {
        TakeFromLayer(qty, stockValue);
        return;
    }
    CarriedQty = qty - RunQty;
    TakeFromLayer(RunQty, stockValue);
    RunQty = 0;
    // An issue before the first receipt has no layer to draw on and does not reduce what comes
    // later.
    if (LayerId == 0)
        return;
    while (true) {
        if (m_receipt < m_receipts.size())
            ++m_receipt;
        if (!LayerWithin(itemId, limit))
            return;
        const Movement &layer = m_rows[m_receipts[m_receipt]];
        RunQty += layer.Qty;
        RunValue += layer.Value;
        if (RunQty != 0)
            Rate = AbsRate(RunValue, RunQty);
        if (RunQty >= CarriedQty) {
            TakeFromLayer(CarriedQty, stockValue);
            CarriedQty = 0;
            return;
        }
        CarriedQty -= RunQty;
        TakeFromLayer(RunQty, stockValue);
        RunQty = 0;
    }
}

// The FIFO cost of issuing qty from the layers dated up to the limit; a rest beyond the last layer is valued at
// the last rate.
long double TValueStock::FifoIssueCost(long double qty, long double itemId, qint64 limit)
{
    // With 4 units left at 5 and a next layer of 10 for 60, issuing 7 costs 4 * 5 + 3 * 6 = 38 and
    // leaves 7 units worth 42. The call uses up the layers, so a further call continues where this
    // one stopped. Without any layer yet the cost is 0.
    if (LayerId == 0)
        return 0;
    long double total = 0;
    while (LayerWithin(itemId, limit)) {
        if (LayerPending)
            LoadLayer(m_rows[m_receipts[m_receipt]]);
        // A layer that is emptied exactly stays current with nothing in it; the next issue passes
        // through it at no cost and goes on to the following layer.
        if (RunQty >= qty) {
            total += qty * Rate;
            TakeFromLayer(qty, false);
            qty = 0;
            LayerPending = false;
            break;
        }
        total += RunQty * Rate;
        qty -= RunQty;
        RunValue -= RunQty * Rate;
        RunQty = 0;
        ++m_receipt;
        // The cursor now stands on a layer whose amounts are not loaded. The flag outlives this
        // call, so the next issue loads that layer before taking from it.
        LayerPending = true;
    }
    if (qty > 0)
        total += qty * Rate;
    return total;
}

// A receipt returns its stored value and needs no adding to the layers, because OpenWalk has
// already listed it among the receipts. An issue is costed for the caller's quantity, from layers
// dated up to the given date. Past the end of the walk the answer is 0.
long double TValueStock::FifoStep(long double itemId, qint64 date, long double qty)
{
    if (m_pos >= m_rows.size() || m_rows[m_pos].ItemId != itemId)
        return 0;
    const Movement &m = m_rows[m_pos];
    const long double result = m.Minus ? FifoIssueCost(qty, itemId, date) : m.Value;
    ++m_pos;
    return result;
}

// ---------------------------------------------------------------------------------------------------------------
// Valuation operations

long double TValueStock::GetStockValue(const QString &method, long double itemId, const QDateTime &date,
                                       long double qty)
{
    Prepare();
    const bool weighted = IsMethod(method, 'w');
    if (!weighted && !IsMethod(method, 'f'))
        return 0;
    // The load stops at the day before, so that the movements of the date itself are left for the
    // step to take one by one.
    const QDateTime dayBefore = date.addDays(-1);
    // For the item of the previous call nothing is read again, and the step goes on from the
    // cursor. GetCostRate and GetClosingStock also set CachedItemId, so after either of them the
    // same item continues from their state unless ResetItem is called.
    const bool load = CachedItemId == 0 || itemId != CachedItemId;
    long double result;
    if (weighted) {
        if (load)
            WeightedLoad(itemId, dayBefore, true);
        result = WeightedStep(itemId, qty);
    } else {
        if (load)
            FifoLoad(itemId, dayBefore, true);
        result = FifoStep(itemId, StampOf(date), qty);
    }
    CachedItemId = itemId;
    return result;
}

long double TValueStock::GetCostRate(const QString &method, long double itemId, const QDateTime &date, long double qty)
{
    Prepare();
    long double cost;
    if (IsMethod(method, 'w')) {
        // Unlike GetStockValue, this loads on each call and includes the date itself, as the
        // layers used by an earlier cost must not be missing from this one.
        WeightedLoad(itemId, date, false);
        cost = qty * Rate;
    } else if (IsMethod(method, 'f')) {
        FifoLoad(itemId, date, false);
        cost = FifoIssueCost(qty, itemId, StampOf(date));
    } else {
        return 0;
    }
    CachedItemId = itemId;
    // For FIFO this is the average over the layers touched: 7 units costing 38 give about 5.43
    // each.
    return qty == 0 ? 0 : cost / qty;
}

// The return value is 0 in every case; the results are the receipt, issue and opening members,
// which LastBalances hands out. The document's own movements are counted here, since CurrentRowId
// is not consulted.
long double TValueStock::GetClosingStock(const QString &method, long double itemId, const QDateTime &date)
{
    Prepare();
    ReceiptQty = ReceiptValue = IssueQty = IssueValue = OpeningQty = OpeningValue = 0;
    const bool weighted = IsMethod(method, 'w');
    if (!weighted && !IsMethod(method, 'f'))
        return 0;
    RunQty = RunValue = Rate = 0;
    if (!weighted) {
        LayerId = 0;
        LayerPending = false;
    }
    const qint64 limit = StampOf(date);
    OpenWalk(itemId, date);
    for (; Takes(m_pos, itemId, limit); ++m_pos) {
        const Movement &m = m_rows[m_pos];
        if (weighted) {
            if (m.Plus) {
                RunQty += m.Qty;
                RunValue += m.Value;
                if (RunQty != 0)
                    Rate = AbsRate(RunValue, RunQty);
                ReceiptQty += m.Qty;
                ReceiptValue += m.Value;
            } else {
                RunQty -= m.Qty;
                RunValue -= m.Qty * Rate;
                IssueQty += m.Qty;
                IssueValue += m.Qty * Rate;
            }
        } else if (m.Minus) {
            IssueQty += m.Qty;
            if (m.Qty <= RunQty) {
                TakeFromLayer(m.Qty, false);
                IssueValue += m.Qty * Rate;
            } else {
                // The current layer is used up first and the rest is costed from the following
                // layers. After a single receipt of 10 for 50, an issue of 12 is worth 50 plus 2
                // at the last rate of 5, so 60, and the balance becomes -2 units worth -10.
                const long double rest = m.Qty - RunQty;
                IssueValue += RunQty * Rate;
                RunValue -= RunQty * Rate;
                RunQty = 0;
                IssueValue += FifoIssueCost(rest, itemId, limit);
            }
        } else {
            if (LayerId == 0) {
                LayerId = m.Id;
                LoadLayer(m);
                RunQty = std::round(m.Qty * 10000) / 10000;   // read as a four-decimal amount
            }
            ReceiptQty += m.Qty;
            ReceiptValue += m.Value;
        }
        // Receipts and issues run from the start of the history, not just over the date, and the
        // opening is their difference before it. With 10 received on the 1st and 4 issued on the
        // 2nd, closing on the 2nd gives opening 10, receipts 10 and issues 4; the closing quantity
        // is receipts less issues, 6, without adding the opening.
        if (m.Stamp < limit) {
            OpeningQty = ReceiptQty - IssueQty;
            OpeningValue = ReceiptValue - IssueValue;
        }
    }
    CachedItemId = itemId;
    return 0;
}

QString TValueStock::GetStockAge(const QString &ranges, long double itemId, const QDateTime &date)
{
    AgeFrom.clear();
    AgeTo.clear();
    AgeQty.clear();
    // Ranges are written like "0-30,31-60". The first empty item ends the list, and the three
    // lists grow together so that one index serves them all.
    for (int n = 1;; ++n) {
        const QString range = GetCommaItem(ranges, n);
        if (range.isEmpty())
            break;
        AgeFrom << GetDelimitedItem(range, 1, u'-').trimmed();
        AgeTo << GetDelimitedItem(range, 2, u'-').trimmed();
        AgeQty << QStringLiteral("0");
    }
    // Bounds are whole numbers of days; anything else is a conversion error before any reading.
    std::vector<qint64> from, to;
    for (int i = 0; i < AgeFrom.size(); ++i) {
        from.push_back(TextToInt(AgeFrom[i]));
        to.push_back(TextToInt(AgeTo[i]));
    }
    std::vector<long double> quantities(from.size(), 0);

    // This call also leaves the item's movements in m_rows and m_receipts, which the loop below
    // reads backwards.
    GetClosingStock(QStringLiteral("f"), itemId, date);
    long double remaining = ReceiptQty - IssueQty;
    const qint64 at = StampOf(date);
    // The stock on hand is what is left of the newest receipts: each takes as much of it as it received, until
    // none is left. No range is given more than is on hand, nor less than nothing.
    for (std::size_t k = m_receipts.size(); k-- > 0 && remaining > 0;) {
        const Movement &m = m_rows[m_receipts[k]];
        if (m.ItemId != itemId)
            break;
        // With receipts of 10 units 40 days ago and 10 units 5 days ago, and 8 issued since, 12
        // remain: 10 go to "0-30" and 2 to "31-60". Receipts after the date, present when the
        // whole history was read, have a negative age and are passed over.
        const long double age = static_cast<long double>(at - m.Stamp) / MsPerDay;
        if (age < 0)
            continue;
        const long double q = std::min(m.Qty, remaining);
        remaining -= q;
        // Both bounds are inclusive and the first range that fits takes the quantity. A quantity
        // that fits no range is still deducted from the remainder, so older receipts do not take
        // its place.
        for (std::size_t i = 0; i < from.size(); ++i) {
            if (age >= from[i] && age <= to[i]) {
                quantities[i] += q;
                break;
            }
        }
    }
    for (std::size_t i = 0; i < quantities.size(); ++i)
        AgeQty[int(i)] = FloatToText(double(quantities[i]));
    return QString();
}

// ---------------------------------------------------------------------------------------------------------------
// The negative-stock check

long double TValueStock::RoundQty(long double x) const
{
    return RoundDecimals(Decimals, double(x));
}

// Receipts less issues of the item up to and including the date.
long double TValueStock::BalanceTo(long double itemId, const QDateTime &date)
{
    TQuery &work = WorkQuery();
    work.SetSQL(QStringLiteral("Select sum(iif(plusorminus='p',qty,-qty)) from stockvalue where itemid=:i and docdate <= :d")
                + CancelFilter);
    work.ParamByName(QStringLiteral("i")).SetAsFloat(double(itemId));
    work.ParamByName(QStringLiteral("d")).SetAsDateTime(date);
    work.Open();
    const long double sum = work.Eof() ? 0 : work.Fields(0).AsFloat();
    work.Close();
    return sum;
}

// The movements of the item after the date, in the walk order, on the work query.
void TValueStock::OpenLater(long double itemId, const QDateTime &date)
{
    TQuery &work = WorkQuery();
    work.SetSQL(QStringLiteral("select * from stockvalue where itemid = :i and docdate > :d ") + CancelFilter
                + QStringLiteral(" order by  DOCDATE, PLUSORMINUS DESC, DOCTIME, STOCKVALUEID"));
    work.ParamByName(QStringLiteral("i")).SetAsFloat(double(itemId));
    work.ParamByName(QStringLiteral("d")).SetAsDateTime(date);
    work.Open();
}

QString TValueStock::CheckBalance(const QString &kind, long double itemId, const QDateTime &date, long double change)
{
    // The change is in the direction of the kind: for an issue raised from 3 to 5 it is 2, so a
    // balance of 10 becomes 8. Each later movement is then replayed on top, and a later issue of 9
    // would give -1 and the message with that issue's date.
    long double balance = BalanceTo(itemId, date);
    balance = kind == u"p" ? RoundQty(balance + change) : RoundQty(balance - change);
    if (balance < 0)
        return QStringLiteral("Not enough stock on ") + DateTimeText(date);
    TQuery &work = WorkQuery();
    OpenLater(itemId, date);
    TField plusOrMinus = work.FieldByName(QStringLiteral("PLUSORMINUS")), qty = work.FieldByName(QStringLiteral("QTY")),
           docDate = work.FieldByName(QStringLiteral("DOCDATE"));
    QString answer = QStringLiteral("T");
    for (; !work.Eof(); work.Next()) {
        balance = plusOrMinus.AsString() == u"p" ? RoundQty(balance + qty.AsFloat()) : RoundQty(balance - qty.AsFloat());
        if (balance < 0) {
            answer = QStringLiteral("Not enough stock on ") + DateTimeText(docDate.AsDateTime());
            break;
        }
    }
    work.Close();
    return answer;
}

// The line's date changed: its old movement leaves the old date and its new one arrives at the new date. A moved
// receipt counts before every movement of its date, a moved issue after that date's receipts.
QString TValueStock::CheckDateMove(const QString &kind, long double itemId, const QDateTime &newDate,
                                   const QDateTime &oldDate, long double newQty, long double oldQty)
{
    // An issue of 4 on the 1st that becomes 6 on the 5th gives 4 back on the 1st and takes 6 on
    // the 5th. Moved the other way, the new quantity counts at the earlier date and the old one is
    // undone at the later date.
    const long double sign = kind == u"p" ? 1 : -1;
    const bool later = newDate >= oldDate;
    const QDateTime early = later ? oldDate : newDate;
    const QDateTime late = later ? newDate : oldDate;
    const long double earlyChange = later ? -sign * oldQty : sign * newQty;
    const long double lateChange = later ? sign * newQty : -sign * oldQty;

    long double balance = RoundQty(BalanceTo(itemId, early) + earlyChange);
    if (balance < 0)
        return QStringLiteral("Not enough stock on ") + DateTimeText(early);

    const qint64 lateStamp = StampOf(late);
    bool latePending = true;
    TQuery &work = WorkQuery();
    OpenLater(itemId, early);
    TField plusOrMinus = work.FieldByName(QStringLiteral("PLUSORMINUS")), qty = work.FieldByName(QStringLiteral("QTY")),
           docDate = work.FieldByName(QStringLiteral("DOCDATE"));
    QString answer = QStringLiteral("T");
    for (; !work.Eof(); work.Next()) {
        const QString rowKind = plusOrMinus.AsString();
        const QDateTime rowDate = docDate.AsDateTime();
        const qint64 rowStamp = StampOf(rowDate);
        // The late change is applied once, just before the first row that must come after it. For
        // an issue that is the first issue of the late date or the first row of a later date,
        // which matches the walk order of receipts first.
        if (latePending
            && ((kind == u"p" && rowStamp >= lateStamp)
                || (kind == u"m" && (rowStamp > lateStamp || (rowStamp == lateStamp && rowKind == u"m"))))) {
            balance = RoundQty(balance + lateChange);
            latePending = false;
            // The line's new movement arrives here: the stock of its date must hold it, whatever comes later.
            if (later && balance < 0) {
                answer = QStringLiteral("Not enough stock on ") + DateTimeText(late);
                break;
            }
        }
        balance = rowKind == u"p" ? RoundQty(balance + qty.AsFloat()) : RoundQty(balance - qty.AsFloat());
        if (balance < 0) {
            answer = QStringLiteral("Not enough stock on ") + DateTimeText(rowDate);
            break;
        }
    }
    work.Close();
    // No row came after the late change's place, so it is still to be applied to the final
    // balance.
    if (answer == u"T" && latePending && RoundQty(balance + lateChange) < 0)
        answer = QStringLiteral("Not enough stock on ") + DateTimeText(late);
    return answer;
}

QString TValueStock::CheckStock(const QString &newDate, const QString &oldDate, long double newItemId,
                                long double oldItemId, const QString &kind, long double newQty, long double oldQty,
                                const QString &decimals)
{
    // Blank decimals mean two places. RoundQty uses this value in the checks below, so it must be
    // set before them.
    Decimals = decimals.trimmed().isEmpty() ? 2 : qint32(TextToInt(decimals));
    Prepare();
    const QDateTime date = Midnight(TextToDate(newDate));
    // With another item on the line, the old item is checked without the line's old quantity from
    // its old date, and the new item with the full new quantity. Taking back a receipt can leave
    // the old item short, so its message comes first.
    if (oldItemId != 0 && oldItemId != newItemId) {
        const QDateTime before = oldDate.isEmpty() ? date : Midnight(TextToDate(oldDate));
        const QString answer = CheckBalance(kind, oldItemId, before, -oldQty);
        if (answer != u"T")
            return answer;
        return CheckBalance(kind, newItemId, date, newQty);
    }
    if (!oldDate.isEmpty() && oldDate != newDate)
        return CheckDateMove(kind, newItemId, date, Midnight(TextToDate(oldDate)), newQty, oldQty);
    // The stored balance already contains the line's old movement, so just the difference counts:
    // an issue raised from 5 to 8 takes 3 more.
    return CheckBalance(kind, newItemId, date, newQty - oldQty);
}

// ---------------------------------------------------------------------------------------------------------------
// IStockValuer

double TValueStock::GetCostRate(const QString &method, double quantity, const QDate &date, double item)
{
    return double(GetCostRate(method, (long double)item, Midnight(date), (long double)quantity));
}

// The interface puts the quantity before the item and the calculation puts the item first. Both
// are plain numbers, so exchanging them would still compile.
double TValueStock::GetStockValue(const QString &method, double quantity, const QDate &date, double item)
{
    return double(GetStockValue(method, (long double)item, Midnight(date), (long double)quantity));
}

double TValueStock::GetClosingStock(const QString &method, const QDate &date, double item)
{
    return double(GetClosingStock(method, (long double)item, Midnight(date)));
}

// The text reference is left untouched; the caller reads the result from AgeFrom, AgeTo and
// AgeQty.
void TValueStock::GetStockAge(const QString &ranges, QString &, const QDate &date, double item)
{
    GetStockAge(ranges, (long double)item, Midnight(date));
}

// Old and new change places in this call: the interface gives the old quantity and item first, the
// check takes the new ones first.
void TValueStock::CheckStock(const QString &date, const QString &oldDate, QString &value, const QString &decimals,
                             double oldQuantity, double quantity, const QString &kind, double oldItem, double item)
{
    value = CheckStock(date, oldDate, (long double)item, (long double)oldItem, kind, (long double)quantity,
                       (long double)oldQuantity, decimals);
}

// Read this straight after GetClosingStock, because a load by GetStockValue overwrites the opening
// amounts while the receipts and issues keep their earlier values.
IStockValuer::Balances TValueStock::LastBalances() const
{
    Balances b;
    b.OpQty = double(OpeningQty);
    b.OpValue = double(OpeningValue);
    b.RecQty = double(ReceiptQty);
    b.RecValue = double(ReceiptValue);
    b.IssQty = double(IssueQty);
    b.IssValue = double(IssueValue);
    return b;
}
