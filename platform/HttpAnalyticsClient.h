#pragma once

#include "platform/AnalyticsClient.h"
#include "platform/Timer.h"

#include <QObject>
#include <QPointer>
#include <deque>

class QNetworkAccessManager;
class QNetworkReply;

namespace platform {

class Clock;
class Scheduler;

// Events are queued and posted in batches as JSON to `<endpoint>/batch`, the project key in
// the "X-Project-Key" header. The identity lives in a small JSON file at `identityPath`, so the
// anonymous identifier survives restarts. An endpoint that is neither https nor loopback http
// is refused: nothing is sent then.
class HttpAnalyticsClient final : public AnalyticsClient {
public:
    static constexpr double flushDelaySeconds = 10;
    static constexpr double retryDelaySeconds = 60;
    static constexpr std::size_t batchSize = 50;
    static constexpr std::size_t maxQueued = 1000;

    HttpAnalyticsClient(QNetworkAccessManager& network, const Clock& clock, Scheduler& scheduler,
                        QString identityPath);
    ~HttpAnalyticsClient() override;

    void setup(const AnalyticsOptions& options) override;
    void registerSuperProperties(const nlohmann::json& properties) override;
    void identify(const QString& distinctId) override;
    void reset() override;
    QString distinctId() const override { return distinctId_; }
    void capture(const QString& event) override;

private:
    void loadIdentity();
    void saveIdentity() const;
    void newAnonymousIdentity();
    void scheduleFlush(double seconds);
    void flush();
    void finished(QNetworkReply* reply);

    QNetworkAccessManager& network_;
    const Clock& clock_;
    Scheduler& scheduler_;
    QString identityPath_;

    AnalyticsOptions options_;
    QUrl batchURL_; // empty until a usable endpoint is set up
    QString distinctId_;
    bool identified_ = false;
    nlohmann::json superProperties_ = nlohmann::json::object();

    std::deque<nlohmann::json> queued_;
    std::deque<nlohmann::json> inFlight_;
    QPointer<QNetworkReply> reply_;
    TimerHandle flushTimer_;
    QObject context_;
};

} // namespace platform
