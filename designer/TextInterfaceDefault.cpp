#include "designer/TextInterfaceDefault.h"

#include "foundation/uSkin.h"

TextInterfaceDefault::TextInterfaceDefault()
{
    FieldLeft = LabelLeft + LabelWidth + 5;
    MapLeft = FrameWidth - MapWidth - 25;

    EDocColor = VclTextToColor(QStringLiteral("clRed"));
    FrameColor = VclTextToColor(QStringLiteral("clBlue"));
    FieldColor = VclTextToColor(QStringLiteral("-9"));   // a system-colour reference
    LEDColor = VclTextToColor(QStringLiteral("clTeal"));
    MatchFormColor = VclTextToColor(QStringLiteral("clGreen"));
    FillGridColor = VclTextToColor(QStringLiteral("clMaroon"));
    UpdateDetailsColor = VclTextToColor(QStringLiteral("clPurple"));

    // Next takes Alt+T, as on the visual designer's tool bar: Alt+X closes the entry window.
    DefaultButtons = {{"btnNew", "&New"},       {"btnSave", "&Save"},       {"btnPrior", "&Prior"},
                      {"btnNext", "Nex&t"},     {"btnDelete", "&Delete"},   {"btnOptions", "&Options"},
                      {"btnClose", "&Close"}};
}
