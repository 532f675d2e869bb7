/*
 * Turns a text definition into parameter controls and feeds the values entered in them to SQL.
 * BuildControls() collects the lines of a definition, and createControl() makes a record of them
 * and hands it to the factory with its place. Values live in the evaluator, from which BindSQL()
 * fills the queries behind lists and combos. The items chosen in a check list are kept either as
 * quoted text in its variable or as rows of a temporary table. RefreshDependents() runs the steps
 * of controls that were passed over.
 */
#include "query/uCManager.h"

#include "docstore/SqlTemplate.h"
#include "expr/UKorvexEVAL.h"
#include "foundation/uGeneralFunctions.h"
#include "foundation/uSkin.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/SqlDialect.h"
#include "platform/TQuery.h"

#include <QColor>

namespace {

// The variables of the evaluator as a template reads them; a check list in "string" mode gives its items.
class VariableValues : public ISqlValueReader
{
public:
    explicit VariableValues(TCManager &manager) : m_manager(manager) {}

    QChar FieldType(const QString &name) override
    {
        if (!m_manager.Evaluator)
            return u'c';
        // Called for its side effect: it sets LastVarType for that name, which is read right
        // after. Without a type the variable counts as character data.
        m_manager.Evaluator->GetVariable(name);
        const QString &t = m_manager.Evaluator->LastVarType;
        return t.isEmpty() ? QChar(u'c') : t.front().toLower();
    }
    QString FieldValue(const QString &name, int) override
    {
        const QString v = m_manager.Value(name);
        return v.isEmpty() && FieldType(name) == u'n' ? QStringLiteral("0") : v;
    }
    QStringList FieldValues(const QString &name) override
    {
        if (const TProps *p = m_manager.FindProps(name); p && p->Kind == TCControlKind::CheckList && !p->TableMode())
            return TCManager::SelectionItems(m_manager.Value(name), p->Delimit);
        return {FieldValue(name, 0)};
    }
    double FieldId(const QString &, int) override { return 0; }

private:
    TCManager &m_manager;
};

QVariant TypedValue(QChar type, const QString &value)
{
    if (type == u'd' && value.trimmed().isEmpty())
        return SqlTemplate::TypedValue(type, EmptyDateText);
    return SqlTemplate::TypedValue(type, value);
}

// A value set only when it differs; the data set is closed first, so that its caller opens it again.
void SetParam(TQuery &query, const QString &name, const QVariant &value)
{
    TParam &p = query.ParamByName(name);
    // A null value is assigned even if it compares equal, so a parameter not yet set gets its
    // first value. An unchanged one returns here and leaves the query open, which ListRows()
    // relies on.
    if (p.Value() == value && !p.Value().isNull())
        return;
    query.Close();
    p.SetValue(value);
}

} // namespace

// Splits at the first = only, so the value may hold more: "SQL = select a from t where b=1" gives
// "sql" and "select a from t where b=1". Without one, as in "{start}", the whole line is the key.
void SplitKeyValue(const QString &line, QString &key, QString &value)
{
    const qsizetype eq = line.indexOf(u'=');
    key = (eq < 0 ? line : line.left(eq)).trimmed().toLower();
    value = eq < 0 ? QString() : line.mid(eq + 1).trimmed();
}

TCManager::TCManager() = default;
TCManager::~TCManager() = default;

// Ignores case and outer blanks; returns the first match or null. Each record has its own
// allocation, so the pointer stays valid when later controls are added.
TProps *TCManager::FindProps(const QString &name) const
{
    for (const auto &p : m_props)
        if (p->Name.compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return p.get();
    return nullptr;
}

TQuery &TCManager::namedQuery(const QString &name)
{
    TQuery *q = TQuery::GetQuery(name, DatabaseName, QueryOwner);
    if (q->DatabaseName().isEmpty())
        q->SetDatabaseName(DatabaseName);
    return *q;
}

// Combos and selection tables share this one query, so its rows have to be read out before another
// of these methods runs.
TQuery &TCManager::WorkQuery()
{
    if (!m_work)
        m_work = &namedQuery(QStringLiteral("Q__CDispWork"));
    return *m_work;
}

QString TCManager::Value(const QString &name) const
{
    return Evaluator ? Evaluator->GetVariable(name) : QString();
}

void TCManager::resetDefinition()
{
    // The caption, the font and the top carry over from the definition before.
    const QString caption = m_place.Caption, font = m_place.FontText;
    m_current = TProps{};
    m_place = TCPlace{};
    m_place.Caption = caption;
    m_place.FontText = font;
    m_left = 100;
    m_width = 200;
    m_height = 21;
}

// Gathers keys in m_current and m_place; nothing is made until {end}, when createControl() takes
// what has been collected. Unknown keys are skipped.
void TCManager::BuildControls()
{
    if (Definition.isEmpty())
        return;
    WorkQuery();
    m_cursor = 10;
    m_current = TProps{};
    m_place = TCPlace{};
    m_left = 100;
    m_width = 200;
    m_height = 21;
    for (const QString &line : std::as_const(Definition)) {
        QString key, value;
        SplitKeyValue(line, key, value);
        if (key == QLatin1String("{start}"))
            resetDefinition();
        else if (key == QLatin1String("{end}"))
            createControl();
        else if (key == QLatin1String("name"))
            m_current.Name = value.toLower();
        else if (key == QLatin1String("caption"))
            m_place.Caption = value;
        else if (key == QLatin1String("type"))
            m_current.DataType = value.toLower();
        else if (key == QLatin1String("data width"))
            m_current.DataWidth = int(TextToInt(value));
        else if (key == QLatin1String("decimal"))
            m_current.Decimal = int(TextToInt(value));
        else if (key == QLatin1String("mode of entry"))
            m_current.ModeOfEntry = value.toLower();
        else if (key == QLatin1String("sql"))
            m_current.SQL = value;
        else if (key == QLatin1String("expr"))
            m_current.Expr = value;
        else if (key == QLatin1String("valexpr"))
            m_current.ValExpr = value;
        else if (key == QLatin1String("selectinto"))
            m_current.SelectInto = value.toLower();
        else if (key == QLatin1String("hidden"))
            m_place.Hidden = true;
        else if (key == QLatin1String("left"))
            m_left = int(TextToInt(value));
        else if (key == QLatin1String("top"))
            m_cursor = int(TextToInt(value));
        else if (key == QLatin1String("height"))
            m_height = int(TextToInt(value));
        else if (key == QLatin1String("width"))
            m_width = int(TextToInt(value));
        else if (key == QLatin1String("delimit"))
            m_current.Delimit = value;
        else if (key == QLatin1String("font"))
            m_place.FontText = value;
        else if (key == QLatin1String("formleft") || key == QLatin1String("formtop") || key == QLatin1String("formheight")
                 || key == QLatin1String("formwidth")) {
            const int n = int(TextToInt(value));
            if (OnFormGeometry)
                OnFormGeometry(key, n);
        }
    }
}

// The variable is registered before the mode is looked at, so a definition with an unknown mode
// has a variable but no control.
void TCManager::createControl()
{
    TProps &d = m_current;
    if (Evaluator)
        Evaluator->RegisterVariable(d.Name, d.TypeLetter(), QString());
    const QString &mode = d.ModeOfEntry;
    if (mode.left(4) == QLatin1String("from"))
        d.Kind = TCControlKind::Lookup;
    else if (mode == QLatin1String("check list"))
        d.Kind = TCControlKind::CheckList;
    else if (mode == QLatin1String("combo"))
        d.Kind = TCControlKind::Combo;
    else if (mode == QLatin1String("to be entered"))
        d.Kind = d.TypeLetter() == u'd' ? TCControlKind::Date : TCControlKind::Edit;
    else if (mode == QLatin1String("label"))
        d.Kind = TCControlKind::Label;
    else
        return;

    TCPlace place = m_place;
    // The label ends 5 before the control: with m_left 100 it starts at 5 and is 90 wide. max()
    // keeps the width from going negative when m_left is below 10.
    place.Label = QRect(5, m_cursor, std::max(m_left - 10, 0), m_height);
    place.Control = QRect(m_left, m_cursor, m_width, m_height);
    if (d.Kind == TCControlKind::Label) {
        // A label shows its caption only and keeps no record; the next control takes its place.
        TProps label = d;
        // The factory gets a local copy that is gone on return, so it must not keep a reference to
        // it.
        if (Factory)
            Factory(label, place);
        return;
    }
    // The selection table's name is made of the definition's: it must be a name before anything is made of it.
    if (d.Kind == TCControlKind::CheckList && d.TableMode())
        checkedTable(d);
    // A visible control moves the next one down: with the default height the first stands at 10
    // and the second at 10 + 21 + 5 = 36. A hidden one leaves no gap.
    if (!place.Hidden)
        m_cursor += m_height + 5;
    auto props = std::make_unique<TProps>(d);
    TProps &p = *props;
    m_props.push_back(std::move(props));
    // These kinds keep a query of their own, named after the control; a combo has none and reads
    // through the work query.
    if (p.Kind == TCControlKind::Lookup || p.Kind == TCControlKind::CheckList
        || (p.Kind == TCControlKind::Edit && !p.SQL.isEmpty())) {
        p.Query = &namedQuery(QStringLiteral("Q__") + p.Name);
        p.Query->Close();
        p.Query->SetSQL(p.SQL);
    }
    if (p.Kind == TCControlKind::CheckList && p.TableMode())
        CreateSelectionTable(p);
    if (Factory)
        Factory(p, place);
}

// Moves the mark m_lastVisited to the named control. Going forward runs the steps of the controls
// in between: from 1 to 4 it runs 2 and 3, not 4 itself. Going back moves the mark and runs
// nothing. An unknown name gives -1, which puts the mark before the first control and shows a
// message.
void TCManager::RefreshDependents(const QString &name)
{
    if (m_refreshing)
        return;
    int index = -1;
    // An exact comparison: BuildControls() made the names lower case, so the caller has to pass
    // them that way.
    for (int i = 0; i < int(m_props.size()); ++i)
        if (m_props[size_t(i)]->Name == name) {
            index = i;
            break;
        }
    if (index <= m_lastVisited) {
        m_lastVisited = index;
        if (index < 0)
            Dialogs::instance().ShowMessage(QStringLiteral("Parameter not found"));
        return;
    }
    struct Restore
    {
        // Clears the flag also when a step throws. m_lastVisited is not moved then, so the next
        // call starts from the same control again.
        bool &refreshing;
        ~Restore() { refreshing = false; }
    } restore{m_refreshing = true};
    // The controls passed over run their defaults, SQL defaults and validations in order.
    for (int i = m_lastVisited + 1; i < index; ++i) {
        TProps &p = *m_props[size_t(i)];
        if (p.Kind == TCControlKind::Lookup && p.ModeOfEntry != QLatin1String("from sql"))
            continue;
        if (Steps.Enter)
            Steps.Enter(p);
        if (Steps.Exit)
            Steps.Exit(p);
    }
    m_lastVisited = index;
}

// Fills two kinds of placeholder: {name}, expanded by SqlTemplate, and :name, read from the
// evaluator. The query is closed only if its SQL or a value changed, so Active() tells the caller
// whether its rows are still current.
void TCManager::BindSQL(TQuery &query, const TProps &props)
{
    VariableValues values(*this);
    TExpandedSql x;
    x.Sql = props.SQL;
    if (props.SQL.contains(u'{')) {
        // A string-mode check list inside parentheses stands for its items, each bound on its own.
        QString text = props.SQL;
        for (const auto &p : m_props)
            if (p->Kind == TCControlKind::CheckList && !p->TableMode())
                text.replace(QStringLiteral("({") + p->Name + QStringLiteral("})"), QStringLiteral("(:") + p->Name + u')',
                             Qt::CaseInsensitive);
        x = SqlTemplate::Expand(text, values, 1);
        if (query.SQL().trimmed() != x.Sql.trimmed()) {
            query.Close();
            query.SetSQL(x.Sql);
        }
        for (qsizetype i = 0; i < x.ParamNames.size(); ++i)
            SetParam(query, x.ParamNames[i], x.ParamValues[i]);
    }
    for (const QString &name : query.ParamNames()) {
        if (x.ParamNames.contains(name))
            continue;
        const QChar type = values.FieldType(name);
        SetParam(query, name, TypedValue(type, values.FieldValue(name, 1)));
    }
}

// Changes a copy of base: "fontstyle=[b][u],fontsize=10" makes it bold, underlined and 10 points
// and keeps the family. Styles are only switched on, so a bold base stays bold.
QFont TCManager::ApplyFont(const QString &text, const QFont &base, QColor *colour)
{
    QFont f = base;
    for (const QString &item : text.split(u',')) {
        QString key, value;
        SplitKeyValue(item, key, value);
        if (key == QLatin1String("fontname")) {
            f.setFamily(value);
        } else if (key == QLatin1String("fontstyle")) {
            const QString v = value.toLower();
            if (v.contains(QLatin1String("[b]")))
                f.setBold(true);
            if (v.contains(QLatin1String("[i]")))
                f.setItalic(true);
            if (v.contains(QLatin1String("[u]")))
                f.setUnderline(true);
            if (v.contains(QLatin1String("[s]")))
                f.setStrikeOut(true);
        } else if (key == QLatin1String("fontsize")) {
            f.setPointSize(int(TextToInt(value)));
        } else if (key == QLatin1String("fontcolor") && colour) {
            *colour = VclTextToColor(value);
        }
    }
    return f;
}

// Only the result "t", in either case, passes. Other results become the text of the exception, so
// an expression can return its own message; a failed one gives the evaluator's error.
void TCManager::Validate(const TProps &props)
{
    if (props.ValExpr.isEmpty() || !Evaluator)
        return;
    const QString result = Evaluator->Evaluate(props.ValExpr) ? Evaluator->Result.toString() : Evaluator->LastError;
    if (result.compare(QLatin1String("t"), Qt::CaseInsensitive) != 0)
        throw Exception(result);
}

// Quotes each item and doubles the quotes inside it: A and B's with a comma as delimiter give
// 'A','B''s'. The final chop takes off the last delimiter, which has to be one character long.
QString TCManager::StringSelection(const QStringList &checked, const QString &delimit)
{
    QString text;
    for (const QString &item : checked)
        text += u'\'' + QString(item).replace(u'\'', QStringLiteral("''")) + u'\'' + delimit;
    text.chop(1);
    return text;
}

// Reads back what StringSelection() wrote: 'A','B''s' gives A and B's. Text outside quotes is
// skipped, so the delimiter is not needed and may also occur inside an item.
QStringList TCManager::SelectionItems(const QString &text, const QString &)
{
    QStringList items;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != u'\'')
            continue;
        QString item;
        for (++i; i < text.size(); ++i) {
            if (text.at(i) == u'\'') {
                if (i + 1 < text.size() && text.at(i + 1) == u'\'') {
                    item += u'\'';
                    ++i;
                    continue;
                }
                break;
            }
            item += text.at(i);
        }
        items << item;
    }
    return items;
}

QString TCManager::checkedTable(const TProps &props) const
{
    const QString table = props.SelectionTable();
    if (!SqlDialect::IsValidIdent(table))
        throw Exception(QStringLiteral("Invalid name: ") + table);
    return SqlDialect::quoteIdent(table);
}

void TCManager::CreateSelectionTable(const TProps &props)
{
    const QString table = checkedTable(props);
    TQuery &q = WorkQuery();
    q.Close();
    try {
        // Only this connection's own table of that name goes.
        q.SetSQL(QStringLiteral("DROP TABLE temp.") + table);
        q.ExecSQL();
    } catch (const std::exception &) {
    }
    const QChar type = props.TypeLetter();
    const QString column = type == u'n'   ? QStringLiteral("DOUBLE")
                           : type == u'd' ? QStringLiteral("DATE")
                                          : QStringLiteral("char(%1)").arg(props.DataWidth);
    q.SetSQL(QStringLiteral("CREATE TEMP TABLE ") + table + QStringLiteral(" (selection ") + column
             + QStringLiteral(" PRIMARY KEY)"));
    q.ExecSQL();
}

// Inserting an item already present breaks the primary key of the table and fails; removing one
// that is missing changes nothing.
void TCManager::SetSelected(const TProps &props, const QString &item, bool selected)
{
    const QString table = checkedTable(props);
    TQuery &q = WorkQuery();
    q.Close();
    q.SetSQL(selected ? QStringLiteral("INSERT INTO ") + table + QStringLiteral(" VALUES (:v)")
                      : QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE selection = :v"));
    q.ParamByName(QStringLiteral("v")).SetValue(TypedValue(props.TypeLetter(), item));
    q.ExecSQL();
}

bool TCManager::IsSelected(const TProps &props, const QString &item)
{
    const QString table = checkedTable(props);
    TQuery &q = WorkQuery();
    q.Close();
    q.SetSQL(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE selection = :v"));
    q.ParamByName(QStringLiteral("v")).SetValue(TypedValue(props.TypeLetter(), item));
    q.Open();
    const bool found = !q.Eof();
    q.Close();
    return found;
}

void TCManager::MarkAll(const TProps &props, bool checked)
{
    if (!props.TableMode())
        return; // a "string" selection is its text, rebuilt by the list
    const QString table = checkedTable(props);
    TQuery &q = WorkQuery();
    q.Close();
    // Emptied first in both cases: rows left from single clicks would clash with the same items in
    // the insert.
    q.SetSQL(QStringLiteral("DELETE FROM ") + table);
    q.ExecSQL();
    if (!checked)
        return;
    // BindSQL() takes its text from props.SQL, so the full insert is put into a copy. The list's
    // SQL has to return one column here, as the table has just one.
    TProps insert = props;
    insert.SQL = QStringLiteral("INSERT INTO ") + table + u' ' + props.SQL.trimmed();
    q.SetSQL(insert.SQL);
    BindSQL(q, insert);
    q.ExecSQL();
}

// nullopt means that the list can stay as it is or has no query; an empty list means the query
// gave no rows. The query stays open after reading, which marks its rows as current until
// BindSQL() closes it.
std::optional<QStringList> TCManager::ListRows(TProps &props)
{
    if (!props.Query || props.SQL.isEmpty())
        return std::nullopt;
    TQuery &q = *props.Query;
    BindSQL(q, props);
    if (q.Active())
        return std::nullopt;
    q.Open();
    QStringList rows;
    for (q.First(); !q.Eof(); q.Next())
        rows << q.Fields(0).AsString();
    return rows;
}

QStringList TCManager::ComboRows(TProps &props)
{
    TQuery &q = WorkQuery();
    q.Close();
    q.SetSQL(props.SQL);
    BindSQL(q, props);
    q.Open();
    QStringList rows;
    for (q.First(); !q.Eof(); q.Next())
        rows << q.Fields(0).AsString();
    q.Close();
    return rows;
}
