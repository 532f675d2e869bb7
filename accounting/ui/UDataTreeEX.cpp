/*
 * Shows an account tree as a flat table whose rows are painted with connector lines, and swaps it
 * for a search panel in the same space. The tree query feeds a model, and Field reads its cells by
 * column name for painting, key handling and marks. Clicks and key releases copy the current row
 * into CurrentValue and CurrentParent before the owner's callbacks run. The search panel has its
 * own query and is built at the first ShowSearch, so the search query and the secondary field have
 * to be set before that. A confirmed search is carried back to the tree through MTREEID.
 */
#include "accounting/ui/UDataTreeEX.h"

#include "docstore/TreeNodes.h"
#include "platform/ui/QueryTableModel.h"
#include "foundation/uSkin.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/TQuery.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedLayout>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The connectors are computed from RowHeight, so the height of the grid's rows has to stay equal
// to it for the vertical lines of neighbouring rows to meet.
constexpr int RowHeight = 24, LevelWidth = 12, StubLength = 7;

// Painting calls this, so an empty, unknown or invalid colour text yields the fallback instead of
// an exception.
QColor ColourOf(const QString &text, const QColor &fallback)
{
    if (text.trimmed().isEmpty())
        return fallback;
    try {
        const QColor c = VclTextToColor(text.trimmed());
        return c.isValid() ? c : fallback;
    } catch (const Exception &) {
        return fallback;
    }
}

int ColumnOf(const QAbstractItemModel *model, const QString &name)
{
    for (int c = 0; c < model->columnCount(); ++c)
        if (model->headerData(c, Qt::Horizontal).toString().compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

// A missing column or a negative row gives an empty string, which lets callers pass CurrentRow()
// without testing for -1.
QString Cell(const QAbstractItemModel *model, int row, const QString &name)
{
    const int c = ColumnOf(model, name);
    return c < 0 || row < 0 ? QString() : model->index(row, c).data().toString();
}

// Column 0: the connectors, the mark picture and the text; column 1: the status text.
class TreeCellDelegate : public QStyledItemDelegate
{
public:
    TreeCellDelegate(TDataTreeEx *tree, QObject *parent) : QStyledItemDelegate(parent), m_tree(tree) {}

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const int row = index.row();
        const bool selected = option.state & QStyle::State_Selected;
        p->save();
        // The background is the base colour for selected rows too; selection shows only in the
        // bold font and the text colour.
        p->fillRect(option.rect, option.palette.color(QPalette::Base));
        QFont font = option.font;
        font.setBold(selected);
        p->setFont(font);
        if (index.column() == 1) {
            p->setPen(m_tree->TextColour(row, selected));
            p->drawText(option.rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, m_tree->StatusText(row));
            p->restore();
            return;
        }
        DrawTreeCell(p, option.rect, row, selected, index.data().toString());
        p->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), RowHeight);
    }

    // MNSIBBLESTR is read from its end: the last character is the outermost level, character 0 the
    // row itself. "1" carries a vertical line on through the row, "0" leaves the level blank.
    // Example with the cell at left 0 and "010": level one is blank (x 5 to 17), level two draws a
    // line at 17, the row's own half line stands at 29 and its stub ends at 36, where the text
    // begins.
    void DrawTreeCell(QPainter *p, const QRect &rect, int row, bool selected, const QString &text) const
    {
        const QString sib = m_tree->Field(row, QStringLiteral("MNSIBBLESTR"));
        p->setPen(m_tree->TreeLineColour());
        int x = rect.left() + 5;
        const int top = rect.top(), mid = rect.top() + RowHeight / 2, bottom = rect.top() + RowHeight - 1;
        for (int k = int(sib.size()) - 1; k >= 1; --k) {
            if (sib.at(k) == u'1') {
                p->drawLine(x, top, x, bottom);
                x += LevelWidth;
            } else if (sib.at(k) == u'0') {
                x += LevelWidth;
            }
        }
        if (!sib.isEmpty() && (sib.at(0) == u'1' || sib.at(0) == u'0')) {
            // A "0" here means no sibling follows, so the line stops at the middle of the row. The
            // first root has nothing above it, so with "1" its line starts at the middle.
            if (sib.at(0) == u'0')
                p->drawLine(x, top, x, mid);
            else if (row == m_tree->FirstRoot())
                p->drawLine(x, mid, x, bottom);
            else
                p->drawLine(x, top, x, bottom);
            p->drawLine(x, mid, x + StubLength, mid);
            x += StubLength;
        }
        const int y = top + 2;
        const QString id = m_tree->Field(row, m_tree->TableName + QStringLiteral("id"));
        if (m_tree->MarkedIds.contains(id) && !m_tree->MarkImage.isNull()) {
            p->drawPixmap(x + 5, y, m_tree->MarkImage);
            // The text moves right to make room for the picture: 17 pixels with the default one,
            // which is 13 wide.
            x += m_tree->MarkImage.width() + 4;
        }
        p->setPen(m_tree->TextColour(row, selected));
        p->drawText(QRect(x, y, rect.right() - x, rect.bottom() - y), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                    text);
    }

private:
    TDataTreeEx *m_tree;
};

// The mark picture: a 13 x 13 tick.
QPixmap DefaultMarkImage()
{
    QPixmap pm(13, 13);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QPen(QColor(0, 128, 0), 2));
    p.drawLine(2, 7, 5, 10);
    p.drawLine(5, 10, 11, 3);
    return pm;
}

} // namespace

// Only the tree page is created here. The model is attached without a query and stays so until
// SetDataSet.
TDataTreeEx::TDataTreeEx(QWidget *owner) : QWidget(owner)
{
    setObjectName(QStringLiteral("TDataTreeEx"));
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    TreeGrid = new QTableView(this);
    TreeGrid->setObjectName(QStringLiteral("TreeGrid"));
    TreeGrid->horizontalHeader()->hide();
    TreeGrid->verticalHeader()->hide();
    TreeGrid->verticalHeader()->setDefaultSectionSize(RowHeight);
    TreeGrid->setShowGrid(false);
    TreeGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    TreeGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    TreeGrid->setItemDelegate(new TreeCellDelegate(this, TreeGrid));
    TreeGrid->installEventFilter(this);
    // The viewport receives the mouse events and the view itself the key events, so the filter is
    // needed on both.
    TreeGrid->viewport()->installEventFilter(this);
    m_model = new TQueryTableModel(this);
    TreeGrid->setModel(m_model);
    connect(TreeGrid, &QTableView::clicked, this, [this](const QModelIndex &i) { TreeCellClick(i.column()); });
    connect(TreeGrid, &QTableView::doubleClicked, this, [this] {
        if (OnGridDblClick)
            OnGridDblClick();
    });
    m_stack->addWidget(TreeGrid);
    MarkImage = DefaultMarkImage();
}

TDataTreeEx::~TDataTreeEx() = default;

// Setting the same query again does nothing; use ReloadTree to show changed rows.
void TDataTreeEx::SetDataSet(TQuery *dataSet)
{
    if (!dataSet)
        throw Exception(QStringLiteral("DataSet Not Assigned Yet"));
    if (dataSet == m_dataSet)
        return;
    m_dataSet = dataSet;
    m_model->SetQuery(dataSet);
    HideColumns();
    ApplyFont();
}

// The first query set stays; later calls are ignored. It must come before the first ShowSearch,
// because BuildSearchPanel hands the query to the search model just once.
void TDataTreeEx::SetSearchDataSet(TQuery *dataSet)
{
    if (m_searchDataSet)
        return;
    if (!dataSet)
        throw Exception(QStringLiteral("DataSet Not Assigned Yet"));
    m_searchDataSet = dataSet;
    m_searchDataSet->Last();
    m_searchDataSet->First();
}

// The first non-empty name stays. With an open tree query already set, CurrentValue takes the
// first row's value, or becomes empty when there are no rows; otherwise CurrentValue is left
// alone.
void TDataTreeEx::SetPrimaryField(const QString &name)
{
    if (!m_primaryField.isEmpty())
        return;
    m_primaryField = name;
    if (m_dataSet && m_dataSet->Active()) {
        m_dataSet->Last();
        m_dataSet->First();
        CurrentValue = RowCount() > 0 ? Field(0, name) : QString();
    }
}

// Makes the ShortId choice available. BuildSearchPanel reads the flag once, so a call after the
// first ShowSearch adds no button.
void TDataTreeEx::SetSecondaryField(const QString &name)
{
    if (!m_secondaryField.isEmpty())
        return;
    m_secondaryField = name;
    m_shortIdOffered = true;
}

// An empty FontName or a Fontsize of 0 keeps that part of the present font. The search controls
// are included once they exist, which is why BuildSearchPanel calls this again.
void TDataTreeEx::ApplyFont()
{
    QFont f = TreeGrid->font();
    if (!FontName.isEmpty())
        f.setFamily(FontName);
    if (Fontsize > 0)
        f.setPointSize(Fontsize);
    TreeGrid->setFont(f);
    if (SearchEdit) {
        SearchEdit->setFont(f);
        SearchGrid->setFont(f);
    }
}

// Hidden columns stay in the model, where Field still finds the level, status, path and id of a
// row.
void TDataTreeEx::HideColumns()
{
    for (int c = 0; c < m_model->columnCount(); ++c)
        TreeGrid->setColumnHidden(c, c != 0);
}

int TDataTreeEx::RowCount() const
{
    return m_model->rowCount();
}

QString TDataTreeEx::Field(int row, const QString &name) const
{
    return Cell(m_model, row, name);
}

int TDataTreeEx::CurrentRow() const
{
    return TreeGrid->currentIndex().isValid() ? TreeGrid->currentIndex().row() : -1;
}

// A row out of range leaves the selection as it is. CurrentValue and the other Current fields are
// not refreshed here, nor does CellClick run; a caller that needs them has to see to it, as
// SearchOk does with TreeCellClick.
void TDataTreeEx::SelectRow(int row)
{
    if (row < 0 || row >= RowCount())
        return;
    const QModelIndex i = m_model->index(row, 0);
    TreeGrid->setCurrentIndex(i);
    TreeGrid->scrollTo(i);
}

int TDataTreeEx::FirstRoot() const
{
    for (int r = 0; r < RowCount(); ++r)
        if (Field(r, QStringLiteral("MLEVEL")).toInt() == 1)
            return r;
    return -1;
}

// Compares the whole text, case included, and answers the first match or -1.
int TDataTreeEx::FindRow(const QString &field, const QString &value) const
{
    for (int r = 0; r < RowCount(); ++r)
        if (Field(r, field) == value)
            return r;
    return -1;
}

QColor TDataTreeEx::TreeLineColour() const
{
    return ColourOf(TreeColor, Qt::black);
}

QColor TDataTreeEx::TextColour(int row, bool selected) const
{
    if (selected)
        return ColourOf(SelectedElementColor, Qt::red);
    return IsTreeGroup(Field(row, QStringLiteral("MSTATUS"))) ? ColourOf(GroupColor, Qt::black)
                                                             : ColourOf(ElementColor, Qt::blue);
}

// Without ShowStatusWithText the value of StatusTextField is itself looked up as a code and
// replaced by its description. With it the code comes from StatusCodeField, and a listed code
// shows the row's own text plus the description: text "Open" and description "Due" give "Open
// [Due]". A code that is not listed is shown as it stands.
QString TDataTreeEx::StatusText(int row) const
{
    QString shown;
    if (!ShowStatusWithText) {
        shown = Field(row, StatusTextField);
        if (StatusCodes)
            for (const TTreeSetup &c : *StatusCodes)
                if (c.Code == shown) {
                    shown = c.Description;
                    break;
                }
    } else {
        const QString code = Field(row, StatusCodeField);
        shown = code;
        if (StatusCodes)
            for (const TTreeSetup &c : *StatusCodes)
                if (c.Code == code) {
                    shown = Field(row, StatusTextField);
                    if (!c.Description.trimmed().isEmpty())
                        shown += QStringLiteral(" [") + c.Description + u']';
                    break;
                }
    }
    // The test is on the finished text, so a code "x" that was replaced by a description is still
    // shown.
    return shown == u"x" ? QString() : shown;
}

// Without a current row the values become empty. Key moves pass false, which leaves CurrentId at
// its former value.
void TDataTreeEx::TakeCurrent(bool withId)
{
    const int row = CurrentRow();
    CurrentValue = Field(row, m_primaryField);
    CurrentParent = Field(row, QStringLiteral("MPARENT"));
    if (withId)
        CurrentId = Field(row, TableName + QStringLiteral("id"));
}

// The Current fields are filled before the callback, so the handler already sees the clicked row.
// SearchOk also comes through here.
void TDataTreeEx::TreeCellClick(int column)
{
    TakeCurrent(true);
    if (CellClick)
        CellClick(column);
}

// Left and Right are swallowed and do nothing. End goes to the next sibling, or from a last
// sibling into its first child; Home goes to the previous sibling, or from a first child to its
// parent. Example with levels 1, 2, 3, 3, 2 in rows 0 to 4: End on row 1 jumps to row 4, Home on
// row 4 returns to row 1, and Home on row 1 goes to row 0.
void TDataTreeEx::TreeKeyDown(QKeyEvent *event, bool &swallow)
{
    const int key = event->key();
    if (key == Qt::Key_Left || key == Qt::Key_Right) {
        swallow = true;
        return;
    }
    if (key != Qt::Key_End && key != Qt::Key_Home)
        return;
    swallow = true;
    const int row = CurrentRow();
    if (row < 0)
        return;
    const int level = Field(row, QStringLiteral("MLEVEL")).toInt();
    int target = row;
    TreeGrid->setUpdatesEnabled(false);
    if (key == Qt::Key_End) {
        if (Field(row, QStringLiteral("MNSIBBLESTR")).left(1) == u"0") {
            if (row + 1 < RowCount() && Field(row + 1, QStringLiteral("MLEVEL")).toInt() > level)
                target = row + 1;
        } else {
            // A later sibling exists here, so the next row of the same level is that sibling; the
            // deeper rows between are skipped.
            for (int r = row + 1; r < RowCount(); ++r)
                if (Field(r, QStringLiteral("MLEVEL")).toInt() == level) {
                    target = r;
                    break;
                }
        }
    } else if (row > 0) {
        // In tree order, a row above that is one level higher is the parent. Otherwise the row
        // above is the previous sibling or lies below it, and the search upwards meets that
        // sibling first.
        if (Field(row - 1, QStringLiteral("MLEVEL")).toInt() == level - 1) {
            target = row - 1;
        } else {
            for (int r = row - 1; r >= 0; --r)
                if (Field(r, QStringLiteral("MLEVEL")).toInt() == level) {
                    target = r;
                    break;
                }
        }
    }
    SelectRow(target);
    TreeGrid->setUpdatesEnabled(true);
}

// Handled on release because by then the press has moved the current row. The KeyDown callback
// therefore gets the new row's values.
void TDataTreeEx::TreeKeyUp(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_End:
    case Qt::Key_Home:
    case Qt::Key_Up:
    case Qt::Key_Down:
        TakeCurrent(false);
        if (KeyDown)
            KeyDown(TreeGrid, event->key(), event->modifiers());
        break;
    default:
        break;
    }
}

bool TDataTreeEx::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true keeps the press from the view, whose own Home and End handling would
    // otherwise move the row again.
    if (watched == TreeGrid && event->type() == QEvent::KeyPress) {
        bool swallow = false;
        TreeKeyDown(static_cast<QKeyEvent *>(event), swallow);
        return swallow;
    }
    // Repeated releases of a held key are skipped, so the owner hears only of the row where the
    // key was let go.
    if (watched == TreeGrid && event->type() == QEvent::KeyRelease && !static_cast<QKeyEvent *>(event)->isAutoRepeat())
        TreeKeyUp(static_cast<QKeyEvent *>(event));
    // The filter runs before the view handles the release, so OnGridMouseUp comes before the click
    // that refreshes CurrentValue.
    if (watched == TreeGrid->viewport() && event->type() == QEvent::MouseButtonRelease && OnGridMouseUp)
        OnGridMouseUp(static_cast<QMouseEvent *>(event));
    if (SearchGrid && watched == SearchGrid && event->type() == QEvent::KeyRelease) {
        const int k = static_cast<QKeyEvent *>(event)->key();
        if ((k == Qt::Key_Up || k == Qt::Key_Down) && SearchRow() >= 0)
            SearchEdit->setText(SearchField(SearchRow(), m_primaryField));
    }
    if (SearchEdit && (watched == SearchEdit || watched == SearchGrid) && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Enter and Escape are consumed here, so they do not also reach the default or cancel
        // handling of a surrounding dialog.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            SearchOk();
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            SearchCancel();
            return true;
        }
        if (watched == SearchEdit && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)) {
            // The focus stays in the edit while the grid's row moves. With no current row
            // SearchRow() is -1, so Down selects row 0 and Up gives -2, which the range test
            // refuses.
            const int row = SearchRow() + (key->key() == Qt::Key_Up ? -1 : 1);
            if (row >= 0 && row < m_searchModel->rowCount()) {
                SearchGrid->setCurrentIndex(m_searchModel->index(row, 0));
                SearchEdit->setText(SearchField(row, m_primaryField));
            }
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------------------------
// Search

bool TDataTreeEx::SearchVisible() const
{
    return m_searchPanel && m_stack->currentWidget() == m_searchPanel;
}

void TDataTreeEx::ShowSearch()
{
    if (!m_searchPanel)
        BuildSearchPanel();
    m_stack->setCurrentWidget(m_searchPanel);
    SearchEdit->setFocus();
}

// Builds the panel once; the controls are reused each time it is shown again. The buttons are
// created in steps, but the last statement, which triggers the first SearchChoice, needs all of
// them in place.
void TDataTreeEx::BuildSearchPanel()
{
    m_searchPanel = new QWidget(this);
    m_searchPanel->setObjectName(QStringLiteral("SearchPanel"));
    auto *layout = new QVBoxLayout(m_searchPanel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *choices = new QWidget(m_searchPanel);
    choices->setFixedHeight(70);
    auto *by = new QLabel(QStringLiteral("Search By"), choices);
    QFont bold = by->font();
    bold.setBold(true);
    bold.setPointSize(8);
    by->setFont(bold);
    by->setGeometry(10, 10, 62, 17);
    QFont small = font();
    if (!FontName.isEmpty())
        small.setFamily(FontName);
    small.setPointSize(8);
    auto choice = [&](const char *name, const QString &caption, int left, int width) {
        auto *b = new QRadioButton(caption, choices);
        b->setObjectName(QString::fromLatin1(name));
        b->setFont(small);
        b->setGeometry(left, 35, width, 17);
        // Switching choices fires toggled on the button going off as well as on the one going on;
        // the test lets SearchChoice run once per change. The button is captured by value because
        // this handler outlives the local variable.
        connect(b, &QRadioButton::toggled, this, [this, b](bool on) {
            if (on)
                SearchChoice(b);
        });
        return b;
    };
    ElementsChoice = choice("Elements", QStringLiteral("Elements"), 10, 82);
    GroupChoice = choice("Group", QStringLiteral("Group"), 100, 54);
    BothChoice = choice("Both", QStringLiteral("Both"), 180, 52);
    if (m_shortIdOffered)
        ShortIdChoice = choice("ShortId", QStringLiteral("ShortId"), 260, 75);

    SearchEdit = new QLineEdit(m_searchPanel);
    SearchEdit->setObjectName(QStringLiteral("SearchEdit"));
    SearchEdit->setFixedHeight(22);
    SearchEdit->installEventFilter(this);
    connect(SearchEdit, &QLineEdit::textChanged, this, &TDataTreeEx::SearchTextChange);

    SearchGrid = new QTableView(m_searchPanel);
    SearchGrid->setObjectName(QStringLiteral("SearchGrid"));
    SearchGrid->horizontalHeader()->hide();
    SearchGrid->verticalHeader()->hide();
    SearchGrid->setShowGrid(false);
    SearchGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SearchGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    SearchGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    SearchGrid->installEventFilter(this);
    m_searchModel = new TQueryTableModel(this);
    m_searchModel->SetQuery(m_searchDataSet);
    SearchGrid->setModel(m_searchModel);
    connect(SearchGrid, &QTableView::clicked, this,
            [this](const QModelIndex &i) { SearchEdit->setText(SearchField(i.row(), m_primaryField)); });
    connect(SearchGrid, &QTableView::doubleClicked, this, &TDataTreeEx::SearchOk);

    auto *buttons = new QWidget(m_searchPanel);
    buttons->setFixedHeight(45);
    OkButton = new QPushButton(QStringLiteral("Ok"), buttons);
    OkButton->setObjectName(QStringLiteral("Ok"));
    OkButton->setGeometry(100, 10, 75, 25);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), buttons);
    CancelButton->setObjectName(QStringLiteral("Cancel"));
    CancelButton->setGeometry(200, 10, 75, 25);
    connect(OkButton, &QPushButton::clicked, this, &TDataTreeEx::SearchOk);
    connect(CancelButton, &QPushButton::clicked, this, &TDataTreeEx::SearchCancel);

    // The layout puts the edit above the choices, though the tab order set below runs through the
    // choices first and then to the edit.
    layout->addWidget(SearchEdit);
    layout->addWidget(choices);
    layout->addWidget(SearchGrid, 1);
    layout->addWidget(buttons);
    QWidget::setTabOrder(ElementsChoice, GroupChoice);
    QWidget::setTabOrder(GroupChoice, BothChoice);
    QWidget *last = BothChoice;
    if (ShortIdChoice) {
        QWidget::setTabOrder(BothChoice, ShortIdChoice);
        last = ShortIdChoice;
    }
    QWidget::setTabOrder(last, SearchEdit);
    QWidget::setTabOrder(SearchEdit, SearchGrid);
    QWidget::setTabOrder(SearchGrid, OkButton);
    QWidget::setTabOrder(OkButton, CancelButton);
    m_stack->addWidget(m_searchPanel);
    ApplyFont();
    // Has to stay last: it runs SearchChoice, which uses the search model, the grid and the edit.
    BothChoice->setChecked(true);
}

// Filters the search query by status, then refreshes the grid and empties the edit, so a new
// choice starts a new search. Without a search query nothing happens.
void TDataTreeEx::SearchChoice(QRadioButton *choice)
{
    if (!m_searchDataSet)
        return;
    if (choice == ElementsChoice)
        m_searchDataSet->SetFilter(QStringLiteral("MSTATUS"), QStringLiteral("a"));
    else if (choice == GroupChoice)
        m_searchDataSet->SetFilter(QStringLiteral("MSTATUS"), QStringLiteral("g"));
    else if (choice == BothChoice)
        m_searchDataSet->ClearFilter();
    // The model must be reloaded after the filter changes, because SearchTextChange uses the
    // query's record number as the grid row.
    m_searchModel->Reload();
    // ShortId shows the second column, the other choices the first, so the search query has to
    // deliver its columns in that order.
    const int shown = choice == ShortIdChoice ? 1 : 0;
    for (int c = 0; c < m_searchModel->columnCount(); ++c)
        SearchGrid->setColumnHidden(c, c != shown);
    SearchGrid->setColumnWidth(shown, shown == 1 ? 200 : 400);
    SearchEdit->clear();
    SearchEdit->setFocus();
}

int TDataTreeEx::SearchRow() const
{
    return SearchGrid && SearchGrid->currentIndex().isValid() ? SearchGrid->currentIndex().row() : -1;
}

// Needs the panel to be built, as the search model does not exist before; a row from SearchRow()
// of 0 or more ensures that.
QString TDataTreeEx::SearchField(int row, const QString &name) const
{
    return Cell(m_searchModel, row, name);
}

// Runs on each change of the text, typed or set by code. The Found fields are cleared first, so
// after a miss they do not hold the previous hit. The match is on the beginning and ignores case:
// "ca" finds "Cash".
void TDataTreeEx::SearchTextChange(const QString &text)
{
    FoundValue.clear();
    FoundTreeId.clear();
    FoundLevel = 0;
    if (!m_searchDataSet || text.trimmed().isEmpty())
        return;
    const QString field = ShortIdChoice && ShortIdChoice->isChecked() ? m_secondaryField : m_primaryField;
    try {
        if (!m_searchDataSet->Locate(field, text.trimmed(), TQuery::CaseInsensitive | TQuery::PartialKey))
            return;
    } catch (const Exception &) {
        // A failing lookup counts as no match, so typing is not interrupted by an error.
        return;
    }
    FoundValue = m_searchDataSet->FieldByName(m_primaryField).AsString();
    FoundTreeId = m_searchDataSet->FieldByName(QStringLiteral("MTREEID")).AsString();
    FoundLevel = int(m_searchDataSet->FieldByName(QStringLiteral("MLEVEL")).AsInteger());
    // RecNo counts from 1, grid rows from 0: record 3 is row 2.
    const int row = m_searchDataSet->RecNo() - 1;
    // The current cell is put in the visible column, which is column 1 when ShortId has hidden
    // column 0.
    if (row >= 0 && row < m_searchModel->rowCount())
        SearchGrid->setCurrentIndex(m_searchModel->index(row, SearchGrid->isColumnHidden(0) ? 1 : 0));
}

// If the tree has the path, the row is selected and treated as clicked, which refills the Current
// fields and runs CellClick. If not, CurrentValue keeps the search row's value and CellClick does
// not run.
void TDataTreeEx::SearchOk()
{
    m_stack->setCurrentWidget(TreeGrid);
    const int row = SearchRow();
    if (row >= 0)
        CurrentValue = SearchField(row, m_primaryField);
    // The search row shown (the last hit, or the row the cursor keys moved to) is found again in the tree by
    // its path, which is one row's alone.
    const QString path = row >= 0 ? SearchField(row, QStringLiteral("MTREEID")) : FoundTreeId;
    // An empty path is not looked up, since it would match the first tree row that has no path.
    const int at = path.isEmpty() ? -1 : FindRow(QStringLiteral("MTREEID"), path);
    if (at >= 0) {
        SelectRow(at);
        TreeCellClick(0);
    }
    TreeGrid->setFocus();
}

// The tree's selection and the Current fields stay as they were before the search.
void TDataTreeEx::SearchCancel()
{
    m_stack->setCurrentWidget(TreeGrid);
    TreeGrid->setFocus();
}

// ---------------------------------------------------------------------------------------------------------------
// Marks and reload

void TDataTreeEx::ToggleMark()
{
    const int row = CurrentRow();
    if (row < 0)
        return;
    CurrentParent = Field(row, QStringLiteral("MPARENT"));
    CurrentValue = Field(row, m_primaryField);
    if (IsTreeGroup(Field(row, QStringLiteral("MSTATUS")))) {
        MessageDlg(QStringLiteral("Can not mark a group"), TMsgDlgType::mtInformation, mbOK);
        return;
    }
    const QString id = Field(row, TableName + QStringLiteral("id"));
    const int at = int(MarkedIds.indexOf(id));
    if (at >= 0) {
        MarkedIds.removeAt(at);
        MarkedEntries.removeAt(at);
    } else {
        // The entry carries the id and a flag: id 42 gives "42,f" when canmove is "f", in either
        // case, and "42,t" for any other value or a missing column.
        const bool fixed = Field(row, QStringLiteral("canmove")).trimmed().toLower() == u"f";
        MarkedEntries << id + (fixed ? QStringLiteral(",f") : QStringLiteral(",t"));
        MarkedIds << id;
    }
    // The tick is drawn by the delegate from MarkedIds, so the change shows only after a repaint.
    TreeGrid->viewport()->update();
}

void TDataTreeEx::ClearMarks()
{
    MarkedEntries.clear();
    MarkedIds.clear();
    TreeGrid->viewport()->update();
}

// Reopens the queries and returns to a row chosen in this order: returnToId unless it is 0, then
// LocateValue in the primary field, then the row that was current. Marks are kept by id and so
// survive the reload. The Current fields are not refreshed.
void TDataTreeEx::ReloadTree(double returnToId)
{
    if (!m_dataSet)
        return;
    const QString idColumn = TableName + QStringLiteral("id");
    QString byField = idColumn, key;
    if (returnToId != 0) {
        key = QString::number(qint64(std::llround(returnToId)));
    } else if (!LocateValue.isEmpty()) {
        byField = m_primaryField;
        key = LocateValue;
    } else {
        // Read before the query is closed, since the current row's id can no longer be fetched
        // from it afterwards.
        key = Field(CurrentRow(), idColumn);
    }
    TreeGrid->setUpdatesEnabled(false);
    m_dataSet->Close();
    m_dataSet->Open();
    m_model->Reload();
    if (m_searchDataSet) {
        m_searchDataSet->Close();
        m_searchDataSet->Open();
        if (m_searchModel)
            m_searchModel->Reload();
    }
    // A row no longer there gives -1, which becomes the first row; in an empty tree SelectRow
    // refuses row 0 as well.
    SelectRow(std::max(0, FindRow(byField, key)));
    HideColumns();
    TreeGrid->setUpdatesEnabled(true);
}
