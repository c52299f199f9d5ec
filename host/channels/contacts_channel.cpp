#include "contacts_channel.h"

#include "app_folders.h"
#include "main_thread_reply.h"
#include "vcard_reader.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

using embedding::EncodableList;
using embedding::EncodableMap;
using embedding::EncodableValue;

namespace {

EncodableList texts(const QStringList &values)
{
    EncodableList list;
    for (const QString &value : values)
        list.emplace_back(value);
    return list;
}

QStringList vCardFiles(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith(QLatin1String(".vcf"), Qt::CaseInsensitive))
            files.append(path);
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Every contact with a phone or an e-mail address; a file that cannot be read
// fails the whole enumeration, which then answers nothing at all.
EncodableList fetchContacts(const QString &folder)
{
    EncodableList contacts;
    for (const QString &path : vCardFiles(folder)) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            qWarning("Contacts: enumerate failed: %s", qPrintable(file.errorString()));
            return {};
        }
        for (const VCardContact &contact : readVCards(file.readAll())) {
            if (contact.phones.isEmpty() && contact.emails.isEmpty())
                continue;
            contacts.emplace_back(EncodableMap{
                {"first", contact.first},
                {"last", contact.last},
                {"org", contact.org},
                {"phones", texts(contact.phones)},
                {"emails", texts(contact.emails)},
            });
        }
    }
    return contacts;
}

QString authorisationOf(const QString &folder)
{
    const QFileInfo info(folder);
    if (!info.exists())
        return QStringLiteral("notDetermined");
    if (info.isDir() && info.isReadable() && info.isExecutable())
        return QStringLiteral("authorized");
    return QStringLiteral("denied");
}

} // namespace

ContactsChannel::ContactsChannel(const std::optional<QString> &folder) : folder_(folder.value_or(QString())) {}

std::optional<QString> ContactsChannel::defaultFolder()
{
    const auto dataHome = embedding::AppFolders::dataHome();
    if (!dataHome)
        return std::nullopt;
    return *dataHome + QStringLiteral("/contacts");
}

void ContactsChannel::handle(const embedding::MethodCall &call,
                             const embedding::MethodResultReply &reply)
{
    if (call.method == QLatin1String("authorisation")) {
        reply.success(authorisationOf(folder_));
    } else if (call.method == QLatin1String("requestAccess")) {
        // There is no one to ask: a folder that is not there yet stays undetermined,
        // and the answer comes on a later turn like a platform's callback would.
        answerOnMainThread(reply, authorisationOf(folder_));
    } else if (call.method == QLatin1String("fetch")) {
        answerFromPool(
            pool_, "ContactsChannel",
            [folder = folder_]() -> EncodableValue {
                if (authorisationOf(folder) != QLatin1String("authorized"))
                    return EncodableList{};
                return fetchContacts(folder);
            },
            reply);
    } else {
        reply.notImplemented();
    }
}
