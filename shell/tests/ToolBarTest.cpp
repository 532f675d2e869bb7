// The tool-bar builder on a real company: rows of KORVEXFUNCTIONS under one window's row become buttons and menus.
#include "ShellFixture.h"
#include "shell/UMakeToolBar.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

// Holds one KORVEXFUNCTIONS row in the short form the cases use, where members left out at the end
// take their defaults. {9000, 0, "Sales", "entry", "01"} thus has permissions "TT", DisableParent
// "FF" and a NULL FROMLIBRARY.
struct Row
{
    int id;
    int parent;
    const char *caption;
    const char *type;
    // Two characters per level in these tests: "01" is the window's own row, "0101" a row below it
    // and "010101" a row below that one.
    const char *order;
    // The data module's Position picks the character that counts: at Position 2 "Ft" gives a
    // button and "TF" gives none.
    const char *permissions = "TT";
    const char *disable = "FF";   // nullptr: NULL
    const char *fromLibrary = nullptr;
};

} // namespace

// Gives each test a connected company, an empty window with a bar in it, and the lists the builder
// fills. The lists hold plain pointers to widgets that belong to the window, so they go stale as
// soon as m_window is replaced or reset.
class ToolBarTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        // Insert works on the database named by m_pdm, so the company must be connected first. A
        // failure here leaves SetUp at once. GoogleTest then skips the test body but still runs
        // TearDown, where resetting an empty m_window does no harm.
        ASSERT_TRUE(m_pdm->Connect("DEMO", m_demo.CompanyFile));
        m_window = std::make_unique<QWidget>();
        m_bar = new QWidget(m_window.get());
        m_bar->setObjectName(QStringLiteral("tlb"));
    }
    void TearDown() override
    {
        // The window must go before the base class cleans up: the condition there matches every
        // window without a parent, this one included, while the unique_ptr would still own it.
        m_window.reset();
        ShellFixture::TearDown();
    }

    // Replaces the rows of the previous call instead of adding to them. Test rows need ids from
    // 9000 up, because only those are deleted; the fixture's options 2 and 3 stay. Each inserted
    // row gets the same transid, which Build must be given to find them.
    void Insert(const QList<Row> &rows, const QString &transid = QStringLiteral("SD"))
    {
        TQuery q(nullptr, m_pdm->DatabaseName);
        q.SetSQL(QStringLiteral("DELETE FROM KORVEXFUNCTIONS WHERE KorvexFunctionsId >= 9000"));
        q.ExecSQL();
        q.SetSQL(QStringLiteral("INSERT INTO KORVEXFUNCTIONS (KorvexFunctionsId, ParentId, Caption, OptionType, TreeOrder, "
                                "UserPermissions, DisableParent, FROMLIBRARY, Transid) VALUES (:i, :p, :c, :t, :o, :u, :d, :f, :x)"));
        // The statement is set once and run per row. All nine parameters are bound on each pass,
        // so no value of the row before is carried over.
        for (const Row &r : rows) {
            q.ParamByName("i").SetAsInteger(r.id);
            q.ParamByName("p").SetAsInteger(r.parent);
            q.ParamByName("c").SetAsString(QString::fromLatin1(r.caption));
            q.ParamByName("t").SetAsString(QString::fromLatin1(r.type));
            q.ParamByName("o").SetAsString(QString::fromLatin1(r.order));
            q.ParamByName("u").SetAsString(QString::fromLatin1(r.permissions));
            // An invalid QVariant stands for NULL here, so a case can tell a NULL flag from an
            // empty or a short one.
            q.ParamByName("d").SetValue(r.disable ? QVariant(QString::fromLatin1(r.disable)) : QVariant());
            q.ParamByName("f").SetValue(r.fromLibrary ? QVariant(QString::fromLatin1(r.fromLibrary)) : QVariant());
            q.ParamByName("x").SetAsString(transid);
            q.ExecSQL();
        }
    }

    // Makes a new builder on each call but hands it the same two lists, so a second build can find
    // and reuse the buttons of the first. The tests expect the number of buttons in use as the
    // result.
    int Build(bool noHidden = false, const QString &transid = QStringLiteral("SD"))
    {
        TMakeToolBar maker;
        maker.Buttons = &m_buttons;
        maker.HiddenButtons = &m_hidden;
        maker.Window = m_window.get();
        maker.NoHiddenButtons = noHidden;
        // The builder is gone when Build returns, while clicks come later. The handler therefore
        // captures only the test object, which outlives the window and its buttons.
        maker.OnButtonClick = [this](QObject *sender) { m_clicked.append(sender); };
        return maker.BuildToolBar(QStringLiteral("transid = :transid"), m_bar, {{QStringLiteral("transid"), transid}});
    }

    // Gives "name=glyph" for each button in use. It asks isHidden() and not isVisible(), because
    // the window is never shown and isVisible() would be false for all its children.
    QStringList VisibleButtons() const
    {
        QStringList names;
        for (QToolButton *b : m_bar->findChildren<QToolButton *>(Qt::FindDirectChildrenOnly))
            if (!b->isHidden())
                names << b->objectName() + "=" + b->property("glyph").toString();
        return names;
    }

    // A menu that does not exist gives an empty list, just as a menu without entries does, so
    // cases that expect no menu can simply state {}.
    QStringList MenuEntries(const QString &menuName) const
    {
        QStringList names;
        if (auto *menu = m_window->findChild<QMenu *>(menuName))
            for (QAction *a : menu->actions())
                names << a->objectName() + "=" + a->property("glyph").toString();
        return names;
    }

    // Counts the push buttons in use. These lie above the window's upper edge, at y = -100, and
    // are not hidden in Qt's sense; isHidden() marks the surplus ones a rebuild has left behind.
    int VisibleHidden() const
    {
        int n = 0;
        for (QWidget *w : m_hidden)
            n += w->isHidden() ? 0 : 1;
        return n;
    }

    std::unique_ptr<QWidget> m_window;
    QWidget *m_bar = nullptr;
    // Entry i of m_hidden stands for entry i of m_buttons, and its Tag points to that button.
    QList<QWidget *> m_buttons;
    QList<QWidget *> m_hidden;
    QList<QObject *> m_clicked;
};

TEST_F(ToolBarTest, RowsBecomeButtonsAndMenusAsTheUserMaySee)
{
    struct Case
    {
        const char *why;
        QList<Row> rows;
        int position;
        bool noHidden;
        QStringList buttons;
        QStringList menu1;
        int hidden;
    };
    // The window's own row, the parent of the button rows. It makes no button itself, as the case
    // with only this row shows.
    const Row own{9000, 0, "Sales", "entry", "01"};
    // The permission case at Position 2, row by row: New has "t" second and shows; Print has
    // DisableParent "FT" and goes; Close has NULL there and shows; Edit has "F" second and goes;
    // Help is from a library and goes; Save has the one-character "F" and shows; Find has no
    // permissions and goes. That leaves three buttons and three push buttons.
    const QList<Case> cases{
        {"no rows at all", {}, 0, false, {}, {}, 0},
        {"only the window's own row", {own}, 2, false, {}, {}, 0},
        {"top user sees every row not from a library",
         {own, {9001, 9000, "New", "", "0101", "FF", nullptr}, {9002, 9000, "Lib", "", "0102", "FF", "FF", "T"},
          {9003, 9000, "Save", "", "0103", "", nullptr, "F"}},
         0, false, {"ASBNew=iNew", "ASBSave=iSave"}, {}, 2},
        {"permission in lower case counts, DisableParent T hides, a NULL or short one hides nothing (as the menu)",
         {own, {9001, 9000, "New", "", "0101", "Ft", "FF"}, {9002, 9000, "Print", "", "0102", "TT", "FT"},
          {9003, 9000, "Close", "", "0103", "TT", nullptr}, {9004, 9000, "Edit", "", "0104", "TF", "FF"},
          {9005, 9000, "Help", "", "0105", "TT", "FF", "T"}, {9006, 9000, "Save", "", "0106", "TT", "F"},
          {9007, 9000, "Find", "", "0107", nullptr, "FF"}},
         2, false, {"ASBNew=iNew", "ASBClose=iClose", "ASBSave=iSave"}, {}, 3},
        {"three rows below the first button, one a grandchild, form its menu; the second button has none",
         {own, {9001, 9000, "Options", "fillgrid", "0101"}, {9002, 9001, "Fill A", "copyfrom", "010101"},
          {9003, 9002, "Deep", "", "01010101"}, {9004, 9001, "Mark/Unmark", "", "010102"},
          {9005, 9000, "Mark/Unmark", "", "0102"}},
         2, false, {"F_BOptions=iFillgrid", "ASBMark/Unmark=iMark"},
         {"C_FFillA=iDynamic", "ASBDeep=iOptions", "ASBMarkUnmark=iOptions"}, 2},
        {"&Save of a type without a glyph is named by its code and takes iSave; exprset buttons take iSend",
         {own, {9001, 9000, "&Save", "dataseek", "0101"}, {9002, 9000, "Run it", "exprset", "0102"},
          {9003, 9002, "Run it", "exprset", "010201"}},
         0, false, {"D_SSave=iSave", "E_SRunit=iSend"}, {"E_SRunit=iOptions"}, 2},
        {"a window opened modally from an entry window makes no hidden push buttons",
         {own, {9001, 9000, "New", "", "0101"}}, 0, true, {"ASBNew=iNew"}, {}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        Insert(c.rows);
        // Each case starts with a new window, or findChild would still meet menus of the case
        // before. Replacing the window deletes the old buttons, so both lists must be emptied
        // before Build reads them.
        m_window = std::make_unique<QWidget>();
        m_bar = new QWidget(m_window.get());
        m_buttons.clear();
        m_hidden.clear();
        // Must be set before Build, as it decides which rows the user may see. At 0 even
        // permissions "FF" or "" hide nothing, and only rows from a library stay out.
        m_pdm->Position = c.position;
        EXPECT_EQ(Build(c.noHidden), c.buttons.size());
        EXPECT_EQ(VisibleButtons(), c.buttons);
        EXPECT_EQ(m_buttons.size(), c.buttons.size());
        EXPECT_EQ(MenuEntries("PopUpMenu1"), c.menu1);
        EXPECT_EQ(VisibleHidden(), c.hidden);
        if (!c.menu1.isEmpty()) {
            auto *menu = m_window->findChild<QMenu *>("PopUpMenu1");
            // The number counts menus, not buttons: in the exprset case the second button owns the
            // menu, and it is still PopUpMenu1 with Tag 1.
            EXPECT_EQ(menu->property("Tag").toInt(), 1);
            // The menu belongs to the button above its rows; the other button has none.
            const int owner = c.buttons.at(0).startsWith("F_B") ? 0 : 1;
            EXPECT_EQ(m_buttons.at(owner)->property("Tag").value<QObject *>(), menu);
            EXPECT_EQ(m_buttons.at(1 - owner)->property("Tag").toInt(), 0);
            EXPECT_EQ(m_window->findChild<QMenu *>("PopUpMenu2"), nullptr);
        }
        // Every caption fits its button, a drop-down's arrow beside it: the text is not cut.
        for (QWidget *b : m_buttons)
            EXPECT_GE(b->width(), b->sizeHint().width()) << static_cast<QToolButton *>(b)->text().toStdString();
        for (int i = 0; i < m_hidden.size() && !c.noHidden; ++i) {
            EXPECT_EQ(m_hidden.at(i)->parentWidget(), m_window.get());
            EXPECT_EQ(m_hidden.at(i)->y(), -100);
            EXPECT_EQ(m_hidden.at(i)->property("Tag").value<QObject *>(), m_buttons.at(i));
            EXPECT_EQ(static_cast<QPushButton *>(m_hidden.at(i))->text(), static_cast<QToolButton *>(m_buttons.at(i))->text());
        }
    }
}

// Takes the three ways a user can start a row: a tool button, a menu entry and a push button. The
// sender must be the object that was used, so the push button reports itself and not the tool
// button in its Tag.
TEST_F(ToolBarTest, ClicksReachTheHandlerWithTheirSender)
{
    Insert({{9000, 0, "Sales", "entry", "01"}, {9001, 9000, "New", "", "0101"}, {9002, 9000, "Options", "", "0102"},
            {9003, 9002, "Fill", "fillgrid", "010201"}});
    ASSERT_EQ(Build(), 2);
    auto *button = m_bar->findChild<QToolButton *>("ASBNew");
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    m_window->findChild<QAction *>("F_BFill")->trigger();
    static_cast<QPushButton *>(m_hidden.at(1))->click();
    EXPECT_EQ(m_clicked, (QList<QObject *>{button, m_window->findChild<QAction *>("F_BFill"), m_hidden.at(1)}));
}

TEST_F(ToolBarTest, RebuildReusesButtonsAndHidesTheSurplus)
{
    Insert({{9000, 0, "Sales", "entry", "01"}, {9001, 9000, "New", "", "0101"}, {9002, 9000, "Save", "", "0102"},
            {9003, 9000, "Print", "", "0103"}});
    ASSERT_EQ(Build(), 3);
    const QList<QWidget *> first = m_buttons;
    // Insert deletes the three SD rows first, so the second build can only find the new OT rows.
    Insert({{9000, 0, "Other", "entry", "01"}, {9001, 9000, "Close", "", "0101"}}, QStringLiteral("OT"));
    EXPECT_EQ(Build(false, QStringLiteral("OT")), 1);
    EXPECT_EQ(m_buttons, QList<QWidget *>{first.at(0)}) << "the first button is reused";
    EXPECT_EQ(VisibleButtons(), QStringList{"ASBClose=iClose"});
    EXPECT_EQ(m_bar->findChildren<QToolButton *>().size(), 3) << "surplus buttons are hidden, not freed";
    // The two lists differ after a rebuild: m_buttons shrinks to the one button in use, while
    // m_hidden keeps all three push buttons and only hides two.
    EXPECT_EQ(m_hidden.size(), 3);
    EXPECT_EQ(VisibleHidden(), 1);
    // A surplus button loses its name, so a search for "ASBSave" cannot return a button left from
    // the earlier window row.
    EXPECT_TRUE(first.at(1)->objectName().isEmpty());
    // A quote in the bound value is data, not SQL.
    EXPECT_EQ(Build(false, QStringLiteral("O' OR 'a'='a")), 0);
    EXPECT_EQ(VisibleButtons(), QStringList{});
}
