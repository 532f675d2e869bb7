// The demo company in the designer as a person meets it: signed in with the demo's user, a document type opened
// from the pick list, designed and saved through the main window's tools.
#include "demo/DemoDocuments.h"

#include "admin/ui/ufrmUserManager.h"
#include "designer/Terminology.h"
#include "designer/UFormwrightDM.h"
#include "designer/ui/DesignServices.h"
#include "designer/ui/DesignerEditors.h"
#include "designer/ui/TSelection.h"
#include "designer/ui/uEDocDesigner.h"
#include "designer/ui/uMainForm.h"
#include "designer/ui/uOpen.h"
#include "entry/uGenInputForm.h"
#include "foundation/OpenWindows.h"
#include "foundation/UPDM.h"
#include "foundation/uDispatch.h"
#include "inspector/uProperties.h"
#include "platform/ScriptedDialogs.h"
#include "platform/TQuery.h"
#include "shell/ShellGlobals.h"
#include "testing/DataModuleSession.h"
#include "testing/KeySignIn.h"
#include "testing/TestInstallation.h"

#include <QApplication>
#include <QAction>
#include <QDir>
#include <QLabel>
#include <QTableWidget>
#include <QTreeWidget>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>

namespace {

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

class DemoDesigner : public ::testing::Test
{
protected:
    static constexpr const char *Password = "Demo1234";

    void SetUp() override
    {
        m_savedFolder = QDir::currentPath();
        m_dialogs.installAsService();
        m_demo = MakeDemoCompany(m_inst.Root() + QStringLiteral("demo/Fennmark/Korvex"), QStringLiteral(KORVEX_TEMPLATE_DB),
                                 QString::fromLatin1(Password), 1000);
        QDir::setCurrent(m_demo.Root + QStringLiteral("BIN"));
        SetTerminateHook([this] { ++m_terminated; });
        TBuilderServices &services = BuilderServices();
        services.PickFromList = PickFromOpenList;
        services.CreateVisualDesigner = CreateVisualDesignerEditor;
        m_dm = std::make_unique<TFormwrightDM>();
    }

    void TearDown() override
    {
        DeleteTopLevelWindows([](QWidget *w) { return w->inherits("TfrmBuilder"); });
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        DeleteTopLevelWindows([](QWidget *w) { return w->inherits("TfrmEDocDesigner"); });
        DeleteTopLevelWindows();
        m_dm.reset();
        BuilderServices() = {};
        SetTerminateHook({});
        for (QString *term : {&TermEDoc, &TermEDocName, &TermEDocDesc, &TermField, &TermLabel, &TermFrame, &TermButton,
                              &TermFillGrid, &TermMatchForm, &TermLED, &TermUpdateDetails, &TermNormalForm,
                              &TermDynamicForm, &TermSubForm, &TermRefQuery, &TermSearch, &TermCopyFrom})
            term->clear();
        QDir::setCurrent(m_savedFolder);
    }

    // The type opened from the pick list by the start of its description and saved at once: the company's rows are
    // as they were, but for the keys the save draws anew.
    void OpensAndSavesUnchanged(const QString &typed, const QString &transId)
    {
        SignIn();
        const QString before = Dump();
        TfrmEDocDesigner *w = Open(typed);
        ASSERT_NE(w, nullptr) << m_dialogs.texts().join("\n").toStdString();
        EXPECT_EQ(w->Document.TRANSID, transId);
        m_dialogs.clear();
        Click("tbnSave");
        EXPECT_EQ(m_dialogs.texts(), QStringList{QStringLiteral("TStruct %1 Saved Successfully").arg(transId)});
        EXPECT_EQ(Dump().toStdString(), before.toStdString());
    }

    static bool Until(const std::function<bool()> &condition) { return QTest::qWaitFor(condition, 5000); }

    template <typename T>
    static T *Child(QWidget *w, const char *name)
    {
        T *c = w ? w->findChild<T *>(QString::fromLatin1(name)) : nullptr;
        EXPECT_NE(c, nullptr) << name;
        return c;
    }

    // The designer started and signed in as the demo's sign-in file says: project DEMO, the top user, its password.
    void SignIn()
    {
        m_builder = new TfrmBuilder;
        m_builder->SetDataModule(m_dm.get());
        m_builder->show();
        ASSERT_TRUE(Until([&] { return m_builder->LoginForm() && m_builder->LoginForm()->isVisible(); }));
        KeySignIn(m_builder->LoginForm(), QStringLiteral("DEMO"), m_demo.UserName, QString::fromLatin1(Password));
        ASSERT_TRUE(Until([&] { return m_builder->windowTitle() == QStringLiteral("DEMO    -   Access Version"); }))
            << m_dialogs.texts().join("\n").toStdString();
    }

    void Click(const char *tool) { QTest::mouseClick(Child<QToolButton>(m_builder, tool), Qt::LeftButton); }

    // "Open ... - Visual Interface": the start of the description typed into the pick list's find box, then OK.
    TfrmEDocDesigner *Open(const QString &typed)
    {
        bool picked = false;
        QTimer::singleShot(0, [&] {
            auto *list = qobject_cast<TfrmOpen *>(QApplication::activeModalWidget());
            ASSERT_NE(list, nullptr);
            QTest::keyClicks(list->edtFind, typed);
            QTest::mouseClick(list->btnOK, Qt::LeftButton);
            picked = true;
        });
        Click("tbnOpenTStructD");
        EXPECT_TRUE(picked);
        return Designer();
    }

    TfrmEDocDesigner *Designer() const
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<TfrmEDocDesigner *>(w); d && d->isVisible())
                return d;
        return nullptr;
    }

    QStringList Rows(const QString &sql)
    {
        TQuery q(nullptr, m_dm->DatabaseName);
        q.SetSQL(sql);
        q.Open();
        QStringList rows;
        for (; !q.Eof(); q.Next()) {
            QStringList values;
            for (int i = 0; i < q.FieldCount(); ++i)
                values << (q.Fields(i).IsNull() ? QStringLiteral("NULL") : q.Fields(i).AsString());
            rows << values.join(u'|');
        }
        return rows;
    }

    // Every row of every table of the company, sorted, and the tables' definitions. The keys a save draws anew
    // for the rows it writes again are shown as "key".
    QString Dump()
    {
        static const QRegularExpression key(QStringLiteral("\\b\\d{9,}\\b"));
        QString dump;
        for (const QString &row : Rows(QStringLiteral("select name, sql from sqlite_master order by name"))) {
            dump += row + u'\n';
            const QString name = row.section(u'|', 0, 0);
            if (!row.section(u'|', 1).startsWith(QLatin1String("CREATE TABLE"), Qt::CaseInsensitive))
                continue;
            QStringList rows = Rows(QStringLiteral("select * from \"%1\"").arg(name));
            for (QString &r : rows)
                r.replace(key, QStringLiteral("key"));
            rows.sort();
            dump += rows.join(u'\n') + u'\n';
        }
        return dump;
    }

    TestInstallation m_inst;
    ScriptedDialogs m_dialogs;
    TDemoInstallation m_demo;
    std::unique_ptr<TFormwrightDM> m_dm;
    QPointer<TfrmBuilder> m_builder;
    int m_terminated = 0;
    QString m_savedFolder;
};

} // namespace

// The demo company has no terminology words: the designer opens its invoice, and a save of the unchanged document
// writes back exactly the rows it read.
TEST_F(DemoDesigner, TheSalesInvoiceOpensAndSavesUnchanged)
{
    SignIn();
    EXPECT_EQ(Rows("select count(*) from CONSTMASTER"), QStringList{"0"});
    const QString before = Dump();
    const QStringList key = Rows("select TransDefMasterid from TRANSDEFMASTER where Transid = 'SINV'");
    TfrmEDocDesigner *w = Open(QStringLiteral("Sales"));
    ASSERT_NE(w, nullptr) << m_dialogs.texts().join("\n").toStdString();
    EXPECT_EQ(w->Document.TRANSID, "SINV");
    EXPECT_EQ(w->Surface().DataContainers.size(), 2);
    m_dialogs.clear();
    Click("tbnSave");
    EXPECT_NE(Rows("select TransDefMasterid from TRANSDEFMASTER where Transid = 'SINV'"), key) << "written again";
    EXPECT_EQ(Dump().toStdString(), before.toStdString());
}

// The types the demo made with a group map (the journal voucher), a hidden field that is not saved (the bills of
// material) and on a table of the company template (the item tree) open in the designer and save unchanged.
TEST_F(DemoDesigner, TheVoucherWithItsGroupMapOpensAndSavesUnchanged)
{
    OpensAndSavesUnchanged(QStringLiteral("Journal"), QStringLiteral("JV"));
}

TEST_F(DemoDesigner, TheBillsOfMaterialOpenAndSaveUnchanged)
{
    OpensAndSavesUnchanged(QStringLiteral("Bill of"), QStringLiteral("BOM"));
}

TEST_F(DemoDesigner, TheItemTreeOpensAndSavesUnchanged)
{
    OpensAndSavesUnchanged(QStringLiteral("Item Tree"), QStringLiteral("ITMT"));
}

// A tool-bar button revoked for a category keeps that right, and its link, through an open and a save.
TEST_F(DemoDesigner, AButtonKeepsItsRightsAndLinkThroughASave)
{
    SignIn();
    const QString revoked = QStringLiteral("TTF") + QString(252, u'T');
    {
        TQuery q(nullptr, m_dm->DatabaseName);
        q.SetSQL(QStringLiteral("update KORVEXFUNCTIONS set UserPermissions = :u, LinkId = 'PRN1' "
                                "where Transid = 'SINV' and NodeType = 'B' and Caption = '&Delete'"));
        q.ParamByName(QStringLiteral("u")).SetAsString(revoked);
        q.ExecSQL();
    }
    const QString others = Rows("select Caption || UserPermissions || LinkId from KORVEXFUNCTIONS where Transid = 'SINV' "
                                "and NodeType = 'B' and Caption <> '&Delete' order by Caption").join(u'\n');
    TfrmEDocDesigner *w = Open(QStringLiteral("Sales"));
    ASSERT_NE(w, nullptr);
    Click("tbnSave");
    EXPECT_EQ(Rows("select UserPermissions || '|' || LinkId from KORVEXFUNCTIONS where Transid = 'SINV' and NodeType = 'B' "
                   "and Caption = '&Delete'"),
              QStringList{revoked + "|PRN1"});
    EXPECT_EQ(Rows("select Caption || UserPermissions || LinkId from KORVEXFUNCTIONS where Transid = 'SINV' and NodeType = 'B' "
                   "and Caption <> '&Delete' order by Caption").join(u'\n'),
              others);
}

// Labels stay in their containers: a document of three containers with labels in each, opened and saved.
TEST_F(DemoDesigner, LabelsStayInTheirContainersThroughOpenAndSave)
{
    {
        TDatabase db(QStringLiteral("DesignSetup"));
        db.Open(m_demo.CompanyFile);
        DemoDesign d(QStringLiteral("VISIT"), QStringLiteral("Visits"), QStringLiteral("12"));
        const char *const frames[] = {"Caller", "Place", "Outcome"};
        int n = 0;
        for (const char *frameName : frames) {
            TDesignerFrame *frame = d.AddFrame(QString::fromLatin1(frameName), QStringLiteral("VISIT%1").arg(++n), 120);
            for (int i = 1; i <= 2; ++i)
                d.AddField(frame, QStringLiteral("%1%2").arg(QString::fromLatin1(frameName)).arg(i),
                           QStringLiteral("%1 %2").arg(QString::fromLatin1(frameName)).arg(i), QStringLiteral("Character"), 20,
                           0, QRect(120, 10 + 30 * i, 150, 20));
        }
        d.AddDefaultButtons();
        d.LayOut();
        QObject owner;
        SaveDemoDesign(d, db.DatabaseName(), &owner);
    }
    SignIn();
    const QString before = Dump();
    TfrmEDocDesigner *w = Open(QStringLiteral("Visits"));
    ASSERT_NE(w, nullptr);
    QStringList parents;
    for (DesignObject *o : w->Surface().AllObjects)
        if (o->Kind() == DesignKind::Label || o->Kind() == DesignKind::Field)
            parents << o->Name + " in " + (o->Parent ? o->Parent->Name : QStringLiteral("-"));
    parents.sort();
    EXPECT_EQ(parents.join(u'\n'), QStringLiteral("Caller1 in Caller\nCaller2 in Caller\nOutcome1 in Outcome\nOutcome2 in Outcome\n"
                                                  "Place1 in Place\nPlace2 in Place\nlblCaller1 in Caller\nlblCaller2 in Caller\n"
                                                  "lblOutcome1 in Outcome\nlblOutcome2 in Outcome\nlblPlace1 in Place\n"
                                                  "lblPlace2 in Place"));
    Click("tbnSave");
    EXPECT_EQ(Dump().toStdString(), before.toStdString());
}

// The designer's road to the runtime: the invoice's "Remarks" field clicked in the visual designer, its caption typed
// into the Object Inspector and committed with Enter, the type saved; Korvex's invoice window shows the new caption.
TEST_F(DemoDesigner, AFieldsCaptionTypedInTheInspectorShowsInKorvex)
{
    BuilderServices().CreateInspector = CreateInspector;
    SignIn();
    TfrmEDocDesigner *w = Open(QStringLiteral("Sales"));
    ASSERT_NE(w, nullptr) << m_dialogs.texts().join("\n").toStdString();
    TDesignerField *remarks = nullptr;
    for (DesignObject *o : w->Surface().AllObjects)
        if (o->Kind() == DesignKind::Field && o->Name == QLatin1String("Remarks"))
            remarks = static_cast<TDesignerField *>(o);
    ASSERT_NE(remarks, nullptr);
    QTest::mouseClick(w->Surface().ViewOf(remarks), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_EQ(w->Surface().Selection, QList<DesignObject *>{remarks});
    TfrmProperties *p = nullptr;
    for (QWidget *t : QApplication::topLevelWidgets())
        if (auto *i = qobject_cast<TfrmProperties *>(t); i && i->isVisible())
            p = i;
    ASSERT_NE(p, nullptr);
    p->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(p));
    const int row = p->FindPropertyRow(QStringLiteral("LABELCAPTION"));
    ASSERT_GE(row, 0);
    EXPECT_EQ(p->sgdProperties->item(row, 0)->text().trimmed(), QStringLiteral("Label Caption"));
    p->sgdProperties->scrollToItem(p->sgdProperties->item(row, 0));
    QTest::mouseClick(p->sgdProperties->viewport(), Qt::LeftButton, {},
                      p->sgdProperties->visualItemRect(p->sgdProperties->item(row, 0)).center());
    p->edtValue->selectAll();
    QTest::keyClick(p->edtValue, Qt::Key_Delete);
    QTest::keyClicks(p->edtValue, QStringLiteral("Notes; {x} \"y\""));
    QTest::keyClick(p->edtValue, Qt::Key_Return);
    EXPECT_EQ(remarks->LabelCaption(), QStringLiteral("Notes; {x} \"y\""));
    m_dialogs.clear();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    Click("tbnSave");
    EXPECT_EQ(m_dialogs.texts(), QStringList{"TStruct SINV Saved Successfully"});

    // Korvex signed in to the company opens the invoice from its menu option.
    auto runtime = std::make_unique<TPDM>();
    ASSERT_TRUE(SignInCompany(*runtime, QStringLiteral("DEMO"), m_demo.CompanyFile));
    ClearOptionHandlers();
    RegisterEntryHandlers();
    DispatchOption(QStringLiteral("Transactions\\Sales Invoice"), QStringLiteral("Entry"));
    TFRMGenInputForm *invoice = nullptr;
    for (QWidget *t : QApplication::topLevelWidgets())
        if (auto *f = qobject_cast<TFRMGenInputForm *>(t); f && f->isVisible())
            invoice = f;
    ASSERT_NE(invoice, nullptr) << m_dialogs.texts().join("\n").toStdString();
    auto *label = invoice->findChild<QLabel *>(QStringLiteral("SLBRemarks"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("Notes; {x} \"y\""));
    delete invoice;
    OpenWindows::Instance().Clear();
    ClearOptionHandlers();
    EndDataModule(runtime);
}

// Project > Access Control over the demo: the users' tree holds the clerks under their department, and the menu tree
// every folder of the demo with its options.
TEST_F(DemoDesigner, AccessControlShowsTheDemosUsersAndMenu)
{
    BuilderServices().CreateUserManager = CreateUserManagerWindow;
    SignIn();
    auto *action = m_builder->findChild<QAction *>(QStringLiteral("UserRights1"));
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(), QStringLiteral("&Access Control"));
    action->trigger();
    auto *manager = m_builder->findChild<QWidget *>(QStringLiteral("TfrmUserManager"));
    ASSERT_NE(manager, nullptr) << m_dialogs.texts().join("\n").toStdString();
    const auto path = [](QTreeWidget *tree, const QString &text) {
        const QList<QTreeWidgetItem *> found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        QStringList out;
        for (QTreeWidgetItem *i = found.value(0); i; i = i->parent())
            out.prepend(i->text(0));
        return out.join(QStringLiteral(" > "));
    };
    auto *users = manager->findChild<QTreeWidget *>(QStringLiteral("tvwUser"));
    auto *menu = manager->findChild<QTreeWidget *>(QStringLiteral("tvwFunction"));
    ASSERT_TRUE(users && menu);
    EXPECT_TRUE(path(users, QStringLiteral("clerk")).endsWith(QStringLiteral("Office > Clerks > clerk")))
        << path(users, QStringLiteral("clerk")).toStdString();
    for (const char *option : {"Cheque Writing", "Customer Statement", "Payment Advice", "Bank Accounts"})
        EXPECT_FALSE(path(menu, QString::fromLatin1(option)).isEmpty()) << option;
    EXPECT_TRUE(path(menu, QStringLiteral("Cheque Writing")).endsWith(QStringLiteral("Accounts > Cheque Writing")))
        << path(menu, QStringLiteral("Cheque Writing")).toStdString();
}
