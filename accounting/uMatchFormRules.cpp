/*
 * Keeps a grid of records and the list Match->Entries in step while one document line is matched
 * against them. FindColumns must run first to locate the columns; Show then lays earlier entries
 * over the grid, and Adjust, Add and Delete change grid and entries together, with RecordRow
 * copying a grid row into the entries. A positive EntryNo is an entry's grid row and a negative
 * one marks it deleted, so row shifts must be mirrored in the entries. Ok checks the total against
 * the line, and Cancel goes back to the snapshot taken by Show.
 */
#include "accounting/uMatchFormRules.h"

#include "docstore/uMatchDoc.h"
#include "expr/UKorvexEVAL.h"
#include "foundation/uGeneralFunctions.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"

#include <cmath>

namespace {

const QString BoldTag = QStringLiteral("[b]");
const QString InsertedTag = QStringLiteral("~I");

// Currency: four decimals.
double Currency(double x)
{
    // Rounding lets amounts be compared with == and 0: 0.1 + 0.2 - 0.3 leaves a tiny remainder
    // that becomes 0.
    return std::round(x * 10000.0) / 10000.0;
}

double TextAmount(const QString &text)
{
    bool ok = false;
    const double v = StripSeparators(text).trimmed().toDouble(&ok);
    return ok ? Currency(v) : 0;
}

bool Named(const QString &a, const QString &b)
{
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// The grid of texts

QString TMatchGridRows::Cell(int col, int row) const
{
    // Out of range reads as empty, so a column of -1 or a short row needs no check by the caller.
    if (row < 0 || row >= Rows.size() || col < 0 || col >= Rows[row].size())
        return {};
    return Rows[row][col];
}

void TMatchGridRows::SetCell(int col, int row, const QString &text)
{
    if (row >= 0 && row < Rows.size() && col >= 0 && col < Rows[row].size())
        Rows[row][col] = text;
}

void TMatchGridRows::InsertRow(int at)
{
    // The new row is as wide as the grid because SetCell ignores cells beyond a row's end.
    QStringList empty;
    for (int c = 0; c < ColCount(); ++c)
        empty << QString();
    Rows.insert(std::clamp(at, 0, int(Rows.size())), empty);
}

void TMatchGridRows::RemoveRow(int at)
{
    if (at >= 0 && at < Rows.size())
        Rows.removeAt(at);
}

// ---------------------------------------------------------------------------------------------------------------
// Columns and amounts

TMatchFormRules::TMatchFormRules() = default;
TMatchFormRules::~TMatchFormRules() = default;

// Finds a column by its title in row 0, ignoring case and outer blanks. The first and last columns
// are not searched, and -1 stands for a missing column, a blank name or no grid.
int TMatchFormRules::ColumnOf(const QString &name) const
{
    if (!Grid || name.trimmed().isEmpty())
        return -1;
    const QString wanted = name.trimmed().toUpper();
    for (int c = 1; c <= Grid->ColCount() - 2; ++c)
        if (Grid->Cell(c, 0).trimmed().toUpper() == wanted)
            return c;
    return -1;
}

// Grid and Match must be set. GroupNo and GroupOrder are required because the grouping methods
// read them without a check; the other columns may stay at -1.
void TMatchFormRules::FindColumns()
{
    AmountCol = ColumnOf(Match->ValidateField1);
    Amount2Col = ColumnOf(Match->ValidateField2);
    GroupCol = ColumnOf(QStringLiteral("GroupNo"));
    OrderCol = ColumnOf(QStringLiteral("GroupOrder"));
    BalanceCol = ColumnOf(QStringLiteral("Balance"));
    ParentCol = ColumnOf(QStringLiteral("parentdocid"));
    MatchDateCol = ColumnOf(QStringLiteral("MatchDate"));
    CompanyCol = ColumnOf(QStringLiteral("CompanyName"));
    PCompanyCol = ColumnOf(QStringLiteral("pCompanyName"));
    DateCol = ColumnOf(Match->DateFieldName);
    IdCol = ColumnOf(Match->MatchTable + QStringLiteral("id"));
    if (GroupCol < 0 || OrderCol < 0)
        throw Exception(QStringLiteral("Error in searchfield"));
    // The amounts, and the fields that hold no value yet or take suggestions, are typed in.
    m_editable.clear();
    for (const int c : {AmountCol, Amount2Col})
        if (c > 0)
            m_editable << c;
    for (const TMatchFields &f : Match->MatchFields) {
        if (Named(f.Name, QStringLiteral("groupno")) || Named(f.Name, QStringLiteral("grouporder"))
            || Named(f.Name, QStringLiteral("matchdate")))
            continue;
        const int c = ColumnOf(f.Name);
        if (c > 0 && (f.Value.trimmed().isEmpty() || f.Suggestive) && !m_editable.contains(c))
            m_editable << c;
    }
}

bool TMatchFormRules::IsEditable(int col) const
{
    return m_editable.contains(col);
}

double TMatchFormRules::amount(int col, int row) const
{
    return col > 0 ? TextAmount(Grid->Cell(col, row)) : 0;
}

double TMatchFormRules::groupNo(int row) const
{
    return TextAmount(Grid->Cell(GroupCol, row));
}

int TMatchFormRules::groupOrder(int row) const
{
    return int(TextAmount(Grid->Cell(OrderCol, row)));
}

// A group is a run of neighbouring rows with one GroupNo, started by GroupOrder 1. Going up stops
// at the head, at another number or at row 1, below the titles.
int TMatchFormRules::firstRowOf(int row) const
{
    int r = row;
    while (r > 1 && groupOrder(r) != 1 && groupNo(r - 1) == groupNo(row))
        --r;
    return r;
}

// Starts from the head and also stops before the next GroupOrder 1, so two neighbouring groups
// with the same number stay apart.
int TMatchFormRules::lastRowOf(int row) const
{
    const int first = firstRowOf(row);
    int r = first;
    while (r + 1 < Grid->RowCount() && groupNo(r + 1) == groupNo(first) && groupOrder(r + 1) != 1)
        ++r;
    return r;
}

// The head row holds the group's amount and the rows below are adjustments against it: a head of
// -500 with 200 and 100 below leaves 200. A column below 0 means AmountCol, and a negative result
// means the group is overdrawn.
double TMatchFormRules::GroupRemaining(int row, int column) const
{
    const int col = column < 0 ? AmountCol : column;
    const int first = firstRowOf(row), last = lastRowOf(row);
    double others = 0;
    for (int r = first + 1; r <= last; ++r)
        others += amount(col, r);
    return Currency(std::fabs(amount(col, first)) - std::fabs(others));
}

QString TMatchFormRules::amountText(double value) const
{
    return QString::number(Currency(value), 'f', m_decimals);
}

QString TMatchFormRules::definitionValue(const QString &field) const
{
    const int i = Match->FieldIndex(field);
    return i < 0 ? QString() : Match->MatchFields[size_t(i)].Value;
}

// Index in Match->Entries of one field of a grid row, limited to the current DocRow. For the
// amount field, -1 tells RecordRow and IsOwnRow that the row is not recorded yet.
int TMatchFormRules::entryOf(const QString &field, int gridRow) const
{
    for (size_t i = 0; i < Match->Entries.size(); ++i) {
        const TMatchSaveFields &e = Match->Entries[i];
        if (e.Row == DocRow && e.EntryNo == gridRow && Named(e.FieldName, field))
            return int(i);
    }
    return -1;
}

double TMatchFormRules::entrySum(const QString &field) const
{
    double sum = 0;
    // Deleted entries have an EntryNo below 0 and so drop out of the total.
    for (const TMatchSaveFields &e : Match->Entries)
        if (e.Row == DocRow && e.EntryNo > 0 && Named(e.FieldName, field))
            sum += TextAmount(e.Value);
    return Currency(sum);
}

// The sign follows the line: 500 with 200 matched gives 300, and -500 with -200 matched gives
// -300. A result of the opposite sign means too much is matched, which Add tests for.
double TMatchFormRules::Remaining() const
{
    const double sum = std::fabs(entrySum(Match->ValidateField1));
    return Currency(m_positive ? std::fabs(m_line) - sum : sum - std::fabs(m_line));
}

double TMatchFormRules::Remaining2() const
{
    if (Match->ValidateField2.trimmed().isEmpty())
        return 0;
    const double sum = std::fabs(entrySum(Match->ValidateField2));
    return Currency(m_positive ? std::fabs(m_line2) - sum : sum - std::fabs(m_line2));
}

QString TMatchFormRules::Balance() const
{
    return QStringLiteral("Balance = ") + amountText(Remaining());
}

bool TMatchFormRules::IsOwnRow(int row) const
{
    return row > 0 && entryOf(Match->ValidateField1, row) >= 0;
}

// ---------------------------------------------------------------------------------------------------------------
// Showing

void TMatchFormRules::Show()
{
    // The steps below depend on their order: deleted records leave, unsaved rows are inserted, and
    // only then do saved entries look up their row by record id, since row numbers are final at
    // that point.
    const int amountField = Match->FieldIndex(Match->ValidateField1);
    m_decimals = amountField < 0 ? 2 : std::max(Match->MatchFields[size_t(amountField)].Decimals, 2);
    m_line = TextAmount(definitionValue(Match->ValidateField1));
    m_line2 = TextAmount(definitionValue(Match->ValidateField2));
    // Either amount above 0 makes the line positive; this decides the sign of the amounts written
    // and which groups Adjust accepts.
    m_positive = m_line > 0 || m_line2 > 0;
    // Taken before EntryNo values change below, so Cancel can go back to the state on opening.
    m_shown = std::make_unique<TMatchSnapshot>(Match->Snapshot());

    auto idRow = [this](double recordId) {
        if (IdCol < 0 || recordId == 0)
            return -1;
        for (int r = 1; r < Grid->RowCount(); ++r)
            if (TextAmount(Grid->Cell(IdCol, r)) == recordId)
                return r;
        return -1;
    };
    // Records whose adjustment was deleted in an earlier opening leave the grid.
    for (const TMatchSaveFields &e : Match->Entries)
        if (e.Row == DocRow && e.EntryNo < 0 && Named(e.FieldName, Match->ValidateField1))
            if (const int r = idRow(e.RecordId); r > 0)
                Grid->RemoveRow(r);
    // The adjustments not saved yet come back at their rows, in row order, with their values.
    QList<int> unsaved;
    for (const TMatchSaveFields &e : Match->Entries)
        if (e.Row == DocRow && e.EntryNo > 0 && e.RecordId == 0 && Named(e.FieldName, Match->ValidateField1))
            unsaved << e.EntryNo;
    // Inserting from the top down lets a row land at its number without being pushed down by a
    // later insert.
    std::sort(unsaved.begin(), unsaved.end());
    for (const int row : std::as_const(unsaved)) {
        const int at = std::min(row, Grid->RowCount());
        Grid->InsertRow(at);
        for (const TMatchSaveFields &e : Match->Entries)
            if (e.Row == DocRow && e.EntryNo == row && e.RecordId == 0)
                if (const int c = ColumnOf(e.FieldName); c > 0)
                    Grid->SetCell(c, at, Named(e.FieldName, Match->ValidateField1) && !m_positive
                                             ? amountText(-std::fabs(TextAmount(e.Value)))
                                             : e.Value);
        Grid->SetCell(tagCol(), at, InsertedTag);
    }
    // The saved adjustments take the rows of their records.
    if (!Match->IdChanged)
        for (TMatchSaveFields &e : Match->Entries)
            if (e.Row == DocRow && e.EntryNo > 0 && e.RecordId != 0)
                if (const int r = idRow(e.RecordId); r > 0)
                    e.EntryNo = r;
    // Tags are rebuilt from GroupOrder: heads are bold, inserted rows keep ~I, and other tags are
    // cleared.
    for (int r = 1; r < Grid->RowCount(); ++r) {
        const QString tag = Grid->Cell(tagCol(), r);
        if (groupOrder(r) == 1)
            Grid->SetCell(tagCol(), r, tag.contains(InsertedTag) ? BoldTag + InsertedTag : BoldTag);
        else if (tag != InsertedTag)
            Grid->SetCell(tagCol(), r, QString());
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Adjust, Add, Delete

void TMatchFormRules::fillOtherColumns(int row, const QList<int> &set)
{
    // Gives the remaining cells of a new row the definition's value, or 0 when the title is no
    // match field. Columns in set were filled by the caller, or will be, and are left alone.
    for (int c = 1; c <= Grid->ColCount() - 2; ++c) {
        if (set.contains(c))
            continue;
        const QString field = Grid->Cell(c, 0).trimmed();
        const int i = Match->FieldIndex(field);
        Grid->SetCell(c, row, i < 0 ? QStringLiteral("0") : Match->MatchFields[size_t(i)].Value);
    }
}

void TMatchFormRules::renumberGroup(int row)
{
    // Counts on from the head's own order, so an insert leaves no gap or repeat in the group.
    const int first = firstRowOf(row), last = lastRowOf(row);
    for (int r = first + 1; r <= last; ++r)
        Grid->SetCell(OrderCol, r, QString::number(groupOrder(r - 1) + 1));
}

// Places part of the line on an existing group and returns the new row, or -1 when refused. For a
// line of 500 with 200 matched, a head of -800 with 450 already adjusted leaves 350 open; the
// smaller of 350 and the line's remaining 300 is inserted.
int TMatchFormRules::Adjust(int row)
{
    if (row < 1 || row >= Grid->RowCount() || AmountCol < 0)
        return -1;
    const int first = firstRowOf(row);
    const double head = amount(AmountCol, first);
    // The head must oppose the line: a positive line needs a head below 0. Other lines take a head
    // of 0 or more, and 0 then fails the next test because nothing is open.
    if (m_positive ? head >= 0 : head < 0) {
        ShowMessage(QStringLiteral("You cann't insert in this Group"));
        return -1;
    }
    const double open = GroupRemaining(first);
    if (open <= 0) {
        ShowMessage(QStringLiteral("Acc.Total Equals or Exceeds  Grp.Total"));
        return -1;
    }
    const double lineLeft = std::fabs(Remaining());
    // A line already used up or overdrawn is refused without a message.
    if (Remaining() == 0 || std::fabs(entrySum(Match->ValidateField1)) >= std::fabs(m_line))
        return -1;
    const double value = std::min(open, lineLeft);
    double value2 = 0;
    if (Amount2Col > 0)
        value2 = std::min(GroupRemaining(first, Amount2Col), std::fabs(Remaining2()));

    const int at = lastRowOf(first) + 1;
    // Entries at or below the new row move down with their rows: with at = 5, EntryNo 5 becomes 6.
    // Deleted entries are negative and are not touched.
    for (TMatchSaveFields &e : Match->Entries)
        if (e.Row == DocRow && e.EntryNo >= at)
            ++e.EntryNo;
    Grid->InsertRow(at);
    const QString text = amountText(m_positive ? value : -value);
    // Collects the columns filled here, so that fillOtherColumns does not overwrite them with
    // definition values.
    QList<int> set{0, GroupCol, OrderCol, AmountCol};
    Grid->SetCell(0, at, QStringLiteral("F"));
    Grid->SetCell(GroupCol, at, Grid->Cell(GroupCol, at - 1));
    Grid->SetCell(OrderCol, at, QString::number(groupOrder(at - 1) + 1));
    Grid->SetCell(AmountCol, at, text);
    if (Amount2Col > 0) {
        Grid->SetCell(Amount2Col, at, amountText(m_positive ? value2 : -value2));
        set << Amount2Col;
    }
    if (BalanceCol > 0) {
        Grid->SetCell(BalanceCol, at, text);
        set << BalanceCol;
    }
    for (const int c : {MatchDateCol, CompanyCol})
        if (c > 0) {
            Grid->SetCell(c, at, Grid->Cell(c, at - 1));
            set << c;
        }
    if (PCompanyCol > 0) {
        Grid->SetCell(PCompanyCol, at, DocumentValue ? DocumentValue(QStringLiteral("companyname"), 1) : QString());
        set << PCompanyCol;
    }
    fillOtherColumns(at, set);
    Grid->SetCell(tagCol(), at, InsertedTag);
    renumberGroup(at);
    // Comes last because it copies the finished cells into the entries.
    RecordRow(at);
    return at;
}

// Puts the whole rest of the line into a new group at the end of the grid, where no entry numbers
// need to shift. The amounts come signed from Remaining, so -300 is written as -300; a sign
// against the line means too much is matched and throws.
int TMatchFormRules::Add()
{
    const double left = Remaining(), left2 = Remaining2();
    if (left == 0 && left2 == 0)
        return -1;
    if (m_positive ? left < 0 : left > 0)
        throw Exception(QStringLiteral("Delete the corresponding Record and Try to Add/Adjust"));
    const int at = Grid->RowCount();
    Grid->InsertRow(at);
    QList<int> set{0, GroupCol, OrderCol};
    Grid->SetCell(0, at, QStringLiteral("F"));
    Grid->SetCell(GroupCol, at, FloatToText(NewGroupNo ? NewGroupNo() : 0));
    Grid->SetCell(OrderCol, at, QStringLiteral("1"));
    if (AmountCol > 0) {
        Grid->SetCell(AmountCol, at, amountText(left));
        set << AmountCol;
    }
    if (Amount2Col > 0) {
        Grid->SetCell(Amount2Col, at, amountText(left2));
        set << Amount2Col;
    }
    if (BalanceCol > 0) {
        Grid->SetCell(BalanceCol, at, Grid->Cell(AmountCol, at));
        set << BalanceCol;
    }
    QList<int> later;
    // Reserved here and filled after fillOtherColumns, because they copy the date and company
    // cells that it may write.
    for (const int c : {MatchDateCol, PCompanyCol})
        if (c > 0) {
            set << c;
            later << c;
        }
    fillOtherColumns(at, set);
    if (MatchDateCol > 0)
        Grid->SetCell(MatchDateCol, at, DateCol > 0 ? Grid->Cell(DateCol, at) : QString());
    if (PCompanyCol > 0)
        Grid->SetCell(PCompanyCol, at, CompanyCol > 0 ? Grid->Cell(CompanyCol, at) : QString());
    Grid->SetCell(tagCol(), at, BoldTag + InsertedTag);
    RecordRow(at);
    return at;
}

// Removes a row recorded for this line; a group head is refused while a row of its number follows
// it. The entries stay in the list under -row: deleting row 5 turns EntryNo 5 into -5 and 6 into
// 5.
void TMatchFormRules::Delete(int row)
{
    if (!IsOwnRow(row))
        return;
    if (groupOrder(row) == 1 && row + 1 < Grid->RowCount() && groupNo(row + 1) == groupNo(row))
        throw Exception(QStringLiteral("Adjustment have been made. Remove adjustments & delete"));
    const double recordId = IdCol > 0 ? TextAmount(Grid->Cell(IdCol, row)) : 0;
    for (TMatchSaveFields &e : Match->Entries) {
        if (e.Row != DocRow)
            continue;
        if (e.EntryNo == row && e.RecordId == recordId)
            e.EntryNo = -row;
        else if (e.EntryNo > row)
            --e.EntryNo;
    }
    Grid->RemoveRow(row);
}

// ---------------------------------------------------------------------------------------------------------------
// Editing and recording

bool TMatchFormRules::CheckEdit(int row, int column, const QString &before)
{
    // The grid already holds the typed text here, and before is what the cell goes back to. A head
    // of 500 with 300 and a typed 250 gives 550, which is refused; exactly 500 passes, and the
    // head row itself is not limited.
    if (column != AmountCol && column != Amount2Col)
        return true;
    const int first = firstRowOf(row);
    if (row == first)
        return true;
    double others = 0;
    for (int r = first + 1; r <= lastRowOf(first); ++r)
        others += amount(column, r);
    if (Currency(std::fabs(others)) <= std::fabs(amount(column, first)))
        return true;
    ShowMessage(QStringLiteral("Acc.Total Exceeds the Group Total"));
    Grid->SetCell(column, row, before);
    return false;
}

// The first call for a row creates an entry per match field; later calls update those entries from
// the amount and editable columns, and other fields keep what was recorded at first. For a
// negative line the amount is stored negative, so a typed 200 becomes -200.
void TMatchFormRules::RecordRow(int row)
{
    const QString &amountField = Match->ValidateField1;
    const double typed = amount(AmountCol, row);
    const QString lineAmount = amountText(m_positive ? std::fabs(typed) : -std::fabs(typed));
    if (entryOf(amountField, row) < 0) {
        for (const TMatchFields &f : Match->MatchFields) {
            TMatchSaveFields e;
            e.FieldName = f.Name;
            e.TableName = Match->MatchTable.toUpper();
            e.EntryNo = row;
            e.Row = DocRow;
            e.IsKey = f.IsKey;
            e.Value = f.Value;
            e.IdValue = f.IdValue;
            int col = -1;
            // These columns can differ from row to row, so their value comes from the grid and not
            // from the definition.
            for (const char *fromColumn : {"groupno", "grouporder", "parentdocid", "matchdate", "companyname", "pcompanyname"})
                if (Named(f.Name, QString::fromLatin1(fromColumn)))
                    col = ColumnOf(f.Name);
            if (col > 0)
                e.Value = Grid->Cell(col, row);
            if (Named(f.Name, amountField))
                e.Value = lineAmount;
            else if (!Match->ValidateField2.trimmed().isEmpty() && Named(f.Name, Match->ValidateField2) && Amount2Col > 0)
                e.Value = Grid->Cell(Amount2Col, row);
            Match->Entries.push_back(e);
        }
        Match->MaxEntryNo = std::max(Match->MaxEntryNo, row);
        return;
    }
    for (TMatchSaveFields &e : Match->Entries) {
        if (e.Row != DocRow || e.EntryNo != row)
            continue;
        const int col = ColumnOf(e.FieldName);
        if (Named(e.FieldName, amountField))
            e.Value = m_positive ? Grid->Cell(AmountCol, row) : lineAmount;
        else if (!Match->ValidateField2.trimmed().isEmpty() && Named(e.FieldName, Match->ValidateField2) && Amount2Col > 0)
            e.Value = Grid->Cell(Amount2Col, row);
        else if (col > 0 && IsEditable(col))
            e.Value = Grid->Cell(col, row);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// OK and Cancel

bool TMatchFormRules::Ok()
{
    // A line matched only in part is accepted; entries of 520 on a line of 500 are refused with an
    // excess of 20. An exception while the company variables are registered puts this snapshot
    // back.
    const TMatchSnapshot before = Match->Snapshot();
    try {
        const double excess = Currency(std::fabs(entrySum(Match->ValidateField1)) - std::fabs(m_line));
        if (excess > 0) {
            ShowMessage(QStringLiteral("Total Transaction Exceeds by Rs  ' ") + amountText(excess) + QStringLiteral(" '"));
            return false;
        }
        QStringList companies;
        QString last;
        // Takes companies from the entries of every document line, not just DocRow, and skips
        // deleted ones. Names that differ only in case count as one.
        for (const TMatchSaveFields &e : Match->Entries) {
            if (e.EntryNo <= 0 || !Named(e.FieldName, QStringLiteral("companyname")))
                continue;
            if (companies.isEmpty() || e.Value.trimmed().toLower() != last) {
                last = e.Value.trimmed().toLower();
                if (!companies.contains(e.Value.trimmed(), Qt::CaseInsensitive))
                    companies << e.Value.trimmed();
            }
        }
        if (Evaluator)
            for (const QString &company : std::as_const(companies))
                Evaluator->RegisterVariable(QStringLiteral("AdjustedAmount") + company, u'n',
                                            FloatToText(Currency(Match->GetAdjustedAmount(company))));
        return true;
    } catch (const std::exception &e) {
        Match->Restore(before);
        ShowMessage(QString::fromUtf8(e.what()));
        return false;
    }
}

void TMatchFormRules::Cancel()
{
    if (m_shown)
        Match->Restore(*m_shown);
    // Saved entries of this line also return to their OldValue; the grid itself is not changed.
    for (TMatchSaveFields &e : Match->Entries)
        if (e.Row == DocRow && e.RecordId != 0)
            e.Value = e.OldValue;
}
