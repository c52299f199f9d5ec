/*
 * Converts index states to stored names and back through one table; its order must match
 * IndexState, because the enum value is the index.
 */
#include "index_state.h"

#include "enum_names.h"

namespace {

const std::array<QString, 6> kNames = {
    QStringLiteral("pending"),    QStringLiteral("indexed"),           QStringLiteral("missing"),
    QStringLiteral("unreadable"), QStringLiteral("passwordProtected"), QStringLiteral("unsupported"),
};

} // namespace

QString nameOf(IndexState state)
{
    return nameIn(kNames, state);
}

std::optional<IndexState> indexStateNamed(const QString &name)
{
    return valueNamed<IndexState>(kNames, name);
}
