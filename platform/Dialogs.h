#pragma once
// The one way to message boxes, questions, input boxes and file dialogs. Engines raise their own messages
// through it too. Programs install the window implementation (platform_ui); tests install ScriptedDialogs.
#include <QString>
#include <QStringList>

// Message kinds and buttons of a confirmation, as the program's messages use them.
enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

enum TMsgDlgBtn : int {
    mbYes = 0x01, mbNo = 0x02, mbOK = 0x04, mbCancel = 0x08, mbAbort = 0x10, mbRetry = 0x20, mbIgnore = 0x40,
    mbAll = 0x80, mbNoToAll = 0x100, mbYesToAll = 0x200, mbHelp = 0x400
};
using TMsgDlgButtons = int;

// Answers of a dialog.
enum TModalResult : int {
    mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7, mrAll = 8,
    mrNoToAll = 9, mrYesToAll = 10
};

class Dialogs
{
public:
    virtual ~Dialogs() = default;

    virtual void ShowMessage(const QString &text) = 0;
    virtual int MessageDlg(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons) = 0;
    // Input box: answers false when cancelled; value holds the default on entry and the answer on return.
    virtual bool InputQuery(const QString &caption, const QString &prompt, QString &value) = 0;
    // File dialogs: the chosen path, or "" when cancelled. filter is in the "Text|*.txt|All|*.*" form.
    virtual QString OpenFileName(const QString &title, const QString &folder, const QString &filter) = 0;
    virtual QString SaveFileName(const QString &title, const QString &folder, const QString &filter) = 0;
    // Folder choice, starting at startFolder (the home folder when it is empty): the folder chosen with OK, or ""
    // when the dialog was closed otherwise.
    virtual QString SelectDirectory(const QString &title, const QString &startFolder) = 0;
    virtual void Beep() {}

    // The installed service; an unset service is a programming error reported at once.
    static Dialogs &instance();
    static void install(Dialogs *dialogs);   // not owned
    static bool installed();
};

// Shorthands used throughout the program.
inline void ShowMessage(const QString &text) { Dialogs::instance().ShowMessage(text); }
inline int MessageDlg(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons)
{
    return Dialogs::instance().MessageDlg(text, type, buttons);
}
