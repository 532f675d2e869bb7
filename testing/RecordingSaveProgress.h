/*
 * Stands in for the progress display without any window: texts go into public lists and clear and
 * show calls into counters, which a test reads after the save.
 */
#pragma once
// A save-progress sink for tests: keeps every call as a line, in order.
#include "repository/ISaveProgress.h"

class RecordingSaveProgress : public ISaveProgress
{
public:
    QStringList Messages;    // AddMessage texts
    QStringList Statuses;    // "status|detail|message"
    QStringList DocumentNames;
    QStringList KnownErrors;
    int Clears = 0;          // ClearMessages calls
    int Shows = 0;
    int ModalShows = 0;

    void AddMessage(const QString &text) override { Messages << text; }
    void ShowDocumentName(const QString &name) override { DocumentNames << name; }
    void ShowStatus(const QString &status, const QString &detail, const QString &message) override
    {
        // Parts are joined without escaping, so "a", "" and "b" give "a||b".
        Statuses << status + QLatin1Char('|') + detail + QLatin1Char('|') + message;
    }
    // Replaces the list, so only the last call's errors remain.
    void SetKnownErrors(const QStringList &errors) override { KnownErrors = errors; }
    void ClearMessages() override
    {
        ++Clears;
        Messages.clear();
    }
    void Show() override { ++Shows; }
    void ShowModal() override { ++ModalShows; }
};
