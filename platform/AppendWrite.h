#pragma once

#include <QByteArrayView>
#include <QString>
#include <optional>

namespace platform {

// Appends `bytes` to the existing file at `path` and syncs them to the disk. When not every
// byte could be written and synced, the file is cut back to its length before, so that no
// part of `bytes` stays, and the answer is the reason.
std::optional<QString> appendWhole(const QString& path, QByteArrayView bytes);

// appendWhole(), its failure told on standard error through reportSave(). False when anything
// failed.
bool appendDurably(const QString& path, QByteArrayView bytes);

} // namespace platform
