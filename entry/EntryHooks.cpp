/*
 * Keeps one process-wide hook table, created empty on first use.
 */
#include "entry/EntryHooks.h"

EntryHooks &EntryHooks::Instance()
{
    static EntryHooks hooks;
    return hooks;
}
