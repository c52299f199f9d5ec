#pragma once

#include <QString>

// The page's style sheet, byte for byte; ends with a line feed.
QString htmlExportStyleSheet();
