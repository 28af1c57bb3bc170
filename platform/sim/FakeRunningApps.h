/*
 * Answers with a copy of a public list, empty at first.
 */
#pragma once

#include "platform/RunningApps.h"

namespace platform::sim {

class FakeRunningApps final : public RunningApps {
public:
    std::vector<App> applications() const override { return apps; }

    std::vector<App> apps;
};

} // namespace platform::sim
