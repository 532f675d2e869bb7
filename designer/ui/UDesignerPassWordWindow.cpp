/*
 * Runs the login form, whose visible buttons are pictures and whose keyboard handling is done by
 * real push buttons placed out of sight. Each picture and its push button form one record and lead
 * to the same handler, while a single event filter swaps the pictures and moves the focus between
 * the text boxes. Showing the form fills in the last project from the ini file. The login check
 * itself is done by a free function, whose outcome either closes the form or names the control to
 * focus.
 */
#include "designer/ui/UDesignerPassWordWindow.h"

#include "designer/UDesignerPassWord.h"
#include "designer/UFormwrightDM.h"
#include "foundation/uKorvexIni.h"
#include "shell/uGeneralFunctionsWindow.h"

#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace Designer {

namespace {

QPixmap buttonPicture(const QString &text, const QColor &face, const QColor &ink)
{
    // The size matches the icon size set in makePictureButton, so the picture is shown unscaled.
    QPixmap picture(76, 26);
    picture.fill(face);
    QPainter painter(&picture);
    painter.setPen(ink);
    // A one-pixel outline covers one pixel more than the width and height given, so 75 by 25 just
    // fits the 76 by 26 picture; the full size would lose the right and bottom edges.
    painter.drawRect(0, 0, picture.width() - 1, picture.height() - 1);
    painter.drawText(picture.rect(), Qt::AlignCenter, text);
    return picture;
}

QPixmap productLogo()
{
    QPixmap logo(320, 60);
    logo.fill(QColor(0x1f, 0x3a, 0x5f));
    QPainter painter(&logo);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPointSize(18);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(logo.rect(), Qt::AlignCenter, QStringLiteral("KorvexBuilder"));
    return logo;
}

// The hidden label is only a store for a pixmap and its name, which showPicture later reads. The
// parent owns it.
QLabel *hiddenPicture(const QString &name, const QPixmap &pixmap, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setPixmap(pixmap);
    label->hide();
    return label;
}

} // namespace

// The window is frameless, so it offers no title bar to close it by; the Cancel button and Escape
// both end in reject().
TFPassWord::TFPassWord(TFormwrightDM &dm, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_dm(dm)
{
    setObjectName(QStringLiteral("TFPassWord"));
    setWindowTitle(QStringLiteral("User Login"));
    setFixedSize(376, 323);

    imgLogo = new QLabel(this);
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    imgLogo->setAlignment(Qt::AlignCenter);

    edtProjectID = new QLineEdit(this);
    edtProjectID->setObjectName(QStringLiteral("edtProjectID"));
    edtUserName = new QLineEdit(this);
    edtUserName->setObjectName(QStringLiteral("edtUserName"));
    edtPassword = new QLineEdit(this);
    edtPassword->setObjectName(QStringLiteral("edtPassword"));
    edtPassword->setEchoMode(QLineEdit::Password);

    // The keyboard buttons sit outside the visible area; they carry focus, default and cancel for the pictures.
    const auto keyButton = [this](const QString &name, const QString &text) {
        auto *button = new QPushButton(text, this);
        button->setObjectName(name);
        // From y = -60 with a height of 25 the button ends well above the form's top edge. It is
        // moved away rather than hidden because a hidden widget cannot take the focus or be
        // reached with Tab.
        button->setGeometry(0, -60, 75, 25);
        // With autoDefault on, a dialog makes whichever push button has the focus its default;
        // turning it off leaves the default to the explicit setDefault calls.
        button->setAutoDefault(false);
        return button;
    };
    PassWordOkBtn = keyButton(QStringLiteral("PassWordOkBtn"), QStringLiteral("Login"));
    PassWordOkBtn->setDefault(true);
    PasswordResetBtn = keyButton(QStringLiteral("PasswordResetBtn"), QStringLiteral("Reset"));
    PassWordCancelBtn = keyButton(QStringLiteral("PassWordCancelBtn"), QStringLiteral("Cancel"));
    m_login = makePictureButton(QStringLiteral("imgLogin"), QStringLiteral("Login"), PassWordOkBtn);
    m_reset = makePictureButton(QStringLiteral("imgReset"), QStringLiteral("Reset"), PasswordResetBtn);
    m_cancel = makePictureButton(QStringLiteral("imgCancel"), QStringLiteral("Cancel"), PassWordCancelBtn);

    auto *fields = new QGridLayout;
    const QStringList captions{QStringLiteral("Project ID"), QStringLiteral("User Name"), QStringLiteral("Password")};
    const QList<QLineEdit *> boxes{edtProjectID, edtUserName, edtPassword};
    for (int i = 0; i < boxes.size(); ++i) {
        auto *label = new QLabel(captions[i], this);
        label->setBuddy(boxes[i]);
        fields->addWidget(label, i, 0);
        fields->addWidget(boxes[i], i, 1);
        // The filter sees the boxes' focus and key events before the boxes do, which the Enter
        // handling depends on.
        boxes[i]->installEventFilter(this);
    }
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (const PictureButton *b : {&m_login, &m_reset, &m_cancel})
        buttons->addWidget(b->image);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->addWidget(imgLogo);
    layout->addLayout(fields);
    layout->addLayout(buttons);

    // Picture and push button are connected separately, because a mouse click on the picture does
    // not pass through the push button.
    connect(PassWordOkBtn, &QPushButton::clicked, this, &TFPassWord::PassWordOkBtnClick);
    connect(m_login.image, &QToolButton::clicked, this, &TFPassWord::PassWordOkBtnClick);
    connect(PasswordResetBtn, &QPushButton::clicked, this, &TFPassWord::PasswordResetBtnClick);
    connect(m_reset.image, &QToolButton::clicked, this, &TFPassWord::PasswordResetBtnClick);
    connect(PassWordCancelBtn, &QPushButton::clicked, this, &TFPassWord::PassWordCancelBtnClick);
    connect(m_cancel.image, &QToolButton::clicked, this, &TFPassWord::PassWordCancelBtnClick);
}

// Builds one record: the clickable picture, its three looks and the push button that stands behind
// it. For "imgLogin" the looks are named imgLoginn, imgLoginp and imgLoginf.
TFPassWord::PictureButton TFPassWord::makePictureButton(const QString &name, const QString &text, QPushButton *key)
{
    PictureButton b;
    b.image = new QToolButton(this);
    b.image->setObjectName(name);
    // Clicking the picture leaves the focus where it was, and Tab stops only at the matching push
    // button.
    b.image->setFocusPolicy(Qt::NoFocus);
    b.image->setIconSize(QSize(76, 26));
    b.normal = hiddenPicture(name + QLatin1Char('n'), buttonPicture(text, QColor(0xe8, 0xe8, 0xe8), Qt::black), this);
    b.pressed = hiddenPicture(name + QLatin1Char('p'), buttonPicture(text, QColor(0x90, 0x90, 0x90), Qt::white), this);
    b.focused = hiddenPicture(name + QLatin1Char('f'), buttonPicture(text, QColor(0xc8, 0xdc, 0xf0), Qt::black), this);
    b.key = key;
    // Both halves are watched: mouse events come from the picture, focus and Space from the push
    // button. pictureOf leads either one back to the same record.
    b.image->installEventFilter(this);
    key->installEventFilter(this);
    showPicture(b, b.normal);
    return b;
}

void TFPassWord::showPicture(const PictureButton &button, const QLabel *picture)
{
    button.image->setIcon(QIcon(picture->pixmap()));
    // Records which look is showing, such as imgLoginp while Login is pressed, since the icon
    // itself carries no name.
    button.image->setProperty("picture", picture->objectName());
}

// Finds the record that a picture or push button belongs to; null for other objects, which the
// event filter then leaves to the base class.
const TFPassWord::PictureButton *TFPassWord::pictureOf(QObject *watched) const
{
    for (const PictureButton *b : {&m_login, &m_reset, &m_cancel})
        if (watched == b->image || watched == b->key)
            return b;
    return nullptr;
}

QString TFPassWord::ProjectText() const
{
    return edtProjectID->text();
}

void TFPassWord::showEvent(QShowEvent *event)
{
    CentreOnScreen(this);
    QDialog::showEvent(event);
    FormShow();
}

// Runs whenever the form is shown, so the project box is refilled from the ini file and the
// pictures return to their normal look. The user name and password boxes are not touched.
void TFPassWord::FormShow()
{
    imgLogo->setPixmap(productLogo());
    edtProjectID->setText(ReadIniValue(m_dm.ProgramFolder(), QString::fromLatin1(DesignerIniKey::BLastLogin)));
    edtProjectID->setFocus();
    for (const PictureButton *b : {&m_login, &m_reset, &m_cancel})
        showPicture(*b, b->normal);
}

bool TFPassWord::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (watched == edtProjectID || watched == edtUserName || watched == edtPassword) {
        // Focus in the project or user name box takes the default away from Login, and the
        // password box gives it back. It stays set when the focus moves on from there to the Login
        // button.
        if (type == QEvent::FocusIn) {
            // Enter presses Login only from the password box.
            PassWordOkBtn->setDefault(watched == edtPassword);
        } else if (type == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            // Key_Return is the main key and Key_Enter the one on the number pad. From the
            // password box the key only moves the focus to Login; a second press then triggers it.
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                if (watched == edtProjectID)
                    edtUserName->setFocus();
                else if (watched == edtUserName)
                    edtPassword->setFocus();
                else
                    PassWordOkBtn->setFocus();
                // Swallows the key, so the dialog does not also act on it through its default
                // button.
                return true;
            }
        }
        return QDialog::eventFilter(watched, event);
    }
    if (const PictureButton *b = pictureOf(watched)) {
        // The type is tested first because the cast to QKeyEvent is valid only for key events.
        const bool space = (type == QEvent::KeyPress || type == QEvent::KeyRelease)
            && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space;
        if (watched == b->image && type == QEvent::MouseButtonPress)
            showPicture(*b, b->pressed);
        else if (watched == b->image && type == QEvent::MouseButtonRelease)
            showPicture(*b, b->normal);
        else if (watched == b->key && type == QEvent::FocusIn)
            showPicture(*b, b->focused);
        else if (watched == b->key && type == QEvent::FocusOut)
            showPicture(*b, b->normal);
        else if (watched == b->key && space && type == QEvent::KeyPress)
            showPicture(*b, b->pressed);
        else if (watched == b->key && space && type == QEvent::KeyRelease)
            showPicture(*b, b->normal);
    }
    // The picture changes only accompany the event; it is passed on, so the button still performs
    // its click.
    return QDialog::eventFilter(watched, event);
}

void TFPassWord::PassWordOkBtnClick()
{
    // The qualifier is required: inside this member the bare name would find the member itself,
    // which takes no arguments.
    const TLoginOutcome outcome =
        Designer::PassWordOkBtnClick(m_dm, edtProjectID->text(), edtUserName->text(), edtPassword->text());
    if (outcome.Accepted) {
        // Stored only on success and before accept(), so the value is in place when the dialog's
        // caller resumes.
        ProjectID = edtProjectID->text();
        accept();
        return;
    }
    // The outcome names a control by its object name, so the names set in the constructor must
    // stay in step with those the login check returns.
    if (QWidget *box = findChild<QWidget *>(outcome.FocusControl))
        box->setFocus();
}

// Empties the project box too instead of restoring the last project that FormShow puts there.
void TFPassWord::PasswordResetBtnClick()
{
    edtProjectID->clear();
    edtUserName->clear();
    edtPassword->clear();
    edtProjectID->setFocus();
}

void TFPassWord::PassWordCancelBtnClick()
{
    reject();
}

// Overrides the dialog's own reject, so Escape sets the flag just as the Cancel button does. The
// flag is set before the base call, which ends the dialog and lets its caller go on to read it.
void TFPassWord::reject()
{
    // At start-up the main window ends the program on Cancelled; after ReLogin only this form closes.
    Cancelled = true;
    QDialog::reject();
}

} // namespace Designer

#include "moc_UDesignerPassWordWindow.cpp"
