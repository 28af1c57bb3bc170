#pragma once

#include <QObject>
#include <csignal>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace platform::native {

// SIGTERM, SIGINT and SIGHUP, handled from the moment an instance is made, before the
// application object exists. Until `handOn` they end the process at once with status 0: nothing
// has been started that a shut-down would have to stop. From `handOn` on they are turned into
// calls of `onSignal` on the main thread's event loop instead; the handler itself only writes
// the signal's number to a pipe that the loop reads. One instance at a time; destroying it
// restores the previous handlers.
class QuitSignals final : public QObject {
    Q_OBJECT
public:
    explicit QuitSignals(QObject* parent = nullptr);
    ~QuitSignals() override;
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    // Whether the handlers are in place (a pipe could be made and no other instance exists).
    bool isInstalled() const { return readEnd_ >= 0; }

    static constexpr int handled[] = {SIGTERM, SIGINT, SIGHUP};

    // From now on a signal is handed to `onSignal`, from the event loop or `deliverPending`. Needs
    // the application object. Once only.
    void handOn(std::function<void(int signal)> onSignal);

    // Calls `onSignal` now for the signals that arrived and were not handed on yet, without
    // waiting for the event loop to notice them.
    void deliverPending();

private:
    std::function<void(int)> onSignal_;
    int readEnd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace platform::native
