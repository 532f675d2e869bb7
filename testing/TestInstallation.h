#pragma once
// A temporary installation for tests: "<tmp>/Fennmark/Korvex/" with "BIN" (the template database generated from
// schema/ and an empty "Korvex.INI") and "DATA". The registry store of this process points into the root while
// the object lives: SERVERPATH names DATA, the data source's DBQ names the template until a company is made.
#include "platform/TDatabase.h"

#include <QString>
#include <QTemporaryDir>
#include <memory>

class TestInstallation
{
public:
    TestInstallation();
    ~TestInstallation();
    TestInstallation(const TestInstallation &) = delete;
    TestInstallation &operator=(const TestInstallation &) = delete;

    QString Root() const { return m_root; }       // ends with "/"
    QString BinPath() const { return m_root + QStringLiteral("BIN/"); }
    QString DataPath() const { return m_root + QStringLiteral("DATA/"); }
    QString TemplateFile() const { return BinPath() + QStringLiteral("TARNSOURCE") + CompanyExtension(); }
    QString CompanyFile(const QString &id) const { return DataPath() + id + CompanyExtension(); }

    // A company made as the system makes one: the template checkpointed and copied to DATA/<id>.mdb; the data
    // source's DBQ then names it. Answers the file.
    QString CreateCompany(const QString &id);

    // A connection of that name on a file of this installation, with the template attached.
    std::unique_ptr<TDatabase> Connect(const QString &databaseName, const QString &file) const;

private:
    static QString CompanyExtension();

    QTemporaryDir m_tmp;
    QString m_root;
    QByteArray m_savedRegistry;
    bool m_hadRegistry = false;
};
