/*
 * Ties the name of each built-in function to its result type, its reach and the function that runs
 * it, and answers look-ups in that table. BuiltinFunctions hands out the whole table in its order,
 * while FindBuiltinFunction goes through an index by name that is built from the same table on
 * first use. Date and Eval are implemented here; the other rows point to functions of the Builtins
 * namespace. The table is constant and lives as long as the program, so the span and the entry
 * pointers given to callers stay valid.
 */
#include "expr/BuiltinFunctions.h"

#include "expr/BuiltinImpl.h"

#include "foundation/uGeneralFunctions.h"
#include "platform/Clock.h"

#include <unordered_map>

namespace {

QString Date(TEVAL &, const TParamArray &)
{
    return ShortDateText(Clock::today());
}

// The text itself; the evaluation that called it evaluates its final value once more as an expression.
QString Eval(TEVAL &eval, const TParamArray &args)
{
    // This only sets the request on the evaluator. The argument goes back unevaluated, so "1+2"
    // leaves here as those three characters.
    eval.RequestReevaluation();
    return args[0];
}

using namespace Builtins;

constexpr TFunctionReach Pure = TFunctionReach::Pure;
constexpr TFunctionReach Outside = TFunctionReach::Outside;

// The designer's reduced evaluator has the first 41, up to "RegVar". Outside: the function runs SQL, changes
// stored data or draws record ids.
const TBuiltinFunction Table[] = {
    {u"Power", 'n', true, Pure, &Power},
    {u"abs", 'n', true, Pure, &Abs},
    {u"IsEmpty", 'c', true, Pure, &IsEmpty},
    {u"IsEmptyValue", 'c', true, Pure, &IsEmptyValue},
    {u"Upper", 'c', true, Pure, &Upper},
    {u"Lower", 'c', true, Pure, &Lower},
    {u"DTOC", 'c', true, Pure, &DTOC},
    {u"CMonthYear", 'c', true, Pure, &CMonthYear},
    {u"CTOD", 'd', true, Pure, &CTOD},
    {u"MakeDate", 'd', true, Pure, &MakeDate},
    {u"Rnd", 'n', true, Pure, &Rnd},
    {u"Stuff", 'n', true, Pure, &Stuff},
    {u"Round", 'n', true, Pure, &Round},
    {u"IIF", 'v', true, Pure, &IIF},
    {u"AmtWord", 'c', true, Pure, &AmtWord},
    {u"CurrAmtWord", 'c', true, Pure, &CurrAmtWord},
    {u"Val", 'n', true, Pure, &Val},
    {u"Str", 'c', true, Pure, &Str},
    {u"SubStr", 'c', true, Pure, &SubStr},
    {u"AddToDate", 'd', true, Pure, &AddToDate},
    {u"Date", 'd', true, Pure, &Date},
    {u"Time", 's', true, Pure, &Builtins::Time},
    {u"Encode", 'c', true, Pure, &Encode},
    {u"dayofdate", 'n', true, Pure, &DayOfDate},
    {u"monthofdate", 'n', true, Pure, &MonthOfDate},
    {u"yearofdate", 'n', true, Pure, &YearOfDate},
    {u"Convert", 'n', true, Pure, &Convert},
    {u"RevConvert", 'n', true, Pure, &RevConvert},
    {u"MandY", 'c', true, Pure, &MandY},
    {u"Gen_id", 'n', true, Outside, &GenId},
    {u"HashChar", 'n', true, Pure, &HashChar},
    {u"DaysElapsed", 'n', true, Pure, &DaysElapsed},
    {u"TimeElapsed", 'n', true, Pure, &TimeElapsed},
    {u"AddToTime", 'c', true, Pure, &AddToTime},
    {u"FormatDateTime", 'c', true, Pure, &FormatDateTimeFn},
    {u"AddToMonth", 'd', true, Pure, &AddToMonth},
    {u"LastDayOfMonth", 'd', true, Pure, &LastDayOfMonth},
    {u"ValidEncodeDate", 'd', true, Pure, &ValidEncodeDate},
    {u"Eval", 's', true, Pure, &Eval},
    {u"Trim", 's', true, Pure, &Trim},
    {u"RegVar", 's', true, Pure, &RegVar},
    {u"IsVarEmpty", 's', false, Pure, &IsVarEmpty},
    {u"sqlget", 's', false, Outside, &SqlGet},
    {u"findrecord", 's', false, Outside, &FindRecord},
    {u"firesql", 's', false, Outside, &FireSql},
    {u"dpimport", 's', false, Outside, &DpImport},
    {u"dpexport", 's', false, Outside, &DpExport},
    {u"fixtree", 's', false, Outside, &FixTree},
    {u"postmdmap", 's', false, Outside, &PostMdMap},
    {u"repost", 's', false, Outside, &Repost},
    {u"regenerate", 's', false, Outside, &Regenerate},
    {u"postgenmap", 's', false, Outside, &PostGenMap},
    {u"gettransid", 's', false, Outside, &GetTransId},
    {u"getdelimitedstr", 's', false, Pure, &GetDelimitedStr},
    {u"csvimport", 's', false, Outside, &CsvImport},
};

} // namespace

std::span<const TBuiltinFunction> BuiltinFunctions()
{
    return Table;
}

// An unknown name and a name the reduced evaluator lacks both answer nullptr. "REGVAR" finds the
// "RegVar" row in either variant, but "sqlget" is nullptr for Designer.
const TBuiltinFunction *FindBuiltinFunction(QStringView name, TEVAL::TVariant variant)
{
    // Built once, on the first call; the language guards the initialisation of a local static
    // against concurrent first calls.
    static const auto byName = [] {
        std::unordered_map<QString, const TBuiltinFunction *, CaseFoldHash, CaseFoldEqual> map;
        // The loop variable must stay a reference: the map stores its address, and the address of
        // a copy would dangle after the loop step.
        for (const TBuiltinFunction &f : Table)
            map.emplace(f.Name.toString(), &f);     // the first entry of a name wins
        return map;
    }();
    // The view is looked up without building a QString, which works because both functors are
    // transparent. They must fold case alike, or equal names could land in different buckets.
    const auto found = byName.find(name);
    if (found == byName.end())
        return nullptr;
    // The variant is tested after the look-up, so one index serves both evaluators.
    if (variant == TEVAL::TVariant::Designer && !found->second->InDesigner)
        return nullptr;
    return found->second;
}
