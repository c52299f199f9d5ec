/*
 * Reshapes a date field's text after an edit and works out where the cursor belongs.
 * formatEditUpdate bounds the cursor, then shaped formats the text through DateField and finds the
 * cursor again by counting digits or slashes, since formatting can shift indexes. A second pass
 * through shaped runs when an edit removed only separators and formatting put them back.
 */
#include "date_input_formatter.h"

#include "date_field.h"

#include <algorithm>

namespace {

int digitCount(QStringView text)
{
    return int(std::count_if(text.cbegin(), text.cend(), [](QChar c) { return c.isDigit(); }));
}

int separatorCount(QStringView text)
{
    return int(std::count_if(text.cbegin(), text.cend(), DateField::isSeparator));
}

// Just after the n-th slash; -1 when there are fewer.
int afterSlash(const QString &text, int n)
{
    int seen = 0;
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('/') && ++seen == n)
            return i + 1;
    }
    return -1;
}

// Just after the n-th digit; 0 for none, the end when there are fewer.
int afterDigit(const QString &text, int n)
{
    if (n == 0)
        return 0;
    int seen = 0;
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i).isDigit() && ++seen == n)
            return i + 1;
    }
    return int(text.size());
}

DateEditValue shaped(const DateEditValue &oldValue, const QString &text, int cursor)
{
    const QStringView beforeCursor = QStringView(text).left(cursor);
    const int separators = separatorCount(beforeCursor);
    const bool growing = text.size() > oldValue.text.size();
    const bool typedSeparator = growing && cursor > 1 && DateField::isSeparator(text.at(cursor - 1));
    const QString formatted = DateField::format(text, std::clamp(separators, 0, 2));
    // Growing text that ends up with fewer digits than before is refused whole, old cursor
    // included.
    if (growing && digitCount(formatted) < digitCount(oldValue.text))
        return oldValue;

    const int digitsBefore = digitCount(beforeCursor);
    // A typed separator puts the cursor after its slash; -1 means formatting kept fewer slashes,
    // so the digits decide.
    int position = typedSeparator ? afterSlash(formatted, separators) : -1;
    if (position < 0) {
        position = afterDigit(formatted, digitsBefore);
        // Steps over the slash after a full pair: in "12/" with two digits before the cursor,
        // position goes from 2 to 3.
        if (position < formatted.size() && formatted.at(position) == QLatin1Char('/') &&
            (typedSeparator || digitsBefore == 2 || digitsBefore == 4))
            ++position;
    }
    return {formatted, std::min(position, int(formatted.size()))};
}

} // namespace

DateEditValue DateInputFormatter::formatEditUpdate(const DateEditValue &oldValue,
                                                   const DateEditValue &newValue)
{
    const int cursor = std::clamp(newValue.cursor, 0, int(newValue.text.size()));
    const DateEditValue result = shaped(oldValue, newValue.text, cursor);
    // Deleting a slash alone would only bring it back: the digit before it goes with it,
    // so Backspace always moves on.
    const bool onlySeparatorsRemoved =
        newValue.text.size() < oldValue.text.size() && digitCount(newValue.text) == digitCount(oldValue.text);
    if (onlySeparatorsRemoved && result.text == oldValue.text) {
        // Backspacing the slash of "12/3" leaves "123" with cursor 2; if that formats back to
        // "12/3", index 1 is removed and "13" is shaped with cursor 1. With no digit before the
        // cursor, digit is -1 and the first result stands.
        const int digit = afterDigit(newValue.text, digitCount(QStringView(newValue.text).left(cursor))) - 1;
        if (digit >= 0) {
            QString text = newValue.text;
            text.remove(digit, 1);
            return shaped(oldValue, text, digit);
        }
    }
    return result;
}
