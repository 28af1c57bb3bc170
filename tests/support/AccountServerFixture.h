#pragma once

#include "platform/Defaults.h"
#include "platform/sim/FakeSecretStore.h"
#include "platform/sim/FakeSystemInfo.h"
#include "platform/sim/ManualClock.h"
#include "support/TestConfig.h"
#include "tallomar/core/Config.h"
#include "tallomar/core/DeviceInfo.h"
#include "tallomar/core/HttpClient.h"
#include "tallomar/core/Keychain.h"
#include "tools/standin/AccountBackend.h"
#include "tools/standin/Server.h"

#include <gtest/gtest.h>

// The stand-in server on loopback with its account endpoints, and the application's side as
// the composition root would build it: settings pointing at the server, a keychain over an
// in-memory secret store, fake time shared by both sides, a support folder of its own.
struct AccountServerFixture : ::testing::Test, testing_support::TestConfig {
    AccountServerFixture() : TestConfig("1.4.0") {}
    platform::sim::ManualClock clock;
    platform::sim::FakeSystemInfo system;
    platform::sim::FakeSecretStore secrets;
    tallomar::Keychain keychain{secrets, clock};
    tallomar::HttpClient http;
    standin::Server server;
    standin::AccountBackend& accounts = server.add<standin::AccountBackend>([this] { return clock.now(); });

    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(server.listen());
        ASSERT_TRUE(defaults.set("apiBaseURL", server.baseUrl().toString()));
    }

    tallomar::DeviceInfo device() { return tallomar::DeviceInfo::collect(config, defaults, system); }
};
