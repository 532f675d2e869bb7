// The field controls and the value-list dialog rendered to pictures beside the test binary, for a look by eye;
// each picture has the window's size and is not one flat colour.
#include "entry/tests/GridFixture.h"
#include "entry/tests/RenderCheck.h"

#include "entry/ImageComp.h"
#include "entry/KorvexMemo.h"
#include "entry/UFromListEdit.h"
#include "entry/UProGridForm.h"
#include "shell/GridTotalsBar.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QPixmap>

namespace {

// Fills real entry controls with sample data, opens a look-up list by typing, and hands the window
// to SaveAndCheck, which writes a PNG and tests its size and that it holds more than one colour.
// The grid fixture supplies the window, the database and the helpers that add and enter controls.
// Values go in before the window is shown; typing follows once it is shown and the control has
// been entered.
class Render : public GridFixture
{
};

TEST_F(Render, FieldPanelAndValueListDialog)
{
    auto *qty = AddEdit(QStringLiteral("qty"), 10);
    qty->SetDataType(u'n');
    qty->SetDecimal(2);
    qty->SetDisplayText(QStringLiteral("1234.5"));
    auto *memo = Add<TKorvexMemo>(QStringLiteral("note"), 10, 50, 200, 60);
    memo->setPlainText(QStringLiteral("Two lines\nof notes"));
    auto *cust = Add<TFromListEdit>(QStringLiteral("cust"), 10, 130);
    cust->SetSearchQuery(Query(QStringLiteral("SELECT CustomerId, CustName FROM CUSTOMER ORDER BY CustName")));
    cust->SetShowListButton(true);
    auto *photo = Add<TImageComp>(QStringLiteral("photo"), 260, 10, 200, 150);
    QImage picture(120, 90, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QByteArray bytes;
    {
        // The inner scope closes the buffer before bytes is handed to the picture field.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
    }
    ASSERT_TRUE(photo->LoadPictureData(bytes, QStringLiteral("png")));
    ShowWindow();
    Enter(cust);
    Type(cust->InnerEdit, QStringLiteral("a"));
    // Without this check the picture could be saved with the list closed and still pass, since the
    // other controls already give it more than one colour.
    ASSERT_TRUE(cust->ListVisible());
    SaveAndCheck(m_window, QStringLiteral("entry-field-controls.png"));

    // Both rows carry the document id and field name that the form is given below, so
    // OpenValueList has values to offer.
    AddListValue(1, QStringLiteral("SO"), QStringLiteral("unit"), QStringLiteral("Nos"));
    AddListValue(2, QStringLiteral("SO"), QStringLiteral("unit"), QStringLiteral("Dozen"));
    TProGridForm form;
    form.FieldName = QStringLiteral("unit");
    form.DocumentId = QStringLiteral("SO");
    form.DatabaseName = QString::fromLatin1(DbName);
    ASSERT_TRUE(form.OpenValueList());
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    SaveAndCheck(&form, QStringLiteral("entry-value-list.png"));
}

TEST_F(Render, GridWithRowsTotalsAndAnOpenLookupList)
{
    m_window->resize(520, 360);
    TKorvexGrid *g = AddGrid({{QStringLiteral("cust"), QStringLiteral("C"), 20},
                              {QStringLiteral("qty"), QStringLiteral("N"), 8, 2},
                              {QStringLiteral("amount"), QStringLiteral("N"), 10, 2}},
                             4);
    g->setGeometry(10, 10, 480, 180);
    g->SetColumnTotalFlag(2, true);
    g->SetColumnTotalFlag(3, true);
    const QStringList names = {QStringLiteral("Abacus"), QStringLiteral("Abbey"), QStringLiteral("Baker")};
    // Three of the four rows are filled; row 4 stays empty for the look-up typed below. The
    // amounts are 1250.5, 2501 and 3751.5, which add up to the 7,503.00 expected in the totals
    // bar.
    for (int r = 1; r <= 3; ++r) {
        g->SetCells(1, r, names.at(r - 1));
        g->SetCells(2, r, QString::number(r * 2));
        g->SetCells(3, r, QString::number(r * 1250.5));
        g->FormatNumericCell(2, r);
        g->FormatNumericCell(3, r);
    }
    BindCustomers(g, 1);
    ShowWindow();
    EnterGrid(g);
    g->SelectCell(1, 4);
    Keys(g, QStringLiteral("a"));
    ASSERT_TRUE(g->LookupListVisible());
    EXPECT_EQ(g->KorvexBar()->PanelText(3), QStringLiteral("7,503.00"));
    SaveAndCheck(m_window, QStringLiteral("entry-grid.png"));
}

} // namespace
