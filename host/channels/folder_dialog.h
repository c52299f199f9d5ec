#pragma once

#include <QString>

#include <functional>
#include <optional>

struct FolderRequest {
    QString prompt;  // the confirm button's text
    QString message; // the line telling the user what to choose
    QString startAt; // the folder shown first; empty for the dialog's own choice
};

// Answers exactly once: the chosen folder's path, or nothing when the user does
// not confirm.
using FolderAnswer = std::function<void(std::optional<QString>)>;

// Asks the user for a folder; the grant channel takes this so that tests can
// stand in for the user.
using FolderPicker = std::function<void(const FolderRequest &, FolderAnswer)>;

// Qt's folder dialog, modal to the application: folders only, hidden ones
// shown, no new folders. Returns at once; the answer comes when it closes.
void pickFolderWithDialog(const FolderRequest &request, FolderAnswer answer);
