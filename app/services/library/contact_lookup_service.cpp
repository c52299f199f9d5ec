#include "services/library/contact_lookup_service.h"

#include "models/demo_contacts.h"
#include "services/library/library_readers.h"
#include "services/library/phone_search.h"

#include <QDir>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

namespace {

constexpr qsizetype kSuffixDigits = 8;

QString suffixOf(const QString &digits)
{
    return digits.size() > kSuffixDigits ? digits.right(kSuffixDigits) : digits;
}

QString fromView(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

} // namespace

ContactLookupService::ContactLookupService(FolderGrant folders, QObject *parent)
    : QObject(parent), folders_(std::move(folders))
{
}

void ContactLookupService::setLibraryPath(const QString &dbPath)
{
    besideLibrary_ = QDir::cleanPath(
        QFileInfo(dbPath).absoluteDir().filePath(QStringLiteral("../Application Support/AddressBook")));
}

QFuture<void> ContactLookupService::load()
{
    if (seeded_)
        return QtFuture::makeReadyFuture();
    if (!besideLibrary_.isEmpty() && QFileInfo(besideLibrary_).isDir())
        return loadFrom(besideLibrary_);
    return folders_.pathFor(QStringLiteral("address-book"))
        .then(this,
              [this](const OptionalText &folder) {
                  return folder ? loadFrom(*folder) : QtFuture::makeReadyFuture();
              })
        .unwrap();
}

QFuture<void> ContactLookupService::loadFrom(const QString &folder)
{
    return QtConcurrent::run(LibraryReaders::pool(), &AddressBookReader::read, folder)
        .then(this, [this](ContactNames names) {
            // A read that finishes after the demo seed must not bring real names in.
            if (!seeded_)
                setNames(std::move(names));
        });
}

void ContactLookupService::seedForDemo()
{
    ContactNames names;
    for (const auto &entry : demo_contacts::kPhones)
        names.phones.insert(fromView(entry.address), fromView(entry.name));
    for (const auto &entry : demo_contacts::kEmails)
        names.emails.insert(fromView(entry.address), fromView(entry.name));
    setNames(std::move(names));
    seeded_ = true;
}

std::optional<QString> ContactLookupService::nameForHandle(const QString &address) const
{
    const auto email = names_.emails.constFind(address.toLower());
    if (email != names_.emails.cend())
        return *email;
    const QString digits = PhoneSearch::digitsOf(address);
    if (digits.size() < kMinContactPhoneDigits)
        return std::nullopt;
    const auto phone = names_.phones.constFind(digits);
    if (phone != names_.phones.cend())
        return *phone;
    const QString suffix = suffixOf(digits);
    const auto bySuffix = suffixNames_.constFind(suffix);
    if (ambiguousSuffixes_.contains(suffix) || bySuffix == suffixNames_.cend())
        return std::nullopt;
    return *bySuffix;
}

void ContactLookupService::setNames(ContactNames names)
{
    names_ = std::move(names);
    suffixNames_.clear();
    ambiguousSuffixes_.clear();
    for (auto phone = names_.phones.cbegin(); phone != names_.phones.cend(); ++phone) {
        const QString suffix = suffixOf(phone.key());
        const auto known = suffixNames_.constFind(suffix);
        if (known == suffixNames_.cend())
            suffixNames_.insert(suffix, phone.value());
        else if (*known != phone.value())
            ambiguousSuffixes_.insert(suffix);
    }
}
