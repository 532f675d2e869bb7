#pragma once
// A grid frame on a real window of a company installation: "S No", then the columns a test asks for; a recording
// hook for the script events, and a customer look-up query.
#include "entry/UKorvexGrid.h"
#include "entry/tests/EntryFixture.h"
#include "foundation/TAutoFill.h"

#include <QTableView>

struct GridColumn
{
    QString name;
    QString type = QStringLiteral("C");
    int width = 10;
    int decimals = 0;
};

class GridFixture : public CompanyFixture
{
protected:
    TKorvexGrid *AddGrid(const QList<GridColumn> &columns, int rows = 2)
    {
        auto *g = new TKorvexGrid(m_window);
        g->setObjectName(QStringLiteral("F_2"));
        g->setGeometry(10, 10, 460, 200);
        g->FrameNo = 2;
        g->FrameName = QStringLiteral("Lines");
        g->Parser = &m_eval;
        g->SetColCount(int(columns.size()) + 1);
        g->SetRowCount(rows + 1);
        g->SetColumnCaption(0, QStringLiteral("S No"));
        for (int i = 0; i < columns.size(); ++i) {
            const GridColumn &c = columns.at(i);
            g->SetColumnName(i + 1, c.name);
            g->SetColumnCaption(i + 1, c.name.left(1).toUpper() + c.name.mid(1));
            g->SetColumnDataType(i + 1, c.type);
            g->SetColumnWidth(i + 1, c.width);
            g->SetColumnDecimals(i + 1, c.decimals);
            g->SetColWidths(i + 1, 70);
        }
        g->SetColWidths(0, 40);
        g->OnFireEvent = [this](const QString &name, const QString &event) { m_events << name + u':' + event; };
        return g;
    }

    // A customer look-up (id, name, city) on the column, with City filled from it.
    TQuery *BindCustomers(TKorvexGrid *g, int col, const QString &sql = {})
    {
        TQuery *q = Query(sql.isEmpty() ? QStringLiteral("SELECT CustomerId, CustName, City FROM CUSTOMER ORDER BY CustName") : sql);
        g->SetColumnDataSet(col, q);
        g->AutoFillList = &m_autoFill;
        return q;
    }

    QTableView *View(TKorvexGrid *g) { return g->InnerGrid(); }

    // Focus into the grid as the user gives it.
    void EnterGrid(TKorvexGrid *g)
    {
        View(g)->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
    }

    void Key(TKorvexGrid *g, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QWidget *target = g->CellEditor() ? g->CellEditor() : static_cast<QWidget *>(View(g));
        QTest::keyClick(target, key, mods);
    }

    void Keys(TKorvexGrid *g, const QString &text)
    {
        for (QChar c : text) {
            QWidget *target = g->CellEditor() ? g->CellEditor() : static_cast<QWidget *>(View(g));
            QTest::keyClicks(target, QString(c));
        }
    }

    TAutoFill m_autoFill;
};
