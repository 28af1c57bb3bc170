#include "platform/native/PortalReduceMotion.h"

#include <QDBusMessage>

namespace platform::native {
namespace {

const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString path = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settings = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearance = QStringLiteral("org.freedesktop.appearance");
const QString gnomeInterface = QStringLiteral("org.gnome.desktop.interface");
constexpr int timeoutMs = 300;

// Older portals answer Read with the value wrapped twice.
QVariant unwrapped(QVariant value)
{
    while (value.metaType() == QMetaType::fromType<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

} // namespace

PortalReduceMotion::PortalReduceMotion(QDBusConnection bus)
    : bus_(std::move(bus))
{
    bus_.connect(service, path, settings, QStringLiteral("SettingChanged"), this,
                 SLOT(settingChanged(QString, QString, QDBusVariant)));
    if (auto value = read(appearance, QStringLiteral("reduced-motion")))
        take(appearance, QStringLiteral("reduced-motion"), *value);
    if (auto value = read(gnomeInterface, QStringLiteral("enable-animations")))
        take(gnomeInterface, QStringLiteral("enable-animations"), *value);
}

bool PortalReduceMotion::isOn() const
{
    if (appearanceReduces_)
        return *appearanceReduces_;
    return gnomeAnimates_ && !*gnomeAnimates_;
}

std::optional<QVariant> PortalReduceMotion::read(const QString& group, const QString& key)
{
    for (const QString& method : {QStringLiteral("ReadOne"), QStringLiteral("Read")}) {
        QDBusMessage call = QDBusMessage::createMethodCall(service, path, settings, method);
        call << group << key;
        const QDBusMessage reply = bus_.call(call, QDBus::Block, timeoutMs);
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            return unwrapped(reply.arguments().first());
        if (reply.errorName() != QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"))
            return std::nullopt;
    }
    return std::nullopt;
}

void PortalReduceMotion::take(const QString& group, const QString& key, const QVariant& value)
{
    if (group == appearance && key == QStringLiteral("reduced-motion") && value.metaType() == QMetaType::fromType<uint>())
        appearanceReduces_ = value.toUInt() == 1;
    else if (group == gnomeInterface && key == QStringLiteral("enable-animations") && value.metaType() == QMetaType::fromType<bool>())
        gnomeAnimates_ = value.toBool();
}

void PortalReduceMotion::settingChanged(const QString& group, const QString& key, const QDBusVariant& value)
{
    take(group, key, unwrapped(value.variant()));
}

} // namespace platform::native
