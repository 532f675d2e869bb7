#include "docstore/UImportFromSql.h"

#include "docstore/uDbCall.h"
#include "docstore/uStoreData.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/TQuery.h"
#include "platform/TransactionGuard.h"

#include <cmath>

TImportFromSql::TImportFromSql() = default;
TImportFromSql::~TImportFromSql() = default;

void TImportFromSql::SetTransId(const QString &transId)
{
    TransId = transId;
    if (!DataModule || DatabaseName.isEmpty())
        throw Exception(QStringLiteral("Database Error"));
    Document = std::make_unique<TDbCall>();
    Document->DataModule = DataModule;
    Document->DatabaseName = DatabaseName;
    Document->SetTransId(transId);
}

void TImportFromSql::Step()
{
    if (Progress)
        Progress(m_position, m_maximum,
                 QString::number(m_maximum > 0 ? 100.0 * m_position / m_maximum : 0.0, 'f', 2) + u'%');
    ++m_position;
}

void TImportFromSql::PostQueryResult()
{
    if (!ResultQuery)
        throw Exception(QStringLiteral("Result Query is not set!"));
    if (!Document || !TransactionDatabase)
        throw Exception(QStringLiteral("Database Error"));
    try {
        ResultQuery->Close();
        ResultQuery->Open();
    } catch (const Exception &) {
        throw Exception(QStringLiteral("Invalid SQL Statement :") + SQL);
    }
    const std::vector<TFieldDef> &defs = Document->Store->AllDefinitions;
    const int rows = ResultQuery->RecordCount();
    bool anyField = false;
    for (const TFieldDef &d : defs)
        anyField = anyField || (!d.SaveTableName.isEmpty() && ResultQuery->HasField(d.Name.toLower()));
    if (rows > 0 && !anyField)
        throw Exception(QStringLiteral("No column of the result names a field of ") + TransId);
    m_position = 0;
    m_maximum = rows * int(defs.size()) + int(std::lround(rows / 100.0));
    RowsProcessed = rows;
    DocumentsPosted = 0;
    ResultQuery->First();
    while (!ResultQuery->Eof()) {
        GatherDocument();
        SaveDocument();
        Document->ResetDocument();
        ++DocumentsPosted;
    }
}

void TImportFromSql::GatherDocument()
{
    TQuery &q = *ResultQuery;
    TStoreData &store = *Document->Store;
    const bool grouped = !GroupField.isEmpty();
    const QString group = grouped ? q.FieldByName(GroupField).AsString() : QString();
    const bool idColumns = TransId.toLower() != u"vchsl";
    for (int row = 1;; ++row) {
        for (const TFieldDef &d : store.AllDefinitions) {
            Step();
            if (row != 1 && !d.AsGrid.startsWith(u't', Qt::CaseInsensitive))
                continue;
            if (d.SaveTableName.isEmpty() || !q.HasField(d.Name.toLower()))
                continue;
            const TField column = q.FieldByName(d.Name.toLower());
            if (d.SourceKey)
                store.StoreField(d.Name, d.Type, d.SaveTableName, QString(), QString(), row, column.AsFloat(), 0,
                                 d.FrameNo, 0, true);
            else
                store.StoreField(d.Name, d.Type, d.SaveTableName, column.AsString(), QString(), row, 0, 0, d.FrameNo,
                                 0, false);
            const QString idName = d.SaveTableName + QStringLiteral("id");
            if (idColumns && q.HasField(idName) && q.FieldByName(idName).AsFloat() != 0)
                store.StoreField(idName, u'n', d.SaveTableName, q.FieldByName(idName).AsString(), QString(), row, 0,
                                 0, d.FrameNo, 0, false);
        }
        q.Next();
        if (q.Eof() || !grouped || q.FieldByName(GroupField).AsString() != group)
            return;
    }
}

void TImportFromSql::SaveDocument()
{
    QString text;
    {
        TransactionGuard tx(*TransactionDatabase);
        Document->SaveDocument();
        if (Document->ValidationText.isEmpty()) {
            tx.Commit();
            return;
        }
        text = Document->ValidationText;
    } // rolled back
    ShowMessage(QStringLiteral("Transaction not saved. ") + text);
}
