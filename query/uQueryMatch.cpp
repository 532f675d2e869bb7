/*
 * Settles amounts in a grid against each other and stores the result in the matched table.
 * LoadDefinition() has to run first, as it finds the table and the grid columns the other methods
 * read. One click marks a source row; a click on a row of the opposite sign then puts that row, or
 * part of it, into the source's group. RemoveAdjustment() gives such rows groups of their own
 * again. Both kinds of change are written in a transaction, and the grid is updated from the
 * stored records after the commit.
 */
#include "query/uQueryMatch.h"

#include "foundation/TKorvexQueryDM.h"
#include "foundation/uConnection.h"
#include "foundation/uGeneralFunctions.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/SqlDialect.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"
#include "platform/TransactionGuard.h"
#include "query/ResultGrid.h"

#include <cmath>

namespace {

const QString ValueTag = QStringLiteral("[v]");
const QString BoldTag = QStringLiteral("[b]");

// A date cell as the table takes it: a dd/MM/yyyy text or a stored date; none for anything else.
QVariant DateValue(const QString &text)
{
    const QString t = text.trimmed();
    QDate d;
    if (ReadShortDate(t, d))
        return d;
    const QDateTime stored = SqlDialect::ParseStoredDateTime(t);
    return stored.isValid() ? QVariant(stored.date()) : QVariant();
}

bool ReadNumber(const QString &text, double &value)
{
    const QString t = StripSeparators(text).trimmed();
    bool ok = false;
    value = t.toDouble(&ok);
    return ok;
}

} // namespace

// A Database that is set wins over DatabaseName. Throws when neither leads to a database, so
// callers need no null check.
TDatabase &TQueryMatch::db() const
{
    TDatabase *d = Database ? Database : TDatabase::Find(DatabaseName);
    if (!d)
        throw EDatabaseError(QStringLiteral("DM or databasename not set"));
    return *d;
}

double TQueryMatch::Amount(const QString &text) const
{
    double v = 0;
    if (text.trimmed().isEmpty() || !ReadNumber(text, v))
        return 0;
    // Rounding by way of text gives equal amounts the same double: with two decimals 10.456
    // becomes "10.46" and then 10.46. A negative AmountDecimals counts as 0.
    return QString::number(v, 'f', std::max(AmountDecimals, 0)).toDouble();
}

QString TQueryMatch::cell(int column, int row) const
{
    return Grid && column > 0 ? Grid->Cell(column, row) : QString();
}

// 1 is the head of a group and 2 a row adjusted against it, as adjust() and RemoveAdjustment()
// store them; a cell without a number gives 0.
int TQueryMatch::groupOrder(int row) const
{
    double v = 0;
    return ReadNumber(cell(m_orderCol, row), v) ? int(v) : 0;
}

// Compares as numbers, so separators in the cell do not matter. A cell without a number belongs to
// no group, not even group 0.
bool TQueryMatch::sameGroup(int row, double group) const
{
    double v = 0;
    return ReadNumber(cell(m_groupCol, row), v) && v == group;
}

// Goes from the match definition to its transaction definition, which names the table, and then
// looks up the grid columns. A blank name or no DataModule leaves the settings as they were. Each
// query is closed before an error is thrown for an empty result.
void TQueryMatch::LoadDefinition(const QString &name)
{
    if (name.trimmed().isEmpty() || !DataModule)
        return;
    TQuery &def = *DataModule->Query(QStringLiteral("matchdef"));
    def.Close();
    def.SetDatabaseName(DatabaseName);
    def.SetSQL(QStringLiteral("SELECT * FROM MATCHDEF WHERE MATCHNAME = :s"));
    def.ParamByName(QStringLiteral("s")).SetAsString(name);
    def.Open();
    if (def.Eof()) {
        def.Close();
        throw EDatabaseError(name + QStringLiteral(" is not defined"));
    }
    const QString transId = def.FieldByName(QStringLiteral("matchtransid")).AsString().trimmed();
    ValidateField = def.FieldByName(QStringLiteral("validatefield1")).AsString().trimmed();
    IdField = def.FieldByName(QStringLiteral("idfield")).AsString().trimmed();
    def.Close();
    TQuery &trans = *DataModule->Query(QStringLiteral("transdef"));
    trans.Close();
    trans.SetDatabaseName(DatabaseName);
    trans.SetSQL(QStringLiteral("Select * from transdefmaster where transid = :t"));
    trans.ParamByName(QStringLiteral("t")).SetAsString(transId);
    trans.Open();
    if (trans.Eof()) {
        trans.Close();
        throw EDatabaseError(transId + QStringLiteral("not found in transdef"));
    }
    MatchTable = trans.FieldByName(QStringLiteral("tablename")).AsString().trimmed().toUpper();
    trans.Close();
    // The name becomes part of the SQL text in openRecord(), where it cannot be bound as a
    // parameter, so it has to be a valid identifier. The id column's name is built from it too, so
    // this comes before the lookups.
    if (!SqlDialect::IsValidIdent(MatchTable))
        throw Exception(QStringLiteral("Invalid name: ") + MatchTable);
    // Columns count from 1 here; a lower index, or no ColumnIndex callback, means the column is
    // missing.
    auto find = [this](const QString &column, const QString &missing) {
        const int at = ColumnIndex ? ColumnIndex(column) : -1;
        if (at < 1)
            throw EDatabaseError(missing);
        return at;
    };
    m_validateCol = find(ValidateField, ValidateField + QStringLiteral(" defined as validate column not found in grid"));
    m_groupCol = find(QStringLiteral("groupno"), QStringLiteral("GroupNo column not found in grid"));
    m_matchDateCol = find(QStringLiteral("matchdate"), QStringLiteral("MatchDate column not found in grid"));
    m_idCol = find(MatchTable + QStringLiteral("id"), MatchTable + QStringLiteral("id column not found"));
    m_orderCol = find(QStringLiteral("grouporder"), QStringLiteral("grouporder column not found"));
    m_docDateCol = find(QStringLiteral("docdate"), QStringLiteral("Docdate column not found"));
    m_partyCol = find(IdField, IdField + QStringLiteral(" column not found"));
    m_parentCol = find(QStringLiteral("parentdocid"), QStringLiteral("parentdocid column not found"));
}

// Zero counts as positive. With a source of 100 marked, a click on -40 adjusts it, while a click
// on 60 goes to selectSource() and can make that row the new source.
void TQueryMatch::MatchClick()
{
    if (!Grid || m_validateCol < 1)
        return;
    const int row = Grid->Row();
    if (row < Grid->FixedRows() || !Grid->Tag(row).contains(ValueTag))
        return;
    const QString sign = Amount(cell(m_validateCol, row)) >= 0 ? QStringLiteral("p") : QStringLiteral("m");
    if (SourceSign != QLatin1String("n") && SourceRow >= 0 && SourceSign != sign)
        adjust(row);
    else
        selectSource(row, sign);
}

void TQueryMatch::unmarkSource()
{
    if (SourceRow >= 0)
        Grid->SetMark(SourceRow, QString());
    SourceRow = -1;
    SourceSign = QStringLiteral("n");
}

void TQueryMatch::selectSource(int row, const QString &sign)
{
    // A second click on the source takes the mark off again.
    if (row == SourceRow) {
        unmarkSource();
        if (OnRepaint)
            OnRepaint();
        return;
    }
    if (groupOrder(row) >= 2) {
        ShowMessage(QStringLiteral("Cannot mark an adjusted element"));
        return;
    }
    unmarkSource();
    SourceRow = row;
    // Group, date and party are copied now, so adjust() does not have to read them from the source
    // row again; SourceRow is what has to follow when rows move.
    ReadNumber(cell(m_groupCol, row), m_sourceGroupNo);
    m_sourceMatchDate = cell(m_matchDateCol, row);
    m_sourceIdValue = cell(m_partyCol, row).trimmed();
    Grid->SetMark(row, QStringLiteral(">>"));
    SourceSign = sign;
    if (OnRepaint)
        OnRepaint();
}

// What is still open in the source's group: the source plus the rows directly below it with the
// same group number. The sum stops at the first row of another group, so adjusted rows must stand
// right under their source.
double TQueryMatch::remaining() const
{
    double total = Amount(cell(m_validateCol, SourceRow));
    for (int r = SourceRow + 1; r < Grid->RowCount() && sameGroup(r, m_sourceGroupNo); ++r)
        total += Amount(cell(m_validateCol, r));
    // Rounded again because the sum of rounded doubles can miss zero by a trace: 0.1 + 0.2 - 0.3
    // is about 5.6e-17, and callers test for exactly 0.
    return QString::number(total, 'f', std::max(AmountDecimals, 0)).toDouble();
}

// Opens the record on a shared named query, closing whatever it held before. The caller checks
// Eof() and closes it.
TQuery &TQueryMatch::openRecord(const QString &queryName, double recordId)
{
    TQuery &q = *DataModule->Query(queryName);
    q.Close();
    q.SetDatabaseName(DatabaseName);
    q.SetSQL(QStringLiteral("Select * from ") + SqlDialect::quoteIdent(MatchTable) + QStringLiteral(" where ")
             + SqlDialect::quoteIdent(MatchTable + QStringLiteral("ID")) + QStringLiteral(" = :r"));
    q.ParamByName(QStringLiteral("r")).SetAsFloat(recordId);
    q.Open();
    return q;
}

// The record as grid texts, keyed by lower-case field name for fillRow(). Dates become short date
// texts, also where the database hands them over as text: the dash at index 4 picks out forms such
// as "2024-03-05" and leaves other texts alone.
QHash<QString, QString> TQueryMatch::recordTexts(TQuery &q) const
{
    QHash<QString, QString> texts;
    for (int i = 0; i < q.FieldCount(); ++i) {
        const QVariant v = q.Fields(i).Value();
        QString text = q.Fields(i).AsString();
        if (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime) {
            text = ShortDateText(v.toDate());
        } else if (const QDateTime stored = SqlDialect::ParseStoredDateTime(text);
                   stored.isValid() && text.size() >= 10 && text[4] == u'-') {
            text = ShortDateText(stored.date());
        }
        texts.insert(q.FieldNames().at(i).toLower(), text);
    }
    return texts;
}

// Fields without a grid column are skipped, and cells without a field keep their text. The tag
// comes last because groupOrder() reads the cell just filled: a group's head gets the bold tag and
// other rows lose it.
void TQueryMatch::fillRow(int row, const QHash<QString, QString> &fields)
{
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        const int col = ColumnIndex ? ColumnIndex(it.key()) : -1;
        if (col > 0)
            Grid->SetCell(col, row, it.value());
    }
    QString tag = Grid->Tag(row);
    if (groupOrder(row) == 1) {
        if (!tag.contains(BoldTag))
            tag += BoldTag;
    } else if (const qsizetype at = tag.indexOf(BoldTag); at >= 0) {
        tag.remove(at, BoldTag.size());
    }
    Grid->SetTag(row, tag);
}

void TQueryMatch::insertRow(int at)
{
    const int rows = Grid->RowCount();
    Grid->SetRowCount(rows + 1);
    // From the bottom up, so each row is copied down before it is overwritten.
    for (int r = rows; r > at; --r)
        for (int c = 0; c < Grid->ColCount(); ++c)
            Grid->SetCell(c, r, Grid->Cell(c, r - 1));
    for (int c = 0; c < Grid->ColCount(); ++c)
        Grid->SetCell(c, at, QString());
    // Without the value tag, MatchClick() and RemoveAdjustment() would pass over the new row.
    Grid->SetTag(at, ValueTag);
}

void TQueryMatch::removeRow(int at)
{
    const int rows = Grid->RowCount();
    // From the top down, each row taking the one below it; the last row is then a duplicate and
    // goes.
    for (int r = at; r + 1 < rows; ++r)
        for (int c = 0; c < Grid->ColCount(); ++c)
            Grid->SetCell(c, r, Grid->Cell(c, r + 1));
    Grid->SetRowCount(rows - 1);
}

// Puts the clicked row against what is left of the source. With 100 open, a row of -40 joins the
// group whole and leaves 60. A row of -150 is split: its record keeps -50, and a new record of
// -100 joins the group, which then comes to 0.
void TQueryMatch::adjust(int row)
{
    if (cell(m_partyCol, row).trimmed() != m_sourceIdValue) {
        ShowMessage(QStringLiteral("Cannot adjust across different id values"));
        return;
    }
    const double sourceAmount = remaining();
    if (sourceAmount == 0) {
        ShowMessage(QStringLiteral("Selected group has been fully adjusted"));
        return;
    }
    if (groupOrder(row) >= 2) {
        ShowMessage(QStringLiteral("Selected element has been already adjusted"));
        return;
    }
    const double targetAmount = Amount(cell(m_validateCol, row));
    double recordId = 0;
    if (!ReadNumber(cell(m_idCol, row), recordId))
        return; // a row without a record id has nothing to adjust
    const QVariant matchDate = DateValue(m_sourceMatchDate);
    const QString key = MatchTable + QStringLiteral("ID");

    // The writes first, in one transaction; the grid follows once they committed.
    const bool whole = std::fabs(sourceAmount) >= std::fabs(targetAmount);
    QHash<QString, QString> target, part;
    {
        TransactionGuard guard(db());
        TQuery &q = openRecord(QStringLiteral("QMatch"), recordId);
        // Closes the query on every way out of the block. It is declared after guard and so is
        // destroyed before it.
        struct CloseQuery
        {
            TQuery &q;
            ~CloseQuery() { q.Close(); }
        } close{q};
        if (q.Eof())
            return; // the record is gone: nothing to adjust
        q.Edit();
        if (whole) {
            q.FieldByName(QStringLiteral("groupno")).SetAsFloat(m_sourceGroupNo);
            q.FieldByName(QStringLiteral("matchdate")).SetValue(matchDate);
            q.FieldByName(QStringLiteral("grouporder")).SetAsInteger(2);
            q.Post();
            target = recordTexts(q);
        } else {
            q.FieldByName(ValidateField).SetAsFloat(targetAmount + sourceAmount);
            q.Post();
            target = recordTexts(q);
            // The values are saved before Append() moves to the new record. The new key, amount
            // and group fields are set after the copy, which would otherwise overwrite them.
            std::vector<QVariant> values;
            for (int i = 0; i < q.FieldCount(); ++i)
                values.push_back(q.Fields(i).Value());
            q.Append();
            for (int i = 0; i < q.FieldCount(); ++i)
                q.Fields(i).SetValue(values[size_t(i)]);
            q.FieldByName(key).SetAsFloat(double(GenerateRecordId(MatchTable, 0)));
            q.FieldByName(ValidateField).SetAsFloat(-sourceAmount);
            q.FieldByName(QStringLiteral("groupno")).SetAsFloat(m_sourceGroupNo);
            q.FieldByName(QStringLiteral("matchdate")).SetValue(matchDate);
            q.FieldByName(QStringLiteral("grouporder")).SetAsInteger(2);
            q.Post();
            part = recordTexts(q);
        }
        guard.Commit();
    }
    if (whole) {
        removeRow(row);
        // Taking out a row above the source moves the source up by one: with the source in row 8
        // and row 5 removed, it is now row 7 and the adjusted row goes in at 8.
        if (row < SourceRow)
            --SourceRow;
        insertRow(SourceRow + 1);
        fillRow(SourceRow + 1, target);
    } else {
        // The clicked row is filled before the insert, which would shift it if it stands below the
        // source.
        fillRow(row, target);
        insertRow(SourceRow + 1);
        fillRow(SourceRow + 1, part);
    }
    // A fully settled group takes no more rows, so the source is cleared and the next click picks
    // a new one.
    if (remaining() == 0)
        unmarkSource();
    if (OnRepaint)
        OnRepaint();
}

// On the head of a group this releases the rows below it that share its number and leaves the head
// as it is; on another row it releases that row alone. Amounts split by adjust() are not joined
// again.
void TQueryMatch::RemoveAdjustment()
{
    if (!Grid || m_orderCol < 1)
        return;
    const int row = Grid->Row();
    if (row < Grid->FixedRows() || !Grid->Tag(row).contains(ValueTag))
        return;
    if (cell(m_orderCol, row).trimmed().isEmpty())
        return;
    QList<int> rows;
    if (groupOrder(row) == 1) {
        double group = 0;
        ReadNumber(cell(m_groupCol, row), group);
        for (int r = row + 1; r < Grid->RowCount() && sameGroup(r, group); ++r)
            rows << r;
    } else {
        rows << row;
    }
    QList<QHash<QString, QString>> filled;
    {
        TransactionGuard guard(db());
        for (const int r : std::as_const(rows)) {
            // A row without a numeric id throws before the commit and before the grid is touched.
            double recordId = 0;
            if (!ReadNumber(cell(m_idCol, r), recordId))
                throw Exception(QStringLiteral("Invalid Selection "));
            TQuery &q = openRecord(QStringLiteral("QMatch"), recordId);
            if (q.Eof()) {
                q.Close();
                // An empty entry for a record that is gone keeps filled in step with rows; the
                // loop after the commit skips it.
                filled << QHash<QString, QString>{};
                continue;
            }
            q.Edit();
            // Each released row becomes the head of a new group of its own, with its document date
            // as match date.
            q.FieldByName(QStringLiteral("groupno")).SetAsFloat(double(GenerateRecordId(MatchTable, 0)));
            q.FieldByName(QStringLiteral("grouporder")).SetAsInteger(1);
            q.FieldByName(QStringLiteral("matchdate")).SetValue(DateValue(cell(m_docDateCol, r)));
            q.Post();
            filled << recordTexts(q);
            q.Close();
        }
        guard.Commit();
    }
    for (qsizetype i = 0; i < rows.size(); ++i)
        if (!filled[i].isEmpty())
            fillRow(rows[i], filled[i]);
    if (OnRepaint)
        OnRepaint();
}
