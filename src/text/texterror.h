#pragma once

#include "text/apperror.h"

#include <QString>

// A text that is not the number or date it should be. Thrown by the text
// routines; an AppError like every other failure of a user action, so the
// one handler that shows AppError shows it too.
class TextError : public AppError
{
public:
    using AppError::AppError;
};
