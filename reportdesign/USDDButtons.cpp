#include "reportdesign/USDDButtons.h"

#include "designer/Terminology.h"
#include "platform/TQuery.h"

namespace {

constexpr qreal W = SddBandReport::BandWidth;
constexpr qreal Pad = SddBandReport::CellPad;
constexpr int Unit = 20;            // growing rows here are 20 x lines + 20
constexpr qreal PurposeX = 110;

// Fill grids: the SQL or IView column, then the source and target fields, one pair per 17-pixel line.
const QList<qreal> FillGridColumns = {0, 420, 570, W};
constexpr qreal PairStep = 17, PairTop = 6, PairRule = 4;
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
    const int lines = SddBandReport::RowLines(edges, values);
    SddBand band(24 + Unit * lines);
    for (int c = 0; c < headings.size(); ++c) {
        const qreal width = SddBandReport::CellWidth(edges[c], edges[c + 1]);
        band.Text(QRectF(edges[c] + Pad, 4, width, 18), headings[c], SddBandReport::CaptionFont());
        band.Text(QRectF(edges[c] + Pad, 22, width, Unit * lines), values.value(c), SddBandReport::ValueFont(),
                  Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap);
    }
    band.Line(0, 0, W, 0);
    band.SideRules();
    return band;
}

// A row of values whose rules are 20 x lines + 20, the cells in skip not counted.
SddBand ValueRow(const QList<qreal> &edges, const QStringList &cells, const QList<int> &skip = {})
{
    SddBand band = SddBandReport::RuledRow(edges, cells, SddBandReport::ValueFont(),
                                           SddBandReport::RowHeight(SddBandReport::RowLines(edges, cells, skip), Unit));
    band.SideRules();
    return band;
}

SddBand HeadingRow(const QList<qreal> &edges, const QStringList &headings)
{
    SddBand band = SddBandReport::RuledRow(edges, headings, SddBandReport::CaptionFont(),
                                           SddBandReport::RowHeight(SddBandReport::RowLines(edges, headings), Unit));
    band.SideRules();
    return band;
}

SddBand Words(const QString &text)
{
    SddBand band(Unit + 4);
    band.Text(QRectF(Pad, 4, W - 2 * Pad, 18), text, SddBandReport::CaptionFont());
    band.SideRules();
    return band;
}

} // namespace

TfrmSDDButtons::TfrmSDDButtons(const QString &databaseName) : m_databaseName(databaseName) {}

TfrmSDDButtons::~TfrmSDDButtons() = default;

TQuery &TfrmSDDButtons::work()
{
    if (!m_work)
        m_work = std::make_unique<TQuery>(nullptr, m_databaseName);
    return *m_work;
}

QString TfrmSDDButtons::lookUp(const QString &sql, const QVariantMap &params)
{
    TQuery &q = work();
    q.Close();
    q.SetSQL(sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        q.ParamByName(it.key()).SetValue(it.value());
    q.Open();
    const QString value = q.Eof() ? QString() : q.Fields(0).AsString();
    q.Close();
    return value;
}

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

QString TfrmSDDButtons::UpdateTypeText(const QString &updateType)
{
    static const QStringList words = {QStringLiteral("Add"), QStringLiteral("Less"),   QStringLiteral("Highest"),
                                      QStringLiteral("Lowest"), QStringLiteral("Inc"), QStringLiteral("Dec"),
                                      QStringLiteral("Replace")};
    const QString t = updateType.trimmed();
    if (t.isEmpty() || t[0] < u'0' || t[0] > u'6')
        return QString();
    return words[t[0].unicode() - u'0'];
}

SddBandReport &TfrmSDDButtons::start(const QString &name, bool pageNumbers, bool structureHeading)
{
    m_report = std::make_unique<SddBandReport>(name, Company + u'/' + Module + u'/' + TransDesc, pageNumbers);
    m_bands.clear();
    m_inGroup = false;
    work();
    if (structureHeading) {
        SddBand heading(Unit + 4);
        heading.Text(QRectF(Pad, 2, W - 2 * Pad, 18), TermEDoc + QStringLiteral("- ") + TransDesc,
                     SddBandReport::ValueFont());
        m_report->SetPageHeading(heading);
    }
    return *m_report;
}

void TfrmSDDButtons::add(const QString &kind, const SddBand &band)
{
    m_report->Add(band);
    m_bands << Placed{kind, band};
}

bool TfrmSDDButtons::startsGroup(const QString &name)
{
    if (m_inGroup && name == m_group)
        return false;
    endGroup();
    m_inGroup = true;
    m_group = name;
    return true;
}

void TfrmSDDButtons::endGroup()
{
    if (!m_inGroup)
        return;
    m_inGroup = false;
    SddBand footer(8);
    footer.Line(0, 0, W, 0);
    add(QStringLiteral("GroupFooter"), footer);
}

void TfrmSDDButtons::purposeRow(TQuery &q)
{
    add(QStringLiteral("Purpose"), SddBandReport::CaptionedText(QStringLiteral("Purpose"),
                                                               q.FieldByName(QStringLiteral("PURPOSE")).AsString(),
                                                               PurposeX, Unit));
}

SddBandReport &TfrmSDDButtons::ButtonReport()
{
    SddBandReport &report = start(QStringLiteral("Buttons"), true, false);
    {
        SddBand title(30);
        title.Text(QRectF(Pad, 6, 150, 18), QStringLiteral("Transaction Structure"), SddBandReport::CaptionFont());
        title.Text(QRectF(160, 6, W - 160 - Pad, 18), TransDesc, SddBandReport::ValueFont());
        add(QStringLiteral("Title"), title);
    }
    TQuery q(nullptr, m_databaseName);
    q.SetSQL(QStringLiteral("SELECT CAPTION, NODETYPE, UPPER(OPTIONTYPE) AS OPTIONTYPE FROM KORVEXFUNCTIONS "
                            "WHERE TRANSID = :pTransId AND NODETYPE IN ('B', 'S') ORDER BY TRIM(TREEORDER)"));
    q.ParamByName(QStringLiteral("pTransId")).SetAsString(TransId);
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) {
        const QString caption = q.FieldByName(QStringLiteral("CAPTION")).AsString();
        const QString type = q.FieldByName(QStringLiteral("OPTIONTYPE")).AsString();
        // A fill grid or group map names its kind and, when it has one, its purpose.
        const auto kindAndPurpose = [&](const QString &word, const QString &sql) {
            const QString purpose = lookUp(sql, {{QStringLiteral("pTransId"), TransId}, {QStringLiteral("pName"), caption}});
            return QStringLiteral(" (") + word + QStringLiteral(") ")
                   + (purpose.trimmed().isEmpty() ? QString() : QStringLiteral(" - ") + purpose);
        };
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
        const qreal captionX = sub ? 75 : 32, descriptionX = sub ? 225 : 185;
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

void TfrmSDDButtons::fillGridMappingRows(const QString &name, bool fromIView, SddBand &band)
{
    // The fill grid's SQL text (none for an IView fill grid), then its mapping pairs line by line.
    QString first;
    if (fromIView) {
        first = QStringLiteral("Refer IView: ") + name;
    } else {
        first = lookUp(QStringLiteral("SELECT SQLTEXT FROM INPUTSQL WHERE LOWER(TRIM(TRANSID)) = LOWER(TRIM(:pTransId)) "
                                      "AND LOWER(TRIM(FIELDNAME)) = LOWER(TRIM(:pName))"),
                       {{QStringLiteral("pTransId"), TransId}, {QStringLiteral("pName"), name}})
                    .trimmed();
        first = SddBandReport::OneLine(first);
    }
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
    qreal lastRule = 20;
    for (map.First(); !map.Eof(); map.Next(), ++n) {
        const qreal y = PairStep * n + PairTop;
        const QString source = Trimmed(map, "SOURCEFIELDNAME");
        if (!source.isEmpty())
            band.Text(QRectF(sourceX + Pad, y, pairWidth, PairStep), source, SddBandReport::ValueFont());
        band.Text(QRectF(targetX + Pad, y, pairWidth, PairStep), Trimmed(map, "TARGETFIELDNAME"),
                  SddBandReport::ValueFont());
        lastRule = PairStep * (n + 1) + PairRule;
        band.Line(sourceX, lastRule, W, lastRule);
    }
    map.Close();

    // The column rules reach below the taller of the SQL text and the mapping pairs.
    const qreal firstWidth = SddBandReport::CellWidth(0, sourceX);
    const qreal a = fromIView ? Unit : Unit * SddBandReport::MeasureLines(first, firstWidth);
    const qreal rules = lastRule >= a ? lastRule + 40 : a + Unit;
    band.Text(QRectF(Pad, 4, firstWidth, rules - 4), first, SddBandReport::ValueFont(),
              Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap);
    for (const qreal x : FillGridColumns)
        band.Line(x, 0, x, rules);
    band.Line(0, rules, W, rules);
    band.height = rules;
}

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

SddBandReport &TfrmSDDButtons::GeneratorMapReport()
{
    SddBandReport &report = start(QStringLiteral("Transaction Generator Maps"));
    TQuery q(nullptr, m_databaseName);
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
            purposeRow(q);
            add(QStringLiteral("MapHeading"), Words(QStringLiteral("Mapping Details")));
            add(QStringLiteral("MapHeading"),
                HeadingRow(GeneratorColumns,
                           {QStringLiteral("Source Field"), QStringLiteral("Source Row No."),
                            QStringLiteral("Target Field"), QStringLiteral("Target Row No."),
                            QStringLiteral("Group Field"), QStringLiteral("Field Value"),
                            QStringLiteral("Row Control Field")}));
        }
        add(QStringLiteral("Row"),
            ValueRow(GeneratorColumns,
                     {Trimmed(q, "SOURCEFIELDNAME"), Trimmed(q, "SOURCEROWNO"), Trimmed(q, "TARGETFIELDNAME"),
                      Trimmed(q, "TARGETROWNO"), Trimmed(q, "GROUPFIELDNAME"), Trimmed(q, "FIELDVALUE"),
                      Trimmed(q, "RowControlField")}));
    }
    endGroup();
    return report;
}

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
