#pragma once
// Engine half of the trace window: the trace protocol ("# d#text" lines, level and cache control lines) and
// the trace file. Engines call Trace(); they compose a line only when TraceOn() answers true.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

void Trace(const QString &line);
bool TraceOn();

// Interprets trace lines and appends them, indented by nesting depth, to "trace.txt" in the working folder.
// Lines are recorded only while the trace window is visible; the window sets Visible and plugs in LineShown to
// show each line in its status bar.
class TTraceProtocol
{
public:
    using LineShownCallback = std::function<void(const QString &line)>;
    using RecordWrittenCallback = std::function<void(const QString &record)>;

    static TTraceProtocol &Instance();

    // The hook every engine calls: when visible, shows the line and processes it; when hidden, does nothing.
    void Trace(const QString &line);
    // Control lines change nesting or buffering; every other line goes to WriteTraceLine. Nothing while hidden.
    void ProcessTraceLine(const QString &line);
    // Writes one line (or holds it while caching), indented by base + depth - 1 blanks.
    void WriteTraceLine(const QString &line);
    // Deletes the trace file and resets the nesting.
    void Clear();

    void SetVisible(bool visible) { m_visible = visible; }
    bool Visible() const { return m_visible; }
    void SetLineShown(LineShownCallback callback) { m_lineShown = std::move(callback); }
    // Told every record as it is written to the file, indented lines joined by line breaks.
    void SetRecordWritten(RecordWrittenCallback callback) { m_recordWritten = std::move(callback); }

    // "trace.txt" in the working folder: ProgramPath of the current values, else the process's current folder.
    QString FilePath() const;
    int CurrentLevel() const { return m_currentLevel; }
    bool Caching() const { return m_caching; }

    // Back to the state of a new window: hidden, no callback, empty stack and cache, level 0. The file is kept.
    void Reset();

private:
    void AppendRecord(const QString &record) const;

    QString m_fileName = QStringLiteral("trace.txt");
    QList<int> m_savedLevels;
    int m_currentLevel = 0;
    bool m_caching = false;
    QStringList m_cache;
    bool m_visible = false;
    LineShownCallback m_lineShown;
    RecordWrittenCallback m_recordWritten;
};
