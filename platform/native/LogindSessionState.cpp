#include "platform/native/LogindSessionState.h"

#include <QDBusMessage>
#include <QDBusVariant>

namespace platform::native {

namespace {
constexpr int busTimeoutMs = 250;

std::optional<bool> boolReply(const QDBusConnection& bus, const QDBusMessage& call)
{
    if (!bus.isConnected())
        return std::nullopt;
    const QDBusMessage reply = bus.call(call, QDBus::Block, busTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1)
        return std::nullopt;
    QVariant value = reply.arguments().constFirst();
    if (value.canConvert<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    if (value.typeId() != QMetaType::Bool)
        return std::nullopt;
    return value.toBool();
}
} // namespace

LogindSessionState::LogindSessionState(QDBusConnection systemBus, QDBusConnection sessionBus)
    : systemBus_(std::move(systemBus)), sessionBus_(std::move(sessionBus))
{
}

std::optional<bool> LogindSessionState::isScreenLocked() const
{
    if (const auto locked = sessionFlag("LockedHint"))
        return locked;
    return screenSaverActive();
}

std::optional<bool> LogindSessionState::isOnConsole() const { return sessionFlag("Active"); }

std::optional<bool> LogindSessionState::sessionFlag(const QString& property) const
{
    // "auto" is the caller's own session, or its user's graphical one.
    auto call = QDBusMessage::createMethodCall("org.freedesktop.login1", "/org/freedesktop/login1/session/auto",
                                               "org.freedesktop.DBus.Properties", "Get");
    call << QString("org.freedesktop.login1.Session") << property;
    return boolReply(systemBus_, call);
}

std::optional<bool> LogindSessionState::screenSaverActive() const
{
    const auto call = QDBusMessage::createMethodCall("org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                                                     "org.freedesktop.ScreenSaver", "GetActive");
    return boolReply(sessionBus_, call);
}

} // namespace platform::native
