// The fill of the result grid: columns and heading rows, the walk over the result sets (merged by their relation
// fields), the evaluation of each column, the value rows and the passes after them; the group breaks with their
// subtotal headings, footers and balances, the grand total; the sorted mode.
//
// Numbers are read once into exact decimals: the current values, the grand totals and the subtotal accumulators
// keep their decimals beside their texts (the texts are what the evaluator and the grid readers see).
#include "query/uKorvexQuery.h"

#include "docstore/uValueStock.h"
#include "foundation/CurrentValues.h"
#include "foundation/uGeneralFunctions.h"
#include "platform/DecimalText.h"
#include "platform/Exception.h"
#include "platform/SqlDialect.h"
#include "platform/TQuery.h"

#include <QElapsedTimer>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

namespace {

using Number = EvalNumbers::Decimal;

bool IsNumberType(const TColData &c)
{
    return c.TypeLetter() == u'n';
}

// A cell or value text as a number: blanks around it ignored, empty as 0; false (and 0) for no number.
bool ReadNumber(QStringView text, Number &n)
{
    if (EvalNumbers::ReadDecimal(text, n))
        return true;
    n = Number{};
    return false;
}

Number NumberOf(QStringView text)
{
    Number n;
    ReadNumber(text, n);
    return n;
}

bool IsZero(const Number &n)
{
    return n.exact ? n.m == 0 : n.d == 0;
}

QString NumberText(const Number &n)
{
    return EvalNumbers::DecimalText(n);
}

qint64 Pow10(int n)
{
    qint64 p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

// Rounded half away from zero to d decimals.
Number Rounded(const Number &x, int d)
{
    d = std::max(d, 0);
    if (!x.exact)
        return EvalNumbers::FromDouble(RoundDecimals(d, x.d));
    if (x.scale <= d)
        return x;
    const qint64 p = Pow10(x.scale - d);
    const qint64 a = x.m < 0 ? -x.m : x.m;
    qint64 q = a / p;
    if ((a % p) * 2 >= p)
        ++q;
    return Number{x.m < 0 ? -q : q, qint8(d), true, 0};
}

// The digits of |m|, with zeros before them up to scale + 1 digits when scale > 0, split into the whole digits and
// the scale digits after them.
struct Digits
{
    char16_t Text[48];
    int Size = 0;
    int Whole = 0;
};

Digits SplitDigits(qint64 m, int scale)
{
    // Two digits at a time, from the last.
    static constexpr char Pairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                                    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                                    "8081828384858687888990919293949596979899";
    Digits d;
    quint64 a = m < 0 ? 0 - quint64(m) : quint64(m);
    char16_t digits[24];
    int at = 24;
    while (a >= 100) {
        const unsigned r = unsigned(a % 100);
        a /= 100;
        digits[--at] = char16_t(Pairs[2 * r + 1]);
        digits[--at] = char16_t(Pairs[2 * r]);
    }
    if (a >= 10) {
        digits[--at] = char16_t(Pairs[2 * a + 1]);
        digits[--at] = char16_t(Pairs[2 * a]);
    } else {
        digits[--at] = char16_t(u'0' + a);
    }
    const int n = 24 - at;
    const int pad = scale > 0 && n <= scale ? scale - n + 1 : 0;
    for (int i = 0; i < pad; ++i)
        d.Text[d.Size++] = u'0';
    std::copy(digits + at, digits + 24, d.Text + d.Size);
    d.Size += n;
    d.Whole = d.Size - std::max(scale, 0);
    return d;
}

// Fixed notation with exactly d decimals (rounded); read, when given, is set to the number the text reads as.
QString FixedText(const Number &x, int d, Number *read = nullptr)
{
    d = std::max(d, 0);
    if (!x.exact) {
        QString text = QString::number(x.d, 'f', d);
        if (read)
            *read = NumberOf(text);
        return text;
    }
    const Number r = Rounded(x, d);
    bool parse = read != nullptr;
    if (read) {
        // The digits of the text with d decimals, as reading them keeps them while they have at most 15.
        constexpr qint64 Digits15 = 1000000000000000;
        const qint64 p = d <= 18 ? Pow10(d - r.scale) : 0;
        const qint64 a = r.m < 0 ? -r.m : r.m;
        if (p > 0 && a < Digits15 / p) {
            *read = Number{r.m * p, qint8(d), true, 0};
            parse = false;
        }
    }
    const Digits digits = SplitDigits(r.m, r.scale);
    const bool negative = r.m < 0;
    QString out(qsizetype(negative) + digits.Whole + (d > 0 ? 1 + d : 0), Qt::Uninitialized);
    char16_t *o = reinterpret_cast<char16_t *>(out.data());
    if (negative)
        *o++ = u'-';
    o = std::copy(digits.Text, digits.Text + digits.Whole, o);
    if (d > 0) {
        *o++ = u'.';
        o = std::copy(digits.Text + digits.Whole, digits.Text + digits.Size, o);
        std::fill(o, o + (d - (digits.Size - digits.Whole)), u'0');
    }
    if (parse)
        *read = NumberOf(out);
    return out;
}

// The number FixedText(x, d) reads as, when it is found without writing the text: x exact and the rounded
// digits at most 15. False when only the text tells.
bool FixedNumber(const Number &x, int d, Number &read)
{
    d = std::max(d, 0);
    if (!x.exact || d > 18)
        return false;
    const Number r = Rounded(x, d);
    constexpr qint64 Digits15 = 1000000000000000;
    const qint64 p = Pow10(d - r.scale);
    const qint64 a = r.m < 0 ? -r.m : r.m;
    if (p <= 0 || a >= Digits15 / p)
        return false;
    read = Number{r.m * p, qint8(d), true, 0};
    return true;
}

Number Divided(const Number &x, int factor)
{
    return EvalNumbers::Divide(x, Number::Whole(factor));
}

// FormatNumber of the number's text, written from the number itself into out: cut (never rounded) to the decimals.
// False (out untouched) for a number only its text can be cut from.
using CutText = QVarLengthArray<char16_t, 64>;
bool CutDigits(const Number &x, int decimals, bool comma, CutText &out)
{
    constexpr qint64 Exact = qint64(1) << 53;
    if (!x.exact || x.m >= Exact || x.m <= -Exact)
        return false;
    const Digits digits = SplitDigits(x.m, x.scale);
    const char16_t *fraction = digits.Text + digits.Whole;
    // The general text drops trailing zeros of the fraction; a whole number has no point.
    int kept = digits.Size - digits.Whole;
    while (kept > 0 && fraction[kept - 1] == u'0')
        --kept;
    const int shown = decimals > 0 ? decimals : kept;
    const int copied = std::min(kept, shown);
    // Digit groups: the last three whole digits, groups of three (or two in the Indian grouping) before them.
    const int whole = digits.Whole;
    const int group = Current().Millions ? 3 : 2;
    const bool grouped = comma && whole > 3;
    const int rest = whole - 3;
    const int commas = grouped ? (rest + group - 1) / group : 0;
    const bool negative = x.m < 0;
    out.resize(qsizetype(negative) + whole + commas + (shown > 0 ? 1 + shown : 0));
    char16_t *o = out.data();
    if (negative)
        *o++ = u'-';
    if (!grouped) {
        o = std::copy(digits.Text, digits.Text + whole, o);
    } else {
        int at = rest % group == 0 ? group : rest % group;
        o = std::copy(digits.Text, digits.Text + at, o);
        for (; at < rest; at += group) {
            *o++ = u',';
            o = std::copy(digits.Text + at, digits.Text + at + group, o);
        }
        *o++ = u',';
        o = std::copy(digits.Text + rest, digits.Text + whole, o);
    }
    if (shown > 0) {
        *o++ = u'.';
        o = std::copy(fraction, fraction + copied, o);
        std::fill(o, o + (shown - copied), u'0');
    }
    return true;
}

// CutDigits as a text.
QString CutNumber(const Number &x, int decimals, bool comma)
{
    CutText out;
    if (!CutDigits(x, decimals, comma, out))
        return TKorvexQuery::FormatNumber(NumberText(x), decimals, comma);
    return QStringView(out.data(), out.size()).toString();
}

// Whether the UTF-8 bytes are ASCII and the very characters of the text.
bool SameAscii(const QString &text, QByteArrayView bytes)
{
    if (text.size() != bytes.size())
        return false;
    const char16_t *t = reinterpret_cast<const char16_t *>(text.constData());
    for (qsizetype i = 0; i < bytes.size(); ++i)
        if (uchar(bytes[i]) >= 0x80 || t[i] != char16_t(uchar(bytes[i])))
            return false;
    return true;
}

// Nothing but white space (or nothing), as trimmed() would leave it empty.
bool IsBlankText(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });
}

bool ContainsNoCase(const QString &tag, QLatin1String code)
{
    return tag.contains(code, Qt::CaseInsensitive);
}

// A relation key: the field's value, compared as a number with another number, else as its text.
struct Key
{
    bool Exhausted = true;
    bool IsNumber = false;
    double Value = 0;
    QByteArray Text;
};

int CompareKeys(const Key &a, const Key &b)
{
    if (a.IsNumber && b.IsNumber)
        return a.Value < b.Value ? -1 : (a.Value > b.Value ? 1 : 0);
    const int c = std::strcmp(a.Text.constData(), b.Text.constData());
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Numbers and captions

QString TKorvexQuery::FormatNumber(const QString &text, int decimals, bool applyComma)
{
    if (text.isEmpty())
        return {};
    QString s = StripSeparators(text).trimmed();
    bool isNumber = false;
    s.toDouble(&isNumber);
    if (!isNumber)
        return text;
    const qsizetype point = s.indexOf(u'.');
    if (point >= 0) {
        if (decimals > 0) {
            QString fraction = s.mid(point + 1);
            fraction = fraction.left(decimals) + QString(std::max<qsizetype>(decimals - fraction.size(), 0), u'0');
            s = s.left(point + 1) + fraction;
        }
    } else if (decimals > 0) {
        s += u'.' + QString(decimals, u'0');
    }
    if (applyComma)
        s = FormatDigitGroups(s);
    return s;
}

QString TKorvexQuery::ExpandCaption(const QString &kind, const QString &text)
{
    QString result = text;
    // A value may itself hold "{...}": the expansion stops after a bounded number of rounds.
    for (int round = 0; round < 64; ++round) {
        const qsizetype open = result.indexOf(u'{');
        const qsizetype close = open < 0 ? -1 : result.indexOf(u'}', open);
        if (open < 0 || close < 0)
            break;
        const QString before = result.left(open);
        const QString name = result.mid(open + 1, close - open - 1);
        const QString after = result.mid(close + 1);
        const int column = ColumnIndex(name);
        QString value;
        if (name.trimmed().compare(QLatin1String("factor"), Qt::CaseInsensitive) == 0) {
            value = Factor < 2 ? QStringLiteral(" in Actuals")
                               : QStringLiteral(" in ") + QString::number(Factor) + QStringLiteral("'s");
        } else if (kind.compare(QLatin1String("footercaption"), Qt::CaseInsensitive) == 0 && column > 0) {
            value = PreviousValues.value(column - 1).trimmed();
        } else if (kind.compare(QLatin1String("headercaption"), Qt::CaseInsensitive) == 0 && column > 0) {
            value = column >= 1 && column <= CurrentValues.size() ? currentText(column - 1).trimmed() : QString();
        } else if (!name.trimmed().isEmpty()) {
            value = m_eval->Evaluate(name) ? m_eval->Result.toString().trimmed() : QString();
        }
        result = before.isEmpty() && after.isEmpty() ? value : before + u' ' + value + u' ' + after;
    }
    return result;
}

QString TKorvexQuery::FontLettersToTags(const QString &text)
{
    const QString t = text.toLower().trimmed();
    const bool boldTwoLetters = t.contains(QLatin1String("bt")) && !t.contains(QLatin1String("cb"))
        && !t.contains(QLatin1String("gt"));
    QString out;
    for (qsizetype i = 0; i < t.size();) {
        const QChar c = t[i];
        const bool single = QStringView(u"bilsu").contains(c) && !(c == u'b' && boldTwoLetters);
        if (single) {
            out += u'[' + QString(c) + u']';
            ++i;
        } else {
            out += u'[' + t.mid(i, 2) + u']';
            i += 2;
        }
    }
    return out;
}

// ---------------------------------------------------------------------------------------------------------------
// Measuring and wrapping

QFont TKorvexQuery::measureFont(int column, bool withStyle) const
{
    QFont font = GridFont;
    const int no = m_columns[size_t(column - 1)].ColumnNo;
    for (const TRCRecord &f : m_columnFonts) {
        if (f.ColumnNo != no)
            continue;
        if (!f.FontName.trimmed().isEmpty())
            font.setFamily(f.FontName.trimmed());
        if (f.FontSize > 0)
            font.setPointSize(f.FontSize);
        if (!withStyle)
            break;
        font.setBold(f.Font.bold());
        font.setItalic(f.Font.italic());
        font.setUnderline(f.Font.underline());
        font.setStrikeOut(f.Font.strikeOut());
        break;
    }
    return font;
}

const TextMeasurer::Font &TKorvexQuery::columnMeasure(int column)
{
    // Asked for every cell: the font found before is answered first.
    if (m_columnMeasures.size() == m_columns.size()) [[likely]]
        if (const TextMeasurer::Font *font = m_columnMeasures[size_t(column - 1)]) [[likely]]
            return *font;
    // The grid is measured at the screen's 96 dots per inch.
    if (!m_measurer)
        m_measurer = std::make_unique<TextMeasurer>(96);
    if (m_columnMeasures.size() != m_columns.size())
        m_columnMeasures.assign(m_columns.size(), nullptr);
    const TextMeasurer::Font *&font = m_columnMeasures[size_t(column - 1)];
    if (!font)
        font = &m_measurer->Get(measureFont(column));
    return *font;
}

int TKorvexQuery::columnOfNo(int columnNo) const
{
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].ColumnNo == columnNo)
            return int(i) + 1;
    return -1;
}

int TKorvexQuery::WriteWrapped(const QString &text, int row, bool useDisplay, int width, int column, qreal *fittedWidth)
{
    if (!m_grid || column < 1 || column > int(m_columns.size()))
        return 0;
    const TColData &c = m_columns[size_t(column - 1)];
    QString rest = text;
    if (useDisplay && c.DisplayExpression >= 0) {
        m_eval->AssignVariableAt(c.Variable, c.TypeLetter(), text);
        m_eval->RunPrepared(c.DisplayExpression);
        rest = m_eval->Result.toString();
    }
    const TextMeasurer::Font &font = columnMeasure(column);
    const qreal limit = width <= 0 ? 150 : width;
    // A text that fits and holds nothing to cut at or remove goes into its cell as it is.
    {
        qreal w = 0;
        bool plain = true;
        for (const QChar ch : std::as_const(rest)) {
            const char16_t u = ch.unicode();
            if (u == u'~' || u == u'\r' || u == 0xBF || u == 0xC6) {
                plain = false;
                break;
            }
            w += font.Width(ch);
        }
        if (plain && w < limit) {
            if (IsBlankText(rest))
                return 0;
            ensureRow(row);
            m_grid->SetCell(column, row, rest);
            if (fittedWidth)
                *fittedWidth = w;
            return 1;
        }
    }
    int rows = 0;
    while (!IsBlankText(rest)) {
        // The longest prefix narrower than the column; 10 characters when not even one fits.
        qsizetype fit = 0;
        qreal w = 0;
        while (fit < rest.size() && w + font.Width(rest[fit]) < limit)
            w += font.Width(rest[fit++]);
        const qsizetype m = fit == 0 ? 10 : fit;
        qsizetype cut = m;
        if (rest.size() <= m) {
            cut = rest.size();
        } else {
            const qsizetype tilde = rest.left(m).indexOf(u'~');
            if (tilde >= 0) {
                rest.remove(tilde, 1);
                cut = tilde;
            } else {
                for (qsizetype p = m; p >= 2; --p) {
                    const QChar ch = rest[p - 1];
                    if (ch == u' ' || ch == u',' || ch == u'.') {
                        cut = p;
                        break;
                    }
                }
            }
        }
        QString line = rest.left(cut);
        rest = rest.mid(cut);
        const qsizetype tilde = line.indexOf(u'~');
        if (tilde >= 0) {
            rest = line.mid(tilde + 1) + rest;
            line.truncate(tilde);
        }
        const qsizetype cr = line.indexOf(u'\r');
        if (cr >= 0) {
            rest = line.mid(cr + 2) + rest;
            line.truncate(cr);
        }
        line.remove(QChar(0xBF));
        line.remove(QChar(0xC6));
        ensureRow(row + rows);
        m_grid->SetCell(column, row + rows, line);
        ++rows;
    }
    return rows;
}

// ---------------------------------------------------------------------------------------------------------------
// Columns

void TKorvexQuery::CreateColumns()
{
    if (Tracing())
        TraceLine(QStringLiteral("# 2#Creating Columns"));
    const QString activeCol = m_eval->GetVariable(QStringLiteral("ActiveCol"));
    TQuery &q = *GetWorkQuery(QStringLiteral("QueryCols"));
    const int count = q.RecordCount();
    OutputRow = 0;
    if (m_grid) {
        m_grid->SetRowCount(0);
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
            q.LocateKey(QStringLiteral("QueryColsid"), c.ColumnId);
        }
        int rows = 1;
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
        l.CaptionColumn = caption > 0 ? caption : 1;
        // Without a caption column of its own the level's captions go to the first column shown: a hidden first
        // column would swallow them.
        for (size_t k = size_t(l.CaptionColumn) - 1; caption <= 0 && k < m_columns.size() && m_columns[k].Hidden; ++k)
            l.CaptionColumn = int(k) + 2;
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
        if (op > 0)
            b.Opening = m_eval->Prepare(GetExpression(op));
        if (cl > 0)
            b.Closing = m_eval->Prepare(GetExpression(cl));
        m_balances.push_back(b);
    }
    balances.First();

    if (m_grid)
        for (int r = 1; r < m_grid->FixedRows(); ++r)
            m_grid->SetTag(r, m_grid->Tag(r) + QStringLiteral("[b][l]"));
    m_eval->RegisterVariable(QStringLiteral("ActiveCol"), u'n', activeCol);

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

const TColData *TKorvexQuery::columnById(qint64 id) const
{
    for (const TColData &c : m_columns)
        if (c.ColumnId == id)
            return &c;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------------------------
// Values

void TKorvexQuery::clearedValue(QStringList &list, int i)
{
    list[i] = IsNumberType(m_columns[size_t(i)]) ? QStringLiteral("0") : QString();
    if (&list == &CurrentValues && size_t(i) < m_currentPending.size())
        m_currentPending[size_t(i)] = NoPending;
    else if (&list == &PreviousValues && size_t(i) < m_previousPending.size())
        m_previousPending[size_t(i)] = NoPending;
}

QString TKorvexQuery::pendingText(quint8 kind, const Number &n, int column) const
{
    return kind == PendingFixed ? FixedText(n, m_columns[size_t(column)].Decimals) : NumberText(n);
}

const QString &TKorvexQuery::currentText(int i)
{
    if (size_t(i) < m_currentPending.size() && m_currentPending[size_t(i)] && i < CurrentValues.size()) {
        CurrentValues[i] = pendingText(m_currentPending[size_t(i)], m_currentNumbers[size_t(i)], i);
        m_currentPending[size_t(i)] = NoPending;
    }
    return CurrentValues.at(i);
}

const QString &TKorvexQuery::previousText(int i)
{
    if (size_t(i) < m_previousPending.size() && m_previousPending[size_t(i)] && i < PreviousValues.size()) {
        PreviousValues[i] = pendingText(m_previousPending[size_t(i)], m_previousNumbers[size_t(i)], i);
        m_previousPending[size_t(i)] = NoPending;
    }
    return PreviousValues.at(i);
}

TKorvexQuery::Number TKorvexQuery::previousNumber(int i) const
{
    if (size_t(i) < m_previousPending.size() && m_previousPending[size_t(i)])
        return m_previousNumbers[size_t(i)];
    return NumberOf(PreviousValues.value(i));
}

void TKorvexQuery::syncValueTexts()
{
    for (size_t i = 0; i < m_currentPending.size(); ++i)
        if (m_currentPending[i])
            currentText(int(i));
    for (size_t i = 0; i < m_previousPending.size(); ++i)
        if (m_previousPending[i])
            previousText(int(i));
}

void TKorvexQuery::resetNumbers()
{
    const size_t n = m_columns.size();
    m_currentNumbers.assign(n, Number{});
    m_grandNumbers.assign(n, Number{});
    m_levelNumbers.assign(m_levels.size(), std::vector<Number>(n, Number{}));
}

TKorvexQuery::Number &TKorvexQuery::grandNumber(int i)
{
    Number &n = m_grandNumbers[size_t(i)];
    const QString &text = GrandTotals.at(i);
    if (text.constData() != m_grandWritten[size_t(i)].constData()) {
        n = NumberOf(text);
        m_grandStale[size_t(i)] = 0;
    }
    return n;
}

TKorvexQuery::Number &TKorvexQuery::levelNumber(int k, int i)
{
    Number &n = m_levelNumbers[size_t(k)][size_t(i)];
    const QString &text = SubTotals.at(k).at(i);
    if (text.constData() != m_levelWritten[size_t(k)][size_t(i)].constData()) {
        n = NumberOf(text);
        m_levelStale[size_t(k)][size_t(i)] = 0;
    }
    return n;
}

void TKorvexQuery::writeGrand(int i)
{
    m_grandStale[size_t(i)] = 1;
}

void TKorvexQuery::writeLevel(int k, int i)
{
    m_levelStale[size_t(k)][size_t(i)] = 1;
}

void TKorvexQuery::clearLevel(int k, int i)
{
    m_levelNumbers[size_t(k)][size_t(i)] = Number{};
    clearedValue(SubTotals[k], i);
    m_levelWritten[size_t(k)][size_t(i)] = SubTotals[k][i];
    m_levelStale[size_t(k)][size_t(i)] = 0;
}

void TKorvexQuery::syncTotalTexts()
{
    syncValueTexts();
    for (size_t i = 0; i < m_grandStale.size(); ++i)
        if (m_grandStale[i]) {
            GrandTotals[int(i)] = NumberText(m_grandNumbers[i]);
            m_grandWritten[i] = GrandTotals[int(i)];
            m_grandStale[i] = 0;
        }
    for (size_t k = 0; k < m_levelStale.size(); ++k)
        for (size_t i = 0; i < m_levelStale[k].size(); ++i)
            if (m_levelStale[k][i]) {
                SubTotals[int(k)][int(i)] = NumberText(m_levelNumbers[k][i]);
                m_levelWritten[k][i] = SubTotals[int(k)][int(i)];
                m_levelStale[k][i] = 0;
            }
}

void TKorvexQuery::ResetValues()
{
    const int n = int(m_columns.size());
    CurrentValues.clear();
    CurrentValues.resize(n);
    PreviousValues = CurrentValues;
    GrandTotals = CurrentValues;
    for (int i = 0; i < n; ++i) {
        clearedValue(CurrentValues, i);
        clearedValue(PreviousValues, i);
        clearedValue(GrandTotals, i);
    }
    resetNumbers();
    SubTotals.clear();
    for (size_t k = 0; k < m_levels.size(); ++k)
        SubTotals << PreviousValues;
    m_grandWritten.assign(GrandTotals.cbegin(), GrandTotals.cend());
    m_levelWritten.assign(m_levels.size(), m_grandWritten);
    m_grandStale.assign(size_t(n), 0);
    m_levelStale.assign(m_levels.size(), m_grandStale);
    m_currentPending.assign(size_t(n), NoPending);
    m_previousPending.assign(size_t(n), NoPending);
    m_previousNumbers.assign(size_t(n), Number{});
    FirstRow = true;
    GroupBreak = false;
    GroupValue.clear();
    NextGroupValue.clear();
}

void TKorvexQuery::setCurrent(int i, const QString &text)
{
    CurrentValues[i] = text;
    if (size_t(i) < m_currentPending.size())
        m_currentPending[size_t(i)] = NoPending;
    if (IsNumberType(m_columns[size_t(i)]))
        m_currentNumbers[size_t(i)] = NumberOf(text);
}

void TKorvexQuery::setCurrent(int i, const Number &value)
{
    m_currentNumbers[size_t(i)] = value;
    CurrentValues[i] = NumberText(value);
    if (size_t(i) < m_currentPending.size())
        m_currentPending[size_t(i)] = NoPending;
}

void TKorvexQuery::setColumnVariables(const QStringList &values)
{
    for (size_t i = 0; i < m_columns.size(); ++i)
        m_eval->AssignVariableAt(m_columns[i].Variable, m_columns[i].TypeLetter(), values.value(int(i)));
}

QString TKorvexQuery::evaluatedNumber(const TColData &c, const TEvalResult &result, Number *read) const
{
    // 15 significant digits in fixed notation with the column's decimals; empty (or no number) counts as 0. An
    // exact number reads as its text, so it is written without the text.
    const Number *number = result.Number();
    return FixedText(number && number->exact ? *number : NumberOf(result.toString()), c.Decimals, read);
}

QString TKorvexQuery::formatTotal(const TColData &c, const Number &value)
{
    if (c.DisplayExpression < 0)
        return CutNumber(value, c.Decimals, c.ApplyComma);
    m_eval->AssignVariableAt(c.Variable, u'n', NumberText(value));
    m_eval->RunPrepared(c.DisplayExpression);
    return m_eval->Result.toString();
}

void TKorvexQuery::InitTotals()
{
    for (const TColData &c : m_columns) {
        if (!IsNumberType(c)) {
            m_eval->AssignVariableAt(c.Variable, c.TypeLetter(), QString());
            continue;
        }
        m_eval->AssignVariableAt(c.TotalVariable, u'n', QStringLiteral("0"));
        m_eval->AssignVariableAt(c.GroupVariable, u'n', QStringLiteral("0"));
        for (const SubtotalLevel &l : m_levels)
            m_eval->RegisterVariable(QStringLiteral("tot") + QString::number(l.Order) + c.ColumnName, u'n', QString());
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Records

void TKorvexQuery::resolveFields()
{
    for (TColData &c : m_columns) {
        c.Field = -1;
        const bool reads = c.ValueExpression < 0 || c.SqlNumber > 0;
        if (!reads || c.ResultSet < 1 || c.ResultSet > m_resultSets.size())
            continue;
        TQuery &set = *m_resultSets[c.ResultSet - 1];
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

QString TKorvexQuery::fieldText(const TColData &c, Number *read, bool *wasRead, bool *textLater)
{
    if (c.Field < 0)
        return {};
    const int set = c.ResultSet - 1;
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
        const bool own = !std::less<>()(&c, first) && std::less<>()(&c, end);
        const qsizetype column = own ? qsizetype(&c - first) : -1;
        const QString *before = own && column < CurrentValues.size() ? &CurrentValues.at(column) : nullptr;
        if (before && !before->isNull() && SameAscii(*before, v.text))
            text = *before;
        else
            text = QString::fromUtf8(v.text);
    } else if (v.kind != TQuery::StoredValue::Null)
        text = q.Fields(c.Field).AsString();
    // A date is shown in the program's short date form, whatever form the row stores it in.
    if (c.TypeLetter() == u'd') {
        const QDateTime date = SqlDialect::ParseStoredDateTime(text.trimmed());
        if (date.isValid())
            return ShortDateText(date.date());
    }
    return text;
}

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
        const int cmp = haveCurrent ? CompareKeys(k, current) : -1;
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
        if (!m_lastKeys[size_t(j)].isNull() && Tracing()) {
            Key previous;
            previous.Exhausted = false;
            bool isNumber = false;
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

bool TKorvexQuery::mergedRowLeft() const
{
    for (int j = 0; j < Activity.size() && j < m_relations.size(); ++j)
        if (Activity[j] == u'T' && !m_relations[j].trimmed().isEmpty())
            return true;
    return false;
}

void TKorvexQuery::startRecords()
{
    EndOfData = false;
    RecordCounter = 1;
    m_lastKeys.clear();
    if (!m_resultSets.isEmpty() && !m_relations.value(0).trimmed().isEmpty()) {
        mergeRelatedRows();
        EndOfData = !mergedRowLeft();
    } else {
        Activity = QStringLiteral("T");
        EndOfData = m_resultSets.isEmpty() || m_resultSets[0]->Eof();
    }
}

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
        NextRecord(*m_resultSets[0]);
        EndOfData = m_resultSets[0]->Eof();
    }
    ++RecordCounter;
    setDbRow();
}

bool TKorvexQuery::rowPasses()
{
    if (!FilterText.trimmed().isEmpty()) {
        struct Restriction
        {
            TKorvexEVAL &eval;
            bool was;
            ~Restriction() { eval.Restricted = was; }
        } restriction{*m_eval, m_eval->Restricted};
        m_eval->Restricted = FilterRestricted;
        if (!m_eval->Evaluate(FilterText))
            throw Exception(m_eval->LastError);
        return m_eval->Result.toString().toLower() == QLatin1String("t");
    }
    if (m_rowFilter < 0)
        return true;
    if (Tracing())
        TraceLine(QStringLiteral("# 3#Evaluating filter expression"));
    m_eval->RunPrepared(m_rowFilter);
    return m_eval->Result.toString().toUpper() != QLatin1String("F");
}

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
        if (const quint8 pending = m_currentPending[size_t(i)]) {
            m_previousPending[size_t(i)] = pending;
            m_previousNumbers[size_t(i)] = m_currentNumbers[size_t(i)];
            continue;
        }
        m_previousPending[size_t(i)] = NoPending;
        QString &previous = PreviousValues[i];
        const QString &current = CurrentValues.at(i);
        if (!(previous.isSharedWith(current) && previous.constData() == current.constData()
              && previous.size() == current.size()))
            previous = current;
    }
}

void TKorvexQuery::ensureRow(int row)
{
    if (m_grid && !NoGridGrowth && row >= m_grid->RowCount())
        m_grid->SetRowCount(row + 1);
}

void TKorvexQuery::newOutputRow()
{
    ++OutputRow;
    ensureRow(OutputRow);
    setDbRow();
}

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
            if (tracing)
                TraceLine(QStringLiteral("# 4#") + c.ColumnName + QStringLiteral(" - evaluating expression"));
            m_eval->RunPrepared(c.ValueExpression);
            if (number) {
                const Number *result = m_eval->Result.Number();
                if (result && result->exact && FixedNumber(*result, c.Decimals, n))
                    pending = PendingFixed;
                else
                    value = evaluatedNumber(c, m_eval->Result, &n);
            } else {
                value = m_eval->Result.toString();
            }
            read = number;
        }
        if (number && !read)
            n = NumberOf(value);
        if (c.RunningTotal && number) {
            n = EvalNumbers::Add(n, previousNumber(int(i)));
            value = NumberText(n);
            read = false;
            pending = NoPending;
        }
        if (c.SqlNumber > 0 && c.ValueExpression >= 0) {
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
        if (!pending)
            CurrentValues[int(i)] = value;
        m_currentPending[i] = pending;
        if (number)
            m_currentNumbers[i] = n;
        if (pending)
            m_eval->AssignExactNumberAt(c.Variable, n, pending == PendingFixed ? c.Decimals : -1);
        else if (number && read)
            m_eval->AssignNumberTextAt(c.Variable, value, n);
        else
            m_eval->AssignVariableAt(c.Variable, c.TypeLetter(), value);
        if (tracing)
            TraceLine(QStringLiteral("# 4#") + c.ColumnName + QStringLiteral(" = ") + currentText(int(i)));
    }
}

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
                    take = m_eval->Result.toString().compare(QLatin1String("t"), Qt::CaseInsensitive) == 0;
                }
                if (number) {
                    const Number add = take ? NumberOf(value) : Number{};
                    setCurrent(i, EvalNumbers::Add(m_currentNumbers[size_t(i)], add));
                } else {
                    const QString &cur = CurrentValues[i];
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
                syncTotalTexts();
                m_eval->AssignVariableAt(c.TotalVariable, u'n', GrandTotals.value(i));
                m_eval->AssignVariableAt(c.GroupVariable, u'n', CurrentValues[i]);
            }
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
        if (EndOfData)
            break;
        if (groupColumn <= 0) {
            NextGroupValue = firstActiveGroupValue();
        } else {
            NextGroupValue.clear();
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
        for (size_t i = 0; i < m_columns.size(); ++i)
            m_eval->AssignVariableAt(m_columns[i].Variable, m_columns[i].TypeLetter(), snapshot[i]);
    } while (NextGroupValue == GroupValue && !EndOfData && !GroupEndsHere());
    GroupValue = NextGroupValue;
}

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
        if (!GroupMode)
            m_eval->AssignNumberAt(c.TotalVariable, grand);
    }
}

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

// ---------------------------------------------------------------------------------------------------------------
// Value rows

void TKorvexQuery::DisplayRow()
{
    ++ValueRowCount;
    const bool tracing = Tracing();
    if (tracing)
        TraceLine(QStringLiteral("# 3#Displaying columns"));
    bool content = false;
    int extraRows = 0;
    const int row = OutputRow;
    QString tag = m_grid ? m_grid->Tag(row) : QString();
    for (size_t i = 0; i < m_columns.size(); ++i) {
        const TColData &c = m_columns[i];
        const int col = int(i) + 1;
        if (!m_labels.isEmpty())
            FireEvent(QStringLiteral("beforedisplaycol"), c.ColumnName.toLower());
        if (tracing && c.DisplayExpression >= 0)
            TraceLine(QStringLiteral("# 4#") + c.ColumnName + QStringLiteral("- evaluating dDisplay expression"));
        if (c.ComputeLater)
            m_laterCells.push_back(LaterCell{int(i), row, c.ValueExpression});
        const QString &value = CurrentValues.at(int(i));
        QString cell;
        CutText digits;
        qreal measured = -1; // the width of a text the wrap writer put into its cell as it is
        QStringView written; // the text put into the cell, when it is known without reading it
        bool known = false;
        if (!IsNumberType(c)) {
            if (!(c.NoRepeat && value == PreviousValues.value(int(i)))) {
                if (!value.isEmpty())
                    content = true;
                if (c.Hidden || !WrapMode) {
                    if (m_grid) {
                        m_grid->SetCell(col, row, value);
                        written = value;
                        known = true;
                    }
                } else {
                    const int rows = WriteWrapped(value, row, true, c.Width, col, &measured);
                    extraRows = std::max(extraRows, rows - 1);
                    if (measured >= 0 && c.DisplayExpression < 0) {
                        written = value;
                        known = true;
                    }
                }
            }
            if (PageSkipColumn > 0 && m_grid)
                tag += u'[' + m_grid->Cell(PageSkipColumn, row) + u']';
        } else {
            Number x = m_currentNumbers[i];
            if (!(c.ZeroOff && IsZero(x))) {
                if (!IsZero(x))
                    content = true;
                if (c.ApplyFactor)
                    x = Divided(x, Factor);
                // The digits go into the cell from the stack; a display expression reads them as its value.
                if (CutDigits(x, c.Decimals, c.ApplyComma, digits))
                    written = QStringView(digits.data(), digits.size());
                else
                    written = cell = CutNumber(x, c.Decimals, c.ApplyComma);
                if (c.DisplayExpression >= 0) {
                    m_eval->AssignVariableAt(c.Variable, u'n', written.toString());
                    m_eval->RunPrepared(c.DisplayExpression);
                    written = cell = m_eval->Result.toString();
                }
            }
            if (m_grid) {
                m_grid->SetCell(col, row, written);
                known = true;
            }
        }
        // The longest text of the column, in wrap mode padded with "W" up to the column's width.
        if (m_grid) {
            QString read;
            if (!known || row >= m_grid->RowCount()) {
                read = m_grid->Cell(col, row);
                written = read;
            }
            const QStringView text = written.isEmpty() ? QStringView(u"W") : written;
            qsizetype padding = 0;
            if (WrapMode) {
                const TextMeasurer::Font &font = columnMeasure(col);
                const qreal w = measured >= 0 ? measured : font.Width(text);
                const qreal wide = font.Width(u'W');
                if (w < c.Width && wide > 0)
                    padding = qsizetype(std::ceil((c.Width - w) / wide));
            }
            if (text.size() + padding > LongestTexts[int(i)].size())
                LongestTexts[int(i)] = text.toString() + QString(padding, u'W');
        }
    }
    if (m_grid)
        m_grid->SetTag(row, tag.isEmpty() ? QStringLiteral("[v]") : tag + QStringLiteral("[v]"));
    if (!m_copyTableNames.isEmpty() && !DesignerMode)
        CopyRowToTables(m_copyTableNames, row);
    OutputRow += extraRows;
    if (!content) {
        // Nothing to show: the row is taken back.
        if (m_grid) {
            for (int r = row; r <= OutputRow; ++r)
                for (int col = 0; col < m_grid->ColCount(); ++col)
                    m_grid->SetCell(col, r, QString());
            if (!NoGridGrowth)
                m_grid->SetRowCount(std::max(row, m_grid->FixedRows() + 1));
        }
        OutputRow = row - 1;
    }
    if (m_lineSpace)
        newOutputRow();
}

void TKorvexQuery::writeValueRow()
{
    if (FirstRow)
        PrintGroupHeadings();
    detectGroupBreaks();
    accumulateTotals();
    newOutputRow();
    LastValueRow = OutputRow;
    if (!m_runningTotalColumns.empty() && GroupBreak)
        restartRunningTotals();
    DisplayRow();
    accumulateSubtotals();
    keepPreviousValues();
}

// What every fill starts from: no cell fonts or later cells, the values and totals reset, the group and line-space
// settings of the IView, the fields resolved, the first record read and the opening stock variables at zero.
void TKorvexQuery::beginRows()
{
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

void TKorvexQuery::BeginFlatRows()
{
    m_levels.clear();
    beginRows();
    GroupMode = false;
    m_lineSpace = false;
}

void TKorvexQuery::WriteFlatRow()
{
    newOutputRow();
    LastValueRow = OutputRow;
    accumulateTotals();
    DisplayRow();
    keepPreviousValues();
}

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
    if (NoRows)
        return;
    const bool tracing = Tracing();
    while (!EndOfData) {
        if (tracing)
            TraceLine(QStringLiteral("# 2#Row ") + QString::number(RecordCounter));
        if (GroupMode)
            PrepareGroup();
        else
            EvaluateRow();
        if (rowPasses())
            writeValueRow();
        if (!GroupMode)
            advanceRecords();
    }
    afterFill();
}

void TKorvexQuery::ProcessRows()
{
    OutputRow = 1;
    while (!EndOfData) {
        if (GroupMode)
            PrepareGroup();
        else
            EvaluateRow();
        const bool passes = rowPasses();
        if (passes) {
            if (FirstRow)
                PrintGroupHeadings();
            detectGroupBreaks();
            newOutputRow();
            if (!m_runningTotalColumns.empty() && GroupBreak)
                restartRunningTotals();
            accumulateSubtotals();
            keepPreviousValues();
        }
        if (!GroupMode)
            advanceRecords();
        if (passes) {
            syncTotalTexts();
            return;
        }
    }
    for (int i = 0; i < CurrentValues.size(); ++i) {
        clearedValue(CurrentValues, i);
        m_currentNumbers[size_t(i)] = Number{};
    }
    CheckGroupBreak();
    TQuery &master = *GetWorkQuery(QStringLiteral("QueryMaster"));
    if (master.FieldByName(QStringLiteral("grandtotal")).AsString().trimmed().compare(QLatin1String("t"), Qt::CaseInsensitive) == 0)
        PrintGrandTotal();
}

void TKorvexQuery::afterFill()
{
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
    const int fixed = m_grid->FixedRows();
    for (int r = fixed + 1; r < m_grid->RowCount(); ++r) {
        if (m_grid->Tag(r).contains(QLatin1String("[GT]")))
            break;
        if ((r - fixed) % lines == 0)
            m_grid->SetTag(r - 1, m_grid->Tag(r - 1) + QStringLiteral("[skip]"));
    }
}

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

void TKorvexQuery::computeLaterCells()
{
    if (!m_grid)
        return;
    for (const LaterCell &later : m_laterCells) {
        for (int i = 0; i < later.Column; ++i) {
            const TColData &c = m_columns[size_t(i)];
            QString text = m_grid->Cell(i + 1, later.Row);
            if (IsNumberType(c))
                text = StripSeparators(text);
            m_eval->AssignVariableAt(c.Variable, c.TypeLetter(), text);
        }
        if (later.Expression < 0)
            continue;
        m_eval->RunPrepared(later.Expression);
        m_grid->SetCell(later.Column + 1, later.Row, m_eval->Result.toString());
    }
}

void TKorvexQuery::afterExecute()
{
    applyFontColumn();
    expandHeadingsAndFooters();
    computeLaterCells();
}

// ---------------------------------------------------------------------------------------------------------------
// Group breaks, subtotals, balances and the grand total

void TKorvexQuery::PrintGroupHeadings()
{
    if (m_levels.empty())
        return;
    syncValueTexts();
    setColumnVariables(CurrentValues);
    for (size_t k = 0; k < m_levels.size(); ++k) {
        const SubtotalLevel &l = m_levels[k];
        m_levelCursor = int(k);
        if (!l.HeadingCaption.isEmpty()) {
            const QString caption = l.HeadingCaption.contains(u'{')
                ? ExpandCaption(QStringLiteral("headercaption"), l.HeadingCaption)
                : l.HeadingCaption;
            if (caption.isEmpty())
                continue;
            newOutputRow();
            if (m_grid) {
                m_grid->SetCell(l.CaptionColumn, OutputRow, caption);
                m_grid->SetTag(OutputRow, m_grid->Tag(OutputRow) + QStringLiteral("[b][u][TP][ST]"));
            }
        }
        if (l.PrintBalance && !l.OpCaption.isEmpty())
            PrintBalanceCaption(false, l.CaptionColumn, l.Order);
    }
}

void TKorvexQuery::detectGroupBreaks()
{
    const int n = int(m_levels.size());
    bool changed = false;
    for (const SubtotalLevel &l : m_levels) {
        if (l.Column <= 0)
            throw Exception(QStringLiteral("Invalid Column Name :  ") + l.TotalColumn);
        changed = changed || previousText(l.Column - 1) != currentText(l.Column - 1);
    }
    if (!changed) {
        GroupBreak = false;
        FirstRow = false;
        return;
    }
    syncValueTexts();
    setColumnVariables(PreviousValues);
    for (int k = 0; k < n; ++k) {
        const SubtotalLevel &l = m_levels[size_t(k)];
        if (FirstRow || PreviousValues[l.Column - 1] == CurrentValues[l.Column - 1])
            continue;
        // The break opens this level and every deeper one, so the walk ends here: each footer and heading is
        // written once.
        BreakGroup(l.Order);
        GroupBreak = true;
        for (int j = std::min(k + 1, n); j < n; ++j)
            clearedValue(PreviousValues, m_levels[size_t(j)].Column - 1);
        FireEvent(QStringLiteral("afterprintst"), QString::number(m_levels[size_t(std::min(k + 1, n - 1))].Order));
        break;
    }
    FirstRow = false;
    setColumnVariables(CurrentValues);
}

void TKorvexQuery::BreakGroup(int level)
{
    const int n = int(m_levels.size());
    for (int k = n - 1; k >= 0; --k) {
        const SubtotalLevel &l = m_levels[size_t(k)];
        m_levelCursor = k;
        PrintSubtotalFooter(k);
        if (l.PrintBalance && !l.ClCaption.isEmpty())
            PrintBalanceCaption(true, l.CaptionColumn, l.Order);
        if (l.LineSpace)
            LevelLineSpace();
        if (l.Order == level)
            break;
    }
    for (int k = 0; k < n; ++k) {
        const SubtotalLevel &l = m_levels[size_t(k)];
        if (k + 1 < level)
            continue;
        for (size_t i = 0; i < m_columns.size(); ++i)
            clearLevel(k, int(i));
        m_levelCursor = k;
        setColumnVariables(CurrentValues);
        PrintSubtotalHeading();
        if (l.PrintBalance && !l.OpCaption.isEmpty())
            PrintBalanceCaption(false, l.CaptionColumn, level);
        setColumnVariables(PreviousValues);
    }
}

void TKorvexQuery::LevelLineSpace()
{
    if (OutputRow > 0)
        newOutputRow();
}

void TKorvexQuery::PrintSubtotalFooter(int levelIndex)
{
    FireEvent(QStringLiteral("beforeprintst"), QString::number(levelIndex + 1));
    if (m_eval->GetVariable(QStringLiteral("displaytotal")).compare(QLatin1String("F"), Qt::CaseInsensitive) == 0)
        return;
    const SubtotalLevel &l = m_levels[size_t(levelIndex)];
    const QString caption = l.FooterCaption.contains(u'{')
        ? ExpandCaption(QStringLiteral("footercaption"), l.FooterCaption)
        : l.FooterCaption;
    if (caption.isEmpty() || caption == QLatin1String("0"))
        return;
    bool opened = false;
    for (size_t i = 0; i < m_columns.size(); ++i) {
        const TColData &c = m_columns[i];
        if (!c.DisplayTotal || !IsNumberType(c))
            continue;
        if (!opened)
            newOutputRow();
        opened = true;
        const Number value = levelNumber(levelIndex, int(i));
        QString text;
        if (!(c.ZeroOff && IsZero(value)))
            text = formatTotal(c, c.ApplyFactor ? Divided(value, Factor) : value);
        if (m_grid)
            m_grid->SetCell(int(i) + 1, OutputRow, text);
    }
    if (opened && m_grid) {
        m_grid->SetCell(l.CaptionColumn, OutputRow, caption);
        m_grid->SetTag(OutputRow, m_grid->Tag(OutputRow) + QStringLiteral("[b][u][T][ST]"));
    }
}

void TKorvexQuery::PrintSubtotalHeading()
{
    const SubtotalLevel &l = m_levels[size_t(m_levelCursor)];
    if (m_grid && l.LineSeparator)
        m_grid->SetTag(OutputRow, m_grid->Tag(OutputRow) + QStringLiteral("[lS]"));
    if (m_grid && l.PageSkip)
        m_grid->SetTag(OutputRow, m_grid->Tag(OutputRow) + QStringLiteral("[skip]"));
    if (l.HeadingCaption.isEmpty())
        return;
    newOutputRow();
    const QString caption = l.HeadingCaption.contains(u'{')
        ? ExpandCaption(QStringLiteral("headercaption"), l.HeadingCaption)
        : l.HeadingCaption;
    if (m_grid) {
        m_grid->SetCell(l.CaptionColumn, OutputRow, caption);
        m_grid->SetTag(OutputRow, m_grid->Tag(OutputRow) + QStringLiteral("[b][u][TP][ST]"));
    }
}

void TKorvexQuery::CloseGroups(int level)
{
    for (int k = int(m_levels.size()) - 1; k >= 0; --k) {
        const SubtotalLevel &l = m_levels[size_t(k)];
        m_levelCursor = k;
        PrintSubtotalFooter(k);
        for (size_t i = 0; i < m_columns.size(); ++i)
            clearLevel(k, int(i));
        if (l.PrintBalance && !l.ClCaption.isEmpty())
            PrintBalanceCaption(true, l.CaptionColumn, l.Order);
        if (l.Order == level)
            break;
    }
}

void TKorvexQuery::CheckGroupBreak()
{
    syncTotalTexts();
    m_eval->RegisterVariable(QStringLiteral("LastTotal"), u'c', QStringLiteral("t"));
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (IsNumberType(m_columns[i]))
            m_eval->AssignVariableAt(m_columns[i].TotalVariable, u'n', GrandTotals.value(int(i)));
    for (const SubtotalLevel &l : m_levels) {
        if (l.Column <= 0)
            throw Exception(QStringLiteral("Column   :") + l.TotalColumn + QStringLiteral("Not Found"));
        if (!FirstRow && PreviousValues[l.Column - 1] != CurrentValues[l.Column - 1]) {
            CloseGroups(l.Order);
            break;
        }
    }
    m_eval->RegisterVariable(QStringLiteral("LastTotal"), u'c', QStringLiteral("f"));
}

void TKorvexQuery::accumulateSubtotals()
{
    for (size_t k = 0; k < m_levels.size(); ++k) {
        for (size_t i = 0; i < m_columns.size(); ++i) {
            const TColData &c = m_columns[i];
            if (!IsNumberType(c))
                continue;
            Number &acc = levelNumber(int(k), int(i));
            acc = EvalNumbers::Add(acc, m_currentNumbers[i]);
            writeLevel(int(k), int(i));
            const int order = int(k) + 1;
            const int var = order <= 10 ? c.LevelTotalVariables[size_t(order - 1)]
                                        : m_eval->RegisterVariable(QStringLiteral("tot") + QString::number(order)
                                                                       + c.ColumnName, u'n', QString());
            m_eval->AssignNumberAt(var, acc);
        }
    }
}

void TKorvexQuery::PrintBalanceCaption(bool closing, int captionColumn, int level)
{
    const SubtotalLevel &l = m_levels[size_t(m_levelCursor)];
    const QString raw = closing ? l.ClCaption : l.OpCaption;
    const QString caption = raw.contains(u'{')
        ? ExpandCaption(closing ? QStringLiteral("footercaption") : QStringLiteral("headercaption"), raw)
        : raw;
    if (caption.isEmpty())
        return;
    newOutputRow();
    if (m_grid) {
        for (int col = 0; col < m_grid->TagColumn(); ++col)
            m_grid->SetCell(col, OutputRow, QString());
        m_grid->SetCell(captionColumn, OutputRow, caption);
    }
    if (closing) {
        if (m_grid)
            m_grid->SetTag(OutputRow, m_grid->Tag(OutputRow) + QStringLiteral("[b][T][ST]"));
        PrintClosingBalance(level);
    } else {
        if (m_grid)
            m_grid->SetTag(OutputRow, m_grid->Tag(OutputRow)
                                          + (DesignerMode ? QStringLiteral("[b][ST]") : QStringLiteral("[b][ST][OP]")));
        PrintOpeningBalance(level);
    }
}

int TKorvexQuery::writeBalance(qint64 columnId, int expression, Number &x, QString &text)
{
    const TColData *c = columnById(columnId);
    if (!c)
        throw Exception(QStringLiteral("Querycolsid not found in QueryBalanceDef "));
    const int i = int(c - m_columns.data());
    QString value;
    if (expression >= 0) {
        m_eval->RunPrepared(expression);
        value = evaluatedNumber(*c, m_eval->Result);
    }
    x = NumberOf(value);
    if (c->ZeroOff && IsZero(x))
        text.clear();
    else if (c->ApplyFactor && !value.isEmpty())
        text = formatTotal(*c, Rounded(Divided(x, Factor), 4));
    else
        text = formatTotal(*c, x);
    if (m_grid)
        m_grid->SetCell(i + 1, OutputRow, text);
    if (text.isEmpty())
        text = QStringLiteral("0");
    return i;
}

void TKorvexQuery::PrintOpeningBalance(int level)
{
    for (const BalanceRow &b : m_balances) {
        if (b.TotalNo < level)
            continue;
        Number x;
        QString text;
        const int i = writeBalance(b.ColumnId, b.Opening, x, text);
        const TColData &c = m_columns[size_t(i)];
        if (c.RunningTotal)
            setCurrent(i, EvalNumbers::Add(m_currentNumbers[size_t(i)], NumberOf(StripSeparators(text))));
        for (size_t k = 0; k < m_levels.size(); ++k) {
            Number &acc = levelNumber(int(k), i);
            acc = EvalNumbers::Add(acc, x);
            writeLevel(int(k), i);
            m_eval->RegisterVariable(QStringLiteral("tot") + QString::number(k + 1) + c.ColumnName, u'n',
                                     NumberText(acc));
        }
        m_eval->AssignVariableAt(c.Variable, c.TypeLetter(), text);
    }
}

void TKorvexQuery::PrintClosingBalance(int level)
{
    for (auto b = m_balances.rbegin(); b != m_balances.rend(); ++b) {
        if (b->TotalNo != level)
            continue;
        Number x;
        QString text;
        const TColData &c = m_columns[size_t(writeBalance(b->ColumnId, b->Closing, x, text))];
        m_eval->AssignVariableAt(c.Variable, c.TypeLetter(), text);
    }
}

void TKorvexQuery::PrintGrandTotal()
{
    syncTotalTexts();
    TQuery &master = *GetWorkQuery(QStringLiteral("QueryMaster"));
    const QString flag = master.FieldByName(QStringLiteral("GrandTotal")).AsString().trimmed();
    if (flag.isEmpty() || flag.compare(QLatin1String("f"), Qt::CaseInsensitive) == 0)
        return;
    FireEvent(QStringLiteral("beforeprintgt"));
    if (m_eval->GetVariable(QStringLiteral("displaytotal")).compare(QLatin1String("F"), Qt::CaseInsensitive) == 0)
        return;
    if (!m_grid)
        return;
    m_grid->SetTag(OutputRow, m_grid->Tag(OutputRow) + QStringLiteral("[b][GT]"));
    for (size_t i = 0; i < m_columns.size(); ++i) {
        const TColData &c = m_columns[i];
        if (!c.DisplayTotal || !IsNumberType(c))
            continue;
        QString text;
        if (c.ApplyFactor) {
            const Number v = Rounded(Divided(grandNumber(int(i)), Factor), 4);
            m_eval->AssignVariableAt(c.Variable, u'n', NumberText(v));
            text = formatTotal(c, v);
        } else if (c.DisplayExpression < 0) {
            text = FormatNumber(GrandTotals.value(int(i)), c.Decimals, c.ApplyComma);
        } else {
            m_eval->RunPrepared(c.DisplayExpression);
            text = m_eval->Result.toString();
        }
        bool whole = false;
        if (c.ZeroOff && StripSeparators(text).trimmed().toLongLong(&whole) == 0 && whole)
            text.clear();
        m_grid->SetCell(int(i) + 1, OutputRow, text);
    }
    const int first = columnOfNo(FirstVisibleColumn);
    if (first > 0 && m_grid->Cell(first, OutputRow).isEmpty())
        m_grid->SetCell(first, OutputRow, QStringLiteral("Grand Total"));
    else
        m_grid->SetCell(1, OutputRow, QStringLiteral("Grand Total"));
}

// ---------------------------------------------------------------------------------------------------------------
// The sorted mode: every passing record is evaluated first, the records are sorted by the subtotal columns (texts
// by their code units, numbers of number columns as numbers; records that compare equal keep their order), runs
// of records with one summary value are merged, and only then are the rows, breaks and totals written.

void TKorvexQuery::executeSorted()
{
    OpenResultSQLs();
    if (OnParametersAccepted)
        OnParametersAccepted();
    m_stock->ResetItem();
    m_copyTableNames.clear();
    beginRows();
    if (NoRows)
        return;

    struct Buffered
    {
        QStringList Values;
        std::vector<Number> Numbers;
    };
    std::vector<Buffered> rows;
    while (!EndOfData) {
        if (GroupMode)
            PrepareGroup();
        else
            EvaluateRow();
        if (rowPasses()) {
            accumulateTotals();
            syncValueTexts();
            rows.push_back(Buffered{CurrentValues, m_currentNumbers});
            keepPreviousValues();
        }
        if (!GroupMode)
            advanceRecords();
    }

    std::vector<int> keys;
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
        return false;
    });

    if (m_grid)
        OutputRow = m_grid->FixedRows() - 1;
    const int summary = ColumnIndex(
        GetWorkQuery(QStringLiteral("QueryMaster"))->FieldByName(QStringLiteral("SummaryField")).AsString());
    const int n = int(m_columns.size());
    for (int i = 0; i < n; ++i) {
        clearedValue(CurrentValues, i);
        clearedValue(PreviousValues, i);
        m_currentNumbers[size_t(i)] = Number{};
    }
    FirstRow = true;
    for (size_t r = 0; r < rows.size();) {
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
                    if (IsNumberType(m_columns[size_t(i)]))
                        setCurrent(i, EvalNumbers::Add(m_currentNumbers[size_t(i)], rows[r].Numbers[size_t(i)]));
                    else
                        CurrentValues[i] = rows[r].Values[i];
                }
                ++r;
            } while (r < rows.size() && rows[r].Values[summary - 1] == rows[r - 1].Values[summary - 1]);
        }
        setColumnVariables(CurrentValues);
        if (FirstRow)
            PrintGroupHeadings();
        detectGroupBreaks();
        newOutputRow();
        LastValueRow = OutputRow;
        if (!m_runningTotalColumns.empty() && GroupBreak)
            restartRunningTotals();
        DisplayRow();
        accumulateSubtotals();
        keepPreviousValues();
    }
    afterFill();
    afterExecute();
}
