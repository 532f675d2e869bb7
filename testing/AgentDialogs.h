#pragma once
// The dialogs of an agent program (a workstation driven by tests over its standard input): messages are kept, to
// be handed back with the answer of the command that showed them; questions are answered Cancel or No.
#include "platform/Dialogs.h"

#include <QStringList>

class AgentDialogs : public Dialogs
{
public:
    QStringList messages;

    void ShowMessage(const QString &text) override { messages << text; }
    int MessageDlg(const QString &text, TMsgDlgType, TMsgDlgButtons) override
    {
        messages << text;
        return mrCancel;
    }
    bool InputQuery(const QString &, const QString &, QString &) override { return false; }
    QString OpenFileName(const QString &, const QString &, const QString &) override { return QString(); }
    QString SelectDirectory(const QString &, const QString &) override { return QString(); }
    QString SaveFileName(const QString &, const QString &, const QString &) override { return QString(); }
};
