#include "platform/ui/ListPicker.h"

#include "platform/Exception.h"
#include "platform/TQuery.h"
#include "platform/ui/Guard.h"
#include "platform/ui/QueryTableModel.h"

#include <QHeaderView>

namespace {

bool IsFloatValue(const QVariant &v)
{
    return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
}

bool IsNumberValue(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

} // namespace

TListPicker::TListPicker(QWidget *parent) : QWidget(parent)
{
    resize(125, 20);
    InnerEdit = new TFilteredLineEdit(this);
    InnerEdit->setObjectName(QStringLiteral("InnerEdit"));
    InnerEdit->setFocusPolicy(Qt::StrongFocus);
    InnerEdit->installEventFilter(this);
    setFocusProxy(InnerEdit);
    setFocusPolicy(Qt::StrongFocus);

    m_model = new TQueryTableModel(this);
    DropGrid = new QTableView(this);
    DropGrid->setObjectName(QStringLiteral("FLEFDGSearchGrid"));
    DropGrid->setModel(m_model);
    DropGrid->setFocusPolicy(Qt::ClickFocus);
    DropGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DropGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    DropGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    DropGrid->verticalHeader()->hide();
    DropGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    DropGrid->horizontalHeader()->setStretchLastSection(true);
    DropGrid->hide();
    DropGrid->installEventFilter(this);
    DropGrid->move(0, height() + 5);
    SetScrollableRows(6);
    DropGrid->resize(width(), DropGrid->height());
    connect(DropGrid, &QTableView::clicked, this, Guarded([this](const QModelIndex &index) { TakeGridRow(index.row()); }));
    connect(DropGrid, &QTableView::doubleClicked, this, Guarded([this](const QModelIndex &index) {
                TakeGridRow(index.row());
                HideList();
                DoSelect();
            }));
}

TListPicker::~TListPicker()
{
    // The open list belongs to the window while shown; it goes with the control.
    if (DropGrid && DropGrid->parent() != this)
        delete DropGrid.data();
    if (m_query && m_query->Active())
        m_query->Close();
}

QColor TListPicker::Color() const
{
    return InnerEdit->palette().color(QPalette::Base);
}

void TListPicker::SetColor(const QColor &colour)
{
    if (colour == Color())
        return;
    QPalette p = InnerEdit->palette();
    p.setColor(QPalette::Base, colour);
    InnerEdit->setPalette(p);
}

void TListPicker::SetScrollableRows(int rows)
{
    m_scrollableRows = rows;
    if (DropGrid)
        DropGrid->resize(DropGrid->width(), 21 * rows + 21);
}

QString TListPicker::Text() const
{
    return InnerEdit->text();
}

void TListPicker::SetText(const QString &text)
{
    if (text != InnerEdit->text())
        InnerEdit->setText(text);
}

void TListPicker::SetBorderStyle(bool single)
{
    if (single == m_singleBorder)
        return;
    m_singleBorder = single;
    InnerEdit->setFrame(single);
}

bool TListPicker::ReadOnly() const
{
    return InnerEdit->isReadOnly();
}

void TListPicker::SetReadOnly(bool on)
{
    InnerEdit->setReadOnly(on);
    InnerEdit->setFocusPolicy(on ? Qt::ClickFocus : Qt::StrongFocus);
}

void TListPicker::SetListWidth(int pixels)
{
    if (pixels == 0)
        return;
    m_listWidth = pixels;
    DropGrid->resize(pixels, DropGrid->height());
}

void TListPicker::SetListHeight(int pixels)
{
    if (pixels == 0)
        return;
    m_listHeight = pixels;
    DropGrid->resize(DropGrid->width(), pixels);
}

bool TListPicker::HasRows() const
{
    return m_query && m_query->Active() && !m_query->IsEmpty();
}

bool TListPicker::Column0IsFloat() const
{
    return HasRows() && !m_query->Eof() && m_query->FieldCount() > 0 && IsFloatValue(m_query->Fields(0).Value());
}

bool TListPicker::Column0IsNumber() const
{
    return HasRows() && !m_query->Eof() && m_query->FieldCount() > 0 && IsNumberValue(m_query->Fields(0).Value());
}

QString TListPicker::DisplayFieldName() const
{
    const int column = qBound(0, DisplayColumn, m_query->FieldCount() - 1);
    return m_query->FieldNames().at(column);
}

QString TListPicker::CurrentDisplay() const
{
    if (!HasRows() || m_query->Eof() || DisplayColumn >= m_query->FieldCount())
        return QString();
    return m_query->Fields(DisplayColumn).AsString();
}

void TListPicker::HideIdColumn()
{
    if (DisplayColumn == 1)
        DropGrid->hideColumn(0);
    else
        DropGrid->showColumn(0);
}

void TListPicker::SyncGrid()
{
    if (!HasRows() || m_query->Eof())
        return;
    const int row = m_query->RecNo() - 1;
    const QModelIndex index = m_model->index(row, qMin(DisplayColumn, m_model->columnCount() - 1));
    DropGrid->setCurrentIndex(index);
    DropGrid->selectRow(row);
    DropGrid->scrollTo(index);
}

void TListPicker::TakeGridRow(int row)
{
    if (!HasRows())
        return;
    MoveToRecNo(*m_query, row + 1);
    m_typedUnlisted = false;
    SetText(CurrentDisplay());
}

void TListPicker::MoveGridToWindow()
{
    QWidget *owner = window();
    if (DropGrid->parentWidget() != owner)
        DropGrid->setParent(owner);
}

void TListPicker::GiveListBack()
{
    DropGrid->hide();
    if (DropGrid->parentWidget() != this)
        DropGrid->setParent(this);
}

void TListPicker::HideList()
{
    if (DropGrid)
        DropGrid->hide();
}

void TListPicker::PositionList()
{
    QWidget *owner = window();
    const QPoint at = mapTo(owner, QPoint(0, 0));
    int left = DropLeft != 0 ? DropLeft : at.x();
    int top = DropTop != 0 ? DropTop : at.y() + height() + 5;
    // Never narrower than the field it belongs to.
    const int w = qMax(width(), DropWidth > 0 ? DropWidth : DropGrid->width());
    const int h = DropHeight > 0 ? DropHeight : DropGrid->height();
    if (left + w > owner->width())
        left -= left + w - owner->width();
    if (owner->height() < top + h)
        top = top - height() - h - 5;
    DropGrid->setGeometry(qMax(0, left), qMax(0, top), w, h);
}

void TListPicker::ShowListPlaced()
{
    MoveGridToWindow();
    HideIdColumn();
    PositionList();
    DropGrid->show();
    DropGrid->raise();
    SyncGrid();
}

void TListPicker::WalkList(int key)
{
    if (key == Qt::Key_Up) {
        if (m_query->RecNo() > 1)
            m_query->Prior();
    } else if (key == Qt::Key_Down) {
        if (m_query->RecNo() < m_query->RecordCount())
            m_query->Next();
    } else if (key == Qt::Key_PageUp) {
        if (m_query->RecNo() > 1)
            MoveToRecNo(*m_query, qMax(1, m_query->RecNo() - m_scrollableRows));
    } else if (m_query->RecNo() < m_query->RecordCount()) {
        MoveToRecNo(*m_query, qMin(m_query->RecordCount(), m_query->RecNo() + m_scrollableRows));
    }
    SetText(CurrentDisplay());
    SyncGrid();
}

void TListPicker::FollowTyping()
{
    try {
        const QString typed = Text().trimmed();
        m_typedUnlisted = false;
        if (typed.isEmpty())
            m_query->First();
        else
            m_typedUnlisted = !m_query->Locate(DisplayFieldName(), typed, TQuery::CaseInsensitive | TQuery::PartialKey);
        if (m_typedUnlisted) {
            // No row begins with the text: the list shows none as current, and leaving takes none.
            DropGrid->clearSelection();
            DropGrid->setCurrentIndex(QModelIndex());
        } else {
            SyncGrid();
        }
    } catch (const Exception &) {
        // The search follows the typing as far as it can.
    }

}
