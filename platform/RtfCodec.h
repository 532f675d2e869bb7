#pragma once
// The system's one RTF tokenizer. Qt has no RTF, so the readers and writers of rich-text templates go through this:
// the tokenizer cuts an RTF text into group braces, control words with their parameters, control symbols, "\'hh"
// bytes and runs of plain text. What the words mean is the reader's business.
//
// Plain text comes with "\{", "\}" and "\\" already unescaped; line ends of the source are dropped, as RTF ignores
// them. A parameter is the signed number after the word (clamped to the int range); a word ends at the first
// character that is not a letter, and one blank after it belongs to the word. The text may end anywhere: a missing
// closing brace is the reader's to accept.
#include <QString>
#include <QStringView>

class RtfTokenizer
{
public:
    enum class Kind { End, GroupStart, GroupEnd, Word, Symbol, Byte, Text };

    struct Token
    {
        Kind kind = Kind::End;
        QString text;            // Word: its name; Symbol: the one character; Text: the characters
        bool hasParameter = false;
        int parameter = 0;       // Word: the number after it; Byte: the value of "\'hh"
    };

    explicit RtfTokenizer(QStringView rtf) : m_rtf(rtf) {}

    Token Next();
    bool AtEnd() const { return m_at >= m_rtf.size(); }

    // True when the text is RTF (starts "{\rtf", leading blanks allowed).
    static bool IsRtf(QStringView text);

private:
    QStringView m_rtf;
    qsizetype m_at = 0;
};
