/*
 * Lets the user pick fields of stored documents, turns them into a SELECT and tries the statement
 * in a grid. Leaving the description picker fills the left list; moving a field right adds items
 * that carry their table and document id in their text. GenerateSQL reads those items back into
 * parameter ids and passes them to the builder, whose answer lands in the memo. Run and Accept
 * both work on the memo's text, so hand edits count. Which buttons are enabled follows from the
 * chosen list and the memo, and several handlers adjust it.
 */
#include "repository/ui/uSQLBuilderWindow.h"

#include "platform/ui/Guard.h"
#include "platform/ui/ListPicker.h"
#include "platform/ui/QueryTableModel.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/TQuery.h"
#include "repository/uInputSQL.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QToolButton>

namespace {

// The hour-glass for the length of a scope.
struct WaitCursor
{
    // Qt stacks override cursors, so each set needs one restore. Doing that in the destructor
    // covers the case where BuildSelect raises for a refused name.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

template <class T>
T *Place(QWidget *parent, const QString &name, const QRect &bounds)
{
    // The parent owns the widget, so nothing here has to be deleted by hand.
    T *w = new T(parent);
    w->setObjectName(name);
    w->setGeometry(bounds);
    return w;
}

template <class T>
T *Button(QWidget *parent, const QString &name, const QString &caption, const QRect &bounds)
{
    T *b = Place<T>(parent, name, bounds);
    b->setText(caption);
    return b;
}

void Label(QWidget *parent, const QString &caption, const QRect &bounds)
{
    // Gets no object name and is not returned, as no later step refers to a label.
    auto *l = new QLabel(caption, parent);
    l->setGeometry(bounds);
}

} // namespace

TfrmSQLBuilder::TfrmSQLBuilder(QWidget *parent, const QString &databaseName)
    : QDialog(parent), m_builder(databaseName), m_databaseName(databaseName)
{
    setObjectName(QStringLiteral("TfrmSQLBuilder"));
    setWindowTitle(QStringLiteral("SQL Builder"));
    setFixedSize(640, 470);

    SpClose = Button<QToolButton>(this, QStringLiteral("SpClose"), QStringLiteral("Close"), {580, 4, 56, 24});
    Label(this, QStringLiteral("Description "), {10, 10, 80, 22});
    TrandescList = Place<TListPicker>(this, QStringLiteral("TrandescList"), {100, 8, 320, 24});

    Label(this, QStringLiteral("AvailableField"), {10, 38, 200, 20});
    AvFieldList = Place<QListWidget>(this, QStringLiteral("AvFieldList"), {10, 58, 200, 180});
    LtoRSingle = Button<QToolButton>(this, QStringLiteral("LtoRSingle"), QStringLiteral(">"), {220, 70, 40, 24});
    LtoRmulti = Button<QToolButton>(this, QStringLiteral("LtoRmulti"), QStringLiteral(">>"), {220, 100, 40, 24});
    RtoLSingle = Button<QToolButton>(this, QStringLiteral("RtoLSingle"), QStringLiteral("<"), {220, 130, 40, 24});
    RtoLMulti = Button<QToolButton>(this, QStringLiteral("RtoLMulti"), QStringLiteral("<<"), {220, 160, 40, 24});
    Label(this, QStringLiteral("SelectedFields"), {270, 38, 300, 20});
    SelectedList = Place<QListWidget>(this, QStringLiteral("SelectedList"), {270, 58, 300, 180});
    BtnMoveUp = Button<QToolButton>(this, QStringLiteral("BtnMoveUp"), QStringLiteral("Up"), {580, 90, 50, 24});
    BtnMoveDown = Button<QToolButton>(this, QStringLiteral("BtnMoveDown"), QStringLiteral("Down"), {580, 120, 50, 24});

    Chkorder = Button<QCheckBox>(this, QStringLiteral("Chkorder"), QStringLiteral("Order by"), {10, 248, 100, 22});
    ChkGroup = Button<QCheckBox>(this, QStringLiteral("ChkGroup"), QStringLiteral("Group by"), {120, 248, 100, 22});
    H_EdOrder = Place<QLineEdit>(this, QStringLiteral("H_EdOrder"), {230, 246, 400, 24});
    H_EdOrder->setReadOnly(true);
    mmSQL = Place<QPlainTextEdit>(this, QStringLiteral("mmSQL"), {10, 278, 620, 140});

    btnGenerateSQL = Button<QPushButton>(this, QStringLiteral("btnGenerateSQL"), QStringLiteral("&Generate SQL"), {10, 430, 110, 28});
    btClear = Button<QPushButton>(this, QStringLiteral("btClear"), QStringLiteral("&Clear"), {130, 430, 90, 28});
    BtnRun = Button<QPushButton>(this, QStringLiteral("BtnRun"), QStringLiteral("&Run.."), {230, 430, 90, 28});
    btnOk = Button<QPushButton>(this, QStringLiteral("btnOk"), QStringLiteral("&OK"), {540, 430, 90, 28});

    // The panel lies over both lists and the order row, from 34 to 274, and leaves the memo at 278
    // and the buttons below it free. Its filled background hides what is underneath.
    DbGridPanel = Place<QFrame>(this, QStringLiteral("DbGridPanel"), {10, 34, 620, 240});
    DbGridPanel->setFrameShape(QFrame::StyledPanel);
    DbGridPanel->setAutoFillBackground(true);
    // The grid is a child of the panel, so its position counts from the panel's corner, and hiding
    // the panel hides the grid.
    DBGrid = Place<QTableView>(DbGridPanel, QStringLiteral("DBGrid"), {4, 4, 612, 198});
    Button2 = Button<QPushButton>(DbGridPanel, QStringLiteral("Button2"), QStringLiteral("&Ok"), {536, 206, 80, 28});
    m_gridModel = new TQueryTableModel(this);
    DBGrid->setModel(m_gridModel);

    m_genQuery = new TQuery(this, m_databaseName);
    m_genQuery->setObjectName(QStringLiteral("GenQuery"));
    m_trandescQuery = new TQuery(this, m_databaseName);
    m_trandescQuery->setObjectName(QStringLiteral("TrandescQuery"));

    TrandescList->OnLeave = [this] { ChooseDocument(); };
    connect(LtoRSingle, &QToolButton::clicked, this, Guarded([this] { MoveRight(); }));
    connect(AvFieldList, &QListWidget::itemDoubleClicked, this, Guarded([this] { MoveRight(); }));
    connect(LtoRmulti, &QToolButton::clicked, this, Guarded([this] { MoveAllRight(); }));
    connect(RtoLSingle, &QToolButton::clicked, this, Guarded([this] { MoveLeft(); }));
    connect(SelectedList, &QListWidget::itemDoubleClicked, this, Guarded([this] { MoveLeft(); }));
    connect(RtoLMulti, &QToolButton::clicked, this, Guarded([this] { MoveAllLeft(); }));
    connect(BtnMoveUp, &QToolButton::clicked, this, Guarded([this] { MoveItem(-1); }));
    connect(BtnMoveDown, &QToolButton::clicked, this, Guarded([this] { MoveItem(1); }));
    connect(SelectedList, &QListWidget::itemClicked, this, Guarded([this] { SelectedClicked(); }));
    connect(btnGenerateSQL, &QPushButton::clicked, this, Guarded([this] { GenerateSQL(); }));
    connect(BtnRun, &QPushButton::clicked, this, Guarded([this] { Run(); }));
    connect(Button2, &QPushButton::clicked, this, Guarded([this] { CloseGrid(); }));
    connect(btClear, &QPushButton::clicked, this, Guarded([this] { Clear(); }));
    connect(mmSQL, &QPlainTextEdit::textChanged, this, Guarded([this] { MemoChanged(); }));
    connect(ChkGroup, &QCheckBox::clicked, this, Guarded([this] { btnGenerateSQL->setEnabled(true); }));
    // Without Group by, each click on this box, on or off, starts a new order list. The line edit
    // shows OrderFields as text, so the two are cleared together.
    connect(Chkorder, &QCheckBox::clicked, this, Guarded([this] {
                btnGenerateSQL->setEnabled(true);
                if (!ChkGroup->isChecked()) {
                    H_EdOrder->clear();
                    OrderFields.clear();
                }
            }));
    connect(btnOk, &QPushButton::clicked, this, Guarded([this] { Accept(); }));
    connect(SpClose, &QToolButton::clicked, this, Guarded([this] { CloseWithoutResult(); }));

    // Form created: the design rows, the description picker's list, everything but the picker disabled.
    RunGuarded([this] {
        m_builder.Open();
        m_trandescQuery->SetSQL(QStringLiteral("SELECT FRAMECOUNT,TRANSDESC FROM TRANSDEFMASTER"));
        m_trandescQuery->Open();
        // The picker gets the query only when there are rows to search.
        if (!m_trandescQuery->IsEmpty())
            TrandescList->SetSearchQuery(m_trandescQuery);
    });
    RunCount = 0;
    DbGridPanel->hide();
    SetActions(false);
    BtnMoveUp->setEnabled(false);
    BtnMoveDown->setEnabled(false);

    // The dialog's own centre is taken off the screen's centre: with 1920 by 1080 available, (959,
    // 539) - (319, 234) puts the corner at (640, 305). There may be no screen at all, hence the
    // test.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TfrmSQLBuilder::~TfrmSQLBuilder()
{
    // The picker lets go of its query before that query is closed. CloseQueries runs again here
    // after Accept, and for the first time when the dialog was left with Escape.
    TrandescList->SetSearchQuery(nullptr);
    CloseQueries();
}

void TfrmSQLBuilder::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    TrandescList->InnerEdit->setFocus(Qt::OtherFocusReason);
}

void TfrmSQLBuilder::SetActions(bool on)
{
    // These four are switched as a group; the Up and Down buttons have their own rules.
    btnGenerateSQL->setEnabled(on);
    btClear->setEnabled(on);
    BtnRun->setEnabled(on);
    btnOk->setEnabled(on);
}

void TfrmSQLBuilder::UpdateActionsForChosen()
{
    if (SelectedList->count() == 0) {
        SetActions(false);
        return;
    }
    // Chosen fields allow Generate and Clear only. Run waits for GenerateSQL, and OK waits for
    // text in the memo.
    btnGenerateSQL->setEnabled(true);
    btClear->setEnabled(true);
}

void TfrmSQLBuilder::UpdateMoveButtons()
{
    // A rough rule after the list has changed: two items are enough. SelectedClicked refines it by
    // row, and MoveItem checks the range itself.
    const bool on = SelectedList->count() >= 2;
    BtnMoveUp->setEnabled(on);
    BtnMoveDown->setEnabled(on);
}

void TfrmSQLBuilder::ChooseDocument()
{
    // Starts a new document but leaves the chosen list alone, so one statement can join fields of
    // several documents. That works because each chosen item keeps the id of its own document.
    RunCount = 0;
    AvFieldList->clear();
    mmSQL->clear();
    m_builder.SelectList.clear();
    m_builder.FromList.clear();
    m_builder.WhereList.clear();
    SelectedIds.clear();
    TransId = m_builder.TransIdOf(TrandescList->Text());
    try {
        AvFieldList->addItems(m_builder.AvailableFields(TransId));
    } catch (const Exception &) {
        // The list stays empty.
    }
}

void TfrmSQLBuilder::AddChosen(const QString &fieldName)
{
    // One field may give several items, one for each of its save tables, all marked with the
    // current TransId.
    SelectedList->addItems(m_builder.ChosenItems(TransId, fieldName));
}

void TfrmSQLBuilder::MoveRight()
{
    try {
        const int index = AvFieldList->currentRow();
        if (index < 0 || index >= AvFieldList->count())
            return;
        // The text is copied before the item is deleted, since the item owns it.
        const QString name = AvFieldList->item(index)->text();
        delete AvFieldList->takeItem(index);
        AddChosen(name);
        // The row above the removed one becomes current: after row 3 it is row 2, after row 0 the
        // new row 0.
        if (AvFieldList->count() > 0)
            AvFieldList->setCurrentRow(qMax(0, index - 1));
        SelectedList->setCurrentRow(SelectedList->count() - 1);
        SelectedList->setFocus(Qt::OtherFocusReason);
        UpdateActionsForChosen();
        UpdateMoveButtons();
    } catch (const Exception &) {
        // A field that cannot be moved is simply not moved.
    }
}

void TfrmSQLBuilder::MoveAllRight()
{
    for (int i = 0; i < AvFieldList->count(); ++i) {
        // The try sits inside the loop so that one failing field does not stop the ones after it.
        try {
            AddChosen(AvFieldList->item(i)->text());
        } catch (const Exception &) {
            // That field is left out.
        }
    }
    AvFieldList->clear();
    if (SelectedList->count() > 0)
        SelectedList->setCurrentRow(0);
    UpdateActionsForChosen();
    UpdateMoveButtons();
}

void TfrmSQLBuilder::MoveLeft()
{
    // With no current row, -1 becomes 0 and the first item is taken; an empty list then fails the
    // next test, as 0 >= 0.
    const int index = qMax(0, SelectedList->currentRow());
    if (index >= SelectedList->count())
        return;
    const QString item = SelectedList->item(index)->text();
    if (Chkorder->isChecked()) {
        // With "Order by" ticked the item is picked for ORDER BY instead of moving back.
        if (!OrderFields.contains(item))
            OrderFields << item;
        H_EdOrder->setText(TSQLBuilder::OrderFieldsText(OrderFields));
        return;
    }
    AvFieldList->addItem(TSQLBuilder::ItemFieldName(item));
    delete SelectedList->takeItem(index);
    if (SelectedList->count() > 0)
        SelectedList->setCurrentRow(qMax(0, index - 1));
    UpdateActionsForChosen();
    UpdateMoveButtons();
    // Switched on even when the last item has gone: GenerateSQL then empties the memo, which would
    // otherwise keep a statement for fields no longer chosen.
    btnGenerateSQL->setEnabled(true);
}

void TfrmSQLBuilder::MoveAllLeft()
{
    // Items go back whether or not Order by is ticked, unlike in MoveLeft.
    for (int i = 0; i < SelectedList->count(); ++i)
        AvFieldList->addItem(TSQLBuilder::ItemFieldName(SelectedList->item(i)->text()));
    SelectedList->clear();
    SetActions(false);
    BtnMoveUp->setEnabled(false);
    BtnMoveDown->setEnabled(false);
    if (AvFieldList->count() > 0)
        AvFieldList->setCurrentRow(0);
}

void TfrmSQLBuilder::MoveItem(int step)
{
    Dialogs::instance().Beep();
    const int index = SelectedList->currentRow();
    const int other = index + step;
    if (index < 0 || other < 0 || other >= SelectedList->count())
        return;
    // takeItem hands the item over and insertItem gives it back to the list. The target row fits
    // both directions: from A, B, C, moving B by 1 leaves A, C and inserts at 2, giving A, C, B;
    // moving it by -1 inserts at 0. The list order becomes the column order.
    QListWidgetItem *item = SelectedList->takeItem(index);
    SelectedList->insertItem(other, item);
    SelectedList->setCurrentRow(other);
}

void TfrmSQLBuilder::SelectedClicked()
{
    const int index = SelectedList->currentRow();
    // The first row cannot go up and the last cannot go down; with no current row both buttons are
    // off.
    BtnMoveUp->setEnabled(index > 0);
    BtnMoveDown->setEnabled(index >= 0 && index < SelectedList->count() - 1);
}

void TfrmSQLBuilder::GenerateSQL()
{
    // Generate switches itself off; moving a field between the lists or clicking Order by or Group
    // by switches it on again.
    btnGenerateSQL->setEnabled(false);
    SelectedIds.clear();
    mmSQL->clear();
    if (SelectedList->count() == 0)
        return;
    WaitCursor wait;
    for (int i = 0; i < SelectedList->count(); ++i) {
        const QString item = SelectedList->item(i)->text();
        try {
            // The document id comes from the item, not from TransId, because the picker may have
            // moved on to another document since.
            const QString id = m_builder.ParameterIdOf(TSQLBuilder::ItemTransId(item), TSQLBuilder::ItemFieldName(item));
            if (!id.isEmpty())
                SelectedIds << id;
        } catch (const Exception &) {
            // The field is left out of the statement.
        }
    }
    // Outside the try above, so a name refused by the builder ends the handler here with the memo
    // still empty. Filling the memo fires MemoChanged, which enables OK and Clear.
    mmSQL->setPlainText(m_builder.BuildSelect(SelectedIds, ChkGroup->isChecked(), Chkorder->isChecked(), OrderFields));
    ++RunCount;
    BtnRun->setEnabled(true);
}

void TfrmSQLBuilder::Run()
{
    // The four buttons are locked while the result is shown. A successful run frees OK at once;
    // the others come back in CloseGrid.
    BtnRun->setEnabled(false);
    btnOk->setEnabled(false);
    btnGenerateSQL->setEnabled(false);
    btClear->setEnabled(false);
    TrandescList->hide();
    DbGridPanel->show();
    DBGrid->show();
    DbGridPanel->raise();
    // The memo's text is run as it stands, including changes typed after generating.
    m_genQuery->SetSQL(mmSQL->toPlainText());
    try {
        OpenRolledBack(*m_genQuery);
    } catch (const Exception &e) {
        // After a failure the model still gets the query, now closed, and the panel stays up. OK
        // remains disabled until the panel is closed.
        m_genQuery->Close();
        m_gridModel->SetQuery(m_genQuery);
        ShowMessage(e.Message());
        return;
    }
    m_gridModel->SetQuery(m_genQuery);
    btnOk->setEnabled(true);
}

void TfrmSQLBuilder::CloseGrid()
{
    DbGridPanel->hide();
    // Undoes what Run hid and locked, after a good run and a failed one alike.
    TrandescList->show();
    SetActions(true);
}

void TfrmSQLBuilder::Clear()
{
    RunCount = 0;
    SelectedIds.clear();
    BtnRun->setEnabled(false);
    btnGenerateSQL->setEnabled(false);
    btnOk->setEnabled(false);
    // The order text and OrderFields have to be emptied together, or the next pick would bring the
    // old entries back into the line.
    H_EdOrder->clear();
    mmSQL->clear();
    AvFieldList->clear();
    SelectedList->clear();
    OrderFields.clear();
    BtnMoveUp->setEnabled(false);
    BtnMoveDown->setEnabled(false);
    if (SelectedList->count() <= 1)
        SetActions(false);
}

void TfrmSQLBuilder::MemoChanged()
{
    // Runs on each change of the memo, by typing or from code, so the clear() calls elsewhere in
    // the dialog also switch OK off.
    if (mmSQL->toPlainText().isEmpty()) {
        btnOk->setEnabled(false);
        return;
    }
    btnOk->setEnabled(true);
    btClear->setEnabled(true);
}

void TfrmSQLBuilder::CloseQueries()
{
    // The model drops its query before the query is closed, so the grid is not left reading from
    // it.
    m_gridModel->SetQuery(nullptr);
    m_genQuery->Close();
    m_trandescQuery->Close();
    // Drops the loaded rows as well, after which BuildSelect finds no field; call this only when
    // the dialog is on its way out.
    m_builder.Close();
}

void TfrmSQLBuilder::Accept()
{
    // Taken before closing, since the caller reads ResultSQL once exec has returned.
    ResultSQL = mmSQL->toPlainText().trimmed();
    CloseQueries();
    accept();
}

void TfrmSQLBuilder::CloseWithoutResult()
{
    // ResultSQL is left untouched, and the rejected result tells the caller to keep its own text.
    CloseQueries();
    reject();
}

#include "moc_uSQLBuilderWindow.cpp"
