/*
 * Turns an entry grid into a flat option list and fills the look-up queries that its drop-downs
 * read.
 */
#include "reportdesign/OptionGrid.h"

#include "entry/UKorvexGrid.h"
#include "platform/TQuery.h"
#include "shell/GridTotalsBar.h"

#include <QTableView>

void SetUpOptionGrid(TKorvexGrid &grid, const QStringList &captions)
{
    grid.AutoAppend = false;
    grid.SetColCount(int(captions.size()));
    grid.SetRowCount(2);
    // Captions count from column 0, which is hidden below, so three captions give two visible
    // columns, 1 and 2.
    for (int c = 0; c < captions.size(); ++c) {
        grid.SetColumnName(c, captions.at(c));
        grid.SetColumnCaption(c, captions.at(c));
        grid.SetColumnDataType(c, QStringLiteral("C"));
        grid.SetColumnWidth(c, 25);
    }
    grid.SetColWidths(0, 0);
    grid.SetColumnHidden(0, true);
    grid.KorvexBar()->hide();
    grid.InnerGrid()->setContextMenuPolicy(Qt::NoContextMenu);
    QPalette palette = grid.InnerGrid()->palette();
    // Cells are painted with the Base colour; giving it the Button colour blends them into the
    // dialog.
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    grid.InnerGrid()->setPalette(palette);
    grid.InnerGrid()->setFrameShape(QFrame::NoFrame);
}

TQuery *OptionList(QObject *owner, const QStringList &texts)
{
    auto *query = new TQuery(owner);
    QVector<QVector<QVariant>> rows;
    for (const QString &text : texts)
        rows << QVector<QVariant>{1, text};
    // The values in a row follow the order of these column names.
    query->OpenRows({QStringLiteral("ID"), QStringLiteral("TEXT")}, rows);
    return query;
}
