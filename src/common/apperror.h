#pragma once

// AppError lives with the text routines at the bottom of the layers, so that
// TextError can be one.
#include "text/apperror.h"
