#include "platform/native/PortalAppearance.h"

#include "FakePortal.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>

using platform::Appearance;
using platform::native::PortalAppearance;

namespace {

const QString colorScheme = "org.freedesktop.appearance color-scheme";

// The scheme read by an appearance whose read of the portal was answered. The read waits 300 ms
// at most, a coarse timer that may end 5% early, and then keeps light as without a portal: one
// that took longer than 250 ms may have gone unanswered.
std::optional<Appearance::Scheme> answeredScheme()
{
    QElapsedTimer reading;
    reading.start();
    const PortalAppearance appearance;
    return reading.elapsed() < 250 ? std::optional(appearance.menuBarScheme()) : std::nullopt;
}

} // namespace

TEST(PortalAppearance, ReadsTheColorScheme)
{
    EXPECT_EQ(PortalAppearance().menuBarScheme(), Appearance::Scheme::light) << "no portal on this bus";
    struct Case {
        const char* name;
        QVariantMap values;
        Appearance::Scheme scheme;
    };
    const Case cases[] = {
        {"prefers dark", {{colorScheme, 1u}}, Appearance::Scheme::dark},
        {"prefers light", {{colorScheme, 2u}}, Appearance::Scheme::light},
        {"no preference", {{colorScheme, 0u}}, Appearance::Scheme::light},
        {"not set", {}, Appearance::Scheme::light},
        {"a value of the wrong type", {{colorScheme, QString("1")}}, Appearance::Scheme::light},
    };
    for (const Case& c : cases) {
        FakePortal portal(c.values);
        std::optional<Appearance::Scheme> scheme;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (scheme = answeredScheme()).has_value(); }, 30000)) << c.name;
        EXPECT_EQ(scheme, c.scheme) << c.name;
    }
}

TEST(PortalAppearance, FollowsChanges)
{
    FakePortal portal({{colorScheme, 2u}});
    PortalAppearance appearance;
    QSignalSpy changed(&appearance, &Appearance::changed);
    // The bus may deliver a change sent before it routes the portal's signals to us: sent
    // again until it arrives, a repeated value changing nothing.
    const auto changeUntil = [&](uint value, Appearance::Scheme scheme) {
        return QTest::qWaitFor([&] {
            portal.change("org.freedesktop.appearance", "color-scheme", value);
            return QTest::qWaitFor([&] { return appearance.menuBarScheme() == scheme; }, 200);
        }, 10000);
    };
    EXPECT_TRUE(changeUntil(1u, Appearance::Scheme::dark));
    portal.change("org.freedesktop.appearance", "contrast", 1u);
    EXPECT_TRUE(changeUntil(0u, Appearance::Scheme::light));
    EXPECT_EQ(changed.count(), 2);
}
