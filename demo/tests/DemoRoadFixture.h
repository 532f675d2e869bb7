#pragma once
// The demo installation as a user meets it: the demo company with its document types, the runtime's main bar
// signed in as the demo's top user, and the entry window that the menu explorer opens.
#include "demo/DemoDocuments.h"

#include "entry/KorvexEdit.h"
#include "entry/KorvexMemo.h"
#include "entry/UFromListEdit.h"
#include "entry/UKorvexGrid.h"
#include "entry/uGenInputForm.h"
#include "entry/uICManager.h"
#include "foundation/CurrentValues.h"
#include "foundation/OpenWindows.h"
#include "foundation/PasswordHash.h"
#include "foundation/UPDM.h"
#include "foundation/uConnection.h"
#include "foundation/uDispatch.h"
#include "platform/RecordingLauncher.h"
#include "platform/ScriptedDialogs.h"
#include "platform/TQuery.h"
#include "query/uKorvexQuery.h"
#include "query/ui/ResultGridModel.h"
#include "query/ui/uKorvexQueryMain.h"
#include "shell/ShellGlobals.h"
#include "shell/UPassWordWindow.h"
#include "shell/pMain.h"
#include "shell/uBackground.h"
#include "shell/tests/MainFormDriver.h"
#include "shell/tests/RuntimeTest.h"
#include "testing/BoundSql.h"
#include "testing/TestInstallation.h"
#include "testing/TryVerify.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <memory>

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QStringList &l, std::ostream *os)
{
    *os << '{' << l.join(QStringLiteral(" | ")).toStdString() << '}';
}

// The invoice screen's controls.
struct InvoiceScreen
{
    explicit InvoiceScreen(TFRMGenInputForm *w)
        : window(w)
        , number(w->findChild<TKorvexEdit *>(QStringLiteral("InvoiceNo")))
        , date(w->findChild<TKorvexEdit *>(QStringLiteral("InvoiceDate")))
        , customer(w->findChild<TFromListEdit *>(QStringLiteral("Customer")))
        , city(w->findChild<TKorvexEdit *>(QStringLiteral("City")))
        , remarks(w->findChild<TKorvexMemo *>(QStringLiteral("Remarks")))
        , lines(qobject_cast<TKorvexGrid *>(w->Manager()->GetFrame(2)))
    {
    }
    bool Complete() const { return number && date && customer && city && remarks && lines; }

    // Keys into the grid's current cell, one at a time, as its editor takes them.
    void Keys(const QString &text) const
    {
        for (QChar c : text)
            QTest::keyClicks(Target(), QString(c));
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) const { QTest::keyClick(Target(), key, mods); }
    QWidget *Target() const { return lines->CellEditor() ? lines->CellEditor() : static_cast<QWidget *>(lines->InnerGrid()); }

    // Row r of the grid as "item|qty|rate|amount".
    QString Line(int r) const
    {
        return QStringList{lines->Cells(1, r), lines->Cells(2, r), lines->Cells(3, r), lines->Cells(4, r)}.join(u'|');
    }
    QString Header() const
    {
        return QStringList{number->text(), date->text(), customer->Text(), city->text(), remarks->toPlainText()}.join(u'|');
    }

    TFRMGenInputForm *window;
    TKorvexEdit *number;
    TKorvexEdit *date;
    TFromListEdit *customer;
    TKorvexEdit *city;
    TKorvexMemo *remarks;
    TKorvexGrid *lines;
};

inline void Enter(QWidget *w)
{
    w->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
}

// The invoice's date typed through its mask and its customer by type-ahead; the cursor then stands in the grid.
inline void StartInvoice(const InvoiceScreen &s, const QString &date, const QString &customer)
{
    Enter(s.date);
    QTest::keyClick(s.date, Qt::Key_Home);
    QTest::keyClicks(s.date, date);
    Enter(s.customer->InnerEdit);
    QTest::keyClicks(s.customer->InnerEdit, customer);
    Enter(s.lines->InnerGrid());
}

class DemoRoad : public RuntimeTest
{
protected:
    static constexpr const char *Password = "Demo1234";

    void SetUp() override
    {
        KeepState();
        m_demo = MakeDemoCompany(m_inst.Root() + QStringLiteral("demo/Fennmark/Korvex"), QStringLiteral(KORVEX_TEMPLATE_DB),
                                 QString::fromLatin1(Password), 1000);
        StartRuntime(m_demo.Root + QStringLiteral("BIN"));
        RegisterEntryHandlers();
    }

    void TearDown() override
    {
        DeleteTopLevelWindows([this](QWidget *w) { return w->isWindow() && !w->parentWidget() && w != m_form.get(); });
        m_form.reset();
        EndRuntime();
    }

    template <typename T>
    static T *Child(QWidget *w, const QString &name)
    {
        T *c = w ? w->findChild<T *>(name) : nullptr;
        EXPECT_NE(c, nullptr) << name.toStdString();
        return c;
    }

    // From the start of the main bar to the shown menu tree, signed in as the demo's top user.
    void SignIn()
    {
        SignInMainForm(m_form, QStringLiteral("DEMO"), QStringLiteral("korvex"), QString::fromLatin1(Password));
    }

    // Double-clicks the menu option as the window system delivers it and waits for its entry window.
    TFRMGenInputForm *OpenOption(const QString &caption)
    {
        auto *tree = Child<QTreeWidget>(m_form->Explorer(), QStringLiteral("tvwFunction"));
        if (!tree)
            return nullptr;
        tree->expandAll();
        const QList<QTreeWidgetItem *> found = tree->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
        EXPECT_EQ(found.size(), 1) << caption.toStdString();
        if (found.isEmpty())
            return nullptr;
        DoubleClickItem(tree, found.first());
        TFRMGenInputForm *w = NewestEntryWindow();
        if (w)
            EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        return w;
    }

    // The tool-bar button of the window with that caption.
    static QToolButton *ToolButton(TFRMGenInputForm *w, const QString &caption)
    {
        for (QWidget *b : w->ToolButtons)
            if (auto *t = qobject_cast<QToolButton *>(b); t && t->text() == caption)
                return t;
        ADD_FAILURE() << "no tool button " << caption.toStdString();
        return nullptr;
    }

    // The demo company comes with three invoices, SINV000001 to SINV000003: the invoices a test saves, and their lines.
    static constexpr const char *TestInvoices = " WHERE InvoiceNo > 'SINV000003'";
    static constexpr const char *TestLines = " WHERE SINVMAINId IN (SELECT SINVMAINid FROM SINVMAIN WHERE InvoiceNo > 'SINV000003')";

    // Rows of a statement on the company, as "a|b|c" texts.
    QStringList Rows(const QString &sql) const { return BoundTexts(m_pdm->DatabaseName, sql); }

    QTreeWidget *Explorer() { return Child<QTreeWidget>(m_form->Explorer(), QStringLiteral("tvwFunction")); }

    // Double-clicks the option under its folder in the menu explorer.
    void DoubleClickOption(const QString &folder, const QString &caption)
    {
        QTreeWidget *tree = Explorer();
        ASSERT_NE(tree, nullptr);
        tree->expandAll();
        QTreeWidgetItem *option = nullptr;
        for (QTreeWidgetItem *item : tree->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive))
            if (item->parent() && item->parent()->text(0) == folder)
                option = item;
        ASSERT_NE(option, nullptr) << folder.toStdString() << " > " << caption.toStdString();
        DoubleClickItem(tree, option);
    }

    static TfrmKorvexQuery *QueryWindow()
    {
        TfrmKorvexQuery *found = nullptr;
        for (const TOpenWindow &o : OpenWindows::Instance().Windows())
            if (o.Kind == QLatin1String("query"))
                found = qobject_cast<TfrmKorvexQuery *>(o.Window.data());
        return found;
    }
    // The query window's rows that show something, their first columns joined by "|".
    static QStringList GridRows(TfrmKorvexQuery *w, int columns)
    {
        QStringList rows;
        const ResultGrid &grid = *w->Engine().Grid();
        for (int r = grid.FixedRows(); r < grid.RowCount(); ++r) {
            QStringList cells;
            for (int c = 1; c <= columns; ++c)
                cells << grid.Cell(c, r).trimmed();
            if (!cells.join(QString()).isEmpty())
                rows << cells.join(u'|');
        }
        return rows;
    }

    std::unique_ptr<TKorvexForm> m_form;
};
