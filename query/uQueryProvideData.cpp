#include "query/uQueryProvideData.h"

#include "docstore/uDbCall.h"
#include "foundation/CurrentValues.h"
#include "foundation/uDebugForm.h"
#include "foundation/uGeneralFunctions.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/TDatabase.h"
#include "platform/TransactionGuard.h"

TQueryProvideData::TQueryProvideData() = default;
TQueryProvideData::~TQueryProvideData() = default;

std::unique_ptr<TDbCall> TQueryProvideData::CreateDbCall(const QString &transId)
{
    auto call = std::make_unique<TDbCall>();
    call->DataModule = DataModule;
    call->DatabaseName = DatabaseName;
    call->LinkIds = LinkIds;
    call->SetTransId(transId);
    return call;
}

void TQueryProvideData::SetTransId(const QString &transId)
{
    const QString type = transId.trimmed();
    // The link list is part of the pipeline: another list for the same type needs another document too.
    if (m_docCall && type.compare(m_docTransId, Qt::CaseInsensitive) == 0 && m_docCall->LinkIds == LinkIds)
        return;
    m_docCall.reset();
    m_docTransId.clear();
    m_docCall = CreateDbCall(type);
    m_docTransId = type;
}

bool TQueryProvideData::PostRecord(double recordId)
{
    if (!m_docCall)
        return false;
    TDbCall &doc = *m_docCall;
    // Re-posting saves a stored document without the rights of an entry window: who did it is traced.
    Trace(QStringLiteral("# 1#") + Current().CurUserName + QStringLiteral(" re-posts ") + m_docTransId
          + QStringLiteral(" record ") + FloatToText(recordId));
    try {
        TDatabase *db = TDatabase::Find(DatabaseName);
        if (!db)
            throw EDatabaseError(QStringLiteral("DM or databasename not set"));
        doc.LoadRecord(recordId);
        TransactionGuard guard(*db);
        doc.StoreDocument();
        guard.Commit();
        return true;
    } catch (const std::exception &e) {
        try {
            doc.ResetDocument();
        } catch (...) {
            // The next load starts the document afresh.
        }
        ShowMessage(QString::fromUtf8(e.what()));
        return false;
    }
}
