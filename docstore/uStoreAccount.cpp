/*
 * Wraps the generic document save and delete with the upkeep of a tree kept in MASTER. Save first
 * gathers the parent, the status and the changes in opening balances from the document, then takes
 * one of three paths: a new account is placed and rolled up before the generic save, an unchanged
 * parent only gets the balance changes, and a changed parent means detaching and placing again.
 * NodeId ties the steps together, so it must be set before place or moveAccount runs. Rows travel
 * as maps keyed by lower-case column name, and an empty map means no such row. A failed check
 * raises after earlier steps may have written, so the caller's transaction has to undo them.
 */
#include "docstore/uStoreAccount.h"

#include "designer/DesignerKeys.h"
#include "docstore/TreePath.h"
#include "docstore/uStoreTree.h"
#include "platform/Exception.h"
#include "platform/SchemaCatalogue.h"
#include "platform/TQuery.h"

#include <QSet>

#include <cmath>

namespace {

const QString Master = QStringLiteral("MASTER");
// Caps the levels even when MASTER has more ancestor columns, and bounds the walk in rollUp.
constexpr int PathLevels = 15;

// The amounts an account carries into its ancestors, in this order; the first three are its opening balances.
const char *const AmountColumns[] = {"MOPBAL", "MNOPBAL", "MLOPBAL", "MDEBIT", "MCREDIT", "MNDEBIT", "MNCREDIT"};

[[noreturn]] void Raise(const QString &message)
{
    throw EDatabaseError(message);
}

// A null, blank or unreadable value counts as 0, so sums and comparisons need no null check of
// their own.
double Number(const QVariant &v)
{
    return v.isNull() ? 0 : v.toString().trimmed().toDouble();
}

// The column may be given in either case because readRow stores its keys in lower case. A column
// the table lacks reads as empty text.
QString Text(const QVariantMap &row, const char *column)
{
    return row.value(QString::fromLatin1(column).toLower()).toString();
}

double Num(const QVariantMap &row, const char *column)
{
    return Number(row.value(QString::fromLatin1(column).toLower()));
}

QString AncestorColumn(int k)
{
    return QStringLiteral("MPARENT") + QString::number(k);
}

// Currency amounts are held to four decimals.
double Currency(double v)
{
    // Without the rounding, binary remainders would pile up in the ancestors: 0.1 + 0.2 would be
    // stored as 0.30000000000000004 instead of 0.3, and the tests against exactly 0 in rollUp and
    // Delete would miss.
    return std::round(v * 10000.0) / 10000.0;
}

// Keys are held as double but bound as whole numbers, so that a key is matched and stored without
// a fraction.
qint64 Whole(double id)
{
    return qint64(std::llround(id));
}

// A sibling-digit text with the digit at a 1-based position set, padded with "0" where it is short.
QString WithDigit(QString digits, int position, QChar digit)
{
    // A position before the first digit changes nothing. For example "01" with "1" set at position
    // 4 is padded to "0100" and becomes "0101".
    if (position < 1)
        return digits;
    while (digits.size() < position)
        digits += u'0';
    digits[position - 1] = digit;
    return digits;
}

} // namespace

TStoreAccount::TStoreAccount() = default;

TStoreAccount::~TStoreAccount() = default;

QString TStoreAccount::masterTable() const
{
    return TableText(Master);
}

// Counts MPARENT1, MPARENT2 and so on up to the first one missing, so a gap in the numbering ends
// the count. The result is kept for the life of the object; -1 means not counted yet.
int TStoreAccount::ancestorColumns()
{
    if (m_ancestorColumns < 0) {
        m_ancestorColumns = 0;
        while (SchemaCatalogue::ColumnExists(m_databaseName, Master, AncestorColumn(m_ancestorColumns + 1)))
            ++m_ancestorColumns;
    }
    return m_ancestorColumns;
}

// With 9 ancestor columns the limit is 10, since a node at level 10 needs MPARENT9 for its parent;
// with 20 columns it stays at 15.
int TStoreAccount::MaxLevel()
{
    // A node at level L keeps its parent in MPARENT<L - 1>.
    return std::min(PathLevels, ancestorColumns() + 1);
}

// ---- Set-up

void TStoreAccount::SetTransId(const QString &transId)
{
    TStoreData::SetTransId(transId);
    TQuery q(nullptr, m_databaseName);
    // Both sides are lower-cased, so the case of the transaction id does not matter. Without a row
    // the parent and status fields are unknown, and the type is refused here rather than at the
    // first save.
    q.SetSQL(QStringLiteral("Select * from ACCOUNTCLASSINFO where LCase(transid) = :transid"));
    q.ParamByName(QStringLiteral("transid")).SetAsString(transId.toLower());
    q.Open();
    if (q.Eof())
        Raise(QStringLiteral("Account class info not proper"));
    ParentFieldName = q.FieldByName(QStringLiteral("ParentFieldName")).AsString().trimmed();
    StatusFieldName = q.FieldByName(QStringLiteral("StatusFieldName")).AsString().trimmed();
}

void TStoreAccount::AppendRecord()
{
    // The new account's row takes the key its place in the tree was made for.
    if (m_placing && CurrentTable.compare(MainTable, Qt::CaseInsensitive) == 0)
        CurrentRecordId = NodeId;
    TStoreData::AppendRecord();
}

// ---- Rows of MASTER

QVariantMap TStoreAccount::readRow(double id)
{
    // An id of 0 stands for no row and is answered without a query. Callers test the map with
    // isEmpty to tell a missing row from a row whose columns are null.
    QVariantMap row;
    if (id == 0)
        return row;
    TQuery q(nullptr, m_databaseName);
    q.SetSQL(QStringLiteral("Select * from ") + masterTable() + QStringLiteral(" where MASTERID = :id"));
    q.ParamByName(QStringLiteral("id")).SetValue(Whole(id));
    q.Open();
    if (q.Eof())
        return row;
    for (const QString &name : q.FieldNames()) {
        TField f = q.FieldByName(name);
        row.insert(name.toLower(), f.IsNull() ? QVariant() : f.Value());
    }
    return row;
}

// Updates only, never inserts: the row must exist already, which is why Save writes a new
// account's tree columns after the generic save.
void TStoreAccount::writeRow(double id, const QVariantMap &values)
{
    QStringList sets;
    QVariantMap bound;
    int n = 0;
    for (auto it = values.begin(); it != values.end(); ++it) {
        // Columns of older tables that lack one are left out.
        if (!SchemaCatalogue::ColumnExists(m_databaseName, Master, it.key()))
            continue;
        // Parameters are numbered instead of named after their columns, so none can clash with the
        // id parameter of the where clause.
        const QString param = QStringLiteral("v%1").arg(n++);
        sets << it.key() + QStringLiteral(" = :") + param;
        bound.insert(param, it.value());
    }
    if (sets.isEmpty())
        return;
    TQuery q(nullptr, m_databaseName);
    q.SetSQL(QStringLiteral("Update ") + masterTable() + QStringLiteral(" set ") + sets.join(QStringLiteral(", "))
             + QStringLiteral(" where MASTERID = :id"));
    for (auto it = bound.begin(); it != bound.end(); ++it)
        q.ParamByName(it.key()).SetValue(it.value());
    q.ParamByName(QStringLiteral("id")).SetValue(Whole(id));
    q.ExecSQL();
}

double TStoreAccount::newKey()
{
    // The designer's keys repeat from day to day: one already in the tree is passed over.
    for (;;) {
        const double key = GenerateTimeKey();
        if (readRow(key).isEmpty())
            return key;
    }
}

// ---- Gathering

void TStoreAccount::gather(bool deleting)
{
    const TParentAndStatus read = ReadParentAndStatus(*this, ParentFieldName, StatusFieldName);
    ParentId = read.ParentId;
    OldParentId = read.OldParentId;
    IsLedger = read.IsAccount;
    for (size_t i = 0; i < Deltas.size(); ++i) {
        // A document type without one of these fields simply has no change for it.
        const int f = IndexOfField(QString::fromLatin1(AmountColumns[i]).toLower(), 1);
        if (f < 0) {
            Deltas[i] = 0;
            continue;
        }
        // An opening balance raised from 100 to 150 gives 50. When deleting, the new value counts
        // as 0, so the same balance gives -100.
        const double oldValue = Fields[size_t(f)]->OldValue.trimmed().toDouble();
        const double newValue = deleting ? 0 : Fields[size_t(f)]->Value.trimmed().toDouble();
        Deltas[i] = Currency(newValue - oldValue);
    }
}

// ---- Placing and classifying

QVariantMap TStoreAccount::classify(const QVariantMap &parent)
{
    QVariantMap c;
    // A "C" in one of the parent's status columns marks the level at which its children get a
    // value of their own; below or above it they get a neutral one.
    const auto isC = [&](const char *column) { return Text(parent, column).trimmed().toUpper() == u"C"; };
    c.insert(QStringLiteral("MCATEGORY"), parent.value(QStringLiteral("mcategory")));
    if (isC("mlstatus")) {
        c.insert(QStringLiteral("MLSTATUS"), QStringLiteral("M"));
        c.insert(QStringLiteral("MLEDCONS"), QStringLiteral("I"));
    } else {
        c.insert(QStringLiteral("MLSTATUS"), IsLedger ? QStringLiteral("G") : QStringLiteral("0"));
        c.insert(QStringLiteral("MLEDCONS"), IsLedger ? QStringLiteral("G") : QStringLiteral("0"));
    }

    // The statement side, from the root group the parent belongs to.
    const struct
    {
        int id;
        const char *name;
        const char *side;
    } roots[] = {{1, "ASSETS", "a"}, {2, "LIABILITIES", "l"}, {3, "INCOME", "i"}, {4, "EXPENSES", "e"}};
    const qint64 root = Whole(Num(parent, "mparent1"));
    // The name is tested as well because a root group has no root above it: place fills MPARENT
    // columns with 0 from a node's own level on, so a level 1 parent cannot be recognised by
    // mparent1.
    const QString name = Text(parent, "mname").trimmed().toUpper();
    QString side;
    for (const auto &r : roots)
        if (root == r.id || name == QLatin1String(r.name))
            side = QString::fromLatin1(r.side);
    // MALIE is written only when a root was recognised. Otherwise the column is left out of the
    // update, and the side read from the document, or from the parent if the type has no such
    // field, only serves to choose the MBPSTATUS letter further down.
    if (!side.isEmpty())
        c.insert(QStringLiteral("MALIE"), side);
    else {
        const int f = IndexOfField(QStringLiteral("malie"), 1);
        side = (f >= 0 ? Fields[size_t(f)]->Value : Text(parent, "malie")).trimmed().toLower();
    }

    const int parentLevel = int(Num(parent, "mlevel"));
    const double parentId = Num(parent, "masterid");
    c.insert(QStringLiteral("MTBSTATUS"), QStringLiteral("G"));
    c.insert(QStringLiteral("MGROUPID"), 0);
    // The level test keeps the query from naming an ancestor column that MASTER does not have.
    if (isC("mtbstatus") && parentLevel >= 1 && parentLevel <= ancestorColumns()) {
        TQuery q(nullptr, m_databaseName);
        // The highest number is sought among all rows below the parent, at whatever depth, because
        // each of them carries the parent's id in this column. If it is 7, the new account gets 8.
        q.SetSQL(QStringLiteral("Select Max(MGROUPID) as top from ") + masterTable() + QStringLiteral(" where ")
                 + AncestorColumn(parentLevel) + QStringLiteral(" = :p"));
        q.ParamByName(QStringLiteral("p")).SetValue(Whole(parentId));
        q.Open();
        c.insert(QStringLiteral("MTBSTATUS"), QStringLiteral("M"));
        c.insert(QStringLiteral("MGROUPID"), Whole(q.Fields(0).AsFloat()) + 1);
    }
    c.insert(QStringLiteral("MBPSTATUS"), QStringLiteral("G"));
    c.insert(QStringLiteral("MBPORDER"), 0);
    if (isC("mbpstatus")) {
        // Sides "a" and "l" share the letter "b"; anything else, an unknown side included, gets
        // "p". The order number runs through the whole table per letter, not per parent.
        const QString letter = side == u"a" || side == u"l" ? QStringLiteral("b") : QStringLiteral("p");
        TQuery q(nullptr, m_databaseName);
        q.SetSQL(QStringLiteral("Select Max(MBPORDER) as top from ") + masterTable()
                 + QStringLiteral(" where MBPSTATUS = :s"));
        q.ParamByName(QStringLiteral("s")).SetAsString(letter);
        q.Open();
        c.insert(QStringLiteral("MBPSTATUS"), letter);
        c.insert(QStringLiteral("MBPORDER"), q.Fields(0).AsInteger() + 1);
    }
    c.insert(QStringLiteral("MCFSTATUS"), isC("mcfstatus") ? QStringLiteral("M") : QStringLiteral("G"));
    return c;
}

// Finds the position for NodeId as the last child of the parent and already changes the rows
// around it: the former last child's digits and the parent's MLCHILD. The node's own row is left
// to the caller, who writes the result through treeColumns.
TStoreAccount::TPlace TStoreAccount::place(double parentId)
{
    const QVariantMap parent = readRow(parentId);
    if (parent.isEmpty())
        Raise(QStringLiteral("Parent not found adding to a/c tree"));
    TPlace at;
    at.Level = int(Num(parent, "mlevel")) + 1;
    TreePath::CheckLevel(at.Level, MaxLevel());
    at.Classes = classify(parent);
    // The digits run from the node's own level upwards, "1" where a later sibling follows. The new
    // last child has none, hence the leading "0"; the rest are the parent's digits, moved one
    // place on.
    at.SiblingDigits = u'0' + Text(parent, "mnsibblestr");
    // At level 4 under parent P, MPARENT1 and MPARENT2 are copied from the parent's row, MPARENT3
    // becomes P and the remaining columns 0.
    for (int k = 1; k <= ancestorColumns(); ++k)
        at.Ancestors << (k < at.Level - 1 ? Num(parent, AncestorColumn(k).toLatin1().constData())
                         : k == at.Level - 1 ? parentId
                                             : 0.0);

    const double lastId = Num(parent, "mlchild");
    // A last child that is the node itself, or whose row no longer exists, counts as none, and the
    // path is then stepped from the parent's own path.
    const QVariantMap last = lastId != 0 && lastId != NodeId ? readRow(lastId) : QVariantMap();
    if (!last.isEmpty()) {
        const QString lastPath = Text(last, "mtreeid");
        at.Path = TreePath(lastPath, PathLevels).Stepped(at.Level).Text();
        // The former last child and the rows below it get a later sibling at this level.
        writeRow(lastId, {{QStringLiteral("MNSIBBLESTR"), WithDigit(Text(last, "mnsibblestr"), 1, u'1')}});
        TQuery below(nullptr, m_databaseName);
        below.SetSQL(QStringLiteral("Select MASTERID, MLEVEL, MNSIBBLESTR from ") + masterTable()
                     + QStringLiteral(" where MTREEID > :from and MTREEID < :to"));
        below.ParamByName(QStringLiteral("from")).SetAsString(lastPath);
        below.ParamByName(QStringLiteral("to")).SetAsString(at.Path);
        below.Open();
        QList<QPair<double, QString>> changes;
        for (; !below.Eof(); below.Next()) {
            const int level = int(below.FieldByName(QStringLiteral("MLEVEL")).AsInteger());
            // The digit for level at.Level sits further back the deeper the row is: for an account
            // placed at level 3, a row at level 5 has it at position 3.
            changes << qMakePair(below.FieldByName(QStringLiteral("MASTERID")).AsFloat(),
                                 WithDigit(below.FieldByName(QStringLiteral("MNSIBBLESTR")).AsString(),
                                           level - at.Level + 1, u'1'));
        }
        // The changes are collected first and written after the query is closed, so the updates do
        // not touch a table that is still being read.
        below.Close();
        for (const auto &[id, digits] : changes)
            writeRow(id, {{QStringLiteral("MNSIBBLESTR"), digits}});
    } else {
        at.Path = TreePath(Text(parent, "mtreeid"), PathLevels).Stepped(at.Level).Text();
    }
    // For a new account this points to a row that does not exist yet; the generic save creates it
    // under the same key.
    writeRow(parentId, {{QStringLiteral("MLCHILD"), Whole(NodeId)}});
    return at;
}

// Holds only what depends on the place in the tree. Amounts, MLCHILD and MNOOFCHILD are left out,
// so a moved account keeps its own.
QVariantMap TStoreAccount::treeColumns(const TPlace &at, double parentId) const
{
    QVariantMap c = at.Classes;
    c.insert(QStringLiteral("MLEVEL"), at.Level);
    c.insert(QStringLiteral("MTREEID"), at.Path);
    c.insert(QStringLiteral("MNSIBBLESTR"), at.SiblingDigits);
    c.insert(QStringLiteral("MPARENT"), Whole(parentId));
    for (int k = 0; k < at.Ancestors.size(); ++k)
        c.insert(AncestorColumn(k + 1), Whole(at.Ancestors[k]));
    return c;
}

// ---- Rolling up, detaching, moving

void TStoreAccount::rollUp(double fromId, const std::array<double, 7> &amounts, int children)
{
    bool nothing = children == 0;
    for (double a : amounts)
        nothing = nothing && a == 0;
    double id = fromId;
    // Each step goes one level up, so the walk ends after at most as many steps as there are levels.
    for (int step = 0; step <= PathLevels + 1; ++step) {
        const QVariantMap row = readRow(id);
        if (row.isEmpty())
            Raise(QStringLiteral("Unable to find parent"));
        // With nothing to add the rows are not written, but the walk still goes on, so a missing
        // ancestor is reported even then.
        if (!nothing) {
            QVariantMap values;
            for (size_t i = 0; i < amounts.size(); ++i) {
                const QString column = QString::fromLatin1(AmountColumns[i]);
                values.insert(column, Currency(Number(row.value(column.toLower())) + amounts[i]));
            }
            values.insert(QStringLiteral("MNOOFCHILD"), Whole(Num(row, "mnoofchild")) + children);
            writeRow(id, values);
        }
        const int level = int(Num(row, "mlevel"));
        if (level <= 1)
            return;
        // The next ancestor comes from the row just read: at level 4 it is MPARENT3.
        id = Number(row.value(AncestorColumn(level - 1).toLower()));
        if (id == 0)
            return;
    }
}

void TStoreAccount::detach(const QVariantMap &row, const std::array<double, 7> &amounts)
{
    const double nodeId = Num(row, "masterid");
    const int level = int(Num(row, "mlevel"));
    // A level 1 row has no parent, so the lookup fails and raises: root groups can be neither
    // moved nor deleted.
    const double parentId = level >= 2 ? Num(row, AncestorColumn(level - 1).toLatin1().constData()) : 0;
    const QVariantMap parent = readRow(parentId);
    if (parent.isEmpty())
        Raise(QStringLiteral("Unable to find parent"));
    // Only the removal of the last child changes digits. When a later sibling remains, those
    // before the node still have one after them and the parent's MLCHILD stays right.
    if (Num(parent, "mlchild") == nodeId) {
        // The previous sibling becomes the last child; it and the rows below it lose their later sibling here.
        TQuery before(nullptr, m_databaseName);
        // Read backwards from the node's path, the rows below the previous sibling come first,
        // then that sibling itself, where the loop stops. If the node was the only child, no row
        // is found and MLCHILD becomes 0.
        before.SetSQL(QStringLiteral("Select MASTERID, MLEVEL, MNSIBBLESTR from ") + masterTable()
                      + QStringLiteral(" where MTREEID > :from and MTREEID < :to order by MTREEID desc"));
        before.ParamByName(QStringLiteral("from")).SetAsString(Text(parent, "mtreeid"));
        before.ParamByName(QStringLiteral("to")).SetAsString(Text(row, "mtreeid"));
        before.Open();
        QList<QPair<double, QString>> changes;
        double lastChild = 0;
        for (; !before.Eof(); before.Next()) {
            const int rowLevel = int(before.FieldByName(QStringLiteral("MLEVEL")).AsInteger());
            const double id = before.FieldByName(QStringLiteral("MASTERID")).AsFloat();
            const QString digits = before.FieldByName(QStringLiteral("MNSIBBLESTR")).AsString();
            if (rowLevel > level) {
                // When a level 3 node goes, a level 5 row under the previous sibling changes at
                // position 3, for example from "01100" to "01000".
                changes << qMakePair(id, WithDigit(digits, rowLevel - level + 1, u'0'));
            } else {
                if (rowLevel == level) {
                    changes << qMakePair(id, WithDigit(digits, 1, u'0'));
                    lastChild = id;
                }
                break;
            }
        }
        before.Close();
        for (const auto &[id, digits] : changes)
            writeRow(id, {{QStringLiteral("MNSIBBLESTR"), digits}});
        writeRow(parentId, {{QStringLiteral("MLCHILD"), Whole(lastChild)}});
    }
    std::array<double, 7> taken{};
    for (size_t i = 0; i < amounts.size(); ++i)
        taken[i] = -amounts[i];
    // The count of -1 suffices because both callers refuse a node that still has accounts below
    // it.
    rollUp(parentId, taken, -1);
}

void TStoreAccount::moveAccount(double parentId)
{
    // The checks all come before the first write. The amounts are read from the stored row, not
    // from the document, since those are what the old ancestors carry.
    const QVariantMap row = readRow(NodeId);
    if (row.isEmpty())
        Raise(QStringLiteral("Unable to find relevant record"));
    if (Num(row, "mnoofchild") != 0 || Num(row, "mlchild") != 0)
        Raise(QStringLiteral("Move the accounts below it first"));
    const QVariantMap parent = readRow(parentId);
    if (parent.isEmpty() || parentId == NodeId)
        Raise(QStringLiteral("Error finding new parent in a/c tree"));
    TreePath::CheckLevel(int(Num(parent, "mlevel")) + 1, MaxLevel());

    std::array<double, 7> amounts{};
    for (size_t i = 0; i < amounts.size(); ++i)
        amounts[i] = Number(row.value(QString::fromLatin1(AmountColumns[i]).toLower()));
    // Detaching has to come first. If the new parent is the node's previous sibling, detach clears
    // that sibling's digit, and place then copies the corrected digits into the node.
    detach(row, amounts);
    const TPlace at = place(parentId);
    // The new ancestors take the account's amounts with the opening balances as this save leaves them.
    for (size_t i = 0; i < Deltas.size(); ++i)
        amounts[i] = Currency(amounts[i] + Deltas[i]);
    rollUp(parentId, amounts, 1);
    writeRow(NodeId, treeColumns(at, parentId));
}

// ---- Save and delete

void TStoreAccount::Save()
{
    Trace(QStringLiteral("#savelevel#"));
    Trace(QStringLiteral("# 1#Writing to the account tree ") + TransId);
    gather(false);
    // Only the opening balances roll up from a document; the debit and credit columns pass 0 here
    // and move only along with a moved or deleted account.
    const std::array<double, 7> opening{Deltas[0], Deltas[1], Deltas[2], 0, 0, 0, 0};
    if (MainRecordId == 0) {
        // The key is needed before the row exists, because place writes it into the parent's
        // MLCHILD.
        NodeId = newKey();
        const TPlace at = place(ParentId);
        rollUp(ParentId, opening, 1);
        // While this is set, AppendRecord gives the main row NodeId as its key instead of one of
        // its own. It is cleared on failure too, or a later append to the main table would reuse
        // the key.
        m_placing = true;
        try {
            TStoreData::Save();
        } catch (...) {
            m_placing = false;
            throw;
        }
        m_placing = false;
        QVariantMap columns = treeColumns(at, ParentId);
        columns.insert(QStringLiteral("MID"), Whole(NodeId));
        columns.insert(QStringLiteral("MLCHILD"), 0);
        columns.insert(QStringLiteral("MNOOFCHILD"), 0);
        const QString yes = QStringLiteral("t");
        for (const char *c : {"mcandelete", "mcanmove", "mcanmodify"})
            columns.insert(QString::fromLatin1(c), yes);
        const int s = IndexOfField(StatusFieldName, 1);
        // Only the status "g" allows accounts to be added below; any other value, or a missing
        // status field, gives "f".
        const bool group = s >= 0 && Fields[size_t(s)]->Value.trimmed().toLower() == u"g";
        columns.insert(QStringLiteral("mcanadd"), group ? yes : QStringLiteral("f"));
        writeRow(NodeId, columns);
    } else if (OldParentId == ParentId) {
        // Place and class columns are not worked out again here, so a changed status alone leaves
        // them as they were.
        NodeId = MainRecordId;
        rollUp(ParentId, opening, 0);
        TStoreData::Save();
    } else {
        NodeId = MainRecordId;
        moveAccount(ParentId);
        TStoreData::Save();
    }
}

void TStoreAccount::Delete(double recordId)
{
    // Without an id the loaded document is deleted.
    const double id = recordId != 0 ? recordId : MainRecordId;
    gather(true);
    const QVariantMap row = readRow(id);
    if (row.isEmpty())
        Raise(QStringLiteral("Unable to find relevant record"));
    // The amounts not tested here do not stop the deletion; detach takes whatever they hold off
    // the ancestors.
    if (Num(row, "mopbal") != 0 || Num(row, "mdebit") != 0 || Num(row, "mcredit") != 0)
        Raise(QStringLiteral("Cannot delete entries with transactions"));
    // Accounts below it would be left without a parent.
    if (Num(row, "mnoofchild") != 0 || Num(row, "mlchild") != 0)
        Raise(QStringLiteral("A node that has nodes below it cannot be deleted"));
    NodeId = id;
    std::array<double, 7> amounts{};
    for (size_t i = 0; i < amounts.size(); ++i)
        amounts[i] = Number(row.value(QString::fromLatin1(AmountColumns[i]).toLower()));
    detach(row, amounts);
    TStoreData::Delete(recordId);
}
