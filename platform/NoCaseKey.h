#pragma once
// A name as a hash key that matches in any case, as QString::compare(Qt::CaseInsensitive) does, without building
// a lower-cased copy for every look-up. The hash folds each character as that comparison does; a character whose
// fold is no ASCII letter or digit is left out of the hash (so that equal names always hash alike), the comparison
// still decides.
#include <QHashFunctions>
#include <QString>

struct NoCaseKey
{
    QString text;

    friend bool operator==(const NoCaseKey &a, const NoCaseKey &b) { return Same(a.text, b.text); }
    // Whether the texts match as QString::compare(Qt::CaseInsensitive) says: ASCII is compared here, a text
    // with another character where the two differ is left to that comparison.
    static bool Same(const QString &a, const QString &b)
    {
        const qsizetype n = a.size();
        if (n != b.size())
            return false;
        const char16_t *x = reinterpret_cast<const char16_t *>(a.constData());
        const char16_t *y = reinterpret_cast<const char16_t *>(b.constData());
        if (x == y) // one text (a name is mostly looked up with the text it was stored with)
            return true;
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t c = x[i], d = y[i];
            if (c == d)
                continue;
            if (c >= 0x80 || d >= 0x80)
                return a.compare(b, Qt::CaseInsensitive) == 0;
            const char16_t lower = c | 0x20;
            if (lower != (d | 0x20) || lower < u'a' || lower > u'z')
                return false;
        }
        return true;
    }
    static size_t Hash(const QString &text, size_t seed) { return qHash(Fold(text, 0), seed); }
    // The text folded into a running hash value, without the final mixing (for keys of several parts).
    static size_t Fold(const QString &text, size_t h)
    {
        h = h * 31 + size_t(text.size());
        for (const QChar ch : text) {
            char32_t c = ch.unicode();
            if (c >= 0x80) {
                if (ch.isSurrogate())
                    continue;
                c = QChar::toCaseFolded(c);
                if (c >= 0x80)
                    continue;
            }
            if (c >= U'A' && c <= U'Z')
                c += U'a' - U'A';
            h = h * 31 + c;
        }
        return h;
    }
    friend size_t qHash(const NoCaseKey &k, size_t seed = 0) noexcept { return Hash(k.text, seed); }
};
