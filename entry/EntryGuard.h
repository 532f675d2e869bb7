#pragma once
// The window guard lives in platform/ui, shared by every window target.
#include "platform/ui/Guard.h"
