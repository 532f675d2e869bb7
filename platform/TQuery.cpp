/*
 * Runs SQL for a named database, on SQLite or on a PostgreSQL server, and keeps the rows in memory
 * as a dataset with a cursor, a filter, searching and editing. Open translates the text, gathers
 * the parameter values and hands them to run, which stores each row in one flat list of cells;
 * m_visible lists the rows the filter lets through, and m_pos points into that list. A TField
 * holds no value: it asks the query for its column of the current row. Append and Edit open a
 * buffer, setCell fills it, and post turns the assigned fields into an INSERT or UPDATE before the
 * stored row changes. Much of the work is remembered by SQL text, so setting or opening the same
 * text again is cheap.
 */
#include "platform/TQuery.h"

#include "platform/Exception.h"
#include "platform/ServerResult.h"
#include "platform/SqlDialect.h"
#include "platform/TDatabase.h"
#include "platform/ValueText.h"

#include <QMap>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QStringEncoder>
#include <QUuid>
#include <QVarLengthArray>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <sqlite3.h>
#include <utility>

namespace {

// Statements newly prepared by run on SQLite, over all queries of the process; one taken from a
// database's kept statements does not count. It is atomic because queries of several threads may
// add to it.
std::atomic<qint64> g_prepareCount{0};

// What is written to the database for a value: dates as ISO text.
QVariant toDbValue(const QVariant &v)
{
    // Typed nulls all become the invalid variant here; holds relies on that when it compares an
    // assigned value with a stored NULL.
    if (v.isNull())
        return QVariant();
    switch (v.typeId()) {
    case QMetaType::QDate:
        return SqlDialect::IsoDate(v.toDate());
    case QMetaType::QDateTime:
        return SqlDialect::IsoDateTime(v.toDateTime());
    case QMetaType::QTime:
        return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    default:
        return v;
    }
}

bool isNumeric(const QVariant &v) { return ValueText::IsNumeric(v); }
QString valueText(const QVariant &v) { return ValueText::Text(v); }

// Equality of a stored value and a wanted one: numbers as numbers, otherwise as texts.
bool sameValue(const QVariant &cell, const QVariant &want, bool caseInsensitive, bool partial)
{
    // Unlike in SQL, NULL equals NULL here, so a search or filter for a null value finds the rows
    // without one.
    if (cell.isNull() || want.isNull())
        return cell.isNull() && want.isNull();
    if (!partial && isNumeric(want)) {
        bool ok = false;
        // A text cell can equal a number: " 12 " is trimmed and matches 12, while "12a" does not
        // parse and so matches no number.
        const double c = isNumeric(cell) ? cell.toDouble() : valueText(cell).trimmed().toDouble(&ok);
        if (isNumeric(cell) || ok)
            return c == want.toDouble();
        return false;
    }
    // The wanted value takes its database form first, so a QDate is compared with a stored ISO
    // text as the same kind of text. In a partial search numbers come here too and are compared by
    // their leading characters.
    const QString c = valueText(cell), w = valueText(toDbValue(want));
    const Qt::CaseSensitivity cs = caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    return partial ? c.startsWith(w, cs) : c.compare(w, cs) == 0;
}

// Makes an SQL identifier of any name: quotes inside are doubled, so a"b becomes "a""b".
QString quoteName(const QString &name)
{
    QString n = name;
    return u'"' + n.replace(u'"', QLatin1String("\"\"")) + u'"';
}

// Accepts a letter or underscore followed by letters, digits and underscores: "_q1" passes, "1q"
// and an empty name do not.
bool isComponentName(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(name).hasMatch();
}

} // namespace

// -------------------------------------------------------------------------------------------------------------------
// TField

const QString &TField::FieldName() const
{
    // The reference points into the query's own list, so it must not be kept across a Close or
    // another Open, which replace the names.
    return m_query->m_fieldNames[m_column];
}

QVariant TField::Value() const
{
    // The value is looked up at the time of the call: the same TField gives another value after
    // Next or after an assignment.
    return m_query->cell(m_column);
}

bool TField::IsNull() const
{
    return m_query->cell(m_column).isNull();
}

QString TField::AsString() const
{
    return valueText(m_query->cell(m_column));
}

// Null and blank give 0, numbers are converted directly and texts are parsed; a text that is no
// number raises an error that names the field.
double TField::AsFloat() const
{
    const QVariant &v = m_query->cell(m_column);
    if (v.isNull())
        return 0.0;
    if (isNumeric(v))
        return v.toDouble();
    const QString s = valueText(v).trimmed();
    if (s.isEmpty())
        return 0.0;
    bool ok = false;
    const double d = s.toDouble(&ok);
    if (!ok)
        m_query->raise(QStringLiteral("'%1' is not a valid floating point value for field '%2'").arg(s, FieldName()));
    return d;
}

qint64 TField::AsInteger() const
{
    const QVariant &v = m_query->cell(m_column);
    if (v.isNull())
        return 0;
    // Reals are rounded to the nearest whole number, halves away from zero: 2.5 gives 3 and -2.5
    // gives -3. A text "2.5" is not rounded but refused below, as it does not parse as an integer.
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
        return std::llround(v.toDouble());
    if (isNumeric(v))
        return v.toLongLong();
    const QString s = valueText(v).trimmed();
    if (s.isEmpty())
        return 0;
    bool ok = false;
    const qint64 i = s.toLongLong(&ok);
    if (!ok)
        m_query->raise(QStringLiteral("'%1' is not a valid integer value for field '%2'").arg(s, FieldName()));
    return i;
}

QDateTime TField::AsDateTime() const
{
    const QVariant &v = m_query->cell(m_column);
    if (v.isNull())
        return {};
    if (isNumeric(v)) {
        // A day serial counted from 30/12/1899, the time as the fraction.
        const double serial = v.toDouble();
        // Rounding down keeps the fraction positive, so the time counts forward from midnight for
        // negative serials too. 2.25 gives 01/01/1900 06:00; -1.25 splits into day -2 and 0.75,
        // which is 28/12/1899 18:00.
        const double day = std::floor(serial);
        return QDateTime(QDate(1899, 12, 30).addDays(qint64(day)), QTime(0, 0))
            .addMSecs(qint64(std::llround((serial - day) * 86400000.0)));
    }
    const QString s = valueText(v).trimmed();
    if (s.isEmpty())
        return {};
    const QDateTime dt = SqlDialect::ParseStoredDateTime(s);
    if (dt.isValid())
        return dt;
    // No return follows because raise always throws.
    m_query->raise(QStringLiteral("'%1' is not a valid date for field '%2'").arg(s, FieldName()));
}

void TField::SetValue(const QVariant &v)
{
    m_query->setCell(m_column, v);
}

// -------------------------------------------------------------------------------------------------------------------
// TQuery

TQuery::TQuery(QObject *owner, const QString &databaseName) : QObject(owner), m_databaseName(databaseName)
{
}

TQuery::~TQuery()
{
    // Detaches the query from the database it was opened on, which would otherwise be left with a
    // pointer to a destroyed object.
    Close();
}

qint64 TQuery::PrepareCount()
{
    return g_prepareCount.load();
}

// Finds the owner's direct child query of that name, whatever its case, or makes one that the
// owner then destroys. A query found is returned as it stands: databaseName counts only for a new
// one.
TQuery *TQuery::GetQuery(const QString &name, const QString &databaseName, QObject *owner)
{
    if (!owner)
        throw EDatabaseError(QStringLiteral("GetQuery: a query needs an owner"));
    if (!isComponentName(name))
        throw EDatabaseError(QStringLiteral("GetQuery: '%1' is not a valid component name").arg(name));
    for (QObject *child : owner->children()) {
        auto *q = qobject_cast<TQuery *>(child);
        if (q && q->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return q;
    }
    auto *q = new TQuery(owner, databaseName);
    q->setObjectName(name);
    return q;
}

// Throws in every case, and methods with a result end in it without a return. The object's name,
// if it has one, goes in front, as in "qOrders: Field 'X' not found".
void TQuery::raise(const QString &message) const
{
    throw EDatabaseError(objectName().isEmpty() ? message : objectName() + QStringLiteral(": ") + message);
}

void TQuery::SetDatabaseName(const QString &name)
{
    Close();
    m_databaseName = name;
    // Drops the database found under the old name, so that database() looks the new one up.
    m_database = nullptr;
}

void TQuery::SetSQL(const QString &sql)
{
    Close();
    // Reading the parameter names is skipped for an unchanged text. The values are not kept: they
    // are emptied below on every call, so they must be set after SetSQL and not before.
    if (sql != m_sql) {
        m_sql = sql;
        m_paramNames = SqlDialect::ParamNames(sql);
    }
    m_params = QVector<TParam>(m_paramNames.size());
}

// Gives the text as the database's dialect needs it. The result is kept until the text or one of
// the two options compared here changes; the reference returned is overwritten by the next
// translation.
const SqlDialect::Translation &TQuery::translation(const TDatabase *db)
{
    // The options hold only templateIsMain: the translation depends on nothing else of the database.
    const bool templateIsMain = db->DialectOptions().templateIsMain;
    const bool postgres = db->DialectOptions().postgres;
    if (!m_translated || m_translatedSql != m_sql || m_translatedTemplateIsMain != templateIsMain
        || m_translatedPostgres != postgres) {
        m_translation = SqlDialect::Translate(m_sql, db->DialectOptions());
        // Where each "?" takes its value from; -1 for a name that is no parameter (ParamByName says so).
        m_translationSlots.clear();
        // One slot for each parameter of the translation, in its order. With the query's names a,
        // b and the translation's a, b, a, the slots are 0, 1, 0, so the value of a is sent twice.
        for (const QString &p : m_translation.params)
            m_translationSlots << paramIndex(p);
        // The keys are noted only after Translate succeeded. If it throws, they still differ from
        // the current text and the next call translates again.
        m_translatedSql = m_sql;
        m_translatedTemplateIsMain = templateIsMain;
        m_translatedPostgres = postgres;
        m_translated = true;
    }
    return m_translation;
}

// Position of a parameter in m_paramNames, and so in m_params, which SetSQL makes the same length;
// case is ignored and -1 means there is none.
int TQuery::paramIndex(const QString &name) const
{
    for (qsizetype i = 0; i < m_paramNames.size(); ++i)
        if (m_paramNames[i].compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

TParam &TQuery::ParamByName(const QString &name)
{
    // The reference points into m_params and does not outlive the next SetSQL, which replaces the
    // whole vector.
    if (const int i = paramIndex(name); i >= 0)
        return m_params[i];
    raise(QStringLiteral("Parameter '%1' not found").arg(name));
}

QStringList TQuery::ParamNames() const
{
    return m_paramNames;
}

TDatabase *TQuery::database() const
{
    // The database found by name stays the one while no database is made or destroyed.
    const quint64 generation = TDatabase::RegistryGeneration();
    // Once a database was made or destroyed, the kept pointer may point at an object that is gone,
    // so it is used only while the generation is the same.
    if (!m_database || m_databaseGeneration != generation) {
        m_database = TDatabase::Find(m_databaseName);
        m_databaseGeneration = generation;
    }
    TDatabase *db = m_database;
    if (!db)
        raise(QStringLiteral("Unknown database '%1'").arg(m_databaseName));
    if (!db->Connected())
        raise(QStringLiteral("Database '%1' is not connected").arg(m_databaseName));
    // A database with a separate template database sends the statements that name the template
    // there. Callers therefore have to use the database returned here and not look it up by name
    // again.
    if (db->m_templateDb) {
        // The answer is remembered for the text, a failed translation included, so a query run
        // repeatedly is not translated a second time for this test on each run.
        if (!m_namesTemplateKnown || m_namesTemplateSql != m_sql) {
            try {
                m_namesTemplate = SqlDialect::Translate(m_sql, {}).usesTemplate;
            } catch (const EDatabaseError &) {
                m_namesTemplate = false; // the server's translation reports what it cannot write
            }
            m_namesTemplateSql = m_sql;
            m_namesTemplateKnown = true;
        }
        if (m_namesTemplate)
            return db->m_templateDb.get();
    }
    return db;
}

namespace {

// Whether a value is written as NULL: a null variant, or a null text, blob, date, time or uuid.
bool isNullValue(const QVariant &v)
{
    if (v.isNull())
        return true;
    // QVariant::isNull does not look into the value it holds: a variant with a null QString or an
    // invalid QDate is not null by itself, hence the test by type.
    switch (v.typeId()) {
    case QMetaType::QString:
        return static_cast<const QString *>(v.constData())->isNull();
    case QMetaType::QByteArray:
        return static_cast<const QByteArray *>(v.constData())->isNull();
    case QMetaType::QDateTime:
        return !static_cast<const QDateTime *>(v.constData())->isValid();
    case QMetaType::QDate:
        return !static_cast<const QDate *>(v.constData())->isValid();
    case QMetaType::QTime:
        return !static_cast<const QTime *>(v.constData())->isValid();
    case QMetaType::QUuid:
        return static_cast<const QUuid *>(v.constData())->isNull();
    default:
        return false;
    }
}

// Binds a value as SQLite's Qt driver does, so that what is stored stays the same: whole numbers as integers,
// doubles as reals, blobs, texts, anything else as its text. The value must live until the statement is reset.
int bindValue(sqlite3_stmt *stmt, int index, const QVariant &v)
{
    if (isNullValue(v))
        return sqlite3_bind_null(stmt, index);
    switch (v.typeId()) {
    case QMetaType::QByteArray: {
        const auto *ba = static_cast<const QByteArray *>(v.constData());
        // SQLite gets the pointer and not a copy, so the byte array must stay unchanged until the
        // statement is reset. An empty but not null array has a valid pointer and is stored as an
        // empty blob, not as NULL.
        return sqlite3_bind_blob(stmt, index, ba->constData(), int(ba->size()), SQLITE_STATIC);
    }
    case QMetaType::Int:
        return sqlite3_bind_int(stmt, index, *static_cast<const int *>(v.constData()));
    case QMetaType::Bool:
        return sqlite3_bind_int(stmt, index, *static_cast<const bool *>(v.constData()) ? 1 : 0);
    case QMetaType::Double:
        return sqlite3_bind_double(stmt, index, *static_cast<const double *>(v.constData()));
    case QMetaType::UInt:
        // Bound in 64 bits, because a value above 2147483647 would turn negative in a 32-bit int.
        return sqlite3_bind_int64(stmt, index, *static_cast<const uint *>(v.constData()));
    case QMetaType::LongLong:
        return sqlite3_bind_int64(stmt, index, *static_cast<const qlonglong *>(v.constData()));
    case QMetaType::QString: {
        const auto *s = static_cast<const QString *>(v.constData());
        return sqlite3_bind_text16(stmt, index, s->utf16(), int(s->size() * sizeof(QChar)), SQLITE_STATIC);
    }
    default: {
        const QString s = v.toString();
        // The text made here dies at the return, so SQLite is told to take its own copy.
        return sqlite3_bind_text16(stmt, index, s.utf16(), int(s.size() * sizeof(QChar)), SQLITE_TRANSIENT);
    }
    }
}


// Finalizes a statement unless it goes back to its database's kept statements.
struct StatementHolder
{
    sqlite3_stmt *stmt = nullptr;
    // Runs when run leaves by an error: a statement that failed or was only partly bound is not
    // kept for reuse. On success run has set stmt to null, and finalizing null does nothing.
    ~StatementHolder() { sqlite3_finalize(stmt); }
};

} // namespace

namespace {

// The type name of a column of the server's rows, as a table declares it; "" for an expression's column.
QString serverTypeName(Oid type)
{
    switch (type) {
    // Several type ids share one name, so integer columns of different width all read as INTEGER.
    // An id not listed gives TEXT.
    case 16: return QStringLiteral("BOOLEAN");
    case 20: case 21: case 23: case 26: return QStringLiteral("INTEGER");
    case 700: case 701: return QStringLiteral("DOUBLE PRECISION");
    case 1700: return QStringLiteral("NUMERIC");
    case 17: return QStringLiteral("BYTEA");
    case 1082: return QStringLiteral("DATE");
    case 1114: case 1184: return QStringLiteral("TIMESTAMP");
    case 1043: case 1042: return QStringLiteral("VARCHAR");
    default: return QStringLiteral("TEXT");
    }
}

} // namespace

void TQuery::runOnServer(TDatabase *db, const QString &sql, const QVariantList &values, bool fetch)
{
    // A failed statement ends a transaction on the server; on SQLite it undoes only itself. Inside a
    // transaction each statement (its preparing too) runs under a savepoint of its own, so that a failure undoes
    // just the statement.
    struct StatementSavepoint
    {
        PGconn *conn;
        // Set only once the SAVEPOINT succeeded, so settle does nothing for a statement that runs
        // without one.
        bool held = false;
        void settle(bool failed)
        {
            // ROLLBACK TO undoes the work but leaves the savepoint standing, so it is released in
            // both cases; otherwise savepoints would pile up until the transaction ends. On a lost
            // connection there is nothing left to settle.
            if (held && PQstatus(conn) == CONNECTION_OK)
                PQclear(PQexec(conn, failed ? "ROLLBACK TO SAVEPOINT korvex_statement; RELEASE SAVEPOINT korvex_statement"
                                            : "RELEASE SAVEPOINT korvex_statement"));
            // Makes a second call harmless: after the explicit settle below, the destructor finds
            // nothing held.
            held = false;
        }
        ~StatementSavepoint() { settle(true); } // left by an error: the statement is undone
    } savepoint{db->m_server};
    if (db->m_serverStatementHook)
        db->m_serverStatementHook();
    const QString kw = SqlDialect::FirstKeyword(sql);
    // Outside a transaction the server refuses SAVEPOINT, and a failed statement undoes itself
    // anyway. Transaction commands go without one: COMMIT would end the savepoint before its
    // release, and releasing it after the caller's own SAVEPOINT would remove the caller's too.
    if (PQtransactionStatus(db->m_server) == PQTRANS_INTRANS && kw != QLatin1String("SAVEPOINT")
        && kw != QLatin1String("RELEASE") && kw != QLatin1String("ROLLBACK") && kw != QLatin1String("COMMIT")) {
        const ServerResult mark(PQexec(db->m_server, "SAVEPOINT korvex_statement"));
        if (PQresultStatus(mark.r) != PGRES_COMMAND_OK)
            db->raiseServerError(mark.r, QString());
        savepoint.held = true;
    }
    int count = 0;
    QByteArray unprepared;
    QByteArray name;
    try {
        // Gives the name of a prepared statement, or an empty name, in which case the text in
        // unprepared is sent as it is below. count receives the number of parameters the statement
        // expects.
        name = db->serverStatement(sql, &count, &unprepared);
    } catch (const EDatabaseBusy &e) {
        // Thrown anew by hand because raise would turn it into a plain EDatabaseError, and callers
        // could no longer tell a busy database from a faulty statement.
        throw EDatabaseBusy(objectName().isEmpty() ? e.Message() : objectName() + QStringLiteral(": ") + e.Message());
    } catch (const EDatabaseError &e) {
        raise(e.Message());
    }
    if (count != values.size())
        raise(QStringLiteral("Parameter count mismatch"));
    // Values go as text, typed by the statement where they stand; blobs as their bytes.
    QVarLengthArray<QByteArray, 16> texts(values.size());
    // These point into texts, which has its full size from the start and does not move its
    // elements; it has to live until the statement was sent.
    QVarLengthArray<const char *, 16> pointers(values.size());
    QVarLengthArray<int, 16> lengths(values.size()), formats(values.size());
    for (qsizetype i = 0; i < values.size(); ++i) {
        const QVariant v = toDbValue(values[i]);
        formats[i] = 0;
        // A null pointer is how libpq takes an SQL NULL; an empty text keeps a valid pointer and
        // stays an empty text.
        if (isNullValue(v)) {
            pointers[i] = nullptr;
            lengths[i] = 0;
            continue;
        }
        switch (v.typeId()) {
        case QMetaType::QByteArray:
            texts[i] = v.toByteArray();
            // Format 1 sends the bytes unchanged as binary, so a blob may contain zero bytes; its
            // length below is what tells libpq where it ends. For the texts, in format 0, libpq
            // goes by the terminating zero.
            formats[i] = 1;
            break;
        case QMetaType::Bool:
            texts[i] = v.toBool() ? "1" : "0";
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            // The shortest digits that read back as the same double: 0.1 goes as "0.1", without
            // the loss of a fixed number of digits.
            texts[i] = QByteArray::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
            break;
        default:
            texts[i] = v.toString().toUtf8();
            break;
        }
        pointers[i] = texts[i].constData();
        lengths[i] = int(texts[i].size());
    }
    ServerResult res;
    if (name.isEmpty()) {
        // The null list of types leaves it to the server to infer each parameter's type. The last
        // 0, here and in the prepared call, asks for the results as text, which the loop over the
        // rows parses.
        res.r = PQexecParams(db->m_server, unprepared.constData(), int(values.size()), nullptr, pointers.data(),
                             lengths.data(), formats.data(), 0);
    } else {
        res.r = PQexecPrepared(db->m_server, name.constData(), int(values.size()), pointers.data(), lengths.data(),
                               formats.data(), 0);
    }
    const ExecStatusType status = PQresultStatus(res.r);
    const bool failed = status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK;
    // Settled before the tests that follow: rolling back to the savepoint takes the transaction
    // out of its error state, which the second attempt requires. The result has its own memory, so
    // its error fields stay readable after these further commands.
    savepoint.settle(failed);
    // A kept statement whose table another connection changed since it was prepared is prepared again, once: its
    // failure undid nothing but itself.
    static thread_local bool t_preparedAgain = false;
    // 0A000 is the state PostgreSQL reports when a kept plan would now return other column types.
    // A statement sent unprepared has no such plan, so it is not tried again.
    const char *state = failed ? PQresultErrorField(res.r, PG_DIAG_SQLSTATE) : nullptr;
    if (state && qstrcmp(state, "0A000") == 0 && !name.isEmpty() && !t_preparedAgain
        && PQtransactionStatus(db->m_server) != PQTRANS_INERROR) {
        // Removed from the kept statements first, so that serverStatement prepares the text anew
        // instead of handing out the name that is deallocated next.
        db->m_serverStatements.remove(sql);
        PQclear(PQexec(db->m_server, ("DEALLOCATE " + name).constData()));
        t_preparedAgain = true;
        struct Again
        {
            // Clears the mark when the second attempt returns or throws. While it is set, another
            // 0A000 is reported as an ordinary error, which limits the repetition to one.
            ~Again() { t_preparedAgain = false; }
        } again;
        return runOnServer(db, sql, values, fetch);
    }
    if (failed) {
        try {
            db->raiseServerError(res.r, QString());
        } catch (const EDatabaseBusy &e) {
            throw EDatabaseBusy(objectName().isEmpty() ? e.Message() : objectName() + QStringLiteral(": ") + e.Message());
        } catch (const EDatabaseError &e) {
            raise(e.Message());
        }
    }
    // PQcmdTuples gives an empty text for commands that count no rows, and atoi makes 0 of it.
    m_rowsAffected = atoi(PQcmdTuples(res.r));
    m_lastInsertId = QVariant();
    if (!fetch)
        return;
    const int columns = PQnfields(res.r);
    m_fieldNames.clear();
    m_fieldDeclTypes.clear();
    QVarLengthArray<Oid, 32> types(columns);
    for (int i = 0; i < columns; ++i) {
        m_fieldNames << QString::fromUtf8(PQfname(res.r, i));
        types[i] = PQftype(res.r, i);
        // A column that comes straight from a table gets a type name; one computed by an
        // expression gets a null text, as it does on SQLite.
        m_fieldDeclTypes << (PQftable(res.r, i) != InvalidOid ? serverTypeName(types[i]) : QString());
    }
    // Drops the name lookups and the fields kept by Close: only the SQLite path compares kept
    // fields with the new columns and takes them back.
    fieldsChanged();
    clearRows();
    m_rowWidth = columns;
    const int rows = PQntuples(res.r);
    for (int row = 0; row < rows; ++row) {
        for (int i = 0; i < columns; ++i) {
            StoredCell c;
            c.size = 0;
            c.integer = 0;
            if (PQgetisnull(res.r, row, i)) {
                c.kind = StoredCell::NullText;
                m_cells.push_back(c);
                continue;
            }
            const char *text = PQgetvalue(res.r, row, i);
            const int size = PQgetlength(res.r, row, i);
            switch (types[i]) {
            case 16: // boolean: 1 or 0, as SQLite keeps a truth
                c.kind = StoredCell::Integer;
                // PostgreSQL writes a boolean as the text t or f.
                c.integer = text[0] == 't' ? 1 : 0;
                break;
            case 20: case 21: case 23: case 26:
                c.kind = StoredCell::Integer;
                c.integer = QByteArrayView(text, size).toLongLong();
                break;
            case 700: case 701:
                c.kind = StoredCell::Real;
                c.real = QByteArrayView(text, size).toDouble();
                break;
            case 1700: // numeric: whole numbers as integers, others as reals
                // "12" becomes the integer 12 and "12.50" the real 12.5. Digits that do not fit 64
                // bits, such as 1 followed by twenty zeros, fail toLongLong and are kept as a
                // real.
                if (std::memchr(text, '.', size_t(size))) {
                    c.kind = StoredCell::Real;
                    c.real = QByteArrayView(text, size).toDouble();
                } else {
                    bool ok = false;
                    c.integer = QByteArrayView(text, size).toLongLong(&ok);
                    c.kind = StoredCell::Integer;
                    if (!ok) {
                        c.kind = StoredCell::Real;
                        c.real = QByteArrayView(text, size).toDouble();
                    }
                }
                break;
            case 17: { // bytea
                size_t length = 0;
                unsigned char *bytes = PQunescapeBytea(reinterpret_cast<const unsigned char *>(text), &length);
                // storeBytes copies the bytes, so the buffer that libpq allocated can be freed
                // right after it.
                c = storeBytes(StoredCell::Blob, reinterpret_cast<const char *>(bytes), length);
                PQfreemem(bytes);
                break;
            }
            default:
                c = storeBytes(StoredCell::Text, text, size_t(size));
                break;
            }
            m_cells.push_back(c);
        }
        ++m_rowCount;
    }
}

void TQuery::run(const QString &sql, const QVariantList &values, bool fetch, bool templateAccess)
{
    // The caller translated the text already. With fetch the rows and field names are replaced;
    // without it an open dataset keeps both, which lets post and Delete run their statements while
    // the rows stay open.
    TDatabase *db = database();
    if (db->m_server)
        return runOnServer(db, sql, values, fetch);
    sqlite3 *h = db->Handle();
    auto fail = [&](int rc, const QString &text) {
        // The low byte is the primary code, the rest only refines it: 517 is 512 + 5, a special
        // case of SQLITE_BUSY, which is 5, and 517 & 0xff gives 5 again.
        if ((rc & 0xff) == SQLITE_BUSY)
            throw EDatabaseBusy(QStringLiteral("The database is busy: another connection kept it locked for %1 ms").arg(db->BusyTimeout()));
        // Locked is a conflict that waiting for the timeout does not solve, so it carries SQLite's
        // own text, but callers catch it as the same type as busy.
        if ((rc & 0xff) == SQLITE_LOCKED)
            throw EDatabaseBusy(objectName().isEmpty() ? text : objectName() + QStringLiteral(": ") + text);
        raise(text);
    };
    auto failOnDatabase = [&](int rc) { fail(rc, QString::fromUtf8(sqlite3_errmsg(h))); };
    // Held while the statement may be (re)prepared: SQLite prepares a statement again inside a step after the
    // schema changed, so until its rows are fetched.
    struct TemplateAccess
    {
        TDatabase *db;
        // Runs on every way out, errors included, so the permission and the text do not carry over
        // to the next statement on this connection.
        ~TemplateAccess()
        {
            db->m_templateAccess = false;
            db->m_preparing.clear();
        }
    } access{db};
    db->m_templateAccess = templateAccess;
    db->m_preparing = sql;
    // The key of the text run last is kept: a query mostly runs one text again and again, and hashing it is
    // not free. The kept key holds the text, so the same characters at the same place are the same text.
    if (m_statementKey.sql.constData() != sql.constData() || m_statementKey.sql.size() != sql.size()
        || m_statementKey.templateAccess != templateAccess)
        m_statementKey = TDatabase::statementKey(sql, templateAccess);
    const TDatabase::StatementKey &key = m_statementKey;
    // From here the holder owns the statement, whether it was a kept one or is prepared below; it
    // goes back to the database only at the very end.
    StatementHolder stmt{db->takeStatement(key)};
    if (!stmt.stmt) {
        ++g_prepareCount;
        const void *tail = nullptr;
        const int rc = sqlite3_prepare16_v3(h, sql.utf16(), int((sql.size() + 1) * sizeof(QChar)), SQLITE_PREPARE_PERSISTENT,
                                            &stmt.stmt, &tail);
        if (rc != SQLITE_OK)
            failOnDatabase(rc);
        // tail points behind the first statement. "SELECT 1; " leaves only blanks and passes,
        // "SELECT 1; SELECT 2" leaves text and is refused, since SQLite would otherwise ignore the
        // second statement silently.
        const qsizetype used = tail ? (static_cast<const QChar *>(tail) - sql.constData()) : sql.size();
        if (QStringView(sql).mid(used).trimmed().size() > 0)
            fail(SQLITE_MISUSE, QStringLiteral("Unable to execute multiple statements at a time"));
    }
    sqlite3_stmt *st = stmt.stmt;
    // For a null statement SQLite counts 0 parameters, so an empty text given without values
    // passes here and is caught by the next test.
    if (sqlite3_bind_parameter_count(st) != values.size())
        raise(QStringLiteral("Parameter count mismatch"));
    // A text of nothing but blanks and comments prepares no statement.
    if (!st)
        raise(QStringLiteral("No query"));
    // The values bound stay here until the statement is reset. Texts are bound as the UTF-8 the file holds,
    // written into one buffer here: SQLite then stores them without converting and copying each itself.
    // A value bound as it is given is not copied; only a converted one is kept here.
    QVarLengthArray<QVariant, 32> converted;
    // bound takes pointers to elements of this list, so it must not grow and move them. There is
    // at most one converted value for each given one, so this room is enough.
    converted.reserve(values.size());
    QVarLengthArray<const QVariant *, 32> bound(values.size());
    qsizetype textRoom = 0;
    for (qsizetype i = 0; i < values.size(); ++i) {
        const QVariant &given = values[i];
        const int type = given.typeId();
        if (given.isNull() || type == QMetaType::QDate || type == QMetaType::QDateTime || type == QMetaType::QTime) {
            converted.append(toDbValue(given));
            bound[i] = &converted.back();
        } else {
            bound[i] = &given;
        }
        // UTF-8 needs at most three bytes for one UTF-16 unit: "€" is one unit and three bytes, an
        // emoji two units and four bytes. The buffer is therefore never too small, and pointers
        // already bound into it stay valid.
        if (bound[i]->typeId() == QMetaType::QString && !isNullValue(*bound[i]))
            textRoom += 3 * static_cast<const QString *>(bound[i]->constData())->size() + 1;
    }
    QVarLengthArray<char, 2048> utf8(textRoom);
    // Stateless, so half a surrogate pair at the end of one text is not carried over into the
    // next.
    QStringEncoder encoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    char *next = utf8.data();
    for (qsizetype i = 0; i < bound.size(); ++i) {
        const QVariant &v = *bound[i];
        int rc;
        if (v.typeId() == QMetaType::QString && !isNullValue(v)) {
            char *end = encoder.appendToBuffer(next, *static_cast<const QString *>(v.constData()));
            // SQLite counts parameters from 1, hence i + 1. The texts lie one behind the other in
            // the buffer without a terminator, so the length has to be given.
            rc = sqlite3_bind_text(st, int(i + 1), next, int(end - next), SQLITE_STATIC);
            next = end;
        } else {
            rc = bindValue(st, int(i + 1), v);
        }
        if (rc != SQLITE_OK)
            failOnDatabase(rc);
    }
    // The first step does the whole work of a statement without rows. For a query it already
    // stands on the first row, so the loop below reads before it steps.
    int rc = sqlite3_step(st);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        failOnDatabase(rc);
    // SQLite changes this count only on INSERT, UPDATE and DELETE; after any other statement it is
    // still that of an earlier one on the connection.
    m_rowsAffected = sqlite3_changes(h);
    const qint64 insertId = sqlite3_last_insert_rowid(h);
    // The last row number belongs to the connection, too: 0 means that it has inserted no row yet
    // and becomes null.
    m_lastInsertId = insertId ? QVariant(qlonglong(insertId)) : QVariant();
    if (fetch) {
        // The columns are asked for after the first step, because that step may have prepared the
        // statement again for a changed schema and so changed them.
        const int columns = sqlite3_column_count(st);
        if (!takeKeptFields(st, columns)) {
            m_fieldNames.clear();
            m_fieldDeclTypes.clear();
            for (int i = 0; i < columns; ++i) {
                m_fieldNames << QString(static_cast<const QChar *>(sqlite3_column_name16(st, i))).remove(u'"');
                const auto *declared = static_cast<const QChar *>(sqlite3_column_decltype16(st, i));
                m_fieldDeclTypes << (declared ? QString(declared) : QString());
            }
            fieldsChanged();
        }
        clearRows();
        m_rowWidth = columns;
        // Each value kept as the file holds it: numbers as numbers, texts as their UTF-8 bytes (a NULL as a null
        // text), copied into the blocks without a conversion or an allocation of its own.
        for (; rc == SQLITE_ROW; rc = sqlite3_step(st)) {
            for (int i = 0; i < columns; ++i) {
                StoredCell c;
                c.size = 0;
                const int type = sqlite3_column_type(st, i);
                switch (type) {
                case SQLITE_INTEGER:
                    c.kind = StoredCell::Integer;
                    c.integer = sqlite3_column_int64(st, i);
                    break;
                case SQLITE_FLOAT:
                    c.kind = StoredCell::Real;
                    c.real = sqlite3_column_double(st, i);
                    break;
                case SQLITE_NULL:
                    c.kind = StoredCell::NullText;
                    c.integer = 0;
                    break;
                default: {
                    const bool blob = type == SQLITE_BLOB;
                    const char *bytes = blob ? static_cast<const char *>(sqlite3_column_blob(st, i))
                                             : reinterpret_cast<const char *>(sqlite3_column_text(st, i));
                    // Asked after sqlite3_column_text, which may convert the value: only then is
                    // this the length of the UTF-8 text. Both pointers end with the next step, so
                    // storeBytes copies at once.
                    const int size = sqlite3_column_bytes(st, i);
                    c = storeBytes(blob ? StoredCell::Blob : StoredCell::Text, bytes, size_t(size));
                    break;
                }
                }
                m_cells.push_back(c);
            }
            ++m_rowCount;
        }
        // The loop ends on errors as well as at the last row; without this test a result broken
        // off halfway would pass as complete.
        if (rc != SQLITE_DONE)
            failOnDatabase(rc);
    }
    // Only a statement that ran to its end gets here. Setting the holder to null hands the
    // ownership over, so it is not finalized while the database keeps it.
    db->keepStatement(key, std::exchange(stmt.stmt, nullptr));
}

void TQuery::Open()
{
    Close();
    // Judged by the first keyword and remembered for the text. Anything but these four is refused
    // before it reaches the database.
    if (!m_givesRowsKnown || m_givesRowsSql != m_sql) {
        const QString kw = SqlDialect::FirstKeyword(m_sql);
        m_givesRows = kw == QLatin1String("SELECT") || kw == QLatin1String("WITH") || kw == QLatin1String("PRAGMA")
                      || kw == QLatin1String("VALUES");
        m_givesRowsSql = m_sql;
        m_givesRowsKnown = true;
    }
    if (!m_givesRows)
        raise(QStringLiteral("Open needs a statement that returns rows; use ExecSQL for: %1").arg(m_sql.simplified().left(80)));
    TDatabase *db = database();
    const SqlDialect::Translation &tr = translation(db);
    QVariantList values;
    values.reserve(tr.params.size());
    // Values go in the order of the translation's parameters. A slot of -1 makes ParamByName raise
    // the error with the missing name.
    for (qsizetype i = 0; i < tr.params.size(); ++i)
        values << (m_translationSlots[i] >= 0 ? m_params[m_translationSlots[i]] : ParamByName(tr.params[i])).Value();
    run(tr.sql, values, true, tr.usesTemplate);
    // Set only after run succeeded, so a failing Open leaves the query inactive. First needs the
    // Browse state, so this has to come before it.
    m_state = State::Browse;
    db->attachQuery(this);
    m_attachedTo = db;
    // Kept beside the pointer so that Close can check whether the database still exists without
    // touching it.
    m_attachedToName = db->DatabaseName();
    rebuildVisible();
    First();
}

// Opens a dataset from rows in memory: no statement runs and no database is attached, but the
// cursor, filter and searches work as after Open.
void TQuery::OpenRows(const QStringList &fieldNames, const QVector<QVector<QVariant>> &rows)
{
    Close();
    m_fieldNames = fieldNames;
    fieldsChanged();
    m_rowWidth = int(fieldNames.size());
    for (const QVector<QVariant> &row : rows) {
        QVector<QVariant> values = row;
        // Brings every row to the number of fields: with three fields, the row 1, 2 becomes 1, 2,
        // null, and surplus values are cut off.
        values.resize(fieldNames.size());
        appendRow(values);
    }
    m_state = State::Browse;
    rebuildVisible();
    First();
}

void TQuery::Close()
{
    if (m_attachedTo) {
        // The database may have been destroyed since Open. The stored pointer is only compared,
        // and used once the registry still gives the same one under that name.
        if (TDatabase::Find(m_attachedToName) == m_attachedTo)
            m_attachedTo->detachQuery(this);
        m_attachedTo = nullptr;
    }
    m_state = State::Inactive;
    // A query mostly opens the same text again: its fields are kept for that Open (see takeKeptFields).
    if (!m_fieldNames.isEmpty()) {
        // Not done when there are no fields: Open calls Close on a query that is often closed
        // already, and storing empty lists then would throw away what the first Close kept.
        m_kept.names = std::move(m_fieldNames);
        m_kept.declTypes = std::move(m_fieldDeclTypes);
        m_kept.index = std::move(m_fieldIndex);
        m_kept.indexBuilt = m_fieldIndexBuilt;
        m_kept.first = std::move(m_fieldFirst);
        m_kept.postState = m_postState;
        m_kept.postAssigned = std::move(m_postAssigned);
        m_kept.postSql = std::move(m_postSql);
    }
    m_fieldNames.clear();
    m_fieldDeclTypes.clear();
    clearFieldLookups();
    clearRows();
    m_visible.clear();
    m_pos = 0;
    // A closed dataset stands at both ends.
    m_bof = m_eof = true;
    m_filterColumn = -1;
    m_filterValues.clear();
    // The live table stays for the next Open; its first edit checks it against the catalogue.
    m_liveChecked = false;
    m_buffer.clear();
    m_assigned.clear();
}

void TQuery::ExecSQL()
{
    TDatabase *db = database();
    const SqlDialect::Translation &tr = translation(db);
    // Set before the skip, so a statement that the translation leaves out reports 0 rows and not
    // the count of the one before.
    m_rowsAffected = 0;
    if (tr.skipped)
        return;
    QVariantList values;
    values.reserve(tr.params.size());
    for (qsizetype i = 0; i < tr.params.size(); ++i)
        values << (m_translationSlots[i] >= 0 ? m_params[m_translationSlots[i]] : ParamByName(tr.params[i])).Value();
    run(tr.sql, values, false, tr.usesTemplate);
}

// -------------------------------------------------------------------------------------------------------------------
// Cursor

void TQuery::requireActive() const
{
    if (m_state == State::Inactive)
        raise(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

// Guards the moves, searches and filters: the edit buffer belongs to the current row, and changing
// the row or the visible list under it would post its values to another one.
void TQuery::requireBrowse(const char *op) const
{
    requireActive();
    if (m_state != State::Browse)
        raise(QStringLiteral("%1: the dataset is in edit or insert mode").arg(QLatin1String(op)));
}

// Lists the stored rows that match at least one of the filter's values, in stored order. With a
// filter column set and an empty list of values, no row is visible.
void TQuery::rebuildVisible()
{
    m_visible.clear();
    for (int i = 0; i < m_rowCount; ++i)
        if (m_filterColumn < 0 || std::any_of(m_filterValues.cbegin(), m_filterValues.cend(), [&](const QVariant &v) {
                return matches(i, m_filterColumn, v, m_filterCaseInsensitive, false);
            }))
            m_visible.append(i);
    // Keeps the position inside the list: if the last of five rows, position 4, disappears, it
    // becomes 3, and with no rows left 0. The begin and end marks are left to the caller.
    if (m_pos >= m_visible.size())
        m_pos = qMax(0, int(m_visible.size()) - 1);
}

void TQuery::First()
{
    requireBrowse("First");
    m_pos = 0;
    m_bof = true;
    m_eof = m_visible.isEmpty();
}

void TQuery::Next()
{
    requireBrowse("Next");
    // On the last row the position stays and only the end mark is set, so the fields still show
    // that row. With three rows, the third Next after First is the one that reaches the end.
    if (m_pos + 1 < m_visible.size()) {
        ++m_pos;
        m_bof = false;
    } else {
        m_eof = true;
    }
}

void TQuery::Prior()
{
    requireBrowse("Prior");
    if (m_pos > 0) {
        --m_pos;
        m_eof = false;
    } else {
        m_bof = true;
    }
}

void TQuery::Last()
{
    requireBrowse("Last");
    m_pos = qMax(0, int(m_visible.size()) - 1);
    // The end mark is set although the last row is current, so a loop that runs until Eof does
    // nothing after Last.
    m_eof = true;
    m_bof = m_visible.isEmpty();
}

bool TQuery::Eof() const
{
    requireActive();
    return m_eof || m_visible.isEmpty();
}

int TQuery::RecordCount() const
{
    requireActive();
    return int(m_visible.size());
}

int TQuery::RecNo() const
{
    requireActive();
    // Counts from 1 within the visible rows; 0 means there are none.
    return m_visible.isEmpty() ? 0 : m_pos + 1;
}

void TQuery::clearFieldLookups()
{
    m_fieldIndex.clear();
    m_fieldIndexBuilt = false;
    // Inactive stands for "no statement built": post runs only in Edit or Insert, so this never
    // equals its state and the next post builds the text.
    m_postState = State::Inactive;
    m_postAssigned.clear();
    m_postSql.clear();
}

// To be called when the list of fields or the table behind them changes. It also forgets what
// Close kept, so that a later Open cannot bring back lookups or a Post statement made for other
// fields.
void TQuery::fieldsChanged()
{
    clearFieldLookups();
    m_kept = KeptFields();
}

// Takes back the fields kept by Close if the new statement has the same names and declared types
// in the same order, and with them the name index and the built Post statement. A difference
// leaves everything to be rebuilt by run.
bool TQuery::takeKeptFields(sqlite3_stmt *st, int columns)
{
    if (m_kept.names.isEmpty() || m_kept.names.size() != columns)
        return false;
    for (int i = 0; i < columns; ++i) {
        const auto *name = static_cast<const char16_t *>(sqlite3_column_name16(st, i));
        const auto *declared = static_cast<const char16_t *>(sqlite3_column_decltype16(st, i));
        if (!name || QStringView(name) != m_kept.names.at(i)
            || (declared ? QStringView(declared) : QStringView()) != m_kept.declTypes.at(i))
            return false;
    }
    m_fieldNames = std::move(m_kept.names);
    m_fieldDeclTypes = std::move(m_kept.declTypes);
    m_fieldIndex = std::move(m_kept.index);
    m_fieldIndexBuilt = m_kept.indexBuilt;
    m_fieldFirst = std::move(m_kept.first);
    // The first guess of fieldIndex is then field 0.
    m_lastField = -1;
    m_postState = m_kept.postState;
    m_postAssigned = std::move(m_kept.postAssigned);
    m_postSql = std::move(m_kept.postSql);
    m_kept = KeptFields();
    return true;
}

int TQuery::fieldIndex(const QString &name) const
{
    // Built at the first lookup, so a query whose fields are read only by position does not pay
    // for it.
    if (!m_fieldIndexBuilt) {
        m_fieldIndex.reserve(m_fieldNames.size());
        m_fieldFirst.fill(false, m_fieldNames.size());
        // The first of two fields of one name is the one found.
        for (qsizetype i = 0; i < m_fieldNames.size(); ++i)
            if (const NoCaseKey key{m_fieldNames[i]}; !m_fieldIndex.contains(key)) {
                m_fieldIndex.insert(key, int(i));
                m_fieldFirst[i] = true;
            }
        m_lastField = -1;
        m_fieldIndexBuilt = true;
    }
    // Fields are mostly asked for in their order, or one twice in a row: the last one found and the next are
    // tried first by their exact name, when no field before them has that name.
    for (const int i : {m_lastField, m_lastField + 1})
        if (i >= 0 && i < m_fieldNames.size() && m_fieldFirst.at(i) && m_fieldNames.at(i) == name) {
            m_lastField = i;
            return i;
        }
    const int i = m_fieldIndex.value(NoCaseKey{name}, -1);
    if (i >= 0)
        m_lastField = i;
    return i;
}

int TQuery::requireField(const QString &name) const
{
    requireActive();
    const int i = fieldIndex(name);
    if (i < 0)
        raise(QStringLiteral("Field '%1' not found").arg(name));
    return i;
}

TField TQuery::FieldByName(const QString &name)
{
    return TField(this, requireField(name));
}

TField TQuery::Fields(int index)
{
    requireActive();
    // Fields are counted from 0.
    if (index < 0 || index >= m_fieldNames.size())
        raise(QStringLiteral("Field index %1 out of range").arg(index));
    return TField(this, index);
}

QVariant TQuery::cell(int column) const
{
    // An edited row's field holds what was assigned to it, else what the row holds.
    if (m_state == State::Insert || (m_state == State::Edit && m_assigned[column]))
        return m_buffer[column];
    if (m_visible.isEmpty())
        return QVariant();
    return value(m_visible[m_pos], column);
}

TQuery::StoredCell TQuery::storeBytes(StoredCell::Kind kind, const char *bytes, size_t size)
{
    StoredCell c;
    // Values too long for a cell's size field or block go whole into m_others; at is then an index
    // in that list and not a place in the blocks.
    if (size > MaxStoredBytes) {
        c.kind = StoredCell::Other;
        c.size = 0;
        c.at = m_others.size();
        m_others.append(kind == StoredCell::Blob ? QVariant(QByteArray(bytes, qsizetype(size)))
                                                 : QVariant(QString::fromUtf8(bytes, qsizetype(size))));
        return c;
    }
    c.kind = kind;
    c.size = quint32(size);
    c.at = size > 0 ? m_bytes.append(bytes, size) : 0;
    return c;
}

TQuery::StoredCell TQuery::store(const QVariant &v)
{
    StoredCell c;
    c.size = 0;
    c.integer = 0;
    // Only values that read back exactly as they were given are kept typed; a null text is the NULL the file
    // gives, a QString that is null inside a valid variant is kept as it is.
    switch (v.isNull() && v.typeId() != QMetaType::QString ? QMetaType::UnknownType : v.typeId()) {
    // Only the 64-bit type is kept as Integer. An Int goes to m_others below, as it would
    // otherwise read back with another type.
    case QMetaType::LongLong:
        c.kind = StoredCell::Integer;
        c.integer = *static_cast<const qlonglong *>(v.constData());
        return c;
    case QMetaType::Double:
        c.kind = StoredCell::Real;
        c.real = *static_cast<const double *>(v.constData());
        return c;
    case QMetaType::QString: {
        if (v.isNull()) {
            c.kind = StoredCell::NullText;
            return c;
        }
        const auto *s = static_cast<const QString *>(v.constData());
        if (s->isNull())
            break;
        const QByteArray utf8 = s->toUtf8();
        if (size_t(utf8.size()) > MaxStoredBytes)
            break;
        c.kind = StoredCell::Text;
        c.size = quint32(utf8.size());
        c.at = utf8.isEmpty() ? 0 : m_bytes.append(utf8.constData(), size_t(utf8.size()));
        // A text that does not read back as itself (a lone surrogate) is kept as it is; one without surrogates
        // always reads back.
        const bool surrogates = std::any_of(s->cbegin(), s->cend(), [](QChar ch) { return ch.isSurrogate(); });
        if (!surrogates || QString::fromUtf8(utf8) == *s)
            return c;
        // Gives the room back that the text just took in the blocks, before the value is kept
        // whole in m_others.
        if (!utf8.isEmpty())
            m_bytes.takeBack(c.at);
        c.size = 0;
        c.integer = 0;
        break;
    }
    default:
        break;
    }
    c.kind = StoredCell::Other;
    c.at = m_others.size();
    m_others.append(v);
    return c;
}

QVariant TQuery::valueOf(const StoredCell &c) const
{
    switch (c.kind) {
    case StoredCell::NullText:
        // A null variant of text type, which is what store turns back into NullText.
        return QVariant(QMetaType::fromType<QString>());
    case StoredCell::Integer:
        return QVariant(qlonglong(c.integer));
    case StoredCell::Real:
        return QVariant(c.real);
    case StoredCell::Text:
        return QVariant(QString::fromUtf8(textOf(c), qsizetype(c.size)));
    case StoredCell::Blob:
        return QVariant(c.size ? QByteArray(textOf(c), qsizetype(c.size)) : QByteArray());
    default:
        return m_others[c.at];
    }
}

void TQuery::appendRow(const QVector<QVariant> &values)
{
    // Rows lie one after another in m_cells, so each must add exactly m_rowWidth cells, with nulls
    // for missing values.
    for (int i = 0; i < m_rowWidth; ++i)
        m_cells.push_back(store(i < values.size() ? values.at(i) : QVariant()));
    ++m_rowCount;
}

// Writes the assigned columns into an existing row. New texts are added to the blocks; the room of
// the old ones is only released when clearRows empties them.
void TQuery::setRow(int row, const QVector<QVariant> &values, const QList<bool> &assigned)
{
    // A column not assigned holds the value it was read with.
    for (int i = 0; i < m_rowWidth; ++i)
        if (i < assigned.size() && assigned[i])
            m_cells[size_t(row) * size_t(m_rowWidth) + size_t(i)] = store(i < values.size() ? values.at(i) : QVariant());
}

void TQuery::clearRows()
{
    // Cells refer to places in m_bytes and m_others, so the three are emptied together.
    m_cells.clear();
    m_bytes.clear();
    m_others.clear();
    m_rowCount = 0;
}

bool TQuery::matches(int row, int column, const QVariant &want, bool caseInsensitive, bool partial) const
{
    // The cell's place in the flat list: row 2, column 3 with a width of 5 is cell 2 * 5 + 3 = 13.
    const StoredCell &c = m_cells[size_t(row) * size_t(m_rowWidth) + size_t(column)];
    // A shortcut for stored numbers: it compares as sameValue does, without building a variant for
    // each row.
    if (!partial && (c.kind == StoredCell::Integer || c.kind == StoredCell::Real) && !want.isNull()
        && isNumeric(want))
        return (c.kind == StoredCell::Integer ? double(c.integer) : c.real) == want.toDouble();
    return sameValue(valueOf(c), want, caseInsensitive, partial);
}

void TQuery::setCell(int column, const QVariant &v)
{
    if (m_state != State::Edit && m_state != State::Insert)
        raise(QStringLiteral("Dataset not in edit or insert mode"));
    // Dates take their stored text form already here, so the field reads back as that text, and
    // holds can compare it with the row's text.
    m_buffer[column] = toDbValue(v);
    m_assigned[column] = true;
}

bool TQuery::LocateKey(const QString &fieldName, const QVariant &value)
{
    requireBrowse("Locate");
    const int col = requireField(fieldName.trimmed());
    const qsizetype n = m_visible.size();
    // The search starts at the current row and wraps around: with five rows and position 3 the
    // order is 3, 4, 0, 1, 2. With duplicates the one nearest ahead is found, while Locate gives
    // the first from the top.
    const qsizetype start = n == 0 ? 0 : std::clamp<qsizetype>(m_pos, 0, n - 1);
    for (qsizetype k = 0; k < n; ++k) {
        const qsizetype i = (start + k) % n;
        if (matches(m_visible[i], col, value, false, false)) {
            m_pos = int(i);
            m_bof = m_eof = false;
            return true;
        }
    }
    return false;
}

bool TQuery::Locate(const QString &fieldNames, const QVariantList &values, int options)
{
    requireBrowse("Locate");
    // One field, the common case (a record by its id): no names to split, and a number against stored numbers
    // compared as sameValue compares two numbers, without its conversions.
    if (values.size() == 1 && !fieldNames.contains(u';') && !fieldNames.trimmed().isEmpty()) {
        const int col = requireField(fieldNames.trimmed());
        const QVariant &want = values.first();
        auto number = [](const QVariant &v) {
            const int t = v.typeId();
            return !v.isNull() && (t == QMetaType::LongLong || t == QMetaType::Int || t == QMetaType::Double);
        };
        // A partial search compares beginnings of texts, so the number path is closed to it.
        const bool wantNumber = !(options & PartialKey) && number(want);
        const double wanted = wantNumber ? want.toDouble() : 0;
        for (int i = 0; i < m_visible.size(); ++i) {
            const StoredCell &c = m_cells[size_t(m_visible[i]) * size_t(m_rowWidth) + size_t(col)];
            bool match;
            if (wantNumber && (c.kind == StoredCell::Integer || c.kind == StoredCell::Real)) {
                match = (c.kind == StoredCell::Integer ? double(c.integer) : c.real) == wanted;
            } else {
                const QVariant cell = valueOf(c);
                // Numbers that store kept in m_others, an Int for example, are still compared as
                // numbers here.
                match = wantNumber && number(cell) ? cell.toDouble() == wanted
                                                   : sameValue(cell, want, options & CaseInsensitive, options & PartialKey);
            }
            if (match) {
                m_pos = i;
                m_bof = m_eof = false;
                return true;
            }
        }
        return false;
    }
    // "ID;NAME" needs two values, given in the same order; empty parts are dropped, so "ID;" is
    // one name.
    const QStringList names = fieldNames.split(u';', Qt::SkipEmptyParts);
    if (names.size() != values.size())
        raise(QStringLiteral("Locate: %1 fields but %2 values").arg(names.size()).arg(values.size()));
    QVector<int> cols;
    // Names are resolved before the search starts, so an unknown field raises an error even if no
    // row is visible.
    for (const QString &n : names)
        cols << requireField(n.trimmed());
    for (int i = 0; i < m_visible.size(); ++i) {
        bool match = true;
        for (int k = 0; k < cols.size() && match; ++k)
            match = matches(m_visible[i], cols[k], values[k], options & CaseInsensitive, options & PartialKey);
        if (match) {
            m_pos = i;
            m_bof = m_eof = false;
            return true;
        }
    }
    // Not found: the position and the begin and end marks stay as they were.
    return false;
}

void TQuery::SetFilter(const QString &fieldName, const QVariant &value, bool caseInsensitive)
{
    SetFilter(fieldName, QVariantList{value}, caseInsensitive);
}

void TQuery::SetFilter(const QString &fieldName, const QVariantList &values, bool caseInsensitive)
{
    requireBrowse("Filter");
    // An unknown field raises before anything is assigned, so the previous filter stays in force.
    m_filterColumn = requireField(fieldName);
    m_filterValues = values;
    m_filterCaseInsensitive = caseInsensitive;
    rebuildVisible();
    First();
}

void TQuery::ClearFilter()
{
    requireBrowse("Filter");
    // Column -1 means no filter; the old values stay behind unused.
    m_filterColumn = -1;
    rebuildVisible();
    First();
}

// -------------------------------------------------------------------------------------------------------------------
// Live editing

void TQuery::prepareLive(bool needKey)
{
    // The table of the text, found once while the text stays.
    if (!m_singleTableKnown || m_singleTableSql != m_sql) {
        // Remembered for the text, a negative answer too, so each edit of the same query does not
        // analyse it again.
        m_singleTableOk = SqlDialect::SingleTable(m_sql, &m_singleSchema, &m_singleTable);
        m_singleTableSql = m_sql;
        m_singleTableKnown = true;
    }
    if (!m_singleTableOk)
        raise(QStringLiteral("The query is read-only: only a query over one table can be edited"));
    QString schema = m_singleSchema;
    TDatabase *db = database();
    // The server's tables have the lower-cased names; only the company's own are there.
    const QString table = db->m_server ? m_singleTable.toLower() : m_singleTable;
    if (db->m_server && !schema.isEmpty())
        raise(QStringLiteral("The table %1.%2 of another database cannot be edited on a server").arg(schema, m_singleTable));
    if (db->DialectOptions().templateIsMain && schema.compare(QLatin1String("TARNSOURCE"), Qt::CaseInsensitive) == 0)
        schema = QStringLiteral("main");
    // Nothing has to be read if the table is the one known from the last edit.
    bool current = schema == m_liveSchema && table == m_liveTable && !m_tableColumns.isEmpty();
    // After an Open, the columns kept from before stand while the catalogue still gives the very list they
    // were read from (it gives a new one once the schema changed); a table of another schema is read again.
    if (current && !m_liveChecked) {
        const QList<TDatabase::TableColumn> catalogue = schema.isEmpty() ? db->MainTableColumns(table) : QList<TDatabase::TableColumn>();
        // The same address means the same list. m_liveCatalogue shares the list's data and so
        // keeps it alive; a newer list cannot turn up at the old address.
        current = schema.isEmpty() && !catalogue.isEmpty() && catalogue.constData() == m_liveCatalogue.constData()
                  && catalogue.size() == m_liveCatalogue.size();
    }
    m_liveChecked = true;
    if (!current) {
        // Another table or changed columns make the built Post statement wrong, so it goes
        // together with the lookups.
        fieldsChanged();
        m_liveSchema = schema;
        m_liveTable = table;
        m_tableColumns.clear();
        m_keyColumns.clear();
        m_liveCatalogue.clear();
        m_rowidKey = false;
        const QString prefix = schema.isEmpty() ? QString() : quoteName(schema) + u'.';
        QSqlQuery q(db->Connection());
        QMap<int, QString> pk;
        QString keyType;
        auto column = [&](const QString &name, const QString &type, int keyPosition) {
            m_tableColumns << name;
            // Position 0 marks a column outside the key, 1 and up its place in it. The map sorts
            // by it, so m_keyColumns follows the key's own order and not that of the table.
            if (keyPosition > 0) {
                pk.insert(keyPosition, name);
                keyType = type;
            }
        };
        if (schema.isEmpty()) {
            // The company's own tables, as the catalogue of the current schema lists them.
            m_liveCatalogue = db->MainTableColumns(table);
            for (const TDatabase::TableColumn &c : std::as_const(m_liveCatalogue))
                column(c.name, c.type, c.keyPosition);
        } else if (q.exec(QStringLiteral("PRAGMA %1table_info(%2)").arg(prefix, quoteName(table)))) {
            // In the rows of table_info, column 1 is the name, 2 the declared type and 5 the
            // position in the primary key.
            while (q.next())
                column(q.value(1).toString(), q.value(2).toString(), q.value(5).toInt());
        }
        if (m_tableColumns.isEmpty())
            raise(QStringLiteral("Table '%1' not found").arg(table));
        m_keyColumns = pk.values();
        // Only a lone key declared exactly INTEGER is the row number that SQLite assigns itself.
        m_rowidKey = pk.size() == 1 && keyType.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0;
        // Without a primary key, the first unique index over a single named column identifies the
        // rows. An index with several columns is passed over, and so is one over an expression,
        // for which SQLite gives no column name.
        if (m_keyColumns.isEmpty() && q.exec(QStringLiteral("PRAGMA %1index_list(%2)").arg(prefix, quoteName(table)))) {
            QStringList unique;
            while (q.next())
                if (q.value(2).toInt() == 1)
                    unique << q.value(1).toString();
            for (const QString &idx : unique) {
                QSqlQuery qi(db->Connection());
                QStringList cols;
                if (qi.exec(QStringLiteral("PRAGMA %1index_info(%2)").arg(prefix, quoteName(idx))))
                    while (qi.next())
                        cols << qi.value(2).toString();
                if (cols.size() == 1 && !cols.first().isEmpty()) {
                    m_keyColumns = cols;
                    break;
                }
            }
        }
    }
    // Append stops here: a new row needs the table's columns but no key to find it by.
    if (!needKey)
        return;
    if (m_keyColumns.isEmpty())
        raise(QStringLiteral("Table '%1' has no primary key or unique column: its rows cannot be edited or deleted").arg(table));
    // The key's values are read from the fetched row, so a query that leaves a key column out can
    // be read but not edited.
    for (const QString &k : m_keyColumns)
        if (fieldIndex(k) < 0)
            raise(QStringLiteral("The key column '%1' of table '%2' is not among the fields of the query").arg(k, table));
}

QString TQuery::keyMatch() const
{
    // The server reads "IS ?" only as a test of truth; its key columns are never NULL, so "=" finds the row.
    const TDatabase *db = TDatabase::Find(m_databaseName);
    // On SQLite, IS compares like "=" but also matches NULL with NULL, which a unique column may
    // contain.
    return db && db->m_server ? QStringLiteral(" = ?") : QStringLiteral(" IS ?");
}

// Tells run whether the edit goes to the template's schema. Where the template is itself the main
// database, prepareLive has renamed the schema to main and this is false.
bool TQuery::liveOnTemplate() const
{
    return m_liveSchema.compare(QLatin1String("TARNSOURCE"), Qt::CaseInsensitive) == 0;
}

void TQuery::Append()
{
    requireBrowse("Append");
    // Comes before the state changes, so an error leaves the dataset browsing. The position is not
    // touched either: after Cancel the former row is current again.
    prepareLive(false);
    m_buffer = QVector<QVariant>(m_fieldNames.size());
    m_assigned.fill(false, m_fieldNames.size());
    m_state = State::Insert;
}

void TQuery::Edit()
{
    requireBrowse("Edit");
    if (m_visible.isEmpty())
        raise(QStringLiteral("Edit: the dataset has no current row"));
    prepareLive(true);
    // The fields not assigned are read from the row (see cell); the buffer holds the assigned ones.
    m_buffer = QVector<QVariant>(m_fieldNames.size());
    m_assigned.fill(false, m_fieldNames.size());
    m_state = State::Edit;
}

void TQuery::Cancel()
{
    requireActive();
    // In Browse this changes nothing, so Cancel may be called without testing the state.
    if (m_state == State::Edit || m_state == State::Insert)
        m_state = State::Browse;
    m_buffer.clear();
    m_assigned.clear();
}

void TQuery::Post()
{
    post(false);
}

void TQuery::PostChanged()
{
    post(true);
}

// Whether writing v would leave the cell as it is. It is strict on purpose of the types: the text
// "5" does not count as the stored number 5. In doubt the answer is false, which costs only a
// write that changes nothing.
bool TQuery::holds(int row, int column, const QVariant &v) const
{
    const StoredCell &c = m_cells[size_t(row) * size_t(m_rowWidth) + size_t(column)];
    switch (c.kind) {
    case StoredCell::NullText:
        // An assigned null is the invalid variant after toDbValue.
        return !v.isValid();
    case StoredCell::Integer:
        return (v.typeId() == QMetaType::LongLong && *static_cast<const qlonglong *>(v.constData()) == c.integer)
               || (v.typeId() == QMetaType::Int && *static_cast<const int *>(v.constData()) == c.integer);
    case StoredCell::Real: {
        // The same bits: 0.0 and -0.0 differ, a NaN is written. The cell is packed: its number is read by value.
        const double real = c.real;
        return v.typeId() == QMetaType::Double
               && std::bit_cast<quint64>(*static_cast<const double *>(v.constData())) == std::bit_cast<quint64>(real);
    }
    case StoredCell::Text: {
        if (v.typeId() != QMetaType::QString)
            return false;
        const auto *s = static_cast<const QString *>(v.constData());
        return !s->isNull() && QAnyStringView::equal(QStringView(*s), QUtf8StringView(textOf(c), qsizetype(c.size)));
    }
    default:
        // Blobs and the values in m_others are not compared and so count as changed.
        return false;
    }
}

void TQuery::post(bool changedOnly)
{
    requireActive();
    if (m_state != State::Edit && m_state != State::Insert)
        raise(QStringLiteral("Dataset not in edit or insert mode"));
    auto targetText = [&] { return (m_liveSchema.isEmpty() ? QString() : quoteName(m_liveSchema) + u'.') + quoteName(m_liveTable); };
    auto tableColumn = [&](int field) {
        // Gives the name as the table spells it. A field that is computed or renamed in the query
        // has no such column and raises, but only if it was assigned.
        for (const QString &c : m_tableColumns)
            if (c.compare(m_fieldNames[field], Qt::CaseInsensitive) == 0)
                return c;
        raise(QStringLiteral("Field '%1' is not a column of table '%2'").arg(m_fieldNames[field], m_liveTable));
    };

    if (changedOnly && m_state == State::Edit) {
        const int row = m_visible[m_pos];
        // Clears the marks before the comparison with the last statement below, so the statement
        // is chosen by the fields that are really written.
        for (int i = 0; i < m_fieldNames.size(); ++i)
            if (m_assigned[i] && holds(row, i, m_buffer[i]))
                m_assigned[i] = false;
    }
    // The same fields assigned in the same state make the same statement: it is built once.
    const bool sameStatement = m_postState == m_state && m_postAssigned == m_assigned;
    QStringList cols;
    QVariantList values;
    values.reserve(m_fieldNames.size() + m_keyColumns.size());
    if (m_state == State::Insert) {
        for (int i = 0; i < m_fieldNames.size(); ++i) {
            if (!m_assigned[i])
                continue;
            if (!sameStatement)
                cols << quoteName(tableColumn(i));
            // Values are gathered even when the statement is reused, in the same field order in
            // which its columns were written.
            values << m_buffer[i];
        }
        if (!sameStatement) {
            // With A and B assigned in table T this gives INSERT INTO "T" ("A","B") VALUES (?,?).
            // Columns not assigned are left out, so the table's defaults apply to them.
            m_postSql = cols.isEmpty()
                ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(targetText())
                : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(targetText(), cols.join(u','), QStringList(cols.size(), QStringLiteral("?")).join(u','));
            m_postState = m_state;
            m_postAssigned = m_assigned;
        }
        // If this throws, the state and buffer stay, and the caller can correct the values and
        // post again or cancel.
        run(m_postSql, values, false, liveOnTemplate());
        // A key that SQLite numbered itself (INTEGER PRIMARY KEY) is taken into the new row.
        if (m_rowidKey) {
            const int key = fieldIndex(m_keyColumns.first());
            if (key >= 0 && m_buffer[key].isNull())
                m_buffer[key] = m_lastInsertId;
        }
        // The row is kept as it was assigned; defaults that the database filled in show only after
        // the next Open.
        appendRow(m_buffer);
        m_state = State::Browse;
        // Unfiltered, every row is visible in order: the new row is the last.
        int at;
        if (m_filterColumn < 0 && m_visible.size() == m_rowCount - 1) {
            m_visible.append(m_rowCount - 1);
            at = int(m_visible.size()) - 1;
        } else {
            rebuildVisible();
            // The new row may not pass the filter: indexOf then gives -1 and the cursor stays
            // where it was.
            at = int(m_visible.indexOf(m_rowCount - 1));
        }
        if (at >= 0) {
            m_pos = at;
            m_bof = m_eof = false;
        }
    } else {
        const int row = m_visible[m_pos];
        for (int i = 0; i < m_fieldNames.size(); ++i) {
            if (!m_assigned[i])
                continue;
            if (!sameStatement)
                cols << quoteName(tableColumn(i)) + QStringLiteral(" = ?");
            values << m_buffer[i];
        }
        // With nothing to write no UPDATE runs, and the edit simply ends.
        if (!values.isEmpty()) {
            QStringList where;
            for (const QString &k : m_keyColumns) {
                if (!sameStatement)
                    where << quoteName(k) + keyMatch();
                // The key is taken from the stored row and not from the buffer, so the key itself
                // can be edited: changing ID from 5 to 8 sets 8 where ID is 5. These values follow
                // those of SET, as their marks do in the text.
                values << value(row, fieldIndex(k));
            }
            if (!sameStatement) {
                m_postSql = QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(targetText(), cols.join(QStringLiteral(", ")), where.join(QStringLiteral(" AND ")));
                m_postState = m_state;
                m_postAssigned = m_assigned;
            }
            run(m_postSql, values, false, liveOnTemplate());
            // No row with that key was left. The state is still Edit and the stored row unchanged.
            if (m_rowsAffected == 0)
                raise(QStringLiteral("The row to update was not found: another user changed or deleted it"));
            // The memory copy follows only after the database accepted the change.
            setRow(row, m_buffer, m_assigned);
        }
        m_state = State::Browse;
        // Unfiltered, the visible rows stay the same.
        if (m_filterColumn >= 0)
            rebuildVisible();
    }
    m_buffer.clear();
    m_assigned.clear();
}

void TQuery::Delete()
{
    requireBrowse("Delete");
    if (m_visible.isEmpty())
        raise(QStringLiteral("Delete: the dataset has no current row"));
    prepareLive(true);
    const QString target = (m_liveSchema.isEmpty() ? QString() : quoteName(m_liveSchema) + u'.') + quoteName(m_liveTable);
    const int row = m_visible[m_pos];
    QStringList where;
    QVariantList values;
    for (const QString &k : m_keyColumns) {
        where << quoteName(k) + keyMatch();
        values << value(row, fieldIndex(k));
    }
    run(QStringLiteral("DELETE FROM %1 WHERE %2").arg(target, where.join(QStringLiteral(" AND "))), values, false,
        liveOnTemplate());
    if (m_rowsAffected == 0)
        raise(QStringLiteral("The row to delete was not found: another user changed or deleted it"));
    // Removes the row's cells, so later rows move up by one and the indexes in m_visible no longer
    // fit; rebuildVisible has to follow before any cell is read.
    m_cells.erase(size_t(row) * size_t(m_rowWidth), size_t(m_rowWidth));
    --m_rowCount;
    rebuildVisible();
    // The cursor now stands on the row that followed, or on the new last one, so the end is
    // reached only when no row is left.
    m_eof = m_visible.isEmpty();
}
