// What a drop-down row offers: fixed vocabularies, the names of other design objects, documents, IViews, fields of
// another document and menu folders. Values go into statements as bound parameters; a design name put into SQL
// must be a valid identifier and is quoted, else the rule lists nothing.
#include "inspector/uProperties.h"

#include "designer/DesignObjects.h"
#include "designer/PrmField.h"
#include "designer/Report.h"
#include "designer/ReportButton.h"
#include "designer/SQL.h"
#include "designer/Terminology.h"
#include "platform/Exception.h"
#include "repository/uInputSQL.h"
#include "platform/SqlDialect.h"
#include "platform/TQuery.h"

#include <QComboBox>

namespace {

QStringList Words(std::initializer_list<const char *> words)
{
    QStringList list;
    for (const char *w : words)
        list << QString::fromLatin1(w);
    return list;
}

// The first column of a bound statement's rows; a statement that fails lists nothing.
QStringList Names(const QString &databaseName, const QString &sql, const QVariantMap &params = {})
{
    // The list is filled while the query runs, so the handler below empties it again: a caller
    // gets the full first column or nothing, never the part read before an error.
    QStringList names;
    try {
        TQuery q(nullptr, databaseName);
        q.SetSQL(sql);
        // Each map key is the name of a :placeholder in the statement. Because the values are
        // bound, a quote in a description cannot break the SQL text.
        for (auto it = params.begin(); it != params.end(); ++it)
            q.ParamByName(it.key()).SetValue(it.value());
        q.Open();
        for (; !q.Eof(); q.Next())
            names << q.Fields(0).AsString();
    } catch (const Exception &) {
        names.clear();
    }
    return names;
}

// Adds the blank entry even to an empty list, so a row always keeps a way to clear its value.
// BlankWhenAny leaves an empty list empty instead, so a row without choices has no entry at all.
QStringList WithBlank(const QStringList &items) { return QStringList{QString()} + items; }
QStringList BlankWhenAny(const QStringList &items) { return items.isEmpty() ? items : WithBlank(items); }

// Only the text is upper-cased, so the word must be passed in capitals or the comparison can never
// be true.
bool Upper(const QString &text, const char *word) { return text.toUpper() == QLatin1String(word); }

} // namespace

// Runs down a chain of rules and returns from the first one that matches, so order matters: rules
// tied to one object kind stand before general rules for the same key. OPTIONTYPE, for example, is
// answered for TReport and TReportButton long before the general OPTIONTYPE rule. Moving a general
// rule up would hide the special ones. With several objects selected, the first alone decides.
QStringList TfrmProperties::ValueListFor(int row)
{
    const QList<InspectedObject> selection = Selected();
    if (selection.isEmpty() || row < 0)
        return {};
    const InspectedObject o = selection.first();
    const QString kind = ClassNameOf(o);
    // Keys are compared in capitals, so every name given to is() has to be written in capitals
    // too.
    const QString key = CellText(KeyCol, row).toUpper();
    auto is = [&](const char *k) { return key == QLatin1String(k); };
    auto kindIs = [&](const char *k) { return kind == QLatin1String(k); };
    auto rowValue = [&](const char *k) { return GetPropertyValue(QString::fromLatin1(k)); };

    // Keeps the order of TransDescRows, which was read sorted by TRANSDESC, so the lists built
    // from it need no sorting of their own.
    QStringList documents;
    for (const LookupRow &r : TransDescRows)
        documents << r.value(QStringLiteral("TRANSDESC"));
    auto iviews = [&] { return Names(m_databaseName, QStringLiteral("SELECT QUERYNAME FROM QUERYMASTER ORDER BY QUERYNAME")); };
    // These lists are gathered on every call, before any rule is tried, because several rules
    // share them. They reflect the design as it stands now, including objects not yet stored.
    QStringList fields, frames, grids, columns;
    for (const InspectedObject &a : All()) {
        if (a.Doc && a.Doc->Kind() == DesignKind::Field)
            fields << a.Doc->Name;
        if (a.View && a.View->Kind() == ReportKind::Column)
            columns << static_cast<TReportCol *>(a.View)->ColumnName;
    }
    // A grid frame goes into both lists, so grids is always a part of frames in the same order.
    for (TDesignerFrame *f : DocumentFrames()) {
        frames << f->Name;
        if (f->IsGrid())
            grids << f->Name;
    }
    // The field names of the document of that description, optionally its source-key fields only.
    auto documentFields = [&](const QString &description, bool sourceKeys) {
        // The description is bound in capitals because the statement compares it with
        // UCASE(TRANSDESC). A description that matches no document simply gives no rows.
        return Names(m_databaseName,
                     QStringLiteral("SELECT P.NAME AS NAME FROM [PARAMETERS] P,TRANSDEFMASTER T WHERE "
                                    "TRIM(P.TRANSID)=TRIM(T.TRANSID) AND UCASE(T.TRANSDESC)=:description")
                         + (sourceKeys ? QStringLiteral(" AND UCASE(P.SOURCEKEY)='T'") : QString()),
                     {{QStringLiteral("description"), description.toUpper()}});
    };

    // ---- IView kinds
    if (is("CAPTIONCOLUMN") && kindIs("TReport"))
        return WithBlank(columns);
    if (is("OPTIONTYPE") && kindIs("TReport"))
        return WithBlank(Words({"Query", "TreeQuery", "RefQuery", "Report", "FormReport"}));
    if (is("ALIGNMENT") && kindIs("TReportCol"))
        return Words({"Left", "Right", "Center"});
    if ((is("COMPUTEPOST") || is("APPLYCOMMA") || is("RUNTIMEVALUE")) && kindIs("TReportCol"))
        return Words({"True", "False"});
    if (is("SQLTYPE") && kindIs("TSQL"))
        return Words({"ReportSQL", "ParamSQL", "UtilSQL", "FunctionSQL", "TreeSQL"});
    if (is("ONDOUBLECLICK") && kindIs("TReport"))
        return Words({"Mark/Unmark", "Load Query", "Load Tree Query", "Load Document"});
    if ((is("ABSOLUTECHECK") || is("LINESPACE")) && kindIs("TReport"))
        return Words({"True", "False"});
    if ((is("DOSGRAPHICMODE") || is("DEFAULTFONTSTYLE") || is("HEADINGLINESPACE")) && kindIs("TReport"))
        return Words({"Enabled", "Disabled"});
    if (is("COLUMNNAME") && kindIs("TReportButton"))
        return WithBlank(columns);
    // The choices depend on what the OPTIONTYPE row of the same object shows at this moment: tree
    // queries, other queries or documents. For another type the rule returns an empty list and
    // does not go on to the later rules.
    if (is("OPTIONVALUE") && kindIs("TReportButton")) {
        const QString type = rowValue("OPTIONTYPE").toUpper();
        if (type == QLatin1String("TREEQUERY"))
            return BlankWhenAny(Names(m_databaseName,
                QStringLiteral("SELECT QUERYNAME FROM QUERYMASTER WHERE QUERYMASTERID IN (SELECT DISTINCT  "
                               "QUERYMASTERID FROM QUERYSQL WHERE UCASE(TREEQUERY)='T')")));
        if (type == QLatin1String("QUERY")) {
            // A report is not offered as its own target. The name is bound in lower case to match
            // LCASE(QUERYNAME).
            const QString own = ReportObject() ? ReportObject()->Caption : QString();
            return BlankWhenAny(Names(m_databaseName,
                QStringLiteral("SELECT QUERYNAME FROM QUERYMASTER WHERE QUERYMASTERID  IN (SELECT DISTINCT  "
                               "QUERYMASTERID FROM QUERYSQL WHERE  UCASE(TREEQUERY)<>'T') AND LCASE(QUERYNAME) <> :own"),
                {{QStringLiteral("own"), own.toLower()}}));
        }
        if (type == QLatin1String("ENTRY"))
            return BlankWhenAny(documents);
        return {};
    }
    if (is("OPTIONTYPE") && kindIs("TReportButton")) {
        // The kind check above is what allows this cast. The caption picks the vocabulary: "&Load
        // Transaction" becomes "&load transaction" and offers a blank and Entry, while an unlisted
        // caption offers nothing and must not reach the general OPTIONTYPE rule.
        const QString caption = static_cast<TReportButton *>(o.View)->Caption.trimmed().toLower();
        if (caption == QLatin1String("&load transaction"))
            return WithBlank(Words({"Entry"}));
        if (caption == QLatin1String("&next"))
            return WithBlank(Words({"Query", "TreeQuery"}));
        return {};
    }

    // ---- All other rows
    if ((is("PRIMARYFIELD") || is("SECONDARYFIELD")) && kindIs("TSQL"))
        return WithBlank(cmbList->isEnabled() ? CollectSQLFieldNames(static_cast<TSQL *>(o.View)->QueryName)
                                              : QStringList{});
    if (is("NAME") && kindIs("TDesignerFillGrid"))
        return iviews();
    if (is("APPLYRULE") && kindIs("TDesignerField")) {
        // Tells FillValueList not to filter this list, so both words stay on offer even where
        // allowed values are stored for the property.
        m_listRestrictable = false;
        return WithBlank(Words({"Parent Copy", "Parent Exclusive"}));
    }
    if (is("PAPERSIZE"))
        return Words({"A4", "80 Column", "132 Column"});
    if (is("MATCHFIELDTYPE"))
        return WithBlank(Words({"DocID", "DocDate", "IDField", "ValidateField"}));
    if (is("CAPTION") && kindIs("TDesignerButton")) {
        // The caption of such a button is the name of the object it works on, so the list follows
        // OPTIONTYPE. ApproveDoc, for instance, becomes APPROVEDOC and lists the Approval frames
        // whose APPROVALTYPE is A.
        const QString type = rowValue("OPTIONTYPE").trimmed().toUpper();
        QStringList items;
        // An empty approval argument means that the approval type is not looked at; otherwise it
        // must be a capital letter, since the frame's own value is upper-cased before the
        // comparison.
        auto framesOf = [&](FrameKind k, const QString &approval) {
            for (TDesignerFrame *f : DocumentFrames())
                if (f->FRAMETYPE == k && (approval.isEmpty() || f->APPROVALTYPE.toUpper() == approval))
                    items << f->Name;
        };
        if (type.isEmpty())
            return {};
        if (type == TermDynamicForm.toUpper())
            framesOf(FrameKind::Dynamic, {});
        else if (type == TermSubForm.toUpper())
            framesOf(FrameKind::SubGrid, {});
        else if (type == QLatin1String("APPROVEDOC"))
            framesOf(FrameKind::Approval, QStringLiteral("A"));
        else if (type == QLatin1String("REJECTDOC"))
            framesOf(FrameKind::Approval, QStringLiteral("R"));
        else if (type == QLatin1String("PENDINGDOC"))
            framesOf(FrameKind::Approval, QStringLiteral("P"));
        else if (type == QLatin1String("SENDTODOC"))
            framesOf(FrameKind::Approval, QStringLiteral("E"));
        else if (type == TermFillGrid.toUpper() || type == TermMatchForm.toUpper()) {
            // One loop serves both terms: the type picks the object kind, and the names are then
            // collected in the order of All().
            const DesignKind wanted = type == TermFillGrid.toUpper() ? DesignKind::FillGrid : DesignKind::MatchForm;
            for (const InspectedObject &a : All())
                if (a.Doc && a.Doc->Kind() == wanted)
                    items << a.Doc->Name;
        } else if (type == TermRefQuery.toUpper())
            items = iviews();
        return items;
    }
    if (is("SEARCHFIELD") && kindIs("TDesignerButton"))
        return fields;
    if (is("SOURCEFIELD") && kindIs("TPrmField")) {
        // The mode reads "From " followed by a document description. Skipping five characters
        // turns "From Sales Order" into "Sales Order", which DocumentId then looks up.
        const QString id = DocumentId(rowValue("MODEOFENTRY").mid(5, 50));
        if (id.isEmpty())
            return {};
        return BlankWhenAny(Names(m_databaseName,
            QStringLiteral("SELECT NAME FROM [PARAMETERS] WHERE UCASE(KEYFIELD)='T' AND UCASE(TRANSID)=:id ORDER BY NAME"),
            {{QStringLiteral("id"), id.toUpper()}}));
    }
    if (is("PARAMVALUE") && kindIs("TPrmField")) {
        // The mode decides where the values come from: the rows of a named SQL, nothing for
        // calculated or entered parameters, or else the stored values of the source field in its
        // source table.
        const QString mode = rowValue("MODEOFENTRY").toUpper();
        if (mode == QLatin1String("FROM SQL"))
            return WithBlank(CollectSQLValues(rowValue("PARAMSQLNAME")));
        if (mode == QLatin1String("TO BE CALCULATED") || mode == QLatin1String("TO BE ENTERED"))
            return {};
        const QString field = rowValue("SOURCEFIELD").trimmed(), table = rowValue("SOURCETABLE").trimmed();
        // Names of columns and tables cannot be bound like values, so this check has to stay in
        // front of the statement that is put together below.
        if (field.isEmpty() || table.isEmpty() || !SqlDialect::IsValidIdent(field) || !SqlDialect::IsValidIdent(table))
            return {};
        // The field replaces both places marked %1, so the values come sorted by themselves. Equal
        // values are not merged; each row of the table adds an entry.
        return Names(m_databaseName, QStringLiteral("SELECT %1 FROM %2 ORDER BY %1")
                                         .arg(SqlDialect::quoteIdent(field), SqlDialect::quoteIdent(table.toUpper())));
    }
    if (is("PARAMORDER") && kindIs("TPrmField")) {
        // Offers one position for each parameter of the report: with three parameters the list is
        // 1, 2, 3.
        QStringList numbers;
        int n = 0;
        for (const InspectedObject &a : All())
            if (a.View && a.View->Kind() == ReportKind::Parameter)
                numbers << QString::number(++n);
        return numbers;
    }
    if (is("DYNAMICPARAM") && kindIs("TPrmField"))
        return Words({"True", "False"});
    if (is("NEXTQUERYNAME") && kindIs("TReport")) {
        // The report's own name is taken out, whatever its case, so that it cannot be chosen as
        // its own next query. remove_if only moves the kept names forward; erase then cuts off the
        // rest.
        QStringList names = iviews();
        const QString own = static_cast<TReport *>(o.View)->Caption.toUpper();
        names.erase(std::remove_if(names.begin(), names.end(), [&](const QString &n) { return n.toUpper() == own; }),
                    names.end());
        return names;
    }
    // The mode is part of the condition, so with any other mode the row is not settled here and
    // goes on to the later rules.
    if (is("PARAMSQLNAME") && kindIs("TPrmField") && Upper(rowValue("MODEOFENTRY"), "FROM SQL"))
        return CollectParamSQLNames();
    // A report groups over the columns of all its SQL objects, whereas a TSQL sees its own columns
    // only. The types are collected because CollectSQLColumns fills both lists, but are not used
    // here.
    if ((is("GROUPFIELD") && kindIs("TReport")) || (is("RELATIONFIELD") && kindIs("TSQL"))) {
        QStringList names, types;
        CollectSQLColumns(kindIs("TReport"), names, types);
        return WithBlank(names);
    }
    if (is("ORIENTATION"))
        return Words({"Portraite", "Landscape"});
    if (is("FACTOR"))
        return Words({"Actuals", "Hundreds", "Thousands", "Lacks", "Millions", "Ten Millions", "Billions"});
    // Reached only by kinds other than TReport and TReportButton, which were answered above. The
    // CAPTION rule for TDesignerButton compares against these same words in capitals, so a changed
    // word must be changed there as well.
    if (is("OPTIONTYPE"))
        return WithBlank(QStringList{TermDynamicForm, TermFillGrid, TermMatchForm, TermSubForm, TermRefQuery, TermSearch,
                                     TermCopyFrom}
                         + Words({"ApproveDoc", "RejectDoc", "PendingDoc", "SendToDoc", "FillGridPG"}));
    if (is("OPTIONS"))
        return Words({"All", "Multiselect"});
    if (is("STORECLASS"))
        return Words({"Default", "Voucher"});
    if (is("FRAMETYPE")) {
        // Without ShowValidFrameTypes all four types are offered. With it, each group depends on
        // its own test of the frame; an object that is not a frame passes both tests and so gets
        // all four as well.
        if (!ShowValidFrameTypes)
            return {TermNormalForm, TermSubForm, TermDynamicForm, TermApproval};
        auto *frame = o.Doc && o.Doc->Kind() == DesignKind::Frame ? static_cast<TDesignerFrame *>(o.Doc) : nullptr;
        QStringList items;
        if (!frame || NormalFrameAllowed(frame))
            items << TermNormalForm;
        if (!frame || SpecialFrameAllowed(frame))
            items << TermSubForm << TermDynamicForm << TermApproval;
        return items;
    }
    if (is("UPDATETYPE"))
        return Words({"Add", "Less", "Highest", "Lowest", "Inc", "Dec", "Replace"});
    // The folders are read again each time the list is asked for. Both loaders fill FolderIds in
    // step with FolderCaptions, so the position of a caption in this list is also the position of
    // its id.
    if (is("FOLDER")) {
        if (kindIs("TReport"))
            LoadFolders(static_cast<TReport *>(o.View)->Hidden.trimmed().startsWith(u't', Qt::CaseInsensitive));
        else
            ReadFolders();
        return FolderCaptions;
    }
    if (is("DELETECONTROLFIELD") || is("SAVECONTROLFIELD") || is("SUBTYPEFIELD") || is("POSTCONTROLFIELD")
        || is("COMPANYFIELDNAME") || is("SOURCESEARCHFIELD") || is("SOURCEUPDATEFIELD") || is("CONTROLFIELD")
        || is("COMPNAMEFIELD") || is("CONTROLFIELDNAME"))
        return WithBlank(fields);
    // Parameters and fields share the first two modes and the documents. A character field gets To
    // Be Entered, To Be Calculated, Autogenerate and From List; a numeric field loses From List; a
    // parameter gets From SQL in place of the last two.
    if (is("MODEOFENTRY")) {
        const bool parameter = kindIs("TPrmField");
        QStringList items = Words({"To Be Entered", "To Be Calculated"});
        if (!parameter)
            items << QStringLiteral("Autogenerate");
        if (!parameter && !Upper(rowValue("DATATYPE"), "NUMERIC"))
            items << QStringLiteral("From List");
        if (parameter)
            items << QStringLiteral("From SQL");
        // The prefix must stay exactly five characters long, because the readers of this property
        // cut it off with mid(5, 50). They also read no more than 50 characters of the
        // description.
        for (const QString &d : documents)
            items << QStringLiteral("From ") + d;
        return items;
    }
    if (is("TARGETTRANSID"))
        return WithBlank(documents);
    if (is("SOURCEFIELD"))
        return SourceFieldList();
    if (is("TARGETKEYFIELD")) {
        QStringList keys;
        for (const InspectedObject &a : All())
            if (a.Doc && a.Doc->Kind() == DesignKind::Field && Upper(static_cast<TDesignerField *>(a.Doc)->SourceKey, "TRUE"))
                keys << a.Doc->Name;
        return WithBlank(keys);
    }
    // Catches the remaining rows whose column 2 holds B. It stands after the rules with their own
    // wording, such as Enabled and Disabled, which would otherwise be replaced by True and False.
    if (CellText(2, row).toUpper() == QLatin1String("B")) {
        // A parameter with neither a source field nor a parameter SQL has no list of values to
        // pick from, so False is the only choice.
        if (is("MULTISELECT") && kindIs("TPrmField") && rowValue("SOURCEFIELD").trimmed().isEmpty()
            && rowValue("PARAMSQLNAME").trimmed().isEmpty())
            return Words({"False"});
        return Words({"True", "False"});
    }
    if (is("DATATYPE")) {
        // A parameter that takes several values cannot be a date, so Date/Time is left out for it.
        if (kindIs("TPrmField") && Upper(rowValue("MULTISELECT"), "TRUE"))
            return Words({"Character", "Numeric"});
        return Words({"Character", "Numeric", "Date/Time"});
    }
    // Lists just the documents of type M. The column was read through UCASE, so the letter can be
    // compared as it is.
    if (is("MATCHTRANSID")) {
        QStringList matches;
        for (const LookupRow &r : TransDescRows)
            if (r.value(QStringLiteral("UPPEREDOCTYPE")) == QLatin1String("M"))
                matches << r.value(QStringLiteral("TRANSDESC"));
        return matches;
    }
    if (is("TRANSID") || is("MASTERID") || is("LOADTSTRUCT"))
        return BlankWhenAny(documents);
    if (is("FIELDTOBEUPDATED"))
        return WithBlank(documentFields(rowValue("MASTERID"), false));
    if (is("DATEFIELDNAME")) {
        QStringList dates;
        for (const InspectedObject &a : All())
            if (a.Doc && a.Doc->Kind() == DesignKind::Field
                && Upper(static_cast<TDesignerField *>(a.Doc)->DataType, "DATE/TIME"))
                dates << a.Doc->Name;
        return WithBlank(dates);
    }
    // The ID field must be a source key of the match document, whereas VALIDATEFIELD below accepts
    // any of its fields.
    if (is("IDFIELD"))
        return WithBlank(documentFields(rowValue("MATCHTRANSID"), true));
    if (is("VALIDATEFIELD"))
        return WithBlank(documentFields(rowValue("MATCHTRANSID"), false));
    if (is("FRAMENAME"))
        return WithBlank(frames);
    if (is("BASEDONFRAME") || is("TARGETFRAME") || is("SOURCEDC"))
        return WithBlank(grids);
    // Narrower than the rule above: the frame must be a grid and of the Normal type, so sub-forms,
    // dynamic forms and approval frames are left out.
    if (is("SOURCEFRAME")) {
        QStringList normal;
        for (TDesignerFrame *f : DocumentFrames())
            if (f->IsGrid() && f->FRAMETYPE == FrameKind::Normal)
                normal << f->Name;
        return WithBlank(normal);
    }
    if (is("KORVEXQUERYNAME")) {
        // The name can be chosen only when the row FROMKORVEXQUERY is switched on; blank and False
        // both count as off.
        const QString from = rowValue("FROMKORVEXQUERY").trimmed();
        if (from.isEmpty() || Upper(from, "FALSE"))
            return {};
        return WithBlank(iviews());
    }
    if ((is("BLOCKEDCOLUMN") || is("CAPTIONCOLUMN")) && kindIs("TReportBlock"))
        return WithBlank(columns);
    if (is("TARGETSEARCHFIELD")) {
        const QString master = rowValue("MASTERID");
        // The order is fixed: a blank, Default, the key of each table the document saves to, then
        // its fields. A table ORDERS gives ORDERSID. DISTINCT is needed because PARAMETERS has a
        // row for each field, which would repeat the table.
        QStringList items{QString(), QStringLiteral("Default")};
        for (const QString &table : Names(m_databaseName,
                 QStringLiteral("SELECT DISTINCT P.SAVETABLENAME AS SAVETABLENAME FROM [PARAMETERS] P,TRANSDEFMASTER T "
                                "WHERE TRIM(P.TRANSID)=TRIM(T.TRANSID) AND UCASE(T.TRANSDESC)=:description"),
                 {{QStringLiteral("description"), master.toUpper()}}))
            if (!table.isEmpty())
                items << table + QStringLiteral("ID");
        return items + documentFields(master, false);
    }
    return {};
}

// TABLENAME holds the tables of a document as one text with commas: "ORDERS,ORDERLINES" gives two
// entries. They are not trimmed, so a space after a comma would stay in the name.
QStringList TfrmProperties::SourceDocumentTables() const
{
    const QString id = DocumentId(GetPropertyValue(QStringLiteral("MODEOFENTRY")).toUpper().trimmed().mid(5, 50).trimmed());
    if (id.isEmpty())
        return {};
    const QStringList rows = Names(m_databaseName, QStringLiteral("SELECT TABLENAME FROM TRANSDEFMASTER WHERE UCASE(TRANSID)=:id"),
                                   {{QStringLiteral("id"), id.toUpper()}});
    return rows.isEmpty() ? QStringList{} : rows.first().split(u',');
}

// Builds the key name from the main table, so ORDERS gives ORDERSID. The result is empty when the
// description has no document or the document no main table; otherwise a bare "ID" would come
// back.
QString TfrmProperties::SourceKeyName(const QString &description) const
{
    const QString id = DocumentId(description);
    const QString table = MainTableOf(id);
    return id.isEmpty() || table.isEmpty() ? QString() : table + QStringLiteral("ID");
}

QStringList TfrmProperties::SourceFieldList()
{
    const QString mode = GetPropertyValue(QStringLiteral("MODEOFENTRY"));
    const QString id = DocumentId(mode.toUpper().trimmed().mid(5, 50).trimmed());
    if (id.isEmpty())
        return {};
    // When the target key field has the same mode of entry and BUILDSQL is False, the choices are
    // the columns of that field's own SQL instead of the fields of the source document.
    const InspectedObject key = FindObjectByName(GetPropertyValue(QStringLiteral("TARGETKEYFIELD")));
    if (key.Doc && key.Doc->Kind() == DesignKind::Field) {
        auto *keyField = static_cast<TDesignerField *>(key.Doc);
        if (Upper(keyField->BUILDSQL, "FALSE") && keyField->ModeOfEntry.toUpper() == mode.toUpper()) {
            // The column names come from a free statement, so the stored allowed values are not
            // applied to them.
            m_listRestrictable = false;
            return WithBlank(ListSQLFields(keyField->SQL));
        }
    }
    // Otherwise the list is a blank, the key of each source table, and then the document's fields
    // that have a save table, in frame order.
    QStringList items{QString()};
    for (const QString &table : SourceDocumentTables())
        items << table + QStringLiteral("ID");
    return items + Names(m_databaseName,
                         QStringLiteral("SELECT NAME FROM [PARAMETERS] WHERE UCASE(TRANSID)=:id AND SAVETABLENAME IS NOT "
                                        "NULL ORDER BY FRAMENO,ORDERS"),
                         {{QStringLiteral("id"), id.toUpper()}});
}

// Reads either the hidden folders or the others, while ReadFolders takes both. A failure here is
// silent and leaves both lists empty.
void TfrmProperties::LoadFolders(bool hidden)
{
    FolderIds.clear();
    FolderCaptions.clear();
    try {
        TQuery q(nullptr, m_databaseName);
        // The test for NULL is needed because in SQL a NULL is neither equal nor unequal to 'T';
        // without it, folders that were never marked would be in neither list.
        q.SetSQL(QStringLiteral("SELECT KORVEXFUNCTIONSID,CAPTION,LEN(CTREEORDER)-1 AS LVL   FROM KORVEXFUNCTIONS WHERE ")
                 + (hidden ? QStringLiteral(" UCASE(HIDDEN)='T'") : QStringLiteral(" (UCASE(HIDDEN)<>'T' OR HIDDEN IS NULL)"))
                 + QStringLiteral(" AND  UCASE(NODETYPE)='F'  ORDER BY TREEORDER"));
        q.Open();
        for (; !q.Eof(); q.Next()) {
            FolderIds << q.Fields(0).AsString();
            // Four spaces for each level show the tree in a flat list. A CTREEORDER of three
            // characters is level 2 and gets eight spaces; an empty one would give -1, which qMax
            // raises to 0.
            FolderCaptions << QString(4 * qMax(0, int(q.Fields(2).AsInteger())), u' ') + q.Fields(1).AsString();
        }
    } catch (const Exception &) {
        FolderIds.clear();
        FolderCaptions.clear();
    }
}

// Gives the name under which restrictions are looked up for an object. Most kinds use OldName and
// not Name, the document its SavedTRANSID, and a button its current Name. Report objects have no
// Doc and give an empty name.
QString TfrmProperties::RestrictionName(const InspectedObject &object) const
{
    if (!object.Doc)
        return {};
    switch (object.Doc->Kind()) {
    case DesignKind::EDoc: return static_cast<TDesignerEDoc *>(object.Doc)->SavedTRANSID;
    case DesignKind::Button: return object.Doc->Name;
    case DesignKind::Field:
    case DesignKind::Frame:
    case DesignKind::Label:
    case DesignKind::FillGrid:
    case DesignKind::UpdateDetails:
    case DesignKind::LED:
    case DesignKind::MatchForm: return object.Doc->OldName;
    default: return {};
    }
}

// Returns true only if a restriction is found for this user level, property, object and document,
// and a row of allowed values belongs to it. On false the caller's list is left as it was, which
// means no limit.
bool TfrmProperties::LoadAllowedValues(const QString &key, QStringList &list) const
{
    const QList<InspectedObject> selection = Selected();
    if (InspectorMode == QLatin1String("REPORT") || selection.isEmpty())
        return false;
    const TDesignerEDoc *doc = DocumentObject();
    const QString level = DesignerLevel().toUpper();
    const QString name = RestrictionName(selection.first()).toUpper();
    const QString transId = doc ? doc->TRANSID.toUpper() : QString();
    QString id;
    // The row columns are already in capitals, so level, name, key and document are upper-cased
    // before the comparison. The first match is taken.
    for (const LookupRow &r : RestrictionRows)
        if (r.value(QStringLiteral("UUSERTYPE")) == level && r.value(QStringLiteral("UPROPERTYNAME")) == key.toUpper()
            && r.value(QStringLiteral("UCONTROLNAME")) == name && r.value(QStringLiteral("UTRANSID")) == transId) {
            id = r.value(QStringLiteral("RESTRICTIONSID"));
            break;
        }
    if (id.isEmpty())
        return false;
    for (const LookupRow &r : AllowedValueRows)
        if (r.value(QStringLiteral("RESTRICTIONSID")) == id) {
            list.clear();
            const QString value = r.value(QStringLiteral("VALUE"));
            // The extra separator adds an empty last entry, so "A$#@$B" becomes A, B and a blank,
            // and the blank choice survives the filter. A blank value leaves the list empty but
            // still returns true, so nothing is allowed.
            if (!value.trimmed().isEmpty())
                list = (value + QStringLiteral("$#@$")).split(QStringLiteral("$#@$"));
            return true;
        }
    return false;
}

void TfrmProperties::FillValueList(int row)
{
    // A look-up that raises leaves the window able to handle its events again.
    struct Restore
    {
        // The reference is bound first, then exchange sets m_building to true and hands back its
        // old value. The destructor writes that back on every way out, and a nested call therefore
        // keeps the flag set for its caller.
        bool &flag;
        bool was;
        ~Restore() { flag = was; }
    } restore{m_building, std::exchange(m_building, true)};
    cmbList->clear();
    const QString level = DesignerLevel().toUpper();
    QStringList allowed;
    // Restrictions count for the levels U and P only, and not in the report inspector.
    const bool restricted = (level == QLatin1String("U") || level == QLatin1String("P"))
                            && InspectorMode != QLatin1String("REPORT")
                            && LoadAllowedValues(CellText(KeyCol, row), allowed);
    // Must be set before ValueListFor runs, since its rules can only switch the flag off; a later
    // reset would undo their exception.
    m_listRestrictable = true;
    QStringList items = ValueListFor(row);
    // Goes from the end to the start so that removing an entry does not shift those still to be
    // checked. Case is ignored.
    if (restricted && m_listRestrictable)
        for (qsizetype i = items.size() - 1; i >= 0; --i)
            if (!allowed.contains(items[i], Qt::CaseInsensitive))
                items.removeAt(i);
    cmbList->addItems(items);
}

// ---- Lists from the IView's SQL objects

TQuery *TfrmProperties::openReportSQL(TSQL *&sql)
{
    // The hook may return another object for the same SQL. It takes the old one's place in
    // AllObjects, and through the reference also in the caller's variable, so neither keeps
    // pointing at the replaced object.
    if (m_report.SQLRefreshHook) {
        TSQL *refreshed = m_report.SQLRefreshHook(sql);
        if (refreshed && refreshed != sql && m_report.AllObjects) {
            const qsizetype at = m_report.AllObjects->indexOf(sql);
            if (at >= 0)
                (*m_report.AllObjects)[at] = refreshed;
        }
        if (refreshed)
            sql = refreshed;
    }
    // Without an OpenSQL function the result is null, which is why the callers that read the query
    // test the pointer first.
    return m_report.OpenSQL ? m_report.OpenSQL(sql) : nullptr;
}

namespace {

QList<TSQL *> SQLObjects(const QList<InspectedObject> &objects)
{
    // The result is a separate list of pointers, so callers can loop over it while openReportSQL
    // swaps entries in AllObjects.
    QList<TSQL *> list;
    for (const InspectedObject &o : objects)
        if (o.View && o.View->Kind() == ReportKind::SQL)
            list << static_cast<TSQL *>(o.View);
    return list;
}

// Only a written False counts; a blank flag is not false.
bool IsFalse(const QString &flag) { return flag.trimmed().toUpper() == QLatin1String("FALSE"); }

} // namespace

void TfrmProperties::CollectSQLColumns(bool all, QStringList &names, QStringList &types)
{
    // Without all, only the first selected object is taken, and mid gives an empty list when
    // nothing is selected.
    QList<TSQL *> sqls = SQLObjects(all ? All() : Selected().mid(0, 1));
    // A single SQL gives its columns only if both its function and its utility flag say False.
    if (!all && !sqls.isEmpty() && !(IsFalse(sqls.first()->FunctionSQL) && IsFalse(sqls.first()->UtilSQL)))
        sqls.clear();
    for (TSQL *sql : sqls) {
        try {
            openReportSQL(sql);
        } catch (const Exception &) {
            // An SQL that does not open gives the columns of its last test run, if any.
        }
        // Read from sql after the call, because openReportSQL may have put the refreshed object
        // there. Names and types are added in pairs, so equal positions belong together.
        for (const TSelectedFields &f : sql->OutputFields) {
            names << f.Name;
            types << f.DataType;
        }
    }
}

// Every SQL object of that name adds its fields, with case ignored. Unlike in CollectSQLColumns,
// an exception from opening is not caught here and reaches the caller.
QStringList TfrmProperties::CollectSQLFieldNames(const QString &queryName)
{
    QStringList names;
    for (TSQL *sql : SQLObjects(All()))
        if (sql->QueryName.toUpper() == queryName.toUpper())
            if (TQuery *q = openReportSQL(sql); q && q->Active())
                names << q->FieldNames();
    return names;
}

QStringList TfrmProperties::CollectSQLValues(const QString &queryName)
{
    QStringList values;
    // The values come from the second column, so a query with a single column gives none. First
    // goes back to the start in case the query has already been read.
    for (TSQL *sql : SQLObjects(All()))
        if (sql->QueryName.toUpper() == queryName.toUpper())
            if (TQuery *q = openReportSQL(sql); q && q->Active() && q->FieldCount() > 1)
                for (q->First(); !q->Eof(); q->Next())
                    values << q->Fields(1).AsString();
    return values;
}

QStringList TfrmProperties::CollectParamSQLNames() const
{
    QStringList names;
    // Anything but False in ForParams lets the SQL in, so one with a blank flag is listed too.
    for (TSQL *sql : SQLObjects(All()))
        if (!Upper(sql->ForParams, "FALSE"))
            names << sql->QueryName;
    return names;
}

// Counts the SQL objects that have all four special flags set to False, and is true from the
// second one on. A blank flag keeps an object out of the count.
bool TfrmProperties::HasSeveralReportSQLs() const
{
    int reportSqls = 0;
    auto off = [](const QString &f) { return f.trimmed().toLower() == QLatin1String("false"); };
    for (TSQL *s : SQLObjects(All()))
        if (off(s->ForParams) && off(s->TreeQuery) && off(s->UtilSQL) && off(s->FunctionSQL))
            ++reportSqls;
    return reportSqls > 1;
}

QStringList TfrmProperties::ListSQLFields(const QString &sql)
{
    TQuery query(nullptr, m_databaseName);
    TSQLTester tester;
    // The tester gets the current objects along with the text and runs it on the local query. The
    // field names are copied out before that query is destroyed on return.
    tester.Objects = Objects();
    tester.Query = &query;
    // The tester shows the problems of the text itself; a statement that does not open lists nothing.
    if (!tester.TestSQL(sql).isEmpty() || !query.Active())
        return {};
    return query.FieldNames();
}
