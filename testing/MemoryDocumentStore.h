/*
 * Implements the document store interface over plain lists and maps. A test sets up definitions,
 * records and identifiers through the non-virtual methods, and the code under test then reads and
 * writes them through the overrides. Both sides work on the same record list, so a change made
 * through either is seen at once by the other.
 */
#pragma once
// A document store held in memory for tests of the document evaluator: field records, a field definition per
// frame (for StoreFieldByName and AppendEmptyRow), row record identifiers and the group lists.
#include "expr/DocServices.h"

#include <QList>
#include <QMap>
#include <QPair>

class MemoryDocumentStore : public IDocumentStore
{
public:
    // The frame decides which fields AppendEmptyRow creates; name lookup takes the first
    // definition that matches.
    struct FieldDef
    {
        QString name;
        QChar type;
        int frame = 0;
        int column = 0;
    };

    explicit MemoryDocumentStore(const QString &databaseName = QString(), QObject *owner = nullptr)
        : m_databaseName(databaseName), m_owner(owner)
    {
    }

    void DefineField(const QString &name, QChar type, int frame, int column = 0);
    void SetRecordId(double id) { m_recordId = id; }
    void SetRowRecordId(int frame, int row, double id) { m_rowIds[{frame, row}] = id; }
    // A record as the store would load it: value, identifier and loaded marker as loaded.
    void Load(const QString &name, int row, const QString &value, double id = 0, double loadedId = 1);
    // This is the live list, not a copy: a test can inspect or alter records in place, including
    // the old values and deleted rows.
    QList<TFieldRec> &Records() { return m_records; }

    QString DatabaseName() const override { return m_databaseName; }
    QObject *OwnerComponent() const override { return m_owner; }
    double RecordId() const override { return m_recordId; }
    int FieldCount() const override { return int(m_records.size()); }
    // The index is to lie between 0 and FieldCount() - 1. The reference points into the list, so a
    // StoreField that appends a record can invalidate it.
    TFieldRec &FieldAt(int index) override { return m_records[index]; }
    int IndexOfField(const QString &name, int row) const override;
    QString GetFieldValue(const QString &name, int row) const override;
    QString GetOldFieldValue(const QString &name, int row) const override;
    // A row given no identifier answers 0.
    double GetRowRecordId(int frame, int row) const override { return m_rowIds.value({frame, row}, 0); }
    void StoreField(const QString &name, QChar type, int row, const QString &value, int frame, int column,
                    int parentRow) override;
    void StoreFieldByName(const QString &name, int row, const QString &value) override;
    void AppendEmptyRow(int frame) override;
    void DeleteRow(int frame, int row) override;
    // The three group lists are handed out by reference for the caller to fill; nothing in this
    // class writes to them.
    QStringList &GroupFields() override { return m_groupFields; }
    QStringList &Groups() override { return m_groups; }
    QStringList &GroupCounters() override { return m_groupCounters; }

private:
    const FieldDef *Definition(const QString &name) const;

    QString m_databaseName;
    // Held without ownership: the store does not delete it, so it has to outlive its use here.
    QObject *m_owner;
    double m_recordId = 0;
    QList<FieldDef> m_definition;
    QList<TFieldRec> m_records;
    QMap<QPair<int, int>, double> m_rowIds;
    QStringList m_groupFields, m_groups, m_groupCounters;
};
