#pragma once

#include "platform/SerialQueue.h"
#include "tallomar/core/DayEarning.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimeZone>
#include <QUrl>
#include <QCoroTask>
#include <functional>
#include <optional>
#include <vector>

namespace platform {
class Clock;
}

namespace tallomar {

class Config;
class HttpClient;
class Keychain;

// What the user has earned, as the panel shows it, kept in "earnings.json" so the figures are
// there at once after a launch. The four figures are published: changed() follows every
// assignment. The file is written whole on the store's own worker thread, from copies.
class EarningsStore final : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 payoutMinimumMicros = 10'000'000;
    static constexpr const char* fileName = "earnings.json";

    // The user's current time zone, asked at each use; day keys follow it.
    using TimeZoneSource = std::function<QTimeZone()>;

    // Loads the file at once, on the calling thread. An unreadable file starts the figures at
    // zero and is kept aside by the first save.
    EarningsStore(const Config& config, Keychain& keychain, HttpClient& http, const platform::Clock& clock,
                  TimeZoneSource currentZone, QObject* parent = nullptr);
    ~EarningsStore() override;

    qint64 totalImpressions() const { return totalImpressions_; }
    qint64 balanceMicros() const { return balanceMicros_; }
    // As the server last sent them, in its order.
    const std::vector<DayEarning>& days() const { return days_; }
    const std::optional<QDateTime>& lastSyncedAt() const { return lastSyncedAt_; }
    // Raised by each clear(); a refresh applies its replies only while it is unchanged.
    qint64 generation() const { return generation_; }

    // Called with the new balance when a balance from a session crosses the payout minimum
    // from below, before the balance is stored.
    std::function<void(qint64 newBalanceMicros)> onReachedPayout;

    // A balance the session clock reported with completed impressions.
    void applyBalance(qint64 micros);
    // Forgets every figure, removes the file and voids the replies still on their way.
    void clear();
    // Fetches the account totals and the daily rows at the same time; returns when both are
    // handled. Never fails; does nothing without a user token.
    QCoro::Task<> refreshFromServer();
    // The server's rows when there are any, else seven zero days ending today.
    std::vector<DayEarning> last7Days() const;

    // Blocks until every save and removal started so far has reached the disk.
    void flush();

Q_SIGNALS:
    void changed();

private:
    struct Snapshot {
        qint64 totalImpressions = 0;
        qint64 balanceMicros = 0;
        std::vector<DayEarning> days;
        std::optional<QDateTime> lastSyncedAt;
    };

    QString filePath() const;
    void load();
    // Nothing when the text is not a whole earnings file.
    static std::optional<Snapshot> decodeSnapshot(const QByteArray& text);
    void save();
    QCoro::Task<> refreshAccount(QString token, qint64 generation);
    QCoro::Task<> refreshDaily(QString token, qint64 generation);
    // The body of a 2xx reply; nothing for a failure or any other status.
    QCoro::Task<std::optional<QByteArray>> get(QUrl url, QString token);
    std::vector<DayEarning> daysFromReply(const QByteArray& body) const;

    void setTotalImpressions(qint64 value);
    void setBalanceMicros(qint64 value);
    void setDays(std::vector<DayEarning> value);
    void setLastSyncedAt(std::optional<QDateTime> value);

    const Config& config_;
    Keychain& keychain_;
    HttpClient& http_;
    const platform::Clock& clock_;
    TimeZoneSource currentZone_;

    qint64 totalImpressions_ = 0;
    qint64 balanceMicros_ = 0;
    std::vector<DayEarning> days_;
    std::optional<QDateTime> lastSyncedAt_;
    qint64 generation_ = 0;
    // Raised by each applyBalance(), so an account reply already in flight cannot undo it.
    qint64 balanceStamp_ = 0;
    // The file found at launch could not be read; the first save keeps it aside. Set by the
    // constructor, then the queue's alone.
    bool unreadableFile_ = false;

    // Last, so that it is destroyed first and finishes its writes while the rest still exists.
    platform::SerialQueue queue_{"tallomar.earnings"};
};

} // namespace tallomar
