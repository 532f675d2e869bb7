// The tool kit's utility writer on a real company: the list row and the script written together, a second save of
// the same utility replacing both, and a utility without its names refused with nothing written.
#include "docstore/tests/DbCallFixture.h"
#include "exchange/UtilityStore.h"
#include "exchange/uRunUtil.h"
#include "platform/Exception.h"

namespace {

class UtilityStoreTest : public DbCallFixture
{
protected:
    QStringList Rows()
    {
        QStringList rows;
        for (const QVariantMap &r : fx.Rows(QStringLiteral("select UtilDesc, Description, HasParam, OrdNo, utilname from utilities")))
            rows << QStringList{r.value("utildesc").toString(), r.value("description").toString(), r.value("hasparam").toString(),
                                r.value("ordno").toString(), r.value("utilname").toString()}
                        .join(u'|');
        return rows;
    }
    int Scripts() { return fx.Value(QStringLiteral("select count(*) from EXPRSET where UTILNAME is not null")).toInt(); }
};

TEST_F(UtilityStoreTest, TheRowAndTheScriptAreWrittenAndReplacedTogether)
{
    const QStringList params{"{start parameters}", "{start}", "name=who", "{end}", "{end parameters}", "{OnExecute}", "x := who"};
    SaveUtility(fx.DatabaseName, {QStringLiteral("Load; \"names\" {x}"), QStringLiteral("About it"), QStringLiteral("load"), 2, params});
    EXPECT_EQ(Rows(), QStringList{"Load; \"names\" {x}|About it|T|2|load"}) << "a parameter block: HasParam T";
    TRunUtil run(nullptr, fx.DatabaseName);
    run.SetUtilName(QStringLiteral("load"));
    EXPECT_EQ(run.Script().size(), params.size());

    // The same utility saved again under another case of its name, now without parameters: one row, one script.
    SaveUtility(fx.DatabaseName, {QStringLiteral("LOAD; \"NAMES\" {X}"), QString(), QStringLiteral("LOAD"), 1, {"{OnExecute}", "x := 1"}});
    EXPECT_EQ(Rows(), QStringList{"LOAD; \"NAMES\" {X}||F|1|LOAD"});
    EXPECT_EQ(Scripts(), 1);
    EXPECT_TRUE(HasUtility(fx.DatabaseName, QStringLiteral(" load; \"names\" {x} ")));

    EXPECT_THROW(SaveUtility(fx.DatabaseName, {QStringLiteral("No script"), QString(), QStringLiteral(" "), 3, {"{OnExecute}"}}),
                 Exception);
    EXPECT_FALSE(HasUtility(fx.DatabaseName, QStringLiteral("No script")));
    EXPECT_EQ(Scripts(), 1);
}

} // namespace
