/*
 * Finds the numbering definition that belongs to a caption and gives records their numbers from
 * it. LoadDefinition fills the names that the later steps need, so it comes before ListSql and
 * NumberRecord. NumberRecord handles one record a call, and its answer together with Exhausted
 * tells a caller whether to go on: empty with Exhausted unset means the record was skipped. Names
 * from the definition enter the SQL text through CheckedName, values as parameters.
 */
#include "query/UAutoGenSequence.h"

#include "foundation/uConnection.h"
#include "foundation/uGeneralFunctions.h"
#include "platform/Exception.h"
#include "platform/SchemaCatalogue.h"
#include "platform/SqlDialect.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"
#include "platform/TransactionGuard.h"

namespace {

// Removes the first ampersand alone: "&Number A & B" becomes "Number A & B".
QString PlainCaption(const QString &caption)
{
    QString name = caption;
    if (const int amp = int(name.indexOf(u'&')); amp >= 0)
        name.remove(amp, 1);
    return name.trimmed();
}

// A table or column name cannot be bound as a parameter, so it is checked and quoted before it
// joins the SQL text.
QString CheckedName(const QString &name)
{
    if (!SqlDialect::IsValidIdent(name))
        throw Exception(QStringLiteral("Invalid name: ") + name);
    return SqlDialect::quoteIdent(name);
}

// A record lock released when the scope ends.
class HeldLock
{
public:
    // A number of 0 means no lock was taken. Throwing here keeps the destructor from running, so
    // nothing is unlocked that was never locked.
    explicit HeldLock(const QString &table) : m_no(LockRecord(table))
    {
        if (m_no == 0)
            throw Exception(QStringLiteral("Unable to lock ") + table);
    }
    ~HeldLock() { UnlockRecord(m_no); }
    // A copy would unlock the same number a second time.
    HeldLock(const HeldLock &) = delete;
    HeldLock &operator=(const HeldLock &) = delete;

private:
    RecordId m_no;
};

// Null, blank and 0 count as no number, so NumberRecord may fill the field; 12 makes it skip the
// record.
bool HoldsValue(const TField &field)
{
    if (field.IsNull())
        return false;
    const QString text = field.AsString().trimmed();
    // A numeric column of a new record starts at 0: no number given yet.
    return !text.isEmpty() && text != QLatin1String("0");
}

} // namespace

bool TAutoGenSequence::HasDefinition(const QString &databaseName, const QString &caption)
{
    const QString name = PlainCaption(caption);
    // A company made before numbering commands existed has no definitions.
    if (name.isEmpty() || !SchemaCatalogue::TableExists(databaseName, QStringLiteral("NUMBERGENDEF")))
        return false;
    TQuery q(nullptr, databaseName);
    q.SetSQL(QStringLiteral("select count(*) as n from numbergendef where lcase(buttoncaption) = :c"));
    q.ParamByName(QStringLiteral("c")).SetAsString(name.toLower());
    q.Open();
    return q.FieldByName(QStringLiteral("n")).AsInteger() > 0;
}

bool TAutoGenSequence::LoadDefinition(const QString &caption)
{
    Caption = caption.trimmed();
    TQuery q(nullptr, DatabaseName);
    q.SetSQL(QStringLiteral("select * from numbergendef where lcase(buttoncaption) = :c"));
    q.ParamByName(QStringLiteral("c")).SetAsString(Caption.toLower());
    q.Open();
    if (q.Eof())
        return false;
    UpdateTable = q.FieldByName(QStringLiteral("updatetable")).AsString().trimmed();
    UpdateField = q.FieldByName(QStringLiteral("updatefield")).AsString().trimmed();
    SeqIdColumn = q.FieldByName(QStringLiteral("seqidcolumn")).AsString().trimmed();
    // A column SERIESID gives the table SERIES.
    SeriesTable = SeqIdColumn.left(SeqIdColumn.size() - 2);
    AllowSelection = IsYesFlag(q.FieldByName(QStringLiteral("ALLOWSELECTION")).AsString());
    // Called for the exception alone, so a bad name fails here and not in the middle of a
    // numbering.
    for (const QString &name : {UpdateTable, UpdateTable + QStringLiteral("ID"), UpdateField, SeqIdColumn, SeriesTable})
        CheckedName(name);
    return true;
}

QString TAutoGenSequence::ListSql() const
{
    TQuery q(nullptr, DatabaseName);
    q.SetSQL(QStringLiteral("select SQLTEXT from inputsql where lower(transid) = 'a_sq' and lower(fieldname) = :c"));
    q.ParamByName(QStringLiteral("c")).SetAsString(Caption.toLower());
    q.Open();
    return q.Eof() ? QString() : q.FieldByName(QStringLiteral("SQLTEXT")).AsString();
}

void TAutoGenSequence::CheckListColumns(const QStringList &fieldNames)
{
    auto has = [&](const char *name) {
        for (const QString &f : fieldNames)
            if (f.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    if (!has("currentno"))
        throw Exception(QStringLiteral("Column : CurrentNo is not exist"));
    if (!has("lastno"))
        throw Exception(QStringLiteral("Column : lastno is not exist"));
}

QString TAutoGenSequence::NumberRecord(double seriesId, double recordId)
{
    if (recordId == 0)
        return {};
    // Checked again, since the fields are public and can be set without LoadDefinition.
    const QString table = CheckedName(UpdateTable);
    const QString idColumn = CheckedName(UpdateTable + QStringLiteral("ID"));
    const QString field = CheckedName(UpdateField);
    const QString series = CheckedName(SeriesTable);
    const QString seriesKey = CheckedName(SeqIdColumn);
    TDatabase *db = TDatabase::Find(DatabaseName);
    if (!db)
        throw EDatabaseError(QStringLiteral("DM or databasename not set"));

    // Both locks are declared before the guard, so they are released after it is destroyed, and
    // the next holder finds the transaction over. Every call locks the document table first.
    const HeldLock documentLock(UpdateTable);
    const HeldLock seriesLock(SeriesTable);
    TransactionGuard guard(*db);
    TQuery read(nullptr, DatabaseName);
    read.SetSQL(QStringLiteral("select CurrentNo, LastNo from ") + series + QStringLiteral(" where ") + seriesKey
                + QStringLiteral(" = :s"));
    read.ParamByName(QStringLiteral("s")).SetAsFloat(seriesId);
    try {
        read.Open();
    } catch (const Exception &) {
        throw Exception(QStringLiteral("Invalid sql : ") + read.SQL());
    }
    if (read.Eof()) {
        Exhausted = true;
        return {};
    }
    const qint64 current = read.FieldByName(QStringLiteral("CurrentNo")).AsInteger();
    const qint64 last = read.FieldByName(QStringLiteral("LastNo")).AsInteger();
    read.Close();
    // LastNo itself can still be given: with both at 10 the number 10 goes out and CurrentNo
    // becomes 11, and the next call stops here.
    if (current > last) {
        Exhausted = true;
        return {};
    }
    if (OnSeriesRead)
        OnSeriesRead();

    TQuery doc(nullptr, DatabaseName);
    doc.SetSQL(QStringLiteral("select ") + field + QStringLiteral(" from ") + table + QStringLiteral(" where ") + idColumn
               + QStringLiteral(" = :id"));
    doc.ParamByName(QStringLiteral("id")).SetAsFloat(recordId);
    doc.Open();
    // The field is read under the locks, so a record numbered meanwhile is skipped without using
    // up a number.
    if (doc.Eof() || HoldsValue(doc.Fields(0)))
        return {};
    doc.Close();
    TQuery write(nullptr, DatabaseName);
    write.SetSQL(QStringLiteral("update ") + table + QStringLiteral(" set ") + field + QStringLiteral(" = :n where ")
                 + idColumn + QStringLiteral(" = :id"));
    write.ParamByName(QStringLiteral("n")).SetAsInteger(current);
    write.ParamByName(QStringLiteral("id")).SetAsFloat(recordId);
    write.ExecSQL();
    // The row is matched on the number read before: if that was 41 and the series now stands at
    // 42, no row changes, and the exception leaves before Commit, with the document row's update
    // still uncommitted.
    write.SetSQL(QStringLiteral("update ") + series + QStringLiteral(" set CurrentNo = CurrentNo + 1 where ") + seriesKey
                 + QStringLiteral(" = :s and CurrentNo = :seen"));
    write.ParamByName(QStringLiteral("s")).SetAsFloat(seriesId);
    write.ParamByName(QStringLiteral("seen")).SetAsInteger(current);
    write.ExecSQL();
    if (write.RowsAffected() == 0)
        throw Exception(QStringLiteral("Numbering series changed by another user"));
    guard.Commit();
    // The members change only after the commit; the answer is the number given, one below
    // CurrentNo.
    CurrentNo = current + 1;
    LastNo = last;
    return QString::number(current);
}
