#include "locale_dates.h"

#include <QLocale>

#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <map>
#include <memory>
#include <utility>

namespace {

using FormatKey = std::pair<QString, QString>; // locale, pattern

// Formatters are costly to make and not shareable between threads. Documents use
// the Gregorian calendar whatever the locale prefers.
icu::SimpleDateFormat *formatterFor(const QString &locale, const QString &pattern)
{
    thread_local std::map<FormatKey, std::unique_ptr<icu::SimpleDateFormat>> formatters;
    std::unique_ptr<icu::SimpleDateFormat> &slot = formatters[{locale, pattern}];
    if (!slot) {
        UErrorCode status = U_ZERO_ERROR;
        const icu::UnicodeString icuPattern(reinterpret_cast<const UChar *>(pattern.utf16()),
                                            int32_t(pattern.size()));
        auto created = std::make_unique<icu::SimpleDateFormat>(
            icuPattern,
            icu::Locale::createCanonical(
                (locale + QStringLiteral("@calendar=gregorian")).toUtf8().constData()),
            status);
        if (U_FAILURE(status))
            return nullptr;
        // The wall-clock fields are handed over as if they were UTC.
        created->adoptTimeZone(icu::TimeZone::createTimeZone(UNICODE_STRING_SIMPLE("Etc/UTC")));
        slot = std::move(created);
    }
    return slot.get();
}

} // namespace

QString LocaleDates::localeName()
{
    const QLocale locale;
    if (locale.language() == QLocale::C)
        return QStringLiteral("en_US");
    return locale.name();
}

QString LocaleDates::format(const QDateTime &dateTime, const QString &pattern)
{
    const QDateTime local = dateTime.toLocalTime();
    icu::SimpleDateFormat *formatter = formatterFor(localeName(), pattern);
    if (!formatter)
        return local.toString(pattern);
    const QDateTime wall(local.date(), local.time(), Qt::UTC);
    icu::UnicodeString written;
    formatter->format(static_cast<UDate>(wall.toMSecsSinceEpoch()), written);
    return QString(reinterpret_cast<const QChar *>(written.getBuffer()), written.length());
}
