// Saving the entry window's document: the refusals, the approval decision, the transfer from the controls, the
// store's save and its companions in one transaction, and what follows a commit or a rollback.
#include "entry/uGenInputForm.h"

#include "docstore/ImageDB.h"
#include "docstore/UApprovalManager.h"
#include "docstore/uMDMap.h"
#include "docstore/uProvideLink.h"
#include "docstore/uStoreData.h"
#include "entry/KorvexEdit.h"
#include "entry/UTDM.h"
#include "entry/UTprovidedata.h"
#include "entry/uICManager.h"
#include "expr/EvalEvents.h"
#include "foundation/uDebugForm.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/TransactionGuard.h"

#include <QLabel>
#include <QWidget>

#include <optional>

namespace {

// The master updates gathered before the transaction (the reversals of stored rows deleted on the screen or by
// the validation) belong to the document as gathered: a failed save drops what it gathered inside the
// transaction and puts these back with the store's snapshot, so that the next save still reverses those rows.
std::vector<TData> GatheredTargets(const TMDMap &map)
{
    std::vector<TData> targets;
    targets.reserve(map.Targets.size());
    for (const auto &t : map.Targets)
        targets.push_back(*t);
    return targets;
}

void RestoreTargets(TMDMap &map, const std::vector<TData> &targets)
{
    map.ClearTargets();
    for (const TData &t : targets)
        map.Targets.push_back(std::make_unique<TData>(t));
}

} // namespace

bool TFRMGenInputForm::PostLinks()
{
    return m_links->PostLinks(m_store->SavedMainRecordId);
}

bool TFRMGenInputForm::UnpostLinks()
{
    return m_links->UnpostLinks(m_store->SavedMainRecordId);
}

// Until their work is built these steps do nothing or answer success.

void TFRMGenInputForm::GatherData()
{
    Trace(QStringLiteral("# 2#Gathering data"));
    m_transfer->CollectControls();
    if (!ValidateSubForms())
        throw Exception(QStringLiteral("SubForm Validataion  Failed "));
    m_manager->FireEvent(QString(), QStringLiteral("AfterSubmitData"));
}

bool TFRMGenInputForm::StoreCurrentDocument()
{
    m_store->Save();
    // A picture that cannot be written keeps the stored ones; the rest of the save goes on.
    if (!m_images->Save(m_store->SavedMainRecordId))
        Trace(QStringLiteral("# 2#Pictures not saved"));
    const bool rejecting = m_approvals->Mode == 1;
    if (rejecting)
        RemoveMatches();
    else if (!ValidateGroupMaps())
        throw Exception(QStringLiteral("Group map validation failed"));
    // A false answer fails the save as it fails a save without a window.
    m_links->UpdateExisting = !IsNew;
    if (rejecting) {
        if (!UnpostLinks())
            throw EDatabaseError(QStringLiteral("Unable to delete link transaction"));
    } else if (!PostLinks()) {
        throw EDatabaseError(QStringLiteral("Not posted link transaction"));
    }
    m_mdmap->UpdateMasters();
    m_store->AcceptChanges();
    ClearMatchValues();
    DocumentChanged = true;
    return true;
}

bool TFRMGenInputForm::SaveCurrentDocument()
{
    Trace(QStringLiteral("# 1#Saving"));
    if (!m_store || !m_transfer)
        return false;
    // While templates are defined the screen is a template: a save writes it as one, never as a document.
    if (TemplateMode) {
        SaveEntryTemplate();
        return false;
    }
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
    const Clock::Run oneReading;
    const bool wasNew = IsNew;
    const bool changedBefore = DocumentChanged;
    std::optional<TStoreSnapshot> snapshot;
    std::vector<TData> targetsBefore;
    try {
        if (m_approvals->Mode == 4) {
            m_approvals->ProcessSave();
        } else if (m_approvals->Mode == 3) {
            if (auto *sendTo = qobject_cast<TKorvexEdit *>(m_manager->FieldControl(QStringLiteral("sendto"))))
                m_approvals->SetLevelForUser(sendTo->DisplayText());
        }
        pnlProgress->show();
        pnlProgress->raise();
        m_gatheredUnsaved = true;
        m_manager->RecalculateGridTotals();
        GatherData();
        // The document as gathered: a failed save puts it back, so saving again writes it once.
        snapshot = m_store->Snapshot();
        targetsBefore = GatheredTargets(*m_mdmap);
        TransactionGuard transaction(*db);
        RemoveLastAmendment();
        StoreCurrentDocument();
        TKorvexEVAL &eval = m_manager->Evaluator();
        m_manager->FireEvent(QString(), QStringLiteral("aftersave"));
        CheckEventStatus(eval, QStringLiteral("aftersave"), true);
        const QString displayField = eval.GetVariable(QStringLiteral("displayfieldname")).trimmed();
        transaction.Commit();
        m_gatheredUnsaved = false;
        pnlProgress->hide();
        pnlProgress->lower();
        if (!displayField.isEmpty()) {
            const int at = m_store->IndexOfField(displayField, 1);
            ShowMessage(displayField + QStringLiteral(" = ") + (at >= 0 ? m_store->FieldAt(at).Value : QString()));
        }
    } catch (const Exception &e) {
        pnlProgress->hide();
        DocumentChanged = changedBefore;
        if (snapshot) {
            m_store->Restore(*snapshot);
            RestoreTargets(*m_mdmap, targetsBefore);
        }
        RestoreMatches();
        ShowMessage(e.Message());
        return false;
    }
    AfterCommit(wasNew);
    return true;
}

void TFRMGenInputForm::AfterCommit(bool wasNew)
{
    if (PrintMode == QLatin1String("print") || PrintMode == QLatin1String("preview")) {
        // The document stays saved when printing fails; the screen is prepared all the same.
        try {
            PrintCurrentDocument();
        } catch (const Exception &e) {
            ShowMessage(e.Message());
        }
    }
    const QString templateName = TemplateName;
    if (wasNew) {
        // The saved document's kept numbers are spent; NewDocument clears the store and the screen.
        m_store->KeptSequenceFields.clear();
        NewDocument();
    } else {
        RefreshMatchData();
    }
    if (!templateName.isEmpty()) {
        TemplateName = templateName;
        ReapplyTemplate();
        UpdateTitle();
    }
    if (!wasNew)
        m_manager->ResetRefreshOnSaveQueries();
}
