#pragma once
// Hash and equality of names compared without regard to case, usable with QString keys and QStringView look-ups,
// so that a look-up needs no lower-cased copy of the name.
#include <QString>
#include <QStringView>

#include <cstddef>

struct CaseFoldHash
{
    using is_transparent = void;
    size_t operator()(QStringView s) const noexcept
    {
        size_t h = 1469598103934665603ull;
        for (QChar c : s) {
            const char16_t u = c.unicode();
            const char16_t folded = u < 128 ? ((u >= u'A' && u <= u'Z') ? char16_t(u + 32) : u) : QChar::toLower(u);
            h = (h ^ folded) * 1099511628211ull;
        }
        return h;
    }
};

struct CaseFoldEqual
{
    using is_transparent = void;
    bool operator()(QStringView a, QStringView b) const noexcept
    {
        return a.size() == b.size() && a.compare(b, Qt::CaseInsensitive) == 0;
    }
};
