// The functions that hand their arguments to the owner's host hooks; an unassigned hook answers empty.
#include "expr/BuiltinImpl.h"

namespace Builtins {

// The hook writes its answer into the last argument. The text starts empty, so a hook that sets
// nothing gives the same result as no hook.
QString SqlGet(TEVAL &eval, const TParamArray &a)
{
    QString value;
    if (eval.OnSqlGet)
        eval.OnSqlGet(a[0], a[1], value);
    return value;
}

QString FindRecord(TEVAL &eval, const TParamArray &a)
{
    QString value;
    if (eval.OnFindRecord)
        eval.OnFindRecord(a[0], a[1], a[2], value);
    return value;
}

// This hook has no way to hand back a value, so the expression gets empty text whether or not the
// statement was passed on.
QString FireSql(TEVAL &eval, const TParamArray &a)
{
    if (eval.OnFireSql)
        eval.OnFireSql(a[0], a[1]);
    return {};
}

QString DpImport(TEVAL &eval, const TParamArray &a)
{
    if (eval.OnDpImport)
        eval.OnDpImport(a[0]);
    return {};
}

// The hook takes the fourth argument of the call before the third.
QString DpExport(TEVAL &eval, const TParamArray &a)
{
    // For a call with arguments 1, 2, 3, 4 the hook receives 1, 2, 4, 3; swapping them back here
    // would exchange the last two for every assigned hook.
    if (eval.OnDpExport)
        eval.OnDpExport(a[0], a[1], a[3], a[2]);
    return {};
}

QString FixTree(TEVAL &eval, const TParamArray &a)
{
    if (eval.OnFixTree)
        eval.OnFixTree(a[0]);
    return {};
}

QString PostMdMap(TEVAL &eval, const TParamArray &a)
{
    if (eval.OnPostMdMap)
        eval.OnPostMdMap(a[0]);
    return {};
}

QString Repost(TEVAL &eval, const TParamArray &a)
{
    if (eval.OnRepost)
        eval.OnRepost(a[0], a[1]);
    return {};
}

QString Regenerate(TEVAL &eval, const TParamArray &a)
{
    if (eval.OnRegenerate)
        eval.OnRegenerate(a[0]);
    return {};
}

QString PostGenMap(TEVAL &eval, const TParamArray &a)
{
    if (eval.OnPostGenMap)
        eval.OnPostGenMap(a[0], a[1], a[2]);
    return {};
}

// The first argument goes in and the answer comes back through the second parameter of the hook.
QString GetTransId(TEVAL &eval, const TParamArray &a)
{
    QString value;
    if (eval.OnGetTransId)
        eval.OnGetTransId(a[0], value);
    return value;
}

// The table registers this one as Pure, unlike the other functions here, so its hook is expected
// neither to run SQL nor to change stored data.
QString GetDelimitedStr(TEVAL &eval, const TParamArray &a)
{
    QString value;
    if (eval.OnGetDelimitedStr)
        eval.OnGetDelimitedStr(a[0], a[1], a[2], value);
    return value;
}

QString CsvImport(TEVAL &eval, const TParamArray &a)
{
    if (eval.OnCsvImport)
        eval.OnCsvImport(a[0]);
    return {};
}

} // namespace Builtins
