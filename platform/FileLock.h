#pragma once

#include <QString>

namespace platform {

// An advisory lock (flock) on `path`, created when missing, held until destruction. Every
// process that changes the guarded file takes it for its whole read-change-write.
class FileLock {
public:
    explicit FileLock(const QString& path);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // False when the lock file could not be opened or locked.
    bool isHeld() const { return descriptor_ >= 0; }
    const QString& path() const { return path_; }
    // Why the lock is not held.
    QString errorString() const;

private:
    QString path_;
    int descriptor_ = -1;
    int error_ = 0;
};

} // namespace platform
