#include "expr/BuiltinFunctions.h"

#include "foundation/uGeneralFunctions.h"
#include "platform/Clock.h"

#include <unordered_map>

namespace {

QString Date(TEVAL &, const TParamArray &)
{
    return Clock::today().toString(ShortDateFormat);
}

// The text itself; the evaluation that called it evaluates its final value once more as an expression.
QString Eval(TEVAL &eval, const TParamArray &args)
{
    eval.RequestReevaluation();
    return args[0];
}

const TBuiltinFunction Table[] = {
    {u"Date", 'd', true, &Date},
    {u"Eval", 's', true, &Eval},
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
