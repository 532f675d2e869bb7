// The registry store on a real file, with concurrent writers.
#include "platform/Exception.h"
#include "platform/IniFile.h"
#include "platform/Registry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Checks that registry keys are kept as sections of an INI file and their values as entries in it.
// The fixture points KORVEX_REGISTRY at a file in a temporary folder before each test and puts the
// former value back afterwards, so the tests work on a store of their own. The last test writes to
// one store from three threads at once.
const QString MakerKey = QStringLiteral("SOFTWARE\\FENNMARK\\KORVEX");
const QString SourceKey = QStringLiteral("SOFTWARE\\ODBC\\ODBC.INI\\RUDAZOVOVADIZIR");

class RegistryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        saved = qgetenv("KORVEX_REGISTRY");
        // The folder machine does not exist yet, so the first write through Registry has to create
        // it along with the file.
        store = QDir(dir.path()).filePath("machine/registry.ini");
        qputenv("KORVEX_REGISTRY", QFile::encodeName(store));
    }
    void TearDown() override { qputenv("KORVEX_REGISTRY", saved); }

    QTemporaryDir dir;
    QString store;
    QByteArray saved;
};

TEST_F(RegistryTest, StorePathComesFromEnvironmentElseConfigFolder)
{
    EXPECT_EQ(Registry::StorePath(), store);
    qunsetenv("KORVEX_REGISTRY");
    EXPECT_EQ(Registry::StorePath(), QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath("korvex/registry.ini"));
}

TEST_F(RegistryTest, KeysExistWhenTheirSectionExistsAndValuesRoundTrip)
{
    EXPECT_FALSE(Registry::KeyExists(SourceKey));   // no store file yet
    // Starts as true, so that the false expected below must come from the call.
    bool found = true;
    EXPECT_EQ(Registry::ReadString(SourceKey, "DBQ", &found), "");
    EXPECT_FALSE(found);

    // A key without values is a bare section header: it exists, yet reading a value from it still
    // reports not found.
    Registry::CreateKey(SourceKey);
    EXPECT_TRUE(Registry::KeyExists(SourceKey));
    EXPECT_TRUE(Registry::KeyExists(SourceKey.toLower()));
    EXPECT_EQ(Registry::ReadString(SourceKey, "DBQ", &found), "");
    EXPECT_FALSE(found);

    Registry::WriteString(SourceKey, "DBQ", "/srv/Fennmark/Korvex/DATA/ACME.mdb");
    Registry::WriteString(MakerKey, "SERVERPATH", "/srv/Fennmark/Korvex/DATA/");
    EXPECT_EQ(Registry::ReadString(SourceKey, "dbq", &found), "/srv/Fennmark/Korvex/DATA/ACME.mdb");
    EXPECT_TRUE(found);
    EXPECT_EQ(Registry::ReadString(MakerKey, "SERVERPATH"), "/srv/Fennmark/Korvex/DATA/");

    Registry::WriteString(SourceKey, "DBQ", "/other/BETA.mdb");   // the last writer wins
    EXPECT_EQ(Registry::ReadString(SourceKey, "DBQ"), "/other/BETA.mdb");
    // The key's full path, backslashes included, is the section name, and sections stand in the
    // order in which they were created.
    EXPECT_EQ(IniFile(store).sections(), QStringList({SourceKey, MakerKey}));
}

TEST_F(RegistryTest, MalformedStoreReadsAsAbsentKeysAndUnwritableStoreThrows)
{
    // Opening a QFile creates no folders, so the test makes this one before it writes the store by
    // hand.
    QDir().mkpath(QFileInfo(store).absolutePath());
    {
        QFile f(store);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The length is given because the second byte is zero, where a construction from the bare
        // literal would stop. The header is never closed, so no key comes out of it.
        f.write(QByteArray("\xff\x00[SOFTWARE\\FENN", 15));
    }
    EXPECT_FALSE(Registry::KeyExists(MakerKey));
    EXPECT_EQ(Registry::ReadString(MakerKey, "SERVERPATH"), "");

    // The file must go first, since a folder cannot be created under a name that is in use.
    QFile::remove(store);
    QDir().mkdir(store);   // a folder where the store file belongs
    EXPECT_THROW(Registry::WriteString(MakerKey, "SERVERPATH", "/x/"), Exception);
}

TEST_F(RegistryTest, ConcurrentWritersOfDifferentValuesLoseNeither)
{
    constexpr int Rounds = 40;
    // Captures nothing: MakerKey has namespace scope and Rounds is a constant expression. Two
    // threads run it on different values of the same section, and a third writes to another
    // section of the same file. A write that put back a copy read before another thread's change
    // would undo that change.
    auto writer = [](const QString &name) {
        for (int i = 0; i < Rounds; ++i)
            Registry::WriteString(MakerKey, name, QString::number(i));
    };
    std::thread a(writer, QStringLiteral("SERVERPATH"));
    std::thread b(writer, QStringLiteral("OTHERVALUE"));
    std::thread c([] {
        for (int i = 0; i < Rounds; ++i)
            Registry::WriteString(SourceKey, "DBQ", QString::number(i));
    });
    a.join();
    b.join();
    c.join();
    // Counting starts at 0, so 40 rounds end with the value 39 in all three places.
    const QString last = QString::number(Rounds - 1);
    EXPECT_EQ(Registry::ReadString(MakerKey, "SERVERPATH"), last);
    EXPECT_EQ(Registry::ReadString(MakerKey, "OTHERVALUE"), last);
    EXPECT_EQ(Registry::ReadString(SourceKey, "DBQ"), last);
    // The lock file must be gone once the last writer has finished.
    EXPECT_FALSE(QFile::exists(store + ".lock"));
}

} // namespace
