/*
 * Fills the SQL of an IView's queries from the fields of an open document. Text passes through
 * expand, which turns group lists and brace parts into named parameters with values; the callers
 * then set the new SQL and bind those values, in that order, because the parameters exist only
 * once the text holds them. BindParameters goes on to the ordinary parameters and registers their
 * texts as evaluator variables, while PrepareUtilSQL handles one query and stops after the
 * expanded ones. The group methods share GroupNoList: it feeds the bound lists, and it decides
 * whether the record just read counts as selected.
 */
#include "query/uIKorvexQuery.h"

#include "docstore/SqlTemplate.h"
#include "foundation/TKorvexQueryDM.h"
#include "foundation/uGeneralFunctions.h"
#include "platform/Exception.h"
#include "platform/TQuery.h"
#include "query/IDocumentFields.h"

#include <QRegularExpression>

namespace {

// The value an empty document date binds, as the parameter form binds it.
const QDate EmptyDate(1977, 3, 4);

// Blanks and case do not matter: " T " is set, while an empty text or "true" is not.
bool FlagSet(const QString &text)
{
    return text.trimmed().compare(QLatin1String("t"), Qt::CaseInsensitive) == 0;
}

bool IsGroupParameter(const QString &name)
{
    return name.compare(QLatin1String("groupno"), Qt::CaseInsensitive) == 0
           || name.compare(QLatin1String("gno"), Qt::CaseInsensitive) == 0;
}

// A type letter as the binding reads it: "n" and "f" are numbers.
QChar BindLetter(QChar type)
{
    const QChar t = type.toLower();
    return t == u'f' ? QChar(u'n') : t;
}

// The brace parts' values: the document's fields read for DocRow, typed by the IView's parameter of the name
// (else by the field); a number field with a chosen key gives the key.
class DocumentValues : public ISqlValueReader
{
public:
    // Must be assigned before FieldType runs, since calling an empty std::function throws.
    std::function<QChar(const QString &)> DeclaredType;   // null QChar when the IView declares none
    IDocumentFields *Fields = nullptr;
    int Row = 0;

    // The declared type wins over the field's own, so a field holding text can still be bound as a
    // number. Without a document the type is "c".
    QChar FieldType(const QString &name) override
    {
        const QChar declared = DeclaredType(name);
        if (!declared.isNull())
            return BindLetter(declared);
        return Fields ? Fields->GetFieldValue(name, Row).Type : QChar(u'c');
    }
    // The row argument is ignored in favour of Row, which expand sets from DocRow.
    QString FieldValue(const QString &name, int) override
    {
        if (!Fields)
            return {};
        const TDocumentFieldValue v = Fields->GetFieldValue(name, Row);
        // A key above 0 replaces the shown text: a number field showing "Smith" with Number 42
        // gives "42". With Number 0 the text itself is returned.
        if (FieldType(name) == u'n' && v.Number > 0)
            return FloatToText(v.Number);
        return v.Text;
    }
    // One element only: when Row is -1, the joined text of the rows stays a single value.
    QStringList FieldValues(const QString &name) override { return {FieldValue(name, Row)}; }
    double FieldId(const QString &, int) override { return 0; }
};

} // namespace

// Reads "3,,7" as 3, 0, 7: an empty item between commas counts as 0, and order and duplicates are
// kept. An item that does not parse throws, so no partial list reaches the SQL.
QList<double> TIKorvexQuery::GroupNumbers() const
{
    const QString list = GroupNoList.trimmed().isEmpty() ? QStringLiteral("0") : GroupNoList;
    QList<double> numbers;
    for (const QString &item : list.split(u',')) {
        const QString t = item.trimmed();
        if (t.isEmpty()) {
            numbers << 0;
            continue;
        }
        bool ok = false;
        const double n = t.toDouble(&ok);
        if (!ok)
            throw Exception(QStringLiteral("Invalid group number: ") + t);
        numbers << n;
    }
    return numbers;
}

bool TIKorvexQuery::IsSelectedGroupNo(double number) const
{
    for (const QString &item : GroupNoList.split(u',')) {
        bool ok = false;
        const double n = item.trimmed().isEmpty() ? 0 : item.trimmed().toDouble(&ok);
        if ((ok || item.trimmed().isEmpty()) && n == number)
            return true;
    }
    return false;
}

// Scans QueryParams by name, ignoring case and outer blanks. The outputs are written only on a
// match, which lets callers preset defaults. The scan moves the data set's cursor and puts it back
// on the first row, so it must not be called from inside a loop over QueryParams.
bool TIKorvexQuery::findParameter(const QString &name, QChar &type, QString &declared)
{
    TQuery &params = *DefinitionQuery(QStringLiteral("QueryParams"));
    if (!params.Active())
        return false;
    for (params.First(); !params.Eof(); params.Next()) {
        const QString n = params.FieldByName(QStringLiteral("ParamName")).AsString().trimmed();
        if (n.compare(name.trimmed(), Qt::CaseInsensitive) != 0)
            continue;
        const QString t = params.FieldByName(QStringLiteral("ParamType")).AsString().trimmed();
        type = t.isEmpty() ? QChar(u'c') : t.front().toLower();
        declared = n;
        params.First();
        return true;
    }
    params.First();
    return false;
}

TExpandedSql TIKorvexQuery::expand(const QString &text)
{
    TExpandedSql x;
    x.Sql = text;
    // "in (:groupno)" and "in (:gno)": one bound number per selected group. The list opens with a blank, so the
    // brace expansion below never reads the generated names as a list of its own.
    static const QRegularExpression groupList(QStringLiteral("\\bin\\s*\\(\\s*:(groupno|gno)\\s*\\)"),
                                              QRegularExpression::CaseInsensitiveOption);
    if (groupList.match(x.Sql).hasMatch()) {
        const QList<double> numbers = GroupNumbers();
        QStringList names;
        for (const double n : numbers) {
            // Numbering starts at 1 from the names collected so far. With GroupNoList "3,7", "in
            // (:gno)" becomes "in ( :gno__1, :gno__2)" with 3 and 7 as values. The replace below
            // changes each occurrence of the list to the same names, so a text with two lists
            // still needs only one set of values.
            const QString p = QStringLiteral("gno__") + QString::number(x.ParamNames.size() + 1);
            x.ParamNames << p;
            x.ParamValues << n;
            names << u':' + p;
        }
        x.Sql.replace(groupList, QStringLiteral("in ( ") + names.join(QLatin1String(", ")) + u')');
    }
    if (!x.Sql.contains(u'{'))
        return x;
    DocumentValues values;
    values.Fields = DocManager;
    values.Row = DocRow;
    values.DeclaredType = [this](const QString &name) {
        QChar type;
        QString declared;
        // The null QChar tells FieldType that nothing is declared and the field's own type
        // applies.
        return findParameter(name, type, declared) ? type : QChar();
    };
    TExpandedSql braces = SqlTemplate::Expand(x.Sql, values, DocRow);
    // Names and values are paired by index, so both lists must be joined in the same order.
    braces.ParamNames = x.ParamNames + braces.ParamNames;
    braces.ParamValues = x.ParamValues + braces.ParamValues;
    return braces;
}

void TIKorvexQuery::BindParameters()
{
    TQuery &sqls = *DefinitionQuery(QStringLiteral("QuerySQL"));
    for (sqls.First(); !sqls.Eof(); sqls.Next()) {
        // Rows flagged for parameters, utility or function SQL are not bound here.
        if (FlagSet(sqls.FieldByName(QStringLiteral("ForParams")).AsString())
            || FlagSet(sqls.FieldByName(QStringLiteral("UtilSQL")).AsString())
            || FlagSet(sqls.FieldByName(QStringLiteral("FunctionSQL")).AsString()))
            continue;
        const QString id = sqls.FieldByName(QStringLiteral("QuerySQLid")).AsString();
        // The query component is found by its id: row 12 belongs to "Q12". A missing data module
        // ends in the same exception as a missing query.
        TQuery *q = DataModule() ? DataModule()->FindQuery(QStringLiteral("Q") + id) : nullptr;
        if (!q)
            throw EDatabaseError(QStringLiteral("Query Not Found : ") + id);
        const TExpandedSql x = expand(q->SQL());
        q->SetSQL(x.Sql);
        for (qsizetype i = 0; i < x.ParamNames.size(); ++i)
            q->ParamByName(x.ParamNames[i]).SetValue(x.ParamValues[i]);
        for (const QString &name : q->ParamNames()) {
            // Already bound from the expansion; going on would overwrite the value with that of a
            // document field named like the generated parameter.
            if (x.ParamNames.contains(name, Qt::CaseInsensitive))
                continue;
            if (name.compare(QLatin1String("parentdocid"), Qt::CaseInsensitive) == 0) {
                q->ParamByName(name).SetAsFloat(ParentDocId);
                continue;
            }
            // A group parameter still present here stood outside an "in (...)" list; it has no
            // single value and gets none from this loop.
            if (IsGroupParameter(name))
                continue;
            // These defaults survive when findParameter finds nothing: type "c" and the name as
            // the SQL spells it.
            QChar type = u'c';
            QString declared = name;
            // A parameter the IView does not declare is bound as text from the field of its name.
            findParameter(name, type, declared);
            const TDocumentFieldValue v = DocManager ? DocManager->GetFieldValue(name, DocRow) : TDocumentFieldValue{};
            const QChar letter = BindLetter(type);
            TParam &p = q->ParamByName(name);
            if (letter == u'n') {
                const QString t = StripSeparators(v.Text).trimmed();
                // The chosen key comes first, then the text as a number, and 0 for an empty text.
                // Number 42 binds 42 whatever the text says.
                p.SetAsFloat(v.Number > 0 ? v.Number : t.isEmpty() ? 0.0 : TextToFloat(t));
            } else if (letter == u'd') {
                p.SetAsDate(v.Text.trimmed().isEmpty() ? EmptyDate : TextToDate(v.Text.trimmed()));
            } else if (letter == u'c') {
                p.SetAsString(v.Text);
            } else {
                // Other type letters are neither bound nor registered as variables.
                continue;
            }
            // The variable receives the field's text, not the bound value: where a key was bound,
            // expressions still see what the document shows. It is registered under the declared
            // spelling of the name.
            Evaluator().RegisterVariable(declared, letter, v.Text);
        }
    }
    sqls.First();
}

void TIKorvexQuery::PrepareUtilSQL(TQuery &query)
{
    // A "{" without its "}" leaves the rest of the text as it is.
    const QString text = query.SQL();
    // Finds where the last complete brace pair ends its claim on the text. In "a {b} c {d" the cut
    // falls on the second "{", so "a {b} c " is expanded and "{d" is appended unchanged. With
    // balanced braces the cut is the text's end.
    qsizetype open = text.indexOf(u'{');
    qsizetype cut = text.size();
    while (open >= 0) {
        const qsizetype close = text.indexOf(u'}', open + 1);
        if (close < 0) {
            cut = open;
            break;
        }
        open = text.indexOf(u'{', close + 1);
    }
    const TExpandedSql x = expand(text.left(cut));
    // Nothing was replaced, so the query keeps its SQL and any values already bound to it.
    if (x.ParamNames.isEmpty() && x.Sql == text.left(cut))
        return;
    query.SetSQL(x.Sql + text.mid(cut));
    for (qsizetype i = 0; i < x.ParamNames.size(); ++i)
        query.ParamByName(x.ParamNames[i]).SetValue(x.ParamValues[i]);
}

// Updates GroupSelected from the groupno of the record just read; GroupEndsHere returns that flag.
// Without such a column, or with an empty value, the flag keeps its previous state, whereas a
// value that is not a number clears it.
void TIKorvexQuery::GroupRecordRead()
{
    const int col = ColumnIndex(QStringLiteral("groupno"));
    if (col < 1)
        return;
    // ColumnIndex counts from 1 while Columns() counts from 0, hence the test above and the
    // subtraction here.
    const TColData &c = Columns()[size_t(col - 1)];
    const QString value = Evaluator().VariableAt(c.Variable).value.trimmed();
    if (value.isEmpty())
        return;
    bool ok = false;
    const double n = StripSeparators(value).toDouble(&ok);
    GroupSelected = ok && IsSelectedGroupNo(n);
}

// After the base class's own preparation, publishes the current values as evaluator variables
// prefixed with "group": a column "city" gives "groupcity", typed like the column. An index
// without an entry in CurrentValues registers an empty value.
void TIKorvexQuery::PrepareGroup()
{
    TKorvexQuery::PrepareGroup();
    for (size_t i = 0; i < Columns().size(); ++i) {
        const TColData &c = Columns()[i];
        Evaluator().RegisterVariable(QStringLiteral("group") + c.ColumnName, c.TypeLetter(), CurrentValues.value(int(i)));
    }
}
