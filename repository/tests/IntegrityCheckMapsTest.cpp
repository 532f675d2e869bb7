// The validity rules of fill grids, generator maps, group maps, master-detail maps and buttons.
#include "repository/tests/IntegrityCheckFixture.h"

namespace {

// Tables of cases each take a freshly built valid sales order, change a few of its values, run one
// check on the changed object and compare the whole ordered message list. The helpers in the
// unnamed namespace supply the check to run, the expected line prefixes, a frame outside the
// model's lists and a quick way to replace mapping rows. RunCases drives the tables; ButtonRules
// has its own loop because every case there builds a new button. Because lists are compared
// exactly, a case must also avoid setting off neighbouring rules, which is why many change more
// than the value they are about. An empty expected list means the check must answer true.
class IntegrityCheckMapsTest : public IntegrityCheckSuite
{
};

// These four runners capture nothing and take the object from the model when they are called, so
// they see whatever the case's change has just put there. They return the check's own answer,
// which RunCases compares with whether a message was added.
auto RunFill = [](TIntegrityCheck &check, SalesOrder &so) { return check.CheckFillGrid(so.fill); };
auto RunGen = [](TIntegrityCheck &check, SalesOrder &so) { return check.CheckLED(so.gen); };
auto RunMatch = [](TIntegrityCheck &check, SalesOrder &so) { return check.CheckMatchForm(so.match); };
auto RunUpdate = [](TIntegrityCheck &check, SalesOrder &so) { return check.CheckUpdateDetails(so.update); };

// A frame that the model's lists do not contain, for references that point at something no longer
// in the document. It is a grid with order 1, so neither the grid rule nor the placement rule has
// a reason to speak and only the missing list entry counts.
TDesignerFrame *Removed()
{
    // Static because the maps are given a raw pointer, which must stay valid after this function
    // returns. All cases share the one object, so a case must not change it; the two assignments
    // below give it the same state on every call.
    static TDesignerFrame removed(QStringLiteral("Gone"));
    removed.SetAsGrid(TrueText);
    removed.FrameOrder = 1;
    return &removed;
}

// Builds one expected line in the "category|object|message" form that Found produces. The message
// must be the check's text to the letter, including odd spacing and punctuation, since the lists
// are compared as plain text.
QString Fill(const char *message)
{
    return QStringLiteral("FillGrid|FillLines|") + QLatin1String(message);
}
QString Gen(const QString &message)
{
    return QStringLiteral("TGenMap|GenSI|") + message;
}
QString Match(const char *message)
{
    return QStringLiteral("TGroupMap|MatchRC|") + QLatin1String(message);
}
// The category is a parameter because this check reports under two of them: rules on missing or
// unknown names mostly use "MDMap", while the comparison with the master field and the missing
// mapping details use "Update".
QString Update(const char *message, const char *category = "MDMap")
{
    return QLatin1String(category) + QStringLiteral("|UpdParty|") + QLatin1String(message);
}

// Generator-map rows: source, source row, target, target row, group field, row-control field.
struct MapRow
{
    // Row numbers are text because the map stores them as text, which lets a case leave one empty.
    // In the valid rows "1" goes with a non-grid field and "0" with a grid field. The last two
    // members default to empty, so a plain mapping needs four values.
    const char *source, *sourceRow, *target, *targetRow, *group = "", *control = "";
};
// The map keeps its rows as six parallel lists, where entry i of each list belongs to row i. All
// six are cleared first so that nothing of the model's own rows remains, and every row appends to
// all six, empty text included, so the lists keep equal lengths and stay aligned.
void SetRows(TDesignerLED &map, const std::vector<MapRow> &rows)
{
    map.SourceFieldNames.clear();
    map.SourceRowNos.clear();
    map.TargetFieldNames.clear();
    map.TargetRownos.clear();
    map.GroupfieldNames.clear();
    map.ControlFieldnames.clear();
    for (const MapRow &r : rows) {
        map.SourceFieldNames << QLatin1String(r.source);
        map.SourceRowNos << QLatin1String(r.sourceRow);
        map.TargetFieldNames << QLatin1String(r.target);
        map.TargetRownos << QLatin1String(r.targetRow);
        map.GroupfieldNames << QLatin1String(r.group);
        map.ControlFieldnames << QLatin1String(r.control);
    }
}
auto Rows(std::initializer_list<MapRow> rows)
{
    // The copy is needed because the array behind an initializer list does not outlive the calling
    // expression, while the returned function may run later. Copying the rows copies only
    // pointers, which is enough for string literals.
    std::vector<MapRow> copy(rows);
    return [copy](SalesOrder &so) { SetRows(*so.gen, copy); };
}

} // namespace

// The model's fill grid fills Lines from an SQL. A case that sets a source container therefore
// clears the SQL too, unless it wants the message about having both.
TEST_F(IntegrityCheckMapsTest, FillGridRules)
{
    RunCases({
        {"the model's flag \"False\" and the stored \"F\" both mean no IView",
         [](SalesOrder &so) { so.fill->FROMKORVEXQUERY = QStringLiteral("F"); }, RunFill, {}},
        {"source container no longer in the list", [](SalesOrder &so) { so.fill->SOURCEFRAME = Removed(); }, RunFill,
         {Fill("Invalid SourceDC.")}},
        {"source container no grid, next to an SQL", [](SalesOrder &so) { so.fill->SOURCEFRAME = so.frame(QStringLiteral("Header")); }, RunFill,
         {Fill("SourceDC is not a Grid."), Fill("Either SQL or SourceDC can be defined.")}},
        {"nothing fills the grid: the target names are not examined",
         [](SalesOrder &so) {
             // Blanks alone count as no SQL. With no IView and no source container either, the
             // check reports that and goes no further.
             so.fill->SQL = QStringLiteral("  ");
             // This name would draw a TargetField message if the names were examined, as "lot"
             // does in the last case; its absence from the expected list proves the early stop.
             so.fill->TargetFieldNames = QStringList{QStringLiteral("nosuch")};
         },
         RunFill, {Fill("SQL/IView/SourceDC not defined.")}},
        {"SQL and IView", [](SalesOrder &so) { so.fill->FROMKORVEXQUERY = QStringLiteral("True"); }, RunFill,
         {Fill("Either SQL or IView can be defined.")}},
        {"IView and source container",
         [](SalesOrder &so) {
             // Three settings keep this case to one message: without SQL neither SQL conflict
             // applies, and Lines (2) as source with Batches (3) as target are both grids in the
             // right order.
             so.fill->SQL.clear();
             so.fill->FROMKORVEXQUERY = QStringLiteral("T");
             so.fill->SOURCEFRAME = so.frame(QStringLiteral("Lines"));
             so.fill->TARGETFRAME = so.frame(QStringLiteral("Batches"));
         },
         RunFill, {Fill("Cannot define both IView and SourceDC.")}},
        {"no mapping", [](SalesOrder &so) { so.fill->TargetFieldNames.clear(); }, RunFill, {Fill("No Mapping exists.")}},
        {"no target: nothing about its number, flag or order",
         [](SalesOrder &so) {
             so.fill->TARGETFRAME = nullptr;
             so.fill->SQL.clear();
             // Batches would come after the usual target Lines and break the order rule; with no
             // target there is nothing to compare it with, so only the missing target is reported.
             so.fill->SOURCEFRAME = so.frame(QStringLiteral("Batches"));
         },
         RunFill, {Fill("TargetDC is not existing/defined.")}},
        {"target no longer in the list", [](SalesOrder &so) { so.fill->TARGETFRAME = Removed(); }, RunFill, {Fill("TargetDC is not defined.")}},
        {"target not placed", [](SalesOrder &so) { so.frame(QStringLiteral("Lines"))->FrameOrder = 0; }, RunFill,
         {Fill("TargetDCNo is not existing/defined.")}},
        {"target no grid", [](SalesOrder &so) { so.fill->TARGETFRAME = so.frame(QStringLiteral("Header")); }, RunFill,
         {Fill("TargetDC is not a Grid.")}},
        {"source after the target",
         [](SalesOrder &so) {
             so.fill->SQL.clear();
             // The target is still Lines, container 2, and Batches is container 3, so the source
             // comes after the target.
             so.fill->SOURCEFRAME = so.frame(QStringLiteral("Batches"));
         },
         RunFill, {Fill("SourceDC should be defined before TargetDC.")}},
        {"SQL that does not open and a target that is no field (no closing parenthesis)",
         [](SalesOrder &so) {
             // A statement that fails to open does not end the check: the target names are still
             // examined. "Item" is accepted for the field item, as case is ignored, so only "lot"
             // follows.
             so.fill->SQL = QStringLiteral("select item from NOSUCH");
             so.fill->TargetFieldNames = QStringList{QStringLiteral("Item"), QStringLiteral("lot")};
         },
         RunFill, {Fill("Invalid SQL."), Fill("TargetField (lot doesn't exist.")}},
    });
}

// Row numbers follow the container: 1 for a non-grid field, 0 for a grid source. In the group case
// qty sets "item" as the group field; "Rate" and the empty entry differ from it, while " ITEM "
// equals it once trimmed and compared without case. Both messages are identical because they name
// the target, invqty. In the row-control case target row 0 starts with "item", so "rate" and the
// empty entry are reported and "ITEM" passes; target row 2 has its own first field, "rate", and
// draws nothing.
TEST_F(IntegrityCheckMapsTest, GeneratorMapMappingRules)
{
    RunCases({
        {"no target document: no target flags, and no mapped target exists",
         [](SalesOrder &so) { so.gen->TARGETTRANSID = QStringLiteral(" "); }, RunGen,
         {Gen("TargetTransId not defined."), Gen("Mapped TargetField (invno) doesn't exist."), Gen("Mapped TargetField (invqty) doesn't exist.")}},
        {"no mapping", Rows({}), RunGen, {Gen("Mapping not defined.")}},
        {"a row without target field",
         Rows({{"docno", "1", "", "1"}, {"qty", "0", "invqty", "0"}}), RunGen,
         {Gen("TargetField is not defined for SourceField- (docno )."), Gen("Mapped TargetField () doesn't exist.")}},
        {"target row number missing for a non-grid target", Rows({{"docno", "1", "invno", ""}, {"qty", "0", "invqty", "0"}}), RunGen,
         {Gen("TargetRowNo is not defined for TargetField- (invno )."),
          Gen("TargetRowNo must be set as 1 as TargetField (invno) is a field in the Non-Grid Data Container.")}},
        {"source row numbers against the source containers", Rows({{"docno", "0", "invno", "1"}, {"qty", "1", "invqty", "0"}}), RunGen,
         {Gen("SourceRowNo must be set as 1 as SourceField (docno) is a field in the Non-Grid Data Container."),
          Gen("SourceRowNo must be set as 0 as SourceField (qty) is a field in the Grid Data Container.")}},
        {"grid to non-grid without a based-on container",
         [](SalesOrder &so) {
             // The rows are applied at once, not handed over as the change, because this case also
             // has to alter the based-on container.
             Rows({{"docno", "1", "invno", "1"}, {"qty", "0", "invno", "1"}})(so);
             // Without this line the mapping would pass: the case with no grid target further down
             // maps qty to invno too, keeps the model's based-on container and expects no message.
             so.gen->BASEDONFRAME = nullptr;
         },
         RunGen, {Gen("If BasedOnDC is Nil, the Grid field (qty) can't be mapped to the Non-Grid field (invno).")}},
        {"the first group field holds; a later other one and a later missing one are reported, earlier rows are not",
         Rows({{"docno", "1", "invno", "1"}, {"qty", "0", "invqty", "0", "item"}, {"rate", "0", "invqty", "0", "Rate"},
               {"amount", "0", "invqty", "0", ""}, {"item", "0", "invqty", "0", " ITEM "}}),
         RunGen,
         {Gen("Same GroupField (item) to be specified for TargetField (invqty)."),
          Gen("Same GroupField (item) to be specified for TargetField (invqty).")}},
        {"a group field between non-grid fields",
         Rows({{"docno", "1", "invno", "1", "docno"}, {"qty", "0", "invqty", "0"}}), RunGen,
         {Gen("GroupField can be selected if Source (docno) & Target (invno) are fields in the Grid Data Container and TargetRowNo is 0."),
          Gen("Same GroupField (docno) to be specified for TargetField (invqty).")}},
        {"row control: every row of a target row number against the field stored first for that number",
         Rows({{"qty", "0", "invqty", "0", "", "item"},
               {"rate", "0", "invqty", "2", "", "rate"},
               {"amount", "0", "invqty", "0", "", "rate"},
               {"item", "0", "invqty", "0", "", ""},
               {"rate", "0", "invqty", "0", "", "ITEM"},
               {"docno", "1", "invno", "1", "", "docno"}}),
         RunGen,
         {Gen("If RowControl Field (item) is selected then it must be common for all TargetFields with same TargetRowNo(0)."),
          Gen("If RowControl Field (item) is selected then it must be common for all TargetFields with same TargetRowNo(0)."),
          Gen("RowControl Field can be specified if the TargetField (invno) is a Grid Field.")}},
        {"one target grid filled from two source grids",
         Rows({{"docno", "1", "invno", "1"}, {"qty", "0", "invqty", "0"}, {"bqty", "0", "invqty", "0"}}), RunGen,
         {Gen("A TargetGrid (DC- 2) cannot be mapped to more than one SourceGrid (DC- 2 and DC- 3).")}},
        {"no grid target: no reference pair, nothing from the grid-to-grid rule",
         Rows({{"docno", "1", "invno", "1"}, {"bqty", "0", "invno", "1"}, {"qty", "0", "invno", "1"}}), RunGen, {}},
        {"a non-grid based-on container", [](SalesOrder &so) { so.gen->BASEDONFRAME = so.frame(QStringLiteral("Header")); }, RunGen,
         {Gen("BasedOnDC cannot be a Non-Grid Data Container.")}},
        {"a based-on container no longer in the list is not examined", [](SalesOrder &so) { so.gen->BASEDONFRAME = Removed(); }, RunGen, {}},
    });
}

// A row whose names are unknown draws only the messages about the names. For "zz" the row number
// is not judged, since without a field there is no container to tell whether 1 or 0 is right.
TEST_F(IntegrityCheckMapsTest, GeneratorMapFieldRules)
{
    RunCases({
        {"company and control fields that are no fields",
         [](SalesOrder &so) {
             // Both names are wrong at once to show that the first message does not end the check;
             // the company field is reported before the control field.
             so.gen->COMPANYFIELDNAME = QStringLiteral("company");
             so.gen->POSTCONTROLFIELD = QStringLiteral("post");
         },
         RunGen, {Gen("CompanyFieldName (company) defined doesn't exist."), Gen("ControlFieldName (post) defined doesn't exist.")}},
        {"a source that is no field has no source flag; a target that is not in the target document",
         Rows({{"docno", "1", "invno", "1"}, {"zz", "1", "yy", "1"}}), RunGen,
         {Gen("SourceFieldName (zz) defined doesn't exist."), Gen("Mapped TargetField (yy) doesn't exist.")}},
    });
}

// The validate, id and mapped target fields are looked up in the matched document, the date field
// in the open one. With no matched document the validate and id lookups are skipped, but the
// target lookup still runs and fails for partyname; with the unknown "XX" all three fail. An unset
// container and one missing from the list give texts that differ by a single blank, so they must
// not be merged. Heading names are taken from between braces.
TEST_F(IntegrityCheckMapsTest, GroupMapRules)
{
    RunCases({
        {"no matched document: its fields are not looked up, the targets are",
         [](SalesOrder &so) { so.match->MATCHTRANSID.clear(); }, RunMatch,
         {Match("MatchTransId is not defined."), Match("Mapped TargetField (partyname) doesn't exist.")}},
        {"a matched document that does not exist", [](SalesOrder &so) { so.match->MATCHTRANSID = QStringLiteral("XX"); }, RunMatch,
         {Match("Invalid MatchTransId."), Match("Invalid ValidateField."), Match("Invalid IDField."),
          Match("Mapped TargetField (partyname) doesn't exist.")}},
        {"the matched document compares without case and blanks", [](SalesOrder &so) { so.match->MATCHTRANSID = QStringLiteral(" pm "); }, RunMatch,
         {}},
        {"validate and id fields missing",
         [](SalesOrder &so) {
             so.match->VALIDATEFIELD.clear();
             // One field is cleared and the other holds a blank, so the case covers both forms of
             // a missing value.
             so.match->IDFIELD = QStringLiteral(" ");
         },
         RunMatch, {Match("ValidateField is not defined."), Match("IdField is not defined.")}},
        {"validate and id fields not in the matched document",
         [](SalesOrder &so) {
             // Both names are fields of the sales order but not of the party master, so the case
             // fails if the lookup goes to the wrong document.
             so.match->VALIDATEFIELD = QStringLiteral("qty");
             so.match->IDFIELD = QStringLiteral("docno");
         },
         RunMatch, {Match("Invalid ValidateField."), Match("Invalid IDField.")}},
        {"date field missing", [](SalesOrder &so) { so.match->DATEFIELDNAME.clear(); }, RunMatch, {Match("DateFieldName is not defined.")}},
        {"date field not in this document", [](SalesOrder &so) { so.match->DATEFIELDNAME = QStringLiteral("billdate"); }, RunMatch,
         {Match("DateFieldName defined doesn't exist.")}},
        {"no container", [](SalesOrder &so) { so.match->FRAMENAME = nullptr; }, RunMatch, {Match("DCName is not assigned.")}},
        {"a container no longer in the list", [](SalesOrder &so) { so.match->FRAMENAME = Removed(); }, RunMatch, {Match("DC name is not assigned.")}},
        {"a container not placed", [](SalesOrder &so) { so.frame(QStringLiteral("Header"))->FrameOrder = 0; }, RunMatch,
         {Match("Invalid Data Container selection.")}},
        {"headings under the fixed category", [](SalesOrder &so) { so.match->HEADING2 = QStringLiteral("{billno}"); }, RunMatch,
         {QStringLiteral("MatchDef|MatchRC|Field (billno) defined in Heading doesn't exist.")}},
        {"mapped targets compare upper-cased and trimmed",
         [](SalesOrder &so) { so.match->TargetFields = QStringList{QStringLiteral(" PartyName"), QStringLiteral("zip")}; }, RunMatch,
         {Match("Mapped TargetField (zip) doesn't exist.")}},
    });
}

// The missing mapping details depend on the master field, not on the master table: "credit" brings
// that message, while the table SIMAIN with the valid field balance does not. Comparing balance
// with docno gives type, width and decimals as three separate messages, in that order.
TEST_F(IntegrityCheckMapsTest, MasterDetailMapRules)
{
    RunCases({
        {"nothing set: every required value, then the master statements find nothing",
         [](SalesOrder &so) {
             TDesignerUpdateDetails &u = *so.update;
             // Clearing all seven values brings seven "not defined" messages, in the check's
             // order. The two master lookups then run with empty names, hence the empty
             // parentheses, whereas the empty detail names bring no second message.
             for (QString *v : {&u.FIELDTOBEUPDATED, &u.SOURCEUPDATEFIELD, &u.MASTERTABLE, &u.UPDATETYPE, &u.TARGETSEARCHFIELD, &u.MASTERID,
                                &u.SOURCESEARCHFIELD})
                 v->clear();
         },
         RunUpdate,
         {Update("MasterField is not defined."), Update("DetailField is not defined."), Update("MasterTable is not defined."),
          Update("UpdateType is not defined."), Update("MasterSearchField is not defined."), Update("Masterid is not defined."),
          Update("DetailSearchField is not defined."), Update("MasterField () doesn't exist."), Update("MasterSearchField () doesn't exist."),
          Update("No Mapping Details specified.", "Update")}},
        {"a master field that is not in the master document",
         [](SalesOrder &so) { so.update->FIELDTOBEUPDATED = QStringLiteral("credit"); }, RunUpdate,
         {Update("MasterField (credit) doesn't exist."), Update("No Mapping Details specified.", "Update")}},
        {"a master table that does not hold the fields",
         [](SalesOrder &so) { so.update->MASTERTABLE = QStringLiteral("SIMAIN"); }, RunUpdate,
         {Update("MasterField (balance) doesn't exist."), Update("MasterSearchField (partyname) doesn't exist.")}},
        {"\"Default\" skips the search-field statement",
         [](SalesOrder &so) {
             so.update->MASTERTABLE = QStringLiteral("SIMAIN");
             // With SIMAIN alone, the case above, both master lookups fail. "Default" names no
             // column to look up, so only the message for balance remains.
             so.update->TARGETSEARCHFIELD = QStringLiteral("Default");
         },
         RunUpdate, {Update("MasterField (balance) doesn't exist.")}},
        {"a detail field that is no field",
         [](SalesOrder &so) { so.update->SOURCEUPDATEFIELD = QStringLiteral("total"); }, RunUpdate,
         {Update("SourceField (total) defined doesn't exist.", "Update"), Update("DetailField (total) defined doesn't exist.")}},
        {"type, width and decimals differ from the master field",
         [](SalesOrder &so) { so.update->SOURCEUPDATEFIELD = QStringLiteral("docno"); }, RunUpdate,
         {Update("Datatype should be the same for fields (balance) and (docno).", "Update"),
          Update("Datawidth should be the same for fields (balance) and (docno).", "Update"),
          Update("Decimals unequal for fields (balance) and (docno).", "Update")}},
        {"search and control fields that are no fields",
         [](SalesOrder &so) {
             so.update->SOURCESEARCHFIELD = QStringLiteral("who");
             so.update->CONTROLFIELD = QStringLiteral("ctl");
         },
         RunUpdate, {Update("DetailSearchField (who) defined doesn't exist."), Update("ControlField (ctl) defined doesn't exist.")}},
    });
}

// Captions are compared without ampersands, outer blanks and case: " CLOSE" passes and "&&" leaves
// no caption at all. A standard caption such as "Re&ject" is accepted before the option type is
// looked at, even with a sub-button and an unknown type. SubForm, Dynamic and Match components are
// found by caption, RefQuery by button name, which is why "Items" passes as "soitems" and fails as
// "nosuch".
TEST_F(IntegrityCheckMapsTest, ButtonRules)
{
    struct Case
    {
        const char *caption, *name, *optionType;
        bool withSubButton;
        QStringList expected;
        // Last and with a default, so that only the tree document cases have to name a store
        // class. " TreeDoc" shows that blanks and case do not matter there.
        const char *storeClass = "Default";
    };
    // Filled with the button's name and its option type. Messages about the option type itself
    // carry the caption instead, ampersand included, so the two kinds cannot share a template.
    const QString notFound = QStringLiteral("Button|%1|Source Component (%2) not Found.");
    const std::vector<Case> cases = {
        {"&&", "btnA", "Dynamic", false, {QStringLiteral("Button|btnA|Button name not defined.")}},
        {"&Save", "b", "", false, {}},
        {" CLOSE", "b", "", false, {}},
        {"Re&ject", "b", "anything", true, {}},
        {"G&o", "btnGo", " ", false, {QStringLiteral("Button|G&o|Option type not defined.")}},
        {"&Menu", "btnMenu", "Dynamic", true, {QStringLiteral("Button|&Menu|Option type must be empty.")}},
        {"Menu", "btnMenu", "", true, {}},
        {"&Batches", "b", "SubForm", false, {}},
        {"Extra", "b", "dynamic", false, {}},
        {"Lines", "btnLines", "SubForm", false, {notFound.arg(QStringLiteral("btnLines"), QStringLiteral("SubForm"))}},
        {"matchrc", "b", "Match", false, {}},
        {"Items", "soitems", "RefQuery", false, {}},
        {"Items", "nosuch", "RefQuery", false, {notFound.arg(QStringLiteral("nosuch"), QStringLiteral("RefQuery"))}},
        {"Labels", "btnLabels", "Report", false, {notFound.arg(QStringLiteral("btnLabels"), QStringLiteral("Report"))}},
        {"&Print", "b", "", false, {}},
        {"Print Settings", "b", "", false, {}},
        {"Dos Preview", "b", "", false, {}},
        // The tree window's own actions, in a tree document only.
        {"Expand/Collapse", "b", "", false, {}, "treedoc"},
        {"Searc&h", "b", "", false, {}, " TreeDoc"},
        {"Mo&ve", "b", "", false, {}, "treedoc"},
        {"Expand/Collapse", "b", "", false, {QStringLiteral("Button|Expand/Collapse|Option type not defined.")}},
        {"G&o", "btnGo", "", false, {QStringLiteral("Button|G&o|Option type not defined.")}, "treedoc"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.caption);
        SalesOrder so;
        so.doc.STORECLASS = QLatin1String(c.storeClass);
        TDesignerToolBar bar(true);
        auto *button = so.Add(std::make_unique<TDesignerButton>(QLatin1String(c.name)));
        button->PlaceOn(&bar);
        button->CAPTION = QLatin1String(c.caption);
        button->OPTIONTYPE = QLatin1String(c.optionType);
        // A sub-button turns the button into a menu, which reverses the rule: its option type must
        // be empty, where a plain button with its own caption needs one.
        if (c.withSubButton) {
            auto *sub = so.Add(std::make_unique<TDesignerButton>(QStringLiteral("btnSub")));
            sub->PlaceOn(button->EnsureDropDownBar());
        }
        // Made only after the document, button and sub-button are complete, so the check starts
        // from the finished model.
        auto check = so.Check();
        // The answer and the messages are tested separately, because a check could add a message
        // and still answer true.
        EXPECT_EQ(check->CheckButton(button), c.expected.isEmpty());
        EXPECT_EQ(Found(*check), c.expected);
    }
}

TEST_F(IntegrityCheckMapsTest, SearchAndFillGridButtonsFindTheirComponents)
{
    // Belongs to no model, yet a button will point at it. It is declared outside the table so that
    // it outlives every case RunCases runs, and the case changes it through a reference.
    TDesignerField stray(QStringLiteral("item"));
    // The first case passes no change and tests the model as built; its two checks are joined by
    // "&&", so the search button is checked only if the fill-grid button passed.
    RunCases({
        {"the fixture's buttons", nullptr,
         [](TIntegrityCheck &check, SalesOrder &so) { return check.CheckButton(so.fillButton) && check.CheckButton(so.findButton); }, {}},
        {"a search button without its field", [](SalesOrder &so) { so.findButton->SEARCHFIELD = nullptr; },
         [](TIntegrityCheck &check, SalesOrder &so) { return check.CheckButton(so.findButton); },
         {QStringLiteral("Button|btnFind|Source Component (Search) not Found.")}},
        {"a search field of another name than any field", [&](SalesOrder &so) {
             // A valid pointer is not enough for a search button: the field's name must be found
             // among the document's fields, and none is called "lot".
             stray.Name = QStringLiteral("lot");
             so.findButton->SEARCHFIELD = &stray;
         },
         [](TIntegrityCheck &check, SalesOrder &so) { return check.CheckButton(so.findButton); },
         {QStringLiteral("Button|btnFind|Source Component (Search) not Found.")}},
        {"a fill-grid button whose caption names no fill grid", [](SalesOrder &so) { so.fillButton->CAPTION = QStringLiteral("Refill"); },
         [](TIntegrityCheck &check, SalesOrder &so) { return check.CheckButton(so.fillButton); },
         {QStringLiteral("Button|btnFill|Source Component (FillGrid) not Found.")}},
    });
}
