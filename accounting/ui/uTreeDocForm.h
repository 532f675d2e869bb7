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
    // The BOMID shown by a bill-of-materials tree; empty until one is opened.
    QString CurrentBomId;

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

    QPointer<TDataTreeEx> m_tree;
    // The entry window's own operations are running (its save's and delete's follow-ups call NewDocument).
    bool m_inBase = false;
    double m_savedId = 0; // the record the last save wrote
};

// Opens the tree document of the option as the dispatcher's "treedoc" options do; nullptr after a failed opening.
TfrmTreeDocForm *OpenTreeDocument(const QString &optionName);
// Registers "OpenTreeDocument" with the option dispatcher.
void RegisterTreeDocumentHandler();
