/*
 * Holds one light-or-dark value that follows a portal setting. The constructor subscribes, then
 * reads the current value; a later signal enters through `settingChanged`. Both ways end in
 * `take`, but `changed` is emitted on the signal's way alone, and not when the scheme stays the
 * same.
 */
#include "platform/native/PortalAppearance.h"

#include "platform/native/PortalSettings.h"

namespace platform::native {
namespace {

const QString appearance = QStringLiteral("org.freedesktop.appearance");
const QString colorScheme = QStringLiteral("color-scheme");
constexpr uint prefersDark = 1;

} // namespace

PortalAppearance::PortalAppearance(QDBusConnection bus) : bus_(std::move(bus))
{
    // Subscribed before reading: a change made between the two would otherwise go unnoticed.
    PortalSettings::watch(bus_, this, SLOT(settingChanged(QString, QString, QDBusVariant)));
    if (auto value = PortalSettings::read(bus_, appearance, colorScheme))
        take(*value);
}

void PortalAppearance::settingChanged(const QString& group, const QString& key, const QDBusVariant& value)
{
    if (group != appearance || key != colorScheme)
        return;
    const Scheme before = scheme_;
    take(PortalSettings::unwrapped(value.variant()));
    if (scheme_ != before)
        Q_EMIT changed();
}

void PortalAppearance::take(const QVariant& value)
{
    // 0 is "no preference", 2 "prefers light"; anything unreadable stays light too.
    const bool dark = value.metaType() == QMetaType::fromType<uint>() && value.toUInt() == prefersDark;
    scheme_ = dark ? Scheme::dark : Scheme::light;
}

} // namespace platform::native
