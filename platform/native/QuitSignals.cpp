#include "platform/native/QuitSignals.h"

#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <iterator>
#include <unistd.h>

namespace platform::native {

namespace {

std::atomic<int> writeEnd{-1};
// Until signals are handed on, a quit has nothing to shut down.
std::atomic<bool> endAtOnce{true};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);
struct sigaction previousActions[std::size(QuitSignals::handled)];

// Async-signal-safe: an immediate end, or one write that never blocks, errno kept for the
// interrupted code.
void onSignalArrived(int signal)
{
    if (endAtOnce.load())
        ::_exit(0);
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    const int fd = writeEnd.load();
    if (fd >= 0) {
        // Only a full pipe refuses it, and that pipe already holds a quit to act on.
        [[maybe_unused]] const ssize_t written = ::write(fd, &number, 1);
    }
    errno = saved;
}

} // namespace

QuitSignals::QuitSignals(QObject* parent) : QObject(parent)
{
    int ends[2];
    if (writeEnd.load() >= 0 || ::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        qWarning("quit signals: not handled; they end the process at once");
        return;
    }
    readEnd_ = ends[0];
    endAtOnce = true;
    writeEnd = ends[1];

    struct sigaction action {};
    action.sa_handler = &onSignalArrived;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(handled); ++i)
        sigaction(handled[i], &action, &previousActions[i]);
}

QuitSignals::~QuitSignals()
{
    if (!isInstalled())
        return;
    for (std::size_t i = 0; i < std::size(handled); ++i)
        sigaction(handled[i], &previousActions[i], nullptr);
    notifier_.reset();
    ::close(writeEnd.exchange(-1));
    ::close(readEnd_);
}

void QuitSignals::handOn(std::function<void(int signal)> onSignal)
{
    if (!isInstalled() || notifier_)
        return;
    onSignal_ = std::move(onSignal);
    notifier_ = std::make_unique<QSocketNotifier>(readEnd_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &QuitSignals::deliverPending);
    endAtOnce = false;
}

void QuitSignals::deliverPending()
{
    if (!onSignal_)
        return;
    unsigned char numbers[16];
    ssize_t count = 0;
    while ((count = ::read(readEnd_, numbers, sizeof numbers)) > 0) {
        for (ssize_t i = 0; i < count; ++i)
            onSignal_(numbers[i]);
    }
}

} // namespace platform::native
