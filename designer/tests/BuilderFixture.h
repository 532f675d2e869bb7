#pragma once
// The designer started as the program starts it: an installation with a project "DEMO" whose users have stored
// passwords (a hash, an older plain form, a disabled row, a category row), the working folder in BIN, the data
// module, scripted dialogs and a terminate hook that counts instead of ending the tests.
#include "designer/Terminology.h"
#include "designer/UFormwrightDM.h"
#include "designer/ui/uMainForm.h"
#include "foundation/PasswordHash.h"
#include "foundation/uKorvexIni.h"
#include "platform/ScriptedDialogs.h"
#include "platform/TQuery.h"
#include "shell/ShellGlobals.h"
#include "testing/KeySignIn.h"
#include "testing/TestInstallation.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>
#include <memory>
#include <ostream>

// Readable texts in failure messages.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

// Waits, processing events, until the condition holds (at most five seconds). QTest's own QTRY macros report
// to QTest, not to the test framework, so they are not used.
template <typename Condition>
bool Until(Condition condition)
{
    return QTest::qWaitFor(condition, 5000);
}

template <typename T>
T *child(QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

class BuilderFixture : public ::testing::Test
{
protected:
    static constexpr const char *Password = "Secret1";

    void SetUp() override
    {
        m_savedFolder = QDir::currentPath();
        StoredPasswordIterations() = 1000;
        m_file = m_inst.CreateCompany(QStringLiteral("DEMO"));
        {
            auto db = m_inst.Connect(QStringLiteral("BuilderSetup"), m_file);
            TQuery q(nullptr, QStringLiteral("BuilderSetup"));
            q.SetSQL(QStringLiteral("UPDATE KORVEXUSERS SET UserPassword = :pwd WHERE KorvexUsersid = 1"));
            q.ParamByName(QStringLiteral("pwd")).SetAsString(HashPassword(QString::fromLatin1(Password)));
            q.ExecSQL();
            q.SetSQL(QStringLiteral("INSERT INTO KORVEXUSERS (KorvexUsersid, UserName, Enabled, UserPassword, NodeLevel, "
                                    "Position, ParentUserName) VALUES (:id, :name, :enabled, :pwd, :level, 1, 'Sales')"));
            const struct
            {
                int id;
                const char *name;
                const char *enabled;
                QString password;
                int level;
            } users[] = {{2, "Anna", "t", QStringLiteral("anna1"), 3},
                         {3, "Ben", "F", HashPassword(QStringLiteral("ben1")), 3},
                         {4, "Sales", "T", HashPassword(QStringLiteral("sales1")), 2}};
            for (const auto &u : users) {
                q.ParamByName(QStringLiteral("id")).SetAsInteger(u.id);
                q.ParamByName(QStringLiteral("name")).SetAsString(QString::fromLatin1(u.name));
                q.ParamByName(QStringLiteral("enabled")).SetAsString(QString::fromLatin1(u.enabled));
                q.ParamByName(QStringLiteral("pwd")).SetAsString(u.password);
                q.ParamByName(QStringLiteral("level")).SetAsInteger(u.level);
                q.ExecSQL();
            }
            db->Close();
        }
        QDir::setCurrent(m_inst.BinPath());
        m_dialogs.installAsService();
        SetTerminateHook([this] { ++m_terminated; });
        m_dm = std::make_unique<TFormwrightDM>();
    }

    void TearDown() override
    {
        // Main windows first: they free their editors, whose surfaces free menus and views of their own that are
        // top-level widgets too. Deleting a window deletes its child windows, so each is checked in its turn.
        DeleteWindows([](QWidget *w) { return w->inherits("TfrmBuilder"); });
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        DeleteWindows([](QWidget *w) { return w->inherits("TfrmEDocDesigner"); });
        DeleteWindows([](QWidget *w) { return !w->parentWidget(); });
        m_dm.reset();
        SetTerminateHook({});
        StoredPasswordIterations() = DefaultPasswordIterations;
        QDir::setCurrent(m_savedFolder);
    }

    template <typename Which>
    static void DeleteWindows(Which which)
    {
        QList<QPointer<QWidget>> windows;
        for (QWidget *w : QApplication::topLevelWidgets())
            windows << w;
        for (const QPointer<QWidget> &w : windows)
            if (w && which(w.data()))
                delete w.data();
    }

    // Runs one statement on a file of the installation, outside the data module.
    void Exec(const QString &file, const QString &sql)
    {
        auto db = m_inst.Connect(QStringLiteral("BuilderEdit"), file);
        db->ExecSQL(sql);
        db->Close();
    }

    // Connects the data module as a successful login does.
    void ConnectProject(const QString &id = QStringLiteral("DEMO"))
    {
        const QString file = m_dm->ConfigureProjectDataSource(id);
        ASSERT_FALSE(file.isEmpty());
        ASSERT_TRUE(m_dm->ConnectFormwrightDB(id, file, QString()));
    }

    void TypeLogin(QWidget *login, const QString &project, const QString &user, const QString &password)
    {
        child<QLineEdit>(login, "edtProjectID")->setText(project);
        child<QLineEdit>(login, "edtUserName")->setText(user);
        child<QLineEdit>(login, "edtPassword")->setText(password);
        QTest::mouseClick(child<QPushButton>(login, "PassWordOkBtn"), Qt::LeftButton);
    }

    // A new main window on the data module, signed in to "DEMO" as "korvex" the way a person types it.
    void SignInBuilder(TfrmBuilder *&builder)
    {
        builder = new TfrmBuilder;
        builder->SetDataModule(m_dm.get());
        builder->show();
        ASSERT_TRUE(Until([&] { return builder->LoginForm() && builder->LoginForm()->isVisible(); }));
        KeyLogin(builder->LoginForm(), QStringLiteral("DEMO"), QStringLiteral("korvex"), QString::fromLatin1(Password));
        ASSERT_TRUE(Until([&] { return builder->windowTitle() == QStringLiteral("DEMO    -   Access Version"); }));
    }

    // The sign-in as a person types it.
    void KeyLogin(QWidget *login, const QString &project, const QString &user, const QString &password)
    {
        KeySignIn(login, project, user, password);
    }

    QString Ini(const char *key) { return ReadIniValue(m_inst.BinPath(), QString::fromLatin1(key)); }

    TestInstallation m_inst;
    QString m_file;
    ScriptedDialogs m_dialogs;
    std::unique_ptr<TFormwrightDM> m_dm;
    int m_terminated = 0;

private:
    QString m_savedFolder;
};
