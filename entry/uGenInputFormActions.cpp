// The entry window's commands: tool-bar clicks, entry actions, print actions, grid row commands, keys and the
// script services through which a document's scripts drive its window.
#include "entry/uGenInputForm.h"
#include "entry/uViewHistory.h"

#include "docstore/UApprovalManager.h"
#include "docstore/uDbCall.h"
#include "docstore/uStoreData.h"
#include "entry/EntryGuard.h"
#include "entry/EntryHooks.h"
#include "entry/KorvexEdit.h"
#include "entry/KorvexMemo.h"
#include "entry/UFromListEdit.h"
#include "entry/UKorvexGrid.h"
#include "entry/UTDM.h"
#include "entry/uAddAccount.h"
#include "entry/uCurrency.h"
#include "entry/USequence.h"
#include "entry/uICManager.h"
#include "foundation/CurrentValues.h"
#include "foundation/UPDM.h"
#include "foundation/uDebugForm.h"
#include "foundation/uGeneralFunctions.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/TDatabase.h"
#include "platform/TransactionGuard.h"
#include "shell/TWordPadObj.h"
#include "shell/uGeneralFunctionsWindow.h"
#include "shell/pMain.h"
#include "shell/uBackground.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDate>
#include <QDir>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QVariant>

#include <functional>

namespace {

// The virtual-key code of a key, as the document's shortcut lists write them (F2 is 113).
int VirtualKeyCode(int key)
{
    // Function keys run consecutively in both numberings, so the distance from F1 is added to 112:
    // F2 gives 112 + 1 = 113 and F24 gives 112 + 23 = 135.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return 112 + (key - Qt::Key_F1);
    // Qt numbers letters and digits by their upper-case character codes, which are also their
    // virtual-key codes, so the value passes through unchanged: A stays 65.
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        return key;
    switch (key) {
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    case Qt::Key_Home: return 36;
    case Qt::Key_End: return 35;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Space: return 32;
    // Zero means that the key has no code here. FormKeyUp tests for it, so such a key runs no
    // shortcut even if the shortcut list holds a "0".
    default: return 0;
    }
}

// The place of a control among its container's controls: the order they were made in.
int TabOrderOf(const QWidget *w)
{
    if (!w || !w->parentWidget())
        return -1;
    // The index counts all child objects of the parent, not just widgets, so it may only be
    // compared between children of the same parent. FormKeyUp relies on this when it walks the
    // siblings backwards.
    return int(w->parentWidget()->children().indexOf(const_cast<QWidget *>(w)));
}

// Walks from the widget itself up through its parents to the nearest one of type T. A focused
// inner editor thereby leads to the grid or pick list around it. A null widget gives nullptr, so
// callers can pass the focus widget unchecked.
template <class T>
T *Enclosing(QWidget *w)
{
    for (; w; w = w->parentWidget())
        if (auto *t = qobject_cast<T *>(w))
            return t;
    return nullptr;
}

// Tells whether Shift+Tab handling may put the focus on the control. It must be visible, which in
// Qt includes its parents being shown, and be one of the three field types below without being
// read-only. Labels, buttons and grids fall through to false.
bool IsEnterable(QWidget *w)
{
    if (!w->isVisible())
        return false;
    if (auto *e = qobject_cast<TKorvexEdit *>(w))
        return !e->isReadOnly();
    if (auto *m = qobject_cast<TKorvexMemo *>(w))
        return !m->isReadOnly();
    if (auto *f = qobject_cast<TFromListEdit *>(w))
        return !f->ReadOnly();
    return false;
}

} // namespace

// -- Clicks and actions -------------------------------------------------------------------------------------------

void TFRMGenInputForm::ToolButtonClick(QObject *sender)
{
    QObject *source = sender;
    // A mirror push button stands for its tool-bar button.
    if (qobject_cast<QPushButton *>(sender))
        source = sender->property("Tag").value<QObject *>();
    // Covers both a null sender and a mirror button whose Tag holds no object.
    if (!source)
        return;
    // A button heading a drop-down only opens its menu.
    if (auto *menu = qobject_cast<QMenu *>(source->property("Tag").value<QObject *>())) {
        // Only a widget gives the menu a place to open below. A source of another kind, such as an
        // action, opens nothing here, and the click still ends.
        if (auto *control = qobject_cast<QWidget *>(source))
            PopupMenuBelow(control, menu);
        return;
    }
    // The text is read as a property so that actions and buttons are handled alike. Upper case is
    // needed because RunEntryAction compares the caption with upper-case literals.
    QString caption = source->property("text").toString().trimmed().toUpper();
    // The shortcut marker has to go before the comparison: "&SAVE" becomes "SAVE".
    if (const int amp = int(caption.indexOf(u'&')); amp >= 0)
        caption.remove(amp, 1);
    // An action's error (the approval manager's refusal, a load that fails) is shown; it never leaves the click.
    RunGuarded([&] { RunEntryAction(caption, source->objectName()); });
}

// Raises the caption's "onclick" event for the document's scripts. RunEntryAction calls it before
// the action itself for the table entries that ask for it, and on its own for captions it doesn't
// know.
void TFRMGenInputForm::RunOnclick(const QString &caption)
{
    if (m_manager)
        m_manager->FireEvent(caption, QStringLiteral("onclick"));
}

// Answers true when nothing stands in the way of the action, which includes there being no edit to
// finish. False comes only from the grid or field that refused its value, and the callers then
// stop.
bool TFRMGenInputForm::FinishFocusedEdit()
{
    QWidget *focus = QApplication::focusWidget();
    // The m_finishingEdit test stops recursion: the exit processing started below may reach this
    // method again, and that inner call must not finish the same edit a second time.
    if (!focus || focus->window() != this || m_finishingEdit)
        return true;
    // The exit's scripts run as on leaving the field, except that an action they ask for is the one about to run.
    struct Finishing
    {
        // The destructor clears the flag on every way out, exceptions included. If it stayed set,
        // ExecuteOption would ignore all later script requests and no further edit would be
        // finished.
        bool &flag;
        ~Finishing() { flag = false; }
    } finishing{m_finishingEdit = true};
    if (auto *grid = Enclosing<TKorvexGrid>(focus))
        return grid->FinishEdit();
    // The focus may sit on an inner part of a field, so the parents are searched up to this window
    // for the control that carries the field's checks.
    for (QWidget *w = focus; w && w != this; w = w->parentWidget())
        if (auto *field = dynamic_cast<TFieldControl *>(w))
            return field->FinishEdit();
    return true;
}

bool TFRMGenInputForm::HasUnsavedChanges()
{
    // A new document has no stored values to compare with; a field's text is its control's, a cell's edit is
    // in its editor until it is committed.
    if (IsNew || !m_manager || TemplateMode || AmendmentView)
        return false;
    // Values gathered by a failed save count as unsaved even when the screen reports no change of
    // its own.
    if (m_gatheredUnsaved || m_manager->IsEntryChanged())
        return true;
    QWidget *focus = QApplication::focusWidget();
    auto *grid = focus && focus->window() == this ? Enclosing<TKorvexGrid>(focus) : nullptr;
    // The entry test above can miss a cell still being typed in, so the focused grid of this
    // window is asked as well.
    return grid && grid->EditPending();
}

// Guards every action that replaces the document on the screen. It changes nothing when there is
// nothing to lose, and otherwise the user's answer decides whether the caller may go on.
bool TFRMGenInputForm::ChangesSettled()
{
    if (!HasUnsavedChanges())
        return true;
    const int answer = MessageDlg(QStringLiteral("The document has changes that are not saved. Yes saves them, No stays "
                                                 "on the document, Ignore gives them up."),
                                  TMsgDlgType::mtConfirmation, mbYes | mbNo | mbIgnore);
    if (answer == mrIgnore)
        return true;
    // The order matters: the open edit is committed first, so that the save includes it, and a
    // refused value prevents the save. No, a refused edit and a failed save all give false, which
    // keeps the document on the screen.
    return answer == mrYes && FinishFocusedEdit() && SaveAsAction();
}

// The save used by SAVE, by A_A without approval levels and by ChangesSettled. It resets two
// pieces of shared state first, because an earlier action may have left them set.
bool TFRMGenInputForm::SaveAsAction()
{
    // ProcessApproval stores its operation, 0 to 3, in the same Mode. Setting 4 keeps a plain save
    // from running under an approval operation left over from before.
    if (m_approvals)
        m_approvals->Mode = 4;
    DeleteAmendmentFlag = false;
    return SaveCurrentDocument();
}

// Central dispatcher for tool-bar clicks, shortcut keys and script requests. The caption must
// arrive trimmed and in upper case. The first three characters of controlName are tried first,
// then the caption, and whatever matches neither is left to the scripts through its "onclick"
// event.
void TFRMGenInputForm::RunEntryAction(const QString &caption, const QString &controlName)
{
    // The edit in progress is finished first, as leaving the field would finish it: tool-bar buttons take no
    // focus, so nothing else would. A value its checks refuse stops the action; the field keeps it. Closing
    // is always possible. The actions that drop the screen ask about its unsaved changes instead: an edit
    // given up is not checked.
    const bool drops = caption == QLatin1String("NEW") || caption == QLatin1String("PRIOR") || caption == QLatin1String("NEXT");
    // Exactly one branch applies: NEW, PRIOR and NEXT go through ChangesSettled, CLOSE passes
    // without a check, and all others need the focused edit finished.
    if (drops ? !ChangesSettled() : caption != QLatin1String("CLOSE") && !FinishFocusedEdit())
        return;
    // Every action starts without printing, so a save prints only when RunPrintAction has set the
    // mode again during this same action.
    PrintMode = QStringLiteral("noprint");
    // Open drop-downs close first.
    if (auto *list = Enclosing<TFromListEdit>(QApplication::focusWidget()))
        list->HideList();
    else if (m_manager)
        for (QWidget *frame : m_manager->FrameList())
            if (auto *grid = qobject_cast<TKorvexGrid *>(frame); grid && grid->LookupListVisible())
                grid->CloseLookup();

    // One table entry: the codes that select it, whether the caption's "onclick" event fires
    // first, and the work to do. An entry with onclick false either raises the event at a moment
    // of its own or not at all.
    struct CodeAction
    {
        QStringList codes;
        bool onclick;
        std::function<void()> run;
    };
    // Shows the file dialog and hands its answer to the scripts: the path goes both into the
    // dialog object and into the named evaluator variable. The old file name is cleared first.
    auto dialog = [this](const QString &variable, TFileDialog *fileDialog, bool open) {
        fileDialog->FileName.clear();
        const QString path = open ? Dialogs::instance().OpenFileName(fileDialog->Title, fileDialog->InitialDir, fileDialog->Filter)
                                  : Dialogs::instance().SaveFileName(fileDialog->Title, fileDialog->InitialDir, fileDialog->Filter);
        fileDialog->FileName = path;
        m_manager->Evaluator().RegisterVariable(variable, u'c', path);
    };
    auto approval = [this](int operation) { ProcessApproval(operation); };
    auto save = [this] { SaveAsAction(); };
    // The lambdas capture locals by reference, which is fine only because the table is used and
    // dropped within this call. It must not be made static or stored. The E_S entry has an empty
    // body on purpose: its whole effect is the "onclick" event.
    const QList<CodeAction> codeTable{
        {{"F_B", "F_M"}, true, [&] { ShowFillGridAction(caption, 0); }},
        {{"F_Q"}, true, [&] { ShowFillGridAction(caption, 1); }},
        {{"R_B", "R_M"}, true, [&] { ShowRowQuery(caption); }},
        {{"M_B", "M_M"}, true, [&] { ShowMatchForm(caption); }},
        {{"A_A"}, true, [&] {
             // Without approval levels approving is saving.
             if (!ProcessApproval(0))
                 save();
         }},
        {{"A_R"}, true, [&] { approval(1); }},
        {{"A_K"}, true, [&] { approval(2); }},
        {{"A_S"}, true, [&] { approval(3); }},
        {{"S_B"}, true, [&] { SearchDocument(caption); }},
        {{"C_F"}, true, [&] { CopyFromDocument(caption); }},
        {{"S_F"}, true, [&] { RunSubFormAction(caption); }},
        {{"D_C"}, true, [&] { OpenWordPadDocument(controlName); }},
        {{"D_Y"}, true, [&] { ShowDynamicFrame(caption); }},
        {{"E_S"}, true, [] {}},
        {{"B_P"}, false, [&] { BulkPostAction(caption); }},
        {{"D_S"}, false, [&] { ShowDataSeek(caption); }},
        {{"O_D"}, false, [&] { dialog(QStringLiteral("open_filename"), m_openDialog.get(), true); }},
        {{"S_D"}, false, [&] { dialog(QStringLiteral("save_filename"), m_saveDialog.get(), false); }},
    };
    // The control name is the action code followed by more text, so "F_Bfillgrid" gives "F_B". The
    // comparison is case-sensitive.
    const QString code = controlName.left(3);
    // A matching code ends the dispatch, so a button with such a code never reaches the caption
    // table, whatever its caption says.
    for (const CodeAction &a : codeTable)
        if (a.codes.contains(code)) {
            if (a.onclick)
                RunOnclick(caption);
            a.run();
            return;
        }

    // The two amendment actions and NEW are handled ahead of the caption table and fire no
    // "onclick" event.
    const QString lower = caption.toLower();
    if (lower == QLatin1String("view amendment")) {
        ViewAmendment();
        return;
    }
    if (lower == QLatin1String("delete amendment")) {
        DeleteAmendment();
        return;
    }
    if (caption == QLatin1String("NEW")) {
        NewDocument();
        return;
    }
    // Shows the message and answers true only when the caption is the given one and an amendment
    // is on the screen. The three calls below are chained with ||, so at most one message appears.
    auto refused = [&](const char *what, const char *message) {
        if (caption == QLatin1String(what) && AmendmentView) {
            ShowMessage(QString::fromLatin1(message));
            return true;
        }
        return false;
    };
    if (refused("SAVE", "Saving of this Document Not Allowed") || refused("DELETE", "Deleting of this Document Not Allowed")
        || refused("CANCEL", "Cancelling of this Document Not Allowed"))
        return;

    struct CaptionAction
    {
        QStringList captions;
        bool onclick;
        std::function<void()> run;
    };
    // Captions are compared whole. The print captions share one entry because RunPrintAction tells
    // them apart itself, while the entries marked false leave the "onclick" event out of this
    // dispatcher.
    const QList<CaptionAction> captionTable{
        {{"SAVE"}, true, save},
        {{"PRINT", "DOS PRINT", "PREVIEW", "DOS PREVIEW", "PRINT SETTINGS"}, true, [&] { RunPrintAction(caption); }},
        {{"SEQUENCE"}, true, [&] { ShowSequences(); }},
        {{"CLOSE"}, true, [&] { CloseWindow(); }},
        {{"NEXT"}, true, [&] { GoNext(); }},
        {{"PRIOR"}, true, [&] { GoPrior(); }},
        {{"DELETE"}, true, [&] { DeleteDocument(); }},
        {{"CANCEL"}, true, [&] { CancelDocument(); }},
        {{"ENTRY TEMPLATE"}, true, [&] { ShowTemplateList(); }},
        {{"DEFINE ENTRY TEMPLATE"}, true, [&] { DefineEntryTemplate(); }},
        // The dialog fires the event itself once it is prepared.
        {{"ADD ACCOUNT"}, false, [&] { ShowAddAccount(); }},
        {{"VIEW HISTORY"}, true, [&] {
             // A document without a stored record has no history to look up, and the table name
             // comes from the store, so both are required.
             if (RecordId > 0 && m_store)
                 ShowHistory(TransId, m_store->MainTable, RecordId);
         }},
        {{"SET CURRENCY"}, false, [&] { SetCurrency(); }},
        {{"SAVE TO FILE"}, false, [&] { SaveDraft(); }},
        {{"LOAD FROM FILE"}, false, [&] { LoadDraft(); }},
        {{"INSERT ROW"}, false, [&] { InsertGridRow(); }},
        {{"DELETE ROW"}, false, [&] { DeleteGridRow(); }},
    };
    for (const CaptionAction &a : captionTable)
        if (a.captions.contains(caption)) {
            if (a.onclick)
                RunOnclick(caption);
            a.run();
            return;
        }
    // An unknown caption is not an error: a designed button gets its behaviour from the script
    // behind this event.
    RunOnclick(caption);
}

// Chooses between printing at once and saving first. Previews and an amendment view print what is
// on the screen; any other print of a new or changed document goes through the save.
void TFRMGenInputForm::RunPrintAction(const QString &caption)
{
    if (caption == QLatin1String("PRINT SETTINGS")) {
        EditPrintSettings();
        return;
    }
    // PrintMode is set only around the call, so PrintCurrentDocument can tell a preview from a
    // print and later saves don't print.
    auto printNow = [this](const char *mode) {
        PrintMode = QString::fromLatin1(mode);
        PrintCurrentDocument();
        PrintMode = QStringLiteral("noprint");
    };
    if (caption == QLatin1String("PREVIEW") || caption == QLatin1String("DOS PREVIEW")) {
        printNow("preview");
        return;
    }
    // PRINT consults the amendment view, DOS PRINT does not: a new or changed document is saved first, and the
    // save prints after its commit.
    if (caption == QLatin1String("PRINT") && AmendmentView) {
        printNow("print");
        return;
    }
    // PrintMode has to be "print" before the save starts, as the save reads it after its commit.
    // It is reset afterwards whether or not the save succeeded, so a refused save leaves no print
    // request behind.
    if (IsNew || (m_manager && m_manager->IsEntryChanged())) {
        PrintMode = QStringLiteral("print");
        // Keeps this save from undoing the last amendment, which it would do with the flag still
        // set.
        DeleteAmendmentFlag = false;
        SaveCurrentDocument();
        PrintMode = QStringLiteral("noprint");
    } else {
        printNow("print");
    }
}

// Printing lives with the print windows; without them the user is told so rather than left with nothing.
void TFRMGenInputForm::PrintCurrentDocument()
{
    if (EntryHooks::Instance().PrintDocument) {
        EntryHooks::Instance().PrintDocument(this);
        return;
    }
    Trace(QStringLiteral("# 1#Printing is not available yet (") + PrintMode + u')');
    ShowMessage(QStringLiteral("Printing is not available yet."));
}

// -- Grid rows ----------------------------------------------------------------------------------------------------

QWidget *TFRMGenInputForm::FocusedGrid(int *frameNo) const
{
    if (!m_manager)
        return nullptr;
    // While a popup command runs, its grid takes precedence over the focus, which may be
    // elsewhere. Otherwise the search climbs from the focused widget, since a cell editor lies
    // inside its grid.
    for (QWidget *w = m_popupGrid ? m_popupGrid.data() : QApplication::focusWidget(); w; w = w->parentWidget())
        if (auto *grid = qobject_cast<TKorvexGrid *>(w)) {
            const int n = m_manager->FrameIndexOf(grid);
            // Frames are numbered from 1, so a smaller answer means the grid isn't one of the
            // manager's frames. Row commands must not touch it, because store and matches are
            // addressed by frame number.
            if (n < 1)
                return nullptr;
            if (frameNo)
                *frameNo = n;
            return grid;
        }
    return nullptr;
}

// Adds the permission check to FocusedGrid. Unlike there, frameNo must not be null, because the
// check reads the number back.
QWidget *TFRMGenInputForm::RowCommandGrid(int *frameNo)
{
    QWidget *grid = FocusedGrid(frameNo);
    if (grid && !m_manager->IsFrameChangeAllowed(*frameNo)) {
        Dialogs::instance().Beep();
        return nullptr;
    }
    return grid;
}

void TFRMGenInputForm::InsertGridRow()
{
    int frame = 0;
    auto *grid = static_cast<TKorvexGrid *>(RowCommandGrid(&frame));
    if (!grid)
        return;
    // The row is read before the insertion because the grid's current row may move with it. Grid,
    // store and matches must all be given the same number, or their rows no longer correspond.
    const int row = grid->Row();
    grid->InsertRow(row);
    if (m_store)
        m_store->InsertRow(frame, row);
    MatchInsertRow(frame, row);
}

void TFRMGenInputForm::DeleteGridRow()
{
    int frame = 0;
    auto *grid = static_cast<TKorvexGrid *>(RowCommandGrid(&frame));
    if (!grid)
        return;
    grid->DeleteCurrentRow();
    // The grid itself reports which row it took out, so the store and the matches drop that one
    // and not the row that is current after the deletion.
    RemoveStoredRows(frame, grid->LastDeletedRow);
}

void TFRMGenInputForm::RemoveStoredRows(int frame, int row)
{
    // Row 0: every row of the frame, the last first.
    const int first = row > 0 ? row : 1;
    // For row 3 the loop runs once, with r = 3. For row 0 in a frame of three stored rows it
    // visits 3, 2, 1; counting down keeps a removal from renumbering rows still to be visited.
    // Without a store, row 0 visits none.
    for (int r = row > 0 ? row : (m_store ? m_store->GetFrameRowCount(frame) : 0); r >= first; --r) {
        if (m_store)
            m_store->DeleteRow(frame, r);
        MatchDeleteRow(frame, r);
    }
}

void TFRMGenInputForm::BindGridRowCommands()
{
    if (!m_manager)
        return;
    for (QWidget *frame : m_manager->FrameList()) {
        auto *grid = qobject_cast<TKorvexGrid *>(frame);
        const QList<QAction *> items = grid && grid->PopupMenu() ? grid->PopupMenu()->actions() : QList<QAction *>();
        // The fourth and fifth menu entries are bound by position below, so a shorter menu is
        // skipped. Changing the order of the grid's popup menu requires changing these indexes
        // too.
        if (items.size() < 5)
            continue;
        // Runs a row command against the grid whose menu was used: m_popupGrid steers FocusedGrid
        // for the length of the command. The Reset object clears it even when the command raises;
        // otherwise later keyboard commands would still go to this grid.
        auto run = [this, grid](void (TFRMGenInputForm::*command)()) {
            struct Reset
            {
                QPointer<QWidget> &grid;
                ~Reset() { grid = nullptr; }
            } reset{m_popupGrid};
            m_popupGrid = grid;
            (this->*command)();
        };
        connect(items.at(3), &QAction::triggered, this, Guarded([run] { run(&TFRMGenInputForm::InsertGridRow); }));
        connect(items.at(4), &QAction::triggered, this, Guarded([run] { run(&TFRMGenInputForm::DeleteGridRow); }));
    }
}

void TFRMGenInputForm::ShowRowQuery(const QString &caption)
{
    auto *grid = static_cast<TKorvexGrid *>(FocusedGrid(nullptr));
    // Without a focused grid the query works on row 1.
    const int row = grid ? grid->Row() : 1;
    if (const auto &show = EntryHooks::Instance().ShowQueryModal)
        show(caption, m_manager, row);
    else
        Trace(QStringLiteral("# 1#No query window for ") + caption);
    // Brings the entry window back to the front once the query has closed.
    activateWindow();
}

// -- Keys ---------------------------------------------------------------------------------------------------------

bool TFRMGenInputForm::eventFilter(QObject *watched, QEvent *event)
{
    // Key preview: the window sees the key-up of every control of its own before the control does. A key event
    // that travels up to the parents is handled once.
    if (event->type() == QEvent::KeyPress) {
        // A new press ends the previous release. Event objects can reuse an address, so a stale
        // pointer could make a fresh key-up look like one already handled.
        m_lastKeyEvent = nullptr;
        // The modifiers held when a key goes down are the key's: a person often lets go of Alt or Ctrl first.
        auto *w = qobject_cast<QWidget *>(watched);
        auto *key = static_cast<QKeyEvent *>(event);
        // Auto-repeat presses are left out so that the modifiers of the first, real press stay
        // recorded.
        if (w && w->window() == this && !key->isAutoRepeat())
            m_pressedModifiers.insert(key->key(), key->modifiers());
        // Alt+X is the window's own key (it closes at key-up): the focused field does not take the X.
        const Qt::KeyboardModifiers mods = key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
        if (w && w->window() == this && key->key() == Qt::Key_X && mods == Qt::AltModifier)
            return true;
    } else if (event->type() == QEvent::KeyRelease) {
        auto *w = qobject_cast<QWidget *>(watched);
        auto *receiver = qobject_cast<QWidget *>(m_lastKeyReceiver.data());
        // Qt offers an unaccepted key event to the parents in turn as the same event object. If an
        // edit inside a frame handled the key-up, the frame then sees the same pointer and is an
        // ancestor of the recorded receiver, so it is skipped.
        const bool propagated = event == m_lastKeyEvent && receiver && w && w != receiver && w->isAncestorOf(receiver);
        if (w && !propagated && (w == this || isAncestorOf(w)) && w->window() == this) {
            m_lastKeyEvent = event;
            m_lastKeyReceiver = watched;
            auto *key = static_cast<QKeyEvent *>(event);
            // A held key produces repeated releases; only the real one runs a command.
            if (!key->isAutoRepeat()) {
                const int code = key->key();
                // Joins the modifiers of press and release. With Ctrl+Insert where Ctrl is let go
                // first, the release carries no Ctrl, but the recorded press does, so the command
                // is still recognised. A key with no recorded press uses the release's modifiers
                // alone.
                const Qt::KeyboardModifiers mods = m_pressedModifiers.value(code, key->modifiers()) | key->modifiers();
                m_pressedModifiers.remove(code);
                RunGuarded([&] { FormKeyUp(code, mods); });
            }
        }
    }
    // The key-up is observed, not consumed: the control still receives it afterwards.
    return QWidget::eventFilter(watched, event);
}

// Handles keys in a fixed order: grid row commands, closing, the backward step out of a pick list,
// Enter as a move, and last the document's own shortcuts. Ctrl+F and F3 in a grid don't return, so
// a shortcut defined for the same key runs as well.
void TFRMGenInputForm::FormKeyUp(int key, Qt::KeyboardModifiers modifiers)
{
    // Other modifier bits, such as the keypad's, are masked out because the tests below compare
    // for equality.
    const Qt::KeyboardModifiers mods = modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (QWidget *grid = FocusedGrid(nullptr)) {
        if (mods == Qt::ControlModifier && key == Qt::Key_Insert) {
            InsertGridRow();
            return;
        }
        if (mods == Qt::ControlModifier && key == Qt::Key_Delete) {
            DeleteGridRow();
            return;
        }
        if (mods == Qt::ControlModifier && key == Qt::Key_F) {
            if (const auto &search = EntryHooks::Instance().ShowGridSearch)
                search(grid);
        } else if (key == Qt::Key_F3) {
            if (const auto &next = EntryHooks::Instance().GridSearchNext)
                next(grid);
        }
    }
    if (mods == Qt::AltModifier && key == Qt::Key_X) {
        CloseWindow();
        return;
    }
    QWidget *focus = QApplication::focusWidget();
    TFromListEdit *list = Enclosing<TFromListEdit>(focus);
    // Qt usually reports Shift+Tab as Backtab; the second form covers a plain Tab key that still
    // carries Shift.
    const bool backTab = key == Qt::Key_Backtab || (key == Qt::Key_Tab && (mods & Qt::ShiftModifier));
    // LastTabOrder holds the position of the control focused at the previous key-up. If it equals
    // the list's position, for example both 4, the key did not move the focus out of the list, and
    // the search starts at sibling 3 and goes down to 0.
    if (backTab && list && TabOrderOf(list) == LastTabOrder) {
        // Back to the last enterable control made before the pick list in its container.
        const QObjectList siblings = list->parentWidget()->children();
        for (int i = TabOrderOf(list) - 1; i >= 0; --i)
            if (auto *w = qobject_cast<QWidget *>(siblings.at(i)); w && IsEnterable(w)) {
                w->setFocus(Qt::BacktabFocusReason);
                break;
            }
    }
    // The focus is read again because the loop above may have moved it. The position stored is the
    // pick list's and not its inner editor's, so that the comparison at the next key-up fits.
    focus = QApplication::focusWidget();
    list = Enclosing<TFromListEdit>(focus);
    LastTabOrder = TabOrderOf(list ? static_cast<QWidget *>(list) : focus);
    // With MoveOnEnter set, Enter is used up by the move and never reaches the shortcut list.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && MoveOnEnter && m_manager) {
        m_manager->MoveToNextField();
        return;
    }
    if (!m_manager)
        return;
    // Shortcut codes and captions are parallel lists. F2 is looked up as the text "113", and the
    // index found picks the caption.
    const int at = int(m_manager->ShortcutCodes().indexOf(QString::number(VirtualKeyCode(key))));
    if (at < 0 || VirtualKeyCode(key) == 0)
        return;
    const QString caption = m_manager->ShortcutCaptions().value(at);
    // The caption is normalised for the dispatcher, but ActionCodeOf gets it as the definition
    // writes it.
    RunEntryAction(caption.trimmed().toUpper(), m_manager->ActionCodeOf(caption));
}

// -- Script services ----------------------------------------------------------------------------------------------

void TFRMGenInputForm::InstallScriptServices()
{
    // Key preview; installing it again on a rebuilt screen keeps one filter.
    qApp->installEventFilter(this);
    // The document's scripts reach the window only through these callbacks. They hold a bare
    // pointer to the window, so the evaluator must not run scripts after the window is gone.
    TKorvexEVAL &eval = m_manager->Evaluator();
    eval.OnExecuteOption = [this](const QString &caption) { ExecuteOption(caption); };
    eval.OnEnableButton = [this](const QString &caption, const QString &flag) { EnableButton(caption, flag); };
    eval.OnPlaceForm = [this](const QString &caption, const QString &placement) { PlaceForm(caption, placement); };
    eval.OnExternalSave = [this](const QString &name) { ExternalSave(name); };
}

void TFRMGenInputForm::ExecuteOption(const QString &caption)
{
    // Script requests are dropped, not queued, while the window is Busy or an edit is being
    // finished. Without this, a script run by a field's exit could start a second action inside
    // the first.
    if (Busy || m_finishingEdit || !m_manager)
        return;
    // The guard keeps an action's error from travelling back into the script that asked for it.
    RunGuarded([&] { RunEntryAction(caption.trimmed().toUpper(), m_manager->ActionCodeOf(caption)); });
}

void TFRMGenInputForm::EnableButton(const QString &caption, const QString &flag)
{
    if (!m_manager)
        return;
    QString cleaned = caption.toLower();
    cleaned.remove(u' ').remove(u'&').remove(u'/');
    // Rebuilds the object name that the control carries: action code plus the caption in lower
    // case without spaces, "&" and "/". With code "F_B", "Fill &Grid" becomes "F_Bfillgrid".
    const QString name = m_manager->ActionCodeOf(caption) + cleaned;
    // Only "t", in either case and with blanks around it, enables; every other flag, an empty one
    // included, disables.
    const bool on = flag.trimmed().toLower() == QLatin1String("t");
    // The search doesn't stop at the first hit, so an action and a tool button sharing the name
    // are both switched.
    for (QObject *o : findChildren<QObject *>()) {
        if (o->objectName().compare(name, Qt::CaseInsensitive) != 0)
            continue;
        if (auto *action = qobject_cast<QAction *>(o))
            action->setEnabled(on);
        else if (auto *button = qobject_cast<QToolButton *>(o))
            button->setEnabled(on);
    }
}

void TFRMGenInputForm::PlaceForm(const QString &caption, const QString &placement)
{
    // Entries are only added. PlaceDialog applies them in order, so for the same dialog and key
    // the latest placement wins.
    PlacementList << caption.trimmed().toLower() + u',' + placement;
}

void TFRMGenInputForm::PlaceDialog(QWidget *dialog)
{
    // The caption part of an entry was lower-cased and trimmed when stored, so the window title
    // must match it in lower case and without outer blanks.
    const QString caption = dialog->windowTitle().toLower();
    for (const QString &entry : std::as_const(PlacementList)) {
        const QStringList items = entry.split(u',');
        if (items.first() != caption)
            continue;
        // An entry such as "item list,left=40,width=300" is split at the commas and read from the
        // second part on. The first empty part ends it.
        for (int i = 1; i < items.size() && !items.at(i).isEmpty(); ++i) {
            const QString &item = items.at(i);
            const int eq = int(item.indexOf(u'='));
            const QString key = item.left(eq < 0 ? item.size() : eq).trimmed().toLower();
            // A key without "=" or with a value that isn't a whole number counts as 0.
            const int value = eq < 0 ? 0 : item.mid(eq + 1).trimmed().toInt();
            // Each key changes one coordinate and keeps the other, so the parts can come in any
            // order and be incomplete. Unknown keys are ignored.
            if (key == QLatin1String("left"))
                dialog->move(value, dialog->y());
            else if (key == QLatin1String("top"))
                dialog->move(dialog->x(), value);
            else if (key == QLatin1String("height"))
                dialog->resize(dialog->width(), value);
            else if (key == QLatin1String("width"))
                dialog->resize(value, dialog->height());
        }
    }
}

// Saves a second document described by a block of the current document's script. The "{esmap
// name}" block gives the type, the primary field and lines that map target fields to values; these
// fill a headless document, which is then saved in its own transaction.
void TFRMGenInputForm::ExternalSave(const QString &name)
{
    if (!m_manager)
        return;
    TDbCall call;
    call.DataModule = m_tdm;
    call.DatabaseName = m_tdm->DatabaseName();
    const QString head = QStringLiteral("{esmap ") + name.toLower() + u'}';
    QString primaryField;
    bool inBlock = false, found = false;
    try {
        for (const QString &raw : m_manager->Script()) {
            const QString line = raw.trimmed();
            if (line.isEmpty() || line.startsWith(QLatin1String("//")))
                continue;
            // The line is split at the first "=" only, so an expression on the right may contain
            // further ones.
            const int eq = int(line.indexOf(u'='));
            const QString key = (eq < 0 ? line : line.left(eq)).trimmed().toLower();
            const QString value = eq < 0 ? QString() : line.mid(eq + 1).trimmed();
            // Lines are ignored until the head is found. The head line itself carries no value.
            if (!inBlock) {
                if (key == head)
                    inBlock = found = true;
                continue;
            }
            // Any line starting with a brace opens the next block and so ends this one.
            if (line.startsWith(u'{'))
                break;
            // The type has to come before the field lines: they are skipped as long as the
            // document has no store to put values in.
            if (key == QLatin1String("[transid]")) {
                call.SetTransId(value);
            } else if (key == QLatin1String("[primaryfield]")) {
                primaryField = value;
            } else if (call.Store) {
                const int comma = int(key.indexOf(u','));
                const QString field = (comma < 0 ? key : key.left(comma)).trimmed();
                // A row may follow the field name: "qty,3" addresses row 3 and plain "qty" row 1.
                // A missing, unreadable or lower number also becomes 1.
                const int row = comma < 0 ? 1 : qMax(1, key.mid(comma + 1).trimmed().toInt());
                QString v;
                // A plain value names a field of this window, read from row 1. A leading "+" marks
                // an expression for the evaluator; when it can't be evaluated, the empty text is
                // stored.
                if (!value.startsWith(u'+'))
                    v = m_manager->GetFieldValue(value, 1);
                else if (TKorvexEVAL &eval = m_manager->Evaluator(); eval.Evaluate(value.mid(1)))
                    v = eval.Result.toString();
                call.Store->StoreFieldByName(field, row, v);
            }
        }
        // Nothing is saved, and no message is shown, when the block is missing, when it set no
        // type, or when the document reports that the primary field's value exists already.
        if (!found || !call.Store || call.ValueExists(primaryField))
            return;
        TDatabase *db = TDatabase::Find(call.DatabaseName);
        if (!db)
            return;
        TransactionGuard transaction(*db);
        call.SaveDocument();
        // Must be tested before Commit: leaving here without it is what keeps the refused document
        // out of the database.
        if (!call.ValidationText.isEmpty()) {
            // A document its own checks refuse is not written; the reason is shown.
            ShowMessage(call.ValidationText);
            return;
        }
        transaction.Commit();
    } catch (const Exception &e) {
        // Errors from filling and from saving both end here as a message, so the calling script
        // goes on.
        ShowMessage(e.Message());
    }
}

void TFRMGenInputForm::OpenWordPadDocument(const QString &name)
{
    if (!m_manager)
        return;
    // Drops the three-character action code from the control name, leaving the field that holds
    // the document's name. If there is no such field, the focused control supplies the text.
    QWidget *control = m_manager->FieldControl(name.mid(3));
    if (!control)
        control = QApplication::focusWidget();
    QString text;
    // The pick list is tried before the plain line edit, so its own Text is used when the focus is
    // on an editor inside it. If no kind fits, the text stays empty and is refused below as an
    // invalid name.
    if (auto *list = Enclosing<TFromListEdit>(control))
        text = list->Text();
    else if (auto *edit = qobject_cast<QLineEdit *>(control))
        text = edit->text();
    else if (auto *memo = qobject_cast<TKorvexMemo *>(control))
        text = memo->toPlainText();
    else if (auto *grid = Enclosing<TKorvexGrid>(control))
        text = grid->Cells(grid->Col(), grid->Row());
    text = text.trimmed();
    // Only a bare file name, resolved in the working folder: a field's text never names another place.
    static const QRegularExpression bare(QStringLiteral("^[^/\\\\]+$"));
    // The pattern rejects both kinds of slash and the empty text. ".." needs its own test because
    // it contains no slash and would otherwise pass.
    if (!bare.match(text).hasMatch() || text.contains(QLatin1String(".."))) {
        ShowMessage(QStringLiteral("Invalid document name ") + text);
        return;
    }
    const QString folder = Current().ProgramPath.isEmpty() ? QDir::currentPath() : Current().ProgramPath;
    TWordPadObj wordPad(this);
    wordPad.OpenDocument(QDir(folder).filePath(text));
}

// -- Dialogs of the actions ---------------------------------------------------------------------------------------

void TFRMGenInputForm::ShowSequences()
{
    if (!m_store || !m_manager)
        return;
    TKorvexEVAL &eval = m_manager->Evaluator();
    TfrmSequence dialog(m_tdm->DatabaseName(), this);
    // The dialog gets everything it needs up front: the sequence fields from the store, the
    // permitted users from script variables and, when the data module exists, the current user.
    dialog.FieldNames = m_store->SequenceFields;
    dialog.TransId = TransId;
    dialog.AllowedUserNames = eval.GetVariable(QStringLiteral("AllowedUserNames"));
    dialog.AllowedUserCategories = eval.GetVariable(QStringLiteral("AllowedUserCategories"));
    if (TPDM *pdm = TPDM::Instance()) {
        dialog.UserName = pdm->UserName;
        dialog.UserCategory = pdm->UserCategory;
    }
    QString prefix, field;
    // The callback only records the choice. The store is changed after the dialog has closed, and
    // a dialog left without accepting leaves both texts empty, which ends the method below.
    dialog.OnAccept = [&](const QString &chosenPrefix, const QString &fieldName) {
        prefix = chosenPrefix;
        field = fieldName;
    };
    if (TKorvexForm *main = TKorvexForm::Instance())
        if (TfmBackGround *explorer = main->Explorer())
            explorer->CollapseExplorer(&dialog);
    dialog.exec();
    if (prefix.isEmpty() || field.isEmpty())
        return;
    // The sequence has to be switched before the numbers are shown again, so that the screen
    // displays the next number of the chosen prefix.
    m_store->SetActiveSequence(TransId, field, prefix);
    m_manager->ShowNextNumbers(QString(), true);
    m_manager->FocusFirstField();
}

void TFRMGenInputForm::ShowAddAccount()
{
    TFrmAddAccount dialog(this);
    dialog.DataModule = m_tdm;
    dialog.DatabaseName = m_tdm->DatabaseName();
    dialog.Database = TDatabase::Find(m_tdm->DatabaseName());
    // The "onclick" event is tied to the dialog's preparation, which is why the caption table
    // leaves it out for this action.
    dialog.OnPrepared = [this] { RunOnclick(QStringLiteral("ADD ACCOUNT")); };
    dialog.ShowAddAccount();
    activateWindow();
}

void TFRMGenInputForm::SetCurrency()
{
    QDate date;
    // The rates are wanted for the document's date. It has to read as day, month and four-digit
    // year, such as 05/03/2024; an empty or different text gives an invalid date and today's is
    // used below.
    if (m_manager && !DocDateField.isEmpty())
        date = QDate::fromString(m_manager->GetFieldValue(DocDateField, 1).trimmed(), QStringLiteral("dd/MM/yyyy"));
    if (!date.isValid())
        date = QDate::currentDate();
    TfrmCurrency dialog(m_tdm->DatabaseName(), this);
    // Goes through the virtual ApplyCurrency, so a subclass can take over what a chosen currency
    // does.
    dialog.OnCurrencySelected = [this](const QString &currency, double rate, double id) { ApplyCurrency(currency, rate, id); };
    dialog.ShowCurrencySelection(date);
}

bool TFRMGenInputForm::ProcessApproval(int operation)
{
    // False tells the caller that no approval step took place; for A_A it means that the document
    // is simply saved.
    if (!m_approvals)
        return false;
    // The manager refuses an approved or rejected document by raising; the operation then stops here.
    m_approvals->Mode = operation;
    m_approvals->ProcessSave();
    // HasLevels is read only after ProcessSave has run. Mode keeps the operation when this returns
    // false, which is why SaveAsAction sets it anew.
    if (!m_approvals->HasLevels)
        return false;
    // The operation's floating frame; its OK saves the document under this operation.
    if (m_manager && !m_approvals->SubFormName.isEmpty())
        m_manager->ShowDynamicFrame(m_approvals->SubFormName);
    return true;
}

// -- Work of other parts of the window ----------------------------------------------------------------------------

void TFRMGenInputForm::ShowDynamicFrame(const QString &caption)
{
    if (m_manager)
        m_manager->ShowDynamicFrame(caption);
}
void TFRMGenInputForm::EditPrintSettings()
{
    if (EntryHooks::Instance().EditPrintSettings)
        EntryHooks::Instance().EditPrintSettings(this);
}
void TFRMGenInputForm::ShowHistory(const QString &transId, const QString &table, double recordId)
{
    ::ShowHistory(transId, table, recordId, m_tdm->DatabaseName(), this);
}
void TFRMGenInputForm::ApplyCurrency(const QString &name, double rate, double currencyId)
{
    // Fifteen significant digits keep a whole id in plain form: 1234567 stays "1234567", where the
    // default six digits would give "1.23457e+06" and match no record.
    ApplyChosenCurrency(name, rate, QString::number(currencyId, 'g', 15));
}
