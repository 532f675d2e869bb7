#pragma once
// A company with an account-tree document type "AC" ("Account Tree", store class "treedoc", four levels) made by
// the definition writer: one frame "Account" on ACTREE with MNAME, SHORTID, Mparent, MSTATUS and the restriction
// flags; the writer's save gives the tree table its tree columns. Its tool bar offers the tree window's captions. The nodes are written by the tree store itself:
//
//   Assets                 Liabilities
//     Current                Loans
//       Cash                   Loan A
//       Bank                   Loan B (canmove "f")
//       Petty                  Loan C
//     Fixed                  Capital  (the last row)
//       Cash
//     Other (no children)
#include "accounting/tests/TreeWindowFixture.h"

class TreeDocWindow : public TreeWindowTest
{
protected:
    void SetUp() override
    {
        dialogs.installAsService();
        Design(QStringLiteral("AC"), QStringLiteral("Account Tree"), QStringLiteral("Account"), QStringLiteral("ACTREE"),
               {{"MNAME", "Character", 100}, {"SHORTID", "Character", 10}, {"Mparent", "Numeric", 15},
                {"MSTATUS", "Character", 1}, {"canadd", "Character", 1}, {"candelete", "Character", 1},
                {"canmove", "Character", 1}});
        docs.Exec("insert into TREEDEF (transid, nooflevels, FontName, FontSize, PrimaryField, SecondaryField, TreeType) "
                  "values ('AC', 4, 'DejaVu Sans', 9, 'MNAME', 'SHORTID', 'a')");
        ToolBar(QStringLiteral("AC"), 200,
                {"&New", "&Insert", "AddAtFirst", "&Mark", "Mo&ve", "&Delete", "&Save", "Searc&h", "Expand/Collapse"});
        SignIn(QStringLiteral("AC"), QStringLiteral("ACTREE"), 4);
        Seed();
    }

    // A node saved through the tree store as a document of the type; answers its id.
    double Add(const QString &name, double parent, const QString &status, const QString &canmove = QString())
    {
        const double id = SaveNode([&](TStoreTree &t) {
            t.StoreFieldByName(QStringLiteral("MNAME"), 1, name);
            t.StoreFieldByName(QStringLiteral("SHORTID"), 1, name.left(3).toUpper());
            t.StoreFieldByName(QStringLiteral("Mparent"), 1, QString::number(qint64(parent)));
            t.StoreFieldByName(QStringLiteral("MSTATUS"), 1, status);
            t.StoreFieldByName(QStringLiteral("canmove"), 1, canmove);
        });
        ids.insert(name, id);
        return id;
    }

    void Seed()
    {
        const double assets = Add("Assets", 0, "g");
        const double current = Add("Current", assets, "g");
        Add("Cash", current, "a");
        Add("Bank", current, "a");
        Add("Petty", current, "a");
        const double fixed = Add("Fixed", assets, "g");
        fixedCash = Add("Cash", fixed, "a");
        Add("Other", assets, "g");
        const double liabilities = Add("Liabilities", 0, "g");
        const double loans = Add("Loans", liabilities, "g");
        Add("Loan A", loans, "a");
        Add("Loan B", loans, "a", "f");
        Add("Loan C", loans, "a");
        Add("Capital", liabilities, "a");
    }

    TfrmTreeDocForm *Open() { return OpenOption(QStringLiteral("Accounts\\Account Tree")); }

    // The names shown by the tree, in its order.
    static QStringList Shown(TfrmTreeDocForm *w)
    {
        QStringList out;
        for (int r = 0; r < w->Tree()->RowCount(); ++r)
            out << w->Tree()->Field(r, QStringLiteral("MNAME"));
        return out;
    }
    static int RowOf(TfrmTreeDocForm *w, double id)
    {
        for (int r = 0; r < w->Tree()->RowCount(); ++r)
            if (w->Tree()->Field(r, QStringLiteral("ACTREEid")).toDouble() == id)
                return r;
        return -1;
    }
    // A stored node as "name|parent|MTREEID codes|level|sibling flags".
    QString Stored(double id)
    {
        return docs.Rows("select MNAME, MPARENT, hex(MTREEID), MLEVEL, MNSIBBLESTR from ACTREE where ACTREEid = :id",
                         {{"id", qint64(id)}})
            .value(0);
    }
    QStringList Paths()
    {
        return docs.Rows("select MNAME, hex(MTREEID), MLEVEL, MNSIBBLESTR, MNOOFCHILD from ACTREE order by MTREEID");
    }

    QHash<QString, double> ids; // the last node of each name
    double fixedCash = 0;
};
