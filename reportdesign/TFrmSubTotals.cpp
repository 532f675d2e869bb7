/*
 * Builds and runs a dialog that edits a block's opening and closing balance expressions in a
 * three-column grid. When it is shown, the grid and the caption boxes are filled from the block;
 * the user works in the edit boxes, and AddOrEdit copies them into a row while GridClick copies a
 * row back. The caption of the add button doubles as the mode: GridClick switches it to "Edit" and
 * DeleteRow back to "Add". The block itself stays unchanged until Ok writes the grid's rows and
 * the captions back and, if balance columns result, reruns the view.
 */
#include "reportdesign/TFrmSubTotals.h"

#include "designer/ui/DesignServices.h"
#include "platform/Dialogs.h"
#include "platform/ui/Guard.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// These captions are compared as well as displayed: AddOrEdit reads the button's text to choose
// between adding and replacing, so the text must be set from these constants alone.
const QString AddCaption = QStringLiteral("Add");
const QString EditCaption = QStringLiteral("Edit");
} // namespace

// The two lists are kept as references, not copies, so the caller's lists must outlive the dialog.
// Nothing is read from them here; showEvent does the loading.
TFrmSubTotals::TFrmSubTotals(const QList<TReportComponent *> &selection, const QList<TReportComponent *> &all,
                             IInspector *inspector, std::function<void()> rerun, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint),
      m_selection(selection), m_all(all), m_inspector(inspector), m_rerun(std::move(rerun))
{
    setObjectName(QStringLiteral("TFrmSubTotals"));
    setWindowTitle(QStringLiteral("Balanced View Settings"));
    // Closing deletes the dialog, so it has to be created with new and not on the stack, and its
    // pointer must not be used after closing.
    setAttribute(Qt::WA_DeleteOnClose);
    const auto edit = [this](const char *name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    const auto button = [this](const QString &caption, const char *name) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in an edit
        // box would then press one of them. With this off, Enter does not add a row or close the
        // dialog.
        b->setAutoDefault(false);
        return b;
    };
    const auto label = [this](const QString &caption, QWidget *buddy) {
        auto *l = new QLabel(caption, this);
        // The buddy makes the letter after "&" work: Alt with that letter moves the focus to the
        // paired field.
        l->setBuddy(buddy);
        return l;
    };
    edtOpeningCaption = edit("edtOpeningCaption");
    edtClosingCaption = edit("edtClosingCaption");
    auto *captions = new QGroupBox(this);
    auto *captionLayout = new QGridLayout(captions);
    captionLayout->addWidget(label(QStringLiteral("O&pening Caption"), edtOpeningCaption), 0, 0);
    captionLayout->addWidget(edtOpeningCaption, 0, 1);
    captionLayout->addWidget(label(QStringLiteral("C&losing Caption"), edtClosingCaption), 1, 0);
    captionLayout->addWidget(edtClosingCaption, 1, 1);

    edtOpeningBalanceExpression = edit("edtOpeningBalanceExpression");
    edtClosingBalanceExpression = edit("edtClosingBalanceExpression");
    btnOpeningExpression = button(QStringLiteral("......"), "btnOpeningExpression");
    btnClosingExpression = button(QStringLiteral("......"), "btnClosingExpression");
    cmbColumnName = new QComboBox(this);
    cmbColumnName->setObjectName(QStringLiteral("cmbColumnName"));
    btnAddBalancedIView = button(AddCaption, "btnAddBalancedIView");
    btnDeleteBalancedIView = button(QStringLiteral("Delete"), "btnDeleteBalancedIView");
    auto *details = new QGroupBox(QStringLiteral("Expression Details"), this);
    auto *detailLayout = new QGridLayout(details);
    detailLayout->addWidget(label(QStringLiteral("Opening E&xpression"), edtOpeningBalanceExpression), 0, 0);
    detailLayout->addWidget(edtOpeningBalanceExpression, 0, 1);
    detailLayout->addWidget(btnOpeningExpression, 0, 2);
    detailLayout->addWidget(label(QStringLiteral("&Closing Expression"), edtClosingBalanceExpression), 1, 0);
    detailLayout->addWidget(edtClosingBalanceExpression, 1, 1);
    detailLayout->addWidget(btnClosingExpression, 1, 2);
    detailLayout->addWidget(label(QStringLiteral("Col&umn Name"), cmbColumnName), 2, 0);
    detailLayout->addWidget(cmbColumnName, 2, 1);
    auto *rowButtons = new QHBoxLayout;
    rowButtons->addStretch();
    rowButtons->addWidget(btnAddBalancedIView);
    rowButtons->addWidget(btnDeleteBalancedIView);
    detailLayout->addLayout(rowButtons, 3, 0, 1, 3);

    // Column 0 holds the opening expression, column 1 the closing expression and column 2 the
    // column name. The loading, editing and saving code relies on these positions.
    sgdBalancedIView = new QTableWidget(1, 3, this);
    sgdBalancedIView->setObjectName(QStringLiteral("sgdBalancedIView"));
    sgdBalancedIView->verticalHeader()->hide();
    // Cells cannot be typed into, so the user's input passes through the checks in AddOrEdit
    // before it reaches the grid.
    sgdBalancedIView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgdBalancedIView->setSelectionMode(QAbstractItemView::SingleSelection);
    sgdBalancedIView->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    const int widths[] = {233, 248, 207};
    // The widths add up to 233 + 248 + 207 = 688, more than the starting window width of 560, so
    // the grid scrolls sideways until the user widens the window or narrows a column.
    for (int c = 0; c < 3; ++c)
        sgdBalancedIView->setColumnWidth(c, widths[c]);

    btnOk = button(QStringLiteral("&Ok"), "btnOk");
    btnCancel = button(QStringLiteral("&Cancel"), "btnCancel");
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(btnOk);
    bottom->addWidget(btnCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(captions);
    layout->addWidget(details);
    layout->addWidget(sgdBalancedIView, 1);
    layout->addLayout(bottom);
    resize(560, 397);

    connect(btnAddBalancedIView, &QPushButton::clicked, this, Guarded([this] { AddOrEdit(); }));
    connect(btnDeleteBalancedIView, &QPushButton::clicked, this, Guarded([this] { DeleteRow(); }));
    connect(btnOpeningExpression, &QPushButton::clicked, this, Guarded([this] { EditExpression(true); }));
    connect(btnClosingExpression, &QPushButton::clicked, this, Guarded([this] { EditExpression(false); }));
    connect(sgdBalancedIView, &QTableWidget::cellClicked, this, Guarded([this](int, int) { GridClick(); }));
    connect(btnOk, &QPushButton::clicked, this, Guarded([this] { Ok(); }));
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Gives the block being edited, or null when nothing is selected or the first component is of
// another kind. The Kind test must come before the cast, since static_cast checks nothing at run
// time. The selection is read anew at each call, so callers have to test the result each time.
TReportBlock *TFrmSubTotals::block() const
{
    if (m_selection.isEmpty() || m_selection.first()->Kind() != ReportKind::Block)
        return nullptr;
    return static_cast<TReportBlock *>(m_selection.first());
}

// A table position that was never given an item returns null from item(); it reads here as empty
// text, so callers need no check of their own.
QString TFrmSubTotals::cell(int row, int col) const
{
    const QTableWidgetItem *item = sgdBalancedIView->item(row, col);
    return item ? item->text() : QString();
}

// Reuses the item already in the cell and creates one only where there is none. The table owns the
// new item and deletes it with the row.
void TFrmSubTotals::setCell(int row, int col, const QString &text)
{
    if (QTableWidgetItem *item = sgdBalancedIView->item(row, col))
        item->setText(text);
    else
        sgdBalancedIView->setItem(row, col, new QTableWidgetItem(text));
}

void TFrmSubTotals::appendRow()
{
    // The old row count is the index of the new last row: with 2 rows present, the new one goes in
    // at index 2.
    const int row = sgdBalancedIView->rowCount();
    sgdBalancedIView->insertRow(row);
    for (int c = 0; c < 3; ++c)
        setCell(row, c, QString());
}

void TFrmSubTotals::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    RunGuarded([this] {
        // Clearing first keeps the column names from being listed twice when the dialog is shown
        // again.
        cmbColumnName->clear();
        // The blank entry must stay at index 0: DeleteRow selects that index to reset the box, and
        // AddOrEdit refuses it as a missing column name.
        cmbColumnName->addItem(QString());
        for (TReportComponent *c : m_all)
            if (c->Kind() == ReportKind::Column)
                cmbColumnName->addItem(static_cast<TReportCol *>(c)->ColumnName);
        sgdBalancedIView->setHorizontalHeaderLabels(
            {QStringLiteral("Opening Expression"), QStringLiteral("Closing Expression"), QStringLiteral("Column Name")});
        const TReportBlock *b = block();
        const int count = b ? int(b->BalanceColumns.size()) : 0;
        // Old rows are dropped before the new ones are appended. Three stored balances give three
        // rows, and none gives one blank row, so the grid is not left without a row.
        sgdBalancedIView->setRowCount(0);
        for (int i = 0; i < std::max(count, 1); ++i)
            appendRow();
        // This return also guards the pointer: a missing block gives a count of 0, so b is not
        // null below this point.
        if (count == 0)
            return;
        edtOpeningCaption->setText(b->OpeningCaption);
        edtClosingCaption->setText(b->ClosingCaption);
        for (int i = 0; i < count; ++i) {
            // The three lists run in parallel by index, with BalanceColumns setting the length. If
            // an expression list is shorter, value(i) yields an empty text instead of reading past
            // its end.
            setCell(i, 0, b->OpeningExpressions.value(i));
            setCell(i, 1, b->ClosingExpressions.value(i));
            setCell(i, 2, b->BalanceColumns.value(i));
        }
    });
}

// Checks the input and then writes it to one row. One of the two expressions may be blank, but not
// both, and a column name is required. A failed check shows a message, moves the focus and leaves
// the grid as it was.
void TFrmSubTotals::AddOrEdit()
{
    if (edtOpeningBalanceExpression->text().trimmed().isEmpty()
        && edtClosingBalanceExpression->text().trimmed().isEmpty()) {
        ShowMessage(QStringLiteral("Either Opening Balance Expression or Closing Balance Expression should contain "
                                   "expression"));
        edtOpeningBalanceExpression->setFocus();
        return;
    }
    if (cmbColumnName->currentText().isEmpty()) {
        ShowMessage(QStringLiteral("Column Name should not contain null text"));
        cmbColumnName->setFocus();
        return;
    }
    int row = -1;
    if (btnAddBalancedIView->text() == AddCaption) {
        // A new entry takes the first row whose three cells are blank, and a row is appended only
        // if there is none. With rows full, blank, full it goes to index 1; with three full rows,
        // a fourth is added at index 3.
        for (int r = 0; r < sgdBalancedIView->rowCount() && row < 0; ++r)
            if (cell(r, 0).trimmed().isEmpty() && cell(r, 1).trimmed().isEmpty() && cell(r, 2).trimmed().isEmpty())
                row = r;
        if (row < 0) {
            appendRow();
            row = sgdBalancedIView->rowCount() - 1;
        }
    } else {
        // In edit mode the entry replaces the current row; currentRow() is -1 when there is none,
        // and nothing is written then.
        row = sgdBalancedIView->currentRow();
        if (row < 0)
            return;
    }
    setCell(row, 0, edtOpeningBalanceExpression->text());
    setCell(row, 1, edtClosingBalanceExpression->text());
    setCell(row, 2, cmbColumnName->currentText());
}

// Loads the clicked row into the edit boxes and switches to edit mode. A row without a column name
// counts as unused and is ignored, so the mode and the boxes stay as they are.
void TFrmSubTotals::GridClick()
{
    const int row = sgdBalancedIView->currentRow();
    if (row < 0 || cell(row, 2).trimmed().isEmpty())
        return;
    btnAddBalancedIView->setText(EditCaption);
    edtOpeningBalanceExpression->setText(cell(row, 0));
    edtClosingBalanceExpression->setText(cell(row, 1));
    // The match ignores case. A name no longer in the list gives -1, which leaves the box without
    // a choice, and AddOrEdit then asks for a column name.
    cmbColumnName->setCurrentIndex(cmbColumnName->findText(cell(row, 2), Qt::MatchFixedString));
}

void TFrmSubTotals::DeleteRow()
{
    const int row = sgdBalancedIView->currentRow();
    if (row >= 0) {
        // The last remaining row is blanked instead of removed, so there is still a row for
        // AddOrEdit to fill.
        if (sgdBalancedIView->rowCount() > 1)
            sgdBalancedIView->removeRow(row);
        else
            for (int c = 0; c < 3; ++c)
                setCell(row, c, QString());
    }
    for (QLineEdit *e : {edtOpeningCaption, edtClosingCaption, edtOpeningBalanceExpression, edtClosingBalanceExpression})
        e->clear();
    // Index 0 is the blank entry put in by showEvent.
    cmbColumnName->setCurrentIndex(0);
    btnAddBalancedIView->setText(AddCaption);
}

// Hands the current text to the inspector's expression editor and puts the returned text in the
// same edit box. The grid does not change until AddOrEdit is used. Without an inspector the button
// does nothing.
void TFrmSubTotals::EditExpression(bool opening)
{
    QLineEdit *edit = opening ? edtOpeningBalanceExpression : edtClosingBalanceExpression;
    if (!m_inspector)
        return;
    const QString kind = opening ? QStringLiteral("OPENINGBALANCEEXPRESSION") : QStringLiteral("CLOSINGBALANCEEXPRESSION");
    edit->setText(m_inspector->EditExpression(kind, edit->text()));
    m_inspector->SetValueLabel(QString());
}

// Replaces the block's balances with the grid's rows in their order on screen. Without a block
// there is nothing to store, and the dialog just closes.
void TFrmSubTotals::Ok()
{
    if (TReportBlock *b = block()) {
        // Clearing has to come before the writes below, or it could wipe what they have just
        // stored.
        b->ClearBalances();
        b->ClosingCaption = edtClosingCaption->text();
        b->OpeningCaption = edtOpeningCaption->text();
        for (int r = 0; r < sgdBalancedIView->rowCount(); ++r)
            b->AddBalance(cell(r, 0), cell(r, 1), cell(r, 2));
        // Tested after the rows are written, so it reflects the new balances and not the old ones.
        // The inspector and the rerun callback are both optional.
        if (!b->BalanceColumns.isEmpty()) {
            if (m_inspector)
                m_inspector->SetValueLabel(QStringLiteral("[Balanced Details]"));
            if (m_rerun)
                m_rerun();
        }
    }
    accept();
}
