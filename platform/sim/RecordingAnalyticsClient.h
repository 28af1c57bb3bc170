/*
 * Stands in for an analytics client by keeping its state in memory: the current identity and the
 * super properties. Registering, identifying and resetting change that state, and a capture stores
 * a copy of it beside the event, so a test can check what an event would have carried at that
 * moment. `calls` keeps the order across all of them.
 */
#pragma once

#include "platform/AnalyticsClient.h"

#include <QStringList>
#include <optional>

namespace platform::sim {

// Keeps every call in `calls` ("setup", "register", "identify <id>", "reset", "capture <event>")
// and behaves as a client would: reset forgets the super properties and goes anonymous.
class RecordingAnalyticsClient final : public AnalyticsClient {
public:
    struct Captured {
        QString event;
        QString distinctId;
        nlohmann::json properties;
    };

    explicit RecordingAnalyticsClient(QString distinctId = "anonymous-1") : distinctId_(std::move(distinctId)) {}

    void setup(const AnalyticsOptions& options) override
    {
        this->options = options;
        calls.append("setup");
    }
    void registerSuperProperties(const nlohmann::json& properties) override
    {
        // Merges: a key already registered takes the new value, the other keys stay.
        superProperties.update(properties);
        calls.append("register");
    }
    void identify(const QString& distinctId) override
    {
        distinctId_ = distinctId;
        calls.append("identify " + distinctId);
    }
    void reset() override
    {
        superProperties = nlohmann::json::object();
        // Each reset gives a new identity; the first yields "anonymous-2", following the default
        // "anonymous-1".
        distinctId_ = QString("anonymous-%1").arg(++resets_ + 1);
        calls.append("reset");
    }
    QString distinctId() const override { return distinctId_; }
    void capture(const QString& event) override
    {
        // Copies, so a later register or reset does not alter events already captured.
        captured.push_back({event, distinctId_, superProperties});
        calls.append("capture " + event);
    }

    std::optional<AnalyticsOptions> options;
    nlohmann::json superProperties = nlohmann::json::object();
    QStringList calls;
    std::vector<Captured> captured;

private:
    QString distinctId_;
    int resets_ = 0;
};

} // namespace platform::sim
