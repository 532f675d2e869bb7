// Entry templates and drafts of the entry window: the template list, template-definition mode with its own tool
// bar, writing TEMPLATEDEF rows from the screen, template expressions, and saving and loading drafts.
#include "entry/uGenInputForm.h"

#include "docstore/uStoreData.h"
#include "entry/EntryGuard.h"
#include "entry/FieldControl.h"
#include "entry/KorvexEdit.h"
#include "entry/KorvexMemo.h"
#include "platform/ui/QueryTableModel.h"
#include "entry/UFileSelection.h"
#include "entry/UFromListEdit.h"
#include "entry/UKorvexGrid.h"
#include "entry/UTDM.h"
#include "entry/uExpr.h"
#include "entry/uICManager.h"
#include "foundation/uConnection.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"
#include "platform/TransactionGuard.h"

#include <QApplication>
#include <QBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>


#include <functional>

namespace {

// Added to the title label after NewDocument by both DefineEntryTemplate and NewEntryTemplate;
// choosing a listed template writes a different title with the template's name in it.
const QString DefineSuffix = QStringLiteral(" - Define entry template");

// Hands the events of one watched object to a function; the function answers whether it took the event.
class EventHook : public QObject
{
public:
    // The watched object becomes the hook's parent, so the hook is destroyed together with it.
    // That is why a caller can create one with new and keep no pointer.
    EventHook(QObject *watched, std::function<bool(QEvent *)> hook)
        : QObject(watched), m_hook(std::move(hook))
    {
        watched->installEventFilter(this);
    }

protected:
    // A true answer stops the event here and the watched widget never sees it; false lets the
    // widget handle it as usual.
    bool eventFilter(QObject *, QEvent *event) override { return m_hook(event); }

private:
    std::function<bool(QEvent *)> m_hook;
};

// Key of m_templateRows, used both when the stored rows are read and when a row is written, so
// both sides must build it here. Spaces and case in the field name do not matter: " Qty " in row 3
// gives "qty/3".
QString RowKey(const QString &field, int row)
{
    return field.trimmed().toLower() + u'/' + QString::number(row);
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// The template list

void TFRMGenInputForm::BuildTemplatePanel()
{
    // The panel is built once and afterwards only shown and hidden, so the connections and the
    // event hook below are made a single time.
    if (pnlEntryTemplate)
        return;
    pnlEntryTemplate = new QFrame(this);
    pnlEntryTemplate->setObjectName(QStringLiteral("pnlEntryTemplate"));
    static_cast<QFrame *>(pnlEntryTemplate)->setFrameShape(QFrame::Box);
    pnlEntryTemplate->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(pnlEntryTemplate);
    auto *label = new QLabel(QStringLiteral("Select template"), pnlEntryTemplate);
    label->setObjectName(QStringLiteral("lblEntryTemplate"));
    layout->addWidget(label);
    dbgEntryTemplate = new QTableView(pnlEntryTemplate);
    dbgEntryTemplate->setObjectName(QStringLiteral("dbgEntryTemplate"));
    dbgEntryTemplate->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgEntryTemplate->setSelectionMode(QAbstractItemView::SingleSelection);
    dbgEntryTemplate->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgEntryTemplate->verticalHeader()->hide();
    dbgEntryTemplate->horizontalHeader()->hide();
    dbgEntryTemplate->horizontalHeader()->setStretchLastSection(true);
    m_templateNames = new TQueryTableModel(dbgEntryTemplate);
    dbgEntryTemplate->setModel(m_templateNames);
    layout->addWidget(dbgEntryTemplate, 1);
    auto *buttons = new QHBoxLayout;
    auto *ok = new QPushButton(QStringLiteral("&OK"), pnlEntryTemplate);
    ok->setObjectName(QStringLiteral("btnTemplateMenuOk"));
    auto *cancel = new QPushButton(QStringLiteral("&Cancel"), pnlEntryTemplate);
    cancel->setObjectName(QStringLiteral("btnTemplateMenuCancel"));
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, Guarded([this] { ChooseListedTemplate(); }));
    connect(cancel, &QPushButton::clicked, this, Guarded([this] { HideTemplatePanel(); }));
    connect(dbgEntryTemplate, &QTableView::doubleClicked, this, Guarded([this] { ChooseListedTemplate(); }));
    // The type test comes first because the cast to QKeyEvent is valid only for a key event. The
    // hook is a child of the table and lives as long as it does.
    new EventHook(dbgEntryTemplate, [this](QEvent *event) {
        return event->type() == QEvent::KeyPress && TemplateKey(static_cast<QKeyEvent *>(event));
    });
    pnlEntryTemplate->setGeometry(40, 60, 260, 240);
    pnlEntryTemplate->hide();
}

// A template is stored as one row per field or cell, so Distinct reduces those rows to one line
// per name. The query stays open while the list is on the screen, since the model reads from it,
// and HideTemplatePanel closes it.
void TFRMGenInputForm::ShowTemplateList()
{
    TQuery *work = TQuery::GetQuery(QStringLiteral("WorkQuery"), m_tdm->DatabaseName(), m_tdm);
    work->Close();
    work->SetSQL(QStringLiteral("Select Distinct(UCase(Name)) as AName from TEMPLATEDEF where LCase(transid) = :trid "
                                "order by ucase(name)"));
    work->ParamByName(QStringLiteral("trid")).SetAsString(TransId.toLower());
    work->Open();
    if (work->Eof()) {
        // With no template for this document type nothing is shown, and the panel is not even
        // built.
        work->Close();
        return;
    }
    BuildTemplatePanel();
    m_templateNames->SetQuery(work);
    pnlEntryTemplate->show();
    pnlEntryTemplate->raise();
    // Makes the first row current, so Enter chooses it at once and a letter key searches from the
    // row below it.
    dbgEntryTemplate->selectRow(0);
    dbgEntryTemplate->setFocus();
}

void TFRMGenInputForm::HideTemplatePanel()
{
    // m_templateNames is created together with the panel, so this test also protects the uses of
    // the model below.
    if (!pnlEntryTemplate)
        return;
    pnlEntryTemplate->hide();
    if (TQuery *work = m_templateNames->Query())
        work->Close();
    // The model is refreshed after its query was closed, so it does not go on presenting rows of a
    // closed query.
    m_templateNames->Reload();
}

// Key handling for the list, called from the event hook. True means the key is used up; false
// hands it to the table, which keeps its own handling of arrows and paging.
bool TFRMGenInputForm::TemplateKey(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        HideTemplatePanel();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        ChooseListedTemplate();
        return true;
    default:
        break;
    }
    const QString text = event->text();
    // Arrow and function keys carry no text, so they leave here and reach the table.
    if (text.size() != 1)
        return false;
    const QChar letter = text.at(0).toUpper();
    // The range is checked after upper-casing: "b" becomes "B", code 66, and is taken, while a
    // space (32) or a tab (9) goes to the table. A character in the range is used up even if no
    // name starts with it.
    if (letter.unicode() < 48 || letter.unicode() > 120)
        return false;
    JumpToTemplate(letter);
    return true;
}

// Searches only below the current row and does not wrap round. With ADVANCE, BILL, BONUS and the
// first row current, "B" goes to BILL, a second "B" to BONUS, and a third changes nothing. The
// comparison is case-sensitive, which works because the query returns names in upper case and
// TemplateKey upper-cases the letter.
void TFRMGenInputForm::JumpToTemplate(QChar letter)
{
    const int count = m_templateNames->rowCount();
    // Without a current row, row() is -1 and the search starts at row 0.
    for (int r = dbgEntryTemplate->currentIndex().row() + 1; r < count; ++r) {
        const QString name = m_templateNames->data(m_templateNames->index(r, 0)).toString();
        if (name.startsWith(letter)) {
            dbgEntryTemplate->selectRow(r);
            return;
        }
    }
}

void TFRMGenInputForm::ChooseListedTemplate()
{
    const QModelIndex current = dbgEntryTemplate->currentIndex();
    if (!current.isValid())
        return;
    ApplyChosenTemplate(m_templateNames->data(m_templateNames->index(current.row(), 0)).toString());
}

// Applies the template already held in TemplateName. AfterCommit relies on this: it keeps the name
// across NewDocument, puts it back and then calls here, so the next document starts from the same
// template.
void TFRMGenInputForm::ReapplyTemplate()
{
    if (m_manager)
        m_manager->ApplyTemplate(TemplateName);
    UpdateTitle();
}

// Makes the named template the current one. The name is kept in lower case, while the title shown
// during definition uses it as passed. TemplateName must be set before ApplyTemplate and
// UpdateTitle run.
void TFRMGenInputForm::ApplyChosenTemplate(const QString &name)
{
    TemplateName = name.toLower();
    if (TemplateMode)
        SLBTransaction->setText(Caption + QStringLiteral(" Define Entry template :") + name);
    else
        UpdateTitle();
    if (m_manager)
        m_manager->ApplyTemplate(TemplateName);
    // The list is hidden before the focus is moved, so that the focus ends in the first entry
    // field.
    HideTemplatePanel();
    if (m_manager)
        m_manager->FocusFirstField();
}

// ---------------------------------------------------------------------------------------------------------------
// Template-definition mode

void TFRMGenInputForm::DefineEntryTemplate()
{
    // The screen is emptied before the mode is switched on. From then on SaveCurrentDocument sends
    // a save to SaveEntryTemplate, and validation is off so that a half-filled screen can be
    // stored as a template.
    NewDocument();
    TemplateMode = true;
    if (m_manager)
        m_manager->SetValidation(false);
    ShowTemplateButtons();
    SLBTransaction->setText(SLBTransaction->text() + DefineSuffix);
}

// Swaps the document's buttons for the template buttons. Those are created on the first call and
// found again by object name later, so entering the mode repeatedly adds no duplicates.
void TFRMGenInputForm::ShowTemplateButtons()
{
    for (QWidget *b : std::as_const(ToolButtons))
        b->hide();
    for (QWidget *b : std::as_const(MirrorButtons))
        b->hide();
    struct Button
    {
        const char *name, *caption;
        void (TFRMGenInputForm::*click)();
    };
    static const Button buttons[] = {
        {"D_TGEM", "Go to Entry mode", &TFRMGenInputForm::EndTemplateDefinition},
        {"D_TSetExp", "Set expression", &TFRMGenInputForm::EditTemplateExpression},
        {"D_TDelete", "Delete", &TFRMGenInputForm::DeleteEntryTemplate},
        {"D_TLoad", "Load", &TFRMGenInputForm::ShowTemplateList},
        {"D_TSave", "Save", &TFRMGenInputForm::SaveEntryTemplate},
        {"D_TNew", "New", &TFRMGenInputForm::NewEntryTemplate},
    };
    // The width of one "k" stands for every character of a caption. If it is 7 pixels, "Load" gets
    // 4 * 7 + 30 = 58.
    const int letter = fontMetrics().horizontalAdvance(u'k');
    int left = 0;
    for (const Button &b : buttons) {
        const QString name = QString::fromLatin1(b.name);
        QWidget *button = m_menubar->findChild<QWidget *>(name, Qt::FindDirectChildrenOnly);
        if (!button) {
            auto *tool = new QToolButton(m_menubar);
            tool->setObjectName(name);
            tool->setText(QString::fromLatin1(b.caption));
            tool->setAutoRaise(true);
            tool->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            tool->setProperty("Tag", 111);
            tool->setGeometry(left, 0, letter * int(tool->text().size()) + 30, 25);
            connect(tool, &QToolButton::clicked, this, Guarded([this, click = b.click] { (this->*click)(); }));
            TemplateButtons << tool;
            button = tool;
        }
        // QRect::right() is the last pixel inside the button, so one is added. A button at 0 with
        // width 58 has right() 57, and the next starts at 58. Taking the geometry from the button
        // itself also works for those created earlier.
        left = button->geometry().right() + 1;
        button->show();
    }
}

// Reverses DefineEntryTemplate after a confirmation. Cancel leaves the mode, the screen and the
// buttons untouched.
void TFRMGenInputForm::EndTemplateDefinition()
{
    if (MessageDlg(QStringLiteral("Close template definition? "), TMsgDlgType::mtWarning, mbOK | mbCancel) != mrOk)
        return;
    NewDocument();
    TemplateMode = false;
    if (m_manager)
        m_manager->SetValidation(true);
    for (QWidget *b : std::as_const(TemplateButtons))
        b->hide();
    // The document's buttons kept their places on the bar while hidden.
    for (QWidget *b : std::as_const(ToolButtons))
        b->show();
    for (QWidget *b : std::as_const(MirrorButtons))
        b->show();
}

// Starts an empty template without leaving the mode. Clearing TemplateName makes the next save ask
// for a name; SaveEntryTemplate and DeleteEntryTemplate both end here for that reason.
void TFRMGenInputForm::NewEntryTemplate()
{
    NewDocument();
    SLBTransaction->setText(SLBTransaction->text() + DefineSuffix);
    if (m_manager)
        m_manager->SetValidation(false);
    TemplateName.clear();
}

// Writes one field or cell. m_templateRows decides between UPDATE and INSERT, so SaveEntryTemplate
// must have filled it for the same template first. The statement runs inside that method's
// transaction, and a failure is left to its catch.
void TFRMGenInputForm::WriteTemplateRow(const QString &name, const QString &field, qint64 exprId, const QString &value,
                                        int row)
{
    // Only a row with neither a field name nor an expression is skipped. An empty value is still
    // written, so clearing a field on the screen also clears the stored one.
    if (field.trimmed().isEmpty() && exprId == 0)
        return;
    TQuery *q = TQuery::GetQuery(QStringLiteral("TemplateDefWrite"), m_tdm->DatabaseName(), m_tdm);
    const auto found = m_templateRows.constFind(RowKey(field, row));
    if (found != m_templateRows.constEnd()) {
        q->SetSQL(QStringLiteral("UPDATE TEMPLATEDEF SET FieldValue = :v, Exprn = :e WHERE TemplateDefId = :id"));
        q->ParamByName(QStringLiteral("id")).SetAsFloat(*found);
    } else {
        const double id = double(GenerateRecordId(QString(), 0));
        q->SetSQL(QStringLiteral("INSERT INTO TEMPLATEDEF (TemplateDefId, Name, FieldName, TransId, RowNo, FieldValue, "
                                 "Exprn) VALUES (:id, :n, :f, :t, :r, :v, :e)"));
        q->ParamByName(QStringLiteral("id")).SetAsFloat(id);
        q->ParamByName(QStringLiteral("n")).SetAsString(name);
        q->ParamByName(QStringLiteral("f")).SetAsString(field);
        q->ParamByName(QStringLiteral("t")).SetAsString(TransId);
        q->ParamByName(QStringLiteral("r")).SetAsInteger(row);
        // Remembering the new row turns a later write of the same field and row in this save into
        // an UPDATE instead of a second INSERT.
        m_templateRows.insert(RowKey(field, row), id);
    }
    // Both statements use these two parameters, so they are set once after the branch.
    q->ParamByName(QStringLiteral("v")).SetAsString(value);
    q->ParamByName(QStringLiteral("e")).SetAsInteger(exprId);
    q->ExecSQL();
}

// Stores the screen as a template in three steps: settle the name, read the ids of the rows
// already stored under it, then write the fields and grid cells in one transaction. An empty
// TemplateName marks the template as new.
void TFRMGenInputForm::SaveEntryTemplate()
{
    if (!m_manager)
        return;
    QString name = TemplateName;
    bool isNew = false;
    if (name.isEmpty()) {
        isNew = true;
        // Only a name that is too long asks again: 30 characters pass, 31 do not. Cancelling the
        // question or leaving it empty ends the save with nothing written.
        for (;;) {
            QString answer;
            if (!Dialogs::instance().InputQuery(Caption, QStringLiteral("Template Name "), answer))
                return;
            if (answer.size() <= 30) {
                name = answer;
                break;
            }
            ShowMessage(QStringLiteral("Template name should not exceed 30 characters"));
        }
        if (name.isEmpty())
            return;
    }
    // Names and document types are matched without regard to case, as the rows keep them as typed.
    TQuery *rows = TQuery::GetQuery(QStringLiteral("TemplateDef"), m_tdm->DatabaseName(), m_tdm);
    rows->Close();
    rows->SetSQL(QStringLiteral("SELECT * FROM TEMPLATEDEF WHERE LCase(NAME) = :N AND LCase(TRANSID) = :T"));
    rows->ParamByName(QStringLiteral("N")).SetAsString(name.trimmed().toLower());
    rows->ParamByName(QStringLiteral("T")).SetAsString(TransId.trimmed().toLower());
    rows->Open();
    // The question is asked only for a name just typed in. A template that was loaded is saved
    // over itself without asking.
    if (isNew && !rows->Eof()) {
        if (MessageDlg(QStringLiteral("Template already exists. Overwrite?"), TMsgDlgType::mtWarning, mbOK | mbCancel) != mrOk) {
            rows->Close();
            return;
        }
    }
    // The map is rebuilt on every save, so ids of another template or of a failed attempt cannot
    // turn an INSERT into an UPDATE of the wrong row.
    m_templateRows.clear();
    for (rows->First(); !rows->Eof(); rows->Next())
        m_templateRows.insert(RowKey(rows->FieldByName(QStringLiteral("FieldName")).AsString(),
                                     int(rows->FieldByName(QStringLiteral("RowNo")).AsInteger())),
                              rows->FieldByName(QStringLiteral("TemplateDefId")).AsFloat());
    rows->Close();

    TDatabase *db = TDatabase::Find(m_tdm->DatabaseName());
    if (!db)
        return;
    try {
        TransactionGuard transaction(*db);
        TQuery *fields = m_manager->GetNamedQuery(QStringLiteral("Parameters"));
        if (fields->Active()) {
            // The loop moves the cursor of a query that belongs to the manager, so the position is
            // noted here and put back after it.
            const int recNo = fields->RecNo();
            for (fields->First(); !fields->Eof(); fields->Next()) {
                // Ends the whole loop, not just this row, so it depends on the rows coming in
                // order of FrameNo.
                if (fields->FieldByName(QStringLiteral("FrameNo")).AsInteger() > m_manager->FrameCount)
                    break;
                // Fields shown in a grid are left out here because the loop over the frames writes
                // them cell by cell.
                if (fields->FieldByName(QStringLiteral("AsGrid")).AsString().trimmed().toLower() == u"t")
                    continue;
                const QString field = fields->FieldByName(QStringLiteral("Name")).AsString().trimmed();
                // Fields outside a grid are stored as row 1. A list control is written with
                // expression id 0, and a field with another kind of control, or none, is skipped.
                QWidget *control = m_manager->FieldControl(field);
                if (auto *e = qobject_cast<TKorvexEdit *>(control))
                    WriteTemplateRow(name, field, e->ExprId, e->DisplayText(), 1);
                else if (auto *m = qobject_cast<TKorvexMemo *>(control))
                    WriteTemplateRow(name, field, m->ExprId, m->DisplayText(), 1);
                else if (auto *l = qobject_cast<TFromListEdit *>(control))
                    WriteTemplateRow(name, field, 0, l->Text(), 1);
            }
            MoveToRecNo(*fields, recNo);
        }
        for (QWidget *frame : m_manager->FrameList()) {
            auto *grid = qobject_cast<TKorvexGrid *>(frame);
            if (!grid)
                continue;
            // Finds the last row in use; starting one above the first data row means an untouched
            // grid writes nothing. With one fixed row and states 0, 2, 0, 0 in rows 1 to 4, last
            // becomes 2 and rows 1 and 2 are written. The unused row 1 is included, and each cell
            // keeps its own row number.
            int last = grid->FixedRows() - 1;
            for (int r = grid->FixedRows(); r < grid->RowCount(); ++r)
                if (grid->GetRowState(r) != 0)
                    last = r;
            for (int r = grid->FixedRows(); r <= last; ++r)
                for (int c = grid->FirstDataColumn(); c < grid->ColCount(); ++c) {
                    const QString column = grid->GetColumnName(c);
                    if (!column.trimmed().isEmpty())
                        WriteTemplateRow(name, column, grid->GetCellTemplateId(c, r), grid->GetCellValue(c, r), r);
                }
        }
        // Reached only when every row was written; an exception skips it, and the screen stays as
        // it is for another attempt.
        transaction.Commit();
    } catch (const Exception &e) {
        ShowMessage(e.Message());
        return;
    }
    // A new template leaves an empty screen for the next one, while a template that already had a
    // name stays open for further changes.
    if (isNew)
        NewEntryTemplate();
}

// Sets the expression of the current grid cell; with the focus outside a grid it does nothing.
void TFRMGenInputForm::EditTemplateExpression()
{
    if (!m_manager)
        return;
    TKorvexGrid *grid = nullptr;
    // The focus may be in an editor inside the grid, so the search climbs through the parents. A
    // QToolButton does not take the focus on a click, so the grid still has it when the tool bar
    // is used.
    for (QWidget *w = QApplication::focusWidget(); w && !grid; w = w->parentWidget())
        grid = qobject_cast<TKorvexGrid *>(w);
    if (!grid || !m_manager->FrameList().contains(grid) || grid->Row() < grid->FixedRows() || grid->Col() < 0)
        return;
    const int row = grid->Row();
    const QString field = grid->GetColumnName(grid->Col());
    TQuery *exprs = TQuery::GetQuery(QStringLiteral("Repexprtd"), m_tdm->DatabaseName(), m_tdm);
    exprs->Close();
    exprs->SetSQL(QStringLiteral("SELECT * FROM REPEXPR"));
    exprs->Open();
    // Read before the editor opens, because the branches below need to know whether the cell had
    // an expression beforehand.
    const qint64 current = grid->GetCellTemplateId(grid->Col(), row);
    QString resultType;
    const qint64 id = ShowExpressionEditor(current, m_manager->GetNamedQuery(QStringLiteral("Parameters")),
                                           &m_manager->Evaluator(), exprs, &resultType, this);
    // A positive id is looked up and its text put into the cell; if it is not found, the cell
    // stays unchanged. When the editor returns 0, a cell that had id 12 goes back to its column's
    // expression, and a cell that had none is left alone.
    if (id > 0) {
        if (exprs->Active() && exprs->Locate(QStringLiteral("Exprid"), id))
            m_manager->SetTemplateExpression(field, row, id, exprs->FieldByName(QStringLiteral("Expression")).AsString());
    } else if (current > 0) {
        // The expression was cleared (its row is gone): the cell no longer refers to it and computes as its column.
        m_manager->SetTemplateExpression(field, row, 0, grid->GetColumnExpression(grid->Col()));
    }
    exprs->Close();
}

// Removes all rows of the current template in one statement, comparing names the same way as
// SaveEntryTemplate. If it fails, the message is shown and the template stays on the screen.
void TFRMGenInputForm::DeleteEntryTemplate()
{
    if (MessageDlg(QStringLiteral("Template once deleted cannot be recovered. Proceed?"), TMsgDlgType::mtWarning,
                   mbOK | mbCancel) != mrOk)
        return;
    TQuery *q = TQuery::GetQuery(QStringLiteral("TemplateDef"), m_tdm->DatabaseName(), m_tdm);
    q->Close();
    q->SetSQL(QStringLiteral("DELETE FROM TEMPLATEDEF WHERE LCase(NAME) = :N AND LCase(TRANSID) = :T"));
    q->ParamByName(QStringLiteral("N")).SetAsString(TemplateName.trimmed().toLower());
    q->ParamByName(QStringLiteral("T")).SetAsString(TransId.trimmed().toLower());
    try {
        q->ExecSQL();
    } catch (const Exception &e) {
        ShowMessage(e.Message());
        return;
    }
    NewEntryTemplate();
}

// ---------------------------------------------------------------------------------------------------------------
// Drafts

void TFRMGenInputForm::SaveDraft()
{
    // The draft's name comes from the screen field "tempfilename", which may be a plain edit or a
    // list. With any other control, or none, nothing is saved.
    if (!m_manager)
        return;
    QWidget *control = m_manager->FieldControl(QStringLiteral("tempfilename"));
    QString name;
    if (auto *e = qobject_cast<TKorvexEdit *>(control))
        name = e->DisplayText();
    else if (auto *l = qobject_cast<TFromListEdit *>(control))
        name = l->Text();
    else
        return;
    try {
        m_manager->SaveDraft(name);
    } catch (const Exception &e) {
        ShowMessage(e.Message());
        return;
    }
    // Only "f", in either case and with spaces around it, keeps the screen after saving. An unset
    // or different value clears it for a new document.
    if (m_manager->Evaluator().GetVariable(QStringLiteral("RefreshAfterSave")).trimmed().toLower() != u"f")
        NewDocument();
}

// Offers the stored drafts for selection. When the query fails the dialog still opens, with
// whatever names were read until then, usually none.
void TFRMGenInputForm::LoadDraft()
{
    QStringList names;
    TQuery *work = TQuery::GetQuery(QStringLiteral("WorkQuery"), m_tdm->DatabaseName(), m_tdm);
    try {
        work->Close();
        work->SetSQL(QStringLiteral("select tempfilename from fnmk_temptable"));
        work->Open();
        for (; !work->Eof(); work->Next())
            names << work->FieldByName(QStringLiteral("tempfilename")).AsString();
        work->Close();
    } catch (const Exception &) {
        // A company without the table offers no drafts.
    }
    TfrmFileselection dialog(this);
    dialog.FileNames = names;
    if (dialog.exec() == QDialog::Accepted)
        LoadChosenDraft(dialog.FileName);
}

void TFRMGenInputForm::LoadChosenDraft(const QString &name)
{
    if (!m_manager)
        return;
    // Accepting the dialog without a name starts an empty document instead of loading one.
    if (name.isEmpty()) {
        NewDocument();
        return;
    }
    // The new document is prepared only once the draft is known to fit, so a refused one keeps the screen.
    if (!m_manager->LoadDraft(name, [this] { NewDocument(); }))
        ShowMessage(QStringLiteral("Unable to load"));
}
