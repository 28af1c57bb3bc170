#pragma once

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <string>
#include <sys/fanotify.h>
#include <thread>
#include <unistd.h>

namespace testing_support {

// Runs `action` at the first open or read of a watched file (`path` itself, or any file in the
// folder `path`), while that access waits: a test can so change the disk at an exact point
// between two steps of the code it tries. The action gets the accessed file's path and must not
// open or read a watched file itself. Needs fanotify's permission events (root in a container
// that allows them); where they are not there, isWatching() is false and whyNot() tells.
class BeforeFirstAccess {
public:
    enum class Access { open, read };

    BeforeFirstAccess(const QString& path, Access access, std::function<void(const QString& path)> action)
    {
        watch_ = ::fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY | O_LARGEFILE);
        const uint64_t mask = (access == Access::open ? FAN_OPEN_PERM : FAN_ACCESS_PERM)
            | (QFileInfo(path).isDir() ? FAN_EVENT_ON_CHILD : 0);
        if (watch_ < 0 || ::fanotify_mark(watch_, FAN_MARK_ADD, mask, AT_FDCWD, QFile::encodeName(path).constData()) != 0) {
            whyNot_ = std::string("cannot watch accesses here: ") + std::strerror(errno);
            if (watch_ >= 0)
                ::close(watch_);
            watch_ = -1;
            return;
        }
        serving_ = std::thread([this, action = std::move(action)] { serve(action); });
    }
    ~BeforeFirstAccess()
    {
        stop_ = true;
        if (serving_.joinable())
            serving_.join();
        if (watch_ >= 0)
            ::close(watch_); // lets any access still waiting go on
    }
    BeforeFirstAccess(const BeforeFirstAccess&) = delete;
    BeforeFirstAccess& operator=(const BeforeFirstAccess&) = delete;

    bool isWatching() const { return watch_ >= 0; }
    std::string whyNot() const { return whyNot_; }
    bool happened() const { return happened_; }

private:
    void serve(const std::function<void(const QString&)>& action)
    {
        alignas(fanotify_event_metadata) char buffer[4096];
        while (!stop_) {
            pollfd ready{watch_, POLLIN, 0};
            if (::poll(&ready, 1, 20) <= 0)
                continue;
            ssize_t length = ::read(watch_, buffer, sizeof buffer);
            for (auto* event = reinterpret_cast<fanotify_event_metadata*>(buffer); FAN_EVENT_OK(event, length);
                 event = FAN_EVENT_NEXT(event, length)) {
                if (!happened_ && event->fd >= 0) {
                    QByteArray target(4096, '\0');
                    const QByteArray link = "/proc/self/fd/" + QByteArray::number(event->fd);
                    const ssize_t size = ::readlink(link.constData(), target.data(), size_t(target.size()));
                    action(QFile::decodeName(target.left(size < 0 ? 0 : size)));
                    happened_ = true;
                }
                const fanotify_response allow{event->fd, FAN_ALLOW};
                [[maybe_unused]] const ssize_t written = ::write(watch_, &allow, sizeof allow);
                if (event->fd >= 0)
                    ::close(event->fd);
            }
        }
    }

    int watch_ = -1;
    std::string whyNot_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> happened_{false};
    std::thread serving_;
};

} // namespace testing_support
