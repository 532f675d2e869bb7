// The demo's Day Book as a user opens it from the menu explorer: the parameter form with its two dates, the
// invoices of the period with a subtotal per date and the grand total, and the window closed again.
#include "demo/tests/DemoRoadFixture.h"

#include "entry/tests/RenderCheck.h"
#include "platform/Clock.h"
#include "query/uKorvexQuery.h"
#include "query/ui/ResultGridModel.h"
#include "query/ui/uKorvexQueryMain.h"
#include "query/ui/uQueryParamsWindow.h"

#include <QDateEdit>
#include <QLabel>
#include <QTimer>

namespace {

// One invoice with its lines, as a save writes its rows.
void Invoice(const QString &db, int id, const QString &number, const QDate &date, const QString &customer,
             const QString &city, const QList<double> &amounts)
{
    ExecBound(db, QStringLiteral("INSERT INTO SINVMAIN (SINVMAINid, InvoiceNo, InvoiceDate, Customer, City) VALUES "
                                 "(:i, :n, :d, (SELECT CUSTOMERSid FROM CUSTOMERS WHERE CustomerName = :c), :city)"),
              {{"i", id}, {"n", number}, {"d", date}, {"c", customer}, {"city", city}});
    int line = 0;
    for (double a : amounts)
        ExecBound(db, QStringLiteral("INSERT INTO SINVLINES (SINVLINESid, SINVMAINId, Qty, Rate, Amount) VALUES "
                                     "(:l, :i, 1, :a, :a)"),
                  {{"l", id * 100 + ++line}, {"i", id}, {"a", a}});
}

} // namespace

TEST_F(DemoRoad, TheDayBookShowsTheInvoicesOfThePeriod)
{
    SignIn();
    RegisterQueryHandlers();
    const QDate today = Clock::today();
    const QDate start(today.year(), 1, 1);
    const QString db = m_pdm->DatabaseName;
    Invoice(db, 1, QStringLiteral("SINV000001"), start, QStringLiteral("Asha Traders"), QStringLiteral("Pune"), {250, 490});
    Invoice(db, 2, QStringLiteral("SINV000002"), start, QStringLiteral("Bharat Stores"), QStringLiteral("Mumbai"), {3800});
    Invoice(db, 3, QStringLiteral("SINV000003"), today.addDays(1), QStringLiteral("City Mart"), QStringLiteral("Chennai"), {5});

    auto *tree = Child<QTreeWidget>(m_form->Explorer(), QStringLiteral("tvwFunction"));
    ASSERT_NE(tree, nullptr);
    tree->expandAll();
    const QList<QTreeWidgetItem *> found = tree->findItems(QStringLiteral("Day Book"), Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(found.size(), 1);
    bool asked = false;
    QTimer::singleShot(0, [&] {
        auto *form = qobject_cast<TfrmKorvexQueryParams *>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr) << "the parameter form";
        asked = true;
        auto *from = form->findChild<QDateEdit *>(QStringLiteral("FromDate"));
        auto *to = form->findChild<QDateEdit *>(QStringLiteral("ToDate"));
        ASSERT_TRUE(from && to);
        EXPECT_EQ(from->date(), start) << "the year's start";
        EXPECT_EQ(to->date(), today);
        SaveAndCheck(form, QStringLiteral("DayBookParameters.png"));
        QTest::mouseClick(form->findChild<QToolButton *>(QStringLiteral("SBPreview")), Qt::LeftButton);
    });
    DoubleClickItem(tree, found.first());
    ASSERT_TRUE(asked);
    TfrmKorvexQuery *w = nullptr;
    for (const TOpenWindow &o : OpenWindows::Instance().Windows())
        if (o.Kind == QLatin1String("query"))
            w = qobject_cast<TfrmKorvexQuery *>(o.Window.data());
    ASSERT_NE(w, nullptr) << m_dialogs.texts().join('|').toStdString();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    EXPECT_EQ(w->findChild<QLabel *>(QStringLiteral("Heading1"))->text(), QStringLiteral("Day Book"));
    EXPECT_EQ(w->findChild<QLabel *>(QStringLiteral("StatusPanel1"))->text(), QStringLiteral("Total Records : 2"))
        << "the invoice after today is outside the period";
    QStringList rows;
    const ResultGrid &grid = *w->Engine().Grid();
    for (int r = grid.FixedRows(); r < grid.RowCount(); ++r) {
        QStringList cells;
        for (int c = 1; c <= 5; ++c)
            cells << grid.Cell(c, r).trimmed();
        if (!cells.join(QString()).isEmpty())
            rows << cells.join(u'|');
    }
    ASSERT_EQ(rows.size(), 4) << rows.join(QStringLiteral(" / ")).toStdString();
    // The date cell shows the date as the column holds it.
    EXPECT_EQ(rows[0].section(u'|', 1), QStringLiteral("SINV000001|Asha Traders|Pune|740.00"));
    EXPECT_EQ(rows[1].section(u'|', 1), QStringLiteral("SINV000002|Bharat Stores|Mumbai|3800.00"));
    EXPECT_FALSE(rows[0].section(u'|', 0, 0).isEmpty());
    EXPECT_TRUE(rows[2].startsWith(QStringLiteral("Total"))) << rows[2].toStdString();
    EXPECT_TRUE(rows[2].endsWith(QStringLiteral("4540.00"))) << "the subtotal of the date: " << rows[2].toStdString();
    EXPECT_TRUE(rows[3].endsWith(QStringLiteral("4540.00"))) << "the grand total: " << rows[3].toStdString();
    SaveAndCheck(w, QStringLiteral("DayBook.png"));

    QTest::mouseClick(w->findChild<QToolButton *>(QStringLiteral("SBClose")), Qt::LeftButton);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(OpenWindows::Instance().Count(), 0) << "out of the switch box";
    EXPECT_TRUE(m_dialogs.texts().isEmpty()) << m_dialogs.texts().join('|').toStdString();
}
