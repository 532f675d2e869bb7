/*
 * Keeps a print run as numbered markup lines in a temporary file of its own or in an existing
 * file. Written lines gather in a buffer that goes out in blocks, and Close must bring out the
 * rest before a Reader opens the file by its path. Written and opened lines pass through the same
 * Note, which remembers page breaks, the first table start and the last two lines with their byte
 * offsets, where a Reader can begin.
 */
#include "print/ReportSpool.h"

#include "platform/Exception.h"

#include <QDir>
#include <QStringDecoder>

namespace {

QString Decode1252(const QByteArray &bytes)
{
    QStringDecoder decoder("windows-1252");
    // The codec may be missing from the Qt build; Latin-1 then differs only in the bytes 0x80 to
    // 0x9F.
    if (decoder.isValid())
        return decoder.decode(bytes);
    return QString::fromLatin1(bytes);
}

QString DecodeLine(const QByteArray &bytes, bool utf8)
{
    return utf8 ? QString::fromUtf8(bytes) : Decode1252(bytes);
}

} // namespace

ReportSpool::~ReportSpool()
{
    // An exception leaving a destructor would end the program.
    try {
        Remove();
    } catch (...) {
    }
}

void ReportSpool::Create(const QString &folder)
{
    Remove();
    auto temp = std::make_unique<QTemporaryFile>(QDir(folder).filePath(QStringLiteral("PreviewXXXXXX.txt")));
    if (!temp->open())
        throw EInOutError(QStringLiteral("Unable to create the print spool in %1").arg(QDir::toNativeSeparators(folder)));
    // Taken over only once it is open, so a failed Create leaves the spool empty.
    m_temp = std::move(temp);
    m_path = m_temp->fileName();
    m_writing = true;
    m_utf8 = true;
}

void ReportSpool::OpenExisting(const QString &path)
{
    Remove();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Unable to read the print file %1").arg(QDir::toNativeSeparators(path)));
    const QByteArray all = file.readAll();
    // Stateless makes a sequence cut off at the end an error instead of holding it back for more
    // input. One invalid byte anywhere makes the whole file read as windows-1252.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8(all);   // the decoder runs only when its result is taken
    m_utf8 = !utf8.hasError();
    m_path = path;
    // Offsets count raw bytes, not decoded characters, because the Reader seeks with them. A last
    // line without "\n" is still read, and a final "\n" adds no empty line.
    qint64 start = 0;
    while (start < all.size()) {
        qint64 end = all.indexOf('\n', start);
        if (end < 0)
            end = all.size();
        const Line line = Parse(all.mid(start, end - start), m_utf8, start);
        Note(line.number, start, line.markup);
        start = end + 1;
    }
}

void ReportSpool::Note(qint64 number, qint64 offset, QStringView markup)
{
    Line line{number, offset, markup.toString()};
    // A page break must match exactly, while a table start may vary in case and outer blanks.
    // Table start 0 means none seen yet, so only the first is kept.
    if (markup == u"{/NEWPAGE}")
        m_newPages.append(line);
    else if (m_tableStart == 0 && markup.trimmed().compare(u"{/TABLESTART}", Qt::CaseInsensitive) == 0)
        m_tableStart = number;
    m_beforeLast = std::move(m_last);
    m_last = std::move(line);
}

void ReportSpool::Write(qint64 number, QStringView markup)
{
    // Counts the bytes still buffered too: with 1000 written and 50 waiting, the line starts at
    // 1050.
    const qint64 offset = m_written + m_buffer.size();
    m_buffer += QByteArray::number(number);
    // The separator U+00BF in UTF-8, the encoding Create sets for reading back.
    m_buffer += "\xC2\xBF";
    m_buffer += markup.toUtf8();
    m_buffer += '\n';
    Note(number, offset, markup);
    if (m_buffer.size() > 256 * 1024)
        Flush();
}

void ReportSpool::Flush()
{
    if (!m_temp || m_buffer.isEmpty())
        return;
    if (m_temp->write(m_buffer) != m_buffer.size())
        throw EInOutError(QStringLiteral("Unable to write the print spool %1").arg(QDir::toNativeSeparators(m_path)));
    // Moved on only after a complete write, so that written plus buffered bytes stay the true end
    // of the spool.
    m_written += m_buffer.size();
    m_buffer.clear();
}

void ReportSpool::Close()
{
    if (!m_writing)
        return;
    Flush();
    // QFile has a buffer of its own; without this flush a Reader, which opens the file separately,
    // could miss the last lines.
    if (!m_temp->flush())
        throw EInOutError(QStringLiteral("Unable to write the print spool %1").arg(QDir::toNativeSeparators(m_path)));
    m_writing = false;
}

void ReportSpool::Remove()
{
    m_writing = false;
    m_buffer.clear();
    m_written = 0;
    // Only a file made by Create is deleted; one from OpenExisting has no temporary object and
    // stays on disk.
    if (m_temp) {
        m_temp->close();
        m_temp->remove();
        m_temp.reset();
    }
    m_path.clear();
    m_newPages.clear();
    m_last = m_beforeLast = Line();
    m_tableStart = 0;
}

ReportSpool::Line ReportSpool::Parse(const QByteArray &raw, bool utf8, qint64 offset)
{
    QByteArray bytes = raw;
    if (bytes.endsWith('\r'))
        bytes.chop(1);
    const QString text = DecodeLine(bytes, utf8);
    Line line;
    line.offset = offset;
    // Only the first separator splits: "12¿a¿b" gives number 12 and markup "a¿b". Without one the
    // whole text is markup and the number keeps its default.
    const qsizetype sep = text.indexOf(QChar(Separator));
    if (sep < 0) {
        line.markup = text;
        return line;
    }
    line.number = QStringView(text).left(sep).toLongLong();
    line.markup = text.mid(sep + 1);
    return line;
}

ReportSpool::Reader::Reader(const ReportSpool &spool, qint64 offset) : m_file(spool.m_path), m_utf8(spool.m_utf8)
{
    if (!m_file.open(QIODevice::ReadOnly) || !m_file.seek(offset))
        throw EInOutError(QStringLiteral("Unable to read the print spool %1").arg(QDir::toNativeSeparators(spool.m_path)));
}

bool ReportSpool::Reader::Next(Line &line)
{
    // Taken before reading, so the line carries its own start, from which another Reader can
    // begin.
    const qint64 offset = m_file.pos();
    if (m_file.atEnd())
        return false;
    QByteArray bytes = m_file.readLine();
    if (bytes.endsWith('\n'))
        bytes.chop(1);
    line = Parse(bytes, m_utf8, offset);
    return true;
}
