// The approval definition editor opened from the document's APPROVALDEFINITION row: users chosen from the
// second-level users, levels numbered, operations ticked per row, and the document's levels rebuilt on "&Ok" only
// after every row passed.
#include "InspectorFixture.h"
#include "ModalDriver.h"

#include "designer/ui/KorvexStringGrid.h"
#include "designer/ui/MyKorvexGrid.h"
#include "inspector/uApprovalDefinition.h"

#include <QDir>
#include <QListWidget>
#include <QPushButton>

// Fixture with four users and three design objects that can be ticked as operations. A test fills
// the document's levels if it needs any, works the editor inside Open, and compares the outcome as
// text through Levels.
class ApprovalDefinitionTest : public InspectorTest
{
protected:
    void SetUp() override
    {
        InspectorTest::SetUp();
        // Sales has NodeLevel 1 and so must be missing from the editor's user names; the other
        // three have NodeLevel 2.
        Exec("INSERT INTO KORVEXUSERS (KorvexUsersid, UserName, NodeLevel) VALUES (71, 'Ann', 2), (72, 'Bob', 2), "
             "(73, 'Cid', 2), (74, 'Sales', 1)");
        OpenDesigner();
        // The order here is the order in which the operations list shows the names. The casts give
        // the three different types one common pointer type for the loop.
        for (DesignObject *map : {static_cast<DesignObject *>(&stock), static_cast<DesignObject *>(&invoice),
                                  static_cast<DesignObject *>(&match)})
            Surface().AllObjects << map;
        // The selection is set directly, so the inspector has to be refreshed before it can show
        // the document's rows.
        Surface().Selection = {&designer->Document};
        inspector->RefreshSelection();
    }
    // The surface and the levels hold plain pointers to members of this fixture. Both are emptied
    // here, while the designer still exists and before the members are destroyed.
    void TearDown() override
    {
        for (DesignObject *map : {static_cast<DesignObject *>(&stock), static_cast<DesignObject *>(&invoice),
                                  static_cast<DesignObject *>(&match)})
            Surface().AllObjects.removeAll(map);
        designer->Document.ApprovalLevels.clear();
        InspectorTest::TearDown();
    }

    // The editor opened from the row's "....", worked by drive.
    QStringList Open(const std::function<void(TApprovalDefinition &)> &drive)
    {
        // The row is selected first, because the button clicked next belongs to the selected row
        // and must be enabled.
        ClickRow(QStringLiteral("APPROVALDEFINITION"));
        EXPECT_TRUE(inspector->btnLink->isEnabled());
        // The click opens a modal dialog, so the drive runs while the click is still in progress.
        // Each drive in these tests ends by clicking btnOk or btnCancel to let it return.
        return WhileModal([&] { QTest::mouseClick(inspector->btnLink, Qt::LeftButton); },
                          [&](QDialog &d) {
                              // The cast from a void pointer checks nothing: the property must
                              // hold the address of a TApprovalDefinition.
                              auto *editor = d.property("editor").value<void *>();
                              drive(*static_cast<TApprovalDefinition *>(editor));
                          });
    }

    // Column comes before row. Row 0 is the heading, so the first level is in row 1.
    static QString Cell(TApprovalDefinition &a, int col, int row) { return a.Grid->Grid->Cells(col, row); }
    // The model takes row before column, the reverse of Cells. The rectangle is in viewport
    // coordinates, so the click goes to the viewport and needs a cell that is scrolled into view.
    static void ClickCell(TApprovalDefinition &a, int col, int row)
    {
        KorvexStringGrid *grid = a.Grid->Grid;
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(row, col)).center());
    }
    // Types the start of a name and confirms with Return; "Bo" ends up as "Bob" in the cell.
    static void ChooseUser(TApprovalDefinition &a, int row, const QString &prefix)
    {
        ClickCell(a, TApprovalDefinition::UserCol, row);
        TypeIntoFocus(prefix);
        KeyIntoFocus(Qt::Key_Return);
    }
    // Reads the ticks shown for the current row, in list order and not in the order of ticking.
    static QStringList Ticked(TApprovalDefinition &a)
    {
        QStringList names;
        for (int i = 0; i < a.lstOperations->count(); ++i)
            if (a.lstOperations->item(i)->checkState() == Qt::Checked)
                names << a.lstOperations->item(i)->text();
        return names;
    }
    // A real click toggles the box, so calling this for a ticked name would untick it.
    static void Tick(TApprovalDefinition &a, const QString &name)
    {
        QListWidgetItem *item = a.lstOperations->findItems(name, Qt::MatchExactly).value(0);
        // A failed assertion leaves only this helper; the calling test goes on.
        ASSERT_NE(item, nullptr);
        const QRect r = a.lstOperations->visualItemRect(item);
        // The check box is at the item's left.
        QTest::mouseClick(a.lstOperations->viewport(), Qt::LeftButton, {}, QPoint(r.left() + 10, r.center().y()));
    }
    // One line per level, with parts split by "|" and operations by commas. An empty part leaves
    // two bars side by side: "72|Bob|First|1||StockPost,MatchOrders" has no condition.
    QStringList Levels()
    {
        QStringList rows;
        for (const auto &l : designer->Document.ApprovalLevels) {
            QStringList ops;
            for (const OwnedDesignObject *o : l->Operations)
                ops << o->Name;
            rows << l->UserId + u'|' + l->UserName + u'|' + l->ApprovalName + u'|' + l->LevelNo + u'|' + l->Condition
                        + u'|' + ops.join(u',');
        }
        return rows;
    }
    // Empties the record as it reads, so each check sees only the messages since the previous
    // call.
    QStringList Shown()
    {
        const QStringList texts = dialogs.texts();
        dialogs.clear();
        return texts;
    }
    // The document owns the level, but the operations stay owned by the fixture. The approval name
    // is made from the number: "2" gives "L2".
    void AddLevel(const QString &id, const QString &user, const QString &no, const QList<OwnedDesignObject *> &ops = {})
    {
        auto level = std::make_unique<AList>();
        level->UserId = id;
        level->UserName = user;
        level->LevelNo = no;
        level->ApprovalName = QStringLiteral("L") + no;
        level->Operations = ops;
        designer->Document.ApprovalLevels.push_back(std::move(level));
    }

    // One object of each of three types; their names are the texts that the operations list shows.
    TDesignerUpdateDetails stock{QStringLiteral("StockPost")};
    TDesignerLED invoice{QStringLiteral("MakeInvoice")};
    TDesignerMatchForm match{QStringLiteral("MatchOrders")};
};

TEST_F(ApprovalDefinitionTest, UsersNumbersAndTicksMakeTheLevelsOnOk)
{
    const QStringList opened = Open([&](TApprovalDefinition &a) {
        EXPECT_EQ(a.Window->windowTitle(), QStringLiteral("Approval Definition"));
        EXPECT_EQ(a.Grid->RowCount(), 2) << "one empty row";
        EXPECT_EQ(a.UserNames(), QStringList({"Ann", "Bob", "Cid"})) << "second-level users only";
        QStringList items;
        for (int i = 0; i < a.lstOperations->count(); ++i)
            items << a.lstOperations->item(i)->text();
        EXPECT_EQ(items, QStringList({"StockPost", "MakeInvoice", "MatchOrders"}));

        // Choosing the user also fills the level number, which is checked two lines on without
        // having been typed.
        ChooseUser(a, 1, QStringLiteral("Bo"));
        EXPECT_EQ(Cell(a, TApprovalDefinition::UserCol, 1), QStringLiteral("Bob"));
        EXPECT_EQ(Cell(a, TApprovalDefinition::LevelCol, 1), QStringLiteral("1"));
        Tick(a, QStringLiteral("StockPost"));
        Tick(a, QStringLiteral("MatchOrders"));
        a.Grid->AppendRow();
        ChooseUser(a, 2, QStringLiteral("An"));
        EXPECT_EQ(Ticked(a), QStringList()) << "row 2 has no ticks yet";
        a.Grid->AppendRow();
        ChooseUser(a, 3, QStringLiteral("Ci"));
        EXPECT_EQ(Cell(a, TApprovalDefinition::LevelCol, 2), QStringLiteral("2"));
        EXPECT_EQ(Cell(a, TApprovalDefinition::LevelCol, 3), QStringLiteral("3"));

        // The same user twice: the message, and the cell is emptied.
        a.Grid->AppendRow();
        // Bob already stands in row 1. The refused row stays in the grid without a user, which
        // sets up the later check that Ok drops it.
        ChooseUser(a, 4, QStringLiteral("Bo"));
        EXPECT_EQ(Shown(), QStringList({"User Bob already selected."}));
        EXPECT_EQ(Cell(a, TApprovalDefinition::UserCol, 4), QString());

        // Ticks follow their row.
        ClickCell(a, TApprovalDefinition::NameCol, 1);
        EXPECT_EQ(Ticked(a), QStringList({"StockPost", "MatchOrders"}));
        ClickCell(a, TApprovalDefinition::NameCol, 3);
        Tick(a, QStringLiteral("MakeInvoice"));
        ClickCell(a, TApprovalDefinition::NameCol, 2);
        EXPECT_EQ(Ticked(a), QStringList());
        ClickCell(a, TApprovalDefinition::NameCol, 1);
        EXPECT_EQ(Ticked(a), QStringList({"StockPost", "MatchOrders"}));

        // A cleared level number gets the next one when another cell is selected; the number takes digits only.
        ClickCell(a, TApprovalDefinition::LevelCol, 2);
        // F2 opens the cell for editing, Backspace removes the single digit 2, and Return stores
        // the empty text.
        KeyIntoFocus(Qt::Key_F2);
        KeyIntoFocus(Qt::Key_Backspace);
        KeyIntoFocus(Qt::Key_Return);
        EXPECT_EQ(Cell(a, TApprovalDefinition::LevelCol, 2), QString());
        // Leaving the cell triggers the numbering. Rows 1 and 3 hold 1 and 3, and the cleared row
        // gets 4, not its old 2.
        ClickCell(a, TApprovalDefinition::NameCol, 3);
        EXPECT_EQ(Cell(a, TApprovalDefinition::LevelCol, 2), QStringLiteral("4"));
        ClickCell(a, TApprovalDefinition::LevelCol, 3);
        TypeIntoFocus(QStringLiteral("x7"));
        KeyIntoFocus(Qt::Key_Return);
        // Only the last digit is compared, so the test holds whether typing replaces the old 3 (7)
        // or extends it (37).
        EXPECT_EQ(Cell(a, TApprovalDefinition::LevelCol, 3).right(1), QStringLiteral("7"));
        EXPECT_FALSE(Cell(a, TApprovalDefinition::LevelCol, 3).contains(u'x'));
        ClickCell(a, TApprovalDefinition::NameCol, 1);
        TypeIntoFocus(QStringLiteral("First"));
        KeyIntoFocus(Qt::Key_Return);

        // The picture must be taken before Ok, which closes the window.
        const QImage image = a.Window->grab().toImage();
        EXPECT_TRUE(image.save(BuildFile(QStringLiteral("ApprovalDefinition.png"))));
        QTest::mouseClick(a.btnOk, Qt::LeftButton);
        EXPECT_FALSE(a.Window->isVisible());
    });
    EXPECT_EQ(opened, QStringList({"ApprovalDefinition|Approval Definition"}));
    // The third level is checked by its start and end, because its number may be 7 or 37.
    const QString third = Levels().value(2);
    // Levels follow the grid's row order, not their numbers: Ann's 4 stays in second place.
    EXPECT_EQ(Levels().mid(0, 2), QStringList({"72|Bob|First|1||StockPost,MatchOrders", "71|Ann||4||"}))
        << "the empty fourth row is dropped";
    EXPECT_TRUE(third.startsWith(QStringLiteral("73|Cid||"))) << third.toStdString();
    EXPECT_TRUE(third.endsWith(QStringLiteral("7||MakeInvoice"))) << third.toStdString();
    EXPECT_EQ(Levels().size(), 3);
}

// More levels than a fixed table of marks would hold keep their ticks; a level whose user is no longer a
// second-level user is refused before anything changes; Cancel keeps the levels.
TEST_F(ApprovalDefinitionTest, StoredLevelsAreCheckedBeforeTheyAreRebuilt)
{
    // Odd levels get one operation and even ones two, so a shift by one row would show. All 120
    // have the same user: stored repeats are accepted, while a repeat chosen in the editor is
    // refused.
    for (int i = 1; i <= 120; ++i)
        AddLevel(QStringLiteral("71"), QStringLiteral("Ann"), QString::number(i),
                 i % 2 ? QList<OwnedDesignObject *>{&stock} : QList<OwnedDesignObject *>{&invoice, &match});
    // Id 99 is not in KORVEXUSERS, so row 121 alone must make Ok fail.
    AddLevel(QStringLiteral("99"), QStringLiteral("Gone"), QStringLiteral("121"));
    const QStringList before = Levels();
    Open([&](TApprovalDefinition &a) {
        // 121 levels and the heading row make 122.
        EXPECT_EQ(a.Grid->RowCount(), 122);
        // The cell is focused directly, since a mouse click can only hit a row inside the
        // viewport.
        a.Grid->Grid->FocusCell(TApprovalDefinition::NameCol, 119);
        EXPECT_EQ(Ticked(a), QStringList({"StockPost"}));
        a.Grid->Grid->FocusCell(TApprovalDefinition::NameCol, 120);
        EXPECT_EQ(Ticked(a), QStringList({"MakeInvoice", "MatchOrders"}));
        QTest::mouseClick(a.btnOk, Qt::LeftButton);
        // Nothing is rebuilt after the refusal and the window stays open, so the editor still has
        // to be closed with Cancel.
        EXPECT_EQ(Shown(), QStringList({"User Gone of row 121 is not a second-level user."}));
        EXPECT_TRUE(a.Window->isVisible());
        QTest::mouseClick(a.btnCancel, Qt::LeftButton);
    });
    EXPECT_EQ(Levels(), before);

    // Without the gone user the levels are rebuilt with each row's operations.
    designer->Document.ApprovalLevels.pop_back();
    // Ok without any edit must give back the same 120 levels, names, numbers and operations
    // included.
    Open([&](TApprovalDefinition &a) { QTest::mouseClick(a.btnOk, Qt::LeftButton); });
    EXPECT_EQ(Levels(), QStringList(before.mid(0, 120)));
}

// A deleted row takes its ticks along: the rows below keep theirs.
TEST_F(ApprovalDefinitionTest, ADeletedRowTakesItsTicksAlong)
{
    AddLevel(QStringLiteral("71"), QStringLiteral("Ann"), QStringLiteral("1"), {&stock});
    AddLevel(QStringLiteral("72"), QStringLiteral("Bob"), QStringLiteral("2"), {&match});
    AddLevel(QStringLiteral("73"), QStringLiteral("Cid"), QStringLiteral("3"));
    Open([&](TApprovalDefinition &a) {
        ClickCell(a, TApprovalDefinition::NameCol, 1);
        EXPECT_EQ(Ticked(a), QStringList({"StockPost"}));
        // Ctrl+Delete removes the current row. Bob moves from row 2 to row 1, and the list must
        // now show his tick instead of Ann's.
        KeyIntoFocus(Qt::Key_Delete, Qt::ControlModifier);
        EXPECT_EQ(Cell(a, TApprovalDefinition::UserCol, 1), QStringLiteral("Bob"));
        EXPECT_EQ(Ticked(a), QStringList({"MatchOrders"}));
        ClickCell(a, TApprovalDefinition::NameCol, 2);
        EXPECT_EQ(Ticked(a), QStringList());
        Tick(a, QStringLiteral("MakeInvoice"));
        // Ticking put the focus on the operations list; the click brings it back to the grid,
        // where the key has to arrive.
        ClickCell(a, TApprovalDefinition::NameCol, 2);
        KeyIntoFocus(Qt::Key_Delete, Qt::ControlModifier);
        // The heading and Bob's row are left.
        EXPECT_EQ(a.Grid->RowCount(), 2);
        EXPECT_EQ(Ticked(a), QStringList({"MatchOrders"})) << "the row above shows its ticks";
        QTest::mouseClick(a.btnOk, Qt::LeftButton);
    });
    // Bob keeps number 2 although his is now the first row: deleting does not renumber.
    EXPECT_EQ(Levels(), QStringList({"72|Bob|L2|2||MatchOrders"}));
}

// Without the table the user query fails, which must cost only the list of names, not the editor.
TEST_F(ApprovalDefinitionTest, AFailingUsersQueryShowsItsMessageAndTheEditorOpens)
{
    Exec("DROP TABLE KORVEXUSERS");
    const QStringList opened = Open([&](TApprovalDefinition &a) {
        EXPECT_EQ(a.UserNames(), QStringList());
        // Only the number of messages is checked, as the text comes from the failing query.
        EXPECT_EQ(Shown().size(), 1);
        QTest::mouseClick(a.btnCancel, Qt::LeftButton);
    });
    EXPECT_EQ(opened.size(), 1);
    EXPECT_TRUE(designer->Document.ApprovalLevels.empty());
}
