/*
 * Shows rows of a document type's history table in a modal dialog and narrows them with a typed
 * expression. ShowHistory fills in the viewer's public fields and calls OpenHistory, which goes
 * through Load: the query's rows are copied into memory and handed to HistoryModel, so filtering
 * needs no further query. The model keeps the full row set beside a list of visible rows, and the
 * row numbers used by the grid and by CellText refer to that visible list. The filter lives in the
 * model and stays in force when other rows are loaded, until ClearFilter drops it.
 */
#include "entry/uViewHistory.h"

#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/SqlDialect.h"
#include "platform/TQuery.h"
#include "platform/ValueText.h"
#include "shell/uGeneralFunctionsWindow.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QBoxLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTableView>

#include <cmath>
#include <optional>

namespace {

// The loaded rows of the history query; a filter keeps the rows it passes.
class HistoryModel : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;

    // The filter in force is applied to the new rows at once, which can raise; Load answers that
    // by clearing the filter and calling again.
    void SetRows(QStringList columns, QVector<QVector<QVariant>> rows)
    {
        beginResetModel();
        m_columns = std::move(columns);
        m_rows = std::move(rows);
        Refilter();
        endResetModel();
    }

    // Raises the parser's message for an expression that does not parse or names an unknown column.
    void SetFilter(const QString &text)
    {
        // Parsing and binding come before the reset, so an expression rejected here leaves the
        // visible rows and the former filter as they were.
        FilterExpression f(text);
        f.Bind(m_columns);
        beginResetModel();
        m_filter = std::move(f);
        Refilter();
        endResetModel();
    }

    void ClearFilter()
    {
        beginResetModel();
        m_filter.reset();
        Refilter();
        endResetModel();
    }

    const QStringList &Columns() const { return m_columns; }
    // Maps a visible row to its loaded row: with m_visible = {0, 3}, visible row 1 is m_rows[3].
    // visibleRow must lie below rowCount(), and the reference holds until the next SetRows.
    const QVector<QVariant> &RowAt(int visibleRow) const { return m_rows[m_visible[visibleRow]]; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        // A valid parent is a cell, and the cells of a flat table have no children.
        return parent.isValid() ? 0 : int(m_visible.size());
    }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(m_columns.size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        // value() yields an empty variant for a column past the row's end, where an index operator
        // would be out of range.
        return ValueText::Text(RowAt(index.row()).value(index.column()));
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        if (orientation == Qt::Horizontal)
            return m_columns.value(section);
        // Rows are numbered from 1 by their place among the visible rows, so the numbers close up
        // under a filter.
        return section + 1;
    }

private:
    // Rebuilds the visible list in the order of the loaded rows, so the query's sort survives
    // filtering. It changes the row count and therefore has to run between beginResetModel and
    // endResetModel.
    void Refilter()
    {
        m_visible.clear();
        for (int i = 0; i < m_rows.size(); ++i)
            if (!m_filter || m_filter->Matches(m_rows[i], true))
                m_visible << i;
    }

    QStringList m_columns;
    QVector<QVector<QVariant>> m_rows;
    QVector<int> m_visible;
    std::optional<FilterExpression> m_filter;
};

QPushButton *ToolButton(QWidget *parent, QBoxLayout *layout, const char *name, const char *caption)
{
    auto *b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setFlat(true);
    layout->addWidget(b);
    return b;
}

} // namespace

// Builds the whole window without reading data; the model stays empty until Load. The widgets and
// the model are children of the dialog and are deleted with it.
TFrmViewHistory::TFrmViewHistory(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFrmViewHistory"));
    setWindowTitle(QStringLiteral("frmViewHistory"));
    setWindowFlag(Qt::FramelessWindowHint);
    setModal(true);
    resize(640, 400);
    auto *layout = new QVBoxLayout(this);
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(0, 0, 0, 0);
    QPushButton *deleted = ToolButton(bar, barLayout, "btnDeletedEntries", "View &Deleted Entries");
    m_viewHistory = ToolButton(bar, barLayout, "btnViewHistory", "View &History");
    // Hidden at first; ViewDeletedEntries brings it up as the way back to the record's own
    // history.
    m_viewHistory->hide();
    QPushButton *filter = ToolButton(bar, barLayout, "btnFilter", "&Filter");
    QPushButton *closeButton = ToolButton(bar, barLayout, "btnClose", "&Close");
    barLayout->addStretch();
    layout->addWidget(bar);

    m_model = new HistoryModel(this);
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("DBGrid1"));
    m_grid->setModel(m_model);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(m_grid, 1);

    m_popup = new QMenu(this);
    m_popup->setObjectName(QStringLiteral("PopupMenu1"));
    QAction *popupDeleted = m_popup->addAction(QStringLiteral("View &Deleted Entries"));
    m_popupHistory = m_popup->addAction(QStringLiteral("View &History"));
    QAction *popupFilter = m_popup->addAction(QStringLiteral("&Filter"));
    // For a scroll area such as QTableView the signal's point is in viewport coordinates. Mapping
    // it from the grid instead would shift the menu by the size of the headers.
    connect(m_grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { m_popup->popup(m_grid->viewport()->mapToGlobal(p)); });

    m_filterPanel = new QGroupBox(QStringLiteral(" Set Filter"), this);
    m_filterPanel->setObjectName(QStringLiteral("pnlFilter"));
    auto *panelLayout = new QVBoxLayout(m_filterPanel);
    auto *box = new QGroupBox(QStringLiteral("Filter Expression"), m_filterPanel);
    box->setObjectName(QStringLiteral("gbFilterExpression"));
    auto *boxLayout = new QVBoxLayout(box);
    m_filterEdit = new QLineEdit(box);
    m_filterEdit->setObjectName(QStringLiteral("edtFilter"));
    boxLayout->addWidget(m_filterEdit);
    panelLayout->addWidget(box);
    auto *panelButtons = new QHBoxLayout;
    auto *ok = new QPushButton(QStringLiteral("OK"), m_filterPanel);
    ok->setObjectName(QStringLiteral("btnFilterOk"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), m_filterPanel);
    cancel->setObjectName(QStringLiteral("btnFilterCancel"));
    panelButtons->addStretch();
    panelButtons->addWidget(ok);
    panelButtons->addWidget(cancel);
    panelLayout->addLayout(panelButtons);
    layout->addWidget(m_filterPanel);
    m_filterPanel->hide();

    connect(deleted, &QPushButton::clicked, this, &TFrmViewHistory::ViewDeletedEntries);
    connect(popupDeleted, &QAction::triggered, this, &TFrmViewHistory::ViewDeletedEntries);
    connect(m_viewHistory, &QPushButton::clicked, this, &TFrmViewHistory::ViewHistory);
    connect(m_popupHistory, &QAction::triggered, this, &TFrmViewHistory::ViewHistory);
    connect(filter, &QPushButton::clicked, this, &TFrmViewHistory::ShowFilter);
    connect(popupFilter, &QAction::triggered, this, &TFrmViewHistory::ShowFilter);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(ok, &QPushButton::clicked, this, &TFrmViewHistory::FilterOk);
    connect(cancel, &QPushButton::clicked, this, &TFrmViewHistory::FilterCancel);
    connect(m_filterEdit, &QLineEdit::returnPressed, this, &TFrmViewHistory::FilterOk);

    ScaleFormToSkin(this);
}

TFrmViewHistory::~TFrmViewHistory() = default;

// Touches the model after the last row has been read, so a failed query leaves the grid alone.
// withRecord must be true exactly when the condition contains :r, the parameter that takes
// RecordId.
bool TFrmViewHistory::Load(const QString &condition, bool withRecord)
{
    TQuery q(nullptr, DatabaseName);
    QStringList columns;
    QVector<QVector<QVariant>> rows;
    try {
        // A TransId of "inv" reads INVHISTORY. The name is quoted inside the try, so a name
        // refused there ends in false like a failed query.
        q.SetSQL(QStringLiteral("select *from ") + SqlDialect::quoteIdent(TransId.toUpper() + QStringLiteral("HISTORY"))
                 + QStringLiteral("  where ") + condition);
        // RecordId is a double: llround takes 41.9999999 to 42, where a plain cast would ask for
        // 41.
        if (withRecord)
            q.ParamByName(QStringLiteral("r")).SetAsInteger(qint64(std::llround(RecordId)));
        q.Open();
        columns = q.FieldNames();
        for (; !q.Eof(); q.Next()) {
            QVector<QVariant> row;
            row.reserve(q.FieldCount());
            for (int c = 0; c < q.FieldCount(); ++c)
                row << q.Fields(c).Value();
            rows << row;
        }
    } catch (const Exception &) {
        return false;
    }
    auto *model = static_cast<HistoryModel *>(m_model);
    try {
        // Passed as copies, not moved, because the second attempt below needs the same rows again.
        model->SetRows(columns, rows);
    } catch (const Exception &) {
        // The filter named a column the new rows lack: they are shown unfiltered.
        model->ClearFilter();
        model->SetRows(columns, rows);
    }
    return true;
}

bool TFrmViewHistory::OpenHistory()
{
    m_filterPanel->hide();
    if (!Load(QStringLiteral("recordid=:r order by modifieddate,modifiedtime "), true))
        return false;
    // Follows Load because the grid has no column to hide before the first rows arrive.
    m_grid->setColumnHidden(0, true);
    return true;
}

void TFrmViewHistory::ViewDeletedEntries()
{
    // The deleted values of every document of the type.
    if (!Load(QStringLiteral("LCase(delflag)='t' order by modifieddate,modifiedtime "), false))
        return;
    // Undoes the hiding done by OpenHistory, as the list now spans documents instead of one
    // record.
    m_grid->setColumnHidden(0, false);
    m_viewHistory->show();
}

// The result is dropped: when the read fails the grid keeps its rows, though the filter panel is
// already hidden.
void TFrmViewHistory::ViewHistory()
{
    OpenHistory();
}

void TFrmViewHistory::ShowFilter()
{
    m_filterPanel->show();
    m_filterEdit->setFocus(Qt::OtherFocusReason);
}

void TFrmViewHistory::FilterOk()
{
    auto *model = static_cast<HistoryModel *>(m_model);
    try {
        // Cleared first, so after a rejected expression all loaded rows are shown, and the panel
        // stays open with the text still in it.
        model->ClearFilter();
        model->SetFilter(m_filterEdit->text());
    } catch (const Exception &e) {
        ShowMessage(e.Message());
        return;
    }
    // A hidden cell makes a poor current cell: with column 0 hidden the first row's column 1 is
    // taken. An empty result has no cell to select.
    if (model->rowCount() > 0)
        m_grid->setCurrentIndex(model->index(0, m_grid->isColumnHidden(0) ? 1 : 0));
    m_filterPanel->hide();
}

// Cancel also removes a filter that an earlier OK had set; it does not return to it.
void TFrmViewHistory::FilterCancel()
{
    static_cast<HistoryModel *>(m_model)->ClearFilter();
    m_filterPanel->hide();
}

int TFrmViewHistory::VisibleRowCount() const
{
    return m_model->rowCount();
}

// The column name is matched without regard to case, and an unknown one gives an empty string. For
// a known column, row must lie below VisibleRowCount(), as it is not checked here.
QString TFrmViewHistory::CellText(int row, const QString &column) const
{
    const auto *model = static_cast<HistoryModel *>(m_model);
    for (int c = 0; c < model->Columns().size(); ++c)
        if (model->Columns().at(c).compare(column, Qt::CaseInsensitive) == 0)
            return ValueText::Text(model->RowAt(row).value(c));
    return QString();
}

void ShowHistory(const QString &transId, const QString &mainTable, double recordId, const QString &databaseName,
                 QWidget *parent)
{
    TFrmViewHistory viewer(parent);
    // These fields have to be set before OpenHistory, since Load builds the table name and the
    // record parameter from them.
    viewer.TransId = transId;
    viewer.MainTable = mainTable;
    viewer.RecordId = recordId;
    viewer.DatabaseName = databaseName;
    if (!viewer.OpenHistory())
        return;
    ApplyFormColours(&viewer);
    // An available area of 1920 by 1040 gives a window of 1344 by 624. Without a primary screen
    // the viewer keeps the size it has.
    if (QScreen *s = QGuiApplication::primaryScreen()) {
        const QRect area = s->availableGeometry();
        viewer.resize(area.width() * 70 / 100, area.height() * 60 / 100);
    }
    viewer.exec();
}

#include "moc_uViewHistory.cpp"
