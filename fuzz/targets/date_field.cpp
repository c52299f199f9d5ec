// The typed dates of the date-range popover, keystroke by keystroke. Input: one byte for
// the cursor, one for the separators before it, then the old text, "\n", the new text.
#include "fuzz_check.h"
#include "models/date_field.h"
#include "models/date_input_formatter.h"

#include <cstdint>

namespace {

// Fixed rather than read from the clock, so that an input gives the same result on whatever day it
// is replayed.
const QDate kToday(2026, 12, 18);

void checkField(const QString &text, int separatorsBeforeCursor)
{
    const std::optional<QDate> day = DateField::parse(text, kToday);
    if (day)
        fuzzCheck(*day >= QDate(2000, 1, 1) && *day <= kToday, "a parsed day lies from 2000 to today");
    // This compares optionals, so text that does not parse must still not parse after normalising.
    fuzzCheck(DateField::parse(DateField::normalise(text, kToday), kToday) == day, "normalising keeps the day");
    if (const auto problem = DateField::problem(text, kToday))
        fuzzCheck(0 <= problem->selectionStart && problem->selectionStart <= problem->selectionEnd &&
                      problem->selectionEnd <= text.size(),
                  "the selection of a problem lies inside the text");
    // The result goes unchecked; the call is there to run the code on this text.
    DateField::format(text, separatorsBeforeCursor);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    // Signed, so that cursors before the text occur too: 0xff becomes -1.
    const int cursor = int(int8_t(data[0]));
    const int separatorsBeforeCursor = data[1] % 3;
    const QByteArray texts(reinterpret_cast<const char *>(data + 2), qsizetype(size - 2));
    // Only the first line break separates the texts; later ones stay in the new text. Without one,
    // everything is old text and the new text is empty.
    const qsizetype split = texts.indexOf('\n');
    const QString oldText = QString::fromUtf8(split < 0 ? texts : texts.left(split));
    const QString newText = split < 0 ? QString() : QString::fromUtf8(texts.mid(split + 1));

    checkField(oldText, separatorsBeforeCursor);
    checkField(newText, separatorsBeforeCursor);
    // The old cursor is put at the end of the old text; only the new one comes from the input.
    const DateEditValue edited = DateInputFormatter::formatEditUpdate({oldText, int(oldText.size())}, {newText, cursor});
    fuzzCheck(0 <= edited.cursor && edited.cursor <= edited.text.size(), "the cursor stays inside the text");
    return 0;
}
