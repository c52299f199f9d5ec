#include "services/backup/backup_keybag.h"

#include <QtEndian>

namespace {

quint32 bigEndianNumber(const QByteArray &value)
{
    quint32 number = 0;
    for (const char byte : value)
        number = (number << 8) | quint8(byte);
    return number;
}

} // namespace

std::optional<BackupKeybag> BackupKeybag::parse(const QByteArray &bytes, Fault *fault)
{
    *fault = Fault::none;
    BackupKeybag keybag;
    // Records before the first UUID describe the bag; each UUID after that opens a class.
    bool inClass = false;
    bool sawHeaderUuid = false;
    bool hasClassNumber = false; // a plain flag: GCC's -O3 misreads an optional here
    quint32 classNumber = 0;
    WrappedClassKey current;
    const auto closeClass = [&] {
        if (inClass && hasClassNumber && !current.wrappedKey.isEmpty())
            keybag.classes.insert(classNumber, current);
        hasClassNumber = false;
        current = {};
    };
    qsizetype at = 0;
    while (at < bytes.size()) {
        if (bytes.size() - at < 8) {
            *fault = Fault::cutShort;
            return std::nullopt;
        }
        const QByteArray tag = bytes.mid(at, 4);
        const quint32 length = qFromBigEndian<quint32>(bytes.constData() + at + 4);
        at += 8;
        if (length > quint64(bytes.size() - at)) {
            *fault = Fault::cutShort;
            return std::nullopt;
        }
        const QByteArray value = bytes.mid(at, qsizetype(length));
        at += qsizetype(length);

        if (tag == "UUID") {
            if (!sawHeaderUuid) {
                sawHeaderUuid = true;
                continue;
            }
            closeClass();
            inClass = true;
        } else if (!inClass) {
            if (tag == "SALT")
                keybag.salt = value;
            else if (tag == "ITER")
                keybag.iterations = bigEndianNumber(value);
            else if (tag == "DPSL")
                keybag.passwordSalt = value;
            else if (tag == "DPIC")
                keybag.passwordIterations = bigEndianNumber(value);
        } else if (tag == "CLAS") {
            classNumber = bigEndianNumber(value);
            hasClassNumber = true;
        } else if (tag == "WRAP") {
            current.wrap = bigEndianNumber(value);
        } else if (tag == "WPKY") {
            current.wrappedKey = value;
        }
    }
    closeClass();
    // The header comes first: a bag without classes was cut before them.
    if (keybag.classes.isEmpty()) {
        *fault = Fault::cutShort;
        return std::nullopt;
    }
    if (keybag.salt.isEmpty() || keybag.iterations == 0 || keybag.passwordSalt.isEmpty() ||
        keybag.passwordIterations == 0) {
        *fault = Fault::noDerivation;
        return std::nullopt;
    }
    if (keybag.passwordIterations > kMostPasswordIterations || keybag.iterations > kMostIterations) {
        *fault = Fault::tooManyRounds;
        return std::nullopt;
    }
    return keybag;
}
