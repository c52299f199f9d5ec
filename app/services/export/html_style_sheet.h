#pragma once

#include <QString>

// The page's style sheet, byte for byte; ends with a line feed.
QString htmlExportStyleSheet();
// The rules for notices, quoted replies and the notes under a message, added only to
// pages that hold them; ends with a line feed.
QString htmlExtrasStyleSheet();
