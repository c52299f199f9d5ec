/*
 * Checks the key handling of encrypted backups from the password down to a file's bytes. The
 * helpers build keybags record by record, so the tests can parse a complete one, cut it short or
 * change its counts. A password and the bag's salts and round counts give one key, that key
 * unwraps the class keys, and a class key unwraps the key of a single file. Fixed expected values
 * pin the primitives, because the other tests both wrap and unwrap with BackupCrypto and would not
 * notice an error made the same way on both sides.
 */
#include "services/backup/backup_crypto.h"
#include "services/backup/backup_keybag.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <chrono>
#include <stop_token>
#include <thread>

namespace {

// One keybag record: a tag of exactly 4 bytes, the value's length as 4 big-endian bytes, then the
// value. ITER with the number 2 is 12 bytes: the tag, 00 00 00 04, 00 00 00 02.
QByteArray record(const char *tag, const QByteArray &value)
{
    QByteArray bytes(tag, 4);
    char length[4];
    qToBigEndian<quint32>(quint32(value.size()), length);
    return bytes + QByteArray(length, 4) + value;
}

QByteArray number(quint32 value)
{
    char bytes[4];
    qToBigEndian<quint32>(value, bytes);
    return QByteArray(bytes, 4);
}

// The class number in front of a file's wrapped key is little-endian, unlike the numbers inside
// the keybag.
QByteArray littleEndian(quint32 value)
{
    char bytes[4];
    qToLittleEndian<quint32>(value, bytes);
    return QByteArray(bytes, 4);
}

// Each class has its own key bytes, so a key filed under the wrong class shows. Wrapping adds 8
// bytes, which makes these 32 into the 40 of a WPKY value.
const QByteArray kClassKey1 = QByteArray(32, '\x11');
const QByteArray kClassKey3 = QByteArray(32, '\x33');

// A keybag laid out as phones write them: header records around the bag's own UUID, then
// one UUID-opened group per class. Class 2 is wrapped with the device key only.
QByteArray keybagFor(const QByteArray &password)
{
    BackupKeybag derivation;
    derivation.passwordSalt = "dpsl-salt-20-bytes!!";
    derivation.passwordIterations = 3;
    derivation.salt = "salt-twenty-bytes!!!";
    derivation.iterations = 2;
    const QByteArray key = BackupCrypto::passwordKey(password, derivation);
    // UUID and WRAP occur in the header as well as in each class, so a reader has to tell by
    // position which one it has.
    QByteArray bag = record("VERS", number(3)) + record("TYPE", number(1)) + record("UUID", QByteArray(16, 'u')) +
                     record("HMCK", QByteArray(40, 'h')) + record("WRAP", number(0)) +
                     record("SALT", derivation.salt) + record("ITER", number(derivation.iterations)) +
                     record("DPWT", number(1)) + record("DPIC", number(derivation.passwordIterations)) +
                     record("DPSL", derivation.passwordSalt);
    // The UUID has to come first, as it is what opens a new class group.
    const auto addClass = [&](quint32 cls, quint32 wrap, const QByteArray &wrapped) {
        bag += record("UUID", QByteArray(16, char('a' + cls))) + record("CLAS", number(cls)) +
               record("WRAP", number(wrap)) + record("KTYP", number(0)) + record("WPKY", wrapped);
    };
    addClass(1, 3, *BackupCrypto::wrap(key, kClassKey1));
    // Filler instead of a wrapped key: an attempt to open this class with the password's key would
    // fail the integrity check and make the right password look wrong.
    addClass(2, 1, QByteArray(40, 'd'));
    addClass(3, 3, *BackupCrypto::wrap(key, kClassKey3));
    return bag;
}

} // namespace

// Published vectors, so that a wrong cipher, digest or order shows: RFC 3394 section 4.6
// (256-bit key data with a 256-bit key), and PBKDF2-HMAC-SHA256 of "password"/"salt"/1
// (120fb6cf…) fed to PBKDF2-HMAC-SHA1 with "salt"/1, worked out with Python's hashlib.
TEST(BackupCryptoTest, KeyWrapAndPasswordKeyMatchPublishedValues)
{
    const QByteArray kek = QByteArray::fromHex("000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F");
    const QByteArray keyData =
        QByteArray::fromHex("00112233445566778899AABBCCDDEEFF000102030405060708090A0B0C0D0E0F");
    const QByteArray wrapped = QByteArray::fromHex(
        "28C9F404C4B810F4CBCCB35CFB87F8263F5786E2D80ED326CBC7F0E71A99F43BFB988B9B7A02DD21");
    EXPECT_EQ(BackupCrypto::wrap(kek, keyData), wrapped);
    EXPECT_EQ(BackupCrypto::unwrap(kek, wrapped), keyData);
    QByteArray otherKek = kek;
    otherKek[0] = '\x01';
    EXPECT_FALSE(BackupCrypto::unwrap(otherKek, wrapped)) << "the integrity check fails";
    // 20 bytes are two and a half 8-byte blocks, a length no wrapped key can have.
    EXPECT_FALSE(BackupCrypto::unwrap(kek, wrapped.left(20)));

    // One round in each step keeps the expected value easy to work out again by other means.
    BackupKeybag single;
    single.passwordSalt = "salt";
    single.passwordIterations = 1;
    single.salt = "salt";
    single.iterations = 1;
    EXPECT_EQ(BackupCrypto::passwordKey("password", single).toHex(),
              "9ddcfb73101ce03b36db95b7cb99baa2f32fae842d4751299c731bc37a076b6e");
}

TEST(BackupCryptoTest, TheRightPasswordOpensEachClassAndAWrongOneNone)
{
    BackupKeybag::Fault fault = BackupKeybag::Fault::none;
    const std::optional<BackupKeybag> keybag = BackupKeybag::parse(keybagFor("hunter2"), &fault);
    ASSERT_TRUE(keybag) << int(fault);
    // The two counts differ (2 and 3), so mixing up ITER and DPIC would show.
    EXPECT_EQ(keybag->iterations, 2u);
    EXPECT_EQ(keybag->passwordIterations, 3u);
    EXPECT_EQ(keybag->salt, "salt-twenty-bytes!!!");
    ASSERT_EQ(keybag->classes.size(), 3);
    EXPECT_FALSE(keybag->classes.value(2).wrappedWithPassword());

    const auto keys = BackupCrypto::classKeys(*keybag, BackupCrypto::passwordKey("hunter2", *keybag));
    ASSERT_TRUE(keys);
    EXPECT_EQ(keys->value(1), kClassKey1);
    EXPECT_EQ(keys->value(3), kClassKey3);
    EXPECT_FALSE(keys->contains(2)) << "a device-only class is not in a backup's reach";
    // A wrong password gives no result at all rather than an empty set of keys; the integrity
    // check of the wrapped keys is what reveals it.
    EXPECT_FALSE(BackupCrypto::classKeys(*keybag, BackupCrypto::passwordKey("hunter3", *keybag)));

    // A file: its key wrapped with class 3's key, its bytes padded and encrypted.
    const QByteArray fileKey(32, '\x5a');
    // 44 bytes: 4 for the class number and 40 for the wrapped key.
    const QByteArray stored = littleEndian(3) + *BackupCrypto::wrap(kClassKey3, fileKey);
    const QByteArray plain = "SQLite format 3\0 and the rest of a small file";
    const QByteArray encrypted = *BackupCrypto::encrypt(fileKey, plain, true);
    const std::optional<QByteArray> key = BackupCrypto::fileKey(stored, *keys);
    ASSERT_TRUE(key);
    EXPECT_EQ(BackupCrypto::decrypt(*key, encrypted, true), plain);
    // The same wrapped key under another class number: the number alone selects the class key, and
    // there is none for 2.
    EXPECT_FALSE(BackupCrypto::fileKey(littleEndian(2) + stored.mid(4), *keys)) << "no key for class 2";
    // One byte less is no longer a whole number of cipher blocks.
    EXPECT_FALSE(BackupCrypto::decrypt(*key, encrypted.left(encrypted.size() - 1), true));
}

// A bag's header with the given round counts, and one class.
QByteArray keybagCounting(quint32 passwordIterations, quint32 iterations)
{
    // The class key is filler too, which is enough because parsing never unwraps it.
    return record("UUID", QByteArray(16, 'u')) + record("SALT", "s") + record("ITER", number(iterations)) +
           record("DPIC", number(passwordIterations)) + record("DPSL", "d") +
           record("UUID", QByteArray(16, 'a')) + record("CLAS", number(1)) + record("WRAP", number(3)) +
           record("WPKY", QByteArray(40, 'w'));
}

TEST(BackupCryptoTest, BrokenKeybagsAreRefusedWithAReason)
{
    using Fault = BackupKeybag::Fault;
    const QByteArray whole = keybagFor("pw");
    // The bag's own UUID stands before DPSL, so the first UUID after it opens class 1. Everything
    // before that is the header.
    const QByteArray header = whole.left(whole.indexOf("UUID", whole.indexOf("DPSL")));
    struct Case {
        const char *name;
        QByteArray bytes;
        Fault fault;
    };
    // Without any class a bag counts as cut short, even when its derivation records are missing as
    // well. Renaming DPSL to XXXX keeps all lengths right and the class in place, so there the
    // missing salt is the reason given. A length of 0xffffffff must not wrap round in the bounds
    // check.
    const Case cases[] = {
        {"cut inside a record header", whole.left(whole.size() - 3 - 40 - 8), Fault::cutShort},
        {"cut inside a value", whole.left(whole.size() - 5), Fault::cutShort},
        {"cut after the header", header, Fault::cutShort},
        {"cut inside the header, at a record's end", header.left(header.indexOf("DPIC")), Fault::cutShort},
        {"a length past the end", QByteArray("SALT") + number(0xffffffffu), Fault::cutShort},
        {"no password salt", QByteArray(keybagCounting(1, 1)).replace("DPSL", "XXXX"), Fault::noDerivation},
        {"password rounds beyond any phone's", keybagCounting(0x7fffffff, 10'000), Fault::tooManyRounds},
        {"rounds beyond any phone's", keybagCounting(10'000'000, 0x7fffffff), Fault::tooManyRounds},
        {"one password round too many", keybagCounting(BackupKeybag::kMostPasswordIterations + 1, 10'000),
         Fault::tooManyRounds},
        {"one round too many", keybagCounting(10'000'000, BackupKeybag::kMostIterations + 1),
         Fault::tooManyRounds},
    };
    for (const Case &sample : cases) {
        SCOPED_TRACE(sample.name);
        // Reset for each case, so a reason left from the case before cannot pass for this one.
        Fault fault = Fault::none;
        EXPECT_FALSE(BackupKeybag::parse(sample.bytes, &fault));
        EXPECT_EQ(fault, sample.fault);
    }
    // The limits themselves are allowed. Only parsing happens here, so no rounds are run.
    Fault fault = Fault::none;
    EXPECT_TRUE(BackupKeybag::parse(
        keybagCounting(BackupKeybag::kMostPasswordIterations, BackupKeybag::kMostIterations), &fault))
        << "the most rounds a bag may ask for are tried";
}

// Stopped, the derivation ends at once instead of running its rounds, and gives no key.
TEST(BackupCryptoTest, KeyDerivationStopsWhenAsked)
{
    // Filled in by hand, because parse refuses a bag with such counts.
    BackupKeybag endless;
    endless.passwordSalt = "dpsl";
    endless.passwordIterations = 0x7fffffff;
    endless.salt = "salt";
    endless.iterations = 0x7fffffff;
    std::stop_source stop;
    // passwordKey blocks this thread until it returns, so the request has to come from another
    // one. The pause lets the derivation get under way first.
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        stop.request_stop();
    });
    const QByteArray key = BackupCrypto::passwordKey("pw", endless, stop.get_token());
    // A std::thread destroyed while still joinable ends the whole program.
    stopper.join();
    EXPECT_TRUE(key.isEmpty()) << "whole, these rounds take many minutes";
}
