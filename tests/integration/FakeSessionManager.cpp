/*
 * Speaks the manager side of the X session protocol from Qt's event loop. A notifier on a
 * listening socket leads to accept(), which gives the connection a notifier of its own; that one
 * leads to process(), where IceProcessMessages calls back into Callbacks. connections_ and
 * clients_ share the IceConn as key: the first has an entry from accept() on, the second only once
 * the session protocol is set up. close() removes both, whether the client left, the connection
 * broke or the manager is being destroyed.
 */
#include "FakeSessionManager.h"

#include <QSocketNotifier>
#include <algorithm>
#include <cstdlib>
#include <utility>

// Last: its macros (Bool, Status, True, False) would reach Qt's headers.
#include <X11/SM/SMlib.h>

namespace {
// No .ICEauthority in the test's home: clients come without a cookie.
Bool allowAnyHost(char*) { return True; }
// The library's own handler ends the test's process when a client's connection breaks.
void ignoreIOError(IceConn) {}
} // namespace

// libSM takes plain function pointers, so these get the manager back through the SmPointer the
// constructor gives SmsInitialize.
struct FakeSessionManager::Callbacks {
    static Status newClient(SmsConn client, SmPointer self, unsigned long* mask, SmsCallbacks* callbacks, char**)
    {
        *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask
                | SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask | SmsSaveYourselfDoneProcMask
                | SmsCloseConnectionProcMask | SmsSetPropertiesProcMask | SmsDeletePropertiesProcMask
                | SmsGetPropertiesProcMask;
        *callbacks = {};
        callbacks->register_client = {&registerClient, self};
        // Granted at once to whoever asks, with no turns kept between clients.
        callbacks->interact_request = {[](SmsConn c, SmPointer, int) { SmsInteract(c); }, self};
        callbacks->interact_done = {[](SmsConn, SmPointer, Bool) {}, self};
        callbacks->save_yourself_request = {[](SmsConn, SmPointer, int, Bool, int, Bool, Bool) {}, self};
        callbacks->save_yourself_phase2_request = {[](SmsConn c, SmPointer) { SmsSaveYourselfPhase2(c); }, self};
        callbacks->save_yourself_done = {&saveDone, self};
        callbacks->close_connection = {&closeConnection, self};
        callbacks->set_properties = {&setProperties, self};
        callbacks->delete_properties = {[](SmsConn, SmPointer, int count, char** names) {
                                            for (int i = 0; i < count; ++i)
                                                std::free(names[i]);
                                            std::free(names);
                                        },
                                        self};
        // setProperties() keeps nothing, so the list returned is empty.
        callbacks->get_properties = {[](SmsConn c, SmPointer) { SmsReturnProperties(c, 0, nullptr); }, self};
        // From here connected() counts the client and broadcasts reach it, even before it has
        // registered.
        static_cast<FakeSessionManager*>(self)->clients_[SmsGetIceConnection(client)] = client;
        return 1;
    }

    // A previous ID is dropped unread, so a client that comes back gets a new one. While
    // registrations are held this still returns 1, and the reply follows from
    // answerRegistrations().
    static Status registerClient(SmsConn client, SmPointer self, char* previousID)
    {
        std::free(previousID);
        auto* manager = static_cast<FakeSessionManager*>(self);
        if (manager->holdsRegistrations)
            manager->registering_.push_back(client);
        else
            answer(client, manager);
        return 1;
    }

    // The save asked for here counts in savesDone() too: a client that answers it and then one
    // saveYourself() brings the count to 2.
    static void answer(SmsConn client, FakeSessionManager* manager)
    {
        char* id = SmsGenerateClientID(client);
        SmsRegisterClientReply(client, id);
        std::free(id);
        ++manager->registered_;
        SmsSaveYourself(client, SmSaveLocal, False, SmInteractStyleNone, False);
    }

    // The success flag is ignored: a save the client reports as failed counts as well.
    static void saveDone(SmsConn, SmPointer self, Bool) { ++static_cast<FakeSessionManager*>(self)->savesDone_; }

    static void closeConnection(SmsConn client, SmPointer self, int count, char** reasons)
    {
        SmFreeReasons(count, reasons);
        static_cast<FakeSessionManager*>(self)->close(SmsGetIceConnection(client));
    }

    static void setProperties(SmsConn, SmPointer, int count, SmProp** properties)
    {
        for (int i = 0; i < count; ++i)
            SmFreeProperty(properties[i]);
        std::free(properties);
    }
};

FakeSessionManager::FakeSessionManager()
{
    IceSetIOErrorHandler(&ignoreIOError);
    char error[256] = "";
    // Listening is tried only if SmsInitialize succeeds. On either failure address_ stays empty,
    // which is how isListening() tells.
    if (!SmsInitialize(const_cast<char*>("tallomar-test"), const_cast<char*>("1"), &Callbacks::newClient, this,
                       &allowAnyHost, sizeof error, error)
        || !IceListenForConnections(&listenerCount_, &listeners_, sizeof error, error)) {
        qWarning("session manager: %s", error);
        return;
    }
    for (int i = 0; i < listenerCount_; ++i) {
        IceListenObj listener = listeners_[i];
        // Asked when the connection is set up; the one given to SmsInitialize is asked when the
        // session protocol is set up over it.
        IceSetHostBasedAuthProc(listener, &allowAnyHost);
        auto& notifier = listening_.emplace_back(
            std::make_unique<QSocketNotifier>(IceGetListenConnectionNumber(listener), QSocketNotifier::Read));
        connect(notifier.get(), &QSocketNotifier::activated, this, [this, listener] { accept(listener); });
    }
    char* ids = IceComposeNetworkIdList(listenerCount_, listeners_);
    address_ = ids;
    std::free(ids);
}

FakeSessionManager::~FakeSessionManager()
{
    // close() erases the entry, so the loop ends.
    while (!connections_.empty())
        close(connections_.begin()->first);
    // The notifiers go before the listeners whose descriptors they watch.
    listening_.clear();
    if (listeners_)
        IceFreeListenObjs(listenerCount_, listeners_);
}

void FakeSessionManager::saveYourself(bool shutdown)
{
    for (const auto& [connection, client] : clients_)
        SmsSaveYourself(client, SmSaveGlobal, shutdown, SmInteractStyleAny, False);
}

void FakeSessionManager::die()
{
    for (const auto& [connection, client] : clients_)
        SmsDie(client);
}

void FakeSessionManager::cancelShutdown()
{
    for (const auto& [connection, client] : clients_)
        SmsShutdownCancelled(client);
}

void FakeSessionManager::saveComplete()
{
    for (const auto& [connection, client] : clients_)
        SmsSaveComplete(client);
}

void FakeSessionManager::answerRegistrations()
{
    // The list is emptied first, so registering() is 0 afterwards. close() takes no client out of
    // it, so one that has left is skipped by looking for it in clients_.
    for (SmsConn client : std::exchange(registering_, {}))
        if (std::any_of(clients_.begin(), clients_.end(), [client](const auto& entry) { return entry.second == client; }))
            Callbacks::answer(client, this);
}

void FakeSessionManager::accept(IceListenObj listener)
{
    IceAcceptStatus status;
    IceConn connection = IceAcceptConnection(listener, &status);
    if (!connection)
        return;
    auto& notifier = connections_[connection];
    notifier = std::make_unique<QSocketNotifier>(IceConnectionNumber(connection), QSocketNotifier::Read);
    connect(notifier.get(), &QSocketNotifier::activated, this, [this, connection] { process(connection); });
}

void FakeSessionManager::process(IceConn connection)
{
    // No reply is being waited for, hence the null pointers. ignoreIOError() returns, so a broken
    // connection is reported here as a status.
    const IceProcessMessagesStatus status = IceProcessMessages(connection, nullptr, nullptr);
    if (status == IceProcessMessagesIOError)
        close(connection);
}

void FakeSessionManager::close(IceConn connection)
{
    const auto found = connections_.find(connection);
    if (found == connections_.end())
        return;
    // Its own signal may be running.
    found->second->setEnabled(false);
    // Released from its unique_ptr, or erasing the entry would delete it right here.
    found->second.release()->deleteLater();
    connections_.erase(found);
    // Absent if the connection ended before newClient() ran. The session layer is cleaned up
    // before the ICE connection under it is closed.
    if (const auto client = clients_.find(connection); client != clients_.end()) {
        SmsCleanUp(client->second);
        clients_.erase(client);
    }
    // Otherwise IceCloseConnection could first negotiate with the client and put off the close.
    IceSetShutdownNegotiation(connection, False);
    IceCloseConnection(connection);
}
