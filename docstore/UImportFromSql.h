#pragma once
// TImportFromSql posts the rows of a query's result as documents of one type, each saved by a headless document
// in a transaction of its own on the given database. Consecutive rows that share the group field's value make
// one document: the first gives the header and the first grid row, each further one a grid row. A result column
// is used when it names a field of the type; a column "<save table>id" gives the new record its id.
//
// An invalid document is skipped after "Transaction not saved. " and its validation text; any other error rolls
// the current document back and ends the run, the documents saved before it stay.
#include <QString>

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

    QObject *DataModule = nullptr;
    QString DatabaseName;
    TDatabase *TransactionDatabase = nullptr;
    TQuery *ResultQuery = nullptr;
    QString GroupField;
    QString SQL;                            // shown when the result cannot be opened
    // Progress: the position, the maximum and the label text ("12.50%") before each step.
    std::function<void(int position, int maximum, const QString &label)> Progress;

    QString TransId;
    std::unique_ptr<TDbCall> Document;
    int RowsProcessed = 0;
    int DocumentsPosted = 0;

    void SetTransId(const QString &transId);
    void PostQueryResult();

private:
    void GatherDocument();
    void SaveDocument();
    void Step();

    int m_position = 0;
    int m_maximum = 0;
};
