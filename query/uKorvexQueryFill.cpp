// The fill of the result grid: the columns and their variables, the walk over the result sets (merged by their
// relation fields) with the evaluation of each column, the run from the first record to the passes after the last
// one, and the sorted mode. The value rows are in uKorvexQueryValueRows.cpp, the group breaks and totals in
// uKorvexQueryGroups.cpp, the cell writing in uKorvexQueryCells.cpp.
//
// Numbers are read once into exact decimals: the current values, the grand totals and the subtotal accumulators
// keep their decimals beside their texts (the texts are what the evaluator and the grid readers see).
#include "query/FillHelpers.h"
#include "query/uKorvexQuery.h"

#include "docstore/uValueStock.h"
#include "platform/DecimalText.h"
#include "platform/Exception.h"
#include "platform/SqlDialect.h"
#include "platform/TQuery.h"

#include <algorithm>
#include <cstring>

namespace {

// Whether the UTF-8 bytes are ASCII and the very characters of the text.
bool SameAscii(const QString &text, QByteArrayView bytes)
{
    // ASCII has one byte for each character, so different lengths rule out a match without a look
    // at the bytes.
    if (text.size() != bytes.size())
        return false;
    const char16_t *t = reinterpret_cast<const char16_t *>(text.constData());
    for (qsizetype i = 0; i < bytes.size(); ++i)
        if (uchar(bytes[i]) >= 0x80 || t[i] != char16_t(uchar(bytes[i])))
            return false;
    return true;
}

// The text of UTF-8 bytes; ASCII (as most stored texts are) widened as it is, without the decoder.
QString TextOfBytes(QByteArrayView bytes)
{
    const qsizetype size = bytes.size();
    // Long texts go straight to the decoder; the scan below pays only for short ones.
    if (size == 0 || size > 64)
        return QString::fromUtf8(bytes);
    // The bytes are gathered with OR: a single byte outside ASCII leaves the high bit set.
    uchar any = 0;
    for (qsizetype i = 0; i < size; ++i)
        any |= uchar(bytes[i]);
    return any >= 0x80 ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);
}

// A relation key: the field's value, compared as a number with another number, else as its text.
struct Key
{
    // True by default, so a key built for a set at its end can be returned untouched.
    bool Exhausted = true;
    bool IsNumber = false;
    double Value = 0;
    QByteArray Text;
};

// Two numbers compare by value, so 9 comes before 10. As soon as one side is text, the UTF-8 bytes
// decide, and "10" comes before "9".
int CompareKeys(const Key &a, const Key &b)
{
    if (a.IsNumber && b.IsNumber)
        return a.Value < b.Value ? -1 : (a.Value > b.Value ? 1 : 0);
    const int c = std::strcmp(a.Text.constData(), b.Text.constData());
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

} // namespace

using namespace FillHelpers;

// ---------------------------------------------------------------------------------------------------------------
// Columns

void TKorvexQuery::CreateColumns()
{
    if (Tracing())
        TraceLine(QStringLiteral("# 2#Creating Columns"));
    // Kept here and registered again after the columns are built, so that a change made in between
    // does not last.
    const QString activeCol = m_eval->GetVariable(QStringLiteral("ActiveCol"));
    TQuery &q = *GetWorkQuery(QStringLiteral("QueryCols"));
    const int count = q.RecordCount();
    OutputRow = 0;
    if (m_grid) {
        m_grid->SetRowCount(0);
        // Two columns more than the data: column 0 for the mark and the last one for the tag,
        // which gets width -1 and is not shown.
        m_grid->SetColCount(count + 2);
        m_grid->SetRowCount(2);
        m_grid->SetFixedRows(1);
        m_grid->SetColWidth(0, 30);
        m_grid->SetColWidth(count + 1, -1);
        m_grid->SetTag(0, QStringLiteral("[b][l]"));
    }
    m_columns.clear();
    m_columnFonts.clear();
    m_alignments.clear();
    LongestTexts.clear();
    m_balances.clear();
    m_runningTotalColumns.clear();
    FirstVisibleColumn = 0;
    bool firstVisible = true;
    int i = 0;
    for (q.First(); !q.Eof(); q.Next()) {
        // AddColumnData appends to m_columns from the record the query stands on. From here i is
        // the one-based grid column, while m_runningTotalColumns takes zero-based indexes.
        AddColumnData();
        ++i;
        const TColData &c = m_columns.back();
        m_alignments << q.FieldByName(QStringLiteral("Alignment")).AsString();
        LongestTexts << QString();
        if (c.RunningTotal)
            m_runningTotalColumns.push_back(i - 1);
        // The heading is only shown in the grid: without one its braced parts are not evaluated.
        if (!m_grid)
            continue;
        QString heading = q.FieldByName(QStringLiteral("ColumnHeading")).AsString();
        if (heading.contains(u'{')) {
            heading = ExpandCaption(QStringLiteral("columncaption"), heading);
            // Expanding the heading may run expressions and move this query, so the loop is
            // brought back to its own record by the column's id.
            q.LocateKey(QStringLiteral("QueryColsid"), c.ColumnId);
        }
        int rows = 1;
        // Only a heading with "~" in wrap mode is spread over rows; any other takes one cell of
        // row 0.
        if (WrapMode && heading.contains(u'~'))
            rows = WriteWrapped(heading, 0, false, c.Width, i);
        else
            m_grid->SetCell(i, 0, heading.trimmed());
        if (!c.Hidden) {
            if (firstVisible)
                FirstVisibleColumn = c.ColumnNo;
            firstVisible = false;
            m_grid->SetColWidth(i, c.Width);
        } else {
            m_grid->SetColWidth(i, -1);
        }
        if (rows > m_grid->FixedRows()) {
            // A heading of 3 rows gives 4 grid rows, 3 of them fixed, and OutputRow 2, so the
            // first value row will be 3.
            m_grid->SetRowCount(rows + 1);
            m_grid->SetFixedRows(rows);
            OutputRow = rows - 1;
        }
    }
    q.First();

    // The subtotal levels and the balances with their prepared expressions.
    m_levels.clear();
    TQuery &subtotals = *GetWorkQuery(QStringLiteral("QuerySubTotals"));
    for (subtotals.First(); !subtotals.Eof(); subtotals.Next()) {
        auto text = [&subtotals](const char *f) { return subtotals.FieldByName(QString::fromLatin1(f)).AsString(); };
        SubtotalLevel l;
        l.TotalColumn = text("TotalColumn");
        l.Column = ColumnIndex(l.TotalColumn);
        l.Order = int(subtotals.FieldByName(QStringLiteral("TotalOrder")).AsInteger());
        const int caption = ColumnIndex(text("CaptionColumn"));
        // CaptionColumn is one-based; an unknown or empty name starts at column 1 and is moved
        // past hidden columns below.
        l.CaptionColumn = caption > 0 ? caption : 1;
        // Without a caption column of its own the level's captions go to the first column shown: a hidden first
        // column would swallow them.
        for (size_t k = size_t(l.CaptionColumn) - 1; caption <= 0 && k < m_columns.size() && m_columns[k].Hidden; ++k)
            l.CaptionColumn = int(k) + 2;
        // If every column is hidden, the search runs past the end, with 3 columns to 4, and the
        // level falls back to column 1.
        if (l.CaptionColumn > int(m_columns.size()))
            l.CaptionColumn = 1;
        l.HeadingCaption = text("HeadingCaption");
        l.FooterCaption = text("FooterCaption");
        l.OpCaption = text("OpCaption");
        l.ClCaption = text("ClCaption");
        l.PrintBalance = IsYesFlag(text("PrintBalance"));
        l.LineSpace = IsYesFlag(text("LineSpace"));
        l.LineSeparator = IsYesFlag(text("LineSeperator"));
        l.PageSkip = IsYesFlag(text("PageSkip"));
        m_levels.push_back(l);
    }
    subtotals.First();
    TQuery &balances = *GetWorkQuery(QStringLiteral("QueryBalanceDef"));
    for (balances.First(); !balances.Eof(); balances.Next()) {
        BalanceRow b;
        b.TotalNo = int(balances.FieldByName(QStringLiteral("TotalNo")).AsInteger());
        b.ColumnId = balances.FieldByName(QStringLiteral("QueryColsid")).AsInteger();
        const qint64 op = balances.FieldByName(QStringLiteral("OPExprn")).AsInteger();
        const qint64 cl = balances.FieldByName(QStringLiteral("CLExprn")).AsInteger();
        // Only a positive expression id is fetched and prepared; otherwise the balance keeps the
        // default of its struct.
        if (op > 0)
            b.Opening = m_eval->Prepare(GetExpression(op));
        if (cl > 0)
            b.Closing = m_eval->Prepare(GetExpression(cl));
        m_balances.push_back(b);
    }
    balances.First();

    // Row 0 was tagged when the grid was set up; the further heading rows exist only now and get
    // the same tag.
    if (m_grid)
        for (int r = 1; r < m_grid->FixedRows(); ++r)
            m_grid->SetTag(r, m_grid->Tag(r) + QStringLiteral("[b][l]"));
    m_eval->RegisterVariable(QStringLiteral("ActiveCol"), u'n', activeCol);

    // -1 stands for no stored filter, which rowPasses takes as every row passing.
    m_rowFilter = -1;
    TQuery &master = *GetWorkQuery(QStringLiteral("QueryMaster"));
    const qint64 filter = master.Active() ? master.FieldByName(QStringLiteral("FilterExprn")).AsInteger() : 0;
    if (filter > 0)
        m_rowFilter = m_eval->Prepare(GetExpression(filter));

    // The sorted mode's key: the total columns in TOTALORDER.
    m_sortKey.clear();
    for (const SubtotalLevel &l : m_levels)
        m_sortKey << l.TotalColumn;
}

// The pointer leads into m_columns, so it holds only until the columns are rebuilt. An unknown id
// gives nullptr.
const TColData *TKorvexQuery::columnById(qint64 id) const
{
    for (const TColData &c : m_columns)
        if (c.ColumnId == id)
            return &c;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------------------------
// Records

void TKorvexQuery::resolveFields()
{
    // Finds each column's field index once for the run, so that fieldText can read by index for
    // every record. Field stays -1 for a column that reads no field.
    for (TColData &c : m_columns) {
        c.Field = -1;
        // A column reads a field when it has no expression, or when it has both an SQL number and
        // an expression; the expression is then a test on the value read.
        const bool reads = c.ValueExpression < 0 || c.SqlNumber > 0;
        if (!reads || c.ResultSet < 1 || c.ResultSet > m_resultSets.size())
            continue;
        TQuery &set = *m_resultSets[c.ResultSet - 1];
        // The exact spelling is tried first; the search that ignores case is needed only when that
        // fails.
        const qsizetype at = set.FieldNames().indexOf(c.ColumnName.trimmed(), 0);
        if (at >= 0) {
            c.Field = int(at);
            continue;
        }
        // Any case; a name the set does not have raises the data set's own error.
        set.FieldByName(c.ColumnName.trimmed());
        for (qsizetype k = 0; k < set.FieldNames().size(); ++k)
            if (set.FieldNames()[k].compare(c.ColumnName.trimmed(), Qt::CaseInsensitive) == 0) {
                c.Field = int(k);
                break;
            }
    }
}

// Returns the column's text for the current record. With read and wasRead a caller also gets the
// number without parsing the text. With textLater the text may come back empty although there is a
// value: the flag then tells the caller to write the text from the number when it is needed.
QString TKorvexQuery::fieldText(const TColData &c, Number *read, bool *wasRead, bool *textLater)
{
    if (c.Field < 0)
        return {};
    const int set = c.ResultSet - 1;
    // "F" marks a set that has no part in the merged row, so its columns stay empty even though
    // the set stands on a record.
    if (set < Activity.size() && Activity[set] == u'F')
        return {};
    TQuery &q = *m_resultSets[set];
    if (q.Eof())
        return {};
    // The value as the set keeps it, by the field index resolved for the run.
    const TQuery::StoredValue v = q.ValueAt(c.Field);
    // An amount is written from its digits, which are also the number its text reads as.
    if (read && v.kind == TQuery::StoredValue::Real) {
        qint64 m = 0;
        int scale = 0;
        if (ShortDecimal(v.real, m, scale)) {
            *read = Number{m, qint8(scale), true, 0};
            *wasRead = true;
            // A caller that can wait gets only the number; the digits are then written when
            // something asks for the text.
            if (textLater) {
                *textLater = true;
                return {};
            }
            return NumberText(*read);
        }
    }
    // A whole number reads as its digits.
    if (read && textLater && v.kind == TQuery::StoredValue::Integer && c.TypeLetter() == u'n'
        && v.integer < 1000000000000000 && v.integer > -1000000000000000) {
        *read = Number::Whole(v.integer);
        *wasRead = true;
        *textLater = true;
        return {};
    }
    // A text the row holds is its own text, NULL the empty one; other values read as the field reads them.
    QString text;
    if (v.kind == TQuery::StoredValue::Text) {
        // A text the column held just before (a group, a name repeated row after row) is shared, not decoded again.
        const TColData *first = m_columns.data(), *end = first + m_columns.size();
        // The column may be a copy that lies outside m_columns. std::less orders even unrelated
        // pointers, which a plain comparison does not promise, and without a place in the list no
        // earlier text is looked up.
        const bool own = !std::less<>()(&c, first) && std::less<>()(&c, end);
        const qsizetype column = own ? qsizetype(&c - first) : -1;
        const QString *before = own && column < CurrentValues.size() ? &CurrentValues.at(column) : nullptr;
        if (before && !before->isNull() && SameAscii(*before, v.text))
            text = *before;
        else
            text = TextOfBytes(v.text);
    } else if (v.kind != TQuery::StoredValue::Null)
        text = q.Fields(c.Field).AsString();
    // A date is shown in the program's short date form, whatever form the row stores it in.
    if (c.TypeLetter() == u'd') {
        // A stored text that does not parse as a date is shown as it is.
        const QDateTime date = SqlDialect::ParseStoredDateTime(text.trimmed());
        if (date.isValid())
            return ShortDateText(date.date());
    }
    return text;
}

// Decides which sets make up the next output row: those whose key equals the smallest key. With
// keys 5, 3 and 3 Activity becomes "FTT"; the first set waits on its record until 3 is used up.
// Keys are compared record by record, so the sets have to arrive sorted by their relation fields.
void TKorvexQuery::mergeRelatedRows()
{
    const int n = int(m_resultSets.size());
    auto keyOf = [this](int j) {
        Key k;
        TQuery &q = *m_resultSets[j];
        if (q.Eof())
            return k;
        k.Exhausted = false;
        const TField f = q.FieldByName(m_relations[j].trimmed());
        const QVariant v = f.Value();
        const int type = v.typeId();
        k.IsNumber = type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::Double
            || type == QMetaType::UInt || type == QMetaType::ULongLong;
        k.Value = k.IsNumber ? v.toDouble() : 0;
        const QString text = f.AsString();
        // Unless case counts, both sides are lowered here, so "ABC" and "abc" meet in one row.
        k.Text = (CaseSensitiveRelation ? text : text.toLower()).toUtf8();
        return k;
    };
    if (Activity.size() != n)
        Activity = QString(n, u'F');
    Key current = keyOf(0);
    Activity[0] = current.Exhausted ? u'F' : u'T';
    bool haveCurrent = !current.Exhausted;
    for (int j = 1; j < n; ++j) {
        // A set without a relation field takes no part in the merge: it stays on its record.
        if (m_relations[j].trimmed().isEmpty()) {
            Activity[j] = m_resultSets[j]->Eof() ? u'F' : u'T';
            continue;
        }
        const Key k = keyOf(j);
        if (k.Exhausted)
            continue;
        // While no set has given a key yet, the first one found counts as the smallest.
        const int cmp = haveCurrent ? CompareKeys(k, current) : -1;
        // A smaller key takes the row from the sets before it: with keys 5, 3 and 4 the first is
        // set to "F", the second to "T", and the third stays out because 4 is larger than 3.
        if (cmp < 0) {
            for (int e = 0; e < j; ++e)
                Activity[e] = u'F';
            Activity[j] = u'T';
            current = k;
            haveCurrent = true;
        } else {
            Activity[j] = cmp == 0 ? u'T' : u'F';
        }
    }
    // A set whose key went down since its previous record is not sorted by its relation field.
    if (m_lastKeys.size() != size_t(n))
        m_lastKeys.assign(size_t(n), QString());
    for (int j = 0; j < n; ++j) {
        TQuery &q = *m_resultSets[j];
        if (q.Eof() || m_relations[j].trimmed().isEmpty())
            continue;
        const Key k = keyOf(j);
        const QString text = QString::fromUtf8(k.Text);
        // The order is only reported, and only while tracing; the merge goes on with the keys as
        // they are. A null text means the set has no earlier key.
        if (!m_lastKeys[size_t(j)].isNull() && Tracing()) {
            Key previous;
            previous.Exhausted = false;
            bool isNumber = false;
            // The earlier key was kept as text, so it is read back as a number; it is compared as
            // one only if the new key is a number too.
            previous.Value = m_lastKeys[size_t(j)].toDouble(&isNumber);
            previous.IsNumber = isNumber && k.IsNumber;
            previous.Text = m_lastKeys[size_t(j)].toUtf8();
            if (CompareKeys(k, previous) < 0)
                TraceLine(QStringLiteral("# 2#") + q.objectName() + QStringLiteral(" is not in the order of ")
                          + m_relations[j].trimmed() + QStringLiteral(": ") + text + QStringLiteral(" after ")
                          + m_lastKeys[size_t(j)]);
        }
        m_lastKeys[size_t(j)] = text;
    }
}

// Sets without a relation field are left out: they are never moved on, so counting them would keep
// the fill from ending.
bool TKorvexQuery::mergedRowLeft() const
{
    for (int j = 0; j < Activity.size() && j < m_relations.size(); ++j)
        if (Activity[j] == u'T' && !m_relations[j].trimmed().isEmpty())
            return true;
    return false;
}

// The relation field of the first set chooses the way of reading: with one the sets are merged,
// without one the first set alone drives the rows.
void TKorvexQuery::startRecords()
{
    EndOfData = false;
    RecordCounter = 1;
    m_lastKeys.clear();
    if (!m_resultSets.isEmpty() && !m_relations.value(0).trimmed().isEmpty()) {
        mergeRelatedRows();
        EndOfData = !mergedRowLeft();
    } else {
        // One letter is enough: fieldText and PrepareGroup take a set beyond the end of Activity
        // as active.
        Activity = QStringLiteral("T");
        EndOfData = m_resultSets.isEmpty() || m_resultSets[0]->Eof();
    }
}

// Only the sets that gave the last row move on. After keys 5, 3 and 3 the second and third step
// forward and the first stays on 5.
void TKorvexQuery::advanceRecords()
{
    if (!m_relations.value(0).trimmed().isEmpty()) {
        for (int j = 0; j < m_resultSets.size(); ++j) {
            if (m_relations[j].trimmed().isEmpty())
                continue;
            if (j < Activity.size() && Activity[j] == u'T')
                NextRecord(*m_resultSets[j]);
            if (m_resultSets[j]->Eof())
                Activity[j] = u'F';
        }
        mergeRelatedRows();
        EndOfData = !mergedRowLeft();
    } else {
        // Without a merge only the first set moves; the others stay on the record they stand on.
        NextRecord(*m_resultSets[0]);
        EndOfData = m_resultSets[0]->Eof();
    }
    ++RecordCounter;
    setDbRow();
}

// FilterText takes the place of the IView's stored filter; the two are not combined.
bool TKorvexQuery::rowPasses()
{
    if (!FilterText.trimmed().isEmpty()) {
        struct Restriction
        {
            TKorvexEVAL &eval;
            bool was;
            // The destructor puts the evaluator's flag back on every way out, also when the filter
            // raises an error.
            ~Restriction() { eval.Restricted = was; }
        } restriction{*m_eval, m_eval->Restricted};
        m_eval->Restricted = FilterRestricted;
        if (!m_eval->Evaluate(FilterText))
            throw Exception(m_eval->LastError);
        // Here only "t" lets the row through, while the stored filter below refuses only "F"; an
        // empty result therefore fails here and passes there.
        return m_eval->Result.toString().toLower() == QLatin1String("t");
    }
    if (m_rowFilter < 0)
        return true;
    if (Tracing())
        TraceLine(QStringLiteral("# 3#Evaluating filter expression"));
    m_eval->RunPrepared(m_rowFilter);
    return m_eval->Result.toString().toUpper() != QLatin1String("F");
}

// The first call registers the variable and keeps its index; later calls assign by that index
// without a search by name.
void TKorvexQuery::setDbRow()
{
    if (m_dbRowVariable < 0)
        m_dbRowVariable = m_eval->RegisterVariable(QStringLiteral("DBRow"), u'n', QString::number(RecordCounter));
    else
        m_eval->AssignNumberAt(m_dbRowVariable, Number::Whole(RecordCounter));
}

void TKorvexQuery::keepPreviousValues()
{
    // Text by text, so that the list itself is not copied again when the next row writes its values; a number
    // whose text is not written yet passes on as its number.
    if (PreviousValues.size() != CurrentValues.size() || m_previousPending.size() != m_currentPending.size()) {
        syncValueTexts();
        PreviousValues = CurrentValues;
        m_previousPending.assign(m_currentPending.size(), NoPending);
        return;
    }
    for (qsizetype i = 0; i < CurrentValues.size(); ++i) {
        // For a pending number the old text in PreviousValues is left as it is; the pending mark
        // says that the number counts and not that text.
        if (const quint8 pending = m_currentPending[size_t(i)]) {
            m_previousPending[size_t(i)] = pending;
            m_previousNumbers[size_t(i)] = m_currentNumbers[size_t(i)];
            continue;
        }
        m_previousPending[size_t(i)] = NoPending;
        QString &previous = PreviousValues[i];
        const QString &current = CurrentValues.at(i);
        // A text that already shares its data with the current one is left alone, which is common
        // when a value repeats from row to row.
        if (!(previous.isSharedWith(current) && previous.constData() == current.constData()
              && previous.size() == current.size()))
            previous = current;
    }
}

// Only ever adds rows. The index is zero-based, so writing row 12 needs 13 rows; with NoGridGrowth
// the grid keeps its size.
void TKorvexQuery::ensureRow(int row)
{
    if (m_grid && !NoGridGrowth && row >= m_grid->RowCount())
        m_grid->SetRowCount(row + 1);
}

// Raises OutputRow before the row exists, which is why a fill starts with it on the last heading
// row.
void TKorvexQuery::newOutputRow()
{
    ++OutputRow;
    ensureRow(OutputRow);
    setDbRow();
}

// Evaluates the columns from left to right and assigns each one's variable before the next is
// reached, so an expression can use the columns before it. The results go to CurrentValues and
// m_currentNumbers, with m_currentPending marking the numbers whose text is not written yet.
void TKorvexQuery::EvaluateRow()
{
    FireEvent(QStringLiteral("beforeprintrow"));
    const bool tracing = Tracing();
    if (tracing)
        TraceLine(QStringLiteral("# 3#Evaluating column values"));
    m_currentPending.resize(m_columns.size(), NoPending);
    for (size_t i = 0; i < m_columns.size(); ++i) {
        const TColData &c = m_columns[i];
        if (!m_labels.isEmpty())
            FireEvent(QStringLiteral("beforeprintcol"), c.ColumnName.toLower());
        if (c.DataType.isEmpty())
            throw Exception(QStringLiteral("DataType Not For  Q ") + QString::number(c.SqlNumber));
        const bool number = IsNumberType(c);
        QString value;
        Number n;
        bool read = false; // n is the number the text reads as, found without reading it
        // A number whose text is left unwritten: the text is that of n (general or with the column's decimals).
        quint8 pending = NoPending;
        if (c.ValueExpression < 0 || c.SqlNumber > 0) {
            bool later = false;
            value = number ? fieldText(c, &n, &read, &later) : fieldText(c);
            if (later)
                pending = PendingGeneral;
        } else if (!c.ComputeLater) {
            // A column marked ComputeLater does not get here and stays empty for now;
            // computeLaterCells evaluates the cells noted for later.
            if (tracing)
                TraceLine(QStringLiteral("# 4#") + c.ColumnName + QStringLiteral(" - evaluating expression"));
            m_eval->RunPrepared(c.ValueExpression);
            if (number) {
                const Number *result = m_eval->Result.Number();
                // An exact result that can be held with the column's decimals needs no text yet;
                // any other is turned into its text at once.
                if (result && result->exact && FixedNumber(*result, c.Decimals, n))
                    pending = PendingFixed;
                else
                    value = evaluatedNumber(c, m_eval->Result, &n);
            } else {
                value = m_eval->Result.toString();
            }
            read = number;
        }
        // The text is parsed only when neither the field nor the expression has already given the
        // number.
        if (number && !read)
            n = NumberOf(value);
        if (c.RunningTotal && number) {
            // The previous row already holds the sum up to there: with 30 before and 12 now the
            // value becomes 42. This relies on keepPreviousValues having run after the last
            // accepted row.
            n = EvalNumbers::Add(n, previousNumber(int(i)));
            value = NumberText(n);
            read = false;
            pending = NoPending;
        }
        if (c.SqlNumber > 0 && c.ValueExpression >= 0) {
            // The expression beside a field is a test of its value, so the value goes into the
            // column's variable before the test. A result of "f" turns a number into 0 and a text
            // into an empty one.
            if (pending)
                m_eval->AssignExactNumberAt(c.Variable, n, pending == PendingFixed ? c.Decimals : -1);
            else
                m_eval->AssignVariableAt(c.Variable, c.TypeLetter(), value);
            m_eval->RunPrepared(c.ValueExpression);
            if (m_eval->Result.toString().compare(QLatin1String("f"), Qt::CaseInsensitive) == 0) {
                value = number ? QStringLiteral("0") : QString();
                n = Number{};
                pending = NoPending;
            }
        }
        // The text moves into the row's values and the evaluator shares it from there.
        const QString &stored = pending ? value : (CurrentValues[int(i)] = std::move(value));
        m_currentPending[i] = pending;
        if (number)
            m_currentNumbers[i] = n;
        // A pending number is handed over with the decimals its text would have, -1 standing for
        // the general form, so the evaluator can do without the text as well.
        if (pending)
            m_eval->AssignExactNumberAt(c.Variable, n, pending == PendingFixed ? c.Decimals : -1);
        else if (number && read)
            m_eval->AssignNumberTextAt(c.Variable, stored, n);
        else
            m_eval->AssignVariableAt(c.Variable, c.TypeLetter(), stored);
        if (tracing)
            TraceLine(QStringLiteral("# 4#") + c.ColumnName + QStringLiteral(" = ") + currentText(int(i)));
    }
}

// Folds the records of one group into a single row. Numbers are added up, other columns keep their
// first useful value, and the loop reads on until the group value changes, GroupEndsHere says so
// or the data ends. The method moves the records itself, so its callers must not advance in group
// mode.
void TKorvexQuery::PrepareGroup()
{
    const int n = int(m_columns.size());
    for (int i = 0; i < n; ++i) {
        clearedValue(CurrentValues, i);
        m_currentNumbers[size_t(i)] = Number{};
    }
    TQuery &master = *GetWorkQuery(QStringLiteral("QueryMaster"));
    const QString groupField = master.FieldByName(QStringLiteral("GroupField")).AsString().trimmed();
    const int groupColumn = ColumnIndex(groupField);
    const bool tracing = Tracing();
    // Used when no column carries the group field: the value is read straight from the first set
    // that is active and not at its end.
    auto firstActiveGroupValue = [&]() -> QString {
        for (int j = 0; j < m_resultSets.size(); ++j)
            if ((j >= Activity.size() || Activity[j] == u'T') && !m_resultSets[j]->Eof())
                return m_resultSets[j]->FieldByName(groupField).AsString();
        return {};
    };
    do {
        if (tracing)
            TraceLine(QStringLiteral("# 3#Preparing Group ") + GroupValue + QStringLiteral(" Row ")
                      + QString::number(RecordCounter));
        for (int i = 0; i < n; ++i) {
            const TColData &c = m_columns[size_t(i)];
            if (tracing)
                TraceLine(QStringLiteral("# 4#Preparing Col ") + c.ColumnName);
            if (!m_labels.isEmpty())
                FireEvent(QStringLiteral("beforeprintcol"), c.ColumnName.toLower());
            const bool number = IsNumberType(c);
            QString value;
            if (c.SqlNumber > 0 || c.ValueExpression < 0) {
                value = fieldText(c);
                bool take = true;
                if (c.ValueExpression >= 0) {
                    m_eval->AssignVariableAt(c.Variable, c.TypeLetter(), value);
                    m_eval->RunPrepared(c.ValueExpression);
                    // Beside a field the expression has to give "t" for the record to count in the
                    // group.
                    take = m_eval->Result.toString().compare(QLatin1String("t"), Qt::CaseInsensitive) == 0;
                }
                if (number) {
                    // A refused record adds zero, so the sum stays as it was.
                    const Number add = take ? NumberOf(value) : Number{};
                    setCurrent(i, EvalNumbers::Add(m_currentNumbers[size_t(i)], add));
                } else {
                    const QString &cur = CurrentValues[i];
                    // A text column keeps the first accepted value that is neither empty nor "0";
                    // later records of the group do not replace it.
                    if ((cur.isEmpty() || cur == QLatin1String("0")) && take)
                        CurrentValues[i] = value;
                }
            } else {
                if (!c.ComputeLater) {
                    m_eval->RunPrepared(c.ValueExpression);
                    value = number ? evaluatedNumber(c, m_eval->Result) : m_eval->Result.toString();
                }
                if (number) {
                    setCurrent(i, EvalNumbers::Add(m_currentNumbers[size_t(i)], NumberOf(value)));
                } else {
                    const QString &cur = CurrentValues[i];
                    if (cur.isEmpty() || cur == QLatin1String("0"))
                        CurrentValues[i] = value;
                }
            }
            if (number) {
                // The total and group variables are refreshed after each column, so the
                // expressions further right see the sums with this record included.
                syncTotalTexts();
                m_eval->AssignVariableAt(c.TotalVariable, u'n', GrandTotals.value(i));
                m_eval->AssignVariableAt(c.GroupVariable, u'n', CurrentValues[i]);
            }
            // The column's own variable holds this record's value, not the sum of the group, which
            // is in GroupVariable.
            m_eval->AssignVariableAt(c.Variable, c.TypeLetter(), value);
            if (tracing)
                TraceLine(QStringLiteral("# 4#Value = ") + value);
            if (i + 1 == groupColumn)
                GroupValue = value;
        }
        if (groupColumn <= 0) {
            bool active = false;
            for (int j = 0; j < m_resultSets.size(); ++j)
                active = active || ((j >= Activity.size() || Activity[j] == u'T') && !m_resultSets[j]->Eof());
            // Without an active set there is no record to take a group value from, so the run
            // stops with an error.
            if (!active) {
                const int sql = m_columns.empty() ? 0 : int(m_columns.front().SqlNumber);
                throw EDatabaseError(QStringLiteral("Query Not Found : ") + QString::number(sql));
            }
            GroupValue = firstActiveGroupValue();
        }
        GroupRecordRead();
        // The variables as they are now: the look at the next record must not change them.
        std::vector<QString> snapshot;
        snapshot.reserve(size_t(n));
        for (const TColData &c : m_columns)
            snapshot.push_back(m_eval->VariableAt(c.Variable).value);
        advanceRecords();
        // At the end of the data no next record has been evaluated, so the column variables need
        // no restoring.
        if (EndOfData)
            break;
        if (groupColumn <= 0) {
            NextGroupValue = firstActiveGroupValue();
        } else {
            NextGroupValue.clear();
            // Columns only up to the group column are evaluated for the next record: its
            // expression may use those before it, and those after it do not matter for the
            // comparison.
            for (int i = 0; i < groupColumn; ++i) {
                const TColData &c = m_columns[size_t(i)];
                QString value;
                if (c.SqlNumber > 0 || c.ValueExpression < 0) {
                    value = fieldText(c);
                } else if (!c.ComputeLater) {
                    m_eval->RunPrepared(c.ValueExpression);
                    value = IsNumberType(c) ? evaluatedNumber(c, m_eval->Result)
                                            : m_eval->Result.toString();
                }
                m_eval->AssignVariableAt(c.Variable, c.TypeLetter(), value);
                if (i + 1 == groupColumn)
                    NextGroupValue = value;
            }
        }
        // Puts the group's own values back, because the look ahead has written the next record's
        // into the same variables.
        for (size_t i = 0; i < m_columns.size(); ++i)
            m_eval->AssignVariableAt(m_columns[i].Variable, m_columns[i].TypeLetter(), snapshot[i]);
    } while (NextGroupValue == GroupValue && !EndOfData && !GroupEndsHere());
    GroupValue = NextGroupValue;
}

// Adds the current row to the grand totals, so it must run once for each accepted row. Columns
// that are not numbers only have their variables set.
void TKorvexQuery::accumulateTotals()
{
    for (size_t i = 0; i < m_columns.size(); ++i) {
        const TColData &c = m_columns[i];
        if (!IsNumberType(c)) {
            m_eval->AssignVariableAt(c.Variable, c.TypeLetter(), CurrentValues[int(i)]);
            if (GroupMode)
                m_eval->AssignVariableAt(c.GroupVariable, c.TypeLetter(), CurrentValues[int(i)]);
            continue;
        }
        // A running total is cumulative already: its grand total is the last row's value.
        Number &grand = grandNumber(int(i));
        grand = c.RunningTotal ? m_currentNumbers[i] : EvalNumbers::Add(grand, m_currentNumbers[i]);
        writeGrand(int(i));
        // In group mode PrepareGroup sets this variable itself, record by record.
        if (!GroupMode)
            m_eval->AssignNumberAt(c.TotalVariable, grand);
    }
}

// Starts the running totals again at a group break by taking the previous sum off: 42 with 30
// before leaves 12, the row's own amount. It has to run before keepPreviousValues, which would
// overwrite the 30.
void TKorvexQuery::restartRunningTotals()
{
    for (const int i : m_runningTotalColumns) {
        const TColData &c = m_columns[size_t(i)];
        if (!IsNumberType(c))
            continue;
        setCurrent(i, EvalNumbers::Subtract(m_currentNumbers[size_t(i)], previousNumber(i)));
        m_eval->AssignVariableAt(c.Variable, u'n', CurrentValues[i]);
        // The grand total of a running total is the row's running total, which the restart has just changed.
        if (c.RunningTotal) {
            grandNumber(i) = m_currentNumbers[size_t(i)];
            writeGrand(i);
            if (!GroupMode)
                m_eval->AssignNumberAt(c.TotalVariable, m_grandNumbers[size_t(i)]);
        }
    }
}

// What every fill starts from: no cell fonts or later cells, the values and totals reset, the group and line-space
// settings of the IView, the fields resolved, the first record read and the opening stock variables at zero.
void TKorvexQuery::beginRows()
{
    // The result sets must be open when this is called, because the field indexes are looked up in
    // them and the first record is examined.
    m_cellFonts.clear();
    m_laterCells.clear();
    ResetValues();
    InitTotals();
    TQuery &master = *GetWorkQuery(QStringLiteral("QueryMaster"));
    GroupMode = !master.FieldByName(QStringLiteral("GroupField")).AsString().trimmed().isEmpty();
    m_lineSpace = IsYesFlag(master.FieldByName(QStringLiteral("LINESPACE")).AsString());
    resolveFields();
    startRecords();
    m_eval->RegisterVariable(QStringLiteral("Op_StockQty"), u'n', QStringLiteral("0"));
    m_eval->RegisterVariable(QStringLiteral("Op_StockValue"), u'n', QStringLiteral("0"));
}

// Prepares a run without subtotal levels, groups or line spacing. The flags are cleared after
// beginRows, because beginRows sets them from the IView's record.
void TKorvexQuery::BeginFlatRows()
{
    m_levels.clear();
    beginRows();
    GroupMode = false;
    m_lineSpace = false;
}

// Writes the row that was evaluated last; it neither evaluates nor moves to the next record. The
// values are kept as previous ones last, after the row has been shown.
void TKorvexQuery::WriteFlatRow()
{
    newOutputRow();
    LastValueRow = OutputRow;
    accumulateTotals();
    DisplayRow();
    keepPreviousValues();
}

// Runs the whole fill: each record or group is evaluated, filtered and written, and afterFill
// closes the last groups. The result sets have to be open already.
void TKorvexQuery::FillGrid()
{
    m_stock->ResetItem();
    m_copyTableNames = DesignerMode ? QString() : m_eval->GetVariable(QStringLiteral("CopyTableName")).toUpper();
    if (!m_copyTableNames.trimmed().isEmpty())
        PrepareCopyTables(m_copyTableNames);
    else
        m_copyTableNames.clear();
    beginRows();
    setDbRow();
    // With NoRows the closing steps are left out as well, so neither group footers nor a grand
    // total appear.
    if (NoRows)
        return;
    const bool tracing = Tracing();
    while (!EndOfData) {
        if (tracing)
            TraceLine(QStringLiteral("# 2#Row ") + QString::number(RecordCounter));
        if (evaluateRecord())
            writeValueRow();
        // In group mode PrepareGroup already stands on the first record of the next group; another
        // step would lose it.
        if (!GroupMode)
            advanceRecords();
    }
    afterFill();
}

// In group mode the filter is asked once for the whole group, after its records were read, and
// otherwise once for each record.
bool TKorvexQuery::evaluateRecord()
{
    if (GroupMode)
        PrepareGroup();
    else
        EvaluateRow();
    return rowPasses();
}

// Gives one accepted row per call and false once the data has ended. With gridRows it moves the
// output row and keeps the previous values; without, it adds the row to the grand totals instead.
bool TKorvexQuery::takeNextRow(bool gridRows)
{
    while (!EndOfData) {
        const bool passes = evaluateRecord();
        if (passes) {
            if (FirstRow)
                PrintGroupHeadings();
            // The breaks have to be known before the running totals are restarted, and the
            // subtotals then take the restarted numbers.
            detectGroupBreaks();
            if (gridRows)
                newOutputRow();
            else
                accumulateTotals();
            if (!m_runningTotalColumns.empty() && GroupBreak)
                restartRunningTotals();
            accumulateSubtotals();
            if (gridRows)
                keepPreviousValues();
        }
        // Moving on before the return lets the next call begin with an unread record, while
        // CurrentValues still holds the row just accepted.
        if (!GroupMode)
            advanceRecords();
        if (passes) {
            syncTotalTexts();
            return true;
        }
    }
    return false;
}

// Empties the current values, as if one more row without values had come, and lets CheckGroupBreak
// compare against that.
void TKorvexQuery::closeLastGroups()
{
    for (int i = 0; i < CurrentValues.size(); ++i) {
        clearedValue(CurrentValues, i);
        m_currentNumbers[size_t(i)] = Number{};
    }
    CheckGroupBreak();
}

// Handles one row per call; the call that finds no more rows closes the groups and prints the
// grand total if the IView asks for it.
void TKorvexQuery::ProcessRows()
{
    OutputRow = 1;
    if (takeNextRow(true))
        return;
    closeLastGroups();
    TQuery &master = *GetWorkQuery(QStringLiteral("QueryMaster"));
    if (master.FieldByName(QStringLiteral("grandtotal")).AsString().trimmed().compare(QLatin1String("t"), Qt::CaseInsensitive) == 0)
        PrintGrandTotal();
}

// Closes what the last row left open: the group breaks first, then the grand total, the remembered
// grid position and the page marks. Those marks come last because they need all the rows in place.
void TKorvexQuery::afterFill()
{
    // The texts of the totals are brought up to date before the current values are emptied.
    syncTotalTexts();
    for (int i = 0; i < CurrentValues.size(); ++i) {
        clearedValue(CurrentValues, i);
        m_currentNumbers[size_t(i)] = Number{};
    }
    CheckGroupBreak();
    TQuery &master = *GetWorkQuery(QStringLiteral("QueryMaster"));
    if (master.FieldByName(QStringLiteral("grandtotal")).AsString().trimmed().compare(QLatin1String("t"), Qt::CaseInsensitive) == 0
        && OutputRow > 0) {
        newOutputRow();
        PrintGrandTotal();
    }
    // The grid position remembered for this level.
    if (m_grid && GridPositions && LevelIndex >= 0 && LevelIndex < GridPositions->size()) {
        // The entry is written by PushLevel as row and column, so "12,3" means row 12, column 3.
        // If either part is no number, the cursor stays where it is.
        const QString position = GridPositions->at(LevelIndex);
        bool rowOk = false, colOk = false;
        const int r = position.section(u',', 0, 0).trimmed().toInt(&rowOk);
        const int c = position.section(u',', 1, 1).trimmed().toInt(&colOk);
        if (rowOk && colOk)
            m_grid->SetCurrentCell(c, r);
    }
    markPageSkips();
    if (Tracing())
        TraceLine(QStringLiteral("#level=1"));
}

// ---------------------------------------------------------------------------------------------------------------
// Passes after the fill

void TKorvexQuery::markPageSkips()
{
    if (!m_grid)
        return;
    TQuery &master = *GetWorkQuery(QStringLiteral("QueryMaster"));
    const qint64 lines = master.FieldByName(QStringLiteral("LINESPERPAGE")).AsInteger();
    if (lines <= 0)
        return;
    // Heading rows do not count towards a page. With 1 heading row and 20 lines, row 21 is the
    // first of the second page, so the mark goes to row 20.
    const int fixed = m_grid->FixedRows();
    for (int r = fixed + 1; r < m_grid->RowCount(); ++r) {
        // From the grand total row on no more page marks are set.
        if (m_grid->Tag(r).contains(QLatin1String("[GT]")))
            break;
        if ((r - fixed) % lines == 0)
            m_grid->SetTag(r - 1, m_grid->Tag(r - 1) + QStringLiteral("[skip]"));
    }
}

// Turns the letters in the font column's cells into row tags and adds them to those already there;
// a cell with "BI" adds "[b][i]". FontColumn is one-based, and zero or less means there is none.
void TKorvexQuery::applyFontColumn()
{
    if (!m_grid || FontColumn <= 0 || DesignerMode)
        return;
    for (int r = m_grid->FixedRows(); r < m_grid->RowCount(); ++r) {
        const QString text = m_grid->Cell(FontColumn, r);
        if (!text.trimmed().isEmpty())
            m_grid->SetTag(r, m_grid->Tag(r) + FontLettersToTags(text).toLower());
    }
}

// Expands the heading and footer texts that hold a brace and takes the others unchanged. The
// fields are numbered from 1 and the arrays from 0, so QueryHeading1 goes to the first entry of
// Headings.
void TKorvexQuery::expandHeadingsAndFooters()
{
    TQuery &master = *GetWorkQuery(QStringLiteral("QueryMaster"));
    auto expanded = [&](const QString &field) {
        const QString text = master.FieldByName(field).AsString();
        return text.contains(u'{') ? ExpandCaption(QStringLiteral("QueryCaption"), text) : text;
    };
    for (int n = 0; n < 3; ++n) {
        const QString digit = QString::number(n + 1);
        Headings[size_t(n)] = expanded(QStringLiteral("QueryHeading") + digit);
        PageFooters[size_t(n)] = expanded(QStringLiteral("PAGEFOOTER") + digit);
        QueryFooters[size_t(n)] = expanded(QStringLiteral("QUERYFOOTER") + digit);
    }
}

// Fills the cells noted during the fill, in the order they were noted. For each one the columns to
// its left are loaded from the grid row: with Column 4 these are grid columns 1 to 4, and the
// result goes to column 5. A cell filled earlier in the same row is therefore seen by a later one.
void TKorvexQuery::computeLaterCells()
{
    if (!m_grid)
        return;
    for (const LaterCell &later : m_laterCells) {
        for (int i = 0; i < later.Column; ++i) {
            const TColData &c = m_columns[size_t(i)];
            QString text = m_grid->Cell(i + 1, later.Row);
            // A cell may show grouped digits, which are taken out before the text becomes a number
            // variable.
            if (IsNumberType(c))
                text = StripSeparators(text);
            m_eval->AssignVariableAt(c.Variable, c.TypeLetter(), text);
        }
        // Without an expression the cell stays as it is, although the row's variables have been
        // loaded.
        if (later.Expression < 0)
            continue;
        m_eval->RunPrepared(later.Expression);
        m_grid->SetCell(later.Column + 1, later.Row, m_eval->Result.toString());
    }
}

// The later cells come last because they load the column variables row by row; the captions are
// expanded before that, with the values the fill left.
void TKorvexQuery::afterExecute()
{
    applyFontColumn();
    expandHeadingsAndFooters();
    computeLaterCells();
}

// ---------------------------------------------------------------------------------------------------------------
// The sorted mode: every passing record is evaluated first, the records are sorted by the subtotal columns (texts
// by their code units, numbers of number columns as numbers; records that compare equal keep their order), runs
// of records with one summary value are merged, and only then are the rows, breaks and totals written.

void TKorvexQuery::executeSorted()
{
    // The sets are opened before beginRows, which looks at their first records.
    OpenResultSQLs();
    if (OnParametersAccepted)
        OnParametersAccepted();
    m_stock->ResetItem();
    m_copyTableNames.clear();
    beginRows();
    if (NoRows)
        return;

    // One accepted record or group, with texts and numbers side by side: number columns are sorted
    // and added by the exact numbers, the others by their texts.
    struct Buffered
    {
        QStringList Values;
        std::vector<Number> Numbers;
    };
    std::vector<Buffered> rows;
    while (!EndOfData) {
        if (evaluateRecord()) {
            // The grand totals are built here, over every passing record, so the second pass must
            // not add them again.
            accumulateTotals();
            // Pending texts are written first, because the copy below takes CurrentValues and
            // would otherwise hold stale or empty texts.
            syncValueTexts();
            rows.push_back(Buffered{CurrentValues, m_currentNumbers});
            // Running totals add to the previous row, so they follow the order of reading and not
            // the sorted order.
            keepPreviousValues();
        }
        if (!GroupMode)
            advanceRecords();
    }

    std::vector<int> keys;
    // A level whose total column is not among the columns has no position and takes no part in the
    // sorting.
    for (const SubtotalLevel &l : m_levels)
        if (l.Column > 0)
            keys.push_back(l.Column - 1);
    std::stable_sort(rows.begin(), rows.end(), [&](const Buffered &a, const Buffered &b) {
        for (const int k : keys) {
            int cmp = 0;
            if (IsNumberType(m_columns[size_t(k)]))
                cmp = EvalNumbers::Compare(a.Numbers[size_t(k)], b.Numbers[size_t(k)]);
            else
                cmp = a.Values[k].compare(b.Values[k], Qt::CaseSensitive);
            if (cmp != 0)
                return cmp < 0;
        }
        // Equal records must answer false both ways round; std::stable_sort needs this and then
        // keeps them in reading order.
        return false;
    });

    if (m_grid)
        OutputRow = m_grid->FixedRows() - 1;
    const int summary = ColumnIndex(
        GetWorkQuery(QStringLiteral("QueryMaster"))->FieldByName(QStringLiteral("SummaryField")).AsString());
    const int n = int(m_columns.size());
    // Both rows of values are emptied, so the first row written is not compared with the last one
    // read in the first pass.
    for (int i = 0; i < n; ++i) {
        clearedValue(CurrentValues, i);
        clearedValue(PreviousValues, i);
        m_currentNumbers[size_t(i)] = Number{};
    }
    FirstRow = true;
    for (size_t r = 0; r < rows.size();) {
        // Without a summary column each kept record becomes a row of its own.
        if (summary <= 0) {
            CurrentValues = rows[r].Values;
            m_currentNumbers = rows[r].Numbers;
            ++r;
        } else {
            for (int i = 0; i < n; ++i) {
                clearedValue(CurrentValues, i);
                m_currentNumbers[size_t(i)] = Number{};
            }
            do {
                for (int i = 0; i < n; ++i) {
                    // Numbers are added and other columns end up with the last record's text:
                    // amounts 10, 15 and 5 under one summary value become one row of 30.
                    if (IsNumberType(m_columns[size_t(i)]))
                        setCurrent(i, EvalNumbers::Add(m_currentNumbers[size_t(i)], rows[r].Numbers[size_t(i)]));
                    else
                        CurrentValues[i] = rows[r].Values[i];
                }
                // The step comes before the condition, which compares the next record with the one
                // just added. Only neighbours are merged, so equal summary values that the sorting
                // left apart give separate rows.
                ++r;
            } while (r < rows.size() && rows[r].Values[summary - 1] == rows[r - 1].Values[summary - 1]);
        }
        // The evaluator still holds the record read last in the first pass; it needs this row's
        // values before headings, breaks and display expressions are written.
        setColumnVariables(CurrentValues);
        // The totals took every record in the first pass.
        writeValueRow(false);
    }
    // Closes the groups and prints the grand total as after a normal fill, and then afterExecute
    // does the passes that need the finished grid.
    afterFill();
    afterExecute();
}
