// The Access dialect: any text is translated or refused with EDatabaseError. A statement that SQLite can parse
// as it stands and that the dialect accepts must still parse after the translation, with one "?" for each
// named parameter the translation lists, and as one statement.
#include "platform/Exception.h"
#include "platform/SqlDialect.h"
#include "testing/fuzz/FuzzSupport.h"

#include <sqlite3.h>

namespace {

// The tables the seed statements name, so that they prepare fully.
const char *const schema =
    "ATTACH ':memory:' AS TARNSOURCE;"
    "CREATE TABLE TARNSOURCE.COMPANY (COMPANYID, COMPANYNAME, FINYRST, FINYRED);"
    "CREATE TABLE DUAL (X); CREATE TABLE JUNK (a); CREATE TABLE T (a, b, c);"
    "CREATE TABLE PARAMETERS (Parameterid, Transid, Name, Type);"
    "CREATE TABLE KORVEXFUNCTIONS (KorvexFunctionsId, ParentId, Caption, CTreeOrder, USERPERMISSIONS, MENUITEM);"
    "CREATE TABLE CONNECTINFO (ConnectNo, LastNumber, LastUpdated, active);"
    "CREATE TABLE MASTER (MASTERID, MODIFIEDON, MONTHNO); CREATE TABLE CRATE (currid, ratedt, exrate);"
    "CREATE TABLE SALES (SALESid, code, qty); CREATE TABLE SALESITEM (SALESITEMid, partyid);";

sqlite3 *database()
{
    static sqlite3 *db = [] {
        sqlite3 *h = nullptr;
        if (sqlite3_open(":memory:", &h) != SQLITE_OK || !SqlDialect::RegisterFunctions(h)
            || sqlite3_exec(h, schema, nullptr, nullptr, nullptr) != SQLITE_OK)
            Fuzz::Fail(QStringLiteral("no database: ") + QString::fromUtf8(sqlite3_errmsg(h)));
        return h;
    }();
    return db;
}

// What SQLite's parser makes of the text: "" when it parses (names it does not know are not its parser's
// concern), else its message. The statement's parameter count and whether more than one statement was there.
struct Parse
{
    QString syntaxError;
    bool prepared = false;
    int params = 0;
    bool moreStatements = false;
};

bool isSyntaxError(const QString &message)
{
    return message.contains(QLatin1String("syntax error")) || message.contains(QLatin1String("incomplete input"))
        || message.contains(QLatin1String("unrecognized token"));
}

Parse parse(const QByteArray &sql)
{
    Parse out;
    sqlite3_stmt *stmt = nullptr;
    const char *tail = nullptr;
    if (sqlite3_prepare_v2(database(), sql.constData(), int(sql.size()), &stmt, &tail) != SQLITE_OK) {
        const QString message = QString::fromUtf8(sqlite3_errmsg(database()));
        if (isSyntaxError(message))
            out.syntaxError = message;
        return out;
    }
    out.prepared = true;
    out.params = stmt ? sqlite3_bind_parameter_count(stmt) : 0;
    sqlite3_finalize(stmt);
    const QByteArray rest(tail, int(sql.constData() + sql.size() - tail));
    sqlite3_stmt *next = nullptr;
    if (sqlite3_prepare_v2(database(), rest.constData(), int(rest.size()), &next, nullptr) == SQLITE_OK)
        out.moreStatements = next != nullptr;
    else
        out.moreStatements = true;
    sqlite3_finalize(next);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz::Init();
    const QString access = QString::fromUtf8(Fuzz::Bytes(data, size));
    SqlDialect::Translation tr;
    try {
        tr = SqlDialect::Translate(access);
    } catch (const EDatabaseError &) {
        return 0;   // refused, naming what it cannot translate
    }
    if (tr.skipped)
        return 0;
    const QByteArray original = access.toUtf8();
    const Parse before = parse(original);
    if (!before.syntaxError.isEmpty() || before.moreStatements)
        return 0;   // not SQL that SQLite parses as it stands: nothing to compare with
    const Parse after = parse(tr.sql.toUtf8());
    if (!after.syntaxError.isEmpty())
        Fuzz::Fail(QStringLiteral("the translation of \"%1\" does not parse: %2\n%3").arg(access, after.syntaxError, tr.sql));
    if (after.moreStatements)
        Fuzz::Fail(QStringLiteral("the translation of \"%1\" holds more than one statement:\n%2").arg(access, tr.sql));
    if (after.prepared && after.params != tr.params.size())
        Fuzz::Fail(QStringLiteral("the translation of \"%1\" has %2 parameter marks for %3 parameters:\n%4")
                       .arg(access)
                       .arg(after.params)
                       .arg(tr.params.size())
                       .arg(tr.sql));
    return 0;
}
