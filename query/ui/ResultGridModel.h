#pragma once
// The result grid on screen: ResultGridModel presents an engine's ResultGrid to a QTableView without a widget per
// cell (one model reset per fill); the heading rows become the horizontal header, so they stay in view while the
// rows scroll. TResultGridView ("StringGrid1") paints each cell as ResultCellStyle says, hides the mark-free tag
// column and the hidden columns, keeps the engine's current cell and widths in step with the view, and hands
// double clicks and keys to the engine.
#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <QTableView>

#include <functional>

class ResultGrid;
class TKorvexQuery;

class ResultGridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit ResultGridModel(TKorvexQuery &engine, QObject *parent = nullptr);

    // After a fill: the rows and columns read again.
    void Reload();
    // The grid of another engine (the window switched engines); reloads.
    void SetEngine(TKorvexQuery &engine);
    // The grid row of a model row (the heading rows come first in the grid).
    int GridRow(int modelRow) const;
    int ModelRow(int gridRow) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const ResultGrid *grid() const;
    TKorvexQuery *m_engine;
};

class ResultGridDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    ResultGridDelegate(TKorvexQuery &engine, ResultGridModel &model, QObject *parent = nullptr);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void SetEngine(TKorvexQuery &engine) { m_engine = &engine; }

private:
    TKorvexQuery *m_engine;
    ResultGridModel &m_model;
};

class TResultGridView : public QTableView
{
    Q_OBJECT
public:
    explicit TResultGridView(TKorvexQuery &engine, QWidget *parent = nullptr);

    ResultGridModel &Model() { return *m_model; }
    // The grid, the events and the drawing of another engine; reloads.
    void SetEngine(TKorvexQuery &engine);
    // After a run or refresh: the model reset once, the widths and hidden columns applied, the engine's current
    // cell shown.
    void Reload();
    // The first and last visible IView columns (grid columns), 0 when none.
    int FirstVisibleColumn() const;
    int LastVisibleColumn() const;
    // Handlers run around an engine call, so the window can show its errors and refresh its panels.
    std::function<void(const std::function<void()> &)> RunAction;
    std::function<void()> OnCellChanged;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    void run(const std::function<void()> &work);
    void showEngineCell();
    TKorvexQuery *m_engine;
    ResultGridModel *m_model;
    ResultGridDelegate *m_delegate;
    bool m_reloading = false;
    // The rows in view written into the engine's grid.
    void keepViewRows();
};
