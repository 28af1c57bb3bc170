#include "engine/EngineWorld.h"
#include "platform/sim/FakeWorkspace.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimStatusItem.h"
#include "tallomar/account/AuthStore.h"
#include "tallomar/menubar/DropdownPanel.h"
#include "tallomar/menubar/StatusItemController.h"
#include "tallomar/menubar/placement/PillPlacementState.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDir>
#include <QPainter>
#include <gtest/gtest.h>

using platform::Rect;
using platform::StatusItem;
using tallomar::ItemMatch;
using tallomar::StatusItemController;

namespace {

struct Flags {
    bool drawsPill, acceptsInput, reservesSpace;
};

} // namespace

// The item on the simulated Mac, placed by the test rather than the menu bar: 1100 points
// from the left as its length says, at the top of the 982-point display and at the bar's
// height. The overlay draws the pill.
class StatusItemControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        item.onLengthChanged = [this] { place(); };
        controller = std::make_unique<StatusItemController>(StatusItemController::Services{
            .desktop = desktop.services(),
            .clock = world.clock,
            .scheduler = world.scheduler,
            .device = world.device,
            .engine = *world.engine,
            .auth = auth,
            .placementState = placement,
            .earnings = *world.earnings,
            .events = *world.events,
            .currentZone = [] { return QTimeZone::utc(); },
        });
        controller->setOverlayDrawsPill(true);
    }

    void place()
    {
        const double length = item.length();
        item.setWindowFrame(length > 0 ? std::optional(Rect{1100 - length, 982 - barHeight, length, barHeight})
                                       : std::nullopt);
    }

    bool panelOpen() const { return controller->panel().window().isVisible(); }

    // The bar clicks recorded so far, as logged.
    std::vector<nlohmann::json> barClicks()
    {
        world.events->waitForIdle();
        std::vector<nlohmann::json> clicks;
        QFile log(world.settings.supportFile(tallomar::EventTracker::logFileName()));
        if (log.open(QIODevice::ReadOnly))
            for (const QByteArray& line : log.readAll().split('\n'))
                if (!line.isEmpty())
                    if (auto record = nlohmann::json::parse(line.toStdString()); record["event"] == "bar_click")
                        clicks.push_back(record);
        return clicks;
    }

    EngineWorld world;
    platform::sim::FakeWorkspace workspace;
    tallomar::AuthStore auth{tallomar::AuthStore::Services{
        .config = world.settings.config,
        .keychain = world.keychain,
        .client = tallomar::AuthClient(world.settings.config, world.http, world.device),
        .clock = world.clock,
        .scheduler = world.scheduler,
        .workspace = workspace,
    }};
    tallomar::PillPlacementState placement;
    platform::sim::SimDesktop desktop;
    platform::sim::SimStatusItem& item = desktop.statusItem;
    double barHeight = 22;
    std::unique_ptr<StatusItemController> controller;
};

TEST_F(StatusItemControllerTest, ConfigureDrawsOnlyWithRoomAndTakesInputAsTold)
{
    struct Row {
        Flags flags;
        bool drawn;
        double length;
        bool enabled;
    };
    const Row rows[] = {
        {{true, true, true}, true, 220, true},
        {{true, true, false}, false, 0, true}, // no room: no pill either
        {{false, false, true}, false, 220, false},
        {{true, false, true}, true, 220, false},
        {{false, true, false}, false, 0, true},
    };
    for (const Row& row : rows) {
        controller->configure(row.flags.drawsPill, row.flags.acceptsInput, row.flags.reservesSpace);
        SCOPED_TRACE(testing::Message() << row.flags.drawsPill << row.flags.acceptsInput << row.flags.reservesSpace);
        EXPECT_EQ(!item.image().isNull(), row.drawn);
        EXPECT_EQ(item.length(), row.length);
        EXPECT_EQ(item.isEnabled(), row.enabled);
        EXPECT_TRUE(item.isVisible());
    }
}

TEST_F(StatusItemControllerTest, RepeatedConfigureOnlyRechecksTheLength)
{
    controller->configure(true, true, true);
    const qint64 drawn = item.image().cacheKey();

    item.setLength(219.6);
    controller->configure(true, true, true);
    EXPECT_EQ(item.length(), 219.6) << "within half a point";
    item.setLength(100);
    controller->configure(true, true, true);
    EXPECT_EQ(item.length(), 220);
    EXPECT_EQ(item.image().cacheKey(), drawn) << "not drawn again";
}

TEST_F(StatusItemControllerTest, PillFollowsTheButtonHeightBeyondHalfAPoint)
{
    controller->configure(true, true, true);
    const qint64 drawn = item.image().cacheKey();

    barHeight = 22.5;
    place();
    controller->configure(true, true, true);
    EXPECT_EQ(controller->pillHeight(), 22);
    EXPECT_EQ(item.image().cacheKey(), drawn);

    barHeight = 24;
    place();
    controller->configure(true, true, true);
    EXPECT_EQ(controller->pillHeight(), 24);
    EXPECT_EQ(item.image().height(), 2 * 24) << "drawn again at the new height, twice as dense";
}

TEST_F(StatusItemControllerTest, StaysWithinReachWhileTheOverlayDrawsNothing)
{
    // A display without a notch before the placement settles: the overlay asks for no room.
    controller->setOverlayDrawsPill(false);
    controller->configure(true, false, false);
    EXPECT_EQ(item.length(), 220);
    EXPECT_FALSE(item.image().isNull());
    EXPECT_TRUE(item.click(StatusItem::Click::left));
    EXPECT_TRUE(panelOpen());

    // Once the overlay floats the pill, the item steps aside as told.
    controller->setOverlayDrawsPill(true);
    EXPECT_EQ(item.length(), 0);
    EXPECT_TRUE(item.image().isNull());
    EXPECT_FALSE(item.isEnabled());

    controller->setOverlayDrawsPill(false);
    EXPECT_EQ(item.length(), 220);
    EXPECT_TRUE(item.isEnabled());
}

TEST_F(StatusItemControllerTest, MatchesItsWindowOnlyWhileVisibleWithAWindow)
{
    controller->configure(true, true, true);
    const Rect screen{0, 0, 1512, 982};
    const std::vector<Rect> frames{{1100, 960, 28, 22}, {880, 960, 220, 22}, {700, 960, 40, 22}};
    EXPECT_EQ(controller->matchItem(frames, screen), ItemMatch::found(Rect{880, 960, 220, 22}));

    item.setVisible(false);
    EXPECT_EQ(controller->matchItem(frames, screen), ItemMatch::missing());
    item.setVisible(true);
    controller->configure(false, true, false);
    EXPECT_EQ(controller->matchItem(frames, screen), ItemMatch::missing()) << "no length, no window";
}

TEST_F(StatusItemControllerTest, RightReleaseAsksForTheMenuLeftReleaseTogglesTheDropdown)
{
    controller->configure(true, true, true);
    int secondary = 0;
    ASSERT_TRUE(item.click(StatusItem::Click::right)) << "without a handler";
    controller->onSecondaryClick = [&] { ++secondary; };
    item.click(StatusItem::Click::right);
    EXPECT_EQ(secondary, 1);
    EXPECT_FALSE(panelOpen());

    item.click(StatusItem::Click::left);
    ASSERT_TRUE(panelOpen());
    EXPECT_EQ(barClicks().size(), 1u);
    const Rect frame = controller->panel().window().frame();
    EXPECT_DOUBLE_EQ(frame.maxY(), 960 - 6);
    EXPECT_DOUBLE_EQ(frame.minX() + frame.width / 2, 990);
    item.click(StatusItem::Click::left);
    EXPECT_FALSE(panelOpen());
    EXPECT_EQ(barClicks().size(), 1u) << "closing records nothing";

    // Beside the notch the overlay takes the clicks: none reach the item, nor would count.
    controller->configure(false, false, true);
    EXPECT_FALSE(item.click(StatusItem::Click::left));
    item.onClick(StatusItem::Click::left, std::nullopt);
    item.onClick(StatusItem::Click::right, std::nullopt);
    EXPECT_FALSE(panelOpen());
    EXPECT_EQ(secondary, 1);
}

TEST_F(StatusItemControllerTest, ATrayClickAfterItsPressClosedTheDropdownLeavesItClosed)
{
    // A tray is another program's window: the press on it closes the dropdown as any press
    // outside does, and the tray tells of the click only after that.
    controller->setOverlayDrawsPill(false);
    item.onClick(StatusItem::Click::left, std::nullopt);
    ASSERT_TRUE(panelOpen());
    desktop.eventMonitors.pressOutside();
    ASSERT_FALSE(panelOpen());
    item.onClick(StatusItem::Click::left, std::nullopt);
    EXPECT_FALSE(panelOpen()) << "the second click closes it, as on the pill";
    EXPECT_EQ(barClicks().size(), 1u);

    // A press elsewhere closes it; a later click on the tray, with its own press, opens it.
    item.onClick(StatusItem::Click::left, std::nullopt);
    desktop.eventMonitors.pressOutside();
    world.clock.advance(0.3);
    desktop.eventMonitors.pressOutside();
    item.onClick(StatusItem::Click::left, std::nullopt);
    EXPECT_TRUE(panelOpen());

    // A click without a press (from the keyboard) long after a press closed it opens it.
    desktop.eventMonitors.pressOutside();
    world.clock.advance(StatusItemController::pressToClickSeconds + 0.1);
    item.onClick(StatusItem::Click::left, std::nullopt);
    EXPECT_TRUE(panelOpen());

    // An icon embedded in the tray is a window of ours, so a press on it is not outside: a press
    // elsewhere closes the dropdown, and the icon's click right after, away from it, opens it.
    desktop.displays.setPointer({400, 500});
    desktop.eventMonitors.pressOutside();
    ASSERT_FALSE(panelOpen());
    world.clock.advance(0.4);
    desktop.displays.setPointer({990, 960});
    item.onClick(StatusItem::Click::left, std::nullopt);
    EXPECT_TRUE(panelOpen());
}

// Presses outside are heard on a connection of their own, before or after the click that came
// with them; late under load, one on the pill or on an icon of ours may be taken for a press
// outside. Every click still closes an open dropdown and opens a closed one, and a press from
// before the click that opened it closes nothing.
TEST_F(StatusItemControllerTest, EveryClickTogglesTheDropdownWhicheverIsHeardFirstItsPressOrItself)
{
    controller->setOverlayDrawsPill(false);
    const Rect pill{680, 952, 150, 30};
    platform::PressTime time = 1000;
    const auto click = [&](bool onPill, platform::PressTime press) {
        if (onPill)
            controller->presentPanel(pill, "overlay", press);
        else
            item.click(StatusItem::Click::left, press);
    };
    struct Row {
        const char* what;
        bool onPill;
        bool pressHeardFirst;
    };
    const Row rows[] = {
        {"pill, its press heard first", true, true},
        {"pill, its press heard last", true, false},
        {"icon, its press heard first", false, true},
        {"icon, its press heard last", false, false},
    };
    for (const Row& row : rows) {
        for (const bool open : {false, true}) {
            SCOPED_TRACE(testing::Message() << row.what << (open ? ", open" : ", closed"));
            controller->panel().dismiss();
            if (open)
                click(row.onPill, ++time);
            ASSERT_EQ(panelOpen(), open);
            world.clock.advance(0.1);
            const platform::PressTime press = ++time;
            if (row.pressHeardFirst)
                desktop.eventMonitors.pressOutside(press);
            click(row.onPill, press);
            if (!row.pressHeardFirst)
                desktop.eventMonitors.pressOutside(press);
            EXPECT_EQ(panelOpen(), !open);
        }
    }

    // A press elsewhere just before the click, heard after it, leaves it open; a later one closes it.
    controller->panel().dismiss();
    const platform::PressTime elsewhere = ++time;
    click(true, ++time);
    desktop.eventMonitors.pressOutside(elsewhere);
    EXPECT_TRUE(panelOpen());
    desktop.eventMonitors.pressOutside(++time);
    EXPECT_FALSE(panelOpen());
}

TEST_F(StatusItemControllerTest, TheItemCarriesTheContextMenuForATrayToShowAndRunsItsChoice)
{
    controller->setOverlayDrawsPill(false);
    world.engine->resume();
    QCoreApplication::processEvents();
    desktop.menus.choice.reset();
    controller->showContextMenu();
    EXPECT_EQ(item.menu(), desktop.menus.shown.back().items) << "the same rows as the pill's menu";
    int settings = 0, disable = 0;
    controller->onSettings = [&] { ++settings; };
    controller->onDisable = [&] { ++disable; };

    item.onMenuChoice("pause.1");
    ASSERT_EQ(world.engine->state().kind(), tallomar::BarState::Kind::snoozed);
    EXPECT_EQ(*world.engine->state().asSnoozed()->until, world.clock.now().addSecs(7200));
    QCoreApplication::processEvents();
    ASSERT_FALSE(item.menu().empty());
    EXPECT_EQ(item.menu().front().title, "Reanudar") << "the rows follow the state";
    item.onMenuChoice("resume");
    EXPECT_NE(world.engine->state().kind(), tallomar::BarState::Kind::snoozed);
    item.onMenuChoice("settings");
    item.onMenuChoice("quit");
    item.onMenuChoice("unknown");
    EXPECT_EQ(settings, 1);
    EXPECT_EQ(disable, 1);
}

TEST_F(StatusItemControllerTest, DebugTextNamesLengthVisibilityAndWindow)
{
    controller->configure(true, true, true);
    item.setWindowFrame(Rect{879.5, 950, 220, 22});
    EXPECT_EQ(controller->debugItem(), "len=220.0 visible=true ventana=(879.5, 950.0, 220.0, 22.0)");

    controller->configure(true, true, false);
    item.setVisible(false);
    EXPECT_EQ(controller->debugItem(), "len=0.0 visible=false ventana=(0.0, 0.0, 0.0, 0.0)");
}

TEST_F(StatusItemControllerTest, DrawsThePillOnAMenuBarAndItsFaceInATray)
{
    const auto save = [](const QImage& image, const QString& name) {
        QDir folder(QCoreApplication::applicationDirPath());
        folder.mkpath("renders");
        EXPECT_TRUE(image.save(folder.filePath("renders/" + name)));
    };
    const auto inked = [](const QImage& image) {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) > 200)
                    return true;
        return false;
    };

    controller->configure(true, true, true);
    EXPECT_EQ(item.image().size(), QSize(472, 44)) << "the 236-point pill at twice the density";
    EXPECT_TRUE(inked(item.image()));
    save(item.image(), "status-item-pill.png");
    // The preparing pill's glyph, left of its centred text: 22 points wide from 9 points in.
    QRect glyph;
    for (int y = 0; y < 44; ++y)
        for (int x = 0; x < 2 * 60; ++x)
            if (qAlpha(item.image().pixel(x, y)) > 200)
                glyph |= QRect(x, y, 1, 1);
    EXPECT_GE(glyph.left(), 2 * 9);
    EXPECT_LE(glyph.right(), 2 * (9 + 22));
    EXPECT_GT(glyph.width(), 2 * 15);

    desktop.displays.setStatusBarThickness(0);
    controller->setOverlayDrawsPill(false);
    const QImage face = item.image();
    ASSERT_EQ(face.size(), QSize(64, 64)) << "a square the tray scales to the size it shows";
    save(face, "status-item-face.png");
    // The glyph fills the square across, centred.
    QRect faceBox;
    for (int y = 0; y < face.height(); ++y)
        for (int x = 0; x < face.width(); ++x)
            if (qAlpha(face.pixel(x, y)) > 128)
                faceBox |= QRect(x, y, 1, 1);
    EXPECT_GE(faceBox.width(), 62);
    EXPECT_LE(std::abs(faceBox.top() - (63 - faceBox.bottom())), 1);
    // The tray's colour is unknown: on a dark panel and on a light one, much of the face
    // stands out from it.
    for (const QColor panel : {QColor(27, 27, 29), QColor(0, 0, 0), QColor(240, 240, 240), QColor(255, 255, 255)}) {
        SCOPED_TRACE(panel.name().toStdString());
        QImage onPanel(face.size(), QImage::Format_RGB32);
        onPanel.fill(panel);
        QPainter(&onPanel).drawImage(0, 0, face);
        int standsOut = 0;
        for (int y = faceBox.top(); y <= faceBox.bottom(); ++y)
            for (int x = faceBox.left(); x <= faceBox.right(); ++x)
                if (std::abs(qGray(onPanel.pixel(x, y)) - qGray(panel.rgb())) > 128)
                    ++standsOut;
        EXPECT_GT(standsOut, faceBox.width() * faceBox.height() / 4);
    }
}

TEST_F(StatusItemControllerTest, ATrayThatGivesNoFrameOpensTheDropdownBelowThePointer)
{
    controller->setOverlayDrawsPill(false);
    item.onLengthChanged = nullptr;
    item.setWindowFrame(std::nullopt);
    desktop.movePointer({600, 900});

    item.onClick(StatusItem::Click::left, std::nullopt);
    ASSERT_TRUE(panelOpen());
    EXPECT_EQ(controller->panel().anchorTop(), 900 - 6);
}

// The open dropdown follows what it opened from: the item, as the sampling step finds it (a tray
// tells no one when it moves its icon), or the pill, as its owner says.
TEST_F(StatusItemControllerTest, TheOpenDropdownFollowsWhatItOpenedFrom)
{
    controller->setOverlayDrawsPill(false);
    item.onLengthChanged = nullptr;
    const Rect screen = desktop.displays.displays().front().frame;
    item.click(StatusItem::Click::left);
    ASSERT_TRUE(panelOpen());
    EXPECT_EQ(controller->panel().anchorTop(), 960 - 6);
    item.setWindowFrame(Rect{880, 930, 220, 22});
    controller->matchItem({}, screen);
    EXPECT_EQ(controller->panel().anchorTop(), 930 - 6);
    controller->panel().dismiss();

    Rect pill{600, 960, 246, 22};
    controller->notchAnchor = [&] { return std::optional(pill); };
    controller->presentPanel(pill, "overlay");
    pill = Rect{600, 940, 246, 22};
    controller->panel().anchorMoved();
    EXPECT_EQ(controller->panel().anchorTop(), 940 - 6);
    item.setWindowFrame(Rect{880, 900, 220, 22});
    controller->matchItem({}, screen);
    EXPECT_EQ(controller->panel().anchorTop(), 940 - 6) << "the item is not what it opened from";
}

// A tray that starts anew takes its icon away for a moment, as some do at a change of resolution:
// the dropdown opened from it waits out of sight, never where the icon stood, and comes back
// below the icon's new place. An icon gone for good leaves the dropdown to the pill where one is
// drawn; with nothing of ours on screen the dropdown closes.
TEST_F(StatusItemControllerTest, ADropdownWhoseIconGoesWaitsOutOfSightThenFollowsThePillOrCloses)
{
    controller->setOverlayDrawsPill(false);
    item.onLengthChanged = nullptr;
    tallomar::DropdownPanel& panel = controller->panel();
    item.click(StatusItem::Click::left);
    ASSERT_TRUE(panelOpen());

    item.setWindowFrame(std::nullopt);
    EXPECT_FALSE(panelOpen());
    EXPECT_TRUE(panel.isOpen());
    platform::Display taller = desktop.displays.displays().front();
    taller.frame.height += 100;
    taller.visibleFrame.height += 100;
    desktop.displays.setDisplays({taller});
    world.scheduler.advance(1);
    EXPECT_FALSE(panelOpen()) << "the icon's old place is no anchor";
    item.setWindowFrame(Rect{1300, 1060, 22, 22});
    EXPECT_TRUE(panelOpen());
    EXPECT_EQ(panel.anchorTop(), 1060 - 6);

    // The pill shows again as the icon goes (the window over it went): the dropdown goes to it.
    std::optional<Rect> pill = Rect{638, 1052, 236, 30};
    controller->notchAnchor = [&] { return pill; };
    item.setWindowFrame(std::nullopt);
    EXPECT_TRUE(panelOpen());
    EXPECT_EQ(panel.anchorTop(), 1052 - 6);
    item.setWindowFrame(Rect{1300, 1060, 22, 22});
    EXPECT_EQ(panel.anchorTop(), 1052 - 6) << "it hangs from the pill now";
    panel.dismiss();

    // Gone for good with nothing of ours drawn: the pill drawn by then, else closed.
    for (const bool pillLater : {true, false}) {
        SCOPED_TRACE(pillLater);
        item.click(StatusItem::Click::left);
        ASSERT_TRUE(panelOpen());
        pill.reset();
        item.setWindowFrame(std::nullopt);
        world.scheduler.advance(StatusItemController::itemReturnSeconds - 0.1);
        EXPECT_TRUE(panel.isOpen());
        EXPECT_FALSE(panelOpen());
        if (pillLater)
            pill = Rect{638, 1052, 236, 30};
        world.scheduler.advance(0.2);
        EXPECT_EQ(panelOpen(), pillLater);
        EXPECT_EQ(panel.isOpen(), pillLater);
        if (pillLater) {
            EXPECT_EQ(panel.anchorTop(), 1052 - 6);
            panel.dismiss();
        }
        item.setWindowFrame(Rect{1300, 1060, 22, 22});
    }
}

TEST_F(StatusItemControllerTest, EachOpeningClickRecordsItsSurfaceAndTheBarState)
{
    controller->configure(true, true, true);
    const Rect anchor{600, 960, 246, 22};
    controller->presentPanel(anchor, "notch");
    EXPECT_EQ(controller->panel().anchorTop(), 960 - 6);
    controller->presentPanel(anchor, "notch");
    EXPECT_FALSE(panelOpen());
    controller->presentPanel(anchor, "overlay");
    controller->panel().dismiss();
    item.click(StatusItem::Click::left);

    const std::vector<nlohmann::json> clicks = barClicks();
    ASSERT_EQ(clicks.size(), 3u);
    EXPECT_EQ(clicks[0]["surface"], "notch");
    EXPECT_EQ(clicks[1]["surface"], "overlay");
    EXPECT_EQ(clicks[2]["surface"], "menubar");
    EXPECT_EQ(clicks[0]["state"], "connecting");
    EXPECT_FALSE(clicks[0].contains("ad_id")) << "only a sponsor names its ad";
}

TEST_F(StatusItemControllerTest, ShowPanelWaitsForAnAnchorAndGivesUpAfterTheLastAttempt)
{
    controller->configure(true, true, true);
    const auto advanceAttempts = [&](int attempts) {
        for (int i = 0; i < attempts; ++i)
            world.scheduler.advance(StatusItemController::panelRetrySeconds);
    };

    // The overlay's pill comes after a second: the dropdown opens below it at once.
    std::optional<Rect> notch;
    controller->notchAnchor = [&] { return notch; };
    controller->showPanel(0);
    advanceAttempts(4);
    EXPECT_FALSE(panelOpen());
    notch = Rect{600, 960, 246, 22};
    advanceAttempts(1);
    ASSERT_TRUE(panelOpen());
    EXPECT_EQ(controller->panel().anchorTop(), 960 - 6);
    controller->showPanel(0);
    EXPECT_TRUE(panelOpen()) << "an open panel stays as it is";
    controller->panel().dismiss();
    EXPECT_EQ(barClicks().size(), 0u) << "opening by itself is no click";

    // Without it, the item's own window on the bar serves from the twelfth attempt on.
    notch.reset();
    controller->showPanel(0);
    advanceAttempts(StatusItemController::firstItemAnchorAttempt - 1);
    EXPECT_FALSE(panelOpen());
    advanceAttempts(1);
    ASSERT_TRUE(panelOpen());
    EXPECT_EQ(controller->panel().anchorTop(), 960 - 6);
    controller->panel().dismiss();

    // An item pushed off the bar is no anchor; after the last attempt nothing comes back.
    item.onLengthChanged = nullptr;
    item.setWindowFrame(Rect{880, 400, 220, 22});
    controller->showPanel(0);
    advanceAttempts(StatusItemController::lastPanelAttempt);
    EXPECT_FALSE(panelOpen());
    notch = Rect{600, 960, 246, 22};
    advanceAttempts(4);
    EXPECT_FALSE(panelOpen());
}

TEST_F(StatusItemControllerTest, ContextMenuOffersWhatTheStateAllowsAndRunsTheChoice)
{
    const auto titles = [](const std::vector<platform::MenuItem>& rows) {
        QStringList result;
        for (const platform::MenuItem& row : rows)
            result << (row.isSeparator ? QStringLiteral("-") : row.title);
        return result.join('|').toStdString();
    };
    int settings = 0, updates = 0, disable = 0;
    controller->onSettings = [&] { ++settings; };
    controller->onCheckForUpdates = [&] { ++updates; };
    controller->onDisable = [&] { ++disable; };
    platform::sim::FakeMenuPresenter& menus = desktop.menus;

    menus.choice = "pause.1";
    controller->showContextMenu();
    const auto& running = menus.shown.back().items;
    EXPECT_EQ(titles(running), "Pausar|-|Ajustes…|Buscar actualizaciones…|-|Apagar tallomar");
    EXPECT_EQ(titles(running[0].submenu), "30 minutos|2 horas|6 horas|El resto del día|-|Hasta que yo reanude");
    EXPECT_EQ(menus.shown.back().anchor, std::nullopt) << "at the pointer";
    EXPECT_EQ(running.back().keyEquivalent, "q");
    ASSERT_EQ(world.engine->state().kind(), tallomar::BarState::Kind::snoozed) << "two hours chosen";
    ASSERT_TRUE(world.engine->state().asSnoozed()->until);
    EXPECT_EQ(*world.engine->state().asSnoozed()->until, world.clock.now().addSecs(7200));

    menus.choice = "resume";
    controller->showContextMenu();
    EXPECT_EQ(titles(menus.shown.back().items),
              "Reanudar|Pausar|-|Ajustes…|Buscar actualizaciones…|-|Apagar tallomar");
    EXPECT_NE(world.engine->state().kind(), tallomar::BarState::Kind::snoozed);

    for (const char* choice : {"settings", "checkForUpdates", "quit"}) {
        menus.choice = choice;
        controller->showContextMenu();
    }
    EXPECT_EQ(settings, 1);
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(disable, 1);

    // Signed out: nothing to pause.
    QCoro::waitFor(auth.signOut());
    controller->showContextMenu();
    EXPECT_EQ(titles(menus.shown.back().items), "Ajustes…|Buscar actualizaciones…|-|Apagar tallomar");
}
