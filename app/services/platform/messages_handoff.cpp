#include "services/platform/messages_handoff.h"

#include "services/platform/shell.h"

#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

std::optional<Handle> MessagesHandoff::replyTargetFor(const Handle &handle)
{
    if (handle.isGroup)
        return std::nullopt;
    const QString id = handle.id.trimmed();
    if (id.isEmpty())
        return std::nullopt;
    static const QRegularExpression chatIdentifier(QStringLiteral("^chat\\d"));
    if (chatIdentifier.match(id).hasMatch() && !id.contains(QLatin1Char('@')))
        return std::nullopt;
    if (handle.service.trimmed().isEmpty())
        return std::nullopt;
    return handle;
}

QString MessagesHandoff::schemeFor(const QString &service)
{
    return service.trimmed().toLower() == QLatin1String("imessage") ? QStringLiteral("imessage")
                                                                     : QStringLiteral("sms");
}

QString MessagesHandoff::urlFor(const QString &handleId, const QString &service)
{
    QUrl url;
    url.setScheme(schemeFor(service));
    url.setPath(handleId);
    return url.toString(QUrl::FullyEncoded);
}

std::optional<QString> MessagesHandoff::desktopEntryName(const QString &entryText)
{
    bool inEntry = false;
    for (const QString &raw : entryText.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('[')))
            inEntry = line == QLatin1String("[Desktop Entry]");
        else if (inEntry && line.startsWith(QLatin1String("Name="))) {
            const QString name = line.mid(5).trimmed();
            return name.isEmpty() ? std::nullopt : std::optional<QString>(name);
        }
    }
    return std::nullopt;
}

QFuture<std::optional<QString>> MessagesHandoff::desktopHandler(const QString &scheme)
{
    return Shell::run(QStringLiteral("xdg-mime"),
                      {QStringLiteral("query"), QStringLiteral("default"),
                       QStringLiteral("x-scheme-handler/") + scheme})
        .then([](const ProcessResult &result) -> std::optional<QString> {
            const QString entry = result.standardOutput.trimmed();
            if (!result.started() || result.exitCode != 0 || !entry.endsWith(QLatin1String(".desktop")))
                return std::nullopt;
            QFile file(QStandardPaths::locate(QStandardPaths::ApplicationsLocation, entry));
            if (file.fileName().isEmpty() || !file.open(QIODevice::ReadOnly))
                return std::nullopt;
            return desktopEntryName(QString::fromUtf8(file.read(64 * 1024)));
        });
}
