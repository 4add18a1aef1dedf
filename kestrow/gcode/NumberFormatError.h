#pragma once

// Raised when a text that should hold a number does not; the message names the text so the
// operator can find it.

#include "core/Exceptions.h"

class NumberFormatError : public Exception {
public:
    using Exception::Exception;
};
