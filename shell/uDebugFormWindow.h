#pragma once
// The trace window TfrmDebug: while it is visible the trace protocol records the lines engines send, shows each
// in the status bar and appends it to "trace.txt"; Show Details loads the file as a tree.
#include <QDialog>
#include <QList>
#include <QPair>

class QAction;
class QStatusBar;
class QTreeWidget;
class QTreeWidgetItem;

class TfrmDebug : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmDebug(QWidget *parent = nullptr);
    ~TfrmDebug() override;

    void Clear1Click();
    void Showdetails1Click();
    void Exit1Click() { hide(); }

    // Shows the window, or hides it when it is visible.
    void ToggleVisible();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    // Adds a file line to the tree: each leading blank nests it one level deeper under the nearest less indented
    // line above it.
    void AddTreeLine(const QString &line);

    QTreeWidget *tv;
    QList<QPair<int, QTreeWidgetItem *>> m_parents;   // the last line of each indent, outermost first
    QStatusBar *sbar;
};
