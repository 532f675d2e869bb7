/*
 * Sets up the scroll box and the hidden look-up list that the grids share, and sizes, places and
 * removes that list. The list may live on another widget, so it is held by a pointer that clears
 * itself and is deleted here only when the box is not its parent.
 */
#include "platform/ui/GridBox.h"

#include "platform/Exception.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>

TGridBox::TGridBox(QWidget *parent, QWidget *listParent) : QScrollArea(parent)
{
    resize(348, 151);
    setWidgetResizable(false);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_content = new QWidget;
    setWidget(m_content);

    m_list = new QTableView(listParent);
    m_list->setObjectName(QStringLiteral("LookupList"));
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Neither a click nor Tab moves the focus to the list, so it stays with the widget being
    // edited.
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->verticalHeader()->hide();
    m_list->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_list->hide();
}

TGridBox::~TGridBox()
{
    // The widget's own destruction moves the focus; the grids' handlers are gone by then.
    disconnect(qApp, nullptr, this, nullptr);
    // A list lent to another widget goes with the grid.
    if (m_list && m_list->parent() != this)
        delete m_list.data();
}

void TGridBox::SetScrollableRows(int rows)
{
    m_scrollableRows = rows;
    // One row height more than the rows shown, less a pixel: 6 rows of 20 pixels give 139.
    m_list->resize(m_list->width(), (rows + 1) * DefaultRowHeight() - 1);
}

void TGridBox::SetGridWidth(int width)
{
    m_gridWidth = width;
    // The new width takes effect only through the subclass's layout.
    LayoutContent();
}

void TGridBox::OutOfBounds(int index)
{
    throw EKorvexGrid(QStringLiteral("Index Out of bounds ") + QString::number(index));
}

void TGridBox::DrawCellText(QPainter *painter, const QRect &rect, bool number, const QString &text)
{
    if (number)
        painter->drawText(rect.adjusted(0, 2, -2, 0), Qt::AlignRight | Qt::AlignTop, text);
    else
        painter->drawText(rect.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop, text);
}

void TGridBox::ShowLookupListAt(const QRect &geometry)
{
    m_list->setGeometry(geometry);
    m_list->setColumnWidth(1, geometry.width());
    m_list->show();
    m_list->raise();
}

void TGridBox::ShowListRow(int recNo)
{
    // Records count from 1 and model rows from 0, so record 1 is row 0. The list must have its
    // model before this is called.
    const QModelIndex index = m_list->model()->index(recNo - 1, 1);
    m_list->setCurrentIndex(index);
    m_list->scrollTo(index);
}
