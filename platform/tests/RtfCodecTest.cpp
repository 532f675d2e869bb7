// The RTF tokenizer (words with their parameters and delimiters, symbols, bytes and text) and the codec between
// RTF and QTextDocument.
#include "platform/RtfCodec.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

// Turns both halves of the RTF code into plain text that can be compared: Tokens prints what the
// tokenizer cuts, and Describe prints the blocks and runs of a QTextDocument. The codec is tested
// in two directions. Documents built with a cursor are written, read back and described again, and
// RTF in the manner of other writers is read and compared with a fixed description. A format
// property shows up in a description only when it is set, so a lost or invented property makes a
// test fail.
QString Tokens(const QString &rtf)
{
    using K = RtfTokenizer::Kind;
    RtfTokenizer tokenizer(rtf);
    QStringList out;
    for (auto t = tokenizer.Next(); t.kind != K::End; t = tokenizer.Next()) {
        switch (t.kind) {
        case K::GroupStart: out << "{"; break;
        case K::GroupEnd: out << "}"; break;
        // A parameter is printed only if one was given, which keeps \b0 (bold off) apart from \b
        // (bold on).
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
    // Blanks before the brace do not matter, but an opening brace with some other word is not
    // enough.
    EXPECT_TRUE(RtfTokenizer::IsRtf(u"  {\\rtf1}"));
    EXPECT_FALSE(RtfTokenizer::IsRtf(u"{\\b x}"));
}

// ---------------------------------------------------------------------------------------------------------------
// The codec between RTF and QTextDocument.

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

#include <functional>

namespace {

// A document as text: per block its alignment, indents and bullet, then its runs with their formats.
QString Describe(const QTextDocument &doc)
{
    // Holds one line per block, so an empty paragraph still shows as its bracketed part alone.
    QStringList blocks;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        const QTextBlockFormat f = b.blockFormat();
        QString line = QStringLiteral("[%1 fi%2 li%3 ri%4%5]")
                           .arg(f.alignment() & Qt::AlignHCenter ? "c" : f.alignment() & Qt::AlignRight ? "r" : "l")
                           .arg(f.textIndent())
                           .arg(f.leftMargin())
                           .arg(f.rightMargin())
                           .arg(b.textList() ? " bullet" : "");
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat c = it.fragment().charFormat();
            // A run without a font family gives an empty name here, which prints as the empty
            // start of <>.
            const QStringList families = c.fontFamilies().toStringList();
            line += QStringLiteral("<%1%2%3%4%5%6%7>%8")
                        .arg(families.value(0))
                        .arg(c.fontPointSize() > 0 ? QStringLiteral(" %1pt").arg(c.fontPointSize()) : QString())
                        .arg(c.hasProperty(QTextFormat::ForegroundBrush) ? u' ' + c.foreground().color().name() : QString())
                        .arg(c.fontWeight() >= QFont::Bold ? " b" : "")
                        .arg(c.fontItalic() ? " i" : "")
                        .arg(c.fontUnderline() ? " u" : "")
                        .arg(c.fontStrikeOut() ? " s" : "")
                        .arg(it.fragment().text());
        }
        blocks << line;
    }
    return blocks.join(u'\n');
}

// A null family or a size of 0 leaves that property unset, which is not the same as setting a
// default: Describe prints nothing for it, and the codec must not add one.
QTextCharFormat Format(const char *family, double size = 0)
{
    QTextCharFormat f;
    if (family)
        f.setFontFamilies({QString::fromLatin1(family)});
    if (size > 0)
        f.setFontPointSize(size);
    return f;
}

} // namespace

TEST(RtfCodecTest, DocumentsComeBackAsTheyWereWritten)
{
    const struct
    {
        const char *name;
        // Fills an empty document through its cursor. The result is the reference that the
        // document read back has to match.
        std::function<void(QTextCursor &)> build;
    } cases[] = {
        {"fonts and sizes", [](QTextCursor &c) {
             c.insertText(QStringLiteral("Serif "), Format("DejaVu Serif", 14));
             // RTF counts font sizes in half points, so 9.5 is a whole 19 there and comes back
             // without rounding.
             c.insertText(QStringLiteral("Sans"), Format("DejaVu Sans", 9.5));
         }},
        {"colours and styles", [](QTextCursor &c) {
             QTextCharFormat red = Format(nullptr);
             red.setForeground(QColor(Qt::red));
             red.setFontWeight(QFont::Bold);
             c.insertText(QStringLiteral("bold red"), red);
             QTextCharFormat styled;
             styled.setFontItalic(true);
             styled.setFontUnderline(true);
             styled.setFontStrikeOut(true);
             styled.setForeground(QColor(0, 128, 64));
             c.insertText(QStringLiteral(" styled"), styled);
             // The empty format must end the colour and the three styles of the run before it.
             c.insertText(QStringLiteral(" plain"), QTextCharFormat());
         }},
        {"alignment and indents", [](QTextCursor &c) {
             QTextBlockFormat centred;
             centred.setAlignment(Qt::AlignHCenter);
             // One unit of margin is 15 twips, as the \li300 case of the reading test shows with
             // its result of 20. These values therefore become whole numbers, 720, -240 and 360,
             // and lose nothing on the way back.
             centred.setLeftMargin(48);
             centred.setTextIndent(-16);
             centred.setRightMargin(24);
             c.setBlockFormat(centred);
             c.insertText(QStringLiteral("centred"));
             QTextBlockFormat right;
             right.setAlignment(Qt::AlignRight);
             c.insertBlock(right);
             c.insertText(QStringLiteral("right"));
             // Leaves an empty paragraph at the end, which must be neither dropped nor doubled.
             c.insertBlock(QTextBlockFormat());
         }},
        {"bullets", [](QTextCursor &c) {
             c.insertText(QStringLiteral("before"));
             c.insertBlock();
             c.insertText(QStringLiteral("one"));
             // Makes the current block a list item. The block inserted next takes over its format
             // and so belongs to the list as well.
             c.createList(QTextListFormat::ListDisc);
             c.insertBlock();
             c.insertText(QStringLiteral("two"));
             // A fresh block format leaves the list, because membership is part of the block's
             // format.
             c.insertBlock(QTextBlockFormat());
             c.insertText(QStringLiteral("after"));
         }},
        {"tab, line, placeholders and characters", [](QTextCursor &c) {
             c.insertText(QStringLiteral("{Amount}\tTotal\\ ") + QChar::LineSeparator
                          + QStringLiteral("caf\u00e9 \u20ac \u0416 \U0001F600 {TableStart}"));
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTextDocument original;
        QTextCursor cursor(&original);
        c.build(cursor);
        const QString rtf = RtfCodec::Write(original);
        // Output that fails this test would be read as plain text, with its control words showing.
        EXPECT_TRUE(RtfTokenizer::IsRtf(rtf));
        QTextDocument read;
        RtfCodec::Read(rtf, read);
        EXPECT_EQ(Describe(read).toStdString(), Describe(original).toStdString()) << rtf.toStdString();
        EXPECT_EQ(read.toPlainText(), original.toPlainText());
    }
}

TEST(RtfCodecTest, ReadsTheSubsetOfOtherWritersAndKeepsTheTextOfTheRest)
{
    const struct
    {
        const char *rtf;
        const char *described;
    } cases[] = {
        // A byte by the font's character set: Windows-1252 for a Latin font, code page 437 for an OEM one.
        {"{\\rtf1{\\fonttbl{\\f0\\fcharset0 Arial;}{\\f1\\fcharset255 Terminal;}}\\f0 caf\\'e9 \\f1\\'c4\\'b3}",
         "[l fi0 li0 ri0]<Arial>caf\u00e9 <Terminal>\u2500\u2502"},
        {"{\\rtf1\\uc1 a\\u8364?b\\uc0\\u1046 c}", "[l fi0 li0 ri0]<>a\u20acb\u0416c"},
        // Unknown groups and words: the groups of "{\\*" and the document's information are left out, the text kept.
        {"{\\rtf1{\\*\\generator X;}{\\info{\\title T}}\\expndtw20 kept{\\*\\unknown gone} too\\par}",
         "[l fi0 li0 ri0]<>kept too\n[l fi0 li0 ri0]"},
        // A missing closing brace still reads the text.
        {"{\\rtf1\\pard\\qc\\li300\\fi-150 {\\b open", "[c fi-10 li20 ri0]< b>open"},
        // A bullet paragraph as a rich-edit control writes it.
        {"{\\rtf1{\\pntext\\f0\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf0\\pnindent0{\\pntxtb\\'B7}}item\\par\\pard next}",
         "[l fi0 li0 ri0 bullet]<>item\n[l fi0 li0 ri0]<>next"},
        {"plain {text}", "[l fi0 li0 ri0]<>plain {text}"},
    };
    for (const auto &c : cases) {
        QTextDocument doc;
        RtfCodec::Read(QString::fromUtf8(c.rtf), doc);
        EXPECT_EQ(Describe(doc).toStdString(), std::string(c.described)) << c.rtf;
    }
}
