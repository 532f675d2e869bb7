/*
 * Fills a document template with registered field values and passes the result line by line to a
 * print engine. AddField formats and stores the values; Execute then wraps, merges and blanks
 * them, sends the page sections first and runs the body through FillPass until the table rows are
 * printed. Lines wait in m_work, where FillPass replaces the placeholders of the front line one by
 * one before EmitLine hands it over. m_nextRow, m_totalsText and m_grandTotalPrinted carry row
 * progress and totals from pass to pass. PrepareBarCode belongs before Execute, because its
 * failure stops the printing.
 */
#include "print/UDocObject.h"

#include "foundation/uGeneralFunctions.h"
#include "foundation/uDebugForm.h"
#include "foundation/uSkin.h"
#include "platform/Dialogs.h"
#include "platform/RtfCodec.h"
#include "platform/SchemaCatalogue.h"
#include "query/MarkupText.h"
#include "print/UDosPrintDoc.h"
#include "platform/TQuery.h"

#include <QDir>
#include <QMap>
#include <QSaveFile>

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace {

constexpr qint64 Scale = 10000;   // amounts are whole ten-thousandths

// A number text (blanks around it, a sign, digits and one ".") as ten-thousandths, rounded half away from zero at
// the fifth decimal; false for any other text or a value beyond the range.
bool ReadAmount(const QString &text, qint64 &out)
{
    const QString t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+'))
        negative = t[i++] == u'-';
    qint64 whole = 0, fraction = 0;
    int fractionDigits = 0, digits = 0;
    bool roundUp = false, point = false;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c == u'.' && !point) {
            point = true;
            continue;
        }
        if (!c.isDigit())
            return false;
        const int d = c.digitValue();
        ++digits;
        if (!point) {
            // Stops before the scaled value could overflow: whole may be at most 92233720368546
            // here, so that one more digit, the factor 10000, the fraction and the rounding step
            // still fit into 64 bits.
            if (whole > (std::numeric_limits<qint64>::max() / Scale - 9) / 10)
                return false;
            whole = whole * 10 + d;
        } else if (fractionDigits < 4) {
            fraction = fraction * 10 + d;
            ++fractionDigits;
        } else if (fractionDigits == 4) {
            // The fifth decimal alone decides the rounding; later digits are merely checked to be
            // digits. 1.23456 becomes 12346, and 1.234549 becomes 12345.
            roundUp = d >= 5;
            ++fractionDigits;
        }
    }
    // An empty text, a lone sign or a lone point is not a number.
    if (digits == 0)
        return false;
    // Fills up to four decimals: "1.5" has the fraction 5, which becomes 5000, and the amount is
    // 15000.
    while (fractionDigits < 4) {
        fraction *= 10;
        ++fractionDigits;
    }
    out = whole * Scale + fraction + (roundUp ? 1 : 0);
    if (negative)
        out = -out;
    return true;
}

// Raises EConvertError for what ReadAmount refuses. An empty text is refused too, so callers test
// for it before they come here.
qint64 AmountOf(const QString &text)
{
    qint64 amount = 0;
    if (!ReadAmount(text, amount))
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return amount;
}

// The amount with exactly decimals digits after the point, rounded half away from zero; plain digits, no groups.
QString AmountText(qint64 amount, int decimals)
{
    // With 2 decimals the unit is 100: 12345 becomes (12345 + 50) / 100 = 123 and prints as
    // "1.23". An amount that rounds to nothing loses its sign, so -40 prints as "0.00".
    decimals = std::clamp(decimals, 0, 4);
    qint64 unit = 1;
    for (int k = decimals; k < 4; ++k)
        unit *= 10;
    const bool negative = amount < 0;
    qint64 a = negative ? -amount : amount;
    a = (a + unit / 2) / unit;   // in units of 10^-decimals
    qint64 pow = 1;
    for (int k = 0; k < decimals; ++k)
        pow *= 10;
    QString text = QString::number(a / pow);
    if (decimals > 0)
        text += u'.' + QStringLiteral("%1").arg(a % pow, decimals, 10, QLatin1Char('0'));
    return (negative && a != 0 ? QStringLiteral("-") : QString()) + text;
}

// A number formatted with the display mask of its width and decimals, its digit groups and blanks on the left.
QString FormattedNumber(qint64 amount, int width, int decimals)
{
    // The mask merely decides whether a zero is shown; the digits come from AmountText.
    const QString mask = NumericDisplayMask(width, decimals);
    QString text = AmountText(amount, decimals);
    if (!mask.contains(u'0') && amount == 0)
        text.clear();   // a mask of "#" alone shows no digit for zero
    return PadLeft(FormatDigitGroups(text), width);
}

bool SameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Column options and registration

void Tprintdocument::SetDocTableId(double docTableId)
{
    m_docTableId = docTableId;
    LoadColumnOptions();
}

// Replaces what an earlier table id had loaded. It runs from SetDocTableId, or from the first
// AddField when no id was set before, and m_loaded keeps AddField from repeating the query.
void Tprintdocument::LoadColumnOptions()
{
    m_loaded = true;
    m_options.clear();
    m_groupColumn.clear();
    m_printInstruction.clear();
    m_noRepeat.clear();
    // The TOTALCAPTION column may be absent from the table, so it is looked up in the schema first
    // and read below only when it is there. AddField uses the same flag for the last letter of a
    // field's type.
    m_hasTotalCaption = SchemaCatalogue::ColumnExists(DatabaseName, QStringLiteral("DOCCOLDEF"), QStringLiteral("TOTALCAPTION"));
    TQuery *q = TQuery::GetQuery(QStringLiteral("DOCCOLDEF"), DatabaseName, DataModule ? DataModule : &m_ownModule);
    q->Close();
    q->SetSQL(QStringLiteral("SELECT * FROM DOCCOLDEF WHERE DOCTABLEID = :pDOCTABLEID"));
    q->ParamByName(QStringLiteral("pDOCTABLEID")).SetAsFloat(m_docTableId);
    q->Open();
    for (q->First(); !q->Eof(); q->Next()) {
        ColumnOption o;
        o.name = q->FieldByName(QStringLiteral("COLUMNNAME")).AsString();
        o.collate = q->FieldByName(QStringLiteral("COLLATETYPE")).AsString().trimmed().toUpper();
        o.suppressZero = q->FieldByName(QStringLiteral("SUPPRESSZERO")).AsString();
        o.columnTotal = q->FieldByName(QStringLiteral("COLUMNTOTAL")).AsString();
        if (m_hasTotalCaption)
            o.totalCaption = q->FieldByName(QStringLiteral("TOTALCAPTION")).AsString();
        if (o.collate == u"GROUP" && m_groupColumn.isEmpty())
            m_groupColumn = o.name;
        // The entry named PRINTINSTRUCTION carries an instruction in its COLLATETYPE instead of a
        // collation. FillPass compares it with "onlytext" to blank the values after a
        // carried-forward total.
        if (SameName(o.name.trimmed(), QStringLiteral("PRINTINSTRUCTION")))
            m_printInstruction = q->FieldByName(QStringLiteral("COLLATETYPE")).AsString().trimmed();
        if (o.collate == u"NOREPEAT")
            m_noRepeat.insert(o.name.toLower());
        m_options.push_back(o);
    }
    q->Close();
}

// The first option of that name wins, and null means that the column has none. The pointer leads
// into m_options and is good until the options are loaded again.
const Tprintdocument::ColumnOption *Tprintdocument::OptionOf(const QString &name) const
{
    for (const ColumnOption &o : m_options)
        if (SameName(o.name, name))
            return &o;
    return nullptr;
}

// The column options stay loaded, so the next document of the same table needs no new query.
void Tprintdocument::ClearFields()
{
    m_fields.clear();
    m_sumColumns.clear();
    m_avgColumns.clear();
}

// Registers one value under the frame, row and name by which later steps find it. Two letters are
// appended to the type: the first letter of COLUMNTOTAL, or F when that is blank, and then t or f
// for the caption column, or a blank without TOTALCAPTION. With dataType "N", COLUMNTOTAL "T" and
// TOTALCAPTION "t" the type becomes "NTt"; a column without options gets "Ff".
void Tprintdocument::AddField(int frame, const QString &name, bool inGrid, int row, const QString &value, int decimals,
                              int width, const QString &dataType)
{
    if (!m_loaded)
        LoadColumnOptions();
    Tfieldrec f;
    f.frame = frame;
    f.name = name;
    f.type = dataType;
    f.width = width;
    f.decimals = decimals;
    f.value = value;
    f.row = row;
    f.header = !inGrid;
    if (const ColumnOption *o = OptionOf(name)) {
        bool zero = false;
        if (o->suppressZero.trimmed().compare(QLatin1String("T"), Qt::CaseInsensitive) == 0 && f.IsNumber()) {
            qint64 amount = 0;
            // An empty value or one that ReadAmount refuses does not count as zero and is left as
            // it is.
            zero = !value.trimmed().isEmpty() && ReadAmount(value, amount) && amount == 0;
        }
        if (zero)
            f.value.clear();
        if (o->collate == u"SUM")
            m_sumColumns.insert(name.toLower());
        else if (o->collate == u"AVG")
            m_avgColumns.insert(name.toLower());
        else if (o->collate == u"GROUP")
            m_groupFrame = frame;
        const QString total = o->columnTotal.trimmed();
        f.type += total.isEmpty() ? QStringLiteral("F") : total.left(1);
        f.type += m_hasTotalCaption ? (o->totalCaption.trimmed().toLower() == u"t" ? u't' : u'f') : u' ';
    } else {
        f.type += QStringLiteral("Ff");
    }
    // Numbers are stored ready to print, with digit groups and padding, so later sums must strip
    // the separators first. An empty value skips this step, because AmountOf would raise an error
    // on it.
    if (!f.value.isEmpty() && f.IsNumber())
        f.value = FormattedNumber(AmountOf(StripSeparators(f.value)), width, decimals);
    m_fields.push_back(f);
}

// ---------------------------------------------------------------------------------------------------------------
// Preparation

void Tprintdocument::SortByFrameRowName()
{
    std::stable_sort(m_fields.begin(), m_fields.end(), [](const Tfieldrec &a, const Tfieldrec &b) {
        if (a.frame != b.frame)
            return a.frame < b.frame;
        if (a.row != b.row)
            return a.row < b.row;
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
}

// The pointer leads into m_fields, so it must not be kept across a sort, an insertion or an
// erasure.
Tfieldrec *Tprintdocument::Find(int frame, const QString &name, int row)
{
    for (Tfieldrec &f : m_fields)
        if (f.frame == frame && f.row == row && SameName(f.name, name))
            return &f;
    return nullptr;
}

// The order matters. Merging marks rows that DropRemovedRows then erases, and repeats are blanked
// last: if rows 2 and 3 both held "x" and row 2 was merged into row 1, blanking first would empty
// row 3 and the "x" would vanish with row 2.
void Tprintdocument::PrepareValues(const QString &templateText)
{
    WrapLongValues(templateText);
    MergeGroupRows();
    DropRemovedRows();
    SuppressRepeats();
}

void Tprintdocument::WrapLongValues(const QString &templateText)
{
    SortByFrameRowName();
    const QStringList lines = templateText.split(QLatin1Char('\n'));
    for (int l = 0; l + 1 < lines.size(); ++l) {
        if (!lines[l].contains(QLatin1String("{TABLESTART}"), Qt::CaseInsensitive))
            continue;
        const QString rowTemplate = lines[l + 1];
        QSet<QPair<int, int>> continued;   // (frame, row) whose continuation row exists
        for (size_t i = 0; i < m_fields.size(); ++i) {
            // A copy, not a reference, because the insertion and the sort below move the elements
            // of m_fields.
            const Tfieldrec f = m_fields[i];
            const qsizetype at = rowTemplate.indexOf(u'{' + f.name, 0, Qt::CaseInsensitive);
            if (at < 0 || !f.IsText())
                continue;
            const qsizetype close = rowTemplate.indexOf(u'}', at);
            if (close < 0)
                continue;
            // The room for a value is its placeholder with both braces, so "{Name    }" holds 10
            // characters.
            const int p = int(close - at + 1);
            if (f.value.trimmed().size() <= p)
                continue;
            qsizetype cut = -1;
            // Looks backwards for the last blank or comma that still fits and leaves it on the
            // upper line. In 10 characters "North Harbour Road" is cut after "North "; without a
            // break the cut falls at p characters.
            for (qsizetype k = qMin<qsizetype>(p - 1, f.value.size() - 1); k > 0; --k)
                if (f.value[k] == u' ' || f.value[k] == u',') {
                    cut = k + 1;
                    break;
                }
            if (cut < 0)
                cut = p;
            const QString remainder = f.value.mid(cut);
            m_fields[i].value = f.value.left(cut);
            // The first long value of a row opens a continuation row for its whole frame: rows
            // below move down by one, and the fields of the row get an empty copy that keeps the
            // columns aligned. Another long value of the same row just puts its remainder into the
            // copy that is already there.
            if (!continued.contains({f.frame, f.row})) {
                continued.insert({f.frame, f.row});
                std::vector<Tfieldrec> copies;
                for (Tfieldrec &g : m_fields) {
                    if (g.frame != f.frame)
                        continue;
                    if (g.row > f.row)
                        ++g.row;
                    else if (g.row == f.row) {
                        Tfieldrec copy = g;
                        copy.row = f.row + 1;
                        copy.value = SameName(g.name, f.name) ? remainder : QString();
                        copies.push_back(copy);
                    }
                }
                // Rows below moved down: their continuation marks move with them.
                QSet<QPair<int, int>> moved;
                for (const auto &c : continued)
                    moved.insert(c.first == f.frame && c.second > f.row ? qMakePair(c.first, c.second + 1) : c);
                continued = moved;
                m_fields.insert(m_fields.end(), copies.begin(), copies.end());
            } else if (Tfieldrec *copy = Find(f.frame, f.name, f.row + 1)) {
                copy->value = remainder;
            }
            // Moves the copies behind their row. The fields up to i keep their places, so the loop
            // goes on with the next one and later meets the remainder, which is cut again if it is
            // still too long: "Harbour Road" becomes "Harbour " and "Road".
            SortByFrameRowName();
        }
    }
}

// Joins rows with the same group value, ignoring case, into the first of them. SUM columns are
// added, AVG columns averaged, and other columns keep the value of the first row. The rows need
// not be neighbours, since row i is compared with each row below it.
void Tprintdocument::MergeGroupRows()
{
    SortByFrameRowName();
    if (m_groupColumn.isEmpty())
        return;
    const auto highestRow = [this] {
        int n = 0;
        for (const Tfieldrec &f : m_fields)
            if (SameName(f.name, m_groupColumn) && f.row > 0 && !f.header)
                n = qMax(n, f.row);
        // At least 1, so a group column without table rows simply leaves the loops nothing to
        // compare.
        return n > 0 ? n : 1;
    };
    // Averages: the sum and count of the merged values of each (name, row) kept until the merge ends.
    struct Average
    {
        qint64 sum = 0;
        int count = 0;
    };
    QMap<QPair<QString, int>, Average> averages;
    int n = highestRow();
    for (int i = 1; i <= n; ++i) {
        for (int j = i + 1; j <= n;) {
            const Tfieldrec *gi = Find(m_groupFrame, m_groupColumn, i);
            const Tfieldrec *gj = Find(m_groupFrame, m_groupColumn, j);
            // After a merge j is not advanced, because the rows below have moved up and a new row
            // now stands at j.
            if (!gi || !gj || gi->value.toUpper() != gj->value.toUpper()) {
                ++j;
                continue;
            }
            for (const Tfieldrec &fj : std::vector<Tfieldrec>(m_fields)) {
                if (fj.frame != m_groupFrame || fj.row != j)
                    continue;
                const QString key = fj.name.toLower();
                const bool sum = m_sumColumns.contains(key), avg = m_avgColumns.contains(key);
                if (!sum && !avg)
                    continue;
                Tfieldrec *fi = Find(m_groupFrame, fj.name, i);
                if (!fi)
                    continue;
                const QString a = StripSeparators(fi->value.trimmed()), b = StripSeparators(fj.value.trimmed());
                const qint64 va = a.isEmpty() ? 0 : AmountOf(a), vb = b.isEmpty() ? 0 : AmountOf(b);
                qint64 result = va + vb;
                // The average is worked out from the kept sum and count, as averaging the last
                // average again would give later rows too much weight: 10, 20 and 60 give 90 / 3 =
                // 30, not (15 + 60) / 2 = 37.5.
                if (avg) {
                    Average &m = averages[{key, i}];
                    if (m.count == 0) {
                        m.sum = va;
                        m.count = 1;
                    }
                    m.sum += vb;
                    ++m.count;
                    // Rounds half away from zero in ten-thousandths: 20000 over 3 leaves 6666 and
                    // a remainder of 2, and as 2 * 2 >= 3 the result is 6667.
                    const qint64 q = m.sum / m.count, r = m.sum % m.count;
                    result = q + (std::llabs(r) * 2 >= m.count ? (m.sum < 0 ? -1 : 1) : 0);
                }
                // A column without decimals is rounded to whole numbers before the test for zero,
                // so 0.4 becomes 0 and the field is left empty.
                if (fi->decimals <= 0)
                    result = (result >= 0 ? result + Scale / 2 : result - Scale / 2) / Scale * Scale;
                fi->value = result == 0 ? QString() : FormatDigitGroups(AmountText(result, fi->decimals));
            }
            for (Tfieldrec &f : m_fields) {
                if (f.frame != m_groupFrame)
                    continue;
                if (f.row == j) {
                    // Row -1 hides the field from the searches by row number until DropRemovedRows
                    // erases it.
                    f.row = -1;
                } else if (f.row > j) {
                    --f.row;
                    // Values of fields named "s." and so on are counted down as their row moves
                    // up: when row 2 is merged away, the 3 in the row below becomes 2 and the
                    // numbering has no gap.
                    if (!f.value.trimmed().isEmpty() && f.name.trimmed().startsWith(QLatin1String("s."), Qt::CaseInsensitive))
                        f.value = QString::number(f.value.trimmed().toLongLong() - 1);
                }
            }
            // The averages of later rows move up with their rows.
            QMap<QPair<QString, int>, Average> moved;
            for (auto it = averages.cbegin(); it != averages.cend(); ++it)
                moved.insert(it.key().second > j ? qMakePair(it.key().first, it.key().second - 1) : it.key(), it.value());
            averages = moved;
            n = highestRow();
        }
    }
}

void Tprintdocument::DropRemovedRows()
{
    m_fields.erase(std::remove_if(m_fields.begin(), m_fields.end(), [](const Tfieldrec &f) { return f.row < 0; }),
                   m_fields.end());
}

void Tprintdocument::SuppressRepeats()
{
    if (m_noRepeat.isEmpty())
        return;
    // Brings the rows of one column next to each other. Later steps find values by row number and
    // do not need the fields in printing order.
    std::stable_sort(m_fields.begin(), m_fields.end(), [](const Tfieldrec &a, const Tfieldrec &b) {
        if (a.frame != b.frame)
            return a.frame < b.frame;
        const int byName = a.name.compare(b.name, Qt::CaseInsensitive);
        if (byName != 0)
            return byName < 0;
        return a.row < b.row;
    });
    QString lastName;
    QString lastKept;
    for (Tfieldrec &f : m_fields) {
        if (!m_noRepeat.contains(f.name.toLower()))
            continue;
        if (!SameName(f.name, lastName)) {
            lastName = f.name;
            lastKept = f.value;
            continue;
        }
        // Compares with the last value left standing, not with the field above, which may just
        // have been emptied: a, a, a, b, a prints as a, blank, blank, b, a.
        if (f.value == lastKept)
            f.value.clear();
        else
            lastKept = f.value;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Filling the template

namespace {

const QStringList Commands = {
    "newpage", "pageno", "phstart", "phend", "pfstart", "pfend", "rfstart", "rfend", "thstart", "thend", "boxstart",
    "boxend", "hlinestart", "hlineend", "vlinestart", "vlineend", "linesperpage", "nopageskip", "zerotear",
};

// Compares the beginning of the name, so a command with parameters behind it is found too. A field
// name that starts with one of these words is taken as a command as well: "PageNote" begins with
// "pageno".
bool IsCommand(const QString &name)
{
    const QString lower = name.toLower();
    for (const QString &word : Commands)
        if (lower.startsWith(word))
            return true;
    return false;
}

// The end of the line holding position at (the index of its line end, or the text's end).
qsizetype LineEndAfter(const QString &text, qsizetype at)
{
    const qsizetype nl = text.indexOf(u'\n', at);
    return nl < 0 ? text.size() : nl;
}

// Removes text from `from` to the end of the line holding `to`, with its line end; answers the removed text.
QString Cut(QString &text, qsizetype from, qsizetype to)
{
    // Text behind the end tag on its line is removed with it. The line end goes too, unless the
    // text ends there, so no blank line is left behind.
    const qsizetype end = LineEndAfter(text, to);
    const QString part = text.mid(from, end - from);
    text.remove(from, end - from + (end < text.size() ? 1 : 0));
    return part;
}

// Formats travel inside the text as private-use characters: FirstMark + k stands for m_formats[k],
// which gives room for 6400 formats.
constexpr char16_t FirstMark = 0xE000, LastMark = 0xF8FF;

bool IsMark(QChar c)
{
    return c.unicode() >= FirstMark && c.unicode() <= LastMark;
}

QString StripMarks(QString text)
{
    text.removeIf(IsMark);
    return text;
}

bool BeginsWithTableEnd(const QString &line)
{
    return StripMarks(line).replace(u'\t', u' ').trimmed().toUpper().startsWith(QLatin1String("{TABLEEND}"));
}

} // namespace

// Moves the command block out of the template so that it is not printed. When its end is missing,
// the user is told and the template stays as it is.
void Tprintdocument::LiftCommandBlock(QStringList &commands)
{
    const qsizetype start = m_template.indexOf(QLatin1String("{commandstart}"), 0, Qt::CaseInsensitive);
    if (start < 0)
        return;
    const qsizetype end = m_template.indexOf(QLatin1String("{commandend}"), start, Qt::CaseInsensitive);
    if (end < 0) {
        ShowMessage(QStringLiteral("{commandend} not found."));
        return;
    }
    commands = Cut(m_template, start, end).split(u'\n');
}

// The start is searched without its closing brace, so the tag may carry parameters. A section
// without its end is reported and stays in the body.
void Tprintdocument::LiftSection(const QString &name)
{
    const qsizetype start = m_template.indexOf(u'{' + name + QStringLiteral("Start"), 0, Qt::CaseInsensitive);
    if (start < 0)
        return;
    const qsizetype end = m_template.indexOf(u'{' + name + QStringLiteral("End}"), start, Qt::CaseInsensitive);
    if (end < 0) {
        ShowMessage(u'{' + name + QStringLiteral("End} not found."));
        return;
    }
    m_work += Cut(m_template, start, end).split(u'\n');
}

void Tprintdocument::LiftLinesPerPage()
{
    const qsizetype start = m_template.indexOf(QLatin1String("{linesperpage"), 0, Qt::CaseInsensitive);
    if (start >= 0)
        m_work += Cut(m_template, start, start);
}

// Takes the first record in the present order of m_fields, whatever its row; callers use it to
// learn whether the name belongs to a table.
const Tfieldrec *Tprintdocument::FirstOf(const QString &name) const
{
    for (const Tfieldrec &f : m_fields)
        if (SameName(f.name, name))
            return &f;
    return nullptr;
}

// 0 when no field has the name.
int Tprintdocument::HighestRow(const QString &name) const
{
    int n = 0;
    for (const Tfieldrec &f : m_fields)
        if (SameName(f.name, name))
            n = qMax(n, f.row);
    return n;
}

// Writes out the rows of the tables in m_work before FillPass runs. The line after the table start
// is the row template; it is repeated once per record of its first name with AutoGrow, else once
// per line up to the table end, so a table with four lines there keeps four. One more copy behind
// the end mark becomes the totals row.
void Tprintdocument::ExpandTables()
{
    // Counts tables from 1, in step with m_tableNo in FillPass, so both use the same entry of
    // m_totalsText.
    int table = 0;
    for (int t = 0; t < m_work.size(); ++t) {
        if (!m_work[t].contains(QLatin1String("{TABLESTART"), Qt::CaseInsensitive) || t + 1 >= m_work.size())
            continue;
        ++table;
        QString row = m_work[t + 1];
        // FillPass cuts exactly this 10-character tag, and the 8 characters of "</TREnd>", from a
        // row to see whether it is blank. Changing either tag means changing the numbers there.
        if (!TextMode())
            row.prepend(QStringLiteral("</TRStart>"));
        row += QStringLiteral("{TR-End}");
        int e = t + 2;
        while (e < m_work.size() && !BeginsWithTableEnd(m_work[e]))
            ++e;
        if (e >= m_work.size())
            throw Exception(QStringLiteral("{TableEnd} not found."));
        // Every name of the row template advances row by row.
        for (qsizetype at = row.indexOf(u'{'); at >= 0; at = row.indexOf(u'{', at + 1)) {
            const qsizetype close = row.indexOf(u'}', at);
            if (close < 0)
                break;
            QString name = row.mid(at + 1, close - at - 1).trimmed();
            if (name.endsWith(u'-'))
                name.chop(1);
            for (Tfieldrec &f : m_fields)
                if (SameName(f.name, name))
                    f.header = false;
        }
        QStringList rows;
        if (AutoGrow) {
            const qsizetype open = m_work[t + 1].indexOf(u'{'), close = m_work[t + 1].indexOf(u'}', open);
            QString first = open >= 0 && close > open ? m_work[t + 1].mid(open + 1, close - open - 1).trimmed() : QString();
            if (first.endsWith(u'-'))
                first.chop(1);
            int count = 0;
            for (const Tfieldrec &f : m_fields)
                count += SameName(f.name, first);
            for (int k = 0; k < count; ++k)
                rows << row;
        } else {
            for (int k = t + 1; k < e; ++k)
                rows << row;
            // A table of one line would spend it on the B/D row and never print its next row: that row gets a
            // line of its own.
            if (rows.size() == 1 && BringsTotalsDown(table))
                rows << row;
        }
        const QString marker = AutoGrow ? QStringLiteral("{TableEnd}") : QStringLiteral("{tableend}");
        QStringList replacement = rows;
        replacement << marker + row << QStringLiteral("</TableEnd>");
        for (int k = e; k > t; --k)
            m_work.removeAt(k);
        for (int k = 0; k < replacement.size(); ++k)
            m_work.insert(t + 1 + k, replacement[k]);
        // Jumps over the inserted lines, so the search goes on behind this table.
        t += int(replacement.size());
    }
}

// Answers the mark of a format, adding the format when it is new. Equal formats share one mark,
// which keeps the list short and lets marks be compared instead of formats.
QString Tprintdocument::MarkOf(const RtfRun &format)
{
    for (std::size_t k = 0; k < m_formats.size(); ++k)
        if (m_formats[k].SameFormat(format))
            return QString(QChar(char16_t(FirstMark + k)));
    if (m_formats.size() > std::size_t(LastMark - FirstMark))
        return QString();   // more formats than marks: the rest keep the last one
    m_formats.push_back(format);
    m_formats.back().text.clear();
    return QString(QChar(char16_t(FirstMark + m_formats.size() - 1)));
}

// Puts a mark in front of the text wherever the format changes, also across line ends: a line that
// goes on in the format of the line before it has no mark of its own. Private-use characters in
// the template's own text are dropped, since they would be read as marks.
QString Tprintdocument::MarkedText(const QString &rtf)
{
    QStringList lines;
    int last = -1;
    for (const RtfLine &runs : RtfReader::Read(rtf)) {
        QString line;
        for (const RtfRun &run : runs) {
            const QString mark = MarkOf(run);
            if (!mark.isEmpty() && mark[0].unicode() - FirstMark != last) {
                line += mark;
                last = mark[0].unicode() - FirstMark;
            }
            line += StripMarks(run.text);
        }
        lines << line;
    }
    return lines.join(u'\n');
}

int Tprintdocument::FormatBefore(const QString &line, qsizetype at) const
{
    for (qsizetype i = at - 1; i >= 0; --i)
        if (IsMark(line[i]))
            return line[i].unicode() - FirstMark;
    return m_pendingFormat;   // the line is the next to be handed out: it starts in the format of the last one
}

// Answers the tags that lead from the format last shown to the one now due. It is called just
// before a character is written, so two marks without text between them produce tags for the
// second one alone.
QString Tprintdocument::FormatChange()
{
    if (m_pendingFormat < 0 || m_pendingFormat == m_shownFormat)
        return QString();
    const RtfRun &now = m_formats[m_pendingFormat];
    // Before the first text there is no shown format. The size -1 and the invalid colour differ
    // from a real format, so the first font tag is written in full.
    const RtfRun before = m_shownFormat >= 0 ? m_formats[m_shownFormat] : RtfRun{{}, {}, -1, QColor(), false, false, false};
    m_shownFormat = m_pendingFormat;
    QString out;
    if (now.fontName != before.fontName || now.fontSize != before.fontSize || now.colour != before.colour)
        out += QStringLiteral("{/FontEnd}{/FontStart FontName = %1; FontSize = %2; FontColor = %3}")
                   .arg(now.fontName, QString::number(qRound(now.fontSize)), VclColorToText(now.colour));
    if (now.underline != before.underline)
        out += now.underline ? QStringLiteral("{/UnderLineStart}") : QStringLiteral("{/UnderLineEnd}");
    if (now.bold != before.bold)
        out += now.bold ? QStringLiteral("{/BoldStart}") : QStringLiteral("{/BoldEnd}");
    if (now.italic != before.italic)
        out += now.italic ? QStringLiteral("{/ItalicStart}") : QStringLiteral("{/ItalicEnd}");
    return out;
}

QString Tprintdocument::ToBraceMarkup(const QString &line)
{
    // Only an RTF template's text holds marks (its own private-use characters and those of values are dropped).
    const bool marked = !m_formats.empty();
    const auto noteMarks = [this, marked](QStringView text) {
        for (const QChar c : text)
            if (marked && IsMark(c))
                m_pendingFormat = c.unicode() - FirstMark;
    };
    // A line made of nothing but marks prints as an empty line, yet its marks are noted, because
    // the next line may start in that format.
    if ((marked ? StripMarks(line) : line).isEmpty()) {
        noteMarks(line);
        return QStringLiteral("{/NewLine}");
    }
    QString out;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (marked && IsMark(c)) {
            m_pendingFormat = c.unicode() - FirstMark;
            continue;
        }
        out += FormatChange();
        if (c == u'|') {
            out += QStringLiteral("{/TCol} ");
        } else if (c == u'\t') {
            out += QStringLiteral("  ");
        } else if (c == u'<' && i + 1 < line.size() && line[i + 1] == u'/') {
            // "</pageno>" becomes "{/PAGENO}". Without a closing ">" the rest of the line is taken
            // as the tag. Marks inside the tag are left out of it and noted for the text that
            // follows.
            const qsizetype close = line.indexOf(u'>', i);
            const qsizetype end = close < 0 ? line.size() : close;
            const QString tag = line.mid(i + 2, end - i - 2);
            out += QStringLiteral("{/") + (marked ? StripMarks(tag) : tag).toUpper() + u'}';
            noteMarks(tag);
            i = close < 0 ? line.size() : close;
        } else {
            out += c;
        }
    }
    return out;
}

void Tprintdocument::EmitLine()
{
    const QString line = TextMode() ? m_work.first() : ToBraceMarkup(m_work.first());
    m_work.removeFirst();
    OutputBox << line;
    Engine->AddLine(line);
    // When the engine reports a page break and the next line is another table row, two copies of
    // that row are put in front of it. The first, behind "{TableEnd}", prints the total carried
    // forward, and the second, behind "{TableStart}", the total brought down. m_tableBroken
    // prevents a second split until the brought-down row is done.
    if (AutoGrow && Engine->PageBreakPending && !m_tableBroken && !m_work.isEmpty()) {
        const QString next = m_work.first().toLower();
        if (next.contains(QLatin1String("{tr-end}")) && !next.contains(QLatin1String("{tableend}"))) {
            const QString row = m_work.first();
            m_work.insert(0, QStringLiteral("{TableStart}") + row);
            m_work.insert(0, QStringLiteral("{TableEnd}") + row);
            m_tableBroken = true;
        }
    }
}

// Answers the next row of a table field, or row 1 again and again for a header field. With three
// rows the calls give rows 1, 2 and 3 while m_nextRow goes to 2, 3 and 4, and further calls give
// an empty text. m_nameTable remembers the table in which the name was first used.
QString Tprintdocument::LookupValue(const QString &name, bool &number)
{
    const QString key = name.toLower();
    const Tfieldrec *first = FirstOf(name);
    const bool tableValue = first && !first->header;
    int row = 1;
    if (!m_nextRow.contains(key)) {
        m_nextRow[key] = tableValue ? 2 : 1;
        m_nameTable[key] = m_tableNo;
    } else {
        row = m_nextRow[key];
        if (tableValue)
            m_nextRow[key] = row + 1;
    }
    const Tfieldrec *f = nullptr;
    for (const Tfieldrec &g : m_fields)
        if (g.row == row && SameName(g.name, name)) {
            f = &g;
            break;
        }
    if (!f)
        return QString();
    number = f->IsNumber();
    QString value = f->value;
    if (f->IsText() && IsNullText(value))
        value.clear();
    // A "T" means that the table has printed a value of a totalled column. TotalFor answers an
    // empty text without it, and BringsTotalsDown asks for it as well.
    if (m_state == Totals::PrintTable && f->ColumnTotal() && m_tableNo >= 1 && m_tableNo <= m_totalsText.size())
        m_totalsText[m_tableNo - 1] = u'T';
    if (f->Caption())
        m_captionColumn = key;
    return value;
}

QString Tprintdocument::TotalFor(const QString &name, const QString &caption, bool &isCaption, bool &number)
{
    if (m_tableNo < 1 || m_tableNo > m_totalsText.size() || m_totalsText[m_tableNo - 1] != u'T')
        return QString();
    const QString key = name.toLower();
    // The caption goes to the column marked for it, or to the first placeholder of the totals row
    // when no such column has been met.
    if (m_captionColumn.isEmpty() ? m_captionToFirst : key == m_captionColumn) {
        m_captionToFirst = false;
        isCaption = true;
        return caption;
    }
    m_captionToFirst = false;
    // The total covers the rows printed so far: with m_nextRow at 4, rows 1 to 3 are added. The
    // row brought down shows the same sum as the one carried forward, as no row is printed between
    // them.
    const int printed = m_nextRow.value(key, 1);
    std::vector<const Tfieldrec *> rows;
    for (const Tfieldrec &f : m_fields)
        if (SameName(f.name, name) && f.row < printed)
            rows.push_back(&f);
    std::sort(rows.begin(), rows.end(), [](const Tfieldrec *a, const Tfieldrec *b) { return a->row < b->row; });
    qint64 sum = 0;
    for (const Tfieldrec *f : rows) {
        if (!f->IsNumber())
            break;
        if (!f->ColumnTotal())
            continue;
        const QString text = StripSeparators(f->value.trimmed());
        if (!text.isEmpty())
            sum += AmountOf(text);
    }
    // A zero sum prints as blank, which also covers text columns and columns without totals.
    if (rows.empty() || sum == 0)
        return QString();
    number = true;
    return FormattedNumber(sum, rows.front()->width, rows.front()->decimals);
}

// A name is done when its next row lies beyond its highest one. Table 0 asks for all tables
// together. Names that no placeholder has asked for yet are not in m_nextRow and do not count.
bool Tprintdocument::AllRowsPrinted(int table) const
{
    for (auto it = m_nextRow.cbegin(); it != m_nextRow.cend(); ++it) {
        const Tfieldrec *f = FirstOf(it.key());
        if (!f || f->header)
            continue;
        if (table > 0 && m_nameTable.value(it.key()) != table)
            continue;
        if (it.value() <= HighestRow(it.key()))
            return false;
    }
    return true;
}

// From the second body pass on, a table with totals that has not printed its grand total begins
// with the row brought down.
bool Tprintdocument::BringsTotalsDown(int table) const
{
    return !m_firstBodyPass && !m_grandTotalPrinted.contains(table) && table >= 1 && table <= m_totalsText.size()
           && m_totalsText[table - 1] == u'T';
}

// The sum of the next-row counters, not a number of rows. Execute compares it before and after a
// pass to see whether anything advanced.
int Tprintdocument::RowsPrinted() const
{
    int n = 0;
    for (int next : m_nextRow)
        n += next;
    return n;
}

// Works on the front line of m_work until the list is empty. Lines without a placeholder are
// emitted; otherwise the first placeholder is replaced and the same line is looked at again. Table
// marks change m_state, which decides whether the placeholders after them take field values or
// totals.
void Tprintdocument::FillPass()
{
    for (;;) {
        while (!m_work.isEmpty()) {
            const QString &line = m_work.first();
            const qsizetype open = line.indexOf(u'{');
            if (open >= 0 && line.indexOf(u'}', open) > open)
                break;   // a placeholder; a "{" without "}" prints the rest of its line as text
            if (AutoSize && m_inTable && line != QLatin1String("</TABLESTART>") && !line.startsWith(QLatin1String("</TableStart"))) {
                // Takes off "</TRStart>" (10 characters) and "</TREnd>" (8), so that a row whose
                // values are all empty is recognised as blank and left out.
                const QString body = TextMode() ? line : line.mid(10, line.size() - 18);
                if (StripMarks(body).trimmed().isEmpty()) {
                    m_work.removeFirst();
                    continue;
                }
            }
            EmitLine();
        }
        if (m_work.isEmpty())
            return;
        QString &line = m_work.first();
        const qsizetype open = line.indexOf(u'{');
        const qsizetype close = line.indexOf(u'}', open);
        QString name = StripMarks(line.mid(open + 1, close - open - 1)).trimmed();
        const QString lower = name.toLower();
        if (lower.startsWith(QLatin1String("tablestart"))) {
            m_inTable = true;
            // The second half of a broken table keeps its number, so its totals and row progress
            // go on. Its start mark came from EmitLine and is removed below, whereas one from the
            // template becomes a "</" tag.
            if (!m_tableBroken)
                ++m_tableNo;
            line.replace(open, close - open + 1,
                         m_tableBroken ? QString() : QStringLiteral("</") + line.mid(open + 1, close - open - 1) + u'>');
            m_state = m_tableBroken || BringsTotalsDown(m_tableNo) ? Totals::PrintBDTotal : Totals::PrintTable;
            m_captionToFirst = true;
            // A table met for the first time gets its "F"; a later pass keeps what the table printed before.
            while (m_totalsText.size() < m_tableNo)
                m_totalsText += u'F';
            continue;
        }
        if (lower == u"tableend") {
            m_inTable = false;
            // The grand total is printed once per table, in the pass in which its last row came
            // out; earlier passes carry their sum forward.
            if (!m_grandTotalPrinted.contains(m_tableNo)) {
                if (AllRowsPrinted(m_tableNo)) {
                    m_grandTotalPrinted.insert(m_tableNo);
                    m_state = Totals::PrintGTotal;
                } else {
                    m_state = Totals::PrintCFTotal;
                }
            }
            line.remove(open, close - open + 1);
            continue;
        }
        // A totals state lasts for one row. After the row brought down, the table goes on with its
        // ordinary rows.
        if (lower == u"tr-end") {
            line.replace(open, close - open + 1, TextMode() ? QString() : QStringLiteral("</TREnd>"));
            if (m_state == Totals::PrintGTotal)
                m_state = Totals::PrintedGTotal;
            else if (m_state == Totals::PrintCFTotal)
                m_state = Totals::PrintedCFTotal;
            else if (m_state == Totals::PrintBDTotal) {
                m_state = Totals::PrintTable;
                m_captionToFirst = true;
                m_tableBroken = false;
            }
            continue;
        }
        if (IsCommand(name)) {
            // The closing brace is replaced first, since putting two characters in the place of
            // "{" would shift its position.
            line.replace(close, 1, QStringLiteral(">"));
            line.replace(open, 1, QStringLiteral("</"));
            continue;
        }
        // A trailing "-" in a placeholder asks for the value without padding, so the text behind
        // it closes up.
        const bool unfitted = name.endsWith(u'-');
        if (unfitted)
            name.chop(1);
        bool number = false, isCaption = false;
        QString value;
        switch (m_state) {
        case Totals::PrintGTotal:
            value = TotalFor(name, QStringLiteral("TOTAL"), isCaption, number);
            break;
        case Totals::PrintCFTotal:
            value = TotalFor(name, QStringLiteral("TOTAL C/F"), isCaption, number);
            break;
        case Totals::PrintBDTotal:
            value = TotalFor(name, QStringLiteral("TOTAL B/D"), isCaption, number);
            break;
        case Totals::PrintTable:
            // Once its grand total is out, a table stays blank in later passes, while other tables
            // may still have rows to print.
            if (!m_grandTotalPrinted.contains(m_tableNo))
                value = LookupValue(name, number);
            break;
        case Totals::PrintedCFTotal:
            value = LookupValue(name, number);
            if (m_printInstruction.compare(QLatin1String("onlytext"), Qt::CaseInsensitive) == 0)
                value.clear();
            break;
        default:
            value = LookupValue(name, number);
        }
        // An RTF template's marks are private-use characters: one typed in a value prints as the replacement
        // character, neither as a format change nor as nothing.
        if (!m_formats.empty())
            std::replace_if(value.begin(), value.end(), IsMark, QChar(QChar::ReplacementCharacter));
        if (TraceOn())
            Trace(QStringLiteral("# 3#%1[1] = %2").arg(name, value));
        const QString inner = line.mid(open, close - open + 1);
        // The printed width is the placeholder with its braces. Format marks inside it take no
        // room on paper and are not counted.
        const int l = int(inner.size() - std::count_if(inner.cbegin(), inner.cend(), IsMark));
        // "TOTAL C/F" needs 9 characters, so a placeholder of 6 gets "C/F" instead of a caption
        // cut short.
        if (isCaption && value.size() > l)
            value = m_state == Totals::PrintCFTotal ? QStringLiteral("C/F")
                  : m_state == Totals::PrintBDTotal ? QStringLiteral("B/D") : QStringLiteral("TOT");
        else if ((!number || unfitted) && value.size() > l)
            value = value.left(l);
        // A padded number that is too wide is replaced by asterisks, because cut digits would read
        // as another amount: 12345.67 in 5 places prints "*****".
        if (unfitted)
            value = value.trimmed();
        else if (number)
            value = value.trimmed().size() > l ? QString(l, u'*') : PadLeft(value.trimmed(), l);
        else
            value = PadRight(value, l);
        // A value is data: its braces, "<" and "|" must not read as placeholders, tags or column marks.
        value = MarkupText::Literal(value, MarkupText::Within::Template);
        if (!m_formats.empty()) {
            // The value takes the format of its "{", in bold on a totals row; the text after it keeps its own.
            const int format = FormatBefore(line, open);
            const bool totalsRow = m_state == Totals::PrintGTotal || m_state == Totals::PrintCFTotal
                                   || m_state == Totals::PrintBDTotal;
            if (totalsRow && format >= 0) {
                RtfRun bold = m_formats[format];
                bold.bold = true;
                // The second mark returns to the template's format, so the bold ends with the
                // value.
                value = MarkOf(bold) + value + QChar(char16_t(FirstMark + format));
            }
            // A format change inside the braces would be lost with the placeholder; its last mark
            // is put behind the value, so the following text still gets its format.
            const QString after = StripMarks(inner).size() == inner.size() ? QString() : QString(*std::find_if(inner.crbegin(), inner.crend(), IsMark));
            value += after;
        }
        line.replace(open, inner.size(), value);
    }
}

// Table numbers start again at 1 with each pass, so a table finds its own totals and row progress
// from the pass before.
void Tprintdocument::EndPass()
{
    m_state = Totals::Normal;
    m_tableNo = 0;
    m_work.clear();
}

// Writes the bar-code file and replaces the placeholder in the template with fixed text. It
// answers true when there is nothing to write; a failed save is reported and noted in
// m_barCodeFailed, which makes Execute return at once.
bool Tprintdocument::PrepareBarCode()
{
    m_barCodeFailed = false;
    const qsizetype at = TemplateBox.indexOf(QLatin1String("{BarCode}"), 0, Qt::CaseInsensitive);
    if (at < 0)
        return true;
    TemplateBox.replace(at, 9, QStringLiteral("B a r C o d e"));
    if (BarCodeFormat.isEmpty() || BarCodeFileName.isEmpty())
        return true;
    QSaveFile file(BarCodeFileName);
    const QByteArray data = BuildBarCodeData();
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        ShowMessage(QStringLiteral("Unable to save bar-code file ") + QDir::toNativeSeparators(BarCodeFileName));
        m_barCodeFailed = true;
        return false;
    }
    return true;
}

QByteArray Tprintdocument::BuildBarCodeData() const
{
    // Table blocks: their inner lines once per registered row of the name on the first inner line.
    QStringList lines;
    for (int i = 0; i < BarCodeFormat.size(); ++i) {
        if (!BarCodeFormat[i].toLower().contains(QLatin1String("{tablestart}"))) {
            lines << BarCodeFormat[i];
            continue;
        }
        int end = i + 1;
        while (end < BarCodeFormat.size() && !BarCodeFormat[end].toLower().contains(QLatin1String("{tableend}")))
            ++end;
        const QStringList inner = BarCodeFormat.mid(i + 1, end - i - 1);
        int n = 0;
        // The block is repeated up to the highest row of the first name in it. A name without rows
        // gives 0, and the block disappears.
        if (!inner.isEmpty()) {
            const qsizetype open = inner[0].indexOf(u'{'), close = inner[0].indexOf(u'}', open);
            if (open >= 0 && close > open)
                n = HighestRow(inner[0].mid(open + 1, close - open - 1).trimmed());
        }
        for (int k = 0; k < n; ++k)
            lines += inner;
        i = end;
    }
    QHash<QString, int> used;
    QByteArray out;
    for (const QString &line : lines) {
        const qsizetype open = line.indexOf(u'{'), close = open >= 0 ? line.indexOf(u'}', open) : -1;
        QString text;
        if (open < 0 || close < 0) {
            text = line.left(1000);
        } else {
            const QString name = line.mid(open + 1, close - open - 1).trimmed();
            // The nth line naming a field takes its row n, so the repeated lines of a block walk
            // through the rows. One placeholder per line is filled, the first; a row that does not
            // exist leaves it empty.
            const int row = ++used[name.toLower()];
            QString value;
            for (const Tfieldrec &f : m_fields)
                if (f.row == row && SameName(f.name, name))
                    value = f.IsNumber() ? StripSeparators(f.value).trimmed() : f.value.trimmed();
            text = line.left(open) + value + line.mid(close + 1).left(1000);
        }
        out += text.toUtf8() + "\r\n";
    }
    return out;
}

// Runs the whole document: template, values, page sections, then the body in as many passes as the
// tables need. PrepareValues changes m_fields in place, so the fields are those of one run.
void Tprintdocument::Execute()
{
    if (!Engine)
        throw Exception(QStringLiteral("No print engine"));
    if (m_barCodeFailed)
        return;   // the bar-code file could not be saved: the document does not print
    auto *doc = dynamic_cast<TDosPrintDoc *>(Engine);
    m_formats.clear();
    m_pendingFormat = m_shownFormat = -1;
    m_template = !TextMode() && RtfTokenizer::IsRtf(TemplateBox) ? MarkedText(TemplateBox) : TemplateBox;
    m_template.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList commands;
    LiftCommandBlock(commands);
    // A table without its end is refused before any line reaches the engine.
    {
        // Starts two lines below the table start, as ExpandTables does, because the line between
        // is the row template.
        const QStringList lines = m_template.split(u'\n');
        for (int t = 0; t < lines.size(); ++t) {
            if (!lines[t].contains(QLatin1String("{TABLESTART"), Qt::CaseInsensitive))
                continue;
            bool found = false;
            for (int e = t + 2; e < lines.size() && !found; ++e)
                found = BeginsWithTableEnd(lines[e]);
            if (!found)
                throw Exception(QStringLiteral("{TableEnd} not found."));
        }
    }
    if (doc) {
        doc->PrinterCommands = commands;
        doc->InsertCommands(QStringLiteral("<reportstart>"));
    }
    m_state = Totals::Normal;
    m_tableNo = 0;
    m_firstBodyPass = true;
    m_tableBroken = false;
    m_inTable = false;
    OutputBox.clear();
    // Marks are taken out first; inside braces they would make placeholders look wider than they
    // print.
    PrepareValues(StripMarks(m_template));
    m_nextRow.clear();
    m_nameTable.clear();
    m_totalsText.clear();
    m_grandTotalPrinted.clear();
    m_captionColumn.clear();
    m_work.clear();
    // These lines go first, wherever they stand in the template, so the engine has the page
    // length, headers and footers before the first body line.
    LiftLinesPerPage();
    for (const char *section : {"PH", "PF", "RF"})
        LiftSection(QString::fromLatin1(section));
    if (TraceOn())
        Trace(QStringLiteral("# 2#Replacing print fields"));
    if (!m_work.isEmpty()) {
        FillPass();
        EndPass();
    }
    const QStringList body = m_template.split(u'\n');
    for (;;) {
        const int before = RowsPrinted();
        // Each pass starts from the unfilled body, and the counters decide which rows come next.
        // With 25 rows, totals and 10 table lines, the first pass prints rows 1 to 10; the second
        // brings the total down and prints 11 to 19; the third prints 20 to 25 and the grand
        // total.
        m_work = body;
        ExpandTables();
        FillPass();
        EndPass();
        m_firstBodyPass = false;
        // Every row has printed; a pass that printed no new row would repeat for ever.
        if (AllRowsPrinted(0) || RowsPrinted() == before)
            break;
    }
    const bool textEngine = dynamic_cast<TDosPrint *>(Engine) != nullptr;
    const QString end = textEngine ? QStringLiteral("</ENDOFFILE>") : QStringLiteral("{/ENDOFFILE}");
    OutputBox << end;
    Engine->AddLine(end);
    if (doc)
        doc->InsertCommands(QStringLiteral("<reportend>"));
    if (TraceOn())
        Trace(QStringLiteral("#level=1#"));
}
