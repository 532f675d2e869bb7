/*
 * Recognises a saved report by its last line and serves its pages as raw bytes. Examine keeps the
 * whole file in m_bytes and notes where the last line starts; the kind, flags and page count
 * follow from that line and the markers before it. TextPages and WithoutTrailer work on those
 * bytes, so Examine must have run first.
 */
#include "print/SavedReportFile.h"

#include "platform/Exception.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QStringDecoder>

namespace {

QString Decoded(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    return QString::fromLatin1(bytes);   // Windows-1252 and Latin-1 agree on the marks
}

// The lines of the file with their line ends, the last one possibly without.
QList<QByteArray> LinesOf(const QByteArray &bytes)
{
    // Line ends stay on the lines, so joining the pieces gives back the same bytes and their sizes
    // can serve as offsets.
    QList<QByteArray> lines;
    qsizetype from = 0;
    while (from < bytes.size()) {
        const qsizetype nl = bytes.indexOf('\n', from);
        const qsizetype end = nl < 0 ? bytes.size() : nl + 1;
        lines << bytes.mid(from, end - from);
        from = end;
    }
    return lines;
}

QByteArray Bare(QByteArray line)
{
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return line;
}

} // namespace

void SavedReportFile::Examine(const QString &path)
{
    *this = SavedReportFile();
    if (path.isEmpty())
        return;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Unable to read the print file %1").arg(QDir::toNativeSeparators(path)));
    m_bytes = f.readAll();
    const QList<QByteArray> lines = LinesOf(m_bytes);
    if (lines.isEmpty())
        return;
    m_trailerStart = m_bytes.size() - lines.last().size();
    const QString last = Decoded(Bare(lines.last())).toLower();
    if (!last.contains(QLatin1String("savedsuccessfully")))
        return;
    QByteArray marker;
    if (last.contains(QLatin1String("printreportfile"))) {
        m_kind = Kind::Graphic;
        marker = "{/NEWPAGE";
        m_logo = last.contains(QChar(0x00B6));
        m_pageNumbers = last.contains(QChar(0x00BF));
    } else if (last.contains(QLatin1String("dosfile"))) {
        m_kind = Kind::Text;
        marker = "\x0C";
    } else {
        return;
    }
    // The last line is left out of the count. A line adds one page, however many markers it holds.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i)
        if (lines[i].toUpper().contains(marker))
            ++m_pages;
    // A trailer without a page marker before it does not make a report.
    if (m_pages <= 0)
        m_kind = Kind::None;
}

QByteArray SavedReportFile::TextPages(int first, int last) const
{
    const QList<QByteArray> lines = LinesOf(WithoutTrailer());
    if (first == 1 && last == m_pages)
        return WithoutTrailer();
    QByteArray out;
    int pageEnds = 0;
    for (const QByteArray &line : lines) {
        // For pages 2 to 3, copying starts after the first form-feed line and stops once the third
        // has been copied.
        const bool pageEnd = Bare(line) == "\x0C";
        if (pageEnds >= first - 1)
            out += line;
        if (pageEnd && ++pageEnds >= last)
            break;
    }
    return out;
}
