// Stored password forms (older scrambled form, salted hash, the check that accepts all) and the change rules.
#include "foundation/PasswordHash.h"
#include "foundation/uChangePassword.h"
#include "platform/Exception.h"

#include <QByteArray>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

// Pins how stored passwords are read, written and checked, and which new passwords a change
// accepts. A stored value is plain text, scrambled text behind the character C255, or a hash
// string with its parts split by dollar signs. The first tests check the scrambling, the decoding
// and the hash on their own; VerifyStoredPassword then takes each of the forms, and
// CheckPasswordChange takes rows that hold them. The longer tests are tables whose "why" text is
// shown when a case fails, so a new rule is added as a new row.
const QChar C255(0xFF);

TEST(PasswordTest, ScrambleIsReversibleAndKeepsTheLength)
{
    // The last text holds 0, 0xFE and 0xFF, the ends of the byte range, and the one before it
    // holds the euro sign, which lies above 0xFF. The shift has to be undone there as well as for
    // plain letters.
    const QString texts[] = {"", "a", "Secret12", "aaaaaaaaaaaaaaaaaaaaaaaa", "zzzzzzzz", QString::fromUtf8("Ärger€ü"),
                             QString(QChar(0xFF)) + QChar(0) + QChar(0xFE)};
    for (const QString &text : texts) {
        SCOPED_TRACE(text.toStdString());
        const QString scrambled = ScramblePassword(text);
        EXPECT_EQ(scrambled.size(), text.size());
        EXPECT_EQ(UnscramblePassword(scrambled), text);
        // Unscrambling first must also lead back to the text, so for these texts each function
        // undoes the other in either order.
        EXPECT_EQ(ScramblePassword(UnscramblePassword(text)), text);
        // The empty text scrambles to itself, because the length is kept, so it cannot be expected
        // to differ.
        if (!text.isEmpty())
            EXPECT_NE(scrambled, text);
    }
    // The shift depends on the position and the order is reversed.
    const QString same = ScramblePassword("aaaa");
    EXPECT_NE(same[0], same[1]);
    // In both texts the "a" stands at the first position and gets the same shift. Reversal then
    // puts it last in the scrambled "ab", while it is the only character of the scrambled "a".
    EXPECT_EQ(ScramblePassword("ab").back(), ScramblePassword("a").front());
    // Letters and digits stay printable, so the older form survives any text column.
    for (const QChar c : ScramblePassword("zzzzzzzzzzzz9999"))
        EXPECT_TRUE(c.unicode() > 32 && c.unicode() < 255) << int(c.unicode());
}

TEST(PasswordTest, DecodeStoredPasswordForms)
{
    struct Case
    {
        const char *why;
        QString stored;
        QString decoded;
    };
    // The marker counts only as the first character: "ab" followed by 255 keeps all three
    // characters, while a leading 255 is dropped and the rest is unscrambled.
    const Case cases[] = {
        {"plain", "Secret", "Secret"},
        {"empty", "", ""},
        {"character 255 alone is the empty password", QString(C255), ""},
        {"scrambled behind character 255", C255 + ScramblePassword("Secret"), "Secret"},
        {"character 255 elsewhere is plain", "ab" + QString(C255), "ab" + QString(C255)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(DecodeStoredPassword(c.stored), c.decoded);
    }
}

TEST(PasswordTest, HashFormIsSaltedPbkdf2OfTheUpperCasedPassword)
{
    // Computed independently (PBKDF2-HMAC-SHA256 of the UTF-8 upper-cased password), so the user manager and any
    // other writer of this form agree with this reader.
    const QString known = "$pbkdf2$1000$MDEyMzQ1Njc4OWFiY2RlZg==$/eVIvraL9wyxOvSglDyQr0s6ALIvdU5l780lvhE9zjo=";
    // The typed text is upper-cased before hashing, and that has to cover the accented letter too:
    // "secrét12" and "SECRÉT12" give the same key. The plain "e" below stays a different letter.
    EXPECT_TRUE(VerifyStoredPassword(known, QString::fromUtf8("secrét12")).Matches);
    EXPECT_TRUE(VerifyStoredPassword(known, QString::fromUtf8("SECRÉT12")).Matches);
    EXPECT_FALSE(VerifyStoredPassword(known, "secret12").Matches);

    // The count is passed to keep the work small: 1000 rounds against the 200000 used when no
    // count is given, as checked at the end of this test.
    const QString a = HashPassword("Secret", 1000);
    const QString b = HashPassword("Secret", 1000);
    EXPECT_NE(a, b) << "each hash has its own salt";
    const QStringList parts = a.split('$');
    // The text begins with a dollar sign, so the split gives an empty part first, then "pbkdf2",
    // the count, the salt and the key: five parts. The check is fatal because the lines below
    // index into the list.
    ASSERT_EQ(parts.size(), 5);
    EXPECT_EQ(parts[1], "pbkdf2");
    EXPECT_EQ(parts[2], "1000");
    EXPECT_EQ(QByteArray::fromBase64(parts[3].toLatin1()).size(), 16);
    // 32 bytes is the length of one SHA-256 result; the salt above is 16 bytes before base64.
    EXPECT_EQ(QByteArray::fromBase64(parts[4].toLatin1()).size(), 32);
    EXPECT_FALSE(a.contains("Secret", Qt::CaseInsensitive));
    EXPECT_TRUE(IsPasswordHash(a));

    const QString strong = HashPassword("Secret");
    EXPECT_TRUE(strong.startsWith("$pbkdf2$200000$"));
    // The reader takes the count from the stored text, so hashes made with 1000 and with 200000
    // rounds can be verified side by side.
    EXPECT_TRUE(VerifyStoredPassword(strong, "SECRET").Matches);
}

// Rehash is expected only together with a match on a plain or scrambled value, the sign that the
// stored form is still an older one. A matching hash and each refused attempt leave it false.
TEST(PasswordTest, VerifyAcceptsEveryStoredFormWithoutRegardToCase)
{
    const QString hash = HashPassword("Secret", 1000);
    const QString emptyHash = HashPassword("", 1000);
    QString badCount = hash;
    // Only the count changes; salt and key stay those of a hash that matches "Secret".
    badCount.replace("$1000$", "$99999999$");
    struct Case
    {
        const char *why;
        // No value stands for NULL in the database and is not the same as an empty text: NULL
        // refuses even an empty typed password, the empty text accepts it.
        std::optional<QString> stored;
        QString typed;
        bool matches;
        bool rehash;
    };
    // The damaged hashes are cut from the good one. Since the text starts with a dollar sign,
    // section 0 is empty and section 3 is the salt, so sections 0 to 3 are everything but the key.
    // Cutting 8 characters from the 44 of the key leaves 36, which still decode, but to 27 bytes
    // instead of 32. A text that begins like a hash must not fall back to the plain comparison,
    // even when the same text is typed.
    const Case cases[] = {
        {"NULL never signs in", std::nullopt, "", false, false},
        {"NULL never signs in, whatever is typed", std::nullopt, "x", false, false},
        {"empty plain is the empty password", QString(""), "", true, true},
        {"character 255 alone is the empty password", QString(C255), "", true, true},
        {"character 255 alone is no other password", QString(C255), "x", false, false},
        {"plain in another case", QString("Secret"), "sECRET", true, true},
        {"plain, wrong", QString("Secret"), "Secret1", false, false},
        {"scrambled in another case", C255 + ScramblePassword("Secret"), "SECRET", true, true},
        {"scrambled, prefix of it", C255 + ScramblePassword("Secret"), "Secre", false, false},
        {"scrambled text typed as is", C255 + ScramblePassword("Secret"), ScramblePassword("Secret"), false, false},
        {"hash in another case", hash, "secret", true, false},
        {"hash, wrong", hash, "Secret1", false, false},
        {"hash, empty typed", hash, "", false, false},
        {"hash of the empty password", emptyHash, "", true, false},
        {"hash typed as is", hash, hash, false, false},
        {"hash with a count beyond reason", badCount, "Secret", false, false},
        {"malformed hash is no plain password", QString("$pbkdf2$"), "$pbkdf2$", false, false},
        {"hash with a count of zero", QString("$pbkdf2$0$MDEy$MDEy"), "x", false, false},
        {"hash cut short", hash.left(hash.size() - 8), "Secret", false, false},
        {"hash with a part missing", hash.section('$', 0, 3), "Secret", false, false},
        {"hash with a salt that is no base64", QString(hash).replace(hash.section('$', 3, 3), "%%%%"), "Secret", false, false},
        {"hash with a key that is no base64", hash.section('$', 0, 3) + "$%%%%", "Secret", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const PasswordCheck check = VerifyStoredPassword(c.stored, c.typed);
        EXPECT_EQ(check.Matches, c.matches);
        EXPECT_EQ(check.Rehash, c.rehash);
    }
}

} // namespace

namespace {

// The outcome of the change checks as one text: the message answered, or "raised: " and the thrown message.
QString Outcome(const std::optional<TUserPasswordRow> &row, const QString &oldPwd, const QString &newPwd,
                const QString &confirmPwd)
{
    try {
        // An empty text means that the change is accepted. The prefix below keeps a thrown refusal
        // apart from a returned one, so turning one into the other fails the test.
        return CheckPasswordChange(row, oldPwd, newPwd, confirmPwd);
    } catch (const Exception &e) {
        return "raised: " + e.Message();
    }
}

TEST(PasswordChangeTest, ChecksRunInOrderWithTheirMessages)
{
    const TUserPasswordRow plain{7, QString("Secret")};
    const TUserPasswordRow scrambled{7, C255 + ScramblePassword("Secret")};
    const TUserPasswordRow hashed{7, HashPassword("Secret", 1000)};
    const TUserPasswordRow null{7, std::nullopt};
    // The first three messages are returned and the last two are thrown. They are compared
    // character for character, so a change of wording has to be made here too.
    const QString removed = "User name has been removed.";
    const QString badOld = "Invalid old password.";
    const QString mismatch = "Confirm password does not match.";
    const QString tooLong = "raised: No of chararcters cannot exceed 8";
    const QString special = "raised: Special chars not allowed in password";
    struct Case
    {
        const char *why;
        std::optional<TUserPasswordRow> row;
        QString oldPwd, newPwd, confirmPwd;
        QString outcome;
    };
    // The order is fixed by inputs that break several rules at once. "abcdefghij" against
    // "abcdefghi" is both a mismatch and too long, and the mismatch is reported; "ab-cd-efg" has 9
    // characters and two hyphens, and the length is reported. The old password is compared without
    // regard to case, the confirmation with it.
    const Case cases[] = {
        {"no row comes before every other check", std::nullopt, "x", "a-b-c-d-e-f", "y", removed},
        {"wrong old password comes before the confirmation", plain, "Secret1", "abc", "abd", badOld},
        {"a NULL password matches no old password", null, "", "abc", "abc", badOld},
        {"old password in another case, plain", plain, "sECRET", "New1", "New1", ""},
        {"old password in another case, scrambled", scrambled, "SECRET", "New1", "New1", ""},
        {"old password in another case, hashed", hashed, "secret", "New1", "New1", ""},
        {"confirmation compares exactly", plain, "Secret", "Abc", "abc", mismatch},
        {"mismatch comes before the length rule", plain, "Secret", "abcdefghij", "abcdefghi", mismatch},
        {"8 letters and digits", plain, "Secret", "Abcd1234", "Abcd1234", ""},
        {"9 characters", plain, "Secret", "Abcd12345", "Abcd12345", tooLong},
        {"length comes before the character rule", plain, "Secret", "ab-cd-efg", "ab-cd-efg", tooLong},
        {"hyphen", plain, "Secret", "ab-cd", "ab-cd", special},
        {"blank", plain, "Secret", "ab cd", "ab cd", special},
        {"letter outside A to Z", plain, "Secret", QString::fromUtf8("abcé"), QString::fromUtf8("abcé"), special},
        {"empty new password is accepted", plain, "Secret", "", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(Outcome(c.row, c.oldPwd, c.newPwd, c.confirmPwd), c.outcome);
    }
}

} // namespace
