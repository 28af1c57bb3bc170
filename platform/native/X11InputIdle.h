#pragma once

#include "platform/InputIdle.h"

#include <QDBusConnection>
#include <memory>

namespace platform::native {

class XConnection;

// The X server's screen-saver count of time since the last input; the compositor's idle
// monitor on the session bus where one runs (it also sees input that never reaches X).
class X11InputIdle final : public InputIdle {
public:
    X11InputIdle(std::shared_ptr<XConnection> x, QDBusConnection sessionBus = QDBusConnection::sessionBus());

    std::optional<double> displayServerIdleSeconds() const override;
    std::optional<double> inputSystemIdleSeconds() const override;

private:
    std::shared_ptr<XConnection> x_;
    QDBusConnection sessionBus_;
};

} // namespace platform::native
