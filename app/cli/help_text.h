#pragma once

#include <QString>

// What the command line prints about itself, from the man pages' sources.
namespace HelpText {

// `larkvault --help`: the options of the window and of `export`, examples, exit statuses.
QString program();
// `larkvault export --help`.
QString exportCommand();
// The usage of `export` and where to read more, after a usage error.
QString exportUsage();
// `larkvault --version`: "Larkvault 1.2.3 (build 45)".
QString version();

} // namespace HelpText
