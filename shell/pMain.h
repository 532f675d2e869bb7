#pragma once
// The runtime's main window TKorvexForm: a borderless bar of 71 + 2 pixels docked across the top of the work area
// with the title bar (title, company and financial year, user), the tool row (Menu, Change Password, Help, About)
// and the option bar (option search with Go and Find, and the switch box of the open windows). Showing it runs the
// login; the first activation after it opens the backdrop and the menu explorer. It plugs the company dialogs' login
// and explorer hooks in (CompanyHooks) and registers their options with the dispatcher.
#include "foundation/uCompany.h"
#include "foundation/uMakeMainMenu.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

class QAction;
class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;
class TFPassWord;
class TfmBackGround;
class TfmIconbackground;
class TfrmDebug;

class TKorvexForm : public QWidget
{
    Q_OBJECT
public:
    explicit TKorvexForm(QWidget *parent = nullptr);
    ~TKorvexForm() override;

    static TKorvexForm *Instance();

    bool LoggedIn = false;
    QList<TFunctionNodeRec> MenuNodes;

    void RunLoginSequence();
    // Stops the program when the company needs a newer runtime; false then.
    bool CheckRequiredVersion();
    void ShowCompanyCaption();
    void FormActivate();
    void DockMainForm();

    void RegisterOpenWindow(QWidget *window, const QString &kind, const QString &caption, QWidget *toolBar);
    void RemoveOpenWindow(QWidget *window);
    void CloseOpenWindow(QWidget *window);
    void ShowToolPanel(QWidget *window, QWidget *toolBar);

    void OnTreeOption(const QString &menuPath, const QString &optionType);
    void OnMenuOption(QObject *menuItem);

    TfmBackGround *Explorer() const;
    TfmIconbackground *Backdrop() const;
    TfrmDebug *TraceWindow() const;
    TFPassWord *LoginForm() const;

    void sbtnMenuClick();
    void sbtnChangePasswordClick();
    void sbtnAboutClick();
    void OptionGo();
    void FindInMenuTree();
    void SwitchGo();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void ApplyMainFormSkin();
    void LoginFinished(int result);
    // Reads the branding file into the login form's logo (and the title bar's, when asked); false when it cannot
    // be read, and the program is ending then.
    bool ReadBranding(TFPassWord &login, QImage *titleBarLogo = nullptr);
    // The login over the running program for a company switch, and the sign-in check that a deletion asks for.
    TCompanyLoginResult SwitchLogin();
    bool CheckLogin(const QString &companyId, const QString &databaseName);
    // The menu explorer and the option box for the company and user signed in to now.
    void RebuildExplorer();
    void FillOptionBox();
    void pnlSearchResize();
    void RefreshSwitchBox();
    void SendToolBarHome();
    void SetSwitchPanelVisible(bool visible);
    QAction *addAction(const QString &name, const QKeySequence &key, void (TKorvexForm::*slot)());
    void actSelectOption();
    void actSelectSwitch();
    void actOptionGo();
    void actdebug();
    void MinimizeApplication();
    void RestoreApplication();

    bool m_loginStarted = false;
    bool m_closed = false;
    QPointer<TFPassWord> m_login;
    QPointer<TfrmDebug> m_debug;
    QPointer<TfmBackGround> m_explorer;
    QPointer<TfmIconbackground> m_backdrop;
    QPointer<QWidget> m_currentToolBar;
    // Each tool bar's home: the part of its window it is given back to.
    QHash<QWidget *, QPointer<QWidget>> m_toolBarHomes;
    // The program's windows hidden while the bar is minimised.
    QList<QPointer<QWidget>> m_hiddenWhileMinimised;
    // The program's window other than the bar that had the focus last (a click on the bar's minimise image gives
    // the bar the focus first), and the one that had it when the bar was minimised, given it back on restoring.
    QPointer<QWidget> m_lastActive;
    QPointer<QWidget> m_activeWhenMinimised;

    QWidget *pnlTitleBar;
    QLabel *imgTitleBarLogo;
    QLabel *imgDeveloperLogo;
    QLabel *lblKorvexTitle;
    QLabel *lblCompName;
    QLabel *stUserName;
    QToolButton *imgMin;
    QToolButton *imgClose;
    QToolButton *sbtnMenu;
    QToolButton *sbtnChangePassword;
    QToolButton *sbtnHelp;
    QToolButton *sbtnAbout;
    QWidget *pnlSearch;
    QLabel *lblOption;
    QComboBox *cboOption;
    QToolButton *sbtnOptionGo;
    QToolButton *sbtnFindInMenuTree;
    QWidget *pnlSwitch;
    QLabel *lblSwitch;
    QComboBox *cboSwitch;
    QToolButton *sbtnSwitchGo;
    QWidget *pnlTb;
    QPushButton *btnOptionGo;
    QPushButton *btnFind;
    QPushButton *btnSwitchGo;
};
