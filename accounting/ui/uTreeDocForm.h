#pragma once
// TfrmTreeDocForm: the entry window of a tree document (account tree, item tree, bill of materials). Beside the
// document's screen it shows the whole tree table in a TDataTreeEx; clicking or keying to a node loads its record.
// Its tool-bar captions add a child ("NEW"), a sibling before the current node ("INSERT") or a top-level node
// ("ADDATFIRST"), mark elements ("MARK") and move them under the current group ("MOVE"), delete a leaf, search,
// and switch between the full and the collapsed view ("EXPAND/COLLAPSE").
//
// Every tree column is written by the tree store (TStoreTree): the window only sets its insert flag and id and
// asks it to move nodes, each in a transaction of its own. The tree and search queries take names from TREEDEF
// and the schema (checked, quoted) and bind every value.
#include "accounting/ui/UDataTreeEX.h"
#include "entry/uGenInputForm.h"

#include <QPointer>

#include <functional>

class TStoreTree;

class TfrmTreeDocForm : public TFRMGenInputForm
{
    Q_OBJECT
public:
    explicit TfrmTreeDocForm(TTDM *dataModule, QWidget *parent = nullptr);
    ~TfrmTreeDocForm() override;

    QString TreeTable;
    QString PrimaryField, SecondaryField;
    int TreeWidth = 350;
    QString TreeFontName = QStringLiteral("Arial");
    int TreeFontSize = 8;
    QString GroupColor = QStringLiteral("clred"), ElementColor = QStringLiteral("clMedGray"),
            SelectedElementColor = QStringLiteral("clRed"), TreeColor = QStringLiteral("$000080ff");
    bool IsBomTree = false;
    bool ExpandAll = false;
    QString AlternateTreeSql;
    bool AddAtRoot = false;
    bool InsertMode = false;
    // Bills of material: the BOMID shown (empty until one is opened), the item chosen with it, the copied node
    // and the root being created (the save's BOM checks are off then).
    QString CurrentBomId, ChosenItem;
    double CopiedNodeId = 0;
    QString CopiedBomId;
    bool CopyChildrenOnly = false;
    bool CreatingRoot = false;

    TDataTreeEx *Tree() const { return m_tree; }
    TStoreTree *TreeStore() const;

    // Reads TREEDEF, builds the two queries and the tree control. False (with a trace line) when the type has no
    // TREEDEF row: the window stays a plain entry window. A primary or secondary field that is no column of the
    // tree table raises before anything is built.
    bool BuildTree();
    // The current tree row's record loaded into the screen.
    void LoadNode();
    void FillParentField();
    bool CanAddUnder();
    void AddAtTop();
    bool CanDeleteNode();
    void MoveMarked();
    void ToggleExpand();

    // Bill-of-materials actions. Each one that writes is one transaction: a failure rolls it back and shows the
    // validation text or the error.
    void ChooseBom(const QString &mode);
    void OpenBom();
    void CreateBomRoot();
    void CopyNode(bool childrenOnly);
    void PasteNode();
    // Copies the source BOM's rows (all of them for startId 0, else the subtree of startId, without that row
    // when CopyChildrenOnly) under parentId in CurrentBomId, each through the store; inside the caller's
    // transaction.
    void CopySubtree(const QString &sourceBomId, bool included, double parentId, double factor, double startId);
    // The BOM of the item code when that BOM has rows, else empty.
    QString BomOfItem(const QString &itemCode);
    void DeleteSubtree(int level, double id);
    // The id of the first row after the current node's subtree, else of the row before it.
    double NodeAfterSubtree() const;
    void UpdateIncludedBoms();

    // Overrides of the entry window's operations.
    void FormKeyUp(int key, Qt::KeyboardModifiers modifiers) override;
    void NewDocument() override;
    void DeleteDocument() override;
    void RunEntryAction(const QString &caption, const QString &controlName) override;
    bool SaveCurrentDocument() override;
    bool PostLinks() override;

private:
    QString TreeRowId(int row) const;
    double CurrentNodeId() const;
    QWidget *ParentControl() const;
    void ReopenTreeQueries();
    void FocusTree();
    // Runs a BOM action in one transaction; false after its failure, whose message has been shown.
    bool RunBomAction(const std::function<void()> &work);
    // The BOM steps before a save; true when they decided the save (handled = the screen record is not saved).
    bool BomSaveSteps(bool &result);
    // Rescales the current node's subtree from the loaded to the typed quantity; false when refused.
    bool UpdateBomQuantities();
    QWidget *FieldNamed(const QString &name) const;
    QString ItemCode() const;
    QString ItemCodeOf(double itemMasterId) const;
    QString LoadedItemCode() const;
    bool ItemHeadsBom(const QString &itemCode) const;
    bool IsIncludedRow(int row) const;
    // The rows of the node's subtree (the node first) in BOM order: id and level.
    QList<QPair<double, int>> SubtreeRows(const QString &bomId, double id, int level) const;
    void DeleteSubtreeRows(const QString &bomId, int level, double id);
    // Loads the row into the store, lets change set its values, validates and saves it; answers the saved id.
    double SaveRowThroughStore(double id, bool asNew, const std::function<void()> &change);
    void SetStoreValue(const QString &name, const QString &value);

    QPointer<TDataTreeEx> m_tree;
    // The entry window's own operations are running (its save's and delete's follow-ups call NewDocument).
    bool m_inBase = false;
    double m_savedId = 0; // the record the last save wrote
};

// Opens the tree document of the option as the dispatcher's "treedoc" options do; nullptr after a failed opening.
TfrmTreeDocForm *OpenTreeDocument(const QString &optionName);
// Registers "OpenTreeDocument" with the option dispatcher.
void RegisterTreeDocumentHandler();
