#pragma once

#include "platform/CopyClaim.h"

#include <QLocalServer>
#include <QObject>
#include <QString>

namespace platform::native {

// The claim where there is no session bus: a lock on "<name>.lock" in a folder of the user's
// own (the runtime folder), which goes with the process that holds it, and beside it the
// holder's socket "<name>.socket", where a start that finds the lock held hands over. A
// connection counts only from a process of the same user.
class LockCopyClaim final : public QObject, public CopyClaim {
    Q_OBJECT
public:
    // An empty folder makes no claim.
    LockCopyClaim(QString folder, const QString& name);
    ~LockCopyClaim() override;
    LockCopyClaim(const LockCopyClaim&) = delete;
    LockCopyClaim& operator=(const LockCopyClaim&) = delete;

    Outcome claim() override;
    Outcome takeOver(double seconds) override;

    QString socketPath() const { return socketPath_; }

    static constexpr int handOverTimeoutMs = 500;

private:
    enum class Lock { taken, held, failed };

    Lock tryLock();
    Outcome taken();
    // False when nobody listens on the socket.
    bool handOver();
    void acceptHandOvers();

    QString lockPath_;
    QString socketPath_;
    int descriptor_ = -1;
    QLocalServer server_;
};

} // namespace platform::native
