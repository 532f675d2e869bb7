#pragma once
// Where the design-table writer and the physical-table creator report a save's progress. The designer's progress
// window implements it; tests record it. Every call is optional for the caller: a writer without one reports nothing.
#include <QString>
#include <QStringList>

class ISaveProgress
{
public:
    virtual ~ISaveProgress() = default;
    // A line of the message list.
    virtual void AddMessage(const QString &text) = 0;
    virtual void ShowDocumentName(const QString &name) = 0;
    virtual void ShowStatus(const QString &status, const QString &detail, const QString &message) = 0;
    // Database error texts that the window words in a friendlier way.
    virtual void SetKnownErrors(const QStringList &errors) = 0;
    // Empties the message list.
    virtual void ClearMessages() {}
    // Shows the window while the save runs; ShowModal shows it again for the user to read the messages and close.
    virtual void Show() {}
    virtual void ShowModal() {}
};
