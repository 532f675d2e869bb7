#pragma once
// The design model of an IView: one header (TReport), its SQL texts (TSQL), output columns (TReportCol), parameters
// (TPrmField), sub-total blocks (TReportBlock) and tool-bar buttons (TReportButton). These are the data that the
// IView tables store; the IView designer adds their behaviour and views on top, and the repository writes and reads
// these objects only.
//
// Conventions: yes/no settings are texts ("True"/"False", on when the trimmed text begins with "t" in any case)
// unless a field is a bool; a component never owns another component (the designer's component list owns them all,
// references between them are plain pointers).
//
// Events are std::function members with one listener each, unset by default; a component fires an event only when it
// is set. The views (tree nodes, memo boxes, icons and labels) bind the text and position events and follow the model;
// no setter touches the database, and a listener that throws propagates to the caller of the setter.
#include <QList>
#include <QString>
#include <QStringList>

#include <QVariantMap>

#include <functional>

class QObject;

class TSQL;
class TReportCol;

enum class ReportKind { Report, SQL, Column, Parameter, Block, Button };

// What every IView component shares: its kind and its design name.
class TReportComponent
{
public:
    virtual ~TReportComponent() = default;
    virtual ReportKind Kind() const = 0;

    QString Name;
    // The component's definition row as it was read (column names lower-cased, NULL as an invalid value), and the
    // values the writer made of the component once the designer had opened it. A value the writer would still make
    // the same is written back as it was read, so that a save stores only what was changed.
    QVariantMap ReadRow;
    QVariantMap OpenedRow;

protected:
    TReportComponent() = default;
    TReportComponent(const TReportComponent &) = delete;
    TReportComponent &operator=(const TReportComponent &) = delete;
};

// A text flag is on when its trimmed text begins with "t" (any case).
bool ReportFlagOn(const QString &flag);

// The first letter of a type word or flag text, trimmed and lower-cased; a null QChar for an empty text.
QChar ReportLetter(const QString &text);

// The typed value of the IView parameter called name (compared trimmed, in any case) among the designer's
// components: "C" or "D" followed by its value, "N" followed by its value or "N0" for an empty number; empty when no
// parameter has that name or its type is none of these. The first character is the type, the rest the value.
QString TypedParameterValue(const QList<TReportComponent *> &components, const QString &name);

using TextEvent = std::function<void(const QString &text)>;
using ColumnEvent = std::function<void(qint32 columnNo)>;
using SelectEvent = std::function<void(TReportComponent *sender, int code)>;

// The header: the QUERYMASTER row, the IView's menu node and its event script.
class TReport : public TReportComponent
{
public:
    TReport();
    ReportKind Kind() const override { return ReportKind::Report; }

    // The print defaults of a new header.
    void ResetPrintDefaults();

    // Change-only setters: an equal value changes and fires nothing.
    void SetCaption(const QString &name);           // also the tree node ("IView - " + name) and the name box
    void SetHeading1(const QString &text);          // also the matching heading box
    void SetHeading2(const QString &text);
    void SetHeading3(const QString &text);
    // A changed factor fires OnFactorChange.
    void SetFactor(const QString &text);
    void SetFilterExpression(const QString &text);  // a non-blank filter asks for a re-run
    void SetGroupColumn(TReportCol *column);        // asks for a re-run
    // The first value on a fresh header is only stored; later an "f" value fires OnShowWithRecordOff and a "t" value
    // asks for "Show Report".
    void SetShowWithRecord(const QString &text);
    // The select-me event: fires OnSelect with the same arguments.
    void Notify(TReportComponent *sender, int code);

    std::function<void()> OnRunNeeded;
    std::function<void()> OnShowWithRecordOff;
    std::function<void()> OnShowReport;            // the designer window's "Show Report" command
    SelectEvent OnSelect;
    std::function<void()> ApplyFactor;             // the design grid's factor routine; the header never calls it
    std::function<void()> OnFactorChange;          // the window rescales the design grid's columns
    // Views of the header's texts: its tree node and the designer window's name and heading boxes.
    TextEvent TreeNode;
    TextEvent CaptionEdit;
    TextEvent Heading1Edit;
    TextEvent Heading2Edit;
    TextEvent Heading3Edit;

    QString Factor;
    QString FilterExpression;
    TReportCol *GroupColumn = nullptr;
    QString Heading1;
    QString Heading2;
    QString Heading3;
    QString ShowWithRecord;
    qint32 LinesPerPage = 0;
    QString ExpressionSet;
    qint32 OnDoubleClick = 0;
    double Bottom = 0;
    double Top = 0;
    double PLeft = 0;
    double PRight = 0;
    bool TotalSeparator = false;
    qint32 TrailingSpace = 0;
    bool LineSpace = false;
    bool DefaultFontStyle = false;
    bool HeadingLineSpace = false;
    bool DosGraphicMode = false;
    TReportCol *SummaryColumn = nullptr;
    QString ShowDialog;
    QString Source;
    qint32 NoOfCopies = 0;
    double PWidth = 0;
    double PHeight = 0;
    QString ReportTransId;
    QString StoredName;            // the name the IView is stored under, handed to the save as the one to replace
    QString NextQueryName;
    // The menu node as loaded: its folder, tree order and permission strings.
    QString ParentId;
    QString CTreeOrder;
    QString DisableParent;
    QString UserPermissions;
    bool System = false;
    QString TransId;
    QString RecordIdColumn;
    qint32 PaperSize = 0;
    qint32 Orientation = 0;
    QString PaperSizeNew;
    QString OrientationNew;
    QString FontColor;
    QString FontName;
    qint32 FontSize = 0;
    QString FontStrikeOut;
    QString FontUnderline;
    bool AbsoluteCheck = false;
    QString QueryFooter1;
    QString QueryFooter2;
    QString QueryFooter3;
    QString PageFooter1;
    QString PageFooter2;
    QString PageFooter3;
    QString FontItalic;
    QString Condensed;
    QString FontBold;
    QString CaptionColumn;
    QString Caption;               // the IView's name, unique among IViews
    QString GrandTotal;
    QString PrintPageTotal;
    QString PrintLogo;
    QString AlwaysGetParam;
    QString RowSeparator;
    QString Folder;                // the menu folder chosen for the IView
    QString OptionType;
    QString Hidden;
    qint64 QueryMasterId = 0;      // the stored id; 0 until the first save gives one
};

// One output column of an IView.
class TReportCol : public TReportComponent
{
public:
    ReportKind Kind() const override { return ReportKind::Column; }

    // Setters: an equal text (compared exactly) changes and fires nothing; a change fires the field's event with
    // ColumnNo.
    void SetColumnHeading(const QString &value);
    // Making a numeric column character or date with numeric options on asks first and clears the options; a
    // character or date column made numeric fires OnBecameNumeric before anything changes (a listener that throws
    // cancels the change). Ends with OnDataTypeChange and a width assignment.
    void SetDataType(const QString &value);
    void SetDecimals(qint32 value);
    void SetZeroOff(const QString &value);
    void SetColor(const QString &value);
    void SetHidden(const QString &value);
    void SetColSeparator(const QString &value);
    void SetNoRepeat(const QString &value);
    void SetRunningTotal(const QString &value);
    // Fires OnDisplayTotalChange with whether the total is now on, then OnDecimalsChange when that event is bound
    // and the column has decimals.
    void SetDisplayTotal(const QString &value);
    void SetExpression(const QString &value);
    // Fires OnFactorOn for a "t" value, OnFactorOff for an "f" value, neither for another one.
    void SetSetFactor(const QString &value);
    void SetRowSeparator(const QString &value);
    // Always stores and fires OnWidthChange; a width of 0 or more first keeps the old one as PreviousWidth when the
    // old one is shown (above 0), so hiding (which sets 0) and later widths of 0 leave the width to come back to.
    void SetColumnWidth(qint32 width);
    // Renames the tree node (to the plain name); no other event.
    void SetColumnName(const QString &value);
    void SetColumnNo(qint32 value);                // fires OnColumnNoChange with the new number
    // The column's handler of font changes: forwards the sender to OnFontChange.
    void FontChanged(TReportComponent *sender);

    ColumnEvent OnHeadingChange;
    ColumnEvent OnDecimalsChange;
    ColumnEvent OnColorChange;
    ColumnEvent OnZeroOffChange;
    ColumnEvent OnRowSeparatorChange;
    ColumnEvent OnColSeparatorChange;
    ColumnEvent OnNoRepeatChange;
    ColumnEvent OnDataTypeChange;
    ColumnEvent OnRunningTotalChange;
    std::function<void(qint32 columnNo, bool on)> OnDisplayTotalChange;
    ColumnEvent OnExpressionChange;
    ColumnEvent OnFactorOn;
    ColumnEvent OnFactorOff;
    ColumnEvent OnHiddenChange;
    ColumnEvent OnWidthChange;
    std::function<void(TReportComponent *sender)> OnFontChange;
    ColumnEvent OnBecameNumeric;
    ColumnEvent OnColumnNoChange;
    TextEvent TreeNode;                            // the column's node in the object tree view

    QString FullName;
    TSQL *OwnerSQL = nullptr;
    QString DataType;              // "Numeric", "Character" or "Date/Time"
    QString DisplayExpression;
    QString ComputePost = QStringLiteral("False");
    qint32 ColumnWidth = 0;
    qint32 PreviousWidth = 0;
    qint32 Decimals = 0;
    qint32 LoadedDecimals = 0;     // the decimals as the stored IView was loaded
    QString Color;
    QString ZeroOff;
    QString Hidden;
    QString NoRepeat;
    QString ColumnHeading;
    QString RunningTotal;
    QString DisplayTotal;
    QString Expression;
    QString ControlBreak;
    QString ColumnName;
    qint32 ColumnNo = 0;
    QString SetFactor;
    QString FontName;
    QString FontColor = QStringLiteral("clBlack");
    qint32 FontSize = 0;
    QString FontBold;
    QString FontItalic;
    QString FontStrikeOut;
    QString FontUnderline;
    QString ColSeparator;
    QString RowSeparator;
    QString HeaderCaption;
    QString FooterCaption;
    QString CaptionColumn;
    QString LineSeparator;
    QString LineSpace;
    QString PageSkip;
    QString PrintBalance;
    QString OpeningCaption;
    QString ClosingCaption;
    qint32 TotalOrder = 0;
    QString OpeningExpression;
    QString ClosingExpression;
    QString Alignment;
    qint32 TotalNo = 0;
    quint8 Unmatched = 0;
    QString ApplySum = QStringLiteral("False");
    bool ApplyComma = false;
    bool SystemField = false;
    bool ExprField = false;
    bool GridInserted = false;
    qint64 QueryColsId = 0;        // 0 until the first store gives one
    QString TransId;
    QString ConditionExpression;
    QString RuntimeValue;
    QString FldType;
    // The balance column the inspector shows for the column; it clears it, and it is never stored.
    QString BalanceColumnName;

private:
    void Fire(const ColumnEvent &event) const;
};

// One sub-total block. The three balance lists run in parallel: entry i of each is balance definition i.
class TReportBlock : public TReportComponent
{
public:
    ReportKind Kind() const override { return ReportKind::Block; }

    // The label stands beside the icon: 2 pixels below its bottom and 5 to the left of it.
    void SetCaption(const QString &text);          // the label's text first, then Caption
    void SetTop(qint32 value);
    void SetLeft(qint32 value);
    // Attaches the icon and the label to the container, then asks the host for the block's picture.
    void SetParentControl(QObject *container);
    // A click on the icon, its picture or the label: fires OnSelect with the block.
    void IconClick();
    // What the inspector shows for the block's balance definitions.
    QString BalanceDetailsText() const;

    std::function<void(TReportComponent *sender)> OnSelect;
    // The host answers with the picture for the image of the given kind ("TReportBlock").
    std::function<void(QObject *image, const QString &kind)> OnLoadPicture;
    // Views of the block: the label's text, the new places of the icon and the label, and the new container.
    TextEvent CaptionLabel;
    std::function<void(qint32 iconTop, qint32 labelTop)> OnTopChange;
    std::function<void(qint32 iconLeft, qint32 labelLeft)> OnLeftChange;
    std::function<void(QObject *container)> OnParentControlChange;
    QObject *IconImage = nullptr;                  // the view's picture of the icon, set by the view
    QObject *ParentControl = nullptr;

    static constexpr qint32 IconHeight = 16;       // the icon panel is 16 x 16
    qint32 LabelTop = 0;
    qint32 LabelLeft = 0;

    qint32 TotalOrder = 0;
    QString Caption;               // the block's name and the identity its rows are stored under
    qint32 Top = 0;
    qint32 Left = 0;
    QString BlockedColumn;
    QString CaptionColumn;
    QString HeaderCaption;
    QString FooterCaption;
    QString LineSpace;
    QString PageSkip;
    QString PrintBalance;
    QString OpeningCaption;
    QString ClosingCaption;
    QStringList OpeningExpressions;
    QStringList ClosingExpressions;
    QStringList BalanceColumns;
    qint32 TotalNo = 0;            // the TOTALNO of the last balance row loaded
    // The text last written to the block's balance-details row; neither shown nor stored.
    QString BalanceDetails;

    // The balance lists are filled and emptied only together, so they keep one length.
    void AddBalance(const QString &opening, const QString &closing, const QString &column);
    void ClearBalances();
};
