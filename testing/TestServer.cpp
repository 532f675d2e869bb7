/*
 * Gives a test its own PostgreSQL database and can move a file-based company into it. Server and
 * sign-in come from KORVEX_PG_* variables, read afresh on each call. The constructor does not
 * check them, so a test asks Available or SignInRole first and skips on false.
 */
#include "testing/TestServer.h"

#include "foundation/UPDM.h"
#include "foundation/uConnection.h"
#include "platform/Exception.h"
#include "platform/ServerCompany.h"

#include <QCoreApplication>
#include <QUuid>

namespace {

// Runs one statement of the server's own on the administration database.
void administer(const QString &sql)
{
    // The random part keeps connection names distinct within the process. The administration
    // database is used because PostgreSQL cannot drop the database a session is connected to.
    TDatabase admin(QStringLiteral("ServerAdmin-") + QUuid::createUuid().toString(QUuid::Id128));
    admin.OpenServer(TestServer::SourceFor());
    admin.ExecSQL(sql);
}

} // namespace

bool TestServer::Available(QString *whyNot)
{
    // A skip reason wins even when a host is set. whyNot must not be null, since each refusal
    // writes to it.
    const QString skip = qEnvironmentVariable("KORVEX_PG_SKIP");
    if (!skip.isEmpty()) {
        *whyNot = QStringLiteral("no PostgreSQL server for this run: ") + skip;
        return false;
    }
    if (qEnvironmentVariableIsEmpty("KORVEX_PG_HOST")) {
        *whyNot = QStringLiteral("no PostgreSQL server: KORVEX_PG_HOST is not set (./test.sh starts one)");
        return false;
    }
    return true;
}

bool TestServer::SignInRole(QString *user, QString *password, QString *whyNot)
{
    if (!Available(whyNot))
        return false;
    *user = qEnvironmentVariable("KORVEX_PG_SIGNIN_USER");
    *password = qEnvironmentVariable("KORVEX_PG_SIGNIN_PASSWORD");
    if (user->isEmpty()) {
        *whyNot = QStringLiteral("the server of the run has no role that signs in with a password");
        return false;
    }
    return true;
}

void TestServer::CarryCompany(TPDM &pdm, const QString &companyId, const TDatabase::ServerSource &source)
{
    // The number is given back while the company file is still connected; after Close it could not
    // be released there.
    ReleaseConnection();
    const QString file = pdm.KorvexDB.FilePath();
    pdm.KorvexDB.Close();
    {
        // The block ends the copying connection before the module connects to the same database.
        TDatabase copy(QStringLiteral("ServerCopy"));
        copy.OpenServer(source);
        CopyFileToServer(file, copy);
    }
    if (!pdm.ConnectServer(companyId, source))
        throw Exception(QStringLiteral("the test company does not connect on the server"));
    if (!RegisterConnection())
        throw Exception(QStringLiteral("no connection number on the server"));
}

TDatabase::ServerSource TestServer::SourceFor(const QString &database)
{
    TDatabase::ServerSource s;
    s.host = qEnvironmentVariable("KORVEX_PG_HOST");
    s.port = qEnvironmentVariableIntValue("KORVEX_PG_PORT");
    // An unset or non-numeric port reads as 0 and becomes PostgreSQL's default.
    if (s.port == 0)
        s.port = 5432;
    s.user = qEnvironmentVariable("KORVEX_PG_USER");
    s.password = qEnvironmentVariable("KORVEX_PG_PASSWORD");
    s.database = database.isEmpty() ? qEnvironmentVariable("KORVEX_PG_DATABASE", QStringLiteral("postgres")) : database;
    return s;
}

// Process 4711 might get korvex_4711_0f3a9c21b7de: lower-case letters, digits and underscores
// only, so the name needs no quoting in SQL.
TestServer::TestServer()
    : m_database(QStringLiteral("korvex_%1_%2")
                     .arg(QCoreApplication::applicationPid())
                     .arg(QUuid::createUuid().toString(QUuid::Id128).left(12)))
{
    administer(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8'").arg(m_database));
}

TestServer::~TestServer()
{
    try {
        // FORCE ends sessions still open on the database, which would otherwise make the drop
        // fail.
        administer(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_database));
    } catch (const EDatabaseError &) {
        // The cluster of the run is thrown away at its end.
    }
}
