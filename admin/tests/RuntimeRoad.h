#pragma once
// The runtime on a company of a test installation, as the administration's roads meet it: its main bar started in
// the installation's BIN folder (with a branding file and a data module of its own), signed in through the login
// form as a person types, and its menu explorer read back. The current values and folder are given back after.
#include "foundation/CurrentValues.h"
#include "foundation/UPDM.h"
#include "foundation/uDispatch.h"
#include "foundation/uReadRes.h"
#include "platform/RecordingLauncher.h"
#include "platform/ScriptedDialogs.h"
#include "shell/ShellGlobals.h"
#include "shell/UPassWordWindow.h"
#include "shell/pMain.h"
#include "shell/uBackground.h"
#include "testing/DataModuleSession.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <gtest/gtest.h>

#include <memory>

class RuntimeRoad
{
public:
    explicit RuntimeRoad(const QString &binFolder) : m_savedFolder(QDir::currentPath()), m_savedValues(Current())
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            m_before << w;
        QDir::setCurrent(binFolder);
        QImage logo(96, 22, QImage::Format_RGB32);
        logo.fill(Qt::darkBlue);
        WriteBrandingFile(binFolder + QStringLiteral("Korvex.Res"), QStringLiteral("Korvex"), logo, logo.scaled(360, 80));
        m_launcher.installAsService();
        SetTerminateHook([this] { ++Terminated; });
        ClearOptionHandlers();
        m_pdm = std::make_unique<TPDM>();
    }
    ~RuntimeRoad()
    {
        Form.reset();
        // What the runtime left on the screen (its menu bars, the windows its options opened) goes with it.
        DeleteTopLevelWindows([this](QWidget *w) { return !w->parentWidget() && !m_before.contains(w); });
        EndDataModule(m_pdm);
        ClearOptionHandlers();
        SetTerminateHook({});
        QDir::setCurrent(m_savedFolder);
        SetCurrent(m_savedValues);
    }
    RuntimeRoad(const RuntimeRoad &) = delete;
    RuntimeRoad &operator=(const RuntimeRoad &) = delete;

    // A new main bar, its login filled in by keys. Answers the messages shown; menu gets the captions of the
    // explorer's tree in its order (empty after a refusal, which keeps the login open). Unless keepOpen, the bar is
    // closed again, so that the next sign-in starts afresh.
    QStringList SignIn(ScriptedDialogs &dialogs, const QString &project, const QString &user, const QString &password,
                       QStringList *menu, bool keepOpen = false)
    {
        dialogs.clear();
        menu->clear();
        Form = std::make_unique<TKorvexForm>();
        Form->show();
        if (!QTest::qWaitFor([this] { return Form->LoginForm() && QApplication::activeModalWidget() == Form->LoginForm(); }, 5000)) {
            ADD_FAILURE() << "no login form";
            return {};
        }
        TFPassWord *login = Form->LoginForm();
        const std::pair<const char *, QString> boxes[] = {{"editProject", project}, {"EditUserName", user}, {"EditUserPassword", password}};
        for (const auto &[name, text] : boxes) {
            auto *box = login->findChild<QLineEdit *>(QString::fromLatin1(name));
            EXPECT_NE(box, nullptr) << name;
            QTest::mouseClick(box, Qt::LeftButton);
            QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(box, text);
        }
        QTest::mouseClick(login->findChild<QPushButton *>(QStringLiteral("PassWordOkBtn")), Qt::LeftButton);
        if (QTest::qWaitFor([this] { return Form->Explorer() && Form->Explorer()->isVisible(); }, 1000)) {
            for (QTreeWidgetItemIterator it(Tree()); *it; ++it)
                *menu << (*it)->text(0);
        } else {
            EXPECT_TRUE(login->isVisible()) << "a refusal keeps the login open";
        }
        const QStringList texts = dialogs.texts();
        if (!keepOpen)
            Form.reset();
        return texts;
    }

    QTreeWidget *Tree() const { return Form->Explorer()->findChild<QTreeWidget *>(QStringLiteral("tvwFunction")); }

    std::unique_ptr<TKorvexForm> Form;
    int Terminated = 0;

private:
    QString m_savedFolder;
    CurrentValues m_savedValues;
    QList<QPointer<QWidget>> m_before;
    RecordingLauncher m_launcher;
    std::unique_ptr<TPDM> m_pdm;
};
