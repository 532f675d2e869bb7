#pragma once
// "Import From User": asks for the database user whose definitions the library imports, and the import password.
// OK checks both before it closes: a password (trimmed, any case) other than the designer's import password
// setting gives "Wrong Pass Word", an empty user name "User Name is Mandatory"; the dialog then stays open. Cancel
// and every other way of closing clear both boxes, which the caller reads as cancelled.
#include "admin/ui/PasswordDialog.h"

// The designer's setting (Korvex.INI of its folder) holding the import password, and its default.
inline constexpr const char *ImportPasswordKey = "ImportPassword";
inline constexpr const char *DefaultImportPassword = "ZQK";

class TFrmUserPass : public TPasswordDialog
{
    Q_OBJECT
public:
    // settingsFolder: the designer's folder, whose Korvex.INI holds the import password.
    TFrmUserPass(const QString &settingsFolder, QWidget *parent = nullptr);

    QLineEdit *edtPassWord = nullptr;

    void btnOkClick();
    void reject() override;

    // Shows the dialog modally: the user name typed, empty when cancelled.
    static QString Ask(const QString &settingsFolder, QWidget *parent);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QString m_settingsFolder;
};

// The "Import From User" dialog as the library navigator's service: the designer's folder is the data module's.
QString ShowUserPassDialog(QWidget *parent);
