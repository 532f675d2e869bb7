/*
 * Asks for project, user name and password and hands them to one of three routines, chosen by the
 * mode. SetSwitchMode or SetCheckMode has to be called before the form is shown, because showEvent
 * and the Login handler read the mode. The image buttons and the hidden push buttons share their
 * click handlers, and one event filter on the three boxes steers the Enter key. A refused try
 * leaves the form open unless the application is ending, and reject gives back a number that a
 * sign-in claimed.
 */
#include "shell/UPassWordWindow.h"

#include "foundation/UPDM.h"
#include "foundation/UPassWord.h"
#include "foundation/uConnection.h"
#include "foundation/uKorvexIni.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "shell/ShellGlobals.h"
#include "shell/uGeneralFunctionsWindow.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QLabel *whiteLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    SetWidgetColours(label, QColor(), Qt::white);
    label->setAutoFillBackground(false);
    return label;
}

QToolButton *imageButton(const QString &name, const QString &text, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(text);
    button->setMinimumWidth(70);
    return button;
}

QPushButton *hiddenButton(const QString &name, const QString &text, QWidget *parent)
{
    // Placed above the visible area: they carry the keyboard's default and cancel roles for the image buttons.
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setGeometry(0, -60, 75, 25);
    return button;
}

} // namespace

TFPassWord::TFPassWord(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("TFPassWord"));
    setWindowTitle(QStringLiteral("User Login"));
    SetWidgetColours(this, Qt::black, Qt::white);

    imgLogo = new QLabel(this);
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    imgLogo->setAlignment(Qt::AlignCenter);

    editProject = new QLineEdit(this);
    editProject->setObjectName(QStringLiteral("editProject"));
    btnbrowse = new QPushButton(QStringLiteral(" ..."), this);
    btnbrowse->setObjectName(QStringLiteral("btnbrowse"));
    btnbrowse->setFixedWidth(30);
    // Without this the button would become the dialog's default when focused, and Enter would open
    // the file dialog.
    btnbrowse->setAutoDefault(false);
    btnbrowse->hide();
    EditUserName = new QLineEdit(this);
    EditUserName->setObjectName(QStringLiteral("EditUserName"));
    EditUserPassword = new QLineEdit(this);
    EditUserPassword->setObjectName(QStringLiteral("EditUserPassword"));
    EditUserPassword->setEchoMode(QLineEdit::Password);

    imgLogin = imageButton(QStringLiteral("imgLogin"), QStringLiteral("Login"), this);
    imgReset = imageButton(QStringLiteral("imgReset"), QStringLiteral("Reset"), this);
    imgCancel = imageButton(QStringLiteral("imgCancel"), QStringLiteral("Cancel"), this);
    PassWordOkBtn = hiddenButton(QStringLiteral("PassWordOkBtn"), QStringLiteral("Login"), this);
    PassWordOkBtn->setDefault(true);
    PasswordResetBtn = hiddenButton(QStringLiteral("PasswordResetBtn"), QStringLiteral("Reset"), this);
    PassWordCancelBtn = hiddenButton(QStringLiteral("PassWordCancelBtn"), QStringLiteral("Cancel"), this);
    // Of the hidden buttons just PassWordOkBtn may act as default, so Enter cannot clear the boxes
    // or cancel by way of the others.
    PasswordResetBtn->setAutoDefault(false);
    PassWordCancelBtn->setAutoDefault(false);

    auto *fields = new QGridLayout;
    fields->addWidget(whiteLabel(QStringLiteral("Project Name"), this), 0, 0);
    auto *projectRow = new QHBoxLayout;
    projectRow->addWidget(editProject);
    projectRow->addWidget(btnbrowse);
    fields->addLayout(projectRow, 0, 1);
    fields->addWidget(whiteLabel(QStringLiteral("User Name"), this), 1, 0);
    fields->addWidget(EditUserName, 1, 1);
    fields->addWidget(whiteLabel(QStringLiteral("Password"), this), 2, 0);
    fields->addWidget(EditUserPassword, 2, 1);
    for (QLineEdit *edit : {editProject, EditUserName, EditUserPassword}) {
        ApplyInputBoxSkin(edit);
        // The filter sees focus and key events before the boxes do, which eventFilter needs in
        // order to redirect Enter.
        edit->installEventFilter(this);
    }

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(imgLogin);
    buttons->addWidget(imgReset);
    buttons->addWidget(imgCancel);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addWidget(imgLogo);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    resize(420, 300);

    connect(PassWordOkBtn, &QPushButton::clicked, this, &TFPassWord::PassWordOkBtnClick);
    connect(imgLogin, &QToolButton::clicked, this, &TFPassWord::PassWordOkBtnClick);
    connect(PasswordResetBtn, &QPushButton::clicked, this, &TFPassWord::PasswordResetBtnClick);
    connect(imgReset, &QToolButton::clicked, this, &TFPassWord::PasswordResetBtnClick);
    connect(PassWordCancelBtn, &QPushButton::clicked, this, &TFPassWord::PassWordCancelBtnClick);
    connect(imgCancel, &QToolButton::clicked, this, &TFPassWord::PassWordCancelBtnClick);
    connect(btnbrowse, &QPushButton::clicked, this, &TFPassWord::btnbrowseClick);

    ScaleFormToSkin(this);
}

void TFPassWord::SetLoginLogo(const QImage &logo)
{
    imgLogo->setPixmap(QPixmap::fromImage(logo));
}

void TFPassWord::SetSwitchMode()
{
    m_mode = Mode::Switch;
}

// Fixes the form to one company: the id is shown read-only, while the password is checked against
// databaseName, not against the text in the box.
void TFPassWord::SetCheckMode(const QString &companyId, const QString &databaseName)
{
    m_mode = Mode::Check;
    m_checkDatabase = databaseName;
    editProject->setText(companyId);
    editProject->setReadOnly(true);
}

void TFPassWord::showEvent(QShowEvent *event)
{
    CentreOnScreen(this);
    QDialog::showEvent(event);
    // Check mode keeps the company set by SetCheckMode. The other modes offer the project of the
    // last login, which replaces the text in the box at every show, and the focus goes to the
    // project box only if none is stored.
    if (m_mode != Mode::Check) {
        btnbrowse->show();
        editProject->setText(ReadIniValue(QString::fromLatin1(KorvexIniKey::LastLogin)));
    }
    (editProject->text().isEmpty() ? editProject : EditUserName)->setFocus();
}

bool TFPassWord::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        // Enter presses Login only from the password box.
        PassWordOkBtn->setDefault(watched == EditUserPassword);
    } else if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Enter in the project or user box leads to the password box, and from there to
        // PassWordOkBtn. Returning true keeps the key from the dialog, which would otherwise press
        // its default button.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == EditUserPassword)
                PassWordOkBtn->setFocus();
            else
                EditUserPassword->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFPassWord::PasswordResetBtnClick()
{
    EditUserName->clear();
    EditUserPassword->clear();
    EditUserName->setFocus();
}

void TFPassWord::PassWordCancelBtnClick()
{
    reject();
}

// Cancel, the Escape key and the failure paths of the Login handler all end here, so the release
// is done in one place and before the dialog closes.
void TFPassWord::reject()
{
    // A cancelled switch or check keeps the running session's number.
    if (m_connected)
        ReleaseConnection();
    QDialog::reject();
}

void TFPassWord::btnbrowseClick()
{
    // A file dialog may change the current folder, so it is noted here and restored at the end,
    // also when nothing was picked.
    const QString folder = QDir::currentPath();
    const QString file = Dialogs::instance().OpenFileName(QStringLiteral("Select MDB Name"), folder,
                                                          QStringLiteral("Access Database|*.mdb"));
    if (!file.isEmpty()) {
        const QFileInfo info(file);
        // The project is kept as a path without its extension: D:/data/acme.mdb becomes
        // D:\data\acme on Windows. completeBaseName cuts only the last suffix, so acme.2.mdb keeps
        // acme.2.
        editProject->setText(QDir::toNativeSeparators(info.absolutePath() + QLatin1Char('/') + info.completeBaseName()));
        ResolveProjectPath(editProject->text());
    }
    QDir::setCurrent(folder);
}

// Leaves the dialog open with the entries as they are, so the user can correct them.
void TFPassWord::RefuseUser()
{
    ShowMessage(QStringLiteral("Invalid Username or Password"));
    EditUserName->setFocus();
}

void TFPassWord::PassWordOkBtnClick()
{
    // An empty message means the input may go on to the database; otherwise nothing has been
    // contacted yet.
    const TLoginRefusal refusal = CheckLoginInput(editProject->text(), EditUserName->text(), EditUserPassword->text());
    if (!refusal.Message.isEmpty()) {
        ShowMessage(refusal.Message);
        // FocusControl is an object name, so the names given to the boxes in the constructor must
        // match those that the login routines answer.
        if (QWidget *box = findChild<QWidget *>(refusal.FocusControl))
            box->setFocus();
        return;
    }
    try {
        // A check just compares the password and closes the form or refuses; it returns before the
        // project routines and m_connected are touched.
        if (m_mode == Mode::Check) {
            if (CheckUserPassword(m_checkDatabase, EditUserName->text(), EditUserPassword->text()))
                accept();
            else
                RefuseUser();
            return;
        }
        const bool switching = m_mode == Mode::Switch;
        const TLoginOutcome outcome = switching
            ? SwitchToProject(editProject->text(), EditUserName->text(), EditUserPassword->text())
            : SignInToProject(editProject->text(), EditUserName->text(), EditUserPassword->text());
        // Only a number this form claimed is given back when it is cancelled; a switch that failed leaves the
        // running session's number where it was.
        m_connected = !switching && TPDM::Instance()->NumberClaimed;
        // m_connected has to be set before this point, because the reject calls below read it to
        // decide on the release.
        switch (outcome.Result) {
        case TLoginOutcome::Accepted:
            accept();
            return;
        case TLoginOutcome::Terminate:
            EndApplication();
            reject();
            return;
        case TLoginOutcome::Refused:
            // While the application is ending another try makes no sense, so the form closes;
            // otherwise it stays open with the focus on the box to correct.
            if (Shell().AppEnding) {
                reject();
                return;
            }
            if (QWidget *box = findChild<QWidget *>(outcome.FocusControl))
                box->setFocus();
            return;
        }
    } catch (const Exception &e) {
        // After an error the form stays open too, and the user can try again or cancel.
        ShowMessage(e.Message());
    }
}
