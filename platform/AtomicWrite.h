#pragma once

#include <QByteArrayView>
#include <QString>

namespace platform {

// Replaces `path` with `bytes` as one whole file, creating its folder when missing: a reader
// sees the old file or the new one, never a part. False when anything failed.
bool writeAtomically(const QString& path, QByteArrayView bytes);

} // namespace platform
