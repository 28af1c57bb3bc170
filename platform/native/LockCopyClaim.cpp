#include "platform/native/LockCopyClaim.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform::native {

namespace {

bool isOwnUser(qintptr socket)
{
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(int(socket), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::geteuid();
}

} // namespace

LockCopyClaim::LockCopyClaim(QString folder, const QString& name, std::unique_ptr<BusCopyClaim> bus) : bus_(std::move(bus))
{
    if (bus_) {
        bus_->takesHandOver = [this] { return takesHandOver(); };
        bus_->onHandOver = [this] {
            if (onHandOver)
                onHandOver();
        };
    }
    if (folder.isEmpty())
        return;
    lockPath_ = QDir(folder).filePath(name + ".lock");
    socketPath_ = QDir(folder).filePath(name + ".socket");
    connect(&server_, &QLocalServer::newConnection, this, &LockCopyClaim::acceptHandOvers);
}

LockCopyClaim::~LockCopyClaim()
{
    // The name first: a start that finds the lock free then finds no one else answering on the bus.
    bus_.reset();
    server_.close();
    // Closing lets the lock go.
    if (descriptor_ >= 0)
        ::close(descriptor_);
}

LockCopyClaim::Lock LockCopyClaim::tryLock()
{
    // Not inherited: a program this copy starts must not keep the lock after it ends.
    if (descriptor_ < 0 && !lockPath_.isEmpty())
        descriptor_ = ::open(QFile::encodeName(lockPath_).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (descriptor_ < 0)
        return Lock::failed;
    int result;
    do
        result = ::flock(descriptor_, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    if (result == 0)
        return Lock::taken;
    return errno == EWOULDBLOCK ? Lock::held : Lock::failed;
}

CopyClaim::Outcome LockCopyClaim::taken()
{
    // A socket left by a copy that ended without closing it belongs to nobody now.
    QLocalServer::removeServer(socketPath_);
    // Without either this copy runs all the same; later starts then wait for it in vain.
    server_.listen(socketPath_);
    if (bus_)
        bus_->publish();
    return Outcome::claimed;
}

CopyClaim::Outcome LockCopyClaim::claim(double seconds)
{
    // A holder still starting answers once its events run; one that is leaving refuses until
    // it lets the lock go as it ends.
    std::optional<Outcome> outcome;
    const bool settled = waitUntil(
        [&] {
            switch (tryLock()) {
            case Lock::taken:
                outcome = taken();
                break;
            case Lock::failed:
                outcome = Outcome::unavailable;
                break;
            case Lock::held:
                if (handOver())
                    outcome = Outcome::handedOver;
                break;
            }
            return outcome.has_value();
        },
        seconds);
    return settled ? *outcome : Outcome::unanswered;
}

CopyClaim::Outcome LockCopyClaim::takeOver(double seconds)
{
    Lock lock = Lock::held;
    waitUntil([&] { return (lock = tryLock()) != Lock::held; }, seconds);
    switch (lock) {
    case Lock::taken:
        return taken();
    case Lock::failed:
        return Outcome::unavailable;
    case Lock::held:
        break;
    }
    return handOver() ? Outcome::handedOver : Outcome::unanswered;
}

bool LockCopyClaim::handOver()
{
    return (bus_ && bus_->handOver()) || handOverOnSocket();
}

bool LockCopyClaim::handOverOnSocket()
{
    if (socketPath_.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(socketPath_);
    // With events running: the holder may be this very process (the tests).
    waitUntil([&] { return socket.bytesAvailable() > 0 || socket.state() == QLocalSocket::UnconnectedState; },
              handOverTimeoutMs / 1000.0);
    char answer = 0;
    return socket.bytesAvailable() > 0 && socket.getChar(&answer) && answer == handOverTaken;
}

void LockCopyClaim::acceptHandOvers()
{
    while (QLocalSocket* peer = server_.nextPendingConnection()) {
        const bool took = isOwnUser(peer->socketDescriptor()) && takesHandOver();
        if (took) {
            peer->putChar(handOverTaken);
            peer->flush();
        }
        peer->disconnectFromServer();
        peer->deleteLater();
        if (took && onHandOver)
            onHandOver();
    }
}

} // namespace platform::native
