// New document names: the first "word + n" that no stored document holds, compared in capitals.
#include "designer/ui/NewDocumentNames.h"
#include "testing/BoundSql.h"
#include "testing/TestInstallation.h"

#include <gtest/gtest.h>

TEST(DocumentNaming, FirstFreeNumberInCapitalsAndPastNinetyNine)
{
    TestInstallation inst;
    const auto db = inst.Connect(QStringLiteral("NamingDB"), inst.CreateCompany(QStringLiteral("NAMES")));
    auto add = [](int id, const QString &transId, const QString &desc) {
        ExecBound(QStringLiteral("NamingDB"),
                  QStringLiteral("insert into TRANSDEFMASTER (TransDefMasterid, Transid, TransDesc) values (:i, :t, :d)"),
                  {{QStringLiteral("i"), id}, {QStringLiteral("t"), transId}, {QStringLiteral("d"), desc}});
    };
    const QString word = QStringLiteral("Doc");
    EXPECT_EQ(NewDocumentNames::FirstFreeName(QStringLiteral("NamingDB"), word, QStringLiteral("Transid")), "Doc1");
    add(1, QStringLiteral("DOC1"), QStringLiteral("Sales"));
    add(2, QStringLiteral("doc2"), QStringLiteral("Purchase"));
    // Both spellings occupy their number: DOC1 takes 1 and doc2 takes 2, so 3 is the first one
    // free.
    EXPECT_EQ(NewDocumentNames::FirstFreeName(QStringLiteral("NamingDB"), word, QStringLiteral("Transid")), "Doc3")
        << "taken ids are compared without regard to case";
    // The third argument picks the column to search, here the descriptions. Sales is stored
    // without a number, yet the result still carries one, and no description reads Sales1.
    EXPECT_EQ(NewDocumentNames::FirstFreeName(QStringLiteral("NamingDB"), QStringLiteral("Sales"),
                                                     QStringLiteral("TransDesc")),
              "Sales1");
    // Rows 1 and 2 are already stored, so the loop starts at 3. With it the ids 1 to 99 are taken
    // without a gap, and the search has to go on into three digits.
    for (int n = 3; n <= 99; ++n)
        add(n, QStringLiteral("Doc%1").arg(n), QStringLiteral("D%1").arg(n));
    EXPECT_EQ(NewDocumentNames::FirstFreeName(QStringLiteral("NamingDB"), word, QStringLiteral("Transid")), "Doc100")
        << "a new document never gets the name of a stored one";
}
