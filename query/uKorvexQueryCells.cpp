// The cell writing of the IView fill: number texts cut to their decimals, captions with their "{...}" parts
// expanded, font letters as row tags, the column fonts measured and a text wrapped over the rows its width needs.
#include "query/FillHelpers.h"
#include "query/uKorvexQuery.h"

#include "platform/TQuery.h"

namespace {

// Nothing but white space (or nothing), as trimmed() would leave it empty.
bool IsBlankText(QStringView text)
{
    // An empty text counts as blank too, since all_of holds for an empty range.
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });
}

} // namespace

using namespace FillHelpers;

// ---------------------------------------------------------------------------------------------------------------
// Numbers and captions

QString TKorvexQuery::FormatNumber(const QString &text, int decimals, bool applyComma)
{
    if (text.isEmpty())
        return {};
    QString s = StripSeparators(text).trimmed();
    bool isNumber = false;
    s.toDouble(&isNumber);
    // A text that is no number goes back exactly as it came, with its own blanks and separators,
    // not as the stripped copy.
    if (!isNumber)
        return text;
    const qsizetype point = s.indexOf(u'.');
    if (point >= 0) {
        // Decimals are cut, not rounded: with 2 decimals "2.789" becomes "2.78", and the shorter
        // "2.5" is filled up to "2.50".
        if (decimals > 0) {
            QString fraction = s.mid(point + 1);
            fraction = fraction.left(decimals) + QString(std::max<qsizetype>(decimals - fraction.size(), 0), u'0');
            s = s.left(point + 1) + fraction;
        }
    } else if (decimals > 0) {
        // A whole number gets its point and zeros, so "12" with 2 decimals becomes "12.00".
        s += u'.' + QString(decimals, u'0');
    }
    if (applyComma)
        s = FormatDigitGroups(s);
    return s;
}

// Each round replaces the first "{...}" and then searches the new text from its start, so braces
// inside an inserted value are expanded as well. The word "factor" is tried first, then a column
// position in a footer or header caption, and the rest goes to the evaluator.
QString TKorvexQuery::ExpandCaption(const QString &kind, const QString &text)
{
    const bool footer = kind.compare(QLatin1String("footercaption"), Qt::CaseInsensitive) == 0;
    const bool header = kind.compare(QLatin1String("headercaption"), Qt::CaseInsensitive) == 0;
    QString result = text;
    // A value may itself hold "{...}": the expansion stops after a bounded number of rounds.
    for (int round = 0; round < 64; ++round) {
        const qsizetype open = result.indexOf(u'{');
        // The closing brace is looked for behind the opening one; a "{" that is never closed ends
        // the expansion and stays in the text.
        const qsizetype close = open < 0 ? -1 : result.indexOf(u'}', open);
        if (open < 0 || close < 0)
            break;
        const QStringView all(result);
        const QStringView before = all.left(open);
        const QString name = all.sliced(open + 1, close - open - 1).toString();
        const QStringView after = all.sliced(close + 1);
        const QStringView bare = QStringView(name).trimmed();
        const int column = ColumnIndex(name);
        QString value;
        if (bare.compare(QLatin1String("factor"), Qt::CaseInsensitive) == 0) {
            value = Factor < 2 ? QStringLiteral(" in Actuals")
                               : QStringLiteral(" in ") + QString::number(Factor) + QStringLiteral("'s");
        } else if (footer && column > 0) {
            // A footer reads the previous row's values and a header the current row's. The column
            // is one-based, and a position beyond the list gives an empty value.
            value = column <= PreviousValues.size() ? previousText(column - 1).trimmed() : QString();
        } else if (header && column > 0) {
            value = column <= CurrentValues.size() ? currentText(column - 1).trimmed() : QString();
        } else if (!bare.isEmpty()) {
            // A part that cannot be evaluated becomes empty; the failure is not passed on to the
            // caller.
            value = m_eval->Evaluate(name) ? m_eval->Result.toString().trimmed() : QString();
        }
        // A caption that is nothing but one braced part becomes the bare value, without the blanks
        // that are put around a value inside other text.
        if (before.isEmpty() && after.isEmpty()) {
            result = value;
            continue;
        }
        // The parts before and after are views into result, so the new text is built apart and
        // result is replaced only once they have been read.
        QString joined;
        joined.reserve(before.size() + value.size() + after.size() + 2);
        joined.append(before).append(u' ').append(value).append(u' ').append(after);
        result = joined;
    }
    return result;
}

QString TKorvexQuery::FontLettersToTags(const QString &text)
{
    const QString t = text.toLower().trimmed();
    // Where this holds, "b" is no longer a letter of its own in the whole text, so "bt" yields
    // "[bt]" and not a lone "[b]" first.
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
            // Every other letter starts a two-letter code: "bicr" becomes "[b][i][cr]". A last
            // letter without a partner gets a tag by itself.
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
    // The grid's font is the base, and the first font record with the column's number changes it;
    // empty names and sizes of zero or less leave the base as it is.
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

const TextMeasurer::Font &TKorvexQuery::findColumnMeasure(int column)
{
    // The grid is measured at the screen's 96 dots per inch.
    if (!m_measurer)
        m_measurer = std::make_unique<TextMeasurer>(96);
    // The cached pointers are dropped when the number of columns changes; each slot is then filled
    // again at its first use.
    if (m_columnMeasures.size() != m_columns.size())
        m_columnMeasures.assign(m_columns.size(), nullptr);
    const TextMeasurer::Font *&font = m_columnMeasures[size_t(column - 1)];
    if (!font)
        font = &m_measurer->Get(measureFont(column));
    return *font;
}

// Returns the one-based position of the column with this number, or -1.
int TKorvexQuery::columnOfNo(int columnNo) const
{
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].ColumnNo == columnNo)
            return int(i) + 1;
    return -1;
}

// Returns how many grid rows were written, and 0 for a blank text, a missing grid or a column out
// of range. fittedWidth is set only when the text went into one cell unchanged, so a caller must
// give it a start value.
int TKorvexQuery::WriteWrapped(const QString &text, int row, bool useDisplay, int width, int column, qreal *fittedWidth)
{
    if (!m_grid || column < 1 || column > int(m_columns.size()))
        return 0;
    const TColData &c = m_columns[size_t(column - 1)];
    QString displayed;
    if (useDisplay && c.DisplayExpression >= 0) {
        // The display expression reads the column's own variable, so the text has to be assigned
        // before the expression runs.
        m_eval->AssignVariableAt(c.Variable, c.TypeLetter(), text);
        m_eval->RunPrepared(c.DisplayExpression);
        displayed = m_eval->Result.toString();
    }
    const QString &shown = useDisplay && c.DisplayExpression >= 0 ? displayed : text;
    const TextMeasurer::Font &font = columnMeasure(column);
    const qreal limit = width <= 0 ? 150 : width;
    // A text that fits and holds nothing to cut at or remove goes into its cell as it is, without a copy.
    {
        const bool plain = std::none_of(shown.cbegin(), shown.cend(), [](QChar ch) {
            const char16_t u = ch.unicode();
            return u == u'~' || u == u'\r' || u == 0xBF || u == 0xC6;
        });
        const qreal w = plain ? font.Width(shown) : 0;
        if (plain && w < limit) {
            if (IsBlankText(shown))
                return 0;
            ensureRow(row);
            m_grid->SetCell(column, row, QStringView(shown));
            if (fittedWidth)
                *fittedWidth = w;
            return 1;
        }
    }
    QString rest = shown;
    int rows = 0;
    while (!IsBlankText(rest)) {
        // The longest prefix narrower than the column; 10 characters when not even one fits.
        const qsizetype fit = FittingPrefix(rest, font, limit);
        // Taking 10 characters when none fits keeps the loop moving in a very narrow column.
        const qsizetype m = fit == 0 ? 10 : fit;
        qsizetype cut = m;
        if (rest.size() <= m) {
            cut = rest.size();
        } else {
            // A "~" within the fitting part forces the break there and is itself removed, so
            // "ab~cd" gives the rows "ab" and "cd".
            const qsizetype tilde = rest.left(m).indexOf(u'~');
            if (tilde >= 0) {
                rest.remove(tilde, 1);
                cut = tilde;
            } else {
                cut = LineCut(rest, m, m);
            }
        }
        QString line = rest.left(cut);
        rest = rest.mid(cut);
        // A rest short enough to fit was not searched for "~" above; what follows the mark goes
        // back to the front of the rest.
        const qsizetype tilde = line.indexOf(u'~');
        if (tilde >= 0) {
            rest = line.mid(tilde + 1) + rest;
            line.truncate(tilde);
        }
        const qsizetype cr = line.indexOf(u'\r');
        if (cr >= 0) {
            // Two characters are skipped, the carriage return and the line feed after it.
            rest = line.mid(cr + 2) + rest;
            line.truncate(cr);
        }
        // These characters go only after the cut, so they still counted when the line was
        // measured.
        line.remove(QChar(0xBF));
        line.remove(QChar(0xC6));
        ensureRow(row + rows);
        m_grid->SetCell(column, row + rows, line);
        ++rows;
    }
    return rows;
}
