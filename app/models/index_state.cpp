#include "index_state.h"

#include <array>

namespace {

const std::array<QString, 6> kNames = {
    QStringLiteral("pending"),    QStringLiteral("indexed"),           QStringLiteral("missing"),
    QStringLiteral("unreadable"), QStringLiteral("passwordProtected"), QStringLiteral("unsupported"),
};

} // namespace

QString nameOf(IndexState state)
{
    return kNames[static_cast<size_t>(state)];
}

std::optional<IndexState> indexStateNamed(const QString &name)
{
    for (size_t i = 0; i < kNames.size(); ++i) {
        if (kNames[i] == name)
            return static_cast<IndexState>(i);
    }
    return std::nullopt;
}
