// The schema catalogue answers for the company's own tables, not for those of the attached template.
#include "platform/SchemaCatalogue.h"
#include "platform/TDatabase.h"
#include "testing/TestInstallation.h"

#include <gtest/gtest.h>

TEST(SchemaCatalogue, AnswersForTheCompanyAloneUnlessTheTemplateIsNamed)
{
    TestInstallation inst;
    auto db = inst.Connect("KorvexPDM", inst.CreateCompany("ACME"));
    // A company whose table is missing: the template still has it.
    db->ExecSQL("DROP TABLE CURRENCY");
    db->ExecSQL("CREATE TABLE SOMAIN (SOMAINid Double PRIMARY KEY, docno Text(20))");

    EXPECT_FALSE(SchemaCatalogue::TableExists("KorvexPDM", "CURRENCY"));
    EXPECT_TRUE(SchemaCatalogue::TableExists("KorvexPDM", "CURRENCY", "TARNSOURCE"));
    EXPECT_TRUE(SchemaCatalogue::ColumnExists("KorvexPDM", "somain", "DOCNO"));
    EXPECT_FALSE(SchemaCatalogue::ColumnExists("KorvexPDM", "SOMAIN", "qty"));
    EXPECT_EQ(SchemaCatalogue::ColumnType("KorvexPDM", "SOMAIN", "SOMAINid"), "REAL");
    EXPECT_FALSE(SchemaCatalogue::TableExists("KorvexPDM", "x'; drop table SOMAIN; --"));
    EXPECT_TRUE(SchemaCatalogue::TableExists("KorvexPDM", "SOMAIN"));
}
