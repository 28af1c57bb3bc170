#pragma once

#include <QString>

namespace platform::native {

// Swaps two existing paths on one file system in a single rename: each appears at the other's
// place at once, so no reader ever finds neither. The folders holding them are synced after,
// so that a power cut does not undo the swap. False, with nothing changed, when the swap
// failed; a failed sync leaves the swap made and is not told.
bool exchangeFolders(const QString& a, const QString& b);

} // namespace platform::native
