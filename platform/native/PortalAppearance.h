#pragma once

#include "platform/Appearance.h"

#include <QDBusConnection>
#include <QDBusVariant>

namespace platform::native {

// The desktop's colour scheme, from "color-scheme" of org.freedesktop.appearance in the
// settings portal: dark when it prefers dark, light otherwise and without a portal. Read once
// with a short timeout, then kept current from the portal's change signal.
class PortalAppearance final : public Appearance {
    Q_OBJECT
public:
    explicit PortalAppearance(QDBusConnection bus = QDBusConnection::sessionBus());

    Scheme menuBarScheme() const override { return scheme_; }

private Q_SLOTS:
    void settingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    void take(const QVariant& value);

    QDBusConnection bus_;
    Scheme scheme_ = Scheme::light;
};

} // namespace platform::native
