// The company dialogs driven through their controls on a temporary installation, with scripted dialog answers.
#include "foundation/CurrentValues.h"
#include "foundation/PasswordHash.h"
#include "foundation/UPassWord.h"
#include "foundation/uCompany.h"
#include "foundation/uDispatch.h"
#include "foundation/uKorvexIni.h"
#include "foundation/uSkin.h"
#include "platform/Clock.h"
#include "platform/ScriptedDialogs.h"
#include "platform/TQuery.h"
#include "shell/CompanyDialogs.h"
#include "shell/uDeleteCompany.h"
#include "shell/uImplementation.h"
#include "shell/uSelectCompany.h"
#include "testing/TestInstallation.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

// Readable QString values in failure messages.
static void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

QDate D(int y, int m, int d)
{
    return QDate(y, m, d);
}

// Reads the file over a connection of its own, so a test sees what was really written and not what
// a dialog holds in memory. Only the first column of the first row comes back; without a row it is
// a null QVariant, which toInt turns into 0 and toString into an empty string. The query is
// declared after the database and so is destroyed before it.
QVariant cellOf(const QString &file, const QString &sql)
{
    TDatabase db("Probe");
    db.Open(file);
    TQuery q(nullptr, "Probe");
    q.SetSQL(sql);
    q.Open();
    return q.Eof() ? QVariant() : q.Fields(0).Value();
}

// Shares the connection name "Probe" with cellOf; both keep their database local, so the two never
// hold the name at the same time.
void exec(const QString &file, const QString &sql)
{
    TDatabase db("Probe");
    db.Open(file);
    db.ExecSQL(sql);
}

// Finds a control by its object name at any depth of the window, so renaming a control in a dialog
// breaks the tests here. EXPECT is used because ASSERT works only in functions returning void; a
// missing name is reported and null is still returned.
template <class T>
T *child(QWidget &window, const char *name)
{
    T *w = window.findChild<T *>(QLatin1String(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// Focus moves and the events tied to them need an active window. False means the window did not
// become active in the waiting time, and callers stop the test on it.
bool activate(QWidget &window)
{
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

// Gives each test a fresh installation holding the company DEMO, a fixed clock and message boxes
// that record their texts and take their answers from a queue. Current(), CompanyHooks(), the
// clock and the working folder belong to the whole process, so SetUp keeps or fixes them and
// TearDown puts them back. The tests then drive a dialog through its controls and check the
// messages, the company files, the company list in the template file and the data source file.
class CompanyWindowsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_saved = Current();
        m_folder = QDir::currentPath();   // the company list moves it into BIN
        m_savedHooks = CompanyHooks();
        // The default financial year depends on the day: under 15 March 2024 the create test
        // expects 1 April 2024 to 31 March 2025. Changing this date moves the expected dates of
        // several tests.
        Clock::setFixed(QDateTime(D(2024, 3, 15), QTime(10, 0)));
        m_demo = m_inst.CreateCompany("DEMO");   // the signed-in company; the data source names it
        // Read after DEMO exists, so it is the state that names DEMO. Tests compare against it to
        // show that a dialog left the data source alone or put it back.
        m_dbq = ReadDataSourceFile();
        Current().ProgramPath = m_inst.BinPath();
        m_dialogs.installAsService();
    }
    void TearDown() override
    {
        Clock::reset();
        // Tests install hooks that capture their local variables by reference. Those variables are
        // gone by now, so the hooks must be replaced before anything can call them.
        CompanyHooks() = m_savedHooks;
        SetCurrent(m_saved);
        // Members are destroyed after TearDown, so the process has already left the installation's
        // folder when m_inst goes.
        QDir::setCurrent(m_folder);
    }
    // Counts the company's rows in the list kept in the template file, which is separate from the
    // company's own file: a company can be listed without a file, or have a file without being
    // listed. The id goes into the SQL as it stands, so it must not contain an apostrophe.
    int ListRows(const QString &id)
    {
        return cellOf(m_inst.TemplateFile(), "SELECT COUNT(*) FROM COMPANY WHERE COMPANYID='" + id + "'").toInt();
    }

    CurrentValues m_saved;
    QString m_folder;
    TCompanyHooks m_savedHooks;
    TestInstallation m_inst;
    QString m_demo, m_dbq;
    ScriptedDialogs m_dialogs;
};

// Each case opens a new dialog, makes one entry wrong and presses OK. It expects the matching
// message, a sensible focus and no trace on disk. Entries that would be refused by an earlier
// check are filled in properly, so that the check under test is the one that answers.
TEST_F(CompanyWindowsTest, OkRefusesInTheChecksOrderAndFocusesOnlyVisibleControls)
{
    const QString badId = "Invalid CompanyID.First character should not be numeric.";
    struct Case
    {
        const char *why;
        TCompanyEditor::Variant variant;
        std::function<void(QWidget &)> enter;
        QString message, focus;   // focus: the control that gets the focus; "" when the refused one is hidden
    };
    using V = TCompanyEditor::Variant;
    // keyClicks passes through the field's key filter while setText goes around it. Pasted text
    // such as "../ACME" or "A.B" therefore reaches the check behind OK, which has to refuse it by
    // itself.
    const Case cases[] = {
        {"typed leading digit", V::Runtime, [](QWidget &w) { QTest::keyClicks(child<QLineEdit>(w, "edtCompanyID"), "1acme"); },
         badId, "edtCompanyID"},
        {"pasted path", V::Runtime, [](QWidget &w) { child<QLineEdit>(w, "edtCompanyID")->setText("../ACME"); }, badId, "edtCompanyID"},
        {"pasted dot", V::Runtime, [](QWidget &w) { child<QLineEdit>(w, "edtCompanyID")->setText("A.B"); }, badId, "edtCompanyID"},
        {"hidden date format keeps the focus", V::Runtime,
         [](QWidget &w) {
             QTest::keyClicks(child<QLineEdit>(w, "edtCompanyID"), "ACME");
             child<QLineEdit>(w, "edtDateFormat")->setText("mm/yyyy");
         },
         "Invalid Date Format.", ""},
        {"date format shown in the designer's variant", V::Designer,
         [](QWidget &w) {
             QTest::keyClicks(child<QLineEdit>(w, "edtCompanyID"), "ACME");
             child<QLineEdit>(w, "edtDateFormat")->setText(" ");
         },
         "Invalid Date Format.", "edtDateFormat"},
        {"no base currency picked in the designer's variant", V::Designer,
         [](QWidget &w) { QTest::keyClicks(child<QLineEdit>(w, "edtCompanyID"), "ACME"); }, "Please select Basecurrency1.",
         "cmbBaseCurrency1"},
        {"period", V::Runtime,
         [](QWidget &w) {
             QTest::keyClicks(child<QLineEdit>(w, "edtCompanyID"), "ACME");
             // 1 March 2024 lies before the default start of 1 April 2024, so the period runs
             // backwards.
             child<QDateEdit>(w, "dtpFinYrEnd")->setDate(D(2024, 3, 1));
         },
         "Invalid Financial period.", ""},
        {"dual period of a hidden group", V::Runtime,
         [](QWidget &w) {
             QTest::keyClicks(child<QLineEdit>(w, "edtCompanyID"), "ACME");
             child<QCheckBox>(w, "chkDualFinYear")->setChecked(true);
             // setDate sends no key release, so the dual end does not follow the new start and the
             // period becomes invalid.
             child<QDateEdit>(w, "dtpDualFinYrStart")->setDate(D(2026, 1, 1));
         },
         "Invalid Dual Financial period.", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        m_dialogs.clear();
        TfrmImplementation dlg(0, c.variant);
        dlg.show();
        ASSERT_TRUE(activate(dlg));
        child<QLineEdit>(dlg, "edtCompanyID")->setFocus();
        c.enter(dlg);
        QTest::mouseClick(child<QPushButton>(dlg, "btnOk"), Qt::LeftButton);
        EXPECT_EQ(m_dialogs.texts().last(), c.message);
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        // Where the refused control is hidden in this variant, it must not get the focus. The test
        // then asks only that whatever has the focus can be seen, not which control it is.
        if (c.focus.isEmpty())
            EXPECT_TRUE(QApplication::focusWidget()->isVisible()) << QApplication::focusWidget()->objectName().toStdString();
        else
            EXPECT_EQ(QApplication::focusWidget()->objectName(), c.focus);
        // A refusal must leave the dialog ready for another try: open, both buttons enabled and no
        // wait cursor left behind. The data source is unchanged, and DEMO.mdb is still the only
        // company file.
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_TRUE(child<QPushButton>(dlg, "btnOk")->isEnabled());
        EXPECT_TRUE(child<QPushButton>(dlg, "btnCancel")->isEnabled());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(ReadDataSourceFile(), m_dbq);
        EXPECT_EQ(QDir(m_inst.DataPath()).entryList({"*.mdb"}), QStringList{"DEMO.mdb"});
    }
}

TEST_F(CompanyWindowsTest, CreateThroughTheWindowAndTheExistingFileQuestions)
{
    {
        TfrmImplementation dlg(0);
        dlg.show();
        ASSERT_TRUE(activate(dlg));
        auto *id = child<QLineEdit>(dlg, "edtCompanyID");
        auto *name = child<QLineEdit>(dlg, "edtCompanyName");
        auto *ok = child<QPushButton>(dlg, "btnOk");
        EXPECT_EQ(dlg.windowTitle(), "Create/Edit Company");
        // isVisibleTo asks whether the control would show along with the dialog, so false means
        // that it, or a group around it, is hidden on purpose in the runtime's variant.
        EXPECT_FALSE(child<QLineEdit>(dlg, "edtDebitRepresentation")->isVisibleTo(&dlg));
        EXPECT_FALSE(child<QLineEdit>(dlg, "edtAddress1")->isVisibleTo(&dlg));
        EXPECT_EQ(child<QDateEdit>(dlg, "dtpFinYrStart")->date(), D(2024, 4, 1));
        EXPECT_EQ(child<QDateEdit>(dlg, "dtpFinYrEnd")->date(), D(2025, 3, 31));
        EXPECT_EQ(child<QComboBox>(dlg, "cmbBaseCurrency1")->currentText(), "Rupees");
        EXPECT_FALSE(ok->isEnabled());

        // Only letters and digits, upper-cased, at most 15; the name follows the identifier on leaving it.
        id->setFocus();
        // The hyphen and the space are dropped and the rest is upper-cased, giving the five
        // characters ACME1. Of the fifteen digits typed next only ten still fit, which ends the
        // text at ...8901 with fifteen characters.
        QTest::keyClicks(id, "ac-me 1");
        EXPECT_EQ(id->text(), "ACME1");
        QTest::keyClicks(id, "234567890123456");
        EXPECT_EQ(id->text(), "ACME12345678901");
        id->setText("ACME");
        EXPECT_TRUE(ok->isEnabled());
        name->setFocus();
        EXPECT_EQ(name->text(), "ACME");
        EXPECT_TRUE(m_dialogs.texts().isEmpty());

        QTest::mouseClick(ok, Qt::LeftButton);
        EXPECT_EQ(m_dialogs.texts(), QStringList{"Company created."});
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
    }
    const QString acme = m_inst.CompanyFile("ACME");
    EXPECT_EQ(cellOf(acme, "SELECT companyname FROM CONTROL").toString(), "ACME");
    EXPECT_EQ(ListRows("ACME"), 1);
    // Creating a company does not switch to it: the data source still names DEMO.
    EXPECT_EQ(ReadDataSourceFile(), m_dbq);

    // The same identifier again: told on leaving the field; No and Yes lists it only.
    exec(m_inst.TemplateFile(), "DELETE FROM COMPANY");
    // Drops "Company created." so that the texts checked below come from the second dialog alone.
    // The list is empty at this point, but the file of ACME is still there.
    m_dialogs.clear();
    {
        TfrmImplementation dlg(0);
        dlg.show();
        ASSERT_TRUE(activate(dlg));
        child<QLineEdit>(dlg, "edtCompanyID")->setFocus();
        QTest::keyClicks(child<QLineEdit>(dlg, "edtCompanyID"), "acme");
        child<QLineEdit>(dlg, "edtCompanyName")->setFocus();
        EXPECT_EQ(m_dialogs.texts(), QStringList{"Company already exists."});
        child<QLineEdit>(dlg, "edtCompanyName")->setText("Acme Again");
        // Answers are used up in the order of the questions: No to dropping and recreating the
        // file, then Yes to adding it to the list.
        m_dialogs.answer(mrNo);
        m_dialogs.answer(mrYes);
        QTest::mouseClick(child<QPushButton>(dlg, "btnOk"), Qt::LeftButton);
        EXPECT_EQ(m_dialogs.texts().mid(1), (QStringList{"Company already exists.Do You like to drop and recreate?",
                                                         "Do you want to add the existing Company to the list?",
                                                         "Company Added To List."}));
        EXPECT_FALSE(dlg.isVisible());
    }
    // The list row takes the name typed now, while the file keeps the name from its creation. That
    // difference proves the existing file was not recreated.
    EXPECT_EQ(cellOf(m_inst.TemplateFile(), "SELECT COMPANYNAME FROM COMPANY WHERE COMPANYID='ACME'").toString(), "Acme Again");
    EXPECT_EQ(cellOf(acme, "SELECT companyname FROM CONTROL").toString(), "ACME");
    EXPECT_EQ(ReadDataSourceFile(), m_dbq);
}

TEST_F(CompanyWindowsTest, EditShowsTheSignedInCompanyAndRewritesItsSettings)
{
    {
        // Uses the editor without its window to set up the company. Load comes first, then Initial
        // gives the defaults that only need an identifier and a name before Save.
        TCompanyEditor create(0);
        ASSERT_TRUE(create.Load());
        TCompanyValues v = create.Initial();
        v.CompanyId = "ACME";
        v.CompanyName = "Acme";
        ASSERT_EQ(create.Save(v), TCompanyEditor::Outcome::Saved);
    }
    const QString acme = m_inst.CompanyFile("ACME");
    // The edit window takes its company from the data source, so this must name ACME before the
    // dialog is made.
    WriteDataSourceFile(QDir::toNativeSeparators(acme));
    m_dialogs.clear();

    TfrmImplementation dlg(1);
    dlg.show();
    ASSERT_TRUE(activate(dlg));
    auto *id = child<QLineEdit>(dlg, "edtCompanyID");
    auto *start = child<QDateEdit>(dlg, "dtpFinYrStart");
    auto *end = child<QDateEdit>(dlg, "dtpFinYrEnd");
    EXPECT_EQ(id->text(), "ACME");
    EXPECT_FALSE(id->isEnabled());
    EXPECT_FALSE(start->isEnabled());
    EXPECT_EQ(child<QLineEdit>(dlg, "edtCompanyName")->text(), "Acme");
    EXPECT_EQ(child<QComboBox>(dlg, "cmbBaseCurrency1")->currentText(), "Rupees");

    // Entering the end picker resets it from the start, whatever was chosen before.
    end->setDate(D(2025, 1, 15));
    end->setFocus();
    // One year after the start less one day: 1 April 2024 gives 31 March 2025, replacing the 15
    // January set before. The next setDate comes after the focus has arrived, so 30 June 2025
    // stays and is what OK saves.
    EXPECT_EQ(end->date(), D(2025, 3, 31));
    end->setDate(D(2025, 6, 30));
    child<QLineEdit>(dlg, "edtCompanyName")->setText("Acme Holdings");
    QTest::mouseClick(child<QPushButton>(dlg, "btnOk"), Qt::LeftButton);
    EXPECT_EQ(m_dialogs.texts(), QStringList{"Company Updated."});
    EXPECT_FALSE(dlg.isVisible());
    // The new period has to reach both places, the company's own CONTROL table and its row in the
    // company list.
    EXPECT_EQ(cellOf(acme, "SELECT companyname || ' ' || finyred FROM CONTROL").toString(), "Acme Holdings 2025-06-30");
    EXPECT_EQ(cellOf(m_inst.TemplateFile(), "SELECT FINYRED FROM COMPANY WHERE COMPANYID='ACME'").toString(), "2025-06-30");
    EXPECT_EQ(ReadDataSourceFile(), QDir::toNativeSeparators(acme));
}

TEST_F(CompanyWindowsTest, PickerEventsAndTheDualYear)
{
    // The designer's variant is used because the runtime's hides the dual year group, whose
    // controls could then not be clicked or typed into.
    TfrmImplementation dlg(0, TCompanyEditor::Variant::Designer);
    dlg.show();
    ASSERT_TRUE(activate(dlg));
    auto *start = child<QDateEdit>(dlg, "dtpFinYrStart");
    auto *end = child<QDateEdit>(dlg, "dtpFinYrEnd");
    auto *dual = child<QCheckBox>(dlg, "chkDualFinYear");
    auto *dualStart = child<QDateEdit>(dlg, "dtpDualFinYrStart");
    auto *dualEnd = child<QDateEdit>(dlg, "dtpDualFinYrEnd");

    // Typing into a start picker is dropped; the key's release sets the end.
    start->setFocus();
    start->setDate(D(2024, 7, 1));
    // Neither the arrow key, which would normally step the date, nor the digit changes 1 July
    // 2024. The release still works out the end as one year on less a day, 30 June 2025.
    QTest::keyClick(start, Qt::Key_Up);
    QTest::keyClicks(start, "1");
    EXPECT_EQ(start->date(), D(2024, 7, 1));
    EXPECT_EQ(end->date(), D(2025, 6, 30));

    EXPECT_FALSE(dualStart->isEnabled());
    dual->click();
    EXPECT_TRUE(dualStart->isEnabled());
    EXPECT_TRUE(child<QWidget>(dlg, "lblDualFinYeEnd")->isEnabled());
    dualStart->setDate(D(2024, 2, 29));
    QTest::keyClick(dualStart, Qt::Key_Right);
    // 29 February 2024 plus a year is cut to 28 February 2025, as that year has no 29th, and one
    // day less gives the 27th. Taking the day off before adding the year would give the 28th.
    EXPECT_EQ(dualEnd->date(), D(2025, 2, 27));
    dual->click();
    EXPECT_FALSE(dualEnd->isEnabled());
}

TEST_F(CompanyWindowsTest, SelectionSwitchesThroughTheLoginAndRebuildsTheExplorer)
{
    const QString acme = m_inst.CreateCompany("ACME");
    // The stored password is "Top" while the sign-in below types "top", so the login only succeeds
    // if case is ignored.
    exec(acme, "UPDATE KORVEXUSERS SET UserPassword='" + HashPassword("Top", 1000) + "' WHERE UserName='korvex'");
    WriteDataSourceFile(m_dbq);
    exec(m_inst.TemplateFile(), "INSERT INTO COMPANY (COMPANYID, COMPANYNAME, FINYRST, FINYRED) VALUES "
                                "('DEMO', 'Demo', '2024-04-01', '2025-03-31'), ('ACME', 'Acme', '2024-01-01', '2024-12-31'), "
                                "('GLOBEX', 'Globex', NULL, NULL)");
    QString signedIn = "demo";
    QStringList logins;
    int rebuilt = 0, collapsed = 0;
    bool cancel = false;
    CompanyHooks().SignedInProject = [&] { return signedIn; };
    // The login over the running program: the user's check on the chosen company's database.
    CompanyHooks().SwitchLogin = [&](const QString &project) {
        logins << project;
        if (cancel)
            return TCompanyLoginResult::Cancelled;
        // The check runs on a connection of its own, and signedIn changes only after it succeeds,
        // so a failed sign-in counts as a cancelled one.
        TDatabase db("SwitchedTo");
        db.Open(CompanyFilePath(GetInstallRoot(), project));
        TUserIdentity user;
        if (!ValidateUser(user, "SwitchedTo", "korvex", "top"))
            return TCompanyLoginResult::Cancelled;
        signedIn = project;
        return TCompanyLoginResult::SignedIn;
    };
    CompanyHooks().RebuildExplorer = [&] { ++rebuilt; };
    CompanyHooks().CollapseExplorer = [&] { ++collapsed; };

    auto open = [&](TfrmCompany &dlg) {
        dlg.LoadCompanyGrid();
        dlg.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        return child<QTableWidget>(dlg, "SGcomp");
    };
    {
        TfrmCompany dlg;
        QTableWidget *grid = open(dlg);
        EXPECT_EQ(dlg.windowTitle(), "Company");
        EXPECT_GE(collapsed, 1);
        ASSERT_EQ(grid->rowCount(), 3);
        EXPECT_EQ(grid->horizontalHeaderItem(2)->text(), "Period");
        // The rows were inserted as DEMO, ACME, GLOBEX but are shown in the order ACME, DEMO,
        // GLOBEX, so row 1 carries DEMO's period. GLOBEX has no dates and must still get its row.
        EXPECT_EQ(grid->item(1, 2)->text(), "01/04/2024 - 31/03/2025");
        EXPECT_TRUE(grid->isColumnHidden(3));
        auto *typed = child<QLineEdit>(dlg, "Ecomp");
        // Typing moves the selection to the row that matches, whatever the case, and clearing the
        // field returns it to the first row. That leaves ACME selected for the OK clicks that
        // follow.
        QTest::keyClicks(typed, "gl");
        EXPECT_EQ(grid->currentRow(), 2);
        typed->clear();
        EXPECT_EQ(grid->currentRow(), 0);

        // A cancelled login leaves the dialog open and the program where it was.
        cancel = true;
        QTest::mouseClick(child<QPushButton>(dlg, "bbOk"), Qt::LeftButton);
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(signedIn, "demo");
        EXPECT_EQ(rebuilt, 0);

        cancel = false;
        QTest::mouseClick(child<QPushButton>(dlg, "bbOk"), Qt::LeftButton);
        EXPECT_FALSE(dlg.isVisible());
        // Both clicks went through the login, the cancelled one and the successful one, but only
        // the second rebuilt the explorer.
        EXPECT_EQ(logins, (QStringList{"ACME", "ACME"}));
        EXPECT_EQ(signedIn, "ACME");
        EXPECT_EQ(rebuilt, 1);
        EXPECT_EQ(ReadIniValue(KorvexIniKey::LastLogin), "ACME");
        EXPECT_EQ(ReadIniValue(KorvexIniKey::LastCompany), "ACME");
    }
    // The company signed in to, chosen by a double click: no login, the explorer stays.
    {
        TfrmCompany dlg;
        QTableWidget *grid = open(dlg);
        ASSERT_EQ(grid->item(0, 0)->text(), signedIn);
        // An item view receives its mouse events on the viewport, and visualItemRect is in
        // viewport coordinates, so the clicks are sent there and not to the grid itself.
        const QPoint cell = grid->visualItemRect(grid->item(0, 1)).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell);
        EXPECT_TRUE(dlg.isVisible());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell);
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(logins.size(), 2);
        EXPECT_EQ(rebuilt, 1);
    }
    // Loading the list moves the working folder into BIN. Both sides are made canonical, since a
    // temporary folder may be reached through a symbolic link.
    EXPECT_EQ(QFileInfo(QDir::currentPath()).canonicalFilePath(), QFileInfo(m_inst.BinPath()).canonicalFilePath());
    EXPECT_TRUE(m_dialogs.texts().isEmpty()) << m_dialogs.texts().join("|").toStdString();
}

TEST_F(CompanyWindowsTest, DeletionSignsInConfirmsAndRefusesACompanyInUse)
{
    const QString acme = m_inst.CreateCompany("ACME");
    const QString busy = m_inst.CreateCompany("BUSY");
    for (const QString &file : {acme, busy, m_demo})
        exec(file, "UPDATE KORVEXUSERS SET UserPassword='" + HashPassword("Top", 1000) + "' WHERE UserName='korvex'");
    exec(m_inst.TemplateFile(), "INSERT INTO COMPANY (COMPANYID, COMPANYNAME) VALUES ('ACME', 'Acme'), ('DEMO', 'Demo'), "
                                "('GHOST', 'no file'), ('BUSY', 'in use')");
    // Points the data source away from DEMO on purpose, so that the check after Prepare shows the
    // dialog bringing it back to the company signed in to.
    WriteDataSourceFile(QDir::toNativeSeparators(m_inst.TemplateFile()));
    // The runtime holds its company open, as every connection does; another workstation holds BUSY.
    auto runtime = m_inst.Connect("KorvexPDM", m_demo);
    auto otherStation = m_inst.Connect("OtherStation", busy);
    // A marker: the deletion's sign-in checks the user KORVEX, and this value must still be anna
    // afterwards.
    Current().CurUserName = "anna";

    QStringList logins;
    bool signIn = true;
    CompanyHooks().SignedInProject = [] { return QString("DEMO"); };
    {
        TfrmDeleteCompany dlg;
        dlg.Prepare();
        dlg.show();
        auto *list = child<QListWidget>(dlg, "lstList");
        EXPECT_TRUE(list->findItems("DEMO", Qt::MatchExactly).isEmpty()) << "the company signed in to is not offered";
        list->setCurrentItem(list->findItems("ACME", Qt::MatchExactly).value(0));
        QTest::mouseClick(child<QPushButton>(dlg, "btnCancel"), Qt::LeftButton);
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_TRUE(m_dialogs.texts().isEmpty());
        EXPECT_TRUE(QFileInfo::exists(acme));
    }
    // Set only after the Cancel block, which must not need a sign-in. The check uses the
    // connection name the dialog hands over; with signIn false it returns before touching the
    // database.
    CompanyHooks().CheckLogin = [&](const QString &id, const QString &databaseName) {
        logins << id;
        TUserIdentity user;
        return signIn && ValidateUser(user, databaseName, "KORVEX", "top");
    };

    struct Case
    {
        const char *why;
        QString select;          // "" selects nothing
        bool signIn;
        QList<TModalResult> answers;
        QStringList texts;
        bool closes;
        bool fileLeft, rowLeft;
    };
    const QString inUse = "Selected company is currenctly connected.Unable to delete the selected company.";
    // The cases share one installation, so their order matters. ACME has to survive the first
    // three to be deleted by the last, and BUSY and GHOST lose their list rows on the way. No to
    // the confirmation closes the dialog, while a missing selection or a cancelled login keeps it
    // open.
    const Case cases[] = {
        {"nothing selected", "", true, {}, {}, false, true, true},
        {"login cancelled", "ACME", false, {}, {}, false, true, true},
        {"No to the confirmation", "ACME", true, {mrNo}, {"Do you want to delete the Company ACME?"}, true, true, true},
        {"in use: the list row only", "BUSY", true, {mrYes, mrYes},
         {"Do you want to delete the Company BUSY?", inUse, "Do you want to delete from the list?", "Successfully deleted."}, true,
         true, false},
        {"no file: removed quietly", "GHOST", true, {mrYes}, {"Do you want to delete the Company GHOST?", "Successfully deleted."},
         true, false, false},
        {"deleted", "ACME", true, {mrYes}, {"Do you want to delete the Company ACME?", "Successfully deleted."}, true, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        m_dialogs.clear();
        logins.clear();
        signIn = c.signIn;
        for (TModalResult a : c.answers)
            m_dialogs.answer(a);
        TfrmDeleteCompany dlg;
        dlg.Prepare();
        dlg.show();
        EXPECT_EQ(ReadDataSourceFile(), QDir::toNativeSeparators(m_demo));
        auto *list = child<QListWidget>(dlg, "lstList");
        const auto found = list->findItems(c.select, Qt::MatchExactly);
        if (!c.select.isEmpty()) {
            ASSERT_EQ(found.size(), 1);
            list->setCurrentItem(found.first());
        }
        QTest::mouseClick(child<QPushButton>(dlg, "btnOk"), Qt::LeftButton);
        EXPECT_EQ(m_dialogs.texts(), c.texts);
        // An answer left over would mean that an expected question was never asked.
        EXPECT_EQ(m_dialogs.pendingAnswers(), 0);
        EXPECT_EQ(dlg.isVisible(), !c.closes);
        // GHOST has no database to sign in to, so it goes straight to the confirmation; with
        // nothing selected there is no login either.
        EXPECT_EQ(logins, c.select.isEmpty() || c.select == "GHOST" ? QStringList() : QStringList{c.select});
        if (!c.select.isEmpty()) {
            EXPECT_EQ(QFileInfo::exists(m_inst.DataPath() + c.select + ".mdb"), c.fileLeft);
            EXPECT_EQ(ListRows(c.select), c.rowLeft ? 1 : 0);
        }
        EXPECT_EQ(ReadDataSourceFile(), QDir::toNativeSeparators(m_demo));
        // The sign-in ran on the dialog's own connection: the session's values and connection are as they were.
        EXPECT_EQ(Current().CurUserName, "anna");
        EXPECT_TRUE(runtime->Connected());
    }
    // ACME's file is the only one deleted: BUSY lost just its list row because another station
    // holds it.
    EXPECT_EQ(QDir(m_inst.DataPath()).entryList({"*.mdb"}), QStringList({"BUSY.mdb", "DEMO.mdb"}));
}

TEST_F(CompanyWindowsTest, SelectionAndDeletionDialogsScaleToTheSkin)
{
    // A skin of twice the screen's pixels per inch doubles a window's size and font when it is made.
    const int screenDpi = qRound(QGuiApplication::primaryScreen()->logicalDotsPerInch());
    ASSERT_GT(screenDpi, 0);
    const int savedDpi = Skin().PixelsPerInch;
    struct Case
    {
        const char *window;
        std::function<QWidget *()> make;
    };
    const Case cases[] = {
        {"TfrmCompany", [] { return new TfrmCompany; }},
        {"TfrmDeleteCompany", [] { return new TfrmDeleteCompany; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.window);
        // One window at a time: each holds its own named connection.
        auto made = [&](int dpi) {
            Skin().PixelsPerInch = dpi;
            // Size and font are copied into the result before the window is destroyed on return,
            // so its connection is free again when the next one is made.
            std::unique_ptr<QWidget> window(c.make());
            return std::make_pair(window->size(), window->font().pointSizeF());
        };
        const auto plain = made(screenDpi);
        const auto scaled = made(2 * screenDpi);
        EXPECT_EQ(scaled.first, plain.first * 2);
        EXPECT_DOUBLE_EQ(scaled.second, 2 * plain.second);
    }
    // The skin is shared by the whole process, so the tests that run later need its former value
    // back.
    Skin().PixelsPerInch = savedDpi;
}

TEST_F(CompanyWindowsTest, DispatcherOpensTheCompanyDialogs)
{
    RegisterCompanyOptionHandlers();
    QStringList opened;
    // Each modal dialog is found when it comes up, recorded and closed.
    QTimer closer;
    // DispatchOption returns only when its modal dialog closes, so the timer must be running
    // beforehand; it fires inside the dialog's own event loop. The cast relies on every modal
    // window here being a QDialog.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            opened << modal->objectName() + ":" + modal->windowTitle();
            static_cast<QDialog *>(modal)->reject();
        }
    });
    closer.start(10);
    CompanyHooks().SignedInProject = [] { return QString("DEMO"); };
    DispatchOption("Admin\\Create Company", "");
    DispatchOption("Admin\\Select Company", "");
    DispatchOption("Admin\\Delete Company", "");
    closer.stop();
    EXPECT_EQ(opened, (QStringList{"TfrmImplementation:Create/Edit Company", "TfrmCompany:Company",
                                   "TfrmDeleteCompany:Delete Company ... ... ... ..."}));
    // Handlers are registered for the whole process, so they are taken out again to keep later
    // tests from finding them.
    for (const char *routine : {"ShowCompanyEditor", "ShowCompanySelect", "ShowDeleteCompany"})
        UnregisterOptionHandler(routine);
    EXPECT_EQ(ReadDataSourceFile(), m_dbq);
}

} // namespace
