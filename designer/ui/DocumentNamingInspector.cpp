/*
 * Finds unused names for new documents and hands out copies of the designer's object lists. A name
 * is checked against what TRANSDEFMASTER holds at that moment and is not reserved, so two calls
 * with no save between them give the same name.
 */
#include "designer/ui/DocumentNamingInspector.h"

#include "designer/Terminology.h"
#include "platform/TQuery.h"

#include <QSet>

QList<DesignObject *> DocumentNamingInspector::Objects() const
{
    return m_links.AllObjects ? *m_links.AllObjects : QList<DesignObject *>{};
}

QList<DesignObject *> DocumentNamingInspector::SelectedObjects() const
{
    return m_links.Selection ? *m_links.Selection : QList<DesignObject *>{};
}

QString DocumentNamingInspector::NewTransId()
{
    return FirstFreeName(m_databaseName, TermEDocName, QStringLiteral("Transid"));
}

QString DocumentNamingInspector::NewTransDesc()
{
    return FirstFreeName(m_databaseName, TermEDocDesc, QStringLiteral("TransDesc"));
}

QString DocumentNamingInspector::FirstFreeName(const QString &databaseName, const QString &word, const QString &column)
{
    // Both sides are compared in capitals, and the lowest free number wins: with doc1 and DOC3
    // stored, the word Doc gives Doc2.
    QSet<QString> taken;
    TQuery q(nullptr, databaseName);
    q.SetSQL(QStringLiteral("select %1 from TRANSDEFMASTER").arg(column));
    q.Open();
    for (; !q.Eof(); q.Next())
        taken.insert(q.Fields(0).AsString().toUpper());
    // Counting goes on past 99: a taken name would be saved over the other document of that name.
    for (int n = 1;; ++n) {
        const QString candidate = word + QString::number(n);
        if (!taken.contains(candidate.toUpper()))
            return candidate;
    }
}
