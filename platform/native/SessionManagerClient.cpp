#include "platform/native/SessionManagerClient.h"

#include <QCoreApplication>
#include <QFile>
#include <QFuture>
#include <QPointer>
#include <QPromise>
#include <QSocketNotifier>
#include <cstdio>
#include <pwd.h>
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

SessionManagerClient::SessionManagerClient(QByteArray address, QObject* parent) : QObject(parent)
{
    if (address.isEmpty())
        return;
    IceSetIOErrorHandler(&ignoreIOError);
    IceSetErrorHandler(&ignoreIceError);
    SmcSetErrorHandler(&ignoreSmError);

    QPromise<SmcConn> promise;
    QFuture<SmcConn> registered = promise.future();
    std::thread([promise = std::move(promise), address, description = Description(), self = this]() mutable {
        SmcCallbacks callbacks{};
        callbacks.save_yourself = {&SessionManagerClient::onSaveYourself, self};
        callbacks.die = {&SessionManagerClient::onDie, self};
        callbacks.save_complete = {&SessionManagerClient::onNothingToDo, self};
        callbacks.shutdown_cancelled = {&SessionManagerClient::onNothingToDo, self};
        char* clientID = nullptr;
        char error[256] = "";
        SmcConn connection = SmcOpenConnection(address.data(), nullptr, SmProtoMajor, SmProtoMinor,
                                               SmcSaveYourselfProcMask | SmcDieProcMask | SmcSaveCompleteProcMask
                                                   | SmcShutdownCancelledProcMask,
                                               &callbacks, nullptr, &clientID, sizeof error, error);
        std::free(clientID);
        if (connection)
            description.tell(connection);
        else
            std::fprintf(stderr, "[sesión] no se pudo registrar ante el gestor de sesión: %s\n", error);
        promise.start();
        promise.addResult(connection);
        promise.finish();
    }).detach();
    // Dropped with this client: the manager then sees the connection close when the process ends.
    registered.then(this, [this](SmcConn connection) { adopt(connection); });
}

SessionManagerClient::~SessionManagerClient() { close(); }

void SessionManagerClient::adopt(SmcConn connection)
{
    if (!connection)
        return;
    connection_ = connection;
    notifier_ = std::make_unique<QSocketNotifier>(IceConnectionNumber(SmcGetIceConnection(connection)),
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

void SessionManagerClient::sessionEnds(bool awaitsSave)
{
    awaitsSave_ = awaitsSave;
    if (!onSessionEnd) {
        saveDone();
        return;
    }
    onSessionEnd([self = QPointer(this)] {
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
        static_cast<SessionManagerClient*>(self)->sessionEnds(true);
    else
        SmcSaveYourselfDone(connection, True);
}

void SessionManagerClient::onDie(SmcConn, void* self) { static_cast<SessionManagerClient*>(self)->sessionEnds(false); }

void SessionManagerClient::onNothingToDo(SmcConn, void*) {}

} // namespace platform::native
