// Text and variable functions of the evaluator.
#include "expr/BuiltinImpl.h"

#include "foundation/uGeneralFunctions.h"
#include "platform/Exception.h"

namespace Builtins {

namespace {
const QString T = QStringLiteral("T");
const QString F = QStringLiteral("F");
} // namespace

QString IsEmpty(TEVAL &, const TParamArray &a)
{
    const QString t = a[0].trimmed();
    return t.isEmpty() || IsNullText(t) ? T : F;
}

QString IsEmptyValue(TEVAL &, const TParamArray &a)
{
    return ::IsEmptyValue(a[0], a[1]);
}

QString Upper(TEVAL &, const TParamArray &a)
{
    return a[0].toUpper();
}

QString Lower(TEVAL &, const TParamArray &a)
{
    return a[0].toLower();
}

// The insert written over the text from the 1-based position on.
QString Stuff(TEVAL &, const TParamArray &a)
{
    const QString &text = a[0];
    const QString &insert = a[1];
    const int position = Whole(a[2]);
    if (position > text.size() || insert.isEmpty())
        return {};
    const QString before = position > 1 ? text.left(position - 1) : QString();
    const qint64 afterStart = qint64(position) - 1 + insert.size();
    const QString after = afterStart <= 0 ? text : text.mid(qsizetype(afterStart));
    return before + insert + after;
}

// Only exactly "0" is false; an empty condition counts as true.
QString IIF(TEVAL &, const TParamArray &a)
{
    return a[0] == u"0" ? a[2] : a[1];
}

QString Val(TEVAL &eval, const TParamArray &a)
{
    if (a[0].isEmpty())
        return QStringLiteral("0");
    if (eval.Variant() == TEVAL::TVariant::Designer)
        return a[0];
    QString text = StripSeparators(a[0]);
    // "(1234.50)" is the display form of a negative amount.
    if (text.startsWith(u'('))
        text = NumberText(-Number(text.mid(1, text.size() - 2)));
    const qsizetype blank = text.indexOf(u' ');
    return blank < 0 ? text : text.left(blank);
}

QString Str(TEVAL &, const TParamArray &a)
{
    return NumberText(Number(a[0]));
}

QString SubStr(TEVAL &, const TParamArray &a)
{
    const int from = Whole(a[1]);
    const int length = Whole(a[2]);
    const QString text = IsNullText(a[0]) ? QString() : a[0];
    const qint64 start = qMax(from, 1) - 1;
    if (start >= text.size() || length <= 0)
        return {};
    return text.mid(qsizetype(start), length);
}

// The sum of the character codes of the text's first L characters, L being the length of the trimmed text.
QString HashChar(TEVAL &, const TParamArray &a)
{
    const qsizetype count = a[0].trimmed().size();
    qint64 sum = 0;
    for (qsizetype i = 0; i < count; ++i)
        sum += a[0].at(i).unicode();
    return QString::number(sum);
}

QString Trim(TEVAL &, const TParamArray &a)
{
    return a[0].trimmed();
}

QString RegVar(TEVAL &eval, const TParamArray &a)
{
    if (a[1].isEmpty())
        throw Exception(QStringLiteral("No type given for the variable %1").arg(a[0]));
    eval.RegisterVariable(a[0], a[1].front(), a[2]);
    return {};
}

// A numeric variable registered without a value still holding 0 counts as empty.
QString IsVarEmpty(TEVAL &eval, const TParamArray &a)
{
    const int index = eval.VariableIndex(a[0]);
    if (index < 0)
        return T;
    const TEVAL::TVariable &var = eval.VariableAt(index);
    QString value = var.value;
    if (var.type == u'n' && var.setFlag == u'F') {
        bool zero = false;
        try {
            zero = Number(value) == 0;
        } catch (const EConvertError &) {
        }
        if (zero)
            value.clear();
    }
    return ::IsEmptyValue(value, QString(var.type));
}

} // namespace Builtins
