#pragma once

#include <QByteArray>
#include <QObject>
#include <map>
#include <memory>
#include <vector>

class QSocketNotifier;
struct _IceConn;
struct _IceListenObj;
struct _SmsConn;

// A session manager of the test's own, on its event loop (X Session Management Protocol,
// libSM's manager side): it registers clients, asks each new one for the save that lets it
// set its properties, as managers do, and records their answers. One at a time per process.
class FakeSessionManager final : public QObject {
    Q_OBJECT
public:
    FakeSessionManager();
    ~FakeSessionManager() override;

    bool isListening() const { return !address_.isEmpty(); }
    // For SESSION_MANAGER.
    QByteArray address() const { return address_; }

    int registered() const { return registered_; }
    int savesDone() const { return savesDone_; }
    int connected() const { return int(clients_.size()); }

    // Asks every client to save: a checkpoint, or the save before a shut-down.
    void saveYourself(bool shutdown);
    // Tells every client to die, as a manager in a hurry may do without asking for a save.
    void die();
    // Tells every client that the shut-down is cancelled, as when another client's user chose
    // to stay.
    void cancelShutdown();
    // Tells every client that the save is complete, as Xfce's manager tells the clients that had
    // saved already once another cancelled the logout.
    void saveComplete();

    // While held, a client that registers waits for its answer until answerRegistrations().
    bool holdsRegistrations = false;
    void answerRegistrations();
    int registering() const { return int(registering_.size()); }

private:
    struct Callbacks;
    friend struct Callbacks;

    void accept(_IceListenObj* listener);
    void process(_IceConn* connection);
    void close(_IceConn* connection);

    int listenerCount_ = 0;
    _IceListenObj** listeners_ = nullptr;
    std::vector<std::unique_ptr<QSocketNotifier>> listening_;
    std::map<_IceConn*, std::unique_ptr<QSocketNotifier>> connections_;
    std::map<_IceConn*, _SmsConn*> clients_;
    std::vector<_SmsConn*> registering_;
    QByteArray address_;
    int registered_ = 0;
    int savesDone_ = 0;
};
