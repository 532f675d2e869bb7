#include "designer/UDesignerPassWord.h"

#include "designer/UFormwrightDM.h"
#include "foundation/uKorvexIni.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/TDatabase.h"

namespace Designer {

TLoginOutcome PassWordOkBtnClick(TFormwrightDM &dm, const QString &projectId, const QString &userName,
                                 const QString &password)
{
    const QString project = QStringLiteral("edtProjectID");
    const QString user = QStringLiteral("edtUserName");
    // The checks come before the data source is touched, so an empty ID never re-points the other programs.
    if (projectId.trimmed().isEmpty()) {
        ShowMessage(QStringLiteral("Please type your Project ID."));
        return {false, project};
    }
    if (userName.trimmed().isEmpty()) {
        ShowMessage(password.trimmed().isEmpty() ? QStringLiteral("Please type your Username and Password.")
                                                 : QStringLiteral("Please type your Username."));
        return {false, user};
    }
    const QString file = dm.ProjectFile(projectId);
    if (file.isEmpty())
        return {false, project};
    // The sign-in runs on a side connection: the project connection (and the data source the other programs read)
    // moves to the new project only once its user is accepted, so a refusal leaves the designer where it was.
    TDatabase side(QStringLiteral("vedodedavSignIn"));
    if (!dm.ConnectProjectDatabase(side, projectId, file)) {
        ShowMessage(projectId + QStringLiteral(" is not a valid Korvex Project ID."));
        return {false, project};
    }

    TLoginOutcome outcome{true, {}};
    try {
        if (!dm.CheckDesignerUser(userName, password, side.DatabaseName())) {
            ShowMessage(QStringLiteral("Invalid Username or Password"));
            outcome = {false, user};
        }
    } catch (const Exception &e) {
        ShowMessage(e.Message());
        outcome = {false, user};
    }
    side.Close();
    if (outcome.Accepted) {
        dm.WriteProjectDataSource(file);
        if (!dm.ConnectFormwrightDB(projectId, file, dm.DbaPassword())) {
            ShowMessage(projectId + QStringLiteral(" is not a valid Korvex Project ID."));
            outcome = {false, project};
        }
    }
    WriteIniValue(dm.ProgramFolder(), QString::fromLatin1(DesignerIniKey::BLastLogin), projectId);
    return outcome;
}

} // namespace Designer
