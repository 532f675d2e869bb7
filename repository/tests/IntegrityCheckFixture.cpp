/*
 * Builds both halves of what an integrity check looks at: stored rows of several documents in a
 * project database, and an open Sales Order held in memory. IntegrityProject replaces the global
 * term words, connects the database and inserts the rows once per suite, while each test makes its
 * own SalesOrder and changes it freely. SalesOrder::Check wires a checker to that document and to
 * the database, and Found flattens its messages into strings that tests can compare. The project
 * must exist before a check runs, and the SalesOrder must outlive the checker made from it.
 * RunCases puts these steps together for tables of rule cases.
 */
#include "repository/tests/IntegrityCheckFixture.h"

#include "designer/Terminology.h"
#include "platform/TQuery.h"

#include <stdexcept>

namespace {

// Pointers to the global words used in messages. Entry i takes word i of TermWords, so both arrays
// must keep the same length and order; index 1, for example, puts "DC" into TermFrame.
QString *const TermSlots[] = {&TermEDoc, &TermFrame, &TermField, &TermFillGrid, &TermLED, &TermMatchForm, &TermUpdateDetails,
                              &TermButton, &TermNormalForm, &TermSubForm, &TermDynamicForm, &TermApproval};
// The expected messages in the tests are spelled with these words, so a change here must be made
// there too.
const char *const TermWords[] = {"EDoc", "DC", "Field", "FillGrid", "TGenMap", "TGroupMap", "MDMap",
                                 "Button", "Normal", "SubGrid", "DynamicForm", "Approval"};

// Lets a caller leave a column out by passing an empty string: an invalid QVariant is bound, so
// the column becomes NULL and not an empty text.
QVariant NullWhenEmpty(const QString &text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

// Keys of the rows, in the range the designer's keys take.
qint64 NextKey()
{
    // Static, so the count runs on through every project built in the process and no key is given
    // twice. The first key is 700000001, far above the six-digit ids written by hand in the
    // constructor.
    static qint64 key = 700000000;
    return ++key;
}

} // namespace

IntegrityProject::IntegrityProject()
{
    for (size_t i = 0; i < std::size(TermSlots); ++i) {
        // Each old word is saved before it is overwritten. The destructor relies on m_terms having
        // the same order as TermSlots.
        m_terms << *TermSlots[i];
        *TermSlots[i] = QLatin1String(TermWords[i]);
    }
    // Exec and Dump open their queries by the name ProjectDb, so nothing can be inserted before
    // this connection stands.
    m_db = m_inst.Connect(ProjectDb, m_inst.CreateCompany(QStringLiteral("ACME")));

    Exec(QStringLiteral("Create Table PMMAIN (PMMAINid Double, partyname Text(50), city Text(50))"));
    Exec(QStringLiteral("insert into PMMAIN (PMMAINid, partyname, city) values (1, 'Acme', 'Pune')"));
    // Has just the columns that the statement of FillLines selects and filters on. It stays empty,
    // as no row is inserted.
    Exec(QStringLiteral("Create Table ITEMRATES (ITEMRATESid Double, item Text(30), rate Double, party Text(50), docdate Date)"));

    // PM is the document the open Sales Order depends on: its party and partycity fields, its
    // match form and its update map all name PM, its fields or its table.
    Document(QStringLiteral("PM"), QStringLiteral("Party Master"));
    Frame(QStringLiteral("PM"), QStringLiteral("Header"), QStringLiteral("PMMAIN"), QStringLiteral("Normal"), false, 1);
    Parameter({QStringLiteral("PM"), QStringLiteral("partyname"), u'C', 50, 0, QStringLiteral("To Be Entered"), 1, false, QStringLiteral("PMMAIN")});
    Parameter({QStringLiteral("PM"), QStringLiteral("city"), u'C', 50, 0, QStringLiteral("To Be Entered"), 1, false, QStringLiteral("PMMAIN")});
    // The master field of SO's master-detail map.
    Parameter({QStringLiteral("PM"), QStringLiteral("balance"), u'N', 12, 2, QStringLiteral("To Be Entered"), 1, false, QStringLiteral("PMMAIN")});

    // SO's own rows, as its last save left them.
    Document(QStringLiteral("SO"), QStringLiteral("Sales Order"));
    Frame(QStringLiteral("SO"), QStringLiteral("Header"), QStringLiteral("SOMAIN"), QStringLiteral("Normal"), false, 1);
    Frame(QStringLiteral("SO"), QStringLiteral("Lines"), QStringLiteral("SODTL"), QStringLiteral("Normal"), true, 2);
    Parameter({QStringLiteral("SO"), QStringLiteral("docno"), u'C', 20, 0, QStringLiteral("To Be Entered"), 1, false, QStringLiteral("SOMAIN")});
    Parameter({QStringLiteral("SO"), QStringLiteral("qty"), u'N', 10, 2, QStringLiteral("To Be Entered"), 2, true, QStringLiteral("SODTL")});
    Parameter({QStringLiteral("SO"), QStringLiteral("rate"), u'N', 10, 2, QStringLiteral("To Be Entered"), 2, true, QStringLiteral("SODTL")});
    // Refers to its own document and its own line table. The dependency searches must leave such
    // rows out, so it may not appear in any expected list.
    Parameter({QStringLiteral("SO"), QStringLiteral("selfref"), u'C', 20, 0, QStringLiteral("From Sales Order"), 1, false,
               QStringLiteral("SOMAIN"), QStringLiteral("qty"), QStringLiteral("SODTL")});
    Exec(QStringLiteral("insert into SEARCHDETAILS (SearchDetailsId, ButtonName, TransId, SearchCaption, FieldName, FieldCaption,"
                        " ModeOfEntry, SourceField, SourceTable, DataType) values (900001, 'Find', 'SO', 'Find', 'item', 'Enter item',"
                        " 'FromList', 'item', 'SODTL', 'C')"));

    // SI "Sales Invoice" refers to SO in several ways.
    Document(QStringLiteral("SI"), QStringLiteral("Sales Invoice"));
    Frame(QStringLiteral("SI"), QStringLiteral("Header"), QStringLiteral("SIMAIN"), QStringLiteral("Normal"), false, 1);
    Parameter({QStringLiteral("SI"), QStringLiteral("orderno"), u'C', 20, 0, QStringLiteral("From Sales Order"), 1, false,
               QStringLiteral("SIMAIN"), QStringLiteral("docno"), QStringLiteral("SOMAIN")});
    // Lower case and trailing blanks are deliberate test data: the searches for the description
    // "Sales Order" and for the table SODTL are both expected to find this row.
    Parameter({QStringLiteral("SI"), QStringLiteral("soqty"), u'N', 10, 2, QStringLiteral("from sales order "), 1, false,
               QStringLiteral("SIMAIN"), QStringLiteral("qty"), QStringLiteral("sodtl ")});
    // The line fields SO's generator map fills.
    Parameter({QStringLiteral("SI"), QStringLiteral("invqty"), u'N', 10, 2, QStringLiteral("To Be Entered"), 2, true, QStringLiteral("SIDTL")});
    Parameter({QStringLiteral("SI"), QStringLiteral("invno"), u'C', 20, 0, QStringLiteral("To Be Entered"), 1, false, QStringLiteral("SIMAIN")});
    // Names SODTL as its table but docno as its field, so it counts as a reference to the
    // container Lines and not to the field qty.
    Exec(QStringLiteral("insert into SEARCHDETAILS (SearchDetailsId, ButtonName, TransId, SearchCaption, FieldName, FieldCaption,"
                        " ModeOfEntry, SourceField, SourceTable, DataType) values (900002, 'Orders', 'SI', 'Orders', 'orderno',"
                        " 'Enter Order', 'FromList', 'docno', 'SODTL', 'C')"));
    // Refers to both SODTL and qty, so the container search and the field search each report it.
    Exec(QStringLiteral("insert into UPDATEDETAILS (Updatedetailsid, Transid, MasterFieldName, DetailFieldName, MasterTable, UpdateType,"
                        " MasterSearchField, Masterid, MasterLinkField, TreeUpdate, ControlField, name, ParentFrameno, System,"
                        " CanBeDeleted1, CanBeDeleted2, CheckSum, pleft, ptop, pheight, pwidth) values (910001, 'SI', 'qty',"
                        " 'invqty', 'SODTL', '1', 'default', NULL, 'orderno', 'F', NULL, 'UpdQty', 1, 'F', 'T', 'T', 0, 1, 1, 5, 5)"));

    // SR "Sales Return" shares SO's line table and searches on its quantity.
    Document(QStringLiteral("SR"), QStringLiteral("Sales Return"));
    // The table is stored in lower case, and the search for containers on the same table must
    // still find it.
    Frame(QStringLiteral("SR"), QStringLiteral("Lines"), QStringLiteral("sodtl"), QStringLiteral("Normal"), true, 1);
    Exec(QStringLiteral("insert into SEARCHDETAILS (SearchDetailsId, ButtonName, TransId, SearchCaption, FieldName, FieldCaption,"
                        " ModeOfEntry, SourceField, SourceTable, DataType) values (900003, 'Qty', 'SR', 'Qty', 'qty', 'Enter qty',"
                        " 'FromList', 'QTY', 'SODTL', 'N')"));

    // RC "Receipt" matches against SO; a second map matches against another document.
    Document(QStringLiteral("RC"), QStringLiteral("Receipt"));
    Exec(QStringLiteral("insert into MATCHDEF (QueryMasterId, MatchDefid, MatchName, Heading1, Heading2, Transid, ControlField,"
                        " ValidateField1, ValidateField2, FrameNo, ParentFrameno, MatchTransid, IdField, DateFieldName, AutoShow,"
                        " System, CanBeDeleted1, CanBeDeleted2, CheckSum, ptop, pleft, pwidth, pheight) values (0, 700001,"
                        " 'MatchSO', NULL, NULL, 'RC', NULL, 'qty', NULL, 1, 1, 'SO', 'docno', 'docdate', 'F', 'F', 'T', 'T', 0,"
                        " 1, 1, 5, 5)"));
    Exec(QStringLiteral("insert into MATCHRELATION (MatchRelationid, Matchdefid, Transid, SourceField, TargetField) values"
                        " (700101, 700001, 'RC', 'amount', 'qty')"));
    // The same document and the same target field name as above, but matched against PM. A search
    // for SO's qty must not count it, so RC is expected only once.
    Exec(QStringLiteral("insert into MATCHDEF (QueryMasterId, MatchDefid, MatchName, Transid, MatchTransid) values"
                        " (0, 700002, 'MatchPM', 'RC', 'PM')"));
    Exec(QStringLiteral("insert into MATCHRELATION (MatchRelationid, Matchdefid, Transid, SourceField, TargetField) values"
                        " (700102, 700002, 'RC', 'amount', 'qty')"));

    // A generator map of SI that generates SO.
    Exec(QStringLiteral("insert into LINKENTRYDOC (LinkentryDocid, LinkdefName, SourceTransid, TargetTransid, ParentFrameno,"
                        " CompanyFieldName, ControlFieldName, Selected, ActualBasedonFrame, BasedonFrame, System, CanBeDeleted1,"
                        " CanBeDeleted2, CheckSum, pleft, ptop, pwidth, pheight) values (800001, 'GenOrder', 'SI', 'SO', 1, NULL,"
                        " NULL, 'T', 0, -1, 'F', 'T', 'T', 0, 1, 1, 5, 5)"));
    // Joined to the map above through 800001. Its target field qty is what makes GenOrder a
    // reference to SO's field and not only to the document.
    Exec(QStringLiteral("insert into LINKENTRYDOCDETAIL (LinkEntryDocDetailid, LinkEntryDocid, SourceTransid, MatchToID,"
                        " SourceFieldName, SourceRowNo, TargetFieldName, TargetRowno, FieldValue, FieldIDValue, GroupfieldName,"
                        " ControlFieldname, RowOrder) values (800101, 800001, 'SI', 'F', 'invqty', 0, 'qty', 0, '', '0', '', '', 0)"));

    // IViews: one of SO, one a reference-query button opens.
    Exec(QStringLiteral("insert into QUERYMASTER (QueryMasterid, QueryName, Transid) values (600001, 'sopending', 'SO')"));
    // Has no document id, so the search for IViews of SO must pass over it and find only
    // sopending.
    Exec(QStringLiteral("insert into QUERYMASTER (QueryMasterid, QueryName, Transid) values (600002, 'soitems', '')"));
}

// Drops the connection first and then puts the saved words back, so that later suites in the same
// process see the original terms.
IntegrityProject::~IntegrityProject()
{
    m_db.reset();
    for (size_t i = 0; i < std::size(TermSlots); ++i)
        *TermSlots[i] = m_terms.value(int(i));
}

// Runs one statement against the project database. A name used twice in the text, such as :n for
// both name and caption, needs only one entry in params; without params the statement runs as
// written.
void IntegrityProject::Exec(const QString &sql, const QVariantMap &params)
{
    TQuery q(nullptr, ProjectDb);
    q.SetSQL(sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        q.ParamByName(it.key()).SetValue(it.value());
    q.ExecSQL();
}

// Gives one string per row with the cells joined by "|", and an empty list for an empty table.
// There is no ORDER BY, so it suits comparing a table with itself before and after a step. The
// table name goes into the SQL as it is, so the caller must add brackets where a name needs them.
QStringList IntegrityProject::Dump(const QString &table)
{
    TQuery q(nullptr, ProjectDb);
    q.SetSQL(QStringLiteral("select * from ") + table);
    q.Open();
    QStringList rows;
    for (q.First(); !q.Eof(); q.Next()) {
        QStringList cells;
        for (int i = 0; i < q.FieldCount(); ++i)
            cells << q.Fields(i).AsString();
        rows << cells.join(u'|');
    }
    return rows;
}

// Only the id and the description vary. FrameCount is written as 1 whatever Frame adds afterwards,
// as for SO, which has two containers.
void IntegrityProject::Document(const QString &transId, const QString &desc)
{
    Exec(QStringLiteral("insert into TRANSDEFMASTER (TransDefMasterid, Transid, TransDesc, TrackChanges, FrameCount, StoreClass,"
                        " NoChange, EdocType, CanAddFrames1, CanAddFrames2, System, CheckSum, UserDefined)"
                        " values (:k, :t, :d, 'F', 1, NULL, 'F', 'E', 'F', 'F', 'F', 0, 'F')"),
         {{QStringLiteral("k"), NextKey()}, {QStringLiteral("t"), transId}, {QStringLiteral("d"), desc}});
}

// The name serves as caption too, and the order fills both FrameOrder and SplitOrder. An empty
// table name is stored as NULL.
void IntegrityProject::Frame(const QString &transId, const QString &name, const QString &table, const QString &type, bool grid,
                             int order)
{
    Exec(QStringLiteral("insert into FRAMEDETAILS (FrameDetailsid, Transid, Name, caption, FrameType, Tablename, ASGrid, FrameOrder,"
                        " SplitID, SplitOrder, System, CanAddFields1, CanAddFields2, CanBeDeleted1, CanBeDeleted2, CanAddAutomation,"
                        " CheckSum, AutoSize) values (:k, :t, :n, :n, :ft, :tb, :g, :o, 1, :o, 'F', 'T', 'T', 'T', 'T', 'T', 0, 'T')"),
         {{QStringLiteral("k"), NextKey()}, {QStringLiteral("t"), transId}, {QStringLiteral("n"), name},
          {QStringLiteral("ft"), type}, {QStringLiteral("tb"), NullWhenEmpty(table)},
          {QStringLiteral("g"), grid ? QStringLiteral("T") : QStringLiteral("F")}, {QStringLiteral("o"), order}});
}

// Source field, source table and save table become NULL when empty, so an ordinary entered field
// carries no source. Orders is 1 for every row, so it does not tell the fields of a container
// apart.
void IntegrityProject::Parameter(const Param &p)
{
    Exec(QStringLiteral("insert into [PARAMETERS] (Parameterid, Transid, Name, caption, captionLabel, Type, Width, Decimals,"
                        " ModeofEntry, Orders, FrameNo, Hidden, SourceField, LinkField, Empty, KeyField, ReadOnly, SourceKey, Exprn,"
                        " SourceTable, AsGrid, SaveTableName, SetCarry, NoDuplicate) values (:k, :t, :n, :n, 0, :ty, :w, :dec, :m,"
                        " 1, :f, 'F', :sf, NULL, 'T', 'F', 'F', 'F', 0, :st, :g, :save, 'F', 'F')"),
         {{QStringLiteral("k"), NextKey()},
          {QStringLiteral("t"), p.transId},
          {QStringLiteral("n"), p.name},
          {QStringLiteral("ty"), QString(p.type)},
          {QStringLiteral("w"), p.width},
          {QStringLiteral("dec"), p.decimals},
          {QStringLiteral("m"), p.mode},
          {QStringLiteral("f"), p.frameNo},
          {QStringLiteral("sf"), NullWhenEmpty(p.sourceField)},
          {QStringLiteral("st"), NullWhenEmpty(p.sourceTable)},
          {QStringLiteral("g"), p.grid ? QStringLiteral("T") : QStringLiteral("F")},
          {QStringLiteral("save"), NullWhenEmpty(p.saveTable)}});
}

// ---- The open document

SalesOrder::SalesOrder()
{
    doc.TRANSID = QStringLiteral("SO");
    doc.Name = doc.TRANSID;
    doc.TRANSDESC = QStringLiteral("Sales Order");
    doc.FOLDER = QStringLiteral("100");
    // The list holds the address of doc, and the frames and fields are constructed with it too, so
    // a SalesOrder has to stay where it was built.
    objects.append(&doc);

    // The order of these calls sets FrameOrder from 1 to 4. Header and Lines get 1 and 2, as in
    // the stored rows of SO; Batches and Extra exist only in memory.
    TDesignerFrame *header = AddFrame(QStringLiteral("Header"), FrameKind::Normal, false, QStringLiteral("SOMAIN"));
    TDesignerFrame *lines = AddFrame(QStringLiteral("Lines"), FrameKind::Normal, true, QStringLiteral("SODTL"));
    TDesignerFrame *batches = AddFrame(QStringLiteral("Batches"), FrameKind::SubGrid, true, QStringLiteral("SOBATCH"));
    TDesignerFrame *extra = AddFrame(QStringLiteral("Extra"), FrameKind::Dynamic, false, QStringLiteral("SOEXTRA"));

    AddField(header, QStringLiteral("docno"));
    AddField(header, QStringLiteral("docdate"), QStringLiteral("Date/Time"));
    TDesignerField *party = AddField(header, QStringLiteral("party"));
    party->ModeOfEntry = QStringLiteral("From Party Master");
    party->SourceField = QStringLiteral("partyname");
    party->SourceTable = QStringLiteral("PMMAIN");
    party->SourceKey = QStringLiteral("True");
    party->SQL = QStringLiteral("select PMMAINid, partyname, city from PMMAIN");
    TDesignerField *city = AddField(header, QStringLiteral("partycity"));
    city->ModeOfEntry = QStringLiteral("From Party Master");
    city->SourceField = QStringLiteral("city");
    city->SourceTable = QStringLiteral("PMMAIN");
    // partycity has no SQL of its own and points to party instead, whose statement selects the
    // city column as well.
    city->LinkField = QStringLiteral("party");

    AddField(lines, QStringLiteral("item"));
    AddField(lines, QStringLiteral("qty"), QStringLiteral("Numeric"));
    AddField(lines, QStringLiteral("rate"), QStringLiteral("Numeric"));
    TDesignerField *amount = AddField(lines, QStringLiteral("amount"), QStringLiteral("Numeric"));
    amount->ModeOfEntry = QStringLiteral("To Be Calculated");
    amount->Expression = QStringLiteral("qty*rate");
    // Width 12 with 2 decimals equals the stored definition of balance, the field that UpdParty
    // writes from this amount. The two must be changed together.
    amount->DataWidth = 12;
    amount->Decimals = 2;

    AddField(batches, QStringLiteral("bqty"), QStringLiteral("Numeric"));
    batches->BASEDONFRAME = lines;
    batches->INVOKEFRAME = lines;
    batches->INVOKEONENTER = FalseText;
    batches->VALIDATEFIELD = QStringLiteral("bqty");
    // Compares a field of the sub-grid with one of Lines, the container it is based on, so both
    // names must be known to the evaluator.
    batches->VALIDATEEXPRESSION = QStringLiteral("bqty<=qty");
    batches->CONTROLEXPRESSION = QStringLiteral("qty>0");
    batches->HEADING1 = QStringLiteral("Batches of {item}");

    TDesignerField *remark = AddField(extra, QStringLiteral("remark"));
    remark->VisibleExpression = QStringLiteral("qty>0");
    extra->HEADING1 = QStringLiteral("{docno} {qty}");

    fill = Add(std::make_unique<TDesignerFillGrid>(QStringLiteral("FillLines")));
    fill->SQL = QStringLiteral("select item, rate from ITEMRATES where party = :party and docdate = :docdate");
    fill->FROMKORVEXQUERY = FalseText;
    fill->TARGETFRAME = lines;
    // Pairs with TargetFieldNames by position: ITEMRATES.ITEM fills item and RATE fills rate. The
    // qualified and upper-case spellings still stand for the columns the SQL selects in lower
    // case.
    fill->SourceFieldNames = QStringList{QStringLiteral("ITEMRATES.ITEM"), QStringLiteral("RATE")};
    fill->TargetFieldNames = QStringList{QStringLiteral("item"), QStringLiteral("rate")};

    gen = Add(std::make_unique<TDesignerLED>(QStringLiteral("GenSI")));
    gen->TARGETTRANSID = QStringLiteral("SI");
    gen->BASEDONFRAME = lines;
    // This and the five lists below are parallel: entry 0 sends docno to invno and entry 1 sends
    // qty to invqty. The row number is 1 for the header fields and 0 for the grid fields on both
    // sides. The target names must exist among the stored parameters of SI.
    gen->SourceFieldNames = QStringList{QStringLiteral("docno"), QStringLiteral("qty")};
    gen->SourceRowNos = QStringList{QStringLiteral("1"), QStringLiteral("0")};
    gen->TargetFieldNames = QStringList{QStringLiteral("invno"), QStringLiteral("invqty")};
    gen->TargetRownos = QStringList{QStringLiteral("1"), QStringLiteral("0")};
    // Empty entries stand in for unused columns, so that these two lists are as long as the
    // others.
    gen->GroupfieldNames = QStringList{QString(), QString()};
    gen->ControlFieldnames = QStringList{QString(), QString()};

    match = Add(std::make_unique<TDesignerMatchForm>(QStringLiteral("MatchRC")));
    // The form matches against PM, so balance and partyname must be stored fields of PM, while
    // docdate and party are fields of this document.
    match->MATCHTRANSID = QStringLiteral("PM");
    match->VALIDATEFIELD = QStringLiteral("balance");
    match->IDFIELD = QStringLiteral("partyname");
    match->DATEFIELDNAME = QStringLiteral("docdate");
    match->FRAMENAME = header;
    match->HEADING1 = QStringLiteral("Bills of {party}");
    match->SourceFields = QStringList{QStringLiteral("party")};
    match->TargetFields = QStringList{QStringLiteral("partyname")};

    update = Add(std::make_unique<TDesignerUpdateDetails>(QStringLiteral("UpdParty")));
    // The balance field exists as a parameter row of PM; the table PMMAIN created above has no
    // such column. Source names belong to the Sales Order, target names to PM.
    update->FIELDTOBEUPDATED = QStringLiteral("balance");
    update->SOURCEUPDATEFIELD = QStringLiteral("amount");
    update->MASTERTABLE = QStringLiteral("PMMAIN");
    update->UPDATETYPE = QStringLiteral("1");
    update->TARGETSEARCHFIELD = QStringLiteral("partyname");
    update->MASTERID = QStringLiteral("PM");
    update->SOURCESEARCHFIELD = QStringLiteral("party");

    saveButton = Add(std::make_unique<TDesignerButton>(QStringLiteral("btnSave")));
    saveButton->CAPTION = QStringLiteral("&Save");
    fillButton = Add(std::make_unique<TDesignerButton>(QStringLiteral("btnFill")));
    // Without the ampersand the caption reads FillLines, the name of the fill grid above.
    fillButton->CAPTION = QStringLiteral("Fill&Lines");
    fillButton->OPTIONTYPE = QStringLiteral("FillGrid");
    findButton = Add(std::make_unique<TDesignerButton>(QStringLiteral("btnFind")));
    findButton->CAPTION = QStringLiteral("&Find");
    findButton->OPTIONTYPE = QStringLiteral("Search");
    // field() throws for an unknown name, so this must come after item has been added.
    findButton->SEARCHFIELD = field(QStringLiteral("item"));
    for (TDesignerButton *b : {saveButton, fillButton, findButton})
        b->PlaceOn(&m_bar);

    for (DesignObject *o : objects)
        if (o->Kind() == DesignKind::Field) {
            // Gives every field a value so that expressions can be evaluated: qty*rate becomes
            // 1*1. Any type that does not start with N counts as text, so docdate gets "a" as
            // well. This runs once, so a field that a test renames or retypes later keeps its
            // first registration.
            const auto *f = static_cast<TDesignerField *>(o);
            const bool numeric = f->DataType.startsWith(u'N');
            eval.RegisterVariable(f->Name, numeric ? u'n' : u'c', numeric ? QStringLiteral("1") : QStringLiteral("a"));
        }
}

SalesOrder::~SalesOrder() = default;

// Add takes over the new frame and returns a plain pointer for use here. The order number is the
// list's size after the append, so it starts at 1.
TDesignerFrame *SalesOrder::AddFrame(const QString &name, FrameKind kind, bool grid, const QString &table)
{
    auto *frame = Add(std::make_unique<TDesignerFrame>(name, &doc));
    frame->SetCaption(name);
    frame->FRAMETYPE = kind;
    frame->SetAsGrid(FlagText(grid));
    frame->TABLENAME = table;
    frames.append(frame);
    frame->FrameOrder = int(frames.size());
    return frame;
}

TDesignerField *SalesOrder::AddField(TDesignerFrame *frame, const QString &name, const QString &type)
{
    auto *f = Add(std::make_unique<TDesignerField>(name, &doc));
    f->Parent = frame;
    f->DataType = type;
    return f;
}

// Compares names exactly, including case. A wrong name throws, so a typing error in a test shows
// up as a clear failure and not as a null pointer.
TDesignerFrame *SalesOrder::frame(const QString &name) const
{
    for (TDesignerFrame *f : frames)
        if (f->Name == name)
            return f;
    throw std::logic_error("no such frame in the fixture");
}

TDesignerField *SalesOrder::field(const QString &name) const
{
    // The kind is tested before the cast, since the list also holds frames, maps and buttons, and
    // one of them could have the same name.
    for (DesignObject *o : objects)
        if (o->Kind() == DesignKind::Field && o->Name == name)
            return static_cast<TDesignerField *>(o);
    throw std::logic_error("no such field in the fixture");
}

// The mode true makes a validity check and false a dependency check. The checker receives raw
// pointers to this object's document, frames and evaluator, so tests declare the SalesOrder first
// and the checker after it.
std::unique_ptr<TIntegrityCheck> SalesOrder::Check(bool mode)
{
    auto check = std::make_unique<TIntegrityCheck>(nullptr, mode, ProjectDb);
    check->Objects = objects;
    check->Frames = frames;
    check->Document = &doc;
    check->Evaluator = &eval;
    return check;
}

// Keeps the order in which the messages were found and writes each as category, object and text,
// for example "DC|Lines|...".
QStringList Found(const TIntegrityCheck &check)
{
    QStringList lines;
    for (const auto &m : check.Messages)
        lines << m->Category + u'|' + m->ObjectName + u'|' + m->Message;
    return lines;
}

// ---- Suites and case tables

IntegrityProject *IntegrityCheckSuite::project = nullptr;
ScriptedDialogs *IntegrityCheckSuite::dialogs = nullptr;

void IntegrityCheckSuite::SetUpTestSuite()
{
    // The scripted dialogs are installed before the project is built and deleted after it, so a
    // message raised while the database is set up or closed still goes to them.
    dialogs = new ScriptedDialogs;
    dialogs->installAsService();
    project = new IntegrityProject;
}

void IntegrityCheckSuite::TearDownTestSuite()
{
    delete project;
    // Set to null after deletion so that nothing can go on using the old address; a later suite
    // fills both pointers again.
    project = nullptr;
    delete dialogs;
    dialogs = nullptr;
}

void RunCases(const std::vector<RuleCase> &cases)
{
    for (const RuleCase &c : cases) {
        SCOPED_TRACE(c.why);
        // A new document for every case, so that the change one case makes cannot affect the next.
        SalesOrder so;
        // A case without a change runs on the document as the constructor built it.
        if (c.change)
            c.change(so);
        auto check = so.Check();
        const bool answer = c.run(*check, so);
        EXPECT_EQ(Found(*check), c.expected);
        // The answer must be true exactly when no message is expected, so run has to return it in
        // the sense of the validity checks. A dependency search, which returns true when it finds
        // something, would not fit this table.
        EXPECT_EQ(answer, c.expected.isEmpty());
    }
}
