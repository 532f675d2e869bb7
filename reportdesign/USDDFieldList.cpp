/*
 * Lays out the fields of one structure as ruled bands, grouped by DC. Callers set TransId, the
 * header texts and the options, then call Build, which reads the fields with FieldSQL and starts a
 * new group whenever the DC number changes. Body bands go through add, so the report and the Bands
 * list stay in step. Look-ups made while the rows are read share the query m_work, so a result has
 * to be copied out before the next look-up; the field rows come from a query of their own. The
 * form owns the report that Build returns.
 */
#include "reportdesign/USDDFieldList.h"

#include "platform/TQuery.h"

namespace {

// The sub-form table's column edges: Header1, Header2, Invoked Field, Invoked DC, IView, Based on DC,
// Validate Field, Validate Exprn, Control Exprn.
const QList<qreal> SubFormColumns = {0, 80, 160, 240, 310, 390, 460, 540, 630, SddBandReport::BandWidth};
// One less than the number of edges above, since each cell lies between two of them. The headings,
// the cells and the columns of the SUBFORMDEF select follow the same order, so a new column has to
// go into all of them.
constexpr int SubFormColumnCount = 9;
constexpr qreal Pad = SddBandReport::CellPad;
constexpr qreal TextX = 110, TextWidth = SddBandReport::BandWidth - TextX - Pad;

// Copies the constexpr edges into the list that RuledRow and RowLines are given: nine edges for
// eight cells.
QList<qreal> FieldColumns()
{
    return QList<qreal>(std::begin(TfrmSDDFieldList::Columns), std::end(TfrmSDDFieldList::Columns));
}

SddBand TextBand(const QString &caption, const QString &text)
{
    return SddBandReport::CaptionedText(caption, text, TextX);
}

} // namespace

TfrmSDDFieldList::TfrmSDDFieldList(const QString &databaseName)
    : m_databaseName(databaseName), m_work(std::make_unique<TQuery>(nullptr, databaseName))
{
}

// Defined here and not in the header because the header only forward-declares TQuery, and
// destroying the unique_ptr needs the complete type.
TfrmSDDFieldList::~TfrmSDDFieldList() = default;

// The join to FRAMEDETAILS drops a field whose DC number has no row in the same structure, while
// the left join keeps fields without a purpose. Build detects a new DC by comparing neighbouring
// rows, so FRAMENO has to stay the first sort key. Without hidden fields, a null HIDDEN is left
// out too, as it does not equal 'F'.
QString TfrmSDDFieldList::FieldSQL(bool withHidden)
{
    return QStringLiteral(
               "SELECT P.NAME, P.CAPTION, P.TYPE, P.WIDTH, P.DECIMALS, P.MODEOFENTRY, P.SOURCETABLE, P.SOURCEFIELD, "
               "P.LINKFIELD, P.READONLY, P.HIDDEN, P.MULTILINE, P.KEYFIELD, P.EMPTY, P.SETCARRY, P.NODUPLICATE, "
               "P.SUGGESTIVE, P.SAVETABLENAME, P.EXPRN, P.VALIDATEEXPR, P.FRAMENO, F.NAME AS FramesName, "
               "F.CAPTION AS FrameCaption, F.FRAMETYPE, U.PURPOSE "
               "FROM [PARAMETERS] P JOIN FRAMEDETAILS F ON P.FRAMENO = F.FRAMEORDER AND P.TRANSID = F.TRANSID "
               "LEFT JOIN PURPOSE U ON U.DEFID = P.PARAMETERID WHERE P.TRANSID = :pTransId")
           + (withHidden ? QString() : QStringLiteral(" AND P.HIDDEN = 'F'"))
           + QStringLiteral(" ORDER BY P.FRAMENO, P.ORDERS");
}

QString TfrmSDDFieldList::BlankIfEmpty(const QString &value)
{
    const QString t = value.trimmed();
    return t.isEmpty() ? QStringLiteral("  ") : t;
}

// The type letter is compared exactly. N with width 12 and decimals 2 gives "Num 12,2", C with 30
// gives "Chr 30", D ignores both numbers, and any other letter gives an empty text.
QString TfrmSDDFieldList::DataTypeText(const QString &type, const QString &width, const QString &decimals)
{
    QString text;
    if (type == QLatin1String("N"))
        text = QStringLiteral("Num ") + width + u',' + decimals;
    else if (type == QLatin1String("C"))
        text = QStringLiteral("Chr ") + width;
    else if (type == QLatin1String("D"))
        text = QStringLiteral("Date");
    return text.trimmed();
}

// CUST, NAME and ID give "CUST/ NAME/ ID"; without the link the text is first "CUST/ NAME/" and
// then loses its last slash. A missing table or field keeps its slash, so NAME alone gives "/
// NAME".
QString TfrmSDDFieldList::SourceText(const QString &table, const QString &field, const QString &link)
{
    const QString l = link.trimmed();
    QString text = (table.trimmed() + QStringLiteral("/ ") + field.trimmed() + QStringLiteral("/ ") + l).trimmed();
    // With all three parts empty only the two slashes are left. This has to be tested before the
    // cut below, which would leave a single slash behind.
    if (text == QLatin1String("/ /"))
        return QString();
    if (l.isEmpty())
        text = text.left(text.lastIndexOf(u'/'));
    return text;
}

// Reads the current row of the query without moving it. The labels come out in the order of the
// table below, with "No Save" last: READONLY T, EMPTY F and no save table give "Read-only, Not
// Empty, No Save".
QString TfrmSDDFieldList::AttributesText(TQuery &field)
{
    const auto is = [&field](const char *column, const char *value) {
        return field.FieldByName(QString::fromLatin1(column)).AsString() == QLatin1String(value);
    };
    // Column, the value that counts as set, and label. EMPTY is the one flag whose label is earned
    // by F, because it says that the field may not be left empty.
    const std::tuple<const char *, const char *, const char *> flags[] = {
        {"READONLY", "T", "Read-only"},   {"HIDDEN", "T", "Hidden"},          {"MULTILINE", "T", "Multiline"},
        {"KEYFIELD", "T", "Key-field"},   {"EMPTY", "F", "Not Empty"},        {"SETCARRY", "T", "Setcarry"},
        {"NODUPLICATE", "T", "No Duplicates"}, {"SUGGESTIVE", "T", "Suggestive"},
    };
    QStringList labels;
    for (const auto &[column, value, label] : flags)
        if (is(column, value))
            labels << QString::fromLatin1(label);
    if (field.FieldByName(QStringLiteral("SAVETABLENAME")).AsString().isEmpty())
        labels << QStringLiteral("No Save");
    return labels.join(QStringLiteral(", "));
}

// Closes m_work before use and again afterwards, so any row a caller was still reading from it is
// gone. An empty answer can mean no row or an empty value; callers treat both alike.
QString TfrmSDDFieldList::lookUp(const QString &sql, const QVariantMap &params)
{
    m_work->Close();
    m_work->SetSQL(sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        m_work->ParamByName(it.key()).SetValue(it.value());
    m_work->Open();
    const QString value = m_work->Eof() ? QString() : m_work->Fields(0).AsString();
    m_work->Close();
    return value;
}

// A null or blank id is answered without a query. Build passes the structure's id for the
// expressions of fields; addSubFormRows passes an empty one, so there the expression is found by
// its id alone.
QString TfrmSDDFieldList::expression(const QVariant &exprId, const QString &transId)
{
    if (exprId.isNull() || exprId.toString().trimmed().isEmpty())
        return QString();
    if (transId.isEmpty())
        return lookUp(QStringLiteral("SELECT EXPRESSION FROM REPEXPR WHERE EXPRID = :pId"),
                      {{QStringLiteral("pId"), exprId}});
    return lookUp(QStringLiteral("SELECT EXPRESSION FROM REPEXPR WHERE EXPRID = :pId AND TRANSID = :pTransId"),
                  {{QStringLiteral("pId"), exprId}, {QStringLiteral("pTransId"), transId}});
}

void TfrmSDDFieldList::add(const QString &kind, const SddBand &band, bool newPage)
{
    m_report->Add(band, newPage);
    m_bands << Placed{kind, band, newPage};
}

// Adds the heading and data rows for a DC that is not a normal one, and its purpose if it has one.
// Build calls it straight after the group header, so these bands stand above the DC's fields.
void TfrmSDDFieldList::addSubFormRows(qint64 frameNo, const QString &frameType)
{
    const SddFont caption = SddBandReport::CaptionFont();
    const QStringList headings = {QStringLiteral("Header1"),        QStringLiteral("Header2"),
                                  QStringLiteral("Invoked Field"),  QStringLiteral("Invoked DC"),
                                  QStringLiteral("IView"),          QStringLiteral("Based on DC"),
                                  QStringLiteral("Validate Field"), QStringLiteral("  Validate Exprn"),
                                  QStringLiteral("Control Exprn")};
    add(QStringLiteral("SubFormHeading"),
        SddBandReport::RuledRow(SubFormColumns, headings, caption,
                                SddBandReport::RowHeight(SddBandReport::RowLines(SubFormColumns, headings))));

    // Dynamic and sub-form DCs show their SUBFORMDEF row with its two expressions; other kinds, and a DC
    // without a row, show empty cells and no purpose.
    QStringList cells(SubFormColumnCount, BlankIfEmpty(QString()));
    bool found = false;
    // The comparison is exact, so frameType has to arrive trimmed and in lower case, as Build
    // passes it.
    if (frameType == QLatin1String("dynamicform") || frameType == QLatin1String("subform")) {
        m_work->Close();
        m_work->SetSQL(QStringLiteral("SELECT HEADING1, HEADING2, INVOKEFIELD, INVOKEFRAME, QUERYNAME, BASEDONFRAME, "
                                      "VALIDATECOLUMN1, VALIDATEEXPRN1, CONTROLEXPRN FROM SUBFORMDEF "
                                      "WHERE FRAMENO = :pFrameNo AND TRANSID = :pTransId"));
        m_work->ParamByName(QStringLiteral("pFrameNo")).SetAsInteger(frameNo);
        m_work->ParamByName(QStringLiteral("pTransId")).SetAsString(TransId);
        m_work->Open();
        found = !m_work->Eof();
        QVariant validate, control;
        if (found) {
            // The first seven columns are printed as they are; the eighth and ninth hold
            // expression ids whose text has yet to be looked up.
            for (int c = 0; c < 7; ++c)
                cells[c] = BlankIfEmpty(m_work->Fields(c).AsString());
            // The two ids are kept in locals because expression runs its look-up on m_work as
            // well, which ends this result.
            validate = m_work->Fields(7).Value();
            control = m_work->Fields(8).Value();
        }
        m_work->Close();
        if (found) {
            cells[7] = BlankIfEmpty(expression(validate, QString()));
            cells[8] = BlankIfEmpty(expression(control, QString()));
        }
    }
    // The two DC numbers take one line.
    add(QStringLiteral("SubFormData"),
        SddBandReport::RuledRow(SubFormColumns, cells, SddBandReport::ValueFont(),
                                SddBandReport::RowHeight(SddBandReport::RowLines(SubFormColumns, cells, {3, 5}))));
    if (!found)
        return;
    // The DC's purpose is kept against its FRAMEDETAILS row.
    const QString purpose = lookUp(QStringLiteral("SELECT U.PURPOSE FROM FRAMEDETAILS F JOIN PURPOSE U ON "
                                                  "U.DEFID = F.FRAMEDETAILSID WHERE F.TRANSID = :pTransId AND "
                                                  "F.FRAMEORDER = :pFrameNo"),
                                   {{QStringLiteral("pTransId"), TransId}, {QStringLiteral("pFrameNo"), frameNo}});
    if (!purpose.trimmed().isEmpty())
        add(QStringLiteral("DCPurpose"), TextBand(QStringLiteral("Purpose:"), purpose.trimmed()));
}

// Each call starts afresh with a new report and an empty band list, so a reference returned by an
// earlier call is no longer valid afterwards. The page heading goes to the report directly and
// does not appear in Bands.
SddBandReport &TfrmSDDFieldList::Build()
{
    m_report = std::make_unique<SddBandReport>(QStringLiteral("Field List"), Company + u'/' + Module + u'/' + TransDesc);
    m_bands.clear();
    const SddFont caption = SddBandReport::CaptionFont();
    const SddFont value = SddBandReport::ValueFont();

    // The heading block on every page: the structure, then the column headings between rules, the right edge
    // a 2-pixel rule.
    {
        const QStringList headings = {QStringLiteral("Sl No"),         QStringLiteral("Field Name"),
                                      QStringLiteral("Caption"),       QStringLiteral("Datatype/Width"),
                                      QStringLiteral("Mode Of Entry"), QStringLiteral("   Src Table/Src   Field/Target Field"),
                                      QStringLiteral("Attributes"),    QStringLiteral("  Validate Expression")};
        // The structure name takes the strip from 4 to 22; the table heading starts below it at
        // 24.
        constexpr qreal top = 24;
        SddBand heading;
        heading.Text(QRectF(Pad, 4, TextX - 2 * Pad, 18), QStringLiteral("TStruct Name:"), caption);
        heading.Text(QRectF(TextX, 4, TextWidth, 18), TransDesc, value);
        const SddBand row = SddBandReport::RuledRow(FieldColumns(), headings, caption,
                                                    SddBandReport::RowHeight(SddBandReport::RowLines(FieldColumns(), headings)));
        heading.height = top + row.height;
        heading.Line(0, top, SddBandReport::BandWidth, top);
        // The row was laid out from y = 0, so a copy of each item is moved down by the strip's
        // height before it joins the heading.
        for (SddItem item : row.items) {
            item.rect.translate(0, top);
            // A line whose left and right are both at the band width is the vertical right edge.
            // The shift changes only y, so the exact comparison still holds.
            if (item.kind == SddItem::Line && item.rect.left() == SddBandReport::BandWidth
                && item.rect.right() == SddBandReport::BandWidth)
                item.penWidth = 2;
            heading.items << item;
        }
        m_report->SetPageHeading(heading);
    }

    // A query apart from m_work: the loop below makes look-ups on every row, and sharing one would
    // lose the place in the field list.
    TQuery fields(nullptr, m_databaseName);
    fields.SetSQL(FieldSQL(WithHiddenFields));
    fields.ParamByName(QStringLiteral("pTransId")).SetAsString(TransId);
    fields.Open();
    const auto groupFooter = [this] {
        SddBand footer(8);
        footer.Line(0, 0, SddBandReport::BandWidth, 0);
        add(QStringLiteral("GroupFooter"), footer);
    };
    bool inGroup = false;
    qint64 frameNo = 0;
    int serial = 0;
    for (fields.First(); !fields.Eof(); fields.Next()) {
        const auto text = [&fields](const char *column) {
            return fields.FieldByName(QString::fromLatin1(column)).AsString();
        };
        const qint64 dc = fields.FieldByName(QStringLiteral("FRAMENO")).AsInteger();
        // inGroup lets the first row open a group even when its DC number is 0, the value frameNo
        // starts with.
        if (!inGroup || dc != frameNo) {
            if (inGroup)
                groupFooter();
            inGroup = true;
            frameNo = dc;
            // Serial numbers restart at 1 in each DC.
            serial = 0;
            SddBand header(26);
            header.Line(0, 0, SddBandReport::BandWidth, 0);
            header.SideRules();
            header.Text(QRectF(Pad, 5, 44, 18), QStringLiteral("DC No:"), caption);
            header.Text(QRectF(48, 5, 24, 18), QString::number(dc), value, Qt::AlignRight | Qt::AlignTop);
            header.Text(QRectF(84, 5, 40, 18), QStringLiteral("Name:"), caption);
            header.Text(QRectF(124, 5, 150, 18), text("FramesName").trimmed(), value);
            header.Text(QRectF(284, 5, 50, 18), QStringLiteral("Caption:"), caption);
            header.Text(QRectF(334, 5, 200, 18), text("FrameCaption").trimmed(), value);
            header.Text(QRectF(544, 5, 40, 18), QStringLiteral("Type:"), caption);
            header.Text(QRectF(584, 5, 130, 18), text("FRAMETYPE").trimmed(), value);
            add(QStringLiteral("GroupHeader"), header, DCsOnNewPage);
            // The header prints the type as stored; the lower-case form serves the comparisons
            // here and in addSubFormRows.
            const QString kind = text("FRAMETYPE").trimmed().toLower();
            if (kind != QLatin1String("normal"))
                addSubFormRows(dc, kind);
        }

        ++serial;
        const QString name = text("NAME");
        // The field's own expression comes first and is shown whatever the option says.
        // ShowExprnSQL only allows the INPUTSQL text of the same structure and field name to stand
        // in when there is no expression text.
        QString exprn = expression(fields.FieldByName(QStringLiteral("EXPRN")).Value(), TransId);
        if (exprn.isEmpty() && ShowExprnSQL)
            exprn = lookUp(QStringLiteral("SELECT SQLTEXT FROM INPUTSQL WHERE TRANSID = :pTransId AND "
                                          "FIELDNAME = :pName"),
                           {{QStringLiteral("pTransId"), TransId}, {QStringLiteral("pName"), name}});
        const bool exprnRow = !exprn.trimmed().isEmpty();
        const QString source = SourceText(text("SOURCETABLE"), text("SOURCEFIELD"), text("LINKFIELD"));
        const QStringList cells = {
            QString::number(serial),
            BlankIfEmpty(name),
            BlankIfEmpty(text("CAPTION")),
            BlankIfEmpty(DataTypeText(text("TYPE"), text("WIDTH"), text("DECIMALS"))),
            BlankIfEmpty(text("MODEOFENTRY")),
            BlankIfEmpty(source),
            BlankIfEmpty(AttributesText(fields)),
            BlankIfEmpty(expression(fields.FieldByName(QStringLiteral("VALIDATEEXPR")).Value(), TransId)),
        };
        // The serial number and the data type take one line; an empty source does not count.
        QList<int> skip = {0, 3};
        // Column 5 is the source.
        if (source.isEmpty())
            skip << 5;
        const int lines = SddBandReport::RowLines(FieldColumns(), cells, skip);
        // The row becomes 26 higher when an expression band follows it.
        add(QStringLiteral("Detail"),
            SddBandReport::RuledRow(FieldColumns(), cells, value, SddBandReport::RowHeight(lines) + (exprnRow ? 26 : 0)));
        if (exprnRow)
            add(QStringLiteral("Exprn"), TextBand(QStringLiteral("Expression/SQL:"), SddBandReport::OneLine(exprn)));
        const QString purpose = text("PURPOSE");
        if (!purpose.trimmed().isEmpty())
            add(QStringLiteral("Purpose"), TextBand(QStringLiteral("Purpose:"), purpose));
    }
    // The loop closes a DC only when the next one begins, so the last one is closed here. Without
    // rows there is no group and no closing rule.
    if (inGroup)
        groupFooter();
    return *m_report;
}
