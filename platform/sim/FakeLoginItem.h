#pragma once

#include "platform/LoginItem.h"

namespace platform::sim {

// A scripted login item: registering enables it and unregistering removes it, unless
// `failure` is set, in which case every change fails with that text and nothing changes.
// Following the program changes nothing here; it is counted.
class FakeLoginItem final : public LoginItem {
public:
    Status status() const override { return current; }

    std::optional<QString> registerItem() override
    {
        ++registrations;
        if (failure)
            return failure;
        current = Status::enabled;
        return std::nullopt;
    }

    std::optional<QString> unregisterItem() override
    {
        ++unregistrations;
        if (failure)
            return failure;
        current = Status::notRegistered;
        return std::nullopt;
    }

    std::optional<QString> followProgram() override
    {
        ++follows;
        return failure;
    }

    Status current = Status::notRegistered;
    std::optional<QString> failure;
    int registrations = 0;
    int unregistrations = 0;
    int follows = 0;
};

} // namespace platform::sim
