/*
 * Tells whether the screen is locked and whether the session is active, from D-Bus answers that
 * are kept between questions. A question calls the bus only while its Answer is not known. Signals
 * of a change, or of a new owner of the service, reset the Answer so that the next question asks
 * again; the screen saver's own signal brings the value and fills it directly. The signals arrive
 * through Qt's event loop, so kept answers go stale while it does not run.
 */
#include "platform/native/LogindSessionState.h"

#include <QDBusMessage>
#include <QDBusVariant>

namespace platform::native {

namespace {
// Each call blocks its caller for at most this long; isScreenLocked may make two, so half a second
// in all.
constexpr int busTimeoutMs = 250;
const QString logindService = QStringLiteral("org.freedesktop.login1");
const QString sessionInterface = QStringLiteral("org.freedesktop.login1.Session");
const QString screenSaverService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString screenSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");

// Worth asking again: the call never got an answer of the service's own.
bool wentUnanswered(const QDBusMessage& reply)
{
    if (reply.type() != QDBusMessage::ErrorMessage)
        return false;
    // Other errors, such as an unknown service or property, are answers too: they are kept as
    // "cannot say" and not asked for again until something changes.
    const QDBusError::ErrorType error = QDBusError(reply).type();
    return error == QDBusError::NoReply || error == QDBusError::Timeout || error == QDBusError::TimedOut
        || error == QDBusError::Disconnected || error == QDBusError::NoMemory;
}

// Leaves the answer as it was when none came, so the next question tries again. Any other reply
// makes it known, without a value unless it holds exactly one boolean.
void ask(const QDBusConnection& bus, const QDBusMessage& call, LogindSessionState::Answer& answer)
{
    if (!bus.isConnected())
        return;
    const QDBusMessage reply = bus.call(call, QDBus::Block, busTimeoutMs);
    if (wentUnanswered(reply))
        return;
    answer.known = true;
    answer.value.reset();
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1)
        return;
    QVariant value = reply.arguments().constFirst();
    // Properties.Get wraps its value in a variant while GetActive returns a bare boolean;
    // unwrapping lets both pass the type check below.
    if (value.canConvert<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    if (value.typeId() == QMetaType::Bool)
        answer.value = value.toBool();
}
} // namespace

LogindSessionState::LogindSessionState(QDBusConnection systemBus, QDBusConnection sessionBus)
    : systemBus_(std::move(systemBus)),
      sessionBus_(std::move(sessionBus)),
      logindWatcher_(logindService, systemBus_, QDBusServiceWatcher::WatchForOwnerChange),
      screenSaverWatcher_(screenSaverService, sessionBus_, QDBusServiceWatcher::WatchForOwnerChange)
{
    // A service that starts or restarts may answer differently; this also clears a "cannot say"
    // kept from the time it was absent.
    connect(&logindWatcher_, &QDBusServiceWatcher::serviceOwnerChanged, this, &LogindSessionState::forgetSession);
    connect(&screenSaverWatcher_, &QDBusServiceWatcher::serviceOwnerChanged, this, [this] { screenSaver_ = {}; });
    // Any session's path: the one "auto" stands for is not known here, and logind tells of
    // changes under the session's own path.
    systemBus_.connect(logindService, QString(), "org.freedesktop.DBus.Properties", "PropertiesChanged",
                       {sessionInterface}, QString(), this,
                       SLOT(sessionPropertiesChanged(QString, QVariantMap, QStringList)));
    sessionBus_.connect(screenSaverService, screenSaverPath, screenSaverService, "ActiveChanged", this,
                        SLOT(screenSaverActiveChanged(bool)));
}

// Lockers tell one or the other: locked when either says so, unlocked when one says so and
// the other cannot say otherwise.
std::optional<bool> LogindSessionState::isScreenLocked() const
{
    const std::optional<bool> hint = sessionFlag("LockedHint", lockedHint_);
    const std::optional<bool> saver = screenSaverActive();
    if (hint == true || saver == true)
        return true;
    // A false hint with a silent saver gives false, and so does the reverse; with both silent the
    // result is unset.
    return hint ? hint : saver;
}

std::optional<bool> LogindSessionState::isOnConsole() const { return sessionFlag("Active", active_); }

std::optional<bool> LogindSessionState::sessionFlag(const QString& property, Answer& answer) const
{
    if (!answer.known) {
        // "auto" is the caller's own session, or its user's graphical one.
        auto call = QDBusMessage::createMethodCall(logindService, "/org/freedesktop/login1/session/auto",
                                                   "org.freedesktop.DBus.Properties", "Get");
        call << sessionInterface << property;
        ask(systemBus_, call, answer);
    }
    return answer.value;
}

std::optional<bool> LogindSessionState::screenSaverActive() const
{
    if (!screenSaver_.known)
        ask(sessionBus_, QDBusMessage::createMethodCall(screenSaverService, screenSaverPath, screenSaverService, "GetActive"),
            screenSaver_);
    return screenSaver_.value;
}

void LogindSessionState::sessionPropertiesChanged(const QString&, const QVariantMap& changed,
                                                  const QStringList& invalidated)
{
    const auto touches = [&](const QString& property) {
        // An invalidated property comes by name only, without a value. The values in `changed` are
        // not used either, as the signal may be about another session.
        return changed.contains(property) || invalidated.contains(property);
    };
    if (touches("LockedHint") || touches("Active"))
        forgetSession();
}

void LogindSessionState::screenSaverActiveChanged(bool active) { screenSaver_ = {true, active}; }

void LogindSessionState::forgetSession()
{
    // Both go together; each is asked for again only when next needed.
    lockedHint_ = {};
    active_ = {};
}

} // namespace platform::native
