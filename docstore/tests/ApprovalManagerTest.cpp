// Approval levels of the headless document's type "DC": three levels (Clerks 1, Managers 2, Directors 3), an
// Auditors category at level 1 whose condition approves outright, a link operation granted at level 2, a group-map
// operation at level 1, and the approval sub-forms of the four actions.
#include "docstore/UApprovalManager.h"
#include "docstore/tests/DbCallFixture.h"
#include "expr/UKorvexEVAL.h"
#include "platform/Exception.h"
#include "platform/TransactionGuard.h"

namespace {

// The keys of the user categories the tests act as, doubles like the record keys bound in the
// inserts. Nobody gets a KORVEXUSERS row but no approval level; Guests gets a level whose
// condition has no expression row. That keeps "no level" and "no usable condition" apart as two
// separate cases.
constexpr double Clerks = 101, Managers = 102, Directors = 103, Auditors = 104, Nobody = 105, Guests = 106;
// Definition ids that the OPERATIONDEF rows of SetUp point at. They differ so that a test can pair
// the right operation type with the wrong definition and expect a refusal.
constexpr double LinkDef = 77, MatchDef = 88;

// SetUp stores the levels, operations and sub-forms of type DC before a test calls Make, because
// the approval manager reads them while the document is built. A test then picks a category and a
// Mode, runs ProcessSave and checks the level, the status and the recorded operations.
class ApprovalManagerTest : public DbCallFixture
{
protected:
    void SetUp() override
    {
        DbCallFixture::SetUp();
        // The acting user's id, separate from the category: OperationRows shows it as userid=9001
        // in a recorded operation.
        Current().CurUserId = 9001;
        // The order of these rows matters. Their APPROVALDEFID is counted from 1, and the
        // OPERATIONDEF rows further down name 2 (Managers) and 1 (Clerks) as plain numbers, so a
        // row inserted in front would move the operations to other levels.
        const struct
        {
            double category;
            const char *name;
            int level;
            const char *condition; // REPEXPR text; none when empty
        } levels[] = {{Clerks, "Clerks", 1, ""},
                      {Managers, "Managers", 2, "{f}"},
                      {Directors, "Directors", 3, ""},
                      {Auditors, "Auditors", 1, "{t}"}};
        int id = 1;
        for (const auto &l : levels) {
            fx.Exec(QStringLiteral("insert into KORVEXUSERS (KorvexUsersid, UserName, NodeLevel) values (:k, :n, 1)"),
                    {{"k", l.category}, {"n", QString::fromLatin1(l.name)}});
            // A level without a condition stores 0; otherwise the condition text is saved as an
            // expression first and its id is stored in APPROVALCONDITION.
            const double cond = *l.condition ? fx.AddExpression(QStringLiteral("DC"), QString::fromLatin1(l.condition)) : 0;
            fx.Exec(QStringLiteral("insert into APPROVALDEF (APPROVALDEFID, USERINFOID, TRANSID, NAME, LEVELNO, "
                                   "APPROVALCONDITION) values (:a, :u, 'DC', :n, :l, :c)"),
                    {{"a", id}, {"u", l.category}, {"n", QString::fromLatin1(l.name)}, {"l", l.level}, {"c", cond}});
            ++id;
        }
        // This category is named Visitors and has no APPROVALDEF row. The sending test picks it by
        // that name to see which level a known category without one of its own is given.
        fx.Exec(QStringLiteral("insert into KORVEXUSERS (KorvexUsersid, UserName, NodeLevel) values (:k, 'Visitors', 1)"),
                {{"k", Nobody}});
        // A condition whose REPEXPR row is missing: no condition.
        fx.Exec(QStringLiteral("insert into KORVEXUSERS (KorvexUsersid, UserName, NodeLevel) values (:k, 'Guests', 1)"),
                {{"k", Guests}});
        fx.Exec(QStringLiteral("insert into APPROVALDEF (APPROVALDEFID, USERINFOID, TRANSID, NAME, LEVELNO, "
                               "APPROVALCONDITION) values (6, :u, 'DC', 'Guests', 2, 424242)"),
                {{"u", Guests}});
        // The link at the Managers' level, the group map at the Clerks' level.
        fx.Exec(QStringLiteral("insert into OPERATIONDEF (OPERATIONDEFID, APPROVALDEFID, OPERATIONTYPE, TRANSID, "
                               "DEFINITIONID) values (11, 2, 'L', 'DC', :d), (12, 1, 'm', 'DC', :m)"),
                {{"d", LinkDef}, {"m", MatchDef}});
        int sub = 50;
        // The frame types are stored in mixed case while the names are lower-cased, so finding
        // form_r for a rejection also shows that the stored case does not matter. The increment is
        // joined by a comma to keep it inside the loop body, which has no braces; keys and frame
        // numbers run from 50 to 53.
        for (const char *t : {"A", "r", "P", "e"})
            fx.Exec(QStringLiteral("insert into SUBFORMDEF (SubformDefid, Transid, Name, FrameNo, FrameType) values "
                                   "(:k, 'DC', :n, :f, :t)"),
                    {{"k", sub}, {"n", QStringLiteral("form_") + QString::fromLatin1(t).toLower()}, {"f", sub},
                     {"t", QString::fromLatin1(t)}}), ++sub;
        // Recorded operations go to this table, one row an operation with the document's key and
        // the user. The tests count its rows to tell a new grant from one found again.
        fx.Exec(QStringLiteral("Create Table DCOPERATIONS (DCOPERATIONSID Number, DCMAINid Number, OperationType "
                               "Text(1), DefinitionId Double, UserID Double)"));
    }
    void TearDown() override { DbCallFixture::TearDown(); }

    // Saves a filled document with the manager's current mode; answers its record id.
    // A save as the entry window runs one: the approval manager decides level and status before the save
    // transaction, and the evaluator's ApprovalNo follows the store's level.
    double SaveAs(TDbCall &d, double category)
    {
        // The category has to be set before SetTransId, which picks up the level and condition
        // belonging to the current category; setting it afterwards would save with the previous
        // category's level.
        Current().CurCategoryId = RecordId(category);
        d.Approvals->SetTransId(QStringLiteral("DC"));
        d.Approvals->ProcessSave();
        // Copied after ProcessSave, because that call decides the level; taken earlier, the
        // variable would hold the level of the save before.
        d.Evaluator->RegisterVariable(QStringLiteral("ApprovalNo"), u'n', QString::number(d.Store->ApprovalLevel));
        TransactionGuard tx(fx.Db());
        d.SaveDocument();
        // An EXPECT and not an ASSERT, since gtest's fatal assertions cannot be used in a function
        // that returns a value. After a rejected document the helper reports it and carries on.
        EXPECT_EQ(d.ValidationText, QString());
        tx.Commit();
        // The highest key is the saved record when the save inserted one. After an edit of an
        // older record it could be a different row, so the director's save of a loaded document
        // does not use the answer.
        return fx.Value(QStringLiteral("select max(DCMAINid) from DCMAIN")).toDouble();
    }

    // Rows as text, one "column=value;..." line a row, columns in name order.
    static QStringList Text(const QList<QVariantMap> &rows)
    {
        QStringList out;
        for (const QVariantMap &r : rows) {
            QStringList cells;
            // QVariantMap iterates in the order of its keys as the database spells them; the
            // lower-casing happens afterwards and does not change the order. Expected texts
            // therefore list dcmainid before definitionid.
            for (auto it = r.begin(); it != r.end(); ++it)
            {
                const QVariant &v = it.value();
                // Keys and levels come back as doubles. A whole one is printed without a fraction
                // or exponent, so 2.0 becomes "2", while 2.5 goes through toString.
                const bool whole = v.typeId() == QMetaType::Double && v.toDouble() == double(qint64(v.toDouble()));
                cells << it.key().toLower() + u'=' + (whole ? QString::number(qint64(v.toDouble())) : v.toString());
            }
            out << cells.join(u';');
        }
        return out;
    }
    QStringList OperationRows()
    {
        // Sorting by definition puts the link (77) before the group map (88), whichever of them
        // was recorded first.
        return Text(fx.Rows(QStringLiteral("select DCMAINid, OperationType, DefinitionId, UserID from DCOPERATIONS "
                                           "order by DefinitionId")));
    }
};

// Runs ProcessSave alone, without saving, for one category and mode at a time. Auditors sit at
// level 1, but their condition answers t, so the document goes straight to the top level 3 with
// status A; Managers at level 2 have a condition answering f and stay waiting at 2.
TEST_F(ApprovalManagerTest, LevelStatusAndSubFormByCategoryAndMode)
{
    // The modes are 0 approve, 1 reject, 2 pending, 3 send, 4 plain save and 5 delete. Only the
    // first four have a sub-form. Approving gives A at the top level and W below it, whereas the
    // other three actions give their own letter at the category's level.
    const struct
    {
        double category;
        int mode;
        int level;
        const char *status;
        const char *subForm;
        const char *why;
    } cases[] = {
        {Managers, 4, 2, "W", "", "level 2 of 3 waits; its condition answers f"},
        {Directors, 4, 3, "A", "", "the top level approves"},
        {Auditors, 4, 3, "A", "", "a condition answering t approves below the top"},
        {Nobody, 4, 0, "W", "", "a category without a level"},
        {Guests, 4, 2, "W", "", "a condition without its expression row never approves"},
        {Clerks, 0, 1, "W", "form_a", "approve below the top"},
        {Directors, 0, 3, "A", "form_a", "approve at the top"},
        {Clerks, 1, 1, "R", "form_r", "reject"},
        {Clerks, 2, 1, "P", "form_p", "pending"},
        {Clerks, 3, 1, "E", "form_e", "send"},
        {Managers, 5, 2, "", "", "delete keeps the status it found"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        // Set before Make, since the manager reads the category's level as part of the build.
        Current().CurCategoryId = RecordId(c.category);
        auto d = Make();
        EXPECT_TRUE(d->Approvals->HasLevels);
        EXPECT_EQ(d->Approvals->TopLevel, 3);
        d->Approvals->Mode = c.mode;
        // A leftover name shows that ProcessSave clears SubFormName in the modes without a
        // sub-form; with an empty start, modes 4 and 5 would pass even if it were left alone.
        d->Approvals->SubFormName = QStringLiteral("stale");
        d->Approvals->ProcessSave();
        EXPECT_EQ(d->Store->ApprovalLevel, c.level);
        EXPECT_EQ(d->Store->ApprovalStatus, QString::fromLatin1(c.status));
        EXPECT_EQ(d->Approvals->SubFormName, QString::fromLatin1(c.subForm));
    }
}

// One document waits at level 2 and is then approved by the director, another is rejected by a
// clerk. Both are final after that: ProcessSave throws for them before a save and before a
// deletion.
TEST_F(ApprovalManagerTest, SavesWriteTheLevelAndApprovedOrRejectedDocumentsAreRefused)
{
    auto d = Make();
    Fill(*d, QStringLiteral("Acme"), QStringLiteral("5"));
    const double waiting = SaveAs(*d, Managers);
    EXPECT_EQ(Text(fx.Rows(QStringLiteral("select Approval, ApprovalStatus, MaxApproved from DCMAIN where DCMAINid = :i"),
                           {{"i", waiting}})),
              QStringList{QStringLiteral("approval=2;approvalstatus=W;maxapproved=2")});
    EXPECT_EQ(d->Evaluator->GetVariable(QStringLiteral("ApprovalNo")), QStringLiteral("2"));

    // The director approves the waiting document.
    d->LoadRecord(waiting);
    // The loaded document still waits, so it may be changed. The save updates the same record, and
    // the director's top level turns W into A.
    SaveAs(*d, Directors);
    EXPECT_EQ(fx.Value(QStringLiteral("select ApprovalStatus from DCMAIN where DCMAINid = :i"), {{"i", waiting}}),
              QVariant(QStringLiteral("A")));

    Fill(*d, QStringLiteral("Beta"), QStringLiteral("7"));
    // Mode stays on the manager through the SetTransId inside SaveAs, so it can be chosen before
    // the helper is called.
    d->Approvals->Mode = 1;
    const double rejected = SaveAs(*d, Clerks);
    EXPECT_EQ(fx.Value(QStringLiteral("select ApprovalStatus from DCMAIN where DCMAINid = :i"), {{"i", rejected}}),
              QVariant(QStringLiteral("R")));

    for (const double id : {waiting, rejected}) {
        for (const int mode : {4, 5}) {
            d->Approvals->Mode = mode;
            d->LoadRecord(id);
            // A visible change to the loaded document: had one of the four rounds been written,
            // the party names read at the end would include "Changed".
            d->Store->StoreFieldByName(QStringLiteral("party"), 1, QStringLiteral("Changed"));
            TransactionGuard tx(fx.Db());
            try {
                d->Approvals->ProcessSave(); // before a save (mode 4) and before a deletion (mode 5)
                ADD_FAILURE() << "no error for mode " << mode;
            } catch (const Exception &e) {
                EXPECT_EQ(e.Message(), QStringLiteral("Can not modify/Delete approved or Rejected document"));
            }
            // Drops the refused edit, so that the next round loads the stored record into an empty
            // document.
            d->ResetDocument();
        }
    }
    EXPECT_EQ(Text(fx.Rows(QStringLiteral("select party from DCMAIN order by party"))),
              (QStringList{QStringLiteral("party=Acme"), QStringLiteral("party=Beta")}))
        << "nothing written";
}

// Follows one document through its life. At level 1 the group map is recorded, at level 2 the link
// is added, pending and send leave both rows alone, and deletion takes them away one by one, so
// the row count goes 1, 2, 2, 1, 0.
TEST_F(ApprovalManagerTest, OperationsAreGrantedAtTheirLevelRecordedOnceAndRemovedOnReversal)
{
    auto d = Make();
    // Level 1: the link waits for level 2, the group map is granted and recorded.
    Current().CurCategoryId = RecordId(Clerks);
    d->Approvals->SetTransId(QStringLiteral("DC"));
    double id = 0;
    {
        TransactionGuard tx(fx.Db());
        Fill(*d, QStringLiteral("Acme"), QStringLiteral("5"));
        // The order is fixed: ProcessSave decides the level that grants are measured against, and
        // Save yields the record id that an operation row carries. Authorizing comes last, inside
        // the same transaction, so the document and its operations are committed together.
        d->Approvals->ProcessSave();
        d->Store->Save();
        id = d->Store->SavedMainRecordId;
        // Starts as true so that the refusal below is seen to write false into it and not merely
        // leave it untouched.
        bool recorded = true;
        EXPECT_FALSE(d->Approvals->AuthorizeOperation(QStringLiteral("l"), LinkDef, recorded));
        EXPECT_FALSE(recorded);
        EXPECT_TRUE(d->Approvals->AuthorizeOperation(QStringLiteral("M"), MatchDef, recorded));
        EXPECT_TRUE(recorded);
        EXPECT_FALSE(d->Approvals->AuthorizeOperation(QStringLiteral("m"), LinkDef)) << "type and id go together";
        tx.Commit();
    }
    d->ResetDocument();
    // The definition was stored with type "m" and the operation is recorded as "M", so the type is
    // normalized to upper case on the way in.
    EXPECT_EQ(OperationRows(), QStringList{QStringLiteral("dcmainid=%1;definitionid=88;operationtype=M;userid=9001")
                                               .arg(QString::number(qint64(id)))});

    // Level 2 grants the link once; the next save finds both rows.
    Current().CurCategoryId = RecordId(Managers);
    d->Approvals->SetTransId(QStringLiteral("DC"));
    // In the first pass the link is new and recorded, while the group map is found from the save
    // at level 1. In the second pass both are found: they are still allowed, but recorded comes
    // back false and the table keeps two rows.
    for (const bool first : {true, false}) {
        SCOPED_TRACE(first ? "first save at level 2" : "next save");
        d->LoadRecord(id);
        TransactionGuard tx(fx.Db());
        d->Approvals->ProcessSave();
        d->Store->Save();
        bool recorded = false;
        EXPECT_TRUE(d->Approvals->AuthorizeOperation(QStringLiteral("L"), LinkDef, recorded));
        EXPECT_EQ(recorded, first);
        EXPECT_TRUE(d->Approvals->AuthorizeOperation(QStringLiteral("m"), MatchDef, recorded));
        EXPECT_FALSE(recorded);
        tx.Commit();
        d->ResetDocument();
        EXPECT_EQ(OperationRows().size(), 2);
    }

    // Pending and send allow recorded operations only and change nothing.
    for (const int mode : {2, 3}) {
        // In these modes permission depends on a recorded row: the link has one and is allowed,
        // definition 999 has none and is refused. No transaction is opened, as nothing is written.
        d->Approvals->Mode = mode;
        d->LoadRecord(id);
        d->Approvals->ProcessSave();
        EXPECT_TRUE(d->Approvals->AuthorizeOperation(QStringLiteral("l"), LinkDef));
        EXPECT_FALSE(d->Approvals->AuthorizeOperation(QStringLiteral("l"), 999));
        d->ResetDocument();
    }
    EXPECT_EQ(OperationRows().size(), 2);

    // Deleting reverses each recorded operation once.
    d->Approvals->Mode = 5;
    d->LoadRecord(id);
    {
        TransactionGuard tx(fx.Db());
        d->Approvals->ProcessSave();
        EXPECT_TRUE(d->Approvals->AuthorizeOperation(QStringLiteral("l"), LinkDef));
        EXPECT_EQ(OperationRows().size(), 1);
        EXPECT_FALSE(d->Approvals->AuthorizeOperation(QStringLiteral("l"), LinkDef)) << "already reversed";
        EXPECT_TRUE(d->Approvals->AuthorizeOperation(QStringLiteral("m"), MatchDef));
        tx.Commit();
    }
    EXPECT_EQ(OperationRows(), QStringList());
}

// After a send, the user names the category that is to receive the document, and SetLevelForUser
// moves the level to that category's while the status stays E.
TEST_F(ApprovalManagerTest, SendingSetsTheChosenCategorysLevel)
{
    Current().CurCategoryId = RecordId(Clerks);
    auto d = Make();
    d->Approvals->Mode = 3;
    d->Approvals->ProcessSave();
    // An empty or unknown name leaves the Clerks' level 1 that ProcessSave set. Names are matched
    // trimmed and without regard to case, so "  mANAGERS " gives 2. Visitors exists but has no
    // level and gets the top one, 3.
    const struct
    {
        const char *name;
        int level;
    } cases[] = {{"", 1}, {"Unknown", 1}, {"  mANAGERS ", 2}, {"Directors", 3}, {"Visitors", 3}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        d->Approvals->SetLevelForUser(QString::fromLatin1(c.name));
        EXPECT_EQ(d->Store->ApprovalLevel, c.level);
        EXPECT_EQ(d->Store->ApprovalStatus, QStringLiteral("E"));
    }
}

TEST_F(ApprovalManagerTest, ATypeNameWithQuotesIsBoundNotSqlText)
{
    Current().CurCategoryId = RecordId(Managers);
    auto d = Make();
    // Pasted into the statement, the first name would match every row and the second would break
    // the syntax. As bound values they match no type, while "dc" finds DC whatever the case. Make
    // has already loaded DC, so the first two rounds also show that SetTransId clears the earlier
    // levels and condition.
    for (const char *name : {"x' or '1'='1", "D'C", "dc"}) {
        SCOPED_TRACE(name);
        d->Approvals->SetTransId(QString::fromLatin1(name));
        const bool known = QString::fromLatin1(name) == u"dc";
        EXPECT_EQ(d->Approvals->HasLevels, known);
        EXPECT_EQ(d->Approvals->TopLevel, known ? 3 : 0);
        EXPECT_EQ(d->Approvals->UserCondition, known ? QStringLiteral("{f}") : QString());
    }
}

// A type without levels: status "W", level 0, every operation allowed and nothing recorded.
class NoApprovalLevelsTest : public DbCallFixture
{
};

// Without approval levels the mode makes no difference: even reject and delete end in level 0 and
// status W, and an operation is granted without being recorded.
TEST_F(NoApprovalLevelsTest, EverythingIsAllowed)
{
    Current().CurCategoryId = RecordId(Managers);
    auto d = Make();
    EXPECT_FALSE(d->Approvals->HasLevels);
    EXPECT_EQ(d->Approvals->TopLevel, 0);
    for (const int mode : {0, 1, 2, 3, 4, 5}) {
        SCOPED_TRACE(mode);
        d->Approvals->Mode = mode;
        // A level other than 0, so that ProcessSave is seen to reset it in each mode.
        d->Store->ApprovalLevel = 7;
        d->Approvals->ProcessSave();
        EXPECT_EQ(d->Store->ApprovalLevel, 0);
        EXPECT_EQ(d->Store->ApprovalStatus, QStringLiteral("W"));
        bool recorded = true;
        EXPECT_TRUE(d->Approvals->AuthorizeOperation(QStringLiteral("l"), LinkDef, recorded));
        EXPECT_FALSE(recorded);
    }
}

} // namespace
