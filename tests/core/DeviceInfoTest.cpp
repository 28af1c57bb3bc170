/*
 * Gathers a machine description from a fake system and a settings store, then checks its fields
 * and the two JSON objects written from it. Tests set the fake's fields and then call collect(),
 * which reads the fake as it stands at that moment. The settings outlive a single collect(), so a
 * second call in the same test shows what the first one stored, much like a later start of the
 * program. Counters on the fake tell whether the machine was asked or a stored value was used.
 */
#include "platform/Defaults.h"
#include "platform/sim/FakeSystemInfo.h"
#include "support/TestConfig.h"
#include "tallomar/core/Config.h"
#include "tallomar/core/DeviceInfo.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <set>

using tallomar::DeviceInfo;

namespace {

// TestConfig supplies the config and defaults that collect() passes on, and the version given to
// it comes back as appVersion. gtest builds a new fixture for each test, so changes to the fake
// and its call counter do not carry over.
struct DeviceInfoFixture : ::testing::Test, testing_support::TestConfig {
    DeviceInfoFixture() : TestConfig("1.4.0") {}
    platform::sim::FakeSystemInfo system;

    DeviceInfo collect() { return DeviceInfo::collect(config, defaults, system); }
};

// Returns a set so that comparing keys ignores their order, yet fails on a missing key as well as
// on an extra one.
std::set<std::string> keysOf(const nlohmann::json& object)
{
    std::set<std::string> keys;
    for (const auto& [key, value] : object.items())
        keys.insert(key);
    return keys;
}

} // namespace

TEST_F(DeviceInfoFixture, DescribesTheMachine)
{
    // The fractional size shows that points are cut, not rounded: 1512.9 must give 1512, where
    // rounding would give 1513. The last two numbers are the scale and the top inset; an inset of
    // 32 is what makes hasNotch true.
    system.mainScreenValue = platform::SystemInfo::Screen{1512.9, 982.4, 2, 32};
    const DeviceInfo info = collect();
    EXPECT_EQ(info.modelIdentifier, "MacBookPro18,3");
    EXPECT_EQ(info.marketingName, "MacBook Pro");
    EXPECT_EQ(info.chip, "Apple M1 Pro");
    EXPECT_EQ(info.memoryGb, 16);
    EXPECT_EQ(info.osVersion, "14.5.0");
    EXPECT_EQ(info.screen, "1512x982");
    EXPECT_EQ(info.screenScale, 2.0);
    EXPECT_TRUE(info.hasNotch);
    EXPECT_EQ(info.locale, "es_ES");
    EXPECT_EQ(info.language, "es-ES");
    EXPECT_EQ(info.timezone, "Europe/Madrid");
    EXPECT_EQ(info.appVersion, "1.4.0");
    EXPECT_FALSE(info.isVirtualMac);
}

TEST_F(DeviceInfoFixture, EveryMissingSourceHasItsFallback)
{
    // Optional sources are reset and the language list is emptied, so each one has to take its own
    // fallback. The missing marketing name gives the model, which has itself fallen back to "Mac".
    system.modelValue.reset();
    system.marketingNameValue.reset();
    system.chipValue.reset();
    system.mainScreenValue.reset();
    system.preferredLanguagesValue.clear();
    const DeviceInfo info = collect();
    EXPECT_EQ(info.modelIdentifier, "Mac");
    EXPECT_EQ(info.marketingName, "Mac");
    EXPECT_EQ(info.chip, "Apple Silicon");
    EXPECT_EQ(info.screen, "desconocida");
    // Without a screen the scale falls back to 2, not 1, while the notch falls back to absent.
    EXPECT_EQ(info.screenScale, 2.0);
    EXPECT_FALSE(info.hasNotch);
    EXPECT_EQ(info.language, "es");
}

TEST_F(DeviceInfoFixture, ReleaseTwentySixIsTheDesktopsWordNotItsNumber)
{
    system.osVersionValue = {26, 4, 0}; // a Linux distribution's release
    EXPECT_FALSE(collect().isMacOS26);
    // The version stays at 26.4.0 and just the flag changes, so the result can turn true through
    // the flag alone.
    system.macOS26 = true;
    EXPECT_TRUE(collect().isMacOS26);
}

TEST_F(DeviceInfoFixture, NoNotchWithoutATopInset)
{
    // A scale of 1 also shows that a reported value wins over the fallback of 2.
    system.mainScreenValue = platform::SystemInfo::Screen{1920, 1080, 1, 0};
    const DeviceInfo info = collect();
    EXPECT_EQ(info.screen, "1920x1080");
    EXPECT_EQ(info.screenScale, 1.0);
    EXPECT_FALSE(info.hasNotch);
}

TEST_F(DeviceInfoFixture, PayloadAndBodyKeysAndTypes)
{
    system.mainScreenValue = platform::SystemInfo::Screen{1512, 982, 2, 0};
    const DeviceInfo info = collect();

    const nlohmann::json payload = info.eventPayload();
    // The sets must match exactly, so a key added to the payload has to be added here too. The
    // payload has 14 keys in snake case; the registration body has 13 in camel case, as it leaves
    // out the screen scale.
    EXPECT_EQ(keysOf(payload), (std::set<std::string>{"device_id", "model_identifier", "marketing_name", "chip",
                                                       "memory_gb", "os_version", "screen", "screen_scale",
                                                       "has_notch", "locale", "language", "timezone",
                                                       "app_version", "is_virtual"}));
    for (const char* key : {"device_id", "model_identifier", "marketing_name", "chip", "os_version", "screen",
                            "locale", "language", "timezone", "app_version"})
        EXPECT_TRUE(payload[key].is_string()) << key;
    EXPECT_TRUE(payload["memory_gb"].is_number_integer());
    EXPECT_TRUE(payload["screen_scale"].is_number_float()); // also for a whole scale
    // The JSON library writes a float with its decimal part, so an integer slipping in would show
    // up as "2".
    EXPECT_EQ(payload["screen_scale"].dump(), "2.0");
    EXPECT_TRUE(payload["has_notch"].is_boolean());
    EXPECT_TRUE(payload["is_virtual"].is_boolean());
    EXPECT_EQ(payload["device_id"], info.deviceID.toStdString());

    const nlohmann::json body = info.registrationBody();
    EXPECT_EQ(keysOf(body), (std::set<std::string>{"deviceId", "modelIdentifier", "marketingName", "chip",
                                                    "memoryGb", "osVersion", "screen", "hasNotch", "locale",
                                                    "language", "timezone", "appVersion", "isVirtual"}));
    for (const char* key : {"deviceId", "modelIdentifier", "marketingName", "chip", "osVersion", "screen",
                            "locale", "language", "timezone", "appVersion"})
        EXPECT_TRUE(body[key].is_string()) << key;
    EXPECT_TRUE(body["memoryGb"].is_number_integer());
    EXPECT_TRUE(body["hasNotch"].is_boolean());
    EXPECT_TRUE(body["isVirtual"].is_boolean());
    EXPECT_EQ(body["deviceId"], payload["device_id"]);
}

TEST(DeviceInfoMemory, WholeGibibytesDropTheRemainder)
{
    // 17179869184 is 16 * 2^30; one byte less gives 15, so the division rounds down, and anything
    // under 2^30 gives 0. The casts widen before the shift, because 24 << 30 does not fit in a
    // 32-bit int.
    const std::pair<quint64, qint64> cases[] = {
        {17'179'869'184, 16}, {17'179'869'183, 15}, {(quint64(1) << 30) - 1, 0}, {0, 0}, {quint64(24) << 30, 24},
    };
    for (const auto& [bytes, gib] : cases)
        EXPECT_EQ(DeviceInfo::wholeGibibytes(bytes), gib) << bytes;
}

TEST_F(DeviceInfoFixture, VirtualMachineFromTheHostOrAVirtualModel)
{
    struct Case {
        bool hypervisor;
        const char* model;
        bool expected;
    };
    // Either source is enough by itself. The last row shows that a model merely starting with
    // "Virtual" does not count when the host reports no hypervisor.
    const Case cases[] = {
        {true, "MacBookPro18,3", true},
        {false, "VirtualMac2,1", true},
        {false, "MacBookPro18,3", false},
        {false, "Virtual Machine", false},
    };
    for (const auto& c : cases) {
        system.virtualMachine = c.hypervisor;
        system.modelValue = QString(c.model);
        EXPECT_EQ(collect().isVirtualMac, c.expected) << c.model << " " << c.hypervisor;
    }
}

TEST_F(DeviceInfoFixture, TheIdentifierIsMadeOnceAndKept)
{
    const QString first = collect().deviceID;
    // Upper-case hex digits in groups of 8-4-4-4-12 and no braces, which QUuid's default text form
    // would add.
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$")
                    .match(first).hasMatch()) << first.toStdString();
    EXPECT_EQ(defaults.string("deviceID"), first);
    EXPECT_EQ(collect().deviceID, first);

    // A stored empty string counts as present: it is returned as it is and not replaced. This
    // differs from the marketing name, where an empty entry is asked for again.
    ASSERT_TRUE(defaults.set("deviceID", QString("")));
    EXPECT_EQ(collect().deviceID, "");
    EXPECT_EQ(defaults.string("deviceID"), QString(""));

    ASSERT_TRUE(defaults.remove("deviceID"));
    // Once the entry is gone a different identifier appears, so it is neither computed from the
    // machine nor remembered outside the settings.
    EXPECT_NE(collect().deviceID, first);
}

TEST_F(DeviceInfoFixture, MarketingNameIsCachedPerModelOnlyWhenGiven)
{
    // A stored name answers without asking the machine.
    ASSERT_TRUE(defaults.set("marketingName.MacBookPro18,3", QString("MacBook Pro (14 pulgadas)")));
    EXPECT_EQ(collect().marketingName, "MacBook Pro (14 pulgadas)");
    EXPECT_EQ(system.marketingNameCalls, 0);

    // An empty stored name is ignored and replaced.
    ASSERT_TRUE(defaults.set("marketingName.MacBookPro18,3", QString("")));
    EXPECT_EQ(collect().marketingName, "MacBook Pro");
    EXPECT_EQ(system.marketingNameCalls, 1);
    EXPECT_EQ(defaults.string("marketingName.MacBookPro18,3"), QString("MacBook Pro"));

    // Another model has its own entry. A machine that could not be asked gives the model and
    // is asked again at the next start.
    system.modelValue = QString("Mac14,2");
    system.marketingNameValue.reset();
    EXPECT_EQ(collect().marketingName, "Mac14,2");
    // Nothing is stored after a failed question; an entry here would stop the next collect() from
    // asking.
    EXPECT_FALSE(defaults.value("marketingName.Mac14,2"));
    EXPECT_EQ(system.marketingNameCalls, 2);

    // One that has no name keeps its model, and is not asked again.
    system.marketingNameValue = QString("");
    // An empty name means the machine answered and has none, unlike the reset optional above. The
    // first call asks and stores the model as the name; the second finds that entry, so the
    // counter goes from 2 to 3 and not to 4.
    EXPECT_EQ(collect().marketingName, "Mac14,2");
    EXPECT_EQ(collect().marketingName, "Mac14,2");
    EXPECT_EQ(defaults.string("marketingName.Mac14,2"), QString("Mac14,2"));
    EXPECT_EQ(system.marketingNameCalls, 3);
}
