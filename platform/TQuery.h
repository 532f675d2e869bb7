#pragma once
// A dataset over one statement of the Access dialect on a named TDatabase: named parameters (":name"),
// Open/ExecSQL, a cursor over the fetched rows (First/Next/Eof, Locate, Filter), fields by name, and live
// editing of single-table queries (Append/Edit/Post/Cancel/Delete) written as bound INSERT/UPDATE/DELETE keyed
// by the table's primary key, else a unique column. Values are bound, never pasted into the SQL text.
#include "platform/NoCaseKey.h"
#include "platform/SqlDialect.h"
#include "platform/TDatabase.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

class TDatabase;
struct sqlite3_stmt;
class TQuery;

// A named parameter. Binding a QDate or QDateTime writes ISO text.
class TParam
{
public:
    void SetValue(const QVariant &v) { m_value = v; }
    void SetAsString(const QString &s) { m_value = s; }
    void SetAsFloat(double d) { m_value = d; }
    void SetAsInteger(qint64 i) { m_value = i; }
    void SetAsDateTime(const QDateTime &dt) { m_value = dt; }
    void SetAsDate(const QDate &d) { m_value = d; }
    void Clear() { m_value = QVariant(); }
    TParam &operator=(const QVariant &v) { m_value = v; return *this; }
    const QVariant &Value() const { return m_value; }

private:
    QVariant m_value;
};

// A column of the current row (or of the edit buffer while editing).
class TField
{
public:
    const QString &FieldName() const;
    QVariant Value() const;
    bool IsNull() const;
    QString AsString() const;    // NULL reads as ""; whole numbers without a decimal part
    double AsFloat() const;      // NULL and "" read as 0
    qint64 AsInteger() const;
    QDateTime AsDateTime() const; // ISO text, "dd/MM/yyyy" text of older rows; NULL gives a null QDateTime
    QDate AsDate() const { return AsDateTime().date(); }

    // Only in Edit or Insert state.
    void SetValue(const QVariant &v);
    void SetAsString(const QString &s) { SetValue(s); }
    void SetAsFloat(double d) { SetValue(d); }
    void SetAsInteger(qint64 i) { SetValue(i); }
    void SetAsDateTime(const QDateTime &dt) { SetValue(dt); }
    void SetAsDate(const QDate &d) { SetValue(d); }
    void Clear() { SetValue(QVariant()); }

private:
    friend class TQuery;
    TField(TQuery *q, int column) : m_query(q), m_column(column) {}
    TQuery *m_query;
    int m_column;
};

class TQuery : public QObject
{
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };
    enum LocateOption { NoOptions = 0, CaseInsensitive = 1, PartialKey = 2 };

    explicit TQuery(QObject *owner = nullptr, const QString &databaseName = {});
    ~TQuery() override;

    // Statements prepared by all queries so far; a statement run again with the same text on the same connection
    // is not prepared again.
    static qint64 PrepareCount();

    // The query of that name owned by owner; a new one (that name, that database) when there is none.
    static TQuery *GetQuery(const QString &name, const QString &databaseName, QObject *owner);

    void SetDatabaseName(const QString &name);
    const QString &DatabaseName() const { return m_databaseName; }
    // Closes the query and takes the parameters of the new text (their values start empty).
    void SetSQL(const QString &sql);
    const QString &SQL() const { return m_sql; }

    TParam &ParamByName(const QString &name);
    QStringList ParamNames() const;

    void Open();
    // Opens the query on rows held in memory: no statement runs and no database is needed. The rows are browsed,
    // located and filtered as fetched ones; Close drops them.
    void OpenRows(const QStringList &fieldNames, const QVector<QVector<QVariant>> &rows);
    void Close();
    bool Active() const { return m_state != State::Inactive; }
    void ExecSQL();
    int RowsAffected() const { return m_rowsAffected; }

    void First();
    void Next();
    void Prior();
    void Last();
    bool Eof() const;
    bool Bof() const { return m_bof; }
    int RecordCount() const;
    bool IsEmpty() const { return RecordCount() == 0; }
    int RecNo() const; // 1-based position among the visible rows, 0 when there is none

    int FieldCount() const { return int(m_fieldNames.size()); }
    const QStringList &FieldNames() const { return m_fieldNames; }
    // The declared type of each result column as the table declares it ("INTEGER", "REAL", "DATE TEXT", ...); empty
    // for a column that is no plain table column (an expression).
    const QStringList &FieldDeclTypes() const { return m_fieldDeclTypes; }
    bool HasField(const QString &name) const { return fieldIndex(name) >= 0; }
    TField FieldByName(const QString &name);
    TField Fields(int index);

    // A field of the current row as the query keeps it, for readers of many rows that want no QVariant: NULL, a
    // whole number, a real or a text as its UTF-8 bytes (valid while the rows stay as they are). Other for anything
    // else (a blob, another type, an edit buffer, no current row, an index out of range): Fields(index) reads it.
    struct StoredValue
    {
        enum Kind { Null, Integer, Real, Text, Other };
        Kind kind = Other;
        qint64 integer = 0;
        double real = 0;
        QByteArrayView text;
    };
    StoredValue ValueAt(int index) const
    {
        if (m_state != State::Browse || m_visible.isEmpty() || index < 0 || index >= m_rowWidth)
            return {};
        const StoredCell &c = m_cells[size_t(m_visible[m_pos]) * size_t(m_rowWidth) + size_t(index)];
        switch (c.kind) {
        case StoredCell::NullText:
            return {StoredValue::Null, 0, 0, {}};
        case StoredCell::Integer:
            return {StoredValue::Integer, c.integer, 0, {}};
        case StoredCell::Real:
            return {StoredValue::Real, 0, c.real, {}};
        case StoredCell::Text:
            return {StoredValue::Text, 0, 0, QByteArrayView(textOf(c), c.size)};
        default:
            return {};
        }
    }

    // Moves to the first visible row whose fields (names separated by ";") hold the values.
    bool Locate(const QString &fieldNames, const QVariantList &values, int options = NoOptions);
    bool Locate(const QString &fieldName, const QVariant &value, int options = NoOptions)
    {
        return Locate(fieldName, QVariantList{value}, options);
    }
    // Locate on a field whose values are unique (a key): the one row that holds the value is found, searched for
    // from the current row on (then from the first), so rows visited in their order are found at once.
    bool LocateKey(const QString &fieldName, const QVariant &value);

    // Only rows whose field equals the value stay visible (numbers compare as numbers, texts as texts).
    void SetFilter(const QString &fieldName, const QVariant &value, bool caseInsensitive = false);
    // Only rows whose field equals one of the values stay visible.
    void SetFilter(const QString &fieldName, const QVariantList &values, bool caseInsensitive = false);
    void ClearFilter();
    bool Filtered() const { return m_filterColumn >= 0; }

    State DatasetState() const { return m_state; }
    void Append();
    void Insert() { Append(); }
    void Edit();
    void Post();
    // Post of a dataset whose columns are its table's own (a select of the table, no expressions): an UPDATE
    // leaves out each column assigned exactly the value the row holds (of the same type), which stores the same.
    void PostChanged();
    void Cancel();
    void Delete();

private:
    friend class TField;

    TDatabase *database() const;
    int fieldIndex(const QString &name) const;
    int paramIndex(const QString &name) const;
    int requireField(const QString &name) const;
    // The kept rows: each value typed in one block of cells, row after row, texts and blobs as bytes in one
    // block of their own; any other value (as OpenRows or an edit may give) as itself beside them.
    // Packed to 12 bytes (4-byte aligned): a million rows of eight columns keep 32 MB less than at 16.
#pragma pack(push, 4)
    struct StoredCell
    {
        enum Kind : quint8 { NullText, Integer, Real, Text, Blob, Other };
        union {
            qint64 integer;
            double real;
            qsizetype at; // into m_bytes (Text, Blob) or m_others (Other)
        };
        quint32 size : 24; // of a text or blob, in bytes; a longer one is kept as Other
        Kind kind : 8;
    };
#pragma pack(pop)
    static_assert(sizeof(StoredCell) == 12);
    static constexpr size_t MaxStoredBytes = (size_t(1) << 24) - 1;
    // A text or blob's bytes kept in the blocks, or as a value of its own beside them when too long for a cell.
    StoredCell storeBytes(StoredCell::Kind kind, const char *bytes, size_t size);
    // Cells in blocks that never move, so that fetching many rows copies no cell a second time.
    class CellBlocks
    {
    public:
        StoredCell &operator[](size_t i) { return m_blocks[i >> Shift][i & Mask]; }
        const StoredCell &operator[](size_t i) const { return m_blocks[i >> Shift][i & Mask]; }
        size_t size() const { return m_size; }
        void push_back(const StoredCell &c)
        {
            if ((m_size & Mask) == 0 && (m_size >> Shift) == m_blocks.size())
                m_blocks.push_back(std::make_unique_for_overwrite<StoredCell[]>(size_t(1) << Shift));
            (*this)[m_size++] = c;
        }
        // Removes count cells from first on, moving the cells after them forward.
        void erase(size_t first, size_t count)
        {
            for (size_t i = first; i + count < m_size; ++i)
                (*this)[i] = (*this)[i + count];
            m_size -= count;
        }
        void clear()
        {
            m_blocks.clear();
            m_size = 0;
        }

    private:
        static constexpr size_t Shift = 12;
        static constexpr size_t Mask = (size_t(1) << Shift) - 1;
        std::vector<std::unique_ptr<StoredCell[]>> m_blocks;
        size_t m_size = 0;
    };
    // Text and blob bytes in blocks that never move; a value's bytes lie in one block, at block << 32 | offset.
    class ByteBlocks
    {
    public:
        const char *at(qsizetype at) const { return m_blocks[size_t(at >> 32)].get() + (at & 0xFFFFFFFF); }
        qsizetype append(const char *bytes, size_t size)
        {
            if (m_blocks.empty() || m_used + size > m_room) {
                m_room = std::max(size, BlockBytes);
                m_blocks.push_back(std::make_unique_for_overwrite<char[]>(m_room));
                m_used = 0;
            }
            const qsizetype where = qsizetype(m_blocks.size() - 1) << 32 | qsizetype(m_used);
            std::memcpy(m_blocks.back().get() + m_used, bytes, size);
            m_used += size;
            return where;
        }
        // Gives back the bytes last appended from where on.
        void takeBack(qsizetype where) { m_used = size_t(where & 0xFFFFFFFF); }
        void clear()
        {
            m_blocks.clear();
            m_used = m_room = 0;
        }

    private:
        static constexpr size_t BlockBytes = size_t(1) << 16;
        std::vector<std::unique_ptr<char[]>> m_blocks;
        size_t m_used = 0, m_room = 0;
    };
    const char *textOf(const StoredCell &c) const { return c.size ? m_bytes.at(c.at) : ""; }
    StoredCell store(const QVariant &v);
    QVariant valueOf(const StoredCell &c) const;
    QVariant value(int row, int column) const
    {
        return valueOf(m_cells[size_t(row) * size_t(m_rowWidth) + size_t(column)]);
    }
    void appendRow(const QVector<QVariant> &values);
    // Keeps the assigned columns of an updated row.
    void setRow(int row, const QVector<QVariant> &values, const QList<bool> &assigned);
    void clearRows();
    // Whether the value at that row and column equals the wanted one as sameValue compares them; numbers without
    // a QVariant.
    bool matches(int row, int column, const QVariant &want, bool caseInsensitive, bool partial) const;
    // Whether binding v to the column would store what the kept cell holds: the same type and the same value.
    bool holds(int row, int column, const QVariant &v) const;
    void post(bool changedOnly);

    QVariant cell(int column) const;
    void setCell(int column, const QVariant &v);
    void rebuildVisible();
    void requireActive() const;
    void requireBrowse(const char *op) const;
    void prepareLive(bool needKey);
    // The text translated for the database, kept while the text and the database's dialect stay the same.
    const SqlDialect::Translation &translation(const TDatabase *db);
    // templateAccess: the statement names the attached template, which it may then read and write.
    void run(const QString &sql, const QVariantList &values, bool fetch, bool templateAccess);
    void runOnServer(TDatabase *db, const QString &sql, const QVariantList &values, bool fetch);
    bool liveOnTemplate() const; // the live table is the attached template's
    QString keyMatch() const;     // how a key column is compared with its bound value
    void fieldsChanged();        // the fields or the live table changed: the look-ups below are built again
    void clearFieldLookups();    // the look-ups of the fields and the post statement, not what a Close keeps
    bool takeKeptFields(sqlite3_stmt *st, int columns); // the fields kept over a Close, when st has the same
    [[noreturn]] void raise(const QString &message) const;

    QString m_databaseName;
    // The database of that name as last found, with the registry's generation then.
    mutable TDatabase *m_database = nullptr;
    mutable quint64 m_databaseGeneration = 0;
    // Whether the text names the template's tables, read once per text (a server company runs those on the
    // template's own connection).
    mutable bool m_namesTemplate = false;
    mutable QString m_namesTemplateSql;
    mutable bool m_namesTemplateKnown = false;
    // Whether the text gives rows (Open runs only those), known for the text it was worked out for.
    QString m_givesRowsSql;
    bool m_givesRows = false, m_givesRowsKnown = false;
    QString m_sql;
    QStringList m_paramNames;
    QVector<TParam> m_params;
    State m_state = State::Inactive;
    int m_rowsAffected = 0;
    QVariant m_lastInsertId;

    QStringList m_fieldNames;
    QStringList m_fieldDeclTypes;
    CellBlocks m_cells; // m_rowCount rows of m_rowWidth cells
    ByteBlocks m_bytes;
    QVector<QVariant> m_others;
    int m_rowCount = 0;
    int m_rowWidth = 0;
    QVector<int> m_visible; // indexes into m_rows
    int m_pos = 0;          // index into m_visible
    bool m_bof = true;
    bool m_eof = true;

    int m_filterColumn = -1;
    QVariantList m_filterValues;
    bool m_filterCaseInsensitive = false;

    // Live editing
    QString m_liveSchema, m_liveTable;
    QStringList m_tableColumns;
    QStringList m_keyColumns;
    bool m_rowidKey = false; // the key is the table's INTEGER PRIMARY KEY (SQLite's row number)
    QVector<QVariant> m_buffer;
    QVector<bool> m_assigned;
    // The fields by name, built at the first look-up after the fields changed.
    mutable QHash<NoCaseKey, int> m_fieldIndex;
    mutable bool m_fieldIndexBuilt = false;
    mutable QVector<bool> m_fieldFirst; // no field before it has its name
    mutable int m_lastField = -1;       // the field last found
    // The table a live query edits, as found in its text.
    QString m_singleTableSql, m_singleSchema, m_singleTable;
    bool m_singleTableKnown = false, m_singleTableOk = false;
    // The statement of the last post, kept while the same fields are assigned in the same state.
    State m_postState = State::Inactive;
    QVector<bool> m_postAssigned;
    QString m_postSql;
    // What a Close keeps of the fields: an Open whose statement gives the same columns takes back the names,
    // their look-ups and the post statement instead of building them again. The live table's columns stay
    // too; the first edit after an Open checks them against the catalogue (liveChecked).
    struct KeptFields
    {
        QStringList names, declTypes;
        QHash<NoCaseKey, int> index;
        bool indexBuilt = false;
        QVector<bool> first;
        State postState = State::Inactive;
        QVector<bool> postAssigned;
        QString postSql;
    };
    KeptFields m_kept;
    QList<TDatabase::TableColumn> m_liveCatalogue; // the catalogue's columns the live table's were read from
    bool m_liveChecked = false;
    TDatabase *m_attachedTo = nullptr;
    QString m_attachedToName;

    SqlDialect::Translation m_translation;
    QVector<int> m_translationSlots; // the parameter of each name of the translation
    QString m_translatedSql;
    bool m_translated = false;
    bool m_translatedTemplateIsMain = false;
    bool m_translatedPostgres = false;
    TDatabase::StatementKey m_statementKey; // of the text run last
};
