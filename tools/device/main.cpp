// Prints this machine's device description, as the application sends it with its events.

#include "platform/Defaults.h"
#include "platform/ProcessEnvironment.h"
#include "platform/native/LinuxSystemInfo.h"
#include "tallomar/core/Config.h"
#include "tallomar/core/DeviceInfo.h"

#include <QGuiApplication>

#include <iostream>
#include <memory>

int main(int argc, char** argv)
{
    // Without a display there is no screen to describe, and a GUI application could not start.
    std::unique_ptr<QCoreApplication> app;
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        app = std::make_unique<QCoreApplication>(argc, argv);
    else
        app = std::make_unique<QGuiApplication>(argc, argv);

    platform::ProcessEnvironment environment;
    platform::Defaults defaults(platform::Defaults::standardPath(environment));
    tallomar::Config config(defaults, environment, TALLOMAR_VERSION);
    platform::native::LinuxSystemInfo system;
    const auto info = tallomar::DeviceInfo::collect(config, defaults, system);
    std::cout << info.eventPayload().dump(2) << std::endl;
    return 0;
}
