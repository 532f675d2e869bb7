#pragma once
// The demo installation that ./run.sh starts the runtime on: "<root>/BIN" with the template database, "Korvex.INI"
// and a "Korvex.Res" branding file, "<root>/DATA" with the company DEMO and a few menu rows, and the registry
// values that point the data source at it. The top user's password is set (stored as a hash) every time; an
// existing company file is kept with its data.
#include "foundation/PasswordHash.h"

#include <QString>

struct TDemoInstallation
{
    QString Root;        // with a trailing "/"
    QString Company;     // "DEMO"
    QString CompanyFile;
    QString UserName;    // the top user
    QString Password;
};

// Makes or refreshes the installation. An empty password gets a random one of 8 letters and digits. Throws
// Exception when a folder or file cannot be made.
TDemoInstallation MakeDemoInstallation(const QString &root, const QString &templateFile, const QString &password = QString(),
                                       int passwordIterations = DefaultPasswordIterations);
