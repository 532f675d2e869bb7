// The option dispatcher's rule table against recording handlers, and the open-window list it reads.
#include "foundation/CurrentValues.h"
#include "foundation/OpenWindows.h"
#include "foundation/uDebugForm.h"
#include "foundation/uDispatch.h"
#include "platform/Exception.h"
#include "platform/ScriptedDialogs.h"

#include <QObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Runs the option dispatcher against handlers that only write down their calls. A dispatch is
// judged by two results: the calls in m_calls and the messages in m_dialogs. Open windows are
// plain QObjects entered in the shared OpenWindows list, which can make the dispatcher refuse an
// option or pass over the tree query rule. Handlers and window list are shared by the whole
// process, so both are cleared before and after each test.
class DispatchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dialogs.installAsService();
        ClearOptionHandlers();
        OpenWindows::Instance().Clear();
    }
    void TearDown() override
    {
        // Recorded handlers hold a pointer to this fixture, so they must be gone before it is
        // destroyed.
        ClearOptionHandlers();
        OpenWindows::Instance().Clear();
    }

    // Every routine records "Routine(argument)".
    void RecordAll()
    {
        // Takes the names from the dispatcher's own list, so a routine added there is recorded
        // without a change here.
        for (const QString &routine : OptionRoutines())
            Record(routine);
    }
    void Record(const QString &routine)
    {
        // The name is captured by value because the caller's string may not last as long as the
        // handler. ShowQuery called with "ledger" is noted as "ShowQuery(ledger)", and a routine
        // called with an empty argument as "ShowCompanySelect()".
        RegisterOptionHandler(routine, [this, routine](const QString &arg) { m_calls << routine + "(" + arg + ")"; });
    }
    QObject *OpenWindow(const QString &kind, const QString &caption)
    {
        m_windows.push_back(std::make_unique<QObject>());
        OpenWindows::Instance().RegisterOpenWindow(m_windows.back().get(), kind, caption);
        return m_windows.back().get();
    }

    ScriptedDialogs m_dialogs;
    QStringList m_calls;
    std::vector<std::unique_ptr<QObject>> m_windows;
};

// One dispatch and everything it should cause. Empty calls together with empty messages mean that
// the option is passed over silently.
struct DispatchCase
{
    // Shown with a failure, to tell which row it came from.
    const char *why;
    const char *path;
    const char *type;
    QStringList open;       // "kind:caption" of the windows open before the dispatch
    QStringList calls;      // expected handler calls, in order
    QStringList messages;   // expected dialog texts
};

TEST_F(DispatchTest, RuleTableInOrder)
{
    const std::vector<DispatchCase> cases = {
        // Option already loaded, before any rule
        {"caption in the switch box, any case, any type", "Sales\\&Sales Order", "Query", {"entry:Sales Order"}, {},
         {"Option already loaded"}},
        {"a built-in name that is open", "Utilities\\Tool Kit", "util", {"query:tool kit"}, {},
         {"Option already loaded"}},
        {"another caption open does not refuse", "Sales\\Sales Order", "entry", {"entry:sales"},
         {"OpenEntryDocument(sales order)"}, {}},
        // 1 voucher by name or type
        {"name voucher beats every type", "Accounts\\&Voucher", "treedoc", {}, {"OpenVoucher(voucher)"}, {}},
        {"name voucher beats the tool kit's type", "Voucher", "util", {}, {"OpenVoucher(voucher)"}, {}},
        {"type voucher, trimmed and any case", "Accounts\\Cash Book", " VOUCHER ", {}, {"OpenVoucher(cash book)"}, {}},
        // 2 tree document
        {"treedoc before the print-tree name", "Print Tree", "TreeDoc", {}, {"OpenTreeDocument(print tree)"}, {}},
        // 3, 4
        {"print tree by name", "Reports\\Print &Tree", "", {}, {"ShowPrintTree()"}, {}},
        {"cheque writing by name, before the util type", "Cheque Writing", "util", {},
         {"ShowChequeWriting(cheque writing)"}, {}},
        // 5 tree query
        {"T_ prefix in any case", "Stock\\Stock Tree", "T_Stock", {}, {"ShowTreeQuery(stock tree)"}, {}},
        {"treequery type", "Stock Tree", "TreeQuery", {}, {"ShowTreeQuery(stock tree)"}, {}},
        {"an open query window is not a tree query", "Stock Tree", "treequery", {"query:ledger"},
         {"ShowTreeQuery(stock tree)"}, {}},
        {"tree query open: falls through to nothing", "Stock Tree", "treequery", {"treequery:other tree"}, {}, {}},
        {"tree query open: falls through to the name rules", "Tool Kit", "T_kit", {"TreeQuery:other tree"},
         {"ShowToolKit()"}, {}},
        {"tree query open: falls through to the company rules", "Select Company", "treequery",
         {"treequery:other tree"}, {"ShowCompanySelect()", "ShowCompanyCaption()"}, {}},
        // 6, 7
        {"form report", "Reports\\Invoice Form", "FormReport", {}, {"ShowFormReport(invoice form)"}, {}},
        {"report", "Reports\\Day Book", "Report", {}, {"RunReport(day book)"}, {}},
        {"report before the name rules", "Select Company", "report", {}, {"RunReport(select company)"}, {}},
        // 8 entry
        {"accelerators removed, type with capitals", " Sales \\ &Sales &Order ", "ENTRY", {},
         {"OpenEntryDocument(sales order)"}, {}},
        {"E_ prefix", "Purchase Bill", "e_purchase", {}, {"OpenEntryDocument(purchase bill)"}, {}},
        // 9 query
        {"Q_ prefix", "Ledger", "Q_Ledger", {}, {"ShowQuery(ledger)"}, {}},
        {"query type", "Reports\\Stock\\Ledger", "query", {}, {"ShowQuery(ledger)"}, {}},
        // 10 to 13 company functions
        {"select company, then the caption", "Company\\Select Company", "util", {},
         {"ShowCompanySelect()", "ShowCompanyCaption()"}, {}},
        {"create company", "Company\\&Create Company", "", {}, {"ShowCompanyEditor(create)"}, {}},
        {"delete company", "Delete Company", "", {}, {"ShowDeleteCompany()"}, {}},
        {"edit company, then defaults and caption", "Edit Company", "", {},
         {"ShowCompanyEditor(edit)", "LoadSessionDefaults()", "ShowCompanyCaption()"}, {}},
        // 14 to 20
        {"print file", "Print File", "", {}, {"ShowPrintFile()"}, {}},
        {"renumbering", "Renumbering", "", {}, {"ShowRenumbering()"}, {}},
        {"run mrp", "Production\\Run MRP", "", {}, {"ShowMRPRun()"}, {}},
        {"balance sheet marking", "Balance Sheet Marking", "", {}, {"ShowBalanceSheetMarking()"}, {}},
        {"trial balance marking", "Trial Balance Marking", "", {}, {"ShowTrialBalanceMarking()"}, {}},
        {"profit and loss marking", "Profit and Loss Marking", "", {}, {"ShowPLMarking()"}, {}},
        {"vertical balance sheet marking", "Vertical Balance Sheet Marking", "", {},
         {"ShowVerticalBalanceSheetMarking()"}, {}},
        // 21, 22
        {"post", "Post Receipts", "Post", {}, {"RunBulkPost(post receipts)"}, {}},
        {"report setup", "Balance Sheet Setup", "Report Setup", {}, {"ShowTreeSetup(balance sheet setup)"}, {}},
        {"a marking name beats the post type", "Renumbering", "post", {}, {"ShowRenumbering()"}, {}},
        // 23, 24
        {"tool kit with type util opens the tool kit", "Utilities\\Tool Kit", "util", {}, {"ShowToolKit()"}, {}},
        {"util", "Utilities\\Recompute Totals", "UTIL", {}, {"RunUtility(recompute totals)"}, {}},
        // no rule
        {"nothing matches", "Misc\\Notes", "memo", {}, {}, {}},
        {"empty path and type", "", "", {}, {}, {}},
        {"a type that only contains a rule's word", "Notes", "entry list", {}, {}, {}},
    };

    // Every routine is recorded, not just the expected one, so a row that reaches a wrong rule
    // shows up as an extra or different call.
    RecordAll();
    for (const DispatchCase &c : cases) {
        SCOPED_TRACE(c.why);
        m_calls.clear();
        m_dialogs.clear();
        // The list is emptied before its windows are freed, and each row starts with none open.
        OpenWindows::Instance().Clear();
        m_windows.clear();
        // Splits at the first colon: "query:tool kit" gives kind "query" and caption "tool kit".
        // The second part runs to the end of the text, so a caption may itself contain colons.
        for (const QString &window : c.open)
            OpenWindow(window.section(':', 0, 0), window.section(':', 1));

        DispatchOption(c.path, c.type);

        // Compares whole lists, so the order counts: Select Company must show the selection before
        // the caption.
        EXPECT_EQ(m_calls, c.calls);
        EXPECT_EQ(m_dialogs.texts(), c.messages);
    }
}

// A rule that matches ends the search even when its routine has no handler. Otherwise an option
// could be carried out by a later rule meant for something else.
TEST_F(DispatchTest, MatchedRuleWithoutHandlerEndsTheTable)
{
    // Only the routines a wrong fall-through would reach are registered.
    Record("RunUtility");
    Record("OpenEntryDocument");
    Record("LoadSessionDefaults");
    Record("ShowCompanyCaption");

    // Had the search gone on to the util rule, the recorder would have noted
    // "RunUtility(voucher)".
    DispatchOption("Voucher", "util");         // rule 1, no handler: not RunUtility
    DispatchOption("Tool Kit", "util");        // rule 23, no handler
    DispatchOption("Edit Company", "");        // rule 13: the follow-up steps need the editor to have run
    DispatchOption("Select Company", "");      // rule 10: no caption without the selection
    DispatchOption("Day Book", "report");      // rule 7
    EXPECT_TRUE(m_calls.isEmpty()) << m_calls.join(", ").toStdString();
    EXPECT_TRUE(m_dialogs.texts().isEmpty());

    // Shows that the recorders do answer, so the empty list above means that nothing was called.
    DispatchOption("Sales", "entry");
    EXPECT_EQ(m_calls, QStringList{"OpenEntryDocument(sales)"});
}

TEST_F(DispatchTest, DestroyedTreeQueryWindowNoLongerBlocks)
{
    RecordAll();
    QObject *tree = OpenWindow("treequery", "stock tree");
    // While a tree query is open its rule does not apply, and no other rule fits this name and
    // type, so nothing runs.
    DispatchOption("Other Tree", "treequery");
    EXPECT_TRUE(m_calls.isEmpty());

    m_windows.clear();   // the window is freed without leaving the list
    (void)tree;
    // Neither RemoveOpenWindow nor Clear was called: the list itself must stop counting a window
    // that has been destroyed.
    EXPECT_FALSE(IsTreeQueryOpen());
    DispatchOption("Other Tree", "treequery");
    EXPECT_EQ(m_calls, QStringList{"ShowTreeQuery(other tree)"});
}

TEST_F(DispatchTest, RegistrationOfHandlers)
{
    // A name outside the known routines is refused at registration. A misspelling thus fails at
    // once instead of leaving a rule silently without its handler.
    EXPECT_THROW(RegisterOptionHandler("OpenEntryDoc", [](const QString &) {}), Exception);
    EXPECT_FALSE(HasOptionHandler("OpenEntryDoc"));

    // A later registration replaces the earlier one; unregistering makes the rule inert again.
    int first = 0, second = 0;
    // Separate counters show which of the two handlers answered; if both were kept, first would
    // become 1.
    RegisterOptionHandler("ShowQuery", [&](const QString &) { ++first; });
    RegisterOptionHandler("ShowQuery", [&](const QString &) { ++second; });
    DispatchOption("Ledger", "query");
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    UnregisterOptionHandler("ShowQuery");
    EXPECT_FALSE(HasOptionHandler("ShowQuery"));
    DispatchOption("Ledger", "query");
    EXPECT_EQ(second, 1);

    // An error of the opened window is shown and never leaves the dispatcher, which goes on answering; the steps
    // that follow a handler do not run after its error.
    RegisterOptionHandler("ShowQuery", [](const QString &) { throw Exception("Query not found"); });
    // A standard exception that is not a platform Exception must be caught as well, and its text
    // shown in the same way.
    RegisterOptionHandler("RunUtility", [](const QString &) { throw std::runtime_error("disk full"); });
    RegisterOptionHandler("ShowCompanyEditor", [](const QString &) { throw EDatabaseError("no such table: CONTROL"); });
    int captions = 0;
    RegisterOptionHandler("ShowCompanyCaption", [&](const QString &) { ++captions; });
    EXPECT_NO_THROW(DispatchOption("Ledger", "query"));
    EXPECT_NO_THROW(DispatchOption("Clean up", "util"));
    EXPECT_NO_THROW(DispatchOption("Company\\Edit Company", ""));
    EXPECT_EQ(m_dialogs.texts(), (QStringList{"Query not found", "disk full", "no such table: CONTROL"}));
    // Edit Company normally ends with the caption step; the editor threw, so the count stays at
    // zero.
    EXPECT_EQ(captions, 0);
}

TEST_F(DispatchTest, TraceLine)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const CurrentValues saved = Current();
    // A temporary folder serves as the program path, so anything written below it is removed with
    // dir.
    Current().ProgramPath = dir.path() + "/";
    TTraceProtocol &protocol = TTraceProtocol::Instance();
    // The protocol is a single shared object, so it is reset here and again at the end.
    protocol.Reset();
    protocol.SetVisible(true);
    QStringList lines;
    protocol.SetLineShown([&](const QString &line) { lines << line; });

    Current().TraceOn = true;
    // No handlers are registered in this test: the trace line is composed whether or not a routine
    // answers. It shows the cleaned values, so " ENTRY " becomes "entry".
    DispatchOption("Sales\\&Sales Order", " ENTRY ");
    // Fits no rule and is still traced. The empty type leaves the line ending in a space after
    // "Type".
    DispatchOption("Misc\\Notes", "");
    // Makes the next dispatch a repeat of an open caption, which gives the one expected dialog and
    // no trace line.
    OpenWindow("entry", "sales order");
    DispatchOption("Sales\\Sales Order", "entry");   // refused before the trace
    Current().TraceOn = false;
    DispatchOption("Ledger", "query");               // tracing off: no line composed

    EXPECT_EQ(lines, (QStringList{"# 1#Loading Option sales order Type entry", "# 1#Loading Option notes Type "}));
    EXPECT_EQ(m_dialogs.texts(), QStringList{"Option already loaded"});
    protocol.Reset();
    SetCurrent(saved);
}

// LastSegment returns what follows the last backslash unchanged, with its accelerators and spaces.
// StripMenuText trims the ends first and removes each & afterwards: " &Masters\&Item && " is
// trimmed to "&Masters\&Item &&", and removing the signs leaves "Masters\Item " with one space at
// the end. Removing first and trimming last would lose that space.
TEST_F(DispatchTest, PathHelpers)
{
    struct Case { const char *in, *last, *stripped; };
    const Case cases[] = {
        {"Masters\\Sub\\Item", "Item", "Masters\\Sub\\Item"},
        {"Item", "Item", "Item"},
        {"Masters\\", "", "Masters\\"},
        {" &Masters\\&Item && ", "&Item && ", "Masters\\Item "},
        {"", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(LastSegment(c.in), c.last);
        EXPECT_EQ(StripMenuText(c.in), c.stripped);
    }
}

TEST(OpenWindowsTest, ListInOpeningOrder)
{
    OpenWindows &list = OpenWindows::Instance();
    // This test does not use the fixture, so it clears the shared list itself.
    list.Clear();
    QObject a, b, c, stranger;
    list.RegisterOpenWindow(&a, "entry", "sales");
    list.RegisterOpenWindow(&b, "query", "ledger");
    list.RegisterOpenWindow(&c, "treequery", "stock tree");
    EXPECT_EQ(list.Captions(), (QStringList{"sales", "ledger", "stock tree"}));
    EXPECT_TRUE(IsTreeQueryOpen());

    // Removing a window that was never listed, or a null pointer, leaves the list as it was.
    list.RemoveOpenWindow(&stranger);
    list.RemoveOpenWindow(nullptr);
    EXPECT_EQ(list.Count(), 3);

    // Closing returns the most recently opened window among those left: with c gone, a and b
    // remain and b is the later one.
    EXPECT_EQ(list.CloseOpenWindow(&c), &b);   // the last window left comes to the front
    EXPECT_FALSE(IsTreeQueryOpen());
    EXPECT_EQ(list.CloseOpenWindow(&a), &b);
    EXPECT_EQ(list.Captions(), QStringList{"ledger"});
    // With no window left there is none to bring forward, so the result is null.
    EXPECT_EQ(list.CloseOpenWindow(&b), nullptr);
    EXPECT_EQ(list.Count(), 0);
}

} // namespace
