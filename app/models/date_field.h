#pragma once

#include <QDate>
#include <QString>

#include <optional>

// One typed day/month/year date of the date-range popover: reading it, saying what is
// wrong with it, and shaping it while it is typed. Days run from 1 January 2000 to
// today. Separators are "/", "-", "." and space.
namespace DateField {

// What is wrong with a complete date, and which characters to select so that the next
// keystroke replaces the wrong part.
struct Problem {
    QString message;
    int selectionStart = 0;
    int selectionEnd = 0;

    friend bool operator==(const Problem &, const Problem &) = default;
};

bool isSeparator(QChar c);
// The day the text names, when it is complete, real, from 2000 on and not after today.
std::optional<QDate> parse(const QString &text, const QDate &today);
// None while the date is incomplete or fine.
std::optional<Problem> problem(const QString &text, const QDate &today);
// dd/mm/yyyy when the text parses; otherwise the text unchanged.
QString normalise(const QString &text, const QDate &today);
// The text form of a day ("05/03/2024"); empty for none.
QString asField(const std::optional<QDate> &day);
// The text shaped while typing; separatorsBeforeCursor (0 to 2) decides which of day and
// month are zero-padded.
QString format(const QString &text, int separatorsBeforeCursor);

} // namespace DateField
