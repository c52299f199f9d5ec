#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace chatdb {

// One version of an edited message: when it was written (seconds since 2001-01-01 UTC)
// and its text.
struct EditVersion {
    double seconds = 0;
    QString text;
    QString balloonGuid;
};

// message_summary_info of an edited message: "ec" → "0" → the versions (original first,
// current last, each text archived as an attributed body), "ep", "rp" and "otr".
QByteArray editedSummaryInfo(const QList<EditVersion> &versions);

// message_summary_info of an unsent message whose text was utf16Length units long.
QByteArray unsentSummaryInfo(qsizetype utf16Length);

// A link preview as Messages archives it (NSKeyedArchiver, "$objects" table with CF$UID
// references). Addresses are NSURL objects whose NS.relative leads to the text, through
// relativeHops further NSURL objects. urlFirst puts the "URL" address ahead of
// "originalURL" in the object table.
struct LinkPreview {
    std::optional<QString> originalUrl;
    std::optional<QString> url;
    QString title;
    QString siteName;
    int relativeHops = 0;
    bool urlFirst = false;
};

QByteArray sharedLinkArchive(const LinkPreview &preview);

// The payload of a message sent by an app (Apple Pay, Check In, a poll): a keyed archive
// whose root is a dictionary of strings, "caption", "ldtext" and "URL".
struct AppPayload {
    QString caption;
    QString ldtext;
    QString url;
};

QByteArray appMessageArchive(const AppPayload &payload);

// A phone backup's description of one file (Files.file in its Manifest.db): an archived
// MBFile. In an encrypted backup encryptionKey is the class number (4 bytes, little
// endian) followed by the wrapped file key; size is the plain size.
struct BackupFileArchive {
    QString relativePath;
    qint64 size = 0;
    quint32 protectionClass = 0;
    qint64 lastModified = 0; // seconds since 1970
    std::optional<QByteArray> encryptionKey;
};

QByteArray backupFileArchive(const BackupFileArchive &file);

// A plain property list (Manifest.plist, Info.plist, Status.plist) from a map of values:
// QString, QByteArray (data), bool, integers, QDateTime (date), nested QVariantMap.
QByteArray binaryPlist(const QVariantMap &values);

} // namespace chatdb
