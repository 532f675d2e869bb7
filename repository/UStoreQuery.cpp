/*
 * Stores, removes and restores the definition of an IView as rows in several tables. A save
 * deletes the stored rows, then walks Objects and inserts new ones under the same id, which
 * DeleteQuery leaves in m_id; the expressions and temporary table names gathered on the way are
 * written last. Inserts and deletes go through the sink with bound values, except the snapshot
 * statements, which are complete SQL texts kept in QUERYUPDATE. EndQueryEdit either drops that
 * snapshot or deletes the definition and replays it. SaveQuery must set m_menu before InsertQuery
 * runs, since the header and button writers use it.
 */
#include "repository/UStoreQuery.h"

#include "designer/PrmField.h"
#include "designer/ReportButton.h"
#include "designer/SQL.h"
#include "platform/Exception.h"
#include "platform/TQuery.h"
#include "platform/TransactionGuard.h"
#include "repository/ISaveProgress.h"
#include "repository/StoreRowValues.h"
#include "repository/UStoreMenu.h"

#include <QLocale>

#include <memory>

using namespace StoreRows;

namespace {

// 'T' when the setting lower-cased is "true" or "t".
QString TrueOrT(const QString &s)
{
    // The setting is not trimmed, so " true" does not count, and neither does a part of the word
    // such as "tr"; BeginsT accepts both.
    const QString l = s.toLower();
    return TF(l == QLatin1String("true") || l == QLatin1String("t"));
}

// 'T' when the setting upper-cased is "TRUE".
QString WholeTrue(const QString &s)
{
    return TF(s.toUpper() == QLatin1String("TRUE"));
}

// 'T' when the trimmed setting begins with "t" in any case.
QString BeginsT(const QString &s)
{
    return TF(s.trimmed().startsWith(QLatin1Char('t'), Qt::CaseInsensitive));
}

// Builds the marks that the sink binds in order: n = 3 gives ":v0,:v1,:v2", and n = 0 gives an
// empty text.
QString Placeholders(qsizetype n)
{
    QStringList marks;
    for (qsizetype i = 0; i < n; ++i)
        marks << QStringLiteral(":v%1").arg(i);
    return marks.join(u',');
}

// A stored value as an SQL literal that replays exactly: Null, a bare number, or a quoted text.
QString Literal(const QVariant &v)
{
    // Null is tested before the type, because a null number would otherwise be written as 0 and a
    // null text as ''.
    if (v.isNull())
        return QStringLiteral("Null");
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        // The shortest form that reads back as the same double, so 0.1 is written as 0.1 and no
        // digits are lost on replay.
        return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return v.toString();
    default:
        break;
    }
    // Whatever is not a listed number type, dates and booleans included, is written as quoted
    // text. Inner quotes are doubled: O'Neil becomes 'O''Neil'.
    QString text = v.toString();
    text.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

// The definition tables of an IView (other than REPEXPR and the menu rows), in the order the removal deletes them.
const char *const DefinitionTables[] = {"LOADVIEWDEF", "QUERYBALANCEDEF", "QUERYSUBTOTALS", "QUERYCOLS", "QUERYPARAMS",
                                        "QUERYSQL",    "QUERYTEMPTABLE",  "QUERYMASTER",    "EXPRSET"};

// Where the IView's expressions are referred to: table and column.
const std::pair<const char *, const char *> ExpressionRefs[] = {
    {"QUERYMASTER", "FILTEREXPRN"}, {"QUERYCOLS", "EXPRID"},          {"QUERYCOLS", "DISPLAYEXPRN"},
    {"QUERYPARAMS", "EXPRID"},      {"QUERYPARAMS", "VALIDATEEXPR"}, {"QUERYBALANCEDEF", "OPEXPRN"},
    {"QUERYBALANCEDEF", "CLEXPRN"}};

} // namespace

TStoreQuery::TStoreQuery(TDesignRowSink sink) : m_sink(std::move(sink)) {}

TStoreQuery::~TStoreQuery() = default;

// The single way to the database for this class's inserts and deletes, so that the sink sees each
// of them; the SELECTs use their own TQuery objects.
void TStoreQuery::run(const QString &statement, const QString &progressWord, const QVariantList &values)
{
    m_sink.RunSQL(statement, progressWord, values);
}

// Table and column names are joined into the statement as they stand, so callers must pass fixed
// names from the code; the values are bound. Columns and values must have the same length and
// order, as nothing here compares them.
void TStoreQuery::insertRow(const QString &table, const QStringList &columns, const QVariantList &values,
                            const QString &progressWord)
{
    // Texts pass through EmptyWhenNull, while other types go on unchanged. An invalid QVariant,
    // such as the ParamsSQLId of a parameter without an SQL, therefore keeps its null.
    QVariantList bound;
    for (const QVariant &v : values)
        bound << (v.typeId() == QMetaType::QString ? EmptyWhenNull(v.toString()) : v);
    run(QStringLiteral("INSERT INTO ") + table + u'(' + columns.join(u',') + QStringLiteral(") VALUES (")
            + Placeholders(values.size()) + u')',
        progressWord, bound);
}

// Hands out the key at once, so that the referring row can store it, and queues the text;
// InsertQuery writes the queue to REPEXPR at its end. A blank text takes no key and gives 0. The
// text is kept untrimmed, and a call made after the queue is written would leave a key without a
// row.
qint64 TStoreQuery::expression(const QString &text)
{
    if (text.trimmed().isEmpty())
        return 0;
    const qint64 key = m_sink.NewKey(QStringLiteral("REPEXPR"), QStringLiteral("Exprid"));
    m_expressions.append({key, text});
    return key;
}

// Answers the first header in Objects, or null when there is none; SaveQuery refuses to go on
// without one.
TReport *TStoreQuery::report() const
{
    for (TReportComponent *c : Objects)
        if (c->Kind() == ReportKind::Report)
            return static_cast<TReport *>(c);
    return nullptr;
}

void TStoreQuery::status(const QString &s, const QString &detail, const QString &message)
{
    if (m_sink.Progress)
        m_sink.Progress->ShowStatus(s, detail, message);
}

// Replaces the stored definition named storedName, or adds a new one when that name is not stored.
// Exceptions derived from std::exception do not leave this method: they are reported through the
// progress sink and answered with false.
bool TStoreQuery::SaveQuery(const QString &storedName, const QString &folderId)
{
    try {
        if (!Database)
            throw Exception(QStringLiteral("The IView writer has no database"));
        TReport *header = report();
        if (!header)
            throw Exception(QStringLiteral("The IView has no header"));
        // The caller's folder wins over the one in the header. With folderId "  " and a header
        // folder "12" the result is "12"; when both are blank, or the result is "0", the save is
        // refused before the transaction starts.
        m_folder = folderId.trimmed().isEmpty() ? header->Folder.trimmed() : folderId.trimmed();
        if (m_folder.isEmpty() || m_folder == QLatin1String("0"))
            throw Exception(QStringLiteral("Parent folder cannot be null"));
        header->Folder = m_folder;

        // Joined, as the document save is: a caller that holds a transaction (the demo maker) saves inside it.
        JoinedTransaction transaction(*Database, QStringLiteral("querysave"));
        // State left by an earlier save must go first: old expressions or table names would be
        // written again under this IView, and an old m_id would make a new IView look like a
        // stored one.
        m_id = 0;
        m_expressions.clear();
        m_tempTables.clear();
        m_pendingButtons.clear();
        m_headerWritten = false;
        m_newIView = false;

        TQuery folder(nullptr, m_sink.DatabaseName);
        folder.SetSQL(QStringLiteral("SELECT CTreeorder FROM KORVEXFUNCTIONS WHERE KorvexFunctionsid = :id"));
        folder.ParamByName(QStringLiteral("id")).SetAsString(m_folder);
        folder.Open();
        // An unknown folder is no error here; WriteQueryNode then receives an empty tree order.
        m_folderTreeOrder = folder.Eof() ? QString() : folder.FieldByName(QStringLiteral("CTreeorder")).AsString();
        folder.Close();

        // Sets m_id to the stored id when the name is found and leaves it 0 otherwise. InsertQuery
        // reuses that id, so an IView keeps its id across saves.
        DeleteQuery(storedName, false);
        // Must be read before InsertQuery, which replaces a zero m_id with a new key.
        m_newIView = m_id == 0;

        // The menu writer lives only inside this try block; m_menu points to it while InsertQuery
        // runs and is cleared on both the normal and the failing path, so no dangling pointer
        // stays behind.
        TStoreMenu menu(m_sink.DatabaseName, m_sink.Owner, m_sink.NewKey);
        menu.CopyToMode = CopyToMode;
        menu.OpenMenuQueries();
        m_menu = &menu;
        InsertQuery();
        m_menu = nullptr;

        // A real save takes the snapshot from the rows just inserted, so this state becomes the
        // one that a later abandoned edit returns to. It has to follow InsertQuery and precede the
        // commit.
        if (RealSave)
            SnapshotQuery(m_id);
        else if (SnapshotWanted && m_newIView)
            // An IView first stored by this edit: its snapshot is "absent", so abandoning the edit removes it.
            insertRow(QStringLiteral("QUERYUPDATE"),
                      {QStringLiteral("QUERYUPDATEID"), QStringLiteral("QueryMasterId"), QStringLiteral("Query"),
                       QStringLiteral("Priority")},
                      {m_sink.NewKey(QStringLiteral("QUERYUPDATE"), QStringLiteral("QUERYUPDATEID")), m_id,
                       QString(), 0},
                      {});
        transaction.Commit();
        // The header learns its id after the commit, so a failed save does not leave it with the
        // id of rows that were never stored.
        header->QueryMasterId = m_id;
    } catch (const std::exception &e) {
        // The local menu writer is already destroyed when control arrives here, so the pointer to
        // it must go before anything else is done.
        m_menu = nullptr;
        if (m_sink.Progress)
            m_sink.Progress->AddMessage(QString::fromStdString(e.what()));
        status(QStringLiteral("Error"), QStringLiteral("  "), QStringLiteral("Error While Saving"));
        if (m_sink.Progress)
            m_sink.Progress->ShowModal();
        return false;
    }
    status(QStringLiteral("Completed"), QStringLiteral("  "), QStringLiteral("Saved Successfully"));
    return true;
}

// The zero set here is the "not found" answer: DeleteQuery changes m_id only when a row of that
// name exists. The transaction is committed in either case. Unlike SaveQuery, this lets exceptions
// through to the caller.
bool TStoreQuery::RemoveQuery(const QString &name, bool dropSnapshot)
{
    if (!Database)
        throw Exception(QStringLiteral("The IView writer has no database"));
    TransactionGuard transaction(*Database);
    m_id = 0;
    DeleteQuery(name, dropSnapshot);
    transaction.Commit();
    return m_id != 0;
}

// The name is trimmed and lower-cased in the same way as writeHeader stores it; changing one
// without the other would leave the old definition in place on a save. An unknown name returns
// quietly with m_id untouched.
void TStoreQuery::DeleteQuery(const QString &name, bool dropSnapshot)
{
    TQuery q(nullptr, m_sink.DatabaseName);
    q.SetSQL(QStringLiteral("SELECT QUERYMASTERID FROM QUERYMASTER WHERE QUERYNAME = :name"));
    q.ParamByName(QStringLiteral("name")).SetAsString(name.trimmed().toLower());
    q.Open();
    if (q.Eof())
        return;
    const qint64 id = q.FieldByName(QStringLiteral("QueryMasterid")).AsInteger();
    q.Close();
    DeleteQueryById(id, dropSnapshot);
}

// Deletes everything stored for the id and keeps the id in m_id for the insert that may follow. It
// opens no transaction, so the caller must hold one. An id of 0 means nothing is stored and is
// ignored.
void TStoreQuery::DeleteQueryById(qint64 id, bool dropSnapshot)
{
    if (id == 0)
        return;
    m_id = id;
    // The snapshot must be taken before the first delete, since it reads the rows that are about
    // to go. It is skipped in a real save, which takes its own afterwards, and during a restore,
    // where it would replace the snapshot being restored.
    if (dropSnapshot)
        run(QStringLiteral("DELETE FROM QUERYUPDATE WHERE QueryMasterId = :v0"), {}, {id});
    else if (SnapshotWanted && !RealSave && !m_restoring)
        SnapshotQuery(id);
    run(QStringLiteral("DELETE FROM KORVEXFUNCTIONS WHERE QUERYMASTERID = :v0"), {}, {id});
    // Every expression the IView refers to, the parameters' validations included.
    for (const auto &[table, column] : ExpressionRefs)
        run(QStringLiteral("DELETE FROM REPEXPR WHERE EXPRID IN (SELECT %1 FROM %2 WHERE QUERYMASTERID = :v0)")
                .arg(QLatin1String(column), QLatin1String(table)),
            {}, {id});
    // Comes after the REPEXPR deletes, because their subselects find the expression ids in these
    // very tables; once the tables are emptied, the expressions could no longer be found and would
    // stay behind.
    for (const char *table : DefinitionTables)
        run(QStringLiteral("DELETE FROM %1 WHERE QUERYMASTERID IN (:v0)").arg(QLatin1String(table)), {}, {id});
    run(QStringLiteral("DELETE FROM SELECTEDVALUES WHERE QueryMasterid = :v0"), {}, {id});
}

// Writes the objects in the order of Objects, apart from blocks and the button rows that wait for
// the header. An SQL should stand before its columns and parameters, because their rows copy the
// QuerySQLId that writeSQL gives to a new one.
void TStoreQuery::InsertQuery()
{
    // writeHeader and writeButtonRows use the menu writer without a check of their own.
    if (!m_menu)
        throw Exception(QStringLiteral("Korvex Functions not Found"));
    // A stored IView comes here with its old id from the delete; zero means a new one.
    if (m_id == 0)
        m_id = m_sink.NewKey(QStringLiteral("QUERYMASTER"), QStringLiteral("QueryMasterid"));
    for (TReportComponent *object : std::as_const(Objects)) {
        switch (object->Kind()) {
        case ReportKind::Report:
            writeHeader(*static_cast<TReport *>(object));
            break;
        case ReportKind::SQL:
            writeSQL(*static_cast<TSQL *>(object));
            break;
        case ReportKind::Column:
            writeColumn(*static_cast<TReportCol *>(object));
            break;
        case ReportKind::Parameter:
            writeParameter(*static_cast<TPrmField *>(object));
            break;
        case ReportKind::Button:
            writeButton(*static_cast<TReportButton *>(object));
            break;
        case ReportKind::Block:
            break;
        }
    }
    // Blocks take a second pass because their balance rows look up the QueryColsId of columns by
    // name, and writeColumn assigns that id during the first pass.
    for (TReportComponent *object : std::as_const(Objects))
        if (object->Kind() == ReportKind::Block)
            writeBlock(*static_cast<TReportBlock *>(object));
    // Table names are gathered by writeSQL and writeParameter, so they are complete only now.
    for (const QString &table : std::as_const(m_tempTables))
        insertRow(QStringLiteral("QUERYTEMPTABLE"),
                  {QStringLiteral("QUERYTEMPTABLEID"), QStringLiteral("QUERYMASTERID"), QStringLiteral("TEMPTABLENAME")},
                  {m_sink.NewKey(QStringLiteral("QUERYTEMPTABLE"), QStringLiteral("QUERYTEMPTABLEID")), m_id, table},
                  {});
    // Last of all, because the header, column, parameter and block writers each add to this list.
    for (const KeyedText &e : std::as_const(m_expressions))
        insertRow(QStringLiteral("REPEXPR"), {QStringLiteral("Exprid"), QStringLiteral("Transid"),
                                              QStringLiteral("Expression")},
                  {e.Key, QString(), e.Text}, QStringLiteral("Expression Details"));
}

// Writes the QUERYMASTER row, the script row and the menu node, then the buttons that were waiting
// for them.
void TStoreQuery::writeHeader(TReport &r)
{
    // This list and the values below run in parallel, so a column added or moved here needs the
    // same change there. TOP stands in brackets because it is also an SQL keyword.
    const QStringList columns = {
        "QueryMasterid", "ReportTransid", "QueryName", "QueryHeading1", "QueryHeading2", "QueryHeading3",
        "QUERYFOOTER1", "QUERYFOOTER2", "QUERYFOOTER3", "PAGEFOOTER1", "PAGEFOOTER2", "PAGEFOOTER3",
        "TOTALSEPARATOR", "FONTBOLD", "TRAILINGSPACE", "GroupField", "GroupFieldId", "SummaryField",
        "SummaryFieldId", "CaptionColumn", "Transid", "RecordidColumn", "NextQueryname", "Source", "PaperSize",
        "Orientation", "PaperSizeNew", "OrientationNew", "NoOfCopies", "FontName", "FontSize", "factor",
        "FilterExprn", "ShowWithRecord", "LinesPerPage", "GRAPHICMODE", "ONDOUBLECLICK", "ABSCHECK", "REPORTSTYLE",
        "HEADINGLINESPACE", "LINESPACE", "GrandTotal", "PrintPageTotal", "PrintLogo", "CondensedMode", "[TOP]",
        "BOTTOM", "PLEFT", "PRIGHT", "PHEIGHT", "PWIDTH", "SHOWDIALOG", "AlwaysgetParam", "RowSeparator"};
    const QVariantList values = {
        m_id, r.ReportTransId, r.Caption.trimmed().toLower(), r.Heading1, r.Heading2, r.Heading3,
        r.QueryFooter1, r.QueryFooter2, r.QueryFooter3, r.PageFooter1, r.PageFooter2, r.PageFooter3,
        TF(r.TotalSeparator), TF(r.FontBold.trimmed().toLower().startsWith(u't')), r.TrailingSpace,
        r.GroupColumn ? r.GroupColumn->ColumnName.trimmed() : QString(),
        r.GroupColumn ? r.GroupColumn->QueryColsId : 0,
        r.SummaryColumn ? r.SummaryColumn->ColumnName.trimmed() : QString(),
        r.SummaryColumn ? r.SummaryColumn->QueryColsId : 0, r.CaptionColumn.trimmed(), r.TransId.trimmed(),
        r.RecordIdColumn, r.NextQueryName, r.Source, r.PaperSize, r.Orientation, r.PaperSizeNew, r.OrientationNew,
        r.NoOfCopies, r.FontName, r.FontSize, r.Factor, expression(r.FilterExpression), r.ShowWithRecord.left(1),
        QString::number(r.LinesPerPage), TF(r.DosGraphicMode), r.OnDoubleClick, TF(r.AbsoluteCheck),
        TF(r.DefaultFontStyle), TF(r.HeadingLineSpace), TF(r.LineSpace), FirstUpper(r.GrandTotal),
        FirstUpper(r.PrintPageTotal), FirstUpper(r.PrintLogo),
        TF(r.Condensed.trimmed().toUpper().startsWith(u'T')), r.Top, r.Bottom, r.PLeft, r.PRight, r.PHeight,
        r.PWidth, FirstUpper(r.ShowDialog.trimmed()), FirstUpper(r.AlwaysGetParam), FirstUpper(r.RowSeparator)};
    insertRow(QStringLiteral("QUERYMASTER"), columns, values, QStringLiteral("QueryMaster Details"));
    // The IView's script row: no TransId, the IView's id.
    insertRow(QStringLiteral("EXPRSET"),
              {QStringLiteral("EXPRSETID"), QStringLiteral("TRANSID"), QStringLiteral("QUERYMASTERID"),
               QStringLiteral("EXPRESSION")},
              {m_sink.NewKey(QStringLiteral("EXPRSET"), QStringLiteral("EXPRSETID")), QString(), m_id, r.ExpressionSet},
              {});
    // The IView's menu node goes in before any button's node; m_headerWritten tells writeButton
    // that its rows need not wait any longer.
    m_menu->WriteQueryNode(r, m_id, m_folderTreeOrder);
    m_headerWritten = true;
    // Taking the list out and leaving it empty makes sure that each waiting button is written
    // once.
    const QList<TReportButton *> pending = std::exchange(m_pendingButtons, {});
    for (TReportButton *button : pending)
        writeButtonRows(*button);
}

// Finds the table that a SELECT ... INTO fills. For "select a INTO tmp1 from t" the match is at 8,
// the rest from 14 is "tmp1 from t", and the name ends at the first blank: "tmp1". The first INTO
// of the text counts, and later ones are not looked at.
void TStoreQuery::gatherTempTable(const QString &sqlText)
{
    const QString text = sqlText.trimmed();
    const qsizetype at = text.indexOf(QLatin1String(" INTO "), 0, Qt::CaseInsensitive);
    if (at < 0)
        return;
    const QString rest = text.mid(at + 6).trimmed();
    const qsizetype blank = rest.indexOf(u' ');
    if (blank < 0)
        return;   // the INTO name is the text's last word
    const QString name = rest.left(blank);
    if (name.isEmpty())
        return;
    // Names that differ only in case are one table, so it gets one QUERYTEMPTABLE row.
    for (const QString &known : std::as_const(m_tempTables))
        if (known.compare(name, Qt::CaseInsensitive) == 0)
            return;
    m_tempTables << name;
}

void TStoreQuery::writeSQL(TSQL &s)
{
    // The key stays on the object, so later saves reuse it and the columns and parameters that
    // point to this SQL keep a valid reference.
    if (s.QuerySQLId == 0)
        s.QuerySQLId = m_sink.NewKey(QStringLiteral("QUERYSQL"), QStringLiteral("QuerySQLid"));
    insertRow(QStringLiteral("QUERYSQL"),
              {"QuerySQLid", "QueryMasterid", "QueryName", "SQLText", "RelationField", "ForParams", "SQLOrder",
               "FunctionSQL", "UtilSQL", "TreeQuery", "PrimaryField", "SecondaryField"},
              {s.QuerySQLId, m_id, s.QueryName.trimmed().toLower(), s.SQLText, s.RelationField,
               TrueOrT(s.ForParams), s.SQLOrder, TF(FirstUpper(s.FunctionSQL) == u'T'),
               TF(FirstUpper(s.UtilSQL) == u'T'), WholeTrue(s.TreeQuery), s.PrimaryField, s.SecondaryField},
              QStringLiteral("QuerySQL Details"));
    gatherTempTable(s.SQLText);
}

// True when name can be given to an IView now called ownName. The IView's own row is left out of
// the search, so changing "sales" to "Sales" is allowed, while a name held by another IView in any
// case is not. A blank name is never free.
bool IViewNameFree(const QString &databaseName, const QString &name, const QString &ownName)
{
    if (name.trimmed().isEmpty())
        return false;
    TQuery q(nullptr, databaseName);
    q.SetSQL(QStringLiteral("SELECT QUERYMASTERID FROM QUERYMASTER WHERE UCASE(QUERYNAME)=:newname AND "
                            "UCASE(QUERYNAME)<>:oldname"));
    q.ParamByName(QStringLiteral("newname")).SetAsString(name.toUpper());
    q.ParamByName(QStringLiteral("oldname")).SetAsString(ownName.toUpper());
    q.Open();
    return q.Eof();
}

// The QUERYCOLS values that can be compared with the stored row. RememberOpened and writeColumn
// both take them from here, so that an unchanged column yields equal values both times; ids and
// expression keys are left to writeColumn.
TStoreQuery::RowFields TStoreQuery::ColumnFields(const TReportCol &c)
{
    // A hidden column stores its previous width, so that it has a usable width when it is shown
    // again.
    const bool hidden = c.Hidden.toLower().startsWith(u't');
    return {{"TransId", c.TransId},
            {"ColumnName", c.ColumnName},
            {"ColumnNo", c.ColumnNo},
            {"DataType", FirstUpper(c.DataType)},
            {"ColumnHeading", c.ColumnHeading},
            {"Width", hidden ? c.PreviousWidth : c.ColumnWidth},
            {"Decimals", c.Decimals},
            {"APPLYCOMMA", TF(c.ApplyComma)},
            {"SystemField", TF(c.SystemField)},
            {"RunningTotal", FirstUpper(c.RunningTotal)},
            {"DisplayTotal", FirstUpper(c.DisplayTotal)},
            {"Hidden", FirstUpper(c.Hidden)},
            {"RuntimeValue", FirstUpper(c.RuntimeValue)},
            {"ApplySum", FirstUpper(c.ApplySum)},
            {"NoRepeat", FirstUpper(c.NoRepeat)},
            {"Setfactor", FirstUpper(c.SetFactor)},
            {"Colour", c.Color},
            {"FontName", c.FontName},
            {"FontColor", c.FontColor},
            {"FontSize", c.FontSize},
            {"FontBold", TrueOrT(c.FontBold)},
            {"FontItalic", TrueOrT(c.FontItalic)},
            {"FontUnderLine", TrueOrT(c.FontUnderline)},
            {"FontStrikeOut", TrueOrT(c.FontStrikeOut)},
            {"colseparator", FirstUpper(c.ColSeparator)},
            {"ALIGNMENT", FirstUpper(c.Alignment)},
            {"ComputePost", WholeTrue(c.ComputePost)},
            {"Exprfield", TF(c.ExprField)},
            {"ZeroOff", TrueOrT(c.ZeroOff)},
            {"FldType", c.FldType}};
}

// The QUERYPARAMS values that can be compared with the stored row, used both on opening and on
// saving. withTrialValue chooses the current ParamValue instead of StoredValue().
TStoreQuery::RowFields TStoreQuery::ParameterFields(const TPrmField &p, bool withTrialValue)
{
    const bool multi = TrueOrT(p.Multiselect) == u'T';
    // Decimals override the data type: a parameter with 2 decimals is stored as "F" whatever its
    // DataType says. A multi-select parameter stores no ParamValue, since writeParameter puts its
    // items into SELECTEDVALUES, and its NonQueryParam is forced to 'F'.
    return {{"ParamName", p.Name},
            {"ParamType", p.Decimals > 0 ? QStringLiteral("F") : FirstUpper(p.DataType)},
            {"Decimals", QString::number(p.Decimals)},
            {"ModeOfEntry", p.ModeOfEntry},
            {"SourceField", p.SourceField},
            {"SourceTable", p.SourceTable},
            {"ParentField", p.ParentField},
            {"ParamsSQLId", p.ParamSQL ? QVariant(QString::number(p.ParamSQL->QuerySQLId)) : QVariant()},
            // A user's save stores the default the parameter was stored or given in the inspector with.
            {"ParamValue", multi ? QString() : withTrialValue ? p.ParamValue : p.StoredValue()},
            {"MultiSelect", TF(multi)},
            {"Hidden", BeginsT(p.Hidden.trimmed().toUpper())},
            {"DynamicParam", BeginsT(p.DynamicParam.trimmed().toUpper())},
            {"ParamCaption", p.Caption},
            {"paramsorder", p.PrmOrder},
            {"SaveValue", BeginsT(p.SaveValue)},
            {"NonQueryParam", TF(TrueOrT(p.NonQueryParam) == u'T' && !multi)}};
}

// Notes what a save would write for each column and parameter as they stand now. It should run
// before the user changes anything, because appendFields takes a difference from these values as
// an edit. Other kinds of component are passed over.
void TStoreQuery::RememberOpened(const QList<TReportComponent *> &components)
{
    for (TReportComponent *c : components) {
        RowFields fields;
        if (c->Kind() == ReportKind::Column)
            fields = ColumnFields(*static_cast<const TReportCol *>(c));
        else if (c->Kind() == ReportKind::Parameter)
            fields = ParameterFields(*static_cast<const TPrmField *>(c));
        else
            continue;
        c->OpenedRow.clear();
        for (const auto &[column, value] : std::as_const(fields))
            c->OpenedRow.insert(column.toLower(), value);
    }
}

// Writes an untouched field back exactly as it was read. If the stored flag was "t" and the code
// would write "T", OpenedRow holds "T"; while the value is still "T" the row gets "t" again, and
// once it changes to "F" the row gets "F".
void TStoreQuery::appendFields(const TReportComponent &component, const RowFields &fields, QStringList &columns,
                               QVariantList &values)
{
    for (const auto &[column, value] : fields) {
        const QString key = column.toLower();
        const auto read = component.ReadRow.constFind(key);
        const auto opened = component.OpenedRow.constFind(key);
        // Both maps must know the field; a component that was newly added has no such entries and
        // gets its computed values.
        const bool unchanged = read != component.ReadRow.cend() && opened != component.OpenedRow.cend()
                               && opened.value() == value;
        columns << column;
        values << (unchanged ? read.value() : value);
    }
}

void TStoreQuery::writeColumn(TReportCol &c)
{
    if (c.QueryColsId == 0)
        c.QueryColsId = m_sink.NewKey(QStringLiteral("QUERYCOLS"), QStringLiteral("QueryColsid"));
    // A plain expression takes precedence over a conditional one. Both share the Exprid column,
    // and CondExpr is 'T' when the conditional one was stored. With neither, Exprid is 0 and
    // CondExpr is 'F'.
    const bool plain = !c.Expression.trimmed().isEmpty();
    const bool conditional = !plain && !c.ConditionExpression.trimmed().isEmpty();
    const qint64 exprId = plain ? expression(c.Expression) : expression(c.ConditionExpression);
    QStringList columns{"QueryColsid", "QueryMasterid", "QuerySQLid", "CondExpr", "Exprid", "DisplayExprn"};
    QVariantList values{c.QueryColsId, m_id, c.OwnerSQL ? c.OwnerSQL->QuerySQLId : 0, TF(conditional), exprId,
                        expression(c.DisplayExpression)};
    appendFields(c, ColumnFields(c), columns, values);
    insertRow(QStringLiteral("QUERYCOLS"), columns, values, QStringLiteral("QueryCols Details"));
}

// Writes one parameter, with its chosen items in SELECTEDVALUES when several may be chosen. Its
// key is new in every save, unlike those of columns and SQLs, which stay on their objects.
void TStoreQuery::writeParameter(TPrmField &p)
{
    const bool multi = TrueOrT(p.Multiselect) == u'T';
    if (multi) {
        // Every item of the value, with or without a final comma, scoped to this IView and parameter.
        const QStringList items = p.ParamValue.trimmed().split(u',');
        // For "10, abc," this writes two rows, the number 10 and the text "abc"; the empty item
        // after the final comma is skipped.
        for (const QString &raw : items) {
            const QString item = raw.trimmed();
            if (item.isEmpty())
                continue;
            bool number = false;
            const double value = item.toDouble(&number);
            insertRow(QStringLiteral("SELECTEDVALUES"),
                      {QStringLiteral("SelectedId"), QStringLiteral("QueryMasterid"), QStringLiteral("ParamName")},
                      {number ? QVariant(value) : QVariant(item), m_id, p.Name}, {});
        }
    }
    QStringList columns{"QueryParamsid", "QueryMasterid", "Exprid", "ValidateExpr"};
    QVariantList values{m_sink.NewKey(QStringLiteral("QUERYPARAMS"), QStringLiteral("QueryParamsid")), m_id,
                        expression(p.Expression), expression(p.ValidateExpression)};
    // A real save stores the parameter's default, any other save the value now being tried out.
    appendFields(p, ParameterFields(p, !RealSave), columns, values);
    insertRow(QStringLiteral("QUERYPARAMS"), columns, values, QStringLiteral("QueryParams Details"));
    if (p.Multiselect.toLower().startsWith(u't')) {
        // Lists SELECTEDVALUES once among the temporary tables, however many multi-select
        // parameters there are.
        bool known = false;
        for (const QString &t : std::as_const(m_tempTables))
            known = known || t.compare(QLatin1String("SELECTEDVALUES"), Qt::CaseInsensitive) == 0;
        if (!known)
            m_tempTables << QStringLiteral("SELECTEDVALUES");
    }
}

// Sets the button's visibility from its caption and the header, then writes its rows or puts them
// off until the header is written.
void TStoreQuery::writeButton(TReportButton &b)
{
    // The default-button rule.
    TReport *header = b.Report ? b.Report : report();
    if (b.Caption == QLatin1String("&Load Transaction")) {
        // This button is of use only with load definitions, so without them it is stored hidden.
        // Its load target, when given, also becomes the header's TransId.
        b.Hidden = b.HasLoadDefinitions() ? QStringLiteral("False") : QStringLiteral("True");
        if (header && !b.LoadTransId.trimmed().isEmpty())
            header->TransId = b.LoadTransId;
    } else {
        b.Hidden = QStringLiteral("False");
    }
    // Comes after the default above, because it overrides it: without a next query there is
    // nothing for these two buttons to move to.
    if ((b.Caption == QLatin1String("&Next") || b.Caption == QLatin1String("&Prior")) && header
        && header->NextQueryName.trimmed().isEmpty())
        b.Hidden = QStringLiteral("True");
    if (!b.Report)
        b.Report = header;
    // A button may stand before the header in Objects, while its menu node must follow the
    // IView's; writeHeader picks up the waiting ones.
    if (m_headerWritten)
        writeButtonRows(b);
    else
        m_pendingButtons << &b;
}

// Needs a live m_menu. OptionColumns sets the number of LOADVIEWDEF rows; where one of the
// parallel lists is shorter, value(i) supplies an empty text instead of failing.
void TStoreQuery::writeButtonRows(TReportButton &b)
{
    m_menu->WriteQueryButtonNode(b, m_id);
    for (qsizetype i = 0; i < b.OptionColumns.size(); ++i)
        insertRow(QStringLiteral("LOADVIEWDEF"),
                  {"LoadViewId", "QueryMasterid", "Columnname", "ColumnValue", "ButtonCaption", "QueryName",
                   "QueryType"},
                  {m_sink.NewKey(QStringLiteral("LOADVIEWDEF"), QStringLiteral("LoadViewId")), m_id,
                   b.OptionColumns.value(i), b.OptionColumnValues.value(i), b.Caption, b.OptionValues.value(i),
                   b.OptionTypes.value(i)},
                  QStringLiteral("Report button details"));
}

// Writes one subtotal row and, for a block with balances, one QUERYBALANCEDEF row per balance
// column. A block without a blocked column has nothing to group by and leaves no row.
void TStoreQuery::writeBlock(TReportBlock &block)
{
    if (block.BlockedColumn.trimmed().isEmpty())
        return;
    // Opening and closing captions are stored only for a block that prints balances and has
    // columns to balance; otherwise both are left empty.
    const bool balances = block.PrintBalance.toUpper().startsWith(u'T') && !block.BalanceColumns.isEmpty();
    // Kept in a variable because the balance rows below point back to this subtotal row.
    const qint64 key = m_sink.NewKey(QStringLiteral("QUERYSUBTOTALS"), QStringLiteral("QuerySubtotalsid"));
    insertRow(QStringLiteral("QUERYSUBTOTALS"),
              {"QuerySubtotalsid", "QueryMasterid", "TotalColumn", "TotalColumnCaption", "HeadingCaption",
               "FooterCaption", "CaptionColumn", "LineSeperator", "LineSpace", "PageSkip", "PrintBalance",
               "OpCaption", "ClCaption", "BlockID", "TotalOrder"},
              {key, m_id, block.BlockedColumn, QString(), block.HeaderCaption, block.FooterCaption,
               block.CaptionColumn, QStringLiteral("F"), block.LineSpace.left(1), block.PageSkip.left(1),
               block.PrintBalance.left(1), balances ? block.OpeningCaption : QString(),
               balances ? block.ClosingCaption : QString(), block.Caption, block.TotalOrder},
              QStringLiteral("QuerySubTotal Details"));
    if (block.PrintBalance.toUpper() != QLatin1String("TRUE"))
        return;
    for (qsizetype i = 0; i < block.BalanceColumns.size(); ++i) {
        const QString &entry = block.BalanceColumns[i];
        // Stays 0 when no column has that name, compared without regard to case. The loop does not
        // stop at a match, so of several columns with the same name the last one counts.
        qint64 columnId = 0;
        for (TReportComponent *object : std::as_const(Objects))
            if (object->Kind() == ReportKind::Column
                && static_cast<TReportCol *>(object)->ColumnName.toUpper() == entry.toUpper())
                columnId = static_cast<TReportCol *>(object)->QueryColsId;
        insertRow(QStringLiteral("QUERYBALANCEDEF"),
                  {"QueryBalanceDefid", "QueryMasterid", "QueryColsid", "QuerySubTotalsid", "OPExprn", "CLExprn",
                   "ColumnName", "BlockID", "TotalNo"},
                  {m_sink.NewKey(QStringLiteral("QUERYBALANCEDEF"), QStringLiteral("QueryBalanceDefid")), m_id,
                   columnId, key, expression(block.OpeningExpressions.value(i)),
                   expression(block.ClosingExpressions.value(i)), entry, block.Caption, block.TotalOrder},
                  QStringLiteral("QueryBalanceDef Details"));
    }
}

// Turns the stored rows of an IView into INSERT statements and keeps them in QUERYUPDATE,
// replacing any earlier snapshot of that id. It reads the tables as they are at the moment of the
// call, so its place before or after a delete or insert decides which state is kept.
void TStoreQuery::SnapshotQuery(qint64 id)
{
    run(QStringLiteral("DELETE FROM QUERYUPDATE WHERE QueryMasterId = :v0"), {}, {id});
    struct Source
    {
        int Priority;
        QString Table;
        QString Select;
    };
    QList<Source> sources;
    // Priority fixes the replay order, and EndQueryEdit replays from the highest down. The menu
    // rows have 0 and therefore return last, just after the expressions with 1.
    sources.append({0, QStringLiteral("KORVEXFUNCTIONS"),
                    QStringLiteral("SELECT * FROM KORVEXFUNCTIONS WHERE QUERYMASTERID = :id")});
    for (const auto &[table, column] : ExpressionRefs)
        sources.append({1, QStringLiteral("REPEXPR"),
                        QStringLiteral("SELECT R.* FROM REPEXPR R, %1 Q WHERE R.EXPRID = Q.%2 AND Q.QUERYMASTERID = :id")
                            .arg(QLatin1String(table), QLatin1String(column))});
    const char *const ordered[] = {"QUERYBALANCEDEF", "QUERYSUBTOTALS", "QUERYCOLS", "QUERYPARAMS", "QUERYSQL",
                                   "QUERYMASTER", "LOADVIEWDEF", "QUERYTEMPTABLE", "EXPRSET", "SELECTEDVALUES"};
    // The ten tables take 2 to 11 in the order of the list, so SELECTEDVALUES with 11 is replayed
    // first and QUERYMASTER with 7 comes back before the columns with 4.
    int priority = 2;
    for (const char *table : ordered) {
        sources.append({priority++, QLatin1String(table),
                        QStringLiteral("SELECT * FROM %1 WHERE QUERYMASTERID = :id").arg(QLatin1String(table))});
    }
    for (const Source &source : std::as_const(sources)) {
        TQuery q(nullptr, m_sink.DatabaseName);
        q.SetSQL(source.Select);
        q.ParamByName(QStringLiteral("id")).SetAsInteger(id);
        q.Open();
        QStringList names;
        // Brackets let column names that are also SQL keywords, such as TOP, stand in the
        // statement.
        for (const QString &n : q.FieldNames())
            names << u'[' + n + u']';
        for (; !q.Eof(); q.Next()) {
            QStringList values;
            for (const QString &n : q.FieldNames()) {
                // The value for TREEORDER is read from CTreeOrder, while the column list above
                // still names the column as it was read.
                const QString column = n.compare(QLatin1String("TREEORDER"), Qt::CaseInsensitive) == 0
                                           ? QStringLiteral("CTreeOrder")
                                           : n;
                // The values are written into the text because EndQueryEdit runs the statement
                // later with nothing to bind.
                values << Literal(q.FieldByName(column).Value());
            }
            const QString statement = QStringLiteral("Insert Into ") + source.Table + QStringLiteral(" (")
                                      + names.join(u',') + QStringLiteral(") values (") + values.join(u',') + u')';
            insertRow(QStringLiteral("QUERYUPDATE"),
                      {QStringLiteral("QUERYUPDATEID"), QStringLiteral("QueryMasterId"), QStringLiteral("Query"),
                       QStringLiteral("Priority")},
                      {m_sink.NewKey(QStringLiteral("QUERYUPDATE"), QStringLiteral("QUERYUPDATEID")), id, statement,
                       source.Priority},
                      {});
        }
    }
}

// Ends an edit: accepted keeps the stored rows and drops the snapshot, otherwise the definition is
// put back as the snapshot has it. Restoring and dropping are committed together.
void TStoreQuery::EndQueryEdit(bool accepted, qint64 id)
{
    if (!Database)
        throw Exception(QStringLiteral("The IView writer has no database"));
    TransactionGuard transaction(*Database);
    if (!accepted) {
        TQuery q(nullptr, m_sink.DatabaseName);
        q.SetSQL(QStringLiteral("SELECT * FROM QUERYUPDATE WHERE QUERYMASTERID = :id ORDER BY PRIORITY"));
        q.ParamByName(QStringLiteral("id")).SetAsInteger(id);
        q.Open();
        // No snapshot row at all means there is nothing to go back to, and the definition stays as
        // it is. A single row with a blank statement is different: it marks an IView that was new
        // in this edit, which is deleted with nothing replayed.
        if (!q.IsEmpty()) {
            // The statements are read into memory and the query is closed before the tables
            // change.
            QStringList statements;
            for (; !q.Eof(); q.Next())
                statements << q.FieldByName(QStringLiteral("Query")).AsString();
            q.Close();
            // Stops DeleteQueryById from taking a new snapshot of the abandoned state. The flag is
            // cleared on failure too, or later deletes through this object would go without their
            // snapshot.
            m_restoring = true;
            try {
                DeleteQueryById(id, false);
            } catch (...) {
                m_restoring = false;
                throw;
            }
            m_restoring = false;
            // Backwards, from the highest priority to 0; the blank marker of a new IView is
            // skipped because it is not a statement.
            for (qsizetype i = statements.size() - 1; i >= 0; --i)
                if (!statements[i].trimmed().isEmpty())
                    run(statements[i]);
        }
    }
    run(QStringLiteral("DELETE FROM QUERYUPDATE WHERE QUERYMASTERID = :v0"), {}, {id});
    transaction.Commit();
}
