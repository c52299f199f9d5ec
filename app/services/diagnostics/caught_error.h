#pragma once

#include "services/diagnostics/diagnostics_log.h"

#include <QString>

#include <exception>

// Errors caught at a service's or holder's edge, as text for the console and as the
// log takes them.
namespace CaughtError {
// The error inside QtConcurrent's QUnhandledException, or the error itself.
std::exception_ptr unwrapped(const std::exception_ptr &error);
// The error's own text; its type name when it has none.
QString text(const std::exception_ptr &error);
// Its readable type name and text, as the diagnostics log takes them.
LoggedError logged(const std::exception_ptr &error);
} // namespace CaughtError
