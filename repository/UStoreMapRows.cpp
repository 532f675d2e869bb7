// The rows of a document's automation maps: master-detail maps (UPDATEDETAILS), fill grids (INPUTSQL, SQLGRIDMAP,
// FILLGRID), transaction group maps (a generated IView, MATCHDEF, MATCHRELATION) and transaction generator maps
// (LINKENTRYDOC, LINKENTRYDOCDETAIL). Every map keeps the key of its row once it has one, so the approval operations
// written earlier in the save and later saves name the same row.
#include "repository/UStoreProperty.h"

#include "designer/Terminology.h"
#include "platform/Exception.h"
#include "repository/StoreRowValues.h"

using namespace StoreRows;

namespace {

// The map's stored key; a map without one gets a new key and keeps it.
qint64 KeyOf(TStoreProperty &store, TDesignerMap &map, const QString &table, const QString &keyColumn)
{
    // Zero means the map has no row yet. The new key is written back into the map, so the next
    // call finds it non-zero and draws no second key. The key is narrowed to 32 bits on the way
    // in, and the returned number is that narrowed value.
    if (map.Id == 0)
        map.Id = qint32(store.NewKey(table, keyColumn));
    return map.Id;
}

// The four positions in percent, in the order the row names them ("ptop", "pleft", ...).
QVariantList Percents(const TStoreProperty &store, const TDesignerMap &map, const QStringList &order)
{
    // The values come out in the sequence of the given names. Each caller appends the same list to
    // its column names, so one list must serve both sides; otherwise a height would land in a
    // width column.
    QVariantList values;
    for (const QString &which : order)
        values << store.PositionPercent(&map, which);
    return values;
}

// Four values that pair by position with MarkColumns below. A mark added to one list needs its
// partner at the same place in the other.
QVariantList Marks(const OwnedDesignObject &object)
{
    return {TF(object.System), TF(object.CanBeDeleted1), TF(object.CanBeDeleted2), object.CheckSum};
}

// InsertRow takes names and values as two parallel lists, so these names must stand at the same
// point of a column list as Marks stands in the value list.
const QStringList MarkColumns{QStringLiteral("System"), QStringLiteral("CanBeDeleted1"),
                              QStringLiteral("CanBeDeleted2"), QStringLiteral("CheckSum")};

// A qualified source column without its first qualifier: ITEM.CODE gives CODE, A.B.C gives B.C.
QString WithoutQualifier(const QString &entry)
{
    // Only the first dot counts. An entry without a dot comes back unchanged, and one that ends in
    // its only dot gives an empty text.
    const qsizetype dot = entry.indexOf(u'.');
    return dot < 0 ? entry : entry.mid(dot + 1);
}

// Writes one row for a master-detail map and then registers the map's purpose under the same key.
// The map is taken by non-const reference because KeyOf may store a new key in it.
void InsertUpdateDetails(TStoreProperty &store, TDesignerUpdateDetails &map)
{
    const qint64 key = KeyOf(store, map, QStringLiteral("UPDATEDETAILS"), QStringLiteral("Updatedetailsid"));
    // Thirteen names that pair one by one with the thirteen values below. Several properties are
    // called differently from their columns: MasterFieldName takes FIELDTOBEUPDATED,
    // DetailFieldName takes SOURCEUPDATEFIELD, MasterSearchField takes TARGETSEARCHFIELD and
    // MasterLinkField takes SOURCESEARCHFIELD. Check both lists when adding a column.
    QStringList columns{QStringLiteral("Updatedetailsid"), QStringLiteral("Transid"), QStringLiteral("MasterFieldName"),
                        QStringLiteral("DetailFieldName"), QStringLiteral("MasterTable"), QStringLiteral("UpdateType"),
                        QStringLiteral("MasterSearchField"), QStringLiteral("Masterid"), QStringLiteral("MasterLinkField"),
                        QStringLiteral("TreeUpdate"), QStringLiteral("ControlField"), QStringLiteral("name"),
                        QStringLiteral("ParentFrameno")};
    QVariantList values{key, store.TransId(), TrimmedOrNull(map.FIELDTOBEUPDATED), TrimmedOrNull(map.SOURCEUPDATEFIELD),
                        TrimmedOrNull(map.MASTERTABLE),
                        BareNumber(map.UPDATETYPE, QStringLiteral("The update type of ") + map.Name.trimmed()),
                        TrimmedOrNull(map.TARGETSEARCHFIELD), TrimmedOrNull(map.MASTERID),
                        TrimmedOrNull(map.SOURCESEARCHFIELD), First(map.TREEUPDATE), TrimmedOrNull(map.CONTROLFIELD),
                        TrimmedOrNull(map.Name), store.FrameNumber(map.Parent)};
    // The sequence of the four positions differs from one map table to the next. That does no
    // harm, because the names and the percents are both built from this list.
    const QStringList positions{QStringLiteral("pleft"), QStringLiteral("ptop"), QStringLiteral("pheight"),
                                QStringLiteral("pwidth")};
    // Names and values are joined in the same sequence: the map's own columns, the marks, then the
    // positions.
    store.InsertRow(QStringLiteral("UPDATEDETAILS"), columns + MarkColumns + positions,
                    values + Marks(map) + Percents(store, map, positions), QStringLiteral("Update Details"));
    store.RegisterPurpose(key, map.PURPOSE);
}

// Spreads one fill grid over three tables. The INPUTSQL and SQLGRIDMAP rows are tied to the grid
// by its name and TransId, not by its key, so the trimmed name is taken once and used for all of
// them.
void InsertFillGrid(TStoreProperty &store, TDesignerFillGrid &grid)
{
    const QString name = grid.Name.trimmed();
    // This row gets a fresh key on each call and the grid does not keep it; only the FILLGRID key
    // further down is kept in the map.
    store.InsertRow(QStringLiteral("INPUTSQL"),
                    {QStringLiteral("InputSqlId"), QStringLiteral("TransId"), QStringLiteral("FieldName"),
                     QStringLiteral("SqlText"), QStringLiteral("RefreshOnSave"), QStringLiteral("TargetFrame"),
                     QStringLiteral("Options")},
                    {store.NewKey(QStringLiteral("INPUTSQL"), QStringLiteral("InputSqlId")), store.TransId(), name,
                     grid.SQL.trimmed(), QStringLiteral("F"), store.FrameNumber(grid.TARGETFRAME),
                     TrimmedOrNull(grid.OPTIONS)},
                    QStringLiteral("SQL Details"));
    // The target list decides how many rows are written. A shorter source or collate list gives
    // empty texts through value(i) instead of reading past its end. With the source ITEM.CODE and
    // the target ICODE, the row holds CODE and ICODE.
    for (qsizetype i = 0; i < grid.TargetFieldNames.size(); ++i)
        store.InsertRow(QStringLiteral("SQLGRIDMAP"),
                        {QStringLiteral("SQLGridmapid"), QStringLiteral("OptionName"), QStringLiteral("Transid"),
                         QStringLiteral("SourceFieldName"), QStringLiteral("TargetfieldName"),
                         QStringLiteral("CollateType")},
                        {store.NewKey(QStringLiteral("SQLGRIDMAP"), QStringLiteral("SQLGridmapid")), name,
                         store.TransId(), WithoutQualifier(grid.SourceFieldNames.value(i)), grid.TargetFieldNames[i],
                         grid.CollateTypes.value(i)},
                        QStringLiteral("SQL - Map Details"));

    // The key is needed twice, for the FILLGRID row and for the purpose registered after it.
    const qint64 key = KeyOf(store, grid, QStringLiteral("FILLGRID"), QStringLiteral("FillGridiD"));
    const QStringList positions{QStringLiteral("ptop"), QStringLiteral("pheight"), QStringLiteral("pleft"),
                                QStringLiteral("pwidth")};
    // MultiSelect is derived from OPTIONS, and only when its whole text is "multiselect" in
    // whatever case; extra words or blanks make it false. The target frame goes here as well as
    // into INPUTSQL, from the same property. GroupField stands after the positions, so its value
    // must also come last.
    store.InsertRow(QStringLiteral("FILLGRID"),
                    QStringList{QStringLiteral("FillGridiD"), QStringLiteral("TransiD"), QStringLiteral("Name"),
                                QStringLiteral("ParentFrameno"), QStringLiteral("FromKorvexQuery"),
                                QStringLiteral("TargetFrameNo"), QStringLiteral("SourceFrameNo"),
                                QStringLiteral("MultiSelect"), QStringLiteral("AutoShow")}
                        + MarkColumns + positions + QStringList{QStringLiteral("GroupField")},
                    QVariantList{key, store.TransId(), name, store.FrameNumber(grid.Parent),
                                 FirstUpper(grid.FROMKORVEXQUERY), store.FrameNumber(grid.TARGETFRAME),
                                 store.FrameNumber(grid.SOURCEFRAME),
                                 TF(grid.OPTIONS.toLower() == QLatin1String("multiselect")), FirstUpper(grid.AUTOSHOW)}
                        + Marks(grid) + Percents(store, grid, positions) + QVariantList{grid.GROUPFIELD},
                    QStringLiteral("SQL Fill Grid Details"));
    store.RegisterPurpose(key, grid.PURPOSE);
}

// Writes the group map's MATCHDEF row and one MATCHRELATION row for each source field.
// GeneratedQueryId must be set by now: InsertMapRows has WriteGroupMapQuery fill it first when the
// query is to be generated, and CheckMaps refuses a map that has neither.
void InsertMatchDef(TStoreProperty &store, TDesignerMatchForm &map)
{
    const qint64 key = KeyOf(store, map, QStringLiteral("MATCHDEF"), QStringLiteral("MatchDefid"));
    const QStringList positions{QStringLiteral("ptop"), QStringLiteral("pleft"), QStringLiteral("pwidth"),
                                QStringLiteral("pheight")};
    // A blank setting is stored as a plain F; other texts go through FirstUpper.
    const QString autoShow = map.AUTOSHOW.trimmed().isEmpty() ? QStringLiteral("F") : FirstUpper(map.AUTOSHOW);
    // Fifteen names and fifteen values, then the marks and positions on both sides. ValidateField2
    // has no property behind it and is stored as null; its empty QVariant keeps the later values
    // in step with their columns.
    store.InsertRow(QStringLiteral("MATCHDEF"),
                    QStringList{QStringLiteral("QueryMasterId"), QStringLiteral("MatchDefid"), QStringLiteral("MatchName"),
                                QStringLiteral("Heading1"), QStringLiteral("Heading2"), QStringLiteral("Transid"),
                                QStringLiteral("ControlField"), QStringLiteral("ValidateField1"),
                                QStringLiteral("ValidateField2"), QStringLiteral("FrameNo"), QStringLiteral("ParentFrameno"),
                                QStringLiteral("MatchTransid"), QStringLiteral("IdField"), QStringLiteral("DateFieldName"),
                                QStringLiteral("AutoShow")}
                        + MarkColumns + positions,
                    QVariantList{BareNumber(map.GeneratedQueryId, QStringLiteral("The query id of ") + map.Name.trimmed()),
                                 key, TrimmedOrNull(map.Name), NullWhenEmpty(map.HEADING1), NullWhenEmpty(map.HEADING2),
                                 NullWhenEmpty(store.TransId()), TrimmedOrNull(map.CONTROLFIELD),
                                 TrimmedOrNull(map.VALIDATEFIELD), QVariant(), store.FrameNumber(map.FRAMENAME),
                                 store.FrameNumber(map.Parent), NullWhenEmpty(map.MATCHTRANSID),
                                 NullWhenEmpty(map.IDFIELD), NullWhenEmpty(map.DATEFIELDNAME), autoShow}
                        + Marks(map) + Percents(store, map, positions),
                    QStringLiteral("Match Form Details"));
    store.RegisterPurpose(key, map.PURPOSE);
    // Source and target fields pair by index, and the source list decides the count. A source
    // without a partner is stored with an empty target. The relation rows point at the map through
    // its MATCHDEF key, while their own keys are new on each call.
    for (qsizetype i = 0; i < map.SourceFields.size(); ++i)
        store.InsertRow(QStringLiteral("MATCHRELATION"),
                        {QStringLiteral("MatchRelationid"), QStringLiteral("Matchdefid"), QStringLiteral("Transid"),
                         QStringLiteral("SourceField"), QStringLiteral("TargetField")},
                        {store.NewKey(QStringLiteral("MATCHRELATION"), QStringLiteral("MatchRelationid")), key,
                         store.TransId(), map.SourceFields[i], map.TargetFields.value(i)},
                        QStringLiteral("Match Relation Details"));
}

// Writes the head row of a generator map and one detail row for each source field. Besides the
// key, the map itself may change here: blank MatchToIds entries are filled in.
void InsertLinkEntryDoc(TStoreProperty &store, TDesignerLED &map)
{
    const qint64 key = KeyOf(store, map, QStringLiteral("LINKENTRYDOC"), QStringLiteral("LinkentryDocid"));
    // Kept apart because the row does not store it as it is: a number above 0 is written
    // unchanged, and 0 or less becomes -1 in BasedonFrame. So 2 stays 2 and 0 turns into -1.
    // ActualBasedonFrame beside it takes the map's own value without this change.
    const qint32 basedOn = store.FrameNumber(map.BASEDONFRAME);
    const QStringList positions{QStringLiteral("pleft"), QStringLiteral("ptop"), QStringLiteral("pwidth"),
                                QStringLiteral("pheight")};
    store.InsertRow(QStringLiteral("LINKENTRYDOC"),
                    QStringList{QStringLiteral("LinkentryDocid"), QStringLiteral("LinkdefName"),
                                QStringLiteral("SourceTransid"), QStringLiteral("TargetTransid"),
                                QStringLiteral("ParentFrameno"), QStringLiteral("CompanyFieldName"),
                                QStringLiteral("ControlFieldName"), QStringLiteral("Selected"),
                                QStringLiteral("ActualBasedonFrame"), QStringLiteral("BasedonFrame")}
                        + MarkColumns + positions,
                    QVariantList{key, map.Name.trimmed(), NullWhenEmpty(store.TransId()), TrimmedOrNull(map.TARGETTRANSID),
                                 store.FrameNumber(map.Parent), NullWhenEmpty(map.COMPANYFIELDNAME),
                                 NullWhenEmpty(map.POSTCONTROLFIELD), FirstUpper(map.ACTIVE), map.ActualBasedOnFrame,
                                 basedOn > 0 ? basedOn : -1}
                        + Marks(map) + Percents(store, map, positions),
                    QStringLiteral("LinkEntry Details"));
    store.RegisterPurpose(key, map.PURPOSE);

    // The detail lists may be of different lengths. An index past the end of a list reads as an
    // empty text, so no size check is needed at the places of use.
    auto entry = [](const QStringList &list, qsizetype i) { return list.value(i).trimmed(); };
    // For the columns that must not be stored empty; a text that is present is passed on as it
    // stands.
    auto orZero = [](const QString &text) { return text.isEmpty() ? QStringLiteral("0") : text; };
    // The source names decide the number of detail rows. CheckMaps walks the same list, so its
    // test of the target row numbers covers each row written here.
    for (qsizetype i = 0; i < map.SourceFieldNames.size(); ++i) {
        // A blank entry is replaced in the map itself, so the design object afterwards holds what
        // its row holds. The list is padded first, because writing to an index past its end is not
        // allowed: with one entry and i = 3, three empty entries are added before entry 3 is set.
        if (entry(map.MatchToIds, i).isEmpty()) {
            while (map.MatchToIds.size() <= i)
                map.MatchToIds << QString();
            map.MatchToIds[i] = FalseText;
        }
        // The target name is also the label of both row numbers handed to BareNumber, so the label
        // points at one entry of the map.
        const QString target = entry(map.TargetFieldNames, i);
        const QVariant sourceRow = BareNumber(entry(map.SourceRowNos, i), QStringLiteral("SourceRowNo of ") + target);
        // A missing source row number is stored as 0, but a missing target row number has no such
        // default: CheckMaps has already refused the map that lacks one. Detail keys are new on
        // each call, and the link to the head row is the map's key.
        store.InsertRow(QStringLiteral("LINKENTRYDOCDETAIL"),
                        {QStringLiteral("LinkEntryDocDetailid"), QStringLiteral("LinkEntryDocid"),
                         QStringLiteral("SourceTransid"), QStringLiteral("MatchToID"), QStringLiteral("SourceFieldName"),
                         QStringLiteral("SourceRowNo"), QStringLiteral("TargetFieldName"), QStringLiteral("TargetRowno"),
                         QStringLiteral("FieldValue"), QStringLiteral("FieldIDValue"), QStringLiteral("GroupfieldName"),
                         QStringLiteral("ControlFieldname"), QStringLiteral("RowOrder")},
                        {store.NewKey(QStringLiteral("LINKENTRYDOCDETAIL"), QStringLiteral("LinkEntryDocDetailid")), key,
                         store.TransId(), FirstUpper(entry(map.MatchToIds, i)), entry(map.SourceFieldNames, i),
                         sourceRow.isNull() ? QVariant(0) : sourceRow, target,
                         BareNumber(entry(map.TargetRownos, i), QStringLiteral("TargetRowNo of ") + target),
                         entry(map.FieldValues, i), orZero(entry(map.FieldIdValues, i)), entry(map.GroupfieldNames, i),
                         entry(map.ControlFieldnames, i), orZero(entry(map.RowOrders, i))},
                        QStringLiteral("Link Entry Map Details"));
    }
}

} // namespace

// Two settings the rows cannot hold are refused before anything is written: a group map that neither holds a
// generated query id nor generates one, and a generator-map entry without a target row number.
void TStoreProperty::CheckMaps() const
{
    // The first map that fails ends the check with an exception naming it. Objects of other kinds
    // are passed over.
    for (const DesignObject *object : std::as_const(Objects)) {
        if (object->Kind() == DesignKind::MatchForm) {
            // The cast needs no run-time check because Kind has just been compared.
            const auto *map = static_cast<const TDesignerMatchForm *>(object);
            // The comparison with TRUE must stay the same as the one in InsertMapRows. If the two
            // differed, a map could pass here, have no query generated there and reach
            // InsertMatchDef without a query id.
            if (map->GeneratedQueryId.trimmed().isEmpty() && map->GENKORVEXQUERY.toUpper() != QLatin1String("TRUE"))
                throw Exception(QStringLiteral("Cannot save the %1 %2: it has no query id and its BUILDSQL is not True.")
                                    .arg(TermMatchForm, map->Name.trimmed()));
        } else if (object->Kind() == DesignKind::LED) {
            const auto *map = static_cast<const TDesignerLED *>(object);
            // A list that is too short counts as blank: with three source fields and two target
            // row numbers, the check refuses the map at i = 2.
            for (qsizetype i = 0; i < map->SourceFieldNames.size(); ++i)
                if (map->TargetRownos.value(i).trimmed().isEmpty())
                    throw Exception(QStringLiteral("Cannot save the %1 %2: TargetRowNo is not defined for TargetField (%3).")
                                        .arg(TermLED, map->Name.trimmed(), map->TargetFieldNames.value(i).trimmed()));
        }
    }
}

void TStoreProperty::InsertMapRows(TDesignerMap &map)
{
    // Chooses the writer by the object's kind, which also makes each downcast valid. A kind not
    // named here writes no row and raises no error.
    switch (map.Kind()) {
    case DesignKind::UpdateDetails:
        InsertUpdateDetails(*this, static_cast<TDesignerUpdateDetails &>(map));
        break;
    case DesignKind::FillGrid:
        InsertFillGrid(*this, static_cast<TDesignerFillGrid &>(map));
        break;
    case DesignKind::MatchForm: {
        // The query has to be written before the MATCHDEF row, because writing it may create the
        // query id that this row refers to.
        auto &group = static_cast<TDesignerMatchForm &>(map);
        if (group.GENKORVEXQUERY.toUpper() == QLatin1String("TRUE"))
            WriteGroupMapQuery(group);
        InsertMatchDef(*this, group);
        break;
    }
    case DesignKind::LED:
        InsertLinkEntryDoc(*this, static_cast<TDesignerLED &>(map));
        break;
    default:
        break;
    }
}

// Writes the generated IView of a group map: one QUERYMASTER row, one QUERYSQL row, then a row for
// each column and each parameter. Afterwards GeneratedQueryId and GeneratedSqlId in the map name
// the new rows.
void TStoreProperty::WriteGroupMapQuery(TDesignerMatchForm &map)
{
    const QString word = QStringLiteral("MatchQuery Details");
    // A query that already has an id is deleted and written again under the same id, so references
    // to that id stay valid. Only a map without an id draws a new key.
    if (!map.GeneratedQueryId.trimmed().isEmpty())
        DeleteQuery(map.GeneratedQueryId.trimmed());
    else
        map.GeneratedQueryId = QString::number(NewKey(QStringLiteral("QUERYMASTER"), QStringLiteral("QueryMasterid")));
    // Converted after both branches, so an id that came with the map and one just drawn pass the
    // same conversion.
    const QVariant queryId = BareNumber(map.GeneratedQueryId, QStringLiteral("The query id of ") + map.Name.trimmed());

    // The name is lower-cased here although MATCHDEF keeps its case. The filter is stored as what
    // RegisterExpression returns, not as its text. From FONTBOLD on, the values are fixed ones, so
    // each generated query gets the same page, font and spacing settings. The 29 names and 29
    // values pair by position.
    InsertRow(QStringLiteral("QUERYMASTER"),
              {QStringLiteral("QueryMasterid"), QStringLiteral("QueryName"), QStringLiteral("BuildSQL"),
               QStringLiteral("QueryHeading1"), QStringLiteral("QueryHeading2"), QStringLiteral("QueryHeading3"),
               QStringLiteral("GroupField"), QStringLiteral("FilterExprn"), QStringLiteral("FONTBOLD"),
               QStringLiteral("TRAILINGSPACE"), QStringLiteral("PaperSize"), QStringLiteral("Orientation"),
               QStringLiteral("PaperSizeNew"), QStringLiteral("OrientationNew"), QStringLiteral("NoOfCopies"),
               QStringLiteral("FontName"), QStringLiteral("FontSize"), QStringLiteral("factor"),
               QStringLiteral("ShowWithRecord"), QStringLiteral("LinesPerPage"), QStringLiteral("GRAPHICMODE"),
               QStringLiteral("ONDOUBLECLICK"), QStringLiteral("ABSCHECK"), QStringLiteral("REPORTSTYLE"),
               QStringLiteral("HEADINGLINESPACE"), QStringLiteral("LINESPACE"), QStringLiteral("PrintPageTotal"),
               QStringLiteral("PrintLogo"), QStringLiteral("CondensedMode")},
              {queryId, map.Name.trimmed().toLower(), FirstUpper(map.GENKORVEXQUERY), map.QueryHeading1,
               map.QueryHeading2, map.QueryHeading3, map.QueryGroupField.trimmed(), RegisterExpression(map.QueryFilter),
               QStringLiteral("T"), 0, 1, 1, QStringLiteral("A4 Sheet, 210- by 297 -millimeters"),
               QStringLiteral("Landscape"), 1, QStringLiteral("Arial"), 8, 1, QStringLiteral("T"), 0, QStringLiteral("T"),
               0, QStringLiteral("F"), QStringLiteral("T"), QStringLiteral("T"), QStringLiteral("T"), QStringLiteral("T"),
               QStringLiteral("F"), QStringLiteral("F")},
              word);

    // Unlike the query id, the key of the SQL row is new on each call. The column rows below need
    // it, so it is drawn before them.
    const qint64 sqlId = NewKey(QStringLiteral("QUERYSQL"), QStringLiteral("QuerySQLid"));
    map.GeneratedSqlId = QString::number(sqlId);
    InsertRow(QStringLiteral("QUERYSQL"),
              {QStringLiteral("QuerySQLid"), QStringLiteral("QueryMasterid"), QStringLiteral("QueryName"),
               QStringLiteral("SQLText")},
              {sqlId, queryId, QStringLiteral("Query1"), map.KORVEXQUERY}, word);

    // Columns with these names are always typed C, whatever type the map lists for them.
    static const QStringList groupColumns{QStringLiteral("groupno"), QStringLiteral("parentdocid"),
                                          QStringLiteral("grouporder")};
    // The position in the list becomes the column number, counted from 1. With the columns
    // "GroupNo" and "amount", both typed "n", the first row gets number 1 and type C, the second
    // number 2 and type N.
    for (qsizetype i = 0; i < map.QueryColumns.size(); ++i) {
        const QString &name = map.QueryColumns[i];
        const QString type = groupColumns.contains(name.trimmed().toLower()) ? QStringLiteral("C")
                                                                             : map.QueryColumnTypes.value(i).toUpper();
        // The column name serves as the heading too, and the width of 100 and the 0 decimals are
        // the same for each column.
        InsertRow(QStringLiteral("QUERYCOLS"),
                  {QStringLiteral("QueryColsid"), QStringLiteral("QueryMasterid"), QStringLiteral("QuerySQLid"),
                   QStringLiteral("ColumnName"), QStringLiteral("ColumnNo"), QStringLiteral("DataType"),
                   QStringLiteral("ColumnHeading"), QStringLiteral("Width"), QStringLiteral("Decimals")},
                  {NewKey(QStringLiteral("QUERYCOLS"), QStringLiteral("QueryColsid")), queryId, sqlId, name,
                   qint32(i) + 1, type, name, 100, 0},
                  word);
    }
    // The map lists only names for its parameters, so the type N and the order 1 are fixed values
    // here.
    for (const QString &parameter : std::as_const(map.QueryParameters))
        InsertRow(QStringLiteral("QUERYPARAMS"),
                  {QStringLiteral("QueryParamsid"), QStringLiteral("QueryMasterid"), QStringLiteral("ParamName"),
                   QStringLiteral("ParamType"), QStringLiteral("paramsorder")},
                  {NewKey(QStringLiteral("QUERYPARAMS"), QStringLiteral("QueryParamsid")), queryId, parameter,
                   QStringLiteral("N"), 1},
                  word);
}
