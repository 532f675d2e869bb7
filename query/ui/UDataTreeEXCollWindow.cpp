/*
 * A search window over the tree's search dataset, which holds the current record for the text box,
 * the grid and the tree alike. Typing asks the tree to locate the text, while arrow keys and grid
 * clicks move the dataset and copy the primary field into the text box. searchBy switches the kind
 * of search and rebinds the grid to the dataset that results. pick hands the dataset's current
 * record to the tree and emits Picked when that succeeds.
 */
#include "query/ui/UDataTreeEXCollWindow.h"

#include "platform/ui/QueryTableModel.h"
#include "platform/TQuery.h"
#include "platform/ui/Guard.h"
#include "query/UDataTreeEXColl.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The searched column on white: the selected cell black and bold, elements red and groups blue.
class SearchDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Model column of MSTATUS, set by showColumn. While it is -1 the sibling index is invalid, the
    // status reads as empty and unselected cells are drawn blue.
    int StatusColumn = -1;

    // Draws the whole cell itself without calling the base class, so the style's selection
    // background never appears and bold black text alone marks the selected row.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        painter->save();
        painter->fillRect(option.rect, Qt::white);
        QFont font = option.font;
        const bool selected = option.state.testFlag(QStyle::State_Selected);
        font.setBold(selected);
        painter->setFont(font);
        // Read through the model, so it works although the status column is normally hidden in the
        // view. Both "a" and "A" with blanks around them count as an element.
        const QString status = index.sibling(index.row(), StatusColumn).data().toString().trimmed();
        painter->setPen(selected ? QColor(Qt::black)
                                 : status.compare(QLatin1String("a"), Qt::CaseInsensitive) == 0 ? QColor(Qt::red)
                                                                                                 : QColor(Qt::blue));
        painter->drawText(option.rect.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter, index.data().toString());
        painter->restore();
    }
};

} // namespace

// The tree is kept by reference and must outlive this window.
TfrmTreeSearch::TfrmTreeSearch(TDataTreeExColl &tree, QWidget *owner)
    : QDialog(owner, Qt::Tool | Qt::WindowStaysOnTopHint)
    , m_tree(tree)
{
    setObjectName(QStringLiteral("frmTreeSearch"));
    setWindowTitle(QStringLiteral("Search"));
    QFont font(QStringLiteral("Arial"), 8);
    setFont(font);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_text = new QLineEdit(this);
    m_text->setObjectName(QStringLiteral("edtSearch"));
    m_text->setFixedHeight(22);
    // The filter sees Up and Down before the line edit does; eventFilter turns them into dataset
    // moves.
    m_text->installEventFilter(this);
    layout->addWidget(m_text);

    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("pnlSearchBy"));
    panel->setFixedHeight(70);
    auto *label = new QLabel(QStringLiteral("Search By"), panel);
    QFont bold = font;
    bold.setBold(true);
    label->setFont(bold);
    label->move(10, 10);
    const char *captions[] = {"Elements", "Group", "Both", "ShortId"};
    const int lefts[] = {10, 100, 180, 260};
    // The position of a button is the number given to searchBy, so captions, lefts and the kinds
    // array there must keep the same order.
    for (int i = 0; i < 4; ++i) {
        m_by[i] = new QRadioButton(QString::fromLatin1(captions[i]), panel);
        m_by[i]->setObjectName(QStringLiteral("rb") + QString::fromLatin1(captions[i]));
        m_by[i]->move(lefts[i], 35);
        connect(m_by[i], &QRadioButton::clicked, this, [this, i] { searchBy(i); });
    }
    m_by[3]->setVisible(!m_tree.SecondaryField().isEmpty());
    layout->addWidget(panel);

    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("dbgSearch"));
    m_model = new TQueryTableModel(m_grid);
    m_grid->setModel(m_model);
    // The view does not own its delegate, so the grid is made its parent. showColumn casts the
    // grid's delegate back to this class, so no other type may be set here.
    auto *delegate = new SearchDelegate(m_grid);
    m_grid->setItemDelegate(delegate);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->installEventFilter(this);
    connect(m_grid, &QTableView::clicked, this, [this] { takeGridRow(); });
    connect(m_grid, &QTableView::doubleClicked, this, [this] {
        takeGridRow();
        pick();
    });
    layout->addWidget(m_grid, 1);

    auto *buttons = new QWidget(this);
    buttons->setFixedHeight(45);
    auto *ok = new QPushButton(QStringLiteral("Ok"), buttons);
    ok->setObjectName(QStringLiteral("btnOk"));
    ok->setGeometry(100, 10, 75, 25);
    // With auto-default off on both buttons, Enter is not turned into a button click and arrives
    // in keyPressEvent instead.
    ok->setAutoDefault(false);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), buttons);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    cancel->setGeometry(200, 10, 75, 25);
    cancel->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, [this] { pick(); });
    connect(cancel, &QPushButton::clicked, this, [this] { hide(); });
    layout->addWidget(buttons);

    setTabOrder(m_by[0], m_by[1]);
    setTabOrder(m_by[1], m_by[2]);
    setTabOrder(m_by[2], m_by[3]);
    setTabOrder(m_by[3], m_text);
    setTabOrder(m_text, m_grid);
    setTabOrder(m_grid, ok);
    setTabOrder(ok, cancel);

    // textEdited fires only for the user's typing. The setText and clear calls elsewhere therefore
    // start no search, which would otherwise move the dataset again.
    connect(m_text, &QLineEdit::textEdited, this, [this](const QString &text) {
        RunGuarded([&] {
            if (m_tree.LocateText(text))
                showCurrent();
        });
    });
}

void TfrmTreeSearch::ShowSearch()
{
    // Asked again at each showing, since the tree's secondary field may differ from when the
    // window was built.
    m_by[3]->setVisible(!m_tree.SecondaryField().isEmpty());
    auto *owner = parentWidget();
    const QRect area = (owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen())->availableGeometry();
    resize(400, owner ? owner->height() : height());
    // Centred across the screen and set at its top: an area 1920 wide starting at 0 puts the left
    // edge at 760.
    move(area.left() + (area.width() - 400) / 2, area.top());
    m_by[2]->setChecked(true);
    // setChecked emits no clicked signal, so the search kind has to be applied by hand.
    searchBy(2);
    show();
    raise();
    activateWindow();
    m_text->setFocus();
}

void TfrmTreeSearch::searchBy(int by)
{
    static const TDataTreeExColl::SearchBy kinds[] = {TDataTreeExColl::SearchBy::Elements, TDataTreeExColl::SearchBy::Group,
                                                      TDataTreeExColl::SearchBy::Both, TDataTreeExColl::SearchBy::ShortId};
    // The kind is set first because the dataset, the searched field and the visible column are all
    // read from the tree afterwards.
    m_tree.SetSearchBy(kinds[by]);
    m_text->clear();
    // A short id is digits and points.
    if (by == 3)
        m_text->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), m_text));
    else if (const QValidator *v = m_text->validator()) {
        // A line edit does not own its validator, so it is detached first and then deleted.
        m_text->setValidator(nullptr);
        delete v;
    }
    // The order matters: showColumn needs the new model's columns, and showCurrent needs to know
    // which of them are visible.
    m_model->SetQuery(m_tree.SearchDataSet());
    showColumn();
    showCurrent();
}

void TfrmTreeSearch::showColumn()
{
    TQuery *q = m_tree.SearchDataSet();
    // An inactive query gives no names; value(c) then yields an empty string instead of failing on
    // the index.
    const QStringList names = q && q->Active() ? q->FieldNames() : QStringList();
    const QString shown = m_tree.SearchedField();
    for (int c = 0; c < m_model->columnCount(); ++c) {
        // Leaves just the searched field in view. The other columns stay in the model, where the
        // delegate reads the status.
        m_grid->setColumnHidden(c, names.value(c).compare(shown, Qt::CaseInsensitive) != 0);
        if (names.value(c).compare(QLatin1String("MSTATUS"), Qt::CaseInsensitive) == 0)
            static_cast<SearchDelegate *>(m_grid->itemDelegate())->StatusColumn = c;
    }
}

// Moves the grid to the dataset's record, the reverse of takeGridRow. Nothing happens while the
// query is missing, closed or without a current record.
void TfrmTreeSearch::showCurrent()
{
    TQuery *q = m_tree.SearchDataSet();
    if (!q || !q->Active() || q->RecNo() < 1)
        return;
    QModelIndex at;
    // Takes the first visible column. Record numbers start at 1 and model rows at 0, so record 5
    // is row 4.
    for (int c = 0; c < m_model->columnCount() && !at.isValid(); ++c)
        if (!m_grid->isColumnHidden(c))
            at = m_model->index(q->RecNo() - 1, c);
    if (at.isValid()) {
        m_grid->setCurrentIndex(at);
        m_grid->scrollTo(at);
    }
}

// Moves the dataset to the grid's current row, so that pick and the arrow keys continue from
// there. Row 0 becomes record 1.
void TfrmTreeSearch::takeGridRow()
{
    TQuery *q = m_tree.SearchDataSet();
    const QModelIndex at = m_grid->currentIndex();
    if (!q || !q->Active() || !at.isValid())
        return;
    MoveToRecNo(*q, at.row() + 1);
    m_text->setText(q->FieldByName(m_tree.PrimaryField()).AsString());
}

void TfrmTreeSearch::pick()
{
    hide();
    // When the guarded call reports failure the window stays hidden, the owner is not activated
    // and Picked is not emitted.
    if (!RunGuarded([this] { m_tree.PickSearchRecord(); }))
        return;
    if (parentWidget())
        parentWidget()->activateWindow();
    emit Picked();
}

bool TfrmTreeSearch::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_text && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        TQuery *q = m_tree.SearchDataSet();
        // Steps the dataset while the focus stays in the text box. Returning true below keeps the
        // key from the line edit.
        if ((key == Qt::Key_Up || key == Qt::Key_Down) && q && q->Active()) {
            if (key == Qt::Key_Up)
                q->Prior();
            else
                q->Next();
            if (q->Eof())
                q->Last();
            if (!q->Eof())
                m_text->setText(q->FieldByName(m_tree.PrimaryField()).AsString());
            showCurrent();
            return true;
        }
    }
    // Acts on the release because the table moves its current row on the press; by now
    // currentIndex is the new row.
    if (watched == m_grid && event->type() == QEvent::KeyRelease) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down)
            takeGridRow();
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmTreeSearch::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // With the focus in the grid its row is taken first; from elsewhere the dataset's current
        // record is picked as it stands.
        if (m_grid->hasFocus())
            takeGridRow();
        pick();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        // Hides just as the Cancel button does, so the window can be shown again through
        // ShowSearch.
        hide();
        return;
    }
    QDialog::keyPressEvent(event);
}
