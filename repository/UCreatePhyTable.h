#pragma once
// The physical tables of one document: turns the stored definition of a TransId (FRAMEDETAILS and [PARAMETERS]
// rows) into the main table, the frame tables, one column per saved field, the history table and the operations
// table. It creates what is missing, drops the columns listed as dropped, adds the columns of new fields, moves
// renamed fields' values and retypes resized fields' columns. It never drops a table and never deletes rows.
//
// The caller sets the public fields and calls CreateTables once per document:
//     TCreatePhysicalTable builder;
//     builder.Owner = dataModule;            // owner of the work queries "parameter", "FrameDetails", "GenQuery"
//     builder.DatabaseName = databaseName;   // a connected TDatabase
//     builder.DroppedColumns = &dropped;     // optional change lists: "column,table" entries
//     builder.TrackChanges = ...; builder.GroupStructure = ...; builder.Progress = progressWindow;
//     builder.CreateTables(transId);
// A failing statement is reported (message box or progress line) and the run goes on; only a failure to read the
// definition rows ends the run, with the database's error. A change the tables could not follow is kept in Failure,
// so that a caller inside a transaction (the document save) can undo the definition with it.
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <exception>

class ISaveProgress;
class TQuery;

class TCreatePhysicalTable
{
public:
    TCreatePhysicalTable();
    ~TCreatePhysicalTable();
    TCreatePhysicalTable(const TCreatePhysicalTable &) = delete;
    TCreatePhysicalTable &operator=(const TCreatePhysicalTable &) = delete;

    QString TransId;
    // Columns of the document's existing tables, as "column,table" (lower case): a field's column is added when
    // its own table lacks it. Filled while the containers are walked; cleared at the end of every run.
    QStringList ExistingColumns;
    QObject *Owner = nullptr;
    QString DatabaseName;
    // Change lists of the caller (not owned, may be absent): "name,table" entries, lower case.
    const QStringList *DroppedColumns = nullptr;
    const QStringList *ChangedNames = nullptr;
    const QStringList *ResizedColumns = nullptr;
    const QStringList *FormerNames = nullptr; // the former name of each entry of ChangedNames, at the same index
    TQuery *FrameQuery = nullptr;
    TQuery *WorkQuery = nullptr;
    TQuery *ParameterQuery = nullptr;
    bool GroupStructure = false;
    bool TrackChanges = false;
    // The save's progress window; nothing is reported when absent.
    ISaveProgress *Progress = nullptr;
    // The first table, column or column change of the run that the database refused, naming the table and the
    // column; empty when the tables follow the definition. Cleared at the start of every run.
    QString Failure;

    void CreateTables(const QString &transId);
    // Changes a column's type, keeping its values: definition is a field definition ("[qty]  DOUBLE").
    // All six statements run as one unit, the column's indexes dropped before and made again after; the first
    // failure undoes them. Answers whether the column was retyped.
    bool RetypeColumn(const QString &table, const QString &definition);

    // The column definition of a field: "[name]  INTEGER", "  DOUBLE", "  Text(w)", " Memo", "  DATE", or for a
    // source-key field "name  Double ".
    static QString FieldDefinition(const QString &name, const QString &type, int width, int decimals,
                                   const QString &sourceKey);

private:
    struct Field;
    void DropListedColumns();
    void CreateHistoryTable();
    void WalkContainers();
    void WalkFields();
    void CreateOperationsTable();
    void CreateMainTable(const QString &table);
    void CreateFrameTable(const QString &table, bool subForm, bool grid);
    void AddStandardColumns(const QString &table, bool main, bool grid);
    // Whether the document's stored store class is "treedoc": its main table is a tree table.
    bool IsTreeDocument() const;
    bool AddColumn(const QString &table, const QString &column, const QString &definition);
    void RenameColumn(const Field &f, const QString &former);
    void AddForeignKey(const Field &f);
    void Fail(const QString &table, const QString &column, const QString &message);
    void GatherColumns(const QString &table);
    bool HasColumn(const QString &table, const QString &column) const;

    // Runs one statement on WorkQuery; every name from the definition that it holds is checked first, so a
    // name that is no plain identifier fails the statement before anything runs.
    void Exec(const QString &sql, const QStringList &names);
    // Runs statements as one unit (a transaction, or a savepoint inside the caller's): answers -1, or at the
    // first failure its index, with everything undone, the failing statement and the database's message.
    int ExecAll(const QList<QPair<QString, QStringList>> &statements, QString *failed, QString *message);
    QString DatabaseMessage(const std::exception &e) const;
    void Status(const QString &status, const QString &detail, const QString &message);
    void Message(const QString &text);
    TQuery *OwnerQuery(const char *name);

    QString m_mainTable; // the first container's table
    QObject m_ownQueries; // owner of the work queries when the caller gives none
};
