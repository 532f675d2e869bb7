/*
 * Shows a format's fields in a grid and turns double clicks into text passed to the insert
 * callback. The format and the grid are tied together only by row order: FillGrid writes the
 * owner's fields from row 1 and then the columns of each SQL, and CollectOptions walks the same
 * lists in the same order to read the options back. A change to one walk must be made in the other
 * too. Every show fills the grid again from the format, so edits given up with Cancel are gone the
 * next time.
 */
#include "reportdesign/UPrintDocSelField.h"

#include "entry/UKorvexGrid.h"
#include "foundation/uGeneralFunctions.h"
#include "platform/TQuery.h"
#include "platform/ui/Guard.h"
#include "query/ui/uGridSearchWindow.h"
#include "reportdesign/OptionGrid.h"
#include "reportdesign/PrintFormat.h"
#include "reportdesign/UPrintDocFrm.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTableView>
#include <QVBoxLayout>

#include <cmath>

// The format is held by reference and read on each show, so it must outlive the dialog.
TPrintDocSelFieldFrm::TPrintDocSelFieldFrm(PrintFormat &format, std::function<void(const QString &)> insert,
                                           QWidget *mainWindow, QWidget *parent)
    : QDialog(parent), m_format(format), m_insert(std::move(insert)), m_mainWindow(mainWindow)
{
    setObjectName(QStringLiteral("TPrintDocSelFieldFrm"));
    setWindowTitle(format.IsFormReport() ? QStringLiteral("Form Report Designer - Select Field")
                                         : QStringLiteral("Print Format Designer - Select Field"));

    pnlGridParent = new QWidget(this);
    pnlGridParent->setObjectName(QStringLiteral("pnlGridParent"));
    // BuildGrid makes Grid a child of pnlGridParent, so the panel must exist before the call and
    // the layout can take Grid only after it.
    BuildGrid();
    auto *gridLayout = new QVBoxLayout(pnlGridParent);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->addWidget(Grid);

    ListBoxSNo = new QListWidget(this);
    ListBoxSNo->setObjectName(QStringLiteral("ListBoxSNo"));
    ListBoxSNo->setFixedHeight(90);
    btnOk = new QPushButton(QStringLiteral("&Ok"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    // Qt makes push buttons in a dialog auto-default; left on, Enter in the grid could press a
    // button and close the dialog.
    btnOk->setAutoDefault(false);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);

    auto *serials = new QVBoxLayout;
    serials->addWidget(new QLabel(QStringLiteral("System Fields "), this));
    serials->addWidget(ListBoxSNo);
    auto *bottom = new QHBoxLayout;
    bottom->addLayout(serials);
    bottom->addStretch();
    auto *buttons = new QVBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    bottom->addLayout(buttons);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pnlGridParent, 1);
    layout->addLayout(bottom);
    resize(760, 420);

    GridSearch = new TfrmGridSearch(TfrmGridSearch::Variant::Runtime, this);
    auto *find = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), Grid);
    // The key works while the focus is in the grid or in a child of it such as a cell editor, and
    // does nothing from the list or the buttons.
    find->setContext(Qt::WidgetWithChildrenShortcut);
    connect(find, &QShortcut::activated, this, Guarded([this] { GridSearch->ShowSearch(Grid); }));
    auto *again = new QShortcut(QKeySequence(Qt::Key_F3), Grid);
    again->setContext(Qt::WidgetWithChildrenShortcut);
    connect(again, &QShortcut::activated, this, Guarded([this] { GridSearch->SearchNext(Grid); }));

    connect(ListBoxSNo, &QListWidget::itemDoubleClicked, this,
            Guarded([this](QListWidgetItem *item) { m_insert(u'{' + item->text() + u'}'); }));
    connect(btnOk, &QPushButton::clicked, this, Guarded([this] {
                // A cell still being typed into goes into the grid first.
                if (!Grid->FinishEdit())
                    return;
                CollectOptions();
                accept();
            }));
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TPrintDocSelFieldFrm::~TPrintDocSelFieldFrm() = default;

// With a work area from x 0 that is 1920 wide and a picker 760 wide, x is (1920 - 760) / 2 = 580.
// QRect::bottom() is the last row inside the rectangle, hence the + 1.
QPoint TPrintDocSelFieldFrm::PlaceBelow(const QRect &mainWindowFrame, const QRect &workArea, int width)
{
    return QPoint(workArea.left() + (workArea.width() - width) / 2, mainWindowFrame.bottom() + 1);
}

void TPrintDocSelFieldFrm::BuildGrid()
{
    Grid = new TKorvexGrid(pnlGridParent);
    Grid->setObjectName(QStringLiteral("Grid"));
    TKorvexGrid &g = *Grid;
    g.ShowSerialNo = false;
    // The headings stand in the order of the Column enum, which the rest of the class uses as cell
    // index; the unnamed first one is OwnerCol.
    SetUpOptionGrid(g, {QString(), QStringLiteral("FieldName"), QStringLiteral("Caption"), QStringLiteral("DC No"),
                        QStringLiteral("AsGrid"), QStringLiteral("DataType"), QStringLiteral("Width"),
                        QStringLiteral("Decimal"), QStringLiteral("ColumnTotal"), QStringLiteral("CollateType"),
                        QStringLiteral("SuppressZero")});
    // Only the caption and the three options take typing; the other cells show the field.
    for (int c : {OwnerCol, FieldNameCol, FrameCol, AsGridCol, DataTypeCol, WidthCol, DecimalCol})
        g.SetColumnAllowEntry(c, false);
    m_trueFalse = OptionList(this, {QStringLiteral("True"), QStringLiteral("False")});
    m_collate = OptionList(this, {QStringLiteral("Group"), QStringLiteral("Sum")});
    g.SetColumnDataSet(ColumnTotalCol, m_trueFalse);
    g.SetColumnDataSet(CollateTypeCol, m_collate);
    g.SetColumnDataSet(SuppressZeroCol, m_trueFalse);
    g.OnDblClick = [this] { InsertField(); };
}

void TPrintDocSelFieldFrm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // m_mainWindow is a QPointer and turns null once that window is destroyed; the picker then
    // stays where Qt puts it.
    const QScreen *screen = m_mainWindow ? m_mainWindow->screen() : nullptr;
    if (screen)
        move(PlaceBelow(m_mainWindow->frameGeometry(), screen->availableGeometry(), frameGeometry().width()));
    FillGrid();
    FillSerialList();
    SizeColumns();
}

void TPrintDocSelFieldFrm::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    SizeColumns();
}

void TPrintDocSelFieldFrm::FillGrid()
{
    TKorvexGrid &g = *Grid;
    g.SetRowCount(2);
    // For a format without fields row 1 is the closing empty row, which the filling below never
    // writes, so an older text has to be blanked here.
    for (int c = FieldNameCol; c < ColumnCount; ++c)
        g.SetCells(c, 1, QString());
    const PrintFormat &f = m_format;
    // The two extra rows are the heading and the closing empty row. Three owner fields and SQLs of
    // 2 and 4 columns give 11 rows: fields in rows 1 to 9, row 10 empty.
    int rows = int(f.FieldNames.size()) + 2;
    for (const auto &sql : f.SqlFields)
        rows += int(sql->ColumnNames.size());
    g.SetRowCount(rows);
    g.BeginCellBatch();
    const auto fill = [&g](int row, const QStringList &cells) {
        for (int c = 0; c < cells.size(); ++c)
            g.SetCells(c, row, cells.at(c));
    };
    int row = 1;
    // Only FieldNames sets the count; value() gives an empty text where one of the other lists is
    // shorter.
    for (int i = 0; i < f.FieldNames.size(); ++i, ++row)
        fill(row, {QStringLiteral("1"), f.FieldNames.at(i), f.FieldCaptions.value(i), f.FieldFrameNos.value(i),
                   f.FieldAsGrid.value(i), f.FieldTypes.value(i), f.FieldWidths.value(i), f.FieldDecimals.value(i),
                   f.FieldColumnTotal.value(i), f.FieldCollateType.value(i), f.FieldSuppressZero.value(i)});
    // SQL columns follow without a gap. Their owner cell stays empty, the column name doubles as
    // the caption, and AsGrid reads True.
    for (const auto &sql : f.SqlFields)
        for (int c = 0; c < sql->ColumnNames.size(); ++c, ++row)
            fill(row, {QString(), sql->ColumnNames.at(c), sql->ColumnNames.at(c), sql->FrameNos.value(c),
                       QStringLiteral("True"), sql->DataTypes.value(c), sql->Widths.value(c), sql->Decimals.value(c),
                       sql->ColumnTotal.value(c), sql->CollateType.value(c), sql->SuppressZero.value(c)});
    g.EndCellBatch();
}

void TPrintDocSelFieldFrm::FillSerialList()
{
    ListBoxSNo->clear();
    for (int frame = 1; frame <= m_format.MaxFrameNo; ++frame)
        ListBoxSNo->addItem(QStringLiteral("S.") + QString::number(frame));
}

void TPrintDocSelFieldFrm::InsertField()
{
    const TKorvexGrid &g = *Grid;
    const int row = g.Row();
    const QString name = g.Cells(FieldNameCol, row).trimmed();
    // The closing empty row names no field.
    if (row < g.FixedRows() || name.isEmpty())
        return;
    // From the caption column the caption goes in as plain text; from the other columns a
    // placeholder for the field goes in.
    if (g.Col() == CaptionCol) {
        m_insert(g.Cells(CaptionCol, row).trimmed());
        return;
    }
    // The width counts only for a field that has both a frame number and a width; otherwise 0 is
    // passed on.
    int width = 0;
    if (!g.Cells(FrameCol, row).trimmed().isEmpty() && !g.Cells(WidthCol, row).trimmed().isEmpty())
        width = int(TextToInt(g.Cells(WidthCol, row)));
    m_insert(TPrintDocFrm::PaddedPlaceholder(name, width));
}

// The lists are emptied first because the loops append. Row runs on from the owner's fields into
// the SQLs: after three owner fields the first SQL column is read from row 4.
void TPrintDocSelFieldFrm::CollectOptions()
{
    const TKorvexGrid &g = *Grid;
    PrintFormat &f = m_format;
    f.FieldSuppressZero.clear();
    f.FieldCollateType.clear();
    f.FieldColumnTotal.clear();
    int row = 1;
    for (int i = 0; i < f.FieldNames.size(); ++i, ++row) {
        f.FieldCollateType << g.Cells(CollateTypeCol, row);
        f.FieldColumnTotal << g.Cells(ColumnTotalCol, row);
        f.FieldSuppressZero << g.Cells(SuppressZeroCol, row);
    }
    for (const auto &sql : f.SqlFields) {
        sql->SuppressZero.clear();
        sql->ColumnTotal.clear();
        sql->CollateType.clear();
        for (int c = 0; c < sql->ColumnNames.size(); ++c, ++row) {
            sql->CollateType << g.Cells(CollateTypeCol, row);
            sql->ColumnTotal << g.Cells(ColumnTotalCol, row);
            sql->SuppressZero << g.Cells(SuppressZeroCol, row);
        }
    }
}

void TPrintDocSelFieldFrm::SizeColumns()
{
    // A grid 760 wide gives 85 - 20 = 65 for each column. Below about 180 the result would fall to
    // zero or less, so it is held at 1.
    const int width = int(std::ceil(Grid->width() / 9.0)) - 20;
    for (int c = FieldNameCol; c < ColumnCount; ++c)
        Grid->SetColWidths(c, qMax(1, width));
}
