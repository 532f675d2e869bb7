/*
 * Applies the voucher rules to the account grid of an entry window. HookAccountGrid finds the
 * grid, wraps it in a GridView and builds m_rules on that view; the grid's callbacks then ask
 * m_rules and act on the answers, by moving the focus or showing the cheque fields. The callbacks
 * point back into this window, so they are taken off before a close and in the destructor, and put
 * back when a close is refused. OpenVoucher hooks the grid once the window has been opened, and
 * LoadDocument looks the grid up again for each record.
 */
#include "accounting/ui/UVoucher.h"

#include "query/ui/uKorvexQueryMain.h"

#include "docstore/uStoreData.h"
#include "entry/ICManagerFields.h"
#include "entry/ICManagerRows.h"
#include "entry/KorvexEdit.h"
#include "entry/UKorvexGrid.h"
#include "entry/UTprovidedata.h"
#include "entry/uICManager.h"
#include "foundation/CurrentValues.h"
#include "foundation/uDebugForm.h"
#include "foundation/uDispatch.h"
#include "foundation/uGeneralFunctions.h"
#include "platform/Clock.h"
#include "platform/TQuery.h"

#include <QApplication>
#include <QCloseEvent>

namespace {

const char *const ChequeFields[] = {"T1CHQNO", "T1CHQDT", "T1CHQBNK"};

} // namespace

// The entry grid as the voucher rules see it.
class TfrmVoucher::GridView : public IVoucherGrid
{
public:
    // Holds a plain reference, so the view may be used only while its grid exists. Cell arguments
    // here are column first, whereas CellExit of the rules takes the row first.
    explicit GridView(TKorvexGrid &grid) : m_grid(grid) {}
    int FindColumn(const QString &name) const override { return m_grid.FindColumn(name); }
    QString Cell(int col, int row) const override { return m_grid.Cells(col, row); }
    void SetCell(int col, int row, const QString &text) override { m_grid.SetCells(col, row, text); }
    void FormatNumericCell(int col, int row) override { m_grid.FormatNumericCell(col, row); }
    double ColumnTotal(int col) const override { return m_grid.GetColumnTotal(col); }
    void SetColumnReadOnly(int col, bool on) override { m_grid.SetColumnReadOnly(col, on); }
    int RowCount() const override { return m_grid.RowCount(); }
    int CurrentCol() const override { return m_grid.Col(); }
    int CurrentRow() const override { return m_grid.Row(); }
    void MoveTo(int col, int row) override { m_grid.SelectCell(col, row); }

private:
    TKorvexGrid &m_grid;
};

TfrmVoucher::TfrmVoucher(TTDM *dataModule, QWidget *parent) : TFRMGenInputForm(dataModule, parent)
{
    setObjectName(QStringLiteral("TfrmVoucher"));
}

TfrmVoucher::~TfrmVoucher()
{
    // The grid outlives this part of the window: its handlers must not reach it any more.
    UnhookAccountGrid();
}

// Asks the manager for a field control first and then searches the window's children by object
// name without regard to case. Returns null when neither has the name.
QWidget *TfrmVoucher::ScreenWidget(const QString &name) const
{
    if (TICManager *m = Manager())
        if (QWidget *c = m->FieldControl(name))
            return c;
    for (QWidget *w : findChildren<QWidget *>())
        if (w->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return w;
    return nullptr;
}

void TfrmVoucher::HookAccountGrid()
{
    TICManager *m = Manager();
    // Fewer than two frames, or a second frame of another class, both give null here.
    auto *grid = m ? qobject_cast<TKorvexGrid *>(m->FrameList().value(1)) : nullptr;
    // The same grid with working rules is kept as it is; a missing m_rules makes the set-up run
    // again even for the same grid.
    if (grid != m_grid || !m_rules) {
        UnhookAccountGrid();
        // The rules were built on the view, so they go before it.
        m_rules.reset();
        m_view.reset();
        m_grid = grid;
        if (!grid) {
            Trace(QStringLiteral("# 1#Voucher: the second frame is not a grid"));
            return;
        }
        m_view = std::make_unique<GridView>(*grid);
        const QString missing = TVoucherRules::MissingColumn(*m_view);
        if (!missing.isEmpty()) {
            Trace(QStringLiteral("# 1#Voucher: the account grid has no column ") + missing);
            // m_grid stays set while m_rules is null. That is why the handlers and AccountGrid
            // test m_rules and not the grid alone.
            m_view.reset();
            return;
        }
        m_rules = std::make_unique<TVoucherRules>(*m_view, Current().DbRep, Current().CrRep);
    }
    HookHandlers();
    grid->SetColWidths(0, 0);
    if (IsNew)
        grid->SetRowCount(2);
}

void TfrmVoucher::HookHandlers()
{
    if (!m_rules || !m_grid)
        return;
    m_grid->OnCellExit = [this](TKorvexGrid *g, int row, int col) { pgAccountsCellExit(g, row, col); };
    m_grid->OnSelectCell = [this](int col, int row, bool &can) { pgAccountsSelectCell(col, row, can); };
    m_grid->OnKeyPress = [this](TKorvexGrid *g, QChar &key) { pgAccountsKeyPress(g, key); };
    m_exitHooked = true;
    if (TICManager *m = Manager())
        m->OnGridExit = [this](QWidget *g) {
            // This callback belongs to the manager and gets the other grids as well.
            // UnhookAccountGrid does not remove it: with m_exitHooked false the account grid takes
            // the ordinary GridFrameExit path too.
            if (m_exitHooked && m_rules && g == m_grid)
                pgAccountsExit(g);
            else
                GridFrameExit(g);
        };
}

void TfrmVoucher::UnhookAccountGrid()
{
    // Cleared before the test of m_grid, so the voucher's exit step is off even when the grid is
    // already gone.
    m_exitHooked = false;
    if (!m_grid)
        return;
    m_grid->OnCellExit = nullptr;
    m_grid->OnSelectCell = nullptr;
    m_grid->OnKeyPress = nullptr;
}

void TfrmVoucher::pgAccountsCellExit(TKorvexGrid *grid, int row, int col)
{
    if (m_rules && m_rules->CellExit(row, col)) {
        grid->SelectionTargetCol = grid->FindColumn(QStringLiteral("mid"));
        grid->SelectionTargetRow = row;
    }
}

void TfrmVoucher::pgAccountsSelectCell(int col, int row, bool &canSelect)
{
    if (!m_rules)
        return;
    m_rules->FollowLine(row);
    canSelect = m_rules->CanSelect(col, row);
}

void TfrmVoucher::pgAccountsKeyPress(TKorvexGrid *, QChar &key)
{
    m_exitHooked = true;
    if (m_rules && m_rules->KeyPress(key, MoveOnEnter) == TVoucherRules::KeyOutcome::LeaveGrid)
        FocusFooter();
}

void TfrmVoucher::pgAccountsExit(QWidget *grid)
{
    // With the lookup list open the user is still filling in a cell, so this does not count as
    // leaving the grid.
    if (m_grid && m_grid->LookupListVisible())
        return;
    // Done before FocusFooter, which passes over controls that are not visible: a cheque field
    // hidden here can no longer get the focus.
    SetChequeFieldsVisible();
    GridFrameExit(grid);
    // The footer follows only when the focus stayed in the window (not for a message box over it).
    QWidget *focus = QApplication::focusWidget();
    if (focus && focus->window() == this)
        FocusFooter();
}

// Walks the Parameters query in its own order and takes the first field of frame 3 that is neither
// hidden nor read-only and whose control is visible. If there is none, the focus stays where it
// is. The walk moves the query's current row and does not put it back.
void TfrmVoucher::FocusFooter()
{
    using namespace ICManagerRows;
    TICManager *m = Manager();
    if (!m)
        return;
    TQuery *fields = m->GetNamedQuery(QStringLiteral("Parameters"));
    if (!fields || !fields->Active())
        return;
    for (fields->First(); !fields->Eof(); fields->Next()) {
        double frame = 0;
        if (!Number(*fields, QStringLiteral("FrameNo"), frame) || int(frame) != 3)
            continue;
        if (Flag(*fields, QStringLiteral("Hidden")) || Flag(*fields, QStringLiteral("ReadOnly")))
            continue;
        QWidget *control = m->FieldControl(Col(*fields, QStringLiteral("Name")).trimmed());
        if (control && control->isVisible()) {
            ICManagerFields::FocusTarget(control)->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

// Each name covers two widgets, for example T1CHQNO and SLBT1CHQNO. One that the screen does not
// have is passed over.
void TfrmVoucher::ShowChequeFields(bool visible)
{
    for (const char *name : ChequeFields) {
        const QString field = QString::fromLatin1(name);
        for (const QString &n : {field, QStringLiteral("SLB") + field})
            if (QWidget *w = ScreenWidget(n))
                w->setVisible(visible);
    }
}

void TfrmVoucher::SetChequeFieldsVisible()
{
    if (!m_rules)
        return;
    // No value means that the rules give no answer, and the fields then stay as they are; a value
    // of false hides them.
    if (const std::optional<bool> bank = m_rules->HasBankLine())
        ShowChequeFields(*bank);
}

void TfrmVoucher::ShowVoucherType()
{
    TICManager *m = Manager();
    if (auto *edit = qobject_cast<TKorvexEdit *>(ScreenWidget(QStringLiteral("T1TYPE"))); m && edit)
        m->SetFieldValue(edit->objectName(), 0, VoucherType);
}

void TfrmVoucher::ApplyShowSubForm()
{
    TICManager *m = Manager();
    if (!m)
        return;
    if (QWidget *date = ScreenWidget(QStringLiteral("T1VchDt")))
        m->SetFieldValue(date->objectName(), 0, ShortDateText(Clock::today()));
    DocDateField = QStringLiteral("T1VchDt");
    if (!SubTypeField.trimmed().isEmpty()) {
        if (IsNew)
            VoucherType = QStringLiteral("sa");
        ShowVoucherType();
    }
    // Hidden at first; SetChequeFieldsVisible shows them again when the rules report a bank line.
    ShowChequeFields(false);
    UpdateTitle();
}

void TfrmVoucher::NewDocument()
{
    // Off while the base class starts the new document, so that the cell rules do not run on cells
    // it is changing. The handler is put back at the end whether or not IsNew holds.
    if (m_grid)
        m_grid->OnCellExit = nullptr;
    TFRMGenInputForm::NewDocument();
    if (IsNew && m_grid && m_rules) {
        m_grid->SetRowCount(2);
        // The account list is read again: accounts may have been added meanwhile.
        if (TQuery *accounts = m_grid->GetColumnDataSet(m_grid->FindColumn(QStringLiteral("MID")))) {
            accounts->Close();
            accounts->Open();
        }
    }
    if (m_grid && m_rules)
        m_grid->OnCellExit = [this](TKorvexGrid *g, int row, int col) { pgAccountsCellExit(g, row, col); };
}

void TfrmVoucher::RunEntryAction(const QString &caption, const QString &controlName)
{
    // A caption that stands for a voucher type sets VoucherType before the base class runs the
    // action. Other captions give an empty code and go straight to the base class.
    const QString code = TVoucherRules::TypeCodeOfCaption(caption);
    if (!code.isEmpty()) {
        VoucherType = code;
        if (IsNew && !SubTypeField.trimmed().isEmpty())
            ShowVoucherType();
        UpdateTitle();
    }
    TFRMGenInputForm::RunEntryAction(caption, controlName);
}

void TfrmVoucher::LoadDocument()
{
    Trace(QStringLiteral("# 1#Loading data"));
    BeginDocumentLoad();
    TICManager *m = Manager();
    TStoreData *store = Store();
    if (!m || !store)
        return;
    UnhookAccountGrid();
    HookAccountGrid();
    store->Load(RecordId);
    TKorvexEVAL &eval = m->Evaluator();
    eval.RegisterVariable(QStringLiteral("ChildDoc"), u'c', store->ChildDoc);
    // Format f with no decimals keeps a large id whole: 1234567 stays 1234567, where the default
    // format would give 1.23457e+06.
    eval.RegisterVariable(QStringLiteral("recordid"), u'n', QString::number(RecordId, 'f', 0));
    // Works on the store, so it has to come after Load and before FillControls.
    if (m_rules)
        TVoucherRules::PutStoredMarkers(*store, Current().DbRep, Current().CrRep);
    Transfer()->FillControls();
    // Comes after FillControls, because the rules look for a bank account in the grid's lines.
    SetChequeFieldsVisible();
    RefreshMatchData();
    HookHandlers();
    VoucherType = store->GetFieldValue(QStringLiteral("T1Type"), 1);
    UpdateTitle();
    LoadSubFormIds();
    m->FocusFirstField();
    m->FireEvent(QString(), QStringLiteral("afterloaddata"));
}

void TfrmVoucher::closeEvent(QCloseEvent *event)
{
    // Taken off first, so that the focus leaving the grid during the close does not run the
    // voucher rules.
    UnhookAccountGrid();
    TFRMGenInputForm::closeEvent(event);
    // A close that was refused (the unsaved changes kept) leaves the grid working.
    if (!event->isAccepted())
        HookHandlers();
}

TfrmVoucher *OpenVoucher(const QString &optionName, bool embedded, int top, const QStringList &, int width, int height,
                         int left)
{
    // The cast holds because the factory passed in creates a TfrmVoucher.
    auto *window = static_cast<TfrmVoucher *>(OpenEntryDocumentAs([](TTDM *dm) { return new TfrmVoucher(dm); }, optionName,
                                                                  embedded, top, {}, width, height, left));
    if (window)
        window->HookAccountGrid();
    return window;
}

void RegisterVoucherHandler()
{
    RegisterOptionHandler(QStringLiteral("OpenVoucher"), [](const QString &optionName) {
        if (TfrmVoucher *window = OpenVoucher(optionName, false, 0, {}, 0, 0, 0))
            window->show();
    });
    // The result windows open the voucher behind a row here.
    SetOpenVoucherHook([](const QString &optionName, bool embedded, int top, const QStringList &initialVars, int width,
                          int height, int left) -> TFRMGenInputForm * {
        return OpenVoucher(optionName, embedded, top, initialVars, width, height, left);
    });
}

#include "moc_UVoucher.cpp"
