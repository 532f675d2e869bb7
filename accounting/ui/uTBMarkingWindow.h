#pragma once
// The trial-balance marking window: the account tree with a check mark on every node, a search box, OK, Cancel
// and "Mark All Accounts". In vertical mode a double-click opens the vertical line picker for the node instead
// of marking it.
#include "accounting/uTBMarking.h"

#include <QDialog>

class QComboBox;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class Tfrmtbmarking : public QDialog
{
    Q_OBJECT
public:
    explicit Tfrmtbmarking(bool vertical, QWidget *parent = nullptr);

    TTBMarking &Engine() { return m_engine; }
    bool Vertical() const { return m_vertical; }
    QComboBox *SearchBox = nullptr;
    QPushButton *sb_findNode = nullptr;
    QTreeWidget *AccTree = nullptr;
    QPushButton *BitBtn1 = nullptr, *BitBtn2 = nullptr, *MarkAccBtn = nullptr;

    // The node of the tree item.
    int NodeOf(QTreeWidgetItem *item) const;

public slots:
    void AccTreeDblClick(QTreeWidgetItem *item);
    void sb_findNodeClick();
    void MarkAccBtnClick();
    void BitBtn1Click();
    void BitBtn2Click();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormShow();
    void ShowMarks();

    TTBMarking m_engine;
    bool m_vertical;
    bool m_shown = false;
    QList<QTreeWidgetItem *> m_items; // one per node, in tree order
};

void ShowTrialBalanceMarking();
void ShowVerticalBalanceSheetMarking();
