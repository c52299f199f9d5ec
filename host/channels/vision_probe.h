#pragma once

#include <QString>

#include <optional>

// `larkvault --probe-vision FILE`: recognises the text of one picture or PDF
// through the vision channel, as the application library would ask for it, and
// prints the lines found. For trying recognition without the window.
namespace VisionProbe {

// The FILE of the command line, when the probe was asked for.
std::optional<QString> requestedFile(int argc, char **argv);

// Needs the application object; returns the process's exit status.
int run(const QString &file);

} // namespace VisionProbe
