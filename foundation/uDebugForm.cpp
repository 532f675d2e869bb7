/*
 * Turns trace lines into indented text records while tracing is visible. Trace offers a line to
 * the status callback and passes it on; ProcessTraceLine consumes the control lines, and the rest
 * reach WriteTraceLine, which either holds them in the cache or indents and appends them. The
 * stack of saved levels links these steps: its top entry is the base from which the depth of each
 * written line is counted.
 */
#include "foundation/uDebugForm.h"

#include "foundation/CurrentValues.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <utility>

void Trace(const QString &line)
{
    TTraceProtocol::Instance().Trace(line);
}

bool TraceOn()
{
    return Current().TraceOn;
}

TTraceProtocol &TTraceProtocol::Instance()
{
    static TTraceProtocol instance;
    return instance;
}

void TTraceProtocol::Trace(const QString &line)
{
    if (!m_visible)
        return;
    // Called before control lines are recognised, so the callback receives those as well.
    if (m_lineShown)
        m_lineShown(line);
    ProcessTraceLine(line);
}

void TTraceProtocol::ProcessTraceLine(const QString &line)
{
    if (!m_visible)
        return;
    // Makes the present level the base of what follows: after "# 2#a" the level is 2, so a "# 1#b"
    // sent after this line is indented by 2 + 1 - 1 = 2 blanks and sets level 3.
    if (line == QLatin1String("#savelevel#")) {
        m_savedLevels.append(m_currentLevel);
        return;
    }
    if (line == QLatin1String("#resetlevel#")) {
        // A reset without a matching save leaves the level alone, as takeLast needs a non-empty
        // list.
        if (!m_savedLevels.isEmpty())
            m_currentLevel = m_savedLevels.takeLast();
        return;
    }
    // Takes a single digit. The new level does not indent the next line by itself; it counts once
    // a "#savelevel#" pushes it as the base.
    static const QRegularExpression setLevel(QStringLiteral("^#level=(\\d)#$"));
    if (const auto match = setLevel.match(line); match.hasMatch()) {
        m_currentLevel = match.captured(1).toInt();
        return;
    }
    if (line == QLatin1String("#startcache#")) {
        m_caching = true;
        return;
    }
    if (line == QLatin1String("#clearcache#")) {
        m_caching = false;
        m_cache.clear();
        return;
    }
    if (line == QLatin1String("#endcache#")) {
        // Caching must end before the replay, or WriteTraceLine would put each line back into the
        // cache. Held lines are still raw, so they are indented by the base in force now, not the
        // one when they arrived.
        m_caching = false;
        const QStringList held = std::exchange(m_cache, {});
        for (const QString &heldLine : held)
            WriteTraceLine(heldLine);
        return;
    }
    WriteTraceLine(line);
}

void TTraceProtocol::WriteTraceLine(const QString &line)
{
    if (m_caching) {
        m_cache.append(line);
        return;
    }
    const int base = m_savedLevels.isEmpty() ? 0 : m_savedLevels.last();

    // "#dd#text": a depth field of two characters between hashes. A line of another form is written whole at depth 1,
    // so a malformed line never disturbs the engine that sent it.
    int depth = 1;
    QString text = line;
    if (line.size() >= 4 && line.at(0) == u'#' && line.at(3) == u'#') {
        bool ok = false;
        const int parsed = line.mid(1, 2).trimmed().toInt(&ok);
        if (ok && parsed >= 0) {
            depth = parsed;
            text = line.mid(4);
        }
    }

    // Depth 0 without a saved level gives -1, hence the test for a positive width.
    const int indentWidth = base + depth - 1;
    const QString indent = indentWidth > 0 ? QString(indentWidth, u' ') : QString();
    m_currentLevel = base + depth;

    // "\r\n" stands first so that it counts as one break, not two.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    QStringList lines = text.split(lineBreak);
    for (QString &part : lines)
        part.prepend(indent);
    const QString record = lines.join(u'\n');
    AppendRecord(record);
    if (m_recordWritten)
        m_recordWritten(record);
}

void TTraceProtocol::AppendRecord(const QString &record) const
{
    // Opened and closed for every line, so a trace survives a crash up to its last line. The file may hold values
    // of the company's data, so only its owner may read it.
    QFile file(FilePath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text,
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return;
    file.write(record.toUtf8());
    file.write("\n");
}

void TTraceProtocol::Clear()
{
    const QString path = FilePath();
    if (QFile::exists(path))
        QFile::remove(path);
    m_savedLevels.clear();
    m_currentLevel = 0;
}

QString TTraceProtocol::FilePath() const
{
    const QString folder = Current().ProgramPath.isEmpty() ? QDir::currentPath() : Current().ProgramPath;
    return QDir(folder).filePath(m_fileName);
}

void TTraceProtocol::Reset()
{
    m_savedLevels.clear();
    m_currentLevel = 0;
    m_caching = false;
    m_cache.clear();
    m_visible = false;
    m_lineShown = nullptr;
    m_recordWritten = nullptr;
}
