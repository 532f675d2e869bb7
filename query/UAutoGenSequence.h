#pragma once
// TAutoGenSequence: the numbering commands of the result window. A NUMBERGENDEF row, found by the menu entry's
// caption, names the document table whose rows get numbers, its column for the number and the series table (a
// current and a last number per series). NumberRecord gives one document row the next number of a series: under
// the record locks of both tables, in one transaction that reads the series again, stops when it is exhausted,
// skips a row that already holds a number, writes the row and advances the series only if no one else did in
// between. Names from NUMBERGENDEF must be plain identifiers ("Invalid name: " + name); values are bound.
#include <QString>
#include <QStringList>

#include <functional>

class TAutoGenSequence
{
public:
    QString DatabaseName;

    // ---- The definition (LoadDefinition)
    QString Caption;           // trimmed, as given
    QString UpdateTable;
    QString UpdateField;
    QString SeqIdColumn;
    QString SeriesTable;       // SeqIdColumn without its last two characters
    bool AllowSelection = false;

    // ---- The series chosen from the list (with AllowSelection)
    double SeriesId = 0;
    qint64 CurrentNo = 0;
    qint64 LastNo = 0;

    // Set by NumberRecord when the series had no number left (or no row): the numbering stops there.
    bool Exhausted = false;
    // Test hook: runs after a series was read and before the document row and the series are written.
    static inline std::function<void()> OnSeriesRead;

    // Whether NUMBERGENDEF has a row for the caption (its first "&" removed, trimmed, any case).
    static bool HasDefinition(const QString &databaseName, const QString &caption);
    // Reads the definition of the caption; false when NUMBERGENDEF has none.
    bool LoadDefinition(const QString &caption);
    // The SQL text of the series list: INPUTSQL's row of transid "a_sq" and the caption; empty when none.
    QString ListSql() const;
    // The list's columns must include the series id, "currentno" and "lastno" (any case); raises
    // "Column : CurrentNo is not exist" or "Column : lastno is not exist".
    static void CheckListColumns(const QStringList &fieldNames);
    // The next number of the series written into the document row; empty when the record id is 0, when the row
    // is missing or already numbered, and when the series is exhausted (Exhausted is set then). Raises
    // "Unable to lock " + table, "Invalid sql : " + the series read, and "Numbering series changed by another
    // user" when the series moved between the read and the write; nothing is written then.
    QString NumberRecord(double seriesId, double recordId);
};
