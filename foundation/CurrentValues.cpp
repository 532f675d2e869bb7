/*
 * Holds the one instance that Current() hands out by reference.
 */
#include "foundation/CurrentValues.h"

namespace {
CurrentValues g_current;
}

CurrentValues &Current()
{
    return g_current;
}

void SetCurrent(const CurrentValues &values)
{
    g_current = values;
}
