// Saving the entry window's document: the refusals, the transfer from the controls, the store's save and
// its companions in one transaction, and what follows a commit or a rollback.
#include "entry/uGenInputForm.h"

#include "docstore/ImageDB.h"
#include "docstore/uStoreData.h"
#include "entry/UTDM.h"
#include "entry/UTprovidedata.h"
#include "entry/uICManager.h"
#include "foundation/uDebugForm.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/TransactionGuard.h"

#include <QWidget>

#include <optional>

bool TFRMGenInputForm::StoreCurrentDocument()
{
    // Pictures, group maps, links and the master-detail updates join the save as their workers arrive.
    m_store->Save();
    // A picture that cannot be written keeps the stored ones; the rest of the save goes on.
    m_images->Save(m_store->MainRecordId);
    if (!ValidateGroupMaps())
        throw Exception(QStringLiteral("Group map validation failed"));
    DocumentChanged = true;
    return true;
}

bool TFRMGenInputForm::SaveCurrentDocument()
{
    Trace(QStringLiteral("# 1#Saving"));
    if (!m_store || !m_transfer)
        return false;
    if (m_store->IsCancelled) {
        ShowMessage(QStringLiteral("Can not save the Cancelled Document"));
        return false;
    }
    if (NoChange.contains(u'n') && !IsNew) {
        ShowMessage(QStringLiteral("Modifications not allowed for this transaction."));
        return false;
    }
    if (m_store->ChildDoc == QLatin1String("T") && NoChange.contains(u't')) {
        ShowMessage(QStringLiteral("This is a generated transaction. Cannot change"));
        return false;
    }
    TDatabase *db = TDatabase::Find(m_tdm->DatabaseName());
    if (!db)
        return false;
    const bool wasNew = IsNew;
    std::optional<TStoreSnapshot> snapshot;
    pnlProgress->show();
    pnlProgress->raise();
    try {
        Trace(QStringLiteral("# 2#Gathering data"));
        m_transfer->CollectControls();
        m_manager->FireEvent(QString(), QStringLiteral("AfterSubmitData"));
        // The document as gathered: a failed save puts it back, so saving again writes it once.
        snapshot = m_store->Snapshot();
        TransactionGuard transaction(*db);
        RemoveLastAmendment();
        StoreCurrentDocument();
        m_manager->FireEvent(QString(), QStringLiteral("aftersave"));
        TKorvexEVAL &eval = m_manager->Evaluator();
        const QString status = eval.GetVariable(QStringLiteral("aftersavestatus"));
        if (status.startsWith(u'_'))
            ShowMessage(status.mid(1));
        else if (!status.isEmpty() && status.toLower() != QLatin1String("t"))
            throw EDatabaseError(status);
        const QString displayField = eval.GetVariable(QStringLiteral("displayfieldname")).trimmed();
        transaction.Commit();
        m_store->AcceptChanges();
        pnlProgress->hide();
        if (!displayField.isEmpty()) {
            QString value;
            for (const auto &r : m_store->Fields)
                if (r->Row == 1 && r->FieldName.compare(displayField, Qt::CaseInsensitive) == 0)
                    value = r->Value;
            ShowMessage(displayField + QStringLiteral(" = ") + value);
        }
    } catch (const Exception &e) {
        pnlProgress->hide();
        if (snapshot)
            m_store->Restore(*snapshot);
        ShowMessage(e.Message());
        return false;
    }
    if (PrintMode == QLatin1String("print") || PrintMode == QLatin1String("preview"))
        PrintCurrentDocument();
    const QString templateName = TemplateName;
    if (wasNew)
        NewDocument();
    else
        RefreshMatchData();
    TemplateName = templateName;
    if (!TemplateName.isEmpty()) {
        m_manager->ApplyTemplate(TemplateName);
        UpdateTitle();
    }
    return true;
}
