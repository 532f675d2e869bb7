// One brace tag of the print markup: any text is read; the name is upper case and empty unless the tag starts
// "{/"; a key's value is a part of the tag's text; a value that must convert either converts or raises the
// conversion error, never anything else.
#include "foundation/uGeneralFunctions.h"
#include "print/MarkupTag.h"
#include "testing/fuzz/FuzzSupport.h"

namespace {

void Check(const QString &text)
{
    const MarkupTag tag(text);
    for (const QChar c : tag.Name())
        if (c != c.toUpper())   // one character for one: positions in the name stay positions in the tag
            Fuzz::Fail(QStringLiteral("name not upper case: ") + tag.Name());
    if (!tag.Name().isEmpty() && !text.trimmed().startsWith(QLatin1String("{/")))
        Fuzz::Fail(QStringLiteral("a name without \"{/\": ") + text);
    for (const char *key : {"VALUE", "WIDTH", "FONTSIZE", "FONTCOLOR", "LINE", ""}) {
        const QString k = QString::fromLatin1(key);
        if (const auto written = tag.Find(k, MarkupTag::Key::AnyCase, MarkupTag::Value::WrittenUntrimmed))
            if (!tag.Parameters().contains(*written))
                Fuzz::Fail(QStringLiteral("a value that is not in the tag: ") + *written);
        try {
            tag.Int(k);
            tag.Inches(k);
            tag.Colour(k);
            tag.Styles(k, MarkupTag::Key::Capitals);
        } catch (const EConvertError &) {
        }
    }
    tag.Leading(7);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz::Init();
    const QByteArray bytes = Fuzz::Bytes(data, size);
    Check(QString::fromUtf8(bytes));
    Check(QStringLiteral("{/") + QString::fromLatin1(bytes) + QLatin1Char('}'));
    return 0;
}
