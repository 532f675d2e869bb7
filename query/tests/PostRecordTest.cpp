// "postrecord" through the result window: the current row's cells that are fields of the document type written
// into the stored document, which is saved again in one transaction, or stays as it was.
#include "entry/tests/FillFixture.h"

#include "query/tests/CompanyIView.h"
#include "query/tests/ResultGridDriver.h"

namespace {

class PostRecord : public FillFixture
{
protected:
    void SetUp() override
    {
        FillFixture::SetUp();
        TFRMGenInputForm *w = Open();
        ASSERT_NE(w, nullptr);
        SaveNew(w, QStringLiteral("D-1"), {}, QStringLiteral("keep me"));
        delete w;
        CompanyIView v(QStringLiteral("Dockets"));
        v.View.Report.ExpressionSet = QStringLiteral("{beforeprintreport}\naddoption({Post})\naddoption({Blank})\n"
                                                     "{onclick post}\nsetcolumnvalue({docno},{D-9})\n"
                                                     "setcolumnvalue({other},{zzz})\npostrecord({SD}, sdmainid)\n"
                                                     "{onclick blank}\nsetcolumnvalue({docno},{})\n"
                                                     "postrecord({SD}, sdmainid)\n");
        TSQL &s = v.View.AddSql(QStringLiteral("Dockets"), QStringLiteral("select SDMAINid, DocNo, 'x' as Other from SDMAIN"));
        v.View.AddColumn(QStringLiteral("sdmainid"), QStringLiteral("Numeric"), &s);
        v.View.AddColumn(QStringLiteral("docno"), QStringLiteral("Character"), &s);
        v.View.AddColumn(QStringLiteral("other"), QStringLiteral("Character"), &s);
        v.Save([this](const QString &sql) { docs.Exec(sql); });
        window = TfrmKorvexQuery::ShowQuery(QStringLiteral("Dockets"));
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }
    void TearDown() override
    {
        delete window.data();
        FillFixture::TearDown();
    }
    QStringList Docket()
    {
        return docs.Rows(QStringLiteral("select m.DocNo, m.DocDate, d.Remarks from SDMAIN m, SDDETAIL d"));
    }

    QPointer<TfrmKorvexQuery> window;
};

TEST_F(PostRecord, OnlyTheDocumentsFieldsChangeAndAFailedValidationLeavesTheDocument)
{
    const QStringList before = Docket();
    ASSERT_EQ(before.size(), 1);
    const int row = window->Engine().Grid()->FixedRows();
    ASSERT_TRUE(ChooseOption(window, row, QStringLiteral("Post")));
    EXPECT_EQ(m_dialogs.texts(), QStringList());
    QStringList expected = before;
    expected[0].replace(QLatin1String("D-1|"), QLatin1String("D-9|"));
    EXPECT_EQ(Docket(), expected) << "the date and the remarks as they were";

    ASSERT_TRUE(ChooseOption(window, row, QStringLiteral("Blank")));
    ASSERT_EQ(m_dialogs.texts().size(), 1);
    EXPECT_TRUE(m_dialogs.texts().first().startsWith(QLatin1String("Transaction not saved. "))) << m_dialogs.texts().first().toStdString();
    EXPECT_GT(m_dialogs.texts().first().size(), QStringLiteral("Transaction not saved. ").size());
    EXPECT_EQ(Docket(), expected);
}

} // namespace
