#pragma once

#include <QString>

namespace platform::native {

// Swaps two existing paths on one file system in a single rename: each appears at the other's
// place at once, so no reader ever finds neither. False, with nothing changed, when it failed.
bool exchangeFolders(const QString& a, const QString& b);

} // namespace platform::native
