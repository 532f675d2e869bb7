#pragma once
// The IView writer: an IView's definition rows (QUERYMASTER, its EXPRSET script row, QUERYSQL, QUERYCOLS,
// QUERYPARAMS, QUERYSUBTOTALS, QUERYBALANCEDEF, QUERYTEMPTABLE, LOADVIEWDEF, REPEXPR, SELECTEDVALUES) and its menu
// rows, written from the IView's model objects; the removal of a stored IView; and the edit snapshot in QUERYUPDATE
// that lets the IView designer undo an edit.
//
// The definition writer drives it: it hands in its statement runner (values bound, failures reported to the
// progress sink and raised) and its key source (keys checked against their key column). A save or a removal is one
// transaction on Database; any failure rolls it back and leaves the stored rows as they were.
//
// The QueryMasterid of an IView stays across saves (the delete phase finds it by the stored name); the ids of SQL
// texts and columns are kept on their objects (a new one gets its key at its first save). SELECTEDVALUES rows carry
// the QueryMasterid and parameter name they belong to, so a save replaces only that IView's rows.
#include <QList>
#include <QPair>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <functional>

class ISaveProgress;
class TDatabase;
class TReport;
class TReportButton;
class TReportComponent;
class TStoreMenu;

// Whether the name may be an IView's: not blank, and held (any case) by no stored IView but the one stored under
// ownName.
bool IViewNameFree(const QString &databaseName, const QString &name, const QString &ownName);

// What the IView writer needs of the writer that runs it.
struct TDesignRowSink
{
    QString DatabaseName;
    QObject *Owner = nullptr;                       // owner of the named menu queries
    ISaveProgress *Progress = nullptr;              // not owned; nothing is reported without one
    std::function<void(const QString &statement, const QString &progressWord, const QVariantList &values)> RunSQL;
    std::function<qint64(const QString &table, const QString &keyColumn)> NewKey;
};

class TStoreQuery
{
public:
    explicit TStoreQuery(TDesignRowSink sink);
    ~TStoreQuery();
    TStoreQuery(const TStoreQuery &) = delete;
    TStoreQuery &operator=(const TStoreQuery &) = delete;

    QList<TReportComponent *> Objects;              // the IView's components in the designer's order; not owned
    TDatabase *Database = nullptr;                  // the connection carrying the transaction
    bool SnapshotWanted = false;                    // the first store of an edit: snapshot what it replaces
    bool RealSave = false;                          // the user's save: snapshot the new definition
    bool CopyToMode = false;

    // Replaces the IView stored under storedName with the objects, under the folder; true when saved. Failures
    // are reported ("Error While Saving") and rolled back.
    bool SaveQuery(const QString &storedName, const QString &folderId);
    // Removes the IView stored under the name (the main window's remove), in one transaction of its own; with
    // dropSnapshot its QUERYUPDATE rows go too. Answers whether an IView was found. Failures roll back and raise.
    bool RemoveQuery(const QString &name, bool dropSnapshot);
    // Inside an open transaction: deletes every definition and menu row of the IView, by name or by id (nothing
    // for a name or id that is not stored).
    void DeleteQuery(const QString &name, bool dropSnapshot);
    void DeleteQueryById(qint64 queryMasterId, bool dropSnapshot);
    // Writes every row of the IView in Objects (the menu queries open).
    void InsertQuery();

    // Replaces the IView's snapshot with insert statements that re-create its current rows.
    void SnapshotQuery(qint64 queryMasterId);
    // Ends an edit in one transaction: unless accepted, the stored definition is replaced by the snapshot; the
    // snapshot is dropped. A failure is rolled back, then raised.
    void EndQueryEdit(bool accepted, qint64 queryMasterId);

    // The IView's id in this save (0 before the delete phase found or the insert gave one).
    qint64 QueryMasterId() const { return m_id; }

    // The values of a column's or a parameter's definition row that the component alone gives (no keys, no
    // expressions), by column name in the row's order.
    using RowFields = QList<QPair<QString, QVariant>>;
    static RowFields ColumnFields(const class TReportCol &column);
    // A trial run's store (withTrialValue) writes the value the parameter has now, which its run binds; the
    // user's save writes the parameter's default.
    static RowFields ParameterFields(const class TPrmField &parameter, bool withTrialValue = false);
    // Each column and parameter of the list keeps what the writer makes of it now as its OpenedRow.
    static void RememberOpened(const QList<TReportComponent *> &components);

private:
    struct KeyedText
    {
        qint64 Key;
        QString Text;
    };

    void run(const QString &statement, const QString &progressWord = {}, const QVariantList &values = {});
    void insertRow(const QString &table, const QStringList &columns, const QVariantList &values,
                   const QString &progressWord);
    qint64 expression(const QString &text);
    TReport *report() const;
    void status(const QString &status, const QString &detail, const QString &message);
    void writeHeader(TReport &report);
    void writeSQL(class TSQL &sql);
    void writeColumn(class TReportCol &column);
    void writeParameter(class TPrmField &parameter);
    void writeButton(TReportButton &button);
    void writeButtonRows(TReportButton &button);
    void writeBlock(class TReportBlock &block);
    // The fields appended to the row; a value still as the designer opened it is the one read.
    static void appendFields(const TReportComponent &component, const RowFields &fields, QStringList &columns,
                             QVariantList &values);
    void gatherTempTable(const QString &sqlText);

    TDesignRowSink m_sink;
    qint64 m_id = 0;
    QString m_folderTreeOrder;
    QString m_folder;
    bool m_newIView = false;
    bool m_restoring = false;
    QList<KeyedText> m_expressions;
    QStringList m_tempTables;
    QList<TReportButton *> m_pendingButtons;       // buttons met before the header, written right after it
    bool m_headerWritten = false;
    TStoreMenu *m_menu = nullptr;
};
