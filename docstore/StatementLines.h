#pragma once
// The fixed lines of the financial-statement layouts: the computed results that begin or end a side of BlsTable,
// Trading and PlsTable. Readers find them by their codes (the Desc columns); the names are what the reports show.
#include <QString>
#include <QStringList>

struct TFixedLine
{
    const char16_t *Name;
    const char16_t *Code;
    QString name() const { return QString::fromUtf16(Name); }
    QString code() const { return QString::fromUtf16(Code); }
};

namespace StatementLines {

// Balance sheet: the liabilities end with the year's profit and the difference in opening balances, the assets
// with the year's loss and the difference.
inline constexpr TFixedLine CurrentYearProfit{u"CURRENT YEAR PROFIT", u"NP"};
inline constexpr TFixedLine LiabilityOpeningDiff{u"DIFF IN OPENING BALANCE", u"LD"};
inline constexpr TFixedLine CurrentYearLoss{u"CURRENT YEAR LOSS", u"NL"};
inline constexpr TFixedLine AssetOpeningDiff{u"DIFF IN OPENING BALANCE", u"AD"};
// Trading account and income statement.
inline constexpr TFixedLine OpeningStock{u"OPENING STOCK", u"OP"};
inline constexpr TFixedLine ClosingStock{u"CLOSING STOCK", u"CS"};
inline constexpr TFixedLine GrossProfit{u"GROSS PROFIT", u"GP"};
inline constexpr TFixedLine GrossLoss{u"GROSS LOSS", u"GL"};
inline constexpr TFixedLine NetProfit{u"NET PROFIT", u"NP"};
inline constexpr TFixedLine NetLoss{u"NET LOSS", u"NL"};

// The codes that close a side: what follows the ordinary lines of each table.
inline QStringList BalanceSheetClosingCodes()
{
    return {CurrentYearProfit.code(), LiabilityOpeningDiff.code(), CurrentYearLoss.code(), AssetOpeningDiff.code()};
}
inline QStringList TradingClosingCodes()
{
    return {GrossProfit.code(), GrossLoss.code()};
}
inline QStringList IncomeStatementClosingCodes()
{
    return {NetProfit.code(), NetLoss.code()};
}

} // namespace StatementLines
