#pragma once
// The auto-fill definitions of a document screen: one record per field that fills others from a source table,
// filled in by the screen builder from the field definitions.
#include <QChar>
#include <QList>
#include <QString>

// One auto-fill definition of a screen field.
struct TAutoFillList
{
    QString LinkField;
    QString Name;
    QChar Type;
    QString SourceField;
    QString SourceTable;
};

class TAutoFill
{
public:
    void Add(const QString &linkField, const QString &name, QChar type, const QString &sourceField,
             const QString &sourceTable);
    // An index at or beyond the count is ignored.
    void Delete(int index);
    void Clear();
    int Count() const { return int(m_items.size()); }
    const TAutoFillList &Item(int index) const { return m_items.at(index); }

private:
    QList<TAutoFillList> m_items;
};
