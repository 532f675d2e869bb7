// The entry window's fill grid, data seek and bulk posting: each action opens its own window or engine on the
// window's screen, data module and company database.
#include "entry/uGenInputForm.h"

#include "docstore/uStoreData.h"
#include "entry/UKorvexGrid.h"
#include "entry/UTDM.h"
#include "entry/UTransPost.h"
#include "entry/uDataSeek.h"
#include "entry/uFillGrid.h"
#include "entry/uICManager.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/TDatabase.h"

#include <QLabel>

// Opens a fill grid, posts a grid's rows in bulk or seeks data for the entry window. Each method
// needs m_manager and returns at once without it. It then builds a local window or engine, hands
// it the manager, database name and callbacks through its fields, and starts it last, because the
// start works from those fields. Exceptions thrown by the work end in a message here and do not
// reach the caller.
void TFRMGenInputForm::ShowFillGridAction(const QString &caption, int mode)
{
    if (caption.isEmpty() || !m_manager)
        return;
    TFrmFillGrid form(this);
    form.Manager = m_manager;
    form.DatabaseName = m_tdm->DatabaseName();
    form.PlaceDialog = [this](QWidget *dialog) { PlaceDialog(dialog); };
    try {
        form.ShowFillGrid(caption, mode);
    } catch (const std::exception &e) {
        // A platform Exception carries its own message text; other standard exceptions are shown
        // through what(), read as UTF-8.
        const auto *ex = dynamic_cast<const Exception *>(&e);
        ShowMessage(ex ? ex->Message() : QString::fromUtf8(e.what()));
    }
    // Reached after a failure too, since the catch above does not rethrow.
    activateWindow();
}

void TFRMGenInputForm::BulkPostAction(const QString &caption)
{
    if (!m_manager)
        return;
    TTransPost post;
    post.DataModule = m_tdm;
    post.DatabaseName = m_tdm->DatabaseName();
    // The result is tested inside the try, so an unknown database is reported by the same handler
    // as a failed posting.
    post.Database = TDatabase::Find(m_tdm->DatabaseName());
    try {
        if (!post.Database)
            throw Exception(QStringLiteral("Database Error"));
        // Must come before FrameNo() is asked below, which tells the grid to read from.
        post.SetDefinition(caption.toLower());
        post.ProgressPanel = pnlProgress;
        post.Progress = [this](const QString &text) { lblProgress->setText(text); };
        // A frame that is not a grid gives null; the column lists then stay empty and the posting
        // still runs.
        auto *grid = qobject_cast<TKorvexGrid *>(m_manager->GetFrame(post.FrameNo()));
        post.SourceGrid = grid;
        if (grid)
            for (int c = 0; c < grid->ColCount(); ++c) {
                post.ColumnNames << grid->GetColumnName(c);
                post.ColumnTypes += grid->GetColumnDataType(c).toUpper();
            }
        post.PostToTargets();
    } catch (const std::exception &e) {
        const auto *ex = dynamic_cast<const Exception *>(&e);
        ShowMessage(ex ? ex->Message() : QString::fromUtf8(e.what()));
    }
}

void TFRMGenInputForm::ShowDataSeek(const QString &caption)
{
    if (!m_manager)
        return;
    auto *grid = static_cast<TKorvexGrid *>(FocusedGrid(nullptr));
    // A target row is at least 1: a grid standing on row 0, or no grid at all, gives 1.
    const int row = grid ? std::max(grid->Row(), 1) : 1;
    // The lambda holds caption and row by reference, so it has to be called before this method
    // returns.
    DataSeekDocument([&](const std::function<void(double)> &chosen) {
        TfrmDataSeek dialog(this);
        dialog.SeekName = caption;
        dialog.setWindowTitle(caption);
        dialog.DatabaseName = m_tdm->DatabaseName();
        dialog.Manager = m_manager;
        dialog.Evaluator = &m_manager->Evaluator();
        dialog.TargetRow = row;
        dialog.TransId = TransId;
        dialog.MainTableName = m_store ? m_store->MainTable : QString();
        dialog.RecordChosen = chosen;
        PlaceDialog(&dialog);
        try {
            // If the configuration throws, exec() is skipped and only the message appears.
            dialog.ConfigureSeek(caption);
            dialog.exec();
        } catch (const std::exception &e) {
            const auto *ex = dynamic_cast<const Exception *>(&e);
            ShowMessage(ex ? ex->Message() : QString::fromUtf8(e.what()));
        }
    });
}
