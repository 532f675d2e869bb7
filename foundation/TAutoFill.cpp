/*
 * Keeps the auto-fill definitions in the order added; Delete moves later entries down one, so an
 * index held from before it shifts.
 */
#include "foundation/TAutoFill.h"

void TAutoFill::Add(const QString &linkField, const QString &name, QChar type, const QString &sourceField,
                    const QString &sourceTable)
{
    m_items.append({linkField, name, type, sourceField, sourceTable});
}

void TAutoFill::Delete(int index)
{
    if (index >= 0 && index < m_items.size())
        m_items.removeAt(index);
}

void TAutoFill::Clear()
{
    while (!m_items.isEmpty())
        m_items.removeLast();
}
