/*
 * Checks how the reduced-motion answer follows from the desktop portal's settings: a new reader
 * against a fake portal for each case, then one reader kept alive while the fake announces
 * changes.
 */
#include "platform/native/PortalReduceMotion.h"

#include "FakePortal.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

const QString reduced = "org.freedesktop.appearance reduced-motion";
// Opposite sense to the key above: false here asks for reduced motion.
const QString animations = "org.gnome.desktop.interface enable-animations";

} // namespace

TEST(PortalReduceMotion, ReadsTheDesktopSetting)
{
    EXPECT_FALSE(platform::native::PortalReduceMotion().isOn()) << "no portal on this bus";

    struct Case {
        const char* name;
        QVariantMap values;
        bool hasReadOne;
        bool on;
    };
    // With reduced-motion 0 and animations false the answer is off, though animations false alone
    // turns it on.
    const Case cases[] = {
        {"appearance asks to reduce", {{reduced, 1u}}, true, true},
        {"appearance wins over GNOME", {{reduced, 0u}, {animations, false}}, true, false},
        {"GNOME animations off", {{animations, false}}, true, true},
        {"GNOME animations on", {{animations, true}}, true, false},
        {"an older portal without ReadOne", {{animations, false}}, false, true},
        {"a value of the wrong type", {{reduced, QString("1")}}, true, false},
    };
    for (const Case& c : cases) {
        // Destroyed at the end of each pass, before the next case's portal is made.
        FakePortal portal(c.values, c.hasReadOne);
        EXPECT_EQ(platform::native::PortalReduceMotion().isOn(), c.on) << c.name;
    }
}

TEST(PortalReduceMotion, FollowsChanges)
{
    FakePortal portal({{reduced, 0u}});
    platform::native::PortalReduceMotion reduceMotion;
    EXPECT_FALSE(reduceMotion.isOn());
    portal.change("org.freedesktop.appearance", "reduced-motion", 1u);
    // The change arrives through the event loop, which qWaitFor keeps running; checked at once,
    // the old value could still stand.
    EXPECT_TRUE(QTest::qWaitFor([&] { return reduceMotion.isOn(); }, 2000));
    portal.change("org.freedesktop.appearance", "reduced-motion", 0u);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !reduceMotion.isOn(); }, 2000));
}
