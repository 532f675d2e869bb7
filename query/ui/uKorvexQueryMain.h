#pragma once
// TfrmKorvexQuery: the window in which an end user sees an IView: three heading lines, the result grid, a status
// bar and a tool bar (the one built from the menu design table, else the fixed one). It owns its engine, its
// parameter form and its data module; ShowQuery opens it modeless from the option dispatcher, ShowQueryModal
// modally as a pick list over a document. Every handler shows an engine error through Dialogs and the window
// goes on.
#include "query/ResultGrid.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QStatusBar;
class QToolBar;
class QWidget;
class TFRMGenInputForm;
class TICManager;
class TICManagerFields;
class TKorvexEdit;
class TKorvexQuery;
class TKorvexQueryDM;
class TResultGridView;
class TfrmKorvexQueryParams;
class TPQSortAndGroupIV;
class TAutoGenSequence;
class TQuery;
class TQueryProvideData;

class TfrmKorvexQuery : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmKorvexQuery(QWidget *parent = nullptr);
    ~TfrmKorvexQuery() override;

    // Opens a window on the IView and shows it; none when the user cancelled the parameter form.
    static TfrmKorvexQuery *ShowQuery(const QString &name);
    // The same for a tree IView: the window works with a tree engine ("treequery") from its first level.
    static TfrmKorvexQuery *ShowTreeQuery(const QString &name);
    // Opens a pick-list window over the document for its row and shows it modally (also after a cancelled form).
    static void ShowQueryModal(const QString &name, QObject *manager, int row);

    TKorvexQuery &Engine() const { return *m_engine; }
    TfrmKorvexQueryParams &ParamsForm() const { return *m_params; }
    TResultGridView *Grid() const { return m_view; }
    const QString &QueryName() const { return m_queryName; }
    bool Modal() const { return m_modal; }

    // The engine of the window, wired to the grid, the parameter form and the window's hooks.
    virtual void CreateQuery();
    // The same with a tree engine, its pictures, its update lock around every fill and its search dialog.
    virtual void CreateTreeQuery();
    // Whether the window was opened for a tree query.
    bool TreeMode() const { return m_treeMode; }
    // A tool-bar button or menu item of the built tool bar.
    virtual void DispatchCommand(QObject *control);
    void BuildToolBar();
    void RegisterWindow();
    // "sortiview" and "groupby": the value rows re-ordered or grouped by the column, no SQL run.
    void SortByColumn(const QString &column, const QString &order);
    void GroupByColumn(const QString &column);
    // "Sort": the sort dialog over the definition's columns, then SortByColumn with its answer.
    void ShowSortDialog();
    // "Filter": the filter dialog; the expression it hands back is applied restricted.
    void ShowFilterDialog();
    // The grid filled again from the open result sets showing only the rows for which the expression gives "t"
    // (an empty one shows every row); no SQL runs. A restricted filter may call no function that runs SQL or
    // changes data. A filter that fails shows its message and the grid is filled again without it.
    void ApplyFilter(const QString &expression, bool restricted);
    void HideColumn(const QString &column);
    void UnhideColumn(const QString &column);
    void RefreshAfterDocument(bool saved);
    // The next and the prior level of the chain, the tool bar built again for the level reached.
    void GoNextLevel();
    void GoPriorLevel();
    // A tool-bar caption that is no command: the next query named by "NextQueryName" (a name and its kind,
    // "query", "treequery" or "entry"), QUERYMASTER.NextQueryName or the "NextQuery" column, opened on the engine of
    // its kind; a caption holding "previous", "prior" or "back" opens it as a move backwards.
    void DrillDown(const QString &caption);
    // The grid's row and column kept for the IView, and the cursor put back there (or on the first data row).
    void RememberPosition(qint64 queryMasterId);
    void RestorePosition(qint64 queryMasterId);
    // The id of the main row of a linked document's frame row.
    double MainRecordIdOfDetail(const QString &type, double link, double recordId);
    // "search": the tree search of a tree query, the grid search otherwise.
    void SearchTree();
    // The stored document behind the current row in its entry window; this window hides until it closes.
    void OpenSourceDocument();
    // "opentransform": the document option opened modally over the window with the row's and the parameters'
    // values as "Q_" variables, the record loaded when an id is given; the result runs again afterwards.
    void OpenTransaction(const QString &name, int top, int left, int height, int width, const QString &recordId);
    // The number in the column of the nearest value row at or above the current row; -1 when none.
    double ValueRowCell(int col) const;
    // Whether the current row shows anything in a visible column; the captions that leave the row pass always.
    bool RowHasData(const QString &caption) const;
    // The grid and the panels shown again from the engine's grid.
    void ShowResult();
    // Marks: a value row's mark toggled; every value row marked or unmarked as the all-marked state says.
    void ToggleMark(int row);
    void MarkAllRows();
    // The chart of the result grid (through the chart hook), the grid as a comma-separated file, as an .xlsx
    // workbook opened with the desktop's program and as an HTML page in the working folder.
    void ShowGraph();
    void SendToCsv();
    void SendToExcel();
    void SaveAsHtml();
    // The text in double quotes (inner ones doubled), a comma after it unless it is the last of the line.
    static QString CsvField(const QString &text, bool last);
    // The grid as a new Word document opened with the desktop's program.
    void SendToWord();

    // ---- The command table (uKorvexQueryCommands.cpp), shared by the dispatcher, the window's menus and its fixed
    // tool bar. A row: the caption (lower-cased, without "&"), whether the current row must hold data when a built
    // tool-bar control chooses it, and the operation; a row without one is traced as not available.
    struct TCommand
    {
        const char *Caption;
        bool RowCheck;
        void (TfrmKorvexQuery::*Run)();
    };
    static const std::vector<TCommand> &CommandTable();
    // Runs the command of that caption without its row check; false when no row has the caption.
    bool RunCommand(const QString &caption);
    // Called with the command's caption (or "a_seq" for a numbering entry) before it runs; answering true keeps
    // the operation from running. The tests record with it which command a control reached.
    std::function<bool(const QString &command)> BeforeCommand;
    // Whether a built menu entry starts the numbering of the marked rows, and that numbering.
    bool IsNumberingEntry(QObject *control) const;
    void NumberMarkedRows(const QString &caption);
    // The numbering command's operations: its series list bound like the IView's SQL; the marked rows numbered.
    void BindSequenceQuery(TQuery &query);
    void ApplyNumbering(TAutoGenSequence &sequence);
    // "Post": the stored document of every marked row posted again, each in its own transaction; every marked
    // row loses its mark.
    void PostMarkedRows();
    TQueryProvideData *Poster() const { return m_poster.get(); }

    // ---- The operations of the table that are the window's own handlers
    void SBLoadEntryDocClick();
    void SBPriorClick();
    void SBnextClick();
    void SBCloseClick();
    void SetparametersClick();
    void SBPrinterSettingClick();
    void MarkClick();
    void Mark_allClick();

    // ---- The panels (uKorvexQueryPanels.cpp)
    // "Set Factor": the factor panel over the grid, its entry admitting digits only; OK stores the factor in the
    // IView's definition and fills the grid again, Cancel stores nothing.
    void SetFactor1Click();
    void BtnFactorOkClick();
    void BtnFacorCancelClick();
    // "Group Iview": the group panel with the visible columns' headings; OK groups the rows by the chosen column.
    void MIGroupIVClick();
    void btn_GroupOkClick();
    void btn_GroupCancelClick();
    // The progress panel over the grid with the text; an empty text hides it.
    void ShowProgress(const QString &text);

    // ---- Printing
    // Runs the print command of the caption (lower-cased, without "&"); false when the caption is none of them.
    bool RunPrintCommand(const QString &caption);
    // The print commands: the report printed and previewed, in text mode to a file and the printer or the preview,
    // written into a file, a tree node's schedule, the marked rows' documents.
    void SMPrintClick() { RunPrintCommand(QStringLiteral("print report")); }
    void PreviewReport1Click() { RunPrintCommand(QStringLiteral("preview report")); }
    void SMDosPrintClick() { RunPrintCommand(QStringLiteral("print in dos mode")); }
    void PreviewinDosMode1Click() { RunPrintCommand(QStringLiteral("preview in dos mode")); }
    void SendToFile1Click() { RunPrintCommand(QStringLiteral("send to file")); }
    void SendToFileDos1Click() { RunPrintCommand(QStringLiteral("send to file dos")); }
    void SMprintSchClick() { RunPrintCommand(QStringLiteral("print schedule")); }
    void SMPreviewSchClick() { RunPrintCommand(QStringLiteral("preview schedule")); }
    void SMPrintDocClick() { RunPrintCommand(QStringLiteral("print document")); }
    void SMPreviewdocClick() { RunPrintCommand(QStringLiteral("preview document")); }
    // The grid as a graphic report or in text mode: "print", "preview" or "sendtofile" (to file).
    void PrintGraphic(const QString &mode, const QString &file);
    void PreviewReport();
    void PrintTextMode(const QString &mode, const QString &file);
    // A tree query's schedule: the branch below the current node expanded, as "row,level" entries of its groups.
    QStringList CollectScheduleRows();
    void PrintSchedule(bool preview, const QStringList &rows);
    // The stored documents of the marked rows in the document type's print formats.
    void PrintMarkedDocuments(bool print);
    // The longest text the engine kept for a grid column.
    QString WidestColumnText(int column) const;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    // Loads the IView of that name and runs it; false when the user cancelled its parameters.
    bool open(const QString &name);

private:
    // Runs the handler's work; an engine error is shown and the window stays usable.
    void guarded(const std::function<void()> &work);
    static TfrmKorvexQuery *openWindow(const QString &name, bool tree);
    void cellChanged();
    void applySkin();
    void hideForDocument();
    // The engine of the other kind becomes the window's (made when there is none); the current one is kept.
    void switchEngine(bool toTree);
    void wireEngine(TKorvexQuery &e);
    bool engineIsTree() const;
    // Shows the window as a dialog over the program until it goes.
    static void runModal(QWidget *window);
    // The in-grid actions of the scripts: the edit panel, the options menu and, in match mode, the match menu.
    void buildEditPanel();
    void wireStoreIView();
    void openEditPanel(const QString &caption, QChar type, const QString &text);
    void closeEditPanel();
    void commitEdit();
    void rebuildOptions();
    void showGridMenu(const QPoint &at);
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The window's menus, the fixed tool bar's handlers and the factor, group and progress panels.
    void buildCommandMenus();
    void buildPanels();

    std::unique_ptr<TKorvexQueryDM> m_dm;
    std::unique_ptr<TKorvexQuery> m_engine;
    // The engine of the other kind after a kind switch, with its own data module.
    std::unique_ptr<TKorvexQuery> m_spare;
    std::unique_ptr<TKorvexQueryDM> m_spareDm;
    TKorvexQueryDM *m_engineDm = nullptr;
    // Kind switches made forward: the query and kind left, and the number of levels then, so that Prior from the
    // first level of the other kind goes back to it.
    struct SwitchBack
    {
        QString Query;
        bool Tree = false;
        int Levels = 0;
    };
    QList<SwitchBack> m_switches;
    struct Position
    {
        qint64 QueryMasterId = 0;
        int Row = 0, Col = 0;
    };
    QList<Position> m_memory;
    std::unique_ptr<QDialog> m_treeSearch;
    bool m_treeMode = false;
    std::unique_ptr<TfrmKorvexQueryParams> m_params;
    std::unique_ptr<TICManagerFields> m_document;
    std::unique_ptr<TPQSortAndGroupIV> m_sorter;
    std::unique_ptr<TQueryProvideData> m_poster;   // made on the first post
    // The print state of the window (page set-up, the document filler), made on first use.
    struct PrintState;
    std::shared_ptr<PrintState> m_print;
    ResultGrid m_grid;
    QStringList m_levels, m_positions;
    QString m_queryName, m_firstQueryName;
    bool m_modal = false;
    bool m_firstShow = true;
    bool m_documentSaved = false;
    bool m_allMarked = false;   // which way "Mark All/UnMark All" went last
    QList<QWidget *> m_buttons, m_hiddenButtons;
    QStringList m_transactionVariables;

    QWidget *m_headingPanel = nullptr;
    QLabel *m_headings[3] = {};
    QToolBar *m_fixedBar = nullptr;   // tdToolBar
    QWidget *m_builtBar = nullptr;    // tlb: the builder lays its buttons out in a row of its own
    TResultGridView *m_view = nullptr;
    QStatusBar *m_status = nullptr;
    QLabel *m_rowPanel = nullptr;
    QLabel *m_countPanel = nullptr;
    QWidget *m_editPanel = nullptr;          // pnlEditPanel
    QLabel *m_editLabel = nullptr;           // lblPanelEdit1
    QWidget *m_editPlaceholder = nullptr;    // edPanelEdit1: where the edit goes
    TKorvexEdit *m_edit = nullptr;           // sivpedit, made on first use
    QWidget *m_editOk = nullptr, *m_editCancel = nullptr;
    QMenu *m_optionsPop = nullptr;           // OptionsPop: the grid's context menu and the scripts' options
    QMenu *m_matchMenu = nullptr;            // MatchQueryMenu: the grid's context menu in match mode
    QMenu *m_pmOptions = nullptr, *m_pmPrint = nullptr, *m_pmPreview = nullptr, *m_pmGraph = nullptr;
    QWidget *m_factorPanel = nullptr;        // PnlFactorBase
    QLineEdit *m_factorEdit = nullptr;       // EdFactor
    QWidget *m_groupPanel = nullptr;         // pnlgroup
    QComboBox *m_groupCombo = nullptr;       // combo_columnname
    QStringList m_groupColumns;              // the column names of the combo's items, in order
    QLabel *m_progress = nullptr;            // pnlProgress
};

// ShowQuery with the option dispatcher; ShowQueryModal, RefreshAfterDocument and ShowQueryWindow with the entry
// windows' hooks.
void RegisterQueryHandlers();

// Opens a voucher option as OpenEntryDocument opens an entry option (the voucher window registers it); the window
// is not shown. Without it a voucher document is not opened from a result row.
using TOpenVoucherHook = std::function<TFRMGenInputForm *(const QString &optionName, bool embedded, int top,
                                                          const QStringList &initialVars, int width, int height, int left)>;
void SetOpenVoucherHook(TOpenVoucherHook hook);
