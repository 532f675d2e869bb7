#pragma once
// The fields of an open document as the query engine and its parameter form reach them: a field's value for a
// row (its text, its numeric value and its type letter), a value written back, and the document's firesql. The
// entry window's screen manager stands behind it (an adapter in query/ui), so entry/ never includes query/.
#include <QChar>
#include <QString>

struct TDocumentFieldValue
{
    QString Text;
    double Number = 0;     // the chosen key of a pick-from-list field, the number of a grid cell, else 0
    QChar Type = u'c';     // "c", "n" or "d"
};

class IDocumentFields
{
public:
    virtual ~IDocumentFields() = default;
    // Row 0 the grid's current row, -1 every filled row joined with ",", n row n.
    virtual TDocumentFieldValue GetFieldValue(const QString &name, int row) = 0;
    virtual void SetFieldValue(const QString &name, int row, const QString &value) = 0;
    virtual void FireSql(const QString &name, const QString &sql) = 0;
};
