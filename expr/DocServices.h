#pragma once
// What the document evaluator needs of the document store, the entry screen's grids, the IView result grid and
// the stock valuation service. The store, entry and query subsystems implement these interfaces; the contract
// tests in testing/DocServicesContract.h hold for every implementation.
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

class QObject;

// One field record of a document store.
struct TFieldRec
{
    QString SaveTable;          // save table, upper case; empty for a field held in memory only
    QString FieldName;          // matched without regard to case
    QChar FieldType = u'c';     // type letter, lower case: "n" number, "c" character, "d" date
    int Row = 1;                // from 1; -1 once DeleteRow has marked the row deleted
    QString Value;
    double IdValue = 0;         // key value of a key field (the source-table row that Value names)
    QString OldValue;           // value as loaded or last saved
    double OldIdValue = 0;      // key value as loaded or last saved
    int FrameNo = 0;
    double RecordId = 0;        // save-table record holding the value; 0 while it is not stored
    QChar TableKind = u'b';     // "a" main table, "x" a sub-frame's table, else "b"
    int Order = 0;              // the definition's order when the record was loaded
    int DeletedRow = 0;         // the row the value had when its row was deleted
    bool IsKey = false;         // written to its column from IdValue, not from Value
    int ColNo = 0;              // grid column of the field (0 for a field outside a grid)
    int ParentRow = 0;          // sub-frame rows: the row of the parent frame they belong to; -1 once it went
    int DeletedParentRow = 0;   // the parent row a sub-frame value had when its parent row was deleted
    bool HasValue = true;       // false for a number stored from an empty text
    bool StoredNull = false;    // a number or key loaded from a NULL column: written back as NULL while left empty
};

// A document held as field records (TStoreData).
class IDocumentStore
{
public:
    virtual ~IDocumentStore() = default;

    virtual QString DatabaseName() const = 0;
    // The component on which work queries are looked up and created (may be null).
    virtual QObject *OwnerComponent() const = 0;
    // The record identifier of the document; 0 while it is new.
    virtual double RecordId() const = 0;

    virtual int FieldCount() const = 0;
    virtual TFieldRec &FieldAt(int index) = 0;
    // Index of the record of that name (any case) and row; -1 when there is none.
    virtual int IndexOfField(const QString &name, int row) const = 0;
    // Value text of that record; empty when there is none.
    virtual QString GetFieldValue(const QString &name, int row) const = 0;
    // The value as loaded or last saved; empty when there is none.
    virtual QString GetOldFieldValue(const QString &name, int row) const = 0;
    // Record identifier written for a frame row while saving; 0 when none.
    virtual double GetRowRecordId(int frame, int row) const = 0;

    // Adds a record or updates the existing one of that name and row.
    virtual void StoreField(const QString &name, QChar type, int row, const QString &value, int frame = 0,
                            int column = 0, int parentRow = 0) = 0;
    // Adds a record whose frame, column and type come from the field's definition.
    virtual void StoreFieldByName(const QString &name, int row, const QString &value) = 0;
    // A next empty row of the frame, with every field the frame defines.
    virtual void AppendEmptyRow(int frame) = 0;
    // Deletes a row of the frame and renumbers the later rows.
    virtual void DeleteRow(int frame, int row) = 0;

    // The group lists: group-field names, their groups and their counters (as text), index by index.
    virtual QStringList &GroupFields() = 0;
    virtual QStringList &Groups() = 0;
    virtual QStringList &GroupCounters() = 0;
};

// A data-entry grid of an open screen (TKorvexGrid). Row 0 .. GetFixedRows()-1 are heading rows.
class IGridFrame
{
public:
    virtual ~IGridFrame() = default;

    // Column whose name matches (trimmed, any case); -1 when none.
    virtual int FindColumn(const QString &name) const = 0;
    // 'C', 'N' or 'D'.
    virtual QChar GetColumnDataType(int column) const = 0;
    // The cell text; numeric cells without separators; empty outside the grid (expressions name any column and
    // row, and "GetMax" reads row 1 of a grid without data rows).
    virtual QString GetCellValue(int column, int row) const = 0;
    // Rows including the heading rows.
    virtual int GetRowCount() const = 0;
    virtual int GetFixedRows() const = 0;
    // 0 empty (or excluded), 1 filled, -1 a required cell is empty.
    virtual int GetRowState(int row) const = 0;
    // Record identifier remembered for a look-up cell; 0 when none, also outside the grid.
    virtual double GetCellId(int column, int row) const = 0;
};

// The grid an entry screen marks as current; FindGrid falls back to it. Not owned.
IGridFrame *CurrentGrid();
void SetCurrentGrid(IGridFrame *grid);

// The result grid of an IView run: row 0 holds the headings, result rows follow.
class IQueryResult
{
public:
    virtual ~IQueryResult() = default;

    virtual int RowCount() const = 0;       // including the heading row
    virtual int ColCount() const = 0;
    // The cell text; empty outside the grid.
    virtual QString Cell(int column, int row) const = 0;
};

// Stock valuation (TValueStock). The methods are "w" (weighted average) and "f" (first in, first out).
class IStockValuer
{
public:
    // Quantities and values that the last GetStockValue (opening) or GetClosingStock (all six) computed.
    struct Balances
    {
        double OpQty = 0, OpValue = 0;
        double RecQty = 0, RecValue = 0;
        double IssQty = 0, IssValue = 0;
    };

    virtual ~IStockValuer() = default;

    // The document row whose movement is left out of the next valuation; 0 for none.
    virtual void SetExcludeRecordId(double recordId) = 0;

    // Value divided by quantity of the item at the date; 0 for a quantity of 0 or an unknown method.
    virtual double GetCostRate(const QString &method, double quantity, const QDate &date, double item) = 0;
    // The value of an issue of that quantity at the date; fills the opening balances.
    virtual double GetStockValue(const QString &method, double quantity, const QDate &date, double item) = 0;
    // Fills the opening, received and issued balances up to the date; answers 0.
    virtual double GetClosingStock(const QString &method, const QDate &date, double item) = 0;
    // One quantity per age range ("from-to" items separated by ","), in AgeQuantities; value is left as it is.
    virtual void GetStockAge(const QString &ranges, QString &value, const QDate &date, double item) = 0;
    // value "T" when the change leaves no stock negative, else "Not enough stock on " and the date. kind is the
    // line's movement: "p" a receipt, anything else an issue. Empty decimals mean 2.
    virtual void CheckStock(const QString &date, const QString &oldDate, QString &value, const QString &decimals,
                            double oldQuantity, double quantity, const QString &kind, double oldItem,
                            double item) = 0;

    virtual Balances LastBalances() const = 0;
    virtual QStringList AgeQuantities() const = 0;
};
