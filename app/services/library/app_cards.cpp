#include "services/library/app_cards.h"

#include "services/library/keyed_archive.h"

#include <array>
#include <utility>

namespace AppCards {

namespace {

const QLatin1String kExtensionPrefix("com.apple.messages.MSMessageExtensionBalloonPlugin:");

// Apps known by the end of their bundle id.
constexpr std::array<std::pair<const char *, const char *>, 3> kKnownExtensions{{
    {"PeerPaymentMessagesExtension", "Apple Pay"},
    {"SafetyMonitorMessages", "Check In"},
    {"com.apple.messages.Polls", "Poll"},
}};

// An unknown extension is named by the last word of its bundle id that says more than
// "extension".
QString extensionName(const QString &bundle)
{
    const QStringList words = bundle.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    for (auto word = words.crbegin(); word != words.crend(); ++word) {
        if (!word->contains(QLatin1String("extension"), Qt::CaseInsensitive))
            return *word;
    }
    return bundle.isEmpty() ? QStringLiteral("App") : bundle;
}

QString appName(const QString &bundleId, bool &isPlaceholder)
{
    if (bundleId.contains(QLatin1String("Handwriting"))) {
        isPlaceholder = true;
        return QStringLiteral("Handwriting");
    }
    if (bundleId.contains(QLatin1String("DigitalTouch"))) {
        isPlaceholder = true;
        return QStringLiteral("Digital Touch");
    }
    // <prefix><team>:<bundle>
    const QString bundle = bundleId.startsWith(kExtensionPrefix) ? bundleId.section(QLatin1Char(':'), 2) : bundleId;
    for (const auto &[end, name] : kKnownExtensions) {
        if (bundle.endsWith(QLatin1String(end)))
            return QString::fromLatin1(name);
    }
    return extensionName(bundle);
}

} // namespace

bool isAppMessage(const std::optional<QString> &bundleId)
{
    return bundleId && !bundleId->isEmpty() && *bundleId != QLatin1String(kLinkBalloon);
}

AppCard read(const QString &bundleId, const std::optional<QByteArray> &payload)
{
    AppCard card;
    card.appName = appName(bundleId, card.isPlaceholder);
    if (!payload || payload->isEmpty())
        return card;
    const std::optional<KeyedArchive> archive = KeyedArchive::fromBytes(*payload);
    if (!archive)
        return card;
    const auto readable = [](const QString &text) { return !text.isEmpty(); };
    card.caption = archive->text(QStringLiteral("caption"), readable)
                       .value_or(archive->text(QStringLiteral("ldtext"), readable).value_or(QString()));
    card.url = archive->text(QStringLiteral("URL"), [](const QString &text) {
        return text.startsWith(QLatin1String("https://")) || text.startsWith(QLatin1String("http://"));
    });
    return card;
}

} // namespace AppCards
