/*
 * Copies rows of a query or of an IView into a grid of the entry window, following a stored map of
 * source to target columns. ShowFillGrid picks the mode, and OpenDefinition reads the options and
 * the map for it. With MultiSelect the dialog runs modally and OK copies the marked rows; without
 * it the rows are copied at once and no dialog appears. MarkedRows holds row numbers counted from
 * 1, as text, for both modes. Finish closes the queries and clears marks and map after each run,
 * also after an error.
 */
#include "entry/uFillGrid.h"

#include "entry/EntryHooks.h"
#include "entry/UKorvexGrid.h"
#include "entry/uICManager.h"
#include "foundation/uDebugForm.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/FilterExpression.h"
#include "platform/TQuery.h"
#include "shell/uGeneralFunctionsWindow.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString NotAGrid = QStringLiteral("Invalid fillgrid definition. Target frame is not a grid");
// The mark is stored as this cell text. ToggleMark writes it and the delegate looks for it, so
// both must use the same value.
const QString Mark = QStringLiteral(".");

// Draws the mark picture in the second column of marked rows and aligns the later columns by their type.
class MarkDelegate : public QStyledItemDelegate
{
public:
    // The form is the delegate's parent and deletes it, so m_form stays valid for the delegate's
    // lifetime.
    explicit MarkDelegate(TFrmFillGrid *form) : QStyledItemDelegate(form), m_form(form) {}
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (!m_form->DrawMarks || m_form->FromIView) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        // The picture goes by position, not by name, while ToggleMark writes to the column named
        // MARK. The query must therefore return MARK as its second field for marks to show. Other
        // text in this column is not drawn.
        if (index.column() == 1) {
            painter->fillRect(option.rect, option.state & QStyle::State_Selected ? option.palette.highlight()
                                                                                 : option.palette.base());
            if (index.data().toString() == Mark && m_form->Image1)
                painter->drawPixmap(option.rect.topLeft(), m_form->Image1->pixmap());
            return;
        }
        QStyleOptionViewItem o = option;
        // ColumnAlignments is filled by LoadResultGrid; a column beyond its end is drawn
        // left-aligned.
        const bool right = index.column() < m_form->ColumnAlignments.size()
                           && m_form->ColumnAlignments.at(index.column()) == u"TA_RIGHT";
        o.displayAlignment = (right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
        o.rect = option.rect.adjusted(2, 0, -2, 0);
        QStyledItemDelegate::paint(painter, o, index);
    }

private:
    TFrmFillGrid *m_form;
};

// The background stays transparent so that the cell's base or selection colour, painted first,
// shows through.
QPixmap MarkPicture()
{
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(QColor(0, 128, 0), 2.5));
    g.drawPolyline(QPolygonF({QPointF(3, 8), QPointF(7, 12), QPointF(13, 4)}));
    return p;
}

// Goes by the stored type, not the content: a text value "12" is no number and leaves its column
// left-aligned.
bool IsNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// Fifteen significant digits hide binary rounding, so a double 0.1 + 0.2 shows as 0.3 and not
// 0.30000000000000004. This text is also what gets copied to the target and compared as row key.
QString CellText(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QString();
    if (v.typeId() == QMetaType::Double) {
        const double d = v.toDouble();
        return QString::number(d, 'g', 15);
    }
    return v.toString();
}

} // namespace

TFrmFillGrid::TFrmFillGrid(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFrmFillGrid"));
    // These flags leave out the close button, so the user ends the dialog with OK, Cancel or
    // Escape.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("Set Filter"), this);
    title->setObjectName(QStringLiteral("lblTitle"));
    layout->addWidget(title);

    auto *tools = new QHBoxLayout;
    sbMark = new QToolButton(this);
    sbMark->setObjectName(QStringLiteral("sbMark"));
    sbMark->setText(QStringLiteral("&Mark / UnMark"));
    sbMarkall = new QToolButton(this);
    sbMarkall->setObjectName(QStringLiteral("sbMarkall"));
    sbMarkall->setText(QStringLiteral("Mark &All / Unmark All"));
    tools->addWidget(sbMark);
    tools->addWidget(sbMarkall);
    tools->addStretch();
    layout->addLayout(tools);

    SgSourceGrid = new QTableWidget(this);
    SgSourceGrid->setObjectName(QStringLiteral("SgSourceGrid"));
    SgSourceGrid->verticalHeader()->hide();
    SgSourceGrid->verticalHeader()->setDefaultSectionSize(19);
    SgSourceGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SgSourceGrid->setSelectionMode(QAbstractItemView::ContiguousSelection);
    SgSourceGrid->setItemDelegate(new MarkDelegate(this));
    // With this policy the grid shows its own actions as context menu, which is why addMenu adds
    // each action to the grid.
    SgSourceGrid->setContextMenuPolicy(Qt::ActionsContextMenu);
    layout->addWidget(SgSourceGrid, 1);

    pnFilter = new QWidget(this);
    pnFilter->setObjectName(QStringLiteral("pnFilter"));
    auto *filterLayout = new QVBoxLayout(pnFilter);
    filterLayout->addWidget(new QLabel(QStringLiteral("Set Filter"), pnFilter));
    auto *group = new QGroupBox(QStringLiteral("Filter Expression"), pnFilter);
    auto *groupLayout = new QHBoxLayout(group);
    Edit1 = new QLineEdit(group);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    groupLayout->addWidget(Edit1);
    auto *filterOk = new QPushButton(QStringLiteral("OK"), group);
    filterOk->setObjectName(QStringLiteral("btnFilterOk"));
    auto *filterCancel = new QPushButton(QStringLiteral("Cancel"), group);
    filterCancel->setObjectName(QStringLiteral("btnFilterCancel"));
    groupLayout->addWidget(filterOk);
    groupLayout->addWidget(filterCancel);
    filterLayout->addWidget(group);
    pnFilter->hide();
    layout->addWidget(pnFilter);

    auto *bottom = new QHBoxLayout;
    btnFilter = new QPushButton(QStringLiteral("Fil&ter "), this);
    btnFilter->setObjectName(QStringLiteral("btnFilter"));
    btnOk = new QPushButton(QStringLiteral("&OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    bottom->addWidget(btnFilter);
    bottom->addStretch();
    bottom->addWidget(btnOk);
    bottom->addWidget(btnCancel);
    layout->addLayout(bottom);

    // A hidden label that just holds the mark picture for the delegate and for the IView runner.
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(MarkPicture());
    Image1->hide();

    auto addMenu = [this](const QString &caption, const std::function<void()> &run) {
        auto *a = new QAction(caption, SgSourceGrid);
        connect(a, &QAction::triggered, this, run);
        SgSourceGrid->addAction(a);
    };
    addMenu(QStringLiteral("Mark &All"), [this] { ToggleAll(); });
    // Marks count rows from 1. Without a current row currentRow is -1, which gives 0, and
    // ToggleMark ignores it.
    addMenu(QStringLiteral("&Mark"), [this] { ToggleMark(SgSourceGrid->currentRow() + 1); });
    addMenu(QStringLiteral("Find"), [this] {
        QString text = m_lastFind;
        if (Dialogs::instance().InputQuery(QStringLiteral("Find"), QStringLiteral("Find"), text))
            FindText(text);
    });
    addMenu(QStringLiteral("Search again"), [this] { FindText(m_lastFind); });

    connect(sbMark, &QToolButton::clicked, this, [this] { ToggleMark(SgSourceGrid->currentRow() + 1); });
    connect(sbMarkall, &QToolButton::clicked, this, [this] { ToggleAll(); });
    connect(SgSourceGrid, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { ToggleMark(row + 1); });
    connect(btnFilter, &QPushButton::clicked, this, [this] {
        pnFilter->show();
        Edit1->setFocus();
    });
    connect(filterOk, &QPushButton::clicked, this, [this] { ApplyFilter(Edit1->text()); });
    connect(filterCancel, &QPushButton::clicked, this, [this] { CancelFilter(); });
    // The copy runs while the dialog is still open. Exceptions must not leave a Qt slot, so the
    // message is kept in m_copyError, and ExecAndRaise throws it anew.
    connect(btnOk, &QPushButton::clicked, this, [this] {
        // An error of the copy ends the fill; it is raised again once the window has closed.
        try {
            if (FromIView)
                CopyIViewRows();
            else
                CopyResultRows();
        } catch (const Exception &e) {
            m_copyError = e.Message();
        }
        accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TFrmFillGrid::~TFrmFillGrid() = default;

// Takes 80 % of the screen's free width and 60 % of its height, so 1920 x 1080 gives 1536 x 648.
// The move comes after the resize because it centres by the new size.
void TFrmFillGrid::showEvent(QShowEvent *event)
{
    if (const QScreen *s = screen()) {
        const QRect area = s->availableGeometry();
        resize(area.width() * 80 / 100, area.height() * 60 / 100);
        move(area.center() - rect().center());
    }
    ApplyFormColours(this);
    QDialog::showEvent(event);
}

void TFrmFillGrid::keyPressEvent(QKeyEvent *event)
{
    // Ctrl must be the sole modifier; Ctrl+Shift+F goes on to the base class.
    if (event->key() == Qt::Key_F && event->modifiers() == Qt::ControlModifier) {
        QString text = m_lastFind;
        if (Dialogs::instance().InputQuery(QStringLiteral("Find"), QStringLiteral("Find"), text))
            FindText(text);
        return;
    }
    if (event->key() == Qt::Key_F3) {
        FindText(m_lastFind);
        return;
    }
    QDialog::keyPressEvent(event);
}

// Searches cell by cell after the current one, wraps at the end and tries the current cell last.
// The text is remembered first, so "Search again" and F3 can repeat it.
bool TFrmFillGrid::FindText(const QString &text)
{
    m_lastFind = text;
    if (text.isEmpty())
        return false;
    const int rows = SgSourceGrid->rowCount(), cols = SgSourceGrid->columnCount();
    // Cells are numbered row by row. With 3 columns, row 1 and column 2 make 5, so the search goes
    // on at 6, which is row 2, column 0. An empty grid never enters the loop, so there is no
    // division by zero.
    const int start = std::max(SgSourceGrid->currentRow(), 0) * cols + std::max(SgSourceGrid->currentColumn(), 0);
    for (int k = 1; k <= rows * cols; ++k) {
        const int at = (start + k) % (rows * cols);
        const QTableWidgetItem *item = SgSourceGrid->item(at / cols, at % cols);
        // Hidden columns are skipped, or a hit in the hidden key column would move the cursor to a
        // cell the user cannot see.
        if (item && !SgSourceGrid->isColumnHidden(at % cols) && item->text().contains(text, Qt::CaseInsensitive)) {
            SgSourceGrid->setCurrentCell(at / cols, at % cols);
            return true;
        }
    }
    return false;
}

void TFrmFillGrid::ShowFillGrid(const QString &name, int mode)
{
    // Mode 1 fills from an IView; any other value runs the stored query.
    FromIView = mode == 1;
    FillGridName = name;
    setWindowTitle(name);
    if (PlaceDialog)
        PlaceDialog(this);
    try {
        if (FromIView)
            FillFromIView();
        else
            FillFromQuery();
    } catch (...) {
        // An error must clean up as well, or the queries would stay open and old marks would reach
        // the next run. It is then passed on to the caller.
        Finish();
        throw;
    }
    Finish();
    Trace(QStringLiteral("#level=1#"));
}

// The queries were obtained from the manager by name, so they are closed here and not deleted. In
// IView mode nothing else empties MarkedRows between runs.
void TFrmFillGrid::Finish()
{
    DrawMarks = false;
    for (TQuery *q : {m_definition, m_map, m_result, m_inputSql})
        if (q)
            q->Close();
    MarkedRows.clear();
    ColumnMap.clear();
}

void TFrmFillGrid::OpenDefinition()
{
    const QString name = FillGridName.trimmed().toLower();
    m_definition = Manager->GetNamedQuery(QStringLiteral("fillgridquery"));
    m_definition->Close();
    m_definition->SetSQL(QStringLiteral("select * from FILLGRID where Lcase(trim(name)) = :n and TRIM(Transid) = :t"));
    m_definition->ParamByName(QStringLiteral("n")).SetAsString(name);
    m_definition->ParamByName(QStringLiteral("t")).SetAsString(Manager->TransId().trimmed());
    m_definition->Open();
    m_map = Manager->GetNamedQuery(QStringLiteral("sqlgridmap"));
    m_map->Close();
    m_map->SetSQL(QStringLiteral("select * from SQLGRIDMAP where trim(Lcase(optionname)) = :n "
                                 "and LCase(TRIM(transid)) = :t order by SQLGridmapid"));
    m_map->ParamByName(QStringLiteral("n")).SetAsString(name);
    m_map->ParamByName(QStringLiteral("t")).SetAsString(Manager->TransId().trimmed().toLower());
    m_map->Open();
    // Pairs are (source, target) in the order of SQLGridmapid. The order counts when a target
    // appears twice: in both modes the later usable pair decides, except that CopyResultRows does
    // not fall back when its source is missing.
    ColumnMap.clear();
    for (m_map->First(); !m_map->Eof(); m_map->Next())
        ColumnMap << qMakePair(m_map->FieldByName(QStringLiteral("sourcefieldname")).AsString().trimmed(),
                               m_map->FieldByName(QStringLiteral("targetfieldname")).AsString().trimmed());
    // A missing definition row or column reads as empty text, which sets the defaults below: no
    // multiple selection, frame 0, and validation on, since just "f" turns it off.
    auto text = [this](const char *field) {
        return m_definition->Eof() || !m_definition->HasField(QString::fromLatin1(field))
                   ? QString()
                   : m_definition->FieldByName(QString::fromLatin1(field)).AsString().trimmed();
    };
    MultiSelect = text("multiselect").toLower() == u"t";
    m_targetFrameNo = text("Targetframeno").toInt();
    m_validateRows = text("validaterow").toLower() != u"f";
}

// Answers a grid or throws, so callers need no null check. With currentWhenBeyond and a frame
// number above the frame count, such as 4 with 3 frames, the grid holding the focus is taken
// instead.
TKorvexGrid *TFrmFillGrid::TargetGrid(bool currentWhenBeyond) const
{
    QWidget *frame = nullptr;
    if (currentWhenBeyond && m_targetFrameNo > int(Manager->FrameList().size())) {
        // The focus is often on an editor inside the grid, so the search climbs the parents until
        // it meets a grid that the manager lists with an index above 0.
        for (QWidget *w = QApplication::focusWidget(); w && !frame; w = w->parentWidget())
            if (qobject_cast<TKorvexGrid *>(w) && Manager->FrameIndexOf(w) > 0)
                frame = w;
    } else {
        frame = Manager->GetFrame(m_targetFrameNo);
    }
    auto *grid = qobject_cast<TKorvexGrid *>(frame);
    // The cast gives null for a missing frame as well as for one of another kind, so both end in
    // the same message.
    if (!grid)
        throw Exception(NotAGrid);
    return grid;
}

// -- Mode 0 ------------------------------------------------------------------------------------------------------

void TFrmFillGrid::FillFromQuery()
{
    // Runs the SQL stored under the fill grid's name, keeps its rows in memory and shows or copies
    // them.
    Trace(QStringLiteral("# 1#Executing Fill Grid ") + FillGridName);
    OpenDefinition();
    const int sourceFrame = m_definition->Eof() ? 0 : int(m_definition->FieldByName(QStringLiteral("SourceFrameNo")).AsInteger());
    // A definition with a source frame needs no SQL; the manager does the whole fill and this
    // dialog is not used.
    if (sourceFrame >= 1) {
        Manager->FillGridFromDefinition(TargetGrid(false));
        return;
    }
    m_inputSql = Manager->GetNamedQuery(QStringLiteral("inputsql"));
    m_inputSql->Close();
    m_inputSql->SetSQL(QStringLiteral("select * From INPUTSQL where Lcase(fieldname) = :n and Lcase(transid) = :t"));
    m_inputSql->ParamByName(QStringLiteral("n")).SetAsString(FillGridName.toLower());
    m_inputSql->ParamByName(QStringLiteral("t")).SetAsString(Manager->TransId().toLower());
    m_inputSql->Open();
    if (m_inputSql->Eof())
        throw Exception(QStringLiteral("Fillgrid: Sql Not found "));
    const QString sql = m_inputSql->FieldByName(QStringLiteral("sqltext")).AsString();
    m_result = Manager->GetNamedQuery(QStringLiteral("ResultQuery"));
    m_result->Close();
    // Cleared before the new SQL is set. A company template is set again below just for SQL that
    // contains "(:" or "{".
    TICManager::ClearCompanySql(m_result);
    m_result->SetSQL(sql);
    Manager->TypeQueryParams(m_result);
    if (sql.contains(QLatin1String("(:")) || sql.contains(u'{')) {
        TICManager::TCompanySQL company;
        company.Template = sql;
        TICManager::SetCompanySql(m_result, company);
    }
    Manager->BindQueryParams(m_result, QString(), 1);
    // Opens the query only if the binding has not already left it active.
    if (!m_result->Active())
        m_result->Open();
    // The rows are copied so that filtering can work without running the query again. m_shown
    // holds indexes into m_rows, and at first it lists them all in order.
    m_rows.clear();
    for (m_result->First(); !m_result->Eof(); m_result->Next()) {
        QVector<QVariant> row;
        for (int c = 0; c < m_result->FieldCount(); ++c)
            row << m_result->Fields(c).Value();
        m_rows << row;
    }
    m_shown.clear();
    for (int i = 0; i < m_rows.size(); ++i)
        m_shown << i;
    LoadResultGrid();
    DrawMarks = true;
    // Without multiple selection there is nothing to choose, so every loaded row is copied
    // straight from the grid, which is filled although it is not shown.
    if (MultiSelect)
        ExecAndRaise();
    else
        CopyResultRows();
}

// The old error is cleared first, so a message found after exec comes from this run. Cancel leaves
// it empty and the method returns normally.
void TFrmFillGrid::ExecAndRaise()
{
    m_copyError.clear();
    exec();
    if (!m_copyError.isEmpty())
        throw Exception(m_copyError);
}

// Rebuilds the grid from m_rows through m_shown, and with it everything that depends on row
// positions. It runs after the query and again after each applied filter.
void TFrmFillGrid::LoadResultGrid()
{
    const QStringList names = m_result ? m_result->FieldNames() : QStringList();
    SgSourceGrid->clear();
    SgSourceGrid->setColumnCount(int(names.size()));
    // An empty result still gets one row, which a later loop fills with blank items, so each cell
    // has an item.
    SgSourceGrid->setRowCount(std::max<int>(int(m_shown.size()), 1));
    SgSourceGrid->setHorizontalHeaderLabels(names);
    ResultColumns.clear();
    ColumnAlignments.clear();
    for (int c = 0; c < names.size(); ++c) {
        ResultColumns << names.at(c).toUpper();
        bool numeric = false;
        int widest = int(names.at(c).size());
        // Looks at all rows, not just the shown ones, so alignment and width stay the same when a
        // filter is applied. One number in a column is enough to align it right.
        for (const QVector<QVariant> &row : std::as_const(m_rows)) {
            numeric = numeric || IsNumber(row.at(c));
            widest = std::max(widest, int(CellText(row.at(c)).size()));
        }
        ColumnAlignments << (numeric ? QStringLiteral("TA_RIGHT") : QStringLiteral("TA_LEFT"));
        // About 8 pixels a character: a longest text of 12 characters gives 96. MARK has a fixed
        // width because it shows the picture.
        SgSourceGrid->setColumnWidth(c, names.at(c).toUpper() == u"MARK" ? 48 : 8 * widest);
    }
    for (int r = 0; r < m_shown.size(); ++r)
        for (int c = 0; c < names.size(); ++c)
            SgSourceGrid->setItem(r, c, new QTableWidgetItem(CellText(m_rows.at(m_shown.at(r)).at(c))));
    for (int r = int(m_shown.size()); r < SgSourceGrid->rowCount(); ++r)
        for (int c = 0; c < names.size(); ++c)
            SgSourceGrid->setItem(r, c, new QTableWidgetItem(QString()));
    // The first field is the row's key. It groups rows for marking and is not meant for the user.
    if (!names.isEmpty())
        SgSourceGrid->setColumnHidden(0, true);
    // The rows of each key, so that marking one marks them all.
    m_keyRows.clear();
    // Keys A, B, A give A the rows 1 and 3, and B the row 2. ToggleMark relies on these lists.
    for (int r = 1; r <= SgSourceGrid->rowCount(); ++r) {
        const QTableWidgetItem *key = names.isEmpty() ? nullptr : SgSourceGrid->item(r - 1, 0);
        m_keyRows[key ? key->text() : QString()] << r;
    }
    // Marks are positions in the grid, and after a reload the same number may mean another row, so
    // applying a filter drops them.
    MarkedRows.clear();
}

// Counts data rows. The header of the result grid is no row of its own, while the IView grid
// counts its heading among the fixed rows, so these are subtracted.
int TFrmFillGrid::ResultRowCount() const
{
    return FromIView ? (IViewGrid ? IViewGrid->RowCount() - IViewGrid->FixedRows() : 0) : SgSourceGrid->rowCount();
}

// Tests the original values of all rows, so a new filter replaces the last one instead of
// narrowing it.
void TFrmFillGrid::ApplyFilter(const QString &expression)
{
    if (!m_result)
        return;
    m_shown.clear();
    try {
        FilterExpression filter(expression);
        filter.Bind(m_result->FieldNames());
        for (int i = 0; i < m_rows.size(); ++i)
            if (filter.Matches(m_rows.at(i), true))
                m_shown << i;
    } catch (const Exception &) {
        // The error may come after some rows have matched, so the partial list is dropped and all
        // rows are shown again.
        m_shown.clear();
        for (int i = 0; i < m_rows.size(); ++i)
            m_shown << i;
        MessageDlg(QStringLiteral("Invalid expression:") + expression, TMsgDlgType::mtWarning, mbOK);
    }
    LoadResultGrid();
    pnFilter->hide();
}

void TFrmFillGrid::CancelFilter()
{
    m_shown.clear();
    for (int i = 0; i < m_rows.size(); ++i)
        m_shown << i;
    pnFilter->hide();
}

// Is -1 when the query returns no MARK field; marking still works then, through MarkedRows alone.
int TFrmFillGrid::MarkColumn() const
{
    return int(ResultColumns.indexOf(QStringLiteral("MARK")));
}

// Numbers outside the rows are ignored, which covers calls without a current row.
void TFrmFillGrid::ToggleMark(int row)
{
    if (row < 1 || row > ResultRowCount())
        return;
    if (FromIView) {
        // In an IView the cell itself holds the state, and each row is marked alone, without
        // regard to keys.
        const bool marked = IViewGrid->Cells(0, row) == Mark;
        IViewGrid->SetCells(0, row, marked ? QStringLiteral(" ") : Mark);
        if (marked)
            MarkedRows.removeAll(QString::number(row));
        else
            MarkedRows << QString::number(row);
        return;
    }
    const int markCol = MarkColumn();
    const QTableWidgetItem *keyItem = SgSourceGrid->item(row - 1, 0);
    const bool marked = MarkedRows.contains(QString::number(row));
    // All rows with the same key take the new state of the chosen row. With keys A, B, A, marking
    // row 1 marks row 3 too.
    for (int r : m_keyRows.value(keyItem ? keyItem->text() : QString())) {
        if (markCol >= 0 && SgSourceGrid->item(r - 1, markCol))
            SgSourceGrid->item(r - 1, markCol)->setText(marked ? QString() : Mark);
        // Removing the number first keeps it from being listed twice when a row of the group was
        // already marked, as a duplicate would be copied twice.
        MarkedRows.removeAll(QString::number(r));
        if (!marked)
            MarkedRows << QString::number(r);
    }
}

void TFrmFillGrid::ToggleAll()
{
    for (int r = 1; r <= ResultRowCount(); ++r)
        ToggleMark(r);
}

// Adds the rows below the filled rows of the target. Marked rows are copied in the order they were
// marked, not in grid order.
void TFrmFillGrid::CopyResultRows()
{
    Trace(QStringLiteral("# 2#Copying Result to grid "));
    TKorvexGrid *target = TargetGrid(true);
    QList<int> rows;
    if (MultiSelect)
        for (const QString &r : std::as_const(MarkedRows))
            rows << r.toInt();
    else
        for (int r = 1; r <= SgSourceGrid->rowCount(); ++r)
            rows << r;
    int i = target->GetFilledRowCount();
    for (int source : std::as_const(rows)) {
        ++i;
        while (target->RowCount() - target->FixedRows() < i)
            target->AppendRow();
        // With one fixed row and two filled rows, the first copied row has i = 3 and goes to grid
        // row 1 + 3 - 1 = 3. The loop above has appended rows until that one exists.
        const int row = target->FixedRows() + i - 1;
        for (int c = 0; c < target->ColCount(); ++c) {
            const QString name = target->GetColumnName(c);
            // Searched from the end, so the last map row of a target wins. The search stops there
            // even if its source is not in the result, and the cell then keeps its content.
            for (int k = int(ColumnMap.size()) - 1; k >= 0; --k) {
                if (ColumnMap.at(k).second.compare(name, Qt::CaseInsensitive) != 0)
                    continue;
                const int from = int(ResultColumns.indexOf(ColumnMap.at(k).first.trimmed().toUpper()));
                if (from >= 0) {
                    const QTableWidgetItem *item = SgSourceGrid->item(source - 1, from);
                    target->SetCells(c, row, item ? item->text().trimmed() : QString());
                }
                break;
            }
            // Runs for each column, mapped or not, right after its value is set. Columns further
            // right do not have their copied values yet at this point.
            try {
                target->RunCell(c, row);
            } catch (const std::exception &) {
                // A copied cell that does not pass its checks is left for the user; copying goes on.
            }
        }
    }
}

// -- Mode 1 ------------------------------------------------------------------------------------------------------

void TFrmFillGrid::FillFromIView()
{
    Trace(QStringLiteral("# 1#Executing Fill Grid ") + FillGridName + QStringLiteral(" from IView"));
    // The filter works on m_rows, which belong to the query mode, so it is not offered for an
    // IView.
    pnFilter->hide();
    btnFilter->hide();
    OpenDefinition();
    // The grid is created on first use and kept for later runs. Position 2 in the layout, after
    // the title and the mark buttons, puts it where the result grid was.
    if (!IViewGrid) {
        IViewGrid = new TKorvexGrid(this);
        IViewGrid->setObjectName(QStringLiteral("IViewGrid"));
        IViewGrid->setGeometry(0, 1, width(), 353);
        SgSourceGrid->hide();
        static_cast<QVBoxLayout *>(layout())->insertWidget(2, IViewGrid, 1);
        IViewGrid->OnDblClick = [this] { ToggleMark(IViewGrid->Row()); };
    }
    NextTargetRow = 1;
    // The runner is a hook set elsewhere; with none set, the grid keeps what it has.
    if (const auto &run = EntryHooks::Instance().RunDocumentQuery)
        run(IViewGrid, FillGridName, 0, Manager, Image1, nullptr);
    if (MultiSelect)
        ExecAndRaise();
    else
        CopyIViewRows();
}

void TFrmFillGrid::CopyIViewRows()
{
    Trace(QStringLiteral("# 2#Copying Result to grid "));
    TKorvexGrid *target = TargetGrid(false);
    // The first copied row goes right below the filled ones; CopyIViewRow then moves this number
    // on.
    NextTargetRow = target->GetFilledRowCount() + 1;
    if (MultiSelect) {
        // Marks are used directly as row numbers of the IView grid, where row 0 is the heading.
        // The other branch starts at FixedRows to skip it.
        for (const QString &r : std::as_const(MarkedRows))
            CopyIViewRow(target, r.toInt());
    } else {
        for (int r = IViewGrid->FixedRows(); r < IViewGrid->RowCount(); ++r)
            CopyIViewRow(target, r);
    }
}

void TFrmFillGrid::CopyIViewRow(TKorvexGrid *target, int row)
{
    // A frame number of 1 or less copies nothing and raises no error.
    if (m_targetFrameNo <= 1)
        return;
    while (target->RowCount() - target->FixedRows() < NextTargetRow)
        target->AppendRow();
    const int to = target->FixedRows() + NextTargetRow - 1;
    // The runner's column of a name: its heading, else its column definition.
    auto sourceColumn = [this](const QString &name) {
        // The heading is compared without case and surrounding blanks, and the first match from
        // the left is taken.
        for (int c = 0; c < IViewGrid->ColCount(); ++c)
            if (IViewGrid->Cells(c, 0).trimmed().compare(name, Qt::CaseInsensitive) == 0)
                return c;
        return IViewGrid->FindColumn(name);
    };
    for (const auto &pair : std::as_const(ColumnMap)) {
        const int from = sourceColumn(pair.first);
        const int c = target->FindColumn(pair.second);
        // A pair whose source or target column is missing is skipped and the other pairs are still
        // copied.
        if (from >= 0 && c >= 0)
            target->SetCells(c, to, IViewGrid->Cells(from, row));
    }
    // Runs after all pairs are set, so a check sees the whole copied row. Unlike in
    // CopyResultRows, an error is not caught here and ends the copy; rows copied before it stay.
    if (m_validateRows)
        for (int c = 0; c < target->ColCount(); ++c)
            target->RunCell(c, to);
    ++NextTargetRow;
}
