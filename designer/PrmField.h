#pragma once
// One parameter of an IView (a QUERYPARAMS row): its published properties, its mode of entry and its parameter SQL.
#include "designer/Report.h"

class TSQL;

class TPrmField : public TReportComponent
{
public:
    ReportKind Kind() const override { return ReportKind::Parameter; }

    // Placement
    qint32 Height = 21;
    qint32 Width = 250;
    qint32 Left = 5;
    qint32 Top = 0;
    // Published properties (Name is the parameter's name)
    QString SaveValue = QStringLiteral("True");
    QString DynamicParam = QStringLiteral("False");
    QString DataType;              // "Character", "Numeric" or "Date/Time"; set by the creator
    qint32 Decimals = 0;
    QString SourceField;
    QString SourceTable;
    QString Expression;
    QString ValidateExpression;
    QString Hidden;
    QString Caption;
    qint32 PrmOrder = 0;
    QString ParentField;
    QString Multiselect = QStringLiteral("False");
    QString ParamValue;
    QString NonQueryParam;
    bool IsPresent = false;
    bool QryParam = false;
    // Other fields
    QString ModeOfEntry;
    TSQL *ParamSQL = nullptr;      // the SQL that fills the pick list; none without one
    QStringList KeyValues;
    QString ListSQL;
    qint32 BaseTop = 0;
};
