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

std::optional<BackupKeybag> BackupKeybag::parse(const QByteArray &bytes, QString *error)
{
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
            *error = QStringLiteral("the keybag ends inside a record");
            return std::nullopt;
        }
        const QByteArray tag = bytes.mid(at, 4);
        const quint32 length = qFromBigEndian<quint32>(bytes.constData() + at + 4);
        at += 8;
        if (length > quint64(bytes.size() - at)) {
            *error = QStringLiteral("the keybag ends inside a record");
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
    if (keybag.salt.isEmpty() || keybag.iterations == 0 || keybag.passwordSalt.isEmpty() ||
        keybag.passwordIterations == 0) {
        *error = QStringLiteral("the keybag does not say how the password makes its key");
        return std::nullopt;
    }
    if (keybag.classes.isEmpty()) {
        *error = QStringLiteral("the keybag holds no class keys");
        return std::nullopt;
    }
    return keybag;
}
