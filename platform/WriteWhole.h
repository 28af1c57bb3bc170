#pragma once

#include <QString>
#include <QtGlobal>

namespace platform {

// Writes all `size` bytes to `descriptor`, going on after the short writes a nearly full disk
// gives: 0 once every byte is written, else the system's error number of the write that failed.
int writeWhole(int descriptor, const char* bytes, qint64 size);

// Whether the system's error number says the disk, or the user's share of it, is full.
bool isDiskFull(int error);
// A full disk, for the user, named by a folder on it.
QString diskFullText(const QString& folder);

} // namespace platform
