// The shared text, number and date routines, one table of cases per routine group.
#include "foundation/CurrentValues.h"
#include "foundation/TAutoFill.h"
#include "foundation/uGeneralFunctions.h"
#include "platform/TQuery.h"
#include "testing/TestInstallation.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Checks the shared conversion, formatting, rounding, flag and layout routines against fixed
// expected values. For many groups a table entry already holds the result of the call, and
// ExpectAll compares the entries and prints the reason beside one that differs; groups that need a
// thrown error, a boolean or a number loop over their inputs themselves. Three tests go beyond
// plain calls: one changes the current values and puts them back, one overwrites the shared menu
// colours to see them reset, and one searches a query opened on a newly created company database.
// The list class TAutoFill is checked last.
struct TextCase
{
    QString got;
    QString expected;
    const char *why;
};

// The calls under test run while the caller builds the list, so an exception in one of them ends
// the test before the first comparison. EXPECT_EQ lets the loop go on after a difference, so one
// run shows all the entries that fail.
void ExpectAll(const std::vector<TextCase> &cases)
{
    for (const TextCase &c : cases)
        EXPECT_EQ(c.got, c.expected) << c.why;
}

TEST(GeneralFunctionsTest, ListItems)
{
    // Items are counted from 1 and two delimiters in a row enclose an empty item, so "a,,c" has
    // three items and item 3 is "c". An empty item, a missing item and an n below 1 all give the
    // same empty text; a caller cannot tell them apart by the result.
    ExpectAll({
        {GetCommaItem("a,,c", 2), "", "empty middle item"},
        {GetCommaItem("a,,c", 3), "c", "third item"},
        {GetCommaItem("a,b", 3), "", "fewer items than n"},
        {GetCommaItem("a,b", 0), "", "n below 1"},
        {GetCommaItem("a,b", -1), "", "negative n"},
        {GetCommaItem(" a , b", 2), " b", "no trimming"},
        {GetCommaItem("", 1), "", "empty text"},
        {GetCommaItem("a,b,", 3), "", "trailing delimiter gives an empty last item"},
        {GetDelimitedItem("x|y|z", 2, u'|'), "y", "any delimiter"},
        {GetDelimitedItem("x,y|z", 1, u'|'), "x,y", "commas are plain characters for another delimiter"},
    });
}

TEST(GeneralFunctionsTest, PaddingAndStripping)
{
    // The width given to the padding routines is a minimum: text that is already longer is
    // returned whole, not cut. ReplaceAll must go on behind the text it has just inserted;
    // rescanning "aaa" with "a" to "aa" would find a new "a" each time and not end. An empty
    // search text has to be caught as well, since it would match at any position.
    ExpectAll({
        {PadLeft("12345", 3, u'0'), "12345", "longer text unchanged"},
        {PadLeft("45", 5, u'0'), "00045", "fill in front"},
        {PadRight("ab", 4, u'.'), "ab..", "fill behind"},
        {PadRight("abcd", 4, u'.'), "abcd", "exact width"},
        {PadRight("ab", 4), "ab  ", "blank by default"},
        {StripSeparators("1,23,456.50"), "123456.50", "commas"},
        {StripAmpersands("&File && Edit"), "File  Edit", "ampersands"},
        {StripSlashes("01/02/2024"), "01022024", "slashes"},
        {RemoveBlanks(" a b  c "), "abc", "blanks"},
        {ReplaceAll("aaa", "a", "aa"), "aaaaaa", "inserted text is not rescanned"},
        {ReplaceAll("abcabc", "bc", "X"), "aXaX", "every occurrence"},
        {ReplaceAll("abc", "z", "X"), "abc", "no occurrence"},
        {ReplaceAll("abc", "B", "X"), "abc", "case matters"},
        {ReplaceAll("abc", "", "X"), "abc", "empty old text"},
    });
}

TEST(GeneralFunctionsTest, SessionVariables)
{
    // Names match in any mixture of capitals, but as whole names: "_MainCurr" counts with its
    // underscore and "maincurr" without it does not, nor does "user name" with a blank inside.
    for (const char *name : {"_MainCurr", "UserName", "username", "RECORDID", "finyrst", "FinYrEd", "afinyrst",
                             "afinyred", "UserCategory", "userdepartment", "DbRep", "crrep"})
        EXPECT_TRUE(IsSessionVariable(name)) << name;
    for (const char *name : {"companyname", "maincurr", "user name", ""})
        EXPECT_FALSE(IsSessionVariable(name)) << name;
}

TEST(GeneralFunctionsTest, TextToNumbers)
{
    struct Case
    {
        QString text;
        double expected;
    };
    // Commas are dropped wherever they stand, so Indian and western grouping both convert:
    // "1,23,456.50" becomes 123456.50. Blanks around the number are ignored, and text of blanks
    // alone counts as 0 instead of raising an error.
    for (const Case &c : std::vector<Case>{{"1,23,456.50", 123456.5},
                                           {"   ", 0},
                                           {"", 0},
                                           {"-12.5", -12.5},
                                           {" 7 ", 7},
                                           {"1,234,567", 1234567}})
        EXPECT_DOUBLE_EQ(TextToFloat(c.text), c.expected) << c.text.toStdString();

    EXPECT_EQ(TextToInt(""), 0);
    EXPECT_EQ(TextToInt("  "), 0);
    EXPECT_EQ(TextToInt("1,23,456"), 123456);
    EXPECT_EQ(TextToInt("-42"), -42);
    // The result has to be a 64-bit integer: this value is far above the 32-bit limit of
    // 2147483647.
    EXPECT_EQ(TextToInt("1000200000000123"), 1000200000000123LL);   // a 16-digit identifier, exact
}

TEST(GeneralFunctionsTest, ConversionErrorsCarryTheText)
{
    for (const char *text : {"abc", "1.5", "12a"}) {
        // The exception is caught by hand because its message is examined too; EXPECT_THROW would
        // check the type alone. ADD_FAILURE is reached only if TextToInt returns normally. "1.5"
        // belongs here since a fraction is an error for an integer, not something to cut off.
        try {
            TextToInt(text);
            ADD_FAILURE() << "no error for " << text;
        } catch (const EConvertError &e) {
            EXPECT_TRUE(e.Message().contains(text)) << e.Message().toStdString();
        }
    }
    for (const char *text : {"abc", "1.2.3", "nan", "inf", "1 000"})
        EXPECT_THROW(TextToFloat(text), EConvertError) << text;
    // "01/13/2024" shows that the order is fixed: 13 is no month, and the routine does not fall
    // back to reading month first. "/  /" has fewer blanks than the empty date mask and so is bad
    // input, not an empty date.
    for (const char *text : {"31/02/2024", "2024-01-31", "01/13/2024", "today", "/  /"})
        EXPECT_THROW(TextToDate(text), EConvertError) << text;
}

TEST(GeneralFunctionsTest, TextToDateIsDayFirst)
{
    EXPECT_EQ(TextToDate(""), QDate(1900, 1, 1));
    EXPECT_EQ(TextToDate("   "), QDate(1900, 1, 1));
    EXPECT_EQ(TextToDate(EmptyDateText), QDate(1900, 1, 1));
    EXPECT_EQ(TextToDate("03/04/2024"), QDate(2024, 4, 3));
    EXPECT_EQ(TextToDate("3/4/2024"), QDate(2024, 4, 3));
    EXPECT_EQ(TextToDate(" 29/02/2024 "), QDate(2024, 2, 29));
    EXPECT_EQ(QDate(2024, 4, 3).toString(ShortDateFormat), "03/04/2024");
}

TEST(GeneralFunctionsTest, FloatToTextKeepsWholeNumbersExact)
{
    // Whole numbers need a path of their own: at fifteen significant digits the 16-digit
    // identifier 1000200000000123 would lose its last digit. Up to 2^53 - 1 = 9007199254740991 a
    // double holds each whole number exactly, which is why that value marks the upper end.
    // Fractions do use fifteen digits, so 0.1 + 0.2, stored as about 0.30000000000000004, comes
    // out as 0.3.
    ExpectAll({
        {FloatToText(1000200000000123.0), "1000200000000123", "16-digit identifier"},
        {FloatToText(9007199254740991.0), "9007199254740991", "largest exact whole number"},
        {FloatToText(-37100002.0), "-37100002", "negative whole number"},
        {FloatToText(0.0), "0", "zero"},
        {FloatToText(-0.0), "0", "negative zero"},
        {FloatToText(123456.5), "123456.5", "fraction"},
        {FloatToText(0.1 + 0.2), "0.3", "fifteen significant digits"},
        {FloatToText(1e20), "1e+20", "beyond 2^53: general form"},
    });
}

TEST(GeneralFunctionsTest, DigitGroups)
{
    // In the Indian form the last three whole digits make one group and the digits before them go
    // in pairs: 1234567 splits into 12, 34 and 567. The sign and the decimals stay out of the
    // counting, otherwise "-999" would get a comma behind its minus. Commas already present are
    // removed first, so text grouped one way can be regrouped the other way.
    ExpectAll({
        {FormatDigitGroups("1234567", false), "12,34,567", "Indian"},
        {FormatDigitGroups("1234567", true), "1,234,567", "millions"},
        {FormatDigitGroups("123456789.25", false), "12,34,56,789.25", "Indian with decimals"},
        {FormatDigitGroups("123456789.25", true), "123,456,789.25", "millions, full groups"},
        {FormatDigitGroups("-1234.50", false), "-1,234.50", "negative, Indian"},
        {FormatDigitGroups("-1234.50", true), "-1,234.50", "negative, millions"},
        {FormatDigitGroups("-1234567", false), "-12,34,567", "negative, more groups"},
        {FormatDigitGroups("123.45", false), "123.45", "three whole digits unchanged"},
        {FormatDigitGroups("-999", true), "-999", "negative three digits"},
        {FormatDigitGroups("1,234", false), "1,234", "separators cleaned first"},
        {FormatDigitGroups("12,34,567", true), "1,234,567", "regrouped"},
        {FormatDigitGroups(" 123456 ", false), "1,23,456", "trimmed"},
        {FormatDigitGroups("1234.", true), "1,234.", "trailing point kept"},
        {FormatDigitGroups("", false), "", "empty"},
    });
}

TEST(GeneralFunctionsTest, DigitGroupsFollowTheCompanysMillionsFlag)
{
    // A copy, not a reference: the SetCurrent calls below replace the shared values, and later
    // tests in the same process must find the old ones. The checks in between are EXPECT, so a
    // failing one still lets the restore at the end run.
    const CurrentValues saved = Current();
    CurrentValues values = saved;
    values.Millions = true;
    SetCurrent(values);
    EXPECT_EQ(FormatDigitGroups("1234567"), "1,234,567");
    values.Millions = false;
    SetCurrent(values);
    EXPECT_EQ(FormatDigitGroups("1234567"), "12,34,567");
    SetCurrent(saved);
}

TEST(GeneralFunctionsTest, FixDecimals)
{
    // This routine works on the text and cuts surplus digits, so 12.345 becomes 12.34 where
    // rounding would be a different job. Two limits are easy to miss: "12.5" with n = 8 lacks
    // seven digits but gets only five zeros, ending with six decimals, and text without a point
    // gets two decimals even for n = 1.
    ExpectAll({
        {FixDecimals("", 2), "", "empty"},
        {FixDecimals("12.345", 0), "12.345", "n = 0 unchanged"},
        {FixDecimals("12.3", 2), "12.30", "filled"},
        {FixDecimals("12.345", 2), "12.34", "cut, not rounded"},
        {FixDecimals("12.", 3), "12.000", "point without decimals"},
        {FixDecimals("12.5", 8), "12.500000", "at most five zeros added"},
        {FixDecimals("12", 3), "12.000", "no point"},
        {FixDecimals("12", 1), "12.00", "no point, n = 1 gives two decimals"},
        {FixDecimals("-7", 2), "-7.00", "negative"},
        {FixDecimals("12.3", -1), "12.3", "negative n unchanged"},
    });
}

TEST(GeneralFunctionsTest, RoundDecimalsHalfAwayFromZero)
{
    struct Case
    {
        int n;
        double x;
        double expected;
        const char *why;
    };
    // A half is judged by the decimal digits of the number, not by its binary value. The double
    // nearest to 1.005 is slightly smaller than 1.005, so multiplying and rounding it directly
    // could give 1.00 where 1.01 is expected. Negative numbers mirror the positive ones: -2.345
    // goes to -2.35, away from zero.
    for (const Case &c : std::vector<Case>{
             {2, 1.235, 1.24, "half up"},
             {2, 1.234, 1.23, "down"},
             {2, -2.346, -2.35, "negative rounds away from zero"},
             {2, -2.345, -2.35, "negative half away from zero"},
             {2, -1.236, -1.24, "negative, not cut toward zero"},
             {2, -1.234, -1.23, "negative down"},
             {2, 1.005, 1.01, "decimal digits, not the binary value below 1.005"},
             {2, 2.675, 2.68, "decimal digits, not the binary value below 2.675"},
             {2, 9.995, 10.0, "carry into the whole part"},
             {2, -9.999, -10.0, "negative carry"},
             {0, 2.5, 3.0, "no decimals"},
             {0, -2.5, -3.0, "no decimals, negative"},
             {3, 1.5, 1.5, "fewer decimals than n unchanged"},
             {2, 125.0, 125.0, "whole number unchanged"},
             {2, 0.0, 0.0, "zero"},
             {2, 0.004, 0.0, "rounds to zero"},
             {4, 123456.78915, 123456.7892, "large with many decimals"},
             {2, 1e-7, 0.0, "tiny"},
         }) {
        const double got = RoundDecimals(c.n, c.x);
        EXPECT_EQ(got, c.expected) << c.why << ": " << c.x;
        // The comparison above holds for -0.0 and 0.0 alike, so the sign bit is looked at
        // separately.
        EXPECT_FALSE(std::signbit(got) && got == 0) << c.why << ": no negative zero";
    }
}

TEST(GeneralFunctionsTest, EmptyValues)
{
    // The answer is the text "T" or "F", not a boolean. The value's type matters for the blank
    // date mask only: with "d" or "D" it is empty, with "c" the same characters are ordinary text.
    ExpectAll({
        {IsEmptyValue("", "c"), "T", "empty"},
        {IsEmptyValue("   ", "n"), "T", "blanks"},
        {IsEmptyValue("NULL", "c"), "T", "null upper case"},
        {IsEmptyValue(" Null ", "n"), "T", "null mixed case, trimmed"},
        {IsEmptyValue("  /  /    ", "d"), "T", "blank date"},
        {IsEmptyValue("  /  /    ", "D"), "T", "blank date, type in capitals"},
        {IsEmptyValue("  /  /    ", "c"), "F", "blank date text for a character value"},
        {IsEmptyValue("01/01/1900", "d"), "F", "a real date"},
        {IsEmptyValue("0", "n"), "F", "zero is a value"},
        {IsEmptyValue("nullx", "c"), "F", "not null"},
    });
}

TEST(GeneralFunctionsTest, NullTexts)
{
    for (const char *null : {"null", "NULL", " Null ", "\tnull"})
        EXPECT_TRUE(IsNullText(QString::fromLatin1(null))) << null;
    for (const char *other : {"", " ", "nul", "nullx", "n ull", "~e~"})
        EXPECT_FALSE(IsNullText(QString::fromLatin1(other))) << other;
}

TEST(GeneralFunctionsTest, YesFlags)
{
    // Blanks around the flag and its case are ignored here, and the numbers 1 and -1 count as yes.
    // The comparison is with whole texts, so "2" and "-1.0" are no.
    for (const char *yes : {"T", "t", " True ", "TRUE", "-1", "1"})
        EXPECT_TRUE(IsYesFlag(yes)) << yes;
    for (const char *no : {"F", "f", "False", "", "0", "yes", "TT", "2", "-1.0"})
        EXPECT_FALSE(IsYesFlag(no)) << no;
}

TEST(GeneralFunctionsTest, TFlags)
{
    // Stricter than IsYesFlag: one letter T in either case, with no trimming, no word and no
    // number.
    for (const char *yes : {"T", "t"})
        EXPECT_TRUE(IsTFlag(QString::fromLatin1(yes))) << yes;
    for (const char *no : {"F", "f", "", " T", "t ", "True", "1", "-1", "TT"})
        EXPECT_FALSE(IsTFlag(QString::fromLatin1(no))) << no;
}

TEST(GeneralFunctionsTest, ActionKindCodes)
{
    // A kind that is not in the list, the empty one included, falls back to "ASB". Because
    // matching is exact, a capital or a leading blank in a known kind also ends there without an
    // error.
    ExpectAll({
        {ActionKindCode("fillgrid"), "F_B", ""},     {ActionKindCode("refquery"), "R_B", ""},
        {ActionKindCode("match"), "M_B", ""},        {ActionKindCode("approvedoc"), "A_A", ""},
        {ActionKindCode("rejectdoc"), "A_R", ""},    {ActionKindCode("pendingdoc"), "A_K", ""},
        {ActionKindCode("sendtodoc"), "A_S", ""},    {ActionKindCode("search"), "S_B", ""},
        {ActionKindCode("group iview"), "S_B", ""},  {ActionKindCode("subform"), "S_F", ""},
        {ActionKindCode("docopen"), "D_C", ""},      {ActionKindCode("fillgridpq"), "F_Q", ""},
        {ActionKindCode("dynamic"), "D_Y", ""},      {ActionKindCode("copyfrom"), "C_F", ""},
        {ActionKindCode("bulkpost"), "B_P", ""},     {ActionKindCode("exprset"), "E_S", ""},
        {ActionKindCode("dataseek"), "D_S", ""},     {ActionKindCode("opendialog"), "O_D", ""},
        {ActionKindCode("savedialog"), "S_D", ""},
        {ActionKindCode("Search"), "ASB", "case matters"},
        {ActionKindCode(" search"), "ASB", "exact match"},
        {ActionKindCode(""), "ASB", "empty"},
    });
}

TEST(GeneralFunctionsTest, FunctionKeyCodes)
{
    struct Case
    {
        const char *name;
        int code;
    };
    // An accepted key Fn has the code 111 + n: F2 gives 113 and F12 gives 123. F1 and F11 would
    // fit that sum but are not accepted, and 0 stands for no usable key. "f02" shows that the name
    // is compared as text, not read as a number.
    for (const Case &c : std::vector<Case>{{" F5 ", 116}, {"f2", 113}, {"F9", 120}, {"f10", 121}, {"F12", 123},
                                           {"f1", 0},     {"F11", 0},  {"f13", 0},  {"f", 0},     {"", 0},
                                           {"f02", 0},    {"ctrl+f2", 0}})
        EXPECT_EQ(FunctionKeyCode(c.name), c.code) << c.name;
}

TEST(GeneralFunctionsTest, WindowPlacementGeometry)
{
    // The top edge moves down by 73 and the height shrinks by the same 73, so the bottom edge
    // stays where it was: 30 + 73 = 103 and 738 - 73 = 665 in the second case.
    EXPECT_EQ(FitToWorkArea(QRect(0, 0, 1280, 800)), QRect(0, 73, 1280, 727));
    EXPECT_EQ(FitToWorkArea(QRect(100, 30, 1024, 738)), QRect(100, 103, 1024, 665));   // panel at top and left
    // The menu opens 2 to the right of the button's left edge and 3 below its height: 10 + 2 = 12
    // and 20 + 25 + 3 = 48.
    EXPECT_EQ(PopupMenuBelowPoint(QRect(10, 20, 80, 25)), QPoint(12, 48));
    EXPECT_DOUBLE_EQ(SkinScaleFactor(96, 96), 1.0);
    // The factor is the first argument divided by the second, 96 / 120 = 0.8; a second argument of
    // 0 gives 1.0 in place of a division by zero.
    EXPECT_DOUBLE_EQ(SkinScaleFactor(96, 120), 0.8);
    EXPECT_DOUBLE_EQ(SkinScaleFactor(96, 0), 1.0);
}

TEST(GeneralFunctionsTest, MenuGridColours)
{
    // Changed through the returned reference first, so that the reset has something to undo.
    MenuGridColours().TextColour = Qt::red;
    ResetColourGlobals();
    EXPECT_EQ(MenuGridColours().TextColour, QColor(0, 0, 0xA0));   // hexadecimal A00000 in blue-green-red: dark blue
    EXPECT_EQ(MenuGridColours().LineColour, QColor(0, 0, 0));
    EXPECT_EQ(MenuGridColours().RowColour, QColor(0xD4, 0xD0, 0xC8));
}

TEST(GeneralFunctionsTest, LocateFloatFindsTheFirstExactRow)
{
    TestInstallation inst;
    auto db = inst.Connect("LocateDB", inst.CreateCompany("ACME"));
    // 1.5 and 82.25 have exact binary forms, so a search for equality can succeed on them.
    db->ExecSQL("INSERT INTO CRATE (currid, currencyid, exrate) VALUES (11, 7, 1.5)");
    db->ExecSQL("INSERT INTO CRATE (currid, currencyid, exrate) VALUES (12, 7, 82.25)");
    db->ExecSQL("INSERT INTO CRATE (currid, currencyid, exrate) VALUES (13, 8, 82.25)");
    TQuery q(nullptr, "LocateDB");
    q.SetSQL("SELECT * FROM CRATE WHERE currid > 10 ORDER BY currid");
    q.Open();
    // The cursor is put on row 13, which also holds 82.25. A search that started at the current
    // row would stop there, while one from the top stops at row 12.
    q.Last();

    // Searched from the first row, whatever the current row was.
    ASSERT_TRUE(LocateFloat(q, "exrate", 82.25));
    EXPECT_EQ(q.FieldByName("currid").AsInteger(), 12);
    // Going back from row 12 to row 11 shows that each search starts over. The column name is
    // accepted in capitals as well.
    ASSERT_TRUE(LocateFloat(q, "EXRATE", 1.5));
    EXPECT_EQ(q.FieldByName("currid").AsInteger(), 11);

    // Exactly equal only, and after the last row when nothing matches.
    EXPECT_FALSE(LocateFloat(q, "exrate", 82.2500001));
    EXPECT_TRUE(q.Eof());
}

} // namespace

TEST(InputRoutines, ValueTextRoutines)
{
    EXPECT_EQ(ExtractListItem("a,b,c", 2), "b");
    EXPECT_EQ(ExtractListItem("a,b,c", 3), "c");
    EXPECT_EQ(ExtractListItem("a,b", 5), "");
    EXPECT_EQ(ExtractListItem("a,b", 0), "");
    EXPECT_EQ(ExtractListItem("a,,c", 2), "");

    EXPECT_EQ(NumericDisplayMask(3, 2), "0.00");
    EXPECT_EQ(NumericDisplayMask(8, 0), "########");
    // The zero before the point, the point and the decimals take 4 of the 10 places, and # fills
    // the other 6. With width 3 and two decimals nothing is left for #, and the mask keeps its
    // "0.00" although that is wider than 3.
    EXPECT_EQ(NumericDisplayMask(10, 2), "######0.00");

    EXPECT_TRUE(IsDateTextEmpty("  /  /    "));
    EXPECT_TRUE(IsDateTextEmpty(""));
    EXPECT_FALSE(IsDateTextEmpty("  /  /2024"));
}

TEST(InputRoutines, AutoFillList)
{
    TAutoFill fill;
    fill.Add("CUSTID", "NAME", u'c', "CUSTNAME", "CUSTOMER");
    fill.Add("CUSTID", "CITY", u'c', "CITY", "CUSTOMER");
    // Two entries have the indexes 0 and 1, so 2 is the first index out of range.
    fill.Delete(2);
    ASSERT_EQ(fill.Count(), 2) << "an index beyond the count is ignored";
    fill.Delete(0);
    ASSERT_EQ(fill.Count(), 1);
    // Deleting entry 0 moves the later one up, so an index kept from before a Delete may point to
    // another entry.
    EXPECT_EQ(fill.Item(0).Name, "CITY");
    EXPECT_EQ(fill.Item(0).SourceTable, "CUSTOMER");
    fill.Clear();
    EXPECT_EQ(fill.Count(), 0);
}
