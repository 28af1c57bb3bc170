#pragma once

#include <QString>
#include <optional>

namespace platform {

// Answers whether a save of the stored file at `path` succeeded (no `error`). A failed one is
// told on standard error in one line naming the file and the reason, once per file until a
// save of that file succeeds again, so that a full or read-only disk is said once, not every
// second. Safe from any thread.
bool reportSave(const QString& path, const std::optional<QString>& error);

} // namespace platform
