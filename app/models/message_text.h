#pragma once

#include <QString>

#include <optional>

// The one cleaning rule for decoded message texts: plug-in placeholders such as
// "$(kIMTranscriptPluginBreadcrumbText)" are removed with at most one following
// white-space character. Safe to call from any thread.
class MessageText {
public:
    static QString clean(const QString &text);
    static std::optional<QString> clean(const std::optional<QString> &text);
};
