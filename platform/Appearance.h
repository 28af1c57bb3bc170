#pragma once

#include <QObject>

namespace platform {

// The light or dark look of the menu bar.
class Appearance : public QObject {
    Q_OBJECT
public:
    enum class Scheme { light, dark };

    using QObject::QObject;
    ~Appearance() override;

    virtual Scheme menuBarScheme() const = 0;

Q_SIGNALS:
    void changed();
};

} // namespace platform
