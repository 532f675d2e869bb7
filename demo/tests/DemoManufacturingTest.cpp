// The demo's manufacturing as a user meets it from the menu explorer: the item tree in the tree window, the bench's
// bill with its included frame, a demand typed by keys, and the requirements run planning the bill's items.
#include "demo/tests/DemoRoadFixture.h"

#include "accounting/tests/TreeWindowKeys.h"
#include "accounting/ui/UDataTreeEX.h"
#include "accounting/ui/uBlsPlMarkingWindow.h"
#include "accounting/ui/uTreeDocForm.h"
#include "demo/DemoManufacturing.h"

#include <QDialog>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTimer>

namespace {

class DemoManufacturing : public DemoRoad
{
protected:
    void SetUp() override
    {
        DemoRoad::SetUp();
        SignIn();
        RegisterAccountingHandlers();
    }

    // Double-clicks the option of that caption in that folder of the menu explorer.
    void OpenFromFolder(const QString &folder, const QString &caption)
    {
        auto *tree = Child<QTreeWidget>(m_form->Explorer(), QStringLiteral("tvwFunction"));
        ASSERT_NE(tree, nullptr);
        tree->expandAll();
        const QList<QTreeWidgetItem *> found = tree->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
        const auto in = std::find_if(found.begin(), found.end(),
                                     [&](QTreeWidgetItem *i) { return i->parent() && i->parent()->text(0) == folder; });
        ASSERT_NE(in, found.end()) << folder.toStdString() << " > " << caption.toStdString();
        DoubleClickItem(tree, *in);
    }
    TfrmTreeDocForm *OpenTree(const QString &caption)
    {
        OpenFromFolder(QStringLiteral("Masters"), caption);
        QPointer<TfrmTreeDocForm> w = qobject_cast<TfrmTreeDocForm *>(NewestEntryWindow());
        EXPECT_NE(w, nullptr) << m_dialogs.texts().join('|').toStdString();
        // A window that cannot load its document closes itself: it is watched a moment before it is waited for.
        for (int i = 0; i < 10 && w; ++i)
            QTest::qWait(20);
        EXPECT_NE(w, nullptr) << "closed: " << m_dialogs.texts().join('|').toStdString();
        if (!w || !QTest::qWaitForWindowActive(w) || !w->Tree())
            return nullptr;
        return w;
    }
    static void ClickRow(TfrmTreeDocForm *w, int row)
    {
        ASSERT_GE(row, 0);
        QTableView *grid = w->Tree()->TreeGrid;
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(row, 0)).center());
    }
    // The tree's nodes in their order, each by the column the tree shows.
    static QStringList Nodes(TfrmTreeDocForm *w, const QString &column)
    {
        QStringList out;
        for (int r = 0; r < w->Tree()->RowCount(); ++r)
            out << w->Tree()->Field(r, column);
        return out;
    }
    // The item code of each ITEMMASTERID in the list.
    QStringList Codes(const QStringList &ids) const
    {
        QStringList out;
        for (const QString &id : ids)
            out << Rows(QStringLiteral("SELECT ITEMID FROM ITEMMASTER WHERE ITEMMASTERID = %1").arg(id.toLongLong())).value(0);
        return out;
    }

    static constexpr const char *Plank = "Plank 2\"x4\"; {pine}";
};

// The item tree opens in the tree window with the groups and their items; an item typed under a group goes in as
// its last child, on a table the tree store can keep.
TEST_F(DemoManufacturing, TheItemTreeShowsTheGroupsWithTheirItemsAndTakesATypedItem)
{
    TfrmTreeDocForm *w = OpenTree(QStringLiteral("Item Tree"));
    ASSERT_NE(w, nullptr) << "the tree window, not a plain entry window";
    EXPECT_TRUE(w->windowTitle().contains(QStringLiteral("Item Tree"))) << w->windowTitle().toStdString();
    EXPECT_EQ(Nodes(w, QStringLiteral("ITEMID")),
              (QStringList{"Finished Goods", "Garden Bench", "Sub-assemblies", "Bench Frame", "Raw Materials",
                           QString::fromUtf8(Plank), "Steel Leg", "Screw M6"}));
    ClickRow(w, 4);
    QTest::mouseClick(ToolButton(w, QStringLiteral("&New")), Qt::LeftButton);
    TypeIntoTreeField(w, QStringLiteral("ITEMID"), QStringLiteral("Washer {M6}; 'zinc'"));
    TypeIntoTreeField(w, QStringLiteral("MSTATUS"), QStringLiteral("a"));
    TypeIntoTreeField(w, QStringLiteral("SafetyStock"), QStringLiteral("1,200.5"));
    QTest::mouseClick(ToolButton(w, QStringLiteral("&Save")), Qt::LeftButton);
    EXPECT_EQ(Nodes(w, QStringLiteral("ITEMID")).mid(4),
              (QStringList{"Raw Materials", QString::fromUtf8(Plank), "Steel Leg", "Screw M6", "Washer {M6}; 'zinc'"}))
        << m_dialogs.texts().join('|').toStdString();
    EXPECT_EQ(Rows(QStringLiteral("SELECT i.MLEVEL, g.ITEMID, i.SafetyStock, g.MNOOFCHILD FROM ITEMMASTER i JOIN ITEMMASTER g "
                                  "ON g.ITEMMASTERID = i.MPARENT WHERE i.ITEMID LIKE 'Washer%'")),
              QStringList{"2|Raw Materials|1200.5|4"});
    EXPECT_EQ(m_dialogs.texts(), QStringList());
}

// The bench's bill, chosen by its item in the bill window's dialog: the bench, the frame it includes with the
// frame's own rows below it, and the plank of its own.
TEST_F(DemoManufacturing, TheBenchsBillOpensWithItsIncludedFrame)
{
    TfrmTreeDocForm *w = OpenTree(QStringLiteral("Bill of Materials"));
    ASSERT_NE(w, nullptr);
    bool asked = false;
    QObject context;   // the check goes with the test when no dialog came
    QTimer::singleShot(0, &context, [&] {
        auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr) << "no dialog";
        asked = true;
        auto *lookup = d->findChild<TFromListEdit *>(QStringLiteral("itemid"));
        ASSERT_NE(lookup, nullptr) << "the item list of the choice";
        QTest::mouseClick(lookup->InnerEdit, Qt::LeftButton);
        QTest::keyClicks(lookup->InnerEdit, QStringLiteral("Garden Bench"));
        QTest::keyClick(lookup->InnerEdit, Qt::Key_Tab);
        QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("btnOk")), Qt::LeftButton);
    });
    QTest::mouseClick(ToolButton(w, QStringLiteral("OpenBOM")), Qt::LeftButton);
    ASSERT_TRUE(asked);
    EXPECT_EQ(w->CurrentBomId, QStringLiteral("BENCH")) << m_dialogs.texts().join('|').toStdString();
    EXPECT_EQ(Codes(Nodes(w, QStringLiteral("ITEMID"))),
              (QStringList{"Garden Bench", "Bench Frame", "Steel Leg", "Screw M6", QString::fromUtf8(Plank)}));
    EXPECT_EQ(Nodes(w, QStringLiteral("SOURCEBOMID")), (QStringList{"BENCH", "FRAME", "FRAME", "FRAME", ""}));
    EXPECT_EQ(Nodes(w, QStringLiteral("MLEVEL")), (QStringList{"1", "2", "3", "3", "2"}));
    // The frame's rows under the bench hold the frame's quantities twice over.
    EXPECT_EQ(Rows(QStringLiteral("SELECT i.ITEMID, b.BOMQTY, f.BOMQTY FROM BOMTREE b JOIN ITEMMASTER i ON i.ITEMMASTERID = "
                                  "b.ITEMID JOIN BOMTREE f ON f.ITEMID = b.ITEMID AND f.BOMID = 'FRAME' WHERE b.BOMID = 'BENCH' "
                                  "ORDER BY b.MTREEID")),
              (QStringList{"Bench Frame|2|1", "Steel Leg|4|2", "Screw M6|8|4"}));
    EXPECT_EQ(m_dialogs.texts(), QStringList());
}

// A demand typed by keys, then "Run MRP": every row of the bench's bill planned at the bill's quantity for each
// bench wanted, the benches of the demo's demand and the typed demand's together.
TEST_F(DemoManufacturing, ATypedDemandAndRunMrpPlanTheBillsItems)
{
    TFRMGenInputForm *w = OpenOption(QStringLiteral("Demand"));
    ASSERT_NE(w, nullptr) << m_dialogs.texts().join('|').toStdString();
    auto *item = w->findChild<TFromListEdit *>(QStringLiteral("ItemId"));
    auto *qty = w->findChild<TKorvexEdit *>(QStringLiteral("DemandQty"));
    ASSERT_TRUE(item && qty);
    Enter(item->InnerEdit);
    QTest::keyClicks(item->InnerEdit, QStringLiteral("Garden Bench"));
    Enter(qty);
    QTest::keyClicks(qty, QStringLiteral("3"));
    QTest::mouseClick(ToolButton(w, QStringLiteral("&Save")), Qt::LeftButton);
    EXPECT_EQ(Rows(QStringLiteral("SELECT i.ITEMID, d.DemandQty FROM DEMAND d JOIN ITEMMASTER i ON i.ITEMMASTERID = d.ItemId "
                                  "ORDER BY d.DemandQty")),
              (QStringList{"Garden Bench|3", "Garden Bench|5"}))
        << m_dialogs.texts().join('|').toStdString();
    w->close();

    QString title, status;
    QObject context;   // the check goes with the test when no dialog came
    QTimer::singleShot(0, &context, [&] {
        auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr) << "no dialog";
        title = d->windowTitle();
        QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("btnRun")), Qt::LeftButton);
        status = d->findChild<QPlainTextEdit *>(QStringLiteral("StatusBox"))->toPlainText();
        d->reject();
    });
    OpenFromFolder(QStringLiteral("Utilities"), QStringLiteral("Run MRP"));
    EXPECT_EQ(title, QStringLiteral("MRP RUN"));
    EXPECT_TRUE(status.endsWith(QStringLiteral("Completed"))) << status.toStdString();
    // One plan row per bill row and demand, each the demand times the bill's quantity per bench.
    const QString plan = QStringLiteral(
        "SELECT i.ITEMID, m.DEMANDQTY, m.ACTUALQTY, b.BOMQTY FROM MRPTABLE m JOIN ITEMMASTER i ON i.ITEMMASTERID = m.ITEMID "
        "JOIN BOMTREE b ON b.BOMTREEID = m.BOMTREEID ORDER BY m.MRPTABLEID");
    QStringList planned = Rows(plan);
    std::sort(planned.begin(), planned.end());
    EXPECT_EQ(planned, (QStringList{"Bench Frame|10|10|2", "Bench Frame|6|6|2", "Garden Bench|3|3|1", "Garden Bench|5|5|1",
                                    QString::fromUtf8(Plank) + "|15|15|3", QString::fromUtf8(Plank) + "|9|9|3",
                                    "Screw M6|24|24|8", "Screw M6|40|40|8", "Steel Leg|12|12|4", "Steel Leg|20|20|4"}));
    EXPECT_EQ(m_dialogs.texts(), QStringList());
}

} // namespace
