/*
 * Looks up and stores one sign-in's password in a colon-separated text file. Reading and writing
 * share one splitter, which undoes the escapes that passwordField adds, so a field holding ":" or
 * "\" survives the round trip. Reading refuses a file whose permissions let group or others in,
 * and takes the first matching line. Writing holds a lock file from the read of the old lines
 * until the replacement, so another writer using the same lock cannot slip in between.
 */
#include "platform/PasswordFile.h"

#include "platform/Exception.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QStringList>
#include <QTemporaryFile>

namespace {

// The fields of one line of a password file, with its escapes undone.
QStringList passwordFields(const QString &line)
{
    QStringList fields(1);
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        // The first four unescaped colons separate fields; later ones stay in the password:
        // "h:1:d:u:p:q" gives five fields, the last being "p:q". A backslash ending the line has
        // nothing to escape and is kept.
        if (c == u'\\' && i + 1 < line.size())
            fields.back() += line[++i];
        else if (c == u':' && fields.size() < 5)
            fields.append(QString());
        else
            fields.back() += c;
    }
    return fields;
}

} // namespace

PasswordFileLine ReadPasswordFile(const QString &path, const QString &host, int port, const QString &database,
                                  const QString &user)
{
    PasswordFileLine out;
    QFile file(path);
    if (!file.exists())
        return out;
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                            | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    if (file.permissions() & others) {
        out.Error = QStringLiteral("The password file %1 can be read by other users: make it readable by its owner only.")
                        .arg(QDir::toNativeSeparators(path));
        return out;
    }
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        out.Error = QStringLiteral("The password file %1 cannot be read: %2").arg(QDir::toNativeSeparators(path), file.errorString());
        return out;
    }
    const QString wanted[] = {host, QString::number(port), database, user};
    for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        // Trimming serves this test only; the line is split untrimmed, so spaces in a password are
        // kept.
        if (line.trimmed().isEmpty() || line.trimmed().startsWith(u'#'))
            continue;
        const QStringList f = passwordFields(line.endsWith(u'\r') ? line.chopped(1) : line);
        if (f.size() != 5)
            continue;
        bool match = true;
        for (int i = 0; i < 4 && match; ++i)
            match = f[i] == QLatin1String("*") || f[i] == wanted[i];
        if (match) {
            out.Found = true;
            out.Password = f[4];
            break;
        }
    }
    return out;
}

namespace {

// A field of a line with ":" and "\" escaped.
QString passwordField(QString text)
{
    // Backslashes go first; otherwise those added before colons would be doubled. "a:\" becomes
    // "a:\\" and then "a\:\\".
    text.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    text.replace(QLatin1String(":"), QLatin1String("\\:"));
    return text;
}

} // namespace

void WritePasswordFile(const QString &passfile, const QString &host, int port, const QString &database,
                       const QString &user, const QString &password)
{
    QLockFile lock(passfile + QStringLiteral(".lock"));
    if (!lock.tryLock(10000))
        throw Exception(QStringLiteral("Unable to write %1: it is locked by another program.").arg(QDir::toNativeSeparators(passfile)));
    const QString wanted[] = {host, QString::number(port), database, user};
    QStringList lines;
    QFile old(passfile);
    if (old.open(QIODevice::ReadOnly | QIODevice::Text)) {
        for (const QString &line : QString::fromUtf8(old.readAll()).split(u'\n')) {
            const QStringList f = passwordFields(line);
            bool same = f.size() == 5;
            // Fields are compared literally, so a "*" line is replaced only when the sign-in
            // itself holds "*" there.
            for (int i = 0; i < 4 && same; ++i)
                same = f[i] == wanted[i];
            if (!same && !line.isEmpty())
                lines << line;
        }
    }
    QStringList fields;
    for (const QString &w : wanted)
        fields << passwordField(w);
    fields << passwordField(password);
    lines << fields.join(u':');
    QTemporaryFile out(passfile + QStringLiteral(".XXXXXX"));
    if (!out.open())
        throw Exception(QStringLiteral("Unable to write %1: %2").arg(QDir::toNativeSeparators(passfile), out.errorString()));
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    out.write((lines.join(u'\n') + u'\n').toUtf8());
    // Buffered write errors have to show here, while the old file still exists.
    if (!out.flush())
        throw Exception(QStringLiteral("Unable to write %1: %2").arg(QDir::toNativeSeparators(passfile), out.errorString()));
    // rename() does not overwrite an existing file, so the old one has to go first.
    QFile::remove(passfile);
    if (!out.rename(passfile))
        throw Exception(QStringLiteral("Unable to write %1: %2").arg(QDir::toNativeSeparators(passfile), out.errorString()));
    // The object now carries the final name and would delete that file in its destructor.
    out.setAutoRemove(false);
}
