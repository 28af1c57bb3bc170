#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace testing_support {

// A file system of a few kilobytes (tmpfs) mounted over `folder`, which it creates, to see saves
// meet a full or read-only disk as users do. Mounting needs the right to (root in a container
// that allows it); where it is not there, isMounted() is false and whyNot() tells.
class SmallFileSystem {
public:
    explicit SmallFileSystem(const QString& folder, int kilobytes = 64) : folder_(QDir(folder).absolutePath())
    {
        QDir().mkpath(folder_);
        const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k";
        if (::mount("tmpfs", QFile::encodeName(folder_).constData(), "tmpfs", 0, options.constData()) == 0)
            mounted_ = true;
        else
            whyNot_ = "cannot mount a small file system here: " + QString::fromLocal8Bit(std::strerror(errno));
    }
    ~SmallFileSystem()
    {
        if (mounted_)
            ::umount2(QFile::encodeName(folder_).constData(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool isMounted() const { return mounted_; }
    std::string whyNot() const { return whyNot_.toStdString(); }

    // Takes every free block with a file of its own.
    void fill() const
    {
        const int fd = ::open(QFile::encodeName(fillerPath()).constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        static const char block[4096] = {};
        while (::write(fd, block, sizeof block) > 0) {
        }
        ::close(fd);
    }
    void free() const { QFile::remove(fillerPath()); }

    bool setReadOnly(bool readOnly) const
    {
        const unsigned long flags = MS_REMOUNT | (readOnly ? MS_RDONLY : 0);
        return ::mount("tmpfs", QFile::encodeName(folder_).constData(), "tmpfs", flags, nullptr) == 0;
    }

    QString fillerPath() const { return folder_ + "/filler"; }

private:
    QString folder_;
    bool mounted_ = false;
    QString whyNot_;
};

} // namespace testing_support
