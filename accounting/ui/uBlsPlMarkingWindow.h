#pragma once
// The balance-sheet and income-statement marking window: the two sides of the open statement in a grid of 12
// columns (ids, marker and name, schedule number, trading flag, mark and level of each side), the buttons and the
// pop-up menu of the marking operations. Every change is stored at once and the grid reloaded from the tables;
// closing the window stores the final layout and the schedules.
#include "accounting/uBlsPlMarking.h"

#include <QDialog>

#include <functional>

class QKeyEvent;
class QMenu;
class QPushButton;
class QTableWidget;
class QWidget;

class TFrmBlsPlMarking : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmBlsPlMarking(TBlsPlMarking::Statement statement, QWidget *parent = nullptr);
    ~TFrmBlsPlMarking() override;

    TBlsPlMarking &Engine() { return m_engine; }
    QTableWidget *TableGrid = nullptr;
    QWidget *BottomPanel = nullptr;
    QPushButton *HideBtn = nullptr, *UnHideBtn = nullptr, *btnDefault = nullptr, *UpBtn = nullptr,
                *DownBtn = nullptr, *closebtn = nullptr;
    QMenu *PopupMenu = nullptr;

    // Fills the grid from the engine's lists.
    void FillGrid();

public slots:
    void TableGridDblClick(int row, int column);
    void UpBtnClick();
    void DownBtnClick();
    void HideBtnClick();
    void UnHideBtnClick();
    void btnDefaultClick();
    void closebtnClick();

public:
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void FormShow();
    // Keys typed into the grid; answers whether the key was swallowed.
    bool TableGridKeyPress(QKeyEvent *event);
    bool FormClose();
    // Enter or a double-click on the current cell.
    void ToggleCurrent();
    void MoveCurrent(bool up);
    // The side of the current column and the index of the current row's line on it; false outside columns 1
    // and 5 (or 3 and 7 for the trading flag) or on a row without a line of that side.
    bool CurrentLine(TBlsPlMarking::Side &side, int &index, bool tradingColumn = false) const;
    void SelectLine(TBlsPlMarking::Side side, double id, int column);
    // Runs an operation on the current line (columns 1 and 5 only) and shows its refusal; follow: the current
    // cell goes back to that line afterwards.
    void RunOnCurrentLine(const std::function<QString(TBlsPlMarking::Side, int)> &operation, bool follow);
    // Runs a marking operation: an error is shown and the grid reloads from the tables.
    void Run(const std::function<void()> &operation);

    TBlsPlMarking m_engine;
    bool m_shown = false;
    bool m_closed = false;
};

void ShowBalanceSheetMarking();
void ShowPLMarking();
// The dispatcher's handlers of the statement windows (these two and the trial-balance windows).
void RegisterAccountingHandlers();
