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
    eval.RequestReevaluation();
    return args[0];
}

using namespace Builtins;

// The designer's reduced evaluator has the first 41, up to "RegVar".
const TBuiltinFunction Table[] = {
    {u"Power", 'n', true, &Power},
    {u"abs", 'n', true, &Abs},
    {u"IsEmpty", 'c', true, &IsEmpty},
    {u"IsEmptyValue", 'c', true, &IsEmptyValue},
    {u"Upper", 'c', true, &Upper},
    {u"Lower", 'c', true, &Lower},
    {u"DTOC", 'c', true, &DTOC},
    {u"CMonthYear", 'c', true, &CMonthYear},
    {u"CTOD", 'd', true, &CTOD},
    {u"MakeDate", 'd', true, &MakeDate},
    {u"Rnd", 'n', true, &Rnd},
    {u"Stuff", 'n', true, &Stuff},
    {u"Round", 'n', true, &Round},
    {u"IIF", 'v', true, &IIF},
    {u"AmtWord", 'c', true, &AmtWord},
    {u"CurrAmtWord", 'c', true, &CurrAmtWord},
    {u"Val", 'n', true, &Val},
    {u"Str", 'c', true, &Str},
    {u"SubStr", 'c', true, &SubStr},
    {u"AddToDate", 'd', true, &AddToDate},
    {u"Date", 'd', true, &Date},
    {u"Time", 's', true, &Builtins::Time},
    {u"Encode", 'c', true, &Encode},
    {u"dayofdate", 'n', true, &DayOfDate},
    {u"monthofdate", 'n', true, &MonthOfDate},
    {u"yearofdate", 'n', true, &YearOfDate},
    {u"Convert", 'n', true, &Convert},
    {u"RevConvert", 'n', true, &RevConvert},
    {u"MandY", 'c', true, &MandY},
    {u"Gen_id", 'n', true, &GenId},
    {u"HashChar", 'n', true, &HashChar},
    {u"DaysElapsed", 'n', true, &DaysElapsed},
    {u"TimeElapsed", 'n', true, &TimeElapsed},
    {u"AddToTime", 'c', true, &AddToTime},
    {u"FormatDateTime", 'c', true, &FormatDateTimeFn},
    {u"AddToMonth", 'd', true, &AddToMonth},
    {u"LastDayOfMonth", 'd', true, &LastDayOfMonth},
    {u"ValidEncodeDate", 'd', true, &ValidEncodeDate},
    {u"Eval", 's', true, &Eval},
    {u"Trim", 's', true, &Trim},
    {u"RegVar", 's', true, &RegVar},
    {u"IsVarEmpty", 's', false, &IsVarEmpty},
    {u"sqlget", 's', false, &SqlGet},
    {u"findrecord", 's', false, &FindRecord},
    {u"firesql", 's', false, &FireSql},
    {u"dpimport", 's', false, &DpImport},
    {u"dpexport", 's', false, &DpExport},
    {u"fixtree", 's', false, &FixTree},
    {u"postmdmap", 's', false, &PostMdMap},
    {u"repost", 's', false, &Repost},
    {u"regenerate", 's', false, &Regenerate},
    {u"postgenmap", 's', false, &PostGenMap},
    {u"gettransid", 's', false, &GetTransId},
    {u"getdelimitedstr", 's', false, &GetDelimitedStr},
    {u"csvimport", 's', false, &CsvImport},
};

} // namespace

std::span<const TBuiltinFunction> BuiltinFunctions()
{
    return Table;
}

const TBuiltinFunction *FindBuiltinFunction(QStringView name, TEVAL::TVariant variant)
{
    static const auto byName = [] {
        std::unordered_map<QString, const TBuiltinFunction *, CaseFoldHash, CaseFoldEqual> map;
        for (const TBuiltinFunction &f : Table)
            map.emplace(f.Name.toString(), &f);     // the first entry of a name wins
        return map;
    }();
    const auto found = byName.find(name);
    if (found == byName.end())
        return nullptr;
    if (variant == TEVAL::TVariant::Designer && !found->second->InDesigner)
        return nullptr;
    return found->second;
}
