// The built-in functions: one table per group (expression, expected outcome, why), run on a fresh runtime
// evaluator with the clock standing at 15/03/2024 10:30; then the variable functions, amounts in words under
// both groupings, the designer's variant and the record identifiers of a connected company.
#include "expr/tests/EvalTestSupport.h"

#include "expr/AmountInWords.h"
#include "expr/BuiltinFunctions.h"
#include "expr/TextToNumber.h"
#include "foundation/UPDM.h"
#include "foundation/uConnection.h"
#include "testing/TestInstallation.h"

#include <memory>

namespace {

// Checks the built-in functions mostly from the outside, as expressions handed to TEVAL, so that
// tokenising, argument passing and the function are tested together. RunTable turns each FnCase
// into one evaluation and compares Result on success or LastError on failure. The BuiltinTest
// fixture works on the shared CurrentValues, which it copies before a test and puts back
// afterwards, because the Millions flag in them changes how amounts are worded. Tests whose steps
// build on each other, such as those for variables and record identifiers, keep one evaluator
// alive instead of using a table.
struct FnCase
{
    // UTF-8 text. Braces enclose a literal, so {x} is the text x, while a bare word such as blank
    // is looked up as a variable.
    const char *expression;
    bool ok;                // false: the evaluation must fail
    const char *value;      // the result, or a part of the failure's message
    // Printed only when a check fails; it stays empty where the expression explains itself.
    const char *why;
};

// Runs every row even after one has failed, since the checks are EXPECT and not ASSERT; each
// message carries the expression and its reason, which is how a failing row is found in a long
// table.
void RunTable(const std::vector<FnCase> &cases, TEVAL::TVariant variant = TEVAL::TVariant::Runtime)
{
    for (const FnCase &c : cases) {
        // A new evaluator for each row keeps variables, Result and LastError of one row from
        // reaching the next, so rows can be moved or removed freely.
        TEVAL eval(variant);
        // Gives the rows an empty argument that comes from a variable lookup and not from a
        // literal. The evaluator carries such a value through the expression as its empty marker,
        // a route that {} in a row would not show in the same way.
        eval.RegisterVariable(QStringLiteral("blank"), u'c', QString());
        // The tables hold letters outside ASCII: Ä is two bytes in UTF-8 and would become two
        // characters if it were read as Latin-1.
        const QString expression = QString::fromUtf8(c.expression);
        const bool ok = eval.Evaluate(expression);
        EXPECT_EQ(ok, c.ok) << c.expression << ": " << c.why << " / " << eval.LastError.toStdString();
        // The value is compared only when the outcome was the expected one; a wrong outcome has
        // been reported just above. A result must match in full, blanks included, while a failure
        // need only contain the given part of the message. An empty part would match any message,
        // so a row that expects failure has to name some text.
        if (ok && c.ok)
            EXPECT_EQ(eval.Result.toString().toStdString(), c.value) << c.expression << ": " << c.why;
        else if (!ok && !c.ok)
            EXPECT_TRUE(eval.LastError.contains(QString::fromUtf8(c.value)))
                << c.expression << ": " << c.why << " / " << eval.LastError.toStdString();
    }
}

// Fixture for the tests that depend on the current values. They live outside the evaluator, so a
// new TEVAL for each row does not reset them.
class BuiltinTest : public EvalTest
{
protected:
    void SetUp() override
    {
        // The base class goes first, so the copy taken next already includes whatever it has set;
        // TearDown undoes the two in the opposite order.
        EvalTest::SetUp();
        // Must come before the assignments below, or the changed flags would be saved as the
        // originals.
        m_saved = Current();
        // With Millions set, amounts are worded in millions even where the argument of CurrAmtWord
        // asks for lakhs. The tables expect the other grouping unless a test turns the flag on
        // itself.
        Current().Millions = false;
        Current().TraceOn = false;
    }
    void TearDown() override
    {
        // Puts back the whole set of values, so a test may change a field, as the Millions test
        // does, without restoring it.
        SetCurrent(m_saved);
        EvalTest::TearDown();
    }
    CurrentValues m_saved;
};

TEST_F(BuiltinTest, TextFunctions)
{
    // Positions count from 1. Stuff({abcdef},{XY},3) keeps ab, writes XY over cd and leaves ef.
    // Stuff({12},{3},1) gives 32, and the +1 after it gives 33 only because the result is typed as
    // a number. HashChar adds character codes, taking as many characters as the trimmed text has
    // but from the untrimmed text: {ab } gives 97 + 98 = 195, and { ab} gives 32 + 97 = 129.
    RunTable({
        {"IsEmpty({ null })", true, "T", "null in any case and with blanks is empty"},
        {"IsEmpty(blank)", true, "T", "an empty variable arrives as empty text"},
        {"IsEmpty({ x })", true, "F", ""},
        {"IsEmptyValue({  /  /    },{D})", true, "T", "the blank date mask is empty for type d in any case"},
        {"IsEmptyValue({  /  /    },{c})", true, "F", "but not for text"},
        {"Upper({abc})+Lower({ÄB})", true, "ABCäb", ""},
        {"Stuff({abcdef},{XY},3)", true, "abXYef", "the insert overwrites from the position"},
        {"Stuff({abc},{XYZW},2)", true, "aXYZW", "an insert longer than the rest replaces the rest"},
        {"Stuff({abc},{X},3)", true, "abX", "the last position is inside the text"},
        {"Stuff({abc},{X},4)", true, "", "a position beyond the text gives empty"},
        {"Stuff({abc},blank,1)", true, "", "an empty insert gives empty"},
        {"Stuff({abc},{X},{a})", false, "not a valid integer", "the position must be a whole number"},
        {"Stuff({12},{3},1)+1", true, "33", "typed n: an operator reads the text as a number"},
        {"IIF({F},{yes},{no})", true, "yes", "only exactly 0 is false"},
        {"IIF(1>2,{yes},{no})", true, "no", "a false comparison gives 0"},
        {"IIF(blank,{yes},{no})", true, "yes", "an empty condition counts as true"},
        {"IIF({ 0},{yes},{no})", true, "yes", "0 with a blank is not exactly 0"},
        {"Val({(1,234.50)})", true, "-1234.5", "brackets negate"},
        {"Val({1,234.50 Dr})", true, "1234.50", "separators go, the text is cut before its first blank"},
        {"Val(blank)", true, "0", "empty gives 0"},
        {"Val({12abc})", true, "12abc", "the result is not checked to be a number"},
        {"Val({(abc)})", false, "not a valid floating point", "a bracketed text that is no number cannot be negated"},
        {"Str(2.50)", true, "2.5", "general form"},
        {"Str({abc})", false, "not a valid floating point", ""},
        {"SubStr({null},1,2)", true, "", "null counts as empty"},
        {"SubStr({abcdef},0,2)", true, "ab", "a start below 1 counts as 1"},
        {"SubStr({abcdef},3,2)", true, "cd", ""},
        {"SubStr({abc},2,10)", true, "bc", "at most the rest"},
        {"SubStr({abc},4,1)", true, "", "a start beyond the end gives empty"},
        {"SubStr({abc},1,0-1)", true, "", "a negative length gives empty"},
        {"SubStr({abc},{x},1)", false, "not a valid integer", ""},
        {"HashChar({ab })", true, "195", "a + b: the trimmed length counts"},
        {"HashChar({ ab})", true, "129", "blank + a: the first characters of the untrimmed text"},
        {"Trim({  a b  })", true, "a b", ""},
    });
}

TEST_F(BuiltinTest, NumberFunctions)
{
    // Negative operands are written 0-x because the language has no unary minus. Rnd works in
    // hundredths: 256 leaves 1 over a multiple of 5 and drops to 255, while 257 leaves 2 and rises
    // to 260. Convert writes the loose units as hundredths, not as a fraction of a pack: 17 is 1
    // pack of 12 and 5 units, hence 1.05. RevConvert goes back the same way, so 2.11 is 2 x 12 +
    // 11 = 35.
    RunTable({
        {"Power(2,10)", true, "1024", ""},
        {"Power(2,0.5)", true, "1.4142", "rounded to four decimals"},
        {"Power(0-8,0.5)", true, "0", "no real root gives 0"},
        {"Power(10,20)", true, "0", "beyond a currency value gives 0"},
        {"Power(1.00005,1)", true, "1.0001", "operands are read with four decimals"},
        {"Power({x},2)", false, "not a valid floating point", "an operand that is no number fails"},
        {"abs(0-3.5)", true, "3.5", ""},
        {"abs({ 1,200 })", true, "1200", "trimmed, separators removed"},
        {"abs({x})", false, "not a valid floating point", ""},
        {"Rnd(2.56,5)", true, "2.55", "to a multiple of 5 hundredths, down below half"},
        {"Rnd(2.57,5)", true, "2.6", "up from half; 2.57 is 257 hundredths, not 256.99"},
        {"Rnd(2.50,1)", true, "2.51", "with n 1 every remainder rounds up"},
        {"Rnd(2.5,{x})", false, "not a valid integer", ""},
        {"Rnd(2.5,0)", false, "Division by zero", ""},
        {"Round(2.345,2)", true, "2.35", "half up"},
        {"Round(0-2.345,2)", true, "-2.35", "negatives round half away from zero too"},
        {"Round(0-2.5,0)", true, "-3", ""},
        {"Round(1.005,2)", true, "1.01", "on the decimal digits, not the binary value"},
        {"Round(2.344,2)", true, "2.34", ""},
        {"Round({x},2)", false, "not a valid floating point", ""},
        {"Convert(17,12)", true, "1.05", "1 pack and 5 units"},
        {"Convert(17.9,12)", true, "1.05", "the quantity is cut to a whole number"},
        {"Convert(24,12)", true, "2", ""},
        {"Convert(5,0)", false, "Division by zero", "a pack size of 0 fails"},
        {"RevConvert(1.05,12)", true, "17", ""},
        {"RevConvert(2.11,12)", true, "35", ""},
        {"RevConvert(2.7,0)", true, "2", "no pack size: the whole part"},
        {"RevConvert(0-1,0)", true, "0", "no pack size and a value of 0 or less"},
        {"RevConvert({x},12)", false, "not a valid floating point", ""},
    });
}

// Needs no fixture, since the routine is called directly and no evaluator takes part. Its rules
// differ from those of Val: (1,234.50) stays positive here but becomes -1234.5 there, and a text
// that is no number gives 0.
TEST(TextToNumberTest, DisplayTextsBackToNumbers)
{
    const struct { const char *text; double number; const char *why; } cases[] = {
        {"1,234.50", 1234.5, "separators go"},
        {"", 0, "empty is 0"},
        {"(1,234.50)", 1234.5, "brackets go without negating"},
        {"1,234.50 Dr", 1234.5, "cut before the first blank"},
        {"-7.125", -7.125, ""},
        {"abc", 0, "no number gives 0"},
    };
    // EXPECT_DOUBLE_EQ allows for the last binary digits, which suits a double; the results of
    // expressions are compared as texts instead.
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(TextToNumber(QString::fromLatin1(c.text)), c.number) << c.text << ": " << c.why;
}

TEST_F(BuiltinTest, DateFunctions)
{
    // Dates read day first. TimeElapsed answers hours with the minutes as two digits after the
    // point, not as decimal hours: 1 day 2 h 5 min is 26.05, and 26 h 30 min is 26.30, shown as
    // 26.3. The seconds are cut from the difference, not from each time: 10:00:59 to 10:01 is one
    // second and so 0. DaysElapsed cuts -1.5 to -1. ValidEncodeDate steps back one day at a time:
    // 31 February 2023 reaches 28, but from day 33 the last try is 30, which February 2024 lacks.
    RunTable({
        {"DTOC({5/3/2024 14:30})", true, "05/03/2024", "the date part in the short date format"},
        {"DTOC(blank)", true, "01/01/1900", "an empty date is 01/01/1900"},
        {"DTOC({31/02/2024})", false, "not a valid date", ""},
        {"CMonthYear({05/03/2024})", true, "March 2024", ""},
        {"MandY({05/03/2024})", true, "Mar 2024", ""},
        {"CMonthYear({x})", false, "not a valid date", ""},
        {"MandY({x})", false, "not a valid date", ""},
        {"CTOD({ 1/2/2024 })", true, "01/02/2024", ""},
        {"CTOD({abc})", true, "15/03/2024", "no date gives today"},
        {"MakeDate(29,2,2024)", true, "29/02/2024", ""},
        {"MakeDate(29,2,2023)", true, "", "no such day gives empty"},
        {"MakeDate({a},1,2024)", false, "not a valid integer", ""},
        {"AddToDate({28/02/2024},2)", true, "01/03/2024", ""},
        {"AddToDate({01/01/2024},0-1)", true, "31/12/2023", ""},
        {"AddToDate({x},2)", true, "01/01/1990", "a date that does not convert"},
        {"AddToDate({01/01/2024},1.5)", true, "01/01/1990", "days that are no whole number"},
        {"Time()", true, "10:30:00", "from the program's clock"},
        {"Encode(1,2,3)", true, "", "always empty"},
        {"Encode(1,{x},3)", false, "not a valid integer", "but the numbers must be whole"},
        {"dayofdate({05/03/2024})+monthofdate({05/03/2024})*100", true, "305", ""},
        {"yearofdate({05/03/2024 10:00})", true, "2024", ""},
        {"dayofdate({x})", false, "not a valid date", ""},
        {"DaysElapsed({01/01/2024},{15/03/2024})", true, "74", ""},
        {"DaysElapsed({02/01/2024 12:00},{01/01/2024})", true, "-1", "cut toward zero"},
        {"DaysElapsed({x},{01/01/2024})", true, "0", "no date gives 0"},
        {"TimeElapsed({01/01/2005 10:00},{02/01/2005 12:05})", true, "26.05", "1 day 2 h 5 min"},
        {"TimeElapsed({01/01/2005},{02/01/2005 2:30})", true, "26.3", "30 minutes read as a number"},
        {"TimeElapsed({01/01/2005 10:00:59},{01/01/2005 10:01})", true, "0", "seconds are cut"},
        {"TimeElapsed({02/01/2005 12:05},{01/01/2005 10:00})", true, "-26.05", "backwards is negative"},
        {"TimeElapsed({x},{01/01/2005})", true, "0", "no date gives 0"},
        {"AddToTime({x},5)", true, "", "always empty"},
        {"AddToTime(blank,{x})", false, "not a valid floating point", "but the amount must be a number"},
        {"AddToMonth({31/03/2005},0-1)", true, "28/02/2005", "the day falls back to the month's last"},
        {"AddToMonth({31/01/2024},1)", true, "29/02/2024", "leap year"},
        {"AddToMonth({15/01/2024},0-13)", true, "15/12/2022", "across the year backwards"},
        {"AddToMonth({30/11/2023},3)", true, "29/02/2024", "across the year forwards"},
        {"AddToMonth({15/06/2024 10:30},12)", true, "15/06/2025", "the time is not kept"},
        {"AddToMonth({x},1)", false, "not a valid date", ""},
        {"AddToMonth({15/06/2024},99999999)", false, "Invalid argument to date encode", "beyond year 9999"},
        {"LastDayOfMonth({10/02/2023})", true, "28/02/2023", ""},
        {"LastDayOfMonth({10/02/2024})", true, "29/02/2024", ""},
        {"LastDayOfMonth({1/4/2024})", true, "30/04/2024", ""},
        {"LastDayOfMonth({1/12/2024})", true, "31/12/2024", ""},
        {"LastDayOfMonth({x})", false, "not a valid date", ""},
        {"ValidEncodeDate(2023,2,31)", true, "28/02/2023", "three days back at most"},
        {"ValidEncodeDate(2024,4,31)", true, "30/04/2024", ""},
        {"ValidEncodeDate(2024,2,33)", false, "Invalid argument to date encode", "still invalid at day - 3"},
        {"ValidEncodeDate(2024,13,1)", false, "Invalid argument to date encode", ""},
    });
}

TEST_F(BuiltinTest, FormatDateTimeLetters)
{
    // The letter m means month except right after an hour, where it means minutes; nn means
    // minutes without that condition. An am/pm marker also changes an hour written before it, so
    // 14:07 becomes 02:07 pm and hour 0 becomes 12.
    RunTable({
        {"FormatDateTime({dd/mm/yyyy hh:nn},{05/03/2024 14:07})", true, "05/03/2024 14:07", ""},
        {"FormatDateTime({d/m/yy},{05/03/2024})", true, "5/3/24", "single letters have no leading zero"},
        {"FormatDateTime({yyyymmdd},{05/03/2024})", true, "20240305", ""},
        {"FormatDateTime({ddd dddd mmm mmmm},{05/03/2024})", true, "Tue Tuesday Mar March", "names"},
        {"FormatDateTime({ddddd},{05/03/2024})", true, "05/03/2024", "the short date format"},
        {"FormatDateTime({hh:mm},{05/03/2024 14:07})", true, "14:07", "m right after an hour is minutes"},
        {"FormatDateTime({hh:mm am/pm},{05/03/2024 14:07})", true, "02:07 pm", "12-hour clock, marker as written"},
        {"FormatDateTime({h:nn:ss A/P},{05/03/2024 0:05:03})", true, "12:05:03 A", "midnight is 12 on the 12-hour clock"},
        {"FormatDateTime({h ampm},{05/03/2024 9:00})", true, "9 AM", ""},
        {"FormatDateTime({'at' hh \"h\"},{05/03/2024 9:00})", true, "at 09 h", "quoted literals"},
        {"FormatDateTime({c},{05/03/2024 14:07})", true, "05/03/2024 14:07:00", "date and time"},
        {"FormatDateTime({c},{05/03/2024})", true, "05/03/2024", "no time at midnight"},
        {"FormatDateTime({t tt},{05/03/2024 14:07:09})", true, "14:07 14:07:09", ""},
        {"FormatDateTime(blank,{05/03/2024 14:07})", true, "05/03/2024 14:07:00", "an empty format is c"},
        {"FormatDateTime({dd},{x})", false, "not a valid date", ""},
    });
}

TEST_F(BuiltinTest, AmountsInWords)
{
    // The double blanks are part of the expected wording, because results are compared exactly.
    // 1234567.89 splits into 12 lakhs, 34 thousand, 567 and 89 paise. Rounding comes before
    // splitting: 1.999 becomes 2.00 and has no paise, and -0.001 becomes 0 and gets no Minus. The
    // last argument of CurrAmtWord sets the digits of the smaller unit, so 1.5 with 3 decimals is
    // 500 Fils and 12.6 with 0 decimals is 13 Yen.
    RunTable({
        {"AmtWord(0)", true, "", "nothing to write"},
        {"AmtWord(0.05)", true, "Paise Five  only", "only paise"},
        {"AmtWord(0.5)", true, "Paise Fifty  only", "the two paise digits are one group"},
        {"AmtWord(123)", true, "Rupees One Hundred  and Twenty Three  only", "and after the hundreds"},
        {"AmtWord(1023)", true, "Rupees One Thousand Twenty Three  only", "no and without a hundreds digit"},
        {"AmtWord(100000)", true, "Rupees One Lakh  only", ""},
        {"AmtWord(1234567.89)", true,
         "Rupees Twelve Lakhs Thirty Four Thousand Five Hundred  and Sixty Seven  and Paise Eighty Nine  only", ""},
        {"AmtWord(20000000)", true, "Rupees Two Crores  only", ""},
        {"AmtWord(999999999.99)", true,
         "Rupees Ninety Nine Crores Ninety Nine Lakhs Ninety Nine Thousand Nine Hundred  and Ninety Nine  and Paise "
         "Ninety Nine  only",
         "the largest amount"},
        {"AmtWord(1000000000)", false, "Amount too large to write in words", "ten digits have no place word"},
        {"AmtWord(1.999)", true, "Rupees Two  only", "the rupees come from the rounded amount"},
        {"AmtWord(0-123)", true, "Minus Rupees One Hundred  and Twenty Three  only", "negative amounts"},
        {"AmtWord(0-0.001)", true, "", "a negative amount that rounds to 0"},
        {"AmtWord({x})", false, "not a valid floating point", ""},
        {"CurrAmtWord(1234.5,{ Rupees },{Paise},{f},2)", true,
         "Rupees One Thousand Two Hundred  and Thirty Four and Paise Fifty only", "the words trimmed"},
        {"CurrAmtWord(1234.5,{Dollars},{Cents},{True},2)", true,
         "Dollars One  Thousand  Two Hundred  and Thirty Four and Cents Fifty only", "international by argument"},
        {"CurrAmtWord(2000000,{Dollars},{Cents},{t},2)", true, "Dollars Two  Millions only", "plural scale words"},
        {"CurrAmtWord(1.5,{Dinar},{Fils},{f},3)", true, "Dinar One and Fils Five Hundred only", "three decimals"},
        {"CurrAmtWord(12.6,{Yen},{Sen},{f},0)", true, "Yen Thirteen only", "no decimals: no sub-currency part"},
        {"CurrAmtWord(0.25,{Dollars},{Cents},{f},2)", true, "Cents Twenty Five only", "only the fraction"},
        {"CurrAmtWord(0,{Dollars},{Cents},{f},2)", true, "", ""},
        {"CurrAmtWord(0-2,{Dollars},{Cents},{f},2)", true, "Minus Dollars Two only", ""},
        {"CurrAmtWord(1,{Dollars},{Cents},{f},{x})", false, "not a valid integer", ""},
        {"CurrAmtWord(1,{Dollars},{Cents},{f},10)", false, "Invalid number of decimals", ""},
    });
}

TEST_F(BuiltinTest, AmountsInWordsWithMillions)
{
    // Switches to groups of three digits, after SetUp has cleared the flag. 1234567 is now 1
    // million, 234 thousand and 567. The upper limit moves too: five groups up to the trillions
    // hold 15 digits, so 999999999999999 is worded and the next number fails, whereas AmtWord
    // stops at nine digits before the point in the other grouping.
    Current().Millions = true;
    RunTable({
        {"AmtWord(0.5)", true, "Paise Fifty  only", "no rupees for a whole part of 0"},
        {"AmtWord(1000000)", true, "Rupees    One  Million   only", "the blanks of the printed layout"},
        {"AmtWord(123)", true, "Rupees      One Hundred Twenty Three  only", "no and in international grouping"},
        {"CurrAmtWord(1234567,{Dollars},{Cents},{f},2)", true,
         "Dollars One  Million  Two Hundred Thirty Four  Thousand  Five Hundred Sixty Seven only",
         "the company's flag wins over the argument"},
        {"CurrAmtWord(3000000000000,{D},{C},{f},2)", true, "D Three  Trillions only", ""},
        {"AmtWord(999999999999999)", true,
         "Rupees  Nine Hundred Ninety Nine  Trillions Nine Hundred Ninety Nine  Billions Nine Hundred Ninety Nine  "
         "Millions Nine Hundred Ninety Nine  Thousand  Nine Hundred Ninety Nine  only",
         "the largest amount"},
        {"AmtWord(1000000000000000)", false, "Amount too large to write in words", "beyond the trillions"},
    });
    // Calls the routine without an evaluator while Millions is still set, so it shows the blanks
    // of that layout after the Minus.
    EXPECT_EQ(AmountInWords(-5), "Minus Rupees      Five  only") << "the routine other subsystems call";
}

TEST_F(BuiltinTest, VariableFunctions)
{
    // One evaluator serves the whole test, because each step reads variables that earlier steps
    // registered; the order of the steps matters.
    TEVAL ev;
    // Returns a copy of the text, since the next evaluation overwrites Result. Result changes only
    // on success, so after a failed evaluation the text returned is that of an earlier one; the
    // check inside reports the failure first.
    const auto run = [&](const char *expression) {
        EXPECT_TRUE(ev.Evaluate(QString::fromLatin1(expression))) << expression << ev.LastError.toStdString();
        return ev.Result.toString();
    };
    EXPECT_EQ(run("RegVar({Qty},{n},{})"), "") << "RegVar answers empty";
    // ASSERT and not EXPECT: the index is used on the next line, and -1 would reach outside the
    // variable list.
    ASSERT_GE(ev.VariableIndex(u"qty"), 0) << "and creates the variable";
    // An empty number is stored as 0, so this flag alone tells a quantity that was never given
    // from one given as 0.
    EXPECT_EQ(ev.VariableAt(ev.VariableIndex(u"qty")).setFlag, QChar(u'F'));
    EXPECT_EQ(run("IsVarEmpty({QTY})"), "T") << "numeric, registered without a value";
    run("RegVar({qty},{n},0)");
    // Registering an existing name again replaces its value and sets the flag to T; the stored
    // text is 0 both before and after.
    EXPECT_EQ(run("IsVarEmpty({qty})"), "F") << "registered again with the value 0";
    // The name is used without braces here, so the variable's value 0 enters the sum.
    EXPECT_EQ(run("qty+1"), "1");

    run("RegVar({who},{character},{ann})");
    EXPECT_EQ(ev.VariableAt(ev.VariableIndex(u"who")).type, QChar(u'c')) << "the type's first letter";
    EXPECT_EQ(run("IsVarEmpty({who})"), "F");
    // The mask has only blanks between its slashes. It is not an empty text, so it counts as empty
    // through the variable's date type.
    run("RegVar({due},{d},{  /  /    })");
    EXPECT_EQ(run("IsVarEmpty({due})"), "T") << "the blank date mask of a date variable";
    run("RegVar({note},{c},{null})");
    EXPECT_EQ(run("IsVarEmpty({note})"), "T");
    EXPECT_EQ(run("IsVarEmpty({nosuch})"), "T") << "a name that is no variable";

    EXPECT_FALSE(ev.Evaluate(QStringLiteral("RegVar({x},{},1)"))) << "no type letter fails";
    // The failed call must leave nothing behind: the name is refused together with its missing
    // type.
    EXPECT_LT(ev.VariableIndex(u"x"), 0);
}

// Arguments travel in an array of fixed size whose unused slots are empty texts, so a function
// sees a missing argument just as it sees an empty one. DTOC() therefore answers like DTOC(blank),
// and a number left out is read as 0.
TEST_F(BuiltinTest, WrongArgumentCounts)
{
    // Missing arguments are empty, surplus ones are ignored.
    RunTable({
        {"SubStr()", true, "", "all arguments missing"},
        {"Round(2.345)", true, "2", "a missing decimals argument is 0"},
        {"MakeDate()", true, "", "day 0 forms no date"},
        {"AmtWord()", true, "", "an amount of 0"},
        {"Convert(17)", false, "Division by zero", "a missing pack size is 0"},
        {"DTOC()", true, "01/01/1900", "the empty date"},
        {"Upper({a},{b},{c})", true, "A", "surplus arguments are ignored"},
        {"IIF({0},{a})", true, "", "a missing else-text is empty"},
    });
}

TEST_F(BuiltinTest, DesignerVariantHasTheFirst41)
{
    int designer = 0;
    // Counts the entries flagged for the designer. A new built-in changes the total expected
    // below, and the second count as well if it is flagged.
    for (const TBuiltinFunction &f : BuiltinFunctions())
        designer += f.InDesigner ? 1 : 0;
    EXPECT_EQ(BuiltinFunctions().size(), 55u);
    EXPECT_EQ(designer, 41);
    // Written in lower case on purpose: the lookup ignores case, and RegVar is available in both
    // variants.
    EXPECT_NE(FindBuiltinFunction(u"regvar", TEVAL::TVariant::Designer), nullptr);
    // Null here means not offered in this variant; the variable test above runs the same function
    // on the runtime evaluator.
    EXPECT_EQ(FindBuiltinFunction(u"IsVarEmpty", TEVAL::TVariant::Designer), nullptr);
    EXPECT_EQ(FindBuiltinFunction(u"sqlget", TEVAL::TVariant::Designer), nullptr);

    // Used only for the variable count. RunTable creates its own evaluators and registers blank in
    // each, so they could not show an empty list.
    TEVAL designerEval(TEVAL::TVariant::Designer);
    EXPECT_EQ(designerEval.VariableCount(), 0) << "no predefined variables in the designer";
    // The fourth argument of CurrAmtWord is read differently here: an empty one chooses the
    // international grouping, where false chooses lakhs. A fifth argument has no effect, so 1.256
    // is rounded to 1.26 and worded as Twenty Six in spite of the 3.
    RunTable({
        {"Val({(1,234.50)})", true, "(1,234.50)", "Val only turns empty into 0"},
        {"Val(blank)", true, "0", "blank travels as null, which is the empty value here"},
        {"CurrAmtWord(1234.5,{Rupees},{Paise},{false})", true,
         "Rupees One Thousand Two Hundred  and Thirty Four and Paise Fifty only", "\"false\" asks for lakhs"},
        {"CurrAmtWord(1234.5,{Dollars},{Cents},{})", true,
         "Dollars One  Thousand  Two Hundred  and Thirty Four and Cents Fifty only", "otherwise international"},
        {"CurrAmtWord(1.256,{Dollars},{Cents},{false},3)", true, "Dollars One and Cents Twenty Six only",
         "always two decimals"},
    }, TEVAL::TVariant::Designer);
}

// Gen_id draws identifiers through the connection's routine: permanent ones are saved in CONNECTINFO.
TEST_F(BuiltinTest, GenIdDrawsRecordIdentifiers)
{
    {
        // Stands in a block of its own before any connection is made, to show that Gen_id fails
        // with a message instead of answering an empty identifier.
        TEVAL unconnected;
        EXPECT_FALSE(unconnected.Evaluate(QStringLiteral("Gen_id({},0)")));
        EXPECT_EQ(unconnected.LastError, "Not connected to a company database");
    }
    // Declared before the connection object, so it is destroyed after it and the company's
    // database outlives its user.
    TestInstallation inst;
    const QString file = inst.CreateCompany(QStringLiteral("GENID"));
    auto pdm = std::make_unique<TPDM>();
    ASSERT_TRUE(pdm->Connect(QStringLiteral("GENID"), file));
    // Must follow Connect and precede the first draw, since the identifiers contain the number of
    // the connection.
    ASSERT_TRUE(RegisterConnection());
    TEVAL ev;
    ASSERT_TRUE(ev.Evaluate(QStringLiteral("Gen_id({},0)")));
    EXPECT_EQ(ev.Result.toString(), "10001000000000") << "site 1, connection 1, counter 0; every digit written";
    ASSERT_TRUE(ev.Evaluate(QStringLiteral("Gen_id({},2)")));
    // The second argument 2 draws from the same counter as 0 did, which has moved on from 0 to 1.
    EXPECT_EQ(ev.Result.toString(), "10001000000001");
    ASSERT_TRUE(ev.Evaluate(QStringLiteral("Gen_id({},1)")));
    // The parts 001 and 00002 join to 00100002, and as a number this loses its leading zeros.
    EXPECT_EQ(ev.Result.toString(), "100002") << "a temporary identifier: connection 001, run counter 00002";
    EXPECT_FALSE(ev.Evaluate(QStringLiteral("Gen_id({},{x})")));
    // Ends the registration made above while pdm still exists; pdm is destroyed only when the test
    // returns.
    ReleaseConnection();
}

} // namespace
