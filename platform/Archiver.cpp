/*
 * Turns each archive operation into a zip or unzip argument list and passes it to run, which
 * starts the program and converts its outcome into output bytes or an Exception. Paths go through
 * requireAbsolute while the list is built, so a relative one raises before that process starts.
 * Methods that only check or write drop the returned output, while the others parse it or hand it
 * on. The two program paths are the object's only state, so no call depends on an earlier one.
 */
#include "platform/Archiver.h"

#include "platform/Exception.h"
#include "platform/WaitForProcess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {

// How many lines of a program's error output a failure keeps.
constexpr int KeptErrorLines = 5;

QString requireAbsolute(const QString &path)
{
    if (path.isEmpty() || QFileInfo(path).isRelative())
        throw Exception(QStringLiteral("The archive path must be absolute: %1").arg(path));
    // Resolves dots in the text alone: /data/a/../b.zip becomes /data/b.zip.
    return QDir::cleanPath(path);
}

} // namespace

// A program that is not found leaves its path empty. Construction still succeeds, and run raises
// at the first use.
Archiver::Archiver()
    : m_zip(QStandardPaths::findExecutable(QStringLiteral("zip")))
    , m_unzip(QStandardPaths::findExecutable(QStringLiteral("unzip")))
{
}

QString Archiver::ShellErrorText(int code)
{
    switch (code) {
    case 0: return QStringLiteral("The operating system is out of memory or resources.");
    case 2: return QStringLiteral("The specified file was not found.");
    case 3: return QStringLiteral("The specified path was not found.");
    case 5: return QStringLiteral("The operating system denied access to the specified file.");
    case 8: return QStringLiteral("There was not enough memory to complete the operation.");
    case 11: return QStringLiteral("The .EXE file is invalid (non-Win32 .EXE or error in .EXE image).");
    case 26: return QStringLiteral("A sharing violation occurred.");
    case 27: return QStringLiteral("The filename association is incomplete or invalid.");
    case 28: return QStringLiteral("The DDE transaction could not be completed because the request timed out.");
    case 29: return QStringLiteral("The DDE transaction failed.");
    case 30: return QStringLiteral("The DDE transaction could not be completed because other DDE transactions were being processed.");
    case 31: return QStringLiteral("There is no application associated with the given filename extension.");
    case 32: return QStringLiteral("The specified dynamic-link library was not found.");
    // An unlisted code gives a null string, so a caller has to supply its own wording.
    default: return QString();
    }
}

QByteArray Archiver::run(const QString &program, const QString &name, const QStringList &args, const QByteArray &input,
                         const QString &folder) const
{
    const QString notStarted = QStringLiteral("Error (2) \n") + ShellErrorText(2);
    if (program.isEmpty() || QFileInfo(program).isRelative())
        throw Exception(notStarted);

    QProcess process;
    process.setProgram(program);
    process.setArguments(args);
    if (!folder.isEmpty())
        process.setWorkingDirectory(folder);
    if (!RunToEnd(process, input))
        throw Exception(notStarted);

    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        const QStringList lines = QString::fromLocal8Bit(process.readAllStandardError())
                                      .split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts);
        // exitCode means something only after a normal exit, so a crashed program is reported as
        // -1.
        const int code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        // The program's own text is filled in last, so a "%1" inside it is not taken for a place
        // marker.
        throw Exception(QStringLiteral("%1 failed (exit %2): %3")
                            .arg(name)
                            .arg(code)
                            .arg(lines.mid(0, KeptErrorLines).join(u'\n')));
    }
    return process.readAllStandardOutput();
}

void Archiver::PackFile(const QString &archive, const QString &file) const
{
    // An archive that already exists is kept, and zip adds the file or replaces the entry of that
    // name; PackFolder starts afresh instead.
    run(m_zip, QStringLiteral("zip"),
        {QStringLiteral("-q"), QStringLiteral("-j"), QStringLiteral("-D"), QStringLiteral("-X"), requireAbsolute(archive),
         requireAbsolute(file)});
}

QStringList Archiver::ListEntries(const QString &archive) const
{
    const QString out = QString::fromLocal8Bit(run(m_unzip, QStringLiteral("unzip"), {QStringLiteral("-Z1"), requireAbsolute(archive)}));
    return out.split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts);
}

qint64 Archiver::UncompressedSize(const QString &archive) const
{
    // "1 file, 12345 bytes uncompressed, 678 bytes compressed:  94.5%"
    const QString out = QString::fromLocal8Bit(run(m_unzip, QStringLiteral("unzip"), {QStringLiteral("-Zt"), requireAbsolute(archive)}));
    // The sample line yields 12345, because 678 is followed by "bytes compressed" and does not
    // match.
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("(\\d+) bytes uncompressed")).match(out);
    bool ok = false;
    const qint64 size = m.hasMatch() ? m.captured(1).toLongLong(&ok) : 0;
    // ok stays false both when nothing matched and when the number overflows qint64, while a
    // genuine total of 0 sets it and is returned.
    if (!ok)
        throw Exception(QStringLiteral("unzip gave no uncompressed size for %1").arg(archive));
    return size;
}

void Archiver::Test(const QString &archive) const
{
    // The quiet test reports damage through a non-zero exit, which run raises, so returning
    // normally means the test passed.
    run(m_unzip, QStringLiteral("unzip"), {QStringLiteral("-tqq"), requireAbsolute(archive)});
}

void Archiver::ExtractEntry(const QString &archive, const QString &entry, const QString &folder) const
{
    // A letter, digit or underscore must come first, and no slash is allowed: form1.dat passes,
    // while -o, .form1 and sub/form1.dat raise.
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9_.]*$"));
    if (!plainName.match(entry).hasMatch())
        throw Exception(QStringLiteral("Not a plain entry name: %1").arg(entry));
    // Without -o unzip would ask before replacing a file.
    run(m_unzip, QStringLiteral("unzip"),
        {QStringLiteral("-qq"), QStringLiteral("-o"), QStringLiteral("-j"), requireAbsolute(archive), entry,
         QStringLiteral("-d"), requireAbsolute(folder)});
}

QByteArray Archiver::ReadEntry(const QString &archive, const QString &entry) const
{
    // unzip reads the name as a pattern: its pattern characters are escaped.
    QString pattern;
    // The name a[1].txt is passed as a\[1\].txt; unescaped, the brackets would form a set and
    // select a1.txt.
    for (QChar c : entry) {
        if (c == u'*' || c == u'?' || c == u'[' || c == u']' || c == u'\\')
            pattern += u'\\';
        pattern += c;
    }
    return run(m_unzip, QStringLiteral("unzip"), {QStringLiteral("-p"), requireAbsolute(archive), pattern});
}

void Archiver::PackFolder(const QString &archive, const QString &folder, const QStringList &entries) const
{
    const QString target = requireAbsolute(archive);
    // zip would update an existing archive, leaving old entries beside the new ones.
    QFile::remove(target);
    QByteArray list;
    for (const QString &entry : entries)
        list += QFile::encodeName(entry) + '\n';
    // Running in folder lets zip find the relative names and store them as they are; -@ makes it
    // read them from standard input, one a line.
    run(m_zip, QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-X"), QStringLiteral("-D"), target, QStringLiteral("-@")},
        list, requireAbsolute(folder));
}
