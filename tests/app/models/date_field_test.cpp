#include "models/date_field.h"
#include "models/date_input_formatter.h"
#include "support/qt_print.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

const QDate kToday(2024, 6, 15);

// One key into a date field: '<' moves the cursor left, '\b' deletes before the cursor,
// '\x7f' after it; anything else is inserted at the cursor.
DateEditValue press(const DateEditValue &field, QChar key)
{
    DateEditValue edited = field;
    if (key == QLatin1Char('<')) {
        edited.cursor = std::max(0, field.cursor - 1);
        return edited;
    }
    if (key == QLatin1Char('\b')) {
        if (field.cursor == 0)
            return field;
        edited.text.remove(field.cursor - 1, 1);
        edited.cursor -= 1;
    } else if (key == QLatin1Char('\x7f')) {
        edited.text.remove(field.cursor, 1);
    } else {
        edited.text.insert(field.cursor, key);
        edited.cursor += 1;
    }
    return DateInputFormatter::formatEditUpdate(field, edited);
}

} // namespace

// Each case types its keys one at a time into an empty field (or pastes them as one
// edit), then reads the field as the popover does.
TEST(DateFieldTest, TypingShapesTheTextAndReadsTheDate)
{
    struct Case {
        const char *what;
        QString keys;
        QString text;
        int cursor;
        std::optional<QDate> parsed;
        std::optional<DateField::Problem> problem;
        bool paste = false;
    } cases[] = {
        {"a separator after one digit pads the day", "5/", "05/", 3, {}, {}},
        {"two digits make the day and a slash at once", "12", "12/", 3, {}, {}},
        {"eight digits make the whole date", "12032024", "12/03/2024", 10, QDate(2024, 3, 12), {}},
        {"45 is not a day: the 5 is refused", "45", "4", 1, {}, {}},
        {"31 is a day", "31", "31/", 3, {}, {}},
        {"13 is not a month: the 3 is refused", "1313", "13/1", 4, {}, {}},
        {"a ninth digit changes nothing", "120320245", "12/03/2024", 10, QDate(2024, 3, 12), {}},
        {"a separator after the month pads it", "5/3/", "05/03/", 6, {}, {}},
        {"a month waits for its second digit", "05/1", "05/1", 4, {}, {}},
        {"an incomplete date has no problem and no date", "0503", "05/03/", 6, {}, {}},
        {"a two-digit year is this century", "05/03/24", "05/03/24", 8, QDate(2024, 3, 5), {}},
        {"Backspace over a slash takes the digit before it", "12\b", "1", 1, {}, {}},
        {"Backspace after the month's slash", "1203\b", "12/0", 4, {}, {}},
        {"Backspace inside the year leaves a two-digit year",
         "12032024\b\b",
         "12/03/20",
         8,
         QDate(2020, 3, 12),
         {}},
        {"Delete inside the year", "12032024<<\x7f", "12/03/204", 8, {}, {}},
        {"a digit that would lose others is refused", "31/0<<<<5", "31/0", 0, {}, {}},
        {"a digit typed over the day keeps the rest",
         "01032024<<<<<<<<<\b1",
         "11/03/2024",
         1,
         QDate(2024, 3, 11),
         {}},
        {"30 days in April", "31042024", "31/04/2024", 10, {}, DateField::Problem{"April has 30 days", 0, 2}},
        {"February of a common year",
         "29022023",
         "29/02/2023",
         10,
         {},
         DateField::Problem{"February 2023 has 28 days", 0, 2}},
        {"February of a leap year", "29022024", "29/02/2024", 10, QDate(2024, 2, 29), {}},
        {"before 2000", "01011999", "01/01/1999", 10, {}, DateField::Problem{"Dates start at 2000", 6, 10}},
        {"99 is 2099, not 1999",
         "050399",
         "05/03/99",
         8,
         {},
         DateField::Problem{"That day has not happened yet", 6, 8}},
        {"today", "15062024", "15/06/2024", 10, kToday, {}},
        {"tomorrow",
         "16062024",
         "16/06/2024",
         10,
         {},
         DateField::Problem{"That day has not happened yet", 6, 10}},
        {"dashes pasted: the cursor follows the digits",
         "5-3-2024",
         "05/03/2024",
         8,
         QDate(2024, 3, 5),
         {},
         true},
        {"dots pasted", "5.3.2024", "05/03/2024", 8, QDate(2024, 3, 5), {}, true},
        {"letters pasted are dropped", "1a2b0c3d2024", "12/03/2024", 10, QDate(2024, 3, 12), {}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        DateEditValue field;
        if (c.paste) {
            field = DateInputFormatter::formatEditUpdate(field, {c.keys, int(c.keys.size())});
        } else {
            for (const QChar key : c.keys)
                field = press(field, key);
        }
        EXPECT_EQ(field.text, c.text);
        EXPECT_EQ(field.cursor, c.cursor);
        EXPECT_EQ(DateField::parse(field.text, kToday), c.parsed);
        const std::optional<DateField::Problem> problem = DateField::problem(field.text, kToday);
        EXPECT_EQ(problem.has_value(), c.problem.has_value());
        if (problem && c.problem) {
            EXPECT_EQ(problem->message, c.problem->message);
            EXPECT_EQ(problem->selectionStart, c.problem->selectionStart);
            EXPECT_EQ(problem->selectionEnd, c.problem->selectionEnd);
        }
    }
}

// What a field shows once it loses focus, for texts that were not typed through the
// formatter.
TEST(DateFieldTest, NormalisingWritesParsedDatesInFull)
{
    struct Case {
        QString text;
        QString normalised;
    } cases[] = {
        {"5-3-2024", "05/03/2024"},
        {"5.3.2024", "05/03/2024"},
        {"5 3 24", "05/03/2024"},
        {"05032024", "05/03/2024"},
        {"05/03", "05/03"},
        {"31/04/2024", "31/04/2024"},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DateField::normalise(c.text, kToday), c.normalised) << c.text.toStdString();
    EXPECT_EQ(DateField::asField(QDate(2000, 1, 9)), "09/01/2000");
    EXPECT_EQ(DateField::asField(std::nullopt), "");
}
