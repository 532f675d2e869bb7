#pragma once
// A query result grid as brace-tag print markup, handed line by line to a print engine (graphic or text mode),
// which then previews, prints or saves it.
//
// Each grid row prints by its row tag: value rows, total rows, group headings and the grand total. With page totals
// on, every page that breaks inside the table ends with a carried-forward row and the next starts with the group
// heading in force and a brought-forward row. The schedule mode prints the groups of a tree query one after the
// other, each with its direct children and a group total.
//
// Page totals are exact decimals, read once per cell and formatted only when a total row is written.
#include "expr/EvalNumbers.h"
#include "foundation/uGeneralFunctions.h"
#include "platform/TextMeasurer.h"
#include "query/ResultGrid.h"
#include "query/uKorvexQuery.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class TPrintReport;
class TQuery;

class TPrintPreviewDataProvider
{
public:
    TPrintPreviewDataProvider();
    ~TPrintPreviewDataProvider();
    TPrintPreviewDataProvider(const TPrintPreviewDataProvider &) = delete;
    TPrintPreviewDataProvider &operator=(const TPrintPreviewDataProvider &) = delete;

    // Set by the window before Run; none of them is owned.
    ResultGridRef Grid;                      // not owned; a schedule makes each group row its current row
    TPrintReport *Engine = nullptr;          // a TPrintReport or a TDosPrint, configured by the window
    TQuery *IViewRow = nullptr;              // the QUERYMASTER row of the IView
    TQuery *ColumnRows = nullptr;            // its QUERYCOLS rows in COLUMNNO order
    std::array<QString, 3> Headings;
    std::array<QString, 3> PageFooters;      // evaluated
    std::array<QString, 3> ReportFooters;    // evaluated
    int CaptionColumn = -1;
    bool PrintPageTotals = false;
    // Given a grid column, the longest text the query engine kept for it.
    std::function<QString(int)> ColumnText;
    QList<TCellFont> CellFonts;
    bool ScheduleMode = false;
    QStringList ScheduleRows;                // "grid row,tree level" per group
    QString PrimaryColumn;

    // mode "preview", "print" or "sendtofile" (then to fileName); any other mode writes the markup only (and prints
    // on the text engine). The engine's errors reach the caller.
    void Run(const QString &mode, const QString &fileName = QString());

    // The number text with d decimals: "." and max(2, d) zeros appended to a whole number, the decimals of
    // another cut (not rounded) to d, the point kept; digit groups with grouping. Empty stays empty.
    static QString FormatDecimals(const QString &text, int decimals, bool grouping);

private:
    // One QUERYCOLS row, read once.
    struct ColumnRow
    {
        QString name;          // lower-cased
        int columnNo = 0;
        bool number = false;
        int decimals = 0;
        bool comma = false;
        bool hidden = false;   // its Hidden flag
        QString fontName, fontSize, fontColor, alignment;
        bool separator = false;
        int style = 0;         // TextMeasurer style bits
    };
    // A grid column that prints: its grid column and its QUERYCOLS row.
    struct Shown
    {
        int gridColumn;
        const ColumnRow *row;
    };
    // One page total: a number column adds its value rows exactly; a text column stays empty.
    struct PageTotal
    {
        bool number = false;
        QString text;          // as seeded or reset, until a value row adds to it
        EvalNumbers::Decimal sum;
        bool readable = true;  // the text reads as a number, so rows can add to it
        bool added = false;    // a value row added: the text is the formatted sum
        int decimals = 0;
        bool comma = false;
    };
    enum class Kind { None, Value, Total, TotalHeading, GrandTotal, PageTotalBreak };

    bool IsTextEngine() const;
    QString Master(const char *field);
    bool MasterFlag(const char *field) { return IsYesFlag(Master(field)); }
    void Write(const QString &line);
    bool Pending() const;
    // A grid cell as a tag's value: its characters whole (MarkupTag::Literal).
    QString CellText(int column, int row) const;

    void CollectColumns();
    QString TextLine(const QString &text, const QString &align, bool extraBold);
    QString SpacerLine();
    void WritePageHeader();
    void WritePageFooter();
    void WriteReportFooter();
    // The width of grid column columnNo's longest text in the font of that QUERYCOLS row.
    int ColumnWidth(int columnNo, const ColumnRow &font);
    const ColumnRow &RowOf(int index) const;
    void WriteTableHeader();
    void WriteRows();
    QString BuildRow(int r, Kind kind, bool totalFollows);
    QString BuildPageTotalRow(bool carried);
    void WritePageTotalBreak(bool withHeading);
    void ResetPageTotals();
    void SeedPageTotals(int r);
    void AddToPageTotals(int r);
    QString PageTotalText(size_t i) const;
    QString FormattedPageTotal(size_t i) const;
    int ColumnNumber(const QString &name);
    // Each schedule entry made the current row: its heading line, then its direct children, until a row at or above
    // its level ends the group (a group running to the grid's end gets no ending).
    void WriteGroups(int levelColumn, const std::function<QString(int)> &heading, const std::function<void(int)> &child,
                     const std::function<void()> &groupEnd);
    void WriteTreeSchedules();
    void WriteAccountsHeader();
    void WriteAccountsSchedules();
    int LevelOf(int r, int levelColumn) const;

    std::unique_ptr<TextMeasurer> m_measurer;
    int m_lastCol = 0;
    std::vector<ColumnRow> m_columnRows;
    std::vector<Shown> m_shown;
    QHash<qint64, QString> m_cellFonts;
    std::vector<PageTotal> m_totals;
    QString m_groupHeading;
    Kind m_previous = Kind::None;
    bool m_printedRow = false;
    QString m_fontName;
    QString m_fontSize;
    bool m_fontBold = false;
    bool m_headingSpace = false;
    bool m_reportStyle = false;
};
