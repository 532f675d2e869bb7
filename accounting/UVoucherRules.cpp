/*
 * Applies debit and credit rules to a voucher grid as keys arrive and cells are left. KeyPress
 * marks lines through Mark and filters amount keys; CellExit fills in the balancing amount,
 * empties the opposite side and ends in FollowLine, which sets the amount columns' access. IsDebit
 * and IsCredit, comparing the marker cell with the company's texts, are the shared basis. Column
 * positions are looked up once in the constructor, so the grid must outlive the rules and keep its
 * columns in place.
 */
#include "accounting/UVoucherRules.h"

#include "docstore/uStoreData.h"

#include <cmath>

namespace {

const QString Mid = QStringLiteral("mid");
const QString DbCr = QStringLiteral("DbCr");
const QString NDbAmount = QStringLiteral("NDbAmount");
const QString NCrAmount = QStringLiteral("NCrAmount");

// Amounts compared in ten-thousandths, so that sums of two-decimal amounts that agree compare equal.
qint64 Units(double value)
{
    // 0.1 + 0.2 and 0.3 differ as doubles, but both give 3000 here.
    return std::llround(value * 10000);
}

QChar FirstLetter(const QString &text)
{
    // An empty marker text gives a null letter, which KeyPress tests for so that no key can choose
    // that side.
    return text.isEmpty() ? QChar() : text.at(0).toUpper();
}

} // namespace

// The lookups use the parameter, not m_grid: the column members are declared before m_grid and so
// are initialised before it is bound.
TVoucherRules::TVoucherRules(IVoucherGrid &grid, const QString &dbRep, const QString &crRep)
    : m_mid(grid.FindColumn(Mid)), m_dbcr(grid.FindColumn(DbCr)), m_ndb(grid.FindColumn(NDbAmount)),
      m_ncr(grid.FindColumn(NCrAmount)), m_db(grid.FindColumn(QStringLiteral("DbAmount"))),
      m_cr(grid.FindColumn(QStringLiteral("CrAmount"))), m_grid(grid), m_dbRep(dbRep), m_crRep(crRep),
      m_dbLetter(FirstLetter(dbRep)), m_crLetter(FirstLetter(crRep))
{
}

QString TVoucherRules::MissingColumn(const IVoucherGrid &grid)
{
    // DbAmount and CrAmount are not asked for: the grid may lack them, and CellExit then skips
    // them.
    for (const QString &name : {Mid, DbCr, NDbAmount, NCrAmount})
        if (grid.FindColumn(name) < 0)
            return name;
    return QString();
}

double TVoucherRules::Amount(const QString &text)
{
    bool ok = false;
    const double v = QString(text).remove(u',').trimmed().toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0;
}

bool TVoucherRules::IsDebit(int row) const
{
    // Without the test for an empty text, a company with no debit text would have its unmarked
    // lines, whose cell is empty too, taken for debit lines.
    return !m_dbRep.isEmpty() && m_grid.Cell(m_dbcr, row) == m_dbRep;
}

bool TVoucherRules::IsCredit(int row) const
{
    return !m_crRep.isEmpty() && m_grid.Cell(m_dbcr, row) == m_crRep;
}

TVoucherRules::KeyOutcome TVoucherRules::KeyPress(QChar &key, bool moveOnEnter)
{
    const int row = m_grid.CurrentRow(), col = m_grid.CurrentCol();
    if (key == u'\t' || key == u'\r') {
        // Tab and Enter keep their move, unless the voucher balances on an unmarked line: then it is done.
        const double debit = m_grid.ColumnTotal(m_ndb), credit = m_grid.ColumnTotal(m_ncr);
        // The total must be above zero, or a still empty voucher, 0 against 0, would count as
        // finished.
        if ((key == u'\t' || moveOnEnter) && Units(debit) == Units(credit) && Units(debit) > 0
            && m_grid.Cell(m_dbcr, row).isEmpty()) {
            m_grid.MoveTo(m_dbcr, row);
            // A null key keeps the grid from making its own Tab or Enter move after the cursor was
            // placed here.
            key = QChar();
            return KeyOutcome::LeaveGrid;
        }
        return KeyOutcome::Pass;
    }
    if (col != m_dbcr) {
        // A line takes nothing before it is marked.
        if (m_grid.Cell(m_dbcr, row).trimmed().isEmpty()) {
            key = QChar();
            return KeyOutcome::Pass;
        }
    } else {
        // The marker cell takes no typed text: with "Dr" and "Cr", "d" or "D" marks a debit line
        // and other letters are dropped. If both texts start with the same letter, debit wins.
        const QChar letter = key.toUpper();
        if (!m_dbLetter.isNull() && letter == m_dbLetter)
            Mark(row, true);
        else if (!m_crLetter.isNull() && letter == m_crLetter)
            Mark(row, false);
        key = QChar();
        return KeyOutcome::Pass;
    }
    if (col == m_ndb || col == m_ncr) {
        // Amounts take digits, the point and Backspace; digits are refused on the side opposite to
        // the marker.
        const bool digit = key.unicode() >= u'0' && key.unicode() <= u'9';
        const bool shut = (col == m_ndb && IsCredit(row)) || (col == m_ncr && IsDebit(row));
        if ((digit && shut) || !(digit || key == u'.' || key == u'\b'))
            key = QChar();
    }
    return KeyOutcome::Pass;
}

void TVoucherRules::Mark(int row, bool debit)
{
    const QString marker = debit ? m_dbRep : m_crRep;
    const QString other = debit ? m_crRep : m_dbRep;
    const QString was = m_grid.Cell(m_dbcr, row);
    const int to = debit ? m_ndb : m_ncr, from = debit ? m_ncr : m_ndb;
    // The amounts change sides only when the marker does: from the other marker, or on an unmarked line whose
    // marked column holds no amount (an amount it holds would be emptied with the other column).
    const bool swap = was != marker && (was == other || Units(Amount(m_grid.Cell(to, row))) == 0);
    m_grid.SetCell(m_dbcr, row, marker);
    if (swap) {
        // Read before the target cell is overwritten in the next step, as it goes into the other
        // column.
        const double former = Amount(m_grid.Cell(to, row));
        m_grid.SetCell(to, row, m_grid.Cell(from, row));
        m_grid.SetCell(from, row, QString::number(former, 'f', 4));
        m_grid.FormatNumericCell(from, row);
    }
    m_grid.MoveTo(m_dbcr + 1, row);
}

bool TVoucherRules::CanSelect(int col, int row) const
{
    // The same condition that shuts a column in KeyPress; the two must stay in step.
    return !((col == m_ndb && IsCredit(row)) || (col == m_ncr && IsDebit(row)));
}

bool TVoucherRules::CellExit(int row, int col)
{
    if (m_mid < 0 || row <= 0)
        return false;
    const double debit = m_grid.ColumnTotal(m_ndb), credit = m_grid.ColumnTotal(m_ncr);
    const QString marker = m_grid.Cell(m_dbcr, row);
    if (col > m_dbcr && marker.isEmpty())
        return false;
    // Returns before any amount is touched, so a line without an account is neither filled nor
    // emptied. A marker of one blank is exempt.
    if (col == m_mid && m_grid.Cell(m_mid, row).trimmed().isEmpty() && marker != QLatin1String(" "))
        return true;
    const bool isDebit = IsDebit(row), isCredit = IsCredit(row);
    if (row == m_grid.RowCount() - 1 && col == m_mid) {
        // The last line's account chosen: its amount balances the voucher.
        const qint64 difference = Units(credit) - Units(debit);
        auto fill = [&](int column, qint64 units) {
            m_grid.SetCell(column, row, QString::number(double(units) / 10000, 'f', 4));
            m_grid.FormatNumericCell(column, row);
        };
        if (isDebit && m_grid.Cell(m_ndb, row).trimmed().isEmpty() && difference > 0)
            fill(m_ndb, difference);
        else if (isCredit && m_grid.Cell(m_ncr, row).trimmed().isEmpty() && difference < 0)
            fill(m_ncr, -difference);
    }
    auto empty = [&](int column) {
        if (column >= 0)
            m_grid.SetCell(column, row, QString());
    };
    // Done after the fill, so a marked line is left with an amount on its own side only.
    if (isDebit) {
        empty(m_ncr);
        empty(m_cr);
    } else if (isCredit) {
        empty(m_ndb);
        empty(m_db);
    }
    FollowLine(row);
    return false;
}

void TVoucherRules::FollowLine(int row)
{
    // The columns are shared by all lines: their access is that of the line the cursor is on.
    const bool isDebit = IsDebit(row), isCredit = IsCredit(row);
    // An unmarked line is neither debit nor credit, so both columns open again after a marked
    // line.
    m_grid.SetColumnReadOnly(m_ndb, isCredit);
    m_grid.SetColumnReadOnly(m_ncr, isDebit);
}

std::optional<bool> TVoucherRules::HasBankLine() const
{
    const int category = m_grid.FindColumn(QStringLiteral("mcategory"));
    if (category < 0)
        return std::nullopt;
    for (int row = 1; row < m_grid.RowCount(); ++row)
        if (m_grid.Cell(category, row).trimmed().toLower() == u"b")
            return true;
    return false;
}

QString TVoucherRules::TypeCodeOfCaption(const QString &caption)
{
    static const struct
    {
        const char *prefix, *code;
    } codes[] = {{"SAL", "sa"}, {"PUR", "pr"}, {"REC", "rc"}, {"PAY", "pm"},
                 {"JOU", "jn"}, {"CON", "ct"}, {"DEB", "dn"}, {"CRE", "cn"}};
    // Only the first three letters count, in any case: "Payments" and "PAY" both give "pm", while
    // "PA" matches nothing.
    const QString head = caption.left(3).toUpper();
    for (const auto &c : codes)
        if (head == QLatin1String(c.prefix))
            return QString::fromLatin1(c.code);
    return QString();
}

void TVoucherRules::PutStoredMarkers(TStoreData &store, const QString &dbRep, const QString &crRep)
{
    // Rows are taken from 1 upwards until one has no "ndbamount" field, so a gap in the numbering
    // ends the loop.
    for (int row = 1;; ++row) {
        const int index = store.IndexOfField(QStringLiteral("ndbamount"), row);
        if (index < 0)
            break;
        const TFieldRec &amount = store.FieldAt(index);
        // An amount that is zero, empty or unreadable counts as 0 and makes a credit line.
        const QString marker = Amount(amount.Value) > 0 ? dbRep : crRep;
        store.StoreField(QStringLiteral("DbCr"), u'c', QStringLiteral("Trans2"), marker, marker, row, 0, 0,
                         amount.FrameNo, amount.RecordId, false);
    }
}
