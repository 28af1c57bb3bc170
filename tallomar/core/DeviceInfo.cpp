/*
 * Gathers a description of this machine and shapes it into two JSON bodies. Collection asks the
 * system for each fact and puts a fixed value where some are unknown, so the bodies can be built
 * without further checks. The device identifier and the marketing name are also kept in the
 * defaults, so they carry over from one start to the next.
 */
#include "tallomar/core/DeviceInfo.h"

#include "platform/Defaults.h"
#include "platform/SystemInfo.h"
#include "tallomar/core/Config.h"

#include <QUuid>

namespace tallomar {

namespace {

// The JSON library takes std::string and expects UTF-8, which is what `toStdString` gives.
std::string utf8(const QString& text)
{
    return text.toStdString();
}

} // namespace

DeviceInfo DeviceInfo::collect(const Config& config, platform::Defaults& defaults, const platform::SystemInfo& system)
{
    DeviceInfo info;
    info.modelIdentifier = system.model().value_or("Mac");
    info.chip = system.chip().value_or("Apple Silicon");
    info.memoryGb = wholeGibibytes(system.physicalMemoryBytes());
    const auto os = system.osVersion();

    if (const auto screen = system.mainScreen()) {
        info.screen = QString("%1x%2").arg(qint64(screen->width)).arg(qint64(screen->height));
        info.screenScale = screen->scale;
        info.hasNotch = screen->safeAreaTopInset > 0;
    } else {
        // With no screen to ask, the size is a word rather than numbers, so readers of this field
        // cannot count on the "1512x982" form.
        info.screen = "desconocida";
        info.screenScale = 2.0;
        info.hasNotch = false;
    }

    info.deviceID = persistentDeviceID(defaults);
    // The model must be set by now: it is both the cache key and the answer when no name is found.
    info.marketingName = lookUpMarketingName(info.modelIdentifier, defaults, system);

    info.osVersion = QString("%1.%2.%3").arg(os.major).arg(os.minor).arg(os.patch);
    info.locale = system.localeIdentifier();
    const QStringList languages = system.preferredLanguages();
    info.language = languages.isEmpty() ? QString("es") : languages.constFirst();
    info.timezone = system.timeZoneIdentifier();
    info.appVersion = config.appVersion();

    // Either sign is enough: the system's own answer, or a model that starts with "VirtualMac".
    info.isVirtualMac = system.isVirtualMachine() || info.modelIdentifier.startsWith("VirtualMac");
    info.isMacOS26 = system.isMacOS26();
    return info;
}

// Made on the first call and stored at once, so later calls return the same text; losing the
// defaults makes this a new device.
QString DeviceInfo::persistentDeviceID(platform::Defaults& defaults)
{
    if (const auto stored = defaults.string("deviceID"))
        return *stored;
    const QString made = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    defaults.set("deviceID", made);
    return made;
}

QString DeviceInfo::lookUpMarketingName(const QString& fallback, platform::Defaults& defaults,
                                        const platform::SystemInfo& system)
{
    // The model is part of the key, so defaults carried over to a different model do not bring the
    // old name along.
    const QString cacheKey = "marketingName." + fallback;
    if (const auto cached = defaults.string(cacheKey); cached && !cached->isEmpty())
        return *cached;
    const auto name = system.marketingName();
    // No answer is not cached, unlike an empty one, so the next call asks again.
    if (!name)
        return fallback;
    // A machine that has no name keeps its model, so that later starts need not ask again.
    const QString answer = name->isEmpty() ? fallback : *name;
    defaults.set(cacheKey, answer);
    return answer;
}

qint64 DeviceInfo::wholeGibibytes(quint64 bytes)
{
    // A shift by 30 divides by 1,073,741,824 and rounds down: 17,179,869,184 bytes give 16, one
    // byte less gives 15.
    return qint64(bytes >> 30);
}

// Uses snake_case keys, while `registrationBody` uses camelCase for the same facts; a new field
// has to be added to each by hand.
nlohmann::json DeviceInfo::eventPayload() const
{
    return {
        {"device_id", utf8(deviceID)},
        {"model_identifier", utf8(modelIdentifier)},
        {"marketing_name", utf8(marketingName)},
        {"chip", utf8(chip)},
        {"memory_gb", memoryGb},
        {"os_version", utf8(osVersion)},
        {"screen", utf8(screen)},
        {"screen_scale", screenScale},
        {"has_notch", hasNotch},
        {"locale", utf8(locale)},
        {"language", utf8(language)},
        {"timezone", utf8(timezone)},
        {"app_version", utf8(appVersion)},
        {"is_virtual", isVirtualMac},
    };
}

nlohmann::json DeviceInfo::registrationBody() const
{
    // Unlike the event payload, this carries no screen scale.
    return {
        {"deviceId", utf8(deviceID)},
        {"modelIdentifier", utf8(modelIdentifier)},
        {"marketingName", utf8(marketingName)},
        {"chip", utf8(chip)},
        {"memoryGb", memoryGb},
        {"osVersion", utf8(osVersion)},
        {"screen", utf8(screen)},
        {"hasNotch", hasNotch},
        {"locale", utf8(locale)},
        {"language", utf8(language)},
        {"timezone", utf8(timezone)},
        {"appVersion", utf8(appVersion)},
        {"isVirtual", isVirtualMac},
    };
}

} // namespace tallomar
