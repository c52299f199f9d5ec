#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

// The keybag an encrypted phone backup keeps in its manifest: how the password becomes a
// key, and each protection class's key wrapped with it.
struct BackupKeybag {
    struct WrappedClassKey {
        quint32 wrap = 0;
        QByteArray wrappedKey;
        // The class key is wrapped with the key made from the password.
        bool wrappedWithPassword() const { return (wrap & 2) != 0; }
    };

    QByteArray salt;
    quint32 iterations = 0;
    QByteArray passwordSalt; // salt and rounds of the first, slower derivation
    quint32 passwordIterations = 0;
    QHash<quint32, WrappedClassKey> classes;

    // Records of a 4-byte tag, a 4-byte big-endian length and the value. Nothing when the
    // bytes are cut short or a record the derivation needs is missing; the reason in error.
    static std::optional<BackupKeybag> parse(const QByteArray &bytes, QString *error);
};
