/*
 * Edits the layout of a two-sided statement, liabilities beside assets or expenses beside income,
 * in one table. m_engine holds the lines and makes the changes; the grid shows its Left and Right
 * lists and is filled again after each operation that goes through Run. Line k of a list sits in
 * row k + 1, below the heading row, and lines that share a row are otherwise unrelated. Buttons,
 * menu entries, keys and double-clicks lead to the same few methods, and closing goes through
 * reject so that the engine can finish first. The last function registers the option handlers of
 * the accounting windows.
 */
#include "accounting/ui/uBlsPlMarkingWindow.h"
#include "accounting/ui/uMatchForm.h"

#include "accounting/ui/UTreeSetUpWindow.h"
#include "accounting/ui/uTreeDocForm.h"
#include "accounting/ui/UVoucher.h"
#include "accounting/ui/uCallMRPWindow.h"
#include "accounting/ui/uRenumberingWindow.h"
#include "accounting/ui/uTBMarkingWindow.h"

#include "foundation/uDispatch.h"
#include "foundation/uSkin.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "shell/uGeneralFunctionsWindow.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The colour of the grid and of the cells that look empty ($00C4D6E0).
const QColor GridColour(0xE0, 0xD6, 0xC4);
const QString Legend = QStringLiteral("[+] - Expand     [-] - Collapse     [a] - Account");

// The widths in FormCreate and the headings in FillGrid are listed in this order, so a change here
// has to be made there too. The id, mark and level columns stay hidden; the delegate reads the
// marks from them.
enum Column { LeftId = 0, LeftName = 1, LeftSch = 2, LeftTrade = 3, RightId = 4, RightName = 5, RightSch = 6,
              RightTrade = 7, LeftMark = 8, RightMark = 9, LeftLevel = 10, RightLevel = 11, ColumnCount = 12 };

QString Marker(const QString &mark)
{
    if (mark == u"C")
        return QStringLiteral("[-]");
    if (mark == u"a")
        return QStringLiteral("[a]");
    // Any mark other than C and a, an empty one included, is shown as a group that can be
    // expanded.
    return QStringLiteral("[+]");
}

// The owner-drawn cells: headings black, bold and centred; data maroon, schedule numbers centred, a schedule
// number 0 drawn in the grid's colour so that it looks empty; expanded groups bold in fuchsia, accounts blue.
class MarkingCellDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Draws the whole cell without calling the base class, so background, selection and text all
    // have to be dealt with here.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The cast relies on the delegate being created with the table as its parent, as
        // FormCreate does.
        const auto *grid = static_cast<const QTableWidget *>(parent());
        const int row = index.row(), col = index.column();
        const QString text = index.data().toString();
        QRect r = option.rect;
        // The view uses one painter for many cells; without save and restore the font and pen
        // would carry over to the next cell.
        painter->save();
        QFont font = option.font;
        QColor background = GridColour, colour(128, 0, 0);
        Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop;
        if (row == 0) {
            font.setBold(true);
            font.setPointSize(10);
            colour = Qt::black;
            align = Qt::AlignHCenter | Qt::AlignTop;
            // A skin without a valid colour leaves the heading in the grid's colour.
            const QColor fixed = Skin().GridFixedColor;
            if (fixed.isValid())
                background = fixed;
        } else {
            if (col == LeftSch || col == RightSch) {
                align = Qt::AlignHCenter | Qt::AlignTop;
                if (text == u"0")
                    colour = GridColour;
            }
            if (col == LeftName || col == RightName) {
                // The name's look depends on the hidden mark column of the same side and row.
                // Below the end of the shorter list there is no item, and the mark counts as
                // empty.
                const QTableWidgetItem *markItem = grid->item(row, col == LeftName ? LeftMark : RightMark);
                const QString mark = markItem ? markItem->text() : QString();
                if (mark == u"C") {
                    font.setBold(true);
                    colour = QColor(255, 0, 255);
                } else if (mark == u"a") {
                    colour = Qt::blue;
                }
            }
            // Comes after the mark colours so that the selection wins over them. Schedule cells
            // and empty cells never look selected, so the blank rows below the shorter list stay
            // blank.
            if ((option.state & QStyle::State_Selected) && !(col == LeftSch || col == RightSch) && !text.isEmpty()) {
                background = option.palette.color(QPalette::Highlight);
                colour = option.palette.color(QPalette::HighlightedText);
            }
        }
        painter->fillRect(r, background);
        painter->setFont(font);
        painter->setPen(colour);
        r.adjust(2, 2, -2, 0);
        painter->drawText(r, int(align) | Qt::TextSingleLine, text);
        painter->restore();
    }
};

QTableWidgetItem *Cell(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    // Without the editable flag a cell cannot be typed into; changes have to go through the
    // engine.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

} // namespace

TFrmBlsPlMarking::TFrmBlsPlMarking(TBlsPlMarking::Statement statement, QWidget *parent)
    : QDialog(parent), m_engine(statement)
{
    FormCreate();
}

TFrmBlsPlMarking::~TFrmBlsPlMarking() = default;

void TFrmBlsPlMarking::FormCreate()
{
    setObjectName(QStringLiteral("TFrmBlsPlMarking"));
    const bool income = m_engine.IncomeStatement();
    setWindowTitle((income ? QStringLiteral("Profit and Loss Marking     ") : QStringLiteral("Balance Sheet Marking     "))
                   + Legend);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    TableGrid = new QTableWidget(this);
    TableGrid->setObjectName(QStringLiteral("TableGrid"));
    TableGrid->setColumnCount(ColumnCount);
    // The table's own headers are hidden because row 0 holds the headings. They scroll with the
    // lines, and row numbers are one higher than list indexes.
    TableGrid->horizontalHeader()->hide();
    TableGrid->verticalHeader()->hide();
    TableGrid->verticalHeader()->setDefaultSectionSize(18);
    TableGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TableGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    TableGrid->setSelectionBehavior(QAbstractItemView::SelectItems);
    TableGrid->setItemDelegate(new MarkingCellDelegate(TableGrid));
    TableGrid->setFont(QFont(QStringLiteral("Times New Roman")));
    QPalette pal = TableGrid->palette();
    pal.setColor(QPalette::Base, GridColour);
    TableGrid->setPalette(pal);
    // The shown columns of a balance sheet add up to 740, which is just under the window's width
    // of 749. An income statement also shows the two trade columns and comes to 840.
    const int widths[ColumnCount] = {0, 325, 45, 50, 0, 325, 45, 50, 0, 0, 0, 0};
    for (int c = 0; c < ColumnCount; ++c) {
        TableGrid->setColumnWidth(c, widths[c]);
        const bool shown = c == LeftName || c == RightName || c == LeftSch || c == RightSch
                           || (income && (c == LeftTrade || c == RightTrade));
        TableGrid->setColumnHidden(c, !shown);
    }
    // The filter sees key presses before the table does, so Enter and typed characters can be
    // handled in TableGridKeyPress.
    TableGrid->installEventFilter(this);
    TableGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(TableGrid, 1);

    BottomPanel = new QWidget(this);
    BottomPanel->setObjectName(QStringLiteral("BottomPanel"));
    BottomPanel->setFixedHeight(36);
    auto *buttons = new QHBoxLayout(BottomPanel);
    buttons->setContentsMargins(6, 4, 6, 4);
    auto button = [&](const char *name, const QString &caption, void (TFrmBlsPlMarking::*handler)()) {
        auto *b = new QPushButton(caption, BottomPanel);
        b->setObjectName(QString::fromLatin1(name));
        // Enter is meant to toggle the current line, so no button may take it as the dialog's
        // default.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, handler);
        buttons->addWidget(b);
        return b;
    };
    HideBtn = button("HideBtn", QStringLiteral("&Hide Group"), &TFrmBlsPlMarking::HideBtnClick);
    UnHideBtn = button("UnHideBtn", QStringLiteral("&Un Hide All"), &TFrmBlsPlMarking::UnHideBtnClick);
    btnDefault = button("btnDefault", QStringLiteral("Set Default"), &TFrmBlsPlMarking::btnDefaultClick);
    UpBtn = button("UpBtn", QStringLiteral("Move &Up"), &TFrmBlsPlMarking::UpBtnClick);
    DownBtn = button("DownBtn", QStringLiteral("Move &Down"), &TFrmBlsPlMarking::DownBtnClick);
    closebtn = button("closebtn", QStringLiteral("&Close"), &TFrmBlsPlMarking::closebtnClick);
    layout->addWidget(BottomPanel);

    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    PopupMenu->addAction(QStringLiteral("Move Up"), this, &TFrmBlsPlMarking::UpBtnClick);
    PopupMenu->addAction(QStringLiteral("Move Down"), this, &TFrmBlsPlMarking::DownBtnClick);
    PopupMenu->addAction(QStringLiteral("Hide Group"), this, &TFrmBlsPlMarking::HideBtnClick);
    PopupMenu->addAction(QStringLiteral("Un Hide All"), this, &TFrmBlsPlMarking::UnHideBtnClick);
    PopupMenu->addAction(QStringLiteral("Set Default"), this, &TFrmBlsPlMarking::btnDefaultClick);
    PopupMenu->addAction(QStringLiteral("Close"), this, &TFrmBlsPlMarking::closebtnClick);
    // For a scroll area this signal gives the point in viewport coordinates, hence the mapping
    // through the viewport and not the table.
    connect(TableGrid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PopupMenu->popup(TableGrid->viewport()->mapToGlobal(at)); });
    connect(TableGrid, &QTableWidget::cellDoubleClicked, this, &TFrmBlsPlMarking::TableGridDblClick);

    SetWidgetColours(this, Skin().FormColor);
    resize(749, 424);
}

void TFrmBlsPlMarking::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A window can be shown more than once, for instance after being hidden. The layout is read at
    // the first show only, so later ones keep the current line.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TFrmBlsPlMarking::FormShow()
{
    Run([this] { m_engine.LoadLayout(); });
    // Starts on the first line, or on the heading when both lists are empty. The name column is
    // chosen because CurrentLine accepts no other for moving, hiding and toggling.
    TableGrid->setCurrentCell(TableGrid->rowCount() > 1 ? 1 : 0, LeftName);
    TableGrid->setFocus();
}

void TFrmBlsPlMarking::FillGrid()
{
    const bool income = m_engine.IncomeStatement();
    const TLineList &left = m_engine.Left, &right = m_engine.Right;
    // Removes the old items first, since the loops below write only as many rows as each list has
    // lines.
    TableGrid->clearContents();
    // The longer list sets the height: 3 lines on the left and 5 on the right give 6 rows with the
    // heading.
    TableGrid->setRowCount(int(std::max(left.size(), right.size())) + 1);
    const QStringList headings = income
        ? QStringList{"Eid", "Expenses", "Sch.No", "Trade/Mfg", "Iid", "Income", "Sch.No", "Trade/Mfg", "EMark/UnMark",
                      "IMark/UnMark", "EMLevel", "IMLevel"}
        : QStringList{"Lid", "Liabilities", "Sch.No", "Trade/Mfg", "Aid", "Assets", "Sch.No", "Trade/Mfg",
                      "LMark/UnMark", "AMark/UnMark", "LMLevel", "AMLevel"};
    for (int c = 0; c < ColumnCount; ++c) {
        QTableWidgetItem *h = Cell(headings[c]);
        // Headings are enabled but not selectable.
        h->setFlags(Qt::ItemIsEnabled);
        TableGrid->setItem(0, c, h);
    }
    auto fill = [&](const TLineList &lines, int id, int name, int sch, int trade, int mark, int level) {
        for (int k = 0; k < lines.size(); ++k) {
            const TExpRec &r = lines[k];
            // Ids are held as doubles and shown as whole numbers.
            TableGrid->setItem(k + 1, id, Cell(QString::number(qint64(std::llround(r.Id)))));
            TableGrid->setItem(k + 1, name, Cell(Marker(r.Mark) + u' ' + r.Name));
            TableGrid->setItem(k + 1, sch, Cell(QString::number(r.SchNo)));
            TableGrid->setItem(k + 1, mark, Cell(r.Mark));
            TableGrid->setItem(k + 1, level, Cell(QString::number(r.Level)));
            // Only an income statement gets these items, so in a balance sheet the trade cells
            // have none. A value other than T reads as False.
            if (income)
                TableGrid->setItem(k + 1, trade,
                                   Cell(r.TradingOrMfg == u"T" ? QStringLiteral("True") : QStringLiteral("False")));
        }
    };
    fill(left, LeftId, LeftName, LeftSch, LeftTrade, LeftMark, LeftLevel);
    fill(right, RightId, RightName, RightSch, RightTrade, RightMark, RightLevel);
}

// Carries out an engine operation and fills the grid again whether it succeeded or not, so that
// rows and list indexes keep matching. After an Exception the layout is read anew, because the
// operation may have stopped half-way. If that fails as well, its message is shown and the grid
// shows what the engine then holds.
void TFrmBlsPlMarking::Run(const std::function<void()> &operation)
{
    try {
        operation();
    } catch (const Exception &e) {
        ShowMessage(e.Message());
        try {
            m_engine.LoadLayout();
        } catch (const Exception &again) {
            ShowMessage(again.Message());
        }
    }
    FillGrid();
}

// Turns the current cell into a side and a list index. The heading, other columns and rows below
// the end of that side's list are refused: with 3 lines on the left, row 4 gives index 3, which is
// not less than 3. The caller may rely on side and index only after true.
bool TFrmBlsPlMarking::CurrentLine(TBlsPlMarking::Side &side, int &index, bool tradingColumn) const
{
    const int row = TableGrid->currentRow(), col = TableGrid->currentColumn();
    if (row < 1)
        return false;
    if (col == (tradingColumn ? LeftTrade : LeftName))
        side = TBlsPlMarking::Side::Left;
    else if (col == (tradingColumn ? RightTrade : RightName))
        side = TBlsPlMarking::Side::Right;
    else
        return false;
    index = row - 1;
    return index < m_engine.Lines(side).size();
}

// Looks the line up by id, rounded to a whole number, because its index may have changed. When the
// id is no longer listed the current cell stays as it is.
void TFrmBlsPlMarking::SelectLine(TBlsPlMarking::Side side, double id, int column)
{
    const TLineList &lines = m_engine.Lines(side);
    for (int k = 0; k < lines.size(); ++k)
        if (std::llround(lines[k].Id) == std::llround(id)) {
            TableGrid->setCurrentCell(k + 1, column);
            return;
        }
}

// The operation returns a refusal text, empty when it was carried out. An Exception leaves that
// text empty, so the user sees just the message from Run. With follow set, the current cell goes
// after the line to its new row.
void TFrmBlsPlMarking::RunOnCurrentLine(const std::function<QString(TBlsPlMarking::Side, int)> &operation,
                                        bool follow)
{
    TBlsPlMarking::Side side;
    int index;
    if (!CurrentLine(side, index))
        return;
    // Column and id are noted before the operation. Afterwards the lists may be reordered, and
    // index may name another line.
    const int column = TableGrid->currentColumn();
    const double id = m_engine.Lines(side)[index].Id;
    QString refusal;
    Run([&] { refusal = operation(side, index); });
    if (!refusal.isEmpty())
        ShowMessage(refusal);
    if (follow)
        SelectLine(side, id, column);
}

void TFrmBlsPlMarking::ToggleCurrent()
{
    RunOnCurrentLine([this](TBlsPlMarking::Side side, int index) { return m_engine.Toggle(side, index); }, true);
}

void TFrmBlsPlMarking::TableGridDblClick(int row, int column)
{
    if (column != LeftName && column != RightName)
        return;
    // A double-click on a heading gets this far too, but CurrentLine refuses row 0 and nothing is
    // toggled.
    TableGrid->setCurrentCell(row, column);
    ToggleCurrent();
}

// Returning true swallows the key; false lets the table handle it.
bool TFrmBlsPlMarking::TableGridKeyPress(QKeyEvent *event)
{
    const int col = TableGrid->currentColumn();
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        ToggleCurrent();
        return true;
    }
    // Arrow keys and Escape carry no printable text, so moving about and closing the dialog go on
    // working.
    if (event->text().isEmpty() || !event->text().at(0).isPrint())
        return false;
    if (col == LeftTrade || col == RightTrade) {
        TBlsPlMarking::Side side;
        int index;
        // CurrentLine is asked for the trade columns this time. Its true result also means that
        // the cell has an item, so the text can be set directly. Only this cell changes, which is
        // why the grid is not filled again.
        if (m_engine.IncomeStatement() && CurrentLine(side, index, true)
            && m_engine.SetTradingFlag(side, index, event->text().at(0)))
            TableGrid->item(TableGrid->currentRow(), col)
                ->setText(m_engine.Lines(side)[index].TradingOrMfg == u"T" ? QStringLiteral("True")
                                                                            : QStringLiteral("False"));
        return true;
    }
    // Swallows typed characters in the name and schedule columns; the table would otherwise search
    // for them and move the current cell.
    return col == LeftName || col == LeftSch || col == RightName || col == RightSch;
}

bool TFrmBlsPlMarking::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == TableGrid && event->type() == QEvent::KeyPress)
        return TableGridKeyPress(static_cast<QKeyEvent *>(event));
    return QDialog::eventFilter(watched, event);
}

void TFrmBlsPlMarking::MoveCurrent(bool up)
{
    RunOnCurrentLine([this, up](TBlsPlMarking::Side side, int index) { return m_engine.Move(side, index, up); }, true);
}

void TFrmBlsPlMarking::UpBtnClick()
{
    MoveCurrent(true);
}

void TFrmBlsPlMarking::DownBtnClick()
{
    MoveCurrent(false);
}

void TFrmBlsPlMarking::HideBtnClick()
{
    // Does not follow the line, since a hidden group may no longer be in the list.
    RunOnCurrentLine([this](TBlsPlMarking::Side side, int index) { return m_engine.HideGroup(side, index); }, false);
}

void TFrmBlsPlMarking::UnHideBtnClick()
{
    // Concerns the layout as a whole, so no current line is needed and Run is called directly.
    Run([this] { m_engine.UnHideAll(); });
}

void TFrmBlsPlMarking::btnDefaultClick()
{
    Run([this] { m_engine.SetDefault(); });
}

void TFrmBlsPlMarking::closebtnClick()
{
    reject();
}

// Lets the engine close before the window does. When that throws, the layout is read again and
// false keeps the window open, so the user can go on working or try once more.
bool TFrmBlsPlMarking::FormClose()
{
    try {
        m_engine.Close();
    } catch (const Exception &e) {
        ShowMessage(e.Message());
        Run([this] { m_engine.LoadLayout(); });
        return false;
    }
    TableGrid->clearContents();
    TableGrid->setRowCount(0);
    return true;
}

// The Close button, Escape and the title bar's close button all end up here. m_closed makes sure
// that an engine which has closed is not closed a second time if reject is called again.
void TFrmBlsPlMarking::reject()
{
    if (!m_closed) {
        if (!FormClose())
            return;
        m_closed = true;
    }
    QDialog::reject();
}

namespace {

void ShowMarking(TBlsPlMarking::Statement statement)
{
    TFrmBlsPlMarking window(statement);
    CentreOnScreen(&window);
    window.exec();
}

} // namespace

void ShowBalanceSheetMarking()
{
    ShowMarking(TBlsPlMarking::Statement::BalanceSheet);
}

void ShowPLMarking()
{
    ShowMarking(TBlsPlMarking::Statement::IncomeStatement);
}

// Has to run before these options are dispatched. The windows registered here directly need no
// option name and ignore the argument; the others register through functions of their own.
void RegisterAccountingHandlers()
{
    RegisterOptionHandler(QStringLiteral("ShowBalanceSheetMarking"), [](const QString &) { ShowBalanceSheetMarking(); });
    RegisterOptionHandler(QStringLiteral("ShowPLMarking"), [](const QString &) { ShowPLMarking(); });
    RegisterOptionHandler(QStringLiteral("ShowTrialBalanceMarking"), [](const QString &) { ShowTrialBalanceMarking(); });
    RegisterOptionHandler(QStringLiteral("ShowVerticalBalanceSheetMarking"),
                          [](const QString &) { ShowVerticalBalanceSheetMarking(); });
    RegisterTreeSetupHandler();
    RegisterOptionHandler(QStringLiteral("ShowRenumbering"), [](const QString &) { ShowRenumbering(); });
    RegisterTreeDocumentHandler();
    RegisterVoucherHandler();
    RegisterMRPRunHandler();
    RegisterMatchForm();
}
