#pragma once
// The renumbering link definitions (RENUMDEF): for one document type and numbered field, the tables whose
// columns carry the number, read in "orders" order by the renumbering run. Without stored rows they are
// generated from the design tables: the field's save table, the documents that generator maps make from this one
// (which copy the number into T1SOURCEID-linked rows), and for types with group maps the voucher tables and the
// adjustments table. Generated rows are marked and stay read-only except for their order.
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

struct TRenumLink
{
    QString TransId, FieldName, TableName, TableField, Orders, SearchField, SearchValue;
    bool ReadOnly = false; // generated
    bool Empty() const { return TableName.trimmed().isEmpty() && TableField.trimmed().isEmpty() && Orders.trimmed().isEmpty(); }
};

class TRenumberLinkDef
{
public:
    explicit TRenumberLinkDef(const QString &databaseName = QStringLiteral("KorvexPDM"));

    QString TransId, FieldName;
    QList<TRenumLink> Rows;
    bool Saved = false;
    QStringList Messages; // shown by the window ("Invalid sql: ...")

    // The stored rows; without any, the generated ones.
    void Load();
    // Replaces the pair's rows with the non-empty rows, in one transaction; Saved tells whether it succeeded.
    // An error rolls back and is raised.
    void Save();

    // The time-of-day key: milliseconds of the day + 1000 * 693594, never the key answered last.
    static qint64 GenerateKey();
    // The clock of the keys (milliseconds since midnight); tests replace it.
    static std::function<qint64()> &KeyClock();

private:
    void Generate();
    void AddRow(TRenumLink row);
    void AddLinkedDocuments(const QString &transId, const QString &fieldName, QStringList &pending);
    void AddGroupMaps();
    QStringList TablesOf(const QString &transId);
    QString SaveTableOf(const QString &transId, const QString &fieldName);

    QString m_databaseName;
};
