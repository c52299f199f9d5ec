#pragma once

#include <optional>
#include <string>

// The floor of reading Word and Excel documents: the file read whole, the central
// directory walked by hand, the parts wanted inflated with zlib and scanned once for
// their text elements. Checks nothing a well-made document does not need; the
// benchmark compares its text with the program's before timing it.
class OfficeFloor {
public:
    OfficeFloor();
    ~OfficeFloor();
    OfficeFloor(const OfficeFloor &) = delete;
    OfficeFloor &operator=(const OfficeFloor &) = delete;

    // UTF-8 text as the program gives it; absent when the document cannot be read.
    std::optional<std::string> text(const char *path, bool workbook);

private:
    struct State;
    State *state_;
};
