#pragma once
// The demo installation that ./run.sh starts the runtime on: "<root>/BIN" with the template database, "Korvex.INI"
// and a "Korvex.Res" branding file, "<root>/DATA" with the company DEMO and a few menu rows, and the registry
// values that point the data source at it. The top user's password is also set in the installation's template,
// so a company created from the running program can be switched to and deleted with the same sign-in. The company and its top user's password (stored as a hash) are made
// once: a later run keeps the company with its data, users and passwords.
#include "foundation/PasswordHash.h"

#include <QString>

#include <functional>

struct TDemoInstallation
{
    QString Root;        // with a trailing "/"
    QString Company;     // "DEMO"
    QString CompanyFile;
    QString UserName;    // the top user
    QString Password;    // only when this run made the company
    bool Made = false;   // this run made the company and set the password
    QString SignInFile;  // "<root>demo-signin.txt": how to sign in, readable by the owner only
};

// A further step that completes the company (its document types, made by a layer above this one), given the
// company file to work on; it raises on failure.
using DemoCompanyStep = std::function<void(const QString &companyFile)>;

// Makes the installation, or completes one made before (folders, template, branding, data source, the demo menu
// rows and date format a company needs). A company it makes gets the password, or a random one of 8 letters and
// digits when it is empty, which is also written to SignInFile. Throws Exception when a folder or file cannot be
// made. With completeCompany the company work runs on a copy of the company file that replaces it only when the
// step succeeded: a failure raises with the company as it was before the run, and a new company is not made.
TDemoInstallation MakeDemoInstallation(const QString &root, const QString &templateFile, const QString &password = QString(),
                                       int passwordIterations = DefaultPasswordIterations,
                                       const DemoCompanyStep &completeCompany = {});
