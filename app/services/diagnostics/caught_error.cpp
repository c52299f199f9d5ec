#include "services/diagnostics/caught_error.h"

#include <QUnhandledException>

#include <cxxabi.h>

#include <typeinfo>

namespace CaughtError {

std::exception_ptr unwrapped(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const QUnhandledException &wrapper) {
        if (wrapper.exception())
            return wrapper.exception();
    } catch (...) {
    }
    return error;
}

LoggedError logged(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return LoggedError::from(e);
    } catch (...) {
        const std::type_info *type = abi::__cxa_current_exception_type();
        const QString name = type ? LoggedError::readableTypeName(type->name()) : QStringLiteral("unknown");
        return {name, name};
    }
}

QString text(const std::exception_ptr &error)
{
    return logged(error).text;
}

} // namespace CaughtError
