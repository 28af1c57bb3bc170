#pragma once

#include "engine/EngineWorld.h"
#include "platform/sim/FakeMenuPresenter.h"
#include "platform/sim/FakeReduceMotion.h"
#include "platform/sim/FakeWorkspace.h"
#include "tallomar/account/AuthStore.h"
#include "tallomar/account/Dashboard.h"
#include "tallomar/core/Assets.h"
#include "tallomar/core/UpdateConsentPrompt.h"
#include "tallomar/menubar/ImageCache.h"
#include "tallomar/menubar/placement/PillPlacementState.h"
#include "tallomar/panel/PopoverView.h"
#include "ui/Accessibility.h"
#include "ui/Host.h"

#include <QBuffer>
#include <QHash>
#include <memory>

namespace tallomar {

inline QByteArray testPicture(QSize size)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(QColor("#6B4F3A"));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

// The dropdown's content on the simulated Mac: the engine, the account store and the earnings
// as the application builds them, against the stand-in server, with fake time. Pictures come
// from a table and answer at once.
struct PopoverWorld {
    // The pill settled beside the notch.
    PopoverWorld()
    {
        for (qint64 i = 0; i < PillPlacementStabilizer::samplesToSettle; ++i)
            placement.advance({PillPlacement::normal, platform::Rect{1100, 945, 236, 37}, std::nullopt}, false);
    }
    ~PopoverWorld()
    {
        view.reset();
        retireAuth();
    }

    // A store's sleeping tasks end on the scheduler's next turn once it is gone; without that
    // turn their frames would outlive the test.
    void retireAuth()
    {
        auth.reset();
        world.scheduler.runDue();
    }

    // Builds the view, as the status item does once it has its panel.
    void build()
    {
        view = std::make_unique<PopoverView>(
            PopoverView::Services{
                .engine = *world.engine,
                .earnings = *world.earnings,
                .auth = *auth,
                .placementState = placement,
                .updateConsent = consent,
                .device = world.device,
                .config = world.settings.config,
                .dashboard = dashboard,
                .events = *world.events,
                .images = images,
                .assets = assets,
                .workspace = workspace,
                .menus = menus,
                .clock = world.clock,
                .currentZone = [this] { return world.zone; },
            },
            PopoverView::Callbacks{.onSettings = [this] { ++settingsOpened; },
                                   .onContentHeight = [this](double height) { heights.push_back(height); }},
            host);
    }
    void signOut()
    {
        world.keychain.remove(Keychain::Key::userToken);
        retireAuth();
        auth = std::make_unique<AuthStore>(authServices());
        world.signedIn = false;
    }
    // Lets queued redraws run, and sizes the host to its content as the panel does.
    void settle()
    {
        QCoreApplication::sendPostedEvents();
        host.resize(host.fittingSize().toSize());
        host.show();
        QCoreApplication::sendPostedEvents();
    }
    WindowState state() const { return WindowState::make(view->inputs(), world.zone); }
    // What the screen reader hears, in reading order.
    QStringList spoken() const
    {
        QStringList names;
        for (const ui::AccessibleElement& element : ui::accessibleElements(host.placed()))
            names << element.name;
        return names;
    }
    QString spokenText() const { return spoken().join(QStringLiteral(" | ")); }

    AuthStore::Services authServices()
    {
        return AuthStore::Services{
            .config = world.settings.config,
            .keychain = world.keychain,
            .client = AuthClient(world.settings.config, world.http, world.device),
            .clock = world.clock,
            .scheduler = world.scheduler,
            .workspace = workspace,
            .currentZone = [this] { return world.zone; },
        };
    }

    EngineWorld world;
    platform::sim::FakeWorkspace workspace;
    platform::sim::FakeMenuPresenter menus;
    platform::sim::FakeReduceMotion reduceMotion;
    std::unique_ptr<AuthStore> auth = std::make_unique<AuthStore>(authServices());
    Dashboard dashboard{world.settings.config, world.keychain, AuthClient(world.settings.config, world.http, world.device),
                        workspace};
    PillPlacementState placement;
    UpdateConsentPrompt consent;
    QHash<QUrl, QByteArray> pictures{{QUrl("https://example.com/aurora/taza.png"), testPicture({600, 900})}};
    int fetches = 0;
    ImageCache images{[this](const QUrl& url, std::function<void(std::optional<QByteArray>)> done) {
        ++fetches;
        done(pictures.contains(url) ? std::optional(pictures.value(url)) : std::nullopt);
    }};
    Assets assets{TALLOMAR_RESOURCES};
    ui::Host host{world.clock, world.scheduler, reduceMotion};
    std::unique_ptr<PopoverView> view;
    std::vector<double> heights;
    int settingsOpened = 0;
};

} // namespace tallomar
