/*
 * Edits a list of renumbering links held by the engine, using an eight-column grid as the working
 * copy. Open() loads the engine's rows and fills the grid from them; OK reads the whole grid back
 * into the engine and saves it, while Cancel leaves the engine's rows as they were. The read-only
 * state of a row travels through the round trip as a marker text in a hidden last column. The
 * outcome is reported through the engine's Saved flag, not through the dialog result.
 */
#include "accounting/ui/uLinkFormWindow.h"

#include "platform/Dialogs.h"
#include "platform/Exception.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The order must match the headings and widths in the constructor and the cell list in SetRow,
// which fill the columns by position.
enum Column { TransIdCol, FieldCol, TableCol, TableFieldCol, OrdersCol, SearchFieldCol, SearchValueCol, MarkerCol };
const QString ReadOnlyMarker = QStringLiteral("[readonly]");

// The order column takes digits only.
class OrdersDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The delegate serves the whole grid, so the column is tested here; other columns get the
    // standard editor. The pattern also accepts an empty text, so an order can be cleared. The
    // validator belongs to the editor and goes away with it.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto *line = qobject_cast<QLineEdit *>(editor); line && index.column() == OrdersCol)
            line->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), line));
        return editor;
    }
};

} // namespace

TfrmRenumberLink::TfrmRenumberLink(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmRenumberLink"));
    setWindowTitle(QStringLiteral("Renumbering Definition"));
    auto *layout = new QVBoxLayout(this);
    Sgrid = new QTableWidget(0, 8, this);
    Sgrid->setObjectName(QStringLiteral("Sgrid"));
    Sgrid->setHorizontalHeaderLabels({"Transid", "Fieldname", "Target Table", "Field to be replaced", "Orders",
                                      "Target Search Field", "Source Search Value", ""});
    const int widths[] = {0, 0, 200, 200, 50, 200, 200, 0};
    for (int c = 0; c < 8; ++c)
        Sgrid->setColumnWidth(c, widths[c]);
    Sgrid->setColumnHidden(TransIdCol, true);
    Sgrid->setColumnHidden(FieldCol, true);
    Sgrid->setColumnHidden(MarkerCol, true);
    Sgrid->verticalHeader()->hide();
    Sgrid->setItemDelegate(new OrdersDelegate(Sgrid));
    Sgrid->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked
                           | QAbstractItemView::EditKeyPressed);
    // The filter sees the grid's keys before the table does; otherwise Tab would just move the
    // current cell.
    Sgrid->installEventFilter(this);
    Sgrid->setContextMenuPolicy(Qt::CustomContextMenu);
    PopupMenu = new QMenu(this);
    PopupMenu->addAction(QStringLiteral("Add row"), this, &TfrmRenumberLink::AddLine1Click)->setObjectName("AddLine1");
    PopupMenu->addAction(QStringLiteral("Delete row"), this, &TfrmRenumberLink::Deleterow1Click)->setObjectName("Deleterow1");
    connect(Sgrid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PopupMenu->popup(Sgrid->viewport()->mapToGlobal(at)); });
    layout->addWidget(Sgrid, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // Without this, Enter in the dialog could press one of the buttons and close it.
    btnOk->setAutoDefault(false);
    btnCancel->setAutoDefault(false);
    connect(btnOk, &QPushButton::clicked, this, &TfrmRenumberLink::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmRenumberLink::btnCancelClick);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    resize(900, 400);
}

// The flag is cleared first so that an earlier call's result cannot be returned. A load error is
// shown and the method goes on with the rows the engine holds. Any mode other than "hidden" opens
// the dialog and blocks until it closes.
bool TfrmRenumberLink::Open(const QString &mode)
{
    m_engine.Saved = false;
    try {
        m_engine.Load();
    } catch (const Exception &e) {
        ShowMessage(e.Message());
    }
    for (const QString &m : std::as_const(m_engine.Messages))
        ShowMessage(m);
    FillGrid();
    if (mode == u"hidden")
        btnOkClick();
    else
        exec();
    return m_engine.Saved;
}

// Replaces all eight items of an existing row; the row must already be within the row count. On a
// read-only link each cell except the order loses its editable flag.
void TfrmRenumberLink::SetRow(int row, const TRenumLink &link)
{
    // A read-only link puts "[readonly]" in column 7 and any other link puts an empty text there;
    // ReadGrid compares that text to restore the flag.
    const QStringList cells{link.TransId,  link.FieldName,   link.TableName,   link.TableField,
                            link.Orders,   link.SearchField, link.SearchValue, link.ReadOnly ? ReadOnlyMarker : QString()};
    for (int c = 0; c < cells.size(); ++c) {
        auto *item = new QTableWidgetItem(cells[c]);
        if (link.ReadOnly) {
            QFont bold = item->font();
            bold.setBold(true);
            item->setFont(bold);
            item->setBackground(Qt::white);
            if (c != OrdersCol)
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        }
        Sgrid->setItem(row, c, item);
    }
}

void TfrmRenumberLink::FillGrid()
{
    Sgrid->setRowCount(int(m_engine.Rows.size()));
    for (int r = 0; r < m_engine.Rows.size(); ++r)
        SetRow(r, m_engine.Rows[r]);
}

// Rebuilds the engine's rows from the grid, so deleted rows drop out and the grid's row order
// becomes the list's order. A cell without an item reads as empty, and a row of blank cells is
// passed on as a link with empty fields.
void TfrmRenumberLink::ReadGrid()
{
    m_engine.Rows.clear();
    auto cell = [&](int r, int c) { return Sgrid->item(r, c) ? Sgrid->item(r, c)->text() : QString(); };
    for (int r = 0; r < Sgrid->rowCount(); ++r)
        m_engine.Rows << TRenumLink{cell(r, TransIdCol),    cell(r, FieldCol),       cell(r, TableCol),
                                    cell(r, TableFieldCol), cell(r, OrdersCol),      cell(r, SearchFieldCol),
                                    cell(r, SearchValueCol), cell(r, MarkerCol) == ReadOnlyMarker};
}

// The dialog closes with accept() whether or not the save succeeded, so callers must look at Saved
// and not at the dialog result.
void TfrmRenumberLink::btnOkClick()
{
    ReadGrid();
    try {
        m_engine.Save();
    } catch (const Exception &) {
        m_engine.Saved = false; // a failed save is rolled back; the caller reads the flag
    }
    accept();
}

void TfrmRenumberLink::btnCancelClick()
{
    m_engine.Saved = false;
    reject();
}

// The new row takes the engine's TransId and FieldName, which sit in hidden columns the user
// cannot fill in. The current cell goes to the first visible column.
void TfrmRenumberLink::AddLine1Click()
{
    const int row = Sgrid->rowCount();
    Sgrid->setRowCount(row + 1);
    SetRow(row, TRenumLink{m_engine.TransId, m_engine.FieldName, {}, {}, {}, {}, {}, false});
    Sgrid->setCurrentCell(row, TableCol);
}

// The last remaining row is blanked instead of removed, so the grid keeps a line to type in. Its
// fresh items are editable and carry no marker, so a read-only row becomes an ordinary empty one.
void TfrmRenumberLink::Deleterow1Click()
{
    const int row = Sgrid->currentRow();
    if (row < 0)
        return;
    if (Sgrid->rowCount() == 1) {
        for (int c = 0; c < Sgrid->columnCount(); ++c)
            Sgrid->setItem(0, c, new QTableWidgetItem());
        return;
    }
    Sgrid->removeRow(row);
}

// Ctrl+Delete deletes the current row. Tab adds a row when pressed in the last visible column of
// the last row: with three rows, that is row 2, column 6. The row must have a transaction id, so
// Tab on a blanked row adds nothing. Returning true keeps the table from handling the key as well.
bool TfrmRenumberLink::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Sgrid && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Delete && key->modifiers().testFlag(Qt::ControlModifier)) {
            Deleterow1Click();
            return true;
        }
        if (key->key() == Qt::Key_Tab && Sgrid->currentRow() == Sgrid->rowCount() - 1
            && Sgrid->currentColumn() == SearchValueCol && Sgrid->item(Sgrid->currentRow(), TransIdCol)
            && !Sgrid->item(Sgrid->currentRow(), TransIdCol)->text().isEmpty()) {
            AddLine1Click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
