#include "designer/uValidation.h"
