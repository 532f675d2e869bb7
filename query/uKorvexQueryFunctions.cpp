// The evaluator functions that the IView engine answers, and the row copies behind posttotable and
// "CopyTableName".
#include "query/uKorvexQuery.h"

#include "foundation/TKorvexQueryDM.h"
#include "foundation/uConnection.h"
#include "foundation/uGeneralFunctions.h"
#include "platform/Exception.h"
#include "platform/SchemaCatalogue.h"
#include "platform/SqlDialect.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"
#include "platform/TransactionGuard.h"

#include <cmath>

namespace {

// Day zero of the OLE date count, so a date value of 0 reads as this day. The code below treats it
// as no date at all, the same as an invalid QDate.
const QDate EmptyDate(1899, 12, 30);

// Blank for an invalid date and for day zero, so a label such as "Ref Dt.:" can stand with nothing
// after it.
QString DateText(const QDate &d)
{
    return d.isValid() && d != EmptyDate ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

// Lines of at most width characters, broken at a blank or after a hyphen, joined by "~".
QString WrapText(const QString &text, int width)
{
    // Width 5 turns "ab cd ef" into "ab cd~ef", and "ab-cdef" into "ab-~cdef", since a hyphen
    // stays at the end of its line.
    QStringList lines;
    QString rest = text.trimmed();
    while (rest.size() > width) {
        qsizetype cut = -1;
        // The search runs backwards from the width to find the longest line that fits. Starting at
        // rest[width] is within bounds because the loop condition requires more than width
        // characters, and a blank found there leaves a line of exactly the full width.
        for (qsizetype i = width; i > 0; --i) {
            if (rest[i] == u' ' || rest[i - 1] == u'-') {
                cut = i;
                break;
            }
        }
        // A word with no break point is cut hard: "abcdefgh" at width 5 gives "abcde~fgh". With a
        // positive width the cut is at least 1, so each pass shortens the rest and the loop ends.
        if (cut <= 0)
            cut = width;
        lines << rest.left(cut).trimmed();
        rest = rest.mid(cut).trimmed();
    }
    if (!rest.isEmpty())
        lines << rest;
    return lines.join(u'~').trimmed();
}

// Judges by the type the variant holds, not by its content: a text "12" is not a number here.
// FindRecord uses this to choose between a numeric and a text search.
bool IsNumberValue(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// A number as a display text gives it: thousands separators removed; false when it is none.
bool ReadNumber(const QString &text, double *value)
{
    QString t = text.trimmed();
    // "1,234.50" reads as 1234.5. Empty text fails the conversion and gives false, so callers must
    // test the result before using the number.
    t.remove(u',');
    bool ok = false;
    *value = t.toDouble(&ok);
    return ok;
}

// A date as a display text gives it ("dd/MM/yyyy"); invalid when it is none.
QDate ReadDate(const QString &text)
{
    // An exception from TextToDate becomes an invalid QDate, so callers test isValid() and need no
    // handler of their own.
    try {
        return TextToDate(text);
    } catch (const std::exception &) {
        return {};
    }
}

const QString UnableFireSql = QStringLiteral("Unable to Evaluate an expression : FireSQL");
const QString UnableSqlGet = QStringLiteral("Unable to Evaluate an expression : SQLGet");

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// SQL by name

void TKorvexQuery::FireSql(const QString &name, const QString &sql)
{
    // The upper-case key makes the names case-insensitive. SqlGet and FindRecord look the query up
    // in m_fireQueries by the same key, so all three must keep this conversion.
    const QString key = name.toUpper();
    TQuery *q = m_fireQueries.value(key);
    try {
        if (!q) {
            q = GetWorkQuery(key);
            m_fireQueries.insert(key, q);
        }
        // Firing the same name again reuses its query, and the earlier result is gone from here
        // on, even if the new statement fails.
        q->Close();
        q->SetSQL(SubstituteTempTables(sql));
        if (OnBindQuery)
            OnBindQuery(*q);
        // Only a statement that begins with "select" leaves rows for SqlGet and FindRecord to
        // read; anything else is executed without opening a result.
        if (q->SQL().trimmed().startsWith(QLatin1String("select"), Qt::CaseInsensitive))
            q->Open();
        else
            q->ExecSQL();
    } catch (const std::exception &) {
        // One fixed message stands for each failure in the block, including those from the temp
        // table substitution and the bind handler; the original text is not passed on.
        throw Exception(UnableFireSql);
    }
}

// Reads from the row where the cursor of the fired query stands, and does not move it. An unknown
// name, a closed query or a missing field throws, while a query standing at its end gives an empty
// text.
QString TKorvexQuery::SqlGet(const QString &name, const QString &field)
{
    TQuery *q = m_fireQueries.value(name.toUpper());
    if (!q || !q->Active() || !q->HasField(field))
        throw Exception(UnableSqlGet);
    return q->Eof() ? QString() : q->FieldByName(field).AsString();
}

QString TKorvexQuery::FindRecord(const QString &name, const QString &field, const QString &value)
{
    TQuery *q = m_fireQueries.value(name.toUpper());
    if (!q || !q->Active())
        throw Exception(UnableSqlGet);
    if (!q->HasField(field))
        throw Exception(UnableSqlGet + field);
    // The cursor is the one SqlGet reads from, so a search changes what later SqlGet calls return.
    // Going to the first row also gives the type test below a value to look at.
    q->First();
    if (q->Eof())
        return QStringLiteral("F");
    // The type of the first row's value decides the kind of search. On a numeric column "1,000"
    // looks for 1000, and a text that is no number answers "F" instead of throwing.
    if (IsNumberValue(q->FieldByName(field).Value())) {
        double number = 0;
        if (!ReadNumber(value, &number))
            return QStringLiteral("F");
        return LocateFloat(*q, field, number) ? QStringLiteral("T") : QStringLiteral("F");
    }
    return q->Locate(field, value, TQuery::CaseInsensitive) ? QStringLiteral("T") : QStringLiteral("F");
}

// ---------------------------------------------------------------------------------------------------------------
// Formatted listings

const TKorvexQuery::SqlRow *TKorvexQuery::findSqlRow(const QString &idOrName) const
{
    // Text that reads as a whole number is compared with the ids alone, so a row whose name is all
    // digits can't be reached by that name. The result is never null, which openFunctionSql relies
    // on when it dereferences it; it points into m_sqlRows and must not outlive a change to that
    // list.
    bool isNumber = false;
    const qint64 id = idOrName.trimmed().toLongLong(&isNumber);
    for (const SqlRow &row : m_sqlRows) {
        if (isNumber ? row.Id == id : row.Name.trimmed().compare(idOrName.trimmed(), Qt::CaseInsensitive) == 0)
            return &row;
    }
    throw Exception(QStringLiteral("Format SQL is not Found : ") + idOrName);
}

TQuery &TKorvexQuery::openFunctionSql(TQuery &q, const QString &idOrName)
{
    const SqlRow &row = *findSqlRow(idOrName);
    q.Close();
    // The text has to be set before the bind handler runs, because the parameters belong to the
    // new statement, and they need their values before Open.
    q.SetSQL(SubstituteTempTables(row.Text));
    if (OnBindQuery)
        OnBindQuery(q);
    q.Open();
    return q;
}

// Text outside "%" pairs is copied; a mark "%field%" or "%|r12|field%" becomes 0xC6, then 0xBF for a blank value,
// then the field's text cut and padded to the width (10 by default), on the left for alignment "r".
QString TKorvexQuery::expandFormat(TQuery &q, const QString &part) const
{
    // With AMT = 12.5 the part "Amt %|r6|AMT%" gives "Amt ", the 0xC6 mark, two blanks and "12.5".
    QString out;
    qsizetype pos = 0;
    for (;;) {
        const qsizetype open = part.indexOf(u'%', pos);
        const qsizetype close = open < 0 ? -1 : part.indexOf(u'%', open + 1);
        // A "%" without a partner is plain text: the remainder is copied with the sign in it, and
        // the scan ends.
        if (close < 0) {
            out += part.mid(pos);
            return out;
        }
        out += part.mid(pos, open - pos);
        QString mark = part.mid(open + 1, close - open - 1);
        QChar align = u'l';
        int width = 10;
        if (mark.startsWith(u'|')) {
            const qsizetype bar = mark.indexOf(u'|', 1);
            // For "|r12|AMT" the second bar is at 4, so the spec is "r12": alignment r, width 12,
            // field AMT. Without a second bar, "|AMT" means field AMT with the defaults.
            const QString spec = bar < 0 ? QString() : mark.mid(1, bar - 1);
            if (!spec.isEmpty())
                align = spec.front().toLower();
            bool ok = false;
            const int w = spec.mid(1).toInt(&ok);
            if (ok && w >= 0)
                width = w;
            mark = bar < 0 ? mark.mid(1) : mark.mid(bar + 1);
        }
        // An unknown field or a query at its end counts as a blank value, so the mark still fills
        // its width and the columns stay aligned.
        const QString value = q.HasField(mark) && !q.Eof() ? q.FieldByName(mark).AsString() : QString();
        // Justifying pads but does not shorten, so the cut comes first. It keeps the leading
        // characters for both alignments: "123456" at width 4 becomes "1234".
        const QString cut = value.left(width);
        out += QChar(0xC6);
        if (value.trimmed().isEmpty())
            out += QChar(0xBF);
        out += align == u'r' ? cut.rightJustified(width, u' ') : cut.leftJustified(width, u' ');
        pos = close + 1;
    }
}

QString TKorvexQuery::FormatSqlResult(const QString &sqlId, const QString &format)
{
    TQuery &q = openFunctionSql(*GetWorkQuery(QStringLiteral("GenQry")), sqlId);
    QString result;
    if (!q.Eof()) {
        // The part up to and including the first "~" is repeated for each row, so each row's text
        // ends with "~"; the part after it appears once at the end. Without a "~" the whole format
        // is the tail and shows the first row only. An empty result gives an empty text, tail
        // included.
        const qsizetype tilde = format.indexOf(u'~');
        const QString rowPart = tilde < 0 ? QString() : format.left(tilde + 1);
        const QString tail = tilde < 0 ? format : format.mid(tilde + 1);
        // The tail is expanded while the cursor is still on the first row. After the loop the
        // query is at its end, and the tail's marks would all come out blank.
        const QString tailText = expandFormat(q, tail);
        for (; !q.Eof(); q.Next())
            result += expandFormat(q, rowPart);
        result += tailText;
    }
    q.Close();
    return result;
}

QString TKorvexQuery::GetTrnDet(const QString &sqlId, const QString &keyField, const QString &keyValue,
                                const QString &format)
{
    TQuery &q = *GetWorkQuery(QStringLiteral("TransDetails"));
    // The query stays open between calls, so a listing with many keys runs the statement once.
    // sqlId matters only to the call that opens it.
    if (!q.Active())
        openFunctionSql(q, sqlId);
    const QString key = keyField.toUpper();
    if (!q.HasField(key))
        return {};
    // The previous call left the cursor behind its own group, so the search has to start from the
    // top. Keys are compared as exact text: "7" does not match "007".
    q.First();
    while (!q.Eof() && q.FieldByName(key).AsString() != keyValue)
        q.Next();
    if (q.Eof())
        return {};
    const qsizetype tilde = format.indexOf(u'~');
    const QString rowPart = tilde < 0 ? QString() : format.left(tilde + 1);
    const QString tail = tilde < 0 ? format : format.mid(tilde + 1);
    const QString tailText = expandFormat(q, tail);
    QString result;
    // The loop stops at the first row with another key, so the statement must return rows of one
    // key next to each other; later rows of the same key are not picked up.
    for (; !q.Eof() && q.FieldByName(key).AsString() == keyValue; q.Next())
        result += expandFormat(q, rowPart);
    return result + tailText;
}

QString TKorvexQuery::GetLedgerDetails(const QString &refNo, const QString &chequeNo, const QDate &refDate,
                                       const QDate &chequeDate, const QString &bank, const QString &narration,
                                       double transId, const QString &ledgerName)
{
    TQuery &q = *GetWorkQuery(QStringLiteral("LedgerQry"));
    // The result for one ledger is kept open and searched again by each call; a new statement runs
    // only when the ledger name changes or the last attempt failed.
    if (!m_ledgerOpen || ledgerName != m_ledgerName) {
        try {
            q.Close();
            q.SetSQL(SubstituteTempTables(QStringLiteral(
                "SELECT trim(str(T2.TRANS1ID)) as t1id, M.MNAME, T2.NDBAMOUNT, T2.NCRAMOUNT, T2.DBAMOUNT, "
                "T2.CRAMOUNT,T2.DBCR, T2.SDBAMOUNT, T2.SCRAMOUNT FROM TRANS2 T2, MASTER M, LTEMPA L  WHERE "
                "lcase(trim(L.MNAME)) = :MNAME AND L.TRANS1ID = T2.TRANS1ID AND T2.MID = M.MASTERID AND L.MNAME "
                "<> M.MNAME order BY T2.TRANS1ID")));
            if (OnBindQuery)
                OnBindQuery(q);
            // The value is trimmed and lower-cased to match lcase(trim(L.MNAME)) in the statement.
            // It is set after the bind handler, so this value is the one that counts.
            q.ParamByName(QStringLiteral("MNAME")).SetAsString(ledgerName.trimmed().toLower());
            q.Open();
        } catch (const std::exception &) {
            // Clearing the flag makes the next call try again even for the same ledger name. Name
            // and flag are set below only once Open has succeeded.
            m_ledgerOpen = false;
            throw Exception(QStringLiteral("Unable to find table ltempa table"));
        }
        m_ledgerName = ledgerName;
        m_ledgerOpen = true;
    }

    QString result;
    int wrap = 65;
    // The id arrives as a double, so 41.9999999 must become 42 before it is compared as text with
    // t1id. An id of 0 or less skips the account lines and leaves the narration at 65 characters.
    const qint64 id = qint64(std::llround(transId));
    if (id > 0) {
        const QString idText = QString::number(id);
        const QString dbField = m_eval->GetVariable(QStringLiteral("DbAmtField"));
        const QString crField = m_eval->GetVariable(QStringLiteral("CrAmtField"));
        // A "~" in either variable leaves the amounts out. An empty variable falls back to
        // dbamount or cramount, and other text is taken as the field name; a field the query lacks
        // counts as 0.
        const bool amounts = dbField != QLatin1String("~") && crField != QLatin1String("~");
        const QString db = dbField.isEmpty() ? QStringLiteral("dbamount") : dbField;
        const QString cr = crField.isEmpty() ? QStringLiteral("cramount") : crField;
        q.First();
        while (!q.Eof() && q.FieldByName(QStringLiteral("t1id")).AsString() != idText)
            q.Next();
        // The statement orders by TRANS1ID, so the lines of one transaction are adjacent and the
        // loop may end at the first other id.
        for (; !q.Eof() && q.FieldByName(QStringLiteral("t1id")).AsString() == idText; q.Next()) {
            result += PadRight(q.FieldByName(QStringLiteral("MNAME")).AsString(), 35);
            if (amounts) {
                const double dbAmount = q.HasField(db) ? q.FieldByName(db).AsFloat() : 0;
                const double crAmount = q.HasField(cr) ? q.FieldByName(cr).AsFloat() : 0;
                // The sign is dropped because DBCR tells the side: debit 0 and credit 1500 print
                // as 1500.00.
                result += u' ' + PadLeft(QString::number(std::fabs(dbAmount - crAmount), 'f', 2), 15) + u' '
                          + q.FieldByName(QStringLiteral("DBCR")).AsString();
            }
            result += u'~';
        }
        wrap = 55;
    }
    if (!refNo.isEmpty() || (refDate.isValid() && refDate != EmptyDate))
        result += QStringLiteral("Ref. No: ") + PadRight(refNo, 15) + QStringLiteral(" Ref Dt.:") + DateText(refDate)
                  + u'~';
    if (!chequeNo.isEmpty() || (chequeDate.isValid() && chequeDate != EmptyDate) || !bank.isEmpty())
        result += QStringLiteral("Chq. No: ") + PadRight(chequeNo, 15) + QStringLiteral(" Chq Dt.:")
                  + DateText(chequeDate) + QStringLiteral(" Bank :") + bank + u'~';
    // The lines before this each end with "~"; the narration comes last and gets no closing one.
    return result + WrapText(narration, wrap);
}

// ---------------------------------------------------------------------------------------------------------------
// Tree ids, tests of values, cell fonts

void TKorvexQuery::ConvertMTreeId(const QString &table)
{
    if (table.trimmed().isEmpty())
        return;
    // A table name can't be a statement parameter and goes into the SQL text, so it is checked and
    // quoted first.
    const QString name = SqlDialect::quoteIdent(checkedName(table.trimmed()).toUpper());
    TQuery &read = *GetWorkQuery(QStringLiteral("GenQry"));
    read.Close();
    read.SetSQL(QStringLiteral("SELECT MASTERID  FROM ") + name + QStringLiteral(" ORDER BY MTREEID"));
    if (OnBindQuery)
        OnBindQuery(read);
    read.Open();
    // All ids are collected in tree order and the reading query is closed before the first update,
    // so the updates do not run against an open cursor on the same table.
    QList<QVariant> ids;
    for (; !read.Eof(); read.Next())
        ids << read.FieldByName(QStringLiteral("MASTERID")).Value();
    read.Close();
    // The renumbering is one change: a failure leaves every mtid as it was.
    TransactionGuard guard(Db());
    TQuery &update = *GetWorkQuery(QStringLiteral("updatequery"));
    update.Close();
    update.SetSQL(QStringLiteral("update ") + name + QStringLiteral(" set mtid = :m where masterid = :id"));
    if (OnBindQuery)
        OnBindQuery(update);
    for (qsizetype n = 0; n < ids.size(); ++n) {
        // The third record gets "0000000003". The fixed width of ten makes text order equal
        // numeric order, so 10 sorts after 9.
        update.ParamByName(QStringLiteral("m")).SetAsString(QString::number(n + 1).rightJustified(10, u'0'));
        update.ParamByName(QStringLiteral("id")).SetValue(ids[n]);
        update.ExecSQL();
    }
    update.Close();
    guard.Commit();
}

QString TKorvexQuery::Between(const QString &variable, const QString &low, const QString &high)
{
    const int column = ColumnIndex(variable);
    // Column numbers start at 1 while m_columnTypes starts at 0. A variable that is not a column
    // is compared as text.
    const QChar type = column > 0 ? m_columnTypes[column - 1] : QChar(u'C');
    const QString value = m_eval->GetVariable(variable);
    bool inside = false;
    if (type == u'N') {
        double v = 0, lo = 0, hi = 0;
        // One unreadable operand answers "F" instead of throwing. Both limits belong to the range.
        if (!ReadNumber(value, &v) || !ReadNumber(low, &lo) || !ReadNumber(high, &hi))
            return QStringLiteral("F");
        inside = lo <= v && v <= hi;
    } else if (type == u'D') {
        const QDate v = ReadDate(value), lo = ReadDate(low), hi = ReadDate(high);
        if (!v.isValid() || !lo.isValid() || !hi.isValid())
            return QStringLiteral("F");
        inside = lo <= v && v <= hi;
    } else {
        // Text is compared byte by byte, so case matters and digits have no numeric value: "10"
        // lies between "5" and "20" for a numeric column, but not here.
        const QByteArray v = value.toUtf8();
        inside = low.toUtf8() <= v && v <= high.toUtf8();
    }
    return inside ? QStringLiteral("T") : QStringLiteral("F");
}

QString TKorvexQuery::Containing(const QString &variable, const QString &text)
{
    // Case is ignored on both sides. An empty search text is contained in any value and gives "T".
    return m_eval->GetVariable(variable).toLower().contains(text.toLower()) ? QStringLiteral("T")
                                                                              : QStringLiteral("F");
}

void TKorvexQuery::SetCellFont(const QString &column, const QString &fontText)
{
    const int col = ColumnIndex(column);
    if (col <= 0 || fontText.trimmed().isEmpty())
        return;
    // A cell has at most one entry, so a second call for the same column and output row replaces
    // the font text instead of adding to the list.
    for (TCellFont &f : m_cellFonts)
        if (f.Col == col && f.Row == OutputRow) {
            f.FontText = fontText;
            return;
        }
    m_cellFonts << TCellFont{col, OutputRow, fontText};
}

// ---------------------------------------------------------------------------------------------------------------
// Row copies

TKorvexQuery::CopyTable *TKorvexQuery::copyTable(const QString &table)
{
    // The comparison is exact and the names are stored in upper case, so callers must pass an
    // upper-case name. The pointer leads into m_copyTables; use it before the list grows.
    for (CopyTable &t : m_copyTables)
        if (t.Table == table)
            return &t;
    return nullptr;
}

void TKorvexQuery::PrepareCopyTables(const QString &tables)
{
    for (const QString &item : tables.split(u',')) {
        const QString table = item.trimmed();
        if (table.isEmpty())
            break;
        const QString upper = checkedName(table).toUpper();
        TQuery &q = *GetWorkQuery(QStringLiteral("Copy") + upper);
        if (!q.SQL().isEmpty() && copyTable(upper))
            break;
        QStringList keys;
        // The key columns come from the variable named after the table, such as ORDERS_ID holding
        // "VNO, VDATE". Blanks around a name and empty items are dropped.
        for (const QString &k : m_eval->GetVariable(upper + QStringLiteral("_ID")).split(u',', Qt::SkipEmptyParts))
            if (!k.trimmed().isEmpty())
                keys << k.trimmed();
        QStringList where;
        for (qsizetype i = 0; i < keys.size(); ++i) {
            // Called only for its check, because the name goes into the SQL text below.
            checkedName(keys[i]);
            if (ColumnIndex(keys[i]) < 0)
                throw EDatabaseError(keys[i] + QStringLiteral(" defined in CopyRecordId is improper"));
            where << SqlDialect::quoteIdent(keys[i].toUpper()) + QStringLiteral(" = :v") + QString::number(i + 1);
        }
        q.Close();
        // Keys VNO and VDATE give a condition on :v1 and :v2 joined by AND; CopyRowToTables binds
        // by position in Keys, so the order must stay the same. Without keys the condition is id =
        // 0, which finds nothing as long as no record has that id, and the copy then adds a
        // record.
        q.SetSQL(QStringLiteral("SELECT * FROM ") + SqlDialect::quoteIdent(upper) + QStringLiteral(" WHERE ")
                 + (where.isEmpty() ? SqlDialect::quoteIdent(upper + QStringLiteral("ID")) + QStringLiteral(" = 0")
                                    : where.join(QStringLiteral(" AND "))));
        if (CopyTable *known = copyTable(upper))
            known->Keys = keys;
        else
            m_copyTables.push_back({upper, &q, keys});
    }
}

void TKorvexQuery::CopyRowToTables(const QString &tables, int row)
{
    // Only a row whose tag contains "[v]" is copied. The row number serves this test alone; the
    // values come from the evaluator, which must already hold those of the row.
    if (!m_grid || !m_grid->Tag(row).contains(QLatin1String("[v]")))
        return;
    TDatabase &db = Db();
    std::unique_ptr<TransactionGuard> guard;
    // Inside a transaction the copy joins it and leaves the commit to its owner. Otherwise a guard
    // of its own covers all the tables in the list, so they are written together.
    if (!db.InTransaction())
        guard = std::make_unique<TransactionGuard>(db);
    for (const QString &item : tables.split(u',')) {
        const QString table = item.trimmed().toUpper();
        if (table.isEmpty())
            break;
        CopyTable *copy = copyTable(table);
        if (!copy)
            continue;
        TQuery &q = *copy->Query;
        q.Close();
        if (OnBindQuery)
            OnBindQuery(q);
        // Parameter v1 takes the first key, v2 the second, matching the condition built in
        // PrepareCopyTables.
        for (qsizetype k = 0; k < copy->Keys.size(); ++k)
            q.ParamByName(QStringLiteral("v") + QString::number(k + 1)).SetAsString(m_eval->GetVariable(copy->Keys[k]));
        q.Open();
        const QList<SchemaCatalogue::Column> columns = SchemaCatalogue::Columns(DatabaseName, table);
        auto declared = [&columns](const QString &field) {
            for (const SchemaCatalogue::Column &c : columns)
                if (c.name.compare(field, Qt::CaseInsensitive) == 0)
                    return c.type;
            return QString();
        };
        // No record with these keys means a new one, otherwise the found one is changed. In a new
        // record the numeric fields start at 0, so those without a value below do not stay null.
        if (q.Eof()) {
            q.Append();
            for (const QString &field : q.FieldNames())
                if (SchemaCatalogue::IsNumericType(declared(field)))
                    q.FieldByName(field).SetAsInteger(0);
            // The id field is the table name plus "id". The loop below overwrites this number if
            // the evaluator supplies a value for that field or it is a column.
            q.FieldByName(table + QStringLiteral("id")).SetAsInteger(GenerateRecordId(QString(), 0));
        } else {
            q.Edit();
        }
        for (const QString &field : q.FieldNames()) {
            const QString value = m_eval->GetVariable(field);
            // A field is left alone only when it is no column and has no value. A column with an
            // empty value is still written, so it can clear what an existing record held.
            if (ColumnIndex(field) < 0 && value.isEmpty())
                continue;
            const QString type = declared(field);
            if (SchemaCatalogue::IsNumericType(type)) {
                // Display values carry thousands separators: "1,234.50" is stored as "1234.50".
                q.FieldByName(field).SetAsString(QString(value).remove(u','));
            } else if (type.contains(QLatin1String("DATE"), Qt::CaseInsensitive) && ReadDate(value).isValid()) {
                q.FieldByName(field).SetAsDate(ReadDate(value));
            } else {
                q.FieldByName(field).SetAsString(value);
            }
        }
        q.Post();
        q.Close();
    }
    if (guard)
        guard->Commit();
}

void TKorvexQuery::PostToTable(const QString &table, const QString &keyColumns)
{
    // The key columns must be registered before PrepareCopyTables runs, because it takes them from
    // this variable, and the copy in turn needs the prepared query.
    m_eval->RegisterVariable(table.trimmed().toLower() + QStringLiteral("_id"), u'c', keyColumns);
    PrepareCopyTables(table);
    CopyRowToTables(table, m_grid ? m_grid->Row() : 0);
}
