#pragma once
// The demo company's document types, made as a designer makes them: design objects saved by the definition
// writer, whose save creates the physical tables and the menu rows. "Customers" and "Items" (folder "Masters")
// are masters of one frame each; "Sales Invoice" (folder "Transactions") has a header and a grid of lines with
// look-ups over both masters. Each type has the designer's seven default buttons. "Accounts" (folder "Accounts") is
// the account master tree, opened in the tree window, with the tree window's buttons.
//
// A type the company already holds is left as it is, with its documents; a type made by this run gets a few
// documents entered through the headless document, so that the look-ups have rows.
#include "designer/DesignObjects.h"
#include "designer/Report.h"
#include "foundation/DemoInstallation.h"

#include <QList>
#include <QObject>
#include <QString>

#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

class TDatabase;

// One document type's design objects, owned by it.
class DemoDesign
{
public:
    explicit DemoDesign(const QString &transId, const QString &description, const QString &folderId);
    DemoDesign(const DemoDesign &) = delete;
    DemoDesign &operator=(const DemoDesign &) = delete;

    // A data container of that height in pixels of the 800-pixel-wide design.
    TDesignerFrame *AddFrame(const QString &name, const QString &table, int height, bool grid = false);
    // A field at its place in pixels of its frame (a grid column's width is its column's); a field outside a grid
    // gets a label with the caption to its left.
    TDesignerField *AddField(TDesignerFrame *frame, const QString &name, const QString &caption, const QString &type,
                             int width, int decimals, const QRect &at);
    // The seven default buttons on the document's tool bar, as the designer places them on a new document.
    void AddDefaultButtons();
    // The tree window's buttons: new, insert, delete, save, search, expand or collapse and close.
    void AddTreeButtons();
    // Buttons (control name, caption) on the document's tool bar, left to right.
    void AddButtons(std::initializer_list<std::pair<const char *, const char *>> buttons);
    // A button after the tool bar's others that runs an option of that type (a group map's match form, say).
    TDesignerButton *AddOptionButton(const QString &control, const QString &caption, const QString &optionType);
    // A group map of that name, its icon in the frame.
    TDesignerMatchForm *AddGroupMap(const QString &name, TDesignerFrame *frame);
    // An entry of the drop-down that the Options button heads.
    void AddOptionsItem(const QString &caption);
    // Splits the screen into one area per frame, top to bottom, each as high as its frame; a tree document's one
    // frame takes the right half, beside the tree.
    void LayOut();
    TDesignerField *Field(const QString &name) const;
    TDesignerFrame *Frame(const QString &table) const;
    // A further object of the design (a map), owned by it, under its parent object.
    template <class T>
    T *Own(T *object, DesignObject *parent);

    TDesignerEDoc Document;
    bool GroupStructure = false;   // saved as a group structure (a match transaction's records)
    TDesignerToolBar ToolBar{true};
    QList<DesignObject *> Objects;   // every saved object in the order the writer expects
    QList<TDesignerFrame *> Frames;

private:
    std::vector<std::unique_ptr<DesignObject>> m_owned;
};

template <class T>
T *DemoDesign::Own(T *object, DesignObject *parent)
{
    object->Parent = parent;
    m_owned.emplace_back(object);
    return object;
}

// Saves a design through the definition writer on an open connection, which also makes its tables and menu rows.
// A failed save raises Exception with the writer's messages.
void SaveDemoDesign(DemoDesign &design, const QString &databaseName, QObject *owner);

// Whether the company holds the document type; the open connection of that name (Exception when there is none).
bool HasDemoType(const QString &databaseName, const QString &transId);
TDatabase &DemoConnection(const QString &databaseName);

// The option type of a type's menu row, set as Access Control's "Set Option Type" sets it and saved by its model.
void SetDemoOptionType(const QString &databaseName, const QString &transId, const QString &optionType);
// The record id of a master row by its name column; raises Exception when there is none.
double DemoMasterId(const QString &databaseName, const QString &table, const QString &nameColumn, const QString &name);

// The designs, in the order they must be saved (the invoice looks up the masters); the accounts last.
std::vector<std::unique_ptr<DemoDesign>> DemoDocumentDesigns();

// Options added to the demo menu as Access Control's "Add Option" > "Utility" adds them, with the caption typed over
// the new node's; an option of that caption in its folder is kept as it is.
struct DemoMenuOption
{
    int folder;
    QString caption;
};
void AddDemoMenuOptions(const QString &databaseName, const QList<DemoMenuOption> &options);
// Whether one of the options is not in its folder.
bool LacksDemoMenuOption(const QString &databaseName, const QList<DemoMenuOption> &options);

// The menu folders the designs are saved under (rows of the demo menu).
inline constexpr int MastersFolderId = 1;
inline constexpr int TransactionsFolderId = 12;
inline constexpr int AccountsFolderId = 13;
inline constexpr int UtilitiesFolderId = 14;
// The account master tree's type ("Accounts", on the table MASTER).
inline const QString AccountsTransId = QStringLiteral("MAST");
// The journal voucher's type ("Journal Voucher", lines on the table TRANS2).
inline const QString JournalVoucherTransId = QStringLiteral("JV");

inline constexpr int ReportsFolderId = 4;

// Whether the company holds an IView of that name.
bool HasIView(const QString &databaseName, const QString &name);
// An IView of one SQL under Reports, headed by its caption, with a grand total.
void DescribeIView(TReport &report, TSQL &sql, const QString &caption, const QString &queryName, const QString &sqlText);
// A subtotal each time the column's value changes, its footer naming the value.
void DescribeSubtotals(TReportBlock &block, const QString &column);

struct IViewColumn
{
    const char *name, *heading, *type;
    int width, decimals;
    bool total, hidden;
};

// The columns of an IView's one SQL, numbered in their order.
std::vector<std::unique_ptr<TReportCol>> IViewColumns(TSQL &sql, std::initializer_list<IViewColumn> cols);
// Saves an IView through the query writer, which also writes its menu row under the report's folder; a failed save
// raises Exception with the writer's messages.
void SaveIView(const QString &databaseName, QObject *owner, TReport &report, TSQL &sql,
               const std::vector<std::unique_ptr<TReportCol>> &columns, const QList<TReportComponent *> &rest);

// Makes the missing types on an open connection of the company and enters the documents of the masters it made.
// The writer's own menu rows replace the hand-made rows of an older demo ("Customers", "Items" without a type).
// Answers the descriptions of the types made. A failed save raises Exception with the writer's messages.
QStringList MakeDemoDocuments(const QString &databaseName);

// Whether the company lacks one of the demo's types, folders or IViews or the clerk, or still has an older demo's
// or the installation's hand-made rows.
bool LacksDemoDocuments(const QString &databaseName);

// The company step of the demo installation: LacksDemoDocuments, then MakeDemoDocuments, the statement markings and
// "Renumbering" (folder "Accounts") and "Tool Kit", "Print Tree" and "Print File" (folder "Utilities"), the Tool Kit's
// utilities (DemoToolKit.h), and the user category "Clerks" (department "Office") with the user "clerk", who sees the
// options of Masters and Transactions only.
DemoCompanyStep CompleteDemoCompany();

// The demo installation with its document types: MakeDemoInstallation with CompleteDemoCompany as its step.
TDemoInstallation MakeDemoCompany(const QString &root, const QString &templateFile, const QString &password = QString(),
                                  int passwordIterations = DefaultPasswordIterations);
