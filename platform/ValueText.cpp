#include "platform/ValueText.h"

#include "platform/DecimalText.h"

namespace ValueText {

bool IsNumeric(const QVariant &v)
{
    // The held type decides, not the content: the text "12" is not numeric, while a null variant
    // of type double is.
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

QString Text(const QVariant &v)
{
    // Must come first: a null double would otherwise be converted to 0 and read as a number.
    if (v.isNull())
        return QString();
    if (v.typeId() == QMetaType::Double)
        return NumberText(v.toDouble());
    if (v.typeId() == QMetaType::Float)
        return NumberText(v.toFloat());
    if (v.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(v.toByteArray());
    return v.toString();
}

} // namespace ValueText
