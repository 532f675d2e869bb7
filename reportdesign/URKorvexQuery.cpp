/*
 * Loads a stored report definition into designer components and runs the report as a test.
 * SetQueryName works in a fixed order: the header settles the group and summary ids that
 * loadColumns compares, and the SQLs come before the columns and parameters that look them up by
 * id. In the run, BindParameters expands the brace names in the SQL texts and binds stored values,
 * and OpenResultSQLs opens the result sets with test values, falling back on typed ones. The
 * expansions pass between these two through m_expanded. The definition queries are shared, so a
 * method that moves a cursor has to leave it where the others expect it.
 */
#include "reportdesign/URKorvexQuery.h"

#include "designer/PrmField.h"
#include "designer/Report.h"
#include "designer/ReportButton.h"
#include "designer/SQL.h"
#include "foundation/TKorvexQueryDM.h"
#include "foundation/uGeneralFunctions.h"
#include "platform/Clock.h"
#include "platform/Exception.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"

#include <QHash>

namespace {

// The text of a column of the current row; empty when the data set has no such column.
QString Text(TQuery &q, const char *name)
{
    // Case is ignored because callers spell the same column in different ways. A caller cannot
    // tell a missing column from an empty text.
    const QString wanted = QString::fromLatin1(name);
    for (int i = 0; i < q.FieldCount(); ++i)
        if (q.Fields(i).FieldName().compare(wanted, Qt::CaseInsensitive) == 0)
            return q.Fields(i).AsString();
    return {};
}

// The current row as it is stored: column names lower-cased, NULL as an invalid value.
QVariantMap StoredRow(TQuery &q)
{
    QVariantMap row;
    for (int i = 0; i < q.FieldCount(); ++i) {
        const QVariant v = q.Fields(i).Value();
        // A null that still carries a type becomes a plain invalid QVariant, so isValid() alone
        // tells whether a value was stored. Names that differ only in case share one key, and the
        // later column wins.
        row.insert(q.Fields(i).FieldName().toLower(), v.isNull() ? QVariant() : v);
    }
    return row;
}

qint64 Integer(TQuery &q, const char *name)
{
    // The number passes through a double: a fraction is cut toward zero, so 7.9 gives 7, and whole
    // numbers are exact up to 2 to the power of 53.
    return qint64(TextToFloat(Text(q, name)));
}

double Float(TQuery &q, const char *name)
{
    return TextToFloat(Text(q, name));
}

// The flag rules of the stored columns: the whole lower-cased text "t", the first letter "t", the trimmed
// upper-cased text "T".
bool WholeT(const QString &text)
{
    return text.toLower() == QLatin1String("t");
}

// A padded "T " is on here but off for WholeT, so swapping the two would change how existing rows
// load.
bool TrimmedT(const QString &text)
{
    return text.trimmed().toUpper() == QLatin1String("T");
}

QString TrueFalse(bool on)
{
    return on ? QStringLiteral("True") : QStringLiteral("False");
}

// The date the binding hook gives a stored date that does not convert.
const QDate TestDate(1978, 4, 8);

// The evaluator's value marker of a loaded column.
QString ColumnMarker(QChar letter)
{
    // Only the date letter gets a text in date form; numeric and character columns both get the
    // digits.
    return letter == u'd' ? QStringLiteral("04/03/1977") : QStringLiteral("4031977");
}

// A value reader over two callables, for the brace routine.
class DesignerValues : public ISqlValueReader
{
public:
    // Both callables must be set before the reader is handed over, as calling an empty
    // std::function throws. The index the reader is given is ignored, so a name has a single
    // value.
    std::function<QChar(const QString &)> Type;
    std::function<QString(const QString &)> Value;

    QChar FieldType(const QString &name) override { return Type(name); }
    QString FieldValue(const QString &name, int) override { return Value(name); }
    QStringList FieldValues(const QString &name) override { return {Value(name)}; }
    double FieldId(const QString &, int) override { return 0; }
};

// "{" without a "}" after it.
void CheckBraces(const QString &text)
{
    // "{a} {b" throws because the second brace is never closed. After a pair the search goes on
    // behind its "}", so a "{" within a pair is not looked at by itself: "{a{b}" passes.
    for (qsizetype at = text.indexOf(u'{'); at >= 0; at = text.indexOf(u'{', at + 1)) {
        const qsizetype close = text.indexOf(u'}', at + 1);
        if (close < 0)
            throw Exception(QStringLiteral("Invalid sql ") + text);
        at = close;
    }
}

// The query's text rebuilt by the brace routine, its generated parameters bound; the binding is kept, so that a
// text given again can be bound again.
void ApplyExpanded(TQuery &query, const TExpandedSql &x)
{
    // The generated names belong to the new text, so the values can be bound only after SetSQL.
    // ParamNames and ParamValues run in parallel.
    query.Close();
    query.SetSQL(x.Sql);
    for (qsizetype i = 0; i < x.ParamNames.size(); ++i)
        query.ParamByName(x.ParamNames[i]).SetValue(x.ParamValues[i]);
}

} // namespace

TRKorvexQuery::TRKorvexQuery()
{
    DesignerMode = true;
}

std::unique_ptr<TRKorvexQuery> TRKorvexQuery::Create()
{
    return std::make_unique<TRKorvexQuery>();
}

void TRKorvexQuery::status(const QString &text) const
{
    if (OnStatus)
        OnStatus(text);
}

QString TRKorvexQuery::expressionOf(qint64 id)
{
    // An id below 1 means that no expression is stored, and no lookup is made.
    return id >= 1 ? GetExpression(id) : QString();
}

// The label decides what a failure means: with a label, a missing factory or a null component
// throws; with an empty label the caller gets null and must handle it, as loadParameters does by
// passing over the row.
TReportComponent *TRKorvexQuery::make(const QString &kind, const QString &name, const QString &label)
{
    TReportComponent *c = ComponentFactory ? ComponentFactory(kind, name) : nullptr;
    if (!c && !label.isEmpty())
        throw Exception(QStringLiteral("Error While Creating \"") + label + QStringLiteral("\" Component "));
    return c;
}

// ---------------------------------------------------------------------------------------------------------------
// Loading

void TRKorvexQuery::SetQueryName(const QString &name)
{
    // The definition rows have to be read before any load step, since those only walk the
    // definition queries. The parameter count restarts because loadParameters derives default
    // orders from it. With LoadComponents off the definition is available but no component is
    // made.
    LoadDesignDefinition(name);
    LoadedParamCount = 0;
    if (!LoadComponents)
        return;
    loadHeader();
    loadSQLs();
    loadColumns();
    loadParameters();
    loadBlocks();
    loadButtons();
}

void TRKorvexQuery::loadHeader()
{
    TQuery &m = *DefinitionQuery(QStringLiteral("QueryMaster"));
    auto *r = dynamic_cast<TReport *>(make(QStringLiteral("report"), QString(), QStringLiteral("LABEL")));
    // make has already thrown on null, so this catches a factory that returned a component of
    // another class.
    if (!r)
        throw Exception(QStringLiteral("Error While Creating \"LABEL\" Component "));
    Report = r;
    r->SetCaption(Text(m, "QueryName"));
    // Kept apart from Caption, which loadButtons may later replace with the caption of the
    // report's menu row.
    r->StoredName = r->Caption;
    if (Names)
        *Names << r->Caption;
    r->NextQueryName = Text(m, "NextQueryname");
    r->SetHeading1(Text(m, "QueryHeading1"));
    r->SetHeading2(Text(m, "QueryHeading2"));
    r->SetHeading3(Text(m, "QueryHeading3"));
    r->QueryFooter1 = Text(m, "QUERYFOOTER1");
    r->QueryFooter2 = Text(m, "QUERYFOOTER2");
    r->QueryFooter3 = Text(m, "QUERYFOOTER3");
    r->PageFooter1 = Text(m, "PAGEFOOTER1");
    r->PageFooter2 = Text(m, "PAGEFOOTER2");
    r->PageFooter3 = Text(m, "PAGEFOOTER3");
    r->TrailingSpace = qint32(Integer(m, "TRAILINGSPACE"));
    r->TotalSeparator = ReportFlagOn(Text(m, "TOTALSEPARATOR"));
    r->FontBold = TrueFalse(Text(m, "FONTBOLD").trimmed().toLower() == QLatin1String("t"));

    // The stored id counts only while no group name is stored. A name wins over it and is looked
    // up among the columns; when no column matches, the id stays 0, which loadColumns takes as "no
    // group column".
    GroupColumnId = Integer(m, "GroupFieldId");
    if (const QString group = Text(m, "GroupField"); !group.isEmpty()) {
        GroupColumnId = 0;
        TQuery &cols = *DefinitionQuery(QStringLiteral("QueryCols"));
        for (cols.First(); !cols.Eof(); cols.Next())
            if (Text(cols, "ColumnName").compare(group, Qt::CaseInsensitive) == 0) {
                GroupColumnId = Integer(cols, "QueryColsid");
                break;
            }
        // loadColumns and others walk the same query, so the cursor goes back to the first row.
        cols.First();
    }
    SummaryColumnId = Integer(m, "SummaryFieldId");

    r->ReportTransId = Text(m, "ReportTransid");
    r->TransId = Text(m, "Transid");
    r->RecordIdColumn = Text(m, "RecordidColumn");
    r->PaperSize = qint32(Integer(m, "PaperSize"));
    r->Orientation = qint32(Integer(m, "Orientation"));
    r->PaperSizeNew = Text(m, "PaperSizeNew");
    r->OrientationNew = Text(m, "OrientationNew");
    r->LinesPerPage = qint32(Integer(m, "LinesPerPage"));
    r->Source = Text(m, "Source");
    r->NoOfCopies = qint32(Integer(m, "NoOfCopies"));
    r->FontName = Text(m, "FontName");
    r->FontSize = qint32(Integer(m, "FontSize"));
    r->CaptionColumn = Text(m, "CaptionColumn");
    r->System = Text(m, "System").toUpper() == QLatin1String("T");
    const QString factor = Text(m, "factor");
    // A blank factor counts as 1. A stored one is passed on untrimmed.
    r->SetFactor(factor.trimmed().isEmpty() ? QStringLiteral("1") : factor);
    const qint64 filter = Integer(m, "FilterExprn");
    r->SetFilterExpression(filter > 0 ? GetExpression(filter) : QString());
    r->GrandTotal = Text(m, "GrandTotal");
    r->PrintPageTotal = Text(m, "PrintPageTotal");
    r->PrintLogo = Text(m, "PrintLogo");
    r->AlwaysGetParam = Text(m, "AlwaysgetParam");
    r->RowSeparator = Text(m, "RowSeparator");
    r->Condensed = Text(m, "CondensedMode");
    // This flag must be exactly "t" or "T", while ShowDialog on the next line also accepts blanks
    // around the letter.
    r->SetShowWithRecord(TrueFalse(WholeT(Text(m, "ShowWithRecord"))));
    r->ShowDialog = TrueFalse(TrimmedT(Text(m, "SHOWDIALOG")));
    r->OnDoubleClick = qint32(Integer(m, "ONDOUBLECLICK"));
    r->AbsoluteCheck = ReportFlagOn(Text(m, "ABSCHECK"));
    r->PHeight = Float(m, "PHEIGHT");
    r->PWidth = Float(m, "PWIDTH");
    r->Top = Float(m, "TOP");
    r->Bottom = Float(m, "BOTTOM");
    r->PLeft = Float(m, "PLEFT");
    r->PRight = Float(m, "PRIGHT");
    r->DosGraphicMode = ReportFlagOn(Text(m, "GRAPHICMODE"));
    r->DefaultFontStyle = ReportFlagOn(Text(m, "REPORTSTYLE"));
    r->HeadingLineSpace = ReportFlagOn(Text(m, "HEADINGLINESPACE"));
    r->LineSpace = ReportFlagOn(Text(m, "LINESPACE"));
    // Only the first row is used; without rows ExpressionSet keeps the value it had.
    TQuery &script = *DefinitionQuery(QStringLiteral("ExprSet"));
    script.First();
    if (!script.Eof())
        r->ExpressionSet = Text(script, "EXPRESSION");
}

void TRKorvexQuery::loadSQLs()
{
    TQuery &q = *DefinitionQuery(QStringLiteral("QuerySQL"));
    for (q.First(); !q.Eof(); q.Next()) {
        auto *s = dynamic_cast<TSQL *>(make(QStringLiteral("sql"), QString(), QStringLiteral("LABEL")));
        if (!s)
            throw Exception(QStringLiteral("Error While Creating \"LABEL\" Component "));
        QString name = Text(q, "QueryName").trimmed();
        // An unnamed SQL gets a generated name if the hook is set, and otherwise stays unnamed.
        // This has to happen before the columns load, as they build their FullName from it.
        if (name.isEmpty() && NewComponentName)
            name = NewComponentName(QStringLiteral("Query"));
        s->SetQueryName(name);
        if (Names)
            *Names << name;
        s->SQLOrder = qint32(Integer(q, "SQLOrder"));
        // Column and parameter rows refer to their SQL by this id, which is what SQLById is asked
        // for.
        s->QuerySQLId = Integer(q, "QuerySQLid");
        s->SetSQLText(Text(q, "SQLText"));
        s->RelationField = Text(q, "RelationField");
        s->FunctionSQL = TrueFalse(TrimmedT(Text(q, "FunctionSQL")));
        s->UtilSQL = TrueFalse(TrimmedT(Text(q, "UtilSQL")));
        s->SetTreeQuery(TrueFalse(TrimmedT(Text(q, "TreeQuery"))));
        s->PrimaryField = Text(q, "PrimaryField");
        s->SecondaryField = Text(q, "SecondaryField");
        s->ForParams = TrueFalse(WholeT(Text(q, "ForParams")));
    }
    q.First();
}

void TRKorvexQuery::loadColumns()
{
    TQuery &q = *DefinitionQuery(QStringLiteral("QueryCols"));
    for (q.First(); !q.Eof(); q.Next()) {
        auto *c = dynamic_cast<TReportCol *>(make(QStringLiteral("reportcol"), QString(), QStringLiteral("LABEL")));
        if (!c)
            throw Exception(QStringLiteral("Error While Creating \"LABEL\" Component "));
        c->QueryColsId = Integer(q, "QueryColsid");
        c->ReadRow = StoredRow(q);
        const QString columnName = Text(q, "ColumnName");
        const qint64 sqlId = Integer(q, "QuerySQLid");
        // An id below 1 marks a column that belongs to no SQL and goes by its bare name. Otherwise
        // the name is qualified: AMOUNT in the SQL Q1 becomes "Q1.AMOUNT". An id that leads to no
        // SQL stops the load, whereas loadParameters tolerates it.
        if (sqlId >= 1) {
            TSQL *sql = SQLById ? SQLById(sqlId) : nullptr;
            if (!sql)
                throw Exception(QStringLiteral("Error While creating SQL "));
            c->OwnerSQL = sql;
            c->FullName = sql->QueryName + u'.' + columnName;
        } else {
            c->FullName = columnName;
        }
        if (Names)
            *Names << c->FullName;
        c->SetColumnName(columnName);
        c->SetColumnHeading(Text(q, "ColumnHeading"));
        const QString type = Text(q, "DataType").toLower();
        // The whole text is compared, so "N" gives Numeric and everything except n and d gives
        // Character. An "f" is Character here although loadParameters takes it as numeric.
        c->SetDataType(type == QLatin1String("n")   ? QStringLiteral("Numeric")
                       : type == QLatin1String("d") ? QStringLiteral("Date/Time")
                                                    : QStringLiteral("Character"));
        c->SetColumnWidth(qint32(Integer(q, "Width")));
        c->SetDecimals(qint32(Integer(q, "Decimals")));
        // Taken from the property after the setter ran, so it holds what the column really kept.
        c->LoadedDecimals = c->Decimals;
        c->SetColor(Text(q, "Colour"));

        c->SetZeroOff(TrueFalse(WholeT(Text(q, "ZeroOff"))));
        c->SetHidden(TrueFalse(WholeT(Text(q, "Hidden"))));
        // A hidden column's stored width is the one it is shown with again.
        if (WholeT(Text(q, "Hidden")))
            c->PreviousWidth = c->ColumnWidth;
        c->RuntimeValue = TrueFalse(WholeT(Text(q, "RuntimeValue")));
        c->SetNoRepeat(TrueFalse(WholeT(Text(q, "NoRepeat"))));
        c->SetRunningTotal(TrueFalse(WholeT(Text(q, "RunningTotal"))));
        c->SetDisplayTotal(TrueFalse(WholeT(Text(q, "DisplayTotal"))));
        c->SetSetFactor(TrueFalse(WholeT(Text(q, "Setfactor"))));
        c->SetColSeparator(TrueFalse(WholeT(Text(q, "colseparator"))));
        c->ApplyComma = ReportFlagOn(Text(q, "APPLYCOMMA"));

        c->SetExpression(expressionOf(Integer(q, "Exprid")));
        const QString alignment = Text(q, "ALIGNMENT").toLower();
        // Anything but l and r is centred, an empty text included.
        c->Alignment = alignment == QLatin1String("l")   ? QStringLiteral("Left")
                       : alignment == QLatin1String("r") ? QStringLiteral("Right")
                                                         : QStringLiteral("Center");
        c->FontName = Text(q, "FontName");
        const QString fontColor = Text(q, "FontColor");
        c->FontColor = fontColor.isEmpty() ? QStringLiteral("clNavy") : fontColor;
        c->FontSize = qint32(Integer(q, "FontSize"));
        c->FontBold = Text(q, "FontBold");
        c->SetColumnNo(qint32(Integer(q, "ColumnNo")));
        c->SetDecimals(qint32(Integer(q, "Decimals")));
        c->DisplayExpression = expressionOf(Integer(q, "DisplayExprn"));
        c->ComputePost = TrueFalse(ReportLetter(Text(q, "ComputePost")) == u't');
        c->FldType = Text(q, "FldType");

        // The evaluator learns the column under its bare name, not under FullName, with a marker
        // in place of a value. The letter comes from the DataType set above, so the type has to be
        // set first.
        const QChar letter = ReportLetter(c->DataType);
        Evaluator().RegisterVariable(columnName, letter, ColumnMarker(letter));

        if (Report) {
            // These tests run for each column, but only the one whose id matches becomes the group
            // or summary column. An id of 0 clears the pointer; an id that no column carries
            // leaves it as it was.
            if (GroupColumnId == 0)
                Report->SetGroupColumn(nullptr);
            else if (GroupColumnId == c->QueryColsId)
                Report->SetGroupColumn(c);
            if (SummaryColumnId == 0)
                Report->SummaryColumn = nullptr;
            else if (SummaryColumnId == c->QueryColsId)
                Report->SummaryColumn = c;
        }
    }
    q.First();
}

void TRKorvexQuery::loadParameters()
{
    TQuery &q = *DefinitionQuery(QStringLiteral("QueryParams"));
    for (q.First(); !q.Eof(); q.Next()) {
        const QString name = Text(q, "ParamName");
        // The empty label makes a failed creation harmless: the row is passed over and does not
        // count in LoadedParamCount.
        auto *p = dynamic_cast<TPrmField *>(make(QStringLiteral("paramfield"), name, QString()));
        if (!p)
            continue;
        p->Name = name;
        p->ReadRow = StoredRow(q);
        if (Names)
            *Names << name;
        const QString caption = Text(q, "ParamCaption").trimmed();
        p->SetCaption(caption.isEmpty() ? name : caption);
        const QString type = Text(q, "ParamType").toLower();
        // Both n and f are numeric; unknown and empty types become Character.
        p->SetDataType(type == QLatin1String("n") || type == QLatin1String("f") ? QStringLiteral("Numeric")
                       : type == QLatin1String("d")                           ? QStringLiteral("Date/Time")
                                                                              : QStringLiteral("Character"));
        p->ModeOfEntry = Text(q, "ModeOfEntry");
        p->SetSourceField(Text(q, "SourceField"));
        p->SetSourceTable(Text(q, "SourceTable"));
        p->SetDecimals(qint32(Integer(q, "Decimals")));
        const qint64 sqlId = Integer(q, "ParamsSQLId");
        if (sqlId < 1) {
            p->SetParamSQLPointer(nullptr);
            p->ParamSQL = nullptr;
        } else {
            // A parameter SQL that cannot be found or read leaves the parameter as it is.
            try {
                TSQL *sql = SQLById ? SQLById(sqlId) : nullptr;
                // The SQLQueryById hook has precedence; only without it is the query of the found
                // TSQL used. The query pointer can therefore be set while ParamSQL is null.
                TQuery *query = SQLQueryById ? SQLQueryById(sqlId) : sql ? &sql->Query() : nullptr;
                p->SetParamSQLPointer(query);
                p->ParamSQL = sql;
            } catch (const std::exception &) {
            }
        }
        p->ParentField = Text(q, "ParentField");
        // Value and default start from the same stored text. BraceParamValue later reads
        // ParamValue from the component, so a value changed there takes effect in the test run.
        p->SetParamValue(Text(q, "ParamValue"));
        p->DefaultValue = Text(q, "ParamValue");
        p->SetMultiselect(TrueFalse(Text(q, "MultiSelect").toLower() == QLatin1String("t")));
        p->SetExpression(expressionOf(Integer(q, "Exprid")));
        p->ValidateExpression = expressionOf(Integer(q, "ValidateExpr"));
        p->Hidden = TrueFalse(WholeT(Text(q, "Hidden")));
        p->DynamicParam = TrueFalse(WholeT(Text(q, "DYNAMICPARAM")));
        p->NonQueryParam = TrueFalse(WholeT(Text(q, "NonQueryParam")));

        ++LoadedParamCount;
        const qint32 stored = qint32(Integer(q, "paramsorder"));
        if (stored != 0) {
            p->PrmOrder = stored;
        } else {
            // A row without a stored order starts at its load count and moves up by one whenever a
            // parameter in the list holds the number reached. With a count of 3 and parameters of
            // order 3 and then 4 in the list, it gets 5.
            qint32 order = LoadedParamCount;
            if (Components)
                for (const TReportComponent *c : std::as_const(*Components))
                    if (c->Kind() == ReportKind::Parameter && static_cast<const TPrmField *>(c)->PrmOrder == order)
                        ++order;
            p->PrmOrder = order;
        }
        p->SaveValue = TrueFalse(ReportLetter(Text(q, "SaveValue")) == u't');

        const QChar letter = ReportLetter(p->DataType);
        Evaluator().RegisterVariable(p->Name, letter, p->ParamValue);
        // A parameter that picks a single value through an SQL is also known to the evaluator with
        // "ID" added: PARTY brings PARTYID. Both variables start with the same value.
        if (p->ParamSQLPointer && !ReportFlagOn(p->Multiselect))
            Evaluator().RegisterVariable(p->Name + QStringLiteral("ID"), letter, p->ParamValue);
    }
    q.First();
}

void TRKorvexQuery::loadBlocks()
{
    TQuery &q = *DefinitionQuery(QStringLiteral("QuerySubTotals"));
    TQuery &balances = *DefinitionQuery(QStringLiteral("QueryBalanceDef"));
    // The loop does not rewind, so the cursor must already stand on the first row when the method
    // is entered.
    for (; !q.Eof(); q.Next()) {
        auto *b = dynamic_cast<TReportBlock *>(make(QStringLiteral("reportblock"), QString(),
                                                    QStringLiteral("Report Block")));
        QString caption = Text(q, "BLOCKID").trimmed();
        if (caption.isEmpty() && NewComponentName)
            caption = NewComponentName(QStringLiteral("Block"));
        b->SetCaption(caption);
        b->BlockedColumn = Text(q, "TOTALCOLUMN");
        b->CaptionColumn = Text(q, "CAPTIONCOLUMN");
        b->HeaderCaption = Text(q, "HEADINGCAPTION");
        b->FooterCaption = Text(q, "FOOTERCAPTION");
        b->LineSpace = TrueFalse(Text(q, "LINESPACE").toUpper() == QLatin1String("T"));
        b->PageSkip = TrueFalse(Text(q, "PAGESKIP").toUpper() == QLatin1String("T"));
        b->PrintBalance = TrueFalse(Text(q, "PRINTBALANCE").toUpper() == QLatin1String("T"));
        b->OpeningCaption = Text(q, "OPCAPTION");
        b->ClosingCaption = Text(q, "CLCAPTION");
        // Only a stored F passes over the balance rows. With an empty flag PrintBalance is False
        // as well, yet the balances are still read.
        if (Text(q, "PRINTBALANCE").toUpper() == QLatin1String("F"))
            continue;
        // The ids are compared as texts. Every matching row adds a balance, while TotalNo keeps
        // the number of the last one.
        const QString id = Text(q, "QuerySubtotalsid");
        for (balances.First(); !balances.Eof(); balances.Next())
            if (Text(balances, "QUERYSUBTOTALSID") == id) {
                b->AddBalance(expressionOf(Integer(balances, "OPEXPRN")), expressionOf(Integer(balances, "CLEXPRN")),
                              Text(balances, "COLUMNNAME"));
                b->TotalNo = qint32(Integer(balances, "TOTALNO"));
            }
        balances.First();
    }
    q.First();
}

void TRKorvexQuery::loadButtons()
{
    // Created on the first call and used again later, which is why it is closed before it gets its
    // text.
    if (!MenuQuery) {
        MenuQuery = GetWorkQuery(QStringLiteral("MenuQuery"));
        MenuQuery->SetDatabaseName(DatabaseName);
    }
    TQuery &menu = *MenuQuery;
    menu.Close();
    // The order matters: a sub button is attached to the top-level button read last, so owners
    // have to come before their sub buttons.
    menu.SetSQL(QStringLiteral("SELECT * FROM KORVEXFUNCTIONS WHERE QUERYMASTERID = :Q ORDER BY TREEORDER"));
    menu.ParamByName(QStringLiteral("Q")).SetAsInteger(QueryMasterId());
    menu.Open();
    TQuery &options = *DefinitionQuery(QStringLiteral("LoadViewDef"));
    int topLength = -1;
    TReportButton *top = nullptr;
    qint32 topCount = 0;
    qint32 subCount = 0;
    for (menu.First(); !menu.Eof(); menu.Next()) {
        // A row whose node type is not O describes the report's own menu entry. It goes into
        // Report, and its caption replaces the one set by loadHeader.
        if (Text(menu, "nodetype").trimmed().toUpper() != QLatin1String("O")) {
            if (!Report)
                continue;
            Report->DisableParent = Text(menu, "DisableParent");
            Report->Hidden = Text(menu, "HIDDEN").trimmed().toUpper() == QLatin1String("T") ? QStringLiteral("TRUE")
                                                                                           : QStringLiteral("FALSE");
            Report->ParentId = Text(menu, "PARENTID");
            Report->Folder = Report->ParentId;
            Report->CTreeOrder = Text(menu, "CTreeOrder");
            Report->OptionType = Text(menu, "OptionType");
            Report->UserPermissions = Text(menu, "UserPermissions");
            Report->SetCaption(Text(menu, "Caption"));
            continue;
        }
        const QString treeOrder = Text(menu, "CTreeOrder");
        // The length of the first button's tree order becomes the measure of the top level for all
        // the others.
        if (topLength < 0)
            topLength = int(treeOrder.size());
        auto *b = dynamic_cast<TReportButton *>(make(QStringLiteral("reportbutton"), QString(),
                                                     QStringLiteral("Report Button")));
        b->Report = Report;
        b->Caption = Text(menu, "caption");
        // The button's options: the LOADVIEWDEF rows of its caption (any case).
        bool found = false;
        for (options.First(); !options.Eof() && !found; options.Next())
            if (Text(options, "BUTTONCAPTION").compare(b->Caption, Qt::CaseInsensitive) == 0) {
                // The spelling in the option rows wins over that of the menu row.
                b->Caption = Text(options, "buttoncaption");
                found = true;
            }
        // A second pass collects all rows of the caption. The four lists get one entry for each
        // row and must stay of equal length, as the index ties them together.
        if (found) {
            const QString caption = b->Caption.toUpper();
            for (options.First(); !options.Eof(); options.Next())
                if (Text(options, "BUTTONCAPTION").toUpper() == caption) {
                    b->OptionColumns << Text(options, "ColumnName");
                    b->OptionColumnValues << Text(options, "columnvalue");
                    b->OptionValues << Text(options, "QueryName");
                    b->OptionTypes << Text(options, "querytype");
                }
        }
        options.First();
        b->Hidden = TrueFalse(Text(menu, "hidden").trimmed().toUpper() == QLatin1String("T"));
        b->SystemButton = Text(menu, "SYSTEMBUTTON").trimmed().toUpper() == QLatin1String("T");
        // Tree orders 01, 0101, 0102, 02 give a top button 1, two sub buttons with owner 1 and
        // orders 1 and 2, and a top button 2. Only the length is compared, not the digits. The sub
        // count starts again under each top button, and the test on top makes sure that there is
        // an owner before the other branch reads it.
        if (int(treeOrder.size()) == topLength || !top) {
            b->IsTopLevel = true;
            b->ButtonOrder = ++topCount;
            b->OwnerOrder = 0;
            top = b;
            subCount = 0;
        } else {
            b->IsTopLevel = false;
            b->OwnerOrder = top->ButtonOrder;
            b->ButtonOrder = ++subCount;
        }
    }
}

// ---------------------------------------------------------------------------------------------------------------
// The test run

bool TRKorvexQuery::RunQuery()
{
    TDatabase &db = Db();
    // Only a transaction begun here is rolled back. If the caller already has one open, the
    // changes of the run stay in it and the caller decides about them.
    const bool own = !db.InTransaction();
    if (own)
        db.StartTransaction();
    try {
        TKorvexQuery::RunQuery();
    } catch (...) {
        // The state is asked again because the run may have ended the transaction itself. The
        // exception goes on to the caller after the rollback.
        if (own && db.InTransaction())
            db.Rollback();
        throw;
    }
    // Every result set was read into the grid: nothing the run changed stays.
    if (own && db.InTransaction())
        db.Rollback();
    return true;
}

// Packs a stored parameter into one text: the type letter, the name, "~" and the value, as in
// "NQTY~12". An empty answer means that there is no such parameter.
QString TRKorvexQuery::StoredParamText(const QString &name)
{
    TQuery &q = *DefinitionQuery(QStringLiteral("QueryParams"));
    // The current row is remembered by its id and looked up again below, so a caller that is
    // walking QueryParams does not lose its place. If the cursor was past the end, it finishes on
    // the first row.
    const QString position = q.Eof() ? QString() : Text(q, "QueryParamsId");
    QString answer;
    for (q.First(); !q.Eof(); q.Next())
        if (Text(q, "ParamName").compare(name, Qt::CaseInsensitive) == 0) {
            answer = Text(q, "ParamType").left(1) + Text(q, "Paramname") + u'~' + Text(q, "ParamValue");
            break;
        }
    for (q.First(); !q.Eof() && !position.isEmpty() && Text(q, "QueryParamsId") != position;)
        q.Next();
    return answer;
}

TPrmField *TRKorvexQuery::FindParamControl(const QString &name) const
{
    if (!Components)
        return nullptr;
    const QString wanted = name.trimmed().toUpper();
    // The check of Kind() is what makes the static_cast valid.
    for (TReportComponent *c : std::as_const(*Components))
        if (c->Kind() == ReportKind::Parameter && c->Name.trimmed().toUpper() == wanted)
            return static_cast<TPrmField *>(c);
    return nullptr;
}

// Three outcomes: a name that is no parameter gives an empty text, a parameter with a component
// gives that component's current value, and a defined parameter without a component throws. Unlike
// StoredParamText, this leaves the cursor on the row it found, and a repeated request for the same
// name is met by the current row without a search.
QString TRKorvexQuery::BraceParamValue(const QString &name)
{
    TQuery &q = *DefinitionQuery(QStringLiteral("QueryParams"));
    QString id;
    if (!q.Eof() && Text(q, "paramname").compare(name, Qt::CaseInsensitive) == 0) {
        id = Text(q, "QueryParamsid");
    } else {
        for (q.First(); !q.Eof(); q.Next())
            if (Text(q, "paramname").compare(name, Qt::CaseInsensitive) == 0) {
                id = Text(q, "QueryParamsid");
                break;
            }
        if (id.isEmpty())
            q.First();
    }
    if (id.isEmpty())
        return {};
    const TPrmField *control = FindParamControl(name);
    if (!control)
        throw Exception(QStringLiteral("Unable to find ") + id);
    return control->ParamValue;
}

void TRKorvexQuery::ResolveBraces(TQuery &query)
{
    const QString text = query.SQL();
    // A text without braces stays untouched and adds nothing to m_expanded; OpenResultSQLs then
    // works with an empty expansion.
    if (!text.contains(u'{'))
        return;
    CheckBraces(text);
    DesignerValues values;
    values.Type = [this](const QString &name) {
        // The front letter of the packed text is the stored type: "FRATE~7.5" gives n, since f
        // counts as numeric. A name that is no parameter is taken as character.
        const QString stored = StoredParamText(name);
        const QChar t = stored.isEmpty() ? QChar(u'c') : stored.front().toLower();
        return t == u'd' ? QChar(u'd') : t == u'n' || t == u'f' ? QChar(u'n') : QChar(u'c');
    };
    values.Value = [this](const QString &name) {
        // The parameter's value comes first. An empty one, or a name that is no parameter, is
        // evaluated as an expression instead.
        const QString v = BraceParamValue(name);
        if (!v.isEmpty())
            return v;
        // A text that does not evaluate gives nothing, never the result of an earlier evaluation.
        return Evaluator().Evaluate(name) ? Evaluator().Result.toString() : QString();
    };
    const TExpandedSql x = SqlTemplate::Expand(text, values, 0);
    ApplyExpanded(query, x);
    // Kept under the query's address, because OpenResultSQLs sets the text again and has to
    // restore the generated values.
    m_expanded.insert(&query, x);
}

// Types and values come from the evaluator alone, without the parameter components that
// ResolveBraces asks first. Nothing goes into m_expanded; the generated names are returned so that
// PrepareUtilSQL does not bind them a second time.
QStringList TRKorvexQuery::EvaluateBraces(TQuery &query)
{
    const QString text = query.SQL();
    CheckBraces(text);
    DesignerValues values;
    values.Type = [this](const QString &name) {
        // The call is made for its side effect: it sets LastVarType, which must be read before the
        // next lookup changes it.
        Evaluator().GetVariable(name);
        const QString &t = Evaluator().LastVarType;
        const QChar letter = t.isEmpty() ? QChar(u'c') : t.front().toLower();
        return letter == u'd' || letter == u'n' ? letter : QChar(u'c');
    };
    values.Value = [this](const QString &name) {
        return Evaluator().Evaluate(name) ? Evaluator().Result.toString() : QString();
    };
    const TExpandedSql x = SqlTemplate::Expand(text, values, 0);
    ApplyExpanded(query, x);
    return x.ParamNames;
}

void TRKorvexQuery::BindParameters()
{
    TQuery &sqls = *DefinitionQuery(QStringLiteral("QuerySQL"));
    for (sqls.First(); !sqls.Eof(); sqls.Next()) {
        // SQLs that serve parameters, utility SQLs and function SQLs get no values here;
        // PrepareUtilSQL binds values for a utility query.
        const QString forParams = Text(sqls, "ForParams").trimmed().toLower();
        if (forParams == QLatin1String("true") || forParams == QLatin1String("t")
            || Text(sqls, "utilsql").toLower() == QLatin1String("t")
            || Text(sqls, "functionsql").toLower() == QLatin1String("t"))
            continue;
        const QString id = Text(sqls, "QuerySQLid");
        status(QStringLiteral("Accepting params for SQL- ") + Text(sqls, "QUERYNAME"));
        // The data module knows a query by "Q" and its id, so id 12 is looked up as Q12.
        TQuery *q = DataModule() ? DataModule()->FindQuery(QStringLiteral("Q") + id) : nullptr;
        if (!q)
            throw EDatabaseError(QStringLiteral("Query Not Found : ") + id);
        // Must come before ParamNames() is read, as the expansion replaces the text and with it
        // the list of parameters.
        ResolveBraces(*q);
        for (const QString &name : q->ParamNames()) {
            // A name without a QueryParams row keeps whatever is bound to it.
            const QString stored = StoredParamText(name);
            if (stored.isEmpty())
                continue;
            const QChar letter = stored.front().toUpper();
            // In "NQTY~12" the tilde is at 4, so mid(1, 3) gives QTY and the rest gives 12. The
            // first tilde ends the name, so the value may contain more of them. At most 100
            // characters of the value are used.
            const qsizetype tilde = stored.indexOf(u'~');
            const QString storedName = stored.mid(1, tilde - 1).trimmed();
            const QString value = stored.mid(tilde + 1).left(100);
            TParam &p = q->ParamByName(storedName);
            if (letter == u'N' || letter == u'F') {
                // A blank number is bound as 0, so the parameter is not left without a value.
                p.SetValue(value.trimmed().isEmpty() ? 0.0 : TextToFloat(value));
            } else if (letter == u'D') {
                QDate date;
                try {
                    date = TextToDate(value);
                } catch (const EConvertError &) {
                }
                // After a failed conversion the date is still invalid, so blank and unreadable
                // texts both end at TestDate.
                p.SetValue(value.trimmed().isEmpty() || !date.isValid() ? TestDate : date);
            } else if (letter == u'C') {
                p.SetValue(value);
            }
        }
    }
    sqls.First();
}

// Gives the parameters neutral values by their stored type: an empty text for C, 0 for N, today
// for D. Other types, and names without a row in QUERYPARAMS, stay unbound, which OpenResultSQLs
// checks before it opens the query.
void TRKorvexQuery::BindTestValues(TQuery &query)
{
    const QStringList names = query.ParamNames();
    // Without names the list below would be "IN ()", which is not valid SQL.
    if (names.isEmpty())
        return;
    TQuery &types = *GetWorkQuery(QStringLiteral("ParamTypes"));
    types.Close();
    types.SetDatabaseName(DatabaseName);
    QStringList marks;
    // One marker is made for each name, so two names give "IN (:P0,:P1)". The names are then bound
    // as values and never become part of the SQL text.
    for (int i = 0; i < names.size(); ++i)
        marks << QStringLiteral(":P%1").arg(i);
    types.SetSQL(QStringLiteral("SELECT PARAMNAME,PARAMTYPE FROM QUERYPARAMS WHERE QUERYMASTERID=:Q AND PARAMNAME  IN (")
                 + marks.join(u',') + u')');
    types.ParamByName(QStringLiteral("Q")).SetAsInteger(QueryMasterId());
    for (int i = 0; i < names.size(); ++i)
        types.ParamByName(QStringLiteral("P%1").arg(i)).SetAsString(names[i]);
    types.Open();
    for (types.First(); !types.Eof(); types.Next()) {
        const QString type = Text(types, "PARAMTYPE").trimmed().toUpper();
        const QString name = Text(types, "PARAMNAME");
        if (type == QLatin1String("C"))
            query.ParamByName(name).SetAsString(QString());
        else if (type == QLatin1String("N"))
            query.ParamByName(name).SetAsInteger(0);
        else if (type == QLatin1String("D"))
            query.ParamByName(name).SetAsDate(Clock::today());
    }
    types.Close();
}

void TRKorvexQuery::OpenResultSQLs()
{
    status(QStringLiteral("Opening all SQLs....."));
    // With UseEngineOpen set, the base class opens the queries and neither the two attempts nor
    // the row count below take place.
    if (UseEngineOpen) {
        TKorvexQuery::OpenResultSQLs();
        status(QString());
        return;
    }
    int total = 0;
    // Index into ResultSets(). It moves on only for an SQL that gets past the checks below, so the
    // result sets must stand in the order of those SQLs.
    qsizetype next = 0;
    TQuery &sqls = *DefinitionQuery(QStringLiteral("QuerySQL"));
    for (sqls.First(); !sqls.Eof(); sqls.Next()) {
        const bool util = ReportFlagOn(Text(sqls, "UtilSQL"));
        if (util) {
            // A utility SQL runs at its place in the order and uses up no result set.
            RunUtilSQL(Integer(sqls, "QuerySQLid"));
            continue;
        }
        if (ReportFlagOn(Text(sqls, "ForParams")) || ReportFlagOn(Text(sqls, "FunctionSQL"))
            || next >= ResultSets().size())
            continue;
        TQuery &q = *ResultSets()[next++];
        const QString text = q.SQL();
        const TExpandedSql expanded = m_expanded.value(&q);
        // Brings the query back to a known start: closed, with the expanded text and only the
        // generated parameters bound. Both attempts begin with it, so values left by the first
        // cannot leak into the second.
        const auto giveText = [&] {
            q.Close();
            q.SetSQL(text);
            for (qsizetype i = 0; i < expanded.ParamNames.size(); ++i)
                q.ParamByName(expanded.ParamNames[i]).SetValue(expanded.ParamValues[i]);
        };
        giveText();
        bool opened = false;
        try {
            // First attempt, with neutral values. A failure here is not reported; it only leads to
            // the second attempt.
            BindTestValues(q);
            // A parameter the test values leave unbound fails this attempt, as an open without its value would.
            bool bound = true;
            for (const QString &name : q.ParamNames())
                bound = bound && q.ParamByName(name).Value().isValid();
            if (bound) {
                q.Open();
                opened = true;
            }
        } catch (const std::exception &) {
        }
        if (!opened) {
            giveText();
            try {
                for (const QString &name : q.ParamNames()) {
                    // Generated parameters already have their values from giveText.
                    if (expanded.ParamNames.contains(name))
                        continue;
                    // The typed value arrives as a letter followed by the text: "N12" is bound as
                    // the integer 12 and "CABC" as the text ABC. An empty answer leaves the
                    // parameter unbound.
                    const QString typed = Components ? TypedParameterValue(*Components, name) : QString();
                    if (typed.isEmpty())
                        continue;
                    const QString rest = typed.mid(1);
                    if (typed.front() == u'C')
                        q.ParamByName(name).SetAsString(rest);
                    else if (typed.front() == u'N' && rest.contains(u'.'))
                        // A value with a fraction keeps it: 7.5 is bound as 7.5, not cut to a whole number.
                        q.ParamByName(name).SetAsFloat(TextToFloat(rest.trimmed()));
                    else if (typed.front() == u'N')
                        q.ParamByName(name).SetAsInteger(TextToInt(rest.trimmed()));
                    else if (typed.front() == u'D')
                        q.ParamByName(name).SetAsDate(TextToDate(rest));
                }
                q.Open();
                opened = true;
            } catch (const std::exception &) {
            }
        }
        if (!opened) {
            // The warning ends the whole run quietly: the later SQLs are not opened and nothing is filled.
            if (OnWarning)
                OnWarning(QStringLiteral("Error while Opening SQL -") + q.objectName());
            // The exception has no text because the warning has already named the SQL. RunQuery
            // still rolls back its own transaction on the way out.
            throw Exception(QString());
        }
        q.Last();
        if (!q.Active())
            throw EDatabaseError(QStringLiteral("Invalid SQL : QuerySQLId  ") + q.objectName());
        total += q.RecordCount();
        // Counting has left the cursor on the last row; it goes back so that a later reader starts
        // at the first.
        q.First();
    }
    sqls.First();
    status(QString());
    // Reports the rows of all opened result sets together; utility SQLs add nothing to the sum.
    if (OnRowsCounted)
        OnRowsCounted(total);
}

void TRKorvexQuery::PrepareUtilSQL(TQuery &query)
{
    // The braces are expanded first because ParamNames() below must list the parameters of the
    // finished text. The generated ones already have values and are passed over.
    const QStringList generated = query.SQL().contains(u'{') ? EvaluateBraces(query) : QStringList();
    TQuery &params = *DefinitionQuery(QStringLiteral("QueryParams"));
    for (const QString &name : query.ParamNames()) {
        if (generated.contains(name))
            continue;
        // The value comes from the evaluator, not from the stored row. LastVarType is copied at
        // once, before another lookup can change it.
        QString value = Evaluator().GetVariable(name);
        const QString variableType = Evaluator().LastVarType;
        QString type;
        for (params.First(); !params.Eof(); params.Next())
            if (Text(params, "Paramname").compare(name, Qt::CaseInsensitive) == 0) {
                type = Text(params, "ParamType");
                break;
            }
        params.First();
        // The stored type has precedence, then the evaluator's type, and character is the last
        // resort, so BindTypedParam never gets a blank type from here.
        if (type.trimmed().isEmpty())
            type = variableType;
        if (type.trimmed().isEmpty())
            type = QStringLiteral("c");
        // An empty text is no number, so a numeric parameter gets 0 before the conversion.
        if (value.isEmpty() && type == QLatin1String("n"))
            value = QStringLiteral("0");
        BindTypedParam(query, name, type, value);
    }
}

// Both f and n are bound as floating point, after separators are taken out of the text. Types
// other than d, f and n are bound as text, unchanged.
void TRKorvexQuery::BindTypedParam(TQuery &query, const QString &name, const QString &type, const QString &value)
{
    const QString t = type.trimmed().toLower();
    if (t == QLatin1String("d"))
        query.ParamByName(name).SetAsDate(TextToDate(value));
    else if (t == QLatin1String("f") || t == QLatin1String("n"))
        query.ParamByName(name).SetAsFloat(TextToFloat(StripSeparators(value)));
    else
        query.ParamByName(name).SetAsString(value);
}
