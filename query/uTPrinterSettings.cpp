/*
 * Translates the stored texts and numbers of a page set-up into Qt page sizes and orientations,
 * and checks and binds those fields. The constructor spreads one fixed paper table over two
 * parallel lists, names and codes. PaperIndex gives the position shared by both, and PageSize
 * turns the code there into a size, or uses inches for the papers that have no code. MapToLayout
 * combines size and orientation and changes only what the fields name.
 */
#include "query/uTPrinterSettings.h"

#include "platform/TQuery.h"

#include <QSizeF>

namespace {

// A row's position becomes its index in both lists, so a paper is added as one row. A new code
// must be one Qt knows or get its own case in SizeOfCode.
struct Paper
{
    const char *Name;
    int Code;   // the printer paper number; 0 for the custom papers
};

// Some names carry two blanks after the comma: they are shown and compared as written.
constexpr Paper Papers[] = {
    {"Letter, 8 1/2- by 11-inches", 1},
    {"Legal, 8 1/2- by 14-inches", 5},
    {"A4 Sheet, 210- by 297-millimeters", 9},
    {"C Sheet, 17- by 22-inches", 24},
    {"D Sheet, 22- by 34-inches", 25},
    {"E Sheet, 34- by 44-inches", 26},
    {"Letter Small, 8 1/2- by 11-inches", 2},
    {"Tabloid, 11- by 17-inches", 3},
    {"Ledger, 17- by 11-inches", 4},
    {"Statement, 5 1/2- by 8 1/2-inches", 6},
    {"Executive, 7 1/4- by 10 1/2-inches", 7},
    {"A3 sheet, 297- by 420-millimeters", 8},
    {"A4 small sheet, 210- by 297-millimeters", 10},
    {"A5 sheet, 148- by 210-millimeters", 11},
    {"B4 sheet, 250- by 354-millimeters", 12},
    {"B5 sheet, 182- by 257-millimeter paper", 13},
    {"Folio, 8 1/2- by 13-inch paper", 14},
    {"Quarto, 215- by 275-millimeter paper", 15},
    {"10- by 14-inch sheet", 16},
    {"11- by 17-inch sheet", 17},
    {"Note, 8 1/2- by 11-inches", 18},
    {"#9 Envelope, 3 7/8- by 8 7/8-inches", 19},
    {"#10 Envelope, 4 1/8- by 9 1/2-inches", 20},
    {"#11 Envelope, 4 1/2- by 10 3/8-inches", 21},
    {"#12 Envelope, 4 3/4- by 11-inches", 22},
    {"#14 Envelope, 5- by 11 1/2-inches", 23},
    {"DL Envelope, 110- by 220-millimeters", 27},
    {"C5 Envelope, 162- by 229-millimeters", 28},
    {"C3 Envelope,  324- by 458-millimeters", 29},
    {"C4 Envelope,  229- by 324-millimeters", 30},
    {"C6 Envelope,  114- by 162-millimeters", 31},
    {"C65 Envelope, 114- by 229-millimeters", 32},
    {"B4 Envelope,  250- by 353-millimeters", 33},
    {"B5 Envelope,  176- by 250-millimeters", 34},
    {"B6 Envelope,  176- by 125-millimeters", 35},
    {"Italy Envelope, 110- by 230-millimeters", 36},
    {"Monarch Envelope, 3 7/8- by 7 1/2-inches", 37},
    {"6 3/4 Envelope, 3 5/8- by 6 1/2-inches", 38},
    {"US Std Fanfold, 14 7/8- by 11-inches", 39},
    {"German Std Fanfold, 8 1/2- by 12-inches", 40},
    {"German Legal Fanfold, 8 1/2- by 13-inches", 41},
    {"Custom 80 Column", 0},
    {"Custom 132 Column", 0},
    {"Custom", 0},
};

// The page size of a printer paper number. Qt's table of those numbers is used, except where its size is not the
// paper the list names: the C, D and E sheets are the ANSI ones, the B4 sheet the ISO one, and Qt has no
// 8 1/2 by 13 inch folio.
QPageSize SizeOfCode(int code)
{
    // Most codes pass straight to Qt's lookup: 9 gives A4. A code Qt does not know yields its
    // Custom id and with it an invalid size, which MapToLayout leaves out.
    switch (code) {
    case 12: return QPageSize(QPageSize::B4);
    case 14: return QPageSize(QSizeF(8.5, 13), QPageSize::Inch, QStringLiteral("Folio"));
    case 24: return QPageSize(QPageSize::AnsiC);
    case 25: return QPageSize(QPageSize::AnsiD);
    case 26: return QPageSize(QPageSize::AnsiE);
    default: return QPageSize(QPageSize::id(code));
    }
}

QPageSize Inches(double width, double length, const QString &name)
{
    // ExactMatch keeps the typed measures. Qt's default fuzzy match snaps to a standard paper
    // within a few points, so 8.48 by 11 inches would turn into Letter.
    return QPageSize(QSizeF(width, length), QPageSize::Inch, name, QPageSize::ExactMatch);
}

} // namespace

TPrinterSettings::TPrinterSettings()
{
    for (const Paper &p : Papers) {
        m_names << QString::fromLatin1(p.Name);
        // Papers without a code get an empty text, not "0", and still take a place, which keeps
        // both lists the same length.
        m_codes << (p.Code > 0 ? QString::number(p.Code) : QString());
    }
}

const QStringList &TPrinterSettings::PaperSources()
{
    // Static because a reference is returned: the list has to outlive the call.
    static const QStringList sources{QStringLiteral("Auto sheet feeder"), QStringLiteral("Manual feed")};
    return sources;
}

bool TPrinterSettings::IsFreeCustomPaper(const QString &name)
{
    // The whole text has to match, so "Custom 80 Column" and "Custom 132 Column" do not count;
    // their sizes are fixed in PageSize.
    return name.trimmed().compare(QLatin1String("Custom"), Qt::CaseInsensitive) == 0;
}

int TPrinterSettings::PaperIndex(const QString &name) const
{
    // An exact hit is preferred; the second pass only ignores case. Blanks are not trimmed, so a
    // name with a leading blank is not found.
    const qsizetype exact = m_names.indexOf(name);
    if (exact >= 0)
        return int(exact);
    for (qsizetype i = 0; i < m_names.size(); ++i)
        if (m_names[i].compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

std::optional<QPageSize> TPrinterSettings::PageSize() const
{
    const int i = PaperIndex(PaperSize);
    if (i < 0)
        return std::nullopt;
    // The three papers without a code must be caught by name before the last line, where their
    // empty code would read as 0. Only "Custom" uses the typed measures; the column papers are 9
    // by 12 and 14 by 12 inches.
    const QString upper = PaperSize.toUpper();
    if (upper == QLatin1String("CUSTOM"))
        return Inches(CustomWidth, CustomLength, m_names[i]);
    if (upper == QLatin1String("CUSTOM 80 COLUMN"))
        return Inches(9, 12, m_names[i]);
    if (upper == QLatin1String("CUSTOM 132 COLUMN"))
        return Inches(14, 12, m_names[i]);
    return SizeOfCode(m_codes[i].toInt());
}

std::optional<QPageLayout::Orientation> TPrinterSettings::PageOrientation() const
{
    const QString upper = Orientation.toUpper();
    if (upper == QLatin1String("LANDSCAPE"))
        return QPageLayout::Landscape;
    // New print formats were once stored with the spelling "Potrait"; the dialog shows them as portrait too.
    if (upper == QLatin1String("PORTRAIT") || upper == QLatin1String("POTRAIT"))
        return QPageLayout::Portrait;
    return std::nullopt;
}

QPageLayout TPrinterSettings::MapToLayout(QPageLayout layout) const
{
    // The layout is a copy, so the caller's own stays unchanged. The size goes in as the paper is
    // defined and the orientation turns it: A4 with "Landscape" comes out 297 wide and 210 high.
    if (const std::optional<QPageSize> size = PageSize(); size && size->isValid())
        layout.setPageSize(*size);
    if (const std::optional<QPageLayout::Orientation> o = PageOrientation())
        layout.setOrientation(*o);
    return layout;
}

bool TPrinterSettings::ManualFeed() const
{
    return PaperSource.compare(QLatin1String("MANUAL FEED"), Qt::CaseInsensitive) == 0;
}

bool TPrinterSettings::ShownAsLandscape() const
{
    return Orientation.trimmed().compare(QLatin1String("LANDSCAPE"), Qt::CaseInsensitive) == 0;
}

QString TPrinterSettings::CheckCustomWidth(double inches)
{
    // Both limits are allowed: 1 and 11.5 return the empty text, 11.6 returns the message.
    return inches < 1 || inches > 11.5 ? QStringLiteral("Value for width should be between 1 and 11.5") : QString();
}

QString TPrinterSettings::CheckCustomLength(double inches)
{
    // The limits count as allowed here too: 0.5 and 22 pass, 0.4 does not.
    return inches < 0.5 || inches > 22 ? QStringLiteral("Value for Length should be between 0.5 and 22") : QString();
}

void TPrinterSettings::BindParams(TQuery &q) const
{
    // The caller's SQL must be set before this call and name all eleven parameters. Nothing is
    // executed here, and Caption is not bound; the caller adds the key of its row and runs the
    // statement.
    q.ParamByName(QStringLiteral("paper")).SetAsString(PaperSize);
    q.ParamByName(QStringLiteral("source")).SetAsString(PaperSource);
    q.ParamByName(QStringLiteral("orientation")).SetAsString(Orientation);
    q.ParamByName(QStringLiteral("copies")).SetAsInteger(Copies);
    q.ParamByName(QStringLiteral("width")).SetAsFloat(CustomWidth);
    q.ParamByName(QStringLiteral("length")).SetAsFloat(CustomLength);
    q.ParamByName(QStringLiteral("dialog")).SetAsString(ShowPrinterDialog ? QStringLiteral("T") : QStringLiteral("F"));
    q.ParamByName(QStringLiteral("left")).SetAsFloat(LeftMargin);
    q.ParamByName(QStringLiteral("right")).SetAsFloat(RightMargin);
    q.ParamByName(QStringLiteral("top")).SetAsFloat(TopMargin);
    q.ParamByName(QStringLiteral("bottom")).SetAsFloat(BottomMargin);
}
