#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>
#include <vector>

namespace platform {

// The user's running processes that carry a name, each with the application identifier the
// application knows it by, when there is one.
class RunningApps {
public:
    struct App {
        qint64 pid = 0;
        std::optional<QString> applicationId;
        QString name;

        bool operator==(const App&) const = default;
    };

    virtual ~RunningApps() = default;
    virtual std::vector<App> applications() const = 0;
};

} // namespace platform
