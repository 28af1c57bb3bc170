/*
 * Logs usage events to disk and uploads them in batches. track() builds a record on the calling
 * thread; a worker job then appends it to the log and to pending_. flush() packs the whole waiting
 * list on the worker, upload() sends it from the tracker's own thread, and finishUpload() goes
 * back to the worker to remove what was sent. One batch is out at a time, and serial numbers tie
 * it to its events. Events can also be kept in a file that the next tracker loads.
 */
#include "tallomar/engine/EventTracker.h"

#include "platform/AppendWrite.h"
#include "platform/AtomicWrite.h"
#include "platform/StoredFile.h"
#include "platform/Clock.h"
#include "tallomar/core/Ad.h"
#include "tallomar/core/Config.h"
#include "tallomar/core/HttpClient.h"
#include "tallomar/core/IsoDate.h"
#include "tallomar/core/UrlPath.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QUuid>

namespace tallomar {
namespace {

QString newUuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

} // namespace

EventTracker::EventTracker(const Config& config, const platform::Clock& clock, HttpClient& http, QString deviceID,
                           nlohmann::json devicePayload)
    : config_(config),
      clock_(clock),
      http_(http),
      deviceID_(std::move(deviceID)),
      devicePayload_(std::move(devicePayload)),
      sessionID_(newUuid()),
      directory_(config.supportDirectory())
{
    worker_.post([this] { loadUnsent(); });
}

EventTracker::~EventTracker() = default;

nlohmann::json EventTracker::makeRecord(EventName name, const nlohmann::json& properties, const QDateTime& now) const
{
    nlohmann::json record{
        {"event_id", newUuid().toStdString()},
        {"event", rawValue(name).toStdString()},
        {"timestamp", formatIsoDate(now).toStdString()},
        {"device_id", deviceID_.toStdString()},
        {"session", sessionID_.toStdString()},
    };
    // Written after the base fields, so a property with the same key, such as "event", replaces
    // the base value. Properties that are not an object are ignored.
    if (properties.is_object()) {
        for (const auto& [key, value] : properties.items())
            record[key] = value;
    }
    return record;
}

void EventTracker::track(EventName name, const nlohmann::json& properties)
{
    // Taken here and not in the job, so that a busy worker does not shift the event's time.
    const QDateTime now = clock_.now();
    worker_.post([this, record = makeRecord(name, properties, now), now]() mutable {
        // The log comes first, because queueing moves the record away.
        appendToDisk(record, now);
        enqueueForUpload(std::move(record));
    });
}

void EventTracker::trackClick(const Ad& ad, const QString& surface)
{
    // The ad's fields go on top of a copy of the device payload and win over equal keys.
    nlohmann::json properties = devicePayload_.is_object() ? devicePayload_ : nlohmann::json::object();
    properties["ad_id"] = ad.id.toStdString();
    properties["sponsor_name"] = ad.sponsorName.toStdString();
    properties["click_url"] = ad.clickURL.toString(QUrl::FullyEncoded).toStdString();
    properties["surface"] = surface.toStdString();
    track(EventName::sponsor_click, properties);
}

void EventTracker::appendToDisk(const nlohmann::json& record, const QDateTime& recordedAt) const
{
    std::string line;
    try {
        // nlohmann's objects keep their keys sorted.
        line = record.dump() + '\n';
    } catch (const nlohmann::json::exception&) {
        return;
    }
    platform::appendLine(QDir(directory_).filePath(logFileName()), line, recordedAt);
}

void EventTracker::sendWaitingEvents()
{
    worker_.post([this] {
        // Stays set, so each successful upload starts the next until nothing waits; a failed one
        // ends the chain until something calls flush() again.
        sendsEverythingWaiting_ = true;
        flush();
    });
}

void EventTracker::holdUploads()
{
    // Stops new batches only; one that flush() has already handed over still goes out.
    worker_.post([this] { holdsUploads_ = true; });
}

void EventTracker::keepUnsent()
{
    // With serials 3 to 6 waiting and an upload covering up to 4, only 5 and 6 are written. The
    // mark is -1 when no upload is out, hence the signed comparison: serial 0 must then be kept.
    worker_.post([this] {
        // An upload on its way may have reached the server: sent again, it would count twice.
        const qint64 uploading = uploadingUpTo_;
        std::string lines;
        for (const Pending& event : pending_) {
            if (qint64(event.serial) <= uploading)
                continue;
            try {
                lines += event.record.dump() + '\n';
            } catch (const nlohmann::json::exception&) {
            }
        }
        if (!lines.empty())
            platform::writeAtomically(QDir(directory_).filePath(unsentFileName()), lines);
    });
}

// Before any event of this launch: they go up with the first upload, which the launch's first
// event starts.
void EventTracker::loadUnsent()
{
    const platform::StoredFile file = platform::StoredFile::read(QDir(directory_).filePath(unsentFileName()));
    if (file.state != platform::StoredFile::State::read)
        return;
    for (const QByteArray& line : file.bytes.split('\n')) {
        // Parsing without exceptions turns a broken line, or the empty piece after the last
        // newline, into a value that is not an object, so it is skipped and uses up no serial.
        nlohmann::json record = nlohmann::json::parse(line.toStdString(), nullptr, false);
        if (record.is_object())
            pending_.push_back({nextSerial_++, std::move(record)});
    }
    // Three records loaded as serials 0 to 2 put the mark at 2; finishUpload() removes the file
    // once a batch reaches it.
    if (nextSerial_ > 0)
        unsentUpTo_ = nextSerial_ - 1;
}

void EventTracker::enqueueForUpload(nlohmann::json record)
{
    pending_.push_back({nextSerial_++, std::move(record)});
    // Drops the oldest events first, even ones in a batch on its way.
    while (pending_.size() > std::size_t(maxPending))
        pending_.pop_front();
    flush();
}

void EventTracker::flush()
{
    // Events that arrive during an upload stay in pending_ and go with a later flush.
    if (isFlushing_ || holdsUploads_ || pending_.empty())
        return;
    isFlushing_ = true;
    const quint64 lastSentSerial = pending_.back().serial;
    QByteArray body;
    try {
        nlohmann::json events = nlohmann::json::array();
        for (const Pending& event : pending_)
            events.push_back(event.record);
        body = QByteArray::fromStdString(nlohmann::json{{"events", std::move(events)}}.dump());
    } catch (const nlohmann::json::exception&) {
        // An upload without its events would only look like success.
        finishUpload(lastSentSerial, false);
        return;
    }
    // The HTTP client lives on the main thread.
    QMetaObject::invokeMethod(
        this, [this, lastSentSerial, body = std::move(body)] { upload(lastSentSerial, body); }, Qt::QueuedConnection);
}

QCoro::Task<> EventTracker::upload(quint64 lastSentSerial, QByteArray body)
{
    HttpRequest request{
        .kind = CallKind::events,
        .method = "POST",
        .url = UrlPath::appending(config_.apiBaseURL(), "events"),
        .body = std::move(body),
    };
    const QPointer<EventTracker> self(this);
    // Set before the request leaves, so that keepUnsent() leaves this batch out while its outcome
    // is unknown.
    uploadingUpTo_ = qint64(lastSentSerial);
    const HttpResult result = co_await http_.send(std::move(request));
    if (!self)
        co_return;
    const auto* response = std::get_if<HttpResponse>(&result);
    const bool succeeded = response && response->isSuccess();
    // pending_ is handled on the worker, so the outcome is passed back there.
    worker_.post([this, lastSentSerial, succeeded] { finishUpload(lastSentSerial, succeeded); });
}

void EventTracker::finishUpload(quint64 lastSentSerial, bool succeeded)
{
    isFlushing_ = false;
    uploadingUpTo_ = -1;
    // The events stay in the list, and so does the unsent file; the next flush sends them again
    // together with newer ones.
    if (!succeeded)
        return;
    if (unsentUpTo_ && lastSentSerial >= *unsentUpTo_) {
        QFile::remove(QDir(directory_).filePath(unsentFileName()));
        unsentUpTo_.reset();
    }
    // The batch was the whole list when it left: every event still waiting with a serial up to
    // its last one was sent, whatever was trimmed from the front meanwhile.
    while (!pending_.empty() && pending_.front().serial <= lastSentSerial)
        pending_.pop_front();
    if (sendsEverythingWaiting_)
        flush();
}

std::vector<QString> EventTracker::pendingEventIDs()
{
    std::vector<QString> ids;
    // Capturing ids by reference holds because flush() below waits for this job before the
    // function returns.
    worker_.post([&] {
        for (const Pending& event : pending_)
            ids.push_back(QString::fromStdString(event.record.value("event_id", std::string())));
    });
    worker_.flush();
    return ids;
}

bool EventTracker::isUploading()
{
    // Asked in this order: once the worker has finished everything, the flag is its last word.
    return worker_.hasWork() || isFlushing_;
}

} // namespace tallomar
