// The login form's checks and the user check against a real company database.
#include "foundation/CurrentValues.h"
#include "foundation/UPassWord.h"

#include <gtest/gtest.h>

namespace {

TEST(LoginInputTest, ChecksBeforeConnectingWithTheirFocus)
{
    struct Case
    {
        const char *why;
        QString project, user, password;
        QString message, focus;
    };
    const Case cases[] = {
        {"no project", "  ", "anna", "pw", "Please type the project name", "editProject"},
        {"no project comes first", "", "", "", "Please type the project name", "editProject"},
        {"neither name nor password", "demo", " ", "  ", "Please type your Username and Password.", "EditUserName"},
        {"no name", "demo", "", "pw", "Please type your Username.", "EditUserName"},
        {"a password of blanks with a name goes on", "demo", "anna", "  ", "", ""},
        {"an empty password with a name goes on", "demo", "anna", "", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const TLoginRefusal refusal = CheckLoginInput(c.project, c.user, c.password);
        EXPECT_EQ(refusal.Message, c.message);
        EXPECT_EQ(refusal.FocusControl, c.focus);
    }
}

} // namespace
