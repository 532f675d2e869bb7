#pragma once
// TImportFromSql posts the rows of a query's result as documents of one type, each saved by a headless document
// in a transaction of its own on the given database. Consecutive rows that share the group field's value make
// one document: the first gives the header and the first grid row, each further one a grid row. A result column
// is used when it names a field of the type; a column "<save table>id" gives the new record its id.
//
// An invalid document is skipped after "Transaction not saved. " and its validation text; any other error rolls
// the current document back and ends the run, the documents saved before it stay.
//
// Prepare and Run copy a result into the save tables of a document type without the store, as the master-data
// migration does: the rows of each save table T are made from the result's column "<T>id" (for any table but the
// main one, the main table's key column gives the parent id; 0 when the result has none), through a work table of
// the connection ("<T>_temp", a temporary table), then every column of the result that T also has is written into
// T's row of that key. A key repeated in consecutive rows makes one row. The whole copy is one transaction on the
// target database: any failure leaves the save tables as they were. Values that a column refuses are collected
// and shown in one message at the end.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>
#include <memory>

class QObject;
class TDatabase;
class TDbCall;
class TQuery;

class TImportFromSql
{
public:
    TImportFromSql();
    ~TImportFromSql();

    QObject *DataModule = nullptr;         // owner of the named queries
    QString DatabaseName;                  // the target: the document is resolved and its tables written there
    QString SourceDatabaseName;            // where Run's SQL runs: a TDatabase or a Qt connection; "" is the target
    TDatabase *TransactionDatabase = nullptr;
    TQuery *ResultQuery = nullptr;
    QString GroupField;
    QString SQL;                            // Run's statement; shown when the result cannot be opened
    // Progress: the position, the maximum and the label text ("12.50%") before each step.
    std::function<void(int position, int maximum, const QString &label)> Progress;
    // Run's progress texts ("Opening Query...", "Inserting record...", ...).
    std::function<void(const QString &text)> Status;

    QString TransId;
    std::unique_ptr<TDbCall> Document;
    int RowsProcessed = 0;
    int DocumentsPosted = 0;       // documents built, rejected ones included
    int DocumentsCommitted = 0;    // documents saved

    // Of the resolved document: the type as stored and its distinct save tables, the main table first.
    QString DocumentType;
    QStringList Tables;
    // Of the last Run: the source rows, and the values a column refused ("<table>.<column> ...").
    int SourceRows = 0;
    QStringList RefusedValues;

    void SetTransId(const QString &transId);
    void PostQueryResult();

    // Finds the document type in TRANSDEFMASTER (trimmed, without regard to case); throws "Invalid Transid: ".
    void ResolveDocument(const QString &documentType);
    // Throws "Database Error" without owner or target, else resolves the document.
    void Prepare(const QString &documentType);
    // Opens the source, inserts the keys and fills the rows, in one transaction.
    void Run();

private:
    struct SourceResult
    {
        QStringList names;
        QVector<QVector<QVariant>> rows;
        int column(const QString &name) const;
    };
    void OpenSource();
    void InsertKeys();
    void FillRows();
    void SetStatus(const QString &text);
    // The key of a table in a source row; throws, naming the row, when it is no number.
    double KeyOf(int row, int column) const;

    SourceResult m_source;
    void GatherDocument();
    void SaveDocument();
    void Step();

    int m_position = 0;
    int m_maximum = 0;
};
