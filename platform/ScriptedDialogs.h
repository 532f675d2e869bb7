#pragma once
// The dialog service of tests: records every text shown (with its kind and buttons) and answers questions,
// input boxes and file dialogs from a queue of scripted answers, in order. Messages need no answer. A dialog
// with no scripted answer of its kind, or an answer that names a button the dialog does not have, goes to
// onUnexpected, which by default throws Exception("Unexpected dialog: <text>").
#include "platform/Dialogs.h"

#include <QList>
#include <deque>
#include <functional>

class ScriptedDialogs : public Dialogs
{
public:
    enum class Kind { Message, Confirmation, Input, OpenFile, SaveFile, Folder };

    struct Shown
    {
        Kind kind;
        QString text;                // message or prompt; the title of a file dialog
        TMsgDlgType type = TMsgDlgType::mtCustom;
        TMsgDlgButtons buttons = 0;
        QString caption;             // input caption
        QString folder;              // file dialogs; the start folder of a folder choice
        QString filter;              // file dialogs
    };

    ScriptedDialogs();
    ~ScriptedDialogs() override;

    // Installs itself as the program's dialog service for its lifetime (the previous one comes back after).
    void installAsService();

    // Scripted answers, taken in order.
    void answer(TModalResult result);                  // next confirmation
    void answerInput(const QString &value);            // next input box, confirmed
    void cancelInput();                                // next input box, cancelled
    void answerFile(const QString &path);              // next open or save file dialog; "" cancels
    void answerFolder(const QString &path);            // next folder choice; "" closes it without OK
    int pendingAnswers() const { return int(m_answers.size()); }

    const QList<Shown> &shown() const { return m_shown; }
    QStringList texts() const;                         // the text of every dialog shown, in order
    QStringList messages() const;                      // the text of every message shown, in order
    int beeps() const { return m_beeps; }
    void clear();

    std::function<void(const QString &text)> onUnexpected;

    void ShowMessage(const QString &text) override;
    int MessageDlg(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons) override;
    bool InputQuery(const QString &caption, const QString &prompt, QString &value) override;
    QString OpenFileName(const QString &title, const QString &folder, const QString &filter) override;
    QString SaveFileName(const QString &title, const QString &folder, const QString &filter) override;
    QString SelectDirectory(const QString &title, const QString &startFolder) override;
    void Beep() override { ++m_beeps; }

private:
    struct Answer
    {
        Kind kind;
        int result = mrNone;
        QString value;
        bool accepted = true;
    };

    // The next answer when it is of this kind; otherwise onUnexpected is called and nothing is taken.
    bool take(Kind kind, const QString &text, Answer &out);
    QString fileDialog(Kind kind, const QString &title, const QString &folder, const QString &filter);

    QList<Shown> m_shown;
    std::deque<Answer> m_answers;
    int m_beeps = 0;
    Dialogs *m_previous = nullptr;
    bool m_installed = false;
};
