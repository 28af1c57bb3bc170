#pragma once

#include <QString>

#include <nlohmann/json.hpp>

namespace platform {
class Defaults;
class SystemInfo;
} // namespace platform

namespace tallomar {

class Config;

// This machine, described once per process: the composition root collects it at launch and
// keeps the one value, which never changes afterwards.
struct DeviceInfo {
    QString deviceID;
    QString modelIdentifier;
    QString marketingName;
    QString chip;
    qint64 memoryGb = 0;
    QString osVersion;
    QString screen;
    double screenScale = 2.0;
    bool hasNotch = false;
    QString locale;
    QString language;
    QString timezone;
    QString appVersion;
    bool isVirtualMac = false;
    // The desktop's own answer: a release number alone cannot tell a Mac from a Linux desktop.
    bool isMacOS26 = false;

    // Writes "deviceID" the first time, and "marketingName." + model when the machine names itself.
    static DeviceInfo collect(const Config& config, platform::Defaults& defaults, const platform::SystemInfo& system);

    // The 14 properties of a usage event, snake-case keys.
    nlohmann::json eventPayload() const;
    // The 13 fields of the device registration request, camel-case keys, no screen scale.
    nlohmann::json registrationBody() const;

    // The stored identifier, also an empty one; a new upper-case UUID stored when there is none.
    static QString persistentDeviceID(platform::Defaults& defaults);
    // The machine's name for the model given as `fallback`, cached per model; the fallback
    // itself when the machine gives no name, which then is asked again at the next start.
    static QString lookUpMarketingName(const QString& fallback, platform::Defaults& defaults,
                                       const platform::SystemInfo& system);
    // Whole gibibytes, any remainder dropped.
    static qint64 wholeGibibytes(quint64 bytes);
};

} // namespace tallomar
