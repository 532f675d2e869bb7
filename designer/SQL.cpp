/*
 * Holds one SQL text with its parameters and flags, and tries it out against the database. Two
 * queries share the work: the inner one mirrors SQLText and DatabaseName through syncText, while
 * the test one runs the text with sample values and keeps its rows. Opening prepares first, which
 * collects the parameters; a new text closes the test before it drops the preparation. Changes
 * reach the designer window through callbacks, which may be unset. Dynamic parts in braces are
 * replaced in the text before a run, whereas named parameters are bound as values.
 */
#include "designer/SQL.h"

#include "designer/PrmField.h"
#include "foundation/uGeneralFunctions.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/TQuery.h"
#include "platform/RolledBackRun.h"

#include <QDate>
#include <QMetaObject>
#include <QObject>


bool HasDynamicPart(const QString &text)
{
    return text.contains(u'{') && text.contains(u'}');
}

namespace {

// The names between "{" and the next "}", in order; a "{" without a "}" after it ends the scan.
QStringList BracedNames(const QString &text)
{
    QStringList names;
    qsizetype from = 0;
    for (;;) {
        const qsizetype open = text.indexOf(u'{', from);
        if (open < 0)
            break;
        const qsizetype close = text.indexOf(u'}', open + 1);
        if (close < 0)
            break;
        // Names come out as written, blanks included: "{a} { b }" gives "a" and " b ". Callers
        // trim them.
        names << text.mid(open + 1, close - open - 1);
        from = close + 1;
    }
    return names;
}

const QString TreeFieldsWarning = QStringLiteral("SQL must contain all the following fields- \r"
                                                 "MLEVEL,MTREEID,MCATEGORY,MNSIBBLESTR,MNOOFCHILD,MSTATUS");

} // namespace

TSQL::TSQL() : m_query(std::make_unique<TQuery>()), m_test(std::make_unique<TQuery>())
{
    ResetFlags();
}

TSQL::~TSQL()
{
    OutputFields.clear();
    Parameters.clear();
    m_test->Close();
    m_query->Close();
}

TQuery &TSQL::Query()
{
    // SQLText and DatabaseName are public and may have been written directly, so the query is
    // brought up to date before it is handed out.
    syncText();
    return *m_query;
}

void TSQL::syncText()
{
    // Only a differing value is passed on: a new text would give the query new, empty parameters.
    if (m_query->DatabaseName() != DatabaseName)
        m_query->SetDatabaseName(DatabaseName);
    if (m_query->SQL() != SQLText)
        m_query->SetSQL(SQLText);
}

void TSQL::ResetFlags()
{
    ForParams = UtilSQL = FunctionSQL = QStringLiteral("False");
    SetTreeQuery(QStringLiteral("False"));
}

// ---- View

void TSQL::SelectClick()
{
    if (OnSelect)
        OnSelect(this);
}

void TSQL::SetPopupMenu(QObject *menu)
{
    PopupMenu = menu;
    if (OnPopupMenuChange)
        OnPopupMenuChange(menu);
}

void TSQL::SetContainer(QObject *control)
{
    if (control == Container)
        return;
    Container = control;
    if (OnContainerChange)
        OnContainerChange(control);
    if (OnPictureRequest)
        OnPictureRequest(IconImage, QStringLiteral("TPrmField"));
}

void TSQL::SetIconLeft(qint32 x)
{
    IconLeft = x;
    if (OnLeftChange)
        OnLeftChange(x, x - 5);
}

void TSQL::SetIconTop(qint32 y)
{
    if (y == IconTop)
        return;
    // The label's place counts from the icon's height: y = 10 with height 16 puts the label at 28.
    IconTop = y;
    if (OnTopChange)
        OnTopChange(y, IconHeight + y + 2);
}

void TSQL::SetIconWidth(qint32 w)
{
    if (w == IconWidth)
        return;
    IconWidth = w;
    if (OnSizeChange)
        OnSizeChange(IconWidth, IconHeight);
}

void TSQL::SetIconHeight(qint32 h)
{
    if (h == IconHeight)
        return;
    IconHeight = h;
    if (OnSizeChange)
        OnSizeChange(IconWidth, IconHeight);
}

void TSQL::Resize(qint32 w, qint32 h)
{
    // Two size events can follow; the first still carries the old width.
    SetIconHeight(h);
    SetIconWidth(w);
}

// ---- Setters

void TSQL::SetDatabaseName(const QString &name)
{
    if (name == DatabaseName)
        return;
    DatabaseName = name;
    // The test query is left alone here; it takes the name at its next opening.
    m_query->Close();
    m_query->SetDatabaseName(name);
}

void TSQL::SetQueryName(const QString &name)
{
    if (name == QueryName)
        return;
    if (NameLabel)
        NameLabel(name);
    QueryName = name;
    if (TreeNode)
        TreeNode(name);
}

void TSQL::SetSQLText(const QString &text)
{
    if (text == SQLText)
        return;
    // The order matters. The text is stored first because OpenSQL(false) already copies it into
    // the inner query, and the test is closed before SetPrepared(false), which does nothing while
    // Opened is set.
    SQLText = text;
    OpenSQL(false);
    SetPrepared(false);
    Parameters.clear();
    OutputFields.clear();
    syncText();
    if (SQLChanged)
        SQLChanged();
}

void TSQL::SetPrepared(bool value)
{
    if (Opened)
        return;
    if (!value) {
        Parameters.clear();
        OutputFields.clear();
    } else {
        if (DatabaseName.isEmpty()) {
            ShowMessage(QStringLiteral("No Database Name defined."));
            return;
        }
        // The result is not looked at: a SQL without parameters counts as prepared too.
        CollectParameters();
    }
    Prepared = value;
}

void TSQL::SetTreeQuery(const QString &value)
{
    if (value == TreeQuery)
        return;
    // Any text other than "true" in some case turns the flag off, and the stored value is
    // normalised to "True" or "False".
    if (value.toUpper() != QLatin1String("TRUE")) {
        TreeQuery = QStringLiteral("False");
        return;
    }
    // The check reads SQLText, so the text has to be set before the flag. A later change of text
    // does not repeat the check.
    if (IsTreeSQL()) {
        TreeQuery = QStringLiteral("True");
        return;
    }
    MessageDlg(TreeFieldsWarning, TMsgDlgType::mtWarning, mbOK);
}

bool TSQL::IsTreeSQL() const
{
    // A plain substring search: a field name counts wherever it stands in the text, and the order
    // of the fields is free.
    const QString text = SQLText.trimmed().toLower();
    for (const char *field : {"mlevel", "mtreeid", "mcategory", "mnsibblestr", "mstatus", "mnoofchild"})
        if (!text.contains(QLatin1String(field)))
            return false;
    return true;
}

// ---- Parameters

bool TSQL::CollectParameters()
{
    // Parameters is emptied before the early return, so a false result also means an empty list.
    syncText();
    Parameters.clear();
    const QStringList queryParams = m_query->ParamNames();
    if (queryParams.isEmpty() && !HasDynamicPart(m_query->SQL()))
        return false;
    // Names are compared without regard to case and the first spelling stays, so a parameter Code
    // followed by "{ code }" gives the single entry "Code".
    for (const QString &name : queryParams)
        if (IndexOfParam(name) < 0)
            Parameters << name;
    for (const QString &braced : BracedNames(m_query->SQL())) {
        const QString name = braced.trimmed();
        // Empty braces give no entry, though the method still returns true for them.
        if (!name.isEmpty() && IndexOfParam(name) < 0)
            Parameters << name;
    }
    return true;
}

int TSQL::IndexOfParam(const QString &name) const
{
    for (qsizetype i = 0; i < Parameters.size(); ++i)
        if (Parameters[i].compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

QString TSQL::ParameterList()
{
    syncText();
    const QStringList queryParams = m_query->ParamNames();
    if (queryParams.isEmpty() && !HasDynamicPart(m_query->SQL()))
        return {};
    QString list;
    // The comma after the last item is needed too, since ParametersChanged cuts items off by their
    // commas. One parameter A and one part "{ B }" give "a,b,".
    for (const QString &name : queryParams)
        list += name.trimmed().toLower() + u',';
    for (const QString &name : BracedNames(m_query->SQL()))
        list += name.trimmed().toLower() + u',';
    return list;
}

// Strikes the items of the first list from the second, one by one, on its own copies. "a,b,"
// against "b,a," loses "a," on both sides, leaving "b," twice: no change. "a,b," against "a,b,c,"
// ends with nothing against "c,": a change.
bool TSQL::ParametersChanged(QString before, QString after)
{
    if (before == after)
        return false;
    if (before.isEmpty() || after.isEmpty())
        return true;
    for (;;) {
        const qsizetype comma = before.indexOf(u',');
        // Every item of the first list was found: a change only when the rest of the second still holds an item.
        if (comma < 0)
            return before.isEmpty() ? after.contains(u',') : before != after;
        const QString item = before.left(comma + 1);
        const qsizetype at = after.indexOf(item);
        if (at < 0)
            return true;
        // One occurrence goes from each side, so a name used twice has to be matched twice.
        before.remove(0, item.size());
        after.remove(at, item.size());
        if (before == after)
            return false;
    }
}

QString TSQL::ResolveDynamicPart(const QString &text) const
{
    return ReplaceDynamicParts(text, [this](const QString &name) {
        // The first character is the type letter, so "n12" puts "12" into the text. Without a
        // component list the braces are replaced by nothing.
        return Components ? TypedParameterValue(*Components, name).mid(1) : QString();
    });
}

void TSQL::SetTestParameters(TQuery &query) const
{
    if (!Components)
        return;
    for (const QString &name : query.ParamNames())
        for (TReportComponent *component : *Components) {
            // The name has to match in case as well, unlike in IndexOfParam. The Kind test is what
            // allows the cast below.
            if (!component || component->Kind() != ReportKind::Parameter || component->Name != name)
                continue;
            const auto *parameter = static_cast<const TPrmField *>(component);
            // Only the first letter of the data type decides; a type starting with none of the
            // three letters leaves the parameter unset.
            const QString letter = parameter->DataType.trimmed().left(1).toUpper();
            if (letter == QLatin1String("N"))
                query.ParamByName(name).SetAsInteger(0);
            else if (letter == QLatin1String("C"))
                query.ParamByName(name).SetAsString(QStringLiteral("SomeVal"));
            else if (letter == QLatin1String("D"))
                query.ParamByName(name).SetAsDate(QDate(1978, 4, 8));
        }
}

void TSQL::BindDesignerParameters(TQuery &query) const
{
    // The text first: a new text takes new, empty parameters.
    if (HasDynamicPart(SQLText))
        query.SetSQL(ResolveDynamicPart(SQLText));
    if (!Components)
        return;
    // The names are read after the text was resolved, so they belong to the text that will run.
    for (const QString &name : query.ParamNames()) {
        const QString typed = TypedParameterValue(*Components, name);
        // Nothing typed leaves the parameter unbound; the test also keeps front() off an empty
        // string.
        if (typed.isEmpty())
            continue;
        const QString rest = typed.mid(1);
        // The first character picks the type and the rest is the value: "n12.5" binds the number
        // 12.5, "cAB" the text "AB".
        switch (typed.front().toLower().unicode()) {
        case u'c':
            query.ParamByName(name).SetAsString(rest);
            break;
        case u'n':
            query.ParamByName(name).SetAsFloat(TextToFloat(rest.trimmed()));
            break;
        case u'd':
            query.ParamByName(name).SetAsDate(TextToDate(rest));
            break;
        default:
            break;
        }
    }
}

// ---- The test

QList<TSelectedFields> *TSQL::ListOutputFields()
{
    if (!Prepared) {
        ShowMessage(QStringLiteral("Can'nt Perform this Operation, Because Query is not - \"Prepared\" "));
        return nullptr;
    }
    TQuery &q = *m_test;
    // The first row's values help to type columns without a declared type. With no row such a
    // column gets an invalid value and so becomes "C".
    const bool hasRow = q.Active() && !q.IsEmpty();
    if (hasRow)
        q.First();
    // Fields are added to those already listed, so runTest empties the list first; a second direct
    // call would list them twice. The pointer returned is to the member and is not the caller's to
    // delete.
    for (int i = 0; i < q.FieldCount(); ++i)
        OutputFields << TSelectedFields{q.FieldNames().at(i),
                                        OutputFieldType(q.FieldDeclTypes().value(i), hasRow ? q.Fields(i).Value() : QVariant()),
                                        80};
    return &OutputFields;
}

void TSQL::runTest(bool execute)
{
    if (execute) {
        m_test->ExecSQL();
    } else {
        m_test->Open();
        // Listing has to follow the opening, because the names and types come from the open test
        // query.
        OutputFields.clear();
        ListOutputFields();
    }
    // Set last, so a run that throws does not reach it. From here SetPrepared does nothing until
    // OpenSQL(false).
    Opened = true;
}

void TSQL::OpenSQL(bool value)
{
    // Preparing comes before the run, since ListOutputFields refuses a SQL that is not prepared.
    if (value && !Prepared)
        SetPrepared(true);
    const bool execute = ReportFlagOn(FunctionSQL) || ReportFlagOn(UtilSQL);
    syncText();
    if (!value) {
        m_query->Close();
        m_test->Close();
        Opened = false;
        return;
    }

    // Inside the caller's transaction the statements stay until the caller rolls back (a utility SQL's table is
    // then seen by the report SQLs of the same run); otherwise in one of our own that is never committed.
    const RolledBackRun run(DatabaseName);
    // Declared after the transaction and therefore destroyed before it: the inner query is closed
    // when the rollback comes. Being a destructor, it also runs when the second try throws.
    struct Restore
    {
        TSQL &sql;
        ~Restore()
        {
            sql.m_query->Close();
            sql.m_query->SetSQL(sql.SQLText);
        }
    } restore{*this};

    m_query->Close();
    m_test->Close();
    m_test->SetDatabaseName(DatabaseName);
    QString text = m_query->SQL();
    // Even the first try puts the designer's values into the braces; sample values are for named
    // parameters only.
    if (HasDynamicPart(text))
        text = ResolveDynamicPart(text);
    m_test->SetSQL(text);
    try {
        SetTestParameters(*m_test);
        runTest(execute);
        return;
    } catch (const Exception &) {
        // Tried again with the designer's own values.
    }
    try {
        m_test->Close();
        // Starts again from the raw text, braces included, because BindDesignerParameters resolves
        // them itself before it binds.
        m_test->SetSQL(SQLText);
        BindDesignerParameters(*m_test);
        runTest(execute);
    } catch (const Exception &e) {
        m_test->Close();
        // A failed "drop " statement ends here without an error, with the test query closed. The
        // blank belongs to the comparison, so "dropped" does not match.
        if (m_test->SQL().trimmed().toLower().left(5) != QLatin1String("drop "))
            throw EDatabaseError(e.Message() + QStringLiteral(". Error in Opening SQL -") + QueryName);
    }
}

void TSQL::EditSQL(QObject *sender)
{
    if (!RunTextDialog)
        return;
    // Both lists have to be taken around SetSQLText, as each is read from the text in force at
    // that moment.
    ParamsBefore = ParameterList();
    const QString old = SQLText;
    SetSQLText(RunTextDialog(QueryName, SQLText));
    // Blanks at the ends alone do not count as a change here, although SetSQLText does store them.
    if (old.trimmed() != SQLText.trimmed() && ReportFlagOn(ForParams) && OnParamSQLChanged)
        OnParamSQLChanged(this);
    ParamsAfter = ParameterList();
    // The inspector's window is recognised by its class name; when the edit came from there, its
    // row is not written from here.
    const bool fromInspector =
        sender && QString::fromLatin1(sender->metaObject()->className()).toLower() == QLatin1String("tfrmproperties");
    if (!fromInspector && InspectorRow)
        InspectorRow(QStringLiteral("SQLTEXT"), SQLText);
    // A function SQL stops here: neither the parameter event nor the selection follows.
    if (ReportFlagOn(FunctionSQL))
        return;
    if (ParametersChanged(ParamsBefore, ParamsAfter) && OnParametersChanged)
        OnParametersChanged(sender);
    if (OnSelect)
        OnSelect(this);
}

QString ReplaceDynamicParts(const QString &text, const std::function<QString(const QString &name)> &valueOf)
{
    QString resolved = text;
    QString previousName, previousValue;
    bool havePrevious = false;
    qsizetype from = 0;
    for (;;) {
        const qsizetype open = resolved.indexOf(u'{', from);
        if (open < 0)
            break;
        const qsizetype close = resolved.indexOf(u'}', open + 1);
        if (close < 0)
            break;
        const QString name = resolved.mid(open + 1, close - open - 1);
        const QString key = name.trimmed().toLower();
        // Only the value just before is remembered: "{a}{A}{b}" asks valueOf twice, "{a}{b}{a}"
        // three times.
        if (!havePrevious || key != previousName) {
            previousValue = valueOf(name);
            previousName = key;
            havePrevious = true;
        }
        resolved.replace(open, close - open + 1, previousValue);
        // With "x{a}y" and the value "{b}", the search goes on at position 4, the "y", so an
        // inserted value cannot make the loop endless.
        from = open + previousValue.size();
    }
    return resolved;
}

TQuery *TestOpenSQL(TSQL *sql)
{
    if (!sql)
        return nullptr;
    sql->OpenSQL(true);
    // An executed statement leaves the test query inactive and gives null. The query stays owned
    // by the SQL, and its rows last until the next test.
    return sql->TestQuery().Active() ? &sql->TestQuery() : nullptr;
}

QString OutputFieldType(const QString &declaredType, const QVariant &firstValue)
{
    const QString type = declaredType.trimmed().toUpper();
    // A null or missing first value is no number, so the column becomes "C".
    if (type.isEmpty()) {
        const int id = firstValue.typeId();
        return id == QMetaType::LongLong || id == QMetaType::Int || id == QMetaType::Double ? QStringLiteral("N")
                                                                                              : QStringLiteral("C");
    }
    // A prefix test, so "DATETIME" is a date as well; below, a word may stand anywhere, as in
    // "BIGINT".
    if (type.startsWith(QLatin1String("DATE")))
        return QStringLiteral("D");
    // SQLite's affinity words for whole and real numbers (a table made by SELECT INTO declares "INT").
    for (const char *word : {"INT", "REAL", "FLOA", "DOUB"})
        if (type.contains(QLatin1String(word)))
            return QStringLiteral("N");
    return QStringLiteral("C");
}
