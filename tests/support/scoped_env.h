#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <optional>
#include <utility>

// Sets (or, with no value, unsets) one environment variable for a scope and puts the
// previous state back at its end, also when an assertion ends the test early.
class ScopedEnv {
public:
    ScopedEnv(const char *name, const std::optional<QByteArray> &value)
        : name_(name), saved_(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt)
    {
        apply(value);
    }
    ~ScopedEnv() { apply(saved_); }

    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
    void apply(const std::optional<QByteArray> &value) const
    {
        if (value)
            qputenv(name_, *value);
        else
            qunsetenv(name_);
    }

    const char *name_;
    std::optional<QByteArray> saved_;
};
