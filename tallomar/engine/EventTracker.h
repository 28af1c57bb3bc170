#pragma once

#include "platform/SerialQueue.h"
#include "tallomar/core/EventName.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <atomic>
#include <deque>
#include <optional>
#include <nlohmann/json.hpp>
#include <vector>

namespace platform {
class Clock;
}

namespace tallomar {

class Config;
class HttpClient;
struct Ad;

// The usage events: each one is appended to "events.jsonl" (one JSON object per line, keys
// sorted; nothing reads it back) and queued in memory for upload to "events". At most one
// upload runs at a time and it sends every waiting event; a failed one leaves them waiting
// for the upload that the next event starts. No timer, no retry of its own.
//
// One tracker per process, made by the composition root. Record on the main thread; the log,
// the waiting list and the uploads' bookkeeping live on the worker "tallomar.events".
class EventTracker final : public QObject {
    Q_OBJECT
public:
    static constexpr int maxPending = 500;

    // `devicePayload` is the device description's event properties.
    EventTracker(const Config& config, const platform::Clock& clock, HttpClient& http, QString deviceID,
                 nlohmann::json devicePayload);
    // Writes what is queued to the log; uploads under way are abandoned.
    ~EventTracker() override;

    // Stamps the event now and returns at once. Properties replace base fields of the same key.
    void track(EventName name, const nlohmann::json& properties = nlohmann::json::object());
    // "sponsor_click" with the device description, the ad and where it was clicked.
    void trackClick(const Ad& ad, const QString& surface);

    // For the quit: sends what waits now, and from then on each upload that succeeds is
    // followed at once by the next while events wait, since no later event will start it.
    void sendWaitingEvents();
    // For a display gone without a word, before the last events are recorded: no upload starts
    // any more, for the process ends before it could be answered.
    void holdUploads();
    // Then: the waiting events that no upload under way carries go to "events-unsent.jsonl",
    // which the next tracker loads first and removes once an upload carried them.
    void keepUnsent();

    // One per tracker, which is one per launch.
    const QString& sessionID() const { return sessionID_; }

    // For tests: returns once the worker has run everything handed to it so far.
    void waitForIdle() { worker_.flush(); }
    // For tests, after the worker's queued work: the waiting events' "event_id", oldest first.
    std::vector<QString> pendingEventIDs();
    // Whether an event is still on its way: being logged, waiting to leave or being uploaded.
    // Answers at once, even while the worker is held up by the disk.
    bool isUploading();

    static QString logFileName() { return QStringLiteral("events.jsonl"); }
    static QString unsentFileName() { return QStringLiteral("events-unsent.jsonl"); }

private:
    struct Pending {
        quint64 serial; // the tracker's own identity of an event; a property may override "event_id"
        nlohmann::json record;
    };

    nlohmann::json makeRecord(EventName name, const nlohmann::json& properties, const QDateTime& now) const;
    // On the worker.
    void appendToDisk(const nlohmann::json& record, const QDateTime& recordedAt) const;
    void enqueueForUpload(nlohmann::json record);
    void flush();
    void finishUpload(quint64 lastSentSerial, bool succeeded);
    void loadUnsent();
    // On the main thread.
    QCoro::Task<> upload(quint64 lastSentSerial, QByteArray body);

    const Config& config_;
    const platform::Clock& clock_;
    HttpClient& http_;
    const QString deviceID_;
    const nlohmann::json devicePayload_;
    const QString sessionID_;
    const QString directory_;

    // Worker only.
    std::deque<Pending> pending_;
    quint64 nextSerial_ = 0;
    // Written on the worker, read by isUploading().
    std::atomic<bool> isFlushing_ = false;
    bool sendsEverythingWaiting_ = false;
    bool holdsUploads_ = false;
    // The serial of the last event loaded from the unsent file, while that file waits for them.
    std::optional<quint64> unsentUpTo_;
    // The last serial of the upload the main thread has sent and not heard back of; -1 for none.
    std::atomic<qint64> uploadingUpTo_ = -1;

    platform::SerialQueue worker_{"tallomar.events"};
};

} // namespace tallomar
