#pragma once

#include "services/backup/backup_keybag.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>
#include <stop_token>

// The cryptography of encrypted phone backups, all of it through OpenSSL.
namespace BackupCrypto {

// PBKDF2-HMAC-SHA256 over the password (the keybag's password salt and rounds), then
// PBKDF2-HMAC-SHA1 over that (its salt and rounds): 32 bytes. Empty when stopped, which
// it notices within milliseconds, or when OpenSSL fails.
QByteArray passwordKey(const QByteArray &password, const BackupKeybag &keybag,
                       const std::stop_token &stop = {});

// AES key unwrap (RFC 3394) with a 256-bit key; nothing when the integrity check fails.
std::optional<QByteArray> unwrap(const QByteArray &key, const QByteArray &wrapped);

// Every class key the password unwraps; nothing when one of them fails its check, which
// is what a wrong password does.
std::optional<QHash<quint32, QByteArray>> classKeys(const BackupKeybag &keybag, const QByteArray &passwordKey);

// A per-file or manifest key as stored: a 4-byte little-endian class number, then the key
// wrapped with that class's key. Nothing when the class is unknown or the check fails.
std::optional<QByteArray> fileKey(const QByteArray &stored, const QHash<quint32, QByteArray> &classKeys);

// AES-256-CBC with a zero IV. With padding the PKCS#7 padding is checked and removed;
// nothing when the key is wrong in a way that shows, or the length is not whole blocks.
std::optional<QByteArray> decrypt(const QByteArray &key, const QByteArray &encrypted, bool padded);
// The same, for writing backups (the generator and tests).
std::optional<QByteArray> encrypt(const QByteArray &key, const QByteArray &plain, bool padded);
std::optional<QByteArray> wrap(const QByteArray &key, const QByteArray &plainKey);

// Streams a file through AES-256-CBC with a zero IV, a few megabytes at a time. Decrypting
// keeps the first plainSize bytes when it is given, else removes valid PKCS#7 padding;
// encrypting adds the padding. False when a file cannot be read or written or the input
// is not whole blocks; the output may then be left incomplete.
bool decryptFile(const QByteArray &key, const QString &from, const QString &to, std::optional<qint64> plainSize);
bool encryptFile(const QByteArray &key, const QString &from, const QString &to);

// Fresh random bytes for keys (the generator and tests).
QByteArray randomKey();

} // namespace BackupCrypto
