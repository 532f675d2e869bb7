#pragma once
// The balance-sheet and income-statement layouts (BlsTable; Trading and PlsTable) and their schedules
// (HBPSchedule), as the marking window shapes them: the two sides of the open statement held as line lists, the
// writers that store them, the default layout, the schedule rebuild, and the marking operations on the lists.
//
// Every user operation (Toggle, Move, Hide, UnHideAll, SetDefault, Close) is one transaction on the company
// database: an error rolls it back and is raised; the caller shows it and reloads the lists with LoadLayout.
// Whichever operation stores renumbered lines also sets HBPSchedule.SchNo of their rows in the same transaction.
#include "foundation/CurrentValues.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

class TDatabase;
class TQuery;

// One line of a side: the record of the left (expense) and the right (income) side alike.
struct TExpRec
{
    double Id = 0;
    QString Name;          // as stored, already indented; ordinary lines are indented again at every save
    int Order = 0;         // the position the record was built at
    int SchNo = 0;
    int Level = 0;
    QString Desc;          // the code of a fixed line, empty on ordinary lines
    QString Mark;          // "E" collapsed group, "C" expanded group, "a" account, empty on fixed lines
    QString TradingOrMfg;  // income statement: "T" or "F"
};
using TIncRec = TExpRec;
using TLineList = QList<TExpRec>;

class TBlsPlMarking
{
public:
    enum class Statement { BalanceSheet, IncomeStatement };
    enum class Side { Left, Right };

    explicit TBlsPlMarking(Statement statement, const QString &databaseName = QStringLiteral("KorvexPDM"));
    ~TBlsPlMarking();
    TBlsPlMarking(const TBlsPlMarking &) = delete;
    TBlsPlMarking &operator=(const TBlsPlMarking &) = delete;

    Statement Mode() const { return m_statement; }
    bool IncomeStatement() const { return m_statement == Statement::IncomeStatement; }
    // The side letters: "l"/"a" for the balance sheet, "e"/"i" for the income statement.
    QString SideLetter(Side side) const;
    TLineList &Lines(Side side) { return side == Side::Left ? Left : Right; }
    const TLineList &Lines(Side side) const { return side == Side::Left ? Left : Right; }

    TLineList Left, Right;

    // ---- the writers (without a transaction of their own; the operations below run them inside one)
    void LoadLayout();
    void SaveBalanceSheetLines();
    void SaveClosingBalanceSheet();
    void SaveIncomeStatement(bool reload);
    void WriteDefaultLayout();
    void RebuildSchedules();
    void RebuildSchedule(const QString &side);

    // ---- the marking operations, each one transaction. A refusal answers its message and writes nothing.
    // Expands a collapsed group ("No Child to Expand/Collapse" without children to show) or collapses an expanded
    // one; an account, or a position without a line, is left alone.
    QString Toggle(Side side, int index);
    // Moves the line one place up or down within its level; answers the refusal, empty when moved or when there
    // is no neighbour. newIndex is where the line stands afterwards.
    QString Move(Side side, int index, bool up, int *newIndex = nullptr);
    // The trading flag typed on a line ("t"/"T" or "f"/"F"): only a level-2 collapsed group takes it, in the
    // lists until the next save. Answers whether it was taken.
    bool SetTradingFlag(Side side, int index, QChar key);
    // Hides a group holding no accounts (or refuses), then lays out the default in every case.
    QString HideGroup(Side side, int index);
    void UnHideAll();
    void SetDefault();
    // The close: the trading flags of the stored lines, the final layout with its fixed lines, the schedules.
    void Close();

    // Test hook: runs inside the close after the final layout rows were written.
    std::function<void()> AfterFinalLayout;

private:
    TQuery &Work();
    TDatabase &Database();
    void Save();                       // the save after an expansion, collapse or move, with the reload
    void SyncScheduleNumbers();        // HBPSchedule.SchNo of every line's rows set to the line's number
    void Expand(Side side, int index, const TLineList &children);
    void Collapse(Side side, int index);
    // The lines after index on the side with a number get first, first + 1, ...; after the left side the
    // numbered lines of the right side go on with the sequence.
    void Renumber(Side side, int index, int first);
    // One above the highest number before index on the side (the left side counts before the right one).
    int NextNumberBefore(Side side, int index) const;

    Statement m_statement;
    QString m_databaseName;
    std::unique_ptr<TQuery> m_work;
};
