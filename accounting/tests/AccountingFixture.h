#pragma once
// A company for the statement-layout tests: the runtime's data module signed in, dialogs scripted, and a small
// account tree in MASTER written row by row with its ancestor columns and paths.
//
//   5 Liabilities (l)                        6 Assets (a)
//     110 Capital Account: 111 Proprietor      140 Fixed Assets: 141 Machinery
//     120 Loans: 121 Secured Loans (122 Bank   150 Current Assets: 151 Cash (not shown in reports)
//         Loan), 123 Loan A, 124 Loan B
//     130 Current Liabilities: 131 Creditors
//   7 Expenses (e)                           8 Income (i)
//     210 Purchases: 211 Raw Material          103 Stock Adjustment (left out of the default)
//     220 Indirect Expenses: 221 Rent          230 Sales: 231 Local Sales
//                                              240 Other Income: 241 Interest
#include "foundation/UPDM.h"
#include "platform/ScriptedDialogs.h"
#include "testing/BoundSql.h"
#include "testing/DataModuleSession.h"
#include "testing/TestInstallation.h"

#include <QHash>
#include <QStringList>
#include <QVariant>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

class AccountingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dialogs.installAsService();
        const QString file = inst.CreateCompany(QStringLiteral("ACME"));
        pdm = std::make_unique<TPDM>();
        ASSERT_TRUE(SignInCompany(*pdm, QStringLiteral("ACME"), file));
        AddTree();
    }
    void TearDown() override
    {
        DeleteTopLevelWindows();
        EndDataModule(pdm);
    }

    // One MASTER row below parent (0 for a root); status or level "NULL" store NULL.
    void Node(qint64 id, const QString &name, qint64 parent, const QString &status, const QString &malie,
              const QString &display = QStringLiteral("T"), bool nullLevel = false)
    {
        const int level = parent == 0 ? 1 : m_level.value(parent) + 1;
        QList<qint64> chain = parent == 0 ? QList<qint64>{} : m_chain.value(parent);
        if (parent != 0)
            chain << parent;
        const QString path = (parent == 0 ? QString() : m_path.value(parent))
                             + QStringLiteral("%1").arg(++m_children[parent], 2, 10, QLatin1Char('0'));
        m_level.insert(id, level);
        m_chain.insert(id, chain);
        m_path.insert(id, path);
        QVariantMap p{{"id", id}, {"n", name}, {"l", nullLevel ? QVariant() : QVariant(level)}, {"p", parent},
                      {"s", status == u"NULL" ? QVariant() : QVariant(status)}, {"m", malie}, {"t", path},
                      {"d", display}};
        QString cols = QStringLiteral("MASTERID, MNAME, MLEVEL, MPARENT, MSTATUS, MALIE, MTREEID, DISPLAYINREPORTS");
        QString vals = QStringLiteral(":id, :n, :l, :p, :s, :m, :t, :d");
        for (int k = 1; k <= 15; ++k) {
            cols += QStringLiteral(", MPARENT%1").arg(k);
            vals += QStringLiteral(", :a%1").arg(k);
            p.insert(QStringLiteral("a%1").arg(k), k <= chain.size() ? chain[k - 1] : 0);
        }
        Exec(QStringLiteral("insert into MASTER (") + cols + QStringLiteral(") values (") + vals + QStringLiteral(")"), p);
    }

    void AddTree()
    {
        Node(5, "Liabilities", 0, "g", "l");
        Node(110, "Capital Account", 5, "g", "l");
        Node(111, "Proprietor", 110, "a", "l");
        Node(120, "Loans", 5, "g", "l");
        Node(121, "Secured Loans", 120, "g", "l");
        Node(122, "Bank Loan", 121, "a", "l");
        Node(123, "Loan A", 120, "a", "l");
        Node(124, "Loan B", 120, "a", "l");
        Node(130, "Current Liabilities", 5, "g", "l");
        Node(131, "Creditors", 130, "a", "l");
        Node(6, "Assets", 0, "g", "a");
        Node(140, "Fixed Assets", 6, "g", "a");
        Node(141, "Machinery", 140, "a", "a");
        Node(150, "Current Assets", 6, "g", "a");
        Node(151, "Cash", 150, "a", "a", "F");
        Node(7, "Expenses", 0, "g", "e");
        Node(210, "Purchases", 7, "g", "e");
        Node(211, "Raw Material", 210, "a", "e");
        Node(220, "Indirect Expenses", 7, "g", "e");
        Node(221, "Rent", 220, "a", "e");
        Node(8, "Income", 0, "g", "i");
        Node(103, "Stock Adjustment", 8, "g", "i");
        Node(230, "Sales", 8, "g", "i");
        Node(231, "Local Sales", 230, "a", "i");
        Node(240, "Other Income", 8, "g", "i");
        Node(241, "Interest", 240, "a", "i");
    }

    void Exec(const QString &sql, const QVariantMap &params = {}) { ExecBound(db, sql, params); }
    QStringList Texts(const QString &sql, const QVariantMap &params = {}) { return BoundTexts(db, sql, params); }

    // The stored rows of a statement table, each as "left ; right" with the side's id|name|sch|mark|level|order|desc
    // (and |flag in the income tables), "-" for an empty side.
    QStringList Stored(const QString &table)
    {
        const bool bls = table.compare(QLatin1String("BLSTABLE"), Qt::CaseInsensitive) == 0;
        const QString l = bls ? QStringLiteral("LIABID, LIABNAME, LSCHNO, LMARK, LLEVEL, LORDER, LDESC")
                              : QStringLiteral("EXPID, EXPNAME, ESCHNO, EMARK, ELEVEL, EORDER, EDESC, ETRADING_OR_MFG");
        const QString r = bls ? QStringLiteral("ASSETID, ASSETNAME, ASCHNO, AMARK, ALEVEL, AORDER, ADESC")
                              : QStringLiteral("INCID, INCNAME, ISCHNO, IMARK, ILEVEL, IORDER, IDESC, ITRADING_OR_MFG");
        const QStringList left = Texts(QStringLiteral("select ") + l + QStringLiteral(" from ") + table
                                       + QStringLiteral(" order by ") + (bls ? QStringLiteral("BLSTABLEID") : QStringLiteral("PLSTABLEID")));
        const QStringList right = Texts(QStringLiteral("select ") + r + QStringLiteral(" from ") + table
                                        + QStringLiteral(" order by ") + (bls ? QStringLiteral("BLSTABLEID") : QStringLiteral("PLSTABLEID")));
        QStringList out;
        // An empty text may be stored as NULL: both show as "".
        auto side = [](const QString &s) {
            if (s.startsWith(QLatin1String("NULL|NULL")))
                return QStringLiteral("-");
            QStringList cells = s.split(u'|');
            for (QString &c : cells)
                if (c == u"NULL")
                    c.clear();
            return cells.join(u'|');
        };
        for (int k = 0; k < left.size(); ++k)
            out << side(left[k]) + QStringLiteral(" ; ") + side(right[k]);
        return out;
    }
    // HBPSCHEDULE as "group|schno|side|account" in a stable order.
    QStringList Schedules()
    {
        return Texts(QStringLiteral("select GROUPID, SCHNO, MALIE, MASTERID from HBPSCHEDULE order by MALIE, GROUPID, MASTERID"));
    }

    const QString db = QStringLiteral("KorvexPDM");
    ScriptedDialogs dialogs;
    TestInstallation inst;
    std::unique_ptr<TPDM> pdm;

private:
    QHash<qint64, int> m_level;
    QHash<qint64, QList<qint64>> m_chain;
    QHash<qint64, QString> m_path;
    QHash<qint64, int> m_children;
};
