// The result window's commands as a person reaches them: the built tool bar's buttons, their drop-down menus and
// accelerator keys, the fixed tool bar with its menus, and the factor and group panels.
#include "ResultWindowFixture.h"

#include "query/uKorvexQuery.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>

namespace {

// Every command caption of the window and whether it waits for a row with data when a built control chooses it.
const struct
{
    const char *caption;
    bool rowCheck;
} Commands[] = {
    {"load transaction", true}, {"prior", false}, {"next", true}, {"change paramvalue", false},
    {"printer settings", false}, {"mark/unmark", true}, {"mark all/unmark all", false}, {"send to excel", false},
    {"send to word", false}, {"post", false}, {"set factor", false}, {"print", false}, {"print report", false},
    {"preview", false}, {"preview report", false}, {"print in dos mode", false}, {"print document", false},
    {"preview document", false}, {"close", false}, {"graph", false}, {"search", false}, {"print schedule", false},
    {"preview schedule", false}, {"preview in dos mode", false}, {"send to file", false}, {"send to file dos", false},
    {"filter", false}, {"group iview", false}, {"sort", false}, {"save as html", false}, {"send to csv", false},
};

class ResultDispatchTest : public ResultWindowTest
{
protected:
    void SetUp() override
    {
        ResultWindowTest::SetUp();
        Item(1, QStringLiteral("C1"), QStringLiteral("First"), 10);
        Item(2, QStringLiteral("C2"), QStringLiteral("Second"), 20);
    }
    // The commands the window reaches are recorded, each with the "clicked" variable that its click event set
    // before, and not run.
    void Record(TfrmKorvexQuery *w)
    {
        w->BeforeCommand = [this, w](const QString &command) {
            ran << command + u'|' + w->Engine().Evaluator().GetVariable(QStringLiteral("clicked"));
            return true;
        };
    }
    static void Clear(TfrmKorvexQuery *w)
    {
        w->Engine().Evaluator().RegisterVariable(QStringLiteral("clicked"), u'c', QString());
    }
    // The rows emptied and the result refreshed: the grid keeps one empty row.
    void EmptyResult(TfrmKorvexQuery *w)
    {
        fx.Exec(QStringLiteral("DELETE FROM ITEM"));
        w->RefreshAfterDocument(true);
        ASSERT_EQ(w->Engine().ValueRowCount, 0);

    }
    static QMenu *ShownMenu(TfrmKorvexQuery *w, const QString &name)
    {
        auto *menu = w->findChild<QMenu *>(name);
        if (!menu || !QTest::qWaitFor([menu] { return menu->isVisible(); }, 2000))
            return nullptr;
        return menu;
    }
    // Whether the menu opened just below the button, at its left edge.
    static bool Below(QMenu *menu, QWidget *button)
    {
        const QPoint corner = button->mapToGlobal(QPoint(0, button->height()));
        const QPoint d = menu->pos() - corner;
        return d.y() >= 0 && d.y() <= 8 && d.x() >= 0 && d.x() <= 8;
    }
    static void ClickItem(QMenu *menu, QAction *a)
    {
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
    }

    QStringList ran;
};

// Each caption of a built tool button reaches its command after the button's click event ran; on an empty row
// the commands that need data do nothing, the others run all the same.
TEST_F(ResultDispatchTest, EveryCaptionReachesItsCommandAfterItsClickEventAndTheRowCheckHoldsSome)
{
    ASSERT_EQ(std::size(Commands), TfrmKorvexQuery::CommandTable().size()) << "every command is in the table below";
    QString script;
    QStringList captions;
    for (const auto &c : Commands) {
        const QString caption = QString::fromLatin1(c.caption);
        script += QStringLiteral("{onclick %1}\nclicked := {%1}\n").arg(caption);
        // Designed with an accelerator and in the case a designer writes it; the first "&" goes.
        captions << u'&' + caption.toUpper();
    }
    TfrmKorvexQuery *w = OpenWithButtons(View(QStringLiteral("Commands"), script), captions);
    ASSERT_NE(w, nullptr) << Show(dialogs.texts());
    Record(w);
    for (bool empty : {false, true}) {
        if (empty)
            EmptyResult(w);
        for (const auto &c : Commands) {
            const QString caption = QString::fromLatin1(c.caption);
            SCOPED_TRACE(caption.toStdString() + (empty ? " on an empty row" : ""));
            ran.clear();
            Clear(w);
            QToolButton *b = ToolBarButton(w, u'&' + caption.toUpper());
            ASSERT_NE(b, nullptr);
            QTest::mouseClick(b, Qt::LeftButton);
            EXPECT_EQ(w->Engine().Evaluator().GetVariable(QStringLiteral("clicked")), caption) << "the click event ran";
            EXPECT_EQ(ran, empty && c.rowCheck ? QStringList() : QStringList{caption + u'|' + caption});
        }
    }
    EXPECT_TRUE(dialogs.texts().isEmpty()) << Show(dialogs.texts());
}

// The name codes: a script button runs only its click event, the file buttons set the file variables from the
// file dialogs, a numbering entry of a drop-down menu goes to the numbering before any click event, and the hidden
// accelerator button of a tool button reaches it.
TEST_F(ResultDispatchTest, NameCodesDropDownMenusAndAcceleratorKeys)
{
    TfrmKorvexQuery *w = OpenWithButtons(View(QStringLiteral("Codes"), QStringLiteral("{onclick sort}\nclicked := {sort}\n"
                                                                                      "{onclick pick}\nclicked := {pick}\n"
                                                                                      "{onclick keep}\nclicked := {keep}\n"
                                                                                      "{onclick eqnext}\nclicked := {eq}\n"
                                                                                      "{onclick filter}\nclicked := {filter}\n")),
                                         {{QStringLiteral("Sort"), QStringLiteral("exprset")},
                                          {QStringLiteral("Pick"), QStringLiteral("opendialog")},
                                          {QStringLiteral("Keep"), QStringLiteral("savedialog")},
                                          {QStringLiteral("Numbers"), QString()},
                                          {QStringLiteral("EQNext"), QStringLiteral("sendtodoc"), true},
                                          {QStringLiteral("Sort"), QString(), true},
                                          {QStringLiteral("F&ilter"), QString()}});
    ASSERT_NE(w, nullptr) << Show(dialogs.texts());
    Record(w);
    TKorvexEVAL &eval = w->Engine().Evaluator();
    QWidget *bar = w->findChild<QWidget *>(QStringLiteral("tlb"));
    auto button = [bar](const char *name) { return bar->findChild<QToolButton *>(QString::fromLatin1(name)); };

    QTest::mouseClick(button("E_SSort"), Qt::LeftButton);
    EXPECT_EQ(eval.GetVariable(QStringLiteral("clicked")), QStringLiteral("sort"));
    EXPECT_TRUE(ran.isEmpty()) << "a script button sorts nothing: " << Show(ran);

    const struct
    {
        const char *name, *variable, *answer;
        const char *expected;
    } files[] = {
        {"O_DPick", "open_filename", "/tmp/in.txt", "/tmp/in.txt"},
        {"S_DKeep", "save_filename", "/tmp/out.txt", "/tmp/out.txt"},
        {"O_DPick", "open_filename", "", "/tmp/in.txt"},   // cancelled: the variable keeps its file
    };
    for (const auto &f : files) {
        SCOPED_TRACE(f.name);
        Clear(w);
        dialogs.answerFile(QString::fromLatin1(f.answer));
        QTest::mouseClick(button(f.name), Qt::LeftButton);
        EXPECT_EQ(eval.GetVariable(QString::fromLatin1(f.variable)), QString::fromLatin1(f.expected));
        EXPECT_FALSE(eval.GetVariable(QStringLiteral("clicked")).isEmpty()) << "the click event ran first";
    }
    EXPECT_TRUE(ran.isEmpty()) << Show(ran);

    // The drop-down button opens its menu below itself.
    QToolButton *numbers = button("ASBNumbers");
    QTest::mouseClick(numbers, Qt::LeftButton);
    QMenu *menu = ShownMenu(w, QStringLiteral("PopUpMenu1"));
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(Below(menu, numbers));
    EXPECT_TRUE(ran.isEmpty()) << Show(ran);
    Clear(w);
    ClickItem(menu, menu->actions().value(0));
    EXPECT_EQ(ran, QStringList{QStringLiteral("a_seq|")}) << "no click event for a numbering entry";
    ran.clear();
    QTest::mouseClick(numbers, Qt::LeftButton);
    menu = ShownMenu(w, QStringLiteral("PopUpMenu1"));
    ASSERT_NE(menu, nullptr);
    ClickItem(menu, menu->actions().value(1));
    EXPECT_EQ(ran, QStringList{QStringLiteral("sort|sort")});

    // Alt and the accelerator letter press the hidden button, which stands for the tool button.
    ran.clear();
    Clear(w);
    QTest::keyClick(w->Grid(), Qt::Key_I, Qt::AltModifier);
    // A key presses its button after a short show of the press.
    QTest::qWaitFor([this] { return !ran.isEmpty(); }, 2000);
    EXPECT_EQ(ran, QStringList{QStringLiteral("filter|filter")});
}

// A caption that is no command opens the next level from a row with data; on an empty row only its click event
// runs.
TEST_F(ResultDispatchTest, ACaptionThatIsNoCommandDrillsDownFromARowWithData)
{
    fx.Save(View(QStringLiteral("Detail")));
    IViewFixture::IView &v = View(QStringLiteral("Summary"), QStringLiteral("{onclick ledger}\nclicked := {ledger}\n"));
    v.Report.NextQueryName = QStringLiteral("detail");
    TfrmKorvexQuery *w = OpenWithButtons(v, QStringList{QStringLiteral("Ledger")});
    ASSERT_NE(w, nullptr) << Show(dialogs.texts());
    Record(w);
    EmptyResult(w);
    QTest::mouseClick(ToolBarButton(w, QStringLiteral("Ledger")), Qt::LeftButton);
    EXPECT_EQ(w->Engine().Evaluator().GetVariable(QStringLiteral("clicked")), QStringLiteral("ledger"));
    EXPECT_EQ(w->Engine().QueryName().toLower(), QStringLiteral("summary")) << "an empty row goes nowhere";
    Item(3, QStringLiteral("C3"), QStringLiteral("Third"), 30);
    w->RefreshAfterDocument(true);
    QTest::mouseClick(ToolBarButton(w, QStringLiteral("Ledger")), Qt::LeftButton);
    EXPECT_EQ(w->Engine().QueryName(), QStringLiteral("detail"));
    EXPECT_TRUE(ran.isEmpty()) << Show(ran);
    EXPECT_TRUE(dialogs.texts().isEmpty()) << Show(dialogs.texts());
}

// Without a menu design the fixed tool bar shows: its drop-down buttons open the window's menus below themselves,
// whose items reach the commands of the table without a row check; its other buttons run theirs.
TEST_F(ResultDispatchTest, TheFixedToolBarAndItsMenusReachTheCommands)
{
    TfrmKorvexQuery *w = Open(View(QStringLiteral("Fixed")));
    ASSERT_NE(w, nullptr) << Show(dialogs.texts());
    Record(w);
    EmptyResult(w);
    auto *bar = w->findChild<QToolBar *>(QStringLiteral("tdToolBar"));
    ASSERT_TRUE(bar->isVisible());
    auto fixed = [bar](const char *name) { return bar->findChild<QToolButton *>(QString::fromLatin1(name)); };
    const struct
    {
        const char *button, *menu, *item, *caption, *command;
    } items[] = {
        {"SBOption", "pmOptions", "Setparameters", "Change Paramvalue", "change paramvalue"},
        {"SBOption", "pmOptions", "Graph1", "&Graph", "graph"},
        {"SBOption", "pmOptions", "Mark", "Mark/Unmark", "mark/unmark"},
        {"SBOption", "pmOptions", "Mark_all", "Mark All/UnMark All", "mark all/unmark all"},
        {"SBOption", "pmOptions", "SendToExcel", "Send To Excel", "send to excel"},
        {"SBOption", "pmOptions", "SendToCsv1", "Send To Csv", "send to csv"},
        {"SBOption", "pmOptions", "SendToWord1", "Send To Word", "send to word"},
        {"SBOption", "pmOptions", "Post", "Post", "post"},
        {"SBOption", "pmOptions", "SetFactor1", "Set Factor", "set factor"},
        {"SBOption", "pmOptions", "SendToFile1", "Send To File", "send to file"},
        {"SBOption", "pmOptions", "SendToFileDos1", "Send To File Dos", "send to file dos"},
        {"SBOption", "pmOptions", "MIGroupIV", "Group Iview", "group iview"},
        {"SBOption", "pmOptions", "Filter1", "Filter", "filter"},
        {"SBOption", "pmOptions", "mSort", "Sort", "sort"},
        {"SBOption", "pmOptions", "SaveAsHTML1", "Save As HTML", "save as html"},
        {"SBPrint", "PMPrint", "SMPrint", "&Print Report", "print report"},
        {"SBPrint", "PMPrint", "SMDosPrint", "Print in Dos Mode", "print in dos mode"},
        {"SBPrint", "PMPrint", "SMPrintDoc", "Print &Document", "print document"},
        {"SBPrint", "PMPrint", "PreviewinDosMode1", "Preview in Dos Mode", "preview in dos mode"},
        {"SpPreview", "pmPreview", "PreviewReport1", "Preview Report", "preview report"},
        {"SpPreview", "pmPreview", "PreviewDocument1", "Preview Document", "preview document"},
    };
    for (const auto &i : items) {
        SCOPED_TRACE(i.item);
        ran.clear();
        QToolButton *b = fixed(i.button);
        QTest::mouseClick(b, Qt::LeftButton);
        QMenu *menu = ShownMenu(w, QString::fromLatin1(i.menu));
        ASSERT_NE(menu, nullptr);
        EXPECT_TRUE(Below(menu, b));
        auto *a = menu->findChild<QAction *>(QString::fromLatin1(i.item));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(), QString::fromLatin1(i.caption));
        ClickItem(menu, a);
        EXPECT_EQ(ran, QStringList{QString::fromLatin1(i.command) + u'|'});
    }
    auto *hidden = w->findChild<QMenu *>(QStringLiteral("PMPrint"))->findChild<QAction *>(QStringLiteral("SMPreviewdoc"));
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(hidden->text(), QStringLiteral("Previe&w Document"));
    EXPECT_FALSE(hidden->isVisible());
    auto *graphs = w->findChild<QMenu *>(QStringLiteral("pmGraph"));
    ASSERT_NE(graphs, nullptr);
    QStringList kinds;
    for (QAction *a : graphs->actions())
        kinds << a->text() + (a->isCheckable() ? QStringLiteral(" radio") : QString());
    EXPECT_EQ(kinds, (QStringList{"&Bar Graph radio", "&Line Graph radio", "P&ie Graph radio"}));

    const struct
    {
        const char *button, *command;
    } buttons[] = {{"SBLoadEntryDoc", "load transaction"}, {"SBPrinterSetting", "printer settings"}, {"SBPrior", "prior"},
                   {"SBnext", "next"}, {"SBClose", "close"}};
    for (const auto &b : buttons) {
        SCOPED_TRACE(b.button);
        ran.clear();
        QTest::mouseClick(fixed(b.button), Qt::LeftButton);
        EXPECT_EQ(ran, QStringList{QString::fromLatin1(b.command) + u'|'}) << "no row check on the fixed bar";
    }
    ran.clear();
    QTest::mouseClick(fixed("btnDosPrint"), Qt::LeftButton);
    EXPECT_TRUE(ran.isEmpty()) << Show(ran);
    EXPECT_TRUE(dialogs.texts().isEmpty()) << Show(dialogs.texts());
}

} // namespace
