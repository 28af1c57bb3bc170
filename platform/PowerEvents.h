#pragma once

#include <QObject>

namespace platform {

// The system's notices around sleep, delivered on the main thread.
class PowerEvents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~PowerEvents() override;

Q_SIGNALS:
    void willSleep();
    void didWake();
};

} // namespace platform
