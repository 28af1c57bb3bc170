/*
 * Drives the settings view through a host as a user would and looks for the results in the content
 * the view hands out, in the stored defaults and in the counters of the fakes. A flip runs from
 * the host's button to the handler in the view's content, and the view's changed signal makes the
 * host redraw. The tests on the fixture start signed out with fresh defaults; the last one builds
 * its own worlds, because it needs a signed-in store as well.
 */
#include "SettingsWorld.h"
#include "support/StderrLines.h"

#include "ui/Host.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>

using namespace tallomar;

namespace {

// The name a button was given with id(), from its identity in the placed tree.
QString nameOf(const QString& identity) { return identity.section(QLatin1Char('#'), -1).section(QLatin1Char('/'), 0, 0); }

// The view in a host, as the settings window shows it; switches are flipped through the
// host's buttons, the road a click or a key takes.
struct SettingsFixture : ::testing::Test {
    // The order of these three matters: the view is made from the world, and the host runs on the
    // world's clock and scheduler. They go in reverse, so the host, whose body calls the view, is
    // gone before the view is.
    SettingsWorld world;
    std::unique_ptr<SettingsView> view = world.makeView();
    ui::Host host{world.clock, world.scheduler, world.reduceMotion};

    void SetUp() override
    {
        host.setBody([this](ui::Context&) { return view->content().body(); });
        QObject::connect(view.get(), &SettingsView::changed, &host, &ui::Host::refresh);
        // The fitting size comes from the body, so this has to follow setBody().
        host.resize(host.fittingSize().toSize());
    }

    // The identity of the button named `name`; empty when it is not shown.
    QString button(const QString& name) const
    {
        // Only enabled buttons are searched, so a disabled one counts as not shown. An identity
        // such as "a#showOverlay/0" is cut after its last # and then before the next slash, which
        // leaves "showOverlay".
        for (const ui::Placed* placed : host.placed().enabledButtons())
            if (nameOf(placed->identity) == name)
                return placed->identity;
        return {};
    }
    // Looks the identity up anew on each call, since a redraw may have replaced the placed tree,
    // and delivers the posted events so that the redraw is done before the test looks again.
    void flip(const QString& name)
    {
        host.activate(button(name));
        QCoreApplication::sendPostedEvents();
    }
    // An empty optional equals neither true nor false, so comparing the result with a bool also
    // checks that the key holds a value.
    std::optional<bool> stored(const char* key) const
    {
        return world.settings.defaults.boolean(QString::fromLatin1(key));
    }
};

} // namespace

TEST_F(SettingsFixture, TheDefaultsSwitchesStartOnAndWriteTheirKeys)
{
    // One row ties a button's name to the key it writes and to the field that shows it. The
    // lambdas capture nothing, which lets them convert to the plain function pointer.
    struct Case {
        const char* button;
        const char* key;
        bool (*on)(const SettingsContent&);
    };
    const Case cases[] = {
        {"showOverlay", SettingsView::showOverlayKey, [](const SettingsContent& c) { return c.showOverlay.on; }},
        {"payoutNotice", SettingsView::payoutNoticeKey, [](const SettingsContent& c) { return c.payoutNotice.on; }},
        {"presentationMode", SettingsView::presentationModeKey,
         [](const SettingsContent& c) { return c.presentationMode.on; }},
    };
    // Starting from on, the first flip must store false and the second true; going back to the
    // default writes the key rather than removing it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        EXPECT_TRUE(c.on(view->content()));
        flip(c.button);
        EXPECT_EQ(stored(c.key), false);
        EXPECT_FALSE(c.on(view->content()));
        flip(c.button);
        EXPECT_EQ(stored(c.key), true);
    }
    // The others read the same keys on each use.
    ASSERT_TRUE(world.settings.defaults.set(SettingsView::showOverlayKey, false));
    // The key was set without going through the view, so both reads pass only if neither side
    // keeps an older value.
    EXPECT_FALSE(world.settings.config.showOverlayWhenMenuBarHidden());
    EXPECT_FALSE(view->content().showOverlay.on);
}

TEST_F(SettingsFixture, TurningThePayoutNoticeOnAsksForPermissionEveryTime)
{
    // The four flips of this test go off, on, off, on, and the request count goes 0, 1, 1, 2: only
    // turning on asks.
    flip("payoutNotice"); // off
    EXPECT_EQ(world.center.permissionRequests(), 0);
    flip("payoutNotice");
    EXPECT_EQ(world.center.permissionRequests(), 1);
    // The refusal comes between two rounds, to show that it does not stop the next turn to on from
    // asking again.
    world.center.deny();
    flip("payoutNotice");
    flip("payoutNotice");
    EXPECT_EQ(world.center.permissionRequests(), 2);
    EXPECT_EQ(stored(SettingsView::payoutNoticeKey), true); // a refusal leaves the switch on
}

TEST_F(SettingsFixture, TheUpdateSwitchSetsTheFrameworkAndAnswersTheConsentQuestion)
{
    flip("autoUpdate");
    EXPECT_TRUE(world.updates.automaticDownloads);
    EXPECT_EQ(stored(SettingsView::updateConsentAnsweredKey), true);
    EXPECT_EQ(world.modeChoices, 1);
    EXPECT_TRUE(view->content().autoUpdate.on);

    // Without this removal the true left by the first flip would satisfy the check below, and
    // turning the switch off could stop answering the question unnoticed.
    ASSERT_TRUE(world.settings.defaults.remove(SettingsView::updateConsentAnsweredKey));
    flip("autoUpdate");
    EXPECT_FALSE(world.updates.automaticDownloads);
    EXPECT_EQ(stored(SettingsView::updateConsentAnsweredKey), true);
    EXPECT_EQ(world.modeChoices, 2);
    EXPECT_FALSE(view->content().autoUpdate.on);
}

TEST_F(SettingsFixture, SystemOwnedSwitchesAreReadAgainOnAppearingAndBecomingKey)
{
    // Both fakes change without the view being told, so it goes on showing the values it read
    // before.
    world.updates.automaticDownloads = true;
    world.loginItem.current = platform::LoginItem::Status::enabled;
    EXPECT_FALSE(view->content().autoUpdate.on);
    EXPECT_FALSE(view->content().launchAtLogin.on);

    view->appeared(); // the login status stays as the host read it
    EXPECT_TRUE(view->content().autoUpdate.on);
    EXPECT_FALSE(view->content().launchAtLogin.on);

    // Set back to false so that becameKey() has a change to pick up in both switches: updates go
    // from on to off, login from off to on.
    world.updates.automaticDownloads = false;
    view->becameKey();
    EXPECT_FALSE(view->content().autoUpdate.on);
    EXPECT_TRUE(view->content().launchAtLogin.on);

    // Only the enabled status shows as on; an entry that waits for approval or cannot be found
    // shows as off.
    for (auto status : {platform::LoginItem::Status::requiresApproval, platform::LoginItem::Status::notFound}) {
        world.loginItem.current = status;
        view->becameKey();
        EXPECT_FALSE(view->content().launchAtLogin.on);
    }
}

TEST_F(SettingsFixture, TheLoginSwitchRecordsTheChoiceAndShowsWhatTheDesktopReports)
{
    flip("launchAtLogin");
    EXPECT_EQ(world.loginItem.registrations, 1);
    EXPECT_EQ(view->loginStatus(), platform::LoginItem::Status::enabled);
    EXPECT_EQ(stored(SettingsView::launchAtLoginDefaultedKey), true);

    // Removed so that the last check proves the failing flip writes the key too.
    ASSERT_TRUE(world.settings.defaults.remove(SettingsView::launchAtLoginDefaultedKey));
    world.loginItem.failure = QStringLiteral("sin carpeta de autoarranque");
    // The failure goes to stderr as a single line, its text after the [inicio] tag.
    const QStringList lines = testsupport::stderrLinesDuring([&] { flip("launchAtLogin"); });
    EXPECT_EQ(lines, QStringList{"[inicio] sin carpeta de autoarranque"});
    // The attempt is counted although it failed. The fake still reports the item as enabled, and
    // the switch follows that report, not the flip.
    EXPECT_EQ(world.loginItem.unregistrations, 1);
    EXPECT_TRUE(view->content().launchAtLogin.on); // still registered
    EXPECT_EQ(stored(SettingsView::launchAtLoginDefaultedKey), true);
}

TEST_F(SettingsFixture, TheKeyboardReachesEverySwitchAndTheReaderHearsItsState)
{
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    host.setFocus();
    QStringList reached;
    // Six presses cover the five switches from top to bottom and then the disable button.
    for (int i = 0; i < 6; ++i) {
        QTest::keyClick(&host, Qt::Key_Tab);
        reached << nameOf(host.focusedButton());
    }
    EXPECT_EQ(reached, (QStringList{"launchAtLogin", "autoUpdate", "showOverlay", "payoutNotice", "presentationMode",
                                    "disable"}));

    // Back to the presentation switch, then Space flips it.
    QTest::keyClick(&host, Qt::Key_Tab, Qt::ShiftModifier);
    // The focus is on a switch that starts on, so Space must store false.
    QTest::keyClick(&host, Qt::Key_Space);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(stored(SettingsView::presentationModeKey), false);

    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&host);
    ASSERT_NE(window, nullptr);
    QStringList checkBoxes;
    for (int i = 0; i < window->childCount(); ++i)
        if (window->child(i)->role() == QAccessible::CheckBox)
            checkBoxes << window->child(i)->text(QAccessible::Name);
    // The state is spoken as part of the name, after a comma. The last entry reads desactivado
    // because Space has just turned it off; the two other defaults switches are untouched and
    // still on.
    EXPECT_EQ(checkBoxes, (QStringList{"Abrir al iniciar sesión, desactivado", "Actualizar automáticamente, desactivado",
                                       "Seguir en pantalla completa, activado", "Avisarme al llegar al mínimo, activado",
                                       "Modo presentación, desactivado"}));
    EXPECT_EQ(world.disables, 0);
    // From the presentation switch one Tab leads back to the disable button. Return presses it,
    // where Space was used above, so both keys are covered.
    QTest::keyClick(&host, Qt::Key_Tab);
    QTest::keyClick(&host, Qt::Key_Return);
    EXPECT_EQ(world.disables, 1);
}

TEST(SettingsView, TheAccountGroupFollowsTheStore)
{
    SettingsWorld signedIn(true);
    auto view = signedIn.makeView();
    EXPECT_TRUE(view->content().signedIn);
    SettingsWorld signedOut;
    EXPECT_FALSE(signedOut.makeView()->content().signedIn);

    int changes = 0;
    QObject::connect(view.get(), &SettingsView::changed, [&] { ++changes; });
    view->content().onSignOut(); // the server call fails quietly; the store is signed out at once
    EXPECT_FALSE(view->content().signedIn);
    // How many signals a sign-out sends is left open; the window needs at least one to redraw.
    EXPECT_GT(changes, 0);
}
