#pragma once
// The designer's loader of document definitions: the stored rows of one document back into design objects. The
// loader makes no object itself: OnCreateObject gives it a new object for a kind word, and the loader fills it from
// its row. The layout is rebuilt on the document's screen-area layout (Splitter), so no widget is needed; the
// caller's drawing step turns the loaded numbers (container numbers, label numbers, percent positions) into
// parents and pixels afterwards.
//
// The loader only reads: every selection binds its values. Every number and code is checked against its domain
// before it is converted (DefinitionValues.h): a value outside it stops the load with a message naming the table,
// the row's key and the column, so that nothing outside its domain reaches a design object and is saved back.
// Failures travel as Exception with the system's message; objects made before a failure stay with the caller. TransIds compare trimmed and without regard to case.
#include "designer/DesignObjects.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class DefinitionRow;
class TQuery;

class TRetriveProperty
{
public:
    // A kind word in, a new design object of that kind out (none when it cannot make one).
    using CreateObjectCallback = std::function<DesignObject *(const QString &kindWord)>;
    // Appends to list every design object whose name is in names (without regard to case).
    using FindObjectsCallback = std::function<void(const QStringList &names, QList<DesignObject *> &list)>;

    // The document's own menu row, which the document object does not carry (its folder goes to FOLDER).
    struct MenuNode
    {
        QString OptionType;
        QString Hidden;
        QString LibraryParentId;
        QString TreeOrder;
        QString UserPermissions;
        QString DisableParent;
    };
    // What a button's menu row holds beyond the button object: its link, rights and width in percent of its bar.
    struct ButtonNode
    {
        QString LinkId;
        QString UserPermissions;
        QString DisableParent;
        double WidthPercent = 0;
    };

    TRetriveProperty();
    ~TRetriveProperty();
    TRetriveProperty(const TRetriveProperty &) = delete;
    TRetriveProperty &operator=(const TRetriveProperty &) = delete;

    AList *CurrentLevel = nullptr;
    qint32 SubButtonIndex = 0;
    qint32 TopLevelCount = 0;
    // The loaded maps, for the approval levels; the objects belong to the caller.
    QList<TDesignerMatchForm *> GroupMaps;
    QList<TDesignerUpdateDetails *> UpdateMaps;
    QList<TDesignerLED *> GeneratorMaps;

    QString TransId;
    QString DatabaseName;
    TDesignerEDoc *Document = nullptr;
    ScreenLayout *Splitter = nullptr;      // the document's layout when unset
    QObject *Owner = nullptr;              // owner of the named work queries
    CreateObjectCallback OnCreateObject;
    FindObjectsCallback OnFindObjects;

    // What the load found besides the objects.
    MenuNode DocumentNode;
    QHash<const TDesignerButton *, ButtonNode> ButtonNodes;
    QList<TDesignerFrame *> Frames;        // in frame-number order
    QList<DesignObject *> Objects;         // every other object made, in the order of loading

    // Loads the document; false when it has no TRANSDEFMASTER row (its values are then empty).
    bool LoadDocument();

    // The steps of LoadDocument, in order.
    void BindQueries();
    void PrefetchSideTables();
    bool LoadDocumentRow();
    void LoadLayout();
    void CreateControls();
    void LoadApprovals();
    void LoadFieldControl();

    // The text of a field's or fill grid's INPUTSQL row: its three flags ("-" for an empty one) and its SQL; empty
    // when there is no row.
    QString FieldSQLText(const QString &name) const;
    // The upper-cased value of "KEY:=value" in a picture's script; "100" when the key or its ":=" is missing.
    static QString PictureValue(const QString &script, const QString &key);
    // The loaded map of that operation type ("u", "m", "l") and id; none when not loaded.
    TDesignerMap *FindMapById(const QString &operationType, qint64 id) const;
    // Fills an object of that kind from the current row of query.
    void ApplyRow(DesignKind kind, DesignObject &object, TQuery &query);

private:
    struct SideRow
    {
        QString Key;      // the lower-cased name the row belongs to
        QStringList Values;
    };

    DesignObject *Create(DesignKind kind);
    void ReadDocument(TDesignerEDoc &doc, TQuery &q);
    void ReadFrame(TDesignerFrame &frame, TQuery &q);
    void ReadSubForm(TDesignerFrame &frame);
    void ReadField(TDesignerField &field, TQuery &q);
    void ReadFieldSideRows(TDesignerField &field);
    void ReadLabel(TDesignerLabel &label, TQuery &q);
    void ReadMap(TDesignerMap &map, const DefinitionRow &row, const QString &keyColumn, const QString &nameColumn);
    void ReadUpdateDetails(TDesignerUpdateDetails &map, TQuery &q);
    void ReadFillGrid(TDesignerFillGrid &map, TQuery &q);
    void ReadMatchForm(TDesignerMatchForm &map, TQuery &q);
    void ReadGeneratedQuery(TDesignerMatchForm &map, qint64 queryId);
    void ReadLED(TDesignerLED &map, TQuery &q);
    void ReadButton(TDesignerButton &button, TQuery &q);
    void ReadPicture(DesignerPicture &picture, TQuery &q);
    void LoadMenuRows();
    void LoadRows(DesignKind kind, const QString &sql);
    QString Expression(qint64 id) const;
    QString Purpose(qint64 id) const;
    TDesignerFrame *FrameOf(qint64 number) const;
    void Select(TQuery &query, const QString &sql, const QVariantList &values = {}) const;

    TQuery *m_genQuery = nullptr;
    TQuery *m_mapDetails = nullptr;
    TQuery *m_operations = nullptr;
    TQuery *m_expressions = nullptr;
    TQuery *m_purposes = nullptr;
    TQuery *m_users = nullptr;
    TQuery *m_inputSql = nullptr;
    TQuery *m_sequences = nullptr;
    TQuery *m_searchDetails = nullptr;
    TQuery *m_fromList = nullptr;
    std::unique_ptr<TQuery> m_dosMap;
    QString m_transId;                     // trimmed and lower-cased

    QHash<qint64, QString> m_expressionTexts;
    QHash<qint64, QString> m_purposeTexts;
    QHash<qint64, QString> m_userNames;
    QHash<QString, QString> m_sqlTexts;    // by lower-cased field name
    QList<SideRow> m_sequenceRows;         // Prefix, ActiveSequence, Description, LastNo
    QList<SideRow> m_fromListRows;         // FromListValue
    QList<SideRow> m_searchRows;           // by button name: FieldName, SearchQuery
    QList<SideRow> m_dosRows;              // by field name: DosFieldName, DosTableName, DosTransType,
                                           // DosPhyfieldName, SystemMap
};
