/*
 * Copies the current values into variables of an evaluator, under the names by which expressions
 * refer to them. Each value is handed over as text with a type letter, c for text, n for a number
 * and d for a date, so numbers pass through QString::number and dates through ShortDateText first.
 * An expression finds a variable by its name, so renaming one here breaks the expressions that use
 * it.
 */
#include "expr/PredefinedVariables.h"

#include "expr/UParse.h"
#include "foundation/CurrentValues.h"
#include "foundation/uGeneralFunctions.h"

void RegisterPredefinedVariables(TEVAL &eval)
{
    const CurrentValues &v = Current();
    // Dates are date-and-time texts; their time is midnight, so they are written as the date alone.
    const auto date = [](const QDate &d) { return ShortDateText(d); };
    // These two do not come from the current values: they start as 0 and as an empty text.
    eval.RegisterVariable(QStringLiteral("ApprovalNo"), u'n', QStringLiteral("0"));
    eval.RegisterVariable(QStringLiteral("ApprovalStatus"), u'c', QString());
    eval.RegisterVariable(QStringLiteral("CompanyName"), u'c', v.CompanyName);
    eval.RegisterVariable(QStringLiteral("UserName"), u'c', v.CurUserName);
    eval.RegisterVariable(QStringLiteral("UserCategory"), u'c', v.CurCategory);
    eval.RegisterVariable(QStringLiteral("UserDepartment"), u'c', v.CurDepartment);
    eval.RegisterVariable(QStringLiteral("DbRep"), u'c', v.DbRep);
    eval.RegisterVariable(QStringLiteral("CrRep"), u'c', v.CrRep);
    eval.RegisterVariable(QStringLiteral("KorvexPath"), u'c', v.KorvexPath);
    eval.RegisterVariable(QStringLiteral("_MainCurr"), u'c', v.MainCurr);
    eval.RegisterVariable(QStringLiteral("_SubCurr"), u'c', v.SubCurr);
    eval.RegisterVariable(QStringLiteral("_currdecimal"), u'n', QString::number(v.CurDecimal));
    eval.RegisterVariable(QStringLiteral("finyrst"), u'd', date(v.FinYrSt));
    eval.RegisterVariable(QStringLiteral("finyred"), u'd', date(v.FinYrEd));
    eval.RegisterVariable(QStringLiteral("afinyrst"), u'd', date(v.AFinYrSt));
    eval.RegisterVariable(QStringLiteral("afinyred"), u'd', date(v.AFinYrEd));
    eval.RegisterVariable(QStringLiteral("basecurrencyid"), u'n', QString::number(v.BaseCurrencyId));
    // The switch is handed over as the text T or F.
    eval.RegisterVariable(QStringLiteral("_millions"), u'c', v.Millions ? QStringLiteral("T") : QStringLiteral("F"));
}
