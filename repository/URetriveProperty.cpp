/*
 * Loads a stored document definition from the project's design tables into the designer's objects.
 * LoadDocument drives everything in a fixed order: the side tables go into memory first, then come
 * the document row, the layout with its containers, the controls, and last the approvals and
 * per-user settings, which refer to objects created before. Each row is turned into an object by
 * Create, filled by the reader that ApplyRow picks for its kind, and appended to a list. The
 * readers share the member queries: m_genQuery walks the main rows while m_mapDetails serves
 * detail rows, so a reader must not reopen m_genQuery while a loop over it is running.
 */
#include "repository/URetriveProperty.h"

#include "designer/Terminology.h"
#include "repository/DefinitionValues.h"
#include "platform/Exception.h"
#include "platform/TQuery.h"

#include <QRegularExpression>

#include <cmath>

namespace {

// Joined into the picture statement of CreateControls as plain text instead of being bound, so it
// must stay a string of digits. Because picture rows carry it in QUERYMASTERID, the script query
// of LoadDocumentRow, which wants that column empty, passes them over.
const QString PictureMarker = QStringLiteral("12345678");

// Column access that tolerates gaps: past the last row, or when the table lacks the column, the
// answer is an empty string. The readers rely on this for optional columns and for a document
// without a row.
QString Text(TQuery &q, const char *column)
{
    const QString name = QLatin1String(column);
    return !q.Eof() && q.HasField(name) ? q.FieldByName(name).AsString() : QString();
}

// "T" after trimming, in any case.
bool Flag(TQuery &q, const char *column)
{
    // An absent column gives an empty text and therefore false.
    return Text(q, column).trimmed().toUpper() == QLatin1String("T");
}

// "t" or "T" as stored gives "True".
QString TextFlag(const QString &value)
{
    // The comparison is exact, without the trimming that Flag does: a stored value with a blank
    // beside the letter counts as not set.
    return FlagText(value == QLatin1String("T") || value == QLatin1String("t"));
}
QString TextFlag(TQuery &q, const char *column) { return TextFlag(Text(q, column)); }

// Names are compared without regard to case or outer blanks, because tables that refer to each
// other by name may spell it differently.
bool SameName(const QString &a, const QString &b)
{
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

// Takes over the marks that controls, containers and maps have in common. IsNew is cleared because
// the object stands for a row that already exists.
void ReadMarks(OwnedDesignObject &object, const DefinitionRow &row)
{
    TQuery &q = row.Query();
    object.CanBeDeleted1 = Flag(q, "CanBeDeleted1");
    object.CanBeDeleted2 = Flag(q, "CanBeDeleted2");
    object.System = Flag(q, "System");
    object.CheckSum = qint32(row.Whole("CheckSum"));
    object.IsNew = false;
}

// Both names start out equal, so a later difference between them shows that the object was renamed
// since the load.
void SetName(DesignObject &object, const QString &stored)
{
    object.Name = stored.trimmed();
    object.OldName = object.Name;
}

// The first character of a flag column, "-" when it is empty.
QString FlagCharacter(const QString &value)
{
    // The placeholder keeps the result exactly one character long. PrefetchSideTables joins three
    // of these in front of an SQL text, and the readers find each flag by its position.
    const QString t = value.trimmed();
    return t.isEmpty() ? QStringLiteral("-") : t.left(1);
}

// An index past the end gives false, as does the "-" placeholder, so a short or empty text needs
// no check by the caller.
bool FlagCharOn(const QString &text, int index)
{
    return text.size() > index && text.at(index).toUpper() == u'T';
}

QString CreationMessage(DesignKind kind)
{
    // Kinds without a text of their own leave the switch and get the general message below it.
    switch (kind) {
    case DesignKind::Field: return QStringLiteral("Error While Creating \"FIELD\" Component ");
    case DesignKind::Label: return QStringLiteral("Error While Creating \"LABEL\" Component ");
    case DesignKind::UpdateDetails: return QStringLiteral("Error While Creating \"UPDATE\" Component ");
    case DesignKind::FillGrid: return QStringLiteral("Error While Creating \"FILLGRID\" Component ");
    case DesignKind::MatchForm: return QStringLiteral("Error While Creating \"MATCH\" Component ");
    case DesignKind::LED: return QStringLiteral("Error While Creating LED Component ");
    case DesignKind::Button: return QStringLiteral("Error While Creating \"BUTTON\" Component ");
    case DesignKind::Image: return QStringLiteral("Error While Creating \"Image\" Component ");
    case DesignKind::Frame: return QStringLiteral("Error While Creating \"FRAME\" Component ");
    case DesignKind::EDoc:
    case DesignKind::ToolBar: break;
    }
    return QStringLiteral("Error While Creating Component ");
}

// A stored button type back into the designer's word; a word the project has not named keeps the stored text.
QString ButtonOptionType(const QString &stored)
{
    // The case of the stored word does not matter, but blanks around it do: a padded word matches
    // no entry and is returned unchanged.
    const QString upper = stored.toUpper();
    // The table holds pointers to the terminology strings, so their present contents are looked up
    // at each call.
    const QList<std::pair<const char *, const QString *>> words{
        {"SUBFORM", &TermSubForm}, {"DYNAMIC", &TermDynamicForm}, {"MATCH", &TermMatchForm},
        {"FILLGRID", &TermFillGrid}, {"REFQUERY", &TermRefQuery}, {"SEARCH", &TermSearch},
        {"COPYFROM", &TermCopyFrom}};
    for (const auto &[code, word] : words)
        if (upper == QLatin1String(code))
            return word->isEmpty() ? stored : *word;
    return stored;
}

} // namespace

TRetriveProperty::TRetriveProperty() = default;

// The work queries came from GetQuery and are only closed here, not deleted, so they must still
// exist when the loader goes away. They are null when no load ever bound them. m_dosMap belongs to
// the loader and is released with it.
TRetriveProperty::~TRetriveProperty()
{
    for (TQuery *q : {m_genQuery, m_mapDetails, m_operations, m_expressions, m_purposes, m_users, m_inputSql,
                      m_sequences, m_searchDetails, m_fromList})
        if (q)
            q->Close();
}

// Runs one statement on a work query. Values are matched to the parameters by position, in the
// order ParamNames lists them; surplus names or values are left out without an error, so the
// caller must keep the two in step. An error from Open passes to the caller.
void TRetriveProperty::Select(TQuery &query, const QString &sql, const QVariantList &values) const
{
    query.Close();
    query.SetDatabaseName(DatabaseName);
    query.SetSQL(sql);
    // Can only be asked after SetSQL, since the parameter names come from the new text.
    const QStringList names = query.ParamNames();
    for (qsizetype i = 0; i < names.size() && i < values.size(); ++i)
        query.ParamByName(names[i]).SetValue(values[i]);
    query.Open();
}

// Loads the whole definition and answers whether the document has a master row. A missing row does
// not stop the load: the remaining steps still run, and only the result tells the caller. Errors
// in mandatory tables leave as exceptions, with the objects created so far remaining in the lists.
bool TRetriveProperty::LoadDocument()
{
    if (!Document)
        throw Exception(QStringLiteral("The definition loader has no document"));
    // Without a splitter from the caller the layout goes into the document's own.
    if (!Splitter)
        Splitter = &Document->Layout;
    // Most statements compare with LCase(Trim(...)), so the bound value needs the same form: "
    // Inv01 " becomes "inv01". The two loads that compare with UCase convert it back to upper case
    // themselves.
    m_transId = TransId.trimmed().toLower();
    // These lists hold plain pointers, so clearing them forgets the objects of an earlier load
    // without deleting them.
    Frames.clear();
    Objects.clear();
    GroupMaps.clear();
    UpdateMaps.clear();
    GeneratorMaps.clear();
    ButtonNodes.clear();
    BindQueries();
    // Must come before every reader, because purposes, expressions, field SQL, sequences and
    // search settings are then looked up in memory only.
    PrefetchSideTables();
    const bool found = LoadDocumentRow();
    // Containers have to exist before the controls: ReadField refuses a field whose container
    // number FrameOf cannot find, and ReadLabel takes its parent from there.
    LoadLayout();
    CreateControls();
    // Approval operations refer to maps by id, so the map lists filled by CreateControls must be
    // complete.
    LoadApprovals();
    // Comes last because it asks OnFindObjects for fields and containers by name.
    LoadFieldControl();
    return found;
}

// Fetches the work queries by their fixed names and points them at the current database. Runs at
// each load, so a change of DatabaseName or Owner between two loads takes effect.
void TRetriveProperty::BindQueries()
{
    if (!Owner)
        throw Exception(QStringLiteral("The definition loader has no owner for its work queries"));
    // A query obtained by name may still be open from earlier use; closing it first keeps old rows
    // from being read as new ones.
    auto bind = [&](const char *name) {
        TQuery *q = TQuery::GetQuery(QLatin1String(name), DatabaseName, Owner);
        q->Close();
        q->SetDatabaseName(DatabaseName);
        return q;
    };
    m_genQuery = bind("GenQuery");
    m_mapDetails = bind("MapDetails");
    m_operations = bind("OperationType");
    m_expressions = bind("Expression");
    m_purposes = bind("Purpose");
    m_users = bind("UserList");
    m_inputSql = bind("inputsql");
    m_sequences = bind("Sequence");
    m_searchDetails = bind("SearchDetails");
    m_fromList = bind("FromListvalues");
    // Unlike the named queries this one has no owner, and a new load replaces it.
    m_dosMap = std::make_unique<TQuery>(nullptr, DatabaseName);
}

// Reads each side table once, so that the readers need no statement of their own per object. The
// maps and lists are emptied first, since the loader can be used again for another document.
void TRetriveProperty::PrefetchSideTables()
{
    m_expressionTexts.clear();
    m_purposeTexts.clear();
    m_userNames.clear();
    m_sqlTexts.clear();
    m_sequenceRows.clear();
    m_fromListRows.clear();
    m_searchRows.clear();
    m_dosRows.clear();
    const QVariantList id{m_transId};

    // Not limited to the document: approval levels refer to users of the whole project by id.
    Select(*m_users, QStringLiteral("select * from KORVEXUSERS"));
    for (; !m_users->Eof(); m_users->Next())
        m_userNames.insert(DefinitionRow(*m_users, QStringLiteral("KORVEXUSERS"), QStringLiteral("KorvexUsersid"))
                               .Whole("KorvexUsersid", RecordKey),
                           Text(*m_users, "UserName"));

    Select(*m_expressions, QStringLiteral("select * from REPEXPR where LCase(Trim(Transid)) = :t"), id);
    for (; !m_expressions->Eof(); m_expressions->Next())
        m_expressionTexts.insert(
            DefinitionRow(*m_expressions, QStringLiteral("REPEXPR"), QStringLiteral("Exprid")).Whole("Exprid", RecordKey),
            Text(*m_expressions, "Expression"));

    // The key is DEFID, the id of the described object's own row, and not PURPOSEID. Purpose is
    // therefore called with the row id of a document, container, field or map.
    Select(*m_purposes, QStringLiteral("select * from PURPOSE where LCase(Trim(TRANSID)) = :t"), id);
    for (; !m_purposes->Eof(); m_purposes->Next())
        m_purposeTexts.insert(
            DefinitionRow(*m_purposes, QStringLiteral("PURPOSE"), QStringLiteral("PURPOSEID")).Whole("DEFID", RecordKey),
            Text(*m_purposes, "PURPOSE"));

    Select(*m_inputSql, QStringLiteral("select * from INPUTSQL where LCase(Trim(TransId)) = :t order by InputSqlId"), id);
    for (; !m_inputSql->Eof(); m_inputSql->Next()) {
        // Trimmed and lower-cased in the same way as in FieldSQLText; the two must stay alike or
        // the lookup misses.
        const QString name = Text(*m_inputSql, "FieldName").trimmed().toLower();
        if (m_sqlTexts.contains(name))
            continue;   // the first row of a name counts
        // Three flag characters go in front of the statement. With RefreshOnSave "T", BuildSQL
        // empty, AutoSelect "F" and the SQL "select 1", the stored text is "T-Fselect 1".
        // ReadFieldSideRows reads positions 0 to 2 and takes the statement from position 3.
        m_sqlTexts.insert(name, FlagCharacter(Text(*m_inputSql, "RefreshOnSave"))
                                    + FlagCharacter(Text(*m_inputSql, "BuildSQL"))
                                    + FlagCharacter(Text(*m_inputSql, "AutoSelect")) + Text(*m_inputSql, "SqlText"));
    }

    Select(*m_sequences, QStringLiteral("select * from SEQUENCE where LCase(Trim(TransType)) = :t order by Sequenceid"), id);
    // Kept as a list and not as a map, because a field can have several sequences and their
    // Sequenceid order must survive. The positions of the values (prefix, active, description,
    // last number) are used by index in ReadFieldSideRows.
    for (; !m_sequences->Eof(); m_sequences->Next())
        m_sequenceRows.append({Text(*m_sequences, "FieldName").trimmed().toLower(),
                               {Text(*m_sequences, "Prefix"), TextFlag(*m_sequences, "ActiveSequence"),
                                Text(*m_sequences, "Description"), Text(*m_sequences, "LastNo")}});

    Select(*m_fromList,
           QStringLiteral("select * from FROMLISTVALUES where LCase(Trim(TransType)) = :t order by FromListValueid"), id);
    // One row per list value, so a field name may repeat; the query order is the order in which
    // the values appear.
    for (; !m_fromList->Eof(); m_fromList->Next())
        m_fromListRows.append({Text(*m_fromList, "Name").trimmed().toLower(), {Text(*m_fromList, "FromListValue")}});

    Select(*m_searchDetails, QStringLiteral("select * from SEARCHDETAILS where LCase(Trim(TransId)) = :t"), id);
    // Matched later against the button's name. ReadButton takes the first row with the name.
    for (; !m_searchDetails->Eof(); m_searchDetails->Next())
        m_searchRows.append({Text(*m_searchDetails, "ButtonName").trimmed().toLower(),
                             {Text(*m_searchDetails, "FieldName"), Text(*m_searchDetails, "SearchQuery")}});

    // This table is required: any failure of the statement ends the load with the text below. The
    // approval and field control tables, in contrast, may be absent.
    try {
        Select(*m_dosMap, QStringLiteral("select * from DOSTOKORVEXMAP where LCase(Trim(KorvexTransId)) = :t"), id);
    } catch (const std::exception &) {
        throw Exception(QStringLiteral("\"DosToKorvexMap\" Table not found."));
    }
    // The five values are read by position in ReadFieldSideRows, so a change of order here must be
    // made there too.
    for (; !m_dosMap->Eof(); m_dosMap->Next())
        m_dosRows.append({Text(*m_dosMap, "KorvexFieldName").trimmed().toLower(),
                          {Text(*m_dosMap, "DosFieldName"), Text(*m_dosMap, "DosTableName"),
                           Text(*m_dosMap, "DosTransType"), Text(*m_dosMap, "DosPhyfieldName"),
                           Text(*m_dosMap, "SystemMap")}});
}

QString TRetriveProperty::Expression(qint64 id) const
{
    // Zero or a negative id means that no expression is set. An id without a row in REPEXPR for
    // this document gives an empty text as well.
    return id > 0 ? m_expressionTexts.value(id) : QString();
}

QString TRetriveProperty::Purpose(qint64 id) const
{
    // An object without a purpose row gets an empty text.
    return m_purposeTexts.value(id);
}

// Serves fields and fill grids alike, since INPUTSQL keeps both under their names. The result
// still begins with the three flag characters, which the caller has to cut off; an unknown name
// gives an empty text.
QString TRetriveProperty::FieldSQLText(const QString &name) const
{
    return m_sqlTexts.value(name.trimmed().toLower());
}

// Looks for the stored container number and not for a position in the list. If two containers
// share a number, the first one loaded is returned; null means there is none.
TDesignerFrame *TRetriveProperty::FrameOf(qint64 number) const
{
    for (TDesignerFrame *frame : Frames)
        if (frame->FrameOrder == number)
            return frame;
    return nullptr;
}

// The object itself comes from the caller's OnCreateObject handler. Its kind is verified here
// because the callers cast the result with static_cast, which checks nothing. A missing handler, a
// null result or the wrong kind all end the load with the message for that kind.
DesignObject *TRetriveProperty::Create(DesignKind kind)
{
    DesignObject *object = OnCreateObject ? OnCreateObject(KindWord(kind)) : nullptr;
    if (!object || object->Kind() != kind)
        throw Exception(CreationMessage(kind));
    return object;
}

// -- The document row ------------------------------------------------------------------------------------------

bool TRetriveProperty::LoadDocumentRow()
{
    Select(*m_genQuery, QStringLiteral("select * from TRANSDEFMASTER where LCase(Trim(Transid)) = :t"), {m_transId});
    const bool found = !m_genQuery->Eof();
    // Applied even when no row was found; the text properties then become empty, because Text
    // answers so at the end of a query.
    ApplyRow(DesignKind::EDoc, *Document, *m_genQuery);
    // Reset for the menu rows that follow: ReadButton numbers the top-level buttons by counting
    // from here.
    TopLevelCount = 0;
    // The script row is the one that belongs to no IView and is no picture.
    Select(*m_genQuery, QStringLiteral("select EXPRESSION from EXPRSET where LCase(Trim(TRANSID)) = :t and "
                                       "(QUERYMASTERID is null or Trim(QUERYMASTERID) = '') order by EXPRSETID"),
           {m_transId});
    // Only the first row by EXPRSETID is used. Without one the document keeps the script it had.
    if (!m_genQuery->Eof())
        Document->EXPRESSIONSET = Text(*m_genQuery, "EXPRESSION");
    m_genQuery->Close();
    return found;
}

// Fills the document's properties and keeps second copies of the id and the description, so that
// later edits can be compared with what was stored.
void TRetriveProperty::ReadDocument(TDesignerEDoc &doc, TQuery &q)
{
    const DefinitionRow row(q, QStringLiteral("TRANSDEFMASTER"), QStringLiteral("TransDefMasterid"));
    doc.System = Flag(q, "System");
    doc.CanAddFrames1 = Flag(q, "CanAddFrames1");
    doc.CanAddFrames2 = Flag(q, "CanAddFrames2");
    doc.CheckSum = qint32(row.Whole("CheckSum"));
    // The spelling of the row is taken, not the lower-cased m_transId used for searching.
    doc.TRANSID = Text(q, "Transid");
    doc.Name = doc.TRANSID;
    doc.SavedTRANSID = doc.TRANSID;
    doc.TRANSDESC = Text(q, "Transdesc");
    doc.SavedTRANSDESC = doc.TRANSDESC;
    doc.STORECLASS = Text(q, "StoreClass");
    doc.SUBTYPEFIELD = Text(q, "SubTypeField");
    doc.SAVECONTROLFIELD = Text(q, "SaveControlField");
    doc.DELETECONTROLFIELD = Text(q, "DeleteControlField");
    // The document's purpose is filed under its row id, not under its Transid.
    doc.PURPOSE = Purpose(row.Whole("TransDefMasterID", RecordKey));
    doc.TRACKCHANGES = TextFlag(q, "TrackChanges");
    doc.NOCHANGE = TextFlag(q, "NOCHANGE");
    doc.USERDEFINED = Text(q, "UserDefined");
}

// -- Layout and containers -------------------------------------------------------------------------------------

void TRetriveProperty::LoadLayout()
{
    const QVariantList id{m_transId};
    Select(*m_genQuery, QStringLiteral("select distinct ResizeSplitid, Horizontal, Ptop, Pleft, Pheight, Pwidth from "
                                       "RESIZESPLIT where LCase(Trim(Transid)) = :t"),
           id);
    // One DefinitionRow serves the whole loop: it reads from the query it was given, so after Next
    // it delivers the next record.
    for (const DefinitionRow bar(*m_genQuery, QStringLiteral("RESIZESPLIT"), QStringLiteral("ResizeSplitid"));
         !m_genQuery->Eof(); m_genQuery->Next())
        Splitter->RestoreBar(qint32(bar.Whole("ResizeSplitid", SmallKey)),
                             Text(*m_genQuery, "Horizontal").toLower() == QLatin1String("t"), bar.Position("Ptop"),
                             bar.Position("Pleft"), bar.Position("Pheight"), bar.Position("Pwidth"));
    // Panels name the bars on their four sides by id; those bars have been restored by the loop
    // above.
    Select(*m_genQuery, QStringLiteral("select * from SPLITMASTER where LCase(Trim(Transid)) = :t"), id);
    for (const DefinitionRow panel(*m_genQuery, QStringLiteral("SPLITMASTER"), QStringLiteral("Splitmasterid"));
         !m_genQuery->Eof(); m_genQuery->Next())
        Splitter->RestorePanel(qint32(panel.Whole("Splitmasterid", SmallKey)),
                               qint32(panel.Whole("TopResizeSplitterid", SmallKey)),
                               qint32(panel.Whole("BottomResizeSplitterid", SmallKey)),
                               qint32(panel.Whole("RightResizeSplitterid", SmallKey)),
                               qint32(panel.Whole("LeftResizeSplitterid", SmallKey)), panel.Position("Ptop"),
                               panel.Position("Pleft"), panel.Position("Pheight"), panel.Position("pwidth"));

    // Opened before the container loop and left open during it, because ReadSubForm searches these
    // rows for every container that is not a normal one. Nothing inside the loop may use
    // m_mapDetails for another statement.
    Select(*m_mapDetails, QStringLiteral("select * from SUBFORMDEF where LCase(Trim(Transid)) = :t"), id);
    Select(*m_genQuery, QStringLiteral("select * from FRAMEDETAILS where LCase(Trim(Transid)) = :t order by FrameOrder"),
           id);
    for (; !m_genQuery->Eof(); m_genQuery->Next()) {
        // The cast is covered by Create, which has already compared the kind.
        auto *frame = static_cast<TDesignerFrame *>(Create(DesignKind::Frame));
        ApplyRow(DesignKind::Frame, *frame, *m_genQuery);
        Frames.append(frame);
    }
    m_genQuery->Close();
    m_mapDetails->Close();
}

// Reads one FRAMEDETAILS row and, for a sub-form or another special container, the matching
// SUBFORMDEF row too.
void TRetriveProperty::ReadFrame(TDesignerFrame &frame, TQuery &q)
{
    const DefinitionRow row(q, QStringLiteral("FRAMEDETAILS"), QStringLiteral("FrameDetailsid"));
    ReadMarks(frame, row);
    frame.CanAddFields1 = Flag(q, "CanAddFields1");
    frame.CanAddFields2 = Flag(q, "CanAddFields2");
    frame.CanAddAutomation = Flag(q, "CanAddAutomation");
    SetName(frame, Text(q, "Name"));
    frame.SetCaption(Text(q, "caption"));
    // A row without a type leaves the type the new object came with. The dereference below relies
    // on FrameType passing only texts that FrameKindFromText knows.
    if (const auto stored = row.FrameType("FrameType"))
        frame.FRAMETYPE = *FrameKindFromText(*stored);
    frame.TABLENAME = Text(q, "Tablename");
    frame.SetAsGrid(TextFlag(Text(q, "ASGrid").toUpper()));
    frame.FrameOrder = qint32(row.Whole("FrameOrder", FrameNumber));
    frame.SPLITID = qint32(row.Whole("SplitID", SmallKey));
    frame.SPLITORDER = qint32(row.Whole("SplitOrder"));
    frame.PURPOSE = Purpose(row.Whole("FRAMEDETAILSID", RecordKey));
    frame.BACKCOLOR = Text(q, "Color");
    frame.AUTOSIZE = TextFlag(q, "AutoSize");
    // Must follow the name and the type: ReadSubForm finds its row by the name and words DETAILS
    // by the type.
    if (frame.FRAMETYPE != FrameKind::Normal)
        ReadSubForm(frame);
}

void TRetriveProperty::ReadSubForm(TDesignerFrame &frame)
{
    TQuery &q = *m_mapDetails;
    // The rows have no order that matches the containers and the cursor stands wherever the last
    // search stopped, so each search begins again at the top.
    q.First();
    while (!q.Eof() && !SameName(Text(q, "Name"), frame.Name))
        q.Next();
    // A container of a special type without its definition row cannot be restored, and the load
    // ends here.
    if (q.Eof())
        throw Exception(QStringLiteral("No Subform or dynamic form available"));
    const DefinitionRow row(q, QStringLiteral("SUBFORMDEF"), QStringLiteral("SubformDefid"));
    frame.DETAILS = u'[' + FrameKindWord(frame.FRAMETYPE) + u']';
    frame.INVOKEFIELD = Text(q, "InvokeField");
    // Stays a number, since the container it refers to may come later in FrameOrder and not be
    // loaded yet.
    frame.InvokeFrameNo = qint32(row.Whole("InvokeFrame", FrameReference));
    // Size first, then position. The move calls shift the rectangle and keep its size: after width
    // 300 and height 200, moveTop(40) leaves the height at 200, while setTop would change it.
    frame.Bounds.setWidth(int(row.Whole("Width", ScreenPixels)));
    frame.Bounds.setHeight(int(row.Whole("Height", ScreenPixels)));
    frame.Bounds.moveTop(int(row.Whole("Top", ScreenPixels)));
    frame.Bounds.moveLeft(int(row.Whole("Left", ScreenPixels)));   // written with the others; without it a sub-form moves
    frame.QUERYNAME = Text(q, "QueryName");
    // Property and column differ in name here: the setting is stored in InvokeOnChange.
    // TARGETKEYFIELD below is likewise stored in LinkField.
    frame.INVOKEONENTER = TextFlag(q, "InvokeOnChange");
    frame.COPYCOLUMN = Text(q, "CopyColumn");
    frame.ALLOWPARTIAL = TextFlag(q, "AllowPartial");
    frame.BasedOnFrameNo = qint32(row.Whole("Basedonframe", FrameReference));
    frame.APPLYDESIGN = TextFlag(q, "ApplyDesign");
    frame.SAVEALLROWS = TextFlag(q, "SaveAllRows");
    frame.TARGETKEYFIELD = Text(q, "LinkField");
    frame.GROUPFIELD = Text(q, "GroupField");
    frame.IDFIELD = Text(q, "IdField");
    frame.VALIDATEFIELD = Text(q, "ValidateColumn1");
    frame.VALIDATEEXPRESSION = Expression(row.Whole("ValidateExprn1", RecordKey));
    frame.CONTROLEXPRESSION = Expression(row.Whole("ControlExprn", RecordKey));
    frame.HEADING1 = Text(q, "Heading1");
    frame.HEADING2 = Text(q, "Heading2");
    // This FRAMETYPE is the column of SUBFORMDEF and has nothing to do with the FrameType column
    // of FRAMEDETAILS that decided the container's type.
    frame.APPROVALTYPE = Text(q, "FRAMETYPE");
    frame.ALAWAYSTOP = TextFlag(q, "Alwayspop");
}

// -- Controls --------------------------------------------------------------------------------------------------

void TRetriveProperty::LoadRows(DesignKind kind, const QString &sql)
{
    // The statement must have exactly one parameter, the document id. An object joins Objects only
    // after its row was read without an error, so the list holds no half-filled object from a
    // failed reader.
    Select(*m_genQuery, sql, {m_transId});
    for (; !m_genQuery->Eof(); m_genQuery->Next()) {
        DesignObject *object = Create(kind);
        ApplyRow(kind, *object, *m_genQuery);
        Objects.append(object);
    }
    m_genQuery->Close();
}

// Creates the controls kind by kind, which also fixes their order in Objects. The map readers
// called from here fill UpdateMaps, GroupMaps and GeneratorMaps on the way.
void TRetriveProperty::CreateControls()
{
    LoadRows(DesignKind::Label, QStringLiteral("select * from LABELDETAILS where LCase(Trim(Transid)) = :t"));
    // The brackets are needed because PARAMETERS is a keyword in Access SQL. The sorting delivers
    // the fields container by container in their entry order.
    LoadRows(DesignKind::Field,
             QStringLiteral("select * from [PARAMETERS] where LCase(Trim(Transid)) = :t order by Frameno, orders"));
    LoadRows(DesignKind::UpdateDetails, QStringLiteral("select * from UPDATEDETAILS where LCase(Trim(Transid)) = :t"));
    LoadRows(DesignKind::FillGrid, QStringLiteral("select * from FILLGRID where Trim(LCase(Transid)) = :t"));
    LoadRows(DesignKind::MatchForm, QStringLiteral("select * from MATCHDEF where Trim(LCase(Transid)) = :t"));
    LoadRows(DesignKind::LED, QStringLiteral("select * from LINKENTRYDOC where Trim(LCase(SourceTransid)) = :t"));
    // Has a loop of its own, as the first menu row describes the document and not a button.
    LoadMenuRows();
    // The marker is a number in the QUERYMASTERID column.
    LoadRows(DesignKind::Image, QStringLiteral("select * from EXPRSET where LCase(Trim(TRANSID)) = :t and "
                                               "QUERYMASTERID = ") + PictureMarker + QStringLiteral(" order by EXPRSETID"));
}

// The casts are unchecked, so the kind passed in must be the object's real kind. A tool bar has no
// row and is left as it is.
void TRetriveProperty::ApplyRow(DesignKind kind, DesignObject &object, TQuery &query)
{
    switch (kind) {
    case DesignKind::EDoc: ReadDocument(static_cast<TDesignerEDoc &>(object), query); break;
    case DesignKind::Frame: ReadFrame(static_cast<TDesignerFrame &>(object), query); break;
    case DesignKind::Field: ReadField(static_cast<TDesignerField &>(object), query); break;
    case DesignKind::Label: ReadLabel(static_cast<TDesignerLabel &>(object), query); break;
    case DesignKind::UpdateDetails: ReadUpdateDetails(static_cast<TDesignerUpdateDetails &>(object), query); break;
    case DesignKind::FillGrid: ReadFillGrid(static_cast<TDesignerFillGrid &>(object), query); break;
    case DesignKind::MatchForm: ReadMatchForm(static_cast<TDesignerMatchForm &>(object), query); break;
    case DesignKind::LED: ReadLED(static_cast<TDesignerLED &>(object), query); break;
    case DesignKind::Button: ReadButton(static_cast<TDesignerButton &>(object), query); break;
    case DesignKind::Image: ReadPicture(static_cast<DesignerPicture &>(object), query); break;
    case DesignKind::ToolBar: break;
    }
}

void TRetriveProperty::ReadField(TDesignerField &field, TQuery &q)
{
    // Built once and reused for all fields. It folds runs of blanks in the mode of entry, so that
    // "From   list" becomes "From list" and the comparison in ReadFieldSideRows succeeds.
    static const QRegularExpression blanks(QStringLiteral(" +"));
    if (!field.Document)
        field.Document = Document;
    const DefinitionRow row(q, QStringLiteral("PARAMETERS"), QStringLiteral("Parameterid"));
    ReadMarks(field, row);
    field.APPLYRULE = Text(q, "ApplyRule").trimmed();
    field.UPDATEPARENTS = TextFlag(q, "UpdateParents");
    SetName(field, Text(q, "Name"));
    field.SetLabelCaption(Text(q, "caption"));
    field.LabelNumber = qint32(row.Whole("captionLabel", SmallKey));
    // A row without a type leaves DataType as it was. Of the delivered letters "c" and "n" have
    // their own words, and the rest means a date.
    if (const auto type = row.FieldType("Type", true))
        field.DataType = *type == u'c' ? QStringLiteral("Character")
                         : *type == u'n' ? QStringLiteral("Numeric")
                                         : QStringLiteral("Date/Time");
    field.DataWidth = qint32(row.Whole("Width", FieldWidth));
    field.Decimals = qint32(row.Whole("Decimals", FieldDecimals));
    field.ParentFrameNo = qint32(row.Whole("Frameno", FrameNumber));
    // A field cannot exist outside a container, so a number that no loaded container has is
    // refused like any other bad column value.
    if (!FrameOf(field.ParentFrameNo))
        row.Refuse(QStringLiteral("Frameno"), QStringLiteral("frame number"));
    field.Order = qint32(row.Whole("orders"));
    field.ModeOfEntry = Text(q, "ModeofEntry").trimmed().replace(blanks, QStringLiteral(" "));
    field.SetHidden(TextFlag(q, "Hidden"));
    field.SourceField = Text(q, "SourceField");
    field.LinkField = Text(q, "LinkField");
    field.SourceTable = Text(q, "SourceTable");
    field.CompNameField = Text(q, "Compnamefield");
    field.TRACKCHANGES = TextFlag(q, "TrackChanges");
    field.AllowEmpty = TextFlag(q, "Empty");
    field.KeyField = TextFlag(q, "KeyField");
    field.SetDataReadOnly(TextFlag(q, "ReadOnly"));
    field.SourceKey = TextFlag(q, "SourceKey");
    // The row holds only ids; the texts come from the prefetched REPEXPR rows.
    field.Expression = Expression(row.Whole("Exprn", RecordKey));
    field.ValidateExpression = Expression(row.Whole("ValidateExpr", RecordKey));
    field.VisibleExpression = Expression(row.Whole("VisibleExpr", RecordKey));
    // No flag of its own is stored: the value counts as saved when the row names a table to save
    // into.
    field.SaveValue = FlagText(!Text(q, "SaveTableName").isEmpty());
    field.SetCarry = TextFlag(q, "SetCarry");
    field.Suggestive = TextFlag(q, "suggestive");
    field.Multiline = TextFlag(q, "multiline");
    // The column states the opposite of the property, so an empty column means that duplicates are
    // allowed.
    field.AllowDuplicate = FlagText(Text(q, "NoDuplicate").toLower() != QLatin1String("t"));
    field.Purpose = Purpose(row.Whole("ParameterID", RecordKey));
    field.BackColor = Text(q, "Color");
    field.FORECOLOR = Text(q, "FontColor");
    field.FontColor = field.FORECOLOR;
    field.Fontname = Text(q, "Fontname");
    field.Fontsize = qint32(row.Whole("Fontsize"));
    field.Fontitalic = Text(q, "Fontitalic");
    field.Fontbold = Text(q, "Fontbold");
    field.Fontunderline = Text(q, "Fontunderline");
    field.Fontstrikeout = Text(q, "Fontstrikeout");
    field.PTop = row.Position("Ptop");
    field.PLeft = row.Position("Pleft");
    field.PHeight = row.Position("Pheight");
    field.PWidth = row.Position("Pwidth");
    field.SGRIDHEIGHT = row.Real("SGridHeight");
    field.SGRIDWIDTH = row.Real("SGridWidth");
    field.MATCHFIELDTYPE = Text(q, "MatchFieldType");
    field.FLDTYPE = Text(q, "Fldtype");
    // Has to be the last step, because it copies the properties set above as the state to compare
    // with and chooses the side rows by name and mode of entry.
    ReadFieldSideRows(field);
}

// Completes a field from the prefetched rows: its SQL with the flags, its sequences, its list
// values and its old-system mapping. It also records the loaded state.
void TRetriveProperty::ReadFieldSideRows(TDesignerField &field)
{
    const QString sqlText = FieldSQLText(field.Name);
    // Empty only when INPUTSQL has no row for the name; the field then keeps its defaults. A row
    // without flags and SQL still gives "---", which sets an empty statement and switches the
    // three options off.
    if (!sqlText.trimmed().isEmpty()) {
        field.SQL = sqlText.mid(3);   // read whole
        field.RefreshOnSave = FlagText(FlagCharOn(sqlText, 0));
        field.BUILDSQL = FlagText(FlagCharOn(sqlText, 1));
        field.AUTOSELECT = FlagText(FlagCharOn(sqlText, 2));
    }

    // The loaded values are kept beside the editable ones, so a change of name, type, width,
    // source or saving can be recognised afterwards.
    field.OldName = field.Name;
    field.OldDataType = field.DataType;
    field.OldWidth = field.DataWidth;
    field.OldDecimals = field.Decimals;
    field.OldSourceKey = field.SourceKey;
    field.SavedModeOfEntry = field.ModeOfEntry;
    field.SavedSourceField = field.SourceField;
    field.SavedSourceTable = field.SourceTable;
    field.SavedLinkField = field.LinkField;
    field.SavedSaveValue = field.SaveValue;

    const QString mode = field.ModeOfEntry.toLower();
    // Hidden from the list unless the mode begins with "from": "From list" gives false,
    // "AutoGenerate" gives true.
    field.SetHideFromList(FlagText(!mode.startsWith(QLatin1String("from"))));
    const QString name = field.Name.toLower();
    if (mode == QLatin1String("autogenerate")) {
        // Each matching row adds one entry to all five lists, so an index means the same sequence
        // in each of them.
        for (const SideRow &row : std::as_const(m_sequenceRows)) {
            if (row.Key != name)
                continue;
            field.SequencePrefixes << row.Values[0];
            field.SequenceActive << row.Values[1];
            field.SequenceDescriptions << row.Values[2];
            field.SequenceLastNumbers << row.Values[3];
            field.SequenceLoadedNumbers << row.Values[3];   // the writer keeps numbers drawn since this load
        }
    }
    // List rows are ignored for a field with any other mode of entry, even if the table still has
    // some under its name.
    if (mode == QLatin1String("from list"))
        for (const SideRow &row : std::as_const(m_fromListRows))
            if (row.Key == name)
                field.FromListValues << row.Values[0];
    // Independent of the mode of entry. A field has one mapping, so the search stops at the first
    // row with its name.
    for (const SideRow &row : std::as_const(m_dosRows)) {
        if (row.Key != name)
            continue;
        field.DosFieldName = row.Values[0];
        field.DosTableName = row.Values[1];
        field.DosTransType = row.Values[2];
        field.DosPhyfieldName = row.Values[3];
        field.SystemMap = row.Values[4];
        break;
    }
}

void TRetriveProperty::ReadLabel(TDesignerLabel &label, TQuery &q)
{
    const DefinitionRow row(q, QStringLiteral("LABELDETAILS"), QStringLiteral("LabelDetailId"));
    ReadMarks(label, row);
    label.LabelId = qint32(row.Whole("LabelId", SmallKey));
    SetName(label, Text(q, "Name"));
    label.CAPTION = Text(q, "Caption");
    // The container number becomes the label's parent and stays on it, for the drawing that places the label.
    label.FrameNo = qint32(row.Whole("ParentFrameNo", FrameReference));
    // A number that belongs to no container makes the document itself the parent; FrameNo keeps
    // the stored number even then.
    TDesignerFrame *frame = FrameOf(label.FrameNo);
    // The cast gives both branches a common pointer type, which the conditional operator needs.
    label.Parent = frame ? static_cast<DesignObject *>(frame) : Document;
    label.PLeft = row.Position("pleft");
    label.PTop = row.Position("ptop");
    label.PWidth = row.Position("pwidth");
    label.PHeight = row.Position("pheight");
    label.FORECOLOR = Text(q, "FontColor");
    label.FontColorText = label.FORECOLOR;
    label.FONTNAME = Text(q, "Fontname");
    label.FONTSIZE = qint32(row.Whole("Fontsize"));
    label.FONTSTRIKEOUT = Text(q, "FontStrikeout");
    label.FONTUNDERLINE = Text(q, "Fontunderline");
    label.FONTITALIC = Text(q, "Fontitalic");
    label.FONTBOLD = Text(q, "Fontbold");
}

// -- Maps ------------------------------------------------------------------------------------------------------

void TRetriveProperty::ReadMap(TDesignerMap &map, const DefinitionRow &row, const QString &keyColumn,
                               const QString &nameColumn)
{
    // The part shared by the four kinds of map. Callers give the key and name columns, as these
    // differ by table, and rely on Id and Name being set when this returns, since their detail
    // statements use them.
    ReadMarks(map, row);
    const qint64 key = row.Whole(keyColumn, SmallKey);
    map.Id = qint32(key);
    SetName(map, row.Query().FieldByName(nameColumn).AsString());
    // The map's own row id is also the key of its purpose.
    map.PURPOSE = Purpose(key);
    // Every kind of map keeps the fractions of its positions.
    map.PLeft = row.Position("pleft");
    map.PTop = row.Position("ptop");
    map.PWidth = row.Position("pwidth");
    map.PHeight = row.Position("pheight");
    map.FrameNo = qint32(row.Whole("ParentFrameNo", FrameReference));
}

// In this table "Master" stands for the target of the update and "Detail" for its source, so the
// property names follow the direction of the update and not the columns.
void TRetriveProperty::ReadUpdateDetails(TDesignerUpdateDetails &map, TQuery &q)
{
    ReadMap(map, DefinitionRow(q, QStringLiteral("UPDATEDETAILS"), QStringLiteral("UpdateDetailsId")),
            QStringLiteral("UpdateDetailsId"), QStringLiteral("name"));
    map.MASTERID = Text(q, "Masterid");
    map.MASTERTABLE = Text(q, "MasterTable");
    map.FIELDTOBEUPDATED = Text(q, "MasterFieldName");
    map.SOURCEUPDATEFIELD = Text(q, "DetailFieldName");
    map.UPDATETYPE = Text(q, "UpdateType");
    map.TARGETSEARCHFIELD = Text(q, "MasterSearchField");
    map.SOURCESEARCHFIELD = Text(q, "MasterLinkField");
    map.CONTROLFIELD = Text(q, "ControlField");
    map.TREEUPDATE = TextFlag(q, "TreeUpdate");
    // Registered so that an approval operation of type "u" can find the map by its id.
    UpdateMaps.append(&map);
}

void TRetriveProperty::ReadFillGrid(TDesignerFillGrid &map, TQuery &q)
{
    const DefinitionRow row(q, QStringLiteral("FILLGRID"), QStringLiteral("FillGridId"));
    ReadMap(map, row, QStringLiteral("FillGridId"), QStringLiteral("Name"));
    // The statement is stored in INPUTSQL under the map's name, as for a field. The three flag
    // characters are dropped because a fill grid does not use them.
    map.SQL = FieldSQLText(map.Name).mid(3);
    map.TargetFrameNo = qint32(row.Whole("TargetFrameNo", FrameReference));
    map.SourceFrameNo = qint32(row.Whole("SourceFrameNo", FrameReference));
    map.GROUPFIELD = Text(q, "GroupField");
    map.FROMKORVEXQUERY = TextFlag(q, "FromKorvexQuery");
    map.AUTOSHOW = TextFlag(q, "AutoShow");
    // Only "t" in either case means a multiple selection; an empty column means all rows.
    map.OPTIONS = Text(q, "Multiselect").toLower() == QLatin1String("t") ? QStringLiteral("Multiselect")
                                                                          : QStringLiteral("All");
    // Runs on m_mapDetails, since m_genQuery is still walking the FILLGRID rows. The rows are tied
    // to the map by its name and not by its id.
    Select(*m_mapDetails,
           QStringLiteral("select * from SQLGRIDMAP where Trim(LCase(Transid)) = :t and LCase(Trim(OptionName)) = :n "
                          "order by SQLGridmapid"),
           {m_transId, map.Name.toLower()});
    for (; !m_mapDetails->Eof(); m_mapDetails->Next()) {
        // The three lists grow together, and one index describes one mapping row.
        map.SourceFieldNames << Text(*m_mapDetails, "SourceFieldName");
        map.TargetFieldNames << Text(*m_mapDetails, "TargetFieldName");
        map.CollateTypes << Text(*m_mapDetails, "CollateType");
    }
    // The bracketed text shows in the property that a mapping exists, so it is set only when rows
    // were found.
    if (!map.TargetFieldNames.isEmpty())
        map.MAPDETAILS = QStringLiteral("[FillGrid Mapping]");
    m_mapDetails->Close();
}

void TRetriveProperty::ReadMatchForm(TDesignerMatchForm &map, TQuery &q)
{
    const DefinitionRow row(q, QStringLiteral("MATCHDEF"), QStringLiteral("MatchDefId"));
    ReadMap(map, row, QStringLiteral("MatchDefId"), QStringLiteral("MatchName"));
    map.HEADING1 = Text(q, "Heading1").trimmed();
    map.HEADING2 = Text(q, "Heading2").trimmed();
    map.CONTROLFIELD = Text(q, "ControlField");
    map.VALIDATEFIELD = Text(q, "ValidateField1");
    map.IDFIELD = Text(q, "IdField");
    map.DATEFIELDNAME = Text(q, "DateFieldName");
    map.MATCHTRANSID = Text(q, "MatchTransid");
    // Not the same as FrameNo, which ReadMap took from ParentFrameNo for the drawing position.
    map.FrameNameNo = qint32(row.Whole("FrameNo", FrameReference));
    // Kept as text so that an empty column stays distinguishable from a number.
    map.GeneratedQueryId = Text(q, "QueryMasterId");
    const qint64 queryId = map.GeneratedQueryId.trimmed().isEmpty() ? 1111111 : row.Whole("QueryMasterId", RecordKey);
    if (q.HasField(QStringLiteral("BUILDSQL")))
        map.GENKORVEXQUERY = TextFlag(q, "BUILDSQL");
    // On unless "F" is stored, so an empty column switches it on. ReadFillGrid treats its AutoShow
    // the other way round and needs a "T".
    map.AUTOSHOW = FlagText(Text(q, "AUTOSHOW").toUpper() != QLatin1String("F"));
    Select(*m_mapDetails, QStringLiteral("select * from MATCHRELATION where Matchdefid = :m order by MatchRelationid"),
           {map.Id});
    for (; !m_mapDetails->Eof(); m_mapDetails->Next()) {
        // Source and target field of one relation share an index in the two lists.
        map.SourceFields << Text(*m_mapDetails, "SourceField");
        map.TargetFields << Text(*m_mapDetails, "TargetField");
    }
    if (!map.SourceFields.isEmpty())
        map.MAPDETAIL = QStringLiteral("[MatchForm Mapping]");
    Select(*m_mapDetails, QStringLiteral("select * from QUERYMASTER where QueryMasterid = :q"), {queryId});
    map.GENKORVEXQUERY = FlagText(!m_mapDetails->Eof() && Text(*m_mapDetails, "BuildSQL").toUpper() == QLatin1String("T"));
    // The query must still stand on the QUERYMASTER row here, because ReadGeneratedQuery takes the
    // headings from it.
    if (!m_mapDetails->Eof())
        ReadGeneratedQuery(map, queryId);
    m_mapDetails->Close();
    GroupMaps.append(&map);
}

// What the writer generates the map's IView from: a save regenerates it, so these must come back too.
void TRetriveProperty::ReadGeneratedQuery(TDesignerMatchForm &map, qint64 queryId)
{
    // The same query is used for all steps. Everything needed from the QUERYMASTER row must be
    // read before the first Select below, which replaces its rows.
    TQuery &q = *m_mapDetails;
    map.QueryHeading1 = Text(q, "QueryHeading1");
    map.QueryHeading2 = Text(q, "QueryHeading2");
    map.QueryHeading3 = Text(q, "QueryHeading3");
    map.QueryGroupField = Text(q, "GroupField");
    // The filter is found only if its expression is stored under this document, since only those
    // were prefetched.
    map.QueryFilter =
        Expression(DefinitionRow(q, QStringLiteral("QUERYMASTER"), QStringLiteral("QueryMasterid")).Whole("FilterExprn", RecordKey));
    // The first statement by QuerySQLid is the one kept, together with its id.
    Select(q, QStringLiteral("select * from QUERYSQL where QueryMasterid = :q order by QuerySQLid"), {queryId});
    if (!q.Eof()) {
        map.KORVEXQUERY = Text(q, "SQLText");
        map.GeneratedSqlId = Text(q, "QuerySQLid");
    }
    Select(q, QStringLiteral("select * from QUERYCOLS where QueryMasterid = :q order by ColumnNo, QueryColsid"), {queryId});
    // Name and type of a column have the same index; ColumnNo sets the order and the row id
    // decides between equal numbers.
    for (; !q.Eof(); q.Next()) {
        map.QueryColumns << Text(q, "ColumnName");
        map.QueryColumnTypes << Text(q, "DataType");
    }
    Select(q, QStringLiteral("select * from QUERYPARAMS where QueryMasterid = :q order by paramsorder, QueryParamsid"),
           {queryId});
    for (; !q.Eof(); q.Next())
        map.QueryParameters << Text(q, "ParamName");
}

void TRetriveProperty::ReadLED(TDesignerLED &map, TQuery &q)
{
    const DefinitionRow row(q, QStringLiteral("LINKENTRYDOC"), QStringLiteral("LinkEntryDocId"));
    ReadMap(map, row, QStringLiteral("LinkEntryDocId"), QStringLiteral("LinkdefName"));
    map.TARGETTRANSID = Text(q, "TargetTransid");
    map.COMPANYFIELDNAME = Text(q, "CompanyFieldName");
    map.POSTCONTROLFIELD = Text(q, "ControlFieldName");
    // Judged by the first character, so "T" and "true" both make the map active.
    map.ACTIVE = FlagText(Text(q, "Selected").left(1).toUpper() == QLatin1String("T"));
    map.ActualBasedOnFrame = qint32(row.Whole("ActualBasedonFrame", FrameReference));
    const qint64 basedOn = row.Whole("BasedonFrame", FrameReference);
    // A stored -1 becomes 0 in BasedOnFrameNo, while any other number is kept, for example 2 stays
    // 2. ActualBasedOnFrame above holds its own column unchanged.
    map.BasedOnFrameNo = qint32(basedOn == -1 ? 0 : basedOn);
    Select(*m_mapDetails,
           QStringLiteral("select * from LINKENTRYDOCDETAIL where LinkEntryDocid = :l and LCase(Trim(SOURCETRANSID)) = :t "
                          "order by ROWORDER, LinkEntryDocDetailid"),
           {map.Id, m_transId});
    for (; !m_mapDetails->Eof(); m_mapDetails->Next()) {
        // All ten lists get one entry per row, empty texts included. Skipping an empty value in
        // one of them would shift it against the others.
        TQuery &d = *m_mapDetails;
        map.SourceFieldNames << Text(d, "SourceFieldName");
        map.SourceRowNos << Text(d, "SourceRowNo");
        map.TargetFieldNames << Text(d, "TargetFieldName");
        map.TargetRownos << Text(d, "TargetRowno");
        map.FieldValues << Text(d, "FieldValue");
        map.FieldIdValues << Text(d, "FieldIDValue");
        map.GroupfieldNames << Text(d, "GroupfieldName");
        map.ControlFieldnames << Text(d, "ControlFieldname");
        map.RowOrders << Text(d, "ROWORDER");
        map.MatchToIds << TextFlag(d, "MatchToid");
    }
    if (!map.SourceFieldNames.isEmpty())
        map.MAPDETAIL = QStringLiteral("[LED Mapping]");
    m_mapDetails->Close();
    // Makes the map available to approval operations of type "l".
    GeneratorMaps.append(&map);
}

// Ids are counted per table, so the same number can occur in several kinds of map; the operation
// type decides which list is searched. An unknown type or id gives null, and LoadApprovals then
// leaves the operation out.
TDesignerMap *TRetriveProperty::FindMapById(const QString &operationType, qint64 id) const
{
    // Generic because the three lists hold pointers to different map classes.
    auto find = [id](const auto &maps) -> TDesignerMap * {
        for (TDesignerMap *map : maps)
            if (map->Id == id)
                return map;
        return nullptr;
    };
    const QString type = operationType.trimmed().toLower();
    if (type == QLatin1String("u"))
        return find(UpdateMaps);
    if (type == QLatin1String("m"))
        return find(GroupMaps);
    if (type == QLatin1String("l"))
        return find(GeneratorMaps);
    return nullptr;
}

// -- Menu rows and buttons -------------------------------------------------------------------------------------

void TRetriveProperty::LoadMenuRows()
{
    Select(*m_genQuery, QStringLiteral("select * from KORVEXFUNCTIONS where LCase(Trim(Transid)) = :t order by TREEORDER, "
                                       "KorvexFunctionsId"),
           {m_transId});
    // Starts from an empty node, so nothing of a previously loaded document remains in properties
    // that the branches below do not set.
    DocumentNode = MenuNode();
    // A document that is not in the menu yet gets "0" as folder, parent and tree position.
    if (m_genQuery->Eof()) {
        Document->FOLDER = QStringLiteral("0");
        DocumentNode.LibraryParentId = QStringLiteral("0");
        DocumentNode.TreeOrder = QStringLiteral("0");
    } else {
        TQuery &q = *m_genQuery;
        Document->FOLDER = Text(q, "parentid");
        DocumentNode.OptionType = Text(q, "OptionType");
        DocumentNode.Hidden = Text(q, "Hidden");
        const bool fromLibrary = Text(q, "FromLibrary") == QLatin1String("T");
        // A row from the library has no place in the project's menu tree, so parent and order
        // become "0"; FOLDER still receives the stored parent.
        DocumentNode.LibraryParentId = fromLibrary ? QStringLiteral("0") : Text(q, "parentid");
        DocumentNode.TreeOrder = fromLibrary ? QStringLiteral("0") : Text(q, "CTreeorder");
        DocumentNode.UserPermissions = Text(q, "UserPermissions");
        DocumentNode.DisableParent = Text(q, "DisableParent");
        // Begins with Next to step over the document's own row. The order of the rows matters,
        // since ReadButton assigns a sub-button to the last top-level button before it.
        for (m_genQuery->Next(); !m_genQuery->Eof(); m_genQuery->Next()) {
            auto *button = static_cast<TDesignerButton *>(Create(DesignKind::Button));
            ApplyRow(DesignKind::Button, *button, *m_genQuery);
            Objects.append(button);
        }
    }
    m_genQuery->Close();
}

void TRetriveProperty::ReadButton(TDesignerButton &button, TQuery &q)
{
    const DefinitionRow row(q, QStringLiteral("KORVEXFUNCTIONS"), QStringLiteral("KorvexFunctionsId"));
    ReadMarks(button, row);
    button.CAPTION = Text(q, "Caption");
    // Positions are counted and not stored. Rows of type b, other, other, b, other give the pairs
    // ParentOrder/Order 0/1, 1/1, 1/2, 0/2 and 2/1. A top-level button restarts the count of its
    // sub-buttons.
    if (Text(q, "NodeType").toLower() == QLatin1String("b")) {
        ++TopLevelCount;
        button.TopLevel = true;
        button.Order = TopLevelCount;
        button.ParentOrder = 0;
        SubButtonIndex = 1;
    } else {
        button.TopLevel = false;
        button.ParentOrder = TopLevelCount;
        button.Order = SubButtonIndex++;
    }
    const QString storedType = Text(q, "OptionType");
    button.OPTIONTYPE = ButtonOptionType(storedType);
    SetName(button, Text(q, "name"));
    button.FontColorText = Text(q, "FontColor");
    button.FontName = Text(q, "Fontname");
    button.FontSize = qint32(row.Whole("Fontsize"));
    // The menu row holds the strike-out setting as a whole text ("True"), the other styles by their first character.
    const QString strikeout = Text(q, "FontStrikeout");
    // Accepts the whole word in any case as well as the single letter, which TextFlag handles.
    button.FontStrikeout = strikeout.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0 ? TrueText : TextFlag(strikeout);
    button.FontUnderline = TextFlag(q, "Fontunderline");
    button.FontItalic = TextFlag(q, "Fontitalic");
    button.FontBold = TextFlag(q, "Fontbold");
    // Menu data without a property on the button is kept beside it, in ButtonNodes.
    ButtonNode node;
    node.LinkId = Text(q, "LinkId");
    node.UserPermissions = Text(q, "UserPermissions");
    node.DisableParent = Text(q, "DisableParent");
    node.WidthPercent = row.Real("pwidth");
    button.Drawn.Width = node.WidthPercent;
    // Tests the stored word and not OPTIONTYPE, which may by now hold the project's own term for
    // it.
    const QString upper = storedType.trimmed().toUpper();
    if (upper == QLatin1String("SEARCH") || upper == QLatin1String("COPYFROM")) {
        // Inside this loop "row" is the prefetched side row and hides the DefinitionRow of the
        // same name.
        for (const SideRow &row : std::as_const(m_searchRows)) {
            if (row.Key != button.Name.toLower())
                continue;
            button.SearchFieldName = row.Values[0];
            button.SearchQuery = row.Values[1];
            break;
        }
    }
    // The key is the button's address, so the entry is meaningful only as long as the button
    // exists.
    ButtonNodes.insert(&button, node);
}

// -- Pictures --------------------------------------------------------------------------------------------------

QString TRetriveProperty::PictureValue(const QString &script, const QString &key)
{
    // The script is upper-cased for a search without regard to case, so the values come back in
    // upper case too, the picture's name included. The added carriage return ends the last line:
    // for "ptop := 12" and the key PTOP the line is "PTOP := 12" and the result "12".
    const QString text = script.toUpper() + u'\r';
    const qsizetype at = text.indexOf(key.toUpper());
    // A missing key, like a line without ":=", gives the default "100".
    if (at < 0)
        return QStringLiteral("100");
    const QString line = text.mid(at, text.indexOf(u'\r', at) - at);
    const qsizetype assign = line.indexOf(QLatin1String(":="));
    if (assign < 0)
        return QStringLiteral("100");
    return line.mid(assign + 2).trimmed();
}

// A picture has no columns of its own: its name, position and container are lines of the script
// text in EXPRESSION.
void TRetriveProperty::ReadPicture(DesignerPicture &picture, TQuery &q)
{
    const QString script = Text(q, "EXPRESSION");
    const DefinitionRow row(q, QStringLiteral("EXPRSET"), QStringLiteral("EXPRSETID"));
    // The values of a picture's lines are checked as the columns of other rows are; the message names the line.
    auto number = [&](const char *key) {
        const QString text = PictureValue(script, QLatin1String(key));
        bool ok = false;
        const double value = text.toDouble(&ok);
        // Infinite or undefined values are refused along with text that is no number, as neither
        // can be a position.
        if (!ok || !std::isfinite(value))
            row.Refuse(QLatin1String(key), QStringLiteral("number"), text);
        return value;
    };
    picture.IsNew = false;
    SetName(picture, PictureValue(script, QStringLiteral("NAME")));
    picture.PTop = number("PTOP");
    picture.PLeft = number("PLEFT");
    picture.PHeight = number("PHEIGHT");
    picture.PWidth = number("PWIDTH");
    const QString frameNo = PictureValue(script, QStringLiteral("FRAMENO"));
    const std::optional<qint64> frame = WholeNumberOf(frameNo);
    // The empty result is tested first, because the range checks dereference it. The assignment
    // below relies on Refuse not returning.
    if (!frame || *frame < FrameReference.Low || *frame > FrameReference.High)
        row.Refuse(QStringLiteral("FRAMENO"), QLatin1String(FrameReference.What), frameNo);
    picture.FrameNo = qint32(*frame);
}

// -- Approvals and field control -------------------------------------------------------------------------------

void TRetriveProperty::LoadApprovals()
{
    // In upper case, because both statements compare with UCase.
    const QVariantList id{m_transId.toUpper()};
    try {
        Select(*m_genQuery, QStringLiteral("select * from APPROVALDEF where UCase(Trim(TRANSID)) = :t order by LEVELNO"), id);
        // Fetches the operations of all levels at once; the loop below narrows them to one level
        // at a time.
        Select(*m_operations,
               QStringLiteral("select OPERATIONDEFID, APPROVALDEFID, OPERATIONTYPE, DEFINITIONID, TRANSID from OPERATIONDEF "
                              "where UCase(Trim(TRANSID)) = :t order by APPROVALDEFID, OPERATIONDEFID"),
               id);
    } catch (const std::exception &) {
        m_genQuery->Close();
        m_operations->Close();
        return;   // a project without the approval tables has no levels
    }
    const DefinitionRow operation(*m_operations, QStringLiteral("OPERATIONDEF"), QStringLiteral("OPERATIONDEFID"));
    for (const DefinitionRow row(*m_genQuery, QStringLiteral("APPROVALDEF"), QStringLiteral("APPROVALDEFID"));
         !m_genQuery->Eof(); m_genQuery->Next()) {
        TQuery &q = *m_genQuery;
        auto level = std::make_unique<AList>();
        // Points at the level being filled while its operations are read. Moving the unique_ptr
        // into the document later does not change the address.
        CurrentLevel = level.get();
        level->UserId = Text(q, "USERINFOID");
        // An unknown user id leaves the name empty, while UserId still shows what was stored.
        level->UserName = m_userNames.value(row.Whole("USERINFOID", RecordKey));
        level->ApprovalName = Text(q, "NAME");
        level->Condition = Expression(row.Whole("APPROVALCONDITION", RecordKey));
        level->LevelNo = Text(q, "LEVELNO");
        // The loop after it has no First of its own and relies on the filter placing the query on
        // the first matching row.
        m_operations->SetFilter(QStringLiteral("APPROVALDEFID"), row.Whole("APPROVALDEFID", RecordKey));
        for (; !m_operations->Eof(); m_operations->Next())
            if (TDesignerMap *map = FindMapById(Text(*m_operations, "OPERATIONTYPE"), operation.Whole("DEFINITIONID", RecordKey)))
                level->Operations << map;
        // Levels arrive sorted by LEVELNO, so their position in the document follows that order.
        Document->ApprovalLevels.push_back(std::move(level));
    }
    CurrentLevel = nullptr;
    m_genQuery->Close();
    m_operations->Close();
}

void TRetriveProperty::LoadFieldControl()
{
    try {
        // Restricted to users whose NODELEVEL is 2. Sorting by USERID is essential for the
        // grouping below.
        Select(*m_genQuery,
               QStringLiteral("select * from ENTRYDOCCONTROL where UCase(Trim(Transid)) = :t and USERID in (select "
                              "KORVEXUSERSID from KORVEXUSERS where NODELEVEL = 2) order by USERID, EntryDocControlId"),
               {m_transId.toUpper()});
    } catch (const std::exception &) {
        m_genQuery->Close();
        return;   // a project without the control table has no per-user settings
    }
    // Collects the names for one user, so that each list is resolved with a single call of
    // OnFindObjects.
    struct Group
    {
        qint32 UserId;
        QStringList ReadOnly, HiddenFields, HiddenFrames;
    };
    QList<Group> groups;
    for (const DefinitionRow row(*m_genQuery, QStringLiteral("ENTRYDOCCONTROL"), QStringLiteral("EntryDocControlId"));
         !m_genQuery->Eof(); m_genQuery->Next()) {
        TQuery &q = *m_genQuery;
        const qint32 user = qint32(row.Whole("UserId", SmallKey));
        // Compares with the last group only, which is enough because the rows are sorted: users 3,
        // 3, 7 give two groups.
        if (groups.isEmpty() || groups.last().UserId != user)
            groups.append({user, {}, {}, {}});
        Group &group = groups.last();
        const QString field = Text(q, "FieldName").trimmed();
        // A row with a field name concerns that field, and one without concerns a container. What
        // counts is whether ReadOnly or Visible holds any text, and ReadOnly is asked first, so a
        // row with both goes into the read-only list.
        if (!field.isEmpty()) {
            if (!Text(q, "ReadOnly").isEmpty())
                group.ReadOnly << field;
            else if (!Text(q, "Visible").isEmpty())
                group.HiddenFields << field;
        } else if (!Text(q, "Visible").isEmpty()) {
            group.HiddenFrames << Text(q, "Framename").trimmed();
        }
    }
    m_genQuery->Close();
    // Without a handler, or with no names, the result is empty and the loops below do nothing.
    auto find = [&](const QStringList &names) {
        QList<DesignObject *> found;
        if (OnFindObjects && !names.isEmpty())
            OnFindObjects(names, found);
        return found;
    };
    for (const Group &group : std::as_const(groups)) {
        TFieldControlRec &record = Document->FieldControlFor(group.UserId);
        // A name can also belong to an object of another kind, so the kind is tested before the
        // unchecked cast.
        for (DesignObject *object : find(group.ReadOnly))
            if (object->Kind() == DesignKind::Field)
                record.AddReadOnlyField(static_cast<TDesignerField *>(object));
        for (DesignObject *object : find(group.HiddenFields))
            if (object->Kind() == DesignKind::Field)
                record.AddHiddenField(static_cast<TDesignerField *>(object));
        for (DesignObject *object : find(group.HiddenFrames))
            if (object->Kind() == DesignKind::Frame)
                record.AddHiddenFrame(static_cast<TDesignerFrame *>(object));
    }
}
