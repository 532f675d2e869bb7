/*
 * Turns script commands on the current grid row into cell edits, the split of a stored record, or
 * a re-save of a stored document. An edit has two halves: EditColumn or SplitRow notes what is
 * being edited and asks the window for its panel, and CommitEdit later writes the cell, or splits
 * the record when a split field is set. Values written to cells are also kept by row and column,
 * and PostRecord takes its changes from that list. The split and the post each write inside a
 * TransactionGuard and keep their changes only when Commit is reached.
 */
#include "query/uStoreIView.h"

#include "docstore/uDbCall.h"
#include "docstore/uStoreData.h"
#include "expr/EvalNumbers.h"
#include "expr/UKorvexEVAL.h"
#include "foundation/CurrentValues.h"
#include "foundation/TKorvexQueryDM.h"
#include "foundation/uConnection.h"
#include "foundation/uGeneralFunctions.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/SqlDialect.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"
#include "platform/TransactionGuard.h"
#include "query/ResultGrid.h"

#include <vector>

namespace {

const QString ValueTag = QStringLiteral("[v]");

// A number of a cell or an edit: "," separators removed, empty 0; false when it is no number.
bool CellNumber(const QString &text, double &value)
{
    // "1,250.5" reads as 1250.5. A blank cell succeeds with 0, so callers see false only for text
    // such as "abc".
    const QString t = StripSeparators(text).trimmed();
    if (t.isEmpty()) {
        value = 0;
        return true;
    }
    bool ok = false;
    value = t.toDouble(&ok);
    return ok;
}

// A typed quantity or a stored value as an exact decimal: "," separators removed, empty 0. A text that is no number
// raises the runtime's conversion error.
EvalNumbers::Decimal DecimalOf(const QString &text)
{
    const QString t = StripSeparators(text).trimmed();
    // This conversion comes first for its exception: bad text stops here. Its result is used only
    // when ReadDecimal cannot take the text.
    const double value = TextToFloat(t);
    EvalNumbers::Decimal d;
    return t.isEmpty() ? EvalNumbers::Decimal{} : EvalNumbers::ReadDecimal(t, d) ? d : EvalNumbers::FromDouble(value);
}

EvalNumbers::Decimal DecimalOf(const QVariant &stored)
{
    // Floating-point fields convert directly. Other types go through their text, so a null one,
    // whose text is empty, counts as 0.
    if (stored.typeId() == QMetaType::Double || stored.typeId() == QMetaType::Float)
        return EvalNumbers::FromDouble(stored.toDouble());
    return DecimalOf(stored.toString());
}

} // namespace

// Both are defined here because m_docCall is a unique_ptr to TDbCall, which the header only
// forward-declares; destroying it needs the complete type.
TStoreIView::TStoreIView() = default;
TStoreIView::~TStoreIView() = default;

TDatabase &TStoreIView::db() const
{
    // A connection set explicitly wins over the lookup by name. With neither, this raises, so
    // callers use the reference without a check.
    TDatabase *d = Database ? Database : TDatabase::Find(DatabaseName);
    if (!d)
        throw EDatabaseError(QStringLiteral("DM or databasename not set"));
    return *d;
}

bool TStoreIView::onValueRow() const
{
    // The tag only has to contain the mark, so it may carry other text as well. A missing grid and
    // the fixed rows are refused, which lets callers use Grid freely after this test.
    return Grid && Grid->Row() >= Grid->FixedRows() && Grid->Tag(Grid->Row()).contains(ValueTag);
}

int TStoreIView::columnOf(const QString &name) const
{
    const QString wanted = name.trimmed();
    // The first match wins, and the result counts from 1: the name at position 0 is grid column 1.
    // Callers therefore index ColumnNames and ColumnTypes with the result minus 1.
    for (qsizetype i = 0; i < ColumnNames.size(); ++i)
        if (ColumnNames[i].trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
            return int(i) + 1;
    return -1;
}

void TStoreIView::ClearOptions()
{
    m_options.clear();
    if (OnOptionsChanged)
        OnOptionsChanged();
}

void TStoreIView::AddOption(const QString &caption)
{
    // The menu mark "&" is taken out of the stored caption before comparing, so adding "Print"
    // while "&Print" is listed changes nothing. The comparison respects case.
    for (const QString &o : std::as_const(m_options)) {
        QString plain = o;
        if (const qsizetype amp = plain.indexOf(u'&'); amp >= 0)
            plain.remove(amp, 1);
        if (plain == caption)
            return;
    }
    m_options << caption;
    if (OnOptionsChanged)
        OnOptionsChanged();
}

void TStoreIView::OptionClick(const QString &caption)
{
    // Scripts receive the caption trimmed, in lower case and without its first "&": "&Print All"
    // arrives as "print all".
    QString plain = caption.trimmed().toLower();
    if (const qsizetype amp = plain.indexOf(u'&'); amp >= 0)
        plain.remove(amp, 1);
    // The name is read before and after the event, and a query opens only if it changed in
    // between. Without this, a name left from an earlier click would open its query again on every
    // option.
    const QString before = Evaluator ? Evaluator->GetVariable(QStringLiteral("nextqueryname")) : QString();
    if (OnLoadRowVariables && Grid)
        OnLoadRowVariables(Grid->Row());
    if (OnEvent)
        OnEvent(QStringLiteral("onclick"), plain);
    const QString after = Evaluator ? Evaluator->GetVariable(QStringLiteral("nextqueryname")) : QString();
    if (after != before && !after.trimmed().isEmpty() && OnOpenNextQuery)
        OnOpenNextQuery();
}

void TStoreIView::SetColumnValue(const QString &column, const QString &value)
{
    if (!onValueRow())
        return;
    const int col = columnOf(column);
    if (col < 1)
        return;
    Grid->SetCell(col, Grid->Row(), value);
    // This entry is what lets PostRecord tell a typed value from one the row merely shows. A
    // second value for the same cell replaces the first.
    m_typed.insert({Grid->Row(), col}, value);
    if (Evaluator) {
        // A column without a type letter counts as text. For type "n" the cell keeps "1,250" while
        // the evaluator gets 1250.
        const QChar type = col - 1 < ColumnTypes.size() ? ColumnTypes[col - 1].toLower() : QChar(u'c');
        Evaluator->RegisterVariable(ColumnNames[col - 1], type, type == u'n' ? StripSeparators(value) : value);
    }
}

void TStoreIView::EditColumn(const QString &transId, const QString &column, const QString &caption)
{
    if (transId.trimmed().isEmpty() || !onValueRow())
        return;
    const int col = columnOf(column);
    if (col < 1) {
        // SplitRow sets its split fields before calling here, so a failure must clear them too, or
        // the next commit would be taken for a split.
        resetEdit();
        ShowMessage(QStringLiteral("Column not found [proc EditColumn]"));
        return;
    }
    m_editColumn = ColumnNames[col - 1];
    const QString cell = Grid->Cell(col, Grid->Row());
    // Set before the hook runs, so a window that asks Editing() while opening the panel gets true.
    m_editing = true;
    const QChar type = col - 1 < ColumnTypes.size() ? ColumnTypes[col - 1].toLower() : QChar(u'c');
    if (OnOpenEditPanel)
        OnOpenEditPanel(caption, type, cell);
}

void TStoreIView::SplitRow(const QString &transId, const QString &field, const QString &caption)
{
    if (!onValueRow() || !DataModule)
        return;
    TQuery &q = *DataModule->Query(QStringLiteral("workquery"));
    q.Close();
    q.SetDatabaseName(DatabaseName);
    q.SetSQL(QStringLiteral("Select savetablename from [parameters] where lower(transid) = :t and lower(name) = :n"));
    q.ParamByName(QStringLiteral("t")).SetAsString(transId.trimmed().toLower());
    q.ParamByName(QStringLiteral("n")).SetAsString(field.trimmed().toLower());
    q.Open();
    const QString table = q.Eof() ? QString() : q.Fields(0).AsString().trimmed().toUpper();
    q.Close();
    // A table name cannot be passed as a query parameter; splitRecord builds it into the SQL text,
    // so only a plain identifier may go on.
    if (!table.isEmpty() && !SqlDialect::IsValidIdent(table))
        throw Exception(QStringLiteral("Invalid name: ") + table);
    // The key column is the table name plus "id": table STOCK needs a grid column STOCKID, in any
    // case of letters.
    const int idCol = columnOf(table + QStringLiteral("id"));
    if (table.isEmpty() || idCol < 1) {
        ShowMessage(table + QStringLiteral("id not found in grid"));
        return;
    }
    double id = 0;
    if (!CellNumber(Grid->Cell(idCol, Grid->Row()), id))
        id = 0; // no record of that id: the split does nothing
    // The record is fixed now, from the current row, and the fields are set before EditColumn so
    // that SplitMode() already holds when the panel opens.
    m_splitField = field.trimmed();
    m_splitTable = table;
    m_splitRecordId = id;
    EditColumn(transId, field, caption);
    // EditColumn can return without opening anything, for example on a blank transId; the split
    // must not stay pending then.
    if (!m_editing)
        resetEdit();
}

void TStoreIView::CommitEdit(const QString &text)
{
    if (!m_editing)
        return;
    // Runs on every way out, including an exception from the number check, the split or a script,
    // so the panel never stays open on a finished edit. The state is reset before the window is
    // told.
    struct Done
    {
        TStoreIView *self;
        ~Done()
        {
            self->resetEdit();
            if (self->OnCloseEditPanel)
                self->OnCloseEditPanel();
        }
    } done{this};
    if (SplitMode()) {
        DecimalOf(text); // a text that is no number stops here
        m_newValue = StripSeparators(text).trimmed();
        splitRecord();
        if (OnRefresh)
            OnRefresh();
        return;
    }
    const QString column = m_editColumn;
    SetColumnValue(column, text);
    // Fired after the cell and the evaluator variable are written, so the script already sees the
    // new value.
    if (OnEvent)
        OnEvent(QStringLiteral("afteredit"), column.toLower());
}

void TStoreIView::CancelEdit()
{
    resetEdit();
    if (OnCloseEditPanel)
        OnCloseEditPanel();
}

void TStoreIView::resetEdit()
{
    // m_newValue may stay as it is, since CommitEdit sets it before each split. Typed values also
    // stay: they belong to the grid rows, not to the edit.
    m_editing = false;
    m_editColumn.clear();
    m_splitField.clear();
    m_splitTable.clear();
    m_splitRecordId = 0;
}

void TStoreIView::splitRecord()
{
    // An id of 0 comes from a blank or non-numeric id cell and means there is no record to split.
    if (m_splitTable.isEmpty() || m_splitRecordId == 0 || !DataModule)
        return;
    const QString table = m_splitTable;
    const QString key = table + QStringLiteral("ID");
    TDatabase &d = db();
    TQuery &q = *DataModule->Query(QStringLiteral("workquerylive"));
    q.Close();
    q.SetDatabaseName(DatabaseName);
    q.SetSQL(QStringLiteral("Select * FROM ") + SqlDialect::quoteIdent(table) + QStringLiteral(" WHERE ")
             + SqlDialect::quoteIdent(key) + QStringLiteral(" = :id"));
    q.ParamByName(QStringLiteral("id")).SetAsFloat(m_splitRecordId);
    // Declared before the guard and so destroyed after it: the transaction ends first, then the
    // shared query is closed and emptied.
    struct CloseQuery
    {
        TQuery &q;
        ~CloseQuery()
        {
            q.Close();
            q.SetSQL(QString());
        }
    } close{q};
    // The new record's id is drawn first: the counter has a transaction of its own.
    const double newId = double(GenerateRecordId(table, 0));
    // Both halves or neither.
    TransactionGuard guard(d);
    q.Open();
    if (q.Eof())
        return;
    // Copied before any change, because after Append the query stands on the new record and the
    // old values are out of reach.
    std::vector<QVariant> values;
    for (int i = 0; i < q.FieldCount(); ++i)
        values.push_back(q.Fields(i).Value());
    // With 10 stored and 3.5 typed, the old record keeps 3.5 and the new one gets 6.5. Decimal
    // subtraction matters for fractions: in doubles, 0.3 - 0.1 gives 0.19999999999999998.
    const EvalNumbers::Decimal stored = DecimalOf(q.FieldByName(m_splitField).Value());
    const EvalNumbers::Decimal kept = DecimalOf(m_newValue);
    const EvalNumbers::Decimal rest = EvalNumbers::Subtract(stored, kept);
    q.Edit();
    q.FieldByName(m_splitField).SetAsFloat(kept.ToDouble());
    q.Post();
    q.Append();
    for (int i = 0; i < q.FieldCount(); ++i)
        q.Fields(i).SetValue(values[size_t(i)]);
    // Key and quantity must follow the copy loop, which has just filled in the old id and the
    // undivided quantity.
    q.FieldByName(key).SetAsFloat(newId);
    q.FieldByName(m_splitField).SetAsFloat(rest.ToDouble());
    q.Post();
    guard.Commit();
}

int TStoreIView::recordOf(const TStoreData &store, const QString &name, const QString &table, double documentId) const
{
    const auto same = [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; };
    // A main-table record carries the document's own id, so the row needs no id column for it.
    if (!table.isEmpty() && same(table, store.MainTable))
        return store.IndexOfFieldOfRecord(name, table, documentId);
    if (!table.isEmpty()) {
        // Once the row has an id column, that id alone decides; a non-numeric one gives -1 and
        // does not fall back to the search below.
        if (const int idCol = columnOf(table + QStringLiteral("id")); idCol >= 1) {
            double id = 0;
            return CellNumber(Grid->Cell(idCol, Grid->Row()), id) ? store.IndexOfFieldOfRecord(name, table, id) : -1;
        }
    }
    // Without an id in the row, the table's only record of the document.
    int found = -1;
    for (size_t i = 0; i < store.Fields.size(); ++i) {
        const TFieldRec &r = *store.Fields[i];
        // A second match makes the choice ambiguous and gives -1: with two item lines in the
        // document, nothing says which one the row means.
        if (r.Row >= 1 && same(r.FieldName, name) && same(r.SaveTable, table)) {
            if (found >= 0)
                return -1;
            found = int(i);
        }
    }
    return found;
}

void TStoreIView::PostRecord(const QString &transId, double recordId)
{
    if (!onValueRow() || !DataModule)
        return;
    const QString type = transId.trimmed();
    // The old object is dropped before the new one is built, and the new one is kept only after
    // SetTransId succeeds. If that raises, m_docCall stays empty and the next post builds again,
    // even for the type noted in m_docTransId.
    if (type.compare(m_docTransId, Qt::CaseInsensitive) != 0 || !m_docCall) {
        m_docCall.reset();
        auto call = std::make_unique<TDbCall>();
        call->DataModule = DataModule;
        call->DatabaseName = DatabaseName;
        call->SetTransId(type);
        m_docCall = std::move(call);
        m_docTransId = type;
    }
    TDbCall &doc = *m_docCall;
    // Posting a row re-saves a stored document without the rights of an entry window: who did it is traced.
    if (OnTrace)
        OnTrace(QStringLiteral("# 1#") + Current().CurUserName + QStringLiteral(" posts ") + type
                + QStringLiteral(" record ") + FloatToText(recordId));
    TDatabase &d = db();
    try {
        doc.LoadRecord(recordId);
        struct Field
        {
            QString Name, Table;
        };
        std::vector<Field> fields;
        TQuery &q = *DataModule->Query(QStringLiteral("workquery"));
        q.Close();
        q.SetDatabaseName(DatabaseName);
        q.SetSQL(QStringLiteral("Select Name, SaveTableName from [parameters] where lower(transid) = :t"));
        q.ParamByName(QStringLiteral("t")).SetAsString(type.toLower());
        for (q.Open(); !q.Eof(); q.Next())
            fields.push_back({q.FieldByName(QStringLiteral("Name")).AsString().trimmed(),
                              q.FieldByName(QStringLiteral("SaveTableName")).AsString().trimmed()});
        q.Close();
        // Every typed value finds its record first: a row that names no record of a field's table posts nothing.
        TStoreData &store = *doc.Store;
        const int row = Grid->Row();
        struct Posted
        {
            int At;
            QString Value;
        };
        std::vector<Posted> posted;
        for (qsizetype i = 0; i < ColumnNames.size(); ++i) {
            // The search does not stop at a hit, so among parameters of the same name the last one
            // read is used.
            const Field *f = nullptr;
            for (const Field &candidate : fields)
                if (candidate.Name.compare(ColumnNames[i].trimmed(), Qt::CaseInsensitive) == 0)
                    f = &candidate;
            const int col = int(i) + 1;
            const auto typed = m_typed.constFind({row, col});
            // A value the row only shows is the stored one, which the loaded document already holds.
            if (!f || typed == m_typed.cend() || Grid->Cell(col, row) != *typed)
                continue;
            QString value = *typed;
            if (i < ColumnTypes.size() && ColumnTypes[i].toLower() == u'n')
                value = StripSeparators(value);
            const int at = recordOf(store, f->Name, f->Table, recordId);
            if (at < 0) {
                doc.ResetDocument();
                ShowMessage(QStringLiteral("No stored record for ") + f->Name);
                return;
            }
            posted.push_back({at, value});
        }
        // Only the value is new; the old value, row, ids and key flag are passed back as loaded,
        // so the entry keeps its identity in the store.
        for (const Posted &p : posted) {
            const TFieldRec &r = *store.Fields[size_t(p.At)];
            store.StoreField(r.FieldName, r.FieldType, r.SaveTable, p.Value, r.OldValue, r.Row, r.IdValue,
                             r.OldIdValue, r.FrameNo, r.RecordId, r.IsKey);
        }
        // The inner block ends the transaction before any message appears, so none stays open
        // while the user reads it. A refusal arrives as ValidationText rather than an exception,
        // and skipping Commit then drops the writes.
        QString refused;
        {
            TransactionGuard guard(d);
            doc.SaveDocument();
            refused = doc.ValidationText;
            if (refused.isEmpty())
                guard.Commit();
        }
        doc.ResetDocument();
        if (!refused.isEmpty())
            ShowMessage(QStringLiteral("Transaction not saved. ") + refused);
    } catch (const std::exception &e) {
        // A second failure during the reset is swallowed so that the message of the first one
        // still reaches the user.
        try {
            doc.ResetDocument();
        } catch (...) {
            // The document is rebuilt at the next post.
        }
        ShowMessage(QString::fromUtf8(e.what()));
    }
}
