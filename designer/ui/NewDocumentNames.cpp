/*
 * Hands out the object lists of the attached design surface and finds free names for a new
 * document. For a name, one column of a table is read into a set and a counter runs from 1 until
 * word + n is not in it. The set is read afresh for each request and nothing is reserved, so a
 * name is free only as of that query.
 */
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
    return FreeTransId(m_databaseName, TermEDocName);
}

QString NewDocumentNames::NewTransDesc()
{
    return FirstFreeName(m_databaseName, TermEDocDesc, QStringLiteral("TransDesc"));
}

namespace {

// The upper-cased values of the column, with the names taken besides.
QSet<QString> TakenNames(const QString &databaseName, const QString &column, const QString &table,
                         const QStringList &alsoTaken)
{
    QSet<QString> taken;
    // Both sides are compared in capitals, so "Edoc1" in the table also blocks "EDOC1".
    for (const QString &name : alsoTaken)
        taken.insert(name.toUpper());
    TQuery q(nullptr, databaseName);
    q.SetSQL(QStringLiteral("select %1 from %2").arg(column, table));
    q.Open();
    for (; !q.Eof(); q.Next())
        taken.insert(q.Fields(0).AsString().toUpper());
    return taken;
}

} // namespace

QString NewDocumentNames::FirstFreeName(const QString &databaseName, const QString &word, const QString &column,
                                        const QString &table, const QStringList &alsoTaken)
{
    const QSet<QString> taken = TakenNames(databaseName, column, table, alsoTaken);
    // Counting goes on past 99: a taken name would be saved over the other document of that name.
    for (int n = 1;; ++n) {
        const QString candidate = word + QString::number(n);
        if (!taken.contains(candidate.toUpper()))
            return candidate;
    }
}

QString NewDocumentNames::FreeTransId(const QString &databaseName, const QString &word)
{
    const QSet<QString> taken = TakenNames(databaseName, QStringLiteral("Transid"), QStringLiteral("TRANSDEFMASTER"), {});
    for (int n = 1;; ++n) {
        const QString number = QString::number(n);
        // Only the word is cut, never the number: with a length of 5 the word ORDER gives ORDE1
        // for n = 1 and ORD10 for n = 10.
        const QString candidate = word.trimmed().left(qMax(0, TransIdLength - int(number.size()))) + number;
        if (!taken.contains(candidate.toUpper()))
            return candidate;
    }
}
