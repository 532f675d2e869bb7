#pragma once
// A library database and project files beside it, made as the system makes them: companies of a test
// installation, documents saved into a project by the designer's writer (its menu, side and link rows added in the
// writer's shapes where a test needs them). The library connection is "libraryDB"; a project is written through a
// connection of its own that is closed after each save, so the library reads the file as another workstation would.
#include "platform/ScriptedDialogs.h"
#include "platform/TDatabase.h"
#include "testing/TestInstallation.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QStringList &list, std::ostream *os) { *os << '{' << list.join(" ; ").toStdString() << '}'; }

class LibraryTest : public ::testing::Test
{
protected:
    static constexpr const char *LibraryDB = "libraryDB";

    void SetUp() override;
    void TearDown() override;

    // Opens "libraryDB" on the library file.
    void OpenLibrary();

    struct Field
    {
        QString Name;
        QString ModeOfEntry;        // empty: "To Be Entered"
        bool SourceKey = false;
        QString Expression;
    };
    // Saves a document with one container on the table and the fields into the project file, through the
    // designer's writer (which also makes its table); without fields, one field "Remarks".
    void SaveDocument(const QString &projectFile, const QString &transId, const QString &description, const QString &table,
                      QList<Field> fields = {});
    // The menu folder the project's documents are saved in: folderKey when set, else one of the project's own.
    int MenuFolder(const QString &projectFile) const;
    int folderKey = 0;
    // A statement with bound values on a project file, through a connection opened for it.
    void ExecOn(const QString &projectFile, const QString &sql, const QVariantMap &params = {});

    void Exec(const QString &sql, const QVariantMap &params = {});
    // Rows as "a|b|c" texts ("NULL" for a null) on the library connection.
    QStringList Rows(const QString &sql, const QVariantMap &params = {});
    QString Value(const QString &sql, const QVariantMap &params = {});
    // Every row of every DEFTABLES table of the library and the DEFTABLES rows themselves, sorted.
    QString Dump();
    // The lines of two dumps that the other lacks, for a failure message.
    static std::string DumpDifference(const QString &a, const QString &b);

    TestInstallation inst;
    ScriptedDialogs dialogs;
    std::unique_ptr<TDatabase> library;
    QString libraryFile, stockFile, billsFile;

private:
    QString m_savedCwd;
};
