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

    // Phones since iOS 10.2 ask for 10,000,000 rounds of the first derivation and 10,000
    // of the second. The bag sets its own counts, so a damaged or made-up one could keep a
    // core busy for hours on every password tried: ten times what phones use is the most
    // that is tried.
    static constexpr quint32 kMostPasswordIterations = 100'000'000;
    static constexpr quint32 kMostIterations = 100'000;

    enum class Fault {
        none,
        cutShort,      // ends inside a record, or before its first class
        noDerivation,  // classes, but not the records the derivation needs
        tooManyRounds, // beyond the counts above
    };

    QByteArray salt;
    quint32 iterations = 0;
    QByteArray passwordSalt; // salt and rounds of the first, slower derivation
    quint32 passwordIterations = 0;
    QHash<quint32, WrappedClassKey> classes;

    // Records of a 4-byte tag, a 4-byte big-endian length and the value. Nothing when the
    // bag cannot be used; why in fault.
    static std::optional<BackupKeybag> parse(const QByteArray &bytes, Fault *fault);
};
