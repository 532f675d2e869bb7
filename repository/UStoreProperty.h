#pragma once
// The designer's writer of document definitions. One object serves one save or one removal: SaveDocument replaces
// the stored definition of a document (every design row of its saved TransId deleted, the rows of its design objects
// inserted) in one transaction, reporting progress through ISaveProgress; DeleteDocument alone removes a definition,
// also in one transaction. Before a save the schema-change list says which field changes will alter the document's
// tables; after a successful save MarkSaved makes the current values the saved ones.
//
// Every statement runs through RunSQL with its values bound; names from design data never reach the SQL text (the
// TransId and the table names, which become table names, are checked before anything is written). New keys come
// from GenerateTimeKey and are checked against their key column and against this save's keys, stepping by 3 on a
// clash. TransIds are stored trimmed. The journal of a failed save is "errfile.txt" in the working folder.
//
// Rows written by other units plug in through the virtual members below (menu rows, field side rows, map rows,
// generated IViews); the physical tables are brought in line inside the save's transaction through
// CreatePhysicalTables, so a definition and its tables are saved together or not at all.
#include "designer/DesignObjects.h"
#include "repository/UStoreMenu.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

class ISaveProgress;
class TDatabase;
class TQuery;
class TReportComponent;
struct TDesignRowSink;

class TStoreProperty
{
public:
    // An entry of the schema-change list as the confirmation dialog shows it: the field's name in the first
    // 50 characters, the kind word from character 176 on; entries start ticked.
    struct ChangeEntry
    {
        QString Text;
        bool Checked = true;
    };

    TStoreProperty();
    virtual ~TStoreProperty();
    TStoreProperty(const TStoreProperty &) = delete;
    TStoreProperty &operator=(const TStoreProperty &) = delete;

    // What the caller sets. The lists are not owned.
    QList<DesignObject *> Objects;                 // every design object of the document, in the surface's order
    QList<TDesignerFrame *> Frames;                // the data containers in container order
    QList<SplitPanelInfo *> SplitPanels;           // the panels of the screen layout, in order
    QList<TDesignerMatchForm *> RemovedGroupMaps;  // group maps removed since the last save
    QList<TDesignerField *> RemovedFields;         // saved fields removed, or moved to another container, since the last save
    TDesignerEDoc *Document = nullptr;
    QString DatabaseName;                          // the connection every statement runs on
    QObject *Owner = nullptr;                      // owner of the named work queries
    TDatabase *Database = nullptr;                 // the connection carrying the transaction; found by name when unset
    bool CopyToMode = false;
    bool GroupStructure = false;
    bool SnapshotWanted = false;
    bool RealSave = false;
    ISaveProgress *Progress = nullptr;             // not owned; nothing is reported without one

    // The components of the IView that SaveQuery writes, in the designer's order (not owned).
    QList<TReportComponent *> IViewObjects;

    // Called inside the save's transaction, after the rows (not in Copy To mode), to bring the document's tables in
    // line with the definition: the change lists, TransId(), TrackChanges() and GroupStructure say what to do. An
    // exception fails the save and undoes the rows with the tables. By default the physical-table creator runs on
    // the save's connection and change lists, and a change the tables could not follow raises its message.
    std::function<void(const TStoreProperty &store)> CreatePhysicalTables;
    // Called inside the save's transaction, after the rows and before the tables (not in Copy To mode), with the
    // connection's name: changes of other rows that must be committed or undone with the definition.
    std::function<void(const QString &connectionName)> WithinSave;

    // Finds the work query "GenQuery" on Owner (made when missing) and the connection; closes the query.
    void BindConnection();
    // Runs one statement, its ":v0", ":v1", ... parameters bound to values in order. A failure is reported to the
    // progress sink and raised again.
    void RunSQL(const QString &statement, const QString &progressWord, const QVariantList &values = {});
    // True when saved; false after a failure reported through the progress sink. A missing parent folder or a
    // refused name raises Exception before anything is written.
    bool SaveDocument();
    // The IView save (true when saved; a failure is reported and rolled back), the main window's removal of an
    // IView (one transaction; answers whether one was stored) and the end of an IView edit (see TStoreQuery).
    bool SaveQuery(const QString &storedName, const QString &folderId);
    bool RemoveQuery(const QString &name, bool dropSnapshot);
    void EndQueryEdit(bool accepted, qint64 queryMasterId);
    // Deletes every design row of the TransId (nothing for an empty one), within the open transaction or in one
    // of its own.
    void DeleteDocument(const QString &transId);
    void InsertDocument();
    // Step 1 of the delete: the approval conditions, levels and operations of the TransId; errors ignored.
    void DeleteApprovals(const QString &transId);

    // Position + 1 of a container in Frames; 0 for any other object.
    qint32 FrameNumber(const DesignObject *object) const;
    // "ptop", "pleft", "pheight" or "pwidth" (any case) of an object as a percentage of its parent, rounded to
    // 4 decimals; a field is measured at its unscrolled place. Any other word gives 0.
    double PositionPercent(const DesignObject *object, const QString &which) const;
    // Numbers the containers, zeroes their field counters and joins their captions, tables and grid flags.
    void PrepareFrameLists();

    // The schema changes of the fields (does nothing in Copy To mode).
    void ListSchemaChanges();
    // Gives the field of that entry of the change list its saved values back.
    void RevertChange(int position);
    // After a successful save the current values become the saved ones (does nothing in Copy To mode).
    void MarkSaved();

    QList<ChangeEntry> ChangeList;
    QStringList DroppedColumns;                    // «name,table», lower case
    QStringList ChangedNames;                      // «name,table» under the new name
    QStringList FormerNames;                       // the saved name of each changed name, lower case
    QStringList ResizedColumns;                    // «name,table»
    QList<TDesignerField *> RevertList;            // the field of each change-list entry

    // The trimmed TransId being written, and the document's track-changes setting.
    const QString &TransId() const { return m_transId; }
    bool TrackChanges() const;
    // The parent folder's menu id and tree order, read at the start of a save.
    const QString &ParentFolderId() const { return m_parentFolderId; }
    const QString &ParentTreeOrder() const { return m_parentTreeOrder; }
    // The statements run in this save, in order, as the journal shows them.
    const QStringList &Journal() const { return m_journal; }

    // For the row writers of this save: a new checked key of that key column; an expression's key (0 when the
    // text is empty) with the text kept for REPEXPR; a purpose kept for PURPOSE.
    qint64 NewKey(const QString &table, const QString &keyColumn);
    // The key itself when neither this save nor a stored row of that key column has it, else the next free one in
    // steps of 3.
    qint64 CheckedKey(qint64 key, const QString &table, const QString &keyColumn);
    qint64 RegisterExpression(const QString &text);
    void RegisterPurpose(qint64 key, const QString &text);
    // An insert of one row: lead + table + "( " columns " )  Values ( " bound values " ) ".
    void InsertRow(const QString &table, const QStringList &columns, const QVariantList &values,
                   const QString &progressWord, const QString &lead = QStringLiteral(" insert into "));

    // Gives every field whose SourceKey and BUILDSQL are "true" its generated look-up SQL (before the transaction).
    void BuildLookupSQL();
    // The generated IView of a group map: the old one deleted by its query id, or a new query id kept on the map.
    void WriteGroupMapQuery(TDesignerMatchForm &map);

protected:
    // Plug points for the rows of other units.
    // Before the rows: refuses maps that cannot be stored, then the look-up SQL texts of the fields.
    virtual void GenerateLookupSQL();
    // Opens the menu and user queries, before the first row.
    virtual void OpenMenuQueries();
    // The document's menu row, right after TRANSDEFMASTER.
    virtual void InsertMenuRow();
    // A field's side rows, right after its [PARAMETERS] row.
    virtual void InsertFieldSideRows(TDesignerField &field);
    // The rows of a master-detail map, fill grid, group map or generator map.
    virtual void InsertMapRows(TDesignerMap &map);
    // A button's menu row and its search rows.
    virtual void InsertButtonRows(TDesignerButton &button);
    // The SEARCHDETAILS row of a search or copy-from button, after its menu row.
    void InsertSearchRows(TDesignerButton &button);
    // Removes the generated IView of a removed group map; an exception ends that step of the delete.
    virtual void DeleteQuery(const QString &queryMasterId);

private:
    struct KeyedText
    {
        qint64 Key;
        QString Text;
    };

    void CheckNames() const;
    void ReadKeptValues();
    void CheckMaps() const;
    void ReadStoredSequences();
    void InsertSequences(TDesignerField &field);
    void DeleteRows(const QString &upperTransId);
    void RunIgnoringErrors(const QString &statement, const QVariantList &values);
    void AssignMapKeys();
    void InsertTransDefMaster();
    void InsertApprovals();
    void InsertFieldControl();
    void InsertScript();
    void InsertSplits();
    void InsertBar(TDesignerLabel *bar, bool horizontal);
    void InsertFrame(TDesignerFrame &frame);
    void InsertField(TDesignerField &field);
    void InsertLabel(TDesignerLabel &label);
    void InsertPicture(DesignerPicture &picture);
    void InsertExpressions();
    void InsertPurposes();
    qint32 IdentityOf(const void *object);
    bool InDocument(const DesignObject *object) const;
    void WriteJournal() const;
    void Status(const QString &status, const QString &detail, const QString &message);
    // This writer's statement runner and key source, for the menu and IView writers.
    TDesignRowSink RowSink();

    QString m_transId;
    QString m_parentFolderId;
    QString m_parentTreeOrder;
    QString m_frameNames, m_tableNames, m_asGrids;
    QString m_keptDocDateField;
    bool m_hasKeptRow = false;
    QString m_keptNoChange;
    QList<KeyedText> m_expressions;
    QList<KeyedText> m_purposes;
    QStringList m_journal;
    int m_counter = 0;
    QSet<qint64> m_usedKeys;
    QHash<const void *, qint32> m_identity;
    QSet<const TDesignerLabel *> m_barsWritten;
    TQuery *m_genQuery = nullptr;
    std::unique_ptr<TStoreMenu> m_menu;
    std::optional<TStoredPermissions> m_storedNode;   // the document's menu row as stored, read before the delete
    QHash<QString, TStoredButton> m_storedButtons;    // its button rows as stored, by name
    QHash<QString, double> m_storedLastNumbers;   // SEQUENCE.LastNo by field and prefix, read inside the save
};
