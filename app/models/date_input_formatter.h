#pragma once

#include <QString>

// A date field's text with its cursor.
struct DateEditValue {
    QString text;
    int cursor = 0;

    friend bool operator==(const DateEditValue &, const DateEditValue &) = default;
};

// Runs on every edit of a date field: shapes the new text, refuses keystrokes that would
// lose digits, and places the cursor after the digit it followed.
class DateInputFormatter {
public:
    static DateEditValue formatEditUpdate(const DateEditValue &oldValue, const DateEditValue &newValue);
};
