#pragma once
// TMigrate: the master-data migration run from the DOS-era source into the open project. First the implementer's
// "before" script, then the master kinds in their fixed order (locations, units, parties, items, item groups),
// each a SELECT built from its conversion map rows and copied into the save tables of its document, then the
// "after" script.
//
// Each kind is one transaction: a failing kind stops the run with its own caption in the message, the kinds before
// it stay whole and the "after" script does not run. A kind whose map has no key mapping imports nothing and says
// so in the completion message.
//
// The scripts are "UserScriptsBefore.txt" and "UserScriptsAfter.txt" in the designer's program folder (the name
// found without regard to case): one statement per line, run on the project. A line with several statements is
// refused; a failing line does not stop the others, and the completion message lists it.
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TMigrate
{
public:
    // Opens the DOS source "dosdb" as the configuration file in programFolder describes it (throws Exception naming
    // a missing database) and fills the kinds.
    TMigrate(const QString &projectDatabaseName, const QString &programFolder);
    ~TMigrate();
    TMigrate(const TMigrate &) = delete;
    TMigrate &operator=(const TMigrate &) = delete;

    // "kind,document" per kind, in the order of the run.
    QStringList Kinds;
    // Progress: a kind's state (1 running, 2 done), the status texts, the progress bar.
    std::function<void(int kindIndex, int state)> KindState;
    std::function<void(const QString &text)> Status;
    std::function<void(int position, int maximum)> Progress;

    // Of the last run.
    QStringList FailedScriptLines; // "<file> line <n>: <statement>: <why>"
    QStringList Notes;             // kinds that imported nothing

    void AddKinds();
    void Run();
    void RunUserScripts(const QString &name);
    // "Completed." with the notes and the failed script lines.
    QString CompletionMessage() const;

private:
    QString m_project;
    QString m_programFolder;
    std::unique_ptr<QObject> m_dm; // owner of the run's named queries
};
