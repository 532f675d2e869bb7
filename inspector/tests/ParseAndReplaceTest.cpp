// Renaming the names of an expression through the evaluator's scanner.
#include "inspector/uParseAndReplace.h"

#include "platform/Exception.h"

#include <gtest/gtest.h>

// Checks that an expression's names are swapped for replacements while the rest of the text
// survives. Two name lists share one replacement list: the position of a name in its own list
// picks the entry. The lists are handed over as pointers, so they have to outlive the calls to
// Rename.
TEST(ParseAndReplace, NamesOfEitherListAreReplacedAndTheRestIsKept)
{
    const QStringList first{"A1", "B2"}, second{"AMOUNT", "RATE", "QTY"};
    const QStringList replacements{"NetAmount", "NetRate", "Quantity"};
    // A 3,000-character tail behind the replaced name.
    QString tail;
    while (tail.size() < 3000)
        tail += QStringLiteral("+Other");
    struct Case { QString expression; QString renamed; };
    // Matching ignores case, and blanks around the whole text go while those inside stay: "  a1 *
    // b2  " becomes "NetAmount * NetRate".
    const Case cases[] = {
        {"A1+5", "NetAmount+5"},
        {"amount+5", "NetAmount+5"},
        {"  a1 * b2  ", "NetAmount * NetRate"},
        {"Rate+B2", "NetRate+NetRate"},
        {"Qty*(Price-A1)", "Quantity*(Price-NetAmount)"},
        {"Price+Discount", "Price+Discount"},
        {"IIF(A1>0,{yes},{no})", "IIF(NetAmount>0,{yes},{no})"},
        {"A1" + tail, "NetAmount" + tail},
    };
    for (const Case &c : cases) {
        TParseAndReplace renamer;
        renamer.FirstNames = &first;
        renamer.SecondNames = &second;
        renamer.Replacements = &replacements;
        EXPECT_EQ(renamer.Rename(c.expression), c.renamed) << c.expression.left(40).toStdString();
        EXPECT_EQ(renamer.ExpressionText(), c.renamed);
    }
}

// AMOUNT sits at 1 in the first list and 0 in the second, so the result tells which list was
// searched first.
TEST(ParseAndReplace, ANameInBothListsTakesTheFirstListsReplacement)
{
    const QStringList first{"X", "AMOUNT"}, second{"AMOUNT"}, replacements{"Unused", "FromFirst"};
    TParseAndReplace renamer;
    renamer.FirstNames = &first;
    renamer.SecondNames = &second;
    renamer.Replacements = &replacements;
    EXPECT_EQ(renamer.Rename("Amount/2"), "FromFirst/2");
}

TEST(ParseAndReplace, AReplacementBeyondItsListIsAnError)
{
    const QStringList first{"A1"}, second{"B1", "C1"}, replacements{"One"};
    TParseAndReplace renamer;
    renamer.FirstNames = &first;
    renamer.SecondNames = &second;
    renamer.Replacements = &replacements;
    // A1 and B1 both sit at index 0 and share "One"; C1 has index 1, past the single replacement.
    EXPECT_EQ(renamer.Rename("A1+B1"), "One+One");
    try {
        renamer.Rename("A1+C1");
        ADD_FAILURE() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), "List index out of bounds (1)");
    }
}
