#pragma once

#include "platform/AnalyticsOptions.h"

#include <QString>

#include <nlohmann/json.hpp>

namespace platform {

// A product-analytics service: one identity (anonymous until identified), super properties
// sent with every event, and events.
class AnalyticsClient {
public:
    virtual ~AnalyticsClient() = default;

    virtual void setup(const AnalyticsOptions& options) = 0;
    // `properties`: a JSON object merged into the properties of every later event.
    virtual void registerSuperProperties(const nlohmann::json& properties) = 0;
    virtual void identify(const QString& distinctId) = 0;
    // Forgets the identity and the super properties; a new anonymous identity follows.
    virtual void reset() = 0;
    virtual QString distinctId() const = 0;
    virtual void capture(const QString& event) = 0;
};

} // namespace platform
