/*
 * Keeps the trial balance, the two-sided statement tables and the horizontal and vertical
 * schedules in step when one node of MASTER is added, renamed or deleted. Update reads the node,
 * runs the branch for Mode and writes the statement tables last; until then their rows change only
 * in memory, in sheets loaded on first use. Trial balance and schedule rows go to the database at
 * once, through named queries the methods share. A new node's place comes from its nearest listed
 * ancestor. Adding or removing a statement line ends in Renumber.
 */
#include "docstore/uUpdateReportDef.h"

#include "docstore/StatementLines.h"
#include "docstore/uStoreData.h"
#include "foundation/uConnection.h"
#include "foundation/uGeneralFunctions.h"
#include "platform/Exception.h"
#include "platform/SqlDialect.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"

#include <QHash>
#include <QThread>

#include <cmath>
#include <vector>

namespace {

// Ids travel as doubles but are compared and bound as whole numbers, so a small rounding error
// cannot make equal ids differ.
qint64 Whole(double id)
{
    return qint64(std::llround(id));
}

double NewId()
{
    return double(GenerateRecordId(QString(), 0));
}

} // namespace

// One side of a statement table: its columns, lower case.
struct TUpdateReportDef::Side
{
    QString id, name, order, mark, level, desc, schno;
    // The cells that travel when a line shifts by a row. schno stays behind, because Renumber
    // hands the numbers out again after a shift.
    QStringList moved() const { return {id, name, order, mark, level, desc}; }
    QStringList all() const { return {id, name, order, mark, level, desc, schno}; }
};

// A statement table held in memory in the order of its row ids, written back row by row.
struct TUpdateReportDef::Sheet
{
    QString table, idColumn;
    QStringList closing;                  // Desc codes of the closing lines
    const Side *first = nullptr, *second = nullptr;
    QString firstLast, secondLast;        // Desc of each side's last line
    std::vector<QVariantMap> rows;
    std::vector<char> state;              // ' ' as read, 'c' changed, 'n' new
    QList<qint64> deleted;
    bool loaded = false;

    // This and other() tell the sides apart by address, so callers must pass the shared side
    // constants; a copy would be taken for the second side.
    const QString &lastCode(const Side &s) const { return &s == first ? firstLast : secondLast; }
    const Side &other(const Side &s) const { return &s == first ? *second : *first; }
    QString text(int r, const QString &c) const { return rows[size_t(r)].value(c).toString().trimmed(); }
    double number(int r, const QString &c) const { return rows[size_t(r)].value(c).toDouble(); }
    // A row marked 'n' keeps that mark when it is changed, so save still inserts it instead of
    // updating a row the table does not have.
    void set(int r, const QString &c, const QVariant &v)
    {
        rows[size_t(r)][c] = v;
        if (state[size_t(r)] == ' ')
            state[size_t(r)] = 'c';
    }
    int count() const { return int(rows.size()); }
    int find(const Side &s, double id) const
    {
        // Null cells are skipped before the comparison: they would read as 0 and match a search
        // for id 0.
        for (int r = 0; r < count(); ++r)
            if (!rows[size_t(r)].value(s.id).isNull() && Whole(number(r, s.id)) == Whole(id))
                return r;
        return -1;
    }
    bool isClosing(int r, const Side &s) const
    {
        const QString d = text(r, s.desc);
        return !d.isEmpty() && closing.contains(d, Qt::CaseInsensitive);
    }
    int firstClosing(const Side &s) const
    {
        for (int r = 0; r < count(); ++r)
            if (isClosing(r, s))
                return r;
        return -1;
    }
    // Gives the end of the range that AddStatementLine and Remove shift; -1 means the side has
    // neither its last line nor a filled cell.
    int lastLine(const Side &s) const
    {
        for (int r = 0; r < count(); ++r)
            if (text(r, s.desc).compare(lastCode(s), Qt::CaseInsensitive) == 0)
                return r;
        // A side without its last line: its last filled cell.
        for (int r = count() - 1; r >= 0; --r)
            if (!rows[size_t(r)].value(s.id).isNull() || !text(r, s.mark).isEmpty())
                return r;
        return -1;
    }
    // orderStep keeps the order value in step with the row: a cell with order 5 moved one row down
    // gets 6, and moved back up with -1 gets 5 again. The source cell is left as it was, so the
    // caller must overwrite or clear it.
    void copyCell(const Side &s, int from, int to, int orderStep)
    {
        for (const QString &c : s.moved())
            set(to, c, rows[size_t(from)].value(c));
        set(to, s.order, number(from, s.order) + orderStep);
    }
    // The cells of both sides start as null and count as blank; only the schedule numbers start at
    // 0. The caller's id must lie above the last one to keep the rows in id order.
    void appendRow(double id)
    {
        QVariantMap row;
        row.insert(idColumn, Whole(id));
        for (const QString &c : first->all() + second->all())
            row.insert(c, QVariant());
        row[first->schno] = row[second->schno] = 0;
        rows.push_back(row);
        state.push_back('n');
    }
    // A row added in memory has no counterpart in the table, so only rows that were read are noted
    // for deletion.
    void removeRow(int r)
    {
        if (state[size_t(r)] != 'n')
            deleted << Whole(number(r, idColumn));
        rows.erase(rows.begin() + r);
        state.erase(state.begin() + r);
    }

    // Later calls return at once, so Renumber can ask for a sheet again without losing the changes
    // made in memory.
    void load(TQuery &q)
    {
        if (loaded)
            return;
        q.SetSQL(QStringLiteral("Select * from ") + SqlDialect::quoteIdent(table) + QStringLiteral(" Order by ")
                 + SqlDialect::quoteIdent(idColumn));
        q.Open();
        for (; !q.Eof(); q.Next()) {
            QVariantMap row;
            // The map's keys are case-sensitive, so names are lower-cased to match the side
            // columns.
            for (int c = 0; c < q.FieldCount(); ++c)
                row.insert(q.FieldNames()[c].toLower(), q.Fields(c).Value());
            rows.push_back(row);
            state.push_back(' ');
        }
        q.Close();
        loaded = true;
    }

    // Insert and update use the same parameter names, so one loop binds both; with two sides of
    // seven columns they run from :c0 to :c13. Each row's state is reset after its write, so a
    // second save does not send it again.
    void save(TQuery &q)
    {
        const QStringList columns = first->all() + second->all();
        const QString t = SqlDialect::quoteIdent(table), key = SqlDialect::quoteIdent(idColumn);
        for (const qint64 id : std::as_const(deleted)) {
            q.SetSQL(QStringLiteral("Delete from ") + t + QStringLiteral(" where ") + key + QStringLiteral(" = :id"));
            q.ParamByName(QStringLiteral("id")).SetValue(id);
            q.ExecSQL();
        }
        deleted.clear();
        QStringList sets, names, params;
        for (int i = 0; i < columns.size(); ++i) {
            sets << SqlDialect::quoteIdent(columns[i]) + QStringLiteral(" = :c") + QString::number(i);
            names << SqlDialect::quoteIdent(columns[i]);
            params << QStringLiteral(":c") + QString::number(i);
        }
        for (int r = 0; r < count(); ++r) {
            const char s = state[size_t(r)];
            if (s == ' ')
                continue;
            if (s == 'n')
                q.SetSQL(QStringLiteral("Insert into ") + t + QStringLiteral(" (") + key + QStringLiteral(", ")
                         + names.join(QStringLiteral(", ")) + QStringLiteral(") values (:id, ")
                         + params.join(QStringLiteral(", ")) + QStringLiteral(")"));
            else
                q.SetSQL(QStringLiteral("Update ") + t + QStringLiteral(" set ") + sets.join(QStringLiteral(", "))
                         + QStringLiteral(" where ") + key + QStringLiteral(" = :id"));
            q.ParamByName(QStringLiteral("id")).SetValue(Whole(number(r, idColumn)));
            for (int i = 0; i < columns.size(); ++i)
                q.ParamByName(QStringLiteral("c") + QString::number(i)).SetValue(rows[size_t(r)].value(columns[i]));
            q.ExecSQL();
            state[size_t(r)] = ' ';
        }
    }
};

TUpdateReportDef::TUpdateReportDef(QObject *owner, const QString &databaseName)
    : m_owner(owner), m_databaseName(databaseName)
{
}

TUpdateReportDef::~TUpdateReportDef() = default;

// Levels below 3 keep the name as it is. From 3 on it gets level - 2 blanks, so level 3 gets one
// and level 5 three; trimming first keeps an earlier indent from adding up.
QString TUpdateReportDef::IndentName(const QString &name, int level)
{
    if (level < 3)
        return name;
    return QString(level - 2, u' ') + name.trimmed();
}

TQuery *TUpdateReportDef::Query(const char *name) const
{
    return TQuery::GetQuery(QString::fromLatin1(name), m_databaseName, m_owner);
}

// ---------------------------------------------------------------------------------------------------------------
// The sides and the statement tables

namespace {

const TUpdateReportDef::Side AssetSide{"assetid", "assetname", "aorder", "amark", "alevel", "adesc", "aschno"};
const TUpdateReportDef::Side LiabSide{"liabid", "liabname", "lorder", "lmark", "llevel", "ldesc", "lschno"};
const TUpdateReportDef::Side ExpSide{"expid", "expname", "eorder", "emark", "elevel", "edesc", "eschno"};
const TUpdateReportDef::Side IncSide{"incid", "incname", "iorder", "imark", "ilevel", "idesc", "ischno"};

// Expects the trimmed lower-case value that ReadNode stores. Null means the node belongs to no
// statement side and must be ruled out before the result is dereferenced.
const TUpdateReportDef::Side *SideOf(const QString &malie)
{
    if (malie == u"a")
        return &AssetSide;
    if (malie == u"l")
        return &LiabSide;
    if (malie == u"e")
        return &ExpSide;
    if (malie == u"i")
        return &IncSide;
    return nullptr;
}

std::unique_ptr<TUpdateReportDef::Sheet> MakeSheet(const QString &table, const QString &idColumn,
                                                   const QStringList &closing, const TUpdateReportDef::Side &first,
                                                   const QString &firstLast, const TUpdateReportDef::Side &second,
                                                   const QString &secondLast)
{
    auto s = std::make_unique<TUpdateReportDef::Sheet>();
    s->table = table;
    s->idColumn = idColumn;
    s->closing = closing;
    s->first = &first;
    s->firstLast = firstLast;
    s->second = &second;
    s->secondLast = secondLast;
    return s;
}

} // namespace

TUpdateReportDef::Sheet &TUpdateReportDef::Load(Sheet &sheet)
{
    sheet.load(*Query("UpdRDef_TradeQry"));
    return sheet;
}

// A sheet that no step asked for was never loaded and is passed over, so its table is not touched.
void TUpdateReportDef::SaveSheets()
{
    for (Sheet *s : {m_bls.get(), m_pls.get(), m_trading.get()})
        if (s && s->loaded)
            s->save(*Query("UpdRDef_TradeQry"));
}

// ---------------------------------------------------------------------------------------------------------------
// Update

void TUpdateReportDef::Update()
{
    // Results of an earlier run are cleared and the sheets made anew, so an object used twice does
    // not work with old places or rows.
    InsertRow = -1;
    GroupId = 0;
    SchNo = 0;
    VerticalId = 0;
    LineMark.clear();
    ScheduleCounter = 0;
    using namespace StatementLines;
    m_bls = MakeSheet(QStringLiteral("BlsTable"), QStringLiteral("blstableid"), BalanceSheetClosingCodes(), AssetSide,
                      AssetOpeningDiff.code(), LiabSide, LiabilityOpeningDiff.code());
    m_pls = MakeSheet(QStringLiteral("PlsTable"), QStringLiteral("plstableid"), IncomeStatementClosingCodes(), ExpSide,
                      NetProfit.code(), IncSide, NetLoss.code());
    m_trading = MakeSheet(QStringLiteral("Trading"), QStringLiteral("plstableid"), TradingClosingCodes(), ExpSide,
                          GrossProfit.code(), IncSide, GrossLoss.code());
    // The destructor closes the four work queries on each way out of Update, also when a step
    // throws.
    struct Close
    {
        TUpdateReportDef *d;
        ~Close()
        {
            for (const char *n : {"UpdRepDef_1", "UpdRDef_WorkQry", "UpdRDef_TradeQry", "UpdRDef_WriteQry"})
                d->Query(n)->Close();
        }
    } close{this};
    ReadNode();
    if (Mode == u"new")
        AddNew();
    else if (Mode == u"modify")
        Modify();
    else if (Mode == u"delete")
        Remove();
    SaveSheets();
}

void TUpdateReportDef::ReadNode()
{
    TQuery *row = nullptr;
    const QString idColumn = QStringLiteral("masterid");
    // Takes the row from the Master dataset when it holds the node, which moves that dataset's
    // current row, and asks the database otherwise. If neither has the node, the fields keep their
    // values.
    if (Master && LocateFloat(*Master, idColumn, NodeId)) {
        row = Master;
    } else {
        row = Query("UpdRepDef_1");
        row->SetSQL(QStringLiteral("Select * from MASTER where masterId = :id"));
        row->ParamByName(QStringLiteral("id")).SetValue(Whole(NodeId));
        row->Open();
        if (row->Eof())
            return;
    }
    MParent = row->FieldByName(QStringLiteral("MParent")).AsFloat();
    MName = row->FieldByName(QStringLiteral("mname")).AsString();
    MTreeId = row->FieldByName(QStringLiteral("mtreeid")).AsString();
    // The side and status tests compare exactly with lower-case letters, so blanks and capitals
    // must go here.
    Malie = row->FieldByName(QStringLiteral("malie")).AsString().trimmed().toLower();
    MStatus = row->FieldByName(QStringLiteral("mstatus")).AsString().trimmed().toLower();
    MLevel = int(row->FieldByName(QStringLiteral("mlevel")).AsInteger());
}

// An id without a row gives 0, which ends the walk in Chain. The query is the one ReadNode uses;
// it can be reused because ReadNode has copied its fields into members by then.
double TUpdateReportDef::ParentOf(double id) const
{
    if (Master && LocateFloat(*Master, QStringLiteral("masterid"), id))
        return Master->FieldByName(QStringLiteral("MParent")).AsFloat();
    TQuery *q = Query("UpdRepDef_1");
    q->SetSQL(QStringLiteral("Select MParent from MASTER where masterId = :id"));
    q->ParamByName(QStringLiteral("id")).SetValue(Whole(id));
    q->Open();
    const double parent = q->Eof() ? 0 : q->Fields(0).AsFloat();
    q->Close();
    return parent;
}

// Lists the ancestors nearest first, so the first hit in a search is the closest one. ParentId
// wins over the stored MParent when it is set. With ParentId 12 and 3 as the root above it, the
// result is 12, 3. An id met twice stops the walk, so a circle of parents cannot hang it.
QList<double> TUpdateReportDef::Chain() const
{
    QList<double> chain;
    for (double id = ParentId != 0 ? ParentId : MParent; id != 0 && !chain.contains(id); id = ParentOf(id))
        chain << id;
    return chain;
}

// The first pair must be the id column with the new id: the query selects on it to get the table's
// columns, and PostWithRetry finds the row by it after reopening.
void TUpdateReportDef::AppendRow(const QString &table, const QList<QPair<QString, QVariant>> &values)
{
    const QString idColumn = values.first().first;
    TQuery *q = Query("UpdRDef_WriteQry");
    q->SetSQL(QStringLiteral("Select * from ") + SqlDialect::quoteIdent(table) + QStringLiteral(" where ")
              + SqlDialect::quoteIdent(idColumn) + QStringLiteral(" = :id"));
    q->ParamByName(QStringLiteral("id")).SetValue(values.first().second);
    q->Open();
    q->Append();
    for (const auto &v : values)
        q->FieldByName(v.first).SetValue(v.second);
    PostWithRetry(*q, table);
    q->Close();
}

// Leaves the shared write query open on the node's row with the lowest id; Modify and Remove then
// edit or delete through their own pointer to that query.
bool TUpdateReportDef::OpenNodeRow(const QString &table)
{
    TQuery *q = Query("UpdRDef_WriteQry");
    q->SetSQL(QStringLiteral("Select * from ") + SqlDialect::quoteIdent(table)
              + QStringLiteral(" where Masterid = :rid order by ") + SqlDialect::quoteIdent(table + QStringLiteral("id")));
    q->ParamByName(QStringLiteral("rid")).SetValue(Whole(NodeId));
    q->Open();
    return !q->Eof();
}

void TUpdateReportDef::PostWithRetry(TQuery &row, const QString &tableName)
{
    const QString idColumn = tableName.compare(QLatin1String("trading"), Qt::CaseInsensitive) == 0
                                 ? QStringLiteral("plstableid")
                                 : tableName + QStringLiteral("id");
    // Copied out before the first try, because closing the query after a busy error drops the
    // pending edit.
    QVariantList values;
    for (int c = 0; c < row.FieldCount(); ++c)
        values << row.Fields(c).Value();
    const QVariant id = row.FieldByName(idColumn).Value();
    const TStoreLimits limits = StoreLimits();
    for (int n = 1;; ++n) {
        try {
            if (n > 1) {
                // After reopening, a row that is there is edited and a row still missing, as a new
                // one may be, is appended; then the kept values are put back.
                if (row.Locate(idColumn, id))
                    row.Edit();
                else
                    row.Append();
                for (int c = 0; c < row.FieldCount(); ++c)
                    row.Fields(c).SetValue(values[c]);
            }
            row.Post();
            return;
        } catch (const EDatabaseBusy &) {
            // Only a busy database is tried again, and Attempts counts the first try too: with 3,
            // the third failure is passed on. Other errors leave at once.
            if (n >= limits.Attempts)
                throw;
            row.Close();
            QThread::msleep(ulong(limits.PauseMs));
            row.Open();
        }
    }
}

// ---------------------------------------------------------------------------------------------------------------
// "new"

void TUpdateReportDef::AddNew()
{
    // AddStatementLine must run before AddHorizontal, which writes the GroupId and SchNo it finds.
    // AddVertical comes last because it overwrites SchNo.
    AddTrialBalance();
    bool underScheduleGroup = false;
    if (SideOf(Malie))
        AddStatementLine(underScheduleGroup);
    AddHorizontal(underScheduleGroup);
    AddVertical();
}

void TUpdateReportDef::AddTrialBalance()
{
    double group = 0;
    TQuery *q = Query("UpdRDef_WorkQry");
    q->SetSQL(QStringLiteral("Select * from TrialBalance where Masterid = :rid"));
    // The nearest ancestor with a TrialBalance row becomes the group: with the chain 12, 3 and
    // only 3 listed, the group is 3.
    for (const double a : Chain()) {
        q->ParamByName(QStringLiteral("rid")).SetValue(Whole(a));
        q->Open();
        const bool has = !q->Eof();
        q->Close();
        if (has) {
            group = a;
            break;
        }
    }
    // A node with status "g" below a listed ancestor gets no row; an account gets one in any case,
    // with GroupId 0 when nothing above it is listed.
    if (MStatus == u"g" && group > 0)
        return;
    AppendRow(QStringLiteral("TrialBalance"), {{QStringLiteral("TrialBalanceId"), Whole(NewId())},
                                               {QStringLiteral("MasterId"), Whole(NodeId)},
                                               {QStringLiteral("MName"), MName},
                                               {QStringLiteral("MTreeid"), MTreeId},
                                               {QStringLiteral("GroupId"), Whole(group)}});
}

// Finds the node's place on its side, makes room and writes the line. Only this side's cells move,
// so the other side's lines keep their rows. The node must have a side, which AddNew checks first.
void TUpdateReportDef::AddStatementLine(bool &underScheduleGroup)
{
    const Side &side = *SideOf(Malie);
    Sheet *sheet = m_bls.get();
    QString renumber = QStringLiteral("BlsTable");
    if (&side == &ExpSide || &side == &IncSide) {
        // An expense or income line goes to Trading only when its direct parent is a line there,
        // else to PlsTable. A change in Trading renumbers both tables, because the numbers of
        // PlsTable continue after those of Trading.
        if (Load(*m_trading).find(side, ParentId) >= 0) {
            sheet = m_trading.get();
            renumber = QStringLiteral("Both");
        } else {
            sheet = m_pls.get();
            renumber = QStringLiteral("PlsTable");
        }
    }
    Sheet &s = Load(*sheet);
    InsertRow = -1;
    bool ancestorLine = false;
    for (const double a : Chain()) {
        const int r = s.find(side, a);
        if (r < 0)
            continue;
        // Below an ancestor marked E the node gets no line of its own. The ancestor's id and
        // schedule number are kept for AddHorizontal, and nothing is moved or renumbered.
        if (s.text(r, side.mark) == u"E") {
            GroupId = a;
            SchNo = qint64(s.number(r, side.schno));
            underScheduleGroup = true;
            return;
        }
        // After the ancestor's block: the next line at its level or above, or a closing line.
        ancestorLine = true;
        // A blank cell reads as level 0 and so also ends the block. With the ancestor in row 4 at
        // level 2, rows 5 and 6 at level 3 and row 7 at level 2, InsertRow becomes 7.
        const double level = s.number(r, side.level);
        for (int k = r + 1; k < s.count(); ++k)
            if (s.number(k, side.level) <= level || s.isClosing(k, side)) {
                InsertRow = k;
                break;
            }
        break;
    }
    // With no ancestor on the sheet the line goes in front of the side's first closing line; -1,
    // when there is none, leads to the branch that follows the last line.
    if (!ancestorLine)
        InsertRow = s.firstClosing(side);
    int last = s.lastLine(side);
    if (InsertRow < 0 || last < InsertRow) {
        // No closing line after the place: the line follows the side's last line.
        InsertRow = last + 1;
        if (InsertRow >= s.count())
            s.appendRow(s.count() > 0 ? s.number(s.count() - 1, s.idColumn) + 1 : 1);
    } else {
        // When the side's last line sits in the bottom row, one more row is needed to take it.
        if (last == s.count() - 1)
            s.appendRow(s.number(last, s.idColumn) + 1);
        // Runs from the bottom up so that no cell is overwritten before it is copied. With
        // InsertRow 7 and last 9, rows 9, 8 and 7 go to 10, 9 and 8, and row 7 keeps its order
        // value for the new line.
        for (int k = last; k >= InsertRow; --k)
            s.copyCell(side, k, k + 1, 1);
    }
    // The mark E makes Renumber give the line a schedule number and sends nodes added below it
    // later to the schedules.
    LineMark = MStatus == u"a" ? QStringLiteral("a") : QStringLiteral("E");
    s.set(InsertRow, side.id, Whole(NodeId));
    s.set(InsertRow, side.name, IndentName(MName, MLevel));
    // The shift does not move schno, so the displaced line's number still stands here and must be
    // cleared.
    s.set(InsertRow, side.schno, 0);
    s.set(InsertRow, side.mark, LineMark);
    s.set(InsertRow, side.level, MLevel);
    // A line that takes a closing line's place is no closing line itself.
    if (s.isClosing(InsertRow, side))
        s.set(InsertRow, side.desc, QString());
    Renumber(renumber);
}

void TUpdateReportDef::AddHorizontal(bool underScheduleGroup)
{
    // A node on a statement side gets a row only as an account below an E line. A node without a
    // side gets one with group and schedule number 0.
    if (SideOf(Malie)) {
        if (!underScheduleGroup || MStatus != u"a")
            return;
    } else {
        GroupId = 0;
        SchNo = 0;
    }
    AppendRow(QStringLiteral("HBPSchedule"), {{QStringLiteral("HBPScheduleId"), Whole(NewId())},
                                              {QStringLiteral("MasterId"), Whole(NodeId)},
                                              {QStringLiteral("MName"), MName},
                                              {QStringLiteral("GroupId"), Whole(GroupId)},
                                              {QStringLiteral("SchNo"), SchNo},
                                              {QStringLiteral("Malie"), Malie}});
}

void TUpdateReportDef::AddVertical()
{
    // The vertical search writes its own values: 0 where it finds no group.
    double group = 0;
    SchNo = 0;
    VerticalId = 0;
    bool found = false;
    const bool balance = Malie == u"a" || Malie == u"l";
    if (balance || Malie == u"i" || Malie == u"e") {
        TQuery *q = Query("UpdRDef_WorkQry");
        q->SetSQL(balance ? QStringLiteral("Select * from VerticalBal Order by VerticalbalanceId")
                          : QStringLiteral("Select * from VerticalPl Order by VerticalPlId"));
        q->Open();
        // The table is read once and the chain is looked up in memory. When several rows share a
        // Mid, the one with the lowest id counts, since rows come in id order and later ones are
        // skipped.
        QHash<qint64, QPair<qint64, double>> groups;
        for (; !q->Eof(); q->Next()) {
            const qint64 mid = Whole(q->FieldByName(QStringLiteral("Mid")).AsFloat());
            if (!groups.contains(mid))
                groups.insert(mid, {q->FieldByName(balance ? QStringLiteral("SchNo") : QStringLiteral("ScheduleNo")).AsInteger(),
                                    q->FieldByName(balance ? QStringLiteral("VerticalBalanceId") : QStringLiteral("VerticalPlId")).AsFloat()});
        }
        q->Close();
        for (const double a : Chain()) {
            const auto it = groups.constFind(Whole(a));
            if (it == groups.constEnd())
                continue;
            group = a;
            SchNo = it->first;
            VerticalId = it->second;
            found = true;
            break;
        }
    }
    // An asset or liability node with no listed ancestor goes under its direct parent with a fixed
    // vertical id and SchNo 0. found stays false, so even a "g" node gets a row then.
    if (!found && Malie == u"l") {
        group = ParentId;
        VerticalId = LiabilityVerticalId;
    } else if (!found && Malie == u"a") {
        group = ParentId;
        VerticalId = AssetVerticalId;
    }
    if (MStatus == u"g" && found)
        return;
    auto row = [&](double groupId, qint64 schNo, double verticalId) {
        AppendRow(QStringLiteral("VBPSchedule"), {{QStringLiteral("VBPScheduleId"), Whole(NewId())},
                                                  {QStringLiteral("MasterId"), Whole(NodeId)},
                                                  {QStringLiteral("MName"), MName},
                                                  {QStringLiteral("GroupId"), Whole(groupId)},
                                                  {QStringLiteral("SchNo"), schNo},
                                                  {QStringLiteral("Malie"), Malie},
                                                  {QStringLiteral("Vbid"), Whole(verticalId)}});
    };
    row(group, SchNo, VerticalId);
    // Direct children of this one account get a second row, so a node can have two rows in
    // VBPSchedule.
    if (Whole(ParentId) == Whole(SecondScheduleAccountId))
        row(SecondScheduleAccountId, 0, SecondScheduleVerticalId);
}

// ---------------------------------------------------------------------------------------------------------------
// "modify" and "delete"

void TUpdateReportDef::Modify()
{
    TQuery *w = Query("UpdRDef_WriteQry");
    auto rename = [&](const QString &table) {
        if (!OpenNodeRow(table))
            return;
        w->Edit();
        w->FieldByName(QStringLiteral("MName")).SetValue(MName);
        PostWithRetry(*w, table);
        w->Close();
    };
    rename(QStringLiteral("TrialBalance"));
    bool line = false;
    if (const Side *side = SideOf(Malie)) {
        const bool balance = side == &AssetSide || side == &LiabSide;
        // The search stops at the first sheet that holds the line. Only the name changes, so no
        // line moves and no renumbering is needed.
        for (Sheet *s : balance ? QList<Sheet *>{m_bls.get()} : QList<Sheet *>{m_pls.get(), m_trading.get()}) {
            const int r = Load(*s).find(*side, NodeId);
            if (r < 0)
                continue;
            s->set(r, side->name, IndentName(MName, MLevel));
            line = true;
            break;
        }
    }
    // Matches AddNew, where a node that gets a statement line gets no HBPSchedule row.
    if (!line)
        rename(QStringLiteral("HBPSchedule"));
    rename(QStringLiteral("VBPSchedule"));
}

void TUpdateReportDef::Remove()
{
    TQuery *w = Query("UpdRDef_WriteQry");
    if (OpenNodeRow(QStringLiteral("TrialBalance")))
        w->Delete();
    w->Close();
    bool line = false;
    if (const Side *found = SideOf(Malie)) {
        const Side &side = *found;
        const bool balance = &side == &AssetSide || &side == &LiabSide;
        for (Sheet *sheet : balance ? QList<Sheet *>{m_bls.get()} : QList<Sheet *>{m_trading.get(), m_pls.get()}) {
            Sheet &s = Load(*sheet);
            const int at = s.find(side, NodeId);
            if (at < 0)
                continue;
            line = true;
            const double level = s.number(at, side.level);
            // Tested before the shift, while the neighbours are still in place. With levels 2
            // (marked C), 3 and 2, removing the 3 turns the first line into E, and Renumber then
            // gives it a number.
            if (at + 1 < s.count() && s.number(at + 1, side.level) < level && at > 0
                && s.text(at - 1, side.mark) == u"C" && s.number(at - 1, side.level) <= level)
                s.set(at - 1, side.mark, QStringLiteral("E"));
            // The maximum covers a line that stands below the side's last line; then nothing
            // shifts and only its own row is dealt with.
            const int last = std::max(s.lastLine(side), at);
            // Runs from the top down, the reverse of an insertion, so each cell is copied before
            // it is overwritten. The last row is left holding a duplicate.
            for (int k = at + 1; k <= last; ++k)
                s.copyCell(side, k, k - 1, -1);
            // If the other side has an id in that row, the row stays and only this side's cells
            // are blanked; otherwise the whole row goes.
            if (!s.rows[size_t(last)].value(s.other(side).id).isNull()) {
                for (const QString &c : side.all())
                    s.set(last, c, QVariant());
            } else {
                s.removeRow(last);
            }
            Renumber(sheet == m_bls.get() ? QStringLiteral("BlsTable")
                     : sheet == m_trading.get() ? QStringLiteral("Both")
                                                : QStringLiteral("PlsTable"));
            break;
        }
    }
    if (!line) {
        if (OpenNodeRow(QStringLiteral("HBPSchedule")))
            w->Delete();
        w->Close();
    }
    TQuery *q = Query("UpdRDef_WorkQry");
    // One statement removes all rows of the node, since AddVertical may have written two.
    q->SetSQL(QStringLiteral("Delete from VbpSchedule Where Masterid = :Rid"));
    q->ParamByName(QStringLiteral("Rid")).SetValue(Whole(NodeId));
    q->ExecSQL();
}

// ---------------------------------------------------------------------------------------------------------------
// Schedule numbers: one counter over the "E" lines, side by side

void TUpdateReportDef::Renumber(const QString &which)
{
    // A row with no positive order on either side keeps its numbers.
    auto reset = [](Sheet &s) {
        for (int r = 0; r < s.count(); ++r) {
            if (s.number(r, s.first->order) <= 0 && s.number(r, s.second->order) <= 0)
                continue;
            for (const Side *side : {s.first, s.second})
                if (s.number(r, side->schno) != 0)
                    s.set(r, side->schno, 0);
        }
    };
    // Numbers the E lines from the start row down to the first row with a blank mark, so a gap in
    // the marks ends the side. The counter runs on between calls.
    auto number = [this](Sheet &s, const Side &side, int from) {
        for (int r = from; r < s.count() && !s.text(r, side.mark).isEmpty(); ++r)
            if (s.text(r, side.mark) == u"E") {
                const int n = ScheduleCounter++;
                if (qint64(s.number(r, side.schno)) != n || s.rows[size_t(r)].value(side.schno).isNull())
                    s.set(r, side.schno, n);
            }
    };
    auto profitAndLoss = [&]() {
        Sheet &p = Load(*m_pls);
        number(p, ExpSide, 1);
        // A blank mark in row 0 would end the income side at once, so counting then starts at row
        // 1. The expense side starts at row 1 in any case.
        number(p, IncSide, p.count() > 0 && p.text(0, IncSide.mark).isEmpty() ? 1 : 0);
    };
    ScheduleCounter = 1;
    if (which == u"BlsTable") {
        Sheet &b = Load(*m_bls);
        reset(b);
        // Liabilities come first: with three E lines among them, the assets start at 4.
        number(b, LiabSide, 0);
        number(b, AssetSide, 0);
    } else if (which == u"Both") {
        Sheet &t = Load(*m_trading);
        reset(t);
        reset(Load(*m_pls));
        // If the Trading expenses have two E lines and its income one, they get 1, 2 and 3, and
        // PlsTable goes on with 4.
        number(t, ExpSide, 1);
        number(t, IncSide, 0);
        profitAndLoss();
    } else {
        // The table that is numbered is the one whose stale numbers are cleared.
        reset(Load(*m_pls));
        profitAndLoss();
    }
}
