/*
 * Gives the stored numbers of one field new consecutive numbers and carries each change into the
 * linked tables. The definition rows form a chain: the first selects the documents by prefix and
 * date, and each later one finds its rows through a value read from a table named in the same
 * definitions. Names and existing data are checked before anything is written. Inside one
 * transaction, a first pass then replaces the old numbers with marked temporary ones, and a second
 * turns these into the final numbers.
 */
#include "accounting/uRenumbering.h"

#include "platform/Exception.h"
#include "platform/SchemaCatalogue.h"
#include "platform/SqlDialect.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"
#include "platform/TransactionGuard.h"

#include <QHash>
#include <QVariant>

#include <memory>

namespace {

// Marks a number as belonging to the running change. The second pass finds its rows by this mark
// alone and cuts it off by its length, so no ordinary number may begin with it.
const QString Temporary = QStringLiteral("**@@");

// One definition row: rows of table whose searchField equals valueTable.valueField receive the new
// number in field. An empty field means the table is only read, as a step towards further tables.
struct Link
{
    QString table, field, searchField, valueTable, valueField;
    std::unique_ptr<TQuery> reading; // the rows of the table selected so far in this document
};

} // namespace

TRenumberRun::TRenumberRun(const QString &databaseName) : m_databaseName(databaseName)
{
}

// Spaces around the number are ignored, so " 12 " gives 12; empty text, or text that is no whole
// number, gives 1.
int TRenumberRun::StartNumber(const QString &text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? n : 1;
}

QString TRenumberRun::Run()
{
    // An empty prefix would no longer restrict the selection below, which would then take in every
    // number from the date on.
    if (Prefix.isEmpty())
        throw Exception(QStringLiteral("Prefix can not be left empty"));
    TDatabase *db = TDatabase::Find(m_databaseName);
    if (!db)
        throw EDatabaseError(QStringLiteral("Database not found: ") + m_databaseName);

    // The definitions, every name checked against the database before it goes into SQL.
    auto column = [&](const QString &table, const QString &name) {
        // Identifiers can't be bound as parameters, so they are checked here and returned quoted.
        // Calls that drop the result are made for the check alone.
        if (!SqlDialect::IsValidIdent(table) || !SqlDialect::IsValidIdent(name)
            || !SchemaCatalogue::ColumnExists(m_databaseName, table, name))
            throw Exception(QStringLiteral("Unknown column ") + table + u'.' + name);
        return SqlDialect::quoteIdent(name);
    };
    std::vector<Link> links;
    {
        TQuery q(nullptr, m_databaseName);
        // The cast puts order 2 before 10, which a text comparison would not. The order matters
        // because the first row becomes the table that drives the run.
        q.SetSQL(QStringLiteral("select * from renumdef where lcase(transid)=:transid and lcase(fieldname)=:fldname "
                                "order by CAST(orders AS INTEGER), orders"));
        q.ParamByName(QStringLiteral("transid")).SetValue(TransId.toLower());
        q.ParamByName(QStringLiteral("fldname")).SetValue(FieldName.toLower());
        q.Open();
        for (; !q.Eof(); q.Next()) {
            Link l;
            l.table = q.FieldByName(QStringLiteral("tablename")).AsString().trimmed();
            l.field = q.FieldByName(QStringLiteral("tablefield")).AsString().trimmed();
            l.searchField = q.FieldByName(QStringLiteral("searchfield")).AsString().trimmed();
            const QString value = q.FieldByName(QStringLiteral("searchvalue")).AsString().trimmed();
            // Splits at the first period: "head.headid" gives table "head" and field "headid".
            l.valueTable = value.section(u'.', 0, 0);
            l.valueField = value.section(u'.', 1);
            links.push_back(std::move(l));
        }
    }
    if (links.empty())
        throw Exception(QStringLiteral("No renumbering definition for ") + TransId + u'.' + FieldName);
    Link &first = links.front();
    const QString idColumn = first.table + QStringLiteral("id");
    column(first.table, idColumn);
    column(first.table, first.field);
    column(first.table, first.searchField);
    column(first.table, DateField);
    for (size_t i = 1; i < links.size(); ++i) {
        const Link &l = links[i];
        column(l.table, l.searchField);
        if (!l.field.isEmpty())
            column(l.table, l.field);
        // The value can only be taken from a table that the run itself reads, so the table must
        // occur among the definitions, in any case.
        bool named = false;
        for (const Link &other : links)
            named = named || other.table.compare(l.valueTable, Qt::CaseInsensitive) == 0;
        if (!named)
            throw Exception(QStringLiteral("Unknown column ") + l.valueTable + u'.' + l.valueField);
        column(l.valueTable, l.valueField);
    }
    // No stored number may look like a temporary one.
    for (const Link &l : links) {
        if (l.field.isEmpty())
            continue;
        // A stored value with the mark would be picked up by the second pass and rewritten as if
        // this run had made it.
        TQuery q(nullptr, m_databaseName);
        q.SetSQL(QStringLiteral("select ") + column(l.table, l.field) + QStringLiteral(" from ")
                 + SqlDialect::quoteIdent(l.table) + QStringLiteral(" where ") + column(l.table, l.field)
                 + QStringLiteral(" like :t ESCAPE '\\'"));
        q.ParamByName(QStringLiteral("t")).SetValue(SqlDialect::StartsWithPattern(Temporary));
        q.Open();
        if (!q.Eof())
            throw Exception(QStringLiteral("Stored number ") + q.Fields(0).AsString() + QStringLiteral(" in ") + l.table
                            + u'.' + l.field + QStringLiteral(" begins with ") + Temporary);
    }

    const QString t = SqlDialect::quoteIdent(first.table), f = column(first.table, first.field);
    const QString date = column(first.table, DateField);
    first.reading = std::make_unique<TQuery>(nullptr, m_databaseName);
    // The sort decides who gets which number: the earliest date comes first, and within a date the
    // old number decides.
    first.reading->SetSQL(QStringLiteral("select * FROM ") + t + QStringLiteral(" WHERE ") + f
                          + QStringLiteral(" like :prefix ESCAPE '\\' and ") + date + QStringLiteral(" >= :datevalue order by ")
                          + date + QStringLiteral(", ") + f);
    first.reading->ParamByName(QStringLiteral("prefix")).SetValue(SqlDialect::StartsWithPattern(Prefix));
    first.reading->ParamByName(QStringLiteral("datevalue")).SetValue(FromDate);
    first.reading->Open();
    const int total = first.reading->RecordCount();
    const int start = StartNumber(StartNo);
    // Numbers have six digits, and the second pass cuts out exactly six. Starting at 999990, 10
    // documents end at 999999 and pass, while 11 would reach 1000000 and are refused. The 64-bit
    // sum can't overflow.
    if (qint64(start) + total - 1 > 999999)
        throw Exception(QStringLiteral("The numbers of this run would pass 999999"));

    // Runs parallel to links, index by index. A link without a field still gets an entry, though
    // without SQL, to keep the indexes aligned.
    std::vector<std::unique_ptr<TQuery>> updates;
    for (Link &l : links) {
        auto u = std::make_unique<TQuery>(nullptr, m_databaseName);
        if (!l.field.isEmpty())
            u->SetSQL(QStringLiteral("update ") + SqlDialect::quoteIdent(l.table) + QStringLiteral(" set ")
                      + column(l.table, l.field) + QStringLiteral("= :autono where ") + column(l.table, l.searchField)
                      + QStringLiteral("=:searchvalue "));
        // The first link's query is already open and drives the loop; the others are reopened for
        // every document with a new search value.
        if (&l != &first) {
            l.reading = std::make_unique<TQuery>(nullptr, m_databaseName);
            l.reading->SetSQL(QStringLiteral("select * from ") + SqlDialect::quoteIdent(l.table) + QStringLiteral(" where ")
                              + column(l.table, l.searchField) + QStringLiteral("= :searchvalue"));
        }
        updates.push_back(std::move(u));
    }
    auto readingOf = [&](const QString &table) -> Link * {
        for (Link &l : links)
            if (l.reading && l.table.compare(table, Qt::CaseInsensitive) == 0)
                return &l;
        return nullptr;
    };

    // Both passes write between here and Commit, so an exception in either leaves before the
    // commit is reached.
    TransactionGuard tx(*db);
    int n = start, done = 0;
    for (first.reading->First(); !first.reading->Eof(); first.reading->Next(), ++n) {
        // Padded with zeros to six digits: 42 becomes "000042" and the temporary number
        // "**@@000042".
        const QString digits = QStringLiteral("%1").arg(n, 6, 10, QLatin1Char('0'));
        const QString temporary = Temporary + digits;
        if (Progress)
            Progress(done++, total, QStringLiteral("Table : ") + first.table + QStringLiteral("  ") + digits);
        updates[0]->ParamByName(QStringLiteral("autono")).SetValue(temporary);
        updates[0]->ParamByName(QStringLiteral("searchvalue")).SetValue(first.reading->FieldByName(idColumn).Value());
        updates[0]->ExecSQL();
        for (size_t i = 1; i < links.size(); ++i) {
            Link &l = links[i];
            Link *named = readingOf(l.valueTable);
            if (!named)
                continue;
            l.reading->Close();
            // When the named reading has no current row, null is bound; an SQL comparison with
            // null matches nothing, so this reading comes out empty too.
            l.reading->ParamByName(QStringLiteral("searchvalue"))
                .SetValue(named->reading->Eof() ? QVariant() : named->reading->FieldByName(l.valueField).Value());
            // Opened before the update below: where searchField is itself the renumbered field,
            // the old value would find no rows afterwards.
            l.reading->Open();
            if (l.field.isEmpty())
                continue;
            TQuery &u = *updates[i];
            // The driving query supplies just its current row. Walking it from First, as the other
            // branch does, would move the position of the outer loop.
            if (named == &first) {
                u.ParamByName(QStringLiteral("autono")).SetValue(temporary);
                u.ParamByName(QStringLiteral("searchvalue")).SetValue(first.reading->FieldByName(l.valueField).Value());
                u.ExecSQL();
            } else {
                // One document can have several rows in the table between, and each may lead to
                // different rows here.
                for (named->reading->First(); !named->reading->Eof(); named->reading->Next()) {
                    u.ParamByName(QStringLiteral("autono")).SetValue(temporary);
                    u.ParamByName(QStringLiteral("searchvalue")).SetValue(named->reading->FieldByName(l.valueField).Value());
                    u.ExecSQL();
                }
            }
        }
    }
    // The final numbers, computed here and written bound, one temporary number at a time.
    for (const Link &l : links) {
        if (l.table.isEmpty() || l.field.isEmpty())
            continue;
        const QString table = SqlDialect::quoteIdent(l.table), field = column(l.table, l.field);
        TQuery temporaries(nullptr, m_databaseName);
        temporaries.SetSQL(QStringLiteral("select distinct ") + field + QStringLiteral(" from ") + table
                           + QStringLiteral(" where ") + field + QStringLiteral(" like :t ESCAPE '\\'"));
        temporaries.ParamByName(QStringLiteral("t")).SetValue(SqlDialect::StartsWithPattern(Temporary));
        temporaries.Open();
        TQuery taken(nullptr, m_databaseName), write(nullptr, m_databaseName);
        taken.SetSQL(QStringLiteral("select count(*) from ") + table + QStringLiteral(" where ") + field + QStringLiteral(" = :n"));
        write.SetSQL(QStringLiteral("update ") + table + QStringLiteral(" set ") + field + QStringLiteral(" = :n where ")
                     + field + QStringLiteral(" = :old"));
        for (; !temporaries.Eof(); temporaries.Next()) {
            const QString old = temporaries.Fields(0).AsString();
            // With NewPrefix "INV", "**@@000042" becomes "INV000042". Rows sharing a temporary
            // number, in this table or a linked one, therefore end up with the same final number.
            const QString final = NewPrefix + old.mid(Temporary.size(), 6);
            // The selected documents carry temporary numbers by now, so old and new ranges may
            // overlap: a hit is a row outside the selection, such as one dated before FromDate.
            // Linked tables are not tested, since a number may rightly occur there in several
            // rows.
            if (&l == &first) {
                taken.ParamByName(QStringLiteral("n")).SetValue(final);
                taken.Open();
                const bool exists = taken.Fields(0).AsInteger() > 0;
                taken.Close();
                if (exists)
                    throw Exception(QStringLiteral("Number ") + final + QStringLiteral(" exists already"));
            }
            write.ParamByName(QStringLiteral("n")).SetValue(final);
            write.ParamByName(QStringLiteral("old")).SetValue(old);
            write.ExecSQL();
        }
    }
    tx.Commit();
    if (Progress)
        Progress(total, total, QString());
    return QStringLiteral("Successfully completed");
}
