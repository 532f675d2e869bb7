/*
 * Keeps an INI file as a list of lines, each with its original text and line end, so that an edit
 * changes only the lines it concerns, and comments, order and blank lines survive a save. The
 * constructor decodes and parses; lookups scan the list, ignoring case; edits change the list in
 * memory, and save() writes the whole file. The static writers go through lockedUpdate, which
 * reads, changes and saves under a lock file, so that writers using it do not overwrite each
 * other's changes.
 */
#include "platform/IniFile.h"

#include "platform/Exception.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>

namespace {

// How long a writer waits for another writer of the same file before it gives up.
constexpr int LockWaitMs = 10000;

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

IniFile::IniFile(const QString &path) : m_path(path)
{
    // A file that cannot be opened yields an empty list and no error, which lets the first write
    // create it.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    parse(decode(file.readAll(), &m_latin1, &m_bom));
}

QString IniFile::decode(const QByteArray &bytes, bool *latin1, bool *bom)
{
    *bom = bytes.startsWith("\xEF\xBB\xBF");
    const QByteArray body = *bom ? bytes.mid(3) : bytes;
    // UTF-8 only when the bytes decode and encode back unchanged: an incomplete sequence at the very end (a
    // Latin-1 "\xE9" as the last byte) is not UTF-8 either.
    QString text = QString::fromUtf8(body);
    *latin1 = text.toUtf8() != body;
    if (*latin1) {
        // Decodes bytes, not body: without valid UTF-8 the three leading bytes are no mark, and
        // they stay in the text so that save() writes them back.
        text = QString::fromLatin1(bytes);
        *bom = false;
    }
    return text;
}

// Lines end in "\r\n", "\n" or a lone "\r", each kept as found.
void IniFile::parse(const QString &text)
{
    qsizetype start = 0;
    const qsizetype n = text.size();
    while (start < n) {
        qsizetype end = start;
        while (end < n && text[end] != QLatin1Char('\n') && text[end] != QLatin1Char('\r'))
            ++end;
        Line line;
        line.text = text.mid(start, end - start);
        if (end < n) {
            const qsizetype eolLength = text[end] == QLatin1Char('\r') && end + 1 < n && text[end + 1] == QLatin1Char('\n') ? 2 : 1;
            line.eol = text.mid(end, eolLength);
            end += eolLength;
        }
        start = end;
        const QString t = line.text.trimmed();
        if (t.startsWith(QLatin1Char('['))) {
            // Text after the "]" is ignored, and a line with "[" but no "]" stays an ordinary
            // line, even when it holds "=".
            const qsizetype close = t.indexOf(QLatin1Char(']'));
            if (close > 0) {
                line.kind = Kind::Section;
                line.name = t.mid(1, close - 1).trimmed();
            }
        } else if (!t.startsWith(QLatin1Char(';'))) {
            // Splits at the first "=", so path=a=b gives the value a=b; a line starting with "="
            // has no name and is no key.
            const qsizetype eq = t.indexOf(QLatin1Char('='));
            if (eq > 0) {
                line.kind = Kind::Key;
                line.name = t.left(eq).trimmed();
                line.value = t.mid(eq + 1).trimmed();
            }
        }
        m_lines.push_back(std::move(line));
    }
}

// The first of several sections with one name wins, so keys in a later duplicate are not found.
int IniFile::findSection(const QString &section) const
{
    const QString wanted = section.trimmed();
    for (size_t i = 0; i < m_lines.size(); ++i)
        if (m_lines[i].kind == Kind::Section && sameName(m_lines[i].name, wanted))
            return int(i);
    return -1;
}

int IniFile::findKey(int sectionLine, const QString &key) const
{
    const QString wanted = key.trimmed();
    for (size_t i = size_t(sectionLine) + 1; i < m_lines.size(); ++i) {
        if (m_lines[i].kind == Kind::Section)
            break;
        if (m_lines[i].kind == Kind::Key && sameName(m_lines[i].name, wanted))
            return int(i);
    }
    return -1;
}

// Answers the index just past the section's last non-blank line, where a new key goes, ahead of
// the blank lines before the next header. For [A], x=1, a blank line and [B] at indexes 0 to 3 the
// answer is 2.
int IniFile::sectionEnd(int sectionLine) const
{
    int end = sectionLine + 1;
    for (size_t i = size_t(sectionLine) + 1; i < m_lines.size(); ++i) {
        if (m_lines[i].kind == Kind::Section)
            break;
        if (!m_lines[i].text.trimmed().isEmpty())
            end = int(i) + 1;
    }
    return end;
}

QString IniFile::newLineEnd() const
{
    for (const Line &line : m_lines)
        if (!line.eol.isEmpty())
            return line.eol;
    return QStringLiteral("\n");
}

bool IniFile::hasSection(const QString &section) const
{
    return findSection(section) >= 0;
}

bool IniFile::hasKey(const QString &section, const QString &key) const
{
    const int s = findSection(section);
    return s >= 0 && findKey(s, key) >= 0;
}

QString IniFile::value(const QString &section, const QString &key, const QString &defaultValue, bool *found) const
{
    const int s = findSection(section);
    const int k = s >= 0 ? findKey(s, key) : -1;
    if (found)
        *found = k >= 0;
    return k >= 0 ? m_lines[size_t(k)].value : defaultValue;
}

QStringList IniFile::sections() const
{
    QStringList names;
    for (const Line &line : m_lines)
        if (line.kind == Kind::Section && !names.contains(line.name, Qt::CaseInsensitive))
            names << line.name;
    return names;
}

void IniFile::addSection(const QString &section)
{
    const QString name = section.trimmed();
    if (name.isEmpty() || name.contains(QLatin1Char(']')) || name.contains(QLatin1Char('\n'))
        || name.contains(QLatin1Char('\r')))
        throw Exception(QStringLiteral("Invalid section name \"%1\".").arg(section));
    if (findSection(name) >= 0)
        return;
    const QString eol = newLineEnd();
    if (!m_lines.empty()) {
        Line &last = m_lines.back();
        if (last.eol.isEmpty())
            last.eol = eol;
        if (!last.text.trimmed().isEmpty())
            m_lines.push_back(Line{QString(), eol, Kind::Other, QString(), QString()});
    }
    m_lines.push_back(Line{QLatin1Char('[') + name + QLatin1Char(']'), eol, Kind::Section, name, QString()});
}

void IniFile::removeSection(const QString &section)
{
    // Loops because a name may occur more than once; each pass removes the header with everything
    // up to the next one, comments included, so the loop ends.
    for (int s = findSection(section); s >= 0; s = findSection(section)) {
        size_t end = size_t(s) + 1;
        while (end < m_lines.size() && m_lines[end].kind != Kind::Section)
            ++end;
        m_lines.erase(m_lines.begin() + s, m_lines.begin() + qsizetype(end));
    }
}

void IniFile::setValue(const QString &section, const QString &key, const QString &value)
{
    const QString name = key.trimmed();
    // parse() would read such a name back differently: "=" would end it early, a leading "[" or
    // ";" would make the line a header or a comment, and a line break would split it.
    if (name.isEmpty() || name.contains(QLatin1Char('=')) || name.startsWith(QLatin1Char('['))
        || name.startsWith(QLatin1Char(';')) || name.contains(QLatin1Char('\n')) || name.contains(QLatin1Char('\r')))
        throw Exception(QStringLiteral("Invalid key name \"%1\".").arg(key));
    if (value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r')))
        throw Exception(QStringLiteral("The value of \"%1\" must be a single line.").arg(name));

    // Comes after the checks on key and value, so a refused one leaves no new section behind; once
    // it returns, findSection cannot fail.
    addSection(section);
    const int s = findSection(section);
    // Trimmed as parse() would trim it, so value() answers the same before and after a save.
    const QString v = value.trimmed();
    const int k = findKey(s, name);
    if (k >= 0) {
        Line &line = m_lines[size_t(k)];
        // Keeps the key's spelling from the file and the line's own end; blanks around "=" are
        // dropped.
        line.text = line.name + QLatin1Char('=') + v;
        line.value = v;
        return;
    }
    const int at = sectionEnd(s);
    const QString eol = newLineEnd();
    // at - 1 is the header at least, so the index is valid. The end is added before the insert,
    // which may move the lines and leave this reference dangling.
    Line &before = m_lines[size_t(at - 1)];
    if (before.eol.isEmpty())
        before.eol = eol;
    m_lines.insert(m_lines.begin() + at, Line{name + QLatin1Char('=') + v, eol, Kind::Key, name, v});
}

void IniFile::save() const
{
    QString text;
    for (const Line &line : m_lines)
        text += line.text + line.eol;

    // A Latin-1 file stays Latin-1 while its text fits and reads back the same; once its Latin-1 bytes would
    // pass for UTF-8 (the edit removed the only bytes that are not), it is written as UTF-8, so that no value
    // reads differently afterwards.
    QByteArray bytes;
    bool latin1 = m_latin1;
    if (latin1) {
        for (const QChar c : text)
            if (c.unicode() > 0xff) {
                latin1 = false;
                break;
            }
    }
    if (latin1) {
        bytes = text.toLatin1();
        bool readsLatin1 = false, bom = false;
        // For example, a lone "Ã©" becomes the bytes C3 A9, which decode() takes for UTF-8 and
        // reads as "é".
        if (decode(bytes, &readsLatin1, &bom) != text)
            latin1 = false;
    }
    if (!latin1) {
        bytes = m_bom ? QByteArray("\xEF\xBB\xBF") : QByteArray();
        bytes += text.toUtf8();
    }

    const QFileInfo info(m_path);
    if (!QDir().mkpath(info.absolutePath()))
        throw Exception(QStringLiteral("Unable to create the folder %1.").arg(info.absolutePath()));
    QSaveFile file(m_path);
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed
    // or short write leaves the old file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw Exception(QStringLiteral("Unable to write %1: %2").arg(m_path, file.errorString()));
}

void IniFile::lockedUpdate(const QString &path, const std::function<void(IniFile &)> &change)
{
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        throw Exception(QStringLiteral("Unable to create the folder %1.").arg(info.absolutePath()));
    QLockFile lock(path + QStringLiteral(".lock"));
    if (!lock.tryLock(LockWaitMs))
        throw Exception(QStringLiteral("Unable to write %1: it is locked by another program.").arg(path));
    // Read only once the lock is held, so that it includes what the previous writer saved. When
    // change throws, nothing is saved and the lock is released on the way out.
    IniFile ini(path);
    change(ini);
    ini.save();
}

void IniFile::writeValue(const QString &path, const QString &section, const QString &key, const QString &value)
{
    lockedUpdate(path, [&](IniFile &ini) { ini.setValue(section, key, value); });
}

void IniFile::writeSection(const QString &path, const QString &section)
{
    lockedUpdate(path, [&](IniFile &ini) { ini.addSection(section); });
}

void IniFile::deleteSection(const QString &path, const QString &section)
{
    lockedUpdate(path, [&](IniFile &ini) { ini.removeSection(section); });
}

QString IniFile::resolveFileName(const QString &folder, const QString &fileName)
{
    const QDir dir(folder);
    const QString exact = dir.filePath(fileName);
    if (QFileInfo::exists(exact))
        return exact;
    // Finds a name stored in another case where the file system tells case apart. The list is
    // sorted, so the choice between several candidates does not depend on directory order.
    const QStringList entries = dir.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                              QDir::Name);
    for (const QString &entry : entries)
        if (sameName(entry, fileName))
            return dir.filePath(entry);
    return exact;
}
