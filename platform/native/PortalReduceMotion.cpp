/*
 * Combines two portal settings into one yes-or-no answer. The start-up reads and the change signal
 * both go through `take`, which stores each setting in its own optional, and `isOn` weighs the two
 * anew at every call.
 */
#include "platform/native/PortalReduceMotion.h"

#include "platform/native/PortalSettings.h"

namespace platform::native {
namespace {

const QString appearance = QStringLiteral("org.freedesktop.appearance");
const QString gnomeInterface = QStringLiteral("org.gnome.desktop.interface");

} // namespace

PortalReduceMotion::PortalReduceMotion(QDBusConnection bus)
    : bus_(std::move(bus))
{
    PortalSettings::watch(bus_, this, SLOT(settingChanged(QString, QString, QDBusVariant)));
    if (auto value = PortalSettings::read(bus_, appearance, QStringLiteral("reduced-motion")))
        take(appearance, QStringLiteral("reduced-motion"), *value);
    if (auto value = PortalSettings::read(bus_, gnomeInterface, QStringLiteral("enable-animations")))
        take(gnomeInterface, QStringLiteral("enable-animations"), *value);
}

bool PortalReduceMotion::isOn() const
{
    // The first setting wins even when it says no: with `reduced-motion` 0 and `enable-animations`
    // false, the answer is false.
    if (appearanceReduces_)
        return *appearanceReduces_;
    return gnomeAnimates_ && !*gnomeAnimates_;
}

void PortalReduceMotion::take(const QString& group, const QString& key, const QVariant& value)
{
    // A value of an unexpected type matches neither branch, so the last usable answer stays.
    if (group == appearance && key == QStringLiteral("reduced-motion") && value.metaType() == QMetaType::fromType<uint>())
        appearanceReduces_ = value.toUInt() == 1;
    else if (group == gnomeInterface && key == QStringLiteral("enable-animations") && value.metaType() == QMetaType::fromType<bool>())
        gnomeAnimates_ = value.toBool();
}

void PortalReduceMotion::settingChanged(const QString& group, const QString& key, const QDBusVariant& value)
{
    take(group, key, PortalSettings::unwrapped(value.variant()));
}

} // namespace platform::native
