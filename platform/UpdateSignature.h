#pragma once

#include <QByteArray>
#include <QString>

class QIODevice;

namespace platform {

// Ed25519 signatures of whole files, hashed as they are read (Ed25519ph), so an archive of any
// size is never held in memory.
namespace update_signature {

constexpr qsizetype publicKeyBytes = 32;
constexpr qsizetype secretKeyBytes = 64;
constexpr qsizetype signatureBytes = 64;

// Whether what `data` holds from its current position to its end carries `signature`. False for
// a key or signature of the wrong length, a failed read or a bad signature.
bool verify(QIODevice& data, const QByteArray& signature, const QByteArray& publicKey);
// Empty when the file cannot be read or the key is not a secret key.
QByteArray signFile(const QString& path, const QByteArray& secretKey);

} // namespace update_signature

} // namespace platform
