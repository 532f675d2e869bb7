#pragma once
// A private home for one benchmark run: the configuration, runtime folder and registry file of the programs point into
// a temporary folder, so a run reads and leaves nothing of the user's own set-up. Made before the application object.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

class BenchHome
{
public:
    BenchHome() : m_dir(QDir::tempPath() + QStringLiteral("/korvex-bench-XXXXXX"))
    {
        QDir(m_dir.path()).mkpath(QStringLiteral("config"));
        QDir(m_dir.path()).mkpath(QStringLiteral("runtime"));
        QFile::setPermissions(m_dir.path() + QStringLiteral("/runtime"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.path() + QStringLiteral("/config")));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir.path() + QStringLiteral("/runtime")));
        qputenv("KORVEX_REGISTRY", QFile::encodeName(m_dir.path() + QStringLiteral("/registry.ini")));
    }

    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};
