/*
 * Builds and steps tree path keys as values: a step checks the level, reads its code, raises it
 * and returns a changed copy, leaving the original path as it was.
 */
#include "docstore/TreePath.h"

#include "platform/Exception.h"

TreePath::TreePath(const QString &text, int levels) : m_text(text), m_levels(levels)
{
    if (m_text.size() < 2 * levels)
        m_text += QString(2 * levels - m_text.size(), QChar(1));
}

TreePath TreePath::Start(int levels)
{
    return TreePath(QString(), levels);
}

void TreePath::CheckLevel(int level, int levels)
{
    if (level > levels || level < 1)
        throw Exception(QStringLiteral("You can not save entry beacuse the maximum level defined is ")
                        + QString::number(levels));
}

int TreePath::Code(int level) const
{
    const int at = 2 * (level - 1);
    if (level < 1 || at + 1 >= m_text.size())
        return 0;
    // Masking keeps the low byte of each character, so characters 1 and 7 give 263.
    return int(m_text[at].unicode() & 0xFF) * 256 + int(m_text[at + 1].unicode() & 0xFF);
}

TreePath TreePath::Stepped(int level) const
{
    CheckLevel(level, m_levels);
    int code = Code(level);
    // The next code would wrap round to 0 and repeat earlier paths.
    if (code >= 0xFFFF)
        throw Exception(QStringLiteral("Too many nodes at level ") + QString::number(level));
    ++code;
    int high = code >> 8, low = code & 0xFF;
    if (low == 0)
        low = 1;
    // Each character is repaired after the carry: 0x0107 steps to 0x0108 and is stored as 1, 14;
    // 0x01FF steps to 0x0200 and is stored as 2, 1.
    auto repair = [](int b) { return b >= 8 && b <= 13 ? 14 : b == 32 ? 33 : b; };
    TreePath next = *this;
    const int at = 2 * (level - 1);
    next.m_text[at] = QChar(repair(high));
    next.m_text[at + 1] = QChar(repair(low));
    return next;
}
