#include "accounting/tests/TreeDocFixture.h"

#include "entry/tests/RenderCheck.h"

TEST_F(TreeDocWindow, ShowsTheTreeBesideTheScreenAndLoadsNodesByClickAndKeys)
{
    TfrmTreeDocForm *w = Open();
    ASSERT_NE(w, nullptr) << dialogs.texts().join(u'|').toStdString();
    ASSERT_NE(w->Tree(), nullptr);
    EXPECT_EQ(Shown(w), (QStringList{"Assets", "Current", "Cash", "Bank", "Petty", "Fixed", "Cash", "Liabilities",
                                     "Loans", "Loan A", "Loan B", "Loan C", "Capital"}));
    EXPECT_EQ(Screen(w, "MNAME"), "Assets");
    ClickRow(w, 3);
    EXPECT_EQ(Screen(w, "MNAME"), "Bank");
    EXPECT_FALSE(w->IsNew);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(Screen(w, "MNAME"), "Petty");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    EXPECT_EQ(Screen(w, "MNAME"), "Cash");
    EXPECT_EQ(Screen(w, "SHORTID"), "CAS");
    SaveAndCheck(w, QStringLiteral("TreeDocForm.png"));
}
