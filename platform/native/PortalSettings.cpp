/*
 * Wraps the D-Bus calls to the settings portal: a blocking read of one value and a subscription to
 * changes. It keeps no state; the bus and the receiver belong to the caller, who passes signal
 * values through `unwrapped` as `read` does with replies.
 */
#include "platform/native/PortalSettings.h"

#include <QDBusMessage>
#include <QDBusVariant>

namespace platform::native::PortalSettings {
namespace {

const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString path = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settings = QStringLiteral("org.freedesktop.portal.Settings");
constexpr int timeoutMs = 300;

} // namespace

// Older portals answer Read with the value wrapped twice.
QVariant unwrapped(QVariant value)
{
    while (value.metaType() == QMetaType::fromType<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

std::optional<QVariant> read(QDBusConnection& bus, const QString& group, const QString& key)
{
    // `Read` is tried only if the portal does not know `ReadOne`. Any other error ends the search,
    // so a portal that does not answer costs one wait of 300 ms, not two.
    for (const QString& method : {QStringLiteral("ReadOne"), QStringLiteral("Read")}) {
        QDBusMessage call = QDBusMessage::createMethodCall(service, path, settings, method);
        call << group << key;
        const QDBusMessage reply = bus.call(call, QDBus::Block, timeoutMs);
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            return unwrapped(reply.arguments().first());
        if (reply.errorName() != QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"))
            return std::nullopt;
    }
    return std::nullopt;
}

bool watch(QDBusConnection& bus, QObject* receiver, const char* slot)
{
    return bus.connect(service, path, settings, QStringLiteral("SettingChanged"), receiver, slot);
}

} // namespace platform::native::PortalSettings
