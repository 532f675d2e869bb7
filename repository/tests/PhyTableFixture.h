#pragma once
// A test company on the designer's connection with design rows of documents inserted as the definition writer
// writes them (FRAMEDETAILS, [PARAMETERS], APPROVALDEF; bound SQL), and a table builder set up on it with a
// recording progress sink and scripted dialogs.
#include "platform/ScriptedDialogs.h"
#include "platform/TDatabase.h"
#include "repository/UCreatePhyTable.h"
#include "testing/RecordingSaveProgress.h"
#include "testing/TestInstallation.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <gtest/gtest.h>
#include <memory>
#include <ostream>

// Readable texts in failure output.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

class PhyTableTest : public ::testing::Test
{
protected:
    struct FieldRow
    {
        QString name;
        QString type = QStringLiteral("C");
        int width = 20;
        int decimals = 0;
        QString saveTable;             // empty: the field is not saved
        QString sourceKey = QStringLiteral("F");
        QString sourceTable;
        QString empty = QStringLiteral("T");
    };

    PhyTableTest();
    ~PhyTableTest() override;

    // One FRAMEDETAILS row; frameType "Normal" or "SubForm", asGrid as stored ("T", "t", "F").
    void AddContainer(const QString &transId, int frameNo, const QString &table, const QString &frameType = QStringLiteral("Normal"),
                      const QString &asGrid = QStringLiteral("F"));
    // One [PARAMETERS] row in the given container, Orders counting within it.
    void AddField(const QString &transId, int frameNo, const FieldRow &field);
    void AddApprovalLevel(const QString &transId);
    // Changes a stored [PARAMETERS] row of a field (by name), as a later save writes it.
    void UpdateField(const QString &transId, const QString &name, const QString &assignments, const QVariantMap &params = {});

    // A builder on the company, reporting to Progress.
    std::unique_ptr<TCreatePhysicalTable> Builder();
    void Build(const QString &transId, bool trackChanges = false);

    QStringList ColumnNames(const QString &table);
    // The values of a column of SIDTL, in id order, joined by "|".
    QString Column(const QString &column);
    QString ColumnType(const QString &table, const QString &column);
    bool TableExists(const QString &table);
    // Every table and its columns with their types, for comparing two states of the company.
    QString SchemaText();

    void Exec(const QString &sql, const QVariantMap &params = {});
    QList<QVariantMap> Rows(const QString &sql, const QVariantMap &params = {});
    QVariant Value(const QString &sql, const QVariantMap &params = {});

    const QString DatabaseName = QStringLiteral("vedodedav");
    TestInstallation Installation;
    std::unique_ptr<TDatabase> Db;
    ScriptedDialogs Dialogs;
    RecordingSaveProgress Progress;
    QObject Owner;

private:
    double m_nextKey = 7000001;
    QMap<QString, int> m_orders; // "transid/frame" -> last Orders
};
