#pragma once
// A report tree table RPTTREE of four levels for the tree control and the tree set-up, with its document type
// (TRANSDEFMASTER "RT"), its tree definition and a TREESETUP row "account grouping":
//
//   1001 Assets                 1002 Liabilities          1003 Equity (a group without children)
//     1011 Current                1021 Empty (no children)
//       1111 Cash                 1022 Capital
//       1112 Banks
//         1121 Bank One
//         1122 Bank Two
//     1012 Fixed (last sibling with children)
//       1211 Land
//
// RTYPE is the status field of the set-up ("x" everywhere at first), GRPID its group field, CATEGORY its
// parent-filter field.
#include "accounting/tests/AccountingFixture.h"

class TreeTableTest : public AccountingTest
{
protected:
    void SetUp() override
    {
        AccountingTest::SetUp();
        QString cols = QStringLiteral("RPTTREEid Double PRIMARY KEY, MNAME Text(50), SHORTID Text(10), MTREEID Text(30), "
                                      "MLEVEL Integer, MNSIBBLESTR Text(20), MNOOFCHILD Integer, MSTATUS Text(1), "
                                      "MPARENT Double, canmove Text(1), MALIE Text(1), RTYPE Text(5), GRPID Double, "
                                      "CATEGORY Text(5)");
        for (int k = 1; k <= 15; ++k)
            cols += QStringLiteral(", MPARENT%1 Double").arg(k);
        Exec(QStringLiteral("create table RPTTREE (") + cols + QStringLiteral(")"));
        Row(1001, "Assets", "AS", "01", 1, "1", "g", 0);
        Row(1011, "Current", "CU", "0101", 2, "11", "g", 1001);
        Row(1111, "Cash", "CA", "010101", 3, "111", "a", 1011, "f");
        Row(1112, "Banks", "BK", "010102", 3, "011", "g", 1011);
        Row(1121, "Bank One", "B1", "01010201", 4, "1011", "a", 1112);
        Row(1122, "Bank Two", "B2", "01010202", 4, "0011", "a", 1112);
        Row(1012, "Fixed", "FX", "0102", 2, "01", "g", 1001);
        Row(1211, "Land", "LD", "010201", 3, "001", "a", 1012);
        Row(1002, "Liabilities", "LI", "02", 1, "1", "g", 0);
        Row(1021, "Empty", "EM", "0201", 2, "11", "g", 1002);
        Row(1022, "Capital", "CP", "0202", 2, "01", "a", 1002);
        Row(1003, "Equity", "EQ", "03", 1, "0", "g", 0);
        Exec("insert into TRANSDEFMASTER (TransDefMasterid, Transid, TransDesc, TableName, StoreClass) "
             "values (900, 'RT', 'Report tree', 'RPTTREE,RPTTREELINK', 'treedoc')");
        Exec("insert into TREEDEF (transid, nooflevels, FontName, FontSize, GroupColor, ElementColor, TreeColor, "
             "SelectedElementColor, PrimaryField, SecondaryField) values ('rt', 4, 'DejaVu Sans', 9, 'clBlack', "
             "'clBlue', 'clRed', '$00008000', 'MNAME', 'SHORTID')");
        SetUpRow("ACCOUNT GROUPING", "Account Grouping", "GRPID", "F", "", "G S", "General,Special", "MNAME,RTYPE");
    }

    void Row(qint64 id, const QString &name, const QString &shortId, const QString &path, int level,
             const QString &sibs, const QString &status, qint64 parent, const QString &canmove = QString())
    {
        Exec("insert into RPTTREE (RPTTREEid, MNAME, SHORTID, MTREEID, MLEVEL, MNSIBBLESTR, MSTATUS, MPARENT, canmove, "
             "MALIE, RTYPE) values (:id, :n, :s, :t, :l, :sib, :st, :p, :c, 'l', 'x')",
             {{"id", id}, {"n", name}, {"s", shortId}, {"t", path}, {"l", level}, {"sib", sibs}, {"st", status},
              {"p", parent}, {"c", canmove.isEmpty() ? QVariant() : QVariant(canmove)}});
    }
    void SetUpRow(const QString &name, const QString &caption, const QString &group, const QString &order,
                  const QString &parentFilter, const QString &chars, const QString &strings, const QString &disp,
                  const QString &transId = QStringLiteral("RT"))
    {
        Exec("insert into TREESETUP (NAME, Caption, GroupField, OrderSelect, ParentFilterField, CharValues, "
             "StringValues, DispFields, TransId) values (:n, :c, :g, :o, :p, :cv, :sv, :d, :t)",
             {{"n", name}, {"c", caption}, {"g", group}, {"o", order}, {"p", parentFilter}, {"cv", chars},
              {"sv", strings}, {"d", disp}, {"t", transId}});
    }
    // RTYPE of every row in tree order as "name=type".
    QStringList Types()
    {
        return Texts("select MNAME, RTYPE from RPTTREE order by MTREEID");
    }
    QStringList Groups()
    {
        return Texts("select MNAME, GRPID from RPTTREE order by MTREEID");
    }
};
