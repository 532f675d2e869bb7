/*
 * Carries the values of document rows into master rows as sums, counts, extremes and overwritten
 * fields. UseForStore loads the definitions of a type from UPDATEDETAILS and from the {mdmap}
 * blocks of its script. Post and PostRow then read the rows through ValueHook and gather the
 * changes in Targets, one target per selected master row, and UpdateMasters writes them and
 * empties the list. Forward, KeyChanged and ControlChanged are set on the way and read further
 * down the same gathering, so one object cannot gather two rows at once.
 */
#include "docstore/uMDMap.h"

#include "docstore/uStoreData.h"
#include "foundation/CurrentValues.h"
#include "foundation/uConnection.h"
#include "foundation/uGeneralFunctions.h"
#include "platform/Exception.h"
#include "platform/SchemaCatalogue.h"
#include "platform/TDatabase.h"
#include "platform/TransactionGuard.h"
#include "platform/SqlDialect.h"
#include "platform/TQuery.h"

#include <QDate>
#include <QThread>

#include <optional>

#include <cmath>

// One set of limits serves every TMDMap. The reference can be written to, and UpdateMasters reads
// it anew on each call.
TMDMapLimits &MDMapLimits()
{
    static TMDMapLimits limits;
    return limits;
}

namespace {

// Stands before a gathered minimum or maximum that was taken away and not added: "~@*250" says
// that 250 left the document. WriteMinMax then recomputes the extreme if the master still shows
// 250.
const QString Mark = QStringLiteral("~@*");

// Comparisons go through this, because a value still carrying the mark is no valid number or date.
QString Unmarked(const QString &v)
{
    return v.startsWith(Mark) ? v.mid(Mark.size()) : v;
}

// Decimals that are no number count as 0, and the range is held to 0 to 15: 2.5 with "2" gives
// "2.50", and "20" is treated as 15.
QString Fixed(double value, const QString &decimals)
{
    return QString::number(value, 'f', std::clamp(decimals.toInt(), 0, 15));
}

// A position without a letter is treated as text, so a short letter string does not cause a read
// past its end.
QChar LetterAt(const QString &letters, int i)
{
    return i >= 0 && i < letters.size() ? letters[i] : QChar(u's');
}

// The first character of a key is its operator: "+balance" gives "balance".
QString KeyColumn(const QString &key)
{
    return key.mid(1);
}

// Only "f" in either case switches a control field off; an empty value does not.
bool IsF(const QString &v)
{
    return v.compare(QLatin1String("f"), Qt::CaseInsensitive) == 0;
}

// A number of the document as the SQL binds it; anything else is an error that stops the save.
double NumberValue(const QString &text)
{
    // Empty text fails as well, so callers that allow an empty number test for it first, as
    // CompareValues and BuildSelections do.
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok)
        throw EDatabaseError(QStringLiteral("'") + text + QStringLiteral("' is not a valid floating point value"));
    return v;
}

// Blank text becomes the program's empty date, so an unfilled date can be compared and bound like
// another one.
QDate DateValue(const QString &text)
{
    const QString t = text.trimmed().isEmpty() ? EmptyDateText : text.trimmed();
    return TextToDate(t);
}

// The value of one key column as the column takes it.
QVariant BoundValue(const QString &value, QChar letter)
{
    if (letter == u'n')
        return NumberValue(value);
    if (letter == u'd')
        return SqlDialect::IsoDate(DateValue(value));
    return value;
}

// One pair of a selection text: numbers as they stand, texts quoted, dates as the date function.
QString SelectionText(const QString &value, QChar letter)
{
    if (letter == u'n')
        return value;
    if (letter == u'd') {
        const QString t = value.trimmed().isEmpty() ? EmptyDateText : value.trimmed();
        return QStringLiteral("datevalue( ") + t + u')';
    }
    // Quotes are doubled, so O'Neil becomes 'O''Neil'. The text identifies the target and appears
    // in the trace; WriteTarget binds the values of Where instead.
    QString q = value;
    q.replace(u'\'', QStringLiteral("''"));
    return u'\'' + q + u'\'';
}

// Gives for example "CUSTOMER where CUSTID=5". FindTarget compares this text as a whole, so the
// order of the pairs is part of a target's identity. No pairs give an empty text, which means that
// no master row is selected.
QString WhereText(const QString &table, const QList<TData::Pair> &pairs)
{
    if (pairs.isEmpty())
        return QString();
    QStringList parts;
    for (const TData::Pair &p : pairs)
        parts << p.Column + u'=' + SelectionText(p.Value, p.Letter);
    return table.trimmed().toUpper() + QStringLiteral(" where ") + parts.join(QStringLiteral(" and "));
}

// Key and source must both match, because one master column may be fed from two sources, each with
// a value of its own.
int IndexOfPair(const TData &t, const QString &source, const QString &key)
{
    for (int i = 0; i < t.Keys.size(); ++i)
        if (t.Keys[i] == key && t.Sources[i] == source)
            return i;
    return -1;
}

} // namespace

void TMDMap::Trace(const QString &line) const
{
    if (TraceHook)
        TraceHook(line);
}

// The fallback module is made at first need and kept, so named queries find the same owner at
// every call.
QObject *TMDMap::Module()
{
    if (DataModule)
        return DataModule;
    if (!m_ownModule)
        m_ownModule = std::make_unique<QObject>();
    return m_ownModule.get();
}

// Definitions are held by pointer, so the address returned here stays valid when the vector grows.
// Targets keep such addresses.
TDef *TMDMap::AddDefinition()
{
    Definitions.push_back(std::make_unique<TDef>());
    return Definitions.back().get();
}

// ---------------------------------------------------------------------------------------------------------------
// Loading

QString TMDMap::LetterOf(const QString &table, const QString &column) const
{
    // The letter decides how values are compared, quoted and bound. An unknown column raises here,
    // while definitions load, and not in the middle of a save.
    const QString type = SchemaCatalogue::ColumnType(DatabaseName, table, column);
    if (type.isEmpty())
        throw EDatabaseError(QStringLiteral("Unknown column ") + column + QStringLiteral(" in ") + table);
    if (SchemaCatalogue::IsNumericType(type))
        return QStringLiteral("n");
    // Types are matched by their beginning, so DATETIME and TIMESTAMP both become "d". What is
    // neither numeric nor a date is text.
    const QString t = type.toUpper();
    if (t.startsWith(QLatin1String("DATE")) || t.startsWith(QLatin1String("TIME")))
        return QStringLiteral("d");
    return QStringLiteral("s");
}

// Answers 0 when the type or field is blank or has no row, so amounts without a definition are
// rounded to whole numbers.
int TMDMap::MasterDecimals(const QString &transId, const QString &field) const
{
    if (transId.isEmpty() || field.isEmpty())
        return 0;
    TQuery q(nullptr, DatabaseName);
    q.SetSQL(QStringLiteral("select decimals from [PARAMETERS] where LCase(transid) = :t and LCase(name) = :n"));
    q.ParamByName(QStringLiteral("t")).SetValue(transId.toLower());
    q.ParamByName(QStringLiteral("n")).SetValue(field.toLower());
    q.Open();
    return q.Eof() ? 0 : int(q.Fields(0).AsInteger());
}

// Turns table rows into definitions: rows with the same table, control field, search column and
// link field share one definition, and each row with a known update type adds one column to it.
// Keys, Sources, Decimals and TypeLetters run in parallel, so every addition must extend all four.
void TMDMap::LoadUpdateDetails(const QString &transId, const std::vector<TFieldDef> &definitions)
{
    auto defOf = [&](const QString &name) -> const TFieldDef * {
        for (const TFieldDef &d : definitions)
            if (d.Name.compare(name, Qt::CaseInsensitive) == 0)
                return &d;
        return nullptr;
    };
    auto onGrid = [&](const QString &name) {
        const TFieldDef *d = name.isEmpty() ? nullptr : defOf(name);
        return d && IsYesFlag(d->AsGrid) ? d : nullptr;
    };
    // A table without the column loads with InitOnDel off instead of failing at FieldByName.
    const bool hasInitOnDel = SchemaCatalogue::ColumnExists(DatabaseName, QStringLiteral("UPDATEDETAILS"),
                                                            QStringLiteral("initondel"));
    TQuery *q = TQuery::GetQuery(QStringLiteral("UpdateDetails"), DatabaseName, Module());
    q->SetSQL(QStringLiteral("select * from UPDATEDETAILS where LCase(transid) = :t order by mastertable, "
                             "mastersearchfield, masterlinkfield"));
    q->ParamByName(QStringLiteral("t")).SetValue(transId.toLower());
    q->Open();
    for (; !q->Eof(); q->Next()) {
        const QString table = q->FieldByName(QStringLiteral("mastertable")).AsString().trimmed().toLower();
        QString search = q->FieldByName(QStringLiteral("mastersearchfield")).AsString().trimmed().toLower();
        // "default" stands for the table's id column: for the table customer it becomes
        // customerid.
        if (search == QLatin1String("default"))
            search = table + QStringLiteral("id");
        const QString link = q->FieldByName(QStringLiteral("masterlinkfield")).AsString().trimmed();
        const QString control = q->FieldByName(QStringLiteral("controlfield")).AsString().trimmed();
        const QString column = q->FieldByName(QStringLiteral("masterfieldname")).AsString().trimmed();
        const QString detail = q->FieldByName(QStringLiteral("detailfieldname")).AsString().trimmed();
        const QString code = q->FieldByName(QStringLiteral("updatetype")).AsString().trimmed();
        const QString masterId = q->FieldByName(QStringLiteral("masterid")).AsString().trimmed();

        // The frame decides which rows Post walks. It is normally that of the detail field, but
        // update types 4 and 5 count rows and do not use one, so they start from frame 1.
        int frame = 1;
        bool grid = false;
        if (code != QLatin1String("4") && code != QLatin1String("5")) {
            if (const TFieldDef *d = defOf(detail)) {
                frame = d->FrameNo;
                grid = IsYesFlag(d->AsGrid);
            }
        }
        // If the detail field is not on a grid, a link or control field on one decides the frame,
        // the link being tried first. A header amount linked through a field on grid frame 2 is
        // thus gathered once per row of frame 2.
        for (const QString &mover : {link, control}) {
            if (grid)
                break;
            if (const TFieldDef *d = onGrid(mover)) {
                frame = d->FrameNo;
                grid = true;
            }
        }
        const QString searchKey = u'@' + search;
        const QString decimals = QString::number(MasterDecimals(masterId, column));

        TDef *def = nullptr;
        // Looks for the definition to extend. SourceFrame, TreeUpdate and InitOnDel keep what the
        // row that opened the definition gave them.
        for (auto &d : Definitions)
            if (d->TransId == transId.toLower() && d->TargetTable == table && d->ControlField == control) {
                for (int k = 0; k < d->Keys.size(); ++k)
                    if (d->Keys[k] == searchKey && d->Sources[k] == link)
                        def = d.get();
                if (def)
                    break;
            }
        if (!def) {
            def = AddDefinition();
            def->TransId = transId.toLower();
            def->TargetTable = table;
            def->ControlField = control;
            def->SourceFrame = frame;
            def->TreeUpdate = IsYesFlag(q->FieldByName(QStringLiteral("treeupdate")).AsString());
            def->InitOnDel = hasInitOnDel && IsYesFlag(q->FieldByName(QStringLiteral("initondel")).AsString());
            // The search key goes in first, at index 0. WriteMinMax takes the first "@" key as its
            // link to the detail rows.
            def->Keys << searchKey;
            def->Sources << link;
            def->Decimals << decimals;
            def->TypeLetters += LetterOf(table, search);
        }
        // The update type is the position in this string: "0" adds, "1" subtracts, "2" keeps the
        // maximum, "3" the minimum, "4" and "5" count up and down, "6" overwrites. Other codes
        // give -1.
        static const QString ops = QStringLiteral("+-><^!*");
        const int c = code.size() == 1 && code[0] >= u'0' && code[0] <= u'6' ? code.toInt() : -1;
        if (c < 0)
            continue; // no operator: the column is never written
        QString key = ops[c] + column;
        QString source = detail.toLower();
        // Counting is stored as an ordinary addition with a pseudo source, so the gathering needs
        // no case for it; ValueHook has to answer that source name.
        if (c == 4 || c == 5) {
            key = u'+' + column;
            source = c == 4 ? QStringLiteral("__autoinc") : QStringLiteral("__autodec");
        }
        def->Keys << key;
        def->Sources << source;
        def->Decimals << decimals;
        def->TypeLetters += LetterOf(table, column);
    }
    q->Close();
}

// A block runs from its {mdmap line to the next line starting with a brace or to the end of the
// script; lines outside such blocks are skipped. MasterTransId starts empty for each script.
void TMDMap::LoadScript(const QStringList &lines)
{
    MasterTransId.clear();
    TDef *def = nullptr;
    QString opening;
    // The type letters are looked up when a block ends, because the tablename line may stand after
    // the keys. Without an open block this does nothing, so it can be called at every boundary.
    auto endBlock = [&] {
        if (!def)
            return;
        // A block without a single key would select and write nothing, so it is refused as a
        // mistake in the script.
        if (def->Keys.isEmpty())
            throw EDatabaseError(QStringLiteral("Improper Map definition") + opening);
        for (const QString &key : std::as_const(def->Keys))
            def->TypeLetters += LetterOf(def->TargetTable, KeyColumn(key));
        def = nullptr;
    };
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (raw.left(6) == QLatin1String("{mdmap") || line.left(6) == QLatin1String("{mdmap")) {
            endBlock();
            def = AddDefinition();
            opening = line;
            continue;
        }
        if (!def)
            continue;
        if (line.isEmpty() || line.startsWith(QLatin1String("//")))
            continue;
        if (line.startsWith(u'{')) {
            endBlock();
            continue;
        }
        // Splits at the first equals sign: "+balance=amount,2" has the key "+balance" and the
        // value "amount,2", later divided into the source amount and 2 decimals.
        const int eq = line.indexOf(u'=');
        if (eq < 0)
            throw EDatabaseError(QStringLiteral("Improper Map definition") + line);
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed().left(100);
        // Option names are compared in lower case as they stand. "TransId" is not recognised,
        // falls through to the operator check and raises.
        if (key == QLatin1String("transid"))
            def->TransId = value.toLower();
        else if (key == QLatin1String("sourceframe"))
            def->SourceFrame = int(TextToInt(value));
        else if (key == QLatin1String("tablename"))
            def->TargetTable = value;
        else if (key == QLatin1String("controlfield"))
            def->ControlField = value;
        else if (key == QLatin1String("append"))
            def->Append = value.toLower() == QLatin1String("true");
        else if (key == QLatin1String("treeupdate"))
            def->TreeUpdate = value.toLower() == QLatin1String("true");
        else if (key == QLatin1String("initondel"))
            def->InitOnDel = value.toLower() == QLatin1String("true");
        else if (key == QLatin1String("treetable"))
            def->TreeTable = value;
        else if (key == QLatin1String("treelink"))
            def->TreeLink = value;
        else if (key == QLatin1String("mastertransid"))
            MasterTransId = value;
        else {
            if (key.size() < 2 || !QStringLiteral("@+-><^!*").contains(key[0]))
                throw EDatabaseError(QStringLiteral("Improper Map definition") + line);
            const int comma = value.indexOf(u',');
            QString source = comma < 0 ? value : value.left(comma);
            const QString decText = comma < 0 ? QString() : value.mid(comma + 1).trimmed();
            // Explicit decimals win, and _currdecimal takes the currency's. Otherwise they come
            // from the field's definition under MasterTransId, so a mastertransid line affects
            // only keys that follow it, including those in later blocks of the script.
            QString decimals;
            if (decText.compare(QLatin1String("_currdecimal"), Qt::CaseInsensitive) == 0)
                decimals = QString::number(Current().CurDecimal);
            else if (!decText.isEmpty())
                decimals = QString::number(TextToInt(decText));
            else
                decimals = QString::number(MasterDecimals(MasterTransId, KeyColumn(key)));
            QString k = key;
            // A source written in the script for "^" or "!" is replaced by the counter's pseudo
            // source.
            if (key[0] == u'^' || key[0] == u'!') {
                source = key[0] == u'^' ? QStringLiteral("__autoinc") : QStringLiteral("__autodec");
                k = u'+' + KeyColumn(key);
            }
            def->Keys << k;
            def->Sources << source;
            def->Decimals << decimals;
        }
    }
    // The last block has no brace line after it and is closed here.
    endBlock();
}

// A type's definitions are added once even if several stores use it, because doubled definitions
// would post each amount twice. The store is connected on every call.
void TMDMap::UseForStore(TStoreData &store, const QStringList &script)
{
    const QString type = store.TransId.trimmed().toLower();
    if (!m_loadedTypes.contains(type)) {
        LoadUpdateDetails(store.TransId, store.AllDefinitions);
        LoadScript(script);
        m_loadedTypes << type;
    }
    store.MDMap = this;
}

void TMDMap::TraceDefinitions() const
{
    Trace(QStringLiteral("#savelevel#"));
    Trace(QStringLiteral("# 1#MDMap Definition : "));
    for (const auto &d : Definitions) {
        QString line = QStringLiteral("# 2#Source Transid = ") + d->TransId + QStringLiteral(", SourceFrame=")
                       + QString::number(d->SourceFrame) + QStringLiteral(", Table=") + d->TargetTable
                       + QStringLiteral(", Control=") + d->ControlField;
        if (d->Append)
            line += QStringLiteral(", Append");
        if (d->TreeUpdate)
            line += QStringLiteral(", TreeUpdate");
        Trace(line);
        for (int k = 0; k < d->Keys.size(); ++k)
            Trace(QStringLiteral("# 3#") + d->Keys[k] + u'=' + d->Sources[k] + QStringLiteral(" Datatype = ")
                  + d->TypeLetters.mid(k, 1) + QStringLiteral(" dec = ") + d->Decimals[k]);
    }
    Trace(QStringLiteral("#resetlevel#"));
}

// ---------------------------------------------------------------------------------------------------------------
// Gathering

double TMDMap::CompareValues(const QString &a, const QString &b, QChar letter)
{
    // Only the sign of the result matters: positive means that a is greater. An empty number
    // counts as 0, other text that is no number raises.
    if (letter == u'n') {
        auto num = [](const QString &t) { return t.trimmed().isEmpty() ? 0.0 : NumberValue(t); };
        return num(a) - num(b);
    }
    // Days from b to a, so 5 January against 3 January gives 2.
    if (letter == u'd')
        return double(DateValue(b).daysTo(DateValue(a)));
    const int c = QString::compare(a, b, Qt::CaseSensitive);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// With reverse set, the stored old values are taken off the masters again; otherwise the
// difference between new and old goes in. Rows count from 1, and without RowCountHook nothing is
// gathered.
void TMDMap::Post(const QString &transId, bool reverse)
{
    Forward = !reverse;
    const QString type = transId.toLower();
    for (const auto &def : Definitions) {
        if (def->TransId != type)
            continue;
        const int rows = RowCountHook ? RowCountHook(def->SourceFrame) : 0;
        for (int row = 1; row <= rows; ++row)
            GatherOneRow(*def, row);
    }
}

// Takes a single row back, for definitions fed from its frame. Forward stays false afterwards
// until the next Post sets it.
void TMDMap::PostRow(const QString &transId, int frame, int row)
{
    Forward = false;
    const QString type = transId.toLower();
    for (const auto &def : Definitions)
        if (def->TransId == type && def->SourceFrame == frame)
            GatherOneRow(*def, row);
}

// A row whose key changed touches two masters. If an amount of 100 moves from customer 5 to
// customer 7, the fresh selection gives 7 the full 100 and the old one takes 100 off 5.
void TMDMap::GatherOneRow(const TDef &def, int row)
{
    TData fresh, old;
    BuildSelections(def, row, fresh, old);
    if (fresh.Selection.isEmpty() && old.Selection.isEmpty())
        return;
    // GatherRow reads this for both calls, so it must be set before the first.
    KeyChanged = !old.Selection.isEmpty();
    GatherRow(def, row, fresh, Forward);
    if (!old.Selection.isEmpty())
        GatherRow(def, row, old, false);
}

// Fresh selects the master the row belongs to now, old the one it belonged to before. When posting
// in reverse the stored value is the only one used, so it goes into fresh and old stays empty.
void TMDMap::BuildSelections(const TDef &def, int row, TData &fresh, TData &old)
{
    bool changed = false;
    // Two keys that give the same column and value produce one condition.
    auto add = [](QList<TData::Pair> &pairs, const TData::Pair &p) {
        for (const TData::Pair &q : pairs)
            if (q.Column == p.Column && q.Value == p.Value)
                return;
        pairs.append(p);
    };
    for (int k = 0; k < def.Keys.size(); ++k) {
        if (!def.Keys[k].startsWith(u'@'))
            continue;
        const QChar letter = LetterAt(def.TypeLetters, k);
        TFieldData fd;
        ValueHook(def.Sources[k], row, fd);
        QString v, o;
        // A numeric key column fed from a field of type c is matched by the field's id values and
        // not by its text.
        if (letter == u'n' && fd.FieldType == u'c') {
            const double nv = Forward ? fd.NewIdValue : fd.OldIdValue;
            const double ov = Forward ? fd.OldIdValue : 0;
            v = nv != 0 ? FloatToText(nv) : QString();
            o = ov != 0 ? FloatToText(ov) : QString();
        } else {
            v = Forward ? fd.NewValue : fd.OldValue;
            o = Forward ? fd.OldValue : QString();
        }
        // A numeric key of 0 means that no master is chosen, the same as an empty one.
        if (letter == u'n') {
            v = v.trimmed() == QLatin1String("0") ? QString() : v.trimmed();
            o = o.trimmed() == QLatin1String("0") ? QString() : o.trimmed();
            // A key value that is no number stops the save here, not at the write.
            if (!v.isEmpty())
                NumberValue(v);
            if (!o.isEmpty())
                NumberValue(o);
        }
        // A key empty on both sides adds no condition; if all keys are empty the row has no master
        // and is passed over.
        if (v.isEmpty() && o.isEmpty())
            continue;
        const QString column = KeyColumn(def.Keys[k]).toUpper();
        if (!v.isEmpty())
            add(fresh.Where, {column, letter, v});
        // Unchanged keys go into old as well, so both selections are complete. With branch 1 kept
        // and customer 5 changed to 7, fresh holds CUSTID=7 and BRANCH=1, old CUSTID=5 and
        // BRANCH=1.
        if (!o.isEmpty() && o != v) {
            add(old.Where, {column, letter, o});
            changed = true;
        } else {
            add(old.Where, {column, letter, v});
        }
    }
    // The old selection stays empty unless a key changed, and GatherOneRow takes that emptiness as
    // the sign that there is no second master.
    fresh.Selection = WhereText(def.TargetTable, fresh.Where);
    if (changed)
        old.Selection = WhereText(def.TargetTable, old.Where);
    else
        old.Where.clear();
}

TData *TMDMap::FindTarget(const QString &selection) const
{
    for (const auto &t : Targets)
        if (t->Selection == selection)
            return t.get();
    return nullptr;
}

// Applies one row to one target. The control field is settled first, because it can turn a forward
// posting into a removal or end it before a target is made.
void TMDMap::GatherRow(const TDef &def, int row, const TData &selection, bool forward)
{
    ControlChanged = false;
    if (!def.ControlField.isEmpty()) {
        TFieldData fd;
        ValueHook(def.ControlField, row, fd);
        if (forward) {
            // If the control field changed while the row counts, the old value is ignored below.
            // Switching from "f" to "t" with the amount going from 80 to 100 adds 100 and not 20,
            // because the 80 was not posted.
            if (!IsF(fd.NewValue)) {
                ControlChanged = fd.NewValue.compare(fd.OldValue, Qt::CaseInsensitive) != 0;
            } else {
                // The row no longer counts. If it did not count before, there is nothing to
                // remove, and if the key changed, the call for the old selection does the removal.
                // Otherwise the posting is reversed.
                if (KeyChanged || IsF(fd.OldValue) || fd.OldValue.isEmpty())
                    return;
                forward = false;
                ControlChanged = true;
            }
        } else if (IsF(fd.OldValue)) {
            return;
        }
    }
    // Rows that select the same master share a target, so their changes add up and the master row
    // is written once.
    TData *t = FindTarget(selection.Selection);
    if (!t) {
        auto n = std::make_unique<TData>();
        n->Selection = selection.Selection;
        n->Where = selection.Where;
        n->TargetTable = def.TargetTable;
        n->TypeLetters = def.TypeLetters;
        n->Keys = def.Keys;
        n->Sources = def.Sources;
        n->Decimals = def.Decimals;
        for (int k = 0; k < def.Keys.size(); ++k) {
            n->Values << QString();
            n->SourceTables << QString();
        }
        n->Append = def.Append;
        // Records the direction of the row that created the target; MergeInto goes by it when tree
        // parents are filled.
        n->Forward = forward;
        n->Definition = &def;
        t = n.get();
        Targets.push_back(std::move(n));
    }
    // The target may come from another definition for the same master. Keys it lacks are appended
    // to all parallel lists, so the index found is valid in each of them.
    for (int k = 0; k < def.Keys.size(); ++k) {
        int i = IndexOfPair(*t, def.Sources[k], def.Keys[k]);
        if (i < 0) {
            t->Keys << def.Keys[k];
            t->Sources << def.Sources[k];
            t->Values << QString();
            t->Decimals << def.Decimals[k];
            t->SourceTables << QString();
            t->TypeLetters += def.TypeLetters.mid(k, 1);
            i = int(t->Keys.size()) - 1;
        }
        const QChar letter = LetterAt(t->TypeLetters, i);
        TFieldData fd;
        ValueHook(t->Sources[i], row, fd);
        // Remembers the detail table while this store's hooks are in place; WriteMinMax needs it
        // for recomputing.
        if (t->SourceTables.size() > i && t->SourceTables[i].isEmpty())
            t->SourceTables[i] = fd.Table;
        QString nv = fd.NewValue, ov = fd.OldValue;
        // After a change of key or control the old value was not part of this master, so the whole
        // new value counts.
        if (forward && (ControlChanged || KeyChanged))
            ov.clear();
        QString &value = t->Values[i];
        const QString &dec = t->Decimals[i];
        switch (t->Keys[i][0].unicode()) {
        // Adds the difference: an amount changed from 80 to 100 gives 20, and taking the row back
        // gives -80. Rounding happens at each row.
        case '+':
            value = forward ? Fixed(TextToFloat(value) + TextToFloat(nv) - TextToFloat(ov), dec)
                            : Fixed(TextToFloat(value) - TextToFloat(ov), dec);
            break;
        // The same with the sign turned, so the gathered value is already signed when it is
        // written.
        case '-':
            value = forward ? Fixed(TextToFloat(value) - TextToFloat(nv) + TextToFloat(ov), dec)
                            : Fixed(TextToFloat(value) + TextToFloat(ov), dec);
            break;
        // Over rows with 5, 9 and 7 the value ends as 9. In reverse the largest value taken away
        // is kept, with the mark in front.
        case '>':
            if (forward) {
                if (CompareValues(nv, Unmarked(value), letter) > 0)
                    value = nv;
            } else if (CompareValues(ov, Unmarked(value), letter) > 0) {
                value = Mark + ov;
            }
            break;
        // The test for an empty start is needed here: an empty number compares as 0, and no
        // positive value would ever be smaller.
        case '<':
            if (forward) {
                if (Unmarked(value).isEmpty() || CompareValues(nv, Unmarked(value), letter) < 0)
                    value = nv;
            } else if (Unmarked(value).isEmpty() || CompareValues(ov, Unmarked(value), letter) < 0) {
                value = Mark + ov;
            }
            break;
        // The last row gathered wins. In reverse the column is emptied if InitOnDel is set;
        // otherwise SkipOverwrite leaves all "*" columns of this target as they are.
        case '*':
            if (forward)
                value = nv;
            else if (def.InitOnDel)
                value.clear();
            else
                t->SkipOverwrite = true;
            break;
        // Key values are kept as well, though they are not written to existing rows:
        // AddTreeParents finds its node in them.
        case '@':
            if (letter == u'n' && fd.FieldType == u'c')
                value = FloatToText(forward ? fd.NewIdValue : fd.OldIdValue);
            else
                value = forward ? fd.NewValue : fd.OldValue;
            break;
        default:
            break;
        }
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Writing

void TMDMap::UpdateMasters()
{
    // The count is fixed before the loop because AddTreeParents appends to Targets. The appended
    // parents must not be expanded again, since a node's row already lists all its ancestors used
    // here.
    const size_t present = Targets.size();
    for (size_t i = 0; i < present; ++i)
        if (Targets[i]->Definition && Targets[i]->Definition->TreeUpdate)
            AddTreeParents(i);
    Trace(QStringLiteral("#savelevel#"));
    Trace(QStringLiteral("# 1#Posting MD Maps : "));
    for (const auto &t : Targets) {
        Trace(QStringLiteral("# 2#Select * from ") + t->TargetTable + QStringLiteral(" where ") + t->Selection);
        for (int k = 0; k < t->Keys.size(); ++k)
            Trace(QStringLiteral("# 3#") + t->Keys[k] + u'=' + t->Values[k]);
    }
    Trace(QStringLiteral("#resetlevel#"));
    const TMDMapLimits &limits = MDMapLimits();
    TDatabase *db = TDatabase::Find(DatabaseName);
    for (const auto &t : Targets) {
        // Arises when a key was emptied: the old master gets its reversal, but the fresh selection
        // names no row.
        if (t->Selection.isEmpty())
            continue;
        for (int attempt = 1;; ++attempt) {
            // With 3 attempts allowed, a fourth pass either raises the locked message or writes
            // once more without catching a busy database, which then reaches the caller.
            if (attempt > limits.Attempts) {
                if (ReportLockedTable)
                    throw EDatabaseError(t->TargetTable + QStringLiteral(" is locked. Please retry"));
                WriteTarget(*t);
                break;
            }
            try {
                // Each attempt under a savepoint: what a failed attempt wrote is undone before the repeat, so
                // no change is applied twice.
                std::optional<SavepointGuard> attemptScope;
                if (db)
                    attemptScope.emplace(*db, QStringLiteral("mdmapattempt"));
                WriteTarget(*t);
                if (attemptScope)
                    attemptScope->Release();
                break;
            } catch (const EDatabaseBusy &) {
                if (StatusHook)
                    StatusHook(QStringLiteral("Getting lock for ") + t->TargetTable + QStringLiteral(" : ")
                               + QString::number(attempt));
                // Waiting helps only against another workstation's lock.
                if (limits.PauseMs > 0)
                    QThread::msleep(ulong(limits.PauseMs));
            }
        }
    }
    // Keeps a second call from applying the same changes again. An exception skips this line, so
    // the caller has to clear the targets itself.
    ClearTargets();
}

// Passes a node's change on to its ancestors in the tree, so that totals of the upper levels
// include it. Without a value for the tree key there is nothing to pass on.
void TMDMap::AddTreeParents(size_t index)
{
    const TData child = *Targets[index];
    const TDef &def = *child.Definition;
    // Without a treelink the key is the table's name followed by id, as for the tree's own id
    // column below.
    const QString link = def.TreeLink.isEmpty() ? child.TargetTable.toLower() + QStringLiteral("id") : def.TreeLink.toLower();
    int key = -1;
    for (int k = 0; k < child.Keys.size(); ++k)
        if (child.Keys[k].compare(u'@' + link, Qt::CaseInsensitive) == 0)
            key = k;
    if (key < 0)
        return;
    const QString node = child.Values[key];
    if (node.trimmed().isEmpty())
        return;
    const QString tree = def.TreeTable.isEmpty() ? child.TargetTable : def.TreeTable;
    TQuery *q = TQuery::GetQuery(QStringLiteral("QTree"), DatabaseName, Module());
    q->SetSQL(QStringLiteral("Select * from ") + SqlDialect::quoteIdent(tree) + QStringLiteral(" where ")
              + SqlDialect::quoteIdent(tree + QStringLiteral("id")) + QStringLiteral("=:v"));
    q->ParamByName(QStringLiteral("v")).SetValue(NumberValue(node));
    q->Open();
    QStringList parents;
    if (!q->Eof()) {
        // The ancestors stand in mparent1, mparent2 and so on. For 4, 1, 0 the parents are 4 and
        // 1; a missing column, an empty value or 0 ends the list.
        for (int n = 1; n <= 100; ++n) {
            const QString column = QStringLiteral("mparent") + QString::number(n);
            if (!q->HasField(column))
                break;
            const QString p = q->FieldByName(column).AsString().trimmed();
            if (p.isEmpty() || p == QLatin1String("0"))
                break;
            parents << p;
        }
    }
    q->Close();
    const QString upperLink = link.toUpper();
    for (const QString &p : std::as_const(parents)) {
        TData copy = child;
        // The parent's target differs from the child's in the tree key alone: "ACCOUNT where
        // ACCOUNTID=12" becomes "ACCOUNT where ACCOUNTID=4", other conditions staying as they are.
        for (TData::Pair &pair : copy.Where)
            if (pair.Column == upperLink)
                pair.Value = p;
        copy.Selection = WhereText(child.TargetTable, copy.Where);
        // The parent may have been gathered from the document itself or through another child.
        // Merging keeps one target per master row.
        if (TData *existing = FindTarget(copy.Selection)) {
            MergeInto(*existing, child);
            continue;
        }
        copy.Values[key] = p;
        // Parents get "g" in mstatus whatever the child carries.
        for (int k = 0; k < copy.Keys.size(); ++k)
            if (KeyColumn(copy.Keys[k]).compare(QLatin1String("mstatus"), Qt::CaseInsensitive) == 0)
                copy.Values[k] = QStringLiteral("g");
        Targets.push_back(std::make_unique<TData>(std::move(copy)));
    }
}

// Values are paired by position, which presumes that both targets list their keys in the same
// order. Where the child has no value at a position, an empty one is used.
void TMDMap::MergeInto(TData &parent, const TData &child) const
{
    const bool forward = child.Forward;
    for (int k = 0; k < parent.Keys.size(); ++k) {
        const QChar op = parent.Keys[k][0];
        const QChar letter = LetterAt(parent.TypeLetters, k);
        QString c = child.Values.value(k);
        if (forward && parent.TargetTable.compare(QLatin1String("dailytrans"), Qt::CaseInsensitive) == 0
            && KeyColumn(parent.Keys[k]).compare(QLatin1String("mstatus"), Qt::CaseInsensitive) == 0)
            c = QStringLiteral("g");
        QString &p = parent.Values[k];
        const QString pv = Unmarked(p), cv = Unmarked(c);
        // Both operators add, because the child's value already has its sign: -30 in the parent
        // and 20 from the child give -10.
        if (op == u'+' || op == u'-') {
            p = Fixed(TextToFloat(p) + TextToFloat(c), parent.Decimals[k]);
        } else if (op == u'<') {
            // The value is stripped before the mark is put on, so a removed minimum does not end
            // up marked twice.
            if (pv.isEmpty() || CompareValues(cv, pv, letter) < 0)
                p = forward ? c : Mark + cv;
        } else if (op == u'>') {
            if (CompareValues(cv, pv, letter) > 0)
                p = forward ? c : Mark + cv;
        } else if (op == u'*') {
            // In the forward direction the child's value replaces the parent's, so with several
            // children the last one merged stands.
            if (forward) {
                p = c;
            } else if (parent.Definition && parent.Definition->InitOnDel) {
                p.clear();
                parent.SkipOverwrite = false;
            } else {
                parent.SkipOverwrite = true;
            }
        }
    }
}

// Finds the master row by its keys and applies the gathered changes to it. Where no row exists and
// Append is off, nothing is written and no error is raised.
void TMDMap::WriteTarget(const TData &target)
{
    const QString table = target.TargetTable;
    QStringList where;
    for (int i = 0; i < target.Where.size(); ++i)
        where << SqlDialect::quoteIdent(target.Where[i].Column) + QStringLiteral("=:p") + QString::number(i + 1);
    const QString from = target.Schema.isEmpty() ? SqlDialect::quoteIdent(table)
                                                 : SqlDialect::quoteIdent(target.Schema) + u'.' + SqlDialect::quoteIdent(table);
    // The query is named after the table, with the schema in front if there is one: hr and staff
    // give "hr_staff". Equal table names in two schemas thus do not share a query.
    TQuery *q = TQuery::GetQuery((target.Schema.isEmpty() ? QString() : target.Schema.toLower() + u'_') + table.toLower(),
                                 DatabaseName, Module());
    q->SetSQL(QStringLiteral("SELECT * FROM ") + from + QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND ")));
    for (int i = 0; i < target.Where.size(); ++i)
        q->ParamByName(QStringLiteral("p") + QString::number(i + 1))
            .SetValue(BoundValue(target.Where[i].Value, target.Where[i].Letter));
    // Closes the query on every way out, a busy database included, so that the next attempt can
    // set and open it again.
    struct Closer
    {
        TQuery *q;
        ~Closer() { q->Close(); }
    } closer{q};
    q->Open();
    if (q->Eof()) {
        if (!target.Append)
            return;
        q->Append();
        // A new row starts its numeric columns at 0, so that the additions below have a number to
        // start from.
        for (const SchemaCatalogue::Column &c : SchemaCatalogue::Columns(DatabaseName, table, target.Schema))
            if (SchemaCatalogue::IsNumericType(c.type))
                q->FieldByName(c.name).SetValue(0);
        // A new master row gets a record id of its own, as every record of the program does.
        const QString idColumn = table + QStringLiteral("id");
        if (q->HasField(idColumn))
            q->FieldByName(idColumn).SetValue(double(GenerateRecordId(QString(), 0)));
        // Written after the zeros and the generated id, so a key value from the document replaces
        // both where the columns coincide.
        for (const TData::Pair &p : target.Where)
            q->FieldByName(p.Column).SetValue(BoundValue(p.Value, p.Letter));
    } else {
        q->Edit();
    }
    // Keys with "@" fall to the default case: they located the row and are not changed in it.
    for (int k = 0; k < target.Keys.size(); ++k) {
        const QString column = KeyColumn(target.Keys[k]);
        const QChar letter = LetterAt(target.TypeLetters, k);
        switch (target.Keys[k][0].unicode()) {
        case '*':
            if (!target.SkipOverwrite) {
                // An empty value is written as null, which is how InitOnDel resets a column.
                const QString &v = target.Values[k];
                q->FieldByName(column).SetValue(v.isEmpty() ? QVariant() : letter == u'd' ? BoundValue(v, letter)
                                                                                           : QVariant(v));
            }
            break;
        case '+':
        case '-':
            // "-" is added too, since gathering has applied the sign: 250.00 stored and -30
            // gathered give 220.00. The stored figure is read at each key, so two keys on the same
            // column build on each other.
            q->FieldByName(column).SetValue(
                Fixed(TextToFloat(target.Values[k]) + q->FieldByName(column).AsFloat(), target.Decimals[k]).toDouble());
            break;
        case '>':
            WriteMinMax(target, k, true, *q);
            break;
        case '<':
            WriteMinMax(target, k, false, *q);
            break;
        default:
            break;
        }
    }
    q->Post();
}

// Handles three kinds of gathered value: a recomputed one, a plain new one, and a marked one that
// was taken away.
void TMDMap::WriteMinMax(const TData &target, int key, bool max, TQuery &table)
{
    const QString column = KeyColumn(target.Keys[key]);
    const QChar letter = LetterAt(target.TypeLetters, key);
    const QString v = target.Values[key];
    TField field = table.FieldByName(column);
    QString m = field.AsString();
    // A stored date is brought to the short date text first, because CompareValues reads both
    // sides with the program's own date conversion.
    if (letter == u'd' && !field.IsNull()) {
        const QDateTime dt = SqlDialect::ParseStoredDateTime(m);
        if (dt.isValid())
            m = ShortDateText(dt.date());
    }
    auto put = [&](const QString &text) {
        field.SetValue(text.isEmpty() ? QVariant() : BoundValue(text, letter));
    };
    // Recomputed values only pull an extreme inwards: with a maximum of 90 stored, 70 is written
    // and 95 is not. An empty number counts as 0.
    if (target.Recomputed) {
        const QString r = v.isEmpty() && letter == u'n' ? QStringLiteral("0") : v;
        if (!r.isEmpty() && (max ? CompareValues(r, m, letter) < 0 : CompareValues(r, m, letter) > 0))
            put(r);
        return;
    }
    // A plain value only pushes the extreme outwards: with 90 stored as maximum, 95 is written and
    // 70 is not. For a minimum an empty field takes any value, because an empty number would
    // otherwise compare as 0.
    if (!v.startsWith(Mark)) {
        if (v.isEmpty())
            return;
        if (max ? CompareValues(v, m, letter) > 0 : (m.isEmpty() || CompareValues(v, m, letter) < 0))
            put(v);
        return;
    }
    // The deleted value was the current extreme: recompute it from the remaining rows of the detail table.
    const QString d = v.mid(Mark.size());
    // Numbers and dates are compared by value, so "250" matches "250.00"; texts must be identical.
    // If the removed value was not the stored extreme, the extreme still holds.
    const bool same = letter == u's' ? d == m : !m.isEmpty() && CompareValues(d, m, letter) == 0;
    if (!same)
        return;
    // The remaining detail rows are found through the first "@" key alone, its source serving as
    // the column name in the detail table.
    int first = -1;
    for (int k = 0; k < target.Keys.size() && first < 0; ++k)
        if (target.Keys[k].startsWith(u'@'))
            first = k;
    if (first < 0)
        return;
    const QString lf = target.Sources[first];
    // The detail table of the store that gathered the key: after link posting the hooks are another store's.
    QString dt = target.SourceTables.value(key);
    // If gathering noted no table, row 1 of the currently hooked store is asked for it.
    if (dt.isEmpty()) {
        TFieldData fd;
        ValueHook(target.Sources[key], 1, fd);
        dt = fd.Table;
    }
    if (lf.isEmpty() || dt.isEmpty())
        return;
    const QString keyColumn = KeyColumn(target.Keys[first]).toUpper();
    // The value in Where is preferred because it is what selected this master, while Values is
    // overwritten by every gathered row.
    TData::Pair lv{keyColumn, LetterAt(target.TypeLetters, first), target.Values[first]};
    for (const TData::Pair &p : target.Where)
        if (p.Column == keyColumn)
            lv = p;
    // Builds for example select max(rate) from orderlines where custid = :v. The detail rows must
    // already be stored or deleted at this point, which is why StoreDocument saves the store
    // before it calls UpdateMasters.
    QString sql = QStringLiteral("select ") + (max ? QStringLiteral("max(") : QStringLiteral("min("))
                  + SqlDialect::quoteIdent(target.Sources[key]) + QStringLiteral(") from ") + SqlDialect::quoteIdent(dt)
                  + QStringLiteral(" where ");
    // Where the detail table has a cancel column, rows marked T do not count towards the extreme.
    if (SchemaCatalogue::ColumnExists(DatabaseName, dt, QStringLiteral("cancel")))
        sql += QStringLiteral("cancel <> 'T' and ");
    sql += SqlDialect::quoteIdent(lf) + QStringLiteral("=:v");
    TQuery *q = TQuery::GetQuery(QStringLiteral("MaxMin"), DatabaseName, Module());
    q->SetSQL(sql);
    q->ParamByName(QStringLiteral("v")).SetValue(BoundValue(lv.Value, lv.Letter));
    q->Open();
    // An aggregate over no rows yields null, so the master field becomes null when the last detail
    // row is gone.
    const QVariant result = q->Eof() ? QVariant() : q->Fields(0).Value();
    q->Close();
    field.SetValue(result);
}
