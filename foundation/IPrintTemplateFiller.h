#pragma once
// What the data module needs of a print-template filler: registering one value that the filler can place in a
// print format. The print engine's filler implements it.
#include <QString>

class IPrintTemplateFiller
{
public:
    virtual ~IPrintTemplateFiller() = default;

    // frame, field name, in-grid flag, row, value text, decimals, width, data type letter ("c", "n", "d").
    virtual void AddField(int frame, const QString &name, bool inGrid, int row, const QString &value, int decimals,
                          int width, const QString &dataType) = 0;
};
