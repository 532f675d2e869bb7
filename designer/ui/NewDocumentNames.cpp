#include "designer/ui/NewDocumentNames.h"

#include "designer/Terminology.h"
#include "platform/TQuery.h"

#include <QSet>

QList<DesignObject *> NewDocumentNames::Objects() const
{
    return m_links.AllObjects ? *m_links.AllObjects : QList<DesignObject *>{};
}

QList<DesignObject *> NewDocumentNames::SelectedObjects() const
{
    return m_links.Selection ? *m_links.Selection : QList<DesignObject *>{};
}

QString NewDocumentNames::NewTransId()
{
    return FirstFreeName(m_databaseName, TermEDocName, QStringLiteral("Transid"));
}

QString NewDocumentNames::NewTransDesc()
{
    return FirstFreeName(m_databaseName, TermEDocDesc, QStringLiteral("TransDesc"));
}

QString NewDocumentNames::FirstFreeName(const QString &databaseName, const QString &word, const QString &column,
                                        const QString &table, const QStringList &alsoTaken)
{
    QSet<QString> taken;
    for (const QString &name : alsoTaken)
        taken.insert(name.toUpper());
    TQuery q(nullptr, databaseName);
    q.SetSQL(QStringLiteral("select %1 from %2").arg(column, table));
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
