#pragma once
// A stock valuation service held in memory for tests: receipts and issues of items with dates, quantities,
// values and the document rows they come from. Weighted average ("w") values at the average of all movements up
// to the date; first in, first out ("f") consumes receipt layers in date order. Closing stock reports the
// opening stock before the financial year's start (current values) and the movements from it to the date.
#include "expr/DocServices.h"

#include <QList>

class MemoryStockValuer : public IStockValuer
{
public:
    struct Movement
    {
        double item = 0;
        QDate date;
        double quantity = 0;        // received > 0, issued < 0
        double value = 0;           // always positive
        double recordId = 0;
    };

    void Receive(double item, const QDate &date, double quantity, double value, double recordId = 0);
    void Issue(double item, const QDate &date, double quantity, double value = 0, double recordId = 0);

    double ExcludedRecordId() const { return m_exclude; }

    void SetExcludeRecordId(double recordId) override { m_exclude = recordId; }
    double GetCostRate(const QString &method, double quantity, const QDate &date, double item) override;
    double GetStockValue(const QString &method, double quantity, const QDate &date, double item) override;
    double GetClosingStock(const QString &method, const QDate &date, double item) override;
    void GetStockAge(const QString &ranges, QString &value, const QDate &date, double item) override;
    void CheckStock(const QString &date, const QString &oldDate, QString &value, const QString &decimals,
                    double oldQuantity, double quantity, const QString &method, double oldItem,
                    double item) override;
    Balances LastBalances() const override { return m_balances; }
    QStringList AgeQuantities() const override { return m_ages; }

private:
    // Movements of the item up to the date, in date order, without the excluded row.
    QList<Movement> Movements(double item, const QDate &upTo) const;
    // Receipt layers left after first-in-first-out issues: (date, quantity, unit value).
    struct Layer
    {
        QDate date;
        double quantity;
        double rate;
    };
    QList<Layer> Layers(double item, const QDate &upTo) const;
    double IssueValue(const QString &method, double quantity, const QDate &date, double item) const;

    QList<Movement> m_movements;
    double m_exclude = 0;
    Balances m_balances;
    QStringList m_ages;
};
