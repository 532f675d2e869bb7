#pragma once
// One button of an IView's tool bar. Top-level buttons stand in the bar, numbered 1, 2, ... from the left
// (ButtonOrder); a drop-down button holds its place in its drop-down (ButtonOrder) and its top-level button's number
// (OwnerOrder). The four option lists run in parallel: entry i of each is option i (a LOADVIEWDEF row).
//
// The designer window shows a button as a panel (top-level buttons in the bar, each with its drop-down panel); the
// panel and the tree node follow the caption through CaptionView and TreeNode.
#include "designer/Report.h"

#include <QList>

class TReportButton : public TReportComponent
{
public:
    ReportKind Kind() const override { return ReportKind::Button; }

    // Takes the text as caption and design name (and shows it on the panel and the tree node) unless it equals the
    // IView's name as the designer's name box shows it: a button never carries the IView's own name.
    void SetCaption(const QString &text);
    // Appends one option row: an empty column and column value, the option type and the option value.
    void AddOption(const QString &type, const QString &value);
    // A click on the button's panel: fires OnSelect with the button.
    void Click();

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

    // The text of the designer's IView name box; unset, the header's caption stands for it.
    std::function<QString()> IViewName;
    std::function<void(TReportComponent *sender)> OnSelect;
    TextEvent CaptionView;         // the panel's caption
    TextEvent TreeNode;            // the button's node in the object tree view

    bool HasLoadDefinitions() const { return !OptionColumns.isEmpty(); }
};

// One button of the standard tool bar and the buttons of its drop-down, top to bottom.
struct TStandardButton
{
    QString Caption;
    bool SystemButton = false;
    QList<TStandardButton> DropDown;
};

// The standard tool bar, left to right.
const QList<TStandardButton> &StandardButtons();

// Whether a caption (compared lower-cased and trimmed) is one the standard tool bar replaces.
bool IsStandardButtonCaption(const QString &caption);
