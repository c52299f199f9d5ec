/*
 * Derives and unwraps the keys of a password-protected backup and encrypts or decrypts its data
 * with OpenSSL. The keys form a chain: passwordKey() gives the key that opens the class keys,
 * classKeys() unwraps those, and fileKey() uses one of them to unwrap the key for decrypt() or
 * decryptFile(). Small inputs go through run() in memory, files through streamFile() in chunks.
 * Failure is reported as no value, false or an empty array.
 */
#include "services/backup/backup_crypto.h"

#include <QtEndian>

#include <QFile>

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <cstring>
#include <memory>

namespace {

// The key size of AES-256: what pbkdf2() and randomKey() produce, and the only size both cipher
// helpers accept.
constexpr qsizetype kKeyBytes = 32;

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// One pass of a cipher over the whole input.
std::optional<QByteArray> run(const EVP_CIPHER *cipher, const QByteArray &key, const QByteArray &input, bool encrypt,
                              bool padded)
{
    // OpenSSL gets the key as a bare pointer and would read past the end of a shorter one.
    if (key.size() != kKeyBytes)
        return std::nullopt;
    CipherContext context(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    if (!context)
        return std::nullopt;
    // OpenSSL refuses key wrap ciphers unless this flag is set before the cipher is initialised.
    EVP_CIPHER_CTX_set_flags(context.get(), EVP_CIPHER_CTX_FLAG_WRAP_ALLOW);
    static const unsigned char zeroIv[16] = {};
    // CBC takes a 16-byte IV. Key wrap has a shorter one, and passing none makes OpenSSL use the
    // standard's default value.
    const unsigned char *iv = EVP_CIPHER_get_iv_length(cipher) == 16 ? zeroIv : nullptr;
    if (EVP_CipherInit_ex(context.get(), cipher, nullptr, reinterpret_cast<const unsigned char *>(key.constData()), iv,
                          encrypt ? 1 : 0) != 1 ||
        EVP_CIPHER_CTX_set_padding(context.get(), padded ? 1 : 0) != 1)
        return std::nullopt;
    // Leaves room for output longer than the input: 32 bytes become 48 with CBC padding and 40
    // when wrapped.
    QByteArray output(input.size() + 2 * EVP_MAX_BLOCK_LENGTH, Qt::Uninitialized);
    int written = 0;
    int last = 0;
    // Unwrapping checks integrity here, so a wrong key ends as no value and not as wrong bytes.
    if (EVP_CipherUpdate(context.get(), reinterpret_cast<unsigned char *>(output.data()), &written,
                         reinterpret_cast<const unsigned char *>(input.constData()), int(input.size())) != 1 ||
        EVP_CipherFinal_ex(context.get(), reinterpret_cast<unsigned char *>(output.data()) + written, &last) != 1)
        return std::nullopt;
    output.resize(written + last);
    return output;
}

using Mac = std::unique_ptr<EVP_MAC, decltype(&EVP_MAC_free)>;
using MacContext = std::unique_ptr<EVP_MAC_CTX, decltype(&EVP_MAC_CTX_free)>;

// Rounds between two looks at the stop request: a few milliseconds of work.
constexpr quint32 kRoundsPerLook = 4096;

// A digest's worth of key material, wiped when it goes.
struct Wiped {
    unsigned char bytes[EVP_MAX_MD_SIZE];
    // OPENSSL_cleanse() is used because a compiler may drop a plain memset() on memory about to go
    // away.
    ~Wiped() { OPENSSL_cleanse(bytes, sizeof bytes); }
};

// PBKDF2 (RFC 8018) as a loop of HMAC rounds, so that it can stop between them.
// Initialised again without a key, the HMAC starts from the key's prepared state, so a
// round costs no more than in OpenSSL's own PBKDF2. Empty when stopped or when OpenSSL
// fails.
QByteArray pbkdf2(const QByteArray &secret, const QByteArray &salt, quint32 rounds, const char *digest,
                  const std::stop_token &stop)
{
    const Mac mac(EVP_MAC_fetch(nullptr, "HMAC", nullptr), EVP_MAC_free);
    const MacContext context(mac ? EVP_MAC_CTX_new(mac.get()) : nullptr, EVP_MAC_CTX_free);
    const OSSL_PARAM parameters[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, const_cast<char *>(digest), 0),
        OSSL_PARAM_construct_end()};
    if (!context || EVP_MAC_init(context.get(), reinterpret_cast<const unsigned char *>(secret.constData()),
                                 size_t(secret.size()), parameters) != 1)
        return {};
    EVP_MAC_CTX *hmac = context.get();
    const size_t size = EVP_MAC_CTX_get_mac_size(hmac);
    if (size == 0 || size > EVP_MAX_MD_SIZE)
        return {};
    Wiped roundBytes;
    Wiped sumBytes;
    unsigned char *round = roundBytes.bytes;
    unsigned char *sum = sumBytes.bytes;
    size_t length = 0;
    QByteArray key;
    // Each block yields one digest, and blocks are numbered from 1. SHA-256 fills the 32 bytes
    // with one block; SHA-1 needs two, 20 bytes from the first and 12 from the second.
    for (quint32 block = 1; key.size() < kKeyBytes; ++block) {
        unsigned char index[4];
        qToBigEndian(block, index);
        // The first round runs over the salt followed by the block number in big-endian order;
        // each later round runs over the result of the one before.
        if (EVP_MAC_init(hmac, nullptr, 0, nullptr) != 1 ||
            EVP_MAC_update(hmac, reinterpret_cast<const unsigned char *>(salt.constData()),
                           size_t(salt.size())) != 1 ||
            EVP_MAC_update(hmac, index, sizeof index) != 1 ||
            EVP_MAC_final(hmac, round, &length, EVP_MAX_MD_SIZE) != 1)
            return {};
        std::memcpy(sum, round, size);
        // Starts at 1 because the first round is already in sum.
        for (quint32 done = 1; done < rounds; ++done) {
            // A stop drops the whole key, including blocks already finished. At 4096 rounds or
            // fewer this look is not reached.
            if (done % kRoundsPerLook == 0 && stop.stop_requested())
                return {};
            if (EVP_MAC_init(hmac, nullptr, 0, nullptr) != 1 || EVP_MAC_update(hmac, round, size) != 1 ||
                EVP_MAC_final(hmac, round, &length, EVP_MAX_MD_SIZE) != 1)
                return {};
            for (size_t i = 0; i < size; ++i)
                sum[i] ^= round[i];
        }
        key.append(reinterpret_cast<const char *>(sum), qMin(qsizetype(size), kKeyBytes - key.size()));
    }
    return key;
}

constexpr qint64 kChunkBytes = 4 << 20;

// Length of valid PKCS#7 padding at the end of the last block, else 0.
int paddingOf(const QByteArray &lastBlock)
{
    if (lastBlock.size() != 16)
        return 0;
    // The last byte names the count, and that many bytes must all hold it: an ending of 3, 3, 3
    // gives 3, while 2, 9, 3 gives 0. A full block of 16s is all padding.
    const int count = quint8(lastBlock.back());
    if (count < 1 || count > 16)
        return 0;
    for (int i = 16 - count; i < 16; ++i)
        if (quint8(lastBlock.at(i)) != count)
            return 0;
    return count;
}

// Runs a file through AES-256-CBC chunk by chunk, so its size does not matter for memory. The two
// paths must name different files, because opening the output empties it. After a failure a
// partial output may remain.
bool streamFile(const QByteArray &key, const QString &from, const QString &to, bool encrypt,
                std::optional<qint64> plainSize)
{
    QFile input(from);
    QFile output(to);
    if (key.size() != kKeyBytes || !input.open(QIODevice::ReadOnly) ||
        !output.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // CBC output comes in whole 16-byte blocks, so any other size means a cut or foreign file.
    if (!encrypt && input.size() % 16 != 0)
        return false;
    CipherContext context(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    static const unsigned char zeroIv[16] = {};
    // Padding is left to OpenSSL only when encrypting. When decrypting it stays in the output and
    // is cut off at the end, so that a known plain size can take precedence and unusual padding
    // does not fail the whole file.
    if (!context ||
        EVP_CipherInit_ex(context.get(), EVP_aes_256_cbc(), nullptr,
                          reinterpret_cast<const unsigned char *>(key.constData()), zeroIv, encrypt ? 1 : 0) != 1 ||
        EVP_CIPHER_CTX_set_padding(context.get(), encrypt ? 1 : 0) != 1)
        return false;
    QByteArray out(kChunkBytes + 2 * EVP_MAX_BLOCK_LENGTH, Qt::Uninitialized);
    QByteArray lastBlock;
    int written = 0;
    while (!input.atEnd()) {
        const QByteArray chunk = input.read(kChunkBytes);
        // Nothing read before the end of the file means a read error.
        if (chunk.isEmpty())
            return false;
        if (EVP_CipherUpdate(context.get(), reinterpret_cast<unsigned char *>(out.data()), &written,
                             reinterpret_cast<const unsigned char *>(chunk.constData()), int(chunk.size())) != 1 ||
            output.write(out.constData(), written) != written)
            return false;
        // Kept for paddingOf(), which needs the last decrypted block once the input is used up. An
        // empty file leaves it empty, which counts as no padding.
        if (written >= 16)
            lastBlock = out.mid(written - 16, 16);
    }
    // Writes the padding block when encrypting; when decrypting it adds nothing.
    if (EVP_CipherFinal_ex(context.get(), reinterpret_cast<unsigned char *>(out.data()), &written) != 1 ||
        output.write(out.constData(), written) != written)
        return false;
    if (!encrypt) {
        // The smaller size wins because resize() would also lengthen the file. From 32 decrypted
        // bytes, a plain size of 20 gives 20 and one of 40 gives 32; with no size given, 12 bytes
        // of valid padding give 20.
        const qint64 length = plainSize ? qMin(*plainSize, output.size()) : output.size() - paddingOf(lastBlock);
        if (!output.resize(length))
            return false;
    }
    // Writes what is still buffered, so that a full disk shows up in the result and not unnoticed
    // on closing.
    return output.flush();
}

} // namespace

// Two derivations in a row: the SHA-256 result is the secret of the SHA-1 one, each with its own
// salt and round count. Empty when either is stopped or fails, so a caller that needs to know
// which must look at the stop token.
QByteArray BackupCrypto::passwordKey(const QByteArray &password, const BackupKeybag &keybag,
                                     const std::stop_token &stop)
{
    const QByteArray first = pbkdf2(password, keybag.passwordSalt, keybag.passwordIterations, "SHA256", stop);
    return first.isEmpty() ? QByteArray() : pbkdf2(first, keybag.salt, keybag.iterations, "SHA1", stop);
}

std::optional<QByteArray> BackupCrypto::unwrap(const QByteArray &key, const QByteArray &wrapped)
{
    // A wrapped key is whole 8-byte blocks, one more than the key it holds.
    if (wrapped.size() < 24 || wrapped.size() % 8 != 0)
        return std::nullopt;
    return run(EVP_aes_256_wrap(), key, wrapped, false, false);
}

std::optional<QByteArray> BackupCrypto::wrap(const QByteArray &key, const QByteArray &plainKey)
{
    // The result is 8 bytes longer than the key put in, the form unwrap() takes back.
    return run(EVP_aes_256_wrap(), key, plainKey, true, false);
}

std::optional<QHash<quint32, QByteArray>> BackupCrypto::classKeys(const BackupKeybag &keybag,
                                                                 const QByteArray &passwordKey)
{
    QHash<quint32, QByteArray> keys;
    for (auto entry = keybag.classes.cbegin(); entry != keybag.classes.cend(); ++entry) {
        if (!entry->wrappedWithPassword())
            continue; // wrapped with the device's own key: not in a backup's reach
        const std::optional<QByteArray> key = unwrap(passwordKey, entry->wrappedKey);
        // One key that does not unwrap fails the whole set, which is how a wrong password shows. A
        // keybag without password-wrapped classes gives an empty set, not a failure.
        if (!key)
            return std::nullopt;
        keys.insert(entry.key(), *key);
    }
    return keys;
}

std::optional<QByteArray> BackupCrypto::fileKey(const QByteArray &stored, const QHash<quint32, QByteArray> &classKeys)
{
    // The first 4 bytes are the class number in little-endian order and the rest is the wrapped
    // key: 44 bytes beginning 3, 0, 0, 0 hold a 32-byte key wrapped for class 3.
    if (stored.size() < 4)
        return std::nullopt;
    const auto classKey = classKeys.constFind(qFromLittleEndian<quint32>(stored.constData()));
    if (classKey == classKeys.cend())
        return std::nullopt;
    return unwrap(*classKey, stored.mid(4));
}

// With padded set, invalid padding gives no value, whereas decryptFile() then keeps the full
// length.
std::optional<QByteArray> BackupCrypto::decrypt(const QByteArray &key, const QByteArray &encrypted, bool padded)
{
    if (encrypted.size() % 16 != 0)
        return std::nullopt;
    return run(EVP_aes_256_cbc(), key, encrypted, false, padded);
}

// Without padding the input must be whole 16-byte blocks, or the final step fails. With it, even
// 16 bytes grow to 32.
std::optional<QByteArray> BackupCrypto::encrypt(const QByteArray &key, const QByteArray &plain, bool padded)
{
    return run(EVP_aes_256_cbc(), key, plain, true, padded);
}

bool BackupCrypto::decryptFile(const QByteArray &key, const QString &from, const QString &to,
                               std::optional<qint64> plainSize)
{
    return streamFile(key, from, to, false, plainSize);
}

bool BackupCrypto::encryptFile(const QByteArray &key, const QString &from, const QString &to)
{
    return streamFile(key, from, to, true, std::nullopt);
}

QByteArray BackupCrypto::randomKey()
{
    QByteArray key(kKeyBytes, Qt::Uninitialized);
    // The buffer starts uninitialised, so on failure an empty key is returned in its place, which
    // the cipher helpers refuse by its size.
    if (RAND_bytes(reinterpret_cast<unsigned char *>(key.data()), int(kKeyBytes)) != 1)
        return {};
    return key;
}
