#include "query/uStoreIView.h"

#include "docstore/uDbCall.h"
#include "docstore/uStoreData.h"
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
    const QString t = StripSeparators(text).trimmed();
    if (t.isEmpty()) {
        value = 0;
        return true;
    }
    bool ok = false;
    value = t.toDouble(&ok);
    return ok;
}

} // namespace

TStoreIView::TStoreIView() = default;
TStoreIView::~TStoreIView() = default;

TDatabase &TStoreIView::db() const
{
    TDatabase *d = Database ? Database : TDatabase::Find(DatabaseName);
    if (!d)
        throw EDatabaseError(QStringLiteral("DM or databasename not set"));
    return *d;
}

bool TStoreIView::onValueRow() const
{
    return Grid && Grid->Row() >= Grid->FixedRows() && Grid->Tag(Grid->Row()).contains(ValueTag);
}

int TStoreIView::columnOf(const QString &name) const
{
    const QString wanted = name.trimmed();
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
    QString plain = caption.trimmed().toLower();
    if (const qsizetype amp = plain.indexOf(u'&'); amp >= 0)
        plain.remove(amp, 1);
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
    if (Evaluator) {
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
        resetEdit();
        ShowMessage(QStringLiteral("Column not found [proc EditColumn]"));
        return;
    }
    m_editColumn = ColumnNames[col - 1];
    const QString cell = Grid->Cell(col, Grid->Row());
    if (SplitMode() && !CellNumber(cell, m_oldValue))
        m_oldValue = 0;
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
    if (!table.isEmpty() && !SqlDialect::IsValidIdent(table))
        throw Exception(QStringLiteral("Invalid name: ") + table);
    const int idCol = columnOf(table + QStringLiteral("id"));
    if (table.isEmpty() || idCol < 1) {
        ShowMessage(table + QStringLiteral("id not found in grid"));
        return;
    }
    double id = 0;
    if (!CellNumber(Grid->Cell(idCol, Grid->Row()), id))
        id = 0; // no record of that id: the split does nothing
    m_splitField = field.trimmed();
    m_splitTable = table;
    m_splitRecordId = id;
    EditColumn(transId, field, caption);
    if (!m_editing)
        resetEdit();
}

void TStoreIView::CommitEdit(const QString &text)
{
    if (!m_editing)
        return;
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
        if (!CellNumber(text, m_newValue))
            m_newValue = TextToFloat(StripSeparators(text).trimmed()); // the conversion error of the runtime
        splitRecord();
        if (OnRefresh)
            OnRefresh();
        return;
    }
    const QString column = m_editColumn;
    SetColumnValue(column, text);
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
    m_editing = false;
    m_editColumn.clear();
    m_splitField.clear();
    m_splitTable.clear();
    m_splitRecordId = 0;
}

void TStoreIView::splitRecord()
{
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
    struct CloseQuery
    {
        TQuery &q;
        ~CloseQuery()
        {
            q.Close();
            q.SetSQL(QString());
        }
    } close{q};
    // Both halves or neither.
    TransactionGuard guard(d);
    q.Open();
    if (q.Eof())
        return;
    std::vector<QVariant> values;
    for (int i = 0; i < q.FieldCount(); ++i)
        values.push_back(q.Fields(i).Value());
    q.Edit();
    q.FieldByName(m_splitField).SetAsFloat(m_newValue);
    q.Post();
    q.Append();
    for (int i = 0; i < q.FieldCount(); ++i)
        q.Fields(i).SetValue(values[size_t(i)]);
    q.FieldByName(key).SetAsFloat(double(GenerateRecordId(table, 0)));
    q.FieldByName(m_splitField).SetAsFloat(m_oldValue - m_newValue);
    q.Post();
    guard.Commit();
}

void TStoreIView::PostRecord(const QString &transId, double recordId)
{
    if (!onValueRow() || !DataModule)
        return;
    const QString type = transId.trimmed();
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
            QChar Type;
            bool Key;
            int Frame;
        };
        std::vector<Field> fields;
        TQuery &q = *DataModule->Query(QStringLiteral("workquery"));
        q.Close();
        q.SetDatabaseName(DatabaseName);
        q.SetSQL(QStringLiteral("Select Name, SaveTableName, Type, SourceKey, FrameNo from [parameters] "
                                "where lower(transid) = :t"));
        q.ParamByName(QStringLiteral("t")).SetAsString(type.toLower());
        for (q.Open(); !q.Eof(); q.Next()) {
            const QString t = q.FieldByName(QStringLiteral("Type")).AsString().trimmed().toLower();
            fields.push_back({q.FieldByName(QStringLiteral("Name")).AsString().trimmed(),
                              q.FieldByName(QStringLiteral("SaveTableName")).AsString().trimmed(),
                              t.isEmpty() ? QChar(u'c') : t.front(),
                              IsYesFlag(q.FieldByName(QStringLiteral("SourceKey")).AsString()),
                              int(q.FieldByName(QStringLiteral("FrameNo")).AsInteger())});
        }
        q.Close();
        TStoreData &store = *doc.Store;
        for (qsizetype i = 0; i < ColumnNames.size(); ++i) {
            const Field *f = nullptr;
            for (const Field &candidate : fields)
                if (candidate.Name.compare(ColumnNames[i].trimmed(), Qt::CaseInsensitive) == 0)
                    f = &candidate;
            if (!f)
                continue;
            QString value = Grid->Cell(int(i) + 1, Grid->Row());
            if (i < ColumnTypes.size() && ColumnTypes[i].toLower() == u'n')
                value = StripSeparators(value);
            int row = 0;
            for (const auto &r : store.Fields)
                if (r->FieldName.compare(f->Name, Qt::CaseInsensitive) == 0 && r->RecordId == recordId) {
                    row = r->Row;
                    break;
                }
            const int at = store.IndexOfFieldInTable(f->Name, f->Table, row);
            const double id = at >= 0 ? store.Fields[size_t(at)]->IdValue : 0;
            const double oldId = at >= 0 ? store.Fields[size_t(at)]->OldIdValue : 0;
            const QString oldValue = at >= 0 ? store.Fields[size_t(at)]->OldValue : QString();
            store.StoreField(f->Name, f->Type, f->Table, value, oldValue, row, id, oldId, f->Frame, recordId, f->Key);
        }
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
        try {
            doc.ResetDocument();
        } catch (...) {
            // The document is rebuilt at the next post.
        }
        ShowMessage(QString::fromUtf8(e.what()));
    }
}
