#pragma once
// The words by which the designer names its object kinds, and the fonts and colours that new design objects take.
// Both are process-wide. The words stay empty until the main window loads them from the project; the defaults are
// set by the main window at start-up and hold the built-in values until then.
#include <QString>

extern QString TermEDoc;
extern QString TermEDocName;
extern QString TermEDocDesc;
extern QString TermFrame;
extern QString TermField;
extern QString TermLED;
extern QString TermMatchForm;
extern QString TermFillGrid;
extern QString TermUpdateDetails;
extern QString TermButton;
extern QString TermLabel;
extern QString TermNormalForm;
extern QString TermDynamicForm;
extern QString TermSubForm;
extern QString TermRefQuery;
extern QString TermSearch;
extern QString TermCopyFrom;
extern QString TermApproval;

// The kind word of pictures, which the project does not rename.
inline const QString ImageKindWord = QStringLiteral("image");

// Fonts and colours of newly placed objects. Colours are colour texts; style flags are "True"/"False".
struct TDesignDefaults
{
    QString FieldFontName = QStringLiteral("Verdana");
    int FieldFontSize = 8;
    QString FieldFontBold = QStringLiteral("False");
    QString FieldFontItalic = QStringLiteral("False");
    QString FieldFontUnderline = QStringLiteral("False");
    QString FieldFontStrikeout = QStringLiteral("False");
    QString FieldFontColor = QStringLiteral("clBlack");
    QString FieldColor = QStringLiteral("$00FDFDFD");

    QString LabelFontName = QStringLiteral("Verdana");
    int LabelFontSize = 8;
    QString LabelFontBold = QStringLiteral("False");
    QString LabelFontItalic = QStringLiteral("False");
    QString LabelFontUnderline = QStringLiteral("False");
    QString LabelFontStrikeout = QStringLiteral("False");
    QString LabelFontColor = QStringLiteral("clBlack");

    QString FrameColor = QStringLiteral("$00E6ECF0");
};

TDesignDefaults &DesignDefaults();
