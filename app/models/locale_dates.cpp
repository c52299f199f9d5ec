/*
 * Writes dates and counts through ICU for a given locale, reusing costly ICU objects from
 * per-thread caches. A skeleton first becomes a pattern through the locale's generator; then
 * formatIn, where both date paths meet, converts to local wall-clock time and runs the cached
 * formatter. When ICU cannot supply an object, the code falls back to Qt's own formatting or uses
 * the skeleton itself as the pattern.
 */
#include "locale_dates.h"

#include <QLocale>
#include <QSet>

#include <unicode/decimfmt.h>
#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <map>
#include <memory>
#include <utility>

namespace {

icu::UnicodeString icuText(const QString &text)
{
    return icu::UnicodeString(reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size()));
}

QString qtText(const icu::UnicodeString &text)
{
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

icu::Locale icuLocale(const QString &locale)
{
    // "th_TH" becomes "th_TH@calendar=gregorian", so a year reads 2024 and not the Buddhist 2567.
    return icu::Locale::createCanonical(
        (locale + QStringLiteral("@calendar=gregorian")).toUtf8().constData());
}

using FormatKey = std::pair<QString, QString>; // locale, pattern

// Formatters are costly to make and not shareable between threads. Documents use
// the Gregorian calendar whatever the locale prefers.
icu::SimpleDateFormat *formatterFor(const QString &locale, const QString &pattern)
{
    // The map owns the formatters, so the returned pointer belongs to the calling thread and must
    // not be passed to another.
    thread_local std::map<FormatKey, std::unique_ptr<icu::SimpleDateFormat>> formatters;
    std::unique_ptr<icu::SimpleDateFormat> &slot = formatters[{locale, pattern}];
    if (!slot) {
        UErrorCode status = U_ZERO_ERROR;
        auto created = std::make_unique<icu::SimpleDateFormat>(icuText(pattern), icuLocale(locale), status);
        if (U_FAILURE(status))
            return nullptr;
        // The wall-clock fields are handed over as if they were UTC.
        created->adoptTimeZone(icu::TimeZone::createTimeZone(UNICODE_STRING_SIMPLE("Etc/UTC")));
        // Stored only once it is fully set up: after a failure the slot stays null, and the next
        // call with this key tries again.
        slot = std::move(created);
    }
    return slot.get();
}

// Generators load a locale's pattern data once per thread.
icu::DateTimePatternGenerator *generatorFor(const QString &locale)
{
    thread_local std::map<QString, std::unique_ptr<icu::DateTimePatternGenerator>> generators;
    std::unique_ptr<icu::DateTimePatternGenerator> &slot = generators[locale];
    if (!slot) {
        UErrorCode status = U_ZERO_ERROR;
        // On failure the slot is emptied again, and the null tells formatSkeleton to do without a
        // generator.
        slot.reset(icu::DateTimePatternGenerator::createInstance(icuLocale(locale), status));
        if (U_FAILURE(status))
            slot.reset();
    }
    return slot.get();
}

QString formatIn(const QDateTime &dateTime, const QString &pattern, const QString &locale)
{
    const QDateTime local = dateTime.toLocalTime();
    icu::SimpleDateFormat *formatter = formatterFor(locale, pattern);
    // Here Qt reads the pattern by its own letter rules, so the result may differ from ICU's.
    if (!formatter)
        return local.toString(pattern);
    // Relabels the local fields as UTC without shifting them: 14:30 local becomes 14:30 UTC, which
    // the UTC formatter prints as 14:30. Passing the real instant would print the UTC time
    // instead.
    const QDateTime wall(local.date(), local.time(), Qt::UTC);
    icu::UnicodeString written;
    formatter->format(static_cast<UDate>(wall.toMSecsSinceEpoch()), written);
    return qtText(written);
}

} // namespace

QString LocaleDates::localeName()
{
    // Read anew on each call, so a changed default locale takes effect at once; the caches are
    // keyed by locale and stay valid.
    const QLocale locale;
    if (locale.language() == QLocale::C)
        return QStringLiteral("en_US");
    return locale.name();
}

QString LocaleDates::format(const QDateTime &dateTime, const QString &pattern)
{
    return formatIn(dateTime, pattern, localeName());
}

QString LocaleDates::formatSkeleton(const QDateTime &dateTime, const QString &skeleton)
{
    return formatSkeleton(dateTime, skeleton, localeName());
}

QString LocaleDates::formatSkeleton(const QDateTime &dateTime, const QString &skeleton,
                                    const QString &localeName)
{
    const QString locale = knownLocale(localeName);
    icu::DateTimePatternGenerator *generator = generatorFor(locale);
    if (!generator)
        return formatIn(dateTime, skeleton, locale);
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString pattern = generator->getBestPattern(icuText(skeleton), status);
    return formatIn(dateTime, U_SUCCESS(status) ? qtText(pattern) : skeleton, locale);
}

QString LocaleDates::knownLocale(const QString &localeName)
{
    static const QSet<QString> available = [] {
        QSet<QString> names;
        int32_t count = 0;
        const icu::Locale *locales = icu::Locale::getAvailableLocales(count);
        for (int32_t i = 0; i < count; ++i)
            names.insert(QString::fromLatin1(locales[i].getName()));
        return names;
    }();
    // ICU names use underscores, so "de-DE" is looked up as "de_DE".
    const QString name = QString(localeName).replace(QLatin1Char('-'), QLatin1Char('_'));
    if (available.contains(name))
        return name;
    // A region ICU does not list falls back to its language: "de_XX" gives "de".
    const QString language = name.section(QLatin1Char('_'), 0, 0);
    return available.contains(language) ? language : QStringLiteral("en_US");
}

QString LocaleDates::formatCount(qint64 value)
{
    thread_local std::map<QString, std::unique_ptr<icu::DecimalFormat>> formats;
    const QString locale = localeName();
    std::unique_ptr<icu::DecimalFormat> &slot = formats[locale];
    if (!slot) {
        UErrorCode status = U_ZERO_ERROR;
        // The format adopts the symbols object, so the bare new needs no matching delete. With US
        // symbols 1234567 becomes "1,234,567".
        auto created = std::make_unique<icu::DecimalFormat>(
            UNICODE_STRING_SIMPLE("#,##0"), new icu::DecimalFormatSymbols(icuLocale(locale), status), status);
        if (U_FAILURE(status))
            return QString::number(value);
        slot = std::move(created);
    }
    icu::UnicodeString written;
    slot->format(static_cast<int64_t>(value), written);
    return qtText(written);
}
