/*
 * Builds the update feed address and public key from build-time macros; malformed Base64 gives an
 * empty key, not a partly decoded one.
 */
#include "tallomar/core/UpdaterKeys.h"

namespace tallomar {

UpdaterKeys UpdaterKeys::builtIn()
{
    const auto key = QByteArray::fromBase64Encoding(TALLOMAR_UPDATE_PUBLIC_KEY, QByteArray::AbortOnBase64DecodingErrors);
    return {QUrl(TALLOMAR_UPDATE_FEED), key ? key.decoded : QByteArray()};
}

} // namespace tallomar
