#pragma once

#include "platform/SerialQueue.h"
#include "tallomar/core/EventName.h"
#include "tallomar/engine/HourStats.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimeZone>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>

namespace platform {
class Clock;
}

namespace tallomar {

class Config;

// When the user earns: eligible seconds, impressions and clicks by hour of the day, eligible
// seconds by weekday and hour, and the first activity ever seen, kept in "activity.json".
// Each closed clock hour with activity is reported once as "activity_hour".
// Hours and weekdays are Gregorian in the current time zone; weekday 1 is Sunday.
class ActivityProfile final : public QObject {
    Q_OBJECT
public:
    using TrackEvent = std::function<void(EventName, const nlohmann::json& properties)>;
    using TimeZoneSource = std::function<QTimeZone()>;

    // Reads "activity.json" on the calling thread; a missing or unreadable file starts empty
    // (an unreadable one is kept aside by the first save).
    // Without `timeZone`, the system's current zone.
    ActivityProfile(const Config& config, const platform::Clock& clock, TimeZoneSource timeZone = {});
    ~ActivityProfile() override;

    const std::map<int, HourStats>& hours() const { return hours_; }
    const std::map<QString, qint64>& weekdayHour() const { return weekdayHour_; }
    const std::optional<QDateTime>& firstSeen() const { return firstSeen_; }

    // Where the hourly reports go; set by the composition root.
    TrackEvent trackEvent;

    void recordEligibleSecond(const QDateTime& at);
    // Callers save right after each impression and click.
    void recordImpression(const QDateTime& at);
    void recordClick(const QDateTime& at);
    // Reports the open hour (or the hour `key` names) when it had activity, then clears its counts.
    void flushOpenHour(const std::optional<QString>& key = std::nullopt);
    // Writes the totals in the background.
    void saveNow();

    // Returns once every save started so far is on disk (or has failed).
    void waitForSaves() { writer_.flush(); }

    static QString fileName() { return QStringLiteral("activity.json"); }

Q_SIGNALS:
    void changed();

private:
    struct Snapshot {
        std::map<int, HourStats> hours;
        std::map<QString, qint64> weekdayHour;
        std::optional<QDateTime> firstSeen;
    };

    void load();
    void rollHourIfNeeded(const QDateTime& at, const QTimeZone& zone);
    void mutate(const QDateTime& at, const QTimeZone& zone, const std::function<void(HourStats&)>& change);
    QTimeZone currentZone() const;

    static nlohmann::json encode(const Snapshot& snapshot);
    // Throws DecodeError.
    static Snapshot decode(const QByteArray& text);
    // On the writer.
    // `now` is when the save was asked for, read on the main thread.
    void write(const Snapshot& snapshot, const QDateTime& now);

    const platform::Clock& clock_;
    TimeZoneSource timeZone_;
    QString directory_;
    std::map<int, HourStats> hours_;
    std::map<QString, qint64> weekdayHour_;
    std::optional<QDateTime> firstSeen_;
    int unsavedChanges_ = 0;
    // The file found at launch could not be read; the first save keeps it aside. Set by the
    // constructor, then the writer's alone.
    bool unreadableFile_ = false;
    std::optional<QString> openHourKey_;
    HourStats openHourStats_;
    platform::SerialQueue writer_{"tallomar.profile"};
};

} // namespace tallomar
