// The RTF tokenizer: words with their parameters and delimiters, symbols, bytes and text.
#include "platform/RtfCodec.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

QString Tokens(const QString &rtf)
{
    using K = RtfTokenizer::Kind;
    RtfTokenizer tokenizer(rtf);
    QStringList out;
    for (auto t = tokenizer.Next(); t.kind != K::End; t = tokenizer.Next()) {
        switch (t.kind) {
        case K::GroupStart: out << "{"; break;
        case K::GroupEnd: out << "}"; break;
        case K::Word: out << u'\\' + t.text + (t.hasParameter ? QString::number(t.parameter) : QString()); break;
        case K::Symbol: out << "sym:" + t.text; break;
        case K::Byte: out << "byte:" + QString::number(t.parameter, 16); break;
        case K::Text: out << '"' + t.text + '"'; break;
        case K::End: break;
        }
    }
    return out.join(u' ');
}

} // namespace

TEST(RtfTokenizer, CutsTheText)
{
    const struct
    {
        const char *rtf;
        const char *tokens;
    } cases[] = {
        {"{\\rtf1\\ansi x}", "{ \\rtf1 \\ansi \"x\" }"},
        {"\\fs20  two", "\\fs20 \" two\""},   // one blank ends the word, the next is text
        {"\\li-360\\b0\\b-x", "\\li-360 \\b0 \\b \"-x\""},
        {"\\fs2147483648\\fs-99999999999", "\\fs2147483647 \\fs-2147483648"},
        {"a\\{b\\}c\\\\d\r\ne", "\"a{b}c\\de\""},
        {"\\'e9\\'zz\\*\\~", "byte:e9 sym:' \"zz\" sym:* sym:~"},
        {"\\u-10?", "\\u-10 \"?\""},
        {"x\\", "\"x\" sym:"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Tokens(QString::fromUtf8(c.rtf)), QString::fromUtf8(c.tokens)) << c.rtf;
    EXPECT_TRUE(RtfTokenizer::IsRtf(u"  {\\rtf1}"));
    EXPECT_FALSE(RtfTokenizer::IsRtf(u"{\\b x}"));
}
