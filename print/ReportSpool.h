#pragma once
// The graphic engine's spool: one file per engine in the working folder, one markup line per text line as
// "<number>¿<markup>", written UTF-8 through a buffer. While it is written it notes what rendering needs (the page
// starts with their file offsets, the last line, the first table start), so printing neither rewrites it nor reads
// it for an index. A spool that was written elsewhere is scanned once on opening, read as UTF-8 when it is valid
// UTF-8, else as Windows-1252.
#include <QFile>
#include <QString>
#include <QTemporaryFile>
#include <QVector>

#include <memory>

class ReportSpool
{
public:
    struct Line
    {
        qint64 number = 0;
        qint64 offset = -1;   // byte offset of the line in the file
        QString markup;
    };
    // Separator between a line's number and its markup, and the saved file's page-number and logo flags.
    static constexpr char16_t Separator = u'\u00BF';
    static constexpr char16_t LogoFlag = u'\u00B6';

    ReportSpool() = default;
    ~ReportSpool();
    ReportSpool(const ReportSpool &) = delete;
    ReportSpool &operator=(const ReportSpool &) = delete;

    // A new, empty spool of this engine in folder; EInOutError naming the folder when it cannot be made.
    void Create(const QString &folder);
    // An existing spool file; EInOutError when it cannot be read.
    void OpenExisting(const QString &path);
    void Write(qint64 number, QStringView markup);
    void Close();            // flushes; the file stays until Remove or destruction
    void Remove();
    bool IsWriting() const { return m_writing; }
    bool Exists() const { return !m_path.isEmpty(); }
    QString FileName() const { return m_path; }

    // What was noted of the lines: every line whose markup is exactly "{/NEWPAGE}", the last line (a final
    // "{/ENDOFFILE}" line left out) and the first "{/TABLESTART}" line (number 0 when there is none).
    const QVector<Line> &NewPageLines() const { return m_newPages; }
    const Line &LastLine() const
    {
        return m_last.markup.contains(QStringLiteral("{/ENDOFFILE"), Qt::CaseInsensitive) ? m_beforeLast : m_last;
    }
    qint64 FirstTableStart() const { return m_tableStart; }

    // Sequential reading from a byte offset.
    class Reader
    {
    public:
        Reader(const ReportSpool &spool, qint64 offset);
        bool Next(Line &line);   // false at the end of the file

    private:
        QFile m_file;
        bool m_utf8;
    };

private:
    void Note(qint64 number, qint64 offset, QStringView markup);
    void Flush();
    static Line Parse(const QByteArray &bytes, bool utf8, qint64 offset);

    std::unique_ptr<QTemporaryFile> m_temp;
    QFile m_foreign;
    QString m_path;
    QByteArray m_buffer;
    qint64 m_written = 0;
    bool m_writing = false;
    bool m_utf8 = true;
    QVector<Line> m_newPages;
    Line m_last, m_beforeLast;
    qint64 m_tableStart = 0;

    friend class Reader;
};
