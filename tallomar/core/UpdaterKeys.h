#pragma once

#include <QByteArray>
#include <QUrl>

namespace tallomar {

// Build settings of the update framework: an empty feed means no checks unless the user
// defaults name one; a public key that is not 32 bytes of base64 means nothing is ever installed.
struct UpdaterKeys {
    QUrl feed;
    QByteArray publicKey; // raw bytes

    static UpdaterKeys builtIn();
};

} // namespace tallomar
