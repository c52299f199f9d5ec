#include "formats.h"

#include "attachment_index_status.h"
#include "models/locale_dates.h"

QString Formats::date(const QDateTime &dateTime, const QString &skeleton) const
{
    return LocaleDates::formatSkeleton(dateTime, skeleton);
}

QString Formats::pattern(const QDateTime &dateTime, const QString &pattern) const
{
    return LocaleDates::format(dateTime, pattern);
}

QString Formats::count(qint64 value) const
{
    return LocaleDates::formatCount(value);
}

QString Formats::readingNotice(int done, int toRead) const
{
    return AttachmentIndexTexts::readingNotice(done, toRead);
}
