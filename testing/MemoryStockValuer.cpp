/*
 * Values stock from a list of dated movements, receipts positive and issues negative. Movements
 * picks and orders those of one item, and Layers reduces them to the receipts still unused.
 * IssueValue prices a quantity from either, for GetCostRate and GetStockValue. Stock value,
 * closing stock and stock age also leave results in members that LastBalances and AgeQuantities
 * read, so these are to be read before the next such call replaces them.
 */
#include "testing/MemoryStockValuer.h"

#include "foundation/CurrentValues.h"
#include "foundation/uGeneralFunctions.h"

#include <algorithm>
#include <cmath>

void MemoryStockValuer::Receive(double item, const QDate &date, double quantity, double value, double recordId)
{
    m_movements.append({item, date, quantity, value, recordId});
}

// The quantity is passed as a positive number and negated here; the value keeps its sign, and the
// sums subtract it according to the quantity.
void MemoryStockValuer::Issue(double item, const QDate &date, double quantity, double value, double recordId)
{
    m_movements.append({item, date, -quantity, value, recordId});
}

QList<MemoryStockValuer::Movement> MemoryStockValuer::Movements(double item, const QDate &upTo) const
{
    QList<Movement> list;
    // An exclusion of 0 means no row is left out, so movements entered without a record identifier
    // stay in.
    for (const Movement &m : m_movements)
        if (m.item == item && m.date <= upTo && (m_exclude == 0 || m.recordId != m_exclude))
            list.append(m);
    // The stable sort keeps movements of the same date in the order they were entered, which
    // decides the layer an issue meets.
    std::stable_sort(list.begin(), list.end(), [](const Movement &a, const Movement &b) { return a.date < b.date; });
    return list;
}

QList<MemoryStockValuer::Layer> MemoryStockValuer::Layers(double item, const QDate &upTo) const
{
    QList<Layer> layers;
    for (const Movement &m : Movements(item, upTo)) {
        if (m.quantity > 0) {
            layers.append({m.date, m.quantity, m.value / m.quantity});
            continue;
        }
        // Issues eat the oldest layers first. Receipts of 10 for 100 and 5 for 60, then an issue
        // of 12, leave one layer of 3 at 12. Whatever an issue wants beyond the layers at hand is
        // dropped, not carried over to later receipts.
        double left = -m.quantity;
        while (left > 0 && !layers.isEmpty()) {
            const double take = std::min(left, layers.front().quantity);
            layers.front().quantity -= take;
            left -= take;
            if (layers.front().quantity <= 0)
                layers.removeFirst();
        }
    }
    return layers;
}

double MemoryStockValuer::IssueValue(const QString &method, double quantity, const QDate &date, double item) const
{
    if (method == u"w") {
        double qty = 0, value = 0;
        for (const Movement &m : Movements(item, date)) {
            qty += m.quantity;
            value += m.quantity > 0 ? m.value : -m.value;
        }
        // Receipts of 10 for 100 and 10 for 140 less an issue of 5 for 60 leave 15 worth 180, so a
        // quantity of 4 is valued at 48. Without a positive balance the answer is 0, which also
        // avoids dividing by zero.
        return qty > 0 ? quantity * value / qty : 0;
    }
    if (method == u"f") {
        // With layers of 3 at 10 and 5 at 12, a quantity of 5 costs 30 + 24 = 54. A quantity
        // beyond the layers is valued only as far as they reach.
        double value = 0, left = quantity;
        for (const Layer &layer : Layers(item, date)) {
            const double take = std::min(left, layer.quantity);
            value += take * layer.rate;
            left -= take;
            if (left <= 0)
                break;
        }
        return value;
    }
    return 0;
}

double MemoryStockValuer::GetCostRate(const QString &method, double quantity, const QDate &date, double item)
{
    // A zero quantity has no rate and must not reach the division below.
    if (quantity == 0 || (method != u"w" && method != u"f"))
        return 0;
    return IssueValue(method, quantity, date, item) / quantity;
}

double MemoryStockValuer::GetStockValue(const QString &method, double quantity, const QDate &date, double item)
{
    // The whole balance up to the date is reported as opening stock; receipts and issues stay at
    // their defaults.
    m_balances = {};
    for (const Movement &m : Movements(item, date)) {
        m_balances.OpQty += m.quantity;
        m_balances.OpValue += m.quantity > 0 ? m.value : -m.value;
    }
    return IssueValue(method, quantity, date, item);
}

double MemoryStockValuer::GetClosingStock(const QString &, const QDate &date, double item)
{
    m_balances = {};
    const QDate start = Current().FinYrSt;
    for (const Movement &m : Movements(item, date)) {
        // Without a valid year start nothing counts as opening stock, and the movements are split
        // into receipts and issues alone.
        if (start.isValid() && m.date < start) {
            m_balances.OpQty += m.quantity;
            m_balances.OpValue += m.quantity > 0 ? m.value : -m.value;
        } else if (m.quantity > 0) {
            m_balances.RecQty += m.quantity;
            m_balances.RecValue += m.value;
        } else {
            // Issue quantities are stored negative, so subtracting them makes the reported total
            // positive.
            m_balances.IssQty -= m.quantity;
            m_balances.IssValue += m.value;
        }
    }
    // The result is delivered through LastBalances, not through the return value.
    return 0;
}

void MemoryStockValuer::GetStockAge(const QString &ranges, QString &, const QDate &date, double item)
{
    m_ages.clear();
    const QList<Layer> layers = Layers(item, date);
    for (const QString &range : ranges.split(u',', Qt::SkipEmptyParts)) {
        const int from = range.section(u'-', 0, 0).trimmed().toInt();
        const int to = range.section(u'-', 1, 1).trimmed().toInt();
        double quantity = 0;
        for (const Layer &layer : layers) {
            const qint64 age = layer.date.daysTo(date);
            // Both ends of a range are included, in days: with 0-30,31-60 a layer 30 days old
            // counts in the first. Each non-empty range adds one entry, in the order given.
            if (age >= from && age <= to)
                quantity += layer.quantity;
        }
        m_ages.append(FloatToText(quantity));
    }
}

void MemoryStockValuer::CheckStock(const QString &date, const QString &oldDate, QString &value,
                                   const QString &decimals, double oldQuantity, double quantity, const QString &,
                                   double oldItem, double item)
{
    const int places = decimals.trimmed().isEmpty() ? 2 : decimals.toInt();
    const QDate issued = TextToDate(date);
    // The movements of the item with the row's old issue put back and its new issue taken.
    QList<Movement> list;
    // Movements after the issue date are taken as well, since a new issue can leave a later day
    // short. The excluded record plays no part here.
    for (const Movement &m : m_movements)
        if (m.item == item)
            list.append(m);
    // The old issue is given back only when the row still has the same item. With 10 received and
    // an old issue of 4, a new issue of 8 leaves 2, while one of 12 leaves -2.
    if (oldQuantity != 0 && oldItem == item)
        list.append({item, TextToDate(oldDate), oldQuantity, 0, 0});
    list.append({item, issued, -quantity, 0, 0});
    std::stable_sort(list.begin(), list.end(), [](const Movement &a, const Movement &b) { return a.date < b.date; });
    double balance = 0;
    for (int i = 0; i < list.size(); ++i) {
        balance += list[i].quantity;
        // The balance is judged at the end of a day, so the order of receipts and issues within it
        // does not matter. Days before the issue are passed over, and the first short day ends the
        // check.
        const bool lastOfDay = i + 1 == list.size() || list[i + 1].date != list[i].date;
        if (lastOfDay && list[i].date >= issued && RoundDecimals(places, balance) < 0) {
            value = QStringLiteral("Not enough stock on ") + list[i].date.toString(ShortDateFormat);
            return;
        }
    }
    value = QStringLiteral("T");
}
