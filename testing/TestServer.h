#pragma once
// A database of its own on the PostgreSQL server of the test run (./test.sh starts one and names it in the
// KORVEX_PG_* variables), made for one test and dropped after it. Without a server the test skips, saying why.
#include "platform/TDatabase.h"

#include <QString>

class TPDM;

class TestServer
{
public:
    // Carries the company the data module is connected to, as written so far, to the empty server database of
    // `source` and connects the module there under the company's id with a connection number of its own; the
    // file is closed. A failure raises Exception.
    static void CarryCompany(TPDM &pdm, const QString &companyId, const TDatabase::ServerSource &source);

    // The server of the run, or false with the reason there is none.
    static bool Available(QString *whyNot);
    // The server of the run and its role that signs in with a password, or false with the reason there is none.
    static bool SignInRole(QString *user, QString *password, QString *whyNot);
    // The sign-in to one database of the server (the administration database when none is named).
    static TDatabase::ServerSource SourceFor(const QString &database = {});

    // Makes an empty database; the destructor drops it.
    TestServer();
    ~TestServer();
    TestServer(const TestServer &) = delete;
    TestServer &operator=(const TestServer &) = delete;

    const QString &DatabaseName() const { return m_database; }
    TDatabase::ServerSource Source() const { return SourceFor(m_database); }

private:
    QString m_database;
};
