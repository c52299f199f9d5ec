/*
 * Chooses a message's showable text; trimming only tests for blankness.
 */
#include "models/message.h"

QString Message::displayText() const
{
    if (isUnsent() || !text || text->trimmed().isEmpty())
        return {};
    return *text;
}
