/*
 * Turns the old and new field values of a document into changes of master rows, following the
 * rules stored in UPDATEDETAILS. Post checks the rules and queues entries in Lines: a forward line
 * applies a new value, a reversal takes an old one back. For a tree rule the same gathering runs
 * again with m_tree set, which sends the lines to the ancestors of the master row. UpdateMasters
 * sorts the queue, converts it to TMDMap targets and starts the writing, so it belongs after Post.
 * m_rule, m_tree, m_forSave and m_firstTime carry the context of the current rule between the
 * methods.
 */
#include "admin/uUpdateDB.h"

#include "docstore/UApprovalManager.h"
#include "docstore/uMDMap.h"
#include "docstore/uStoreData.h"
#include "foundation/CurrentValues.h"
#include "foundation/uGeneralFunctions.h"
#include "platform/IniFile.h"
#include "platform/Exception.h"
#include "platform/SchemaCatalogue.h"
#include "platform/SqlDialect.h"
#include "platform/TQuery.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cmath>

namespace {

// An amount worked out with four decimals, written in its shortest form.
QString Amount(double value)
{
    double r = std::round(value * 10000.0) / 10000.0;
    if (r == 0)
        r = 0; // no "-0"
    QString t = QString::number(r, 'f', 4);
    // With four decimals the text has a point, so the stripping cannot run into the whole digits:
    // "100.0000" becomes "100." and then "100", and "12.5000" becomes "12.5".
    while (t.endsWith(u'0'))
        t.chop(1);
    if (t.endsWith(u'.'))
        t.chop(1);
    return t;
}

double Number(const QString &text)
{
    // A blank field counts as 0 and does not reach TextToFloat.
    return text.trimmed().isEmpty() ? 0.0 : TextToFloat(text);
}

bool IsZeroOrEmpty(const QString &text)
{
    // The test is on the text, not the number: blanks and "0" match, "0.00" does not.
    const QString t = text.trimmed();
    return t.isEmpty() || t == QLatin1String("0");
}

QChar FirstOf(const QString &text, QChar otherwise)
{
    const QString t = text.trimmed();
    return t.isEmpty() ? otherwise : t[0];
}

bool IsDefault(const QString &search)
{
    // The word "default" in a rule stands for the record id column of the master table, its name
    // followed by "ID".
    return search.trimmed().compare(QLatin1String("default"), Qt::CaseInsensitive) == 0;
}

// The letter the engine compares a master column's values by.
QChar ColumnLetter(const QString &database, const QString &table, const QString &column, const QString &schema)
{
    const QString type = SchemaCatalogue::ColumnType(database, table, column, schema);
    if (SchemaCatalogue::IsNumericType(type))
        return u'n';
    // The prefix test also takes in longer type names such as DATETIME and TIMESTAMP.
    const QString t = type.toUpper();
    if (t.startsWith(QLatin1String("DATE")) || t.startsWith(QLatin1String("TIME")))
        return u'd';
    return u's';
}

} // namespace

TUpdateDB::~TUpdateDB() = default;

void TUpdateDB::SetTransId(const QString &transId)
{
    // Dropping the loaded rules makes the next Post read those of the new type.
    m_transId = transId.trimmed();
    m_rulesLoaded = false;
    m_rules.clear();
}

// ---------------------------------------------------------------------------------------------------------------
// Rules

void TUpdateDB::LoadRules()
{
    if (m_rulesLoaded)
        return;
    // The column is optional in the database. Without it InitOnDel stays empty, which
    // UpdateMasters treats like any value other than "t".
    const bool hasInitOnDel = SchemaCatalogue::ColumnExists(DatabaseName, QStringLiteral("UPDATEDETAILS"),
                                                            QStringLiteral("initondel"));
    TQuery q(Owner, DatabaseName);
    // Rules of one master table come together, and the id gives them a fixed order within it.
    q.SetSQL(QStringLiteral("select * from UPDATEDETAILS where LCase(transid) = :t order by UCase(mastertable), "
                            "updatedetailsid"));
    q.ParamByName(QStringLiteral("t")).SetValue(m_transId.toLower());
    q.Open();
    TQuery levels(Owner, DatabaseName);
    levels.SetSQL(QStringLiteral("Select Nooflevels from TREEDEF where LCASE(transid) = :transid"));
    for (; !q.Eof(); q.Next()) {
        Rule r;
        auto text = [&](const char *column) { return q.FieldByName(QLatin1String(column)).AsString(); };
        r.Id = q.FieldByName(QStringLiteral("updatedetailsid")).AsFloat();
        r.MasterId = text("masterid").trimmed();
        r.MasterTable = text("mastertable").trimmed();
        r.MasterField = text("masterfieldname").trimmed();
        r.SearchField = text("mastersearchfield").trimmed();
        r.LinkField = text("masterlinkfield").trimmed();
        r.DetailField = text("detailfieldname").trimmed();
        r.ControlField = text("controlfield").trimmed();
        r.UpdateType = text("updatetype").trimmed();
        r.TreeUpdate = text("treeupdate").trimmed();
        if (hasInitOnDel)
            r.InitOnDel = text("initondel").trimmed();
        // Levels matters to tree rules alone. Without a TREEDEF row 10 is taken, which does no
        // harm on a table with fewer parent columns, because Ancestors stops at the first one that
        // does not exist.
        if (r.TreeUpdate.toLower() == QLatin1String("t")) {
            levels.ParamByName(QStringLiteral("transid")).SetValue(r.MasterId.toLower());
            levels.Open();
            r.Levels = levels.Eof() ? 10 : int(levels.Fields(0).AsInteger());
            levels.Close();
        }
        m_rules.push_back(r);
    }
    q.Close();
    m_rulesLoaded = true;
}

// A rule naming a master table or column the company does not have is refused before any line is gathered.
void TUpdateDB::CheckRule(const Rule &rule) const
{
    const QString &table = rule.MasterTable;
    const QString schema = Store->PrefixSchema();
    if (table.isEmpty() || !SchemaCatalogue::TableExists(DatabaseName, table, schema))
        throw EDatabaseError(QStringLiteral("The master table ") + table
                             + QStringLiteral(" of an update rule does not exist"));
    // For a table ITEM, "default" makes the column to check ITEMID.
    const QString search = IsDefault(rule.SearchField) ? table + QStringLiteral("ID") : rule.SearchField;
    for (const QString &column : {rule.MasterField, search})
        if (column.isEmpty() || !SchemaCatalogue::ColumnExists(DatabaseName, table, column, schema))
            throw EDatabaseError(QStringLiteral("The master field ") + column
                                 + QStringLiteral(" of an update rule is not a column of ") + table);
}

bool TUpdateDB::Authorize(const Rule &rule)
{
    // Without an approval manager each rule passes and m_firstTime keeps its value.
    if (!Approvals)
        return true;
    bool first = false;
    if (!Approvals->AuthorizeOperation(QStringLiteral("u"), rule.Id, first))
        return false;
    // The gathering methods read this flag for the rule just authorised. When it is set they post
    // full values and leave out the comparison with the old ones.
    m_firstTime = first;
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Entries of the store

TUpdateDB::Entry TUpdateDB::EntryAt(int index) const
{
    // The entry keeps a pointer to the store's record, so it may be used only while the store's
    // fields stay as they are. Value and OldValue are copies, and OldValue may be changed below;
    // code that must tell an empty old value from "0" reads Rec->OldValue.
    const TFieldRec &r = *Store->Fields[size_t(index)];
    Entry e;
    e.Rec = &r;
    e.Value = r.Value;
    e.OldValue = r.OldValue;
    // A number not loaded yet had the value 0.
    if (r.FieldType == u'n' && e.OldValue.trimmed().isEmpty())
        e.OldValue = QStringLiteral("0");
    e.Number = r.IdValue;
    e.OldNumber = r.OldIdValue;
    e.SourceKey = r.IsKey;
    return e;
}

int TUpdateDB::FindEntry(const QString &name, int row, bool rowOneServes) const
{
    // With rowOneServes a field that has no record in this row is taken from row 1, so one header
    // value can serve all rows of a grid. The result is negative when neither record exists.
    const int i = Store->IndexOfField(name, row);
    return i >= 0 || !rowOneServes ? i : Store->IndexOfField(name, 1);
}

int TUpdateDB::RowCount(const Rule &rule) const
{
    auto frameOf = [&](const QString &name, const char *role) {
        for (const TFieldDef &d : Store->AllDefinitions)
            if (d.Name.compare(name, Qt::CaseInsensitive) == 0)
                return d.FrameNo;
        throw EDatabaseError(name + QStringLiteral("defined as ") + QLatin1String(role)
                             + QStringLiteral(" field in update not found"));
    };
    // The longest of the frames involved decides. With 5 detail rows and 1 link row the result is
    // 5, and the link of rows 2 to 5 is then looked up in row 1. A field name that is not among
    // the definitions throws here, and Post relies on that for its check.
    int rows = std::max(Store->GetFrameRowCount(frameOf(rule.DetailField, "detail")),
                        Store->GetFrameRowCount(frameOf(rule.LinkField, "link")));
    if (!rule.ControlField.isEmpty())
        rows = std::max(rows, Store->GetFrameRowCount(frameOf(rule.ControlField, "control")));
    return rows;
}

// ---------------------------------------------------------------------------------------------------------------
// Gathering

void TUpdateDB::Post(bool forSave)
{
    if (!Store)
        throw EDatabaseError(QStringLiteral("The master update has no document store"));
    LoadRules();
    // This runs as a loop of its own so that a bad last rule is found before the first one has
    // queued anything.
    for (const Rule &r : m_rules) {
        CheckRule(r);
        RowCount(r); // refuses a rule whose fields the type lacks
    }
    m_forSave = forSave;
    // A save starts with the flag cleared. For a deletion it keeps its value unless Authorize sets
    // it.
    if (forSave)
        m_firstTime = false;
    // The table list describes this call alone, while Lines is added to by each call and emptied
    // by UpdateMasters.
    MasterTables.clear();
    for (const Rule &r : m_rules) {
        // Points into m_rules, so the rules must not be reloaded or changed while the loop runs.
        m_rule = &r;
        const QString table = r.MasterTable.toLower();
        // The name is listed before the authorisation, so the table of a refused rule is in the
        // list as well. It is stored in lower case because UpdateMasters looks it up that way.
        if (!MasterTables.contains(table))
            MasterTables << table;
        if (!Authorize(r))
            continue;
        m_tree = false;
        if (forSave) {
            GatherRows();
            GatherRemovedRows();
        } else {
            GatherDeleteRows();
        }
        if (r.TreeUpdate.toUpper() == QLatin1String("T")) {
            // The same decisions again, the lines going to the ancestors of each master row.
            m_tree = true;
            if (forSave) {
                GatherTreeRows();
                GatherTreeRemovedRows();
            } else {
                GatherTreeDeleteRows();
            }
            m_tree = false;
        }
    }
    m_rule = nullptr;
}

void TUpdateDB::Forward(const Entry &detail, const Entry &link, bool withOld)
{
    // With withOld the line carries the difference from the old detail value, without it the whole
    // new value: for an adding rule, 5 before and 8 now give 3 or 8. The same decision serves the
    // master row itself and its ancestors, depending on m_tree.
    if (m_tree)
        TreeForwardLine(detail, link, withOld);
    else
        ForwardLine(detail, link, withOld);
}

void TUpdateDB::Reverse(const Entry &detail, const Entry &link)
{
    // Takes the old detail value back from the master row that the old link value named.
    if (m_tree)
        TreeReverseLine(detail, link);
    else
        ReverseLine(detail, link);
}

void TUpdateDB::GatherRows()
{
    // Compares the new and old link of each row. While it names the same master row, one line with
    // the difference is enough. When it has changed, the new row gets the full new value and the
    // old row loses the old one: a link going from A to B with a quantity going from 5 to 8 posts
    // 8 to B and -5 to A.
    const Rule &rule = *m_rule;
    const bool control = !rule.ControlField.isEmpty();
    const int rows = RowCount(rule);
    for (int r = 1; r <= rows; ++r) {
        // Row 1 does not stand in for the detail, unlike for link and control. A header amount is
        // therefore posted once and not again for each row of a longer grid.
        const int d = FindEntry(rule.DetailField, r, false);
        if (d < 0)
            break;
        const int l = FindEntry(rule.LinkField, r, true);
        if (l < 0)
            break;
        const int c = control ? FindEntry(rule.ControlField, r, true) : -1;
        if (control && c < 0)
            break;
        const Entry detail = EntryAt(d), link = EntryAt(l);
        if (control) {
            const Entry ce = EntryAt(c);
            const QString n = ce.Value.trimmed().toLower(), o = ce.OldValue.trimmed().toLower();
            // "t" now and anything but "f" before goes on to the link comparison below. "f" to "t"
            // posts the full new value, as nothing was posted while the control was off. "t" to
            // "f" takes the old value back, unless this is the first time. Other combinations post
            // nothing.
            if (!(n == QLatin1String("t") && o != QLatin1String("f"))) {
                if (o == QLatin1String("t") && n == QLatin1String("f") && !m_firstTime)
                    Reverse(detail, link);
                else if (n == QLatin1String("t"))
                    Forward(detail, link, false);
                continue;
            }
        }
        // A link of this kind is compared by record id and not by its text.
        if (link.SourceKey) {
            if (link.Number == 0) {
                if (m_firstTime)
                    Forward(detail, link, false);
            } else if (m_firstTime) {
                Forward(detail, link, false);
            } else if (link.OldNumber == 0) {
                // Without an old record id there is no earlier master row to take anything back
                // from, so one forward line is enough.
                Forward(detail, link, true);
            } else if (link.Number != link.OldNumber) {
                Forward(detail, link, false);
                Reverse(detail, link);
            } else {
                Forward(detail, link, true);
            }
            continue;
        }
        const QChar type = link.Rec->FieldType;
        if (link.Value.isEmpty()) {
            if (m_firstTime)
                Forward(detail, link, false);
        } else if (m_firstTime) {
            Forward(detail, link, false);
        } else if (link.Rec->OldValue.isEmpty() && type != u'n') {
            // The raw old value is tested here because EntryAt has turned an empty old number into
            // "0". Numeric links without an old value are caught by the next branch instead.
            Forward(detail, link, true);
        } else if (link.OldValue == QLatin1String("0") && type == u'n') {
            Forward(detail, link, true);
        } else if (link.Value != link.OldValue) {
            Forward(detail, link, false);
            Reverse(detail, link);
        } else {
            Forward(detail, link, true);
        }
    }
}

void TUpdateDB::GatherRemovedRows()
{
    const Rule &rule = *m_rule;
    const bool control = !rule.ControlField.isEmpty();
    QList<int> lists[3];
    const QString names[3] = {rule.DetailField.toLower(), rule.LinkField.toLower(), rule.ControlField.toLower()};
    for (int i = 0; i < int(Store->Fields.size()); ++i) {
        const TFieldRec &r = *Store->Fields[size_t(i)];
        // Removed rows are the records with a negative row number. GatherRows counts from 1 and
        // does not meet them.
        if (r.Row >= 0)
            continue;
        const QString name = r.FieldName.toLower();
        for (int k = 0; k < (control ? 3 : 2); ++k)
            if (name == names[k])
                lists[k] << i;
    }
    // Without a removed record for the fields of this rule there is nothing to take back. The
    // third list stays empty for a rule without a control field.
    if (lists[0].isEmpty() && lists[1].isEmpty() && lists[2].isEmpty())
        return;
    static const char *const missing[3] = {" defined as detail field in udpate not found",
                                           " defined as master link field in update not found",
                                           " defined as control field in update not found"};
    const QString fields[3] = {rule.DetailField, rule.LinkField, rule.ControlField};
    qsizetype longest = 0;
    for (int k = 0; k < (control ? 3 : 2); ++k) {
        // A field without removed records may sit in another frame, such as the header, so its
        // record in row 1 is used for each removed row.
        if (lists[k].isEmpty()) {
            const int i = Store->IndexOfField(fields[k], 1);
            if (i < 0)
                throw EDatabaseError(fields[k] + QLatin1String(missing[k]));
            lists[k] << i;
        }
        longest = std::max(longest, lists[k].size());
    }
    for (qsizetype n = 0; n < longest; ++n) {
        // A shorter list repeats its last record: with 3 removed details and 1 link, all three are
        // reversed on the master row of that link.
        auto at = [&](int k) { return lists[k][std::min(n, lists[k].size() - 1)]; };
        // A row whose control was "f" had posted nothing, so there is nothing to take back.
        if (control && EntryAt(at(2)).OldValue.trimmed().toLower() == QLatin1String("f"))
            continue;
        Reverse(EntryAt(at(0)), EntryAt(at(1)));
    }
}

void TUpdateDB::GatherDeleteRows()
{
    const Rule &rule = *m_rule;
    const bool control = !rule.ControlField.isEmpty();
    const int rows = RowCount(rule);
    for (int r = 1; r <= rows; ++r) {
        const int d = FindEntry(rule.DetailField, r, true);
        const int l = FindEntry(rule.LinkField, r, true);
        const int c = control ? FindEntry(rule.ControlField, r, true) : -1;
        if (d < 0 || l < 0 || (control && c < 0))
            break;
        // For a document that comes to this rule for the first time nothing has been posted yet,
        // so a deletion has nothing to reverse.
        if (m_firstTime)
            continue;
        if (control && EntryAt(c).Value.trimmed().toLower() != QLatin1String("t"))
            continue;
        // No forward line is queued on this path: the old value is taken back and the document's
        // new values play no part.
        Reverse(EntryAt(d), EntryAt(l));
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Lines

TUpdateDetails *TUpdateDB::NewLine(const Entry &detail, const Entry &link, bool reversal) const
{
    const Rule &rule = *m_rule;
    // Held by a unique_ptr while it is filled, so an exception does not leak it. release() then
    // passes ownership to the caller, and the callers here wrap the pointer again at once.
    auto line = std::make_unique<TUpdateDetails>();
    line->MasterTable = rule.MasterTable.toUpper();
    line->MasterField = rule.MasterField.toUpper();
    line->LinkField = rule.LinkField.toUpper();
    line->InitOnDel = FirstOf(rule.InitOnDel, QChar());
    // A rule without a setting gets "F" on a reversal and "f" on a forward line.
    line->TreeUpdate = FirstOf(rule.TreeUpdate, reversal ? u'F' : u'f');
    line->UpdateType = FirstOf(rule.UpdateType, u'0');
    line->DetailType = QString(detail.Rec->FieldType);
    // The record id column is searched when the rule says "default" or the link carries a record
    // id; otherwise the column named in the rule is used. For table ITEM the id column is ITEMID.
    line->SearchField = IsDefault(rule.SearchField) || link.Number != 0 ? line->MasterTable + QStringLiteral("ID")
                                                                        : rule.SearchField;
    line->TablePrefix = Store->TablePrefix.toUpper();
    line->SourceKey = link.SourceKey;
    // A key link is searched by record id, so its values sort and bind as numbers whatever the
    // type of the field.
    line->LinkType = link.SourceKey ? QStringLiteral("n") : QString(link.Rec->FieldType);
    line->Reversal = reversal;
    line->Levels = rule.Levels;
    return line.release();
}

void TUpdateDB::ForwardLine(const Entry &detail, const Entry &link, bool withOld)
{
    // A link that names no master row, with neither a text value nor a record id, posts nothing.
    if (IsZeroOrEmpty(link.Value) && link.Number == 0)
        return;
    std::unique_ptr<TUpdateDetails> line(NewLine(detail, link, false));
    line->SearchValue = link.SourceKey ? FloatToText(link.Number) : link.Value;
    ForwardValue(*line, detail, withOld);
    line->OldValue = withOld ? detail.OldValue : QStringLiteral("0");
    Lines.push_back(std::move(line));
}

void TUpdateDB::ReverseLine(const Entry &detail, const Entry &link)
{
    // The old link decides here, as the value was posted to the row it named. A document that had
    // no link before has nothing to reverse.
    if (IsZeroOrEmpty(link.Rec->OldValue) && link.OldNumber == 0)
        return;
    std::unique_ptr<TUpdateDetails> line(NewLine(detail, link, true));
    line->SearchValue = link.SourceKey ? FloatToText(link.OldNumber) : link.Rec->OldValue;
    ReverseValue(*line, detail);
    line->OldValue = detail.OldValue;
    Lines.push_back(std::move(line));
}

void TUpdateDB::ForwardValue(TUpdateDetails &line, const Entry &detail, bool withOld) const
{
    // Types 0 and 1 carry a signed difference: 5 before and 8 now give "3" for type 0 and "-3" for
    // type 1. Types 2, 3 and 6 carry the new value as it is, and UpdateMasters picks the operator
    // for them. A detail that is not numeric leaves types 0 and 1 without a value, and such a line
    // is passed over later.
    const QString &nv = detail.Value;
    const QString ov = withOld ? detail.OldValue : QString();
    const bool numeric = line.DetailType.compare(QLatin1String("n"), Qt::CaseInsensitive) == 0;
    switch (line.UpdateType.unicode()) {
    case '0':
        if (numeric)
            line.Value = Amount(Number(nv) - Number(ov));
        break;
    case '1':
        if (numeric)
            line.Value = Amount(Number(ov) - Number(nv));
        break;
    case '2':
    case '3':
    case '6':
        line.Value = nv;
        break;
    // Types 4 and 5 count rows and ignore the amount. An old value means the row was counted
    // before, so the count moves by 0; otherwise it moves by 1 or -1.
    case '4':
        line.Value = IsZeroOrEmpty(ov) ? QStringLiteral("1") : QStringLiteral("0");
        break;
    case '5':
        line.Value = IsZeroOrEmpty(ov) ? QStringLiteral("-1") : QStringLiteral("0");
        break;
    default:
        break;
    }
}

void TUpdateDB::ReverseValue(TUpdateDetails &line, const Entry &detail) const
{
    const QString &ov = detail.OldValue;
    const bool numeric = line.DetailType == QLatin1String("n");
    switch (line.UpdateType.unicode()) {
    case '0':
        if (numeric)
            line.Value = Amount(-Number(ov));
        break;
    case '1':
        if (numeric)
            line.Value = Amount(Number(ov));
        break;
    // A maximum or minimum cannot be undone by arithmetic. If the largest value 9 is withdrawn,
    // the next largest has to be read from the stored details.
    case '2':
    case '3':
        line.Value = RecomputeExtreme(line, line.UpdateType == u'2');
        break;
    case '4':
        line.Value = QStringLiteral("-1");
        break;
    case '5':
        line.Value = QStringLiteral("1");
        break;
    // Type 6 comes here and keeps an empty value. UpdateMasters decides by InitOnDel whether the
    // line is marked to skip the overwrite.
    default:
        break;
    }
}

// The largest (or smallest) detail value still posted to the line's master row. Detail and link fields saved in
// different tables are joined on the document's main-table record id. For a deletion the document's own rows,
// still stored, do not count.
QString TUpdateDB::RecomputeExtreme(const TUpdateDetails &line, bool maximum) const
{
    const Rule &rule = *m_rule;
    const int d = Store->IndexOfField(rule.DetailField, 1), l = Store->IndexOfField(rule.LinkField, 1);
    // An empty result means that no extreme could be worked out; the line is queued all the same.
    if (d < 0 || l < 0 || rule.LinkField.isEmpty())
        return QString();
    const QString td = Store->Fields[size_t(d)]->SaveTable.toUpper();
    const QString tl = Store->Fields[size_t(l)]->SaveTable.toUpper();
    if (td.isEmpty() || tl.isEmpty())
        return QString();
    const QString docKey = SqlDialect::quoteIdent(Store->MainTable + QStringLiteral("id"));
    // With the detail in table A and the link in table B the query reads "select max(d.x) from A d
    // join B l on l.key = d.key where l.y = :v". When both are in one table, d serves for both and
    // the join is left out.
    const QString a = QStringLiteral("d."), b = td == tl ? a : QStringLiteral("l.");
    QString sql = QStringLiteral("select ") + (maximum ? QStringLiteral("max(") : QStringLiteral("min(")) + a
                  + SqlDialect::quoteIdent(rule.DetailField) + QStringLiteral(") resultvalue from ")
                  + Store->TableText(td) + QStringLiteral(" d");
    if (td != tl)
        sql += QStringLiteral(" join ") + Store->TableText(tl) + QStringLiteral(" l on l.") + docKey
               + QStringLiteral(" = d.") + docKey;
    sql += QStringLiteral(" where ") + b + SqlDialect::quoteIdent(rule.LinkField) + QStringLiteral(" = :v");
    const bool own = !m_forSave && Store->MainRecordId != 0;
    if (own)
        sql += QStringLiteral(" and d.") + docKey + QStringLiteral(" <> :doc");
    TQuery q(Owner, DatabaseName);
    q.SetSQL(sql);
    // The search value is held as text and has to be bound as a number when the link is numeric.
    if (line.SourceKey || line.LinkType == QLatin1String("n"))
        q.ParamByName(QStringLiteral("v")).SetValue(Number(line.SearchValue));
    else
        q.ParamByName(QStringLiteral("v")).SetValue(line.SearchValue);
    if (own)
        q.ParamByName(QStringLiteral("doc")).SetValue(Store->MainRecordId);
    q.Open();
    // An aggregate over no rows still returns one row holding NULL, so testing Eof alone would not
    // show that no detail is left.
    const QString value = q.Eof() || q.Fields(0).IsNull() ? QString() : q.Fields(0).AsString();
    q.Close();
    return value;
}

// ---------------------------------------------------------------------------------------------------------------
// Tree lines

void TUpdateDB::GatherTreeRows()
{
    // The gathering is the same as for the master row itself. The difference is made by m_tree,
    // which Post sets before this call and which Forward and Reverse look at.
    GatherRows();
}

void TUpdateDB::GatherTreeRemovedRows()
{
    GatherRemovedRows();
}

void TUpdateDB::GatherTreeDeleteRows()
{
    GatherDeleteRows();
}

// The record ids of a tree master row's ancestors, from its MPARENTk columns up to the first of 0 or less; none
// when the row is not found.
QList<double> TUpdateDB::Ancestors(const QString &value, double number) const
{
    const Rule &rule = *m_rule;
    const QString table = rule.MasterTable;
    const QString schema = Store->PrefixSchema();
    QStringList columns;
    // rule.Levels is an upper limit: the first MPARENT column missing from the table ends the
    // list. With 10 levels and columns up to MPARENT4, four are read.
    for (int n = 1; n <= rule.Levels; ++n) {
        const QString c = QStringLiteral("MPARENT") + QString::number(n);
        if (!SchemaCatalogue::ColumnExists(DatabaseName, table, c, schema))
            break;
        columns << SqlDialect::quoteIdent(c);
    }
    QList<double> ids;
    if (columns.isEmpty())
        return ids;
    const bool byId = IsDefault(rule.SearchField);
    const QString search = byId ? table + QStringLiteral("ID") : rule.SearchField;
    TQuery q(Owner, DatabaseName);
    q.SetSQL(QStringLiteral("select ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" from ")
             + Store->TableText(table) + QStringLiteral(" where ") + SqlDialect::quoteIdent(search)
             + QStringLiteral(" = :v"));
    // The record id is bound for a "default" rule and the text value for any other, matching the
    // column chosen above.
    if (byId)
        q.ParamByName(QStringLiteral("v")).SetValue(number);
    else
        q.ParamByName(QStringLiteral("v")).SetValue(value);
    q.Open();
    if (!q.Eof())
        for (int n = 0; n < columns.size(); ++n) {
            // Parents of 3, 7, 0 and 5 give the ids 3 and 7; what stands behind the first 0 is not
            // read.
            const double id = q.Fields(n).AsFloat();
            if (id <= 0)
                break;
            ids << id;
        }
    q.Close();
    return ids;
}

void TUpdateDB::TreeForwardLine(const Entry &detail, const Entry &link, bool withOld)
{
    // Each ancestor gets its own line with the same value, so a difference of 3 on a row with two
    // ancestors queues two lines of 3. ForwardLine's check for an empty link is not needed, since
    // a row that is not found has no ancestors.
    for (const double id : Ancestors(link.Value, link.Number)) {
        std::unique_ptr<TUpdateDetails> line(NewLine(detail, link, false));
        line->TreeUpdate = FirstOf(m_rule->TreeUpdate, u'f');
        // Ancestors are known by record id, so the search column of the rule is replaced by the id
        // column.
        line->SearchField = line->MasterTable + QStringLiteral("ID");
        line->SearchValue = FloatToText(id);
        ForwardValue(*line, detail, withOld);
        line->OldValue = withOld ? detail.OldValue : QStringLiteral("0");
        Lines.push_back(std::move(line));
    }
}

void TUpdateDB::TreeReverseLine(const Entry &detail, const Entry &link)
{
    // A recomputed extreme belongs to the row the details name, not to its ancestors.
    const QChar type = FirstOf(m_rule->UpdateType, u'0');
    if (type == u'2' || type == u'3')
        return;
    // The parents are those of the row the old link named, which may be in another branch than the
    // new one.
    for (const double id : Ancestors(link.Rec->OldValue, link.OldNumber)) {
        std::unique_ptr<TUpdateDetails> line(NewLine(detail, link, true));
        line->SearchField = line->MasterTable + QStringLiteral("ID");
        line->SearchValue = FloatToText(id);
        ReverseValue(*line, detail);
        line->OldValue = detail.OldValue;
        Lines.push_back(std::move(line));
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Writing

// Ordered by table, search column and search value (as the first line's link type compares them).
bool TUpdateDB::CompareLines(const TUpdateDetails &a, const TUpdateDetails &b)
{
    // The order brings the lines for one master row together. Table and search column are compared
    // first, so search values are compared only within the same column.
    const int t = QString::compare(a.TablePrefix + a.MasterTable, b.TablePrefix + b.MasterTable);
    if (t != 0)
        return t < 0;
    const int f = QString::compare(a.SearchField, b.SearchField);
    if (f != 0)
        return f < 0;
    // Compared as numbers, 9 comes before 10; as text it would be the other way round.
    if (a.LinkType == QLatin1String("n"))
        return Number(a.SearchValue) < Number(b.SearchValue);
    if (a.LinkType == QLatin1String("d")) {
        // A blank date is replaced by EmptyDateText so that it can be converted and gets a fixed
        // place in the order.
        auto date = [](const QString &v) { return TextToDate(v.trimmed().isEmpty() ? EmptyDateText : v.trimmed()); };
        return date(a.SearchValue) < date(b.SearchValue);
    }
    if (a.LinkType == QLatin1String("c"))
        return QString::compare(a.SearchValue, b.SearchValue) < 0;
    // Other link types count as equal, and the stable sort then leaves the lines in the order they
    // were gathered.
    return false;
}

// The report of the lines, appended to "debug.txt" in the working folder.
void TUpdateDB::WriteDebugReport() const
{
    const QString folder = Current().ProgramPath.isEmpty() ? QDir::currentPath() : Current().ProgramPath;
    // The name is first resolved against the folder, so that an existing report is continued. A
    // new one gets the plain name in that folder.
    QFile file(IniFile::resolveFileName(folder, QStringLiteral("debug.txt")));
    const bool fresh = !file.exists();
    if (fresh)
        file.setFileName(QDir(folder).filePath(QStringLiteral("debug.txt")));
    // The permissions are limited to the owner when the file is created, before any text goes in.
    // An existing file keeps the ones it has.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)
        || (fresh && !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)))
        throw EInOutError(QStringLiteral("Unable to write ") + file.fileName() + QStringLiteral(": ")
                          + file.errorString());
    QStringList out;
    out << QStringLiteral(" ") << m_transId.toUpper() + QStringLiteral(" : UPDATION") << QString();
    out << PadRight(QStringLiteral("Master table"), 30) + PadRight(QStringLiteral("Master field"), 30)
               + PadRight(QStringLiteral("Search field"), 30) + PadRight(QStringLiteral("Search value"), 30)
               + QStringLiteral("UpdType ") + QStringLiteral("Value");
    for (const auto &l : Lines)
        out << PadRight(l->TablePrefix + l->MasterTable, 30) + PadRight(l->MasterField, 30)
                   + PadRight(l->SearchField, 30) + PadRight(l->SearchValue, 30) + PadRight(QString(l->UpdateType), 8)
                   + l->Value;
    // The report is put together first and written in one call.
    QString text;
    for (const QString &line : std::as_const(out))
        text += line + u'\n';
    if (file.write(text.toUtf8()) < 0)
        throw EInOutError(QStringLiteral("Unable to write ") + file.fileName() + QStringLiteral(": ")
                          + file.errorString());
}

void TUpdateDB::UpdateMasters()
{
    std::stable_sort(Lines.begin(), Lines.end(), [](const auto &a, const auto &b) { return CompareLines(*a, *b); });
    // A report that cannot be written throws here, before any target is built. No master has been
    // changed then, and Lines still holds its content.
    if (!Lines.empty())
        WriteDebugReport();
    TMDMap map;
    map.DatabaseName = DatabaseName;
    map.DataModule = Owner;
    map.StatusHook = [this](const QString &text) { Store->ShowStatus(text); };
    map.ReportLockedTable = true;
    // The lines of a store with a table prefix go to the master tables of the company it names.
    const QString schema = Lines.empty() ? QString() : Store->PrefixSchema();
    for (const auto &line : Lines) {
        const TUpdateDetails &l = *line;
        // Post rebuilds the table list on each call, so a line for a table that the last call did
        // not list is left out.
        if (!MasterTables.contains(l.MasterTable.toLower()))
            continue;
        // These are the types that add to the master field: amounts for 0 and 1, counts for 4 and
        // 5.
        const bool adds = QStringLiteral("0145").contains(l.UpdateType);
        // Amount rules act on numeric details only; a line without a value is passed over.
        if (adds && (l.DetailType != QLatin1String("n") || l.Value.isEmpty()))
            continue;
        auto t = std::make_unique<TData>();
        const QChar searchLetter = ColumnLetter(DatabaseName, l.MasterTable, l.SearchField, schema);
        t->Where << TData::Pair{l.SearchField.trimmed().toUpper(), searchLetter, l.SearchValue};
        t->Selection = l.MasterTable + QStringLiteral(" where ") + l.SearchField + u'=' + l.SearchValue;
        t->TargetTable = l.MasterTable;
        t->Schema = schema;
        t->Forward = !l.Reversal;
        // Types 0, 1, 4 and 5 share "+", because a subtraction already has its sign in the value:
        // a new amount of 5 under type 1 arrives as "-5".
        QChar op = u'+';
        switch (l.UpdateType.unicode()) {
        case '2':
            op = u'>';
            break;
        case '3':
            op = u'<';
            break;
        case '6':
            op = u'*';
            break;
        default:
            break;
        }
        // The lists run in parallel: entry 0 is the search column, marked "@", and entry 1 the
        // field to change, with its operator in front. Searching ITEMID and adding to QTY gives
        // "@ITEMID" and "+QTY". Sources, Values, Decimals, SourceTables and TypeLetters have to
        // keep the same two places.
        t->Keys << u'@' + l.SearchField << op + l.MasterField;
        t->Sources << l.LinkField << QString();
        t->Values << l.SearchValue << l.Value;
        t->Decimals << QStringLiteral("4") << QStringLiteral("4");
        t->SourceTables << QString() << QString();
        t->TypeLetters = QString(searchLetter) + ColumnLetter(DatabaseName, l.MasterTable, l.MasterField, schema);
        // The value of such a reversal comes from RecomputeExtreme and is the extreme of the
        // stored details, not one more candidate to compare. The flag tells the two apart.
        if (l.Reversal && (op == u'>' || op == u'<'))
            t->Recomputed = true;
        // A reversed overwrite has no old master value to put back, so the line is marked to be
        // skipped unless the rule's InitOnDel is "t".
        if (l.Reversal && op == u'*' && l.InitOnDel.toLower() != u't')
            t->SkipOverwrite = true;
        map.Targets.push_back(std::move(t));
    }
    // The targets hold their own copies of the texts, so the queue can be emptied before the
    // writing starts. If the map throws, the lines are not left behind to be posted a second time.
    Lines.clear();
    map.UpdateMasters();
}
