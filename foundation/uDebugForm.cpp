#include "foundation/uDebugForm.h"
