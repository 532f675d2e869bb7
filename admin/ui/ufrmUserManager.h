#pragma once
// "Access Control": the designer's editor of the user tree and the menu rights. The user tree (left) selects whose
// rights the menu tree (right) shows; with the super user selected the menu tree is edited as a structure. Every
// change is held in the rights model and written by "Save" or when the window closes.
#include "admin/UserRights.h"

#include <QHash>
#include <QTreeWidget>
#include <QWidget>

#include <functional>

class QAction;
class QLabel;
class QMenu;
class QSplitter;
class TFormwrightDM;

// A tree whose drops, mouse buttons and keys are handed to the window; items are never moved by the tree itself.
class TAccessTree : public QTreeWidget
{
    Q_OBJECT
public:
    explicit TAccessTree(QWidget *parent = nullptr);

    std::function<bool(QTreeWidgetItem *dragged, QTreeWidgetItem *target)> CanDrop;
    std::function<void(QTreeWidgetItem *dragged, QTreeWidgetItem *target, const QPoint &globalPos)> Dropped;
    std::function<bool(QMouseEvent *event)> MouseDown;   // true: handled
    std::function<void(QMouseEvent *event)> MouseUp;
    std::function<bool(QKeyEvent *event)> KeyDown;       // true: handled

    // Where an item's state image is drawn (the left half of its icon).
    QRect StateImageRect(QTreeWidgetItem *item) const;

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QTreeWidgetItem *dragged() const;
    bool ownDrag(const QDropEvent *event) const;
};

class TfrmUserManager : public QWidget
{
    Q_OBJECT
public:
    TfrmUserManager(TFormwrightDM *dm, QWidget *parent = nullptr);
    ~TfrmUserManager() override;

    QLabel *lblUser = nullptr;
    QLabel *lblFunction = nullptr;
    TAccessTree *tvwUser = nullptr;
    TAccessTree *tvwFunction = nullptr;
    QSplitter *splOrgFunc = nullptr;

    QMenu *pmnuUser = nullptr;
    QAction *SetPassword1 = nullptr;
    QAction *AddGroup1 = nullptr;
    QAction *AddUser1 = nullptr;
    QAction *AddUser2 = nullptr;
    QAction *RemoveGroup1 = nullptr;
    QAction *Save1 = nullptr;

    QMenu *pmnuFunction = nullptr;
    QAction *Enable1 = nullptr;
    QAction *Hide1 = nullptr;
    QMenu *SetOptionType1 = nullptr;
    QAction *AddFolder1 = nullptr;
    QMenu *AddOption1 = nullptr;
    QAction *AddReportButton1 = nullptr;
    QAction *Remove1 = nullptr;
    QAction *Save2 = nullptr;

    QMenu *pmnuDnD = nullptr;
    QAction *AddChild1 = nullptr;
    QAction *Insert1 = nullptr;
    QAction *Cancel1 = nullptr;

    AccessControl::TUserRights &Model() { return m_model; }
    QTreeWidgetItem *UserItem(const AccessControl::TUserNode *node) const;
    QTreeWidgetItem *MenuItem(const AccessControl::TFunctionNodeRec *rec) const;
    AccessControl::TUserNode *UserNode(QTreeWidgetItem *item) const;
    AccessControl::TFunctionNodeRec *MenuNode(QTreeWidgetItem *item) const;
    // The node whose rights are shown.
    AccessControl::TUserNode *ShownNode() const { return m_shown; }

    // Handlers of the form.
    void FormCreate();
    void FormShow();
    void tvwUserChange(QTreeWidgetItem *item);
    void tvwUserEdited(QTreeWidgetItem *item);
    void tvwFunctionEdited(QTreeWidgetItem *item);
    void splOrgFuncMoved();
    void SetPassword1Click();
    void AddGroup1Click();
    void AddUser1Click();
    void AddUser2Click();
    void RemoveGroup1Click();
    void Save1Click();
    void Enable1Click();
    void cmdAddFolderClick();
    void AddFolder1Click();
    void AddOption(const QString &optionType);
    void AddReportButton1Click();
    void Remove1Click();
    void SetOptionType(const QString &optionType);
    // SaveAll with its message on failure; answers whether it saved.
    bool SaveAll();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildUserTree(AccessControl::TUserNode *select);
    void addUserItem(QTreeWidgetItem *parent, AccessControl::TUserNode *node);
    void buildMenuTree(AccessControl::TFunctionNodeRec *select);
    void addMenuItem(QTreeWidgetItem *parent, AccessControl::TFunctionNodeRec *rec);
    void ShowRights(AccessControl::TUserNode *u, bool force = false);
    void showNodeState(AccessControl::TFunctionNodeRec *rec);
    bool structureMode() const;
    void prepareUserMenu(QTreeWidgetItem *item);
    void PrepareMenuNodeMenu(QTreeWidgetItem *item);
    void toggleRight(QTreeWidgetItem *item);
    bool canDropMenu(QTreeWidgetItem *dragged, QTreeWidgetItem *target) const;
    void dropMenu(QTreeWidgetItem *dragged, QTreeWidgetItem *target, const QPoint &globalPos);
    void dropUser(QTreeWidgetItem *dragged, QTreeWidgetItem *target);
    void addOrganisationNode(QTreeWidgetItem *parent, bool user);
    void run(const std::function<void()> &step);

    TFormwrightDM *m_dm;
    AccessControl::TUserRights m_model;
    QHash<const AccessControl::TUserNode *, QTreeWidgetItem *> m_userItems;
    QHash<const AccessControl::TFunctionNodeRec *, QTreeWidgetItem *> m_menuItems;
    AccessControl::TUserNode *m_shown = nullptr;
    QTreeWidgetItem *m_menuTarget = nullptr;   // the node last right-clicked
    bool m_opened = false;
    bool m_queriesOpen = false;
    bool m_filling = false;
};

// The factory the designer's main block registers: the window on the process's designer data module.
QWidget *CreateUserManagerWindow(QWidget *mainWindow);
