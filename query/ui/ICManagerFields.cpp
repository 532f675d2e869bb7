/*
 * Forwards the engine's field access to the screen manager, held by reference, which must outlive
 * this object.
 */
#include "query/ui/ICManagerFields.h"

#include "entry/uICManager.h"

TICManagerFields::TICManagerFields(TICManager &manager)
    : m_manager(manager)
{
}

TDocumentFieldValue TICManagerFields::GetFieldValue(const QString &name, int row)
{
    TDocumentFieldValue v;
    v.Text = m_manager.GetFieldValue(name, row);
    // Record id and type letter belong to the last lookup, so they are read after GetFieldValue.
    v.Number = m_manager.LastRecordId();
    const QChar type = m_manager.LastTypeLetter().toLower();
    v.Type = type.isNull() ? QChar(u'c') : type;
    return v;
}

void TICManagerFields::SetFieldValue(const QString &name, int row, const QString &value)
{
    m_manager.SetFieldValue(name, row, value);
}

void TICManagerFields::FireSql(const QString &name, const QString &sql)
{
    m_manager.EvalFireSql(name, sql);
}
