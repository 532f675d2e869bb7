// The demo installation that ./run.sh makes, checked by the program's own readers.
#include "foundation/CurrentValues.h"
#include "foundation/DemoInstallation.h"
#include "foundation/UPDM.h"
#include "foundation/UPassWord.h"
#include "foundation/uCompany.h"
#include "foundation/uKorvexIni.h"
#include "foundation/uMakeMainMenu.h"
#include "foundation/uReadRes.h"
#include "platform/Registry.h"
#include "platform/ScriptedDialogs.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"
#include "testing/TestInstallation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

// Builds a demo installation under a temporary root and opens it with the readers the program
// itself uses: ini value, registry, branding file, company connection, sign-in and menu. The steps
// depend on each other: the first run makes the files, edits are then written through the
// connected company, a second run must leave those edits alone, and a further company is created
// from the connected demo. The current values and the working folder belong to the whole process,
// so both are saved first and put back last.
TEST(DemoInstallation, MakesWhatTheRuntimeSignsInTo)
{
    const CurrentValues saved = Current();
    const QString savedFolder = QDir::currentPath();
    TestInstallation inst;   // a temporary root and registry store
    ScriptedDialogs dialogs;
    dialogs.installAsService();

    const QString root = inst.Root() + "demo/Fennmark/Korvex";
    const TDemoInstallation demo = MakeDemoInstallation(root, KORVEX_TEMPLATE_DB, QString(), 1000);
    EXPECT_EQ(demo.Root, root + "/");
    EXPECT_EQ(demo.Password.size(), 8);
    EXPECT_TRUE(demo.Made);
    // The sign-in file holds the password and only its owner may read it.
    QFile signIn(demo.SignInFile);
    ASSERT_TRUE(signIn.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(signIn.readAll()).contains(demo.Password));
    // Masks out everything but the group and other read bits; an empty result means neither is
    // set.
    EXPECT_EQ(signIn.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
    EXPECT_TRUE(QFileInfo(root + "/BIN/TARNSOURCE.mdb").isFile());
    EXPECT_TRUE(QFileInfo(root + "/DATA/DEMO.mdb").isFile());
    EXPECT_EQ(ReadIniValue(root + "/BIN/", "LastLogin"), "DEMO");
    // Compared with forward slashes, since the stored path may use the platform's own separators
    // while CompanyFile does not.
    EXPECT_EQ(QDir::fromNativeSeparators(Registry::ReadString("SOFTWARE\\ODBC\\ODBC.INI\\RUDAZOVOVADIZIR", "DBQ")),
              demo.CompanyFile);

    // The branding file reads back, from the BIN folder the program starts in.
    QDir::setCurrent(root + "/BIN");
    {
        TPDM pdm;
        QImage title, login;
        TReadRes res;
        // The reader fills images it doesn't own. They are declared before it, so they outlive it.
        res.TitleBarImage = &title;
        res.LoginImage = &login;
        EXPECT_TRUE(res.ReadBrandingFile()) << dialogs.texts().join('|').toStdString();
        EXPECT_EQ(Current().TitleText, "Korvex");
        EXPECT_FALSE(login.isNull());

        // The top user signs in with the printed password and sees the menu rows.
        ASSERT_TRUE(pdm.Connect("DEMO", demo.CompanyFile));
        TUserIdentity user;
        EXPECT_TRUE(ValidateUser(user, pdm.DatabaseName, "korvex", demo.Password));
        EXPECT_EQ(Current().CompanyName, "Demo Company");
        TMakeMainMenu menu;
        menu.UserName = "korvex";
        menu.LoadMenuRows();
        EXPECT_EQ(menu.Nodes.size(), 8) << "the Day Book row comes with its IView";
        QStringList captions;
        for (const TFunctionNodeRec &rec : menu.Nodes)
            captions << rec.Caption;
        EXPECT_TRUE(captions.contains("Create Company") && captions.contains("Delete Company"))
            << captions.join('|').toStdString();

        // Work in the company survives a second run, and so does a password changed meanwhile.
        pdm.KorvexDB.ExecSQL("UPDATE CONTROL SET companyname = 'Renamed'");
        // The table holds a hash, so the new password must go through HashPassword before
        // ValidateUser can accept it.
        pdm.KorvexDB.ExecSQL("UPDATE KORVEXUSERS SET UserPassword = '" + HashPassword("Changed9", 1000) + "' WHERE UserName = 'korvex'");
        // Closed before the next run works on the same company file.
        pdm.KorvexDB.Close();
    }
    const TDemoInstallation again = MakeDemoInstallation(root, KORVEX_TEMPLATE_DB, QString(), 1000);
    EXPECT_FALSE(again.Made);
    EXPECT_TRUE(again.Password.isEmpty()) << "a later run makes no password";
    {
        TPDM pdm;
        ASSERT_TRUE(pdm.Connect("DEMO", again.CompanyFile));
        EXPECT_EQ(Current().CompanyName, "Renamed");
        TUserIdentity user;
        EXPECT_TRUE(ValidateUser(user, pdm.DatabaseName, "korvex", "Changed9"));
        // Together with the line above, this shows that the second run did not write the first
        // password back.
        EXPECT_FALSE(ValidateUser(user, pdm.DatabaseName, "korvex", demo.Password));
        TQuery companies(nullptr, pdm.DatabaseName);
        // Counts rows instead of testing for one, so a second run that added DEMO again would give
        // 2.
        companies.SetSQL("SELECT COUNT(*) AS n FROM TARNSOURCE.COMPANY WHERE COMPANYID = 'DEMO'");
        companies.Open();
        EXPECT_EQ(companies.FieldByName("n").AsInteger(), 1) << "one list row";
    }
    // A company created from the running demo signs in like the demo itself.
    {
        TPDM pdm;
        ASSERT_TRUE(pdm.Connect("DEMO", again.CompanyFile));
        TCompanyEditor create(0);
        ASSERT_TRUE(create.Load());
        // Starts from the editor's own initial values and replaces just the id and name; the id
        // SECOND also names the file opened below, SECOND.mdb.
        TCompanyValues v = create.Initial();
        v.CompanyId = "SECOND";
        v.CompanyName = "Second";
        ASSERT_EQ(create.Save(v), TCompanyEditor::Outcome::Saved) << dialogs.texts().join('|').toStdString();
        EXPECT_EQ(dialogs.texts().takeLast(), "Company created.");
        // Drops the expected message, so the empty check at the end covers what follows.
        dialogs.clear();
        TDatabase second("SecondCompany");
        second.Open(root + "/DATA/SECOND.mdb");
        // The first password works here, not Changed9: that change was made in the demo company's
        // own table and did not carry over.
        EXPECT_TRUE(CheckUserPassword(second.DatabaseName(), "korvex", demo.Password));
        // Its users can switch back: the company functions come with the template.
        TQuery menu(nullptr, second.DatabaseName());
        menu.SetSQL("SELECT Caption FROM KORVEXFUNCTIONS ORDER BY TreeOrder");
        menu.Open();
        QStringList captions;
        for (; !menu.Eof(); menu.Next())
            captions << menu.FieldByName("Caption").AsString();
        EXPECT_EQ(captions, QStringList({"Company", "Select Company", "Edit Company", "Create Company", "Delete Company"}));
    }
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join('|').toStdString();
    // Leaves the temporary root before inst goes out of scope.
    QDir::setCurrent(savedFolder);
    SetCurrent(saved);
}
