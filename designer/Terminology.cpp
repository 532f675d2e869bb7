/*
 * Holds the process-wide storage for the designer's object words, which start empty, and one
 * shared set of design defaults, built on first use.
 */
#include "designer/Terminology.h"

QString TermEDoc;
QString TermEDocName;
QString TermEDocDesc;
QString TermFrame;
QString TermField;
QString TermLED;
QString TermMatchForm;
QString TermFillGrid;
QString TermUpdateDetails;
QString TermButton;
QString TermLabel;
QString TermNormalForm;
QString TermDynamicForm;
QString TermSubForm;
QString TermRefQuery;
QString TermSearch;
QString TermCopyFrom;
QString TermApproval;

TDesignDefaults &DesignDefaults()
{
    static TDesignDefaults defaults;
    return defaults;
}
