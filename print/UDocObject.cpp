#include "print/UDocObject.h"

#include "foundation/uGeneralFunctions.h"
#include "platform/SchemaCatalogue.h"
#include "platform/TQuery.h"

#include <QMap>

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
            if (whole > (std::numeric_limits<qint64>::max() / Scale - 9) / 10)
                return false;
            whole = whole * 10 + d;
        } else if (fractionDigits < 4) {
            fraction = fraction * 10 + d;
            ++fractionDigits;
        } else if (fractionDigits == 4) {
            roundUp = d >= 5;
            ++fractionDigits;
        }
    }
    if (digits == 0)
        return false;
    while (fractionDigits < 4) {
        fraction *= 10;
        ++fractionDigits;
    }
    out = whole * Scale + fraction + (roundUp ? 1 : 0);
    if (negative)
        out = -out;
    return true;
}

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

void Tprintdocument::LoadColumnOptions()
{
    m_loaded = true;
    m_options.clear();
    m_groupColumn.clear();
    m_printInstruction.clear();
    m_noRepeat.clear();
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
        if (SameName(o.name.trimmed(), QStringLiteral("PRINTINSTRUCTION")))
            m_printInstruction = q->FieldByName(QStringLiteral("COLLATETYPE")).AsString().trimmed();
        if (o.collate == u"NOREPEAT")
            m_noRepeat.insert(o.name.toLower());
        m_options.push_back(o);
    }
    q->Close();
}

const Tprintdocument::ColumnOption *Tprintdocument::OptionOf(const QString &name) const
{
    for (const ColumnOption &o : m_options)
        if (SameName(o.name, name))
            return &o;
    return nullptr;
}

void Tprintdocument::ClearFields()
{
    m_fields.clear();
    m_sumColumns.clear();
    m_avgColumns.clear();
}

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

Tfieldrec *Tprintdocument::Find(int frame, const QString &name, int row)
{
    for (Tfieldrec &f : m_fields)
        if (f.frame == frame && f.row == row && SameName(f.name, name))
            return &f;
    return nullptr;
}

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
            const Tfieldrec f = m_fields[i];
            const qsizetype at = rowTemplate.indexOf(u'{' + f.name, 0, Qt::CaseInsensitive);
            if (at < 0 || !f.IsText())
                continue;
            const qsizetype close = rowTemplate.indexOf(u'}', at);
            if (close < 0)
                continue;
            const int p = int(close - at + 1);
            if (f.value.trimmed().size() <= p)
                continue;
            qsizetype cut = -1;
            for (qsizetype k = qMin<qsizetype>(p - 1, f.value.size() - 1); k > 0; --k)
                if (f.value[k] == u' ' || f.value[k] == u',') {
                    cut = k + 1;
                    break;
                }
            if (cut < 0)
                cut = p;
            const QString remainder = f.value.mid(cut);
            m_fields[i].value = f.value.left(cut);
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
            SortByFrameRowName();
        }
    }
}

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
                if (avg) {
                    Average &m = averages[{key, i}];
                    if (m.count == 0) {
                        m.sum = va;
                        m.count = 1;
                    }
                    m.sum += vb;
                    ++m.count;
                    const qint64 q = m.sum / m.count, r = m.sum % m.count;
                    result = q + (std::llabs(r) * 2 >= m.count ? (m.sum < 0 ? -1 : 1) : 0);
                }
                if (fi->decimals <= 0)
                    result = (result >= 0 ? result + Scale / 2 : result - Scale / 2) / Scale * Scale;
                fi->value = result == 0 ? QString() : FormatDigitGroups(AmountText(result, fi->decimals));
            }
            for (Tfieldrec &f : m_fields) {
                if (f.frame != m_groupFrame)
                    continue;
                if (f.row == j) {
                    f.row = -1;
                } else if (f.row > j) {
                    --f.row;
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
        if (f.value == lastKept)
            f.value.clear();
        else
            lastKept = f.value;
    }
}
