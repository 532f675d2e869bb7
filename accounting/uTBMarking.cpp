/*
 * Loads the account tree into the flat list Nodes, changes marks on it in memory, and writes the
 * result back as the whole content of TRIALBALANCE. Load comes first, since the other methods work
 * on Nodes and Save with an empty list would leave the table empty. Nodes stand in tree order with
 * each parent before its children, and Parent is an index into the same list, so reordering or
 * removing nodes would break the links. ToggleMark and MarkAllAccounts touch only Marked; nothing
 * is stored until Save.
 */
#include "accounting/uTBMarking.h"

#include "foundation/uConnection.h"
#include "foundation/uDebugForm.h"
#include "platform/Exception.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"
#include "platform/TransactionGuard.h"

#include <algorithm>
#include <cmath>

namespace {

QString LeftTrimmed(const QString &text)
{
    int k = 0;
    while (k < text.size() && text.at(k).isSpace())
        ++k;
    return text.mid(k);
}

// Blanks and case are ignored, so a stored "G " still counts as a group.
bool StatusIs(const TTBNode &n, const char16_t *status)
{
    return n.Detail.Status.trimmed().compare(QStringView(status), Qt::CaseInsensitive) == 0;
}

} // namespace

TTBMarking::TTBMarking(const QString &databaseName) : m_databaseName(databaseName)
{
}

void TTBMarking::Load()
{
    Nodes.clear();
    TQuery q(nullptr, m_databaseName);
    q.SetSQL(QStringLiteral("select m.MNAME, m.MASTERID, m.MLEVEL, m.MTREEID, m.MSTATUS, m.MALIE, t.MASTERID as TBID, "
                            "t.MNAME as TBNAME, t.GROUPID from MASTER m left outer join TRIALBALANCE t on "
                            "t.MASTERID = m.MASTERID where m.MTREEID IS NOT NULL AND m.MTREEID <> '' "
                            "order by m.MTREEID, m.MASTERID"));
    q.Open();
    QList<int> lastAtDepth; // the last node of each depth so far
    for (; !q.Eof(); q.Next()) {
        TTBNode n;
        n.Detail.Id = q.FieldByName(QStringLiteral("MASTERID")).AsFloat();
        n.Detail.Name = q.FieldByName(QStringLiteral("MNAME")).AsString();
        n.Detail.Status = q.FieldByName(QStringLiteral("MSTATUS")).AsString();
        n.Detail.TreeId = q.FieldByName(QStringLiteral("MTREEID")).AsString();
        n.Detail.Side = q.FieldByName(QStringLiteral("MALIE")).AsString();
        n.Text = LeftTrimmed(n.Detail.Name);
        const int wanted = std::max(0, int(q.FieldByName(QStringLiteral("MLEVEL")).AsInteger()) - 1);
        // Depth cannot exceed the number of open levels, or the parent lookup below would run past
        // the list. Example: after a root (MLEVEL 1) a row with MLEVEL 3 wants depth 2, but only
        // one level is open, so it gets depth 1 and the root as its parent.
        n.Depth = std::min(wanted, int(lastAtDepth.size()));
        if (n.Depth < wanted && TraceOn())
            Trace(QStringLiteral("Trial balance tree: record %1 is more than one level below the record before it; "
                                 "shown one level below it")
                      .arg(qint64(std::llround(n.Detail.Id))));
        n.Parent = n.Depth > 0 ? lastAtDepth[n.Depth - 1] : -1;
        if (!q.FieldByName(QStringLiteral("TBID")).IsNull()
            && !q.FieldByName(QStringLiteral("TBNAME")).AsString().isEmpty())
            n.Marked = q.FieldByName(QStringLiteral("GROUPID")).AsFloat() == 0;
        // Dropping the levels from this depth down closes the finished branches, so a later node
        // cannot be attached to a parent from an earlier branch.
        lastAtDepth.resize(n.Depth);
        lastAtDepth << int(Nodes.size());
        Nodes << n;
    }
    q.Close();
}

QStringList TTBMarking::SearchNames() const
{
    QStringList names;
    for (const TTBNode &n : Nodes)
        names << n.Detail.Name.trimmed();
    names.sort();
    return names;
}

// Climbs the Parent links; it ends because a parent's index is smaller than its child's. A node is
// not its own descendant.
bool TTBMarking::IsDescendant(int node, int ancestor) const
{
    for (int p = Nodes[node].Parent; p >= 0; p = Nodes[p].Parent)
        if (p == ancestor)
            return true;
    return false;
}

QString TTBMarking::ToggleMark(int index)
{
    if (index < 0 || index >= Nodes.size())
        return {};
    TTBNode &node = Nodes[index];
    if (node.Marked) {
        node.Marked = false;
        for (TTBNode &child : Nodes)
            if (child.Parent == index)
                child.Marked = true;
        return {};
    }
    for (int p = node.Parent; p >= 0; p = Nodes[p].Parent)
        if (Nodes[p].Marked)
            return QStringLiteral("Parent Marked");
    // The descendants of a node follow it without a gap in tree order, so the first node that is
    // none ends the loop.
    for (int k = index + 1; k < Nodes.size() && IsDescendant(k, index); ++k)
        Nodes[k].Marked = false;
    node.Marked = true;
    return {};
}

// Nodes with any other status keep the mark they have.
void TTBMarking::MarkAllAccounts()
{
    for (TTBNode &n : Nodes) {
        if (StatusIs(n, u"g"))
            n.Marked = false;
        else if (StatusIs(n, u"a"))
            n.Marked = true;
    }
}

int TTBMarking::Search(const QString &text) const
{
    if (text.isEmpty())
        return -1;
    for (int k = 0; k < Nodes.size(); ++k)
        if (Nodes[k].Text.trimmed().startsWith(text, Qt::CaseInsensitive))
            return k;
    return -1;
}

void TTBMarking::Save()
{
    TDatabase *db = TDatabase::Find(m_databaseName);
    if (!db)
        throw EDatabaseError(QStringLiteral("Database not found: ") + m_databaseName);
    TransactionGuard tx(*db);
    TQuery q(nullptr, m_databaseName);
    q.SetSQL(QStringLiteral("delete from TRIALBALANCE"));
    q.ExecSQL();
    if (AfterDelete)
        AfterDelete();
    q.SetSQL(QStringLiteral("insert into TRIALBALANCE (TRIALBALANCEID, MASTERID, MNAME, MTREEID, GROUPID) "
                            "values (:k, :m, :n, :t, :g)"));
    // Id of the last marked group passed. A marked node is stored with group 0, which Load reads
    // back as a mark. Example: marked group 12 followed by unmarked accounts 15 and 16 gives 12
    // with 0, then 15 and 16 with 12.
    double group = 0;
    for (const TTBNode &n : std::as_const(Nodes)) {
        const bool account = StatusIs(n, u"a");
        if (!n.Marked && !account)
            continue;
        q.ParamByName(QStringLiteral("k")).SetValue(GenerateRecordId(QString(), 1));
        q.ParamByName(QStringLiteral("m")).SetValue(qint64(std::llround(n.Detail.Id)));
        q.ParamByName(QStringLiteral("n")).SetValue(n.Text);
        q.ParamByName(QStringLiteral("t")).SetValue(n.Detail.TreeId);
        q.ParamByName(QStringLiteral("g")).SetValue(n.Marked ? 0 : qint64(std::llround(group)));
        q.ExecSQL();
        if (n.Marked && StatusIs(n, u"g"))
            group = n.Detail.Id;
    }
    tx.Commit();
}
