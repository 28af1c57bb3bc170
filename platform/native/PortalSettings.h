#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QVariant>
#include <optional>

namespace platform::native::PortalSettings {

// One setting of the desktop's settings portal, asked with a short timeout; nothing when no
// portal answers or it does not have the setting.
std::optional<QVariant> read(QDBusConnection& bus, const QString& group, const QString& key);
// A value as the change signal brings it, with the wrapping of older portals taken off.
QVariant unwrapped(QVariant value);
// Connects the portal's SettingChanged(group, key, QDBusVariant value) to `slot` of `receiver`.
bool watch(QDBusConnection& bus, QObject* receiver, const char* slot);

} // namespace platform::native::PortalSettings
