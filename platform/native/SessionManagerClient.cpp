#include "platform/native/SessionManagerClient.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QSocketNotifier>
#include <cstdio>
#include <mutex>
#include <pwd.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>
#include <utility>

// Last: its macros (Bool, Status, True, False) would reach Qt's headers.
#include <X11/SM/SMlib.h>

namespace platform::native {
namespace {

// The libraries' own handlers end the process with exit(); a broken connection to the
// manager is no reason to end.
void ignoreIOError(IceConn) {}
void ignoreIceError(IceConn, Bool, int, unsigned long, int, int, IcePointer) {}
void ignoreSmError(SmcConn, Bool, int, unsigned long, int, int, SmPointer) {}

SmPropValue valueOf(QByteArray& bytes) { return {int(bytes.size()), bytes.data()}; }

// What the manager is told of this client. It never restarts it: the login item starts the
// program, and a second start would be a second copy.
struct Description {
    QByteArray program = QFile::encodeName(QCoreApplication::applicationFilePath());
    QByteArray userID;
    QByteArray processID = QByteArray::number(QCoreApplication::applicationPid());

    Description()
    {
        if (const passwd* entry = getpwuid(geteuid()))
            userID = entry->pw_name;
    }

    void tell(SmcConn connection)
    {
        SmPropValue programValue = valueOf(program);
        SmPropValue userValue = valueOf(userID);
        SmPropValue processValue = valueOf(processID);
        char never = SmRestartNever;
        SmPropValue hintValue{1, &never};
        SmProp programProperty{const_cast<char*>(SmProgram), const_cast<char*>(SmARRAY8), 1, &programValue};
        SmProp restartProperty{const_cast<char*>(SmRestartCommand), const_cast<char*>(SmLISTofARRAY8), 1, &programValue};
        SmProp cloneProperty{const_cast<char*>(SmCloneCommand), const_cast<char*>(SmLISTofARRAY8), 1, &programValue};
        SmProp userProperty{const_cast<char*>(SmUserID), const_cast<char*>(SmARRAY8), 1, &userValue};
        SmProp processProperty{const_cast<char*>(SmProcessID), const_cast<char*>(SmARRAY8), 1, &processValue};
        SmProp hintProperty{const_cast<char*>(SmRestartStyleHint), const_cast<char*>(SmCARD8), 1, &hintValue};
        SmProp* properties[] = {&programProperty, &restartProperty, &cloneProperty,
                                &userProperty,    &processProperty, &hintProperty};
        SmcSetProperties(connection, int(std::size(properties)), properties);
    }
};

} // namespace

// What the registering thread and the client share. The thread leaves its connection here and
// wakes the client through `ready`; a client gone by then has marked it abandoned, and the
// thread closes the connection itself. Only the mutex's holder reads or writes the fields.
struct SessionManagerClient::Registration {
    std::mutex mutex;
    SmcConn connection = nullptr;
    bool abandoned = false;
    const int ready = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);

    ~Registration()
    {
        if (ready >= 0)
            ::close(ready);
    }
};

SessionManagerClient::SessionManagerClient(QByteArray address, QObject* parent) : QObject(parent)
{
    if (address.isEmpty())
        return;
    registration_ = std::make_shared<Registration>();
    if (registration_->ready < 0) {
        std::perror("[sesión] no se pudo registrar ante el gestor de sesión");
        return;
    }
    IceSetIOErrorHandler(&ignoreIOError);
    IceSetErrorHandler(&ignoreIceError);
    SmcSetErrorHandler(&ignoreSmError);

    registered_ = std::make_unique<QSocketNotifier>(registration_->ready, QSocketNotifier::Read);
    connect(registered_.get(), &QSocketNotifier::activated, this, &SessionManagerClient::adopt);
    // The callbacks run only on the main thread, from processMessages(), once the connection is
    // adopted: the thread never reaches the client.
    std::thread([registration = registration_, address, description = Description(), self = this]() mutable {
        SmcCallbacks callbacks{};
        callbacks.save_yourself = {&SessionManagerClient::onSaveYourself, self};
        callbacks.die = {&SessionManagerClient::onDieMessage, self};
        callbacks.save_complete = {&SessionManagerClient::onSaveCompleteMessage, self};
        callbacks.shutdown_cancelled = {&SessionManagerClient::onShutdownCancelledMessage, self};
        char* clientID = nullptr;
        char error[256] = "";
        SmcConn connection = SmcOpenConnection(address.data(), nullptr, SmProtoMajor, SmProtoMinor,
                                               SmcSaveYourselfProcMask | SmcDieProcMask | SmcSaveCompleteProcMask
                                                   | SmcShutdownCancelledProcMask,
                                               &callbacks, nullptr, &clientID, sizeof error, error);
        std::free(clientID);
        if (!connection) {
            std::fprintf(stderr, "[sesión] no se pudo registrar ante el gestor de sesión: %s\n", error);
            return;
        }
        description.tell(connection);
        const std::lock_guard lock(registration->mutex);
        if (registration->abandoned) {
            SmcCloseConnection(connection, 0, nullptr);
            return;
        }
        registration->connection = connection;
        const quint64 one = 1;
        if (::write(registration->ready, &one, sizeof one) != sizeof one)
            std::perror("[sesión] no se pudo registrar ante el gestor de sesión");
    }).detach();
}

SessionManagerClient::~SessionManagerClient()
{
    if (registration_) {
        const std::lock_guard lock(registration_->mutex);
        registration_->abandoned = true;
        if (registration_->connection)
            connection_ = std::exchange(registration_->connection, nullptr);
    }
    close();
}

void SessionManagerClient::adopt()
{
    // Kept until the client goes: this runs inside its signal.
    registered_->setEnabled(false);
    {
        const std::lock_guard lock(registration_->mutex);
        connection_ = std::exchange(registration_->connection, nullptr);
    }
    if (!connection_)
        return;
    notifier_ = std::make_unique<QSocketNotifier>(IceConnectionNumber(SmcGetIceConnection(connection_)),
                                                  QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &SessionManagerClient::processMessages);
}

void SessionManagerClient::processMessages()
{
    switch (IceProcessMessages(SmcGetIceConnection(connection_), nullptr, nullptr)) {
    case IceProcessMessagesSuccess:
        return;
    case IceProcessMessagesIOError:
        close();
        return;
    case IceProcessMessagesConnectionClosed:
        // The library has let the connection go itself.
        notifier_.reset();
        connection_ = nullptr;
        return;
    }
}

void SessionManagerClient::close()
{
    notifier_.reset();
    if (connection_)
        SmcCloseConnection(std::exchange(connection_, nullptr), 0, nullptr);
}

void SessionManagerClient::sessionWillEnd()
{
    awaitsSave_ = true;
    endAsked_ = true;
    if (!onSessionWillEnd) {
        saveDone();
        return;
    }
    onSessionWillEnd([self = QPointer(this)] {
        if (self)
            self->saveDone();
    });
}

void SessionManagerClient::saveDone()
{
    if (!std::exchange(awaitsSave_, false) || !connection_)
        return;
    SmcSaveYourselfDone(connection_, True);
}

void SessionManagerClient::onSaveYourself(SmcConn connection, void* self, int, int shutdown, int, int)
{
    if (shutdown)
        static_cast<SessionManagerClient*>(self)->sessionWillEnd();
    else
        SmcSaveYourselfDone(connection, True);
}

void SessionManagerClient::onDieMessage(SmcConn, void* self)
{
    if (const auto& onDie = static_cast<SessionManagerClient*>(self)->onDie)
        onDie();
}

void SessionManagerClient::onShutdownCancelledMessage(SmcConn, void* self)
{
    static_cast<SessionManagerClient*>(self)->sessionGoesOn();
}

// A save that completes is a checkpoint's end: a shut-down goes on to "die" instead. Some
// managers (Xfce's) tell the clients that had already saved no more of a cancelled logout.
void SessionManagerClient::onSaveCompleteMessage(SmcConn, void* self)
{
    static_cast<SessionManagerClient*>(self)->sessionGoesOn();
}

void SessionManagerClient::sessionGoesOn()
{
    if (std::exchange(endAsked_, false) && onShutdownCancelled)
        onShutdownCancelled();
}

} // namespace platform::native
