// "Form Control" as the inspector opens it for a document: one record per second-level user, the user tree by
// parent name, the state pictures and the two toggles with their button rules.
#include "InspectorFixture.h"
#include "ModalDriver.h"

#include "inspector/uEdocControl.h"

#include <QDir>
#include <QPushButton>
#include <QSet>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

// Clicks through the modal dialog and compares its trees and buttons with the FieldControl records
// of the open document. SetUp adds the user rows after the base fixture's own setup. Open selects
// the document, clicks the link button of its USERCONTROL row and runs a callback while the dialog
// is up, and the static helpers turn trees and buttons into strings that can be compared at once.
// A failed ASSERT inside the callback leaves only the callback, so the checks after Open still
// run. The last test needs no fixture and checks only the layout arithmetic.
class EdocControlTest : public InspectorTest
{
protected:
    void SetUp() override
    {
        InspectorTest::SetUp();
        // The values are id, name, level and parent name. 'admin' and 'SALES' differ in case from
        // the users they point to, so the tree has to match parents without regard to case, and
        // Orphan names a parent that has no row.
        for (const char *row : {"(10, 'Admin', 1, NULL)", "(11, 'Sales', 1, NULL)", "(20, 'Ravi', 2, 'admin')",
                                "(21, 'Mina', 2, 'SALES')", "(22, 'Orphan', 2, 'Nobody')"})
            Exec(QStringLiteral("INSERT INTO KORVEXUSERS (KorvexUsersid, UserName, NodeLevel, ParentUserName) VALUES ")
                 + QString::fromLatin1(row));
    }

    // The dialog opened by the document's "...." of USERCONTROL, worked by drive.
    QStringList Open(const std::function<void(TfrmEdocControl &)> &drive)
    {
        // The selection is assigned directly, not clicked, so the inspector has to be refreshed
        // before its USERCONTROL row can be found.
        Surface().Selection = {&designer->Document};
        inspector->RefreshSelection();
        ClickRow("USERCONTROL");
        // The returned list names each dialog as class and title, such as "TfrmEdocControl|Form
        // Control". The cast is unchecked, and a caller can compare that class name only after
        // drive has run.
        return WhileModal([&] { QTest::mouseClick(inspector->btnLink, Qt::LeftButton); },
                          [&](QDialog &d) { drive(static_cast<TfrmEdocControl &>(d)); });
    }

    // Searches the whole tree and returns the first node whose first column equals the text. A
    // function that returns a value cannot use ASSERT, so a missing node is recorded as a failure
    // and handed back as null.
    static QTreeWidgetItem *Node(QTreeWidget *tree, const QString &text)
    {
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if ((*it)->text(0) == text)
                return *it;
        ADD_FAILURE() << "no node " << text.toStdString();
        return nullptr;
    }

    static void ClickNode(QTreeWidget *tree, const QString &text)
    {
        QTreeWidgetItem *node = Node(tree, text);
        ASSERT_NE(node, nullptr);
        // visualItemRect gives viewport coordinates, so the node is scrolled into view before its
        // centre is clicked.
        tree->scrollToItem(node);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
        ASSERT_EQ(tree->currentItem(), node);
    }

    // The state picture of every field and container node, in tree order.
    static QStringList States(TfrmEdocControl &d)
    {
        // Nodes with state 0 are left out. In the tests below, 1 is a field the user's record
        // makes read-only and 2 one it hides; 3 and 4 are the same two for a field whose own
        // definition already says so.
        QStringList states;
        for (QTreeWidgetItemIterator it(d.tvwEdoc); *it; ++it)
            if (TfrmEdocControl::State(*it) != 0)
                states << (*it)->text(0) + "=" + QString::number(TfrmEdocControl::State(*it));
        return states;
    }

    // The buttons as "<caption> on|off" each.
    static QString Buttons(TfrmEdocControl &d)
    {
        // A caption names what the next click would do, not the present state: "Read/Write" stands
        // on a field that is read-only now.
        auto one = [](QPushButton *b) { return b->text() + (b->isEnabled() ? " on" : " off"); };
        return one(d.btnReadOnly) + ", " + one(d.btnVisible);
    }

    TDesignerField *FieldNamed(const char *name) { return static_cast<TDesignerField *>(Named(name)); }
};

TEST_F(EdocControlTest, TheDialogKeepsOneRecordPerSecondLevelUserAndTogglesTheirSettings)
{
    OpenDesigner();
    TDesignerEDoc &doc = designer->Document;
    TDesignerField *docNo = FieldNamed("DocNo"), *note = FieldNamed("Note"), *remarks = FieldNamed("Remarks");
    // Note and Remarks are restricted in their own definitions, apart from any user's record, and
    // the two spellings "True" and "TRUE" both have to count.
    note->SetHidden("True");
    remarks->SetDataReadOnly("TRUE");
    TFieldControlRec &ravi = doc.FieldControlFor(20);
    ravi.AddReadOnlyField(docNo);
    TFieldControlRec &mina = doc.FieldControlFor(21);
    mina.AddHiddenField(note);
    mina.AddReadOnlyField(remarks);

    const QStringList opened = Open([&](TfrmEdocControl &d) {
        // Ravi and Mina already have records, so the dialog adds one for Orphan alone; Admin and
        // Sales are first-level and get none.
        ASSERT_EQ(doc.FieldControl.size(), 3u) << "Orphan got an empty record";
        EXPECT_EQ(doc.FieldControl.back()->UserId, 22);
        EXPECT_TRUE(doc.FieldControl.back()->ReadOnlyFields.isEmpty());
        QStringList tops;
        for (int i = 0; i < d.tvwUser->topLevelItemCount(); ++i)
            tops << d.tvwUser->topLevelItem(i)->text(0);
        EXPECT_EQ(tops, (QStringList{"Admin", "Sales", "Orphan"}));
        EXPECT_EQ(Node(d.tvwUser, "Ravi")->parent()->text(0), "Admin");
        EXPECT_EQ(Node(d.tvwUser, "Mina")->parent()->text(0), "Sales");
        EXPECT_EQ(d.tvwEdoc->topLevelItemCount(), 4);
        EXPECT_EQ(Buttons(d), "Read Only off, Hide off");

        ClickNode(d.tvwUser, "Mina");
        EXPECT_EQ(States(d), (QStringList{"Remarks=3", "Note=4"}));
        ClickNode(d.tvwEdoc, "Note");
        EXPECT_EQ(Buttons(d), "Read Only off, Hide off") << "hidden in its definition: no change";
        ClickNode(d.tvwEdoc, "Remarks");
        EXPECT_EQ(Buttons(d), "Read Only off, Hide on") << "read-only in its definition: only hidden";

        ClickNode(d.tvwUser, "Ravi");
        // Ravi's record lists only DocNo, so Note and Remarks carry no picture here although their
        // definitions restrict them.
        EXPECT_EQ(States(d), QStringList{"DocNo=1"});
        // A container's read-only button keeps its last caption, disabled.
        ClickNode(d.tvwEdoc, "Header");
        EXPECT_EQ(Buttons(d), "Read/Write off, Hide off") << "the first container stays shown";
        ClickNode(d.tvwEdoc, "DocNo");
        EXPECT_EQ(Buttons(d), "Read/Write on, Hide on");
        // Hidden: it leaves the read-only list; made read-only again: back.
        QTest::mouseClick(d.btnVisible, Qt::LeftButton);
        EXPECT_EQ(States(d), QStringList{"DocNo=2"});
        EXPECT_TRUE(ravi.HiddenFields.contains(docNo));
        EXPECT_FALSE(ravi.ReadOnlyFields.contains(docNo));
        EXPECT_EQ(Buttons(d), "Read Only on, Show on");
        QTest::mouseClick(d.btnReadOnly, Qt::LeftButton);
        EXPECT_EQ(States(d), QStringList{"DocNo=1"});
        EXPECT_TRUE(ravi.ReadOnlyFields.contains(docNo));
        EXPECT_FALSE(ravi.HiddenFields.contains(docNo));

        // A hidden container locks its fields until it is shown again.
        ClickNode(d.tvwEdoc, "Details");
        EXPECT_EQ(Buttons(d), "Read/Write off, Hide on");
        QTest::mouseClick(d.btnVisible, Qt::LeftButton);
        EXPECT_EQ(Buttons(d), "Read/Write off, Show on");
        ClickNode(d.tvwEdoc, "Amount");
        EXPECT_EQ(Buttons(d), "Read Only off, Hide off");
        ClickNode(d.tvwEdoc, "Details");
        QTest::mouseClick(d.btnVisible, Qt::LeftButton);
        ClickNode(d.tvwEdoc, "Amount");
        EXPECT_EQ(Buttons(d), "Read Only on, Hide on");
        // Hidden containers are kept in HiddenFrames, apart from HiddenFields, and showing Details
        // again has to take its entry out.
        EXPECT_TRUE(ravi.HiddenFrames.isEmpty());

        // A first-level user has no record: no pictures, no buttons.
        ClickNode(d.tvwUser, "Admin");
        EXPECT_EQ(States(d), QStringList{});
        EXPECT_EQ(Buttons(d), "Read Only off, Hide off");

        d.resize(640, 600);
        const QImage image = d.grab().toImage();
        const QString file = QDir::current().filePath("EdocControl.png");
        ASSERT_TRUE(image.save(file));
        QSet<QRgb> colours;
        // Every fifth pixel each way is sampled; more than three colours shows that the dialog was
        // painted and is not a blank area.
        for (int y = 0; y < image.height(); y += 5)
            for (int x = 0; x < image.width(); x += 5)
                colours.insert(image.pixel(x, y));
        EXPECT_GT(colours.size(), 3);
        QTest::mouseClick(d.btnClose, Qt::LeftButton);
    });
    EXPECT_EQ(opened, QStringList{"TfrmEdocControl|Form Control"});
    EXPECT_EQ(dialogs.texts(), QStringList{});
}

TEST_F(EdocControlTest, AFailingUsersQueryShowsItsMessageAndListsNoUser)
{
    OpenDesigner();
    // The table is renamed only after the designer is open, so the failure falls in the dialog's
    // own query.
    Exec("ALTER TABLE KORVEXUSERS RENAME TO KORVEXUSERSGONE");
    Open([&](TfrmEdocControl &d) {
        EXPECT_EQ(d.tvwUser->topLevelItemCount(), 0);
        EXPECT_EQ(d.tvwEdoc->topLevelItemCount(), 4);
        EXPECT_EQ(Buttons(d), "Read Only off, Hide off");
    });
    ASSERT_EQ(dialogs.texts().size(), 1);
    EXPECT_TRUE(dialogs.texts().first().contains("KORVEXUSERS", Qt::CaseInsensitive)) << dialogs.texts().first().toStdString();
    // Records are made from the users that were read, so a failed query adds none.
    EXPECT_TRUE(designer->Document.FieldControl.empty());
}

TEST(EdocControlPlaces, TreesShareTheWidthAndButtonsStandUnderTheRightTree)
{
    // The trees share 500 - 40 = 460, 230 each, with a gap of 8 between them, and are 550 - 100 =
    // 450 high. The buttons stand 13 below the trees' end at 474, and Visible ends at 401 + 75 =
    // 476, the right edge of the right tree.
    const EdocControlLayout l = EdocControlPlaces(QSize(500, 550), 75, 25);
    EXPECT_EQ(l.UserTree, QRect(8, 24, 230, 450));
    EXPECT_EQ(l.EdocTree, QRect(246, 24, 230, 450));
    EXPECT_EQ(l.Close, QRect(8, 487, 75, 25));
    EXPECT_EQ(l.Visible, QRect(401, 487, 75, 25));
    EXPECT_EQ(l.ReadOnly, QRect(316, 487, 75, 25));
    EXPECT_EQ(l.EdocLabel.x(), l.EdocTree.x());
    // An odd width rounds its half up.
    EXPECT_EQ(EdocControlPlaces(QSize(501, 551), 75, 25).UserTree, QRect(8, 24, 231, 451));
}
