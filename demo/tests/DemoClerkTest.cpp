// The demo's clerk: signed in with the password the sign-in file holds beside the top user's, the clerk's menu
// shows Masters and Transactions only, and their options open.
#include "demo/tests/DemoRoadFixture.h"

#include <QFile>
#include <QRegularExpression>

namespace {

// Reads the generated credentials back from the sign-in file and uses them at the real login, so
// the file's text and the stored users are checked against each other. SignIns turns the file into
// "user|password" entries; TopFolders reads the explorer tree and so needs a completed sign-in
// first.
class DemoClerk : public DemoRoad
{
protected:
    // The sign-in file's lines as "user|password".
    QStringList SignIns() const
    {
        QFile file(m_demo.SignInFile);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
        QStringList out;
        // A line that does not fit the pattern is kept with an "(unread) " prefix, so it still
        // counts towards the size and its text appears in the failure message.
        static const QRegularExpression line(QStringLiteral("^Project: DEMO   User: (\\S+)   Password: (\\S+)$"));
        for (const QString &text : QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
            const QRegularExpressionMatch m = line.match(text);
            out << (m.hasMatch() ? m.captured(1) + u'|' + m.captured(2) : QStringLiteral("(unread) ") + text);
        }
        return out;
    }

    // A missing tree gives an empty list, so the caller's comparison fails instead of
    // dereferencing null.
    QStringList TopFolders() const
    {
        auto *tree = m_form->Explorer()->findChild<QTreeWidget *>(QStringLiteral("tvwFunction"));
        QStringList out;
        for (int i = 0; tree && i < tree->topLevelItemCount(); ++i)
            out << tree->topLevelItem(i)->text(0);
        return out;
    }
};

TEST_F(DemoClerk, TheClerkSignsInWithThePasswordOfTheSignInFileAndSeesMastersAndTransactionsOnly)
{
    const QStringList signIns = SignIns();
    // Fatal, because the at(0) and at(1) below need both entries; a file that could not be opened
    // yields none and stops here.
    ASSERT_EQ(signIns.size(), 2) << signIns.join(u'/').toStdString();
    EXPECT_EQ(signIns.at(0), QStringLiteral("korvex|") + QString::fromLatin1(Password));
    ASSERT_TRUE(signIns.at(1).startsWith(QStringLiteral("clerk|"))) << signIns.at(1).toStdString();
    // "clerk|" is six characters, so "clerk|abcdefgh" leaves "abcdefgh".
    const QString password = signIns.at(1).mid(6);
    EXPECT_EQ(password.size(), 8);
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                            | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    EXPECT_EQ(QFile::permissions(m_demo.SignInFile) & others, QFileDevice::Permissions()) << "readable by its owner only";

    SignInMainForm(m_form, QStringLiteral("DEMO"), QStringLiteral("clerk"), password);
    // The password is stored as a hash only.
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM KORVEXUSERS WHERE UserPassword LIKE '%") + password + "%'"),
              QStringList{"0"});
    // Shows that the zero count above does not come from a missing clerk row or an empty stored
    // password.
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM KORVEXUSERS WHERE UserName = 'clerk' AND UserPassword <> ''")),
              QStringList{"1"});
    EXPECT_EQ(TopFolders(), (QStringList{"Masters", "Transactions"}));
    TFRMGenInputForm *w = OpenOption(QStringLiteral("Customers"));
    ASSERT_NE(w, nullptr) << m_dialogs.texts().join('|').toStdString();
    EXPECT_EQ(w->Manager()->GetFieldValue(QStringLiteral("CustomerName"), 0), QString());
    EXPECT_TRUE(w->windowTitle().contains(QStringLiteral("Customers"))) << w->windowTitle().toStdString();
    EXPECT_EQ(m_dialogs.texts(), QStringList());
}

// A wrong password keeps the clerk out, as it keeps out any user.
TEST_F(DemoClerk, TheClerkWithAnotherPasswordIsNotSignedIn)
{
    TFPassWord *login = StartMainForm(m_form);
    ASSERT_NE(login, nullptr);
    // This is the password the sign-in file gives for korvex, so a password that belongs to
    // another user must not open the clerk's account.
    TypeLogin(login, QStringLiteral("DEMO"), QStringLiteral("clerk"), QString::fromLatin1(Password));
    // An explorer never created and one left hidden both count as not signed in.
    EXPECT_TRUE(m_form->Explorer() == nullptr || !m_form->Explorer()->isVisible());
    EXPECT_EQ(m_dialogs.texts(), QStringList{"Invalid Username or Password"});
}

} // namespace
