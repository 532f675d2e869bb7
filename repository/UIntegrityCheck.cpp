/*
 * Examines a document definition and collects its findings as messages, in two kinds of run:
 * validity checks look for missing or contradictory settings, dependency checks for definitions
 * that refer to the document, a frame or a field. Document, Objects and Frames must be filled
 * beforehand; CheckValidity walks Objects and hands each one to the check for its kind. Checks
 * append to Messages, which WriteReport finally sorts and prints. Lookups share one Query, so a
 * new statement discards the previous result; nested reads therefore use DetailQuery. The two
 * kinds answer in opposite ways: a validity check returns true when nothing was wrong, a
 * dependency check when something was found.
 */
#include "repository/UIntegrityCheck.h"

#include "designer/DesignerKeys.h"
#include "designer/Terminology.h"
#include "expr/UParse.h"
#include "foundation/uGeneralFunctions.h"
#include "platform/Exception.h"
#include "platform/SqlDialect.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"
#include "platform/TransactionGuard.h"

#include <QObject>

#include <algorithm>
#include <optional>

namespace {

// Categories that the designer terms do not cover. WriteReport sorts and groups by the exact
// category text, so a changed word here moves its messages to another place in the report.
const QString ButtonCategory = QStringLiteral("Button");
const QString UpdateCategory = QStringLiteral("Update");
const QString ContainerCategory = QStringLiteral("Data Container");
const QString MatchDefCategory = QStringLiteral("MatchDef");

// Values are compared and bound lower-cased and trimmed.
QString Lt(const QString &text)
{
    return text.toLower().trimmed();
}

// Text made only of blanks counts as empty, which is stricter than QString::isEmpty.
bool Empty(const QString &text)
{
    return text.trimmed().isEmpty();
}

// Case and outer blanks are ignored, so " Qty" equals "qty". Two empty texts are equal as well, so
// a caller that wants a real match must test for emptiness itself.
bool SameText(const QString &a, const QString &b)
{
    return Lt(a) == Lt(b);
}

// Flags may be held as a whole word or as one letter, so only the first letter counts: "False", "
// f" and "F" give "f". An empty flag gives empty text, which is neither "t" nor "f".
QString FirstLetter(const QString &text)
{
    return Lt(text).left(1);
}

// A container is a grid unless its flag begins with "f".
bool IsGridFlag(const QString &asGrid)
{
    // An empty flag is no "f" and so counts as a grid; code that needs an explicit "t" has to
    // compare FirstLetter itself.
    return FirstLetter(asGrid) != u"f";
}

QString FrameWord(const TDesignerFrame *frame)
{
    return FrameKindWord(frame->FRAMETYPE);
}

QString Number(qint32 n)
{
    return QString::number(n);
}

} // namespace

TIntegrityCheck::TIntegrityCheck(QObject *owner, bool mode, const QString &databaseName)
    : Owner(owner), DatabaseName(databaseName), Mode(mode)
{
    // Runs after the initialiser list because CreateQuery reads Owner and DatabaseName.
    Query = CreateQuery();
}

TIntegrityCheck::~TIntegrityCheck() = default;

TQuery *TIntegrityCheck::CreateQuery()
{
    auto *q = new TQuery(Owner, DatabaseName);
    // Names the check in the text of a database error that ends a run.
    q->setObjectName(QStringLiteral("IntegrityCheck"));
    // With an Owner the query is handed to it in the constructor above; without one the check
    // keeps the query itself, so that it has a holder in either case.
    if (!Owner)
        m_ownQueries.emplace_back(q);
    return q;
}

// A second query for reads made while Query still stands on a row of an outer loop. It is created
// at the first call and reused afterwards, so two nested reads cannot both use it at the same
// time.
TQuery *TIntegrityCheck::DetailQuery()
{
    if (!m_detailQuery)
        m_detailQuery = CreateQuery();
    return m_detailQuery;
}

// Lower-cased and trimmed, ready to be bound against columns wrapped in Trim(LCase(...)). Without
// a Document the result is empty rather than an error.
QString TIntegrityCheck::Transid() const
{
    return Document ? Lt(Document->TRANSID) : QString();
}

// Messages owns the entry and LastMessage only points at it. The pointer survives growth and
// sorting of the list because the list moves its unique_ptrs and not the messages, but it dangles
// once that entry is removed.
void TIntegrityCheck::AddMessage(const QString &category, const QString &objectName, const QString &message)
{
    Messages.push_back(std::make_unique<TErrorMessage>(TErrorMessage{category, objectName, message}));
    LastMessage = Messages.back().get();
}

// The cast is valid because FieldIndex returns only positions whose object is of kind Field.
// Returns null when no field has the name, and callers use that as their existence test.
TDesignerField *TIntegrityCheck::FindField(const QString &name) const
{
    const int i = FieldIndex(name);
    return i < 0 ? nullptr : static_cast<TDesignerField *>(Objects.at(i));
}

// Returns the position in Objects, where other kinds of object and null entries also take up
// places, so it is not the field's number among the fields. Case and outer blanks are ignored, the
// first match wins, and -1 means there is none.
int TIntegrityCheck::FieldIndex(const QString &name) const
{
    const QString wanted = Lt(name);
    for (int i = 0; i < Objects.size(); ++i)
        if (Objects.at(i) && Objects.at(i)->Kind() == DesignKind::Field && Lt(Objects.at(i)->Name) == wanted)
            return i;
    return -1;
}

// Unlike FindField this compares names exactly, and the last frame of that name wins. Callers pass
// the name of a frame they already point to, so a null result tells them that no frame in Frames
// carries that name.
TDesignerFrame *TIntegrityCheck::FindFrame(const QString &name) const
{
    TDesignerFrame *found = nullptr;
    for (TDesignerFrame *frame : Frames)
        if (frame && frame->Name == name)
            found = frame;
    return found;
}

// Runs a statement on the given query, or on the shared Query when none is given. Whatever result
// was open on that query is lost, so a loop over Query must not call this for Query again.
void TIntegrityCheck::OpenSQL(const QString &sql, const QVariantList &values, TQuery *query)
{
    TQuery *q = query ? query : Query;
    q->Close();
    q->SetSQL(sql);
    // Values are bound by position in the order of ParamNames, not by name: with ":t ... :n" and
    // {transId, name} the first value goes to t and the second to n. Extra names or extra values
    // are passed over silently, so both lists must be kept in step when a statement is edited.
    const QStringList names = q->ParamNames();
    for (int i = 0; i < names.size() && i < values.size(); ++i)
        q->ParamByName(names.at(i)).SetValue(values.at(i));
    q->Open();
}

// Answers whether the statement gives at least one row. It always uses the shared Query and leaves
// it open on the new result, so rows still needed from an earlier statement must be read before
// this call.
bool TIntegrityCheck::Exists(const QString &sql, const QVariantList &values)
{
    OpenSQL(sql, values);
    return !Query->IsEmpty();
}

// Adds one message for each row, with the text built by the callback while the query stands on
// that row. The callback should only read columns: moving or reopening the same query would
// disturb the loop. Returns true when at least one row was found.
bool TIntegrityCheck::AddPerRow(const QString &category, const QString &objectName, const QString &sql,
                                const QVariantList &values, const std::function<QString(TQuery &)> &message,
                                TQuery *query)
{
    TQuery *q = query ? query : Query;
    OpenSQL(sql, values, q);
    bool found = false;
    for (q->First(); !q->Eof(); q->Next()) {
        AddMessage(category, objectName, message(*q));
        found = true;
    }
    return found;
}

// Tests a statement by opening it with sample parameter values inside a transaction that is rolled
// back. SQLText keeps the statement last tested, whatever the outcome.
bool TIntegrityCheck::TestSQL(const QString &sql)
{
    Query->Close();
    SQLText = sql;
    // Anything that does not begin with SELECT is refused before it reaches the database, so
    // "delete from x" gives false without being run.
    if (SqlDialect::FirstKeyword(sql) != u"SELECT")
        return false;
    // A missing database is a failure of the run and not of the statement. It is raised outside
    // the try block so that it is not reported as invalid SQL.
    TDatabase *db = TDatabase::Find(DatabaseName);
    if (!db)
        throw EDatabaseError(QStringLiteral("IntegrityCheck: no database named %1").arg(DatabaseName));
    // Whatever the statement does is undone: the transaction is never committed.
    TransactionGuard guard(*db);
    try {
        Query->SetSQL(sql);
        // Each parameter takes a sample that fits the DataType of the field with exactly its name:
        // 199904 for numeric, a date for date/time. Other types, and parameters that match no
        // field, get a single blank.
        for (const QString &name : Query->ParamNames()) {
            QString type;
            for (DesignObject *object : Objects)
                if (object && object->Kind() == DesignKind::Field && object->Name == name) {
                    type = static_cast<TDesignerField *>(object)->DataType.toLower();
                    break;
                }
            const QString sample = type == u"numeric"     ? QStringLiteral("199904")
                                   : type == u"date/time" ? QStringLiteral("04-mar-1977")
                                                          : QStringLiteral(" ");
            Query->ParamByName(name).SetAsString(sample);
        }
        // Opening is the test itself, and the rows do not matter: an empty result passes as well
        // as a full one. The query is closed at once so that it is no longer reading when the
        // guard ends the transaction.
        Query->Open();
        Query->Close();
        return true;
    } catch (const std::exception &) {
        // Closed here too, because the same Query serves the next check.
        Query->Close();
        return false;
    }
}

// Without an Evaluator no expression can be judged, so each one passes; a run that should report
// bad expressions has to have an Evaluator set.
bool TIntegrityCheck::ValidateExpression(const QString &expression)
{
    return !Evaluator || Evaluator->Evaluate(expression);
}

// Turns a mode of entry into the TransId of the document it names. The first four characters,
// "from", are cut off and the rest is matched with TRANSDESC: "From Customer" leaves " Customer",
// which is bound as "customer". The result is trimmed but keeps its stored case, so callers lower
// it before binding; it is empty when no document has that description.
QString TIntegrityCheck::SourceDocumentTransId(TDesignerField *field)
{
    OpenSQL(QStringLiteral("select transid from TRANSDEFMASTER where trim(LCase(transdesc))=:d"),
            {Lt(field->ModeOfEntry.mid(4))});
    Query->First();
    return Query->Eof() ? QString() : Query->FieldByName(QStringLiteral("transid")).AsString().trimmed();
}

// Looks the field up in the stored definition of any document, unlike FindField, which knows only
// the objects of the open one.
bool TIntegrityCheck::FieldExistsIn(const QString &fieldName, const QString &transId)
{
    return Exists(QStringLiteral("Select 1 from [PARAMETERS] where trim(LCase(transid))=:t and trim(LCase(Name))=:n"),
                  {Lt(transId), Lt(fieldName)});
}

// Checks the field names written in braces in a heading. "Bill {no} of {party}" looks up "no" and
// then "party", and each unknown name gives its own message under the caller's category.
bool TIntegrityCheck::CheckHeadingFields(const QString &category, const QString &objectName, const QString &heading)
{
    bool ok = true;
    QString text = heading;
    for (;;) {
        const int open = text.indexOf(u'{');
        // The closing brace is searched only after the opening one, so a stray "}" in front does
        // no harm. An opening brace that is never closed ends the loop, and the rest of the
        // heading counts as plain text.
        const int close = open < 0 ? -1 : text.indexOf(u'}', open + 1);
        if (close < 0)
            break;
        const QString name = text.mid(open + 1, close - open - 1).trimmed();
        // Removing the placeholder from the working copy is what makes the loop advance and end:
        // at least the two braces go on each pass. The heading itself stays as it was.
        text.remove(open, close - open + 1);
        if (!FindField(name)) {
            AddMessage(category, objectName, QStringLiteral("Field (") + name + QStringLiteral(") defined in Heading doesn't exist."));
            ok = false;
        }
    }
    return ok;
}

// ---- Validity

bool TIntegrityCheck::CheckValidity()
{
    bool ok = true;
    for (DesignObject *object : Objects) {
        if (!object)
            continue;
        // The check stands to the left of "&& ok" on purpose. Written the other way round, the
        // first failure would short-circuit the later checks and their messages would be lost.
        switch (object->Kind()) {
        case DesignKind::EDoc: ok = CheckEDoc() && ok; break;
        case DesignKind::Frame: ok = CheckFrame(static_cast<TDesignerFrame *>(object)) && ok; break;
        case DesignKind::Field: ok = CheckField(static_cast<TDesignerField *>(object)) && ok; break;
        case DesignKind::LED: ok = CheckLED(static_cast<TDesignerLED *>(object)) && ok; break;
        case DesignKind::FillGrid: ok = CheckFillGrid(static_cast<TDesignerFillGrid *>(object)) && ok; break;
        case DesignKind::UpdateDetails:
            ok = CheckUpdateDetails(static_cast<TDesignerUpdateDetails *>(object)) && ok;
            break;
        case DesignKind::MatchForm: ok = CheckMatchForm(static_cast<TDesignerMatchForm *>(object)) && ok; break;
        case DesignKind::Button: ok = CheckButton(static_cast<TDesignerButton *>(object)) && ok; break;
        // Kinds without a check are named instead of being left to a default, so a compiler that
        // warns about incomplete enum switches can point out a kind added later.
        case DesignKind::Label:
        case DesignKind::ToolBar:
        case DesignKind::Image: break;
        }
    }
    return ok;
}

// Checks the document's own settings. Without a Document there is nothing to check, and the answer
// is true.
bool TIntegrityCheck::CheckEDoc()
{
    if (!Document)
        return true;
    const size_t before = Messages.size();
    const TDesignerEDoc &d = *Document;
    if (Empty(d.TRANSID))
        AddMessage(TermEDoc, QString(), QStringLiteral("TransId is not defined."));
    if (Empty(d.TRANSDESC))
        AddMessage(TermEDoc, d.TRANSID, QStringLiteral("TransDesc is not defined."));
    if (Empty(d.FOLDER))
        AddMessage(TermEDoc, d.TRANSID, QStringLiteral("ParentFolder is not specified."));
    // The rows hold references to the document's strings, so the table is valid only while the
    // document lives, which is the case within this method. The three fields are optional: an
    // empty one is passed over, a filled one must name an existing field.
    const struct
    {
        const QString &value;
        const char *word;
    } controls[] = {{d.SUBTYPEFIELD, "SubTypeField"},
                    {d.SAVECONTROLFIELD, "SaveControlField"},
                    {d.DELETECONTROLFIELD, "DeleteControlField"}};
    for (const auto &c : controls)
        if (!Empty(c.value) && !FindField(c.value))
            AddMessage(TermEDoc, d.TRANSID, QLatin1String(c.word) + QStringLiteral(" (") + c.value + QStringLiteral(") doesn't exist."));
    return Messages.size() == before;
}

bool TIntegrityCheck::CheckFrame(TDesignerFrame *frame)
{
    // Success is judged by whether Messages has grown. The results of the nested checks can
    // therefore be ignored below, since whatever they add counts against this frame too.
    const size_t before = Messages.size();
    const QString &object = frame->Name;
    if (Empty(object))
        AddMessage(TermFrame, QString(), QStringLiteral("Name is not defined."));
    if (Empty(frame->Caption()))
        AddMessage(TermFrame, object, QStringLiteral("Caption is not defined."));
    // Sub-grids and dynamic forms have rules of their own and must also come after the Normal
    // frames; other kinds get only the general checks.
    if (frame->FRAMETYPE == FrameKind::SubGrid) {
        CheckSubGrid(frame);
        CheckFrameOrder(frame);
    } else if (frame->FRAMETYPE == FrameKind::Dynamic) {
        CheckDynamicForm(frame);
        CheckFrameOrder(frame);
    }
    if (frame->TABLENAME.isEmpty())
        AddMessage(TermFrame, object, QStringLiteral("TableName not defined."));
    // Containers may share a table only when all are grids or all are not: a grid's rows and a header's one row
    // on one table would overwrite each other.
    for (const TDesignerFrame *other : std::as_const(Frames))
        if (other != frame && !frame->TABLENAME.isEmpty() && other->TABLENAME.compare(frame->TABLENAME, Qt::CaseInsensitive) == 0
            && other->IsGrid() != frame->IsGrid())
            AddMessage(TermFrame, object, QStringLiteral("TableName (") + frame->TABLENAME + QStringLiteral(") is also the table of ")
                                              + TermFrame + u'(' + other->Name
                                              + QStringLiteral("); a grid and a container that is no grid cannot share a table."));
    return Messages.size() == before;
}

// Reports every Normal frame that follows this one in Frames. With the order Normal A, sub-grid B,
// Normal C, a check of B reports C and not A.
bool TIntegrityCheck::CheckFrameOrder(TDesignerFrame *frame)
{
    const size_t before = Messages.size();
    const int at = Frames.indexOf(frame);
    // A frame that is not in the list has no position to compare, so it passes.
    if (at < 0)
        return true;
    for (int i = at + 1; i < Frames.size(); ++i)
        if (Frames.at(i)->FRAMETYPE == FrameKind::Normal)
            AddMessage(TermFrame, frame->Name,
                       FrameWord(frame) + QStringLiteral(" should be defined after Normal DC(") + Frames.at(i)->Name + QStringLiteral(")."));
    return Messages.size() == before;
}

// Rules for a frame of kind Dynamic: it is no grid, its invocation settings are consistent, and
// the fields named in its two headings exist.
bool TIntegrityCheck::CheckDynamicForm(TDesignerFrame *frame)
{
    const size_t before = Messages.size();
    const QString &object = frame->Name;
    // Only an explicit "t" is reported. IsGridFlag would be stricter here, because it also takes
    // an empty flag for a grid.
    if (FirstLetter(frame->AsGrid()) == u"t")
        AddMessage(TermFrame, object, QStringLiteral("Dynamic form cannot be a Grid DC."));
    CheckInvocation(frame);
    CheckHeadingFields(ContainerCategory, object, frame->HEADING1);
    CheckHeadingFields(ContainerCategory, object, frame->HEADING2);
    return Messages.size() == before;
}

// Checks the settings that a sub-grid needs: the frame it is based on, its validate field and
// expressions, the optional copy column, its invocation and a table of its own. It adds a message
// for each fault instead of stopping at the first, so one run shows them all.
bool TIntegrityCheck::CheckSubGrid(TDesignerFrame *frame)
{
    const size_t before = Messages.size();
    const QString &object = frame->Name;
    auto add = [&](const QString &message) { AddMessage(TermFrame, object, message); };

    CheckHeadingFields(ContainerCategory, object, frame->HEADING1);
    CheckHeadingFields(ContainerCategory, object, frame->HEADING2);
    // The pointer alone is not enough: the frame it points to must also be found by name in
    // Frames.
    if (!frame->BASEDONFRAME || !FindFrame(frame->BASEDONFRAME->Name))
        add(QStringLiteral("BasedOnDC is not defined for Sub-Grid."));

    const QString &validate = frame->VALIDATEFIELD;
    // The tests form a chain, so at most one message is given for the field: empty, then unknown,
    // then not numeric. A type counts as numeric when it begins with "N" in either case.
    if (Empty(validate)) {
        add(QStringLiteral("ValidateField is not defined for Sub-Grid."));
    } else if (TDesignerField *f = FindField(validate); !f) {
        add(QStringLiteral("The ValidateField (") + validate + QStringLiteral(") defined in Sub-Grid doesn't exist."));
    } else if (!f->DataType.startsWith(u'N', Qt::CaseInsensitive)) {
        add(QStringLiteral("The ValidateField (") + validate + QStringLiteral(") must be Numeric."));
    }

    const QString &copy = frame->COPYCOLUMN;
    // CopyColumn is optional, but once set it must be a numeric field, differ from the validate
    // field and come with a query name. These rules are tested independently, so one column can
    // give several messages.
    if (!copy.isEmpty()) {
        if (TDesignerField *f = FindField(copy); !f)
            add(QStringLiteral("The CopyColumn (") + copy + QStringLiteral(") defined in Sub-Grid doesn't exist."));
        else if (!f->DataType.startsWith(u'N', Qt::CaseInsensitive))
            add(QStringLiteral("The CopyColumn (") + copy + QStringLiteral(") must be Numeric."));
        if (SameText(copy, validate))
            add(QStringLiteral("The CopyColumn (") + copy + QStringLiteral(") and the ValidateField (") + validate + QStringLiteral(") can't be same."));
        if (Empty(frame->QUERYNAME))
            add(QStringLiteral("CopyColumn (") + copy + QStringLiteral(") can be specified only if IView is selected."));
    }

    if (Empty(frame->VALIDATEEXPRESSION))
        add(QStringLiteral("ValidateExpression is not defined for Sub-Grid."));
    else if (!ValidateExpression(frame->VALIDATEEXPRESSION))
        add(QStringLiteral("Invalid ValidateExpression."));
    if (Empty(frame->CONTROLEXPRESSION))
        add(QStringLiteral("ControlExpression is not defined for Sub-Grid."));
    else if (!ValidateExpression(frame->CONTROLEXPRESSION))
        add(QStringLiteral("Invalid ControlExpression."));

    CheckInvocation(frame);

    if (frame->INVOKEFRAME) {
        const TDesignerFrame *invoking = FindFrame(frame->INVOKEFRAME->Name);
        // InvokeOnEnter is compared only when the invoking frame is found and has a positive
        // order. A missing frame has already been reported by CheckInvocation just above.
        if (invoking && invoking->FrameOrder > 0 && FirstLetter(frame->INVOKEONENTER) == u"t")
            add(QStringLiteral("InvokeOnEnter must be \"False\" if InvokeDC is specified."));
    }
    // Stricter than the table rule in CheckFrame, which lets grids share a table with grids: a
    // sub-grid may share its table with no other frame, whatever that frame's kind.
    for (const TDesignerFrame *other : Frames)
        if (other != frame && SameText(other->TABLENAME, frame->TABLENAME))
            add(QStringLiteral("Sub-Grid's TableName is already defined for DC- ") + other->Name + QStringLiteral("."));
    if (!IsGridFlag(frame->AsGrid()))
        add(QStringLiteral("Sub-Grid must be a Grid."));
    return Messages.size() == before;
}

// Used for sub-grids and dynamic forms alike. A frame can be invoked from a field or from another
// frame; the field is checked first because it can be judged without an invoking frame.
bool TIntegrityCheck::CheckInvocation(TDesignerFrame *frame)
{
    const size_t before = Messages.size();
    const QString &object = frame->Name;
    auto add = [&](const QString &message) { AddMessage(TermFrame, object, message); };
    if (!Empty(frame->INVOKEFIELD) && !FindField(frame->INVOKEFIELD))
        add(QStringLiteral("InvokeField (") + frame->INVOKEFIELD + QStringLiteral(") defined doesn't exist."));
    if (!frame->INVOKEFRAME)
        return Messages.size() == before;
    const TDesignerFrame *invoking = FindFrame(frame->INVOKEFRAME->Name);
    // Leaves at once, because the rules below read the invoking frame.
    if (!invoking) {
        add(QStringLiteral("InvokeDC is not defined."));
        return false;
    }
    if (!IsGridFlag(invoking->AsGrid()) || invoking->FRAMETYPE != FrameKind::Normal)
        add(QStringLiteral("InvokeDC (") + invoking->Name + QStringLiteral(" must be a Normal-Grid."));
    // The order must be strictly lower: a frame of order 3 may be invoked from order 2 but not
    // from order 3 itself.
    if (invoking->FrameOrder >= frame->FrameOrder)
        add(QStringLiteral("InvokeDC (") + invoking->Name + QStringLiteral(") must appear before ") + FrameWord(frame));
    // The two ways of invoking exclude each other; this is reported only when the invoking frame
    // has a positive order.
    if (invoking->FrameOrder > 0 && !Empty(frame->INVOKEFIELD))
        add(QStringLiteral("Either InvokeDC or InvokeField can be defined."));
    return Messages.size() == before;
}

// Checks a field's SQL, mode of entry, source, links and expressions. Optional settings are
// checked only when filled, so a plain field without any of them passes.
bool TIntegrityCheck::CheckField(TDesignerField *field)
{
    const size_t before = Messages.size();
    auto add = [&](const QString &message) { AddMessage(TermField, field->Name, message); };
    if (!Empty(field->SQL) && !TestSQL(field->SQL))
        add(QStringLiteral("Invalid SQL."));
    CheckModeOfEntry(field);
    // Depends on SourceField alone and not on the mode of entry, and it looks the source field up
    // in the stored definition of the other document.
    if (!Empty(field->SourceField))
        CheckSourceDocument(field);
    // The key field must be in the open document and have the same mode of entry, apart from case
    // and outer blanks: a field filled "From Customer" whose key field is filled "From Vendor" is
    // reported.
    if (!Empty(field->LinkField)) {
        if (const TDesignerField *key = FindField(field->LinkField); !key)
            add(QStringLiteral("TargetKeyField (") + field->LinkField + QStringLiteral(") defined doesn't exist."));
        else if (Lt(key->ModeOfEntry) != Lt(field->ModeOfEntry))
            // A field reads its value from its key field's row: both must look up the same document.
            add(QStringLiteral("TargetKeyField (") + key->Name + QStringLiteral(") is filled ") + key->ModeOfEntry.trimmed()
                + QStringLiteral(", not ") + field->ModeOfEntry.trimmed() + u'.');
    }
    if (!Empty(field->CompNameField) && !FindField(field->CompNameField))
        add(QStringLiteral("Company Name Field (") + field->CompNameField + QStringLiteral(") defined doesn't exist."));
    // A field may have no frame; it then counts as not dynamic, and a VisibleExpression on it is
    // reported as not applicable without being evaluated.
    const TDesignerFrame *frame = field->Frame();
    const bool dynamic = frame && frame->FRAMETYPE == FrameKind::Dynamic;
    if (!Empty(field->VisibleExpression)) {
        if (!dynamic)
            add(QStringLiteral("VisibleExpression is not applicable to this field(Not a child of dynamic form)."));
        else if (!ValidateExpression(field->VisibleExpression))
            add(QStringLiteral("Invalid Visible Expression."));
    }
    if (!Empty(field->ValidateExpression) && !ValidateExpression(field->ValidateExpression))
        add(QStringLiteral("Invalid Validate Expression."));
    return Messages.size() == before;
}

// Decides by the mode of entry what else the field needs. "From list" needs nothing more, any
// other "from ..." needs a source and no expression, "to be calculated" needs a valid expression,
// and other modes pass unchecked.
bool TIntegrityCheck::CheckModeOfEntry(TDesignerField *field)
{
    const size_t before = Messages.size();
    const QString m = Lt(field->ModeOfEntry);
    if (m.startsWith(u"from")) {
        // Has to be tested before the general "from" rules, which would otherwise take "list" for
        // the description of a document.
        if (m == u"from list")
            return true;
        CheckSourceRules(field);
        if (!Empty(field->Expression))
            AddMessage(TermField, field->Name,
                       QStringLiteral("Expressions cannot be set for ModeOfEntry - (") + field->ModeOfEntry + QStringLiteral(")."));
    } else if (m == u"to be calculated") {
        if (Empty(field->Expression))
            AddMessage(TermField, field->Name, QStringLiteral("Expression are mandatory for ModeOfEntry - \"To Be Calculated\"."));
        else if (!ValidateExpression(field->Expression))
            AddMessage(TermField, field->Name, QStringLiteral("Invalid Expression."));
    }
    return Messages.size() == before;
}

// Rules for a field that is filled from another document: where the value comes from, how its row
// is found, and whether the named table belongs to that document.
bool TIntegrityCheck::CheckSourceRules(TDesignerField *field)
{
    const size_t before = Messages.size();
    auto add = [&](const QString &message) { AddMessage(TermField, field->Name, message); };
    const QString m5 = field->ModeOfEntry.mid(4);
    if (Empty(field->SourceField) || Empty(field->SourceTable))
        add(QStringLiteral("SourceField not defined."));
    // SourceKey decides which setting is required. "true" marks a key field, which needs its own
    // SQL; "false" needs a LinkField that names the key field. With any other text neither rule
    // applies.
    const QString key = Lt(field->SourceKey);
    if (key == u"false" && Empty(field->LinkField))
        add(QStringLiteral("SourceKey or TargetKeyField not defined."));
    if (key == u"true" && Empty(field->SQL))
        add(QStringLiteral("SQL is not defined for SourceKey field."));
    if (key == u"true")
        CheckSourceKey(field);
    if (!Empty(field->SourceTable)) {
        // The mode of entry holds a description while FRAMEDETAILS is searched by TransId, so the
        // description is resolved first. If that fails, only the missing document is reported,
        // since no table could be looked up without it.
        const QString source = SourceDocumentTransId(field);
        if (source.isEmpty()) {
            add(QStringLiteral("TStruct(") + m5 + QStringLiteral(") doesn't exist."));
        } else if (!Exists(QStringLiteral("Select 1 from FRAMEDETAILS where trim(LCase(Transid)) =:d and trim(LCase(Tablename))=:t"),
                           {Lt(source), Lt(field->SourceTable)})) {
            add(QStringLiteral("SourceTable (") + field->SourceTable + QStringLiteral(") is not available in TStruct(") + m5 + QStringLiteral(")."));
        }
    }
    return Messages.size() == before;
}

// Checks that the SQL of a key field supplies what is read through it: the field's own source
// column and those of the fields linked to it. It works on the text alone and opens no query.
bool TIntegrityCheck::CheckSourceKey(TDesignerField *field)
{
    const size_t before = Messages.size();
    // Begins with the key field's own column; the loop adds the SourceField of each field whose
    // LinkField names this one. A linked field without a SourceField is reported under its own
    // name, as it has no column to search for.
    QStringList names{Lt(field->SourceField)};
    for (DesignObject *object : Objects) {
        if (!object || object->Kind() != DesignKind::Field)
            continue;
        auto *other = static_cast<TDesignerField *>(object);
        if (!SameText(other->LinkField, field->Name))
            continue;
        if (Empty(other->SourceField))
            AddMessage(TermField, other->Name, QStringLiteral("SourceField not selected but TargetKeyField exists."));
        else
            names << Lt(other->SourceField);
    }

    // Line ends become blanks and a blank is appended, so that the table name can be found with a
    // blank on each side even when it is the last word of the statement.
    QString sql = Lt(field->SQL);
    sql.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    sql += u' ';
    const QString table = Lt(field->SourceTable);
    // The column list before the table: from the seventh character (after "select") up to " <table> ".
    const int tableAt = sql.indexOf(u' ' + table + u' ');
    // For "select customerid, name from customer" the table is found at 28, so the head is the 22
    // characters from position 6: " customerid, name from". The blanks around the name keep
    // "customerid" from being taken for the table. If the table is not found the head is empty,
    // and each non-empty name is then reported as missing.
    const QString head = tableAt > 6 ? sql.mid(6, tableAt - 6) : QString();
    for (const QString &name : names)
        if (!head.contains(name))
            AddMessage(TermField, field->Name, QStringLiteral("Field (") + name + QStringLiteral(") is missing in SQL."));

    const QString trimmed = sql.trimmed();
    // The added commas close the first and second item even when the statement has fewer columns.
    // Without " from " indexOf gives -1, the length becomes 0 and only the commas remain, so both
    // column checks below report.
    const QString list = trimmed.mid(6, trimmed.indexOf(QStringLiteral(" from ")) + 1) + QStringLiteral(",,");
    const QString first = Lt(GetCommaItem(list, 1));
    // The id column is named after the table: for the table customer the first column must contain
    // "customerid". Because contains is used, a qualified "c.customerid" passes too.
    if (first.isEmpty() || !first.contains(field->SourceTable.toLower() + QStringLiteral("id")))
        AddMessage(TermField, field->Name, table + QStringLiteral("ID should be the first field in SQL."));
    const QString second = Lt(GetCommaItem(list, 2));
    if (second.isEmpty() || !second.contains(field->SourceField.toLower()))
        AddMessage(TermField, field->Name, field->SourceField + QStringLiteral(" should be the second field in SQL."));
    return Messages.size() == before;
}

// Follows the source step by step: the document must exist, the field must be in it, and the field
// must be saved in the given table. Each step relies on the one before, so the first failure ends
// the check with a single message.
bool TIntegrityCheck::CheckSourceDocument(TDesignerField *field)
{
    // Always returns false, so that a failing step can report and leave in one statement.
    auto add = [&](const QString &message) {
        AddMessage(TermField, field->Name, message);
        return false;
    };
    const QString m5 = field->ModeOfEntry.mid(4);
    const QString source = SourceDocumentTransId(field);
    if (source.isEmpty())
        return add(QStringLiteral("TStruct(") + m5 + QStringLiteral(") doesn't exist."));
    if (!FieldExistsIn(field->SourceField, source))
        return add(QStringLiteral("SourceField (") + field->SourceField + QStringLiteral(") is not available in TStruct(") + m5 + QStringLiteral(")."));
    // The same search as before with the save table added, which separates a field that does not
    // exist from one that is saved in a different table.
    if (!Exists(QStringLiteral("Select 1 from [PARAMETERS] where trim(LCase(transid))=:t and trim(LCase(Name))=:n"
                               " and trim(LCase(Savetablename))=:s"),
                {Lt(source), Lt(field->SourceField), Lt(field->SourceTable)}))
        return add(QStringLiteral("SourceField (") + field->SourceField + QStringLiteral(") of TStruct(") + source +
                   QStringLiteral(") is not existing in Table (") + field->SourceTable + QStringLiteral(")."));
    return true;
}

// Checks where a fill grid takes its rows from, which must be exactly one of SQL, query or source
// frame, and that its target is a grid that comes after the source.
bool TIntegrityCheck::CheckFillGrid(TDesignerFillGrid *grid)
{
    const size_t before = Messages.size();
    auto add = [&](const QString &message) { AddMessage(TermFillGrid, grid->Name, message); };
    const TDesignerFrame *source = nullptr;
    if (grid->SOURCEFRAME) {
        // Source stays null when the named frame is not found. Such a grid is treated below as
        // having no source frame, so "SQL/IView/SourceDC not defined." can follow "Invalid
        // SourceDC.".
        source = FindFrame(grid->SOURCEFRAME->Name);
        if (!source)
            add(QStringLiteral("Invalid SourceDC."));
        else if (!IsGridFlag(source->AsGrid()))
            add(QStringLiteral("SourceDC is not a Grid."));
    }
    // The flag is stored as its first letter ("F") and held by the model as "False": both mean no IView.
    const bool fromQuery = FirstLetter(grid->FROMKORVEXQUERY) != u"f";
    const bool hasSql = !Empty(grid->SQL);
    // None of the three sources gives this message, and the three tests below each cover one pair.
    // A grid with all three set therefore gets three messages.
    if (!hasSql && !fromQuery && !source)
        add(QStringLiteral("SQL/IView/SourceDC not defined."));
    if (hasSql && fromQuery)
        add(QStringLiteral("Either SQL or IView can be defined."));
    if (hasSql && source)
        add(QStringLiteral("Either SQL or SourceDC can be defined."));
    if (fromQuery && source)
        add(QStringLiteral("Cannot define both IView and SourceDC."));
    if (grid->TargetFieldNames.isEmpty())
        add(QStringLiteral("No Mapping exists."));
    if (!grid->TARGETFRAME) {
        add(QStringLiteral("TargetDC is not existing/defined."));
    } else if (const TDesignerFrame *target = FindFrame(grid->TARGETFRAME->Name); !target) {
        add(QStringLiteral("TargetDC is not defined."));
    } else {
        if (target->FrameOrder <= 0)
            add(QStringLiteral("TargetDCNo is not existing/defined."));
        if (!IsGridFlag(target->AsGrid()))
            add(QStringLiteral("TargetDC is not a Grid."));
        // Source and target must be in strictly rising order, so equal orders, such as a grid that
        // fills itself, are reported too.
        if (source && source->FrameOrder >= target->FrameOrder)
            add(QStringLiteral("SourceDC should be defined before TargetDC."));
    }
    // The SQL test and the search for the target fields run only for a grid that is filled by SQL.
    if (hasSql) {
        if (!TestSQL(grid->SQL))
            add(QStringLiteral("Invalid SQL."));
        for (const QString &name : grid->TargetFieldNames)
            if (!FindField(name))
                add(QStringLiteral("TargetField (") + name + QStringLiteral(" doesn't exist."));
    }
    return Messages.size() == before;
}

// Both parts run before their results are combined; calling them inside the "&&" would skip the
// field checks whenever the mapping has a fault.
bool TIntegrityCheck::CheckLED(TDesignerLED *map)
{
    const bool mapping = CheckLEDMapping(map);
    const bool fields = CheckLEDFields(map);
    return mapping && fields;
}

// Checks a map row by row against the open document and the stored target document. The first loop
// judges each row and gathers group field, row controls and a reference row; a second loop then
// uses the gathered targets to find a target grid that is fed from different source grids.
bool TIntegrityCheck::CheckLEDMapping(TDesignerLED *map)
{
    const size_t before = Messages.size();
    auto add = [&](const QString &message) { AddMessage(TermLED, map->Name, message); };
    if (Empty(map->TARGETTRANSID))
        add(QStringLiteral("TargetTransId not defined."));
    if (map->TargetFieldNames.isEmpty())
        add(QStringLiteral("Mapping not defined."));

    struct TargetRow
    {
        QString asGrid;
        QString frameNo;
    };
    // The target field's row in the target document, read once per mapping row.
    auto lookUp = [&](const QString &target) -> std::optional<TargetRow> {
        if (Empty(target))
            return std::nullopt;
        // Runs on the shared Query, so the two values are copied into a TargetRow before the next
        // lookup replaces the result. An unknown target gives nullopt, not a message:
        // CheckLEDFields reports it.
        OpenSQL(QStringLiteral("Select LCase(AsGrid) as AsGrid,FrameNo from [PARAMETERS] where Trim(LCase(TransId))=:t"
                               " and Trim(LCase(Name))=:n"),
                {Lt(map->TARGETTRANSID), Lt(target)});
        Query->First();
        if (Query->Eof())
            return std::nullopt;
        return TargetRow{FirstLetter(Query->FieldByName(QStringLiteral("AsGrid")).AsString()),
                         Query->FieldByName(QStringLiteral("FrameNo")).AsString().trimmed()};
    };
    // Given as text so that it can be compared and printed like the stored frame number. A field
    // without a frame counts as order 0.
    auto sourceOrder = [](const TDesignerField *f) {
        return Number(f->Frame() ? f->Frame()->FrameOrder : 0);
    };

    // The lists can differ in length. The longer one sets the number of rows, and value(i) gives
    // empty text past the end of a list, so that a missing entry is treated like an empty one.
    const int rows = int(std::max(map->SourceFieldNames.size(), map->TargetFieldNames.size()));
    // Filled by the first loop and read again by the second. A row with an empty or unknown target
    // keeps its nullopt.
    std::vector<std::optional<TargetRow>> targets(static_cast<size_t>(rows));
    QString groupField;
    bool hasGroupField = false;
    struct RowControl
    {
        QString rowNo;
        QString field;
    };
    QList<RowControl> rowControls;
    int referenceRow = -1;
    QString referenceTarget, referenceSource;

    // Every row of a target row number must name the row-control field stored first for that number.
    auto checkRowControl = [&](const QString &rowNo, const QString &control) {
        // Does nothing when no control is stored for the row number. If "a" is stored for row
        // number 0, a later row numbered 0 with "b" or with no control at all is reported.
        for (const RowControl &entry : rowControls)
            if (entry.rowNo == rowNo.trimmed()) {
                if (!SameText(entry.field, control))
                    add(QStringLiteral("If RowControl Field (") + entry.field +
                        QStringLiteral(") is selected then it must be common for all TargetFields with same TargetRowNo(") +
                        rowNo + QStringLiteral(")."));
                return;
            }
    };

    for (int i = 0; i < rows; ++i) {
        const QString source = map->SourceFieldNames.value(i);
        const QString target = map->TargetFieldNames.value(i);
        const QString targetRowNo = map->TargetRownos.value(i);
        const QString sourceRowNo = map->SourceRowNos.value(i);
        // The flags stay empty when the field or its frame is unknown. The tests for row number 1
        // or 0 ask for an explicit "f" or "t", so they give no message in that case.
        QString targetFlag, sourceFlag;
        const TDesignerField *sourceField = Empty(source) ? nullptr : FindField(source);

        if (Empty(target)) {
            add(QStringLiteral("TargetField is not defined for SourceField- (") + source + QStringLiteral(" )."));
        } else {
            if (Empty(targetRowNo))
                add(QStringLiteral("TargetRowNo is not defined for TargetField- (") + target + QStringLiteral(" )."));
            targets[size_t(i)] = lookUp(target);
            if (targets[size_t(i)])
                targetFlag = targets[size_t(i)]->asGrid;
            // A target outside a grid has a single row, so its row number must be 1. The number is
            // compared as text: "01" would be reported.
            if (targetFlag == u"f" && targetRowNo.trimmed() != u"1")
                add(QStringLiteral("TargetRowNo must be set as 1 as TargetField (") + target +
                    QStringLiteral(") is a field in the Non-Grid Data Container."));
            // The first row that has a grid target and a known source becomes the reference; the
            // test for a negative referenceRow keeps later rows from replacing it. A "t" flag
            // implies that the lookup succeeded, so the target can be read here.
            if (targetFlag == u"t" && sourceField && referenceRow < 0) {
                referenceRow = i;
                referenceTarget = targets[size_t(i)]->frameNo;
                referenceSource = sourceOrder(sourceField);
            }
        }

        // On the source side a field outside a grid needs row number 1 and a grid field needs 0.
        // An unknown source is not reported here; CheckLEDFields does that.
        if (sourceField && sourceField->Frame()) {
            sourceFlag = FirstLetter(sourceField->Frame()->AsGrid());
            if (sourceFlag == u"f" && sourceRowNo.trimmed() != u"1")
                add(QStringLiteral("SourceRowNo must be set as 1 as SourceField (") + source +
                    QStringLiteral(") is a field in the Non-Grid Data Container."));
            else if (sourceFlag == u"t" && sourceRowNo.trimmed() != u"0")
                add(QStringLiteral("SourceRowNo must be set as 0 as SourceField (") + source +
                    QStringLiteral(") is a field in the Grid Data Container."));
            // Several grid rows cannot go into one non-grid value unless a frame is named on which
            // the map is based.
            if (!map->BASEDONFRAME && sourceFlag == u"t" && targetFlag == u"f")
                add(QStringLiteral("If BasedOnDC is Nil, the Grid field (") + source +
                    QStringLiteral(") can't be mapped to the Non-Grid field (") + target + QStringLiteral(")."));
        }

        const QString group = map->GroupfieldNames.value(i);
        const QString sameGroup = QStringLiteral("Same GroupField (%1) to be specified for TargetField (%2).");
        if (!Empty(group)) {
            // The first group field met sets the one that later rows must repeat. Rows before it
            // were passed while none was known and are not looked at again.
            if (!hasGroupField) {
                groupField = group.trimmed();
                hasGroupField = true;
            }
            if (sourceFlag != u"t" && targetFlag != u"t" && targetRowNo.trimmed() != u"0")
                add(QStringLiteral("GroupField can be selected if Source (") + source + QStringLiteral(") & Target (") + target +
                    QStringLiteral(") are fields in the Grid Data Container and TargetRowNo is 0."));
            else if (!SameText(groupField, group))
                add(sameGroup.arg(groupField, target));
        } else if (hasGroupField) {
            add(sameGroup.arg(groupField, target));
        }

        const QString control = map->ControlFieldnames.value(i);
        if (!Empty(control)) {
            // Only the first control of each target row number is stored; later rows with that
            // number are compared with it, not added.
            const bool stored = std::any_of(rowControls.begin(), rowControls.end(),
                                            [&](const RowControl &e) { return e.rowNo == targetRowNo.trimmed(); });
            if (!stored)
                rowControls.append({targetRowNo.trimmed(), control.trimmed()});
            if (targetFlag != u"t")
                add(QStringLiteral("RowControl Field can be specified if the TargetField (") + target + QStringLiteral(") is a Grid Field."));
            else
                checkRowControl(targetRowNo, control);
        } else if (!rowControls.isEmpty()) {
            checkRowControl(targetRowNo, QString());
        }
    }

    // Without a reference row the loop starts at its end and does nothing. If the reference feeds
    // target grid 3 from source grid 1, a later row that feeds grid 3 from grid 2 is reported;
    // rows for other target grids, and sources outside a grid, are passed over.
    for (int i = referenceRow < 0 ? rows : referenceRow; i < rows; ++i) {
        const TDesignerField *sourceField = FindField(map->SourceFieldNames.value(i));
        if (!targets[size_t(i)] || targets[size_t(i)]->frameNo != referenceTarget || !sourceField || !sourceField->Frame() ||
            !IsGridFlag(sourceField->Frame()->AsGrid()))
            continue;
        const QString order = sourceOrder(sourceField);
        if (order != referenceSource)
            add(QStringLiteral("A TargetGrid (DC- ") + referenceTarget + QStringLiteral(") cannot be mapped to more than one SourceGrid (DC- ") +
                referenceSource + QStringLiteral(" and DC- ") + order + QStringLiteral(")."));
    }

    // Only an explicit "f" is reported. A frame that cannot be found gives no message here.
    if (map->BASEDONFRAME) {
        const TDesignerFrame *based = FindFrame(map->BASEDONFRAME->Name);
        if (based && FirstLetter(based->AsGrid()) == u"f")
            add(QStringLiteral("BasedOnDC cannot be a Non-Grid Data Container."));
    }
    return Messages.size() == before;
}

// Checks that the fields a map names exist: company, control and source fields in the open
// document, target fields in the stored definition of the target document.
bool TIntegrityCheck::CheckLEDFields(TDesignerLED *map)
{
    const size_t before = Messages.size();
    auto add = [&](const QString &message) { AddMessage(TermLED, map->Name, message); };
    if (!Empty(map->COMPANYFIELDNAME) && !FindField(map->COMPANYFIELDNAME))
        add(QStringLiteral("CompanyFieldName (") + map->COMPANYFIELDNAME + QStringLiteral(") defined doesn't exist."));
    if (!Empty(map->POSTCONTROLFIELD) && !FindField(map->POSTCONTROLFIELD))
        add(QStringLiteral("ControlFieldName (") + map->POSTCONTROLFIELD + QStringLiteral(") defined doesn't exist."));
    // Empty source names are skipped, because a row may have a target without a source field.
    for (const QString &source : map->SourceFieldNames)
        if (!Empty(source) && !FindField(source))
            add(QStringLiteral("SourceFieldName (") + source + QStringLiteral(") defined doesn't exist."));
    for (const QString &target : map->TargetFieldNames)
        if (!FieldExistsIn(target, map->TARGETTRANSID))
            add(QStringLiteral("Mapped TargetField (") + target + QStringLiteral(") doesn't exist."));
    return Messages.size() == before;
}

// Checks a match form against two definitions: the validate, id and target fields belong to the
// stored document it matches with, the date field and the frame to the open one.
bool TIntegrityCheck::CheckMatchForm(TDesignerMatchForm *map)
{
    const size_t before = Messages.size();
    auto add = [&](const QString &message) { AddMessage(TermMatchForm, map->Name, message); };
    // Without a MATCHTRANSID the validate and id fields have no document to be searched in, so
    // only the missing id is reported.
    if (Empty(map->MATCHTRANSID)) {
        add(QStringLiteral("MatchTransId is not defined."));
    } else {
        if (!Exists(QStringLiteral("Select 1 from TRANSDEFMASTER where trim(LCase(transid))=:t"), {Lt(map->MATCHTRANSID)}))
            add(QStringLiteral("Invalid MatchTransId."));
        if (Empty(map->VALIDATEFIELD))
            add(QStringLiteral("ValidateField is not defined."));
        else if (!FieldExistsIn(map->VALIDATEFIELD, map->MATCHTRANSID))
            add(QStringLiteral("Invalid ValidateField."));
        if (Empty(map->IDFIELD))
            add(QStringLiteral("IdField is not defined."));
        else if (!FieldExistsIn(map->IDFIELD, map->MATCHTRANSID))
            add(QStringLiteral("Invalid IDField."));
    }
    if (Empty(map->DATEFIELDNAME))
        add(QStringLiteral("DateFieldName is not defined."));
    else if (!FindField(map->DATEFIELDNAME))
        add(QStringLiteral("DateFieldName defined doesn't exist."));
    // The chain ends at the first fault: no frame assigned, a frame whose name is not in Frames,
    // or a frame without a positive order. The last test reads the frame that the test before it
    // has found.
    if (!map->FRAMENAME)
        add(QStringLiteral("DCName is not assigned."));
    else if (const TDesignerFrame *frame = FindFrame(map->FRAMENAME->Name); !frame)
        add(QStringLiteral("DC name is not assigned."));
    else if (frame->FrameOrder <= 0)
        add(QStringLiteral("Invalid Data Container selection."));
    CheckHeadingFields(MatchDefCategory, map->Name, map->HEADING1);
    CheckHeadingFields(MatchDefCategory, map->Name, map->HEADING2);
    // Compares in upper case on both sides. Column and bound value must be changed together, or no
    // row would ever match.
    for (const QString &target : map->TargetFields)
        if (!Exists(QStringLiteral("Select 1 from [PARAMETERS] where trim(UCase(transid))=:t and trim(UCase(Name))=:n"),
                    {map->MATCHTRANSID.toUpper().trimmed(), target.toUpper().trimmed()}))
            add(QStringLiteral("Mapped TargetField (") + target + QStringLiteral(") doesn't exist."));
    return Messages.size() == before;
}

// Checks a map that carries a detail field of this document into a field of a master document. The
// master side is looked up in [PARAMETERS], the detail side among the open document's fields, and
// the two fields must agree in type, width and decimals.
bool TIntegrityCheck::CheckUpdateDetails(TDesignerUpdateDetails *map)
{
    const size_t before = Messages.size();
    auto add = [&](const QString &category, const QString &message) { AddMessage(category, map->Name, message); };

    // The required settings and their messages stand side by side; the references stay valid
    // because map outlives the method.
    const struct
    {
        const QString &value;
        const char *message;
    } required[] = {{map->FIELDTOBEUPDATED, "MasterField is not defined."},
                    {map->SOURCEUPDATEFIELD, "DetailField is not defined."},
                    {map->MASTERTABLE, "MasterTable is not defined."},
                    {map->UPDATETYPE, "UpdateType is not defined."},
                    {map->TARGETSEARCHFIELD, "MasterSearchField is not defined."},
                    {map->MASTERID, "Masterid is not defined."},
                    {map->SOURCESEARCHFIELD, "DetailSearchField is not defined."}};
    for (const auto &r : required)
        if (Empty(r.value))
            add(TermUpdateDetails, QLatin1String(r.message));

    // Shared by the two searches below, which bind master document, field and table in that order.
    const QString masterField = QStringLiteral("Select 1 from [PARAMETERS] where trim(LCase(Transid)) =:m and trim(LCase(name))=:f"
                                               " and trim(LCase(saveTablename))=:t");
    if (!Exists(masterField, {Lt(map->MASTERID), Lt(map->FIELDTOBEUPDATED), Lt(map->MASTERTABLE)}))
        add(TermUpdateDetails, QStringLiteral("MasterField (") + map->FIELDTOBEUPDATED + QStringLiteral(") doesn't exist."));
    // "default" is accepted as a search field without being looked up.
    if (Lt(map->TARGETSEARCHFIELD) != u"default" &&
        !Exists(masterField, {Lt(map->MASTERID), Lt(map->TARGETSEARCHFIELD), Lt(map->MASTERTABLE)}))
        add(TermUpdateDetails, QStringLiteral("MasterSearchField (") + map->TARGETSEARCHFIELD + QStringLiteral(") doesn't exist."));

    // Reads the master field's row for the comparison. Until the last column has been read,
    // nothing may run another statement on Query; FindField and add are harmless because they
    // touch only the objects and Messages.
    OpenSQL(QStringLiteral("Select * From [PARAMETERS] Where trim(LCase(Transid))=:m and trim(LCase(Name))=:f"),
            {Lt(map->MASTERID), Lt(map->FIELDTOBEUPDATED)});
    Query->First();
    if (Query->Eof()) {
        add(UpdateCategory, QStringLiteral("No Mapping Details specified."));
    } else if (const TDesignerField *field = FindField(map->SOURCEUPDATEFIELD); !field) {
        add(UpdateCategory, QStringLiteral("SourceField (") + map->SOURCEUPDATEFIELD + QStringLiteral(") defined doesn't exist."));
    } else {
        const QString pair = QStringLiteral(" for fields (") + Query->FieldByName(QStringLiteral("name")).AsString() +
                             QStringLiteral(") and (") + field->Name + QStringLiteral(").");
        // The stored type is a single letter, so it is compared with the first letter of DataType:
        // "n" agrees with "Numeric".
        if (Lt(Query->FieldByName(QStringLiteral("Type")).AsString()) != field->DataType.left(1).toLower())
            add(UpdateCategory, QStringLiteral("Datatype should be the same") + pair);
        if (Query->FieldByName(QStringLiteral("Width")).AsInteger() != field->DataWidth)
            add(UpdateCategory, QStringLiteral("Datawidth should be the same") + pair);
        if (Query->FieldByName(QStringLiteral("Decimals")).AsInteger() != field->Decimals)
            add(UpdateCategory, QStringLiteral("Decimals unequal") + pair);
    }

    const struct
    {
        const QString &value;
        const char *word;
    } own[] = {{map->SOURCEUPDATEFIELD, "DetailField"},
               {map->SOURCESEARCHFIELD, "DetailSearchField"},
               {map->CONTROLFIELD, "ControlField"}};
    // Empty values are passed over: the two detail fields have been reported above as not defined,
    // and ControlField is optional.
    for (const auto &o : own)
        if (!Empty(o.value) && !FindField(o.value))
            add(TermUpdateDetails, QLatin1String(o.word) + QStringLiteral(" (") + o.value + QStringLiteral(") defined doesn't exist."));
    return Messages.size() == before;
}

// A button passes when its caption is one of the built-in actions. Otherwise it must either open
// sub-buttons or have an option type whose component exists. The first fault ends the check.
bool TIntegrityCheck::CheckButton(TDesignerButton *button)
{
    // The ampersands that mark shortcut letters are removed before comparing, so "&Save" is
    // recognised as "save".
    const QString caption = Lt(StripAmpersands(button->CAPTION));
    if (caption.isEmpty()) {
        AddMessage(ButtonCategory, button->Name, QStringLiteral("Button name not defined."));
        return false;
    }
    // "options" is the seventh of the designer's default buttons, valid as they are; the print actions are run by
    // the entry window from their captions, as the default buttons are.
    static const QStringList fixed{QStringLiteral("new"),       QStringLiteral("save"),        QStringLiteral("close"),
                                   QStringLiteral("prior"),     QStringLiteral("next"),        QStringLiteral("cancel"),
                                   QStringLiteral("delete"),    QStringLiteral("sequence"),    QStringLiteral("approval"),
                                   QStringLiteral("reject"),    QStringLiteral("options"),     QStringLiteral("print"),
                                   QStringLiteral("dos print"), QStringLiteral("preview"),     QStringLiteral("dos preview"),
                                   QStringLiteral("print settings")};
    if (fixed.contains(caption))
        return true;
    // A tree document's window runs its own actions from their captions too.
    static const QStringList treeActions{QStringLiteral("insert"),  QStringLiteral("addatfirst"),
                                         QStringLiteral("search"),  QStringLiteral("mark"),
                                         QStringLiteral("move"),    QStringLiteral("expand/collapse"),
                                         QStringLiteral("newbom"),  QStringLiteral("openbom"),
                                         QStringLiteral("copy"),    QStringLiteral("copy children"),
                                         QStringLiteral("paste"),   QStringLiteral("updatebom")};
    if (Document && Document->STORECLASS.trimmed().compare(QLatin1String("treedoc"), Qt::CaseInsensitive) == 0
        && treeActions.contains(caption))
        return true;
    // Sub-buttons refer to their parent by pointer, so the parent itself holds no list of them and
    // Objects has to be searched.
    const bool subButtons = std::any_of(Objects.begin(), Objects.end(), [&](const DesignObject *o) {
        return o && o->Kind() == DesignKind::Button && static_cast<const TDesignerButton *>(o)->ParentButton == button;
    });
    // Option type and sub-buttons exclude each other, and one of them is needed: a button with
    // neither does nothing, one with both would be ambiguous.
    if (Empty(button->OPTIONTYPE) && !subButtons) {
        AddMessage(ButtonCategory, button->CAPTION, QStringLiteral("Option type not defined."));
        return false;
    }
    if (!Empty(button->OPTIONTYPE) && subButtons) {
        AddMessage(ButtonCategory, button->CAPTION, QStringLiteral("Option type must be empty."));
        return false;
    }
    // Reached with an empty option type only by a parent of sub-buttons, which needs no component
    // of its own.
    if (!button->OPTIONTYPE.isEmpty() && !HasSourceComponent(button, Lt(button->OPTIONTYPE), caption)) {
        AddMessage(ButtonCategory, button->Name, QStringLiteral("Source Component (") + button->OPTIONTYPE + QStringLiteral(") not Found."));
        return false;
    }
    return true;
}

// Finds the component that a button stands for. For frames, fill grids and match forms the link is
// the caption, which must equal the object's name; renaming either side breaks it. The caption has
// to arrive lower-cased and trimmed, because only the object's name is converted here.
bool TIntegrityCheck::HasSourceComponent(TDesignerButton *button, const QString &optionType, const QString &caption)
{
    auto anyObject = [&](DesignKind kind, const std::function<bool(const DesignObject *)> &also) {
        return std::any_of(Objects.begin(), Objects.end(), [&](const DesignObject *o) {
            return o && o->Kind() == kind && Lt(o->Name) == caption && also(o);
        });
    };
    auto always = [](const DesignObject *) { return true; };
    // Normal frames are left out even if their name fits the caption.
    if (optionType == u"dynamic" || optionType == u"subform")
        return anyObject(DesignKind::Frame, [](const DesignObject *o) {
            return static_cast<const TDesignerFrame *>(o)->FRAMETYPE != FrameKind::Normal;
        });
    if (optionType == u"fillgrid")
        return anyObject(DesignKind::FillGrid, always);
    if (optionType == u"match")
        return anyObject(DesignKind::MatchForm, always);
    // Linked by the button's Name, not by its caption, and looked up in the database because
    // queries are not among the open objects.
    if (optionType == u"refquery")
        return Exists(QStringLiteral("Select 1 from QUERYMASTER where LCase(Trim(queryname)) =:n"), {Lt(button->Name)});
    // Linked by the button's SEARCHFIELD. The field must still be found by name in the open
    // document.
    if (optionType == u"search")
        return button->SEARCHFIELD && FindField(button->SEARCHFIELD->Name);
    // An unknown option type counts as not found, so the caller reports it.
    return false;
}

// ---- Dependencies

bool TIntegrityCheck::CheckEDocDependencies()
{
    // No document, nothing that could refer to it: false means here that no dependency was found.
    if (!Document)
        return false;
    const QString object = Document->Name;
    const QString d = Transid();
    auto text = [](TQuery &q, const char *column) { return q.FieldByName(QLatin1String(column)).AsString(); };
    bool found = false;
    // "|=" always evaluates its right side, so each of the searches runs and adds its messages
    // even after an earlier one has found something. With "||" the report would end at the first
    // kind of reference.
    found |= AddPerRow(TermUpdateDetails, object,
                       QStringLiteral("Select Transid,MatchName,MatchTransId From MATCHDEF where Trim(LCase(MatchTransid))=:d"), {d},
                       [&](TQuery &q) { return QStringLiteral("TransId is referred in TGroupMap definition of - (") + text(q, "Transid") + QStringLiteral(")  ."); });
    found |= AddPerRow(TermUpdateDetails, object,
                       QStringLiteral("Select Linkentrydocid,SourceTransId,LinkDEfName From LINKENTRYDOC where Trim(LCase(TargetTransid))=:d"), {d},
                       [&](TQuery &q) { return QStringLiteral("TransId is referred in TGenMap- (") + text(q, "LinkDEfName") + QStringLiteral(")."); });
    found |= AddPerRow(TermUpdateDetails, object, QStringLiteral("Select QueryName from QUERYMASTER where Trim(LCase(Transid)) =:d"), {d},
                       [&](TQuery &q) { return QStringLiteral("TransId is referred in IView(") + text(q, "QueryName") + QStringLiteral(")."); });
    // Fields refer to a document by its description in their mode of entry: for the description
    // "Customer" the search is for "from customer". A change of the description therefore affects
    // them as much as a change of the TransId. The document's own fields are left out.
    found |= AddPerRow(TermUpdateDetails, object,
                       QStringLiteral("Select T.TransDesc,P.TransId,P.Name from [PARAMETERS] P,TRANSDEFMASTER T where Trim(LCase(P.Modeofentry))=:m"
                                      " and  P.TransId=T.TransId and Trim(LCase(P.Transid))<>:d"),
                       {Lt(QStringLiteral("from ") + Document->TRANSDESC), d}, [&](TQuery &q) {
                           return QStringLiteral("TransDesc is referred in TStruct- (") + text(q, "TransDesc") + QStringLiteral(" - ") +
                                  text(q, "TransId") + QStringLiteral(") Field - (") + text(q, "Name") + QStringLiteral(").");
                       });
    return found;
}

// Finds definitions in other documents that name this frame's table: search buttons, source tables
// of fields, update maps, and frames that are saved in the same table.
bool TIntegrityCheck::CheckFrameDependencies(TDesignerFrame *frame)
{
    const QString &object = frame->Name;
    const QString &table = frame->TABLENAME;
    // Used by the four statements below, so each of them must name the table parameter before the
    // document parameter; binding goes by position.
    const QVariantList values{Lt(table), Transid()};
    auto text = [](TQuery &q, const char *column) { return q.FieldByName(QLatin1String(column)).AsString(); };
    bool found = false;
    found |= AddPerRow(TermFrame, object, QStringLiteral("Select TransId from SEARCHDETAILS where Trim(LCase(SourceTable)) =:t and Transid <>:d"),
                       values, [&](TQuery &q) {
                           return QStringLiteral("Tablename (") + table + QStringLiteral(") referred in Search Button of TStruct(") +
                                  text(q, "TransId") + QStringLiteral(").");
                       });
    found |= AddPerRow(TermFrame, object,
                       QStringLiteral("Select TransId,Name from [PARAMETERS] where Trim(LCase(SourceTable))=:t and Trim(LCase(TransId))<>:d"),
                       values, [&](TQuery &q) {
                           return QStringLiteral("Table name (") + table + QStringLiteral(") is referred in TStruct(") + text(q, "TransId") +
                                  QStringLiteral("), Field (") + text(q, "Name") + QStringLiteral(").");
                       });
    found |= AddPerRow(TermFrame, object, QStringLiteral("Select Transid from UPDATEDETAILS where Trim(LCase(MasterTable))=:t and Transid <>:d"),
                       values, [&](TQuery &q) {
                           return QStringLiteral("Tablename (") + table + QStringLiteral(") is referred in MDMap of TStruct(") +
                                  text(q, "Transid") + QStringLiteral(").");
                       });
    // Two documents may use one table, so this is a notice for whoever changes the table rather
    // than a fault in either definition.
    found |= AddPerRow(TermFrame, object,
                       QStringLiteral("Select TransId,Name from FRAMEDETAILS where Trim(LCase(Tablename))=:t and Trim(LCase(Transid))<>:d"),
                       values, [&](TQuery &q) {
                           return QStringLiteral("Same Tablename (") + table + QStringLiteral(") defined for TStruct(") + text(q, "TransId") +
                                  QStringLiteral(") ,") + TermFrame + QStringLiteral("(") + text(q, "Name") + QStringLiteral(").");
                       });
    return found;
}

// Finds where a field is used, first in stored definitions and then among the objects of the open
// document. Returns true when at least one reference was reported.
bool TIntegrityCheck::CheckFieldDependencies(TDesignerField *field)
{
    const QString object = field->Name;
    const QString f = Lt(field->Name);
    // The field's table narrows the searches in which a field name alone would also hit fields of
    // other tables. It is empty for a field without a frame.
    const QString c = field->Frame() ? Lt(field->Frame()->TABLENAME) : QString();
    const QString d = Transid();
    auto text = [](TQuery &q, const char *column) { return q.FieldByName(QLatin1String(column)).AsString(); };
    const size_t before = Messages.size();

    // Group maps matching against this document that use the field as a target.
    OpenSQL(QStringLiteral("Select MatchDefid From MATCHDEF where Trim(LCase(MatchTransid))=:d"), {d});
    // Query stands on the outer row during the whole loop, so the inner statement has to run on
    // DetailQuery; on Query it would close the list being walked. The outer id is read before the
    // inner statement opens.
    for (Query->First(); !Query->Eof(); Query->Next())
        AddPerRow(TermField, object,
                  QStringLiteral("Select TransId from MATCHRELATION where Matchdefid =:pMatchdefid  and Trim(LCase(TargetField))=:pFieldName"),
                  {Query->FieldByName(QStringLiteral("MatchDefid")).AsInteger(), f},
                  [&](TQuery &q) { return QStringLiteral("Referred in TGroupMap Definition of TStruct(") + text(q, "TransId") + QStringLiteral(")."); },
                  DetailQuery());

    AddPerRow(TermField, object,
              QStringLiteral("Select TransId,Name from UPDATEDETAILS where trim(LCase(MasterTable))=:c and trim(LCase(MasterFieldName))=:f"),
              {c, f}, [&](TQuery &q) {
                  return QStringLiteral("Referred in MDMap(") + text(q, "Name") + QStringLiteral(") of TStruct(") + text(q, "TransId") + QStringLiteral(").");
              });

    // Generator maps that fill the field.
    OpenSQL(QStringLiteral("Select Linkentrydocid,LinkDefName from LINKENTRYDOC where trim(LCase(TargetTransid))=:d"), {d});
    // The same nesting as for the group maps: the map's name is copied from the outer row, and the
    // details are read through DetailQuery.
    for (Query->First(); !Query->Eof(); Query->Next()) {
        const QString name = Query->FieldByName(QStringLiteral("LinkDefName")).AsString();
        AddPerRow(TermFrame, object,
                  QStringLiteral("Select SourceTransid From LINKENTRYDOCDETAIL where LinkentryDocid=:pDocid  and trim(LCase(TargetFieldname)) =:pFieldName"),
                  {Query->FieldByName(QStringLiteral("Linkentrydocid")).AsInteger(), f},
                  [&](TQuery &) { return QStringLiteral("Referred in TGenMap- (") + name + QStringLiteral("."); }, DetailQuery());
    }

    // Fields of other documents that take their value from this one: their mode of entry must be
    // "from" plus this document's description, and their SourceField must be this field.
    AddPerRow(TermField, object,
              QStringLiteral("Select Transid,Name From [PARAMETERS] where trim(LCase(ModeofEntry))=:m and trim(LCase(SourceField))=:f"
                             " and trim(LCase(Transid))<>:d"),
              {Document ? Lt(QStringLiteral("from ") + Document->TRANSDESC) : QString(), f, d}, [&](TQuery &q) {
                  return QStringLiteral("Referred in TStruct(") + text(q, "Transid") + QStringLiteral("), Field (") + text(q, "Name") + QStringLiteral(").");
              });
    AddPerRow(TermField, object, QStringLiteral("Select TransId from SEARCHDETAILS where Trim(LCase(SourceField))=:f and Trim(LCase(SourceTable))=:c"),
              {f, c}, [&](TQuery &q) { return QStringLiteral("Referred in Search Button of TStruct(") + text(q, "TransId") + QStringLiteral(")."); });

    if (Document && (Lt(Document->SAVECONTROLFIELD) == f || Lt(Document->SUBTYPEFIELD) == f))
        AddMessage(TermField, object, QStringLiteral("Defined as SaveControlField or SubTypeField."));

    // References inside the open document.
    auto add = [&](const QString &message) { AddMessage(TermField, object, message); };
    // Adds a message for each entry of the list that names the field, so a field mapped twice is
    // reported twice.
    auto each = [&](const QStringList &names, const QString &message) {
        for (const QString &name : names)
            if (Lt(name) == f)
                add(message);
    };
    for (DesignObject *o : Objects) {
        if (!o)
            continue;
        switch (o->Kind()) {
        case DesignKind::FillGrid:
            each(static_cast<TDesignerFillGrid *>(o)->SourceFieldNames, QStringLiteral("Used as SourceField in FillGrid (") + o->Name + QStringLiteral(")."));
            break;
        case DesignKind::Frame: {
            auto *frame = static_cast<TDesignerFrame *>(o);
            // Only sub-grids are searched for these settings; for other kinds of frame the step
            // ends here. One sub-grid can give several messages, since a field may fill more than
            // one role in it.
            if (frame->FRAMETYPE != FrameKind::SubGrid)
                break;
            const QString in = QStringLiteral(" in Data Container (") + frame->Name + QStringLiteral(").");
            if (Lt(frame->INVOKEFIELD) == f)
                add(QStringLiteral("Defined as InvokeField") + in);
            if (Lt(frame->TARGETKEYFIELD) == f)
                add(QStringLiteral("Defined as TargetKeyField") + in);
            if (Lt(frame->IDFIELD) == f)
                add(QStringLiteral("Defined as IDField") + in);
            if (Lt(frame->VALIDATEFIELD) == f)
                add(QStringLiteral("Defined as ValidateField") + in);
            if (frame->COPYCOLUMN.toLower() == f)
                add(QStringLiteral("Defined as CopyColumn") + in);
            break;
        }
        case DesignKind::MatchForm:
            each(static_cast<TDesignerMatchForm *>(o)->SourceFields,
                 QStringLiteral("Defined as SourceField in TGroupMap Definition (") + o->Name + QStringLiteral(")."));
            break;
        case DesignKind::Button: {
            auto *button = static_cast<TDesignerButton *>(o);
            // Compares the pointer and not the name, so field must be the very object held by the
            // document and not a copy.
            if (Lt(button->OPTIONTYPE) == u"search" && button->SEARCHFIELD == field)
                add(QStringLiteral("Defined as SearchField in Button (") + button->CAPTION + QStringLiteral(")."));
            break;
        }
        case DesignKind::UpdateDetails:
            if (Lt(static_cast<TDesignerUpdateDetails *>(o)->SOURCEUPDATEFIELD) == f)
                add(QStringLiteral("Defined as a SourceUpdateField in MDMap (") + o->Name + QStringLiteral(")."));
            break;
        case DesignKind::LED:
            each(static_cast<TDesignerLED *>(o)->SourceFieldNames, QStringLiteral("Defined as SourceField in TGenMap (") + o->Name + QStringLiteral(")."));
            break;
        case DesignKind::Field: {
            auto *other = static_cast<TDesignerField *>(o);
            // A field's SQL refers to another field as a parameter, that is by its name after a
            // colon: ":qty" in the statement points to the field qty.
            if (Lt(other->SQL).contains(u':' + f))
                add(QStringLiteral("Referred in the SQL of Field (") + other->Name + QStringLiteral(")."));
            if (Lt(other->LinkField) == f)
                add(QStringLiteral("Defined as TargetKeyField in Field (") + other->Name + QStringLiteral(")."));
            break;
        }
        case DesignKind::EDoc:
        case DesignKind::Label:
        case DesignKind::ToolBar:
        case DesignKind::Image: break;
        }
    }
    // Counts messages instead of collecting the results, since references are added by the nested
    // loops and the object walk as well.
    return Messages.size() > before;
}

// ---- Report

void TIntegrityCheck::WriteReport(IIntegrityReport &report)
{
    // The printing below compares each message only with the one before it, so messages of one
    // category and object must lie next to each other. The sort reorders Messages itself, which
    // means the order in which the checks ran is gone afterwards.
    std::stable_sort(Messages.begin(), Messages.end(), [](const auto &a, const auto &b) {
        if (a->Category != b->Category)
            return a->Category < b->Category;
        if (a->ObjectName != b->ObjectName)
            return a->ObjectName < b->ObjectName;
        return a->Message < b->Message;
    });
    // Mode only picks the title here; it does not choose which messages are printed. The caller
    // must have run the checks that match it.
    const QString title = Mode ? QStringLiteral("Validity Check for EDoc ") : QStringLiteral("Dependency Check for EDoc ");
    report.AddLine(title + u'"' + (Document ? Document->TRANSDESC : QString()) + u'"', true);
    report.AddLine(QString(), false);
    QString category, object;
    for (const auto &m : Messages) {
        // A heading is printed only when it changes. A new category prints its object too, even if
        // the object has the same name as the last one of the previous category. Indents of 10, 25
        // and 50 blanks set off category, object and message.
        if (m->Category != category) {
            report.AddLine(RepeatString(QStringLiteral(" "), 10) + m->Category, false);
            report.AddLine(RepeatString(QStringLiteral(" "), 25) + m->ObjectName, false);
        } else if (m->ObjectName != object) {
            report.AddLine(RepeatString(QStringLiteral(" "), 25) + m->ObjectName, false);
        }
        report.AddLine(RepeatString(QStringLiteral(" "), 50) + m->Message, false);
        category = m->Category;
        object = m->ObjectName;
    }
}
