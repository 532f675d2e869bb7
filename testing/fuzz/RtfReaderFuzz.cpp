// A rich-text template of any text: read to its end without a fault; no run is empty, two runs side by side differ
// in format, an RTF line holds no line end, and a plain text keeps its characters.
#include "print/RtfReader.h"
#include "testing/fuzz/FuzzSupport.h"

namespace {

void Check(const QString &text)
{
    const std::vector<RtfLine> lines = RtfReader::Read(text);
    const bool rtf = text.trimmed().startsWith(QLatin1String("{\\rtf"));
    QStringList plain;
    for (const RtfLine &line : lines) {
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (line[i].text.isEmpty())
                Fuzz::Fail(QStringLiteral("an empty run"));
            if (i > 0 && line[i].SameFormat(line[i - 1]))
                Fuzz::Fail(QStringLiteral("two runs of one format: ") + line[i - 1].text + u'|' + line[i].text);
            if (!(line[i].fontSize > 0))
                Fuzz::Fail(QStringLiteral("a size below one"));
        }
        plain << RtfReader::PlainText(line);
        if (rtf && (plain.last().contains(u'\n') || plain.last().contains(u'\r')))
            Fuzz::Fail(QStringLiteral("a line end inside a line: ") + plain.last());
    }
    if (!rtf) {
        // Each line of the text, without the "\r" of a "\r\n"; a last line left empty is none.
        QStringList expected = text.split(u'\n');
        for (QString &line : expected)
            if (line.endsWith(u'\r'))
                line.chop(1);
        if (!expected.isEmpty() && expected.last().isEmpty())
            expected.removeLast();
        if (plain != expected)
            Fuzz::Fail(QStringLiteral("plain text changed: ") + text);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz::Init();
    const QByteArray bytes = Fuzz::Bytes(data, size);
    Check(QString::fromLatin1(bytes));
    Check(QStringLiteral("{\\rtf1") + QString::fromLatin1(bytes));
    return 0;
}
