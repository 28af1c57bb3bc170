/*
 * Reads the time since the last user input, in seconds, from two independent sources: the X
 * server's screen-saver extension and Mutter's idle monitor on the session bus. Each query blocks
 * for its answer, and nullopt means the source gave none, unlike 0, which means input just now.
 */
#include "platform/native/X11InputIdle.h"

#include "platform/native/XConnection.h"

#include <QDBusMessage>
#include <cstdlib>
#include <xcb/screensaver.h>

namespace platform::native {

namespace {
// Called once a second on the main thread: a service that does not answer at once is as good
// as absent.
constexpr int busTimeoutMs = 250;
} // namespace

X11InputIdle::X11InputIdle(std::shared_ptr<XConnection> x, QDBusConnection sessionBus)
    : x_(std::move(x)), sessionBus_(std::move(sessionBus))
{
}

std::optional<double> X11InputIdle::displayServerIdleSeconds() const
{
    xcb_connection_t* c = x_->connect();
    // Checked before the query, as xcb shuts down a connection asked for an extension the server
    // lacks.
    if (!c || !x_->hasExtension(&xcb_screensaver_id))
        return std::nullopt;
    auto* reply = xcb_screensaver_query_info_reply(c, xcb_screensaver_query_info(c, x_->root()), nullptr);
    if (!reply)
        return std::nullopt;
    // Dividing by a double keeps the fraction: 1500 ms gives 1.5.
    const double seconds = reply->ms_since_user_input / 1000.0;
    std::free(reply);
    return seconds;
}

std::optional<double> X11InputIdle::inputSystemIdleSeconds() const
{
    if (!sessionBus_.isConnected())
        return std::nullopt;
    const auto call = QDBusMessage::createMethodCall("org.gnome.Mutter.IdleMonitor", "/org/gnome/Mutter/IdleMonitor/Core",
                                                     "org.gnome.Mutter.IdleMonitor", "GetIdletime");
    const QDBusMessage reply = sessionBus_.call(call, QDBus::Block, busTimeoutMs);
    // A timeout arrives here as an error message.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1)
        return std::nullopt;
    const QVariant milliseconds = reply.arguments().constFirst();
    // Converting an unsuitable type would yield 0, a false sign of fresh input.
    if (milliseconds.typeId() != QMetaType::ULongLong)
        return std::nullopt;
    return milliseconds.toULongLong() / 1000.0;
}

} // namespace platform::native
