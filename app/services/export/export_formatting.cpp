/*
 * Builds the shared wording of exports: file names, timestamps, message bodies, sender labels and
 * notes. contentFor settles what a message says, drawing on unsentMarker and
 * attachmentDescription, while the edit suffix and history are separate pieces for the caller to
 * add. Several of these strings also enter the content digest, so rewording one changes the digest
 * of exports that contain it. Two values are cached: the zone name for the process and the digit
 * check for each thread.
 */
#include "services/export/export_formatting.h"

#include "models/exhibit_identity.h"
#include "models/locale_dates.h"
#include "models/message_wording.h"
#include "services/export/export_extras.h"
#include "services/export/export_integrity.h"
#include "services/library/shared_link.h"

#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace {

// Compares ranges directly, so accented and non-Latin letters fail whatever the locale.
bool isAsciiWordCharacter(char32_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

QString fileNameDate(const QDateTime &dateTime)
{
    return dateTime.date().toString(QStringLiteral("yyyy-MM-dd"));
}

QString quoted(const EditHistoryEntry &entry)
{
    return QLatin1Char('"') + entry.text + QLatin1Char('"');
}

// The snprintf format in exhibitTimestamp must produce this same layout, or timestamps would
// differ between its two paths.
const QString kExhibitPattern = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// Whether the formatting locale writes the exhibit pattern with ASCII digits, asked
// of ICU once per locale and thread.
bool exhibitDigitsAreAscii()
{
    thread_local std::optional<QLocale> checked;
    thread_local bool ascii = false;
    const QLocale current;
    // An empty optional differs from any locale, so a thread's first call probes. Only the last
    // locale is remembered; changing the default locale causes a new probe.
    if (checked != current) {
        // The afternoon hour also exposes a 12-hour clock, which would not print 13.
        const QDateTime probe(QDate(2024, 11, 28), QTime(13, 45, 59), Qt::LocalTime);
        ascii = LocaleDates::format(probe, kExhibitPattern) == QLatin1StringView("2024-11-28 13:45:59");
        checked = current;
    }
    return ascii;
}

QString currentZoneName()
{
    // If /etc/localtime is not a link into a zoneinfo directory the name comes back empty, and the
    // abbreviation in force right now is used instead.
    QString zone =
        ExportFormatting::zoneFromLocaltimeLink(QFile::symLinkTarget(QStringLiteral("/etc/localtime")));
    if (zone.isEmpty())
        zone = QDateTime::currentDateTime().timeZoneAbbreviation();
    return zone;
}

} // namespace

QString ExportFormatting::suggestedFileName(const QString &conversationName,
                                            const std::optional<QDateTime> &end, const QString &extension,
                                            const std::optional<QDateTime> &start)
{
    QString name;
    // Going by code points makes a character outside the basic plane, such as an emoji, one
    // underscore rather than two. "Mom & Dad" becomes "Mom___Dad".
    for (const char32_t c : conversationName.toUcs4())
        name += isAsciiWordCharacter(c) ? QChar(c) : QChar(u'_');
    QString range;
    // With both dates and extension pdf the name ends like "_2024-01-05_to_2024-02-01.pdf"; a lone
    // date gets "_from_" or "_to_", and no date adds nothing.
    if (start && end)
        range = QLatin1Char('_') + fileNameDate(*start) + QStringLiteral("_to_") + fileNameDate(*end);
    else if (start)
        range = QStringLiteral("_from_") + fileNameDate(*start);
    else if (end)
        range = QStringLiteral("_to_") + fileNameDate(*end);
    return QStringLiteral("messages_") + name + range + QLatin1Char('.') + extension;
}

QString ExportFormatting::exhibitTimestamp(const QDateTime &dateTime)
{
    // Written directly, as exports do once per message, where ICU would write the same;
    // outside these years ICU's calendar and padding differ from these digits.
    const QDateTime local = dateTime.toLocalTime();
    // An invalid date reports year 0 and so also takes the ICU path.
    const QDate date = local.date();
    if (date.year() < 1600 || date.year() > 9999 || !exhibitDigitsAreAscii())
        return LocaleDates::format(dateTime, kExhibitPattern);
    const QTime time = local.time();
    // Years of at most four digits make the result 19 characters plus the terminator, well within
    // the buffer.
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", date.year(), date.month(), date.day(),
                  time.hour(), time.minute(), time.second());
    return QString::fromLatin1(text);
}

QString ExportFormatting::filterDate(const QDateTime &dateTime)
{
    return LocaleDates::format(dateTime, QStringLiteral("MMM d, yyyy"));
}

// The suffix brings its own leading space and is empty for an unedited message, so it can be
// appended without a check.
QString ExportFormatting::editedSuffix(const Message &message)
{
    if (!message.dateEdited)
        return {};
    return QStringLiteral(" (edited ") + exhibitTimestamp(*message.dateEdited) + QLatin1Char(')');
}

QString ExportFormatting::unsentMarker(const Message &message)
{
    if (!message.dateRetracted)
        return QStringLiteral("[Message unsent]");
    return QStringLiteral("[Message unsent at ") + exhibitTimestamp(*message.dateRetracted) +
           QLatin1Char(']');
}

// The order of the tests is the precedence: an unsent message shows only its marker, even if text
// or attachments remain, and group events and app cards come before ordinary text. An app message
// without card data falls through to the text path.
QString ExportFormatting::contentFor(const Message &message, bool attachmentRenderedSeparately)
{
    if (message.dateRetracted)
        return unsentMarker(message);
    // Titles, names and captions come from others: none may fake a line.
    if (message.kind == MessageKind::GroupEvent)
        return ExhibitIdentity::visible(MessageWording::groupEventText(message));
    if (message.kind == MessageKind::AppMessage && message.app)
        return ExhibitIdentity::visible(MessageWording::appCardText(*message.app));
    // U+FFFC is the object replacement character, which holds an attachment's place in the text.
    // It is removed before trimming, so that a message of nothing but placeholders and spaces
    // counts as having no body.
    const QString body = QString(message.displayText()).remove(QChar(0xFFFC)).trimmed();
    const std::optional<QString> description = attachmentDescription(message);
    // An empty description counts as none. Body "Hi" with description "a.jpg" gives "Hi [a.jpg]",
    // without a body "[a.jpg]", and with neither "[no content]". When the attachment is rendered
    // separately these become "Hi" and, in both other cases, an empty string.
    const bool descriptionShown = !attachmentRenderedSeparately && description && !description->isEmpty();
    if (!body.isEmpty() && descriptionShown)
        return body + QStringLiteral(" [") + *description + QLatin1Char(']');
    if (!body.isEmpty())
        return body;
    if (descriptionShown)
        return QLatin1Char('[') + *description + QLatin1Char(']');
    return attachmentRenderedSeparately ? QString() : QStringLiteral("[no content]");
}

// A voice message is labelled as such before anything else is looked at. Messages that SharedLink
// does not recognise keep the library's description, which may be absent; a recognised link always
// gets some text.
std::optional<QString> ExportFormatting::attachmentDescription(const Message &message)
{
    if (message.isVoice)
        return MessageWording::voiceLabel(message.voiceSeconds);
    if (!SharedLink::describes(message))
        return message.attachmentInfo;
    if (message.sharedLinkUrl && !message.sharedLinkUrl->isEmpty())
        return QStringLiteral("Shared link: ") + *message.sharedLinkUrl;
    // Without a URL the statement names the payload instead, trying the description, then the last
    // part of the path, then this wording.
    QString payload = QStringLiteral("an unnamed attachment");
    if (message.attachmentInfo && !message.attachmentInfo->isEmpty()) {
        payload = *message.attachmentInfo;
        // The prefix is six characters long: "File: a.bin" leaves "a.bin".
        if (payload.startsWith(QLatin1String("File: ")))
            payload.remove(0, 6);
    } else if (message.attachmentPath && !message.attachmentPath->isEmpty()) {
        payload = message.attachmentPath->section(QLatin1Char('/'), -1);
    }
    return QStringLiteral("Shared link: URL not recoverable from payload ") + payload;
}

std::optional<QString> ExportFormatting::editHistoryNote(const Message &message)
{
    // A history of one entry holds just the current text, so there is no earlier version to show.
    if (!message.editHistory || message.editHistory->size() < 2)
        return std::nullopt;
    // The last entry is the current text, shown as the message itself.
    const QList<EditHistoryEntry> earlier = message.editHistory->first(message.editHistory->size() - 1);
    // Entries a, b give Original: "a"; entries a, b, c give Earlier versions: "a" → "b", in stored
    // order.
    if (earlier.size() == 1)
        return QStringLiteral("Original: ") + quoted(earlier.first());
    QStringList texts;
    for (const EditHistoryEntry &entry : earlier)
        texts.append(quoted(entry));
    return QStringLiteral("Earlier versions: ") + texts.join(QStringLiteral(" \u2192 "));
}

QString ExportFormatting::senderLabel(const Message &message, const std::optional<QString> &handleId,
                                      const QString &conversationName)
{
    if (message.isFromMe)
        return QStringLiteral("Me");
    // Name and address fall back independently: a message with its own name but no handle is shown
    // with that name and handleId.
    return ExhibitIdentity::format(message.senderName ? message.senderName : conversationName,
                                   message.senderHandle ? message.senderHandle : handleId);
}

// This note is not part of the canonical form, as a digest cannot cover its own value.
QString ExportFormatting::contentHashNote(const QString &hexDigest)
{
    return QStringLiteral("Content SHA-256: ") + ExportIntegrity::format(hexDigest) +
           QStringLiteral(
               "\nCovers the messages and the completeness statements in this document. Excludes the "
               "export date, the device and the layout, so exporting this conversation again \u2014 on "
               "any day, in any of the formats \u2014 reproduces the same value.");
}

// Absent means no filter at all; a single bound is worded "up to" or "from". The digest records
// this sentence, so two exports with different filter dates differ in digest even when they hold
// the same messages.
std::optional<QString> ExportFormatting::dateFilterNote(const std::optional<QDateTime> &start,
                                                        const std::optional<QDateTime> &end)
{
    QString range;
    if (start && end)
        range = filterDate(*start) + QStringLiteral(" \u2013 ") + filterDate(*end);
    else if (end)
        range = QStringLiteral("up to ") + filterDate(*end);
    else if (start)
        range = QStringLiteral("from ") + filterDate(*start);
    else
        return std::nullopt;
    return QStringLiteral("Date filter: ") + range +
           QStringLiteral(" \u2014 messages outside this range are not included");
}

QString ExportFormatting::timeZoneNote()
{
    return QStringLiteral("Times are local to ") + zoneName();
}

QString ExportFormatting::zoneName()
{
    // The static is initialised once, safely across threads, so a change of the system's zone
    // while the program runs does not show here.
    static const QString zone = currentZoneName();
    return zone;
}

// The whole rest of the path is taken, slashes included: "/var/db/timezone/zoneinfo/Europe/Berlin"
// gives "Europe/Berlin".
QString ExportFormatting::zoneFromLocaltimeLink(const QString &linkTarget)
{
    static const QRegularExpression pattern(QStringLiteral("zoneinfo/(.+)$"));
    const QRegularExpressionMatch match = pattern.match(linkTarget);
    return match.hasMatch() ? match.captured(1) : QString();
}

// Goes by picturePaths, so one picture among several attachments is enough, and the search stops
// at the first message that has one.
bool ExportFormatting::anyRenderableImage(const QList<Message> &messages)
{
    return std::any_of(messages.begin(), messages.end(),
                       [](const Message &message) { return !ExportExtras::picturePaths(message).isEmpty(); });
}
