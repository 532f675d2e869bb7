/*
 * Builds a small account tree in MASTER and drives the result window over it with real mouse
 * clicks. SetUp() prepares the table and the document type, then saves the nodes, parents before
 * children, because a child needs the id its parent got. A test describes the IView with
 * Accounts(), saves and shows it with OpenTree(), and compares the names in the grid with the
 * tree. The positions file outlives a window, so it is removed before and after each test; a place
 * left behind would change the rows the next window opens with.
 */
#pragma once
// A result window test on an account tree of MASTER saved through the tree store, with a tree IView over it.
#include "ResultWindowFixture.h"

#include "docstore/uStoreTree.h"
#include "platform/TransactionGuard.h"
#include "query/UTreeKorvexQuery.h"

#include <QFile>
#include <QToolButton>

#include <memory>
#include <tuple>

// The account tree, in the order the tree store keeps it:
//   Assets (g)            Other (g)          Capital (a)
//     Current (g)           Misc (a)
//       Cash (a)
//       Bank (a)
//     Other (g)
//       Deposit (a)
class TreeQueryTest : public ResultWindowTest
{
protected:
    // The SHORTID column has to exist before a node with a short id is saved, and the document
    // type is written before the tree store is told to use "mast".
    void SetUp() override
    {
        ResultWindowTest::SetUp();
        QFile::remove(TTreeKorvexQuery::PositionsFile());
        fx.Exec(QStringLiteral("ALTER TABLE MASTER ADD SHORTID Text(10)"));
        InstallAccountType();
        tree = std::make_unique<TStoreTree>();
        tree->SetDatabaseName(IViewFixture::DatabaseName);
        tree->UserName = QStringLiteral("tester");
        tree->NoOfLevels = 4;
        tree->SetTransId(QStringLiteral("mast"));
        tree->SetMainTable(QStringLiteral("MASTER"));
        tree->SetSiteNo(1);
        assets = Node("Assets", 0, "g", "1");
        current = Node("Current", assets, "g", "1.1");
        Node("Cash", current, "a", "1.1.1");
        Node("Bank", current, "a", "1.1.2");
        // Two groups share the name "Other", one under Assets and one at the top, so a test tells
        // them apart by position.
        const double other = Node("Other", assets, "g", "1.2");
        Node("Deposit", other, "a", "1.2.1");
        const double second = Node("Other", 0, "g", "2");
        Node("Misc", second, "a", "2.1");
        Node("Capital", 0, "a", "3");
    }
    void TearDown() override
    {
        tree.reset();
        ResultWindowTest::TearDown();
        QFile::remove(TTreeKorvexQuery::PositionsFile());
    }

    // The document type "mast" on MASTER as the designer writes it: one frame with the node's fields.
    void InstallAccountType()
    {
        fx.Exec(QStringLiteral("insert into TRANSDEFMASTER (TransDefMasterid, Transid, TransDesc, TrackChanges, FrameNames, "
                               "TableName, AsGrids, FrameCount, StoreClass, NoChange, EdocType, System, CheckSum, UserDefined) "
                               "values (9001, 'mast', 'Accounts', 'F', 'Node', 'MASTER', 'F', 1, 'treedoc', 'F', 'E', 'F', 0, 'F')"));
        fx.Exec(QStringLiteral("insert into FRAMEDETAILS (FrameDetailsid, Transid, Name, caption, FrameType, Tablename, ASGrid, "
                               "FrameOrder, SplitID, SplitOrder, System) values (9002, 'mast', 'Node', 'Node', 'Normal', "
                               "'MASTER', 'F', 1, 1, 1, 'F')"));
        fx.Exec(QStringLiteral("insert into RELATIONDETAILS (Transid, DetailTable) values ('mast', 'MASTER')"));
        int order = 0;
        // Braces evaluate left to right, so the key uses order before ++order and the position
        // uses it after: "mname" gets key 9010 and position 1, "shortid" key 9013 and position 4.
        for (const auto &[name, type, width] : {std::tuple{"mname", "C", 100}, std::tuple{"mparent", "N", 15},
                                                std::tuple{"mstatus", "C", 1}, std::tuple{"shortid", "C", 10}})
            fx.Exec(QStringLiteral("insert into [PARAMETERS] (Parameterid, Transid, Name, caption, Type, Width, Decimals, "
                                   "ModeofEntry, Orders, FrameNo, Hidden, Empty, KeyField, ReadOnly, SourceKey, Exprn, AsGrid, "
                                   "SaveTableName, SetCarry, NoDuplicate, ValidateExpr, TrackChanges, UpdateParents) values "
                                   "(:k, 'mast', :n, :n, :t, :w, 0, 'TO BE ENTERED', :o, 1, 'F', 'T', 'F', 'F', 'F', 0, 'F', "
                                   "'MASTER', 'F', 'F', 0, 'F', 'F')"),
                    {{"k", 9010 + order}, {"n", QString::fromLatin1(name)}, {"t", QString::fromLatin1(type)},
                     {"w", width}, {"o", ++order}});
        fx.Exec(QStringLiteral("insert into TREEDEF (transid, nooflevels) values ('mast', 4)"));
    }
    // A node saved by the tree store in a transaction of its own: its id.
    double Node(const char *name, double parent, const char *status, const char *shortId)
    {
        tree->Clear();
        tree->StoreFieldByName(QStringLiteral("mname"), 1, QString::fromLatin1(name));
        // The cast writes a whole number; QString::number() on a double keeps six digits, so
        // 1234567 would become "1.23457e+06". A parent of 0 puts the node at the top level.
        tree->StoreFieldByName(QStringLiteral("mparent"), 1, QString::number(qint64(parent)));
        tree->StoreFieldByName(QStringLiteral("mstatus"), 1, QString::fromLatin1(status));
        tree->StoreFieldByName(QStringLiteral("shortid"), 1, QString::fromLatin1(shortId));
        TransactionGuard tx(fx.Db());
        tree->Save();
        tx.Commit();
        tree->AcceptChanges();
        return tree->NodeId;
    }

    // The tree IView over MASTER; with a short id its search offers "ShortId".
    IViewFixture::IView &Accounts(const QString &name = QStringLiteral("Accounts"), bool shortId = false)
    {
        // mname comes first and stays visible, which puts the tree in grid column 1, where
        // Names(), CurrentName() and RowOf() read it. The hidden columns still reach the grid and
        // can be looked up by name.
        IViewFixture::IView &v = fx.NewIView(name);
        TSQL &s = v.AddSql(QStringLiteral("Tree"), QStringLiteral("select * from MASTER where MLEVEL > 0 order by MTREEID"));
        s.TreeQuery = QStringLiteral("True");
        s.PrimaryField = QStringLiteral("MNAME");
        if (shortId)
            s.SecondaryField = QStringLiteral("SHORTID");
        v.AddColumn(QStringLiteral("mname"), QStringLiteral("Character"), &s, 200).ColumnHeading = QStringLiteral("Account");
        v.AddColumn(QStringLiteral("mlevel"), QStringLiteral("Numeric"), &s).Hidden = QStringLiteral("True");
        v.AddColumn(QStringLiteral("mnsibblestr"), QStringLiteral("Character"), &s).Hidden = QStringLiteral("True");
        v.AddColumn(QStringLiteral("masterid"), QStringLiteral("Numeric"), &s).Hidden = QStringLiteral("True");
        return v;
    }
    // Saves first, as the window is asked for by caption alone. The result may be null, which
    // callers check. A function that returns a value cannot use ASSERT, so a window that does not
    // become active is recorded and the test goes on.
    TfrmKorvexQuery *OpenTree(IViewFixture::IView &v)
    {
        fx.Save(v);
        TfrmKorvexQuery *w = TfrmKorvexQuery::ShowTreeQuery(v.Report.Caption);
        if (w)
            EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        return w;
    }
    // The account names the grid shows, top to bottom.
    static QStringList Names(TfrmKorvexQuery *w) { return Column(w, 1); }
    // Read from the engine's grid and not from the view's selection, so it tells which row the
    // engine holds as current.
    static QString CurrentName(TfrmKorvexQuery *w) { return w->Engine().Grid()->Cell(1, w->Engine().Grid()->Row()); }
    // The view's row of the n-th grid row showing the name (from 1).
    static QModelIndex RowOf(TfrmKorvexQuery *w, const QString &name, int nth = 1)
    {
        // --nth runs only on a matching name, since && stops at a mismatch. For "Other" with nth 2
        // the first match lowers it to 1 and the second to 0, which gives that row. Too few
        // matches give an invalid index.
        QAbstractItemModel *m = w->Grid()->model();
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->index(r, 1).data().toString() == name && --nth == 0)
                return m->index(r, 1);
        return {};
    }
    static void DoubleClick(TfrmKorvexQuery *w, const QString &name, int nth = 1)
    {
        const QModelIndex at = RowOf(w, name, nth);
        ASSERT_TRUE(at.isValid()) << name.toStdString();
        // Scrolls first, as visualRect() depends on the scroll position and a click outside the
        // viewport would miss the row.
        w->Grid()->scrollTo(at);
        QTest::mouseDClick(w->Grid()->viewport(), Qt::LeftButton, {}, w->Grid()->visualRect(at).center());
    }
    static void ClickRow(TfrmKorvexQuery *w, const QString &name, int nth = 1)
    {
        const QModelIndex at = RowOf(w, name, nth);
        ASSERT_TRUE(at.isValid()) << name.toStdString();
        w->Grid()->scrollTo(at);
        QTest::mouseClick(w->Grid()->viewport(), Qt::LeftButton, {}, w->Grid()->visualRect(at).center());
    }
    static QStringList Lines(const QString &file)
    {
        // A file that cannot be opened gives an empty list, just like an empty file.
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
            return {};
        return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
    QString Id(const char *name)
    {
        // Of nodes sharing a name, the first in tree order is taken.
        return fx.Rows(QStringLiteral("SELECT MASTERID FROM MASTER WHERE MNAME = :n ORDER BY MTREEID"),
                       {{"n", QString::fromLatin1(name)}})
            .value(0);
    }

    std::unique_ptr<TStoreTree> tree;
    double assets = 0, current = 0;
};
