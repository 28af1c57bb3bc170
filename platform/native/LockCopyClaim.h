#pragma once

#include "platform/CopyClaim.h"
#include "platform/native/BusCopyClaim.h"

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <memory>

namespace platform::native {

// The claim: a lock on "<name>.lock" in a folder of the user's own (the runtime folder), which
// goes with the process that holds it, whatever bus each start has or has not. The holder
// takes hand-overs on its socket "<name>.socket" beside it, which a start uses where the bus
// did not reach the holder, and on the session bus when given one (BusCopyClaim), which a
// start tries first. A connection counts only from a process of the same user.
class LockCopyClaim final : public QObject, public CopyClaim {
    Q_OBJECT
public:
    // An empty folder makes no claim.
    LockCopyClaim(QString folder, const QString& name, std::unique_ptr<BusCopyClaim> bus = nullptr);
    ~LockCopyClaim() override;
    LockCopyClaim(const LockCopyClaim&) = delete;
    LockCopyClaim& operator=(const LockCopyClaim&) = delete;

    Outcome claim(double seconds) override;
    Outcome takeOver(double seconds) override;

    QString socketPath() const { return socketPath_; }

    static constexpr int handOverTimeoutMs = 500;
    // What the holder writes back to a start whose hand-over it took; a refusal closes unanswered.
    static constexpr char handOverTaken = '1';

private:
    enum class Lock { taken, held, failed };

    Lock tryLock();
    Outcome taken();
    // True only when the holder took it, on the bus or on the socket.
    bool handOver();
    bool handOverOnSocket();
    void acceptHandOvers();

    QString lockPath_;
    QString socketPath_;
    int descriptor_ = -1;
    QLocalServer server_;
    std::unique_ptr<BusCopyClaim> bus_;
};

} // namespace platform::native
