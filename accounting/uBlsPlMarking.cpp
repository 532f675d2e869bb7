/*
 * Shapes the two sides of a balance sheet or income statement, stores them and numbers their
 * schedules. A toggle or move edits the line lists, rewrites the statement tables through
 * WritePairs and reads the lists back with LoadLayout; hiding, unhiding and resetting instead
 * write the default layout from MASTER and then load it. Schedule numbers start on the left side
 * and carry on through the right, and 0 stands for a line without one. HBPSCHEDULE is rebuilt from
 * the stored tables, not from the lists, so the layout must be written first. The methods share
 * one query object, so a result set has to be read out before another method asks for that query.
 */
#include "accounting/uBlsPlMarking.h"

#include "docstore/StatementLines.h"
#include "docstore/uUpdateReportDef.h"
#include "foundation/uConnection.h"
#include "platform/Exception.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"
#include "platform/TransactionGuard.h"

#include <algorithm>
#include <cmath>

namespace {

// The columns of one side of a statement table.
struct Columns
{
    // The names go into the SQL text as they stand. A null trading marks a side whose table has no
    // such column; WritePairs skips it and RebuildSchedule takes it as the sign to read BLSTABLE.
    const char *id, *name, *schno, *mark, *level, *order, *desc, *trading;
};

const Columns LiabColumns{"LIABID", "LIABNAME", "LSCHNO", "LMARK", "LLEVEL", "LORDER", "LDESC", nullptr};
const Columns AssetColumns{"ASSETID", "ASSETNAME", "ASCHNO", "AMARK", "ALEVEL", "AORDER", "ADESC", nullptr};
const Columns ExpColumns{"EXPID", "EXPNAME", "ESCHNO", "EMARK", "ELEVEL", "EORDER", "EDesc", "ETRADING_OR_MFG"};
const Columns IncColumns{"INCID", "INCNAME", "ISCHNO", "IMARK", "ILEVEL", "IORDER", "IDesc", "ITRADING_OR_MFG"};

QString S(const char *text)
{
    return QString::fromLatin1(text);
}

// Ids travel as double in the records. Rounding before binding or comparing makes 41.9999999 and
// 42 the same id, where a plain cast would cut the first to 41.
qint64 Whole(double id)
{
    return qint64(std::llround(id));
}

// A row of the account tree shows as a group when its status names one and its level is known; a row with no
// status or no level is an account and is never expanded.
bool GroupRow(const QVariant &status, const QVariant &level)
{
    // A status of blanks counts as no status, and "a" or "A" is an account. The level is tested
    // only for being null, so a caller that already knows it may pass a constant.
    const QString s = status.toString().trimmed();
    return !status.isNull() && !level.isNull() && !s.isEmpty() && s.compare(u"a", Qt::CaseInsensitive) != 0;
}

// Level, SchNo and Mark stay at their defaults. The empty mark makes Toggle ignore such a line,
// and the number 0 keeps it out of Renumber and of the schedule query, which takes numbers above 0
// only.
TExpRec FixedLine(const TFixedLine &line, double id, const QString &trading = QString())
{
    TExpRec r;
    r.Id = id;
    r.Name = line.name();
    r.Desc = line.code();
    r.TradingOrMfg = trading;
    return r;
}

// An ordinary line as the writers store it: the name indented again, no description.
TExpRec Stored(const TExpRec &line)
{
    TExpRec r = line;
    r.Name = TUpdateReportDef::IndentName(line.Name, line.Level);
    r.Desc.clear();
    return r;
}

// With param "g" the result is "(MPARENT1 = :g or MPARENT2 = :g ... or MPARENT15 = :g)". One
// parameter name serves all fifteen tests, so callers bind it once. An account deeper than fifteen
// ancestors below the group would not be matched.
QString AnyAncestorIs(const QString &param)
{
    QStringList parts;
    for (int k = 1; k <= 15; ++k)
        parts << QStringLiteral("MPARENT%1 = :%2").arg(k).arg(param);
    return QStringLiteral("(") + parts.join(QStringLiteral(" or ")) + QStringLiteral(")");
}

} // namespace

TBlsPlMarking::TBlsPlMarking(Statement statement, const QString &databaseName)
    : m_statement(statement), m_databaseName(databaseName), m_work(std::make_unique<TQuery>(nullptr, databaseName))
{
}

// Defined here because the header only forward-declares TQuery, and unique_ptr needs the complete
// type to delete it.
TBlsPlMarking::~TBlsPlMarking() = default;

// These letters are also the values MASTER and HBPSCHEDULE carry in MALIE. The queries compare
// them with a lower-cased column, so they must stay lower case.
QString TBlsPlMarking::SideLetter(Side side) const
{
    if (IncomeStatement())
        return side == Side::Left ? QStringLiteral("e") : QStringLiteral("i");
    return side == Side::Left ? QStringLiteral("l") : QStringLiteral("a");
}

// Closing first ends whatever result set the previous user left open. A method that is still
// looping over this query must therefore not call another one that uses Work().
TQuery &TBlsPlMarking::Work()
{
    m_work->Close();
    return *m_work;
}

// Looked up by name at each call, so no pointer is kept that could outlive the registered
// database.
TDatabase &TBlsPlMarking::Database()
{
    TDatabase *db = TDatabase::Find(m_databaseName);
    if (!db)
        throw EDatabaseError(QStringLiteral("Database not found: ") + m_databaseName);
    return *db;
}

// ---------------------------------------------------------------------------------------------------------------
// Reading and writing the tables

namespace {

// The caller sets the SQL, which must return the side's columns under their own names; the sort
// column need not be among them, because it is not read here.
TLineList ReadLines(TQuery &q, const Columns &c, bool trading)
{
    TLineList lines;
    q.Open();
    for (; !q.Eof(); q.Next()) {
        TExpRec r;
        r.Id = q.FieldByName(S(c.id)).AsFloat();
        r.Name = q.FieldByName(S(c.name)).AsString();
        r.SchNo = int(q.FieldByName(S(c.schno)).AsInteger());
        r.Mark = q.FieldByName(S(c.mark)).AsString();
        r.Level = int(q.FieldByName(S(c.level)).AsInteger());
        r.Desc = q.FieldByName(S(c.desc)).AsString();
        // Anything but "t" or "T", NULL included, becomes "F", so loaded income statement lines
        // always carry one of two flags.
        if (trading)
            r.TradingOrMfg = q.FieldByName(S(c.trading)).AsString().trimmed().toLower() == u"t" ? QStringLiteral("T")
                                                                                              : QStringLiteral("F");
        // The position in the result replaces the stored order: rows stored with 4, 7 and 9 come
        // back as 1, 2 and 3.
        r.Order = int(lines.size()) + 1;
        lines << r;
    }
    q.Close();
    return lines;
}

// TRADING and PLSTABLE both have the key PLSTABLEID. The common alias ROWKEY gives the union of
// the two one column to break ties on.
QString SelectSide(const Columns &c, const QString &table, const QString &where, bool trading)
{
    QStringList cols{S(c.id), S(c.name), S(c.schno), S(c.mark), S(c.level), S(c.order), S(c.desc)};
    if (trading)
        cols << S(c.trading);
    return QStringLiteral("select ") + cols.join(QStringLiteral(", ")) + QStringLiteral(", PLSTABLEID as ROWKEY from ")
           + table + QStringLiteral(" where ") + where;
}

// Pairs the two lists into rows of the table: row n holds left line n and right line n where there is one, the
// other side's columns NULL. running, when given, numbers the rows on from its value and is the order of both
// sides of a row; otherwise each line keeps its own Order.
void WritePairs(TQuery &q, const QString &table, const QString &key, const Columns &lc, const Columns &rc,
                const TLineList &left, const TLineList &right, bool trading, int *running)
{
    // Parameters are numbered straight through both sides: p0 to p13 for the balance sheet, p0 to
    // p15 with the trading columns. The bind calls further down must keep exactly this column
    // order, or values land in the wrong columns.
    QStringList names{key}, params{QStringLiteral(":k")};
    int p = 0;
    for (const Columns *c : {&lc, &rc})
        for (const char *col : {c->id, c->name, c->schno, c->mark, c->level, c->order, c->desc, c->trading}) {
            if (!col || (!trading && col == c->trading))
                continue;
            names << S(col);
            params << QStringLiteral(":p%1").arg(p++);
        }
    q.SetSQL(QStringLiteral("insert into ") + table + QStringLiteral(" (") + names.join(QStringLiteral(", "))
             + QStringLiteral(") values (") + params.join(QStringLiteral(", ")) + QStringLiteral(")"));
    // The longer side decides: five left lines and three right lines give five rows, the last two
    // with NULL in all right-hand columns.
    const int rows = int(std::max(left.size(), right.size()));
    for (int n = 0; n < rows; ++n) {
        // Counted up before use and left at the last number given, so a second call with the same
        // counter goes on after the first table's rows.
        const int order = running ? ++*running : 0;
        q.ParamByName(QStringLiteral("k")).SetValue(GenerateRecordId(QString(), 0));
        int i = 0;
        for (const TLineList *side : {&left, &right}) {
            const bool has = n < side->size();
            // For a missing side the empty record only keeps the bind calls running. They must
            // still run, because each one advances i and binds NULL over the value of the previous
            // row.
            const TExpRec r = has ? side->at(n) : TExpRec();
            auto bind = [&](const QVariant &v) {
                q.ParamByName(QStringLiteral("p%1").arg(i++)).SetValue(has ? v : QVariant());
            };
            bind(Whole(r.Id));
            bind(r.Name);
            bind(r.SchNo);
            bind(r.Mark);
            bind(r.Level);
            bind(running ? order : r.Order);
            bind(r.Desc);
            if (trading)
                bind(r.TradingOrMfg);
        }
        q.ExecSQL();
    }
}

void DeleteAll(TQuery &q, const QString &table)
{
    q.SetSQL(QStringLiteral("delete from ") + table);
    q.ExecSQL();
}

} // namespace

// Replaces both lists, so unsaved edits such as a typed trading flag are lost. The id conditions
// also drop the NULL halves of unpaired rows, since NULL is not greater than anything.
void TBlsPlMarking::LoadLayout()
{
    TQuery &q = Work();
    if (!IncomeStatement()) {
        // Fixed lines of the balance sheet are stored with id 0, so this condition keeps them out
        // of the lists, where they could otherwise be moved or written back as ordinary lines.
        q.SetSQL(QStringLiteral("select LIABID, LIABNAME, LSCHNO, LMARK, LLEVEL, LDESC from BLSTABLE where LIABID > 0 "
                                "order by LORDER, BLSTABLEID"));
        Left = ReadLines(q, LiabColumns, false);
        q.SetSQL(QStringLiteral("select ASSETID, ASSETNAME, ASCHNO, AMARK, ALEVEL, ADESC from BLSTABLE where ASSETID > 0 "
                                "order by AORDER, BLSTABLEID"));
        Right = ReadLines(q, AssetColumns, false);
        return;
    }
    // The net lines are stored under exactly this id, so the strict comparison leaves them out of
    // the lists.
    const QString above = QString::number(Whole(TUpdateReportDef::NetLineId));
    for (Side side : {Side::Left, Side::Right}) {
        const Columns &c = side == Side::Left ? ExpColumns : IncColumns;
        const QString where = S(c.id) + QStringLiteral(" > ") + above;
        // SaveIncomeStatement numbers TRADING rows before PLSTABLE rows, so sorting the union by
        // the order column brings the trading lines first.
        q.SetSQL(SelectSide(c, QStringLiteral("TRADING"), where, true) + QStringLiteral(" union all ")
                 + SelectSide(c, QStringLiteral("PLSTABLE"), where, true) + QStringLiteral(" order by ") + S(c.order)
                 + QStringLiteral(", ROWKEY"));
        Lines(side) = ReadLines(q, c, true);
    }
}

// Writes the ordinary lines only; fixed lines are not in the lists, so the table holds none until
// the default layout or the close writes them again.
void TBlsPlMarking::SaveBalanceSheetLines()
{
    TLineList left, right;
    for (int k = 0; k < Left.size(); ++k) {
        left << Stored(Left[k]);
        left.last().Order = k + 1;
    }
    for (int k = 0; k < Right.size(); ++k) {
        right << Stored(Right[k]);
        right.last().Order = k + 1;
    }
    TQuery &q = Work();
    // The copies are complete before this point. The table is emptied and refilled as a whole,
    // which relies on the caller's transaction to bring the old rows back after an error.
    DeleteAll(q, QStringLiteral("BLSTABLE"));
    WritePairs(q, QStringLiteral("BLSTABLE"), QStringLiteral("BLSTABLEID"), LiabColumns, AssetColumns, left, right,
               false, nullptr);
    LoadLayout();
}

// Works from the stored table and not from Left and Right, so it closes what was last saved. Names
// go back as read, without the indenting that Stored applies.
void TBlsPlMarking::SaveClosingBalanceSheet()
{
    using namespace StatementLines;
    TQuery &q = Work();
    q.SetSQL(QStringLiteral("select LIABID, LIABNAME, LSCHNO, LMARK, LLEVEL, LDESC from BLSTABLE where LIABID > 0 "
                            "order by BLSTABLEID"));
    TLineList left = ReadLines(q, LiabColumns, false);
    q.SetSQL(QStringLiteral("select ASSETID, ASSETNAME, ASCHNO, AMARK, ALEVEL, ADESC from BLSTABLE where ASSETID > 0 "
                            "order by BLSTABLEID"));
    TLineList right = ReadLines(q, AssetColumns, false);
    // A second close adds no second set of these: the earlier ones have id 0 and were filtered out
    // by the queries above. The profit goes on the liability side and the loss on the asset side,
    // whichever applies.
    right << FixedLine(CurrentYearLoss, 0) << FixedLine(AssetOpeningDiff, 0);
    left << FixedLine(CurrentYearProfit, 0) << FixedLine(LiabilityOpeningDiff, 0);
    for (TLineList *side : {&left, &right})
        for (int k = 0; k < side->size(); ++k)
            (*side)[k].Order = k + 1;
    DeleteAll(q, QStringLiteral("BLSTABLE"));
    WritePairs(q, QStringLiteral("BLSTABLE"), QStringLiteral("BLSTABLEID"), LiabColumns, AssetColumns, left, right,
               false, nullptr);
}

// Splits the lists by trading flag. With at least one "T" line on either side, flagged lines go to
// TRADING and the others to PLSTABLE; with none, TRADING is left empty and the stock lines move
// into PLSTABLE. Fixed lines are added anew at each save.
void TBlsPlMarking::SaveIncomeStatement(bool reload)
{
    using namespace StatementLines;
    const double gross = TUpdateReportDef::GrossLineId, net = TUpdateReportDef::NetLineId;
    auto flagged = [](const TExpRec &r) { return r.TradingOrMfg.toUpper() == u"T"; };
    const bool trading = std::any_of(Left.cbegin(), Left.cend(), flagged)
                         || std::any_of(Right.cbegin(), Right.cend(), flagged);
    TQuery &q = Work();
    DeleteAll(q, QStringLiteral("TRADING"));
    int running = 0;
    TLineList left, right;
    if (trading) {
        // The opening stock heads the expense side and the closing stock follows the trading
        // income. Gross profit and gross loss end the sides as balancing lines.
        TLineList tradeLeft{FixedLine(OpeningStock, 0)}, tradeRight;
        for (const TExpRec &r : std::as_const(Left))
            if (flagged(r))
                tradeLeft << Stored(r);
        tradeLeft << FixedLine(GrossProfit, 0);
        for (const TExpRec &r : std::as_const(Right))
            if (flagged(r))
                tradeRight << Stored(r);
        tradeRight << FixedLine(ClosingStock, 0) << FixedLine(GrossLoss, 0);
        // With one flagged expense and no flagged income the left has three lines and the right
        // two, so TRADING gets orders 1 to 3 and the first PLSTABLE row gets 4.
        WritePairs(q, QStringLiteral("TRADING"), QStringLiteral("PLSTABLEID"), ExpColumns, IncColumns, tradeLeft,
                   tradeRight, true, &running);
        // The gross result changes sides on its way down: gross loss ended the income side of
        // TRADING and opens the expense side here, gross profit the reverse.
        left << FixedLine(GrossLoss, gross, QStringLiteral("F"));
        right << FixedLine(GrossProfit, gross, QStringLiteral("F"));
        for (const TExpRec &r : std::as_const(Left))
            if (!flagged(r))
                left << Stored(r);
        for (const TExpRec &r : std::as_const(Right))
            if (!flagged(r))
                right << Stored(r);
        left << FixedLine(NetProfit, net, QStringLiteral("F"));
        right << FixedLine(NetLoss, net, QStringLiteral("F"));
    } else {
        // Without a trading part there is no gross result to carry, and the stock lines take over
        // the gross line id.
        left << FixedLine(OpeningStock, gross, QStringLiteral("F"));
        for (const TExpRec &r : std::as_const(Left))
            left << Stored(r);
        left << FixedLine(NetProfit, net, QStringLiteral("F"));
        for (const TExpRec &r : std::as_const(Right))
            right << Stored(r);
        right << FixedLine(ClosingStock, gross, QStringLiteral("F")) << FixedLine(NetLoss, net, QStringLiteral("F"));
    }
    DeleteAll(q, QStringLiteral("PLSTABLE"));
    WritePairs(q, QStringLiteral("PLSTABLE"), QStringLiteral("PLSTABLEID"), ExpColumns, IncColumns, left, right, true,
               &running);
    // Loading back puts flagged lines ahead of unflagged ones: A "F", B "T", C "F" returns as B,
    // A, C. Positions held from before the save may no longer fit.
    if (reload)
        LoadLayout();
}

// Builds the layout from the level-2 rows of MASTER that are shown in reports, ignoring the
// present lists and marks. It does not touch Left and Right, so callers load them afterwards.
void TBlsPlMarking::WriteDefaultLayout()
{
    using namespace StatementLines;
    TQuery &q = Work();
    q.SetSQL(QStringLiteral("select MASTERID, MNAME, MLEVEL, MSTATUS, MALIE from MASTER where MLEVEL = 2 and "
                            "UPPER(DISPLAYINREPORTS) = 'T' and LOWER(TRIM(MALIE)) in (:l, :r) order by MTREEID"));
    q.ParamByName(QStringLiteral("l")).SetValue(SideLetter(Side::Left));
    q.ParamByName(QStringLiteral("r")).SetValue(SideLetter(Side::Right));
    q.Open();
    TLineList left, right;
    for (; !q.Eof(); q.Next()) {
        const bool isLeft = q.FieldByName(QStringLiteral("MALIE")).AsString().trimmed().toLower() == SideLetter(Side::Left);
        TExpRec r;
        r.Id = q.FieldByName(QStringLiteral("MASTERID")).AsFloat();
        // This one income row gets no line in the default layout; the test applies to the right
        // side of the income statement alone.
        if (!isLeft && IncomeStatement() && Whole(r.Id) == Whole(TUpdateReportDef::LeftOutIncomeId))
            continue;
        r.Level = 2;
        r.Name = q.FieldByName(QStringLiteral("MNAME")).AsString();
        r.Mark = GroupRow(q.FieldByName(QStringLiteral("MSTATUS")).Value(), 2) ? QStringLiteral("E") : QStringLiteral("a");
        if (IncomeStatement())
            r.TradingOrMfg = QStringLiteral("F");
        (isLeft ? left : right) << r;
    }
    q.Close();
    // Numbers are given before the fixed lines join, so those keep 0. Three left and two right
    // lines get 1 to 3 and 4 to 5.
    for (int k = 0; k < left.size(); ++k)
        left[k].Order = left[k].SchNo = k + 1;
    for (int k = 0; k < right.size(); ++k) {
        right[k].Order = k + 1;
        right[k].SchNo = int(left.size()) + k + 1;
    }
    if (!IncomeStatement()) {
        left << FixedLine(CurrentYearProfit, 0) << FixedLine(LiabilityOpeningDiff, 0);
        right << FixedLine(CurrentYearLoss, 0) << FixedLine(AssetOpeningDiff, 0);
        DeleteAll(q, QStringLiteral("BLSTABLE"));
        WritePairs(q, QStringLiteral("BLSTABLE"), QStringLiteral("BLSTABLEID"), LiabColumns, AssetColumns, left, right,
                   false, nullptr);
        return;
    }
    const double gross = TUpdateReportDef::GrossLineId, net = TUpdateReportDef::NetLineId;
    left.prepend(FixedLine(OpeningStock, gross, QStringLiteral("F")));
    left << FixedLine(NetProfit, net, QStringLiteral("F"));
    right << FixedLine(ClosingStock, gross, QStringLiteral("F")) << FixedLine(NetLoss, net, QStringLiteral("F"));
    DeleteAll(q, QStringLiteral("PLSTABLE"));
    // LoadLayout reads both tables as one union, so trading rows left from an earlier save would
    // show up beside the default lines.
    DeleteAll(q, QStringLiteral("TRADING"));
    WritePairs(q, QStringLiteral("PLSTABLE"), QStringLiteral("PLSTABLEID"), ExpColumns, IncColumns, left, right, true,
               nullptr);
}

void TBlsPlMarking::RebuildSchedules()
{
    if (IncomeStatement()) {
        RebuildSchedule(QStringLiteral("e"));
        RebuildSchedule(QStringLiteral("i"));
    } else {
        RebuildSchedule(QStringLiteral("a"));
        RebuildSchedule(QStringLiteral("l"));
    }
}

// Replaces the side's schedule rows: each numbered line of the stored layout gets one row for
// every account below it, with the line's id as GROUPID. A line that is itself an account adds
// none, because only its descendants are looked for.
void TBlsPlMarking::RebuildSchedule(const QString &side)
{
    const Columns *c = side == u"l" ? &LiabColumns
                       : side == u"a" ? &AssetColumns
                       : side == u"e" ? &ExpColumns
                       : side == u"i" ? &IncColumns
                                      : nullptr;
    if (!c)
        throw Exception(QStringLiteral("Unknown statement side: ") + side);
    TQuery &q = Work();
    q.SetSQL(QStringLiteral("delete from HBPSCHEDULE where LOWER(MALIE) = :s"));
    q.ParamByName(QStringLiteral("s")).SetValue(side);
    q.ExecSQL();
    const QString one = QStringLiteral("select ") + S(c->id) + QStringLiteral(", ") + S(c->schno) + QStringLiteral(" from ");
    // An expanded group has number 0 and is passed over here; its numbered child groups bring
    // their own accounts, which would otherwise be listed twice.
    const QString where = QStringLiteral(" where ") + S(c->schno) + QStringLiteral(" > 0");
    const QString sql = c->trading ? one + QStringLiteral("PLSTABLE") + where + QStringLiteral(" union all ") + one
                                         + QStringLiteral("TRADING") + where
                                   : one + QStringLiteral("BLSTABLE") + where;
    // Read out completely first, because the same query object runs the inserts below.
    QList<QPair<double, int>> lines;
    q.SetSQL(sql);
    try {
        q.Open();
    } catch (const Exception &) {
        throw Exception(QStringLiteral("Invalid Sql command :") + sql);
    }
    for (; !q.Eof(); q.Next())
        lines << qMakePair(q.Fields(0).AsFloat(), int(q.Fields(1).AsInteger()));
    q.Close();

    // A second query is needed: this result set stays open while the shared one inserts a row for
    // each account.
    TQuery accounts(nullptr, m_databaseName);
    accounts.SetSQL(QStringLiteral("select MASTERID, MNAME from MASTER where LOWER(MSTATUS) = 'a' and ")
                    + AnyAncestorIs(QStringLiteral("g")) + QStringLiteral(" order by MTREEID"));
    q.SetSQL(QStringLiteral("insert into HBPSCHEDULE (HBPSCHEDULEID, MASTERID, MNAME, GROUPID, SCHNO, MALIE) "
                            "values (:k, :m, :n, :g, :s, :side)"));
    for (const auto &[id, schNo] : std::as_const(lines)) {
        accounts.ParamByName(QStringLiteral("g")).SetValue(Whole(id));
        accounts.Open();
        for (; !accounts.Eof(); accounts.Next()) {
            q.ParamByName(QStringLiteral("k")).SetValue(GenerateRecordId(QString(), 0));
            q.ParamByName(QStringLiteral("m")).SetValue(accounts.Fields(0).Value());
            q.ParamByName(QStringLiteral("n")).SetValue(accounts.Fields(1).Value());
            q.ParamByName(QStringLiteral("g")).SetValue(Whole(id));
            q.ParamByName(QStringLiteral("s")).SetValue(schNo);
            q.ParamByName(QStringLiteral("side")).SetValue(side);
            q.ExecSQL();
        }
        accounts.Close();
    }
}

// Only changes rows that already exist; new rows come from RebuildSchedule. Rows of a group that
// has just been expanded are set to 0, since its line no longer has a number.
void TBlsPlMarking::SyncScheduleNumbers()
{
    TQuery &q = Work();
    // Rows that already hold the number are left untouched. The null test is needed because "SCHNO
    // <> :n" is not true for NULL.
    q.SetSQL(QStringLiteral("update HBPSCHEDULE set SCHNO = :n where GROUPID = :g and LOWER(MALIE) = :s and "
                            "(SCHNO is null or SCHNO <> :n)"));
    for (Side side : {Side::Left, Side::Right})
        for (const TExpRec &r : std::as_const(Lines(side))) {
            q.ParamByName(QStringLiteral("n")).SetValue(r.SchNo);
            q.ParamByName(QStringLiteral("g")).SetValue(Whole(r.Id));
            q.ParamByName(QStringLiteral("s")).SetValue(SideLetter(side));
            q.ExecSQL();
        }
}

void TBlsPlMarking::Save()
{
    if (IncomeStatement())
        SaveIncomeStatement(true);
    else
        SaveBalanceSheetLines();
    // Must follow the save, which reloads the lists: the numbers sent to the schedule are then the
    // ones the tables hold.
    SyncScheduleNumbers();
}

// ---------------------------------------------------------------------------------------------------------------
// Marking

int TBlsPlMarking::NextNumberBefore(Side side, int index) const
{
    int highest = 0;
    const TLineList &lines = side == Side::Left ? Left : Right;
    for (int k = 0; k < index && k < lines.size(); ++k)
        highest = std::max(highest, lines[k].SchNo);
    // The right side goes on from the left: with left numbers 1, 2, 0 and a 3 above the index on
    // the right, the answer is 4.
    if (side == Side::Right)
        for (const TExpRec &r : Left)
            highest = std::max(highest, r.SchNo);
    return highest + 1;
}

// A line with number 0 stays at 0, so accounts and expanded groups inside the range use up no
// number. A change on the left shifts the whole right side, while one on the right leaves the left
// alone.
void TBlsPlMarking::Renumber(Side side, int index, int first)
{
    int n = first;
    TLineList &lines = Lines(side);
    for (int k = index + 1; k < lines.size(); ++k)
        if (lines[k].SchNo != 0)
            lines[k].SchNo = n++;
    if (side == Side::Left)
        for (TExpRec &r : Right)
            if (r.SchNo != 0)
                r.SchNo = n++;
}

// The group gives its number to its first child group. Take A 1, B 2, C 3 on the left and D 4 on
// the right: expanding B into group X, an account and group Y gives A 1, B 0, X 2, account 0, Y 3,
// C 4, D 5. If B held accounts only, C would become 2 and D 3.
void TBlsPlMarking::Expand(Side side, int index, const TLineList &children)
{
    TLineList &lines = Lines(side);
    int n = lines[index].SchNo;
    if (n == 0)
        n = NextNumberBefore(side, index);
    lines[index].Mark = QStringLiteral("C");
    lines[index].SchNo = 0;
    const QString flag = lines[index].TradingOrMfg.isEmpty() ? QStringLiteral("F") : lines[index].TradingOrMfg.left(1);
    int at = index + 1;
    for (TExpRec child : children) {
        // Children take the parent's flag so that the save puts them into the same table as their
        // group; otherwise the branch would be torn apart on reload.
        if (IncomeStatement())
            child.TradingOrMfg = flag;
        lines.insert(at++, child);
    }
    Renumber(side, index, n);
}

// Takes back the number the expansion gave away, found as the first non-zero one after the group.
// With B 0, X 2, Y 3, C 4, D 5, B gets 2, X and Y go, C becomes 3 and D 4. If B held only
// accounts, the search reaches C and B takes that number, moving C up by one.
void TBlsPlMarking::Collapse(Side side, int index)
{
    TLineList &lines = Lines(side);
    int n = 0;
    for (int k = index + 1; k < lines.size() && n == 0; ++k)
        n = lines[k].SchNo;
    // Nothing numbered follows on this side, so the number comes from the lines before the group.
    if (n == 0)
        n = NextNumberBefore(side, index);
    lines[index].Mark = QStringLiteral("E");
    lines[index].SchNo = n;
    const int level = lines[index].Level;
    // Descendants at any depth go, nested expanded groups included, up to the first line at the
    // group's own level or above.
    while (index + 1 < lines.size() && lines[index + 1].Level > level)
        lines.removeAt(index + 1);
    Renumber(side, index, n + 1);
}

QString TBlsPlMarking::Toggle(Side side, int index)
{
    TLineList &lines = Lines(side);
    if (index < 0 || index >= lines.size())
        return {};
    const QString mark = lines[index].Mark.trimmed().toLower();
    if (mark != u"e" && mark != u"c")
        return {};
    TransactionGuard tx(Database());
    if (mark == u"e") {
        TQuery &q = Work();
        // MPARENT is the direct parent, so one toggle opens one level. Children hidden from
        // reports are not offered.
        q.SetSQL(QStringLiteral("select MASTERID, MNAME, MLEVEL, MSTATUS from MASTER where MPARENT = :id and "
                                "UPPER(DISPLAYINREPORTS) = 'T' order by MTREEID"));
        q.ParamByName(QStringLiteral("id")).SetValue(Whole(lines[index].Id));
        q.Open();
        TLineList children;
        for (; !q.Eof(); q.Next()) {
            TExpRec r;
            r.Id = q.FieldByName(QStringLiteral("MASTERID")).AsFloat();
            r.Name = q.FieldByName(QStringLiteral("MNAME")).AsString();
            r.Level = int(q.FieldByName(QStringLiteral("MLEVEL")).AsInteger());
            const bool group = GroupRow(q.FieldByName(QStringLiteral("MSTATUS")).Value(),
                                        q.FieldByName(QStringLiteral("MLEVEL")).Value());
            r.Mark = group ? QStringLiteral("E") : QStringLiteral("a");
            // The 1 only says that a child group takes part in the numbering; Renumber replaces it
            // with the real number. Accounts keep 0 and are skipped there.
            r.SchNo = group ? 1 : 0;
            children << r;
        }
        q.Close();
        // Leaves before anything was written and before the list was changed, so no commit is
        // needed.
        if (children.isEmpty())
            return QStringLiteral("No Child to Expand/Collapse");
        Expand(side, index, children);
    } else {
        Collapse(side, index);
    }
    Save();
    tx.Commit();
    return {};
}

QString TBlsPlMarking::Move(Side side, int index, bool up, int *newIndex)
{
    TLineList &lines = Lines(side);
    // Set at the start, so a refusal or a missing neighbour reports the line where it stood.
    if (newIndex)
        *newIndex = index;
    const int other = up ? index - 1 : index + 1;
    if (index < 0 || index >= lines.size() || other < 0 || other >= lines.size())
        return {};
    const QString child = QStringLiteral("Not Possible to Move the Record having Child");
    if (lines[index].Mark.trimmed().toLower() == u"c")
        return child;
    if (lines[other].Level != lines[index].Level)
        return QStringLiteral("Source Level and Target Level Not Same ! Not Possible to Move");
    // An expanded neighbour of the same level would leave its children below the moved line.
    if (lines[other].Mark.trimmed().toLower() == u"c")
        return child;
    // The position cannot be carried over the save, which reloads the lists with trading lines
    // first. With A "T" and B "F", moving B up swaps them in the list, but the reload gives A, B
    // again and newIndex is 1.
    const double id = lines[index].Id;
    TransactionGuard tx(Database());
    lines.swapItemsAt(index, other);
    Save();
    tx.Commit();
    if (newIndex) {
        const TLineList &after = Lines(side);
        for (int k = 0; k < after.size(); ++k)
            if (Whole(after[k].Id) == Whole(id))
                *newIndex = k;
    }
    return {};
}

// Expanded groups are refused because their children already carry a copy of the flag from the
// expansion and would stay behind in the other table.
bool TBlsPlMarking::SetTradingFlag(Side side, int index, QChar key)
{
    TLineList &lines = Lines(side);
    if (!IncomeStatement() || index < 0 || index >= lines.size())
        return false;
    TExpRec &r = lines[index];
    if (r.Level != 2 || r.Mark != u"E")
        return false;
    const QChar k = key.toUpper();
    if (k != u'T' && k != u'F')
        return false;
    r.TradingOrMfg = QString(k);
    return true;
}

QString TBlsPlMarking::HideGroup(Side side, int index)
{
    const TLineList &lines = Lines(side);
    if (index < 0 || index >= lines.size())
        return {};
    QString message;
    TransactionGuard tx(Database());
    TQuery &q = Work();
    q.SetSQL(QStringLiteral("select MSTATUS, MLEVEL from MASTER where MASTERID = :id"));
    q.ParamByName(QStringLiteral("id")).SetValue(Whole(lines[index].Id));
    q.Open();
    const bool found = !q.Eof();
    // The fields are read only when a row was found. A line whose id is not in MASTER gives no
    // message, yet the default layout is still written below.
    const bool group = found && GroupRow(q.Fields(0).Value(), q.Fields(1).Value());
    q.Close();
    if (found && !group) {
        message = QStringLiteral("Can Not Hide Account(s)");
    } else if (group) {
        // Counts accounts at any depth down to fifteen levels, hidden ones included, so a group is
        // hidden only when no account's figures would vanish with it.
        q.SetSQL(QStringLiteral("select count(*) from MASTER where LOWER(MSTATUS) = 'a' and ") + AnyAncestorIs(QStringLiteral("g")));
        q.ParamByName(QStringLiteral("g")).SetValue(Whole(lines[index].Id));
        q.Open();
        const qint64 accounts = q.Fields(0).AsInteger();
        q.Close();
        if (accounts == 0) {
            q.SetSQL(QStringLiteral("update MASTER set DISPLAYINREPORTS = 'F' where MASTERID = :id"));
            q.ParamByName(QStringLiteral("id")).SetValue(Whole(lines[index].Id));
            q.ExecSQL();
        } else {
            message = QStringLiteral("Can Not Hide the Group(s) Having Account(s)");
        }
    }
    // Reached after a refusal as well: expansions, moves and typed flags are then replaced by the
    // default. A newly hidden level-2 group drops out here, because the default takes only rows
    // shown in reports.
    WriteDefaultLayout();
    LoadLayout();
    SyncScheduleNumbers();
    tx.Commit();
    return message;
}

void TBlsPlMarking::UnHideAll()
{
    TransactionGuard tx(Database());
    TQuery &q = Work();
    // Has no condition, so it shows every hidden row of MASTER again, on both statements and at
    // every level.
    q.SetSQL(QStringLiteral("update MASTER set DISPLAYINREPORTS = 'T'"));
    q.ExecSQL();
    WriteDefaultLayout();
    LoadLayout();
    SyncScheduleNumbers();
    tx.Commit();
}

void TBlsPlMarking::SetDefault()
{
    TransactionGuard tx(Database());
    WriteDefaultLayout();
    // The reload has to come between the two other steps, since SyncScheduleNumbers takes its
    // numbers from the lists.
    LoadLayout();
    SyncScheduleNumbers();
    tx.Commit();
}

void TBlsPlMarking::Close()
{
    // The income statement is stored from the lists, which brings in flags typed since the last
    // save; the balance sheet is completed from its stored rows. Neither branch reloads, so Left
    // and Right stay as they were.
    TransactionGuard tx(Database());
    if (IncomeStatement())
        SaveIncomeStatement(false);
    else
        SaveClosingBalanceSheet();
    // An exception from the hook leaves before the commit, with the layout rows written but the
    // schedules not yet rebuilt.
    if (AfterFinalLayout)
        AfterFinalLayout();
    // Comes after the layout because it reads ids and numbers from the tables just written.
    RebuildSchedules();
    tx.Commit();
}
