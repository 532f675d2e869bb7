/*
 * Reads and writes single rights in a text by position, where position p is the character at index
 * p - 1.
 */
#include "foundation/MenuRights.h"

bool RightAt(const QString &text, int p)
{
    return p >= 1 && p <= text.size() && text[p - 1].toUpper() == u'T';
}

bool Granted(const QString &permissions, const QString &disableParent, int p)
{
    return RightAt(permissions, p) && !RightAt(disableParent, p);
}

void SetRightAt(QString &text, int p, bool on)
{
    // A position below 1 would index before the text, so the text stays unchanged.
    if (p < 1)
        return;
    if (text.size() < p)
        text = text.leftJustified(p, u'F');
    text[p - 1] = on ? u'T' : u'F';
}

QString NormalizeRightsString(const QString &text, QChar fill)
{
    QString s = text;
    s.replace(u' ', fill);
    if (s.size() < PermissionPositions + 1)
        s = s.leftJustified(PermissionPositions + 1, fill);
    return s;
}
