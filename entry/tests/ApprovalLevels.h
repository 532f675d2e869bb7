#pragma once
// Approval levels 1..count of the fixture's document type, each held by a user category of its own
// (KORVEXUSERS ids 101, 102, ...), named "Level 1", "Level 2", ...
#include "testing/docs/DocumentTypeFixture.h"

inline void AddApprovalLevels(DocumentTypeFixture &docs, int count)
{
    for (int level = 1; level <= count; ++level) {
        const QString name = QStringLiteral("Level %1").arg(level);
        docs.Exec("INSERT INTO KORVEXUSERS (KorvexUsersid, UserName, NodeLevel) VALUES (:k, :n, 1)",
                  {{"k", 100 + level}, {"n", name}});
        docs.Exec("INSERT INTO APPROVALDEF (APPROVALDEFID, USERINFOID, TRANSID, NAME, LEVELNO, APPROVALCONDITION) "
                  "VALUES (:a, :u, 'SD', :n, :a, 0)",
                  {{"a", level}, {"u", 100 + level}, {"n", name}});
    }
}
