// The configuration file and the data source's database file, on real files and a real registry store.
#include "foundation/CurrentValues.h"
#include "foundation/uKorvexIni.h"
#include "platform/IniFile.h"
#include "platform/Registry.h"
#include "platform/ScriptedDialogs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Runs the configuration file, project path and server source routines on real files in a
// temporary folder that each test gets for itself. SetUp sends registry access to a file in that
// folder through an environment variable, keeps the current values and installs scripted dialogs,
// so messages can be read back instead of being shown; TearDown restores the variable and the
// values. The path tests follow one chain: the registry's server path and a project name go into
// ResolveProjectPath, and the outcome is read from the DBQ registry value, the file argument and
// the dialogs.
class KorvexIniTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        savedRegistry = qgetenv("KORVEX_REGISTRY");
        qputenv("KORVEX_REGISTRY", QFile::encodeName(at("registry.ini")));
        savedValues = Current();
        dialogs.installAsService();
    }
    void TearDown() override
    {
        qputenv("KORVEX_REGISTRY", savedRegistry);
        SetCurrent(savedValues);
    }

    QString at(const QString &relative) const { return QDir(root.path()).filePath(relative); }
    void touch(const QString &relative) const
    {
        // Opening a QFile for writing does not create missing folders, so the path has to be made
        // first.
        QDir().mkpath(QFileInfo(at(relative)).absolutePath());
        QFile f(at(relative));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    void writeIni(const QString &name, const QByteArray &bytes) const
    {
        QFile f(at(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    static QString dbq() { return Registry::ReadString(DataSourceKey, DataSourceFileValue); }
    static QString serverPath() { return Registry::ReadString(KorvexMakerKey, ServerPathValue); }

    QTemporaryDir root;
    ScriptedDialogs dialogs;
    QByteArray savedRegistry;
    CurrentValues savedValues;
};

TEST_F(KorvexIniTest, ReadAndWriteKeysOfSectionKorvex)
{
    const QString folder = root.path();
    EXPECT_EQ(ReadIniValue(folder, KorvexIniKey::LastLogin), "");   // no file yet
    WriteIniValue(folder, KorvexIniKey::LastLogin, "ACME");
    // SearchFieldKey joins its two parts with ">" and adds "SearchField"; the read further down
    // spells that key out, which fixes the stored form.
    WriteIniValue(folder, SearchFieldKey("SALES", "QTY"), "ITEMNAME");
    EXPECT_TRUE(QFile::exists(at("Korvex.INI")));
    EXPECT_EQ(ReadIniValue(folder, "lastlogin"), "ACME");
    EXPECT_EQ(ReadIniValue(folder, "SALES>QTYSearchField"), "ITEMNAME");
    EXPECT_EQ(ReadIniValue(folder, KorvexIniKey::MoveOnEnter), "");
    // All keys written so far share one section, the search field key with its ">" included.
    EXPECT_EQ(IniFile(at("Korvex.INI")).sections(), QStringList{"korvex"});

    // Without a folder the runtime's ProgramPath is used.
    CurrentValues values = Current();
    // The overloads without a folder argument read ProgramPath from the current values, so it must
    // be set before they are called. The slash at its end must not lead to another file, which the
    // last read by folder confirms.
    values.ProgramPath = folder + "/";
    SetCurrent(values);
    EXPECT_EQ(ReadIniValue(KorvexIniKey::LastLogin), "ACME");
    WriteIniValue(KorvexIniKey::LastCompany, "7");
    EXPECT_EQ(ReadIniValue(folder, KorvexIniKey::LastCompany), "7");
}

TEST_F(KorvexIniTest, AnyCaseOfTheFileNameIsTheSameFile)
{
    // File name, section and key are all in a different case from the one the program writes, so a
    // lookup by exact spelling would miss them.
    writeIni("KORVEX.INI", "[KORVEX]\nLastLogin=BETA\nstartingpageno=4\n");
    EXPECT_EQ(ReadIniValue(root.path(), KorvexIniKey::LastLogin), "BETA");
    WriteIniValue(root.path(), KorvexIniKey::LastLogin, "ACME");
    // A write that used its own spelling would leave two files side by side, with later reads
    // depending on which one is found. The check relies on a file system that distinguishes case.
    EXPECT_FALSE(QFile::exists(at("Korvex.INI")));
    EXPECT_EQ(IniFile(at("KORVEX.INI")).value("korvex", "LastLogin"), "ACME");
    EXPECT_EQ(ReadStartingPageNo(root.path()), 4);
}

TEST_F(KorvexIniTest, PrintAndQueryOutputReadsWithTheirDefaults)
{
    struct Case { const char *file; bool onlyPageNo; int startingPage; bool indexPage; };
    // The two flags follow different rules: printonlypageno takes "TRUE" in capitals, while
    // AppendIndexPage is on for the exact text "true" only, so "True" and "TRUE" leave it off. The
    // page number may have blanks around it, but a fraction, a letter or a value too large for an
    // int, such as 99999999999, gives 0.
    const Case cases[] = {
        {"", false, 0, false},                                                         // no file: defaults
        {"[korvex]\nprintonlypageno=TRUE\nstartingpageno=12\nAppendIndexPage=true\n", true, 12, true},
        {"[korvex]\nprintonlypageno=yes\nstartingpageno=x\nAppendIndexPage=True\n", false, 0, false},
        {"[korvex]\nstartingpageno= 7 \nAppendIndexPage=TRUE\n", false, 7, false},
        {"[korvex]\nstartingpageno=3.5\n", false, 0, false},
        {"[korvex]\nstartingpageno=99999999999\n", false, 0, false},
        {"[other]\nprintonlypageno=true\nstartingpageno=5\nAppendIndexPage=true\n", false, 0, false},
    };
    for (const Case &c : cases) {
        // An entry with empty text must meet no file at all, so what the entry before it wrote is
        // removed.
        QFile::remove(at("Korvex.INI"));
        if (*c.file)
            writeIni("Korvex.INI", c.file);
        EXPECT_EQ(ReadPrintOnlyPageNo(root.path()), c.onlyPageNo) << c.file;
        EXPECT_EQ(ReadStartingPageNo(root.path()), c.startingPage) << c.file;
        EXPECT_EQ(ReadAppendIndexPage(root.path()), c.indexPage) << c.file;
    }
}

TEST_F(KorvexIniTest, ProjectNameIsLookedUpInServerPath)
{
    // The data source key has to exist beforehand: ResolveProjectPath writes the database file
    // into it but does not create it.
    Registry::CreateKey(DataSourceKey);
    Registry::WriteString(KorvexMakerKey, ServerPathValue, at("D/Data/"));
    touch("D/Data/ACME.mdb");

    QString file;
    // The result is 1 here and also in the refused cases further down, so it says nothing about
    // success; what counts is DBQ, the file argument and the dialogs.
    EXPECT_EQ(ResolveProjectPath("ACME", &file), 1);
    EXPECT_EQ(dbq(), at("D/Data/ACME.mdb"));
    EXPECT_EQ(file, dbq());

    // The name found on disk replaces the typed one, which matters where the file system
    // distinguishes case.
    EXPECT_EQ(ResolveProjectPath("acme", &file), 1);   // the existing spelling of the file
    EXPECT_EQ(dbq(), at("D/Data/ACME.mdb"));

    EXPECT_EQ(ResolveProjectPath("NEWCO"), 1);        // a company file that does not exist yet: the connect fails
    EXPECT_EQ(dbq(), at("D/Data/NEWCO.mdb"));

    Registry::WriteString(KorvexMakerKey, ServerPathValue, QDir::toNativeSeparators(at("D/Data")).replace('/', '\\'));
    EXPECT_EQ(ResolveProjectPath("ACME"), 1);         // backslashes and a missing trailing separator
    EXPECT_EQ(dbq(), at("D/Data/ACME.mdb"));
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST_F(KorvexIniTest, FullPathFromTheBrowseButtonWinsOverServerPath)
{
    Registry::CreateKey(DataSourceKey);
    Registry::WriteString(KorvexMakerKey, ServerPathValue, at("D/Data/"));
    touch("E/Other/ACME.mdb");
    // The canonical form is taken after touch because Qt returns an empty text for a file that
    // does not exist. It also resolves links in the temporary folder's own path, which a
    // comparison with at() would not.
    const QString canonical = QFileInfo(at("E/Other/ACME.mdb")).canonicalFilePath();

    QString file;
    EXPECT_EQ(ResolveProjectPath(at("E/Other/ACME"), &file), 1);
    EXPECT_EQ(dbq(), canonical);
    EXPECT_EQ(file, canonical);
    EXPECT_EQ(ResolveProjectPath(at("E/Other/../Other/ACME")), 1);   // taken in canonical form
    EXPECT_EQ(dbq(), canonical);
    // The same path with backslashes must lead to the same file, as must the one with ".." above.
    EXPECT_EQ(ResolveProjectPath(QString(at("E/Other/ACME")).replace('/', '\\')), 1);
    EXPECT_EQ(dbq(), canonical);
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST_F(KorvexIniTest, BadProjectNamesLeaveDbqUnwritten)
{
    Registry::CreateKey(DataSourceKey);
    Registry::WriteString(KorvexMakerKey, ServerPathValue, at("D/Data/"));
    // A known text in DBQ makes an unwanted write visible, even one that would store an empty
    // value.
    Registry::WriteString(DataSourceKey, DataSourceFileValue, "unchanged");
    writeIni("secret.txt", "not a company");
    QFile::link(at("secret.txt"), at("link.mdb"));

    struct Case { QString name; const char *message; };
    // A name with a folder in it must lead to an existing company file, while a bare name is
    // judged by its form alone, and its file may be absent as with NEWCO above. A bare name starts
    // with a letter, contains no blank and has 1 to 15 characters.
    const Case cases[] = {
        {at("E/Other/MISSING"), "not found."},        // a full path must name an existing company file
        {at("link"), "not found."},                   // a link to a file that is no company file
        {at("secret.txt/.."), "not found."},
        {"AC ME", "is not a valid company name."},
        {"1ACME", "is not a valid company name."},
        {"ABCDEFGHIJKLMNOP", "is not a valid company name."},   // 16 characters
        {"..", "is not a valid company name."},
        {"", "is not a valid company name."},
    };
    for (const Case &c : cases) {
        dialogs.clear();
        // Filled beforehand to show that a refusal clears the argument and does not leave an old
        // path for the caller to use.
        QString file = "stale";
        EXPECT_EQ(ResolveProjectPath(c.name, &file), 1);
        EXPECT_EQ(dbq(), "unchanged") << c.name.toStdString();
        EXPECT_EQ(file, "") << c.name.toStdString();
        ASSERT_EQ(dialogs.texts().size(), 1) << c.name.toStdString();
        EXPECT_TRUE(dialogs.texts()[0].endsWith(c.message)) << dialogs.texts()[0].toStdString();
    }
    EXPECT_TRUE(IsCompanyId("A"));
    EXPECT_TRUE(IsCompanyId("ABCDEFGHIJKLMNO"));   // 15 characters
}

TEST_F(KorvexIniTest, ServerPathIsRecoveredFromTheCurrentDatabaseFile)
{
    // This write creates the data source key as well, so no CreateKey is needed. SERVERPATH is
    // still absent: the folder part of OLD.mdb is taken over, stored with its trailing slash, and
    // then used for NEW.
    Registry::WriteString(DataSourceKey, DataSourceFileValue, at("D/Data/OLD.mdb"));
    EXPECT_EQ(ResolveProjectPath("NEW"), 1);
    EXPECT_EQ(serverPath(), at("D/Data/"));
    EXPECT_EQ(dbq(), at("D/Data/NEW.mdb"));

    // A database file without any folder gives no folder and stores nothing.
    Registry::WriteString(KorvexMakerKey, ServerPathValue, "");
    Registry::WriteString(DataSourceKey, DataSourceFileValue, "OLD.mdb");
    EXPECT_EQ(DeriveServerPath(), "");
    EXPECT_EQ(serverPath(), "");
    EXPECT_EQ(ResolveProjectPath("NEW"), 1);
    // With no folder known the bare file name is stored, and no message is shown.
    EXPECT_EQ(dbq(), "NEW.mdb");
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST_F(KorvexIniTest, MissingDataSourceShowsUnableToConnectAndWritesNoDbq)
{
    Registry::WriteString(KorvexMakerKey, ServerPathValue, at("D/Data/"));
    // As in the refused names, the argument must come back empty although it held a text.
    QString file = "stale";
    EXPECT_EQ(ResolveProjectPath("ACME", &file), 1);
    EXPECT_EQ(dialogs.texts(), QStringList{"Unable to connect."});
    EXPECT_EQ(file, "");
    EXPECT_FALSE(Registry::KeyExists(DataSourceKey));

    // Without SERVERPATH the recovery shows it too, then the resolution itself.
    dialogs.clear();
    Registry::WriteString(KorvexMakerKey, ServerPathValue, "");
    EXPECT_EQ(ResolveProjectPath("ACME"), 1);
    EXPECT_EQ(dialogs.texts(), QStringList({"Unable to connect.", "Unable to connect."}));
    // Neither the recovery nor the resolution may create the key as a side effect, since its
    // absence is how a missing data source is noticed.
    EXPECT_FALSE(Registry::KeyExists(DataSourceKey));
    EXPECT_EQ(serverPath(), "");
    EXPECT_TRUE(Registry::KeyExists(KorvexMakerKey));
}

// A server company's section and password line as Create Company writes them: read back whole, the password with
// the file's escapes, the line of the same sign-in replaced and the others kept, the file readable by its owner only.
TEST_F(KorvexIniTest, AServerSourceWrittenIsReadBackAndItsPasswordLineReplaced)
{
    writeIni("Korvex.pgpass", "# kept\nother:5432:*:anna:secret\n");
    // The file starts with owner access only, so the later check shows that rewriting it does not
    // widen the permissions.
    QFile::setPermissions(at("Korvex.pgpass"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    TDatabase::ServerSource src;
    src.host = "db.example";
    src.port = 6543;
    src.database = "acme";
    src.user = "clerk";
    // The first password contains the colon that separates the fields and the backslash that
    // escapes it; the second has a semicolon, braces, quotes and a blank. Both passes use the same
    // host, port, database and user, so the second has to replace the line of the first.
    for (const QString password : {QStringLiteral("a:b\\c"), QStringLiteral("second; {x} \"y\"")}) {
        SCOPED_TRACE(password.toStdString());
        src.password = password;
        WriteServerDataSource(root.path(), "ACME", src);
        const ServerDataSource read = ReadServerDataSource(root.path(), "ACME");
        ASSERT_TRUE(read.Found);
        EXPECT_EQ(read.Error, QString());
        EXPECT_EQ(read.Source.host, "db.example");
        EXPECT_EQ(read.Source.port, 6543);
        EXPECT_EQ(read.Source.database, "acme");
        EXPECT_EQ(read.Source.user, "clerk");
        EXPECT_EQ(read.Source.password, password);
        QFile pass(at("Korvex.pgpass"));
        // Qt reports the rights of the current user in separate flags beside those of the owner.
        // They are masked out, and what remains must be the owner's read and write alone, so a
        // right for group or others fails the check.
        EXPECT_EQ(pass.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        ASSERT_TRUE(pass.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(pass.readAll()).split(u'\n', Qt::SkipEmptyParts);
        EXPECT_EQ(lines.mid(0, 2), (QStringList{"# kept", "other:5432:*:anna:secret"}));
        // Two lines from before and one for this source: a line appended on the second pass would
        // make four.
        EXPECT_EQ(lines.size(), 3);
    }
    QFile ini(KorvexIniPath(root.path()));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    // The password belongs in the pgpass file only; the section in the configuration file must not
    // repeat it.
    EXPECT_FALSE(ini.readAll().contains("second"));
    RemoveServerDataSource(root.path(), "ACME");
    EXPECT_FALSE(ReadServerDataSource(root.path(), "ACME").Found);
}

} // namespace
