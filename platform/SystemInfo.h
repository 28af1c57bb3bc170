#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace platform {

// What the machine says about itself. Every call answers promptly: a source that has to ask
// another process does so with a short timeout and answers nothing when it runs out.
class SystemInfo {
public:
    struct OSVersion {
        int major = 0;
        int minor = 0;
        int patch = 0;
    };

    struct Screen {
        double width = 0;  // points
        double height = 0; // points
        double scale = 1;
        double safeAreaTopInset = 0; // points; more than 0 where a notch cuts the top edge
    };

    virtual ~SystemInfo() = default;

    // The firmware's name for the hardware model.
    virtual std::optional<QString> model() const = 0;
    // The maker's name for the machine, as a person would say it; empty when the machine has
    // none, nothing when it could not be asked this time.
    virtual std::optional<QString> marketingName() const = 0;
    virtual std::optional<QString> chip() const = 0;
    virtual quint64 physicalMemoryBytes() const = 0;
    virtual OSVersion osVersion() const = 0;
    // Whether the desktop is a Mac on release 26 or later. The desktop answers it, not a
    // version number: no Linux desktop is one, whatever its release is numbered.
    virtual bool isMacOS26() const = 0;
    // Running under a hypervisor; a container on bare metal is not a virtual machine.
    virtual bool isVirtualMachine() const = 0;
    virtual std::optional<Screen> mainScreen() const = 0;
    virtual QString localeIdentifier() const = 0;
    // Most preferred first; may be empty.
    virtual QStringList preferredLanguages() const = 0;
    virtual QString timeZoneIdentifier() const = 0;
};

} // namespace platform
