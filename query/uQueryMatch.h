#pragma once
// TQueryMatch: the matching of result rows against each other (an open bill against its payments). The user marks
// a source row (">>" in column 0) and picks rows of the opposite sign; each pick moves the picked row, or the part
// of it that the source's group still needs, into the source's group: its record in the match table takes the
// group's number and match date with grouporder 2 (a group's head has 1). The rows are records of the document
// table of a MATCHDEF definition; the grid shows the groups, each head row bold.
//
// The engine makes one at every run of an IView in match mode. Every adjustment and every removal is one
// transaction, and the grid changes only after it committed; the table's name must be a plain name and every value
// is bound. The refusals are shown through Dialogs and change nothing.
#include "query/ResultGrid.h"
#include <QDate>
#include <QHash>
#include <QString>

#include <functional>

class TDatabase;
class TKorvexQueryDM;
class TQuery;

class TQueryMatch
{
public:
    TKorvexQueryDM *DataModule = nullptr;
    QString DatabaseName;
    TDatabase *Database = nullptr;           // found by name when unset
    ResultGridRef Grid;                      // the engine's grid, not owned
    std::function<int(const QString &name)> ColumnIndex;   // grid column of a result column, -1 when none
    std::function<void()> OnRepaint;
    int AmountDecimals = 0;

    // From MATCHDEF and TRANSDEFMASTER.
    QString ValidateField, IdField, MatchTable;
    int SourceRow = -1;
    QString SourceSign = QStringLiteral("n");   // "p", "m", or "n" while no source is marked

    // Reads the definition and finds the grid columns it needs; an empty name does nothing.
    void LoadDefinition(const QString &name);
    // The grid's current row: the source marked or moved, or a row of the other sign adjusted against it.
    void MatchClick();
    // The current row's adjustment undone: a group's head frees every row matched to it.
    void RemoveAdjustment();
    // A cell's amount: "," removed, rounded to AmountDecimals; empty (or no number) 0.
    double Amount(const QString &text) const;

private:
    QString cell(int column, int row) const;
    int groupOrder(int row) const;
    bool sameGroup(int row, double group) const;
    double remaining() const;
    void selectSource(int row, const QString &sign);
    void adjust(int row);
    void unmarkSource();
    TDatabase &db() const;
    TQuery &openRecord(const QString &queryName, double recordId);
    // The record's fields into the grid row; the head of a group gets "[b]" in its tag.
    void fillRow(int row, const QHash<QString, QString> &fields);
    QHash<QString, QString> recordTexts(TQuery &q) const;
    void insertRow(int at);
    void removeRow(int at);

    int m_validateCol = -1, m_groupCol = -1, m_matchDateCol = -1, m_idCol = -1, m_orderCol = -1, m_docDateCol = -1,
        m_partyCol = -1, m_parentCol = -1;
    double m_sourceGroupNo = 0;
    QString m_sourceMatchDate;
    QString m_sourceIdValue;
};
