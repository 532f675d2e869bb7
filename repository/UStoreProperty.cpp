/*
 * Replaces a document's stored definition by deleting the rows of its former id and writing the
 * design objects again as new rows, inside one transaction with the change of the document's own
 * tables. SaveDocument leads the work: it reads what must survive, deletes, inserts, then calls
 * the hooks. The steps share the work query, the keys used so far, the object numbers and the
 * queued expressions and purposes, which are reset at the start of a save. ListSchemaChanges fills
 * the change lists that the table step reads, and MarkSaved makes the saved state the base of the
 * next comparison. IViews go to TStoreQuery, which runs its statements and draws its keys through
 * this class.
 */
#include "repository/UStoreProperty.h"
#include "repository/UCreatePhyTable.h"

#include "designer/DesignerKeys.h"
#include "foundation/uGeneralFunctions.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/SchemaCatalogue.h"
#include "platform/SqlDialect.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"
#include "platform/TransactionGuard.h"
#include "repository/ISaveProgress.h"
#include "repository/StoreRowValues.h"
#include "repository/UStoreQuery.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <cmath>

using namespace StoreRows;

namespace {

// The work query is looked up on the owner by this name, so RunSQL and RunIgnoringErrors use one
// and the same query object and must close it before giving it the next statement.
const QString GenQueryName = QStringLiteral("GenQuery");
// A relative name: WriteJournal places it in the current directory of the process, and each failed
// save overwrites the one before.
const QString JournalFileName = QStringLiteral("errfile.txt");
// Picture rows of EXPRSET carry this marker in QUERYMASTERID; the script row leaves it empty.
const QString PictureMarker = QStringLiteral("12345678");

// Scales, rounds to a whole number and scales back: 33.33333 becomes 333333.3, then 333333, then
// 33.3333. Halves go away from zero, as std::round does.
double Round4(double value) { return std::round(value * 10000.0) / 10000.0; }

// A percentage as the picture script writes it: plain decimal notation, at most 4 decimals ("33.3333", "12.5", "0").
QString PercentText(double value)
{
    // Four decimals are always printed first, so there is a decimal point at which the removal of
    // zeros stops: 100 gives "100.0000", then "100.", then "100", and its own zeros stay.
    QString text = QString::number(Round4(value), 'f', 4);
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    // A tiny negative such as -0.00001 rounds to negative zero; if that prints with its sign, it
    // is still written as plain "0".
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

// A bound value as an SQL literal, for the journal and the progress messages only (never executed).
QString Literal(const QVariant &value)
{
    // This test has to come first, because a value without a type would otherwise reach the
    // default branch and be shown as an empty quoted text.
    if (value.isNull())
        return QStringLiteral("NULL");
    // Numbers of the listed types are shown bare, and other types are quoted with inner quotes
    // doubled, so O'Neil reads 'O''Neil'.
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return value.toString();
    default:
        return u'\'' + ReplaceAll(value.toString(), QStringLiteral("'"), QStringLiteral("''")) + u'\'';
    }
}

// Puts the values in place of their marks for reading. The text is built in one pass over the
// original statement, so a value that itself contains ":v1" is not replaced a second time. For
// example "where a = :v0" with the text ABC becomes "where a = 'ABC'".
QString DisplayText(const QString &statement, const QVariantList &values)
{
    // The digits are matched greedily, so ":v10" is read as value 10 and not as value 1 followed
    // by a zero. Being static, the pattern is compiled once.
    static const QRegularExpression mark(QStringLiteral(":v(\\d+)"));
    QString shown;
    qsizetype from = 0;
    for (auto it = mark.globalMatch(statement); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const qsizetype index = m.captured(1).toLongLong();
        shown += statement.mid(from, m.capturedStart() - from);
        // A mark whose number lies beyond the list stays as written, so a statement with too few
        // values can still be shown in full.
        shown += index < values.size() ? Literal(values[index]) : m.captured();
        from = m.capturedEnd();
    }
    return shown + statement.mid(from);
}

// Three values give ":v0, :v1, :v2", and none give an empty text. The names must stay in step with
// the parameter names that BindValues sets and the pattern that DisplayText looks for.
QString Placeholders(qsizetype count)
{
    QStringList marks;
    for (qsizetype i = 0; i < count; ++i)
        marks << QStringLiteral(":v%1").arg(i);
    return marks.join(QStringLiteral(", "));
}

// The words written to FRAMEDETAILS. Normal leaves the switch and shares the last return, which
// also covers a value outside the enumeration; with no default branch the compiler can warn when a
// new kind has no word here.
QString FrameTypeWord(FrameKind kind)
{
    switch (kind) {
    case FrameKind::SubGrid:
        return QStringLiteral("SubForm");
    case FrameKind::Dynamic:
        return QStringLiteral("DynamicForm");
    case FrameKind::Approval:
        return QStringLiteral("Approval");
    case FrameKind::Normal:
        break;
    }
    return QStringLiteral("Normal");
}

// A field that lies in no container has no table and gives an empty text, which ListSchemaChanges
// then compares and lists like a table name.
QString TableOf(const TDesignerField &field)
{
    const TDesignerFrame *frame = field.Frame();
    return frame ? frame->TABLENAME : QString();
}

// The form of an entry in the dropped, renamed and resized column lists: field Qty in table Orders
// gives "qty,orders". Nothing is trimmed here, so the names must already be without outer blanks.
QString NameAndTable(const QString &name, const QString &table)
{
    return name.toLower() + u',' + table.toLower();
}

// One change-list entry: name and change text, each trimmed and set in its column, then the kind word.
QString ChangeText(const QString &name, int nameWidth, const QString &change, const QString &kind)
{
    // Both parts are padded or cut to their widths, which together make 175 characters, so the
    // kind word starts at the same column whatever nameWidth is: 50 leaves 125 for the change, 150
    // leaves 25. nameWidth must therefore lie between 0 and 175.
    return name.trimmed().leftJustified(nameWidth, u' ', true)
           + change.trimmed().leftJustified(175 - nameWidth, u' ', true) + kind;
}

// Binds ":v0", ":v1", ... in order. A text is written as a text even when empty; only an invalid QVariant is NULL.
void BindValues(TQuery &query, const QVariantList &values)
{
    for (qsizetype i = 0; i < values.size(); ++i) {
        const QVariant &v = values[i];
        // A default-made QString is both empty and null, so it is swapped for an empty text that
        // is not null; otherwise an unset property could reach the database as NULL.
        const bool emptyText = v.typeId() == QMetaType::QString && v.toString().isEmpty();
        query.ParamByName(QStringLiteral("v%1").arg(i)).SetValue(emptyText ? QVariant(QStringLiteral("")) : v);
    }
}

// Raised by RunSQL once the failure has been reported; carries the database's text.
class EStatementFailed : public Exception
{
public:
    using Exception::Exception;
};

} // namespace

// The document's tables brought in line with the definition being saved, from the save's change lists; a change the
// tables cannot follow fails the save with the table's message.
static void CreateDocumentTables(const TStoreProperty &store)
{
    // The builder gets pointers to the store's change lists and not copies, so the lists must stay
    // unchanged and alive until CreateTables returns. It reports a refusal as a text in Failure,
    // which is turned into an exception here so that SaveDocument abandons its transaction.
    TCreatePhysicalTable builder;
    builder.Owner = store.Owner;
    builder.DatabaseName = store.DatabaseName;
    builder.DroppedColumns = &store.DroppedColumns;
    builder.ChangedNames = &store.ChangedNames;
    builder.FormerNames = &store.FormerNames;
    builder.ResizedColumns = &store.ResizedColumns;
    builder.TrackChanges = store.TrackChanges();
    builder.GroupStructure = store.GroupStructure;
    builder.Progress = store.Progress;
    builder.CreateTables(store.TransId());
    if (!builder.Failure.isEmpty())
        throw Exception(builder.Failure);
}

// The table step is a replaceable hook with this default. SaveDocument skips it when it has been
// emptied, and in Copy To mode.
TStoreProperty::TStoreProperty() : CreatePhysicalTables(CreateDocumentTables) {}
TStoreProperty::~TStoreProperty() = default;

// Prepares the shared work query and the connection, and may be called again at any time. It
// raises an error when there is no owner or the database name is unknown. A Database that is
// already set is kept; only a missing one is looked up by name.
void TStoreProperty::BindConnection()
{
    if (!Owner)
        throw Exception(QStringLiteral("The definition writer has no owner for its work queries"));
    m_genQuery = TQuery::GetQuery(GenQueryName, DatabaseName, Owner);
    // The query can still be open from an earlier run on the same owner, so it is closed before it
    // is pointed at the database.
    m_genQuery->Close();
    m_genQuery->SetDatabaseName(DatabaseName);
    if (!Database)
        Database = TDatabase::Find(DatabaseName);
    if (!Database)
        throw EDatabaseError(QStringLiteral("Unknown database '%1'").arg(DatabaseName));
}

// Progress is optional; without a window the save runs the same way and its status lines are
// dropped.
void TStoreProperty::Status(const QString &status, const QString &detail, const QString &message)
{
    if (Progress)
        Progress->ShowStatus(status, detail, message);
}

// Runs one statement with bound values, value n taking the place of mark ":vn". A failure is
// reported in the progress window and then raised again as EStatementFailed with the database's
// text, so callers can tell a failure that has been shown from one that has not.
void TStoreProperty::RunSQL(const QString &statement, const QString &progressWord, const QVariantList &values)
{
    // Counts the statements tried, failing ones included. This is the number shown in the status
    // line, and SaveDocument and SaveQuery start it at 0.
    ++m_counter;
    if (!m_genQuery)
        BindConnection();
    // Made before the attempt so that the journal and the error message show the same text.
    const QString shown = DisplayText(statement, values);
    try {
        m_genQuery->Close();
        m_genQuery->SetDatabaseName(DatabaseName);
        m_genQuery->SetSQL(statement);
        BindValues(*m_genQuery, values);
        // Noted before the statement runs; noted afterwards, the statement that fails would be
        // missing from the journal.
        m_journal << shown;
        m_genQuery->ExecSQL();
        m_genQuery->Close();
    } catch (const std::exception &e) {
        m_genQuery->Close();
        if (Progress) {
            Progress->AddMessage(QStringLiteral("Error while running this sql : ") + shown);
            Progress->AddMessage(QString::fromStdString(e.what()));
        }
        Status(QStringLiteral("Error"), QStringLiteral(" Process Stopped  "),
               QStringLiteral("Error While Saving ") + progressWord);
        // The original exception type is lost here on purpose of the reporting: SaveDocument tests
        // for this type and does not add the message a second time.
        throw EStatementFailed(QString::fromStdString(e.what()));
    }
    Status(QStringLiteral("Processing ..."), QStringLiteral("Document  : %1").arg(m_counter),
           QStringLiteral("Saving ") + progressWord);
}

// Pairs columns and values by position and binds the values, while the table and column names go
// into the statement as they stand. Names that need brackets, such as "[Top]", must be passed with
// them. lead is the text before the table name and must end with a blank.
void TStoreProperty::InsertRow(const QString &table, const QStringList &columns, const QVariantList &values,
                               const QString &progressWord, const QString &lead)
{
    // Checked in debug builds only. In a release build lists of unequal length reach the database
    // as they are, so a new column and its value have to be added at the same position in both
    // lists.
    Q_ASSERT(columns.size() == values.size());
    RunSQL(lead + table + QStringLiteral("( ") + columns.join(u',') + QStringLiteral(" )  Values ( ")
               + Placeholders(values.size()) + QStringLiteral(" ) "),
           progressWord, values);
}

// For statements whose failure must not end the save. They are entered in the journal like the
// others, but they are neither counted nor shown in the status line, and a caller does not learn
// whether they worked.
void TStoreProperty::RunIgnoringErrors(const QString &statement, const QVariantList &values)
{
    if (!m_genQuery)
        BindConnection();
    m_journal << DisplayText(statement, values);
    try {
        m_genQuery->Close();
        m_genQuery->SetSQL(statement);
        BindValues(*m_genQuery, values);
        m_genQuery->ExecSQL();
    } catch (const std::exception &) {
        // These deletes may meet an older project without the approval tables; the save goes on.
    }
    m_genQuery->Close();
}

// Draws a key from the clock and moves it on until it is free, so the result need not equal the
// time it was drawn at.
qint64 TStoreProperty::NewKey(const QString &table, const QString &keyColumn)
{
    return CheckedKey(GenerateTimeKey(), table, keyColumn);
}

// Returns the given key, or the next free one in steps of 3, and reserves it. With 1000 already
// used in this save and 1003 stored in the table, asking for 1000 gives 1006.
qint64 TStoreProperty::CheckedKey(qint64 key, const QString &table, const QString &keyColumn)
{
    // Where the table or column does not exist there is nothing stored to clash with, and only the
    // keys of this save are compared.
    const bool stored = SchemaCatalogue::ColumnExists(DatabaseName, table, keyColumn);
    TQuery probe(nullptr, DatabaseName);
    // The statement is set once and only its parameter changes in the loop. CheckedKey quotes the
    // names itself, so callers pass them without brackets.
    if (stored)
        probe.SetSQL(QStringLiteral("select count(*) as n from ") + SqlDialect::quoteIdent(table)
                     + QStringLiteral(" where ") + SqlDialect::quoteIdent(keyColumn) + QStringLiteral(" = :k"));
    for (;;) {
        // The keys of this save are tried first, which saves a query and also catches keys whose
        // rows have not been written yet.
        bool taken = m_usedKeys.contains(key);
        if (!taken && stored) {
            probe.ParamByName(QStringLiteral("k")).SetAsInteger(key);
            probe.Open();
            taken = probe.FieldByName(QStringLiteral("n")).AsInteger() > 0;
            probe.Close();
        }
        if (!taken)
            break;
        key += 3;
    }
    // One set serves all tables, so two keys drawn in the same save differ even when they are
    // meant for different tables.
    m_usedKeys.insert(key);
    return key;
}

// Queues the text and returns the key under which InsertExpressions will store it. The caller can
// write that key into its own row at once, before the expression row exists. A blank text is not
// queued and gives 0, which the referring column then holds for "no expression".
qint64 TStoreProperty::RegisterExpression(const QString &text)
{
    if (text.trimmed().isEmpty())
        return 0;
    const qint64 key = NewKey(QStringLiteral("REPEXPR"), QStringLiteral("Exprid"));
    m_expressions.append({key, text});
    return key;
}

// Queues blank texts as well; InsertPurposes leaves them out. The key is that of the row the
// purpose belongs to.
void TStoreProperty::RegisterPurpose(qint64 key, const QString &text)
{
    m_purposes.append({key, text});
}

// Numbers objects in the order they are first asked for, 1, 2, 3 and so on, and gives the same
// object the same number for the rest of the save. This is how a field row and its label row, or
// an area and its bars, find each other without depending on which is written first. No object
// gives 0.
qint32 TStoreProperty::IdentityOf(const void *object)
{
    if (!object)
        return 0;
    auto it = m_identity.constFind(object);
    if (it != m_identity.constEnd())
        return *it;
    // The size is read before the insertion, so the first object gets 0 + 1 = 1 and 0 stays free
    // for "none".
    const qint32 number = qint32(m_identity.size()) + 1;
    m_identity.insert(object, number);
    return number;
}

// The position in Frames counted from 1, equal to the FrameOrder that PrepareFrameLists sets. No
// object, or one that is not among the containers, gives 0.
qint32 TStoreProperty::FrameNumber(const DesignObject *object) const
{
    for (qsizetype i = 0; i < Frames.size(); ++i)
        if (Frames[i] == object)
            return qint32(i) + 1;
    return 0;
}

// Gives one side of the object's place as a percentage of its parent's size: a top of 50 in a
// parent 400 high is 12.5. which is compared without regard to case, and an unknown word gives 0,
// as does an object without a parent.
double TStoreProperty::PositionPercent(const DesignObject *object, const QString &which) const
{
    if (!object || !object->Parent)
        return 0;
    const QRect r = SavePlace(*object);
    const double height = object->Parent->Bounds.height();
    const double width = object->Parent->Bounds.width();
    const QString w = which.toLower();
    // An object still where the drawing of its loaded document put it keeps the percentages it was stored with.
    const DesignObject::DrawnPlace &drawn = object->Drawn;
    // Place and parent size must both be unchanged. Recomputing from whole pixels would shift the
    // stored value: 33.3333 percent of 200 is drawn at pixel 67, which would come back as 33.5, so
    // a save without a move would still alter the layout.
    if (drawn.Set && drawn.Place == r && drawn.ParentSize == object->Parent->Bounds.size()) {
        if (w == QLatin1String("ptop"))
            return drawn.Top;
        if (w == QLatin1String("pleft"))
            return drawn.Left;
        if (w == QLatin1String("pheight"))
            return drawn.Height;
        if (w == QLatin1String("pwidth"))
            return drawn.Width;
    }
    // A parent without height or width gives 0 for the sides measured against it, which avoids a
    // division by zero.
    double value = 0;
    if (w == QLatin1String("ptop"))
        value = height > 0 ? r.top() * 100.0 / height : 0;
    else if (w == QLatin1String("pleft"))
        value = width > 0 ? r.left() * 100.0 / width : 0;
    else if (w == QLatin1String("pheight"))
        value = height > 0 ? r.height() * 100.0 / height : 0;
    else if (w == QLatin1String("pwidth"))
        value = width > 0 ? r.width() * 100.0 / width : 0;
    return Round4(value);
}

// Numbers the containers and builds the comma-separated lists of captions, tables and grid
// settings that InsertTransDefMaster stores. The three lists follow the order of Frames, so entry
// n in each belongs to container n. It must run before the inserts.
void TStoreProperty::PrepareFrameLists()
{
    QStringList captions, tables, grids;
    for (qsizetype i = 0; i < Frames.size(); ++i) {
        TDesignerFrame *frame = Frames[i];
        frame->FrameOrder = qint32(i) + 1;
        // InsertField counts this up to number the fields of a container; without the reset a
        // second save of the same objects would go on from the last number.
        frame->FieldCount = 0;
        captions << frame->Caption();
        tables << frame->TABLENAME;
        grids << FirstUpper(frame->AsGrid());
    }
    m_frameNames = captions.join(u',');
    m_tableNames = tables.join(u',');
    m_asGrids = grids.join(u',');
}

// Only the word "TRUE", in any case, switches it on. Surrounding blanks, other spellings or a
// missing document give false.
bool TStoreProperty::TrackChanges() const
{
    return Document && Document->TRACKCHANGES.toUpper() == QLatin1String("TRUE");
}

// Tells whether the object still belongs to the design. It compares addresses only and does not
// look into the object, which suits InsertFieldControl, whose records may name objects that are no
// longer in the lists.
bool TStoreProperty::InDocument(const DesignObject *object) const
{
    if (!object)
        return false;
    for (const DesignObject *o : Objects)
        if (o == object)
            return true;
    for (const TDesignerFrame *frame : Frames)
        if (frame == object)
            return true;
    return false;
}

// The TransId and the table names become table names of the document: refuse any that cannot be one.
void TStoreProperty::CheckNames() const
{
    // The quoted text is not used; the call is made for the check it performs. It runs before the
    // transaction is opened, so a refused name leaves the stored document as it was.
    SqlDialect::quoteIdent(m_transId);
    for (const TDesignerFrame *frame : Frames)
        if (!frame->TABLENAME.trimmed().isEmpty())
            SqlDialect::quoteIdent(frame->TABLENAME.trimmed());
}

// -- Save ------------------------------------------------------------------------------------------------------

bool TStoreProperty::SaveDocument()
{
    // Problems found before the transaction, such as a missing document, owner or folder, are
    // raised to the caller. Once the try block is entered, failures are reported in the progress
    // window and answered with false, so a caller has to handle both.
    if (!Document)
        throw Exception(QStringLiteral("The definition writer has no document"));
    if (m_genQuery)
        m_genQuery->Close();
    // What an earlier save of the same object left behind must go: old queued expressions would be
    // written again, and an old object number could be given to a different object at the same
    // address.
    m_expressions.clear();
    m_purposes.clear();
    m_journal.clear();
    m_usedKeys.clear();
    m_identity.clear();
    m_barsWritten.clear();
    m_counter = 0;
    BindConnection();
    GenerateLookupSQL();

    const QString folder = Document->FOLDER.trimmed();
    // "0" counts as no folder, like an empty text, since the menu row needs a parent to hang
    // under.
    if (folder.isEmpty() || folder == QLatin1String("0"))
        throw Exception(QStringLiteral("No ParentFolder has been Selected"));
    m_transId = Document->TRANSID.trimmed();
    CheckNames();

    m_parentFolderId = folder;
    m_parentTreeOrder.clear();
    // A missing table is passed over here and leaves the tree order empty; OpenMenuQueries raises
    // the error for it later, inside the save.
    if (SchemaCatalogue::TableExists(DatabaseName, QStringLiteral("KORVEXFUNCTIONS"))) {
        TQuery q(nullptr, DatabaseName);
        q.SetSQL(QStringLiteral("select CTreeorder from KORVEXFUNCTIONS where KorvexFunctionsid = :id"));
        q.ParamByName(QStringLiteral("id")).SetAsString(folder);
        q.Open();
        if (!q.Eof())
            m_parentTreeOrder = q.FieldByName(QStringLiteral("CTreeorder")).AsString();
    }

    PrepareFrameLists();

    if (Progress) {
        Progress->ClearMessages();
        Progress->ShowDocumentName(Document->TRANSDESC);
        // Both texts start with the name in GenQueryName, so they have to be changed together with
        // it.
        Progress->SetKnownErrors({QStringLiteral("GenQuery: UNIQUE constraint failed: index 'TRANSDEFMASTER_TRANSID'"),
                                  QStringLiteral("GenQuery: UNIQUE constraint failed: index 'TRANSDEFMASTER_TRANSDESC'")});
        Progress->ShowStatus(QStringLiteral("Processing..."), QStringLiteral("  "),
                             QStringLiteral("Preparing For Saving..."));
        Progress->Show();
    }

    // The inner block ends the life of the transaction object before the handler runs, so the
    // journal is written and the modal window is shown after the transaction has been left and not
    // while it is still held.
    try {
        {
            // Inside a caller's transaction (the demo maker's) the definition joins it.
            JoinedTransaction transaction(*Database, QStringLiteral("definitionsave"));
            // Must come before the delete: it reads the menu rows, button rows and optional master
            // values that the delete removes and the inserts need again.
            ReadKeptValues();
            ReadStoredSequences();
            // Deletes under the id the document was last saved with and not the current one. A
            // document renamed from A to B loses the rows of A and is written as B; one that was
            // never saved has an empty id, and nothing is deleted.
            DeleteDocument(Document->SavedTRANSID);
            InsertDocument();
            // The caller's hook runs after the definition is written and before the tables follow.
            // An exception from it fails the save like a failed statement.
            if (!CopyToMode && WithinSave)
                WithinSave(DatabaseName);
            // The tables follow inside the same transaction: a change they cannot take undoes the definition too.
            if (!CopyToMode && CreatePhysicalTables)
                CreatePhysicalTables(*this);
            // A failing commit gets its own message and is passed on, so that the handler below
            // still writes the journal and the method returns false.
            try {
                transaction.Commit();
            } catch (const std::exception &) {
                ShowMessage(QStringLiteral("Error : Error while commiting."));
                throw;
            }
        }
        Status(QStringLiteral("Completed"), QStringLiteral("  "), QStringLiteral("Saved Successfully"));
        return true;
    } catch (const std::exception &e) {
        // RunSQL has already shown the text of a failed statement, so only other errors are added
        // here, and those without a text are left out.
        if (Progress && !dynamic_cast<const EStatementFailed *>(&e) && *e.what())
            Progress->AddMessage(QString::fromStdString(e.what()));
        // The journal is written before it is cleared; clearing it keeps a later failure from
        // listing the statements of this save.
        WriteJournal();
        m_journal.clear();
        Status(QStringLiteral("Error"), QStringLiteral("  "), QStringLiteral("Error While Saving"));
        // The window is shown again as a modal one, which holds the caller until the user has
        // closed it and had the chance to read the messages.
        if (Progress)
            Progress->ShowModal();
        return false;
    }
}

// The journal of a failed save, readable by its user only: every statement run, the failing one last.
void TStoreProperty::WriteJournal() const
{
    QFile file(QDir::current().filePath(JournalFileName));
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // If the file cannot be opened, the save's own error is still reported and only the journal is
    // missing.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text, ownerOnly))
        return;
    file.setPermissions(ownerOnly);   // an earlier journal may have been made with wider rights
    // Each statement ends with a line break, but a bound text that contains line breaks makes its
    // statement run over several lines.
    for (const QString &statement : m_journal)
        file.write(statement.toUtf8() + '\n');
}

// The optional TRANSDEFMASTER values that other parts of the system set and the design objects may not carry.
void TStoreProperty::ReadKeptValues()
{
    // Everything is reset before the first return, so a new document saved with the same object
    // does not take over the values or rights of the one before.
    m_hasKeptRow = false;
    m_keptNoChange.clear();
    m_keptDocDateField.clear();
    m_storedNode.reset();
    m_storedButtons.clear();
    const QString saved = Document->SavedTRANSID.trimmed();
    if (saved.isEmpty())
        return;
    // The menu rows as stored now: rights granted or revoked since the document was loaded are kept.
    m_storedNode = ReadStoredNodePermissions(DatabaseName, saved);
    m_storedButtons = ReadStoredButtons(DatabaseName, saved);
    // The two columns are optional in a project's table, so each is looked for before it is read.
    // When neither exists the master row is not read at all.
    const bool hasNoChange = SchemaCatalogue::ColumnExists(DatabaseName, QStringLiteral("TRANSDEFMASTER"),
                                                           QStringLiteral("nochange"));
    const bool hasDocDate = SchemaCatalogue::ColumnExists(DatabaseName, QStringLiteral("TRANSDEFMASTER"),
                                                          QStringLiteral("docdatefield"));
    if (!hasNoChange && !hasDocDate)
        return;
    TQuery q(nullptr, DatabaseName);
    q.SetSQL(QStringLiteral("select * from TRANSDEFMASTER where UCase(TRIM(Transid)) = :t"));
    q.ParamByName(QStringLiteral("t")).SetAsString(saved.toUpper());
    q.Open();
    if (q.Eof())
        return;
    // Stays false for a new document, a missing row or a table without either column;
    // InsertTransDefMaster then does not write docdatefield.
    m_hasKeptRow = true;
    if (hasNoChange)
        m_keptNoChange = q.FieldByName(QStringLiteral("nochange")).AsString();
    if (hasDocDate)
        m_keptDocDateField = q.FieldByName(QStringLiteral("docdatefield")).AsString();
}

// The order carries meaning. The menu queries are opened first, since the menu and button rows are
// appended through them. The document's own menu row comes before its buttons, which inherit from
// it. Map keys are settled before the approval rows name them. The queued expressions and purposes
// are written after the rows that register them.
void TStoreProperty::InsertDocument()
{
    OpenMenuQueries();
    InsertTransDefMaster();
    InsertMenuRow();
    AssignMapKeys();
    InsertApprovals();
    InsertFieldControl();
    InsertScript();
    InsertSplits();
    for (TDesignerFrame *frame : Frames)
        InsertFrame(*frame);
    // The casts rely on Kind matching the object's class. The order of Objects matters: it numbers
    // the fields within their container and sets the order in which the button nodes are written.
    for (DesignObject *object : Objects) {
        switch (object->Kind()) {
        case DesignKind::Field:
            InsertField(*static_cast<TDesignerField *>(object));
            break;
        case DesignKind::Label:
            InsertLabel(*static_cast<TDesignerLabel *>(object));
            break;
        case DesignKind::UpdateDetails:
        case DesignKind::FillGrid:
        case DesignKind::MatchForm:
        case DesignKind::LED:
            InsertMapRows(*static_cast<TDesignerMap *>(object));
            break;
        case DesignKind::Button:
            InsertButtonRows(*static_cast<TDesignerButton *>(object));
            break;
        case DesignKind::Image:
            InsertPicture(*static_cast<DesignerPicture *>(object));
            break;
        // These kinds get no row from this loop; the containers have been written by the loop
        // above, from their own list.
        case DesignKind::EDoc:
        case DesignKind::Frame:
        case DesignKind::ToolBar:
            break;
        }
    }
    // Must follow the loop, because the approvals, containers and fields register their
    // expressions while their own rows are written.
    InsertExpressions();
    InsertPurposes();
    // The buttons' rows were written from the design: a type that has a print format keeps Print and Preview under
    // its Options, as the print format's save added them.
    if (SchemaCatalogue::TableExists(DatabaseName, QStringLiteral("DOCTABLE"))) {
        TQuery q(nullptr, DatabaseName);
        q.SetSQL(QStringLiteral("SELECT 1 FROM DOCTABLE WHERE UCase(Trim(DOCTYPE)) = :t"));
        q.ParamByName(QStringLiteral("t")).SetAsString(m_transId.toUpper());
        q.Open();
        // One matching row is enough. The key function draws from the same reserved set as the
        // rest of the save, so the added menu rows cannot take a key that is already in use here.
        if (!q.Eof())
            AddPrintOptions(DatabaseName, m_transId, [this] {
                return NewKey(QStringLiteral("KORVEXFUNCTIONS"), QStringLiteral("KorvexFunctionsid"));
            });
    }
}

void TStoreProperty::InsertTransDefMaster()
{
    TDesignerEDoc &doc = *Document;
    // The document's own value wins, then the one read before the delete, then "FALSE". The result
    // is put into the document object, so it is still there at the next save.
    if (doc.NOCHANGE.isEmpty())
        doc.NOCHANGE = m_keptNoChange.isEmpty() ? QStringLiteral("FALSE") : m_keptNoChange;
    if (doc.USERDEFINED.isEmpty())
        doc.USERDEFINED = QStringLiteral("F");
    const qint64 key = NewKey(QStringLiteral("TRANSDEFMASTER"), QStringLiteral("TransDefMasterid"));
    QStringList columns{QStringLiteral("TransDefMasterid"), QStringLiteral("Transid"), QStringLiteral("TransDesc"),
                        QStringLiteral("TrackChanges"), QStringLiteral("FrameNames"), QStringLiteral("TableName"),
                        QStringLiteral("AsGrids"), QStringLiteral("FrameCount"), QStringLiteral("StoreClass")};
    QVariantList values{key, m_transId, doc.TRANSDESC.trimmed(), FirstUpper(doc.TRACKCHANGES), m_frameNames,
                        m_tableNames, m_asGrids, qint32(Frames.size()), NullWhenEmpty(doc.STORECLASS)};
    // The table may lack this column, so name and value are added together or not at all. The
    // value lists are built in the same order as the column lists from here to the end.
    if (SchemaCatalogue::ColumnExists(DatabaseName, QStringLiteral("TRANSDEFMASTER"), QStringLiteral("nochange"))) {
        columns << QStringLiteral("NoChange");
        values << First(doc.NOCHANGE);
    }
    columns << QStringLiteral("SubTypeField") << QStringLiteral("SaveControlField")
            << QStringLiteral("DeleteControlField") << QStringLiteral("EdocType") << QStringLiteral("CanAddFrames1")
            << QStringLiteral("CanAddFrames2") << QStringLiteral("System") << QStringLiteral("CheckSum")
            << QStringLiteral("UserDefined");
    values << NullWhenEmpty(doc.SUBTYPEFIELD) << NullWhenEmpty(doc.SAVECONTROLFIELD)
           << NullWhenEmpty(doc.DELETECONTROLFIELD) << (GroupStructure ? QStringLiteral("M") : QStringLiteral("E"))
           << TF(doc.CanAddFrames1) << TF(doc.CanAddFrames2) << TF(doc.System) << doc.CheckSum
           << First(doc.USERDEFINED);
    // A kept value can only be non-empty when ReadKeptValues found the column, so the column needs
    // no second check.
    if (m_hasKeptRow && !m_keptDocDateField.isEmpty()) {
        columns << QStringLiteral("docdatefield");
        values << m_keptDocDateField;
    }
    InsertRow(QStringLiteral("TRANSDEFMASTER"), columns, values, QStringLiteral("Transaction Details"));
    RegisterPurpose(key, doc.PURPOSE);
}

// Every map new since the last save gets the keys of its rows now, before the approval rows name them, and keeps
// them: a fill grid's key is made with its rows.
// Keys drawn from the clock when a map or an area was made repeat when it was made at the time of day of an older
// one: a map whose id the document already holds, or that another document's row has, gets a checked key, and so
// does a new group map's query id and an area whose id another area of the document holds. Maps without a key get
// one here, before the approval rows name them.
void TStoreProperty::AssignMapKeys()
{
    struct MapTable
    {
        DesignKind kind;
        QString table, column;
    };
    const MapTable tables[] = {{DesignKind::UpdateDetails, QStringLiteral("UPDATEDETAILS"), QStringLiteral("Updatedetailsid")},
                               {DesignKind::LED, QStringLiteral("LINKENTRYDOC"), QStringLiteral("LinkentryDocid")},
                               {DesignKind::MatchForm, QStringLiteral("MATCHDEF"), QStringLiteral("MatchDefid")}};
    // Gives nothing for kinds that are not in the table, and both loops below use that to pass
    // over them.
    const auto tableOf = [&](DesignKind kind) -> const MapTable * {
        for (const MapTable &t : tables)
            if (t.kind == kind)
                return &t;
        return nullptr;
    };
    // The keys of the maps that were loaded with the document stay theirs.
    QHash<DesignKind, QSet<qint64>> held;
    // A first pass reserves the ids of the loaded maps, so that a new map standing earlier in the
    // list cannot be given the id of a loaded one further on.
    for (DesignObject *object : std::as_const(Objects)) {
        auto *map = dynamic_cast<TDesignerMap *>(object);
        if (map && tableOf(map->Kind()) && !map->IsNew && map->Id != 0)
            m_usedKeys.insert(map->Id);
    }
    for (DesignObject *object : std::as_const(Objects)) {
        auto *map = dynamic_cast<TDesignerMap *>(object);
        const MapTable *t = map ? tableOf(map->Kind()) : nullptr;
        if (!t)
            continue;
        // Ids are compared among maps of the same kind, since each kind has its own table.
        QSet<qint64> &ids = held[t->kind];
        // Three cases. A map without an id gets a new key. A second map with an id already held
        // starts its search 3 higher, so 500 tries 503 first. A new map with an id nobody holds
        // tries that id itself and keeps it when it is free. A loaded map with an id of its own is
        // left alone.
        if (map->Id == 0)
            map->Id = qint32(NewKey(t->table, t->column));
        else if (ids.contains(map->Id) || map->IsNew)
            map->Id = qint32(CheckedKey(ids.contains(map->Id) ? map->Id + 3 : map->Id, t->table, t->column));
        ids.insert(map->Id);
        m_usedKeys.insert(map->Id);
        if (map->Kind() != DesignKind::MatchForm)
            continue;
        auto *group = static_cast<TDesignerMatchForm *>(map);
        // The generated query follows the same idea: a blank id gets a new key, the id of a new
        // group map is checked and kept if free, and a loaded map keeps its id because its query
        // is already stored under it.
        if (group->GeneratedQueryId.trimmed().isEmpty())
            group->GeneratedQueryId = QString::number(NewKey(QStringLiteral("QUERYMASTER"), QStringLiteral("QueryMasterid")));
        else if (group->IsNew)
            group->GeneratedQueryId = QString::number(
                CheckedKey(group->GeneratedQueryId.trimmed().toLongLong(), QStringLiteral("QUERYMASTER"), QStringLiteral("QueryMasterid")));
    }
    QSet<qint64> areas;
    for (SplitPanelInfo *panel : std::as_const(SplitPanels)) {
        // The first area with an id keeps it and later ones move on. The containers of a moved
        // area are given the new id as well, otherwise their rows would point to the first area.
        if (areas.contains(panel->SplitId)) {
            panel->SplitId = qint32(CheckedKey(panel->SplitId + 3, QStringLiteral("SPLITMASTER"), QStringLiteral("Splitmasterid")));
            for (TDesignerFrame *frame : std::as_const(panel->Frames))
                frame->SPLITID = panel->SplitId;
        }
        areas.insert(panel->SplitId);
    }
}

void TStoreProperty::InsertApprovals()
{
    for (const auto &level : Document->ApprovalLevels) {
        const qint64 levelKey = NewKey(QStringLiteral("APPROVALDEF"), QStringLiteral("APPROVALDEFID"));
        // The expression's key, or 0 without a condition, is stored in the level's row.
        // DeleteApprovals later finds the expression through that column.
        const qint64 condition = RegisterExpression(level->Condition.trimmed().isEmpty() ? QString() : level->Condition);
        // RunSQL has already reported the database's text; the extra message names the table, and
        // passing the exception on makes the whole save fail.
        try {
            InsertRow(QStringLiteral("APPROVALDEF"),
                      {QStringLiteral("APPROVALDEFID"), QStringLiteral("USERINFOID"), QStringLiteral("TRANSID"),
                       QStringLiteral("NAME"), QStringLiteral("LEVELNO"), QStringLiteral("APPROVALCONDITION")},
                      {levelKey, level->UserId, m_transId, level->ApprovalName, level->LevelNo, condition},
                      QStringLiteral("Approval Definition"), QStringLiteral(" INSERT INTO "));
        } catch (const EStatementFailed &) {
            ShowMessage(QStringLiteral("Approval Def Table Not Defined."));
            throw;
        }
        // Operations point to their level by levelKey and to their map by the map's id, which is
        // why AssignMapKeys has to run first. The letter tells which table the id belongs to: U
        // for UPDATEDETAILS, M for MATCHDEF, L for LINKENTRYDOC.
        for (OwnedDesignObject *operation : level->Operations) {
            QString type;
            switch (operation->Kind()) {
            case DesignKind::UpdateDetails:
                type = QStringLiteral("U");
                break;
            case DesignKind::MatchForm:
                type = QStringLiteral("M");
                break;
            case DesignKind::LED:
                type = QStringLiteral("L");
                break;
            default:
                continue;   // only these three maps run on approval
            }
            InsertRow(QStringLiteral("OPERATIONDEF"),
                      {QStringLiteral("OPERATIONDEFID"), QStringLiteral("APPROVALDEFID"), QStringLiteral("OPERATIONTYPE"),
                       QStringLiteral("TRANSID"), QStringLiteral("DEFINITIONID")},
                      {NewKey(QStringLiteral("OPERATIONDEF"), QStringLiteral("OPERATIONDEFID")), levelKey, type,
                       m_transId, static_cast<TDesignerMap *>(operation)->Id},
                      QStringLiteral("Operation Definition"), QStringLiteral(" INSERT INTO "));
        }
    }
}

// Each row states the opposite of the object's own setting for that user category.
void TStoreProperty::InsertFieldControl()
{
    const QStringList columns{QStringLiteral("TransId"), QStringLiteral("UserId"), QStringLiteral("EntryDocControlId"),
                              QStringLiteral("FieldName"), QStringLiteral("FrameName"), QStringLiteral("FrameNo"),
                              QStringLiteral("ReadOnly"), QStringLiteral("Visible")};
    const QString table = QStringLiteral("ENTRYDOCCONTROL");
    const QString word = QStringLiteral("Entry Document Control Details");
    // Called once for each row, so that a user category with several fields gets a separate key
    // for each of them.
    auto key = [&] { return NewKey(table, QStringLiteral("EntryDocControlId")); };
    for (const auto &record : Document->FieldControl) {
        for (TDesignerField *field : record->ReadOnlyFields) {
            if (!InDocument(field))
                continue;
            // Only the word TRUE counts as read-only. A field that is read-only in the design is
            // stored as not read-only for this category, and the other way round; the empty
            // Visible text marks that the row says nothing about visibility.
            const bool readOnly = field->DataReadOnly().toUpper() == QLatin1String("TRUE");
            InsertRow(table, columns,
                      {m_transId, record->UserId, key(), field->Name.trimmed(), QVariant(), 0, TF(!readOnly), QString()},
                      word);
        }
        for (TDesignerField *field : record->HiddenFields) {
            if (!InDocument(field))
                continue;
            // The hidden flag goes into the Visible column unchanged, and that is the reversal: a
            // field hidden in the design becomes visible for the category, a shown one becomes
            // invisible.
            const bool hidden = field->Hidden().toUpper() == QLatin1String("TRUE");
            InsertRow(table, columns,
                      {m_transId, record->UserId, key(), field->Name.trimmed(), QVariant(), 0, QString(), TF(hidden)},
                      word);
        }
        // Containers are stored as not visible whatever their own setting is. They are named by
        // FrameName and number, while the field rows leave the name NULL and the number 0.
        for (TDesignerFrame *frame : record->HiddenFrames) {
            if (!InDocument(frame))
                continue;
            InsertRow(table, columns,
                      {m_transId, record->UserId, key(), QVariant(), frame->Name.trimmed(), FrameNumber(frame),
                       QVariant(), QStringLiteral("F")},
                      word);
        }
    }
}

// The row is written even when the script is empty. Its QUERYMASTERID is NULL, which sets it apart
// from the picture rows that InsertPicture puts into the same table.
void TStoreProperty::InsertScript()
{
    InsertRow(QStringLiteral("EXPRSET"),
              {QStringLiteral("EXPRSETID"), QStringLiteral("TRANSID"), QStringLiteral("EXPRESSION"),
               QStringLiteral("QUERYMASTERID")},
              {NewKey(QStringLiteral("EXPRSET"), QStringLiteral("EXPRSETID")), m_transId, Document->EXPRESSIONSET,
               QVariant()},
              QStringLiteral("Script Details"));
}

// Neighbouring areas can share a bar, for example the right bar of one being the left bar of the
// next, so a bar that has been written is passed over. A missing bar is passed over too. The row's
// id is the bar's object number, the same one that the area rows refer to.
void TStoreProperty::InsertBar(TDesignerLabel *bar, bool horizontal)
{
    if (!bar || m_barsWritten.contains(bar))
        return;
    m_barsWritten.insert(bar);
    InsertRow(QStringLiteral("RESIZESPLIT"),
              {QStringLiteral("ResizeSplitid"), QStringLiteral("Transid"), QStringLiteral("Ptop"), QStringLiteral("Pleft"),
               QStringLiteral("Pheight"), QStringLiteral("Pwidth"), QStringLiteral("Horizontal")},
              {IdentityOf(bar), m_transId, Round4(bar->PTop), Round4(bar->PLeft), Round4(bar->PHeight),
               Round4(bar->PWidth), TF(horizontal)},
              QStringLiteral("ResizeSplits Details"));
}

void TStoreProperty::InsertSplits()
{
    // Bars at the left and right are stored as vertical, those at the top and bottom as
    // horizontal. A side without a bar is stored as 0 in the area's row, the number IdentityOf
    // gives for no object.
    for (SplitPanelInfo *panel : SplitPanels) {
        InsertBar(panel->LeftBar, false);
        InsertBar(panel->RightBar, false);
        InsertBar(panel->TopBar, true);
        InsertBar(panel->BottomBar, true);
        InsertRow(QStringLiteral("SPLITMASTER"),
                  {QStringLiteral("Splitmasterid"), QStringLiteral("Transid"), QStringLiteral("Ptop"),
                   QStringLiteral("Pleft"), QStringLiteral("Pheight"), QStringLiteral("pwidth"),
                   QStringLiteral("LeftResizeSplitterid"), QStringLiteral("RightResizeSplitterid"),
                   QStringLiteral("TopResizeSplitterid"), QStringLiteral("BottomResizeSplitterid")},
                  {panel->SplitId, m_transId, Round4(panel->PTop), Round4(panel->PLeft), Round4(panel->PHeight),
                   Round4(panel->PWidth), IdentityOf(panel->LeftBar), IdentityOf(panel->RightBar),
                   IdentityOf(panel->TopBar), IdentityOf(panel->BottomBar)},
                  QStringLiteral("Splits Details"));
    }
}

// Writes one row for the container itself, one for its relation to the main table and, unless it
// is a normal container, one more with its pop-up details. The position in Frames decides both the
// container number and which table is the main one.
void TStoreProperty::InsertFrame(TDesignerFrame &frame)
{
    const qint32 frameNo = FrameNumber(&frame);
    const qint64 key = NewKey(QStringLiteral("FRAMEDETAILS"), QStringLiteral("FrameDetailsid"));
    InsertRow(QStringLiteral("FRAMEDETAILS"),
              {QStringLiteral("FrameDetailsid"), QStringLiteral("Transid"), QStringLiteral("Name"),
               QStringLiteral("caption"), QStringLiteral("FrameType"), QStringLiteral("Tablename"),
               QStringLiteral("ASGrid"), QStringLiteral("FrameOrder"), QStringLiteral("SplitID"),
               QStringLiteral("SplitOrder"), QStringLiteral("Color"), QStringLiteral("System"),
               QStringLiteral("CanAddFields1"), QStringLiteral("CanAddFields2"), QStringLiteral("CanBeDeleted1"),
               QStringLiteral("CanBeDeleted2"), QStringLiteral("CanAddAutomation"), QStringLiteral("CheckSum"),
               QStringLiteral("AutoSize")},
              {key, m_transId, frame.Name.trimmed(), NullWhenEmpty(frame.Caption()), FrameTypeWord(frame.FRAMETYPE),
               NullWhenEmpty(frame.TABLENAME), FirstUpper(frame.AsGrid()), frameNo, frame.SPLITID, frame.SPLITORDER,
               frame.BACKCOLOR, TF(frame.System), TF(frame.CanAddFields1), TF(frame.CanAddFields2),
               TF(frame.CanBeDeleted1), TF(frame.CanBeDeleted2), TF(frame.CanAddAutomation), frame.CheckSum,
               First(frame.AUTOSIZE)},
              QStringLiteral("Frame Details"));
    RegisterPurpose(key, frame.PURPOSE);

    // The first container is the master and names no other table. The later ones are tied to it by
    // the main table's name with "id" added, so a main table orders gives the field ordersid.
    const bool first = frameNo == 1;
    const QString mainTable = Frames.isEmpty() ? QString() : Frames.first()->TABLENAME.trimmed();
    InsertRow(QStringLiteral("RELATIONDETAILS"),
              {QStringLiteral("Transid"), QStringLiteral("DetailTable"), QStringLiteral("MasterTable"),
               QStringLiteral("MasterFieldname")},
              {m_transId, frame.TABLENAME.trimmed(), first ? QVariant() : QVariant(mainTable),
               first ? QVariant() : QVariant(mainTable + QStringLiteral("id"))},
              QStringLiteral("Relation Details"));

    if (frame.FRAMETYPE == FrameKind::Normal)
        return;
    // These columns are common to the three special kinds, and each branch below adds its own. A
    // column added to a branch needs its value at the same place in that branch.
    QStringList columns{QStringLiteral("SubformDefid"), QStringLiteral("Transid"), QStringLiteral("Name"),
                        QStringLiteral("FrameNo"), QStringLiteral("InvokeField"), QStringLiteral("InvokeFrame"),
                        QStringLiteral("Width"), QStringLiteral("Height"), QStringLiteral("[Top]")};
    QVariantList values{NewKey(QStringLiteral("SUBFORMDEF"), QStringLiteral("SubformDefid")), m_transId, frame.Name,
                        frameNo, frame.INVOKEFIELD.trimmed(), FrameNumber(frame.INVOKEFRAME), frame.Bounds.width(),
                        frame.Bounds.height(), frame.Bounds.top()};
    switch (frame.FRAMETYPE) {
    case FrameKind::SubGrid:
        // Some columns and properties have different names: InvokeOnChange takes INVOKEONENTER,
        // LinkField takes TARGETKEYFIELD and Alwayspop takes ALAWAYSTOP. The two expressions are
        // queued here and the row holds only their keys.
        columns << QStringLiteral("GroupField") << QStringLiteral("[Left]") << QStringLiteral("FrameType")
                << QStringLiteral("QueryName") << QStringLiteral("SaveTableName") << QStringLiteral("CopyColumn")
                << QStringLiteral("AllowPartial") << QStringLiteral("InvokeOnChange") << QStringLiteral("Basedonframe")
                << QStringLiteral("SaveAllRows") << QStringLiteral("LinkField") << QStringLiteral("idField")
                << QStringLiteral("ValidateColumn1") << QStringLiteral("ValidateExprn1") << QStringLiteral("Heading1")
                << QStringLiteral("Heading2") << QStringLiteral("ControlExprn") << QStringLiteral("Alwayspop");
        values << frame.GROUPFIELD.trimmed() << frame.Bounds.left() << QStringLiteral("S") << frame.QUERYNAME
               << frame.TABLENAME << frame.COPYCOLUMN << First(frame.ALLOWPARTIAL) << First(frame.INVOKEONENTER)
               << FrameNumber(frame.BASEDONFRAME) << First(frame.SAVEALLROWS) << frame.TARGETKEYFIELD
               << frame.IDFIELD << frame.VALIDATEFIELD << RegisterExpression(frame.VALIDATEEXPRESSION)
               << frame.HEADING1 << frame.HEADING2 << RegisterExpression(frame.CONTROLEXPRESSION)
               << First(frame.ALAWAYSTOP);
        break;
    case FrameKind::Approval:
        columns << QStringLiteral("[Left]") << QStringLiteral("FrameType");
        values << frame.Bounds.left() << frame.APPROVALTYPE;
        break;
    default:
        // Normal containers have already returned, so this branch serves the dynamic ones.
        columns << QStringLiteral("[Left]") << QStringLiteral("ApplyDesign") << QStringLiteral("FrameType");
        values << frame.Bounds.left() << First(frame.APPLYDESIGN) << QStringLiteral("D");
        break;
    }
    InsertRow(QStringLiteral("SUBFORMDEF"), columns, values, QStringLiteral("SubForm Details"));
}

// Writes the field's own row, queues its purpose and its three expressions, and then has the side
// rows written. It changes the container's field counter, so calling it twice for one field would
// number it twice.
void TStoreProperty::InsertField(TDesignerField &field)
{
    TDesignerFrame *frame = field.Frame();
    qint32 order = 0;
    // Fields are numbered from 1 within their container, in the order they stand in Objects. A
    // field outside a container keeps 0.
    if (frame)
        order = ++frame->FieldCount;
    const qint64 key = NewKey(QStringLiteral("PARAMETERS"), QStringLiteral("Parameterid"));
    // Only a field that saves its value, and lies in a container, names a table to save to;
    // otherwise the column is stored through NullWhenEmpty.
    const QString saveTable = frame && field.SaveValue.toLower() == QLatin1String("true") ? frame->TABLENAME : QString();
    // FORECOLOR takes precedence, and FontColor is used only when it is empty.
    const QString fontColour = field.FORECOLOR.isEmpty() ? field.FontColor : field.FORECOLOR;
    const qint64 expression = RegisterExpression(field.Expression);
    const qint64 validate = RegisterExpression(field.ValidateExpression);
    const qint64 visible = RegisterExpression(field.VisibleExpression);
    // The table name is bracketed for the statement, while NewKey above takes it bare because it
    // quotes names itself. captionLabel holds the label's object number, the same one InsertLabel
    // stores in Labelid. NoDuplicate is the opposite of AllowDuplicate: a text starting with t
    // gives "F", and anything else, an empty text included, gives "T".
    InsertRow(QStringLiteral("[PARAMETERS]"),
              {QStringLiteral("Parameterid"), QStringLiteral("Transid"), QStringLiteral("Name"), QStringLiteral("caption"),
               QStringLiteral("captionLabel"), QStringLiteral("Type"), QStringLiteral("Width"), QStringLiteral("Decimals"),
               QStringLiteral("ModeofEntry"), QStringLiteral("Orders"), QStringLiteral("FrameNo"), QStringLiteral("Hidden"),
               QStringLiteral("SourceField"), QStringLiteral("LinkField"), QStringLiteral("Empty"),
               QStringLiteral("KeyField"), QStringLiteral("ReadOnly"), QStringLiteral("SourceKey"), QStringLiteral("Exprn"),
               QStringLiteral("SourceTable"), QStringLiteral("AsGrid"), QStringLiteral("SaveTableName"),
               QStringLiteral("SetCarry"), QStringLiteral("NoDuplicate"), QStringLiteral("Compnamefield"),
               QStringLiteral("suggestive"), QStringLiteral("ValidateExpr"), QStringLiteral("VisibleExpr"),
               QStringLiteral("multiline"), QStringLiteral("Color"), QStringLiteral("FontColor"),
               QStringLiteral("Fontname"), QStringLiteral("fontsize"), QStringLiteral("fontitalic"),
               QStringLiteral("fontbold"), QStringLiteral("fontunderline"), QStringLiteral("fontstrikeout"),
               QStringLiteral("Ptop"), QStringLiteral("Pleft"), QStringLiteral("Pheight"), QStringLiteral("Pwidth"),
               QStringLiteral("SGridHeight"), QStringLiteral("SGridWidth"), QStringLiteral("System"),
               QStringLiteral("CanBeDeleted1"), QStringLiteral("CanBeDeleted2"), QStringLiteral("CheckSum"),
               QStringLiteral("TrackChanges"), QStringLiteral("ApplyRule"), QStringLiteral("UpdateParents"),
               QStringLiteral("MatchFieldType"), QStringLiteral("FldType")},
              {key, m_transId, field.Name.trimmed(), NullWhenEmpty(field.LabelCaption()), IdentityOf(field.Label),
               FirstUpper(field.DataType), field.DataWidth, field.Decimals, field.ModeOfEntry, order,
               FrameNumber(frame), First(field.Hidden()), NullWhenEmpty(field.SourceField),
               NullWhenEmpty(field.LinkField), First(field.AllowEmpty), First(field.KeyField),
               First(field.DataReadOnly()), First(field.SourceKey), expression, NullWhenEmpty(field.SourceTable),
               frame ? FirstUpper(frame->AsGrid()) : QString(), NullWhenEmpty(saveTable), First(field.SetCarry),
               field.AllowDuplicate.toLower().startsWith(u't') ? QStringLiteral("F") : QStringLiteral("T"),
               NullWhenEmpty(field.CompNameField), First(field.Suggestive), validate, visible,
               First(field.Multiline), field.BackColor, fontColour, field.Fontname, field.Fontsize,
               field.Fontitalic, field.Fontbold, field.Fontunderline, field.Fontstrikeout,
               PositionPercent(&field, QStringLiteral("ptop")), PositionPercent(&field, QStringLiteral("pleft")),
               PositionPercent(&field, QStringLiteral("pheight")), PositionPercent(&field, QStringLiteral("pwidth")),
               field.SGRIDHEIGHT, field.SGRIDWIDTH, TF(field.System), TF(field.CanBeDeleted1),
               TF(field.CanBeDeleted2), field.CheckSum, FirstUpper(field.TRACKCHANGES), NullWhenEmpty(field.APPLYRULE),
               FirstUpper(field.UPDATEPARENTS), NullWhenEmpty(field.MATCHFIELDTYPE), field.FLDTYPE},
              QStringLiteral("Field Details"));
    RegisterPurpose(key, field.Purpose);
    InsertFieldSideRows(field);
}

// Labelid is the object number only for a label that is linked to a field, whose row carries the
// same number in captionLabel; a free label gets 0. The number is the same whichever of the two
// rows is written first.
void TStoreProperty::InsertLabel(TDesignerLabel &label)
{
    InsertRow(QStringLiteral("LABELDETAILS"),
              {QStringLiteral("LabelDetailId"), QStringLiteral("Transid"), QStringLiteral("Name"), QStringLiteral("Caption"),
               QStringLiteral("ParentFrameno"), QStringLiteral("System"), QStringLiteral("CanBeDeleted1"),
               QStringLiteral("CanBeDeleted2"), QStringLiteral("CheckSum"), QStringLiteral("Labelid"),
               QStringLiteral("pleft"), QStringLiteral("ptop"), QStringLiteral("pwidth"), QStringLiteral("pheight"),
               QStringLiteral("FontColor"), QStringLiteral("Fontname"), QStringLiteral("Fontsize"),
               QStringLiteral("FontStrikeout"), QStringLiteral("fontunderline"), QStringLiteral("fontitalic"),
               QStringLiteral("Fontbold")},
              {NewKey(QStringLiteral("LABELDETAILS"), QStringLiteral("LabelDetailId")), m_transId,
               NullWhenEmpty(label.Name.trimmed()), NullWhenEmpty(label.CAPTION), FrameNumber(label.Parent),
               TF(label.System), TF(label.CanBeDeleted1), TF(label.CanBeDeleted2), label.CheckSum,
               label.LinkedField ? IdentityOf(&label) : 0, PositionPercent(&label, QStringLiteral("pleft")),
               PositionPercent(&label, QStringLiteral("ptop")), PositionPercent(&label, QStringLiteral("pwidth")),
               PositionPercent(&label, QStringLiteral("pheight")), label.FORECOLOR, label.FONTNAME,
               Round4(label.FONTSIZE), label.FONTSTRIKEOUT, label.FONTUNDERLINE, label.FONTITALIC, label.FONTBOLD},
              QStringLiteral("Label Details"));
}

void TStoreProperty::InsertPicture(DesignerPicture &picture)
{
    // A picture without a name gets one from the clock. It is set on the object itself, so the
    // next save uses the same name.
    if (picture.Name.isEmpty())
        picture.Name = QStringLiteral("IMAGE%1").arg(GenerateTimeKey());
    // The picture is stored as a small script of "NAME:=value" parts joined by carriage returns. A
    // left edge at an eighth of the parent's width is written as "PLEFT:=12.5".
    const QString script = QStringList{QStringLiteral("NAME:=") + picture.Name,
                                       QStringLiteral("PLEFT:=") + PercentText(PositionPercent(&picture, QStringLiteral("pleft"))),
                                       QStringLiteral("PTOP:=") + PercentText(PositionPercent(&picture, QStringLiteral("ptop"))),
                                       QStringLiteral("PHEIGHT:=") + PercentText(PositionPercent(&picture, QStringLiteral("pheight"))),
                                       QStringLiteral("PWIDTH:=") + PercentText(PositionPercent(&picture, QStringLiteral("pwidth"))),
                                       QStringLiteral("FRAMENO:=%1").arg(FrameNumber(picture.Parent))}
                               .join(u'\r');
    const QVariantList values{NewKey(QStringLiteral("EXPRSET"), QStringLiteral("EXPRSETID")), m_transId, script,
                              PictureMarker};
    // The blanks are taken out of the list of marks, which gives ":v0,:v1,:v2,:v3"; the marks
    // themselves are unchanged, so binding works as elsewhere.
    RunSQL(QStringLiteral("INSERT INTO EXPRSET(EXPRSETID,TRANSID,EXPRESSION,QUERYMASTERID) VALUES (")
               + Placeholders(values.size()).remove(u' ') + u')',
           QStringLiteral("Saving Image Details"), values);
}

// Uses the keys handed out by RegisterExpression, which the rows written earlier already contain;
// a new key here would break those references.
void TStoreProperty::InsertExpressions()
{
    for (const KeyedText &expression : std::as_const(m_expressions))
        InsertRow(QStringLiteral("REPEXPR"),
                  {QStringLiteral("Exprid"), QStringLiteral("Transid"), QStringLiteral("Expression")},
                  {expression.Key, m_transId, expression.Text.trimmed()}, QStringLiteral("Expression Details"));
}

// Blank purposes are dropped here. DEFID holds the key of the row described, while the purpose row
// gets a key of its own.
void TStoreProperty::InsertPurposes()
{
    for (const KeyedText &purpose : std::as_const(m_purposes)) {
        if (purpose.Text.trimmed().isEmpty())
            continue;
        InsertRow(QStringLiteral("PURPOSE"),
                  {QStringLiteral("PURPOSEID"), QStringLiteral("TRANSID"), QStringLiteral("DEFID"), QStringLiteral("PURPOSE")},
                  {NewKey(QStringLiteral("PURPOSE"), QStringLiteral("PURPOSEID")), m_transId, purpose.Key, purpose.Text},
                  QStringLiteral("Purpose Details"));
    }
}

// -- Delete ----------------------------------------------------------------------------------------------------

void TStoreProperty::DeleteDocument(const QString &transId)
{
    // An empty id ends the method at once, which is the normal case for a document that was never
    // saved. The id is trimmed and put in upper case here because DeleteRows compares it with the
    // columns in that form.
    const QString upper = transId.trimmed().toUpper();
    if (upper.isEmpty())
        return;
    if (!m_genQuery || !Database)
        BindConnection();
    // Inside a running transaction, as during a save, the deletes join it and are left for its
    // owner to commit. Called on its own, the method opens a transaction and commits it only after
    // all the deletes have passed.
    if (Database->InTransaction()) {
        DeleteRows(upper);
        return;
    }
    TransactionGuard transaction(*Database);
    DeleteRows(upper);
    transaction.Commit();
}

void TStoreProperty::DeleteApprovals(const QString &transId)
{
    const QString upper = transId.trimmed().toUpper();
    if (upper.isEmpty())
        return;
    auto exists = [&](const char *table) { return SchemaCatalogue::TableExists(DatabaseName, QLatin1String(table)); };
    // The conditions are found through the approval rows, so their expressions have to be deleted
    // before those rows are.
    if (exists("REPEXPR") && exists("APPROVALDEF"))
        RunIgnoringErrors(QStringLiteral("DELETE FROM REPEXPR WHERE EXPRID IN(SELECT APPROVALCONDITION FROM APPROVALDEF "
                                         "WHERE UCase(TRIM(TRANSID)) =:v0)"),
                          {upper});
    if (exists("APPROVALDEF"))
        RunIgnoringErrors(QStringLiteral("DELETE FROM APPROVALDEF WHERE UCase(Trim(Transid)) =:v0"), {upper});
    if (exists("OPERATIONDEF"))
        RunIgnoringErrors(QStringLiteral("DELETE FROM OPERATIONDEF WHERE UCase(Trim(Transid)) =:v0"), {upper});
}

void TStoreProperty::DeleteRows(const QString &upperTransId)
{
    // Builds one delete on the trimmed, upper-case id. The table and column names come from the
    // calls below and only the id is bound. The column is passed separately because some tables
    // name it differently, such as SOURCETRANSID or TRANSTYPE.
    auto remove = [&](const QString &table, const QString &column, const QString &extra = {}) {
        RunSQL(QStringLiteral("delete from ") + table + QStringLiteral(" where UCase(TRIM(") + column
                   + QStringLiteral(")) = :v0") + extra,
               table, {upperTransId});
    };
    DeleteApprovals(upperTransId);
    remove(QStringLiteral("LINKENTRYDOCDETAIL"), QStringLiteral("SOURCETRANSID"));
    remove(QStringLiteral("LINKENTRYDOC"), QStringLiteral("SourceTransid"));
    // Group maps taken out of the design have a generated IView each. If one of them cannot be
    // removed, the loop ends without passing the error on and the deletes below still run.
    for (TDesignerMatchForm *map : std::as_const(RemovedGroupMaps)) {
        try {
            DeleteQuery(map->GeneratedQueryId);
        } catch (const std::exception &) {
            break;   // the remaining generated IViews stay
        }
    }
    remove(QStringLiteral("MATCHRELATION"), QStringLiteral("TRANSID"));
    remove(QStringLiteral("MATCHDEF"), QStringLiteral("TRANSID"));
    remove(QStringLiteral("FILLGRID"), QStringLiteral("TRANSID"));
    remove(QStringLiteral("SQLGRIDMAP"), QStringLiteral("TRANSID"));
    // The print-format designer keeps its own rows in INPUTSQL (".RTF" field names); they stay.
    remove(QStringLiteral("INPUTSQL"), QStringLiteral("TRANSID"),
           QStringLiteral(" and UCase(TRIM(FIELDNAME)) NOT LIKE '%.RTF'"));
    // This takes the menu rows of the document and its buttons, rights and links included. A save
    // restores them from what ReadKeptValues read beforehand.
    remove(QStringLiteral("KORVEXFUNCTIONS"), QStringLiteral("TRANSID"));
    remove(QStringLiteral("SEARCHDETAILS"), QStringLiteral("TRANSID"));
    remove(QStringLiteral("ENTRYDOCCONTROL"), QStringLiteral("TRANSID"));
    remove(QStringLiteral("UPDATEDETAILS"), QStringLiteral("TRANSID"));
    remove(QStringLiteral("LABELDETAILS"), QStringLiteral("TRANSID"));
    remove(QStringLiteral("SEQUENCE"), QStringLiteral("TRANSTYPE"));
    remove(QStringLiteral("FROMLISTVALUES"), QStringLiteral("TransType"));
    remove(QStringLiteral("REPEXPR"), QStringLiteral("Transid"));
    remove(QStringLiteral("[PARAMETERS]"), QStringLiteral("Transid"));
    remove(QStringLiteral("TRACKFIELDS"), QStringLiteral("TRANSID"));
    remove(QStringLiteral("RESIZESPLIT"), QStringLiteral("TRANSID"));
    remove(QStringLiteral("SPLITMASTER"), QStringLiteral("TRANSID"));
    remove(QStringLiteral("SUBFORMDEF"), QStringLiteral("TRANSID"));
    remove(QStringLiteral("FRAMEDETAILS"), QStringLiteral("TRANSID"));
    remove(QStringLiteral("RELATIONDETAILS"), QStringLiteral("TRANSID"));
    remove(QStringLiteral("TRANSDEFMASTER"), QStringLiteral("TRANSID"));
    remove(QStringLiteral("EXPRSET"), QStringLiteral("TRANSID"));
    // The migration's conversion map marks its own rows with IDMAP and EXTRAMAP "T"; they stay. An empty mark
    // counts as not set.
    RunSQL(QStringLiteral("delete from DOSTOKORVEXMAP where (UCase(TRIM(Nz(IDMAP,''))) <> 'T' OR EXTRAMAP IS NULL "
                          "OR UCase(TRIM(EXTRAMAP)) <> 'T') AND UCase(TRIM(KorvexTransId)) = :v0"),
           QStringLiteral("DOSTOKORVEXMAP"), {upperTransId});
    remove(QStringLiteral("PURPOSE"), QStringLiteral("TRANSID"));
}

// -- Schema changes ---------------------------------------------------------------------------------------------

void TStoreProperty::ListSchemaChanges()
{
    // Compares each saved field with its state at the last save and fills two kinds of list: the
    // column lists for the table step, and ChangeList for the user. All are emptied first, so the
    // method can be repeated after each change. In Copy To mode they stay empty.
    ChangeList.clear();
    DroppedColumns.clear();
    ChangedNames.clear();
    FormerNames.clear();
    ResizedColumns.clear();
    RevertList.clear();
    if (CopyToMode)
        return;
    // A saved field that now lies in a container of another table leaves its column, and the column's values,
    // behind; it is listed as such and cannot be taken back here. One that came back to its table is no change.
    QList<TDesignerField *> moved;
    for (TDesignerField *field : std::as_const(RemovedFields))
        if (Objects.contains(field) && TableOf(*field).compare(field->DeletedTableName, Qt::CaseInsensitive) != 0)
            moved << field;
    for (DesignObject *object : std::as_const(Objects)) {
        // A field without an old name was never saved and has no column yet, so there is nothing
        // to compare.
        if (object->Kind() != DesignKind::Field || object->OldName.isEmpty())
            continue;
        auto *field = static_cast<TDesignerField *>(object);
        if (moved.contains(field)) {
            const QString column = field->OldName;
            // The entry gives the old table and column and then the new table, for example
            // "orders.qty ( lines ) ". The column itself is added to DroppedColumns by the last
            // loop.
            ChangeList.append({ChangeText(field->Name, 100,
                                          field->DeletedTableName + u'.' + column + QStringLiteral(" ( ")
                                              + TableOf(*field) + QStringLiteral(" ) "),
                                          QStringLiteral("moved")),
                               true});
            RevertList.append(field);
            continue;
        }
        if (field->SourceKey.toLower().startsWith(u't') && field->IsNew)
            continue;
        const QString entry = NameAndTable(field->Name, TableOf(*field));
        QString text;
        // The tests form one chain, so a field with several changes gets a single entry, for the
        // first test that applies: data type, saving, source key, name, then width.
        if (First(field->DataType).toLower() != First(field->OldDataType).toLower()) {
            DroppedColumns << entry;
            text = ChangeText(field->Name, 100,
                              field->DataType + QStringLiteral(" ( ") + field->OldDataType + QStringLiteral(" ) "),
                              QStringLiteral("datatype"));
        } else if (field->SaveValue != field->SavedSaveValue) {
            DroppedColumns << entry;
            text = ChangeText(field->Name, 100, QStringLiteral(" "), QStringLiteral("deleted"));
        } else if (First(field->SourceKey.trimmed()).toLower() != First(field->OldSourceKey.trimmed()).toLower()) {
            DroppedColumns << entry;
            text = ChangeText(field->Name, 100, QStringLiteral("Integer ( ") + field->DataType + QStringLiteral(" ) "),
                              QStringLiteral("sourcekey"));
        } else if (field->Name != field->OldName) {
            // ChangedNames and FormerNames belong together by position. A field Price of table
            // Orders renamed to Rate adds "rate,orders" to the first and "price" to the second, so
            // neither may be added to alone.
            ChangedNames << entry;
            FormerNames << field->OldName.toLower();
            text = ChangeText(field->Name, 50, field->Name + QStringLiteral(" ( ") + field->OldName + QStringLiteral(" ) "),
                              QStringLiteral("name"));
        } else if (field->DataWidth != field->OldWidth || field->Decimals != field->OldDecimals) {
            // A change of decimals alone is listed here as well. A width changed from 10 to 20
            // reads "20 ( 10 ) ".
            ResizedColumns << entry;
            text = ChangeText(field->Name, 150,
                              QStringLiteral("%1 ( %2 ) ").arg(field->DataWidth).arg(field->OldWidth),
                              QStringLiteral("width"));
        } else {
            continue;
        }
        // Both lists grow together here and in the branch for moved fields, so a position in
        // ChangeList is also the position of its field in RevertList. RevertChange depends on
        // this.
        ChangeList.append({text, true});
        RevertList.append(field);
    }
    // The column is dropped under the name it was saved with.
    for (TDesignerField *field : std::as_const(RemovedFields))
        if (!Objects.contains(field) || moved.contains(field))
            DroppedColumns << NameAndTable(field->OldName.isEmpty() ? field->Name : field->OldName,
                                           field->DeletedTableName);
}

// position is an index into the lists as ListSchemaChanges last filled them. The field gets its
// saved values back, but the lists are not touched, so ListSchemaChanges has to run again before
// the tables are changed.
void TStoreProperty::RevertChange(int position)
{
    if (position < 0 || position >= RevertList.size())
        throw Exception(QStringLiteral("Error while reverting the values"));
    TDesignerField &field = *RevertList[position];
    field.Name = field.OldName;
    field.DataWidth = field.OldWidth;
    field.Decimals = field.OldDecimals;
    field.SaveValue = field.SavedSaveValue;
    field.DataType = field.OldDataType;
    field.SourceKey = field.OldSourceKey;
    field.ModeOfEntry = field.SavedModeOfEntry;
    field.SourceField = field.SavedSourceField;
    field.SourceTable = field.SavedSourceTable;
    field.LinkField = field.SavedLinkField;
}

// To be called after a successful save; SaveDocument does not do it. The current values become the
// ones ListSchemaChanges compares with, so without this call the same changes would be listed
// again. In Copy To mode it does nothing, because the copy was saved and the original's state
// still stands.
void TStoreProperty::MarkSaved()
{
    if (CopyToMode)
        return;
    auto markSaved = [](DesignObject *object) {
        switch (object->Kind()) {
        case DesignKind::Field: {
            auto *field = static_cast<TDesignerField *>(object);
            field->OldName = field->Name;
            field->OldDataType = field->DataType;
            field->OldWidth = field->DataWidth;
            field->OldDecimals = field->Decimals;
            field->OldSourceKey = field->SourceKey;
            field->SavedSaveValue = field->SaveValue;
            field->SequenceLoadedNumbers = field->SequenceLastNumbers;
            field->IsNew = false;
            break;
        }
        case DesignKind::Frame:
        case DesignKind::Button:
        case DesignKind::FillGrid:
        case DesignKind::Label:
        case DesignKind::LED:
        case DesignKind::MatchForm:
        case DesignKind::UpdateDetails:
            // The kinds listed above share this base class, which holds the flag. AssignMapKeys
            // reads it to tell a map that is already stored from a new one.
            static_cast<OwnedDesignObject *>(object)->IsNew = false;
            break;
        default:
            break;
        }
    };
    for (DesignObject *object : std::as_const(Objects))
        markSaved(object);
    // Containers are kept in their own list, so they need a second loop.
    for (TDesignerFrame *frame : std::as_const(Frames))
        markSaved(frame);
    if (Document) {
        // The next save deletes the old rows under this id, so it must be the id just written,
        // trimmed in the same way as there.
        Document->SavedTRANSID = Document->TRANSID.trimmed();
        Document->SavedTRANSDESC = Document->TRANSDESC.trimmed();
    }
}

// Lends this object's statement runner and key source to TStoreQuery, so its statements share the
// journal, the counter and the reserved keys. The functions hold a pointer to this object, so the
// sink must not outlive it.
TDesignRowSink TStoreProperty::RowSink()
{
    TDesignRowSink sink;
    sink.DatabaseName = DatabaseName;
    sink.Owner = Owner;
    sink.Progress = Progress;
    sink.RunSQL = [this](const QString &statement, const QString &word, const QVariantList &values) {
        RunSQL(statement, word, values);
    };
    sink.NewKey = [this](const QString &table, const QString &column) { return NewKey(table, column); };
    return sink;
}

// A new menu writer is made for each save, so its list of parent records starts empty and holds
// nothing of another document. The key function points back to this object, which owns the writer.
void TStoreProperty::OpenMenuQueries()
{
    m_menu = std::make_unique<TStoreMenu>(DatabaseName, Owner, [this](const QString &table, const QString &column) {
        return NewKey(table, column);
    });
    m_menu->CopyToMode = CopyToMode;
    m_menu->OpenMenuQueries();
}

// The document model records no menu node of its own: the stored row gives its folder, tree order, hidden setting
// and option type, so the node keeps its place while it stays under that folder.
void TStoreProperty::InsertMenuRow()
{
    // The permission strings of the node are left empty, both the held and the loaded ones, so
    // they show no change by the designer; the rights come from the stored row passed along with
    // it.
    TDocumentNode node;
    node.Folder = m_parentFolderId;
    node.Caption = Document->TRANSDESC;
    node.TransId = m_transId;
    // Without a stored row these stay empty, and the document then gets its place as a new last
    // child of its folder.
    if (m_storedNode) {
        node.LoadedFolder = m_storedNode->ParentId;
        node.StoredTreeOrder = m_storedNode->TreeOrder;
        node.Hidden = m_storedNode->Hidden;
        node.OptionType = m_storedNode->OptionType;
    }
    m_menu->WriteDocumentNode(node, m_parentTreeOrder, m_storedNode);
}

// A button keeps the link and the rights of its stored row; the designer edits neither.
void TStoreProperty::InsertButtonRows(TDesignerButton &button)
{
    // The stored rows are keyed by trimmed lower-case name. The old name is tried first, so a
    // button renamed from Post to Approve still finds its row under "post"; the current name is
    // the second try.
    auto it = m_storedButtons.constFind(button.OldName.trimmed().toLower());
    if (it == m_storedButtons.constEnd())
        it = m_storedButtons.constFind(button.Name.trimmed().toLower());
    // A button without a stored row is new and is written with the default link and rights. The
    // document's menu row must have been written before, because the button inherits from it.
    if (it == m_storedButtons.constEnd())
        m_menu->WriteButtonNode(button, m_transId);
    else
        m_menu->WriteButtonNode(button, m_transId, it->LinkId, it->UserPermissions, it->DisableParent);
    InsertSearchRows(button);
}

// The id arrives as text and is turned into a number; a text that is not a number becomes 0. The
// statements run on the connection set here, so within a save they belong to its transaction.
void TStoreProperty::DeleteQuery(const QString &queryMasterId)
{
    TStoreQuery store(RowSink());
    store.Database = Database;
    store.DeleteQueryById(queryMasterId.trimmed().toLongLong(), true);
}

// Saves an IView through a short-lived TStoreQuery. Unlike the two methods below, it reports a
// failed connection in the progress window and answers false where they let the exception pass.
bool TStoreProperty::SaveQuery(const QString &storedName, const QString &folderId)
{
    try {
        BindConnection();
    } catch (const std::exception &e) {
        if (Progress)
            Progress->AddMessage(QString::fromStdString(e.what()));
        Status(QStringLiteral("Error"), QStringLiteral("  "), QStringLiteral("Error While Saving"));
        return false;
    }
    // Reserved keys count for one save only, so those of an earlier document or IView are released
    // before new ones are drawn.
    m_usedKeys.clear();
    m_counter = 0;
    TStoreQuery store(RowSink());
    store.Database = Database;
    store.Objects = IViewObjects;
    store.SnapshotWanted = SnapshotWanted;
    store.RealSave = RealSave;
    store.CopyToMode = CopyToMode;
    if (Progress)
        Progress->Show();
    return store.SaveQuery(storedName, folderId);
}

bool TStoreProperty::RemoveQuery(const QString &name, bool dropSnapshot)
{
    // Must come before Database is handed over, since this call fills it when the caller has not
    // set one.
    BindConnection();
    TStoreQuery store(RowSink());
    store.Database = Database;
    return store.RemoveQuery(name, dropSnapshot);
}

// Ends an edit of the IView with the given key by passing the outcome on to TStoreQuery. Nothing
// is kept here between the start and the end of an edit, so a new store object is enough.
void TStoreProperty::EndQueryEdit(bool accepted, qint64 queryMasterId)
{
    BindConnection();
    TStoreQuery store(RowSink());
    store.Database = Database;
    store.EndQueryEdit(accepted, queryMasterId);
}
