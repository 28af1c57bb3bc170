#pragma once

#include <QByteArray>
#include <QObject>
#include <functional>
#include <memory>

class QSocketNotifier;
struct _SmcConn;

namespace platform::native {

// This process as a client of the X11 session's manager (X Session Management Protocol). A
// manager ends a session by asking every client to save, waiting until each has said it is
// done, telling them to die and then ending the display; it waits for a client that has been
// told to die only until its connection closes. Saves while the session goes on (checkpoints)
// are answered at once.
class SessionManagerClient final : public QObject {
    Q_OBJECT
public:
    // `address` is the manager's network ids, as SESSION_MANAGER holds them; empty when the
    // session has no manager, and then nothing happens. Registering waits for the manager's
    // answer, so it runs on a thread of its own; a client gone before the answer drops it.
    explicit SessionManagerClient(QByteArray address, QObject* parent = nullptr);
    ~SessionManagerClient() override;
    SessionManagerClient(const SessionManagerClient&) = delete;
    SessionManagerClient& operator=(const SessionManagerClient&) = delete;

    // The save before a shut-down: the manager goes on once `saved` has been called (later
    // calls do nothing). Another client may still cancel the shut-down.
    std::function<void(std::function<void()> saved)> onSessionWillEnd;
    // Told to die: the manager goes on when the process ends.
    std::function<void()> onDie;
    // The shut-down was cancelled (or the save turned out to be a checkpoint's): the session
    // goes on.
    std::function<void()> onShutdownCancelled;

private:
    struct Registration;

    void adopt();
    void processMessages();
    void close();
    void sessionWillEnd();
    void saveDone();
    void sessionGoesOn();

    static void onSaveYourself(_SmcConn* connection, void* self, int saveType, int shutdown, int interactStyle,
                               int fast);
    static void onDieMessage(_SmcConn* connection, void* self);
    static void onShutdownCancelledMessage(_SmcConn* connection, void* self);
    static void onSaveCompleteMessage(_SmcConn* connection, void* self);

    std::shared_ptr<Registration> registration_;
    std::unique_ptr<QSocketNotifier> registered_;
    _SmcConn* connection_ = nullptr;
    std::unique_ptr<QSocketNotifier> notifier_;
    bool awaitsSave_ = false;
    // A save before a shut-down was asked, and neither cancelled nor completed since.
    bool endAsked_ = false;
};

} // namespace platform::native
