#pragma once
// How a value read from the database reads as a number and as text, the same for datasets and filters.
#include <QString>
#include <QVariant>

namespace ValueText {

// Whether the value is held as a number (integers, doubles, booleans).
bool IsNumeric(const QVariant &v);
// The value as text: NULL as "", numbers as the shortest text that reads back as them (NumberText), bytes as
// UTF-8.
QString Text(const QVariant &v);

} // namespace ValueText
