/*
 * Checks how Config combines stored defaults, environment variables and built-in values. The
 * fixture sets it over a temporary JSON file and a fake environment, and the tests change these
 * while the Config lives. Addresses, switches and fast mode follow such changes at the next call,
 * whereas the impression and idle times stay as first read.
 */
#include "platform/Defaults.h"
#include "platform/sim/FakeEnvironment.h"
#include "tallomar/core/Config.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using tallomar::Config;

namespace {
// Members are built in this order: the defaults need the folder, and config is given both defaults
// and env, so it must stay last.
struct ConfigFixture : ::testing::Test {
    QTemporaryDir dir;
    platform::Defaults defaults{dir.filePath("defaults.json")};
    platform::sim::FakeEnvironment env;
    Config config{defaults, env, "1.4.0"};
};
} // namespace

TEST_F(ConfigFixture, BuiltInBasesWhenNothingIsSet)
{
    EXPECT_EQ(config.apiBaseURL(), config.productionAPIBaseURL());
    EXPECT_TRUE(config.apiBaseURL().path().endsWith("/v1"));
    EXPECT_EQ(config.apiBaseURL().scheme(), "https");
    EXPECT_EQ(config.panelBaseURL(), config.productionPanelBaseURL());
    EXPECT_EQ(config.appVersion(), "1.4.0");
}

TEST_F(ConfigFixture, ApiBaseOverrides)
{
    struct Case {
        platform::Defaults::Value stored;
        QString expected; // empty: the built-in base
    };
    // An override needs a host and https, or plain http to a loopback address; anything else gives
    // the built-in base and not an error. The last three rows store other types: the bytes spell a
    // good address but still do not count as a string.
    const std::vector<Case> cases{
        {QString("http://127.0.0.1:8787/v1"), "http://127.0.0.1:8787/v1"},
        {QString("http://localhost:9000/v1"), "http://localhost:9000/v1"},
        {QString("http://[::1]:9000/v1"), "http://[::1]:9000/v1"},
        {QString("https://staging.example.org/v1"), "https://staging.example.org/v1"},
        {QString(""), ""},
        {QString("/v1"), ""},                          // relative
        {QString("http://staging.example.org/v1"), ""}, // plain http off loopback
        {QString("ftp://127.0.0.1/v1"), ""},
        {QString("file:///etc/passwd"), ""},
        {QString("https:///v1"), ""},                    // no host
        {QDateTime::currentDateTimeUtc(), ""},
        {QByteArray("http://127.0.0.1/v1"), ""},
        {true, ""},
    };
    for (const auto& c : cases) {
        // One Config serves all rows, so a stale address from an earlier row would show.
        ASSERT_TRUE(defaults.set("apiBaseURL", c.stored));
        const QString expected = c.expected.isEmpty() ? config.productionAPIBaseURL().toString() : c.expected;
        EXPECT_EQ(config.apiBaseURL().toString(), expected) << platform::Defaults::typeName(c.stored).toStdString();
    }
}

TEST_F(ConfigFixture, FastModeOnlyForExactlyOne)
{
    // The value is compared as text: " 1" and "01" would pass if it were read as a number.
    for (const char* value : {"true", "0", " 1", "01", ""}) {
        env.set("TALLOMAR_FAST", value);
        EXPECT_FALSE(config.isFastMode()) << value;
    }
    env.set("TALLOMAR_FAST", "1");
    EXPECT_TRUE(config.isFastMode());
}

TEST(Config, FastValuesAreFixedAtFirstRead)
{
    QTemporaryDir dir;
    platform::Defaults defaults(dir.filePath("d.json"));
    platform::sim::FakeEnvironment env;
    env.set("TALLOMAR_FAST", "1");
    Config fast(defaults, env, "");
    EXPECT_EQ(fast.impressionSeconds(), 6.0);
    EXPECT_EQ(fast.idleThresholdSeconds(), 20.0);
    // An empty version text is replaced by this one.
    EXPECT_EQ(fast.appVersion(), "0.1.0");
    env.unset("TALLOMAR_FAST");
    // The variable is gone, yet the value read before it went stays, so the length of an
    // impression cannot change during a run.
    EXPECT_EQ(fast.impressionSeconds(), 6.0);

    // A new Config reads the environment afresh and gets the normal times, 60 and 300 seconds
    // instead of 6 and 20.
    Config normal(defaults, env, "");
    EXPECT_EQ(normal.impressionSeconds(), 60.0);
    EXPECT_EQ(normal.idleThresholdSeconds(), 300.0);
}

TEST_F(ConfigFixture, SwitchesAreTrueUnlessABooleanSaysOtherwise)
{
    EXPECT_TRUE(config.showOverlayWhenMenuBarHidden());
    ASSERT_TRUE(defaults.set("showOverlayWhenMenuBarHidden", false));
    EXPECT_FALSE(config.showOverlayWhenMenuBarHidden());
    // The text "NO" is not read as false: a value of the wrong type counts as unset, so the switch
    // returns to true.
    ASSERT_TRUE(defaults.set("showOverlayWhenMenuBarHidden", QString("NO")));
    EXPECT_TRUE(config.showOverlayWhenMenuBarHidden());
    ASSERT_TRUE(defaults.set("presentationModeEnabled", false));
    EXPECT_FALSE(config.presentationModeEnabled());
}

TEST_F(ConfigFixture, SupportDirectoryIsCreatedUnderXdgDataHome)
{
    // The variable is set after config was built, so the path has to be worked out at the call.
    env.set("XDG_DATA_HOME", dir.filePath("data"));
    const QString path = config.supportDirectory();
    EXPECT_EQ(path, dir.filePath("data/tallomar"));
    EXPECT_TRUE(QDir(path).exists());
    // Asking again with the folder already there must succeed with the same path.
    EXPECT_EQ(config.supportDirectory(), path);
}
