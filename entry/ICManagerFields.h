#pragma once
// The three field controls of a scroll-box frame seen alike by the field runtime: an edit, a memo or a
// pick-from-list edit, its read-only state, and its enter and exit processing run without the focus.
#include "entry/FieldControl.h"
#include "entry/KorvexEdit.h"
#include "entry/KorvexMemo.h"
#include "entry/UFromListEdit.h"

namespace ICManagerFields {

// The field control behind a widget, or none for other widgets (labels, grids, pictures).
inline TFieldControl *AsField(QWidget *w)
{
    if (auto *e = qobject_cast<TKorvexEdit *>(w))
        return e;
    if (auto *m = qobject_cast<TKorvexMemo *>(w))
        return m;
    if (auto *l = qobject_cast<TFromListEdit *>(w))
        return l;
    return nullptr;
}

inline bool IsReadOnly(QWidget *w)
{
    if (auto *e = qobject_cast<TKorvexEdit *>(w))
        return e->Readonly();
    if (auto *m = qobject_cast<TKorvexMemo *>(w))
        return m->Readonly();
    if (auto *l = qobject_cast<TFromListEdit *>(w))
        return l->ReadOnly();
    return false;
}

// Runs the field's enter and exit processing as if the user had passed through it, with its after-exit hook
// detached so that no walk starts from it.
inline void RunEnterExit(QWidget *w)
{
    TFieldControl *field = AsField(w);
    if (!field)
        return;
    TAfterExitHook hook = std::move(field->OnAfterExit);
    field->OnAfterExit = nullptr;
    struct Reattach
    {
        TFieldControl *field;
        TAfterExitHook &hook;
        ~Reattach() { field->OnAfterExit = std::move(hook); }
    } reattach{field, hook};
    if (auto *e = qobject_cast<TKorvexEdit *>(w)) {
        e->RunDoEnter();
        e->RunDoExitUnchecked();
    } else if (auto *m = qobject_cast<TKorvexMemo *>(w)) {
        m->RunDoEnter();
        m->RunDoExitUnchecked();
    } else if (auto *l = qobject_cast<TFromListEdit *>(w)) {
        l->RunDoEnter();
        l->RunDoExitUnchecked();
    }
}

// The widget that takes the focus for a field control.
inline QWidget *FocusTarget(QWidget *w)
{
    if (auto *l = qobject_cast<TFromListEdit *>(w))
        return l->InnerEdit;
    return w;
}

} // namespace ICManagerFields
