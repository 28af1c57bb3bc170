#include "platform/native/LockCopyClaim.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>

#include <cerrno>
#include <fcntl.h>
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

LockCopyClaim::LockCopyClaim(QString folder, const QString& name)
{
    if (folder.isEmpty())
        return;
    lockPath_ = QDir(folder).filePath(name + ".lock");
    socketPath_ = QDir(folder).filePath(name + ".socket");
    connect(&server_, &QLocalServer::newConnection, this, &LockCopyClaim::acceptHandOvers);
}

LockCopyClaim::~LockCopyClaim()
{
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
    // Without it this copy runs all the same; later starts then end without a word to it.
    server_.listen(socketPath_);
    return Outcome::claimed;
}

CopyClaim::Outcome LockCopyClaim::claim()
{
    // Once more when the holder went between the lock and the socket.
    for (int attempt = 0; attempt < 2; ++attempt) {
        switch (tryLock()) {
        case Lock::taken:
            return taken();
        case Lock::failed:
            return Outcome::unavailable;
        case Lock::held:
            if (handOver())
                return Outcome::handedOver;
        }
    }
    // Held, and its holder not listening yet: it is still starting.
    return Outcome::handedOver;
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
    return claim();
}

bool LockCopyClaim::handOver()
{
    QLocalSocket socket;
    socket.connectToServer(socketPath_);
    return socket.waitForConnected(handOverTimeoutMs);
}

void LockCopyClaim::acceptHandOvers()
{
    while (QLocalSocket* peer = server_.nextPendingConnection()) {
        const bool fromOwnUser = isOwnUser(peer->socketDescriptor());
        peer->disconnectFromServer();
        peer->deleteLater();
        if (fromOwnUser && onHandOver)
            onHandOver();
    }
}

} // namespace platform::native
