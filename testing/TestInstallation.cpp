/*
 * Builds a throwaway installation in the system's temporary folder and points KORVEX_REGISTRY at a
 * store inside it. The constructor lays down folders, template and ini before it writes the
 * registry; CreateCompany then copies that template and redirects the data source. The variable is
 * process-wide, so overlapping objects must be destroyed in reverse order of creation.
 */
#include "testing/TestInstallation.h"

#include "foundation/uKorvexIni.h"
#include "platform/CompanyFile.h"
#include "platform/Exception.h"
#include "platform/Registry.h"
#include "platform/TQuery.h"

#include <QDir>
#include <QFile>

#ifndef KORVEX_TEMPLATE_DB
#error "KORVEX_TEMPLATE_DB names the generated template database"
#endif

QString TestInstallation::CompanyExtension()
{
    return QString::fromLatin1(CompanyFileExtension);
}

TestInstallation::TestInstallation() : m_tmp(QDir::tempPath() + QStringLiteral("/korvex-inst-XXXXXX"))
{
    if (!m_tmp.isValid())
        throw Exception(QStringLiteral("Cannot make a temporary installation folder"));
    // The closing slash matters: BinPath and DataPath append their folder names directly.
    m_root = m_tmp.path() + QStringLiteral("/Fennmark/Korvex/");
    if (!QDir().mkpath(BinPath()) || !QDir().mkpath(DataPath()))
        throw Exception(QStringLiteral("Cannot make the installation folders under %1").arg(m_root));
    TDatabase::CopyDatabaseFile(QStringLiteral(KORVEX_TEMPLATE_DB), TemplateFile());
    QFile ini(BinPath() + QString::fromLatin1(KorvexIniFileName));
    if (!ini.open(QIODevice::WriteOnly) || ini.write("[korvex]\n") < 0)
        throw Exception(QStringLiteral("Cannot write %1").arg(ini.fileName()));
    ini.close();

    // The flag separates an unset variable from an empty one. Failures above throw before the
    // environment is touched, as no destructor runs for a half-built object.
    m_hadRegistry = qEnvironmentVariableIsSet("KORVEX_REGISTRY");
    m_savedRegistry = qgetenv("KORVEX_REGISTRY");
    // Has to come before the two writes, which belong in the temporary store.
    qputenv("KORVEX_REGISTRY", QFile::encodeName(m_root + QStringLiteral("registry.ini")));
    Registry::WriteString(QString::fromLatin1(KorvexMakerKey), QString::fromLatin1(ServerPathValue), QDir::toNativeSeparators(DataPath()));
    Registry::WriteString(QString::fromLatin1(DataSourceKey), QString::fromLatin1(DataSourceFileValue), QDir::toNativeSeparators(TemplateFile()));
}

TestInstallation::~TestInstallation()
{
    // Runs before m_tmp is destroyed, so the variable stops naming the store before its folder
    // goes.
    if (m_hadRegistry)
        qputenv("KORVEX_REGISTRY", m_savedRegistry);
    else
        qunsetenv("KORVEX_REGISTRY");
}

QString TestInstallation::CreateCompany(const QString &id)
{
    if (!IsCompanyId(id))
        throw Exception(QStringLiteral("Invalid company identifier '%1'").arg(id));
    const QString file = CompanyFile(id);
    TDatabase::CopyDatabaseFile(TemplateFile(), file);
    {
        // A company knows its own identifier, as company creation writes it.
        auto db = Connect(QStringLiteral("TestInstallationSetup"), file);
        TQuery q(nullptr, db->DatabaseName());
        q.SetSQL(QStringLiteral("UPDATE CONTROL SET companyid = :id"));
        // The file name keeps the caller's case; the stored identifier is upper case.
        q.ParamByName(QStringLiteral("id")).SetAsString(id.toUpper());
        q.ExecSQL();
    }
    // With several companies, the data source names the one created last.
    Registry::WriteString(QString::fromLatin1(DataSourceKey), QString::fromLatin1(DataSourceFileValue), QDir::toNativeSeparators(file));
    return file;
}

std::unique_ptr<TDatabase> TestInstallation::Connect(const QString &databaseName, const QString &file) const
{
    // The caller owns the connection and should drop it before this object, whose folder holds the
    // file.
    auto db = std::make_unique<TDatabase>(databaseName);
    db->SetTemplateFile(TemplateFile());
    db->Open(file);
    return db;
}
