#pragma once

#include <QObject>
#include <csignal>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace platform::native {

// SIGTERM, SIGINT and SIGHUP, turned into calls of `onSignal` on the main thread's event loop
// instead of ending the process. The handler itself only writes the signal's number to a
// pipe that the loop reads. One instance at a time; destroying it restores the previous
// handlers.
class QuitSignals final : public QObject {
    Q_OBJECT
public:
    explicit QuitSignals(std::function<void(int signal)> onSignal, QObject* parent = nullptr);
    ~QuitSignals() override;
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    // Whether the handlers are in place (a pipe could be made and no other instance exists).
    bool isInstalled() const { return notifier_ != nullptr; }

    static constexpr int handled[] = {SIGTERM, SIGINT, SIGHUP};

    // Calls `onSignal` now for the signals that arrived and were not handed on yet, without
    // waiting for the event loop to notice them.
    void deliverPending();

private:
    std::function<void(int)> onSignal_;
    int readEnd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace platform::native
