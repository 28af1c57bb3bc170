#pragma once

#include <QUrl>

namespace platform {

// An absolute https URL with a host, or plain http to a loopback host.
bool isSecureEndpoint(const QUrl& url);

} // namespace platform
