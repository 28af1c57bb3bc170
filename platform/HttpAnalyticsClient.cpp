/*
 * Queues analytics events in memory and uploads them in batches, one request at a time. capture()
 * appends to queued_, a timer runs flush(), which moves up to a batch into inFlight_ and posts it,
 * and finished() either forgets that batch or puts it back for a later try. A set reply_ marks an
 * upload under way. setup() has to supply a usable endpoint first, since events captured before
 * that are dropped. The identity is loaded on construction and written to disk whenever it
 * changes.
 */
#include "platform/HttpAnalyticsClient.h"

#include "platform/AtomicWrite.h"
#include "platform/Clock.h"
#include "platform/Scheduler.h"
#include "platform/SecureEndpoint.h"
#include "platform/StoredFile.h"
#include "platform/StoredJson.h"
#include "platform/UnreadableFile.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUuid>

namespace platform {

using nlohmann::json;

HttpAnalyticsClient::HttpAnalyticsClient(QNetworkAccessManager& network, const Clock& clock,
                                         Scheduler& scheduler, QString identityPath)
    : network_(network), clock_(clock), scheduler_(scheduler), identityPath_(std::move(identityPath))
{
    loadIdentity();
}

HttpAnalyticsClient::~HttpAnalyticsClient()
{
    // Disconnecting comes first because abort() emits finished, which would call back into an
    // object being destroyed. Events still queued or in flight are lost.
    if (reply_) {
        reply_->disconnect(&context_);
        reply_->abort();
        reply_->deleteLater();
    }
}

void HttpAnalyticsClient::setup(const AnalyticsOptions& options)
{
    options_ = options;
    batchURL_ = QUrl();
    if (!isSecureEndpoint(options.endpoint)) {
        qWarning("analytics: the endpoint is not https (or http to loopback); nothing will be sent");
        return;
    }
    batchURL_ = options.endpoint;
    // Trailing slashes go before the suffix is added, so both "/api" and "/api/" become
    // "/api/batch".
    QString path = batchURL_.path();
    while (path.endsWith('/'))
        path.chop(1);
    batchURL_.setPath(path + "/batch");
    batchURL_.setQuery(QString());
    batchURL_.setFragment(QString());
}

void HttpAnalyticsClient::registerSuperProperties(const json& properties)
{
    // New values replace earlier ones under the same key; update() would throw on anything but an
    // object.
    if (properties.is_object())
        superProperties_.update(properties);
}

void HttpAnalyticsClient::identify(const QString& distinctId)
{
    // The flag is part of the test because naming the current anonymous identifier must still mark
    // it as identified.
    if (distinctId.isEmpty() || (identified_ && distinctId == distinctId_))
        return;
    distinctId_ = distinctId;
    identified_ = true;
    saveIdentity();
}

void HttpAnalyticsClient::reset()
{
    // Events already queued keep the identifier and properties they were captured with, since each
    // holds its own copies.
    superProperties_ = json::object();
    newAnonymousIdentity();
}

void HttpAnalyticsClient::capture(const QString& event)
{
    if (batchURL_.isEmpty())
        return;
    json properties = superProperties_;
    // Set after the copy, so a super property called "distinct_id" cannot replace the real one.
    properties["distinct_id"] = distinctId_.toStdString();
    queued_.push_back(json{
        {"uuid", QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString()},
        {"event", event.toStdString()},
        {"distinct_id", distinctId_.toStdString()},
        {"timestamp", clock_.now().toUTC().toString(Qt::ISODateWithMs).toStdString()},
        {"person_profile", identified_ || !options_.personProfilesForIdentifiedOnly},
        {"properties", std::move(properties)},
    });
    // Beyond 1000 events the oldest give way to the newest.
    while (queued_.size() > maxQueued)
        queued_.pop_front();
    // A full batch goes out at once. Otherwise a running timer is left alone, so a steady trickle
    // of events cannot keep pushing the upload back.
    if (queued_.size() >= batchSize)
        scheduleFlush(0);
    else if (!flushTimer_ || !flushTimer_->isActive())
        scheduleFlush(flushDelaySeconds);
}

void HttpAnalyticsClient::scheduleFlush(double seconds)
{
    flushTimer_ = scheduler_.after(seconds, [this] { flush(); });
}

void HttpAnalyticsClient::flush()
{
    // Returning during an upload loses nothing: finished() schedules the next flush for whatever
    // is queued.
    if (reply_ || queued_.empty() || batchURL_.isEmpty())
        return;
    json batch = json::array();
    // inFlight_ starts empty here, as finished() drains it on both paths. 120 queued events go out
    // as 50, 50 and 20.
    while (!queued_.empty() && inFlight_.size() < batchSize) {
        batch.push_back(queued_.front());
        inFlight_.push_back(std::move(queued_.front()));
        queued_.pop_front();
    }
    const json body{{"batch", std::move(batch)},
                    {"sent_at", clock_.now().toUTC().toString(Qt::ISODateWithMs).toStdString()},
                    {"geolocate", options_.geolocateByIP}};

    QNetworkRequest request(batchURL_);
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    request.setRawHeader("X-Project-Key", options_.projectKey.toUtf8());
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    // A stalled upload would otherwise keep reply_ set and block later flushes; the timeout turns
    // it into an ordinary failure.
    request.setTransferTimeout(15000);
    reply_ = network_.post(request, QByteArray::fromStdString(body.dump()));
    QObject::connect(reply_, &QNetworkReply::finished, &context_, [this, reply = reply_.data()] { finished(reply); });
}

void HttpAnalyticsClient::finished(QNetworkReply* reply)
{
    reply->deleteLater();
    // Cleared before rescheduling, or the next flush would take this upload for one still running.
    reply_ = nullptr;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() == QNetworkReply::NoError && status >= 200 && status < 300) {
        inFlight_.clear();
        if (!queued_.empty())
            scheduleFlush(0);
        return;
    }
    qWarning("analytics: upload failed (status %d); retrying later", status);
    // Moving from back to front restores the order: 1, 2 in flight and 3 queued becomes 1, 2, 3.
    // The events keep their uuid on the retry.
    while (!inFlight_.empty()) {
        queued_.push_front(std::move(inFlight_.back()));
        inFlight_.pop_back();
    }
    // The returned batch can push the queue past its limit, and being the oldest, its events are
    // the first to go.
    while (queued_.size() > maxQueued)
        queued_.pop_front();
    scheduleFlush(retryDelaySeconds);
}

void HttpAnalyticsClient::loadIdentity()
{
    const StoredFile file = StoredFile::read(identityPath_);
    // A device, a FIFO or a folder in its place (or a link to one) is never written through.
    if (file.state == StoredFile::State::notAFile)
        keepUnreadableFile(identityPath_, clock_.now());
    // Unparsable content becomes null, fails the checks below and leads to a new anonymous
    // identity, as does an empty or non-text identifier.
    const json stored = StoredJson::parse(file.bytes).value_or(json());
    if (stored.is_object() && stored.value("distinct_id", json()).is_string()
        && !stored["distinct_id"].get_ref<const std::string&>().empty()) {
        distinctId_ = QString::fromStdString(stored["distinct_id"].get<std::string>());
        // A missing or non-boolean flag counts as not identified.
        identified_ = stored.value("identified", json()).is_boolean() && stored["identified"].get<bool>();
        return;
    }
    newAnonymousIdentity();
}

void HttpAnalyticsClient::newAnonymousIdentity()
{
    distinctId_ = QUuid::createUuid().toString(QUuid::WithoutBraces);
    identified_ = false;
    saveIdentity();
}

void HttpAnalyticsClient::saveIdentity() const
{
    const json stored{{"distinct_id", distinctId_.toStdString()}, {"identified", identified_}};
    writeAtomically(identityPath_, stored.dump());
}

} // namespace platform
