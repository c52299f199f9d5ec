#pragma once

#include <stdexcept>

// A library that cannot be read as it is; what() says why, in one sentence for the user.
class UnreadableLibrary : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
