// The grid frames of the screen builder: the TKorvexGrid of a frame whose AsGrids item is "t", its serial column
// and one column per field row, their place in the layout, their visibility and their totals bars.
#include "entry/uICManager.h"

#include "entry/EntryGuard.h"
#include "expr/ColumnTotals.h"
#include "entry/ICManagerRows.h"
#include "entry/KorvexEdit.h"
#include "entry/UKorvexGrid.h"
#include "foundation/uDebugForm.h"
#include "foundation/uGeneralFunctions.h"
#include "foundation/uSkin.h"
#include "platform/Exception.h"
#include "platform/TQuery.h"
#include "shell/GridTotalsBar.h"

#include <QApplication>
#include <QFontMetrics>
#include <QRegularExpression>
#include <QTableView>

using namespace ICManagerRows;

namespace {

// Column widths in the definitions are counted in characters; the letter k in the widget's font is
// the unit that turns them into pixels.
int WidthOfK(const QWidget *w)
{
    return QFontMetrics(w->font()).horizontalAdvance(u'k');
}

} // namespace

// Makes the grid and wires its callbacks back to the manager. The callbacks hold the manager's
// bare pointer, so they must not run once it is gone.
QWidget *TICManager::CreateGridFrame(int frameNo, const QString &caption)
{
    auto *grid = new TKorvexGrid(Window);
    QTableView *inner = grid->InnerGrid();
    if (Skin) {
        QPalette p = inner->palette();
        // An unset skin colour is skipped, so the grid keeps the palette's own.
        if (Skin->GridFixedColor.isValid())
            p.setColor(QPalette::Button, Skin->GridFixedColor);
        inner->setPalette(p);
        QPalette bar = grid->KorvexBar()->palette();
        if (Skin->GridFixedColor.isValid())
            bar.setColor(QPalette::Window, Skin->GridFixedColor);
        grid->KorvexBar()->setPalette(bar);
    }
    grid->SetDefaultRowHeight(18);
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(8);
    grid->setFont(font);
    grid->FrameNo = frameNo;
    grid->FrameName = caption;
    grid->ModelEdit = ModelEdit;
    // The manager keeps ownership of the evaluator; the grid only borrows it.
    grid->Parser = m_eval.get();
    grid->OnFieldEnter = [this](const QString &f) { SetCurrentField(f); };
    grid->OnFrameKey = [this](int direction, int n) { MoveToFrame(direction, n); };
    grid->OnFireEvent = [this](const QString &f, const QString &e) { FireEvent(f, e); };
    grid->OnBindQuery = [this](TQuery *q, const QString &f, int r) { BindQueryParams(q, f, r); };
    grid->OnValueChange = [this](TKorvexGrid *g, const QString &f, int r, int flag) { FieldChanged(g, f, r, flag); };
    grid->OnCanEdit = [this](int n) { return IsFrameChangeAllowed(n); };
    grid->OnEmptyCellEnter = [this](TKorvexGrid *g, const QString &f, int r, int flag) {
        SubFormGridCellEntered(g, f, r, flag);
    };
    grid->OnGridEnter = [this](TKorvexGrid *g) { FillGridFromDefinition(g); };
    grid->OnTotalChange = [this](TKorvexGrid *g) { RecalculateGridTotals(g); };
    // Leaving the grid for a control outside it runs the window's grid-exit routine. The connection goes with the
    // grid, and the manager cuts it when it releases the screen or goes itself, as the window may keep its grids.
    m_gridFocusLinks << connect(qApp, &QApplication::focusChanged, grid, Guarded([this, grid](QWidget *old, QWidget *now) {
                // Cell editors are descendants of the grid and count as inside, so moving between
                // cells is no exit. When the focus leaves the application, the new widget is null
                // and the exit routine does not run.
                auto inside = [grid](QWidget *w) { return w && (w == grid || grid->isAncestorOf(w)); };
                if (OnGridExit && inside(old) && now && !inside(now))
                    OnGridExit(grid);
            }));
    return grid;
}

IGridFrame *TICManager::AsGridFrame(QWidget *frame)
{
    return qobject_cast<TKorvexGrid *>(frame);
}

bool TICManager::IsGridFrameNo(int frameNo) const
{
    return qobject_cast<TKorvexGrid *>(GetFrame(frameNo)) != nullptr;
}

QMenu *TICManager::GridPopupMenu(QWidget *frame)
{
    auto *grid = qobject_cast<TKorvexGrid *>(frame);
    return grid ? grid->PopupMenu() : nullptr;
}

// Must come before the first AddGridRow of a grid: standing at the first non-fixed column is how
// that method knows a new grid begins.
void TICManager::BeginGridFrame(QWidget *frame)
{
    if (auto *grid = qobject_cast<TKorvexGrid *>(frame))
        m_nextColumn = grid->FixedCols();
}

void TICManager::AddGridRow(TQuery &row, int frameNo)
{
    // The cast is unchecked, so the frame number must belong to a grid frame.
    auto *grid = static_cast<TKorvexGrid *>(GetFrame(frameNo));
    // First row of a grid: the widths of the previous grid are dropped and the serial column is
    // put in front if wanted. With one fixed column, the serial number takes column 1, the first
    // field 2, and the next row starts at 3.
    if (m_nextColumn == grid->FixedCols()) {
        m_columnWidths.clear();
        if (grid->ShowSerialNo)
            AddSerialColumn(*grid, m_nextColumn++);
        grid->Parser = m_eval.get();
    }
    AddGridColumn(*grid, row, m_nextColumn);
    // Cuts off columns left beyond the one just added, so after each row the grid ends at its last
    // defined column.
    if (grid->ColCount() > m_nextColumn)
        grid->SetColCount(m_nextColumn);
    // The recorded widths are set again once the column count has settled.
    for (auto it = m_columnWidths.cbegin(); it != m_columnWidths.cend(); ++it)
        if (it.key() < grid->ColCount())
            grid->SetColWidths(it.key(), it.value());
}

void TICManager::AddSerialColumn(TKorvexGrid &grid, int c)
{
    // Grows the grid by one only when the column lies just past its end; an existing column is
    // reused.
    if (grid.ColCount() == c)
        grid.SetColCount(c + 1);
    grid.SetColumnDataType(c, QStringLiteral("N"));
    grid.SetColumnExpression(c, QString());
    // The width in characters; the pixel width for the same 7 characters follows below.
    grid.SetColumnWidth(c, 7);
    grid.SetColumnDecimals(c, 0);
    grid.SetColumnHidden(c, false);
    grid.SetColumnReadOnly(c, true);
    grid.SetColumnSuggestive(c, false);
    grid.SetColumnTotalFlag(c, false);
    grid.SetColWidths(c, 7 * WidthOfK(&grid));
    grid.SetColumnCaption(c, QStringLiteral("S No"));
    m_columnWidths.insert(c, grid.ColWidths(c));
}

// Sets up column c from one field row and moves m_nextColumn past it. Caller and callee share
// m_columnWidths, which AddGridRow applies afterwards.
void TICManager::AddGridColumn(TKorvexGrid &grid, TQuery &row, int c)
{
    if (grid.ColCount() == c)
        grid.SetColCount(c + 1);
    const QString name = Col(row, QStringLiteral("Name")).trimmed();
    const QString mode = Col(row, QStringLiteral("ModeOfEntry")).trimmed().toUpper();
    bool autoSelect = false;
    grid.SetColumnName(c, name);
    grid.SetColumnSourceField(c, Col(row, QStringLiteral("SourceField")));
    grid.SetColumnDataType(c, Col(row, QStringLiteral("Type")).left(1).toUpper());
    grid.SetColumnModeOfEntry(c, mode);
    // Totals are on by default; a displaytotal property can turn them off, so
    // ApplyGridColumnProperties has to run after this.
    grid.SetColumnTotalFlag(c, true);
    const qint64 exprn = IdColumn(row, QStringLiteral("Exprn"));
    grid.SetColumnExpression(c, exprn >= 1 ? LoadExpression(exprn) : QString());
    grid.SetColumnValidation(c, LoadExpression(IdColumn(row, QStringLiteral("ValidateExpr"))));
    grid.SetColumnWidth(c, int(IdColumn(row, QStringLiteral("Width"))));
    grid.SetColumnDecimals(c, int(IdColumn(row, QStringLiteral("Decimals"))));
    double listWidth = 0, listHeight = 0;
    // The list width is in characters and becomes pixels: 20 at 6 pixels each make 120. The list
    // height is taken as it stands.
    if (Number(row, QStringLiteral("SGridWidth"), listWidth))
        grid.SetColumnListWidth(c, int(listWidth * WidthOfK(&grid)));
    if (Number(row, QStringLiteral("SGridHeight"), listHeight))
        grid.SetColumnListHeight(c, int(listHeight));

    const bool hidden = Flag(row, QStringLiteral("Hidden")) || !IsFieldVisible(name);
    grid.SetColumnHidden(c, hidden);
    // A hidden column stays in the grid with width -1, so its data and expressions keep their
    // column number, but it gets no entry in the field list.
    if (hidden)
        grid.SetColWidths(c, -1);
    else
        m_fieldInfo.append(FieldInfo{nullptr, name, int(IdColumn(row, QStringLiteral("FrameNo"))),
                                     double(IdColumn(row, QStringLiteral("CaptionLabel"))), true, c});
    grid.SetColumnReadOnly(c, Flag(row, QStringLiteral("ReadOnly")) || IsFieldReadOnly(name) || IsFilledFromLink(row, mode));
    grid.SetColumnSuggestive(c, Flag(row, QStringLiteral("Suggestive")));
    grid.SetColumnAllowDuplicates(c, !Flag(row, QStringLiteral("NoDuplicate")));
    m_columnWidths.insert(c, grid.ColWidths(c));
    grid.SetColumnCaption(c, Col(row, QStringLiteral("Caption")));
    grid.SetColumnCanBeEmpty(c, Flag(row, QStringLiteral("Empty")));

    if (mode == QLatin1String("TO BE ENTERED") || mode == QLatin1String("TO BE CALCULATED")) {
        // A calculated column without an expression stops the build with an error naming the
        // field. The column count has not moved on by then.
        if (mode == QLatin1String("TO BE CALCULATED") && grid.GetColumnExpression(c).trimmed().isEmpty())
            throw EKorvexInput(QStringLiteral("No expression is assigned to %1").arg(name));
        if (TQuery *query = OpenFieldQuery(name))
            grid.SetColumnDataSet(c, query);
    } else if (mode == QLatin1String("FROM LIST")) {
        // The database is set before the list is attached, taking the one of the open transaction
        // definition if there is one.
        grid.SetDatabaseName(m_transDef ? m_transDef->DatabaseName() : DatabaseName);
        grid.SetColumnFromList(c, name, m_transId);
        bool created = false;
        if (TQuery *values = OpenListValues(name, &created))
            grid.SetColumnDataSet(c, values);
    } else if (mode.startsWith(QLatin1String("FROM"))) {
        // Reached only by FROM modes other than FROM LIST, which has to be tested first because it
        // shares the prefix. The key field of the source gets the query, unless it already has
        // one; the others are registered for filling from it.
        if (IsT(Col(row, QStringLiteral("SourceKey")))) {
            if (!grid.GetColumnDataSet(c))
                if (TQuery *query = OpenFieldQuery(name))
                    grid.SetColumnDataSet(c, query);
            // The grid points at the manager's own list and does not copy it, so entries added
            // later by AddAutoFill are seen as well.
            grid.AutoFillList = &m_autoFill;
        } else {
            AddAutoFill(row);
        }
    }
    grid.SetColumnPrefill(c, autoSelect);
    ApplyGridColumnProperties(grid, c, name);

    auto first = [&](const char *column) { return Col(row, QString::fromLatin1(column)).left(1); };
    // One letter each for bold, italic, underline and strikeout, in that order: bold and struck
    // out gives "tfft".
    const QString style = first("fontbold") + first("fontitalic") + first("fontunderline") + first("fontstrikeout");
    grid.SetColumnFont(c, Col(row, QStringLiteral("fontname")), Col(row, QStringLiteral("fontcolor")), style,
                       int(IdColumn(row, QStringLiteral("fontsize"))));
    m_nextColumn = c + 1;
}

void TICManager::ApplyGridColumnProperties(TKorvexGrid &grid, int c, const QString &name)
{
    // Only a value of t switches a property on; anything else switches it off. Other keys are
    // ignored, and a property that is not listed leaves the column as it was.
    for (const auto &[key, value] : PropertyPairs(StructLines(QStringLiteral("Field"), name))) {
        const bool on = value.toLower() == QLatin1String("t");
        if (key == QLatin1String("onlypositive"))
            grid.SetColumnOnlyPositive(c, on);
        else if (key == QLatin1String("displaytotal"))
            grid.SetColumnTotalFlag(c, on);
    }
}

void TICManager::EndGridFrames() {}

void TICManager::PlaceGridColumn(int frameNo, int column, TQuery &row)
{
    auto *grid = qobject_cast<TKorvexGrid *>(GetFrame(frameNo));
    double pWidth = 0;
    // PWidth is a percentage of the grid's width: 12.5 in a grid 800 wide gives 100 pixels.
    // Without a number, or with a column beyond the end, the width stays.
    if (grid && Number(row, QStringLiteral("PWidth"), pWidth) && column < grid->ColCount())
        grid->SetColWidths(column, RoundEven(grid->width() * pWidth / 100));
}

void TICManager::ApplyGridFrameVisibility(QWidget *frame)
{
    auto *grid = qobject_cast<TKorvexGrid *>(frame);
    if (!grid)
        return;
    // A grid whose single column is the serial number has no fields to show and is hidden.
    SetFrameVisible(grid, !(grid->ColCount() == 1 && grid->ShowSerialNo), false);
}

void TICManager::UpdateTotalBars()
{
    for (QWidget *frame : std::as_const(m_frames))
        if (auto *grid = qobject_cast<TKorvexGrid *>(frame))
            grid->UpdateTotalBar();
}

namespace {

// The first grid of the screen with a column of that name; none for other names.
TKorvexGrid *GridHolding(const QList<QWidget *> &frames, const QString &name)
{
    // If two grids have a column of the same name, the one earlier in the frame list is taken.
    for (QWidget *frame : frames)
        if (auto *g = qobject_cast<TKorvexGrid *>(frame); g && g->FindColumn(name) >= 0)
            return g;
    return nullptr;
}

bool IsCalculated(const TKorvexEdit *edit)
{
    // Takes null, so callers can pass a failed cast straight in. A blank expression does not count
    // as calculated.
    return edit
           && (edit->ModeOfEntry == QLatin1String("TO BE CALCULATED") || edit->ModeOfEntry == QLatin1String("CALCULATED"))
           && !QStringView(edit->Expression).trimmed().isEmpty();
}

} // namespace

void TICManager::NameGridTotals()
{
    // The controls are guarded pointers: a destroyed one reads as null and is passed over.
    // Expressions are rewritten in place, with the names of grid columns as the ones to treat as
    // totals.
    for (const QPointer<QWidget> &control : std::as_const(m_controls))
        if (auto *edit = qobject_cast<TKorvexEdit *>(control.data()); IsCalculated(edit))
            edit->Expression = NameTotalColumns(edit->Expression, [this](const QString &name) {
                return GridHolding(m_frames, name) != nullptr;
            });
}

// Recalculates the edits whose expression mentions a column of the given grid, or of any grid when
// null is passed.
void TICManager::RecalculateGridTotals(const TKorvexGrid *grid)
{
    static const QRegularExpression word(QStringLiteral("[A-Za-z_][A-Za-z0-9_]*"));
    for (const QPointer<QWidget> &control : std::as_const(m_controls)) {
        auto *edit = qobject_cast<TKorvexEdit *>(control.data());
        if (!IsCalculated(edit))
            continue;
        // Each word of the expression is tried as a column name: "Qty * Rate + 5" yields Qty and
        // Rate. The loop ends at the first hit, so an edit naming several columns is recalculated
        // once.
        for (auto it = word.globalMatch(edit->Expression); it.hasNext();) {
            TKorvexGrid *holder = GridHolding(m_frames, it.next().captured());
            if (holder && (!grid || holder == grid)) {
                edit->Recalculate();
                break;
            }
        }
    }
}

