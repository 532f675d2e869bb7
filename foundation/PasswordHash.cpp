/*
 * Turns passwords into the text that is stored and checks typed ones against it. New hashes have
 * the form prefix, iteration count, salt and key, the last two in Base64, so a check can repeat
 * the derivation from the stored text alone. Stored text without the prefix is compared as plain
 * or scrambled text instead. Both ways ignore letter case.
 */
#include "foundation/PasswordHash.h"

#include "platform/Exception.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <QStringList>

#include <openssl/evp.h>

namespace {

const QString HashPrefix = QStringLiteral("$pbkdf2$");
constexpr int SaltSize = 16;
constexpr int KeySize = 32;
// A stored count above this is taken as a damaged row rather than run for minutes.
constexpr int MaxIterations = 10000000;

// Shifts of 3 to 113: printable ASCII stays below 255 and never becomes a control character.
int Shift(qsizetype position)
{
    // The shift repeats every 11 positions: position 0 gives 3, position 10 gives 113, position 11
    // gives 3 again.
    return 3 + 11 * int(position % 11);
}

QChar Shifted(QChar c, int by)
{
    const char16_t code = c.unicode();
    // Only the low byte moves, wrapping at 256; the high byte is kept, so the shift can be undone.
    return QChar(char16_t((code & 0xFF00) | ((code + by) & 0xFF)));
}

// PBKDF2-HMAC-SHA256 of the UTF-8 upper-cased password; empty when the derivation fails.
QByteArray Derive(const QString &password, const QByteArray &salt, int iterations)
{
    // Upper-casing makes the check ignore case; changing this step would stop existing hashes from
    // matching.
    const QByteArray secret = password.toUpper().toUtf8();
    QByteArray key(KeySize, Qt::Uninitialized);
    if (PKCS5_PBKDF2_HMAC(secret.constData(), int(secret.size()), reinterpret_cast<const unsigned char *>(salt.constData()),
                          int(salt.size()), iterations, EVP_sha256(), KeySize,
                          reinterpret_cast<unsigned char *>(key.data())) != 1)
        return {};
    return key;
}

bool SameBytes(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    // Differences are gathered over the whole length, so the time taken does not show where the
    // first one lies.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= uchar(a[i]) ^ uchar(b[i]);
    return diff == 0;
}

bool VerifyHash(const QString &stored, const QString &typed)
{
    // After the prefix come the iteration count, the salt and the key.
    const QStringList parts = stored.mid(HashPrefix.size()).split(u'$');
    if (parts.size() != 3)
        return false;
    bool ok = false;
    const int iterations = parts[0].toInt(&ok);
    if (!ok || iterations < 1 || iterations > MaxIterations)
        return false;
    const auto salt = QByteArray::fromBase64Encoding(parts[1].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const auto hash = QByteArray::fromBase64Encoding(parts[2].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!salt || !hash || salt.decoded.isEmpty() || hash.decoded.size() != KeySize)
        return false;
    // A failed derivation gives an empty key, which differs in size from the stored one and so
    // never matches.
    return SameBytes(Derive(typed, salt.decoded, iterations), hash.decoded);
}

} // namespace

QString ScramblePassword(const QString &text)
{
    const qsizetype n = text.size();
    QString out(n, QChar());
    // The text is also reversed: "AB" becomes "PD", as A + 3 is D and B + 14 is P.
    for (qsizetype i = 0; i < n; ++i)
        out[n - 1 - i] = Shifted(text[i], Shift(i));
    return out;
}

QString UnscramblePassword(const QString &text)
{
    const qsizetype n = text.size();
    QString out(n, QChar());
    // Adding 256 less the shift undoes it within the byte: D is 68, and 68 + 253 = 321 wraps to
    // 65, which is A.
    for (qsizetype i = 0; i < n; ++i)
        out[i] = Shifted(text[n - 1 - i], 256 - Shift(i));
    return out;
}

QString DecodeStoredPassword(const QString &stored)
{
    // A leading 0xFF marks scrambled text and is dropped before decoding.
    if (!stored.isEmpty() && stored[0] == QChar(0xFF))
        return UnscramblePassword(stored.mid(1));
    return stored;
}

int &StoredPasswordIterations()
{
    // Returned by reference, so a caller can change the count for later hashes; existing ones
    // carry their own.
    static int iterations = DefaultPasswordIterations;
    return iterations;
}

QString HashPassword(const QString &password)
{
    return HashPassword(password, StoredPasswordIterations());
}

QString HashPassword(const QString &password, int iterations)
{
    QByteArray salt(SaltSize, Qt::Uninitialized);
    // Filled as four 32-bit words, so SaltSize must stay a multiple of 4.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()), SaltSize / 4);
    const QByteArray key = Derive(password, salt, iterations);
    if (key.isEmpty())
        throw Exception(QStringLiteral("The password could not be hashed."));
    return HashPrefix + QString::number(iterations) + u'$' + QString::fromLatin1(salt.toBase64()) + u'$'
        + QString::fromLatin1(key.toBase64());
}

bool IsPasswordHash(const QString &stored)
{
    return stored.startsWith(HashPrefix);
}

PasswordCheck VerifyStoredPassword(const std::optional<QString> &stored, const QString &typed)
{
    if (!stored)
        return {};
    if (IsPasswordHash(*stored))
        return {VerifyHash(*stored, typed), false};
    const bool matches = DecodeStoredPassword(*stored).toUpper() == typed.toUpper();
    // The second value is true only when text that is not a hash matched.
    return {matches, matches};
}
