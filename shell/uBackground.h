#pragma once
// The menu explorer TfmBackGround: the tree of menu options the signed-in user may use, on the left of the work
// area below the main bar. Showing it loads the user's menu rows; a chosen option goes to the option callback
// with its menu path (the captions from the top folder down, joined by "\").
#include "foundation/uMakeMainMenu.h"

#include <QIcon>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

class QListWidget;
class QTreeWidget;
class QTreeWidgetItem;

class TfmBackGround : public QWidget
{
    Q_OBJECT
public:
    using TOptionCallback = std::function<void(const QString &menuPath, const QString &optionType)>;

    explicit TfmBackGround(QWidget *parent = nullptr);

    TOptionCallback OnOption;
    // The main window's node list, filled when the explorer is shown.
    QList<TFunctionNodeRec> *MenuNodes = nullptr;
    // For each option of the tree: its caption, " - " and its node type, ordered by caption.
    QStringList OptionSearchList;
    bool Widened = false;
    bool OptionOpened = false;

    // Loads the menu rows of the user signed in to the data module's company and builds the tree from them; a menu
    // that cannot be read is reported and leaves the tree empty.
    void RebuildExplorer();
    void BuildFunctionTree();
    // Hands the option of the tree item to the option callback; folders carry no option.
    void OpenOption(QTreeWidgetItem *item);
    // The tree item of entry i of OptionSearchList.
    QTreeWidgetItem *OptionItem(int index) const;
    void CollapseExplorer(QWidget *window);
    void PlaceExplorer();
    void ApplyExplorerSkin();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_loaded = false;
    TMakeMainMenu m_builder;
    TMenuTree m_tree;
    QList<QTreeWidgetItem *> m_items;
    QList<QIcon> m_images;
    QTreeWidget *tvwFunction;
    QListWidget *tvwFunctionList;
    QWidget *ToolBar1;
};
