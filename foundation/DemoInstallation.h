#pragma once
// The demo installation that ./run.sh starts the runtime on: "<root>/BIN" with the template database, "Korvex.INI"
// and a "Korvex.Res" branding file, "<root>/DATA" with the company DEMO and a few menu rows, and the registry
// values that point the data source at it. The top user's password is also set in the installation's template,
// so a company created from the running program can be switched to and deleted with the same sign-in. The company
// and its top user's password (stored as a hash) are made once: a later run keeps the company with its data, users
// and passwords, adds only what it lacks, and leaves it alone while a program has it open.
#include "foundation/PasswordHash.h"

#include <QList>
#include <QString>

#include <functional>

// A further user that the company step made, with its password as written to the sign-in file.
struct TDemoUser
{
    QString Name;
    QString Password;
};

struct TDemoInstallation
{
    QString Root;        // with a trailing "/"
    QString Company;     // "DEMO"
    QString CompanyFile;
    QString UserName;    // the top user
    QString Password;    // only when this run made the company
    bool Made = false;   // this run made the company and set the password
    bool Completed = false; // this run made the company or added what it lacked
    bool InUse = false;  // a program had the company open: this run left it as it was
    QString SignInFile;  // "<root>demo-signin.txt": how to sign in, readable by the owner only
    QList<TDemoUser> Users; // further users this run made, each also written to SignInFile
};

// A further part of the company (its document types, made by a layer above this one), on a connection of a data
// module connected to the company. Lacks answers whether the company needs it; Complete makes it inside the
// maker's transaction, with a connection number claimed, and raises on failure; it answers the users it made, whose
// passwords it stored hashed with that many iterations.
struct DemoCompanyStep
{
    std::function<bool(const QString &databaseName)> Lacks;
    std::function<QList<TDemoUser>(const QString &databaseName, int passwordIterations)> Complete;
    explicit operator bool() const { return bool(Complete); }
};

// Makes the installation, or completes one made before (folders, template, branding, data source, the demo menu
// rows and date format a company needs). A company it makes gets the password, or a random one of 8 letters and
// digits when it is empty, which is also written to SignInFile. Throws Exception when a folder or file cannot be
// made. A company that exists is worked on in place, in one transaction, and only when it lacks something and no
// other connection holds it (else InUse); a new one is made on a copy of the template that becomes the company
// only when every step succeeded. A failure raises with the company as it was before the run, or not made.
// A password of 8 letters and digits, without the ones that are easily mistaken for each other.
QString RandomDemoPassword();

TDemoInstallation MakeDemoInstallation(const QString &root, const QString &templateFile, const QString &password = QString(),
                                       int passwordIterations = DefaultPasswordIterations,
                                       const DemoCompanyStep &completeCompany = {});
