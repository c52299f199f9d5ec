#pragma once

#include <QString>

#include <functional>
#include <optional>

class AppState;
class QQuickView;

// LVT_SHOW: a state to bring the window to before a headless run captures it, for
// screenshots. "conversation" (the newest one open), "search:QUERY" (typed into the
// search field once the attachments have been read; "search:from:HANDLE QUERY" adds
// that person as a filter), "date-popover", "problem-report", "about";
// "export-progress" (the newest conversation being exported as PDF into
// HOME/Documents), "export-result" (its TXT export saved there), "preview:PATH" (the
// newest conversation open and that file in the preview panel), "backup-wrong-password"
// (an encrypted backup given at start-up, a wrong password tried in its dialog).
struct ShowRequest {
    enum class Kind {
        Home,
        Conversation,
        Search,
        DatePopover,
        ProblemReport,
        About,
        ExportProgress,
        ExportResult,
        Preview,
        BackupWrongPassword
    };

    Kind kind = Kind::Home;
    QString query;      // Search; the file's path for Preview
    QString fromHandle; // Search, may be empty

    // Absent for text that names no state.
    static std::optional<ShowRequest> parse(const QString &text);

    // Starts bringing the window there; reached runs once it shows it (at once for Home).
    void bringTo(AppState *state, QQuickView *view, std::function<void()> reached) const;
};
