// The IView models' setters as the designer's views see them: which events fire, in which order, and what the
// fields hold afterwards.
#include "designer/PrmField.h"
#include "designer/SQL.h"
#include "platform/Exception.h"
#include "platform/ScriptedDialogs.h"

#include <QObject>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// The exact text SetDataType puts to the user before a numeric column with options loses them. The
// data-type test compares the dialog's text with it, so the two have to agree to the letter.
const QString ConvertQuestion = QStringLiteral(
    "Some integer properties are applied on this column. Are you sure you want to convert the datatype?");

// Binds every event of a column to a log line "<event> <argument>"; a type-change line also names the type the
// column holds while it fires.
void Record(TReportCol &column, QStringList &log)
{
    // Builds a handler for the events that pass just the column number. The inner lambda copies
    // the event pointer, because the parameter is gone once index returns, while the log is held
    // by reference and so has to be alive whenever an event fires.
    const auto index = [&log](const char *event) {
        return [&log, event](qint32 no) { log << QStringLiteral("%1 %2").arg(QLatin1String(event)).arg(no); };
    };
    column.OnHeadingChange = index("heading");
    column.OnDecimalsChange = index("decimals");
    column.OnColorChange = index("color");
    column.OnZeroOffChange = index("zeroOff");
    column.OnRowSeparatorChange = index("rowSeparator");
    column.OnColSeparatorChange = index("colSeparator");
    column.OnNoRepeatChange = index("noRepeat");
    // Reads the type from the column at the moment of firing, not afterwards. That makes the log
    // show whether an event comes before or after the new type is stored: dataType lines carry the
    // new type, becameNumeric lines the old one.
    column.OnDataTypeChange = [&log, &column](qint32 no) {
        log << QStringLiteral("dataType %1 %2").arg(no).arg(column.DataType);
    };
    column.OnRunningTotalChange = index("runningTotal");
    column.OnDisplayTotalChange = [&log](qint32 no, bool on) {
        log << QStringLiteral("displayTotal %1 %2").arg(no).arg(on ? "on" : "off");
    };
    column.OnExpressionChange = index("expression");
    column.OnFactorOn = index("factorOn");
    column.OnFactorOff = index("factorOff");
    column.OnHiddenChange = index("hidden");
    column.OnWidthChange = index("width");
    column.OnBecameNumeric = [&log, &column](qint32 no) {
        log << QStringLiteral("becameNumeric %1 %2").arg(no).arg(column.DataType);
    };
    column.OnColumnNoChange = index("columnNo");
    column.OnFontChange = [&log](TReportComponent *sender) { log << QStringLiteral("font %1").arg(sender->Name); };
    column.TreeNode = [&log](const QString &text) { log << QStringLiteral("node ") + text; };
}

// A snapshot of the fields a type change may touch, so that a test can compare them in one step
// and notice a field that moved without being expected to.
struct ColumnState
{
    QString DataType, Alignment, DisplayTotal, RunningTotal, ZeroOff, SetFactor, ApplySum;
    qint32 Decimals;
    bool ApplyComma;
    qint32 Width, PreviousWidth;

    static ColumnState Of(const TReportCol &c)
    {
        // The values are matched to the fields by position. Seven strings stand in a row, and the
        // two widths have the same type, so a swapped pair would still compile; keep this list in
        // the order of the declarations.
        return {c.DataType, c.Alignment, c.DisplayTotal, c.RunningTotal, c.ZeroOff, c.SetFactor, c.ApplySum,
                c.Decimals, c.ApplyComma, c.ColumnWidth, c.PreviousWidth};
    }
    // Compares member by member, strings with regard to case. A field added to the struct is
    // compared without further work, but Of has to fill it and PrintTo has to show it.
    bool operator==(const ColumnState &) const = default;
};

// GoogleTest finds this overload through the namespace of ColumnState, so it has to stay in the
// same one; without it a failed comparison would show raw bytes. A numeric column prints as, for
// example, "Numeric|Right|True|True|False|True|True dec=2 comma=1 width=80/60".
void PrintTo(const ColumnState &s, std::ostream *os)
{
    const QStringList texts{s.DataType, s.Alignment, s.DisplayTotal, s.RunningTotal, s.ZeroOff, s.SetFactor,
                            s.ApplySum};
    *os << texts.join(u'|').toStdString()
        << " dec=" << s.Decimals << " comma=" << s.ApplyComma << " width=" << s.Width << "/" << s.PreviousWidth;
}

// A column in the grid's third place, 80 wide, with one earlier width.
std::unique_ptr<TReportCol> PlacedColumn()
{
    // The fields are written directly rather than through the setters, so building the column runs
    // no setter logic. The earlier width of 60 differs from 80 on purpose: a setter that moves 80
    // into PreviousWidth can be told from one that leaves it alone.
    auto column = std::make_unique<TReportCol>();
    column->Name = QStringLiteral("ReportCol1");
    column->ColumnNo = 3;
    column->ColumnWidth = 80;
    column->PreviousWidth = 60;
    column->ColumnHeading = QStringLiteral("Amount");
    column->Color = QStringLiteral("clWhite");
    column->ZeroOff = QStringLiteral("False");
    return column;
}

}  // namespace

// Runs a table of setter calls against a fresh column and checks both the log and the stored
// fields. Despite the test's name the table also pins an exception: SetColumnWidth fires even when
// the width stays the same.
TEST(ReportColumnEvents, SettersFireTheirEventOnlyOnAChange)
{
    struct Case
    {
        const char *what;
        // Brings fields into a starting state by direct assignment. It runs before the events are
        // bound, so nothing it does can reach the log.
        std::function<void(TReportCol &)> prepare;
        std::function<void(TReportCol &)> set;
        // The complete log in order; an empty list means that the setters must stay silent.
        QStringList fired;
        std::function<bool(const TReportCol &)> after;
    };
    const auto none = [](TReportCol &) {};
    // Comparison with the old value is exact, so "AMOUNT" replaces "Amount" and fires. On and off
    // words are stored as given but read by their first letter after blanks: " false" switches the
    // display total off and stays " false" in the field, while "Yes" for the factor is neither on
    // nor off, so it is stored and no event fires. With 2 decimals, switching the display total on
    // fires displayTotal and then decimals. A column number event carries the new number, 5, not
    // the old 3.
    const Case cases[] = {
        {"equal heading", none, [](TReportCol &c) { c.SetColumnHeading("Amount"); }, {},
         [](const TReportCol &c) { return c.ColumnHeading == "Amount"; }},
        {"heading in other case is a change", none, [](TReportCol &c) { c.SetColumnHeading("AMOUNT"); },
         {"heading 3"}, [](const TReportCol &c) { return c.ColumnHeading == "AMOUNT"; }},
        {"equal flag", none, [](TReportCol &c) { c.SetZeroOff("False"); }, {},
         [](const TReportCol &c) { return c.ZeroOff == "False"; }},
        {"flag", none, [](TReportCol &c) { c.SetZeroOff("True"); }, {"zeroOff 3"},
         [](const TReportCol &c) { return c.ZeroOff == "True"; }},
        {"equal colour", none, [](TReportCol &c) { c.SetColor("clWhite"); }, {},
         [](const TReportCol &c) { return c.Color == "clWhite"; }},
        {"colour", none, [](TReportCol &c) { c.SetColor("clRed"); }, {"color 3"},
         [](const TReportCol &c) { return c.Color == "clRed"; }},
        {"hidden, no-repeat, separators, running total, expression", none,
         [](TReportCol &c) {
             // Six setters in one case, each given a value the column does not hold yet. The
             // expected log has one line per call in call order, so an event wired to the wrong
             // setter shows up as a wrong name or place.
             c.SetHidden("True");
             c.SetNoRepeat("True");
             c.SetColSeparator("True");
             c.SetRowSeparator("True");
             c.SetRunningTotal("True");
             c.SetExpression("a+b");
         },
         {"hidden 3", "noRepeat 3", "colSeparator 3", "rowSeparator 3", "runningTotal 3", "expression 3"},
         [](const TReportCol &c) { return c.Expression == "a+b" && c.RunningTotal == "True"; }},
        {"decimals", none, [](TReportCol &c) { c.SetDecimals(2); c.SetDecimals(2); }, {"decimals 3"},
         [](const TReportCol &c) { return c.Decimals == 2; }},
        {"equal width fires again", none, [](TReportCol &c) { c.SetColumnWidth(80); }, {"width 3"},
         [](const TReportCol &c) { return c.ColumnWidth == 80 && c.PreviousWidth == 80; }},
        {"width 0 keeps the old width", none, [](TReportCol &c) { c.SetColumnWidth(0); }, {"width 3"},
         [](const TReportCol &c) { return c.ColumnWidth == 0 && c.PreviousWidth == 80; }},
        {"width -1 keeps PreviousWidth", none, [](TReportCol &c) { c.SetColumnWidth(-1); }, {"width 3"},
         [](const TReportCol &c) { return c.ColumnWidth == -1 && c.PreviousWidth == 60; }},
        {"display total with decimals", [](TReportCol &c) { c.Decimals = 2; },
         [](TReportCol &c) { c.SetDisplayTotal("True"); }, {"displayTotal 3 on", "decimals 3"},
         [](const TReportCol &c) { return c.DisplayTotal == "True"; }},
        {"display total off without decimals", [](TReportCol &c) { c.DisplayTotal = "True"; },
         [](TReportCol &c) { c.SetDisplayTotal(" false"); }, {"displayTotal 3 off"},
         [](const TReportCol &c) { return c.DisplayTotal == " false"; }},
        {"factor on and off", none, [](TReportCol &c) { c.SetSetFactor("True"); c.SetSetFactor("false"); },
         {"factorOn 3", "factorOff 3"}, [](const TReportCol &c) { return c.SetFactor == "false"; }},
        {"factor Yes is stored silently", none, [](TReportCol &c) { c.SetSetFactor("Yes"); }, {},
         [](const TReportCol &c) { return c.SetFactor == "Yes"; }},
        {"column number passes the new number", none, [](TReportCol &c) { c.SetColumnNo(5); c.SetColumnNo(5); },
         {"columnNo 5"}, [](const TReportCol &c) { return c.ColumnNo == 5; }},
        {"rename gives the tree node the plain name",
         [](TReportCol &c) { c.ColumnName = "AMT"; c.FullName = "SQL1.AMT"; },
         [](TReportCol &c) { c.SetColumnName("AMOUNT"); c.SetColumnName("AMOUNT"); }, {"node AMOUNT"},
         [](const TReportCol &c) { return c.ColumnName == "AMOUNT" && c.FullName == "SQL1.AMT"; }},
        {"font change forwards the sender", none, [](TReportCol &c) { c.FontChanged(&c); }, {"font ReportCol1"},
         [](const TReportCol &) { return true; }},
    };
    // A new column and a new log per case keep the cases independent, so rows can be added or
    // reordered freely.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto column = PlacedColumn();
        c.prepare(*column);
        QStringList log;
        Record(*column, log);
        c.set(*column);
        EXPECT_EQ(log, c.fired);
        EXPECT_TRUE(c.after(*column));
    }
}

// Nothing is called that the views did not bind: every setter runs on a bare column, and the decimals event follows
// a display-total change only when the display-total event itself is bound.
TEST(ReportColumnEvents, UnboundEventsAreNeverCalled)
{
    auto column = PlacedColumn();
    column->Decimals = 2;
    QStringList log;
    // This is the one event bound here. With 2 decimals a bound display-total event would be
    // followed by the decimals event, as the table above shows; the log staying empty proves that
    // the second depends on the first being bound.
    column->OnDecimalsChange = [&log](qint32 no) { log << QString::number(no); };
    column->SetDisplayTotal("True");
    EXPECT_TRUE(log.isEmpty());
    EXPECT_EQ(column->DisplayTotal, "True");

    // A column straight from its constructor, without a name, number or handler.
    TReportCol bare;
    bare.SetColumnHeading("H");
    // Going from the empty type to Numeric asks no question, so this test can do without scripted
    // dialogs.
    bare.SetDataType("Numeric");
    bare.SetDecimals(2);
    bare.SetZeroOff("True");
    bare.SetColor("clRed");
    bare.SetHidden("True");
    bare.SetColSeparator("True");
    bare.SetNoRepeat("True");
    bare.SetRunningTotal("True");
    bare.SetExpression("x");
    // Both words are needed, because on and off lead to two different events, and each has to cope
    // with being unbound.
    bare.SetSetFactor("True");
    bare.SetSetFactor("False");
    bare.SetRowSeparator("True");
    bare.SetColumnWidth(10);
    bare.SetColumnName("N");
    bare.SetColumnNo(4);
    bare.FontChanged(&bare);
    EXPECT_EQ(bare.DataType, "Numeric");
    EXPECT_EQ(bare.ColumnNo, 4);
}

// Checks SetDataType as a whole: the question it may ask, the events and their order, and the
// fields it rewrites. Becoming numeric sets right alignment, the display total and the comma;
// leaving numeric sets left alignment and takes the numeric options away.
TEST(ReportColumnEvents, DataTypeChanges)
{
    struct Case
    {
        const char *what;
        std::function<void(TReportCol &)> prepare;
        const char *newType;
        TModalResult answer;          // mrNone: no question expected
        QStringList fired;
        // Because it edits a copy of the state before the change, a field it doesn't mention is
        // required to stay as it was.
        std::function<void(ColumnState &)> expected;   // applied to the state before the change
    };
    const auto character = [](TReportCol &c) {
        c.DataType = "Character";
        c.Alignment = "Left";
    };
    // A numeric column with its options switched on. The running total is among them, and this
    // starting state leads to the question when the type changes to Character.
    const auto numericWithTotal = [](TReportCol &c) {
        c.DataType = "Numeric";
        c.Alignment = "Right";
        c.RunningTotal = "True";
        c.DisplayTotal = "True";
        c.Decimals = 2;
        c.SetFactor = "True";
        c.ApplySum = "True";
        c.ApplyComma = true;
    };
    // The expected texts contain the stored type unchanged, blanks included: " date/time" gives
    // two blanks after the 3 and "  NUMBER" gives three. The trailing width event and
    // PreviousWidth becoming 80 are the same effect as setting the unchanged width of 80 again.
    const Case cases[] = {
        {"empty to numeric", [](TReportCol &) {}, "Numeric", mrNone,
         {"displayTotal 3 on", "dataType 3 Numeric", "width 3"},
         [](ColumnState &s) {
             // An empty old type fires no becameNumeric, unlike Character and Date/Time. The
             // display total does switch on, and as the log shows no decimals line follows it
             // here.
             s.DataType = "Numeric";
             s.Alignment = "Right";
             s.DisplayTotal = "True";
             s.ApplyComma = true;
             s.PreviousWidth = 80;
         }},
        {"character to numeric", character, "Numeric", mrNone,
         {"becameNumeric 3 Character", "displayTotal 3 on", "dataType 3 Numeric", "width 3"},
         [](ColumnState &s) {
             // becameNumeric comes first and still names Character, so its listener sees the
             // column before the conversion; dataType comes after the new type is stored.
             s.DataType = "Numeric";
             s.Alignment = "Right";
             s.DisplayTotal = "True";
             s.ApplyComma = true;
             s.PreviousWidth = 80;
         }},
        {"type word read by its first letter", [](TReportCol &c) { c.DataType = " date/time"; }, "  NUMBER", mrNone,
         {"becameNumeric 3  date/time", "displayTotal 3 on", "dataType 3   NUMBER", "width 3"},
         [](ColumnState &s) {
             // The first letter after the blanks decides: "d" counts as a date and "N" as numeric.
             // The word itself is stored as passed, with its two leading blanks.
             s.DataType = "  NUMBER";
             s.Alignment = "Right";
             s.DisplayTotal = "True";
             s.ApplyComma = true;
             s.PreviousWidth = 80;
         }},
        {"numeric with a running total, answered No", numericWithTotal, "Character", mrNo, {},
         [](ColumnState &) {}},
        {"numeric with a running total, answered Yes", numericWithTotal, "Character", mrYes,
         {"decimals 3", "runningTotal 3", "displayTotal 3 off", "factorOff 3", "dataType 3 Character", "width 3"},
         [](ColumnState &s) {
             // Decimals drop from 2 to 0 before the display total goes off, so no second decimals
             // event follows displayTotal. ZeroOff was "False" already and therefore fires
             // nothing, and ApplySum and ApplyComma change without an event of their own.
             s.DataType = "Character";
             s.Alignment = "Left";
             s.Decimals = 0;
             s.RunningTotal = s.DisplayTotal = s.ZeroOff = s.SetFactor = s.ApplySum = "False";
             s.ApplyComma = false;
             s.PreviousWidth = 80;
         }},
        {"numeric without options to date", [](TReportCol &c) {
             c.DataType = "Numeric";
             c.Alignment = "Right";
             c.ApplySum = "True";
             c.ApplyComma = true;
         },
         "Date/Time", mrNone, {"dataType 3 Date/Time", "width 3"},
         [](ColumnState &s) {
             // A sum and a comma alone do not bring up the question. They are cleared silently, so
             // the log has just the type and the width.
             s.DataType = "Date/Time";
             s.Alignment = "Left";
             s.ApplySum = "False";
             s.ApplyComma = false;
             s.PreviousWidth = 80;
         }},
        {"date to character", [](TReportCol &c) { c.DataType = "Date/Time"; }, "Character", mrNone,
         {"dataType 3 Character", "width 3"},
         [](ColumnState &s) {
             // Neither side is numeric, so no option is reset; the alignment is set to "Left" and
             // the width event still follows.
             s.DataType = "Character";
             s.Alignment = "Left";
             s.PreviousWidth = 80;
         }},
        {"same type", numericWithTotal, "Numeric", mrNone, {}, [](ColumnState &) {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own scripted dialogs, installed before SetDataType can ask, so an
        // answer or a recorded text cannot leak into the next case.
        ScriptedDialogs dialogs;
        dialogs.installAsService();
        if (c.answer != mrNone)
            dialogs.answer(c.answer);
        auto column = PlacedColumn();
        c.prepare(*column);
        // Taken after prepare and before the change; c.expected then turns this copy into the
        // state the column should end in.
        ColumnState expected = ColumnState::Of(*column);
        c.expected(expected);
        QStringList log;
        Record(*column, log);
        column->SetDataType(QString::fromLatin1(c.newType));
        // The texts show that the question came exactly once when an answer was queued and not at
        // all otherwise. The check on pending answers then makes sure that the queued one was used
        // up.
        EXPECT_EQ(dialogs.texts(), c.answer == mrNone ? QStringList() : QStringList{ConvertQuestion});
        EXPECT_EQ(dialogs.pendingAnswers(), 0);
        EXPECT_EQ(log, c.fired);
        EXPECT_EQ(ColumnState::Of(*column), expected);
    }
}

// A to-numeric listener that refuses (throws) leaves the column as it was; the throw reaches the caller.
TEST(ReportColumnEvents, RefusedBecomingNumericLeavesTheColumnAlone)
{
    auto column = PlacedColumn();
    column->DataType = "Character";
    column->Alignment = "Left";
    const ColumnState before = ColumnState::Of(*column);
    QStringList log;
    Record(*column, log);
    // Replaces the logging handler that Record has just bound, so it has to come after Record.
    // Since becameNumeric fires ahead of the field changes, a throw here leaves nothing to undo.
    column->OnBecameNumeric = [](qint32) { throw Exception(QStringLiteral("refused")); };
    EXPECT_THROW(column->SetDataType("Numeric"), Exception);
    EXPECT_EQ(ColumnState::Of(*column), before);
    // No display-total, type or width event may have gone out, or the views would show a change
    // that never took place.
    EXPECT_TRUE(log.isEmpty());
}

// Moves and captions a block through its setters, then adds and clears balances. Repeating SetTop
// and SetCaption with the same value must add nothing to the log.
TEST(ReportBlockModel, LabelFollowsTheIconAndBalancesShowInTheInspector)
{
    TReportBlock block;
    QStringList log;
    block.OnTopChange = [&log](qint32 icon, qint32 label) { log << QStringLiteral("top %1 %2").arg(icon).arg(label); };
    block.OnLeftChange = [&log](qint32 icon, qint32 label) {
        log << QStringLiteral("left %1 %2").arg(icon).arg(label);
    };
    // Logs the caption the block holds while the callback runs. The expected "(was )" shows that
    // the label receives the new text before Caption is updated, so a listener has to use its
    // argument, not the field.
    block.CaptionLabel = [&log, &block](const QString &text) {
        log << QStringLiteral("label %1 (was %2)").arg(text, block.Caption);
    };
    block.SetLeft(30);
    block.SetTop(20);
    block.SetTop(20);
    block.SetCaption("Block1");
    block.SetCaption("Block1");
    // The label's place is derived from the icon's: a left of 30 gives 30 - 5 = 25, and a top of
    // 20 gives 20 + 18 = 38. Each event passes the icon's value first and the label's second.
    EXPECT_EQ(log, (QStringList{"left 30 25", "top 20 38", "label Block1 (was )"}));
    EXPECT_EQ(block.LabelLeft, 25);
    EXPECT_EQ(block.LabelTop, 38);
    EXPECT_EQ(block.Caption, "Block1");

    EXPECT_EQ(block.BalanceDetailsText(), "");
    // Even three empty texts count as a balance: one entry goes into the opening list and one into
    // the closing list, and that is enough for the inspector text to appear.
    block.AddBalance("", "", "");
    EXPECT_EQ(block.BalanceDetailsText(), "[Balanced Details]");
    EXPECT_EQ(block.OpeningExpressions.size(), 1);
    EXPECT_EQ(block.ClosingExpressions.size(), 1);
    block.ClearBalances();
    EXPECT_EQ(block.BalanceDetailsText(), "");
    EXPECT_TRUE(block.OpeningExpressions.isEmpty() && block.ClosingExpressions.isEmpty());
}

// Giving the block a parent reports the parent first and then asks for the picture, passing the
// block's image and the kind "TReportBlock". The handlers compare addresses and log "other" for a
// wrong object, so a mix-up shows in the log.
TEST(ReportBlockModel, AttachingAsksForThePictureAndAClickSelects)
{
    TReportBlock block;
    QObject container;
    QObject image;
    block.IconImage = &image;
    QStringList log;
    block.OnParentControlChange = [&](QObject *parent) { log << (parent == &container ? "parent" : "other"); };
    block.OnLoadPicture = [&](QObject *picture, const QString &kind) {
        log << (picture == &image ? QStringLiteral("picture ") : QStringLiteral("other ")) + kind;
    };
    block.OnSelect = [&](TReportComponent *sender) { log << (sender == &block ? "select" : "other"); };
    block.SetParentControl(&container);
    block.IconClick();
    EXPECT_EQ(log, (QStringList{"parent", "picture TReportBlock", "select"}));
    EXPECT_EQ(block.ParentControl, &container);
}

// Drives the report's setters from a filled-in starting state. Filter and group column changes ask
// for a new run, whereas captions and headings just update their views.
TEST(ReportHeaderModel, ChangeOnlySettersAndTheirEvents)
{
    // Lives outside the loop so that the cases and the report share one address: setting the group
    // column to this same pointer is no change, and setting null is.
    TReportCol group;
    struct Case
    {
        const char *what;
        std::function<void(TReport &)> set;
        QStringList fired;
    };
    // A new name reaches the tree node as "IView - Stock" and the name box as plain "Stock", in
    // that order. Going from "a>1" to a blank filter asks for no run. The show-with-record flag
    // starts at "False", so "True" fires once and its repetition is silent; "Yes" reads as neither
    // on nor off and fires nothing.
    const Case cases[] = {
        {"same name", [](TReport &r) { r.SetCaption("Sales"); }, {}},
        {"new name", [](TReport &r) { r.SetCaption("Stock"); }, {"node IView - Stock", "name Stock"}},
        {"same headings", [](TReport &r) { r.SetHeading1("H1"); r.SetHeading2("H2"); r.SetHeading3("H3"); }, {}},
        {"new headings", [](TReport &r) { r.SetHeading1("A"); r.SetHeading2("B"); r.SetHeading3("C"); },
         {"heading1 A", "heading2 B", "heading3 C"}},
        {"factor only stores", [](TReport &r) { r.SetFactor("1000"); r.SetFactor("100"); }, {}},
        {"same filter", [](TReport &r) { r.SetFilterExpression("a>1"); }, {}},
        {"new filter", [](TReport &r) { r.SetFilterExpression("a>2"); }, {"run"}},
        {"blank filter", [](TReport &r) { r.SetFilterExpression("  "); r.SetFilterExpression(""); }, {}},
        {"same group column", [&group](TReport &r) { r.SetGroupColumn(&group); }, {}},
        {"group column cleared", [](TReport &r) { r.SetGroupColumn(nullptr); }, {"run"}},
        {"show with record on", [](TReport &r) { r.SetShowWithRecord("True"); r.SetShowWithRecord("True"); },
         {"show report"}},
        {"show with record off", [](TReport &r) { r.SetShowWithRecord("True"); r.SetShowWithRecord(" false"); },
         {"show report", "records off"}},
        {"show with record other word", [](TReport &r) { r.SetShowWithRecord("Yes"); }, {}},
        {"notify", [](TReport &r) { r.Notify(&r, 7); }, {"select Report1 7"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The starting values are assigned directly before any handler is bound. They are
        // deliberately not empty, because a first value set on an empty field can behave
        // differently, as the next test shows.
        TReport report;
        report.Name = "Report1";
        report.Caption = "Sales";
        report.Heading1 = "H1";
        report.Heading2 = "H2";
        report.Heading3 = "H3";
        report.Factor = "1000";
        report.FilterExpression = "a>1";
        report.GroupColumn = &group;
        report.ShowWithRecord = "False";
        QStringList log;
        const auto text = [&log](const char *event) {
            return [&log, event](const QString &t) { log << QLatin1String(event) + u' ' + t; };
        };
        report.TreeNode = text("node");
        report.CaptionEdit = text("name");
        report.Heading1Edit = text("heading1");
        report.Heading2Edit = text("heading2");
        report.Heading3Edit = text("heading3");
        report.OnRunNeeded = [&log] { log << "run"; };
        report.OnShowWithRecordOff = [&log] { log << "records off"; };
        report.OnShowReport = [&log] { log << "show report"; };
        report.OnSelect = [&log](TReportComponent *sender, int code) {
            log << QStringLiteral("select %1 %2").arg(sender->Name).arg(code);
        };
        // No case expects a "factor" line. The handler is bound so that the factor case would fail
        // if SetFactor applied the factor instead of just storing it.
        report.ApplyFactor = [&log] { log << "factor"; };
        c.set(report);
        EXPECT_EQ(log, c.fired);
    }
}

TEST(ReportHeaderModel, FirstShowWithRecordOnlyStoresAndUnboundViewsAreSkipped)
{
    // ShowWithRecord starts out empty here. Storing the first word fires neither event, whichever
    // word it is; the same "True" set over a stored "False" would show the report.
    for (const char *first : {"True", "False"}) {
        TReport report;
        QStringList log;
        report.OnShowWithRecordOff = [&log] { log << "records off"; };
        report.OnShowReport = [&log] { log << "show report"; };
        report.SetShowWithRecord(first);
        EXPECT_EQ(report.ShowWithRecord, first);
        EXPECT_TRUE(log.isEmpty()) << first;
    }

    TReport report;
    report.SetCaption("Sales");          // no tree node, no name box: nothing to call
    report.SetHeading1("H");
    report.SetFilterExpression("a>1");
    report.SetGroupColumn(nullptr);
    EXPECT_EQ(report.Caption, "Sales");
    QStringList log;
    // Binds the tree node but not the name box, so the second caption change shows that a missing
    // view is skipped without holding back the other.
    report.TreeNode = [&log](const QString &t) { log << t; };
    report.SetCaption("Stock");
    EXPECT_EQ(log, QStringList{"IView - Stock"});
    EXPECT_EQ(report.Factor, "");
    EXPECT_EQ(report.FilterExpression, "a>1");
}

// TypedParameterValue looks a parameter up by name and puts the first letter of its type in front
// of its value: Numeric "12.5" becomes "N12.5". A blank number becomes "N0", whereas an empty
// character value stays a bare "C". An unknown type or name gives an empty text. Type words and
// names match regardless of case and surrounding blanks, so " Cust" is found as "CUST".
TEST(ReportParameterValue, TypedTextByTheParameterType)
{
    const struct { const char *type; const char *value; const char *asked; const char *typed; } cases[] = {
        {"Character", "ABC", "CUST", "CABC"},
        {"Character", "", "cust", "C"},
        {"Date/Time", "01/02/2026", " Cust ", "D01/02/2026"},
        {"Numeric", "12.5", "CUST", "N12.5"},
        {"Numeric", "", "CUST", "N0"},
        {"Numeric", "  ", "CUST", "N0"},
        {" numeric", "7", "CUST", "N7"},
        {"CHARACTER", "x", "CUST", "Cx"},
        {"Boolean", "x", "CUST", ""},
        {"", "x", "CUST", ""},
        {"Character", "ABC", "OTHER", ""},
    };
    for (const auto &c : cases) {
        TSQL sql;
        sql.Name = "cust";               // a component of another kind with the same name is not a parameter
        // A real parameter under another name, placed ahead of the wanted one. A lookup that took
        // the first parameter would return "CNorth".
        TPrmField other;
        other.Name = "Region";
        other.DataType = "Character";
        other.ParamValue = "North";
        TPrmField parameter;
        parameter.Name = " Cust";
        parameter.DataType = c.type;
        parameter.ParamValue = c.value;
        // The order matters: both the query with the matching name and the unrelated parameter
        // come first, so the search has to pass over each of them.
        const QList<TReportComponent *> components{&sql, &other, &parameter};
        EXPECT_EQ(TypedParameterValue(components, c.asked), c.typed) << c.type << "/" << c.value << "/" << c.asked;
    }
}
