#pragma once
// The trace window TfrmDebug: while it is visible the trace protocol records the lines engines send, shows each
// in the status bar and appends it to "trace.txt"; Show Details loads the file as a tree.
#include <QDialog>

class QAction;
class QStatusBar;
class QTreeWidget;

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
    QTreeWidget *tv;
    QStatusBar *sbar;
};
