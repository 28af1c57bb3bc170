#pragma once

#include "platform/ReduceMotion.h"

#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>
#include <optional>

namespace platform::native {

// The desktop's animation setting, read from the settings portal: "reduced-motion" of
// org.freedesktop.appearance where the portal has it, otherwise "enable-animations" of
// org.gnome.desktop.interface. Read once with a short timeout, then kept current from the
// portal's change signal. Without a portal, motion is not reduced.
class PortalReduceMotion final : public QObject, public ReduceMotion {
    Q_OBJECT
public:
    explicit PortalReduceMotion(QDBusConnection bus = QDBusConnection::sessionBus());
    bool isOn() const override;

private Q_SLOTS:
    void settingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    void take(const QString& group, const QString& key, const QVariant& value);

    QDBusConnection bus_;
    std::optional<bool> appearanceReduces_; // org.freedesktop.appearance reduced-motion
    std::optional<bool> gnomeAnimates_;     // org.gnome.desktop.interface enable-animations
};

} // namespace platform::native
