#pragma once
// The library navigator: a tool window over the library database "libraryDB", which holds many implementation
// projects side by side, each under its library group (GROUPID, the user name it was imported from). Its tree of
// groups and items is the table LIBTREE below a root "Library" (node 420) built in memory. For the selected item it
// lists the item's documents and IViews, lets the implementer pick definitions, resolves their dependencies and
// exports them, imports package files and whole project users. The engines of that work belong to the
// administration subsystem and come from BuilderServices().Library; this window drives them.
//
// "libraryDB" is the file that the data source of that name in the registry store names; without it the window says
// so and shows the root alone. Database errors of the window's own statements are shown, never left to escape an
// event.
#include "designer/ui/DesignServices.h"
#include "platform/TDatabase.h"

#include <QTreeWidgetItem>
#include <QWidget>

#include <memory>

class QAction;
class QLabel;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QTabWidget;
class QTableWidget;
class QToolButton;
class QTreeWidget;
class TFormwrightDM;
class TQuery;

// The data source that names the library database's file.
inline constexpr const char *LibraryDataSourceKey = "SOFTWARE\\ODBC\\ODBC.INI\\libraryDB";

// The data of one tree node.
struct TNodeDataRec
{
    qint32 NodeId = 0;             // NODEID; 420 for the root
    QString UserName;              // USERNAME; empty for the root
    QString Description;           // DESCRIPTION; "Library" for the root
};

// A node of the navigator's tree: it owns its record and carries its state picture (1 an item without a user, 2 an
// item with an imported user, 3 a group). Siblings sort by caption without regard to case.
class TLibTreeNode : public QTreeWidgetItem
{
public:
    TLibTreeNode(const QString &caption, TNodeDataRec data);
    bool operator<(const QTreeWidgetItem &other) const override;

    TNodeDataRec Data;
    int StateIndex() const { return m_state; }
    void SetStateIndex(int state);
    QString StoredCaption;         // the caption as LIBTREE holds it

private:
    int m_state = 1;
};

class TFrmLibTree : public QWidget
{
    Q_OBJECT
public:
    static constexpr qint32 RootNodeId = 420;
    static constexpr const char *LibraryDatabaseName = "libraryDB";

    explicit TFrmLibTree(TFormwrightDM *dm, QWidget *parent = nullptr);
    ~TFrmLibTree() override;

    // Controls
    QToolButton *btnImport = nullptr;
    QToolButton *btnDeps = nullptr;
    QToolButton *btnDepsPlus = nullptr;
    QToolButton *btnExport = nullptr;
    QToolButton *btnSelectAll = nullptr;
    QToolButton *btnDeselectAll = nullptr;
    QToolButton *btnClose = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QTreeWidget *TreeView1 = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QAction *import1 = nullptr;
    QAction *addgroup1 = nullptr;
    QAction *remove1 = nullptr;
    QTabWidget *TabbedNotebook1 = nullptr;
    QTableWidget *dbgEntryDoc = nullptr;
    QTableWidget *dbgReport = nullptr;
    QListWidget *lstEntryDoc = nullptr;
    QListWidget *lstReports = nullptr;
    QTreeWidget *tvwDep = nullptr;
    QPlainTextEdit *memDesc = nullptr;
    QPlainTextEdit *memPurp = nullptr;
    QSplitter *splTVW = nullptr;
    QSplitter *splDep = nullptr;
    QSplitter *splDesc = nullptr;
    QSplitter *splDbgrd = nullptr;
    QSplitter *splSel = nullptr;

    TDatabase Database1{QString::fromLatin1(LibraryDatabaseName)};
    TQuery *Query1 = nullptr;
    TQuery *Query2 = nullptr;
    TQuery *Query3 = nullptr;

    // Fields
    QString LibGroup;                                   // the library group of the selected item
    std::unique_ptr<TKorvexDependencies> Dependencies;  // the resolver of the last run
    bool IncludeInternal = true;
    bool Loading = false;
    bool FirstActivation = false;
    std::unique_ptr<TKorvexExport> Exporter;            // the exporter of the last "Export"
    bool ExportConfirmed = false;

    // The node's record and state picture.
    static TLibTreeNode *Node(QTreeWidgetItem *item) { return static_cast<TLibTreeNode *>(item); }
    TLibTreeNode *Root() const;
    TLibTreeNode *Selected() const;

    // Events
    void FormShow();
    void FormActivate();
    void TreeView1Changing(QTreeWidgetItem *leaving);
    void TreeView1Change(QTreeWidgetItem *node);
    void TreeView1Edited(QTreeWidgetItem *node);
    void addgroup1Click();
    void remove1Click();
    void import1Click();
    void btnImportClick();
    void BitBtn1Click();
    void dbgEntryDocDblClick(int row);
    void dbgReportDblClick(int row);
    void lstEntryDocDblClick(int row);
    void lstReportsDblClick(int row);
    void btnSelectAllClick();
    void btnDeselectAllClick();
    void btnDepsClick();
    void btnDepsPlusClick();
    void btnExportClick();
    void Query2AfterScroll(int row);
    void TabbedNotebook1Change(int page);

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool connectLibrary();
    void loadTree();
    void loadItem(TLibTreeNode *node);
    void fillGrid(QTableWidget *grid, TQuery &query, const QStringList &columns, const QList<int> &widths);
    // The pick-list entry of a grid row: description, "  - ", id.
    static QString Entry(QTableWidget *grid, int row);
    void toggleEntry(QTableWidget *grid, QListWidget *list, int row);
    void drawTicks(QTableWidget *grid, QListWidget *list);
    void runDependencies();
    void addDependencyChildren(QTreeWidgetItem *parent, const QString &key, QStringList &path);
    QString describe(const TDependencyRow &row) const;
    // The user name typed into "Import From User", trimmed and in capitals; "" for none.
    QString askUserName();
    qint32 newNodeKey();
    void showDescription(bool description);
    // Runs an event's work; a database error is shown and the window stays usable.
    void run(const std::function<void()> &work);

    TFormwrightDM *m_dm = nullptr;
};

// The navigator as the main window's Tools menu opens it: a tool window that frees itself when closed.
QWidget *CreateLibraryWindow(QWidget *mainWindow);
