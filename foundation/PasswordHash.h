#pragma once
// Stored forms of KORVEXUSERS.UserPassword and the check of a typed password against them.
//   "$pbkdf2$<iterations>$<salt>$<hash>"  PBKDF2-HMAC-SHA256 of the upper-cased password (salt and hash in base64);
//                                         the form every new or changed password is stored in
//   character 255 + scrambled text        older form, still accepted
//   any other text                        older plain form, still accepted (the empty text is the empty password)
//   NULL                                  no password set: never signs in
// Passwords compare without regard to case, so the hash is taken of the upper-cased password.
#include <QString>
#include <optional>

inline constexpr int DefaultPasswordIterations = 200000;

// The older reversible form: every character code shifted by an amount that depends on its position (modulo 256 in
// the low byte), the order of the characters reversed. UnscramblePassword is its exact inverse.
QString ScramblePassword(const QString &text);
QString UnscramblePassword(const QString &text);
// The password held by an older stored form: unscrambled after a leading character 255, else the text itself.
QString DecodeStoredPassword(const QString &stored);

// The iteration count of the hashes that sign-ins and password changes store: DefaultPasswordIterations in the
// program; tests lower it, as hashes of any stored count are checked with their own.
int &StoredPasswordIterations();

// The stored hash form of a password with a fresh random 16-byte salt, with StoredPasswordIterations() or the given
// count.
QString HashPassword(const QString &password);
QString HashPassword(const QString &password, int iterations);
bool IsPasswordHash(const QString &stored);

struct PasswordCheck
{
    bool Matches = false;
    bool Rehash = false;   // matched an older form: the row should be stored again as a hash
};

// Checks a typed password against a stored value (nullopt for NULL). A hash is checked with the iteration count
// stored with it; a malformed hash never matches.
PasswordCheck VerifyStoredPassword(const std::optional<QString> &stored, const QString &typed);
