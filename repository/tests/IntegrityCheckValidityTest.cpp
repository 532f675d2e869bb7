// The validity rules of the document root, data containers and fields, TestSQL and CheckValidity.
#include "repository/tests/IntegrityCheckFixture.h"

#include "designer/Terminology.h"
#include "platform/TQuery.h"

namespace {

// Adds nothing to IntegrityCheckSuite; it gives these tests a suite name of their own while they
// share its fixture, including the project database that the SQL tests read.
class IntegrityCheckValidityTest : public IntegrityCheckSuite
{
};

// The Run helpers share one signature, so a row of a case table can name the check it wants. This
// one leaves the SalesOrder unnamed, because CheckEDoc takes no object and works on the document
// the check already holds.
auto RunEDoc = [](TIntegrityCheck &check, SalesOrder &) { return check.CheckEDoc(); };
// Returns a check for one container, to be run later. The lambda keeps the bare pointer and not a
// copy of the text, so pass string literals only; a temporary buffer would be gone by the time the
// row runs.
auto RunFrame(const char *name)
{
    // The container is looked up by name when the row runs, not when the table is built. A row
    // that changes the Name can't find its container this way any more and has to fetch it from
    // so.frames instead.
    return [name](TIntegrityCheck &check, SalesOrder &so) { return check.CheckFrame(so.frame(QLatin1String(name))); };
}
// Works like RunFrame, for one field. The field checked need not be the one the row changed: a row
// may clear the SourceField of partycity and check party, since checking a source key also reports
// on the fields linked to it.
auto RunField(const char *name)
{
    return [name](TIntegrityCheck &check, SalesOrder &so) { return check.CheckField(so.field(QLatin1String(name))); };
}

// A container that is no longer in the document's list (removed after the reference was made).
TDesignerFrame *Removed()
{
    // Static, so the pointer handed out stays valid after the call and for as long as a document
    // refers to it. Every call returns this same object, and it is never added to the frames of a
    // SalesOrder, which is what makes it count as removed.
    static TDesignerFrame removed(QStringLiteral("Gone"));
    // A grid with a low order, so that a row using it as the invoking container expects only the
    // message about the missing container, and none about a container that is no grid or that
    // stands too late.
    removed.SetAsGrid(TrueText);
    removed.FrameOrder = 1;
    return &removed;
}

} // namespace

// The baseline for the other tests: a SalesOrder as built gives no message, so whatever they find
// comes from the change they make. If a new rule or a change to the fixture breaks this test,
// expect the exact message lists below to break with it.
TEST_F(IntegrityCheckValidityTest, AValidDocumentAnswersTrueWithNoMessage)
{
    SalesOrder so;
    auto check = so.Check();
    EXPECT_TRUE(check->CheckValidity());
    EXPECT_EQ(Found(*check), QStringList());
}

// Plants one fault in each kind of object and expects all four messages, which shows that a
// failure does not end the run. The list is compared in order, so it also fixes the sequence:
// document, containers, fields, buttons. Each entry has the form kind|object|message.
TEST_F(IntegrityCheckValidityTest, CheckValidityExaminesEveryObjectAfterAFailure)
{
    SalesOrder so;
    // Two blanks count as no folder, the same as an empty text would.
    so.doc.FOLDER = QStringLiteral("  ");
    so.frame(QStringLiteral("Header"))->SetCaption(QString());
    so.field(QStringLiteral("docno"))->LinkField = QStringLiteral("nosuch");
    // A caption made of nothing but the ampersand counts as no caption, so the button is reported
    // although its CAPTION is not empty.
    so.saveButton->CAPTION = QStringLiteral("&");
    auto check = so.Check();
    EXPECT_FALSE(check->CheckValidity());
    EXPECT_EQ(Found(*check), (QStringList{QStringLiteral("EDoc|SO|ParentFolder is not specified."),
                                          QStringLiteral("DC|Header|Caption is not defined."),
                                          QStringLiteral("Field|docno|TargetKeyField (nosuch) defined doesn't exist."),
                                          QStringLiteral("Button|btnSave|Button name not defined.")}));
}

// The control field names are compared after trimming and without regard to case, but the messages
// quote the text exactly as it is stored.
TEST_F(IntegrityCheckValidityTest, DocumentRules)
{
    // A row holds its description, the change made to the SalesOrder, the check to run and the
    // messages expected in order. An empty last list means that the change must not be reported.
    RunCases({
        {"no TransId: filed under an empty object", [](SalesOrder &so) { so.doc.TRANSID.clear(); }, RunEDoc,
         {QStringLiteral("EDoc||TransId is not defined.")}},
        {"a description of blanks", [](SalesOrder &so) { so.doc.TRANSDESC = QStringLiteral("  "); }, RunEDoc,
         {QStringLiteral("EDoc|SO|TransDesc is not defined.")}},
        {"a folder of blanks fails", [](SalesOrder &so) { so.doc.FOLDER = QStringLiteral("   "); }, RunEDoc,
         {QStringLiteral("EDoc|SO|ParentFolder is not specified.")}},
        {"control fields that are no fields, named as stored",
         [](SalesOrder &so) {
             so.doc.SUBTYPEFIELD = QStringLiteral("Kind");
             so.doc.SAVECONTROLFIELD = QStringLiteral("nosave");
             // The trailing blank is deliberate: it has to come back in the message as (nodelete
             // ), which shows that trimming is done for the comparison only.
             so.doc.DELETECONTROLFIELD = QStringLiteral("nodelete ");
         },
         RunEDoc,
         {QStringLiteral("EDoc|SO|SubTypeField (Kind) doesn't exist."), QStringLiteral("EDoc|SO|SaveControlField (nosave) doesn't exist."),
          QStringLiteral("EDoc|SO|DeleteControlField (nodelete ) doesn't exist.")}},
        {"control fields compare without case and blanks",
         [](SalesOrder &so) {
             // Trimmed and taken without case, " QTY " matches the field qty; in the same way
             // DocNo below matches docno. None of the three names is reported.
             so.doc.SUBTYPEFIELD = QStringLiteral(" QTY ");
             so.doc.SAVECONTROLFIELD = QStringLiteral("DocNo");
             so.doc.DELETECONTROLFIELD = QStringLiteral("rate");
         },
         RunEDoc, {}},
    });
}

// The rows lean on the containers of the SalesOrder: Header comes first and is no grid, Lines is a
// normal grid, Batches is a sub-grid that already has an invoking container, and Extra is a
// dynamic form. Appending a normal container Notes puts it after Batches and Extra, which breaks
// the order rule for both.
TEST_F(IntegrityCheckValidityTest, ContainerRules)
{
    RunCases({
        {"no name and no caption: both under an empty object",
         [](SalesOrder &so) {
             so.frame(QStringLiteral("Header"))->SetCaption(QStringLiteral(" "));
             // The name has to go last, because frame() finds the container by that name. For the
             // same reason the row checks so.frames.first() and not RunFrame("Header").
             so.frame(QStringLiteral("Header"))->Name.clear();
         },
         [](TIntegrityCheck &check, SalesOrder &so) { return check.CheckFrame(so.frames.first()); },
         {QStringLiteral("DC||Name is not defined."), QStringLiteral("DC||Caption is not defined.")}},
        {"a name of blanks is no name; its other messages keep the name",
         [](SalesOrder &so) {
             so.frame(QStringLiteral("Header"))->SetCaption(QString());
             // The two messages are filed differently: the one about the name goes under an empty
             // object, while the caption message keeps the stored name of two blanks. Both appear
             // in the expected list, so don't merge the forms.
             so.frame(QStringLiteral("Header"))->Name = QStringLiteral("  ");
         },
         [](TIntegrityCheck &check, SalesOrder &so) { return check.CheckFrame(so.frames.first()); },
         {QStringLiteral("DC||Name is not defined."), QStringLiteral("DC|  |Caption is not defined.")}},
        {"a table name of blanks passes", [](SalesOrder &so) { so.frame(QStringLiteral("Header"))->TABLENAME = QStringLiteral("  "); },
         RunFrame("Header"), {}},
        {"an empty table name fails", [](SalesOrder &so) { so.frame(QStringLiteral("Header"))->TABLENAME.clear(); }, RunFrame("Header"),
         {QStringLiteral("DC|Header|TableName not defined.")}},
        {"a grid on the table of a container that is no grid, in another case",
         [](SalesOrder &so) { so.frame(QStringLiteral("Lines"))->TABLENAME = QStringLiteral("somain"); }, RunFrame("Lines"),
         {QStringLiteral("DC|Lines|TableName (somain) is also the table of DC(Header); a grid and a container that is no grid "
                         "cannot share a table.")}},
        {"two containers that are no grids may share a table",
         [](SalesOrder &so) { so.AddFrame(QStringLiteral("Notes"), FrameKind::Normal, false, QStringLiteral("SOMAIN")); },
         RunFrame("Header"), {}},
        {"order rule of a sub-grid: a normal container after it",
         [](SalesOrder &so) { so.AddFrame(QStringLiteral("Notes"), FrameKind::Normal, false, QStringLiteral("SONOTES")); },
         RunFrame("Batches"), {QStringLiteral("DC|Batches|SubGrid should be defined after Normal DC(Notes).")}},
        {"order rule of a dynamic form",
         [](SalesOrder &so) { so.AddFrame(QStringLiteral("Notes"), FrameKind::Normal, false, QStringLiteral("SONOTES")); },
         RunFrame("Extra"), {QStringLiteral("DC|Extra|DynamicForm should be defined after Normal DC(Notes).")}},
        {"sub-grid headings: an unknown name, an empty pair of braces, a known name with blanks",
         [](SalesOrder &so) {
             // The empty braces yield an empty name, reported as Field (). The text in the second
             // pair is trimmed and compared without case, so " Qty " finds qty and gives no
             // message.
             so.frame(QStringLiteral("Batches"))->HEADING1 = QStringLiteral("{}{ Qty }");
             // Only {nosuch} is reported. The brace before item is never closed and gives no
             // message, but item is a real field, so this row doesn't tell whether the name was
             // read at all.
             so.frame(QStringLiteral("Batches"))->HEADING2 = QStringLiteral("Lot {nosuch} of {item");
         },
         RunFrame("Batches"),
         {QStringLiteral("Data Container|Batches|Field () defined in Heading doesn't exist."),
          QStringLiteral("Data Container|Batches|Field (nosuch) defined in Heading doesn't exist.")}},
        {"sub-grid without a based-on container", [](SalesOrder &so) { so.frame(QStringLiteral("Batches"))->BASEDONFRAME = nullptr; },
         RunFrame("Batches"), {QStringLiteral("DC|Batches|BasedOnDC is not defined for Sub-Grid.")}},
        {"sub-grid based on a container no longer in the list",
         [](SalesOrder &so) { so.frame(QStringLiteral("Batches"))->BASEDONFRAME = Removed(); }, RunFrame("Batches"),
         {QStringLiteral("DC|Batches|BasedOnDC is not defined for Sub-Grid.")}},
        {"sub-grid validate field missing", [](SalesOrder &so) { so.frame(QStringLiteral("Batches"))->VALIDATEFIELD = QStringLiteral(" "); },
         RunFrame("Batches"), {QStringLiteral("DC|Batches|ValidateField is not defined for Sub-Grid.")}},
        {"sub-grid validate field unknown", [](SalesOrder &so) { so.frame(QStringLiteral("Batches"))->VALIDATEFIELD = QStringLiteral("lot"); },
         RunFrame("Batches"), {QStringLiteral("DC|Batches|The ValidateField (lot) defined in Sub-Grid doesn't exist.")}},
        {"sub-grid validate field not numeric", [](SalesOrder &so) { so.frame(QStringLiteral("Batches"))->VALIDATEFIELD = QStringLiteral("item"); },
         RunFrame("Batches"), {QStringLiteral("DC|Batches|The ValidateField (item) must be Numeric.")}},
        {"copy column unknown and no IView", [](SalesOrder &so) { so.frame(QStringLiteral("Batches"))->COPYCOLUMN = QStringLiteral("lot"); },
         RunFrame("Batches"),
         {QStringLiteral("DC|Batches|The CopyColumn (lot) defined in Sub-Grid doesn't exist."),
          QStringLiteral("DC|Batches|CopyColumn (lot) can be specified only if IView is selected.")}},
        {"copy column not numeric, and the same as the validate field",
         [](SalesOrder &so) {
             TDesignerFrame *b = so.frame(QStringLiteral("Batches"));
             // With an IView set, the message that a copy column needs one stays away, and the
             // three messages about the columns themselves remain.
             b->QUERYNAME = QStringLiteral("soitems");
             b->VALIDATEFIELD = QStringLiteral("bqty");
             // "BQTY " differs from bqty in case and by a trailing blank, yet the two count as the
             // same column. The message quotes both as stored.
             b->COPYCOLUMN = QStringLiteral("BQTY ");
             // One change of type gives two messages, since bqty serves here as the validate field
             // and as the copy column. The rule that they must differ is reported on top and not
             // in place of these.
             so.field(QStringLiteral("bqty"))->DataType = QStringLiteral("Character");
         },
         RunFrame("Batches"),
         {QStringLiteral("DC|Batches|The ValidateField (bqty) must be Numeric."), QStringLiteral("DC|Batches|The CopyColumn (BQTY ) must be Numeric."),
          QStringLiteral("DC|Batches|The CopyColumn (BQTY ) and the ValidateField (bqty) can't be same.")}},
        {"a numeric copy column with an IView passes",
         [](SalesOrder &so) {
             // Both settings are needed for a pass: without the IView the copy column would be
             // refused, and qty is accepted because it is an existing numeric field.
             so.frame(QStringLiteral("Batches"))->QUERYNAME = QStringLiteral("soitems");
             so.frame(QStringLiteral("Batches"))->COPYCOLUMN = QStringLiteral("qty");
         },
         RunFrame("Batches"), {}},
        {"sub-grid expressions missing",
         [](SalesOrder &so) {
             so.frame(QStringLiteral("Batches"))->VALIDATEEXPRESSION.clear();
             // A single blank is as good as nothing here, so it gives the "not defined" message
             // and not the one for an invalid expression.
             so.frame(QStringLiteral("Batches"))->CONTROLEXPRESSION = QStringLiteral(" ");
         },
         RunFrame("Batches"),
         {QStringLiteral("DC|Batches|ValidateExpression is not defined for Sub-Grid."),
          QStringLiteral("DC|Batches|ControlExpression is not defined for Sub-Grid.")}},
        {"sub-grid expressions the evaluator refuses (one more \")\" than \"(\", an unknown name)",
         [](SalesOrder &so) {
             so.frame(QStringLiteral("Batches"))->VALIDATEEXPRESSION = QStringLiteral("bqty<=qty)");
             so.frame(QStringLiteral("Batches"))->CONTROLEXPRESSION = QStringLiteral("lots+1");
         },
         RunFrame("Batches"), {QStringLiteral("DC|Batches|Invalid ValidateExpression."), QStringLiteral("DC|Batches|Invalid ControlExpression.")}},
        {"invoke field unknown while an invoking container is set",
         [](SalesOrder &so) { so.frame(QStringLiteral("Batches"))->INVOKEFIELD = QStringLiteral("lot"); }, RunFrame("Batches"),
         {QStringLiteral("DC|Batches|InvokeField (lot) defined doesn't exist."), QStringLiteral("DC|Batches|Either InvokeDC or InvokeField can be defined.")}},
        {"invoking container no longer in the list",
         [](SalesOrder &so) { so.frame(QStringLiteral("Batches"))->INVOKEFRAME = Removed(); }, RunFrame("Batches"),
         {QStringLiteral("DC|Batches|InvokeDC is not defined.")}},
        {"invoking container not a grid (no closing parenthesis)",
         [](SalesOrder &so) { so.frame(QStringLiteral("Batches"))->INVOKEFRAME = so.frame(QStringLiteral("Header")); }, RunFrame("Batches"),
         {QStringLiteral("DC|Batches|InvokeDC (Header must be a Normal-Grid.")}},
        {"invoking container of another kind standing after it",
         [](SalesOrder &so) {
             // Being a grid is not enough: Extra stays a dynamic form by kind, so it is still
             // refused as a Normal-Grid. It also stands after Batches, which brings the second
             // message; the two rules are reported independently.
             so.frame(QStringLiteral("Extra"))->SetAsGrid(TrueText);
             so.frame(QStringLiteral("Batches"))->INVOKEFRAME = so.frame(QStringLiteral("Extra"));
         },
         RunFrame("Batches"),
         {QStringLiteral("DC|Batches|InvokeDC (Extra must be a Normal-Grid."), QStringLiteral("DC|Batches|InvokeDC (Extra) must appear before SubGrid")}},
        {"invoke on enter with an invoking container",
         [](SalesOrder &so) { so.frame(QStringLiteral("Batches"))->INVOKEONENTER = QStringLiteral(" TRUE"); }, RunFrame("Batches"),
         {QStringLiteral("DC|Batches|InvokeOnEnter must be \"False\" if InvokeDC is specified.")}},
        {"table of another container", [](SalesOrder &so) { so.frame(QStringLiteral("Batches"))->TABLENAME = QStringLiteral("sodtl "); },
         RunFrame("Batches"), {QStringLiteral("DC|Batches|Sub-Grid's TableName is already defined for DC- Lines.")}},
        {"sub-grid that is no grid", [](SalesOrder &so) { so.frame(QStringLiteral("Batches"))->SetAsGrid(FalseText); }, RunFrame("Batches"),
         {QStringLiteral("DC|Batches|Sub-Grid must be a Grid.")}},
        {"dynamic form as a grid, invoked by a normal grid before it",
         [](SalesOrder &so) {
             // The stored text "t" counts as true, so the form is taken for a grid and refused.
             so.frame(QStringLiteral("Extra"))->SetAsGrid(QStringLiteral("t"));
             // Lines is a normal grid that stands before Extra, so the invocation rules are met
             // and only the grid message is left.
             so.frame(QStringLiteral("Extra"))->INVOKEFRAME = so.frame(QStringLiteral("Lines"));
         },
         RunFrame("Extra"), {QStringLiteral("DC|Extra|Dynamic form cannot be a Grid DC.")}},
        {"dynamic form: invocation and heading rules",
         [](SalesOrder &so) {
             so.frame(QStringLiteral("Extra"))->INVOKEFRAME = so.frame(QStringLiteral("Header"));
             // docno is an existing field, so the field itself is not reported, only that it is
             // set together with an invoking container.
             so.frame(QStringLiteral("Extra"))->INVOKEFIELD = QStringLiteral("docno");
             // HEADING2 is checked as well as HEADING1, and for dynamic forms as well as
             // sub-grids. Heading messages are filed under "Data Container" and not "DC", so a
             // search for the short form alone would miss them.
             so.frame(QStringLiteral("Extra"))->HEADING2 = QStringLiteral("{zz}");
         },
         RunFrame("Extra"),
         {QStringLiteral("DC|Extra|InvokeDC (Header must be a Normal-Grid."), QStringLiteral("DC|Extra|Either InvokeDC or InvokeField can be defined."),
          QStringLiteral("Data Container|Extra|Field (zz) defined in Heading doesn't exist.")}},
        {"a normal container gets none of the sub-grid rules",
         [](SalesOrder &so) {
             // The same kind of heading and the same invoking container are reported on Extra
             // above. On a normal container neither gives a message, so these checks must stay
             // bound to the kind.
             so.frame(QStringLiteral("Lines"))->HEADING1 = QStringLiteral("{zz}");
             so.frame(QStringLiteral("Lines"))->INVOKEFRAME = so.frame(QStringLiteral("Header"));
         },
         RunFrame("Lines"), {}},
    });
}

TEST_F(IntegrityCheckValidityTest, ContainerKindsFollowTheModelNotTheTerminologyWords)
{
    // A project whose words for the kinds differ from the stored type names: the rules still apply by kind, and
    // the messages show the project's words.
    const QString sub = TermSubForm, normal = TermNormalForm;
    // The terms are shared by the whole program, so their old values are copied first and put back
    // below. They are changed before the SalesOrder is built, so its containers are made while the
    // project's own words are in force.
    TermSubForm = QStringLiteral("Detail Grid");
    TermNormalForm = QStringLiteral("Plain");
    SalesOrder so;
    // A normal container behind Batches breaks the order rule, whose message carries the changed
    // word.
    so.AddFrame(QStringLiteral("Notes"), FrameKind::Normal, false, QStringLiteral("SONOTES"));
    // Brings in a second rule that applies to sub-grids only. It would not be reported if Batches
    // were recognised by the stored word "Sub-Grid" and not by its kind.
    so.frame(QStringLiteral("Batches"))->SetAsGrid(FalseText);
    auto check = so.Check();
    EXPECT_FALSE(check->CheckFrame(so.frame(QStringLiteral("Batches"))));
    // Restored before the messages are compared. EXPECT_FALSE above lets the test go on after a
    // failure, so these lines are still reached then; an ASSERT in its place would leave the
    // changed words to the tests that follow.
    TermSubForm = sub;
    TermNormalForm = normal;
    // Only the kind at the start of the order message follows the terminology. "Sub-Grid" in the
    // first message and "Normal DC" in the second are fixed text and stay the same under any
    // project's words.
    EXPECT_EQ(Found(*check), (QStringList{QStringLiteral("DC|Batches|Sub-Grid must be a Grid."),
                                          QStringLiteral("DC|Batches|Detail Grid should be defined after Normal DC(Notes).")}));
}

// Most rows use one of four fields: docno for settings put on a plain field, party as a source key
// with SQL, partycity as a field filled through party, and amount as a calculated one. The SQL of
// party must give pmmainID first and partyname second, and must also contain city, the source
// column of partycity. Column names compare without case, so PMMAINid passes for pmmainID.
TEST_F(IntegrityCheckValidityTest, FieldRules)
{
    // Turns a change to one field into a change to a SalesOrder. The inner lambda holds f by
    // value, since the parameter is gone once setDocno returns, and it looks docno up in the
    // SalesOrder it is given.
    auto setDocno = [](std::function<void(TDesignerField &)> f) { return [f](SalesOrder &so) { f(*so.field(QStringLiteral("docno"))); }; };
    RunCases({
        {"a SELECT that opens", setDocno([](TDesignerField &f) { f.SQL = QStringLiteral("select partyname from PMMAIN where city = :docno"); }),
         RunField("docno"), {}},
        {"a SELECT on a missing table", setDocno([](TDesignerField &f) { f.SQL = QStringLiteral("select 1 from NOSUCH"); }), RunField("docno"),
         {QStringLiteral("Field|docno|Invalid SQL.")}},
        {"from list gets no source rules, even with an expression",
         setDocno([](TDesignerField &f) {
             // The mode is recognised in any letter case. Although it begins with "From", it names
             // no source document, so no source field or key is asked for.
             f.ModeOfEntry = QStringLiteral("FROM LIST");
             // An expression with an unmatched parenthesis, which would be refused if it were
             // evaluated; no message is expected in this mode.
             f.Expression = QStringLiteral("zz)");
         }),
         RunField("docno"), {}},
        {"from a document, nothing set",
         setDocno([](TDesignerField &f) { f.ModeOfEntry = QStringLiteral("From Nowhere"); }), RunField("docno"),
         {QStringLiteral("Field|docno|SourceField not defined."), QStringLiteral("Field|docno|SourceKey or TargetKeyField not defined.")}},
        {"from a description no document has: m5 keeps its leading blank, reported by both rule sets",
         setDocno([](TDesignerField &f) {
             // Without "From" the mode leaves " Nowhere", blank included, which is why the
             // messages read TStruct( Nowhere). Two rule sets look for that document and each
             // reports it, so the doubled entry in the expected list is intended.
             f.ModeOfEntry = QStringLiteral("From Nowhere");
             // With the source field, table and key field filled in, the "not defined" messages of
             // the row before don't appear and the search for the document is what gets reported.
             f.SourceField = QStringLiteral("x");
             f.SourceTable = QStringLiteral("PMMAIN");
             // party exists but is itself filled from Party Master. A field must have the same
             // mode as the key field it is filled through, hence the third message.
             f.LinkField = QStringLiteral("party");
         }),
         RunField("docno"), {QStringLiteral("Field|docno|TStruct( Nowhere) doesn't exist."), QStringLiteral("Field|docno|TStruct( Nowhere) doesn't exist."),
                             QStringLiteral("Field|docno|TargetKeyField (party) is filled From Party Master, not From Nowhere.")}},
        {"a field filled through a key field of another document, in another case",
         [](SalesOrder &so) { so.field(QStringLiteral("partycity"))->ModeOfEntry = QStringLiteral("From Item Master"); },
         RunField("partycity"),
         {QStringLiteral("Field|partycity|TStruct( Item Master) doesn't exist."), QStringLiteral("Field|partycity|TStruct( Item Master) doesn't exist."),
          QStringLiteral("Field|partycity|TargetKeyField (party) is filled From Party Master, not From Item Master.")}},
        {"the key field's mode in another letter case is the same",
         [](SalesOrder &so) { so.field(QStringLiteral("partycity"))->ModeOfEntry = QStringLiteral("FROM PARTY MASTER "); },
         RunField("partycity"), {}},
        {"an expression on a from field", [](SalesOrder &so) { so.field(QStringLiteral("partycity"))->Expression = QStringLiteral("1"); },
         RunField("partycity"), {QStringLiteral("Field|partycity|Expressions cannot be set for ModeOfEntry - (From Party Master).")}},
        {"source table not in the source document",
         [](SalesOrder &so) { so.field(QStringLiteral("partycity"))->SourceTable = QStringLiteral("SIMAIN"); }, RunField("partycity"),
         {QStringLiteral("Field|partycity|SourceTable (SIMAIN) is not available in TStruct( Party Master)."),
          QStringLiteral("Field|partycity|SourceField (city) of TStruct(PM) is not existing in Table (SIMAIN).")}},
        {"source field not in the source document",
         [](SalesOrder &so) { so.field(QStringLiteral("partycity"))->SourceField = QStringLiteral("zip"); }, RunField("partycity"),
         {QStringLiteral("Field|partycity|SourceField (zip) is not available in TStruct( Party Master).")}},
        {"to be calculated without an expression", [](SalesOrder &so) { so.field(QStringLiteral("amount"))->Expression.clear(); },
         RunField("amount"), {QStringLiteral("Field|amount|Expression are mandatory for ModeOfEntry - \"To Be Calculated\".")}},
        {"to be calculated with an expression the evaluator refuses",
         [](SalesOrder &so) { so.field(QStringLiteral("amount"))->Expression = QStringLiteral("qty*)"); }, RunField("amount"),
         {QStringLiteral("Field|amount|Invalid Expression.")}},
        {"source key without SQL: the SQL rules report every part",
         [](SalesOrder &so) { so.field(QStringLiteral("party"))->SQL.clear(); }, RunField("party"),
         {QStringLiteral("Field|party|SQL is not defined for SourceKey field."), QStringLiteral("Field|party|Field (partyname) is missing in SQL."),
          QStringLiteral("Field|party|Field (city) is missing in SQL."), QStringLiteral("Field|party|pmmainID should be the first field in SQL."),
          QStringLiteral("Field|party|partyname should be the second field in SQL.")}},
        {"source key SQL with its columns in the wrong order",
         [](SalesOrder &so) { so.field(QStringLiteral("party"))->SQL = QStringLiteral("SELECT partyname,\r\nPMMAINid, city FROM PMMAIN"); },
         RunField("party"),
         {QStringLiteral("Field|party|pmmainID should be the first field in SQL."),
          QStringLiteral("Field|party|partyname should be the second field in SQL.")}},
        {"source key SQL without the linked field's source column",
         [](SalesOrder &so) { so.field(QStringLiteral("party"))->SQL = QStringLiteral("select PMMAINid, partyname from PMMAIN"); },
         RunField("party"), {QStringLiteral("Field|party|Field (city) is missing in SQL.")}},
        {"a field linked to the source key without a source field",
         [](SalesOrder &so) { so.field(QStringLiteral("partycity"))->SourceField.clear(); }, RunField("party"),
         {QStringLiteral("Field|partycity|SourceField not selected but TargetKeyField exists.")}},
        {"target key and company name fields that are no fields",
         setDocno([](TDesignerField &f) {
             // Each of the two names is looked up among the fields on its own, so one unknown name
             // doesn't hide the other. The messages keep the case as stored.
             f.LinkField = QStringLiteral("Nosuch");
             f.CompNameField = QStringLiteral("cname");
         }),
         RunField("docno"),
         {QStringLiteral("Field|docno|TargetKeyField (Nosuch) defined doesn't exist."),
          QStringLiteral("Field|docno|Company Name Field (cname) defined doesn't exist.")}},
        {"a visible expression outside a dynamic form",
         setDocno([](TDesignerField &f) { f.VisibleExpression = QStringLiteral("qty>0"); }), RunField("docno"),
         {QStringLiteral("Field|docno|VisibleExpression is not applicable to this field(Not a child of dynamic form).")}},
        {"a visible expression the evaluator refuses", [](SalesOrder &so) { so.field(QStringLiteral("remark"))->VisibleExpression = QStringLiteral("qty))"); },
         RunField("remark"), {QStringLiteral("Field|remark|Invalid Visible Expression.")}},
        {"a validate expression the evaluator refuses", setDocno([](TDesignerField &f) { f.ValidateExpression = QStringLiteral("qty)"); }),
         RunField("docno"), {QStringLiteral("Field|docno|Invalid Validate Expression.")}},
    });
}

// The expression is the one FieldRules expects to be refused as invalid. With no evaluator there
// is nothing to judge it, and the check answers true without using the null pointer.
TEST_F(IntegrityCheckValidityTest, WithoutAnEvaluatorEveryExpressionIsValid)
{
    SalesOrder so;
    so.field(QStringLiteral("amount"))->Expression = QStringLiteral("qty*)");
    auto check = so.Check();
    // Cleared only after Check() has made the object, as the evaluator belongs to the check and
    // not to the SalesOrder.
    check->Evaluator = nullptr;
    EXPECT_TRUE(check->CheckField(so.field(QStringLiteral("amount"))));
}

// TestSQL fills each parameter with a sample value before it opens the statement: a number for a
// numeric field, a date text for a date field and a single blank for the rest, names that match no
// field included.
TEST_F(IntegrityCheckValidityTest, TestSQLGivesSampleValuesByTheTypeOfTheFieldNamedExactly)
{
    SalesOrder so;
    auto check = so.Check();
    // LIMIT refuses a blank, so the statement opens only when qty got the number.
    ASSERT_TRUE(check->TestSQL(QStringLiteral("select 1 from DUAL where :docdate <> '' and :Item <> '' and :nosuch <> '' limit :qty")));
    // The samples are still on the query after TestSQL has returned, so they can be read back
    // here. Reading them as text avoids depending on the type in which the number was bound.
    EXPECT_EQ(check->Query->ParamByName(QStringLiteral("qty")).Value().toString(), QStringLiteral("199904"));
    EXPECT_EQ(check->Query->ParamByName(QStringLiteral("docdate")).Value().toString(), QStringLiteral("04-mar-1977"));
    EXPECT_EQ(check->Query->ParamByName(QStringLiteral("Item")).Value().toString(), QStringLiteral(" "));
    EXPECT_EQ(check->Query->ParamByName(QStringLiteral("nosuch")).Value().toString(), QStringLiteral(" "));
    // The field is qty, and :Qty doesn't match it, because parameter names are compared with case,
    // unlike field names in the settings. It gets the blank, LIMIT refuses that, and the statement
    // fails to open.
    EXPECT_FALSE(check->TestSQL(QStringLiteral("select 1 from DUAL limit :Qty")));
}

// A field's SQL is run against the project's database to test it, so whatever is not one plain
// SELECT must be turned down without leaving a trace in the data.
TEST_F(IntegrityCheckValidityTest, SqlThatIsNoSingleSelectIsInvalidAndChangesNothing)
{
    // Taken once, before the loop. Each statement is compared with this same state, so a change
    // made by one would show at once under its own trace.
    const QStringList before = project->Dump(QStringLiteral("PMMAIN"));
    const QStringList params = project->Dump(QStringLiteral("[PARAMETERS]"));
    // With no row to begin with, the delete and update statements would have nothing to change and
    // the comparisons below would prove nothing.
    ASSERT_EQ(before.size(), 1);
    // Looking at the first word is not enough for this list: one entry is a valid select followed
    // by a delete, and another opens with a common table expression but ends in a delete.
    for (const char *sql : {"update PMMAIN set city = 'Goa'", "delete from PMMAIN", "select 1 from DUAL; delete from PMMAIN",
                            "insert into PMMAIN (PMMAINid) select 2", "with t as (select 1) delete from PMMAIN",
                            "drop table PMMAIN"}) {
        SCOPED_TRACE(sql);
        // A new SalesOrder and a new check for each statement, so messages can't carry over from
        // one to the next.
        SalesOrder so;
        so.field(QStringLiteral("docno"))->SQL = QLatin1String(sql);
        auto check = so.Check();
        EXPECT_FALSE(check->CheckField(so.field(QStringLiteral("docno"))));
        EXPECT_EQ(Found(*check), QStringList{QStringLiteral("Field|docno|Invalid SQL.")});
        EXPECT_EQ(project->Dump(QStringLiteral("PMMAIN")), before);
        // The check must not leave a transaction open on the project's connection, whatever it
        // used to try the statement; work done later on that connection would otherwise become
        // part of it.
        EXPECT_FALSE(TDatabase::Find(ProjectDb)->InTransaction());
    }
    // Compared once, after all the statements, so a difference here doesn't tell which of them
    // caused it.
    EXPECT_EQ(project->Dump(QStringLiteral("[PARAMETERS]")), params);
}
