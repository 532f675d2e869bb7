/*
 * Builds the printouts of a transaction structure, from its buttons and field maps to its IViews,
 * change request form and print formats. A report method reads definition tables, draws their rows
 * as bands of text and rules and hands the bands to add, which puts them in the report and keeps
 * them in m_bands under a kind. start replaces the report and clears the bands, so it has to run
 * before the first add; ChangeRequestReport does that work itself. Reports grouped by name call
 * startsGroup for a row before adding its bands, and endGroup after the loop. The look-ups share
 * the one query of work(), so the outer loops run on queries of their own. TransId, TransDesc,
 * Company and Module are read while a report is built and must be set before.
 */
#include "reportdesign/USDDButtons.h"

#include "designer/Terminology.h"
#include "platform/RtfCodec.h"
#include "platform/TQuery.h"
#include "platform/TextMeasurer.h"

#include <QFile>
#include <QTextDocument>

namespace {

constexpr qreal W = SddBandReport::BandWidth;
constexpr qreal Pad = SddBandReport::CellPad;
constexpr int Unit = 20;            // growing rows here are 20 x lines + 20
// Handed to CaptionedText with the purpose rows, so the purpose texts of the different reports
// line up.
constexpr qreal PurposeX = 110;

// Fill grids: the SQL or IView column, then the source and target fields, one pair per 17-pixel line.
const QList<qreal> FillGridColumns = {0, 420, 570, W};
// Pair n has its text at 17n + 6 and the rule below it at 17(n + 1) + 4. The first pair stands at
// 6 with its rule at 21, the second at 23 with its rule at 38, so a text starts 2 below the rule
// before it.
constexpr qreal PairStep = 17, PairTop = 6, PairRule = 4;
// An edge list has one entry more than the table has columns, because cell c spans edges c to c +
// 1. A column added to a table needs an edge here and an entry in both its heading and its value
// list.
const QList<qreal> FillGridHeader = {0, 210, 370, 560, W};
const QList<qreal> MasterDetailColumns = {0, 100, 190, 280, 330, 430, 530, 630, W};
const QList<qreal> GeneratorHeader = {0, 200, 400, 560, W};
const QList<qreal> GeneratorColumns = {0, 110, 200, 310, 400, 510, 610, W};
const QList<qreal> GroupHeader = {0, 160, 320, 440, 560, W};
const QList<qreal> GroupColumns = {0, 360, W};

QString Trimmed(TQuery &q, const char *column)
{
    return q.FieldByName(QString::fromLatin1(column)).AsString().trimmed();
}

QString Lower(TQuery &q, const char *column)
{
    return Trimmed(q, column).toLower();
}

// Headings in the caption font over their values in the value font, rules at the top and sides; the values grow.
SddBand HeadedValues(const QList<qreal> &edges, const QStringList &headings, const QStringList &values)
{
    // The cell that wraps into the most lines sets the height for the whole band. With two lines
    // the band is 24 + 40 = 64 high: headings from 4 to 22, values from 22 to 62.
    const int lines = SddBandReport::RowLines(edges, values);
    SddBand band(24 + Unit * lines);
    for (int c = 0; c < headings.size(); ++c) {
        const qreal width = SddBandReport::CellWidth(edges[c], edges[c + 1]);
        band.Text(QRectF(edges[c] + Pad, 4, width, 18), headings[c], SddBandReport::CaptionFont());
        // value(c) answers an empty text when fewer values than headings are passed, where the
        // index operator would read past the list.
        band.Text(QRectF(edges[c] + Pad, 22, width, Unit * lines), values.value(c), SddBandReport::ValueFont(),
                  Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap);
    }
    band.Line(0, 0, W, 0);
    band.SideRules();
    return band;
}

// A row of values whose rules are 20 x lines + 20, the cells in skip not counted.
SddBand ValueRow(const QList<qreal> &edges, const QStringList &cells, const QList<int> &skip = {}, int unit = Unit)
{
    // The cells in skip are still handed to RuledRow for drawing; only their line count stays out
    // of the height. Callers use this for narrow columns such as numbers and type words, so that a
    // wrap there does not stretch the row.
    SddBand band = SddBandReport::RuledRow(edges, cells, SddBandReport::ValueFont(),
                                           SddBandReport::RowHeight(SddBandReport::RowLines(edges, cells, skip), unit));
    band.SideRules();
    return band;
}

SddBand HeadingRow(const QList<qreal> &edges, const QStringList &headings)
{
    // Headings are measured like values, so a heading too wide for its column wraps and raises the
    // row. The unit stays 20 even above rows that are laid out with IViewUnit.
    SddBand band = SddBandReport::RuledRow(edges, headings, SddBandReport::CaptionFont(),
                                           SddBandReport::RowHeight(SddBandReport::RowLines(edges, headings), Unit));
    band.SideRules();
    return band;
}

SddBand Words(const QString &text)
{
    // The height is fixed at 24 and the text is not measured, so this suits only words that fit on
    // one line.
    SddBand band(Unit + 4);
    band.Text(QRectF(Pad, 4, W - 2 * Pad, 18), text, SddBandReport::CaptionFont());
    band.SideRules();
    return band;
}

// The IView printout's tables.
const QList<qreal> IViewEntry = {0, 50, 170, W};
const QList<qreal> SqlColumns = {0, 60, 560, W};
const QList<qreal> ParamColumns = {0, 90, 190, 240, 290, 390, 490, 620, W};
const QList<qreal> ColColumns = {0, 50, 140, 240, 300, 360, 420, 560, W};
const QList<qreal> TotalColumns = {0, 45, 135, 235, 335, 425, 505, 585, W};
const QList<qreal> BalanceColumns = {0, 80, 260, 490, W};
// Passed to RowHeight in place of Unit for the IView tables and for the input SQL row of a print
// format, which gives their rows more height per line.
constexpr int IViewUnit = 26;
// The print-format printout's tables.
const QList<qreal> FormatHeader = {0, 60, 300, 420, W};
const QList<qreal> InputSqlColumns = {0, 200, W};
const QList<qreal> DocSqlColumns = {0, 240, 520, W};
constexpr qreal DocSqlStep = 17;

// An id as the number the key columns hold; a text that is no number stays a text and finds nothing.
QVariant Key(const QString &id)
{
    // A double holds whole numbers exactly up to 2 to the power 53, so ids of up to 15 digits keep
    // their value. An empty id does not convert and is bound as an empty text.
    bool ok = false;
    const double value = id.trimmed().toDouble(&ok);
    return ok ? QVariant(value) : QVariant(id.trimmed());
}

// Only the column's side is upper-cased, so value has to be given in capitals. A blank column
// matches neither "T" nor "F"; a test for "F" is therefore not the opposite of a test for "T".
bool Flag(TQuery &q, const char *column, const char *value)
{
    return Trimmed(q, column).toUpper() == QLatin1String(value);
}

// The labels joined as the attribute texts are: a leading comma removed, and the comma of a final ", ".
QString Attributes(const QString &labels)
{
    // A leading comma arises when the first label is itself empty: a COLOUR of only two characters
    // adds nothing but ", " to the labels.
    QString text = labels;
    if (text.startsWith(u','))
        text.remove(0, 1);
    // Only the comma goes and the blank after it stays: "Hidden, Display Total, " becomes "Hidden,
    // Display Total ". A text that ends in a label without a comma is left as it is.
    if (text.endsWith(QLatin1String(", ")))
        text.remove(text.size() - 2, 1);
    return text;
}

SddBand SectionTitle(const QString &text)
{
    // The band is 26 high for one unmeasured line. The underline is set on a local copy of the
    // value font, so other bands keep the plain one.
    SddBand band(Unit + 6);
    SddFont font = SddBandReport::ValueFont();
    font.underline = true;
    band.Text(QRectF(Pad, 6, W - 2 * Pad, 18), text, font);
    band.SideRules();
    return band;
}

} // namespace

TfrmSDDButtons::TfrmSDDButtons(const QString &databaseName) : m_databaseName(databaseName) {}

// Defined here, where TQuery is a complete type, because destroying a unique_ptr member needs the
// full type.
TfrmSDDButtons::~TfrmSDDButtons() = default;

// Makes the query on first use and keeps it for later calls. lookUp, StructureDescOf,
// FrameCaptionOf and PrintFormatReport all close it and give it new SQL, so a loop over its rows
// must not call a look-up, directly or through a helper such as ExpressionText: the result set
// would be replaced under the loop.
TQuery &TfrmSDDButtons::work()
{
    if (!m_work)
        m_work = std::make_unique<TQuery>(nullptr, m_databaseName);
    return *m_work;
}

// Answers the first column of the first row. No row gives an empty text, so a caller cannot tell a
// missing row from an empty value. The keys of params are the parameter names used in the SQL.
QString TfrmSDDButtons::lookUp(const QString &sql, const QVariantMap &params)
{
    TQuery &q = work();
    q.Close();
    q.SetSQL(sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        q.ParamByName(it.key()).SetValue(it.value());
    q.Open();
    // The value is copied out before Close, since the field belongs to the open result set.
    const QString value = q.Eof() ? QString() : q.Fields(0).AsString();
    q.Close();
    return value;
}

// Ignores case and outer blanks when it compares ids. An id without a structure comes back as it
// was passed, so the printout shows the bare id instead of a gap; a structure with a blank
// description gives an empty text.
QString TfrmSDDButtons::StructureDescOf(const QString &id)
{
    TQuery &q = work();
    q.Close();
    q.SetSQL(QStringLiteral("SELECT TRANSDESC FROM TRANSDEFMASTER WHERE LOWER(TRIM(TRANSID)) = LOWER(TRIM(:pId))"));
    q.ParamByName(QStringLiteral("pId")).SetAsString(id);
    q.Open();
    const QString desc = q.Eof() ? id : q.Fields(0).AsString().trimmed();
    q.Close();
    return desc;
}

// Looks only among the frames of the current TransId. The frame number is compared as trimmed
// text, so " 2" finds frame 2 while "02" does not. Without a match the number itself is printed,
// as StructureDescOf does with an id.
QString TfrmSDDButtons::FrameCaptionOf(const QString &n)
{
    TQuery &q = work();
    q.Close();
    q.SetSQL(QStringLiteral("SELECT CAPTION FROM FRAMEDETAILS WHERE LOWER(TRIM(TRANSID)) = LOWER(TRIM(:pTransId)) "
                            "AND TRIM(FRAMEORDER) = TRIM(:pFrameNo)"));
    q.ParamByName(QStringLiteral("pTransId")).SetAsString(TransId);
    q.ParamByName(QStringLiteral("pFrameNo")).SetAsString(n.trimmed());
    q.Open();
    const QString caption = q.Eof() ? n : q.Fields(0).AsString().trimmed();
    q.Close();
    return caption;
}

// The stored type is a digit that indexes the word list, so the order of the words is part of the
// stored format and must not change. "2" gives "Highest" and "6" gives "Replace".
QString TfrmSDDButtons::UpdateTypeText(const QString &updateType)
{
    static const QStringList words = {QStringLiteral("Add"), QStringLiteral("Less"),   QStringLiteral("Highest"),
                                      QStringLiteral("Lowest"), QStringLiteral("Inc"), QStringLiteral("Dec"),
                                      QStringLiteral("Replace")};
    const QString t = updateType.trimmed();
    // Only the first character counts, and this test keeps the index within the seven words. An
    // empty text, a letter or "7" gives an empty cell; "10" would read as "1", which is "Less".
    if (t.isEmpty() || t[0] < u'0' || t[0] > u'6')
        return QString();
    return words[t[0].unicode() - u'0'];
}

// Begins a printout by replacing the last one. The old report is destroyed here, so a reference
// answered by an earlier report method must not be used after the next one has been called. The
// group flag is cleared as well, so a group left open earlier cannot put its footer into the new
// report.
SddBandReport &TfrmSDDButtons::start(const QString &name, bool pageNumbers, bool structureHeading,
                                     const QString &footerName)
{
    // The test is for a null name, not an empty one. IViewReport passes a null text when its query
    // finds no row, and the page footer then shows TransDesc in the place of the IView's name.
    m_report = std::make_unique<SddBandReport>(name, Company + u'/' + Module + u'/' + (footerName.isNull() ? TransDesc : footerName), pageNumbers);
    m_bands.clear();
    m_inGroup = false;
    work();
    // ButtonReport, IViewReport and PrintFormatReport pass false here; the first prints the
    // structure in its own title band and the others in their entries.
    if (structureHeading) {
        SddBand heading(Unit + 4);
        heading.Text(QRectF(Pad, 2, W - 2 * Pad, 18), TermEDoc + QStringLiteral("- ") + TransDesc,
                     SddBandReport::ValueFont());
        m_report->SetPageHeading(heading);
    }
    return *m_report;
}

// The kind only labels the copy in m_bands and has no influence on the report. A band must be
// finished, its height included, before it is added, because the copy is taken at once.
void TfrmSDDButtons::add(const QString &kind, const SddBand &band, bool newPage)
{
    m_report->Add(band, newPage);
    m_bands << Placed{kind, band};
}

// Answers true when the caller has to add a group header. A group is a run of neighbouring rows
// with the same name, so A, A, B, A makes three groups, and the ORDER BY of a query decides how
// often a header appears. The footer of the previous group is added here, before the caller adds
// the new header.
bool TfrmSDDButtons::startsGroup(const QString &name)
{
    // The flag is tested along with the name because m_group keeps its last value between reports.
    // Without it, a report starting with the name the last one ended on, or with an empty name,
    // would get no header.
    if (m_inGroup && name == m_group)
        return false;
    endGroup();
    m_inGroup = true;
    m_group = name;
    return true;
}

// Does nothing when no group is open. startsGroup can therefore call it ahead of the first group,
// and a report without rows gets no footer.
void TfrmSDDButtons::endGroup()
{
    if (!m_inGroup)
        return;
    m_inGroup = false;
    // The group's other bands draw their own side rules; this low band adds the horizontal rule
    // that closes the box at the bottom.
    SddBand footer(8);
    footer.Line(0, 0, W, 0);
    add(QStringLiteral("GroupFooter"), footer);
}

// The current row must have a PURPOSE column. The callers join it with a LEFT JOIN, so a
// definition without a purpose still prints, with an empty purpose row.
void TfrmSDDButtons::purposeRow(TQuery &q)
{
    add(QStringLiteral("Purpose"), SddBandReport::CaptionedText(QStringLiteral("Purpose"),
                                                               q.FieldByName(QStringLiteral("PURPOSE")).AsString(),
                                                               PurposeX, Unit));
}

// Prints one row for each button or sub-button of the structure, its caption beside a description
// worked out from its option type. There are no groups here, so neither startsGroup nor endGroup
// is used.
SddBandReport &TfrmSDDButtons::ButtonReport()
{
    SddBandReport &report = start(QStringLiteral("Buttons"), true, false);
    {
        SddBand title(30);
        title.Text(QRectF(Pad, 6, 150, 18), QStringLiteral("Transaction Structure"), SddBandReport::CaptionFont());
        title.Text(QRectF(160, 6, W - 160 - Pad, 18), TransDesc, SddBandReport::ValueFont());
        add(QStringLiteral("Title"), title);
    }
    // A query of its own, because lookUp reruns the shared one while this loop is still walking
    // its rows.
    TQuery q(nullptr, m_databaseName);
    // OPTIONTYPE is upper-cased in the SQL so that the comparisons below can use capitals.
    // Ordering by a trimmed TREEORDER sorts it as text.
    q.SetSQL(QStringLiteral("SELECT CAPTION, NODETYPE, UPPER(OPTIONTYPE) AS OPTIONTYPE FROM KORVEXFUNCTIONS "
                            "WHERE TRANSID = :pTransId AND NODETYPE IN ('B', 'S') ORDER BY TRIM(TREEORDER)"));
    q.ParamByName(QStringLiteral("pTransId")).SetAsString(TransId);
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) {
        const QString caption = q.FieldByName(QStringLiteral("CAPTION")).AsString();
        const QString type = q.FieldByName(QStringLiteral("OPTIONTYPE")).AsString();
        // A fill grid or group map names its kind and, when it has one, its purpose.
        const auto kindAndPurpose = [&](const QString &word, const QString &sql) {
            // The button's caption is also the name of its fill grid or group map, and it has to
            // match exactly, case and blanks included. The inner join to PURPOSE finds no row for
            // a definition without a purpose, which gives an empty text here.
            const QString purpose = lookUp(sql, {{QStringLiteral("pTransId"), TransId}, {QStringLiteral("pName"), caption}});
            // With the word W and the purpose P this gives " (W)  - P"; without a purpose it is "
            // (W) ".
            return QStringLiteral(" (") + word + QStringLiteral(") ")
                   + (purpose.trimmed().isEmpty() ? QString() : QStringLiteral(" - ") + purpose);
        };
        // Stays empty for a button with a blank option type. A type other than the two handled
        // here is printed as stored, in capitals, after a dash.
        QString description;
        if (type == QLatin1String("FILLGRID"))
            description = kindAndPurpose(TermFillGrid, QStringLiteral(
                "SELECT U.PURPOSE FROM FILLGRID G JOIN PURPOSE U ON U.DEFID = G.FILLGRIDID "
                "WHERE G.TRANSID = :pTransId AND G.NAME = :pName"));
        else if (type == QLatin1String("MATCH"))
            description = kindAndPurpose(TermMatchForm, QStringLiteral(
                "SELECT U.PURPOSE FROM MATCHDEF M JOIN PURPOSE U ON U.DEFID = M.MATCHDEFID "
                "WHERE M.TRANSID = :pTransId AND M.MATCHNAME = :pName"));
        else if (!type.trimmed().isEmpty())
            description = QStringLiteral(" - ") + type;
        // Sub-buttons are indented.
        const bool sub = q.FieldByName(QStringLiteral("NODETYPE")).AsString() == QLatin1String("S");
        // The caption ends 4 before the description starts: a button's caption is 185 - 32 - 4 =
        // 149 wide, a sub-button's 225 - 75 - 4 = 146.
        const qreal captionX = sub ? 75 : 32, descriptionX = sub ? 225 : 185;
        // The caption's line count goes into the measuring of the description, so that one number
        // sets the height for both texts. Three lines make a row of 60 with text boxes of 58.
        const int lines = SddBandReport::MeasureLines(description, W - descriptionX - Pad,
                                                      SddBandReport::MeasureLines(caption, descriptionX - captionX - 4));
        SddBand row(Unit * lines);
        row.Text(QRectF(captionX, 2, descriptionX - captionX - 4, row.height - 2), caption, SddBandReport::ValueFont(),
                 Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap);
        row.Text(QRectF(descriptionX, 2, W - descriptionX - Pad, row.height - 2), description,
                 SddBandReport::CaptionFont(), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap);
        add(QStringLiteral("Button"), row);
    }
    return report;
}

// Draws one map row into the caller's band: the SQL text in the left column and the field pairs to
// its right. The height depends on both, so the pairs are drawn first, then the left text and the
// column rules, and the height is set last. The caller must not add the band earlier.
void TfrmSDDButtons::fillGridMappingRows(const QString &name, bool fromIView, SddBand &band)
{
    // The fill grid's SQL text (none for an IView fill grid), then its mapping pairs line by line.
    QString first;
    if (fromIView) {
        first = QStringLiteral("Refer IView: ") + name;
    } else {
        // The SQL is the INPUTSQL row whose field name is the fill grid's name. When there is none
        // the left column stays empty and the pairs still print.
        first = lookUp(QStringLiteral("SELECT SQLTEXT FROM INPUTSQL WHERE LOWER(TRIM(TRANSID)) = LOWER(TRIM(:pTransId)) "
                                      "AND LOWER(TRIM(FIELDNAME)) = LOWER(TRIM(:pName))"),
                       {{QStringLiteral("pTransId"), TransId}, {QStringLiteral("pName"), name}})
                    .trimmed();
        // Put on one line before it is measured, so that the text measured is the text drawn.
        first = SddBandReport::OneLine(first);
    }
    // A second kept query for the pairs, apart from the shared one that the look-ups rerun. It is
    // made once and serves the later fill grids too.
    if (!m_mapWork)
        m_mapWork = std::make_unique<TQuery>(nullptr, m_databaseName);
    TQuery &map = *m_mapWork;
    map.Close();
    map.SetSQL(QStringLiteral("SELECT SOURCEFIELDNAME, TARGETFIELDNAME FROM SQLGRIDMAP WHERE TRANSID = :pTransId AND "
                              "OPTIONNAME = :pName"));
    map.ParamByName(QStringLiteral("pTransId")).SetAsString(TransId);
    map.ParamByName(QStringLiteral("pName")).SetAsString(name);
    map.Open();
    const qreal sourceX = FillGridColumns[1], targetX = FillGridColumns[2];
    const qreal pairWidth = SddBandReport::CellWidth(sourceX, targetX);
    int n = 0;
    // The starting value stands for one line, so a map without pairs still gets a row of normal
    // height.
    qreal lastRule = 20;
    for (map.First(); !map.Eof(); map.Next(), ++n) {
        const qreal y = PairStep * n + PairTop;
        const QString source = Trimmed(map, "SOURCEFIELDNAME");
        // A pair without a source field leaves that cell blank; the target is drawn on its own
        // line either way.
        if (!source.isEmpty())
            band.Text(QRectF(sourceX + Pad, y, pairWidth, PairStep), source, SddBandReport::ValueFont());
        band.Text(QRectF(targetX + Pad, y, pairWidth, PairStep), Trimmed(map, "TARGETFIELDNAME"),
                  SddBandReport::ValueFont());
        lastRule = PairStep * (n + 1) + PairRule;
        // The rule starts at the source column, so it does not cut through the SQL text on the
        // left.
        band.Line(sourceX, lastRule, W, lastRule);
    }
    map.Close();

    // The column rules reach below the taller of the SQL text and the mapping pairs.
    const qreal firstWidth = SddBandReport::CellWidth(0, sourceX);
    // The reference to an IView counts as one line without being measured.
    const qreal a = fromIView ? Unit : Unit * SddBandReport::MeasureLines(first, firstWidth);
    // Two pairs end at 17 x 2 + 4 = 38; beside a one-line text (20) the rules reach 38 + 40 = 78.
    // A four-line SQL (80) beside the same pairs gives 80 + 20 = 100. With no pairs and one line,
    // 20 against 20, the result is 60.
    const qreal rules = lastRule >= a ? lastRule + 40 : a + Unit;
    band.Text(QRectF(Pad, 4, firstWidth, rules - 4), first, SddBandReport::ValueFont(),
              Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap);
    for (const qreal x : FillGridColumns)
        band.Line(x, 0, x, rules);
    band.Line(0, rules, W, rules);
    // The caller passes in an empty band, and this is where it gets its height.
    band.height = rules;
}

// Prints one group per fill grid name: a header with the options, then purpose, map headings and
// map row for the query's row. Outside the header these bands are added per row, not per group.
SddBandReport &TfrmSDDButtons::FillGridReport()
{
    SddBandReport &report = start(QStringLiteral("FillGrids"));
    TQuery q(nullptr, m_databaseName);
    q.SetSQL(QStringLiteral("SELECT G.NAME, G.FROMKORVEXQUERY, G.TARGETFRAMENO, G.MULTISELECT, G.AUTOSHOW, "
                            "U.PURPOSE, G.SOURCEFRAMENO FROM FILLGRID G LEFT JOIN PURPOSE U ON U.DEFID = G.FILLGRIDID "
                            "WHERE G.TRANSID = :pTransId ORDER BY G.NAME"));
    q.ParamByName(QStringLiteral("pTransId")).SetAsString(TransId);
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) {
        // Kept as stored, blanks included, because the pairs are looked up by an exact match on
        // this name. It is trimmed only for printing.
        const QString name = q.FieldByName(QStringLiteral("NAME")).AsString();
        if (startsGroup(name)) {
            add(QStringLiteral("GroupHeader"),
                HeadedValues(FillGridHeader,
                             {QStringLiteral("Name"), QStringLiteral("Options"), QStringLiteral("Target Data Container"),
                              QStringLiteral("Display Method")},
                             {name.trimmed(),
                              Lower(q, "MULTISELECT") == QLatin1String("t") ? QStringLiteral("Multiselect")
                                                                           : QStringLiteral("All"),
                              FrameCaptionOf(q.FieldByName(QStringLiteral("TARGETFRAMENO")).AsString()),
                              Lower(q, "AUTOSHOW") == QLatin1String("t") ? QStringLiteral("Auto show")
                                                                        : QStringLiteral("Selective Display")}));
        }
        purposeRow(q);
        // A fill grid from another DC prints as an SQL fill grid.
        const bool fromIView = Lower(q, "FROMKORVEXQUERY") == QLatin1String("t");
        add(QStringLiteral("MapHeading"),
            HeadingRow(FillGridColumns, {fromIView ? QStringLiteral("Information View") : QStringLiteral("SQL"),
                                         QStringLiteral("Source Field"), QStringLiteral("Target Field")}));
        SddBand row;
        fillGridMappingRows(name, fromIView, row);
        add(QStringLiteral("MapRow"), row);
    }
    endGroup();
    return report;
}

// Prints one group per map name, with the column headings once under the name and then a row for
// each field updated. The purpose follows each of these rows, as it belongs to the single
// UPDATEDETAILS record and not to the name.
SddBandReport &TfrmSDDButtons::MasterDetailReport()
{
    SddBandReport &report = start(QStringLiteral("Master Detail Maps"));
    TQuery q(nullptr, m_databaseName);
    q.SetSQL(QStringLiteral("SELECT D.NAME, D.DETAILFIELDNAME, D.MASTERID, D.MASTERFIELDNAME, D.UPDATETYPE, "
                            "D.MASTERTABLE, D.MASTERSEARCHFIELD, D.CONTROLFIELD, U.PURPOSE, D.MASTERLINKFIELD "
                            "FROM UPDATEDETAILS D LEFT JOIN PURPOSE U ON U.DEFID = D.UPDATEDETAILSID "
                            "WHERE D.TRANSID = :pTransId ORDER BY D.NAME"));
    q.ParamByName(QStringLiteral("pTransId")).SetAsString(TransId);
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) {
        const QString name = q.FieldByName(QStringLiteral("NAME")).AsString();
        if (startsGroup(name)) {
            SddBand header(Unit + 6);
            header.Line(0, 0, W, 0);
            header.SideRules();
            header.Text(QRectF(Pad, 5, 50, 18), QStringLiteral("Name"), SddBandReport::CaptionFont());
            header.Text(QRectF(60, 5, W - 60 - Pad, 18), name.trimmed().toLower(), SddBandReport::ValueFont());
            add(QStringLiteral("GroupHeader"), header);
            add(QStringLiteral("MapHeading"),
                HeadingRow(MasterDetailColumns,
                           {QStringLiteral("Detail Field"), QStringLiteral("MasterId"), QStringLiteral("Master Field"),
                            QStringLiteral("Type"), QStringLiteral("Master Table"), QStringLiteral("Master Search Fld"),
                            QStringLiteral("Detail Search Fld"), QStringLiteral("Control Field")}));
        }
        // The cells follow the order of the headings, not that of the SELECT: the master link
        // field stands under "Detail Search Fld", ahead of the control field. The master id is
        // lower-cased before the look-up, so an id without a structure prints in small letters.
        add(QStringLiteral("Row"),
            ValueRow(MasterDetailColumns,
                     {Lower(q, "DETAILFIELDNAME"), StructureDescOf(Lower(q, "MASTERID")), Lower(q, "MASTERFIELDNAME"),
                      UpdateTypeText(q.FieldByName(QStringLiteral("UPDATETYPE")).AsString()), Lower(q, "MASTERTABLE"),
                      Lower(q, "MASTERSEARCHFIELD"), Lower(q, "MASTERLINKFIELD"), Lower(q, "CONTROLFIELD")},
                     {3}));
        purposeRow(q);
    }
    endGroup();
    return report;
}

// Prints one group per generator map, whose header holds what the LINKENTRYDOC row says, followed
// by one row per LINKENTRYDOCDETAIL row. The inner join leaves out a map that has no detail rows.
SddBandReport &TfrmSDDButtons::GeneratorMapReport()
{
    SddBandReport &report = start(QStringLiteral("Transaction Generator Maps"));
    TQuery q(nullptr, m_databaseName);
    // Sorting by the map's name first keeps its detail rows together for startsGroup; ROWORDER and
    // then the detail id give them a fixed order inside the group.
    q.SetSQL(QStringLiteral(
        "SELECT L.LINKENTRYDOCID, L.LINKDEFNAME, L.TARGETTRANSID, L.CONTROLFIELDNAME, L.BASEDONFRAME, U.PURPOSE, "
        "LD.SOURCEFIELDNAME, LD.SOURCEROWNO, LD.TARGETFIELDNAME, LD.TARGETROWNO, LD.GROUPFIELDNAME, LD.FIELDVALUE, "
        "LD.CONTROLFIELDNAME AS RowControlField FROM LINKENTRYDOC L "
        "JOIN LINKENTRYDOCDETAIL LD ON L.LINKENTRYDOCID = LD.LINKENTRYDOCID "
        "LEFT JOIN PURPOSE U ON U.DEFID = L.LINKENTRYDOCID "
        "WHERE TRIM(L.SOURCETRANSID) = :pTransId AND TRIM(LD.SOURCETRANSID) = :pTransId "
        "ORDER BY L.LINKDEFNAME, LD.ROWORDER, LD.LINKENTRYDOCDETAILID"));
    q.ParamByName(QStringLiteral("pTransId")).SetAsString(TransId);
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) {
        const QString name = q.FieldByName(QStringLiteral("LINKDEFNAME")).AsString();
        if (startsGroup(name)) {
            add(QStringLiteral("GroupHeader"),
                HeadedValues(GeneratorHeader,
                             {QStringLiteral("Name"), QStringLiteral("Target TStruct"), QStringLiteral("Control Field"),
                              QStringLiteral("Based On DC")},
                             {name.trimmed(), StructureDescOf(Trimmed(q, "TARGETTRANSID")), Trimmed(q, "CONTROLFIELDNAME"),
                              FrameCaptionOf(q.FieldByName(QStringLiteral("BASEDONFRAME")).AsString())}));
            // The join repeats the purpose on each detail row, so it is printed only when the
            // group opens.
            purposeRow(q);
            add(QStringLiteral("MapHeading"), Words(QStringLiteral("Mapping Details")));
            add(QStringLiteral("MapHeading"),
                HeadingRow(GeneratorColumns,
                           {QStringLiteral("Source Field"), QStringLiteral("Source Row No."),
                            QStringLiteral("Target Field"), QStringLiteral("Target Row No."),
                            QStringLiteral("Group Field"), QStringLiteral("Field Value"),
                            QStringLiteral("Row Control Field")}));
        }
        // No cell is left out of the height here, so a long value in one of the seven columns
        // raises the row.
        add(QStringLiteral("Row"),
            ValueRow(GeneratorColumns,
                     {Trimmed(q, "SOURCEFIELDNAME"), Trimmed(q, "SOURCEROWNO"), Trimmed(q, "TARGETFIELDNAME"),
                      Trimmed(q, "TARGETROWNO"), Trimmed(q, "GROUPFIELDNAME"), Trimmed(q, "FIELDVALUE"),
                      Trimmed(q, "RowControlField")}));
    }
    endGroup();
    return report;
}

// Works like GeneratorMapReport with the group maps: MATCHDEF fills the header, MATCHRELATION the
// field pairs. A map without field pairs is left out by the inner join, and the report is started
// without page numbers.
SddBandReport &TfrmSDDButtons::GroupMapReport()
{
    SddBandReport &report = start(QStringLiteral("Transaction Group Map"), false);
    TQuery q(nullptr, m_databaseName);
    q.SetSQL(QStringLiteral("SELECT M.MATCHNAME, M.MATCHTRANSID, M.CONTROLFIELD, M.VALIDATEFIELD1, M.FRAMENO, "
                            "U.PURPOSE, R.SOURCEFIELD, R.TARGETFIELD FROM MATCHDEF M "
                            "JOIN MATCHRELATION R ON M.MATCHDEFID = R.MATCHDEFID "
                            "LEFT JOIN PURPOSE U ON U.DEFID = M.MATCHDEFID "
                            "WHERE M.TRANSID = :pTransId AND R.TRANSID = :pTransId"));
    q.ParamByName(QStringLiteral("pTransId")).SetAsString(TransId);
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) {
        const QString name = q.FieldByName(QStringLiteral("MATCHNAME")).AsString();
        if (startsGroup(name)) {
            add(QStringLiteral("GroupHeader"),
                HeadedValues(GroupHeader,
                             {QStringLiteral("Name"), QStringLiteral("Match TStruct"), QStringLiteral("Control Field"),
                              QStringLiteral("Validate Field"), QStringLiteral("Based On DC")},
                             {name.trimmed(), StructureDescOf(Trimmed(q, "MATCHTRANSID")), Trimmed(q, "CONTROLFIELD"),
                              Trimmed(q, "VALIDATEFIELD1"),
                              FrameCaptionOf(q.FieldByName(QStringLiteral("FRAMENO")).AsString())}));
            purposeRow(q);
            add(QStringLiteral("MapHeading"), Words(QStringLiteral("Mapping Details")));
            add(QStringLiteral("MapHeading"),
                HeadingRow(GroupColumns, {QStringLiteral("Source Field"), QStringLiteral("Target Field")}));
        }
        add(QStringLiteral("Row"), ValueRow(GroupColumns, {Trimmed(q, "SOURCEFIELD"), Trimmed(q, "TARGETFIELD")}));
    }
    endGroup();
    return report;
}

// A blank id is answered without a query; an id that is not in REPEXPR also gives an empty text.
// It runs on the shared query, so it must not be called while that query's rows are being walked.
QString TfrmSDDButtons::ExpressionText(const QString &exprId)
{
    if (exprId.trimmed().isEmpty())
        return QString();
    return lookUp(QStringLiteral("SELECT EXPRESSION FROM REPEXPR WHERE EXPRID = :pId"),
                  {{QStringLiteral("pId"), Key(exprId)}});
}

// Letter case and outer blanks do not matter. A letter other than N, D or C gives an empty cell
// instead of the raw letter.
QString TfrmSDDButtons::DataTypeText(const QString &letter)
{
    const QString t = letter.trimmed().toUpper();
    if (t == QLatin1String("N"))
        return QStringLiteral("Num");
    if (t == QLatin1String("D"))
        return QStringLiteral("Date");
    if (t == QLatin1String("C"))
        return QStringLiteral("Chr");
    return QString();
}

// For "3", "2", "Arial" and "10" the result is "Paper Size: 132 Column, Orientation: Landscape,
// Font: Arial, Font Size: 10".
QString TfrmSDDButtons::ReportSettingsText(const QString &paperSize, const QString &orientation,
                                           const QString &fontName, const QString &fontSize)
{
    const QString paper = paperSize.trimmed();
    // A4 stands for any value other than "2" and "3", a blank one included.
    QString text = paper == QLatin1String("2")   ? QStringLiteral("Paper Size: 80 Column")
                   : paper == QLatin1String("3") ? QStringLiteral("Paper Size: 132 Column")
                                                 : QStringLiteral("Paper Size: A4");
    text += QStringLiteral(", Orientation: ");
    // An orientation other than "1" or "2" leaves its label without a value; there is no fallback
    // as there is for the paper size.
    if (orientation.trimmed() == QLatin1String("1"))
        text += QStringLiteral("Portrait");
    else if (orientation.trimmed() == QLatin1String("2"))
        text += QStringLiteral("Landscape");
    return text + QStringLiteral(", Font: ") + fontName.trimmed() + QStringLiteral(", Font Size: ") + fontSize.trimmed();
}

// Strings the labels together in a fixed order, each with its own ", " apart from the last
// possible one, and leaves the end to Attributes. A hidden column without repeats gives "Hidden,
// No Repeat".
QString TfrmSDDButtons::ColumnAttributes(TQuery &column)
{
    QString labels;
    if (Flag(column, "HIDDEN", "T"))
        labels += QStringLiteral("Hidden, ");
    if (Flag(column, "RUNNINGTOTAL", "T"))
        labels += QStringLiteral("Running Total, ");
    if (Flag(column, "DISPLAYTOTAL", "T"))
        labels += QStringLiteral("Display Total, ");
    const QString colour = Trimmed(column, "COLOUR");
    // The first two characters of the stored colour are dropped, so "clRed" prints as "Red".
    if (!colour.isEmpty())
        labels += colour.mid(2) + QStringLiteral(", ");
    if (Flag(column, "COLSEPARATOR", "T"))
        labels += QStringLiteral("Column Seperator, ");
    // The only label here that is set by "F": it tells that zeros are not suppressed. A blank
    // ZEROOFF gives no label.
    if (Flag(column, "ZEROOFF", "F"))
        labels += QStringLiteral("No Zerooff, ");
    if (Flag(column, "NOREPEAT", "T"))
        labels += QStringLiteral("No Repeat");
    return Attributes(labels);
}

// Built like ColumnAttributes. The last label carries a blank instead of a comma, which matches
// what Attributes leaves behind after the others: "Line Space, Page Skip, " ends as "Line Space,
// Page Skip ".
QString TfrmSDDButtons::SubTotalAttributes(TQuery &subTotal)
{
    QString labels;
    if (Flag(subTotal, "LINESEPERATOR", "T"))
        labels += QStringLiteral("Line Seperator, ");
    if (Flag(subTotal, "LINESPACE", "T"))
        labels += QStringLiteral("Line Space, ");
    if (Flag(subTotal, "PAGESKIP", "T"))
        labels += QStringLiteral("Page Skip, ");
    if (Flag(subTotal, "PRINTBALANCE", "T"))
        labels += QStringLiteral("Print Balance ");
    return Attributes(labels);
}

// Draws an empty picture of the IView's grid as one band that grows by a block of boxes with each
// new line. x and top hold the place of the next heading box; the height is brought up to date
// with each column.
SddBand TfrmSDDButtons::sampleOutput(const QString &queryMasterId)
{
    // A heading box per visible column, four cells under each; a box that would reach the break starts a new
    // line 5 box heights + 20 lower, the first four breaks marked at the line's end and the next line's start.
    static TextMeasurer measurer(96);
    const SddFont font = SddBandReport::CaptionFont();
    // The measurer is static, so it is set up once and serves later printouts too.
    const TextMeasurer::Font &metrics = measurer.Get(font.family, font.pointSize);
    SddFont markerFont;
    markerFont.pointSize = 12;
    markerFont.bold = true;
    TQuery q(nullptr, m_databaseName);
    // Only a stored capital "F" counts as visible; a column whose HIDDEN is null is not drawn.
    q.SetSQL(QStringLiteral("SELECT COLUMNHEADING, WIDTH FROM QUERYCOLS WHERE QUERYMASTERID = :pId AND HIDDEN = 'F' "
                            "ORDER BY COLUMNNO"));
    q.ParamByName(QStringLiteral("pId")).SetValue(Key(queryMasterId));
    q.Open();
    // This height stays when the IView has no visible column; the band then holds only its side
    // rules.
    SddBand band(10);
    constexpr qreal h = SampleBoxHeight;
    qreal x = SampleLeft, top = 11;
    int breaks = 0;
    bool first = true;
    for (q.First(); !q.Eof(); q.Next()) {
        const QString caption = u' ' + Trimmed(q, "COLUMNHEADING") + u' ';
        // The box is as wide as the stored width or as the caption, whichever is larger. The
        // blanks put around the caption are measured with it and keep the text off the box's
        // edges.
        const qreal width = std::max<qreal>(std::ceil(metrics.Width(caption)),
                                            q.FieldByName(QStringLiteral("WIDTH")).AsFloat());
        // The first column is not tested, so one wider than the line is drawn at the start instead
        // of leaving an empty line above it.
        if (!first && x + width >= SampleBreak) {
            // A block takes its heading, a gap of 1 and four cells, which is 5h + 1, so moving
            // down by 5h + 20 leaves 19 free between two lines.
            const qreal next = top + 5 * h + 20;
            // The counter goes up with each break, marked or not. Later breaks still start a new
            // line, only without the two markers.
            if (++breaks <= 4) {
                // Placed from x before it is reset, so the marker stands 5 to the right of the
                // last box on the line that ends here.
                band.Text(QRectF(x + 5, next - 26, 24, 24), MarkerOut, markerFont);
                band.Text(QRectF(10, next - 1, 24, 24), MarkerIn, markerFont, 0, Qt::red);
            }
            x = SampleLeft;
            top = next;
        }
        first = false;
        band.Box(QRectF(x, top, width, h));
        band.Text(QRectF(x, top, width, h), caption, font, Qt::AlignCenter);
        // The cells start 3 to the right of their heading and 1 below it, then follow each other
        // without a gap.
        for (int k = 0; k < 4; ++k)
            band.Box(QRectF(x + 3, top + h + 1 + k * h, width, h));
        // The last cell ends at top + 5h + 1 and 10 more are left below. Since top only grows, the
        // last column leaves the band at its full height.
        band.height = top + h + 1 + 4 * h + 10;
        x += width;
    }
    band.SideRules();
    return band;
}

// Prints an IView in five sections: result SQLs, parameters, columns, totals and balances. The
// outer query only supplies a number of passes, and a pass prints at most one definition row, so
// the passes must at least equal the definition rows of the five sections together; with fewer the
// end is cut off, and spare ones print nothing. When no IView is found, only the closing rule is
// added.
SddBandReport &TfrmSDDButtons::IViewReport(const QString &queryMasterId, int rowBound, const QString &transId)
{
    // The report rows: the IView's QUERYMASTER row once per row number below the bound.
    TQuery rows(nullptr, m_databaseName);
    // The two tables are joined without a common column, which repeats the one QUERYMASTER row for
    // each SDDTEMP row below the bound.
    rows.SetSQL(QStringLiteral("SELECT Q.QueryMasterId, Q.Queryname, Q.QueryHeading1, Q.QueryHeading2, "
                               "Q.QueryHeading3, Q.NextQueryName, Q.GroupField, Q.FilterExprn, Q.PaperSize, "
                               "Q.Orientation, Q.FontName, Q.FontSize, Q.GrandTotal, Q.PrintPageTotal, Q.PrintLogo, "
                               "Q.TransId FROM QUERYMASTER Q, SDDTEMP S WHERE Q.QueryMasterId = :pId "
                               "AND S.RowNumber < :pBound")
                + (transId.isEmpty() ? QString()
                                     : QStringLiteral(" AND LOWER(TRIM(Q.TransId)) = LOWER(TRIM(:pTransId))"))
                + QStringLiteral(" ORDER BY S.RowNumber"));
    rows.ParamByName(QStringLiteral("pId")).SetValue(Key(queryMasterId));
    // The comparison is strict: a bound of 5 takes row numbers up to 4.
    rows.ParamByName(QStringLiteral("pBound")).SetAsInteger(rowBound);
    if (!transId.isEmpty())
        rows.ParamByName(QStringLiteral("pTransId")).SetAsString(transId);
    rows.Open();
    // Read before start, because the report takes its footer text when it is made.
    const QString name = rows.Eof() ? QString() : rows.FieldByName(QStringLiteral("Queryname")).AsString().trimmed();
    SddBandReport &report = start(QStringLiteral("Information View"), true, false, name);

    // The five sections, each walked once.
    const auto open = [this, &queryMasterId](const QString &sql) {
        // Each section has its own query, as all five stay open side by side while the look-ups
        // rerun the shared one. The pointers live until the method returns.
        auto q = std::make_unique<TQuery>(nullptr, m_databaseName);
        q->SetSQL(sql);
        q->ParamByName(QStringLiteral("pId")).SetValue(Key(queryMasterId));
        q->Open();
        q->First();
        return q;
    };
    // COALESCE is there because comparing a null FORPARAMS with 'T' is neither true nor false and
    // would drop the row. The SQLs marked 'T' are printed below the parameter that uses them
    // instead.
    auto sqls = open(QStringLiteral("SELECT SQLTEXT, RELATIONFIELD FROM QUERYSQL WHERE QUERYMASTERID = :pId AND "
                                    "COALESCE(UPPER(TRIM(FORPARAMS)), '') <> 'T'"));
    auto params = open(QStringLiteral("SELECT PARAMNAME, PARAMCAPTION, PARAMTYPE, PARAMSORDER, SOURCETABLE, "
                                      "SOURCEFIELD, PARENTFIELD, MULTISELECT, PARAMSSQLID FROM QUERYPARAMS "
                                      "WHERE QUERYMASTERID = :pId ORDER BY PARAMSORDER"));
    auto cols = open(QStringLiteral("SELECT COLUMNNO, COLUMNNAME, COLUMNHEADING, DATATYPE, WIDTH, DECIMALS, EXPRID, "
                                    "HIDDEN, RUNNINGTOTAL, DISPLAYTOTAL, COLOUR, COLSEPARATOR, ZEROOFF, NOREPEAT "
                                    "FROM QUERYCOLS WHERE QUERYMASTERID = :pId ORDER BY COLUMNNO"));
    auto totals = open(QStringLiteral("SELECT TOTALORDER, TOTALCOLUMN, HEADINGCAPTION, FOOTERCAPTION, CAPTIONCOLUMN, "
                                      "OPCAPTION, CLCAPTION, LINESEPERATOR, LINESPACE, PAGESKIP, PRINTBALANCE "
                                      "FROM QUERYSUBTOTALS WHERE QUERYMASTERID = :pId ORDER BY TOTALORDER"));
    auto balances = open(QStringLiteral("SELECT TOTALNO, COLUMNNAME, OPEXPRN, CLEXPRN FROM QUERYBALANCEDEF "
                                        "WHERE QUERYMASTERID = :pId"));

    // section is where the walk stands and only goes up. With two SQLs and one parameter, passes 1
    // and 2 print the SQLs; pass 3 finds no more, moves to section 2 and prints the parameter in
    // that same pass.
    int section = 1, sqlNo = 0;
    // Each flag is set when its heading has been printed, since the section tests run again on
    // each pass.
    bool firstDone = false, paramHeading = false, colHeading = false, totalHeading = false, balanceHeading = false;
    const auto heading = [this](const QString &title, const QList<qreal> &edges, const QStringList &headings) {
        add(QStringLiteral("SectionHeading"), SectionTitle(title));
        add(QStringLiteral("SectionHeading"), HeadingRow(edges, headings));
    };
    for (rows.First(); !rows.Eof(); rows.Next()) {
        // The first pass prints everything that stands ahead of the definition rows, and then goes
        // on to the first of them.
        if (!firstDone) {
            const auto text = [&rows](const char *column) {
                return rows.FieldByName(QString::fromLatin1(column)).AsString().trimmed();
            };
            // The first two edges, 0 and 50, plus the full width make a heading of two columns, so
            // "Description" spans both the label and the value column of the entries below.
            add(QStringLiteral("GroupHeader"), HeadingRow(IViewEntry.mid(0, 2) + QList<qreal>{W},
                                                          {QStringLiteral("IV#"), QStringLiteral("Description")}));
            const QList<std::pair<QString, QString>> entries = {
                {QStringLiteral("Name"), text("Queryname").toUpper()},
                {QStringLiteral("Heading1"), text("QueryHeading1")},
                {QStringLiteral("Heading2"), text("QueryHeading2")},
                {QStringLiteral("Heading3"), text("QueryHeading3")},
                {QStringLiteral("TStruct"), StructureDescOf(TransId)},
                {QStringLiteral("Next Query"), text("NextQueryName")},
                {QStringLiteral("Group Field"), text("GroupField")},
                {QStringLiteral("Filter Expression"), ExpressionText(text("FilterExprn"))},
                {QStringLiteral("Report Settings"),
                 ReportSettingsText(text("PaperSize"), text("Orientation"), text("FontName"), text("FontSize"))},
            };
            for (qsizetype i = 0; i < entries.size(); ++i) {
                // The number stands only beside the first entry; the others leave that cell blank.
                const QStringList cells = {i == 0 ? QStringLiteral("1") : QString(), entries[i].first, entries[i].second};
                SddBand entry = SddBandReport::RuledRow(IViewEntry, cells, SddBandReport::ValueFont(),
                                                        Unit * SddBandReport::RowLines(IViewEntry, cells) + 4);
                // Index 1 has to be the text of the label cell. This depends on RuledRow placing
                // the cell texts in column order ahead of its rules, the empty number cell
                // included.
                entry.items[1].font = SddBandReport::CaptionFont();
                add(QStringLiteral("GroupHeader"), entry);
            }
            SddBand intro(Unit * 4 + 10);
            intro.Text(QRectF(Pad, 6, W - 2 * Pad, 18),
                       QStringLiteral("The sample output of the report is depicted as below :"),
                       SddBandReport::CaptionFont());
            // The headings stand at 26, 46 and 66, so the last ends at 84 within the 90 of the
            // band. An empty heading keeps its line.
            for (int k = 0; k < 3; ++k)
                intro.Text(QRectF(0, 26 + Unit * k, W, 18), text(k == 0 ? "QueryHeading1" : k == 1 ? "QueryHeading2"
                                                                                                   : "QueryHeading3"),
                           SddBandReport::ValueFont(), Qt::AlignHCenter | Qt::AlignTop);
            intro.SideRules();
            add(QStringLiteral("GroupHeader"), intro);
            add(QStringLiteral("Sample"), sampleOutput(queryMasterId));

            SddBand definitions(Unit + 6);
            definitions.Text(QRectF(Pad, 6, W - 2 * Pad, 18),
                             QStringLiteral("The definitions for the above IView is further depicted as below :"),
                             SddBandReport::CaptionFont());
            definitions.Line(0, 0, W, 0);
            definitions.SideRules();
            // Asks for a new page, which puts the definitions apart from the entries and the
            // sample.
            add(QStringLiteral("SectionHeading"), definitions, true);
            // Added without a test, so the SQL headings print even for an IView without result
            // SQLs. The later headings appear only when their section has rows.
            heading(QStringLiteral("SQL"), SqlColumns,
                    {QStringLiteral("Sql No."), QStringLiteral("SQL Text"), QStringLiteral("Relation Field")});
        }

        // The section tests must stay in ascending order and must not be joined by else: a section
        // that ends raises the number, and the next test has to see it in the same pass. Otherwise
        // each change of section would use up a pass without printing a row.
        if (section == 1) {
            if (sqls->Eof()) {
                section = 2;
            } else {
                add(QStringLiteral("Row"), ValueRow(SqlColumns,
                                                    {QString::number(++sqlNo),
                                                     SddBandReport::OneLine(Trimmed(*sqls, "SQLTEXT")),
                                                     Trimmed(*sqls, "RELATIONFIELD")},
                                                    {0}, IViewUnit));
                sqls->Next();
            }
        }
        // Tested after the step above, so the heading comes directly before the first parameter
        // row, in the pass that reaches the section.
        if (section == 2 && !paramHeading && !params->IsEmpty()) {
            paramHeading = true;
            heading(QStringLiteral("Parameter Type Definition"), ParamColumns,
                    {QStringLiteral("Name"), QStringLiteral("Caption"), QStringLiteral("Type"), QStringLiteral("Order"),
                     QStringLiteral("Source Table"), QStringLiteral("Source Field"), QStringLiteral("Parent Field"),
                     QStringLiteral("Multi Select")});
        }
        if (section == 2) {
            if (params->Eof()) {
                section = 3;
            } else {
                TQuery &p = *params;
                add(QStringLiteral("Row"),
                    ValueRow(ParamColumns,
                             {Trimmed(p, "PARAMNAME"), Trimmed(p, "PARAMCAPTION"), DataTypeText(Trimmed(p, "PARAMTYPE")),
                              Trimmed(p, "PARAMSORDER"), Trimmed(p, "SOURCETABLE"), Trimmed(p, "SOURCEFIELD"),
                              Trimmed(p, "PARENTFIELD"),
                              Lower(p, "MULTISELECT") == QLatin1String("t") ? QStringLiteral("True")
                                                                           : QStringLiteral("False")},
                             {2, 3, 7}, IViewUnit));
                // Fetches the SQL that fills the parameter's choices, by the id in PARAMSSQLID. A
                // parameter without such an id finds no row, and the extra line below is then left
                // out. This uses the same pass as the parameter, so it does not count against the
                // row bound.
                const QString paramSql =
                    SddBandReport::OneLine(lookUp(QStringLiteral("SELECT SQLTEXT FROM QUERYSQL WHERE "
                                                                 "UPPER(TRIM(FORPARAMS)) = 'T' AND QUERYSQLID = :pId"),
                                                  {{QStringLiteral("pId"), Key(Trimmed(p, "PARAMSSQLID"))}}))
                        .trimmed();
                if (!paramSql.isEmpty())
                    add(QStringLiteral("Row"), SddBandReport::CaptionedText(QStringLiteral("SQL Text for ")
                                                                               + Trimmed(p, "PARAMNAME"),
                                                                           paramSql, 190, IViewUnit));
                // Moves on only after the parameter's SQL has been looked up and captioned, since
                // both read the current row.
                p.Next();
            }
        }
        if (section == 3 && !colHeading && !cols->IsEmpty()) {
            colHeading = true;
            heading(QStringLiteral("View Columns"), ColColumns,
                    {QStringLiteral("Col No."), QStringLiteral("Name"), QStringLiteral("Caption"),
                     QStringLiteral("Data Type"), QStringLiteral("Display Width"), QStringLiteral("Decimals"),
                     QStringLiteral("Expression"), QStringLiteral("Attributes")});
        }
        // An IView without columns passes straight through to the totals here, without a heading.
        if (section == 3) {
            if (cols->Eof()) {
                section = 4;
            } else {
                TQuery &c = *cols;
                // The expression is looked up on the shared query, which leaves the open column
                // query on its row.
                add(QStringLiteral("Row"),
                    ValueRow(ColColumns,
                             {Trimmed(c, "COLUMNNO"), Trimmed(c, "COLUMNNAME"), Trimmed(c, "COLUMNHEADING"),
                              DataTypeText(Trimmed(c, "DATATYPE")), Trimmed(c, "WIDTH"), Trimmed(c, "DECIMALS"),
                              ExpressionText(Trimmed(c, "EXPRID")), ColumnAttributes(c)},
                             {0, 3, 4, 5}, IViewUnit));
                c.Next();
            }
        }
        if (section == 4 && !totalHeading && !totals->IsEmpty()) {
            totalHeading = true;
            heading(QStringLiteral("Totals"), TotalColumns,
                    {QStringLiteral("Order"), QStringLiteral("Total Column"), QStringLiteral("Header Caption"),
                     QStringLiteral("Footer caption"), QStringLiteral("Caption Column"), QStringLiteral("OP Caption"),
                     QStringLiteral("CL Caption"), QStringLiteral("Attributes")});
        }
        // The total column is among the cells left out of the height, so a long name there does
        // not raise the row; captions and attributes do.
        if (section == 4) {
            if (totals->Eof()) {
                section = 5;
            } else {
                TQuery &t = *totals;
                add(QStringLiteral("Row"),
                    ValueRow(TotalColumns,
                             {Trimmed(t, "TOTALORDER"), Trimmed(t, "TOTALCOLUMN"), Trimmed(t, "HEADINGCAPTION"),
                              Trimmed(t, "FOOTERCAPTION"), Trimmed(t, "CAPTIONCOLUMN"), Trimmed(t, "OPCAPTION"),
                              Trimmed(t, "CLCAPTION"), SubTotalAttributes(t)},
                             {0, 1}, IViewUnit));
                t.Next();
            }
        }
        if (section == 5 && !balanceHeading && !balances->IsEmpty()) {
            balanceHeading = true;
            heading(QStringLiteral("Balance"), BalanceColumns,
                    {QStringLiteral("Total No"), QStringLiteral("Column Name"), QStringLiteral("Op Exprn"),
                     QStringLiteral("Cl Exprn")});
        }
        // There is no section after this one, so the end is tested here and the passes that remain
        // do nothing.
        if (section == 5 && !balances->Eof()) {
            TQuery &b = *balances;
            add(QStringLiteral("Row"),
                ValueRow(BalanceColumns,
                         {Trimmed(b, "TOTALNO"), Trimmed(b, "COLUMNNAME"), ExpressionText(Trimmed(b, "OPEXPRN")),
                          ExpressionText(Trimmed(b, "CLEXPRN"))},
                         {0}, IViewUnit));
            b.Next();
        }
        // Set at the end of the pass, once the heading part above has been printed.
        firstDone = true;
    }
    // Added by hand, because this report opens no group and endGroup would therefore add nothing.
    SddBand footer(8);
    footer.Line(0, 0, W, 0);
    add(QStringLiteral("GroupFooter"), footer);
    return report;
}

// Lays out an empty form from the members alone, without running a query. It makes the report
// itself instead of calling start, as it needs no footer text or structure heading but its own
// title, margins and page footer.
SddBandReport &TfrmSDDButtons::ChangeRequestReport()
{
    // One page, half-inch margins, Arial throughout.
    m_report = std::make_unique<SddBandReport>(QString(), QString(), false);
    m_report->SetTitle(QStringLiteral("Change Request Form"));
    m_report->SetMargins(48, 48);
    m_bands.clear();
    const auto arial = [](int size, bool bold, bool italic = false) {
        SddFont f;
        f.family = QStringLiteral("Arial");
        f.pointSize = size;
        f.bold = bold;
        f.italic = italic;
        return f;
    };
    {
        // The heights add up exactly: the grid starts at 28, its four rows of 22 end at 116, and
        // the page line runs from 122 to 140.
        SddBand footer(140);
        footer.Text(QRectF(Pad, 4, 300, 18), QStringLiteral(" No. of Changes Requested: "), arial(9, true));
        footer.Text(QRectF(400, 4, W - 400, 18), QStringLiteral("For ") + Company, arial(9, true));
        const QList<qreal> grid = {0, 180, 450, W};
        // The first label is blank because that row holds the two column headings, which are drawn
        // after the loop.
        const QStringList rows = {QString(), QStringLiteral("Signature"), QStringLiteral("Date"),
                                  QStringLiteral("Name & Designation")};
        constexpr qreal gridTop = 28, rowHeight = 22;
        for (int r = 0; r < rows.size(); ++r) {
            const qreal y = gridTop + r * rowHeight;
            footer.Line(0, y, W, y);
            footer.Text(QRectF(Pad, y + 3, grid[1] - 2 * Pad, 18), rows[r], arial(9, false));
        }
        footer.Text(QRectF(grid[1] + Pad, gridTop + 3, grid[2] - grid[1] - 2 * Pad, 18),
                    QStringLiteral("Requested By"), arial(9, true));
        footer.Text(QRectF(grid[2] + Pad, gridTop + 3, grid[3] - grid[2] - 2 * Pad, 18),
                    QStringLiteral("Approved By"), arial(9, true));
        const qreal gridBottom = gridTop + rows.size() * rowHeight;
        footer.Line(0, gridBottom, W, gridBottom);
        for (const qreal x : grid)
            footer.Line(x, gridTop, x, gridBottom);
        footer.Text(QRectF(Pad, gridBottom + 6, W - 2 * Pad, 18), QStringLiteral("Page      Of           "),
                    arial(9, false));
        // Given to the report directly and not through add, so the footer does not appear in
        // m_bands.
        m_report->SetPageFooter(footer);
    }
    {
        // The title table: client, project, module and structure at the left; document number, date and the
        // project in charge at the right.
        constexpr qreal rowHeight = 24;
        const QList<qreal> columns = {0, 100, 430, 540, W};
        // Four rows of 24 make 96. The loop below runs over the same four rows, so the four lists
        // need four entries each.
        SddBand title(4 * rowHeight);
        const QStringList left = {QStringLiteral("Client"), QStringLiteral("Project"), QStringLiteral("Module"),
                                  QStringLiteral("Option")};
        const QStringList leftValues = {Company, Project, Module, TransDesc};
        const QStringList right = {QStringLiteral("Doc. No."), QStringLiteral("Date"),
                                   QStringLiteral("Project Incharge"), QString()};
        // The date and the fourth row have no value, so their boxes print blank.
        const QStringList rightValues = {DocNo, QString(), ProjectIncharge, QString()};
        for (int r = 0; r < 4; ++r) {
            const qreal y = r * rowHeight;
            title.Line(0, y, W, y);
            title.Text(QRectF(columns[0] + Pad, y + 4, columns[1] - columns[0] - 2 * Pad, 18), left[r], arial(9, false));
            title.Text(QRectF(columns[1] + Pad, y + 4, columns[2] - columns[1] - 2 * Pad, 18), leftValues[r],
                       r == 0 ? arial(10, true, true) : arial(9, true));
            title.Text(QRectF(columns[2] + Pad, y + 4, columns[3] - columns[2] - 2 * Pad, 18), right[r], arial(9, false));
            title.Text(QRectF(columns[3] + Pad, y + 4, columns[4] - columns[3] - 2 * Pad, 18), rightValues[r],
                       arial(9, true));
        }
        title.Line(0, title.height, W, title.height);
        for (const qreal x : columns)
            title.Line(x, 0, x, title.height);
        add(QStringLiteral("Title"), title);
    }
    // The empty box for the changes. With the title it takes 96 + 668 = 764 above the footer's
    // 140, so making one of them taller can push the box off the single page.
    SddBand changes(668);
    changes.SideRules();
    changes.Line(0, changes.height, W, changes.height);
    add(QStringLiteral("Detail"), changes);
    return *m_report;
}

// The order is part of the contract: PrintFormatReport pairs the nth format with the nth template,
// so whoever gathers the templates has to follow this order. The id settles the order between
// formats of the same name. A format whose type has no structure is left out by the join.
QString TfrmSDDButtons::PrintFormatSQL()
{
    return QStringLiteral("SELECT D.DOCTABLEID, D.DOCNAME, D.DOCTYPE, T.TRANSDESC FROM DOCTABLE D JOIN TRANSDEFMASTER T "
                          "ON LOWER(TRIM(T.TRANSID)) = LOWER(TRIM(D.DOCTYPE)) WHERE D.DOCTYPE = :pTransId "
                          "ORDER BY D.DOCNAME, D.DOCTABLEID");
}

// Prints for each format its header, the columns it selects, its input SQL, its SQL columns and
// its template. The three inner queries take turns on the shared query, each read to its end and
// closed before the next, and their loops call no look-up.
SddBandReport &TfrmSDDButtons::PrintFormatReport(const QStringList &templates)
{
    SddBandReport &report = start(QStringLiteral("Print Format"), true, false);
    TQuery q(nullptr, m_databaseName);
    q.SetSQL(PrintFormatSQL());
    q.ParamByName(QStringLiteral("pTransId")).SetAsString(TransId);
    q.Open();
    int serial = 0;
    for (q.First(); !q.Eof(); q.Next()) {
        // Kept as the stored value, not as text, so it binds to the later queries with the type of
        // the column.
        const QVariant docId = q.FieldByName(QStringLiteral("DOCTABLEID")).Value();
        const QString docName = Trimmed(q, "DOCNAME");
        add(QStringLiteral("GroupHeader"),
            HeadedValues(FormatHeader,
                         {QStringLiteral("Sl No"), QStringLiteral("Document Name"), QStringLiteral("Type (TransId)"),
                          QStringLiteral("Transaction Structure")},
                         {QString::number(++serial), docName, Trimmed(q, "DOCTYPE"), Trimmed(q, "TRANSDESC")}));

        // The distinct columns the format prints.
        QStringList selected;
        {
            TQuery &w = work();
            w.Close();
            // Grouping gives each column name once, and the minimums place it where it first
            // occurs. A plain DISTINCT could not be sorted by columns it does not select.
            w.SetSQL(QStringLiteral("SELECT COLUMNNAME FROM DOCCOLDEF WHERE DOCTABLEID = :pDoc GROUP BY COLUMNNAME "
                                    "ORDER BY MIN(INPUTSQLID), MIN(ROWORDER), MIN(DOCCOLDEFID)"));
            w.ParamByName(QStringLiteral("pDoc")).SetValue(docId);
            w.Open();
            for (w.First(); !w.Eof(); w.Next())
                selected << w.Fields(0).AsString().trimmed();
            w.Close();
        }
        add(QStringLiteral("Row"),
            SddBandReport::CaptionedText(QStringLiteral("Fields Selected"), selected.join(QStringLiteral(", ")), 110));

        // The format's SQL field, the INPUTSQL row named as the format.
        add(QStringLiteral("SectionHeading"), SectionTitle(QStringLiteral("INPUT SQL")));
        add(QStringLiteral("SectionHeading"), HeadingRow(InputSqlColumns, {QStringLiteral("Field Name"), QStringLiteral("SQL")}));
        QString fieldName, sqlText;
        {
            TQuery &w = work();
            w.Close();
            // When several rows match, the one with the lowest id is taken. When none does, both
            // texts stay empty and the row below prints blank.
            w.SetSQL(QStringLiteral("SELECT FIELDNAME, SQLTEXT FROM INPUTSQL WHERE "
                                    "LOWER(TRIM(TRANSID)) = LOWER(TRIM(:pTransId)) AND "
                                    "LOWER(TRIM(FIELDNAME)) = LOWER(TRIM(:pName)) ORDER BY INPUTSQLID"));
            w.ParamByName(QStringLiteral("pTransId")).SetAsString(TransId);
            w.ParamByName(QStringLiteral("pName")).SetAsString(docName);
            w.Open();
            if (!w.Eof()) {
                fieldName = w.Fields(0).AsString().trimmed();
                sqlText = SddBandReport::OneLine(w.Fields(1).AsString());
            }
            w.Close();
        }
        add(QStringLiteral("Row"), ValueRow(InputSqlColumns, {fieldName, sqlText}, {}, IViewUnit));

        // The columns of the format's SQL fields, kept with the format's columns under their SQL field's id.
        add(QStringLiteral("SectionHeading"), SectionTitle(QStringLiteral("DOC SQL COL")));
        add(QStringLiteral("SectionHeading"),
            HeadingRow(DocSqlColumns, {QStringLiteral("Field Name"), QStringLiteral("Data Container"),
                                       QStringLiteral("Data Type")}));
        // Collects all the columns of the format in one band, which gets its height after the
        // loop.
        SddBand lines;
        int shown = 0;
        {
            TQuery &w = work();
            w.Close();
            // The LEFT JOIN keeps a column whose frame has no FRAMEDETAILS row; its cell then
            // shows only the number, as in " (No: 5)". The test for 0 also drops columns with a
            // null INPUTSQLID.
            w.SetSQL(QStringLiteral("SELECT C.COLUMNNAME, C.FRAMENO, C.DATATYPE, F.CAPTION FROM DOCCOLDEF C "
                                    "LEFT JOIN FRAMEDETAILS F ON F.FRAMEORDER = C.FRAMENO AND "
                                    "LOWER(TRIM(F.TRANSID)) = LOWER(TRIM(:pTransId)) WHERE C.DOCTABLEID = :pDoc "
                                    "AND C.INPUTSQLID <> 0 ORDER BY C.INPUTSQLID, C.ROWORDER, C.DOCCOLDEFID"));
            w.ParamByName(QStringLiteral("pTransId")).SetAsString(TransId);
            w.ParamByName(QStringLiteral("pDoc")).SetValue(docId);
            w.Open();
            for (w.First(); !w.Eof(); w.Next(), ++shown) {
                // Line n has its texts at 17n + 2 and its rule at 17(n + 1), so the third line
                // stands at 36 with its rule at 51.
                const qreal y = DocSqlStep * shown;
                const QStringList cells = {Trimmed(w, "COLUMNNAME"),
                                           Trimmed(w, "CAPTION") + QStringLiteral(" (No: ") + Trimmed(w, "FRAMENO")
                                               + u')',
                                           DataTypeText(Trimmed(w, "DATATYPE"))};
                for (int c = 0; c < cells.size(); ++c)
                    lines.Text(QRectF(DocSqlColumns[c] + Pad, y + 2, SddBandReport::CellWidth(DocSqlColumns[c], DocSqlColumns[c + 1]),
                                      DocSqlStep),
                               cells[c], SddBandReport::ValueFont());
                lines.Line(0, y + DocSqlStep, W, y + DocSqlStep);
            }
            w.Close();
        }
        // 26 is the least height and holds for none or one line. Two lines give 38 (17 x 2 + 4),
        // six give 106; from seven on the other term is larger, 21 x 6 = 126 against 123.
        lines.height = std::max<qreal>(26, std::max(21.0 * (shown - 1), DocSqlStep * shown + 4));
        for (const qreal x : DocSqlColumns)
            lines.Line(x, 0, x, lines.height);
        add(QStringLiteral("DocSqlCol"), lines);

        // The template, as rich text (or as plain text when it is not RTF), over as many pages as it needs.
        add(QStringLiteral("SectionHeading"), SectionTitle(QStringLiteral("Print Format Template")));
        // serial starts at 1 and the list at 0. A list shorter than the formats gives an empty
        // name, not an error.
        const QString file = templates.value(serial - 1);
        QFile f(file);
        // Without a readable file the section title stands alone and the report goes on with the
        // next step.
        if (!file.isEmpty() && f.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = f.readAll();
            // Latin-1 turns each byte into one character, so the RTF markup and its byte codes
            // reach the codec unchanged. Text that is not RTF is decoded again from the bytes as
            // UTF-8.
            const QString latin = QString::fromLatin1(bytes);
            // Shared ownership lets the report hold the document after this block has ended.
            auto document = std::make_shared<QTextDocument>();
            RtfCodec::Read(RtfTokenizer::IsRtf(latin) ? latin : QString::fromUtf8(bytes), *document);
            // The template goes straight to the report, so m_bands shows nothing between the
            // section title and the footer.
            report.AddDocument(document);
        }
        // Closes the format's box by hand, since this loop does not use startsGroup; each format
        // gets its own footer.
        SddBand footer(8);
        footer.Line(0, 0, W, 0);
        add(QStringLiteral("GroupFooter"), footer);
    }
    return report;
}
