/*
 * Turns one TREESETUP row and its TREEDEF row into the select statements of a tree report, and
 * changes the type letters stored in the tree table. Load comes first: it fills the table, status
 * and group field names from which the other methods build their SQL. MarkUnmark and SetType then
 * write through Locked, which holds the record lock and the transaction, and SetRow, which updates
 * one row. Column names that come from data pass Quoted before they enter a statement, while
 * values are bound as parameters.
 */
#include "accounting/UTreeSetUp.h"

#include "docstore/TreeNodes.h"
#include "foundation/uConnection.h"
#include "platform/Exception.h"
#include "platform/SchemaCatalogue.h"
#include "platform/SqlDialect.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"
#include "platform/TransactionGuard.h"

#include <cmath>

namespace {

// Row ids travel as double but are bound as integers. Rounding, not truncating, keeps an id held
// as 41.9999999 at 42.
qint64 Whole(double id)
{
    return qint64(std::llround(id));
}

QString FirstCommaItem(const QString &text)
{
    // "MASTER, DETAIL" gives "MASTER"; a text without a comma comes back whole.
    return text.section(u',', 0, 0).trimmed();
}

} // namespace

TTreeSetUp::TTreeSetUp(const QString &databaseName) : m_databaseName(databaseName)
{
}

QString TTreeSetUp::LockRefusal()
{
    return QStringLiteral("The tree is being changed at another workstation. Try again.");
}

QList<TTreeSetup> TTreeSetUp::TypeList(const QString &charValues, const QString &stringValues)
{
    QList<TTreeSetup> types;
    QString letters = charValues.trimmed(), texts = stringValues.trimmed();
    // Pairs letters with comma-separated texts: "LA" with "One,Two" gives L-One and A-Two. The
    // last letter takes all the text that is left, commas included, so "LA" with "One,Two,Three"
    // gives A the text "Two,Three". Letters beyond the texts get an empty description.
    while (!letters.isEmpty()) {
        TTreeSetup t;
        t.Code = letters.left(1);
        // Trimming again skips blanks between letters, so "L A" also gives two types.
        letters = letters.mid(1).trimmed();
        const int comma = texts.indexOf(u',');
        t.Description = letters.isEmpty() || comma < 0 ? texts : texts.left(comma);
        texts = comma < 0 ? QString() : texts.mid(comma + 1);
        types << t;
    }
    return types;
}

QString TTreeSetUp::Quoted(const QString &column) const
{
    // A column name cannot be bound as a parameter, so it is checked against the catalogue before
    // it becomes part of the SQL text. The check needs TableName, so Load sets that before its
    // first call.
    if (!SqlDialect::IsValidIdent(column) || !SchemaCatalogue::ColumnExists(m_databaseName, TableName, column))
        throw Exception(QStringLiteral("Unknown column ") + TableName + u'.' + column);
    return SqlDialect::quoteIdent(column);
}

bool TTreeSetUp::Load(const QString &optionName)
{
    TQuery q(nullptr, m_databaseName);
    q.SetSQL(QStringLiteral("select * from TREESETUP where UPPER(TRIM(NAME)) = :n"));
    q.ParamByName(QStringLiteral("n")).SetValue(optionName.trimmed().toUpper());
    q.Open();
    if (q.Eof())
        return false;
    // Reads the current row of q, whichever of the two queries is open, so its calls must come
    // before the matching Close.
    auto text = [&](const char *name) { return q.FieldByName(QString::fromLatin1(name)).AsString().trimmed(); };
    Caption = text("Caption");
    GroupField = text("GroupField");
    OrderSelect = text("OrderSelect");
    ParentFilterField = text("ParentFilterField");
    CharValues = text("CharValues");
    StringValues = text("StringValues");
    DispFields = text("DispFields");
    TransId = text("TransId");
    q.Close();
    // Takes everything after the first comma: "MNAME,RSTATUS" gives "RSTATUS". Without a comma it
    // is empty.
    StatusField = DispFields.section(u',', 1).trimmed();
    DefaultType = CharValues.left(1);
    OrderMode = OrderSelect.left(1).toLower() == u"t";
    Types = TypeList(CharValues, StringValues);

    q.SetSQL(QStringLiteral("select d.*, m.TableName as DOCTABLES from TREEDEF d inner join TRANSDEFMASTER m on "
                            "UPPER(TRIM(m.Transid)) = UPPER(TRIM(d.transid)) where UPPER(TRIM(d.transid)) = :t"));
    q.ParamByName(QStringLiteral("t")).SetValue(TransId.toUpper());
    q.Open();
    // An option without a tree definition still loads: the result is true and HasTree tells the
    // difference. MarkUnmark and SetType then do nothing.
    HasTree = !q.Eof();
    if (!HasTree)
        return true;
    TableName = FirstCommaItem(q.FieldByName(QStringLiteral("DOCTABLES")).AsString());
    PrimaryField = text("PrimaryField");
    SecondaryField = text("SecondaryField");
    FontName = text("FontName");
    FontSize = int(q.FieldByName(QStringLiteral("FontSize")).AsInteger());
    GroupColor = text("GroupColor");
    ElementColor = text("ElementColor");
    TreeColor = text("TreeColor");
    SelectedElementColor = text("SelectedElementColor");
    q.Close();
    // Checked before the field names, because those are looked up in this table and both
    // statements select from it.
    if (!SqlDialect::IsValidIdent(TableName) || !SchemaCatalogue::TableExists(m_databaseName, TableName))
        throw Exception(QStringLiteral("Unknown table ") + TableName);

    // The fields shown first, then the primary and secondary fields when they are not among them.
    QStringList fields;
    for (const QString &f : DispFields.split(u',', Qt::SkipEmptyParts))
        fields << f.trimmed();
    // The comparison ignores case: with "MNAME,RSTATUS" shown, a primary field "mname" is not
    // added again, but a secondary field "CODE" becomes the third column.
    for (const QString &f : {PrimaryField, SecondaryField})
        if (!f.isEmpty() && !fields.contains(f, Qt::CaseInsensitive))
            fields << f;
    QStringList tree, search;
    for (const QString &f : std::as_const(fields))
        tree << Quoted(f);
    tree << Quoted(IdColumn());
    for (const char *c : {"MTREEID", "MLEVEL", "MNSIBBLESTR", "MNOOFCHILD", "MSTATUS", "MPARENT"})
        tree << Quoted(QString::fromLatin1(c));
    // The copy is taken here so that the search statement goes without the fifteen ancestor
    // columns and the move and order columns added below.
    search = tree;
    for (int k = 1; k <= 15; ++k)
        tree << Quoted(QStringLiteral("MPARENT%1").arg(k));
    for (const QString &f : {GroupField, ParentFilterField})
        if (!f.isEmpty()) {
            tree << Quoted(f);
            search << Quoted(f);
        }
    // An optional column: it is looked up first because Quoted would throw for a table that lacks
    // it.
    if (SchemaCatalogue::ColumnExists(m_databaseName, TableName, QStringLiteral("canmove")))
        tree << QStringLiteral("canmove");
    if (OrderMode)
        tree << Quoted(QStringLiteral("MALIE"));
    // Called only for its exception: a wrong status field stops the load here rather than the
    // first marking.
    Quoted(StatusField);
    const QString table = SqlDialect::quoteIdent(TableName);
    TreeSql = QStringLiteral("select ") + tree.join(QStringLiteral(", ")) + QStringLiteral(" from ") + table
              + QStringLiteral(" order by MTREEID");
    SearchSql = QStringLiteral("select ") + search.join(QStringLiteral(", ")) + QStringLiteral(" from ") + table
                + QStringLiteral(" order by ") + Quoted(PrimaryField.isEmpty() ? fields.value(0) : PrimaryField);
    return true;
}

QString TTreeSetUp::Locked(const std::function<QString()> &change)
{
    // The lock is taken before the transaction starts; on refusal the change is never called.
    const RecordId lock = LockRecord(TableName);
    if (lock == 0)
        return LockRefusal();
    // Unlocks on every way out, exceptions included. It is declared before the transaction guard
    // and so destroyed after it, which keeps the lock until the transaction has ended.
    struct Release
    {
        RecordId lock;
        ~Release() { UnlockRecord(lock); }
    } release{lock};
    TDatabase *db = TDatabase::Find(m_databaseName);
    if (!db)
        throw EDatabaseError(QStringLiteral("Database not found: ") + m_databaseName);
    TransactionGuard tx(*db);
    // A refusal text returned by the change still reaches the Commit, so a change has to refuse
    // before it writes anything.
    const QString message = change();
    tx.Commit();
    return message;
}

// A null group leaves the group field as it is, and so does a set-up that names no group field.
// The same condition guards the SQL text and the parameter, since :g must be bound exactly when it
// occurs.
void TTreeSetUp::SetRow(double id, const QString &status, const QVariant *group)
{
    TQuery q(nullptr, m_databaseName);
    QString sql = QStringLiteral("update ") + SqlDialect::quoteIdent(TableName) + QStringLiteral(" set ")
                  + Quoted(StatusField) + QStringLiteral(" = :s");
    if (group && !GroupField.isEmpty())
        sql += QStringLiteral(", ") + Quoted(GroupField) + QStringLiteral(" = :g");
    q.SetSQL(sql + QStringLiteral(" where ") + Quoted(IdColumn()) + QStringLiteral(" = :id"));
    q.ParamByName(QStringLiteral("s")).SetValue(status);
    if (group && !GroupField.isEmpty())
        q.ParamByName(QStringLiteral("g")).SetValue(*group);
    q.ParamByName(QStringLiteral("id")).SetValue(Whole(id));
    q.ExecSQL();
}

QString TTreeSetUp::MarkUnmark(double rowId)
{
    if (!HasTree)
        return {};
    // The row and its descendants are read inside the lock, so the decision to mark or unmark
    // rests on the same state that is then changed.
    return Locked([&]() -> QString {
        TQuery row(nullptr, m_databaseName);
        // The status column's name differs between set-ups, hence the fixed alias. MALIE is asked
        // for only in order mode, the one case in which Load has checked it.
        row.SetSQL(QStringLiteral("select MLEVEL, MTREEID, MSTATUS, ") + (OrderMode ? QStringLiteral("MALIE, ") : QString())
                   + Quoted(StatusField) + QStringLiteral(" as SETUPSTATUS from ") + SqlDialect::quoteIdent(TableName)
                   + QStringLiteral(" where ") + Quoted(IdColumn()) + QStringLiteral(" = :id"));
        row.ParamByName(QStringLiteral("id")).SetValue(Whole(rowId));
        row.Open();
        if (row.Eof())
            return {};
        const bool group = IsTreeGroup(row.FieldByName(QStringLiteral("MSTATUS")).AsString());
        if (OrderMode) {
            if (!group && OrderPick)
                OrderPick(row.FieldByName(QStringLiteral("MALIE")).AsString(), rowId);
            return {};
        }
        const int level = int(row.FieldByName(QStringLiteral("MLEVEL")).AsInteger());
        const QString treeId = row.FieldByName(QStringLiteral("MTREEID")).AsString();
        const QString status = row.FieldByName(QStringLiteral("SETUPSTATUS")).AsString().trimmed();
        row.Close();
        // The rows below the row: those after it in tree order while they are deeper.
        TQuery below(nullptr, m_databaseName);
        below.SetSQL(QStringLiteral("select ") + Quoted(IdColumn()) + QStringLiteral(" as ROWID_, MLEVEL, ")
                     + Quoted(StatusField) + QStringLiteral(" as SETUPSTATUS from ") + SqlDialect::quoteIdent(TableName)
                     + QStringLiteral(" where MTREEID > :t order by MTREEID"));
        below.ParamByName(QStringLiteral("t")).SetValue(treeId);
        below.Open();
        struct Row
        {
            double id;
            int level;
            QString status;
        };
        QList<Row> rows;
        // Stops at the first row that is not deeper. For a level 2 row with path "0102", the rows
        // "010201" and "01020101" are taken and "0103", again level 2, ends the walk.
        for (; !below.Eof() && below.Fields(1).AsInteger() > level; below.Next())
            rows << Row{below.Fields(0).AsFloat(), int(below.Fields(1).AsInteger()), below.Fields(2).AsString().trimmed()};
        below.Close();
        // An empty status, like "x", is no line of its own.
        if (status != u"x" && !status.isEmpty()) {
            if (!group)
                return QStringLiteral("Cannot unmark an a/c");
            // Unmarking hands the letter one level down: for a level 2 group marked "L", its level
            // 3 rows become "L" lines and deeper rows get "x". The group field of these rows is
            // set to their own id.
            for (const Row &r : std::as_const(rows)) {
                const QVariant own = Whole(r.id);
                SetRow(r.id, r.level == level + 1 ? status : QStringLiteral("x"), &own);
            }
            SetRow(rowId, QStringLiteral("x"), nullptr);
            return {};
        }
        QString type;
        const QVariant marked = Whole(rowId);
        for (const Row &r : std::as_const(rows)) {
            // The first letter found below, in tree order, passes up to the newly marked row. The
            // statuses come from the list read earlier, so overwriting rows with "x" in this loop
            // cannot lose it.
            if (type.isEmpty() && r.status != u"x" && !r.status.isEmpty())
                type = r.status;
            SetRow(r.id, QStringLiteral("x"), &marked);
        }
        // The marked row carries its own id as group, like the rows below it. With no letter
        // below, as for a single account, it gets the default type.
        SetRow(rowId, type.isEmpty() ? DefaultType : type, &marked);
        return {};
    });
}

QString TTreeSetUp::SetType(double rowId, const QString &code)
{
    if (!HasTree)
        return {};
    TQuery row(nullptr, m_databaseName);
    row.SetSQL(QStringLiteral("select ") + Quoted(StatusField) + QStringLiteral(" from ") + SqlDialect::quoteIdent(TableName)
               + QStringLiteral(" where ") + Quoted(IdColumn()) + QStringLiteral(" = :id"));
    row.ParamByName(QStringLiteral("id")).SetValue(Whole(rowId));
    row.Open();
    // Compared before the lock is asked for, so choosing the present letter again writes nothing
    // and cannot be refused by another workstation's lock.
    const bool same = !row.Eof() && row.Fields(0).AsString().trimmed() == code;
    row.Close();
    if (same)
        return {};
    return Locked([&]() -> QString {
        SetRow(rowId, code, nullptr);
        return {};
    });
}
