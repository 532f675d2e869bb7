/*
 * Creates a company before each test and fills its menu and user tables, so that a test starts
 * from known rows. SetUp sets the hashing cost and installs the scripted dialogs, then creates the
 * company and runs Seed over a connection of its own. A derived test can connect to the same
 * company through m_inst and m_file and read single columns back with Stored or StoredFunction,
 * naming the database it used. Key numbering is global state: SetUp gives it fixed values, and
 * TearDown switches batch mode off and sets the last key to zero.
 */
#pragma once
// A company with a small menu and organisation tree for the rights model and the Access Control window.
//
// Menu (key, type, parent):            Organisation (position):
//   10 F Sales                           Korvex (the template's row, key 1)
//     11 E Invoice                         Sales Dept (1)
//     13 Q Day Book (Report)                 Clerks (2)
//       14 O Print Day Book (MenuItem F)       User1
//   20 F Stock                             Stores (3)
//     21 E Receipt                           Keepers (4)
//   30 Q Library report (FROMLIBRARY T)        User2
// Every string starts as 255 "T" (rights) and 255 "F" (locks).
#include "designer/DesignerKeys.h"
#include "foundation/MenuRights.h"
#include "foundation/PasswordHash.h"
#include "platform/ScriptedDialogs.h"
#include "platform/TQuery.h"
#include "testing/BoundSql.h"
#include "testing/TestInstallation.h"

#include <gtest/gtest.h>

#include <ostream>

// GoogleTest finds this by argument-dependent lookup, so it has to stay in QString's own
// namespace, the global one; a failed comparison then prints readable text.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

class RightsFixture : public ::testing::Test
{
protected:
    static inline const QString Db = QStringLiteral("vedodedav");

    void SetUp() override
    {
        // Set before Seed runs, because Seed hashes three passwords with it.
        StoredPasswordIterations() = 1000;
        m_dialogs.installAsService();
        m_file = m_inst.CreateCompany(QStringLiteral("ACME"));
        {
            auto seed = m_inst.Connect(QStringLiteral("RightsSeed"), m_file);
            Seed(QStringLiteral("RightsSeed"));
        }
        // Fixed numbering far above the seeded keys (10 to 105), so keys drawn from it cannot meet
        // a seeded row.
        LastKey = 700000000;
        KeyStep = 7;
        KeyBatchMode = true;
    }

    void TearDown() override
    {
        KeyBatchMode = false;
        LastKey = 0;
    }

    static void Seed(const QString &db)
    {
        const QString allT(PermissionPositions, u'T');
        const QString allF(PermissionPositions, u'F');
        // Parent 0 marks a top-level entry. Each order string extends its parent's (A, AB, ABA),
        // so sorting by it puts a parent directly before its subtree. A null library is stored as
        // NULL, not as an empty text.
        const struct
        {
            int key, parent;
            const char *type, *caption, *option, *menuItem, *order, *library;
        } menu[] = {{10, 0, "F", "Sales", "", "T", "A", nullptr},
                    {11, 10, "E", "Invoice", "Entry", "T", "AA", nullptr},
                    {13, 10, "Q", "Day Book", "Report", "T", "AB", nullptr},
                    {14, 13, "O", "Print Day Book", "", "F", "ABA", nullptr},
                    {20, 0, "F", "Stock", "", "T", "B", nullptr},
                    {21, 20, "E", "Receipt", "Entry", "T", "BA", nullptr},
                    {30, 0, "Q", "Library report", "Report", "T", "C", "T"}};
        for (const auto &m : menu)
            ExecBound(db,
                      QStringLiteral("INSERT INTO KORVEXFUNCTIONS (KorvexFunctionsId, ParentId, Caption, NodeType, "
                                     "OptionType, MenuItem, TreeOrder, CTreeOrder, Hidden, FROMLIBRARY, "
                                     "UserPermissions, DisableParent, FontColor) VALUES (:k, :p, :c, :t, :o, :m, :r, "
                                     ":r, 'F', :l, :u, :d, '0')"),
                      {{"k", m.key},
                       {"p", m.parent},
                       {"c", QString::fromUtf8(m.caption)},
                       {"t", QString::fromLatin1(m.type)},
                       {"o", QString::fromLatin1(m.option)},
                       {"m", QString::fromLatin1(m.menuItem)},
                       {"r", QString::fromLatin1(m.order)},
                       {"l", m.library ? QVariant(QString::fromLatin1(m.library)) : QVariant()},
                       {"u", allT},
                       {"d", allF}});
        // The tree is linked by parent name, not by key. Stores names its parent as "korvex" in
        // lower case, so it joins the root only where names are compared without regard to case.
        // The two people share the position of the group above them (User1 has 2 like Clerks), and
        // groups have a NULL password.
        const struct
        {
            int key;
            const char *name, *parent;
            int level, position;
            const char *password;
        } users[] = {{100, "Sales Dept", "Korvex", 1, 1, nullptr}, {101, "Clerks", "Sales Dept", 2, 2, nullptr},
                     {102, "User1", "Clerks", 3, 2, "old1"},         {103, "Stores", "korvex", 1, 3, nullptr},
                     {104, "Keepers", "Stores", 2, 4, nullptr},      {105, "User2", "Keepers", 3, 4, "two2"}};
        for (const auto &u : users)
            ExecBound(db,
                      QStringLiteral("INSERT INTO KORVEXUSERS (KorvexUsersid, UserName, Enabled, UserPassword, NodeLevel, "
                                     "Position, ParentUserName) VALUES (:k, :n, 'T', :pwd, :l, :p, :parent)"),
                      {{"k", u.key},
                       {"n", QString::fromLatin1(u.name)},
                       {"pwd", u.password ? QVariant(HashPassword(QString::fromLatin1(u.password))) : QVariant()},
                       {"l", u.level},
                       {"p", u.position},
                       {"parent", QString::fromLatin1(u.parent)}});
        // Row 1 comes with the new company, so it is updated rather than inserted.
        ExecBound(db, QStringLiteral("UPDATE KORVEXUSERS SET UserPassword = :p WHERE KorvexUsersid = 1"),
                  {{"p", HashPassword(QStringLiteral("boss"))}});
    }

    // One column of a stored row, as text ("<null>" for NULL).
    QString Stored(const QString &db, const QString &table, const QString &keyColumn, qint64 key, const QString &column)
    {
        // Identifiers cannot be bound as parameters, so the three names are put into the text and
        // must come from the test itself; only the key is bound.
        const QVariant v = BoundValue(db, QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :k").arg(column, table, keyColumn),
                                      {{"k", key}});
        return v.isNull() ? QStringLiteral("<null>") : v.toString();
    }
    QString StoredFunction(const QString &db, qint64 key, const QString &column)
    {
        return Stored(db, QStringLiteral("KORVEXFUNCTIONS"), QStringLiteral("KorvexFunctionsId"), key, column);
    }

    TestInstallation m_inst;
    ScriptedDialogs m_dialogs;
    QString m_file;
};
