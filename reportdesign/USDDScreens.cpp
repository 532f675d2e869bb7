/*
 * Lays out the screen-layout printout of one structure as a run of bands on an SddBandReport.
 * LoadStructureHeader has to run before Build, because it fills the purpose, frame count, DC
 * captions and frame rows that the title band and the DC headers read; TransDesc and TransId must
 * be set before either. Build reads the visible fields itself, adds the title, an optional purpose
 * band and a heading, then walks the fields DC by DC. GridFlags decides whether a DC becomes one
 * grid mock-up or a row per field. Each band goes through add, which keeps a record in m_bands
 * parallel to the report.
 */
#include "reportdesign/USDDScreens.h"

#include "platform/TQuery.h"
#include "platform/TextMeasurer.h"

#include <QtMath>

#include <map>

namespace {

// Title layout: captions and values of the header block at the left, the sign-off box at the right, the DC table
// below both.
constexpr qreal RowStep = 20;
// The value column ends at 100 + 359 = 459, just left of the sign-off box rule at 466; widening it
// would run text into the box.
constexpr qreal CaptionX = 6, ValueX = 100, PurposeWidth = 359;
constexpr qreal BoxX = 466, BoxCaptionX = 472, BoxValueX = 570;
constexpr qreal PurposeBandWidth = 588;
constexpr qreal TableRowStep = 17;
// Five left edges plus the right edge of the band, so column c spans entries c and c + 1. Column 1
// runs from 140 to 300, and with 4 pixels kept free on each side its text is 152 wide.
const qreal TableColumns[] = {0, 140, 300, 420, 520, SddBandReport::BandWidth};

// The grid mock-up: headings 25 pixels tall, four cells below each, row blocks 6 heading heights apart.
constexpr qreal HeadingTop = 25, HeadingHeight = 25, BlockStep = 6 * HeadingHeight, GridLeft = 20;
// Wraps after the seventh still start a new block but get no pair of markers.
constexpr int MarkedWraps = 7;

// Puts the text on one paragraph by turning each CR LF pair into a space. The added space means
// the result is not empty even for a blank purpose, so an empty test on it would not detect one.
QString Purpose(const QString &text)
{
    return QString(text.trimmed()).replace(QStringLiteral("\r\n"), QStringLiteral(" ")) + u' ';
}

// Three lines give 45 pixels; one line gives 15, which is less than RowStep, so the caller takes
// the larger of the two.
qreal LineHeight(int lines) { return 15.0 * lines; }

} // namespace

TfrmSDD::TfrmSDD(const QString &databaseName) : m_databaseName(databaseName) {}

// Empty entries are kept, so positions still match DC numbers: "T,,F" gives "T", "" and "F".
// Entries are not trimmed, so the flag must directly follow its comma.
QStringList TfrmSDD::SplitGridFlags(const QString &asGrids)
{
    // One flag per comma-separated entry: its first character.
    QStringList flags;
    for (const QString &entry : asGrids.split(u','))
        flags << entry.left(1);
    return flags;
}

// Finds the header by TransDesc but the frames by TransId. When no header row matches, the count,
// purpose and captions are blanked, and m_frames stays empty too because it is filled per caption.
void TfrmSDD::LoadStructureHeader()
{
    TQuery q(nullptr, m_databaseName);
    // The left join keeps a structure that has no PURPOSE row.
    q.SetSQL(QStringLiteral("SELECT T.TRANSDEFMASTERID, T.FRAMECOUNT, T.FRAMENAMES, P.PURPOSE FROM TRANSDEFMASTER T "
                            "LEFT JOIN PURPOSE P ON P.DEFID = T.TRANSDEFMASTERID WHERE T.TRANSDESC = :pDesc"));
    q.ParamByName(QStringLiteral("pDesc")).SetAsString(TransDesc);
    q.Open();
    m_headerFound = !q.Eof();
    m_frameCount = m_headerFound ? q.FieldByName(QStringLiteral("FRAMECOUNT")).AsString().trimmed() : QString();
    m_purpose = m_headerFound ? Purpose(q.FieldByName(QStringLiteral("PURPOSE")).AsString()) : QString();
    // Entry k of FRAMENAMES is the caption of DC k; a list longer than FRAMECOUNT is listed whole.
    m_dcCaptions.clear();
    if (m_headerFound) {
        // The extra comma closes the last name, so the loop needs no special case: "A,B" becomes
        // "A,B," and yields two captions. A blank list becomes "," and yields one empty caption.
        QString names = q.FieldByName(QStringLiteral("FRAMENAMES")).AsString().trimmed() + u',';
        while (names.contains(u',')) {
            const int comma = int(names.indexOf(u','));
            m_dcCaptions << names.left(comma);
            names.remove(0, comma + 1);
        }
    }
    q.Close();

    m_frames.clear();
    q.SetSQL(QStringLiteral("SELECT NAME, FRAMETYPE, ASGRID, TABLENAME, FRAMEORDER FROM FRAMEDETAILS "
                            "WHERE UPPER(TRIM(TRANSID)) = UPPER(TRIM(:pTransId))"));
    q.ParamByName(QStringLiteral("pTransId")).SetAsString(TransId);
    q.Open();
    // Keyed by FRAMEORDER so that frames can be looked up by DC number whatever order the rows
    // arrive in. With a repeated number, emplace keeps the first row read.
    std::map<qint64, FrameRow> byOrder;
    for (q.First(); !q.Eof(); q.Next()) {
        FrameRow row;
        row.name = q.FieldByName(QStringLiteral("NAME")).AsString();
        row.type = q.FieldByName(QStringLiteral("FRAMETYPE")).AsString();
        row.asGrid = q.FieldByName(QStringLiteral("ASGRID")).AsString().trimmed().toUpper();
        row.table = q.FieldByName(QStringLiteral("TABLENAME")).AsString();
        row.found = true;
        byOrder.emplace(q.FieldByName(QStringLiteral("FRAMEORDER")).AsInteger(), row);
    }
    // Keeps m_frames the same length as m_dcCaptions, with entry k - 1 for DC k. A DC without a
    // row gets a default FrameRow instead of shifting the later ones, and frames numbered beyond
    // the captions are dropped.
    for (int k = 1; k <= m_dcCaptions.size(); ++k) {
        const auto it = byOrder.find(k);
        m_frames << (it == byOrder.end() ? FrameRow{} : it->second);
    }
}

// DC numbers start at 1. A number outside the caption list gives an empty name, so its group
// header still prints.
QString TfrmSDD::dcName(int frameNo) const
{
    return frameNo >= 1 && frameNo <= m_dcCaptions.size() ? m_dcCaptions[frameNo - 1] : QString();
}

// DC 2 reads GridFlags[1]; the range test comes first so the index is valid.
bool TfrmSDD::isGrid(int frameNo) const
{
    // A DC without a grid flag prints as an ordinary one.
    return frameNo >= 1 && frameNo <= GridFlags.size() && GridFlags[frameNo - 1] != QLatin1String("F");
}

// Needs m_report to exist, which Build ensures before its first call.
void TfrmSDD::add(const QString &kind, const SddBand &band, bool newPage)
{
    m_report->Add(band, newPage);
    m_bands << Placed{kind, band, newPage};
}

SddBand TfrmSDD::titleBand(bool withPurpose) const
{
    const SddFont caption = SddBandReport::CaptionFont();
    const SddFont value = SddBandReport::ValueFont();
    SddBand band;
    qreal y = 8;
    // Only the value takes the given height; the next row starts below it, so a wrapped purpose
    // pushes the DC count down.
    const auto row = [&](const QString &label, const QString &text, qreal height = RowStep) {
        band.Text(QRectF(CaptionX, y, ValueX - CaptionX, RowStep), label, caption);
        band.Text(QRectF(ValueX, y, PurposeWidth, height), text, value, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap);
        y += height;
    };
    row(QStringLiteral("Client:"), Company);
    row(QStringLiteral("Module:"), Module);
    row(QStringLiteral("TStruct Name:"), TransId);
    row(QStringLiteral("Caption:"), TransDesc);
    if (withPurpose)
        row(QStringLiteral("Purpose:"), m_purpose,
            std::max(RowStep, LineHeight(SddBandReport::MeasureLines(m_purpose, PurposeWidth))));
    row(QStringLiteral("No. of DCs:"), m_frameCount);

    qreal by = 8;
    const QStringList boxCaptions = {QStringLiteral("Doc No."),     QStringLiteral("Prepared By"),
                                     QStringLiteral("Date"),        QStringLiteral("Revision No."),
                                     QStringLiteral("Reviewed By"), QStringLiteral("Approved By"),
                                     QStringLiteral("Date")};
    // Must stay as long as boxCaptions, since one index reads both. The last three values are
    // blank.
    const QStringList boxValues = {DocNo, PreparedBy, PreparedDate, RevisionNo, QString(), QString(), QString()};
    for (int i = 0; i < boxCaptions.size(); ++i) {
        band.Text(QRectF(BoxCaptionX, by, BoxValueX - BoxCaptionX, RowStep), boxCaptions[i], caption);
        band.Text(QRectF(BoxValueX, by, SddBandReport::BandWidth - BoxValueX - 4, RowStep), boxValues[i], value);
        by += RowStep;
    }
    // The taller side sets the bottom. Without a purpose the left side ends at 8 + 5 x 20 = 108
    // and the box at 8 + 7 x 20 = 148, giving 156; a three-line purpose takes the left side to
    // 153, giving 161.
    const qreal blockBottom = std::max(y, by) + 8;
    band.Line(BoxX, 0, BoxX, blockBottom);

    // The DC table: headings, then one row per FRAMENAMES entry, each 17 pixels below the one before.
    const QStringList headings = {QStringLiteral("Data Container Name"), QStringLiteral("Caption"),
                                  QStringLiteral("DC Type"), QStringLiteral("Grid/ Non Grid"),
                                  QStringLiteral("Table Name")};
    band.Line(0, blockBottom, SddBandReport::BandWidth, blockBottom);
    const qreal headTop = blockBottom + 4;
    for (int c = 0; c < headings.size(); ++c)
        band.Text(QRectF(TableColumns[c] + 4, headTop, TableColumns[c + 1] - TableColumns[c] - 8, TableRowStep),
                  headings[c], value);
    // With a block bottom of 156 the headings sit at 160 and the first row at 180, its rule 3
    // pixels higher at 177.
    qreal rowTop = headTop + TableRowStep + 3;
    for (int k = 0; k < m_dcCaptions.size(); ++k) {
        band.Line(0, rowTop - 3, SddBandReport::BandWidth, rowTop - 3);
        const FrameRow frame = k < m_frames.size() ? m_frames[k] : FrameRow{};
        // The grid cell stays blank for a DC with no frame row. It goes by ASGRID from
        // FRAMEDETAILS, whereas isGrid goes by GridFlags.
        const QStringList cells = {frame.name, m_dcCaptions[k], frame.type,
                                   frame.found ? (frame.asGrid == QLatin1String("T") ? QStringLiteral("Grid")
                                                                                      : QStringLiteral("Non Grid"))
                                               : QString(),
                                   frame.table};
        for (int c = 0; c < cells.size(); ++c)
            band.Text(QRectF(TableColumns[c] + 4, rowTop, TableColumns[c + 1] - TableColumns[c] - 8, TableRowStep),
                      cells[c], caption);
        rowTop += TableRowStep;
    }
    const qreal bottom = rowTop + 4;
    // Drawn after the rows because their length is known only now; the outer edges come from the
    // box.
    for (int c = 1; c < 5; ++c)
        band.Line(TableColumns[c], blockBottom, TableColumns[c], bottom);
    band.Box(QRectF(0, 0, SddBandReport::BandWidth, bottom));
    band.height = bottom + 10;
    return band;
}

SddBand TfrmSDD::fieldBand(const Field &field) const
{
    SddBand band(32);
    band.Text(QRectF(95, 8, 200, 18), field.caption, SddBandReport::ValueFont());
    // The box is as wide as the field's share of the page, cut back in steps of 10 until it ends inside the band.
    qreal width = qRound(field.width * SddBandReport::PageWidth / 100.0);
    // A right edge exactly on BandWidth is cut back as well. The loop stops once the width is 10
    // or less.
    while (width > 10 && 300 + width >= SddBandReport::BandWidth)
        width -= 10;
    // A field width of 0 still gets a box one pixel wide.
    band.Box(QRectF(300, 5, std::max<qreal>(width, 1), 21));
    band.SideRules();
    return band;
}

// Places headings from left to right and starts a new block lower down when the next one would
// pass WrapWidth.
SddBand TfrmSDD::gridBand(const QList<Field> &fields) const
{
    // Built on the first call and reused by later ones.
    static TextMeasurer measurer(96);
    const SddFont headingFont = SddBandReport::ValueFont();
    const TextMeasurer::Font &metrics = measurer.Get(headingFont.family, headingFont.pointSize, TextMeasurer::Bold);
    SddBand band;
    SddFont markerFont;
    markerFont.pointSize = 12;
    markerFont.bold = true;
    qreal x = GridLeft;
    int wraps = 0;
    qreal lastFourthTop = 0;
    for (int i = 0; i < fields.size(); ++i) {
        const Field &f = fields[i];
        // A caption measuring 61.3 pixels gets a column of 62 + 10 = 72.
        const qreal width = std::ceil(metrics.Width(f.caption)) + 10;
        // The first field is exempt, so an overlong first caption does not leave an empty block
        // above it.
        if (i > 0 && x + width > WrapWidth) {
            ++wraps;
            if (wraps <= MarkedWraps) {
                // Must run before x is reset, as it marks the end of the old block. After the
                // first block lastFourthTop is 125, so this marker sits at 145 and the incoming
                // one at 175, level with the next heading.
                band.Text(QRectF(x, lastFourthTop + 20, 24, 24), MarkerOut, markerFont, Qt::AlignLeft | Qt::AlignTop);
                band.Text(QRectF(0, lastFourthTop + 50, 24, 24), MarkerIn, markerFont, Qt::AlignLeft | Qt::AlignTop,
                          Qt::red);
            }
            x = GridLeft;
        }
        // After one wrap the heading is at 25 + 150 = 175, while the cells above end at 150, which
        // leaves a gap of 25.
        const qreal top = HeadingTop + BlockStep * wraps;
        band.Box(QRectF(x - 2, top, width, HeadingHeight));
        band.Text(QRectF(x - 2, top, width, HeadingHeight), f.caption, headingFont, Qt::AlignCenter);
        for (int k = 1; k <= 4; ++k)
            band.Box(QRectF(x, top + k * HeadingHeight, width, HeadingHeight));
        lastFourthTop = top + 4 * HeadingHeight;
        // Grows with each block; a single block gives 125 + 25 + 20 = 170.
        band.height = lastFourthTop + HeadingHeight + 20;
        x += width;
    }
    band.SideRules();
    return band;
}

// Each call replaces the report, so a reference returned earlier is no longer valid. This object
// keeps ownership.
SddBandReport &TfrmSDD::Build()
{
    m_report = std::make_unique<SddBandReport>(QStringLiteral("Screen Layout"),
                                               Company + u'/' + Module + u'/' + TransDesc);
    m_bands.clear();

    // The fields: not hidden, on a DC of the structure, in DC then field order.
    QList<Field> fields;
    {
        TQuery q(nullptr, m_databaseName);
        // The inner join drops fields whose frame has no FRAMEDETAILS row, and COALESCE keeps
        // those with a null HIDDEN, which a plain comparison would lose. The grouping loop below
        // depends on the sort by FRAMENO.
        q.SetSQL(QStringLiteral(
            "SELECT P.NAME, P.TYPE, P.CAPTION, P.WIDTH, P.DECIMALS, P.MODEOFENTRY, P.FRAMENO, F.NAME AS FRAMENAME, "
            "F.CAPTION AS FrameCaption, F.ASGRID, F.TABLENAME, F.FRAMETYPE, U.PURPOSE "
            "FROM [PARAMETERS] P JOIN FRAMEDETAILS F ON P.FRAMENO = F.FRAMEORDER AND P.TRANSID = F.TRANSID "
            "LEFT JOIN PURPOSE U ON U.DEFID = P.PARAMETERID "
            "WHERE P.TRANSID = :pTransId AND COALESCE(P.HIDDEN, '') <> 'T' ORDER BY P.FRAMENO, P.ORDERS"));
        q.ParamByName(QStringLiteral("pTransId")).SetAsString(TransId);
        q.Open();
        for (q.First(); !q.Eof(); q.Next())
            fields << Field{q.FieldByName(QStringLiteral("NAME")).AsString(),
                            q.FieldByName(QStringLiteral("CAPTION")).AsString(),
                            q.FieldByName(QStringLiteral("PURPOSE")).AsString().trimmed(),
                            int(q.FieldByName(QStringLiteral("WIDTH")).AsInteger()),
                            int(q.FieldByName(QStringLiteral("FRAMENO")).AsInteger())};
    }

    // A purpose of four lines or more at the title's width prints in a band of its own across the page.
    const bool purposeBand = SddBandReport::MeasureLines(m_purpose, PurposeWidth) >= 4;
    // The purpose prints in one place only: here up to three lines, otherwise in the band below.
    add(QStringLiteral("Title"), titleBand(!purposeBand));
    if (purposeBand) {
        // Measured again because this band is 588 wide instead of 359, so the text may need fewer
        // lines.
        const int lines = SddBandReport::MeasureLines(m_purpose, PurposeBandWidth);
        SddBand band(SddBandReport::RowHeight(lines, 23));
        band.Text(QRectF(CaptionX, 6, 120, RowStep), QStringLiteral("TStruct Purpose:"), SddBandReport::CaptionFont());
        band.Text(QRectF(126, 6, PurposeBandWidth, band.height - 6), m_purpose, SddBandReport::ValueFont(),
                  Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap);
        band.SideRules();
        add(QStringLiteral("Purpose"), band);
    }
    {
        SddBand band(30);
        SddFont heading;
        heading.pointSize = 10;
        heading.bold = true;
        heading.underline = true;
        if (purposeBand)
            band.Line(0, 0, SddBandReport::BandWidth, 0);
        band.Text(QRectF(CaptionX, 8, 200, 20), QStringLiteral("Screen Layout"), heading);
        add(QStringLiteral("ScreenLayout"), band);
    }

    // Handles one DC per pass and advances through i = end. Frame numbers 1, 1, 2 give the ranges
    // 0 to 2 and 2 to 3; without fields the report ends after the heading.
    for (int i = 0; i < fields.size();) {
        const int frameNo = fields[i].frameNo;
        int end = i;
        while (end < fields.size() && fields[end].frameNo == frameNo)
            ++end;
        const QList<Field> dcFields = fields.mid(i, end - i);

        SddBand header(26);
        header.Box(QRectF(0, 0, SddBandReport::BandWidth, 26));
        header.Text(QRectF(CaptionX, 6, 50, 18), QStringLiteral("DC No:"), SddBandReport::CaptionFont());
        header.Text(QRectF(60, 6, 50, 18), QString::number(frameNo), SddBandReport::ValueFont());
        header.Text(QRectF(120, 6, 70, 18), QStringLiteral("DC Name:"), SddBandReport::CaptionFont());
        header.Text(QRectF(190, 6, 500, 18), dcName(frameNo), SddBandReport::ValueFont());
        // Only the header carries the page break, the first DC's included; the DC's other bands
        // are added without one.
        add(QStringLiteral("GroupHeader"), header, DCsOnNewPage);

        // The text comes from the first listed field of the DC; purposes of its later fields are
        // not printed.
        if (!dcFields.first().purpose.isEmpty()) {
            const int lines = SddBandReport::MeasureLines(dcFields.first().purpose, PurposeBandWidth);
            SddBand band(SddBandReport::RowHeight(lines, 23));
            band.Text(QRectF(CaptionX, 6, 120, RowStep), QStringLiteral("Purpose:"), SddBandReport::CaptionFont());
            band.Text(QRectF(126, 6, PurposeBandWidth, band.height - 6), dcFields.first().purpose,
                      SddBandReport::ValueFont(), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap);
            band.SideRules();
            add(QStringLiteral("DCPurpose"), band);
        }

        // A grid DC is drawn once, at its first field; an ordinary DC prints a row per field.
        if (isGrid(frameNo))
            add(QStringLiteral("Detail"), gridBand(dcFields));
        else
            for (const Field &f : dcFields)
                add(QStringLiteral("Detail"), fieldBand(f));

        // Closes the DC with a rule, the remaining height separating it from the next header.
        SddBand footer(8);
        footer.Line(0, 0, SddBandReport::BandWidth, 0);
        add(QStringLiteral("GroupFooter"), footer);
        i = end;
    }
    return *m_report;
}
