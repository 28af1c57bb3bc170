#pragma once

#include <QString>
#include <optional>

namespace platform {

// The application started by the desktop when the user logs in.
class LoginItem {
public:
    enum class Status {
        notRegistered,
        enabled,
        requiresApproval, // registered, but switched off by the user in the desktop's settings
        notFound,         // the program to start cannot be found
    };

    virtual ~LoginItem() = default;
    virtual Status status() const = 0;
    // Nothing on success, else what went wrong, for a log line.
    virtual std::optional<QString> registerItem() = 0;
    virtual std::optional<QString> unregisterItem() = 0;
    // Points an enabled item of ours that starts the program from a place it has since left (a
    // copy moved or replaced) at this program; an item that starts a copy still in its place, of
    // whatever version, and anything else stay as they are. Nothing on success or when there was
    // nothing to change, else what went wrong, for a log line.
    virtual std::optional<QString> followProgram() = 0;
};

} // namespace platform
