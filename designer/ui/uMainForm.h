#pragma once
// The designer's main window: a bar across the top of the screen with the menu bar, two rows of command buttons and
// the tool box. After the login it loads the project's terminology and the design defaults, then dispatches every
// command. It tracks one open editor (visual designer, text interface or IView designer) through EditMode and
// EditorKind and closes it, with its save question, before another one opens or another project is opened. The
// editors and tool windows come from the factories of BuilderServices(); a command whose factory is not
// registered does nothing.
#include "designer/ui/DesignServices.h"
#include "designer/ui/UDesignerPassWordWindow.h"

#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include <memory>
#include <vector>

class QAction;
class QButtonGroup;
class QMenu;
class QSplitter;
class QTabBar;
class QTextEdit;
class QToolBar;
class QToolButton;
class TFormwrightDM;
class TStoreProperty;

class TfrmBuilder : public QMainWindow
{
    Q_OBJECT
public:
    explicit TfrmBuilder(QWidget *parent = nullptr);
    ~TfrmBuilder() override;

    // The data module, created after the main window by the main block.
    void SetDataModule(TFormwrightDM *dm) { m_dm = dm; }
    TFormwrightDM *DataModule() const { return m_dm; }
    // Showing the window runs the login (the main block); tests of the commands sign in themselves.
    bool LoginOnShow = true;

    bool GroupStructureMode = false;
    QString ProjectID;
    QString EditMode;
    QString EditorKind;
    bool IViewDesignerClosed = true;
    TDosConversionContext DosContext;

    // Start-up: the login (queued after the window is shown), then StartUp with the login's project box text.
    void FormShow();
    void StartUp(const QString &projectText);
    void LoadTerminology();
    void SetDesignDefaults();

    // Closes the open editor first: full (an IView designer too) or document-only. True when no editor is open
    // afterwards; false when the user kept it (cancelled its save question, or the save failed).
    bool CloseOpenEditor(bool full);
    void CloseEditor();
    void SyncToolBox();
    void ResetIViewTools();
    // The chosen TransId or ""; sets GroupStructureMode by the chosen row's document type.
    QString PickDocument(const QString &caption, const QString &condition);
    QString PickIView();
    void RemoveDocument();
    void ConnectToProject();

    // Commands.
    void tbnNewClick();
    void tbnNewTIClick();
    void tbnOpenTStructDClick();
    void tbnopenTStructTIClick();
    void mnuNewMatchDocClick();
    void Open2Click();
    void tbnNewIViewClick();
    void tbnOpenIViewClick();
    void tbnSaveClick();
    void mnuIViewSaveClick();
    void mnuGroupStructureSaveClick();
    void mnuTStructRemoveClick();
    void mnuGroupStructureRemoveClick();
    void mnuIViewRemoveClick();
    void CopyTo(bool iview);
    void mnuValidityCheckClick();
    void UserRights1Click();
    void mnuLibraryClick();
    void mnuCreateProjectClick();
    void btnShowHideFrames1Click();
    void OpenKorvex65TStruct1Click();
    void MapFields1Click();
    void MigrateMasterData1Click();

    // The open editors (null when none) and windows of the moment.
    IVisualDesigner *VisualDesigner() const { return m_designer.get(); }
    ITextInterface *TextInterface() const { return m_ti.get(); }
    IReportDesigner *ReportDesigner() const { return m_report.get(); }
    IInspectorWindow *InspectorWindow() const { return m_inspector.get(); }
    Designer::TFPassWord *LoginForm() const { return m_login; }

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Kind { Designer, TextInterface, Report };

    void buildMenus();
    void buildToolBars();
    void placeOnScreen();
    // Connects an action or button to a command; a database error inside the command is shown and the window
    // stays usable.
    void onTriggered(QAction *action, void (TfrmBuilder::*command)());
    void onClicked(QToolButton *button, void (TfrmBuilder::*command)());
    void run(const std::function<void()> &command);

    void LoginFinished(int result);
    void ReLoginFinished();
    void pressArrow();
    // The Object Inspector for the editor about to open.
    void openInspector(const QString &kind, bool groupStructure);
    TEditorContext editorContext(Kind kind);
    void editorClosed(Kind kind);
    bool editorOpen() const { return EditMode != QLatin1String("NOTHING"); }
    bool designerOpen() const { return editorOpen() && EditorKind == QLatin1String("DESIGNER") && m_designer; }
    bool textInterfaceOpen() const { return editorOpen() && EditorKind == QLatin1String("TI") && m_ti; }
    bool reportOpen() const { return m_report && !IViewDesignerClosed; }
    void openVisualDesigner(const QString &mode, const QString &transId);
    QString pickDocumentToOpen();
    void bindStore(TStoreProperty &store);
    void openTextInterface(const QString &mode, bool groupStructure, const QString &transId, bool clearDos);
    bool freeIViewTree();
    void openReport(const QString &mode, const QString &name, bool treeOpen);
    void documentTool(const QString &kind, int width, int height, bool fixedSize, const QString &tiRow);
    void reportTool(const QString &kind);
    void placeToolWindow(QWidget *window);
    void showToolWindow(QPointer<QWidget> &window, const std::function<QWidget *(QWidget *)> &factory);
    void applyHints();

    TFormwrightDM *m_dm = nullptr;
    QPointer<Designer::TFPassWord> m_login;
    std::unique_ptr<IInspectorWindow> m_inspector;
    std::unique_ptr<IVisualDesigner> m_designer;
    std::unique_ptr<ITextInterface> m_ti;
    std::unique_ptr<IReportDesigner> m_report;
    // Editors and inspectors that reported their close, freed once control is back in the event loop.
    std::vector<std::unique_ptr<IDesignEditor>> m_closedEditors;
    std::vector<std::unique_ptr<IInspectorWindow>> m_closedInspectors;
    QPointer<QWidget> m_userManager;
    QPointer<QWidget> m_library;

    QMenu *mnuTStruct = nullptr;
    QMenu *mnuGroupStructure = nullptr;
    QMenu *mnuMigration = nullptr;
    QMenu *mnuIViews = nullptr;
    QAction *ShowCoordinates1 = nullptr;
    QAction *ShowContents1 = nullptr;
    QAction *Align1 = nullptr;
    QAction *Size1 = nullptr;
    QAction *LockControls1 = nullptr;
    QAction *mnuViewPropertyBox = nullptr;
    QWidget *pnlCmdsBox = nullptr;
    QToolBar *tlbCmds1 = nullptr;
    QToolBar *tlbCmds2 = nullptr;
    QSplitter *sptCmdsTools = nullptr;
    QWidget *pnlToolBox = nullptr;
    QTabBar *tabToolBox = nullptr;
    QToolBar *tlbEDocTools = nullptr;
    QToolBar *tlbReportTools = nullptr;
    QButtonGroup *m_docTools = nullptr;
    QButtonGroup *m_reportTools = nullptr;
    QToolButton *tbnArrow = nullptr;
    QToolButton *tbnIviewPointer = nullptr;
    QToolButton *btnShowHideFrames1 = nullptr;
};
