#pragma once
// One SQL text of an IView (a QUERYSQL row). At most one of ForParams, TreeQuery, UtilSQL and FunctionSQL is on; a
// SQL with none on is a report SQL.
#include "designer/Report.h"

#include <QList>

// One output field of the last successful test open.
struct TSelectedFields
{
    QString Name;
    QString DataType;              // "N", "D" or "C"
    qint32 Width = 0;
};

class TSQL : public TReportComponent
{
public:
    ReportKind Kind() const override { return ReportKind::SQL; }

    qint32 IconLeft = 0;
    qint32 IconTop = 0;
    qint32 IconWidth = 16;
    qint32 IconHeight = 16;
    QString ForParams = QStringLiteral("False");
    QString SQLText;
    QString DatabaseName;
    QString RelationField;
    qint64 QuerySQLId = 0;
    QString QueryName;
    bool Prepared = false;
    bool Opened = false;
    QString ParamsBefore;
    QString ParamsAfter;
    QString TreeQuery = QStringLiteral("False");
    QString PrimaryField;
    QString SecondaryField;
    qint32 SQLOrder = 0;
    QList<TSelectedFields> OutputFields;
    QStringList Parameters;
    QString FunctionSQL = QStringLiteral("False");
    QString UtilSQL = QStringLiteral("False");
};
