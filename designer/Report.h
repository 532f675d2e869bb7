#pragma once
// The design model of an IView: one header (TReport), its SQL texts (TSQL), output columns (TReportCol), parameters
// (TPrmField), sub-total blocks (TReportBlock) and tool-bar buttons (TReportButton). These are the data that the
// IView tables store; the IView designer adds their behaviour and views on top, and the repository writes and reads
// these objects only.
//
// Conventions: yes/no settings are texts ("True"/"False", on when the trimmed text begins with "t" in any case)
// unless a field is a bool; a component never owns another component (the designer's component list owns them all,
// references between them are plain pointers).
#include <QString>
#include <QStringList>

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

protected:
    TReportComponent() = default;
    TReportComponent(const TReportComponent &) = delete;
    TReportComponent &operator=(const TReportComponent &) = delete;
};

// A text flag is on when its trimmed text begins with "t" (any case).
bool ReportFlagOn(const QString &flag);

// The header: the QUERYMASTER row, the IView's menu node and its event script.
class TReport : public TReportComponent
{
public:
    TReport();
    ReportKind Kind() const override { return ReportKind::Report; }

    // The print defaults of a new header.
    void ResetPrintDefaults();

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

    // Stores the width; a width of 0 or more first keeps the old one as PreviousWidth (hiding sets 0).
    void SetColumnWidth(qint32 width);

    QString FullName;
    TSQL *OwnerSQL = nullptr;
    QString DataType;              // "Numeric", "Character" or "Date/Time"
    QString DisplayExpression;
    QString ComputePost = QStringLiteral("False");
    qint32 ColumnWidth = 0;
    qint32 PreviousWidth = 0;
    qint32 Decimals = 0;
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
};

// One sub-total block. The three balance lists run in parallel: entry i of each is balance definition i.
class TReportBlock : public TReportComponent
{
public:
    ReportKind Kind() const override { return ReportKind::Block; }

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
};
