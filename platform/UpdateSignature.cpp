/*
 * Signs and checks data with libsodium's multi-part signing state: signFile and verify both feed
 * their bytes through hash() in 64 KiB chunks and differ only in the final call. verify starts
 * wherever the device stands, so its caller positions it, while signFile opens the path itself.
 */
#include "platform/UpdateSignature.h"

#include <QFile>
#include <sodium.h>

namespace platform::update_signature {

namespace {

bool hash(QIODevice& data, crypto_sign_state& state)
{
    // A repeated sodium_init returns 1, so only a negative result is a failure.
    if (sodium_init() < 0)
        return false;
    crypto_sign_init(&state);
    QByteArray chunk(1 << 16, Qt::Uninitialized);
    for (;;) {
        const qint64 read = data.read(chunk.data(), chunk.size());
        if (read < 0)
            return false;
        // An empty input ends here at once and is hashed as an empty message, not refused.
        if (read == 0)
            return true;
        crypto_sign_update(&state, reinterpret_cast<const unsigned char*>(chunk.constData()), quint64(read));
    }
}

} // namespace

bool verify(QIODevice& data, const QByteArray& signature, const QByteArray& publicKey)
{
    // The library reads fixed lengths through bare pointers, so a shorter array would be read past
    // its end.
    if (signature.size() != signatureBytes || publicKey.size() != publicKeyBytes)
        return false;
    crypto_sign_state state;
    if (!hash(data, state))
        return false;
    QByteArray copy = signature;
    return crypto_sign_final_verify(&state, reinterpret_cast<unsigned char*>(copy.data()),
                                    reinterpret_cast<const unsigned char*>(publicKey.constData())) == 0;
}

QByteArray signFile(const QString& path, const QByteArray& secretKey)
{
    if (secretKey.size() != secretKeyBytes)
        return {};
    QFile file(path);
    crypto_sign_state state;
    if (!file.open(QIODevice::ReadOnly) || !hash(file, state))
        return {};
    QByteArray signature(signatureBytes, Qt::Uninitialized);
    if (crypto_sign_final_create(&state, reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                                 reinterpret_cast<const unsigned char*>(secretKey.constData())) != 0)
        return {};
    return signature;
}

} // namespace platform::update_signature
