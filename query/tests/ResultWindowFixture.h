#pragma once
// A result window over a small IView of items (code, name, amount, the hidden id), opened as the option
// dispatcher opens it, and the dialog service recording what the window shows. WhenModal works a modal dialog
// the window opens, as a person would, once it is shown and active.
#include "QueryFixture.h"

#include "foundation/OpenWindows.h"
#include "platform/ScriptedDialogs.h"
#include "query/ui/ResultGridModel.h"
#include "query/tests/ResultToolBar.h"
#include "query/ui/uKorvexQueryMain.h"
#include "testing/ModalWindow.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>

class ResultWindowTest : public QueryTest
{
protected:
    void SetUp() override
    {
        QueryTest::SetUp();
        dialogs.installAsService();
        fx.Exec(QStringLiteral("CREATE TABLE ITEM (ITEMID Double PRIMARY KEY, CODE Text(10), NAME Text(20), AMOUNT Double)"));
    }
    void TearDown() override
    {
        for (const TOpenWindow &w : OpenWindows::Instance().Windows())
            delete w.Window.data();
        OpenWindows::Instance().Clear();
        QueryTest::TearDown();
    }
    void Item(int id, const QString &code, const QString &name, double amount)
    {
        fx.Exec(QStringLiteral("INSERT INTO ITEM VALUES (:i, :c, :n, :a)"),
                {{"i", id}, {"c", code}, {"n", name}, {"a", amount}});
    }
    IViewFixture::IView &View(const QString &name, const QString &script = {})
    {
        IViewFixture::IView &v = fx.NewIView(name);
        v.Report.ExpressionSet = script;
        TSQL &s = v.AddSql(QStringLiteral("Items"), QStringLiteral("select * from ITEM order by ITEMID"));
        v.AddColumn(QStringLiteral("code"), QStringLiteral("Character"), &s).ColumnHeading = QStringLiteral("Item~Code");
        v.AddColumn(QStringLiteral("name"), QStringLiteral("Character"), &s).ColumnHeading = QStringLiteral("Name");
        v.AddColumn(QStringLiteral("amount"), QStringLiteral("Numeric"), &s).ColumnHeading = QStringLiteral("Amount");
        v.AddColumn(QStringLiteral("itemid"), QStringLiteral("Numeric"), &s).Hidden = QStringLiteral("True");
        return v;
    }
    TfrmKorvexQuery *Open(IViewFixture::IView &v)
    {
        fx.Save(v);
        TfrmKorvexQuery *w = TfrmKorvexQuery::ShowQuery(v.Report.Caption);
        // Active before a test opens its dialogs, so that a late activation of the window never takes the
        // keys from them.
        if (w)
            EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        return w;
    }
    // A row of the IView's menu design: a tool button, or an entry of the drop-down menu of the button before it.
    struct ButtonRow
    {
        QString Caption;
        QString OptionType;
        bool Entry = false;
    };
    // The IView with the tool buttons and menu entries, opened.
    TfrmKorvexQuery *OpenWithButtons(IViewFixture::IView &v, const QList<ButtonRow> &rows)
    {
        fx.Save(v);
        const QString node = fx.Rows(QStringLiteral("SELECT KorvexFunctionsId FROM KORVEXFUNCTIONS WHERE QUERYMASTERID = "
                                                    "(SELECT QUERYMASTERID FROM QUERYMASTER WHERE QUERYNAME = :n)"),
                                     {{"n", v.Report.Caption.toLower()}})
                                 .value(0);
        EXPECT_FALSE(node.isEmpty());
        int n = 0, button = 0;
        for (const ButtonRow &row : rows) {
            const int id = 9200 + ++n;
            if (!row.Entry)
                button = id;
            fx.Exec(QStringLiteral("INSERT INTO KORVEXFUNCTIONS (KorvexFunctionsId, ParentId, Caption, OptionType, TreeOrder, "
                                   "QUERYMASTERID, FROMLIBRARY) VALUES (:i, :p, :c, :t, :o, "
                                   "(SELECT QUERYMASTERID FROM QUERYMASTER WHERE QUERYNAME = :n), 'F')"),
                    {{"i", id}, {"p", row.Entry ? double(button) : node.toDouble()}, {"c", row.Caption}, {"t", row.OptionType},
                     {"o", QStringLiteral("ZZ%1").arg(n, 3, 10, QLatin1Char('0'))}, {"n", v.Report.Caption.toLower()}});
        }
        TfrmKorvexQuery *w = TfrmKorvexQuery::ShowQuery(v.Report.Caption);
        if (w)
            EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        return w;
    }
    TfrmKorvexQuery *OpenWithButtons(IViewFixture::IView &v, const QStringList &captions)
    {
        QList<ButtonRow> rows;
        for (const QString &caption : captions)
            rows.append({caption, QString()});
        return OpenWithButtons(v, rows);
    }
    // The trimmed texts of one grid column as the view shows them (its rows start after the grid's fixed rows),
    // value rows only (rows with a tag "[v]").
    static QStringList Column(TfrmKorvexQuery *w, int c)
    {
        QStringList cells;
        const ResultGrid &g = *w->Engine().Grid();
        for (int r = g.FixedRows(); r < g.RowCount(); ++r)
            if (g.Tag(r).contains(QLatin1String("[v]")))
                cells << w->Grid()->model()->index(r - g.FixedRows(), c).data().toString().trimmed();
        return cells;
    }
    // Runs work on the modal dialog of that object name once it is shown and active; a dialog the work leaves
    // open is rejected after a while with a failure, so that a test never hangs.
    static void WhenModal(const QString &objectName, std::function<void(QDialog *)> work)
    {
        WhenModalWindow(objectName, [work](QWidget *window) {
            if (auto *dialog = qobject_cast<QDialog *>(window))
                work(dialog);
        });
    }
    static void Click(QWidget *parent, const char *name)
    {
        auto *b = parent->findChild<QAbstractButton *>(QString::fromLatin1(name));
        ASSERT_NE(b, nullptr) << name;
        QTest::mouseClick(b, Qt::LeftButton);
    }

    ScriptedDialogs dialogs;
};
