#pragma once
// What the window tests of several folders do around the runtime's data module: signing it in to a company on a
// connection of its own, ending it, and deleting the windows a test left open.
#include "foundation/UPDM.h"
#include "foundation/uConnection.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

// Connects the data module to the company and registers its connection, as the runtime does after a login.
inline ::testing::AssertionResult SignInCompany(TPDM &pdm, const QString &company, const QString &file)
{
    if (!pdm.Connect(company, file))
        return ::testing::AssertionFailure() << "cannot connect to " << file.toStdString();
    if (!RegisterConnection())
        return ::testing::AssertionFailure() << "cannot register the connection";
    return ::testing::AssertionSuccess();
}

// Releases the connection of a signed-in data module and deletes it.
inline void EndDataModule(std::unique_ptr<TPDM> &pdm)
{
    if (pdm && pdm->KorvexDB.Connected())
        ReleaseConnection();
    if (pdm && TPDM::Instance() == pdm.get())
        TPDM::SetInstance(nullptr);
    pdm.reset();
}

// Deletes the top-level windows a test left open (those `which` accepts, or every one without a parent); a window
// that goes with another's deletion is skipped.
inline void DeleteTopLevelWindows(const std::function<bool(QWidget *)> &which = {})
{
    QList<QPointer<QWidget>> windows;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (which ? which(w) : !w->parentWidget())
            windows << w;
    for (const QPointer<QWidget> &w : windows)
        delete w.data();
}

// The first visible top-level window of that class; nullptr when none is shown.
template <class T>
T *VisibleTopLevel()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *t = qobject_cast<T *>(w); t && t->isVisible())
            return t;
    return nullptr;
}
