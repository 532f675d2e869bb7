#pragma once
// The dialog service of the programs: message boxes, questions, input boxes and file dialogs as Qt windows.
#include "platform/Dialogs.h"

class DialogsWindow : public Dialogs
{
public:
    void ShowMessage(const QString &text) override;
    int MessageDlg(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons) override;
    bool InputQuery(const QString &caption, const QString &prompt, QString &value) override;
    QString OpenFileName(const QString &title, const QString &folder, const QString &filter) override;
    QString SaveFileName(const QString &title, const QString &folder, const QString &filter) override;
    QString SelectDirectory(const QString &title, const QString &startFolder) override;
    void Beep() override;

    // "Text files|*.txt;*.log|All|*.*" becomes "Text files (*.txt *.log);;All (*)".
    static QString QtFilter(const QString &filter);
};
