#pragma once
// The report tree set-up window: the tree table of a TREESETUP row in the data tree control, with each row's
// type in the second column; Mark/Unmark (or a double-click) makes a row a line of the report, the pop-up menu
// of the type letters changes its type. In order mode Mark/Unmark on an account opens the vertical line picker.
#include "accounting/UTreeSetUp.h"

#include <QDialog>

#include <memory>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QToolBar;
class TDataTreeEx;
class TQuery;

class TfrmTreeSetup : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmTreeSetup(QWidget *parent = nullptr);
    ~TfrmTreeSetup() override;

    // Reads the set-up of the option; false when it has none (nothing to show). A refusal of its fields is
    // shown, and the window then has no tree.
    bool Setup(const QString &optionName);

    TTreeSetUp &Engine() { return m_engine; }
    QToolBar *ToolBar = nullptr;
    QPushButton *MarkUnmark = nullptr, *Search = nullptr, *SetType = nullptr;
    QLabel *NameLabel = nullptr, *StatusLabel = nullptr;
    QWidget *TreePanel = nullptr;
    TDataTreeEx *Tree = nullptr; // null without a tree
    QMenu *TypeMenu = nullptr;

public slots:
    void MarkUnmarkClick();
    void SearchClick();
    void SetTypeClick();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void FormShow();
    void FormResize();
    void BuildTree();
    void ShowTypeMenu(const QPoint &at);
    void ChooseType(const QString &code);
    void Reload(double id);

    TTreeSetUp m_engine;
    QList<QAction *> m_toolActions;
    std::unique_ptr<TQuery> m_treeSet, m_searchSet;
};

void ShowTreeSetup(const QString &optionName);
void RegisterTreeSetupHandler();
