/*
 * Runs one report parameter: its type, its value, the editor shown for it and the list the user
 * picks from. The list comes from a parameter SQL or from a source table and field, while an
 * expression supplies a value instead; the setters refuse to hold a parameter SQL and an
 * expression together. Filling a list ends in ReadRows, which builds the keys and the shown texts
 * side by side, so one index serves both. PushToEvaluator then turns the picked index into a key,
 * registers it with the evaluator and runs the validation. Changes are announced through the
 * Changed and LayoutChanged callbacks.
 */
#include "designer/PrmField.h"

#include "designer/SQL.h"
#include "expr/UParse.h"
#include "foundation/uGeneralFunctions.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/RolledBackRun.h"
#include "platform/SqlDialect.h"
#include "platform/TQuery.h"

namespace {

bool Blank(const QString &text)
{
    return text.trimmed().isEmpty();
}

void Warn(const QString &text)
{
    MessageDlg(text, TMsgDlgType::mtWarning, mbOK);
}

const QString BothSetWarning = QStringLiteral("Both SQL and Expression cannot be set.");

} // namespace

TPrmField::TPrmField() = default;

TPrmField::~TPrmField() = default;

QChar TPrmField::TypeLetter() const
{
    return ReportLetter(DataType);
}

bool TPrmField::Multi() const
{
    return ReportFlagOn(Multiselect);
}

void TPrmField::Notify() const
{
    if (Changed)
        Changed();
}

// ---- Setters

void TPrmField::SetDataType(const QString &text)
{
    if (text == DataType)
        return;
    // DataType must be stored before the switch, because TypeLetter reads it. A date that is
    // already valid is kept when the type changes to a date.
    DataType = text;
    switch (TypeLetter().unicode()) {
    case u'd':
        // The picker starts at today's date.
        if (!Date.isValid())
            Date = Clock::today();
        Shown = Editor::Date;
        ParamValue = ShortDateText(Date);
        break;
    case u'n':
    case u'c':
        Shown = Multi() ? Editor::CheckList : Editor::Combo;
        break;
    default:
        Shown = Editor::None;
        break;
    }
    Notify();
}

void TPrmField::SetParamValue(const QString &text)
{
    const bool date = TypeLetter() == u'd';
    // A blank text leaves a date parameter with the date it has.
    if (date && Blank(text))
        return;
    // The date is read before anything is stored, so a text that is no date changes nothing.
    const QDate picked = date ? TextToDate(text) : QDate();
    ParamValue = text;
    if (date) {
        Date = picked;
    } else {
        ComboText = text;
        // The index is -1 when the text is not in the list. PushToEvaluator looks up the key by
        // this index, so text and index have to change together.
        ItemIndex = DropDownList ? int(ComboItems.indexOf(text)) : -1;
    }
    Notify();
}

void TPrmField::SetCaption(const QString &text)
{
    Caption = text;
    if (TreeNode)
        TreeNode(text);
    Notify();
}

void TPrmField::SetDecimals(qint32 n)
{
    // Set the data type first: a count given while the type does not start with N is taken as 0.
    if (DataType.trimmed().left(1).toUpper() != QLatin1String("N"))
        n = 0;
    if (n != Decimals)
        Decimals = n;
}

void TPrmField::SetExpression(const QString &text)
{
    if (text == Expression)
        return;
    // A refusal leaves the old expression in force. Blank text passes even while a query is set,
    // so an expression can still be cleared.
    if (ParamSQLPointer && !Blank(text)) {
        Warn(BothSetWarning);
        return;
    }
    Expression = text;
    // The new expression takes effect at once: PrepareList evaluates it when there is no query, no
    // source field and no date editor.
    PrepareList();
}

void TPrmField::SetParamSQLPointer(TQuery *query)
{
    if (query == ParamSQLPointer)
        return;
    if (query && !Blank(Expression)) {
        Warn(BothSetWarning);
        return;
    }
    // Stored before FillList, which reads through this pointer. If the fill fails outside loading,
    // ForgetParamSQL calls this setter again with null, so the pointer can be null once FillList
    // returns.
    ParamSQLPointer = query;
    if (query) {
        DropDownList = true;
        Notify();
        FillList();
    } else {
        DropDownList = false;
        // Without a query the check list goes too. Switching off is never refused by
        // RefuseMultiselect, so this works whatever state the SQL is in.
        SetMultiselect(QStringLiteral("False"));
        ParamSQL = nullptr;
        Notify();
    }
}

void TPrmField::SetParamSQL(TSQL *sql)
{
    TSQL *const old = ParamSQL;
    // Set ahead of the pointer, because SetParamSQLPointer fills the list at once and FillList
    // takes its text from ParamSQL.
    ParamSQL = sql;
    SetParamSQLPointer(sql ? &sql->Query() : nullptr);
    // When the query is refused because an expression is set, the old pointer is still there, so
    // the old TSQL goes back beside it.
    if (ParamSQLPointer != (sql ? &sql->Query() : nullptr))
        ParamSQL = old;
}

void TPrmField::ForgetParamSQL()
{
    SetParamSQLPointer(nullptr);
    // The setter returns early when the pointer is already null, so ParamSQL is cleared here as
    // well.
    ParamSQL = nullptr;
}

void TPrmField::SetSourceField(const QString &text)
{
    // Only blanking the source field of a multiselect parameter asks first; any answer but Yes
    // leaves field, table and multiselect untouched.
    if (!Blank(SourceField) && Blank(text) && Multi()) {
        if (MessageDlg(QStringLiteral("This is a Multiselect field. Are you sure you want to remove Source Field?"),
                       TMsgDlgType::mtConfirmation, mbYes | mbNo)
            != mrYes)
            return;
        SetMultiselect(QStringLiteral("False"));
    }
    if (text == SourceField)
        return;
    // A new field drops the table, so callers set the field first and the table second. The
    // table's setter then reads the list with the new field.
    SetSourceTable(QString());
    SourceField = text;
    if (text.isEmpty()) {
        DropDownList = false;
        Notify();
    }
}

void TPrmField::SetSourceTable(const QString &text)
{
    if (text == SourceTable)
        return;
    SourceTable = text;
    if (Blank(text))
        return;
    // Forgetting the last SELECT makes FillFromSQL read again instead of keeping the rows of the
    // previous table.
    ListSQL.clear();
    FillFromSQL(SourceTableSQL());
}

QString TPrmField::SourceTableSQL() const
{
    // The table name is put in upper case and the field keeps its case: party and Name select
    // PARTYID and Name from PARTY, key first and shown text second, as ReadRows expects. A name
    // that is no valid identifier gives empty text, which FillFromSQL does not run.
    const QString table = SourceTable.trimmed().toUpper();
    const QString field = SourceField.trimmed();
    if (!SqlDialect::IsValidIdent(table + QStringLiteral("ID")) || !SqlDialect::IsValidIdent(field))
        return {};
    return QStringLiteral("SELECT ") + SqlDialect::quoteIdent(table + QStringLiteral("ID")) + u','
           + SqlDialect::quoteIdent(field) + QStringLiteral(" FROM ") + SqlDialect::quoteIdent(table);
}

void TPrmField::SetMultiselect(const QString &text)
{
    if (text == Multiselect || RefuseMultiselect(text))
        return;
    Multiselect = text;
    if (!ReportFlagOn(text)) {
        Shown = TypeLetter() == u'd' ? Editor::Date : Editor::Combo;
        CheckListEnabled = false;
        if (OnMultiselectChanged)
            OnMultiselectChanged(this, false);
        ApplyLayout(false);
    } else {
        Shown = Editor::CheckList;
        CheckListEnabled = true;
        // The rows already loaded move over without another read. Their order is kept, so
        // KeyValues still matches by index, and all ticks start off.
        CheckItems = ComboItems;
        Ticked = QList<bool>(CheckItems.size(), false);
        if (OnMultiselectChanged)
            OnMultiselectChanged(this, true);
        ApplyLayout(true);
    }
}

bool TPrmField::RefuseMultiselect(const QString &text)
{
    if (!ReportFlagOn(text))
        return false;
    if (!ParamSQLPointer) {
        // A source field needs no parameter SQL, since its SELECT is built here and takes no
        // parameters.
        if (!Blank(SourceField))
            return false;
        ShowMessage(QStringLiteral("SQL does not exist."));
        return true;
    }
    const QString sql = ParamSQL ? ParamSQL->SQLText : ParamSQLPointer->SQL();
    if (!ParamSQLPointer->ParamNames().isEmpty() || HasDynamicPart(sql)) {
        ShowMessage(QStringLiteral("SQL must not contain any parameters"));
        return true;
    }
    return false;
}

void TPrmField::ApplyLayout(bool multi)
{
    MultiLayout = multi;
    // Only the single-value layout sets a position: order 2 with a BaseTop of 10 gives a Top of
    // 70. The multi layout leaves size and place as they were.
    if (!multi) {
        Height = 21;
        Width = 250;
        Top = PrmOrder * 30 + BaseTop;
        Left = 5;
    }
    Notify();
    if (LayoutChanged)
        LayoutChanged();
}

// ---- Rules

void TPrmField::PushToEvaluator()
{
    // For a parameter with a query, the key replaces the shown text: if row 1 is picked and its
    // key is 7, both Name and Name plus ID are registered as 7. With no row picked, a character
    // parameter sends 101010 and a numeric one an empty text. Dates pass on ParamValue as it
    // stands.
    const QChar letter = TypeLetter();
    if (letter == u'c') {
        ParamValue = ComboText;
        if (ParamSQLPointer) {
            ParamValue = ItemIndex < 0 ? QStringLiteral("101010") : KeyValues.value(ItemIndex);
            if (Evaluator)
                Evaluator->RegisterVariable(Name + QStringLiteral("ID"), u'n', ParamValue);
        }
    } else if (letter == u'n') {
        if (ParamSQLPointer) {
            ParamValue = ItemIndex < 0 ? QString() : KeyValues.value(ItemIndex);
            if (Evaluator)
                Evaluator->RegisterVariable(Name + QStringLiteral("ID"), letter, ParamValue);
        } else {
            ParamValue = ComboText;
        }
    }
    if (Evaluator)
        Evaluator->RegisterVariable(Name, letter, ParamValue);
    // Runs after the registration, so the validation expression sees the new value.
    if (!Blank(ValidateExpression))
        Validate();
}

void TPrmField::CheckListExit()
{
    // Several keys joined by commas are text, so the type is made Character before they are
    // stored.
    if (TypeLetter() != u'c')
        SetDataType(QStringLiteral("Character"));
    ParamValue = TickedKeys();
}

QString TPrmField::TickedKeys() const
{
    // Ticked keys 4 and 9 give "4, 9, ": the separator follows the last key too. Nothing ticked
    // gives an empty text.
    QString keys;
    for (qsizetype i = 0; i < Ticked.size(); ++i)
        if (Ticked[i])
            keys += KeyValues.value(i) + QStringLiteral(", ");
    return keys;
}

void TPrmField::DateChange()
{
    ParamValue = ShortDateText(Date);
}

void TPrmField::PrepareList()
{
    if (OnSelect)
        OnSelect(this);
    if (Shown == Editor::Date)
        return;
    if (!ParamSQLPointer) {
        if (Blank(Expression) && Blank(SourceField))
            return;
        // Without a query, the source field wins over the expression.
        if (!Blank(SourceField))
            FillList();
        else
            EvaluateExpression();
        return;
    }
    const bool empty = Multi() ? CheckItems.isEmpty() : ComboItems.isEmpty();
    // A query with parameters is read on every call, since their values may have changed; one
    // without is read only while its list is empty.
    if (!ParamSQLPointer->ParamNames().isEmpty() || empty)
        FillList();
}

void TPrmField::EvaluateExpression()
{
    if (!Evaluator)
        return;
    if (!Evaluator->Evaluate(Expression)) {
        ShowMessage(QStringLiteral("Invalid Expression."));
        return;
    }
    // Going through SetParamValue keeps the combo text and index in step with the result.
    SetParamValue(Evaluator->Result.toString());
}

void TPrmField::Validate()
{
    if (!Evaluator)
        return;
    if (!Evaluator->Evaluate(ValidateExpression)) {
        ShowMessage(QStringLiteral("Invalid Validate Expression"));
        return;
    }
    // Case does not matter: T passes silently and F shows the standard message. Any other result
    // is itself the message, shown in lower case. The value is kept in each case.
    const QString result = Evaluator->Result.toString().toLower();
    if (result != QLatin1String("t"))
        ShowMessage(result == QLatin1String("f") ? QStringLiteral("Invalid input") : result);
}

bool TPrmField::ReadRows(TQuery &query, bool warnMissingColumn)
{
    KeyValues.clear();
    ComboItems.clear();
    CheckItems.clear();
    Ticked.clear();
    ItemIndex = -1;
    const bool numeric = DataType.trimmed().left(1).toUpper() == QLatin1String("N");
    for (query.First(); !query.Eof(); query.Next()) {
        // The columns are checked per row, so a query that returns no rows is not reported as too
        // narrow.
        bool missing = query.FieldCount() < 2;
        QString text = missing ? QString() : query.Fields(1).AsString();
        // A parameter SQL's empty second column gives way to its third for a type that is not numeric.
        if (!missing && warnMissingColumn && !numeric && text.isEmpty()) {
            // For a character parameter the row 7, empty, Cash is listed as Cash; a numeric one
            // keeps the empty text.
            missing = query.FieldCount() < 3;
            if (!missing)
                text = query.Fields(2).AsString();
        }
        if (missing) {
            if (warnMissingColumn) {
                ForgetParamSQL();
                Warn(QStringLiteral("Query must atleast contain two fields."));
            }
            return false;
        }
        if (Multi()) {
            CheckItems << text;
            Ticked << false;
        } else {
            ComboItems << text;
        }
        // Added only once the row's text is in, so index i means the same row in both lists.
        KeyValues << query.Fields(0).AsString();
    }
    return true;
}

void TPrmField::FillList()
{
    if (!Blank(SourceField)) {
        FillFromSQL(SourceTableSQL());
        return;
    }
    if (!ParamSQLPointer) {
        ShowMessage(QStringLiteral("parameter not found"));
        return;
    }
    TQuery &query = *ParamSQLPointer;
    query.Close();
    KeyValues.clear();
    // The dynamic parts are filled in from the SQL's own text every time, and the text goes back after the rows are
    // read, so the next list sees the parameters' values then.
    const QString own = ParamSQL ? ParamSQL->SQLText : query.SQL();
    struct Restore
    {
        // Held by reference, because ForgetParamSQL may null ParamSQLPointer before this scope
        // ends. The destructor also runs on the error return.
        TQuery &query;
        QString text;
        ~Restore()
        {
            query.Close();
            query.SetSQL(text);
        }
    } restore{query, own};
    QString text = own;
    // The callback answers a type letter followed by the value: n12 yields 12. An empty value
    // becomes 04031977 for n and system for other letters but d, or when there is no answer at
    // all.
    const auto valueText = [this](const QString &name) {
        const QString typed = ValueCallback ? ValueCallback(name) : QString();
        const QString value = typed.mid(1);
        switch (typed.isEmpty() ? QChar().unicode() : typed.front().toLower().unicode()) {
        case u'd':
            return ShortDateText(TextToDate(value));
        case u'n':
            return value.isEmpty() ? QStringLiteral("04031977") : value;
        default:
            return value.isEmpty() ? QStringLiteral("system") : value;
        }
    };
    try {
        text = ReplaceDynamicParts(own, valueText);
        query.SetSQL(text);
        for (const QString &name : query.ParamNames()) {
            const QString typed = ValueCallback ? ValueCallback(name) : QString();
            const QString value = typed.mid(1);
            if (!typed.isEmpty() && typed.front().toLower() == u'd')
                query.ParamByName(name).SetAsDate(TextToDate(value));
            else
                query.ParamByName(name).SetAsString(value);
        }
        const RolledBackRun run(query.DatabaseName());
        query.Open();
    } catch (const Exception &) {
        // While loading, the failure is listed once per text and the SQL is kept. Otherwise the
        // SQL is dropped and the user is warned.
        if (IsLoading && IsLoading()) {
            const QString error = QStringLiteral("Invalid ParamSQL: ") + text;
            if (LoadErrors && !LoadErrors->contains(error))
                LoadErrors->append(error);
            if (CancelRunAfterLoading)
                CancelRunAfterLoading();
        } else {
            ForgetParamSQL();
            Warn(QStringLiteral("Invalid SQL statement."));
        }
        return;
    }
    ReadRows(query, true);
    Notify();
}

void TPrmField::FillFromSQL(const QString &sql)
{
    const bool filled = Multi() ? !CheckItems.isEmpty() : !ComboItems.isEmpty();
    // The same SELECT is not run twice while its rows are still listed; an empty list is always
    // tried again.
    if (sql == ListSQL && filled)
        return;
    if (ListSQL.isEmpty())
        ListSQL = sql;
    if (sql.isEmpty())
        return;
    if (!m_listQuery)
        m_listQuery = std::make_unique<TQuery>(nullptr, ListDatabaseName);
    TQuery &query = *m_listQuery;
    // The query object is reused, so the database name is set each time in case it has changed
    // since the object was made.
    query.SetDatabaseName(ListDatabaseName);
    query.SetSQL(sql);
    try {
        const RolledBackRun run(ListDatabaseName);
        query.Open();
    } catch (const Exception &) {
        // A failed source read is silent and leaves the present lists as they were.
        return;
    }
    DropDownList = true;
    ReadRows(query, false);
    query.Close();
    Notify();
}

bool TPrmField::EditorKeyPress(const QString &text, const QString &key) const
{
    const QString type = DataType.trimmed().left(1).toUpper();
    const bool digit = key.size() == 1 && key.front().isDigit();
    if (type == QLatin1String("N")) {
        if (Decimals > 0) {
            const qsizetype dot = text.indexOf(u'.');
            if (dot >= 0 && !digit)
                return false;
            if (dot < 0 && key == QLatin1String("."))
                return true;
            // The text is the content before the key. With 2 decimals, 12.3 takes another digit
            // and 12.34 takes none.
            if (dot >= 0 && text.size() - dot - 1 >= Decimals)
                return false;
        } else if (!digit) {
            return false;
        }
        return text.size() < 50;
    }
    if (type == QLatin1String("C"))
        return text.size() < 50;
    return true;
}

void TPrmField::SelectAll()
{
    // Only the ticks change here; ParamValue follows when CheckListExit collects the keys.
    for (bool &t : Ticked)
        t = true;
    Notify();
}

void TPrmField::InvertSelection()
{
    for (bool &t : Ticked)
        t = !t;
    Notify();
}
