#pragma once
// One button of an IView's tool bar. Top-level buttons stand in the bar, numbered 1, 2, ... from the left
// (ButtonOrder); a drop-down button holds its place in its drop-down (ButtonOrder) and its top-level button's number
// (OwnerOrder). The four option lists run in parallel: entry i of each is option i (a LOADVIEWDEF row).
#include "designer/Report.h"

class TReportButton : public TReportComponent
{
public:
    ReportKind Kind() const override { return ReportKind::Button; }

    QStringList OptionColumns;
    QStringList OptionColumnValues;
    QString Caption;
    QStringList OptionValues;
    QString Hidden = QStringLiteral("False");
    QStringList OptionTypes;
    QString LoadTransId;           // the document type of a "&Load Transaction" button
    bool IsTopLevel = true;
    bool SystemButton = false;
    qint32 ButtonOrder = 0;
    qint32 OwnerOrder = 0;
    bool CanBeDeleted1 = true;
    bool CanBeDeleted2 = true;
    // The permission strings the button's node carries; empty for new buttons.
    QString UserPermissions;
    QString DisableParent;
    TReport *Report = nullptr;

    bool HasLoadDefinitions() const { return !OptionColumns.isEmpty(); }
};
