/*
 * Lets the main window drive the visual designer and the pick list without knowing their classes.
 * An adapter creates the designer window, hands it the tools from the context and turns the
 * interface calls into calls on the window or its design surface. Because the window can close and
 * free itself first, the adapter holds it through a QPointer, which then reads as null.
 * CloseEditor and the destructor test that pointer; the other calls need a window that is still
 * open. The pick list is a modal dialog that runs from start to end within one call.
 */
#include "designer/ui/DesignerEditors.h"

#include "designer/UFormwrightDM.h"
#include "designer/ui/TEdocSplitter.h"
#include "designer/ui/TSelection.h"
#include "designer/ui/uEDocDesigner.h"
#include "designer/ui/uOpen.h"

#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QToolButton>

namespace {

// The visual designer window as the main window drives it. The window frees itself when it closes.
class VisualDesigner : public IVisualDesigner
{
public:
    explicit VisualDesigner(const TEditorContext &context)
        : m_window(new TfrmEDocDesigner(context.Inspector, context.DatabaseName, context.DataModule))
    {
        m_window->MainWindow = context.MainWindow;
        m_window->SetTools(context.ArrowTool, context.ButtonTool);
        m_window->OnClosed = context.OnClosed;
    }
    ~VisualDesigner() override
    {
        if (!m_window)
            return;
        // The callback goes first: freeing the window may close it, and OnClosed would then report
        // to an owner that is already destroying this adapter.
        m_window->OnClosed = {};
        FreeEditorWindow(m_window.data());
    }

    void CloseEditor() override
    {
        if (m_window)
            m_window->close();
    }
    void SetCopyToMode(bool on) override { m_window->CopyToMode = on; }
    void SetTargetDatabaseName(const QString &databaseName) override { m_window->TargetDatabaseName = databaseName; }
    void StartNewDocument() override { m_window->StartNewDocument(); }
    void OpenDocument(const QString &transId) override
    {
        // A document that cannot be loaded (the loader's message shown) closes the window again.
        if (!m_window->OpenDocument(transId))
            m_window->close();
    }
    bool SaveDocument() override { return m_window->SaveDocument(); }
    TDesignLists Lists() override
    {
        TSelection &surface = m_window->Surface();
        // The document and the evaluator are handed out as addresses inside the window, so the
        // result must not be used after the window has gone.
        return {surface.AllObjects, surface.DataContainers, surface.Selection, &m_window->Document, &surface.Evaluator,
                m_window->RemovedFields};
    }
    void SelectAll() override { m_window->Surface().SelectAll(true); }
    void ShowCoordinates(bool on) override { m_window->Surface().SetShowCoordinates(on); }
    void ShowContents(bool on) override { m_window->Surface().SetLiveMove(on); }
    void AlignDialog() override { m_window->Surface().ShowAlignDialog(); }
    void SizeDialog() override { m_window->Surface().ShowSizeDialog(); }
    void LockControls(bool on) override
    {
        if (on)
            m_window->Surface().LockControls();
        else
            m_window->Surface().UnlockControls();
    }
    void DeleteSelection() override { m_window->Surface().DeleteSelection(); }
    void ShowTabOrder() override { m_window->Surface().ShowTabOrderDialog(); }
    void SetTool(const QString &kind, int width, int height, bool fixedSize) override
    {
        TTool &tool = m_window->Surface().Tool;
        tool.Word = kind;
        // A call with no positive side changes the word alone and ignores fixedSize. One positive
        // side is enough to take over all three values: 80 by 0 stores a height of 0.
        if (width > 0 || height > 0) {
            tool.Width = width;
            tool.Height = height;
            tool.FixedSize = fixedSize;
        }
    }
    void HideFrames(bool hide) override
    {
        if (!m_window->Splitter)
            return;
        if (hide)
            m_window->Splitter->HideFrames();
        else
            m_window->Splitter->ShowFrames();
    }
    void KeyDown(QKeyEvent *event, QWidget *sender) override
    {
        // The window gets the key and the modifiers but not the event, so it cannot accept or
        // ignore the event through this call.
        m_window->FormKeyDown(sender, event->key(), event->modifiers());
    }

private:
    QPointer<TfrmEDocDesigner> m_window;
};

} // namespace

std::unique_ptr<IVisualDesigner> CreateVisualDesignerEditor(const TEditorContext &context)
{
    return std::make_unique<VisualDesigner>(context);
}

int PickFromOpenList(QWidget *parent, const QString &caption, const QStringList &items, int listNo)
{
    TfrmOpen dialog(parent);
    dialog.setWindowTitle(caption);
    dialog.lblCaption->setText(caption);
    dialog.lstList->addItems(items);
    dialog.Tag = listNo;
    // Without a data module the dialog keeps its own IniFolder.
    if (TFormwrightDM *dm = TFormwrightDM::Instance())
        dialog.IniFolder = dm->ProgramFolder();
    // This blocks until the dialog is closed. The answer is read from the dialog's Result, not
    // from what exec returns.
    dialog.exec();
    return dialog.Result;
}
