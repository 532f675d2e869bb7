#pragma once
// A sign-in form filled in as a person does: each box clicked, its text selected and typed over, then the Login
// button clicked. The boxes and the button are found by their object names.
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <utility>

inline void KeySignIn(QWidget *login, const QString &project, const QString &user, const QString &password,
                      const char *okButton = "PassWordOkBtn")
{
    const std::pair<const char *, QString> boxes[] = {
        {"edtProjectID", project}, {"edtUserName", user}, {"edtPassword", password}};
    for (const auto &[name, text] : boxes) {
        auto *box = login->findChild<QLineEdit *>(QString::fromLatin1(name));
        if (!box)
            continue;
        QTest::mouseClick(box, Qt::LeftButton);
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, text);
    }
    if (auto *ok = login->findChild<QPushButton *>(QString::fromLatin1(okButton)))
        QTest::mouseClick(ok, Qt::LeftButton);
}
