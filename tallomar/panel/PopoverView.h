#pragma once

#include "platform/Size.h"
#include "tallomar/core/Face.h"
#include "tallomar/menubar/model/CardButton.h"
#include "tallomar/menubar/model/PresentationInputs.h"
#include "tallomar/menubar/model/ReconnectRow.h"
#include "tallomar/menubar/model/WindowState.h"
#include "ui/Context.h"
#include "ui/View.h"

#include <QObject>
#include <QTimeZone>
#include <functional>
#include <optional>

namespace platform {
class Clock;
class MenuPresenter;
class Workspace;
} // namespace platform

namespace ui {
class Host;
}

namespace tallomar {

class AdEngine;
class Assets;
class AuthStore;
class Config;
class Dashboard;
class EarningsStore;
class EventTracker;
class ImageCache;
class PillPlacementState;
class UpdateConsentPrompt;
struct Ad;
struct DeviceInfo;

// The whole content of the dropdown: the top card (or the update question), the earnings block
// and the action bar, laid out from one window state computed afresh at every evaluation. It
// shows itself in the host it is given, redraws there whenever what it observes changes, and
// reports the host's fitting height through onContentHeight. It never closes the panel.
class PopoverView final : public QObject {
    Q_OBJECT
public:
    static constexpr double width = 360;

    // All must outlive the view.
    struct Services {
        AdEngine& engine;
        EarningsStore& earnings;
        AuthStore& auth;
        PillPlacementState& placementState;
        UpdateConsentPrompt& updateConsent;
        const DeviceInfo& device;
        const Config& config;
        const Dashboard& dashboard;
        EventTracker& events;
        ImageCache& images;
        Assets& assets;
        platform::Workspace& workspace;
        platform::MenuPresenter& menus;
        const platform::Clock& clock;
        std::function<QTimeZone()> currentZone = [] { return QTimeZone::systemTimeZone(); };
    };

    // The host's answers; given at construction, as the first height is reported at once.
    struct Callbacks {
        std::function<void()> onOpenSpaceSettings = [] {}; // the full-bar card's button
        std::function<void()> onSettings = [] {};          // the action bar's settings button
        std::function<void(double)> onContentHeight = [](double) {};
    };

    PopoverView(Services services, Callbacks callbacks, ui::Host& host, QObject* parent = nullptr);
    // Gives the host back the size handler it had; the host must outlive the view.
    ~PopoverView() override;

    ui::View body(ui::Context& context);
    // Before each opening of the panel: failed pictures may load again, the size is re-read, and
    // the "Completa tu perfil" card, if it is the one coming up, asks for the account.
    void willPresent();

    void perform(CardButton::Action action);
    // Counts the click on the sponsor's card and opens its address when it is a web address.
    void tapSponsor(const Ad& ad);

    PresentationInputs inputs() const;
    const std::optional<platform::Size>& imageSize() const { return imageSize_; }

private:
    ui::View topArea(ui::Context& context, const WindowState& state, bool consentShown);
    ui::View earningsBlock(const WindowState& state, bool consentShown) const;
    ui::View balanceSection(const std::optional<ReconnectRow>& row) const;
    ui::View weekSection() const;
    ui::View actionBar(bool showsPause) const;
    // The status card's face on screen, or none for any other top area.
    static std::optional<Face> cardFace(const WindowState& state, bool consentShown);
    void noteCardOnScreen(std::optional<Face> face);
    void readImageSize();
    std::optional<QString> shownAdID() const;

    Services services_;
    Callbacks callbacks_;
    ui::Host& host_;
    std::function<void(QSizeF)> hostFittingHandler_;
    std::optional<platform::Size> imageSize_;
    std::optional<QString> watchedAdID_;
    // The status card last seen on screen since the panel came up.
    std::optional<Face> shownCardFace_;
};

} // namespace tallomar
