#pragma once
// The print spool of tests: records every job with the bytes of its file and prints nothing.
#include "platform/PrintSpool.h"

#include <QByteArray>
#include <QList>

class RecordingPrintSpool : public PrintSpool
{
public:
    struct Job
    {
        QString command;
        QString program;
        QStringList arguments;   // the command's own arguments followed by the file
        QString file;
        QByteArray bytes;        // the file's contents when it was submitted
    };

    RecordingPrintSpool() = default;
    ~RecordingPrintSpool() override;

    // Installs itself as the program's spool for its lifetime (the previous one comes back after).
    void installAsService();

    void Submit(const QString &command, const QString &file, bool removeWhenDone) override;
    const QList<Job> &jobs() const { return m_jobs; }

    // Conversions: recorded, the program's start answered by converterPresent; the file named by convertedName
    // (in the conversion's folder) is then left holding convertedBytes, as the program would leave it.
    struct Conversion
    {
        QString program;
        QStringList arguments;   // the command's own arguments followed by the file
        QString file;
        QString folder;
        QByteArray bytes;        // the file's contents when it was handed over
    };
    bool Convert(const QString &command, const QString &file, const QString &folder) override;
    const QList<Conversion> &conversions() const { return m_conversions; }
    bool converterPresent = true;
    QString convertedName;
    QByteArray convertedBytes;

private:
    QList<Job> m_jobs;
    QList<Conversion> m_conversions;
    PrintSpool *m_previous = nullptr;
    bool m_installed = false;
};
