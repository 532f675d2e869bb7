/*
 * Builds a filter expression from condition lines or from free text. The grid's cells hold the
 * only copy of the lines: Line and Lines read them back as text, and TypingAllowed and Choices
 * decide from that text what the delegate may open in a cell. The grid and the delegate both call
 * back into the dialog for deleting lines, so the keys work with or without an open editor. ok and
 * clearFilter close the dialog first and then hand the result to OnExpression.
 */
#include "query/ui/KorvexFiltersWindow.h"

#include "platform/ui/Guard.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedLayout>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The values are the grid's column indexes and also the order of the cell arrays in the
// constructor and setLines, so a new column has to be added in those places too.
enum Column { HeadingCol, OperatorCol, ValueOneCol, ValueTwoCol, JoinCol, ColumnCount };

bool IsCtrlDelete(const QKeyEvent *e)
{
    // Other modifiers may be held as well: Ctrl+Shift+Delete also matches.
    return e->key() == Qt::Key_Delete && (e->modifiers() & Qt::ControlModifier);
}

// The choice list over the current cell.
class TSelectionDelegate : public QStyledItemDelegate
{
public:
    explicit TSelectionDelegate(TfrmFilters &dialog)
        : QStyledItemDelegate(&dialog)
        , m_dialog(dialog)
    {
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        // Returning no editor is what keeps a cell closed, whichever way the edit was started.
        if (!m_dialog.TypingAllowed(index.row(), index.column()))
            return nullptr;
        auto *combo = new QComboBox(parent);
        combo->setObjectName(QStringLiteral("selectioncombo"));
        // An operator can only be picked from the list; the other columns also take typed text.
        combo->setEditable(index.column() != OperatorCol);
        combo->addItems(m_dialog.Choices(index.row(), index.column()));
        // In an editable list the line edit has the focus and gets the keys, so the filter has to
        // sit on it as well as on the list. The cast is needed because createEditor is const.
        combo->installEventFilter(const_cast<TSelectionDelegate *>(this));
        if (combo->lineEdit())
            combo->lineEdit()->installEventFilter(const_cast<TSelectionDelegate *>(this));
        return combo;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        auto *combo = static_cast<QComboBox *>(editor);
        const QString text = index.data().toString();
        // A value that is not in the list gives -1. An editable list still shows it, because the
        // text is set after the index; the operator list shows nothing selected.
        const int at = combo->findText(text);
        if (combo->isEditable()) {
            combo->setCurrentIndex(at);
            combo->setEditText(text);
        } else {
            combo->setCurrentIndex(at);
        }
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        auto *combo = static_cast<QComboBox *>(editor);
        // Text of blanks only is stored as empty, so the checks for an empty heading see it as
        // such. Other text keeps its outer blanks.
        const QString text = combo->currentText().trimmed().isEmpty() ? QString() : combo->currentText();
        if (text != index.data().toString())
            model->setData(index, text);
    }
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        // Moves the editor one pixel right and makes it one pixel taller: a cell 80 by 20 at x 0
        // gets an editor 80 by 21 at x 1.
        editor->setGeometry(option.rect.adjusted(1, 0, 1, 1));
    }

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && IsCtrlDelete(static_cast<QKeyEvent *>(event))) {
            QTableWidget *grid = m_dialog.Grid();
            // Taken before the editor closes, so the line deleted is the one that was being
            // edited.
            const int row = grid->currentRow();
            auto *editor = qobject_cast<QWidget *>(object);
            // The key may come from the line edit inside the list, so the parents are climbed
            // until the list itself is found; closeEditor needs that widget.
            while (editor && !qobject_cast<QComboBox *>(editor))
                editor = editor->parentWidget();
            if (editor) {
                // The editor is closed without committing and before the row is removed, so its
                // text cannot land in the line that moves up into this place.
                emit const_cast<TSelectionDelegate *>(this)->closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
            }
            m_dialog.DeleteLine(row);
            return true;
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    TfrmFilters &m_dialog;
};

// The condition grid: its keys, and Tab out of the last cell adding a line.
class TFilterGrid : public QTableWidget
{
public:
    TFilterGrid(TfrmFilters &dialog, QWidget *parent)
        : QTableWidget(parent)
        , m_dialog(dialog)
    {
    }

protected:
    void keyPressEvent(QKeyEvent *e) override
    {
        const int row = currentRow(), col = currentColumn();
        if (IsCtrlDelete(e)) {
            m_dialog.DeleteLine(row);
            return;
        }
        // Covers Tab while no editor is open; with one open, the key arrives through closeEditor
        // instead.
        if ((e->key() == Qt::Key_Tab) && lastCell(row, col)) {
            m_dialog.AddLine();
            return;
        }
        // A key that would start typing into a cell that takes none is refused.
        if (!e->text().isEmpty() && e->text().at(0).isPrint() && !m_dialog.TypingAllowed(row, col))
            return;
        QTableWidget::keyPressEvent(e);
    }
    // Tab in an open editor ends here with EditNextItem. In the last cell the hint is replaced by
    // NoHint, so the base class closes the editor without choosing a next cell itself, and AddLine
    // can then set the current one.
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override
    {
        const int row = currentRow(), col = currentColumn();
        if (hint == QAbstractItemDelegate::EditNextItem && lastCell(row, col)) {
            QTableWidget::closeEditor(editor, QAbstractItemDelegate::NoHint);
            m_dialog.AddLine();
            return;
        }
        QTableWidget::closeEditor(editor, hint);
    }

private:
    bool lastCell(int row, int col) const { return row == rowCount() - 1 && col == columnCount() - 1; }

    TfrmFilters &m_dialog;
};

} // namespace

TfrmFilters::TfrmFilters(TKorvexQuery &engine, QWidget *parent)
    : QDialog(parent)
    , m_engine(engine)
    , m_filters(engine)
{
    setObjectName(QStringLiteral("frmFilters"));
    setWindowTitle(QStringLiteral("Expression Builder"));
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    auto *label = new QLabel(QStringLiteral("Select / Enter Expression"), this);
    m_names = new QComboBox(this);
    m_names->setObjectName(QStringLiteral("cmbExpressions"));
    m_names->setEditable(true);
    m_names->setInsertPolicy(QComboBox::NoInsert);
    m_names->setToolTip(QStringLiteral("Enter for New Expression Name / Select to see the Existin"));
    m_names->setMinimumWidth(250);
    label->setBuddy(m_names);
    m_go = new QPushButton(QStringLiteral("&Go"), this);
    m_go->setObjectName(QStringLiteral("btnGo"));
    m_expression = new QPushButton(QStringLiteral("Expression"), this);
    m_expression->setObjectName(QStringLiteral("btnExpression"));
    top->addWidget(label);
    top->addWidget(m_names, 1);
    top->addWidget(m_go);
    top->addWidget(m_expression);
    layout->addLayout(top);

    auto *stack = new QStackedLayout;
    // Both pages lie over the same area and are switched by hide and show, not by the layout's
    // current index. ok looks at the memo's visibility to tell which of the two is in use.
    stack->setStackingMode(QStackedLayout::StackAll);
    m_grid = new TFilterGrid(*this, this);
    m_grid->setObjectName(QStringLiteral("sgdFilter"));
    m_grid->setColumnCount(ColumnCount);
    m_grid->setHorizontalHeaderLabels({QStringLiteral("Column Heading"), QStringLiteral("Operator"),
                                       QStringLiteral("Value One"), QStringLiteral("Value Two"), QStringLiteral("Join")});
    const int widths[ColumnCount] = {180, 80, 200, 200, 60};
    for (int c = 0; c < ColumnCount; ++c)
        m_grid->setColumnWidth(c, widths[c]);
    m_grid->setRowCount(4);
    m_grid->verticalHeader()->hide();
    // The rows are as high as a choice list wants to be, so the editor fits into its cell.
    m_grid->verticalHeader()->setDefaultSectionSize(QComboBox().sizeHint().height());
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // The triggers include a change of the current cell, so the choice list opens as soon as the
    // user moves to a cell that allows typing.
    m_grid->setEditTriggers(QAbstractItemView::AllEditTriggers);
    m_grid->setTabKeyNavigation(true);
    m_grid->setItemDelegate(new TSelectionDelegate(*this));
    m_memo = new QPlainTextEdit(QStringLiteral("mExpression"), this);
    m_memo->setObjectName(QStringLiteral("mExpression"));
    stack->addWidget(m_memo);
    stack->addWidget(m_grid);
    m_memo->hide();
    layout->addLayout(stack, 1);

    auto *buttons = new QHBoxLayout;
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("btnOk"));
    m_clear = new QPushButton(QStringLiteral("Clear Filter"), this);
    m_clear->setObjectName(QStringLiteral("btnClearFilter"));
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("BtnCanel"));
    // Otherwise Enter in the name box would press one of these buttons, as a dialog makes an
    // auto-default button its default.
    for (QPushButton *b : {m_go, m_expression, m_ok, m_clear, m_cancel})
        b->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_clear);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    resize(780, 300);

    connect(m_go, &QPushButton::clicked, this, [this] { RunGuarded([this] { go(); }); });
    connect(m_expression, &QPushButton::clicked, this, [this] { RunGuarded([this] { freeExpression(); }); });
    connect(m_ok, &QPushButton::clicked, this, [this] { RunGuarded([this] { ok(); }); });
    connect(m_clear, &QPushButton::clicked, this, [this] { clearFilter(); });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmFilters::~TfrmFilters() = default;

void TfrmFilters::ShowFilters()
{
    exec();
}

void TfrmFilters::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The names are read again on each show. The first cell is made current afterwards, so the
    // user starts on the first line's heading.
    RunGuarded([this] { loadNames(); });
    m_grid->setCurrentCell(0, HeadingCol);
    m_grid->setFocus();
}

void TfrmFilters::loadNames()
{
    m_names->clear();
    m_names->addItems(m_filters.ExpressionNames());
    // Filling an empty list selects its first entry. The selection is undone so that OK does not
    // store under a name the user never chose.
    m_names->setCurrentIndex(-1);
    m_names->setEditText(QString());
}

TFilterLine TfrmFilters::Line(int row) const
{
    auto text = [this, row](int c) {
        // A cell that was never filled, or was emptied by DeleteLine, has no item and reads as
        // empty text. A row of -1 gives an empty line the same way, which AddLine relies on.
        const QTableWidgetItem *item = m_grid->item(row, c);
        return item ? item->text() : QString();
    };
    return {text(HeadingCol), text(OperatorCol), text(ValueOneCol), text(ValueTwoCol), text(JoinCol)};
}

QList<TFilterLine> TfrmFilters::Lines() const
{
    QList<TFilterLine> lines;
    // Blank lines are included; the list has one entry for each grid row, in grid order.
    for (int r = 0; r < m_grid->rowCount(); ++r)
        lines << Line(r);
    return lines;
}

bool TfrmFilters::TypingAllowed(int row, int col) const
{
    if (row < 0 || col < 0)
        return false;
    // Only the line directly above is checked, not the ones before it. The first line has none
    // above and is open from the start.
    if (row > 0 && !TKorvexFilters::LineComplete(Line(row - 1)))
        return false;
    const TFilterLine line = Line(row);
    if (col > HeadingCol && line.Heading.isEmpty())
        return false;
    // The operator is compared without case or outer blanks, so " BETWEEN " opens Value Two while
    // "=" keeps it closed.
    if (col == ValueTwoCol && line.Operator.trimmed().toLower() != QLatin1String("between"))
        return false;
    return true;
}

QStringList TfrmFilters::Choices(int row, int col) const
{
    const TFilterLine line = Line(row);
    switch (col) {
    case HeadingCol:
        return m_filters.Headings();
    case OperatorCol:
        return FilterOperators();
    case ValueOneCol:
        // Containing offers no values to pick; the list opens empty and the user types the text.
        if (line.Operator.trimmed().toLower() == QLatin1String("containing"))
            return {};
        return m_filters.ValueChoices(m_filters.ColumnOfHeading(line.Heading));
    case ValueTwoCol:
        return m_filters.ValueChoices(m_filters.ColumnOfHeading(line.Heading));
    case JoinCol:
        // The empty entry lets the user take a join away again.
        return {QString(), QStringLiteral("AND"), QStringLiteral("OR")};
    default:
        return {};
    }
}

void TfrmFilters::DeleteLine(int row)
{
    if (row < 0)
        return;
    // The last remaining row is emptied instead of removed, so there is always a line to type
    // into. takeItem hands the item over to the caller, hence the delete.
    if (m_grid->rowCount() <= 1) {
        for (int c = 0; c < ColumnCount; ++c)
            delete m_grid->takeItem(row, c);
        return;
    }
    m_grid->removeRow(row);
    // The current cell goes to the line that moved up, or to the new last one: deleting row 3 of 4
    // leaves rows 0 to 2, and min(3, 2) selects row 2.
    m_grid->setCurrentCell(std::min(row, m_grid->rowCount() - 1), m_grid->currentColumn() < 0 ? 0 : m_grid->currentColumn());
}

void TfrmFilters::AddLine()
{
    const int row = m_grid->currentRow();
    // Tab on a line without a heading adds nothing, so blank lines do not pile up at the end.
    if (Line(row).Heading.isEmpty())
        return;
    m_grid->insertRow(m_grid->rowCount());
    m_grid->setCurrentCell(m_grid->rowCount() - 1, HeadingCol);
}

void TfrmFilters::setLines(const QList<TFilterLine> &lines)
{
    m_grid->clearContents();
    // Shows at least four lines: two loaded lines give 4 rows, six give 6. Old contents are
    // cleared first, so nothing remains below a shorter set.
    m_grid->setRowCount(std::max<int>(4, int(lines.size())));
    for (int r = 0; r < lines.size(); ++r) {
        const TFilterLine &l = lines[r];
        const QString cells[ColumnCount] = {l.Heading, l.Operator, l.ValueOne, l.ValueTwo, l.Join};
        for (int c = 0; c < ColumnCount; ++c)
            if (!cells[c].isEmpty())
                m_grid->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    m_grid->setCurrentCell(0, HeadingCol);
}

void TfrmFilters::go()
{
    setLines(m_filters.LoadLines(m_names->currentText()));
    m_grid->setFocus();
}

void TfrmFilters::freeExpression()
{
    m_grid->hide();
    // With the memo visible, ok takes its text and stores a free expression instead of lines.
    m_memo->show();
    m_memo->setPlainText(m_filters.LoadFreeExpression(m_names->currentText()));
    m_memo->setFocus();
}

void TfrmFilters::ok()
{
    const QString name = m_names->currentText();
    QString expression;
    // Must be asked before accept, because a child of a hidden dialog no longer counts as visible.
    if (m_memo->isVisible()) {
        expression = m_memo->toPlainText();
        m_filters.SaveFreeExpression(name, expression);
    } else {
        // The expression first: a refused value stores nothing and keeps the dialog open.
        const QList<TFilterLine> lines = Lines();
        expression = m_filters.Expression(lines);
        m_filters.SaveLines(name, lines);
    }
    // The dialog is hidden before the callback runs, but ShowFilters returns only after it, so its
    // caller finds the expression already delivered.
    accept();
    if (OnExpression)
        OnExpression(expression);
}

void TfrmFilters::clearFilter()
{
    // Nothing is stored or deleted here: the lines kept under a name stay, and the receiver just
    // gets an empty text.
    accept();
    if (OnExpression)
        OnExpression(QString());
}
