/*
 * Wraps one OpenSSL digest context: the constructor starts it, update feeds it piece by piece, and
 * hexDigest finalises it, after which it takes no more data.
 */
#include "services/platform/sha256.h"

#include <QByteArray>

#include <openssl/evp.h>

#include <stdexcept>

void Sha256::Free::operator()(evp_md_ctx_st *context) const
{
    EVP_MD_CTX_free(context);
}

Sha256::Sha256() : context_(EVP_MD_CTX_new())
{
    // If this throws, the destructor does not run, but the finished context_ member still frees
    // its context.
    if (!context_ || EVP_DigestInit_ex(context_.get(), EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 could not start");
}

Sha256::~Sha256() = default;

void Sha256::update(const char *data, qsizetype size)
{
    if (EVP_DigestUpdate(context_.get(), data, static_cast<size_t>(size)) != 1)
        throw std::runtime_error("SHA-256 could not take data");
}

QString Sha256::hexDigest()
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context_.get(), digest, &length) != 1)
        throw std::runtime_error("SHA-256 could not finish");
    // For SHA-256, length comes back as 32, which toHex turns into 64 digits.
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char *>(digest), static_cast<qsizetype>(length)).toHex());
}

QString Sha256::hexOf(QByteArrayView bytes)
{
    Sha256 hash;
    hash.update(bytes.data(), bytes.size());
    return hash.hexDigest();
}
