#pragma once
// A company made by the system's own code, a connection "FormwrightDB" on it with BIN as the working folder, a fixed
// clock that moves one millisecond at each reading (so keys can be made), scripted dialogs, and a sample document:
//   containers  1 "Header"  (normal, SOMAIN, 600 x 300)   fields DocNo, Party; label of DocNo; a picture
//               2 "Lines"   (sub-grid, SOLINES, a grid)   field Qty (an expression of 2,000 characters)
//               3 "Extra"   (dynamic, SOEXTRA)            an unlinked label
//               4 "Approve" (approval, SOAPPR)
//   two panels side by side sharing one bar; one approval level with a condition and a master-detail map; a
//   per-user record (read-only DocNo and Party, hidden Qty, a deleted field, hidden container Extra); purposes.
#include "designer/DesignObjects.h"
#include "platform/ScriptedDialogs.h"
#include "platform/TDatabase.h"
#include "repository/UStoreProperty.h"
#include "testing/RecordingSaveProgress.h"
#include "testing/TestInstallation.h"

#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

// Texts in failure messages as texts.
inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QStringList &list, std::ostream *os) { *os << '{' << list.join(" ; ").toStdString() << '}'; }

class DefinitionTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The sample document and a writer configured for it on the given connection.
    void BuildDocument();
    std::unique_ptr<TStoreProperty> MakeStore(const QString &databaseName = QStringLiteral("FormwrightDB"));
    // Gives a writer (or a writer of a derived class) the sample document, the connection and the progress sink.
    void Configure(TStoreProperty &store, const QString &databaseName = QStringLiteral("FormwrightDB"));
    // A save as the designer drives one: on success the saved state is marked.
    bool Save(TStoreProperty &store);

    void Exec(const QString &sql, const QVariantMap &params = {}, const QString &databaseName = QStringLiteral("FormwrightDB"));
    // Raw SQLite text on the connection (triggers and tables a test uses to make a statement fail).
    void Raw(const char *sql);
    // Rows as "a|b|c" texts, NULL shown as "NULL".
    QStringList Rows(const QString &sql, const QString &databaseName = QStringLiteral("FormwrightDB"));
    QString Value(const QString &sql, const QString &databaseName = QStringLiteral("FormwrightDB"));
    // Every row of every table, sorted: compared before and after an operation.
    QString Dump(const QString &databaseName = QStringLiteral("FormwrightDB"));

    TestInstallation inst;
    ScriptedDialogs dialogs;
    std::unique_ptr<TDatabase> db;
    QObject owner;
    RecordingSaveProgress progress;
    QString savedCwd;

    TDesignerEDoc doc;
    std::vector<std::unique_ptr<DesignObject>> objects;   // owned objects of the document
    TDesignerFrame *header = nullptr, *lines = nullptr, *extra = nullptr, *approve = nullptr;
    TDesignerField *docNo = nullptr, *party = nullptr, *qty = nullptr;
    TDesignerLabel *docNoLabel = nullptr, *noteLabel = nullptr;
    DesignerPicture *picture = nullptr;
    TDesignerUpdateDetails *updateMap = nullptr;
    std::unique_ptr<TDesignerField> deletedField;
    QList<DesignObject *> objectList;
    QList<TDesignerFrame *> frameList;
};
