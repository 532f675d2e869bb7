#pragma once
// The Login action of the designer's login form: the empty-field checks, the project's data source, the connect of
// the data module to exactly the file just resolved, the user check, and the project ID stored as BLASTLOGIN for
// the next start. Messages go through Dialogs; the window plugs its controls into the outcome.
#include <QString>

class TFormwrightDM;

namespace Designer {

struct TLoginOutcome
{
    bool Accepted = false;
    QString FocusControl;   // objectName of the control that gets the focus after a refusal
};

TLoginOutcome PassWordOkBtnClick(TFormwrightDM &dm, const QString &projectId, const QString &userName,
                                 const QString &password);

} // namespace Designer
