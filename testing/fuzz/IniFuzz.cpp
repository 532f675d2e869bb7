// The profile file: any bytes are read; saving without a change gives the same bytes; after one value is set
// and the file saved, that value reads back (trimmed) and every other key reads as before.
// Input: the file's bytes, optionally followed by "\0section\0key\0value" (else korvex / LastLogin / ACME).
#include "platform/Exception.h"
#include "platform/IniFile.h"
#include "testing/fuzz/FuzzSupport.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QPair>
#include <QRegularExpression>

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        Fuzz::Fail(QStringLiteral("cannot write ") + path);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every name that stands before an "=" on some line, in either reading of the bytes.
QStringList keyCandidates(const QByteArray &bytes)
{
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    QStringList names;
    for (const QString &text : {QString::fromUtf8(bytes), QString::fromLatin1(bytes)})
        for (const QString &line : text.split(lineEnd)) {
            const qsizetype eq = line.indexOf(u'=');
            if (eq > 0 && !names.contains(line.left(eq).trimmed()))
                names << line.left(eq).trimmed();
        }
    return names;
}

bool same(const QString &a, const QString &b)
{
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz::Init();
    const QByteArray input = Fuzz::Bytes(data, size);
    QList<QByteArray> parts = input.split('\0');
    QString section = QStringLiteral("korvex"), key = QStringLiteral("LastLogin"), value = QStringLiteral("ACME");
    QByteArray bytes = input;
    if (parts.size() >= 4) {
        value = QString::fromUtf8(parts.takeLast());
        key = QString::fromUtf8(parts.takeLast());
        section = QString::fromUtf8(parts.takeLast());
        bytes = parts.join('\0');
    }
    const QString path = QDir(Fuzz::ScratchFolder()).filePath(QStringLiteral("Korvex.INI"));
    writeFile(path, bytes);

    IniFile(path).save();
    if (readFile(path) != bytes)
        Fuzz::Fail(QStringLiteral("a save without a change altered the bytes"));

    const IniFile before(path);
    QStringList sections = before.sections();
    if (!sections.contains(section.trimmed(), Qt::CaseInsensitive))
        sections << section.trimmed();
    const QStringList keys = keyCandidates(bytes) << key.trimmed();
    struct Read
    {
        QString section, key, value;
        bool found;
    };
    QList<Read> reads;
    for (const QString &s : sections)
        for (const QString &k : keys) {
            bool found = false;
            const QString v = before.value(s, k, QString(), &found);
            reads.append({s, k, v, found});
        }

    IniFile changed(path);
    try {
        changed.setValue(section, key, value);
    } catch (const Exception &) {
        return 0;   // a name or value the file cannot hold is refused
    }
    changed.save();

    const IniFile after(path);
    bool found = false;
    if (after.value(section, key, QString(), &found) != value.trimmed() || !found)
        Fuzz::Fail(QStringLiteral("the value set does not read back"));
    for (const Read &r : reads) {
        if (same(r.section, section) && same(r.key, key))
            continue;
        bool nowFound = false;
        const QString now = after.value(r.section, r.key, QString(), &nowFound);
        if (now != r.value || nowFound != r.found)
            Fuzz::Fail(QStringLiteral("[%1] %2 changed from \"%3\" to \"%4\"").arg(r.section, r.key, r.value, now));
    }
    return 0;
}
