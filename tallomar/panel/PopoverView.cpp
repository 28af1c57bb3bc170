/*
 * Assembles the whole menu-bar panel for a host and answers the clicks made in it. Signals from
 * the services make the host refresh, and body() then derives one WindowState from the current
 * inputs and builds the top area, the optional earnings block and the action bar from it. Between
 * redraws only a little is remembered: the shown ad's image size, the ad it was read for, and the
 * card face last noted on screen. willPresent() belongs to the moment the panel comes up, as it
 * renews that memory.
 */
#include "tallomar/panel/PopoverView.h"

#include "platform/Clock.h"
#include "platform/Workspace.h"
#include "tallomar/account/AuthStore.h"
#include "tallomar/account/Dashboard.h"
#include "tallomar/core/Config.h"
#include "tallomar/core/Theme.h"
#include "tallomar/core/UpdateConsentPrompt.h"
#include "tallomar/engine/ActivityProfile.h"
#include "tallomar/engine/AdEngine.h"
#include "tallomar/engine/EarningsStore.h"
#include "tallomar/engine/EventTracker.h"
#include "tallomar/menubar/CurrentPresentationInputs.h"
#include "tallomar/menubar/ImageCache.h"
#include "tallomar/menubar/model/PauseMenu.h"
#include "tallomar/menubar/placement/PillPlacementState.h"
#include "tallomar/panel/ActionBar.h"
#include "tallomar/panel/AsCurrency.h"
#include "tallomar/panel/BarFullCard.h"
#include "tallomar/panel/DarkCardView.h"
#include "tallomar/panel/ExpiryStripView.h"
#include "tallomar/panel/PayoutView.h"
#include "tallomar/panel/PreparingCard.h"
#include "tallomar/panel/ReconnectRowView.h"
#include "tallomar/panel/SponsorCard.h"
#include "tallomar/panel/UpdateConsentCard.h"
#include "tallomar/panel/WeekChart.h"
#include "tallomar/panel/WeekLabels.h"
#include "ui/Host.h"

#include <QLinearGradient>
#include <QPointer>
#include <algorithm>

namespace tallomar {

using namespace ui;

namespace {

// Shared by the clip and the border, which would part at the corners if they differed.
constexpr double cornerRadius = 18;

// The caption over each section of the panel.
View sectionLabel(const QString& content)
{
    return text(content.toUpper(), TextStyle{.font = {10.5, Weight::semibold, 0.63}, .color = Theme::muted()});
}

// A section with its padding and the divider over its bottom edge.
View section(const View& content, double top, double bottom)
{
    return content.padding(Insets{top, 14, bottom, 14})
        .frame(FrameBounds{.maxWidth = Proposal::infinity, .alignment = Alignment::leading()})
        .overlay(fill(Theme::divider()).frame(std::nullopt, 1), Alignment::bottom());
}

// The light edge of the panel: brighter at the top, hidden along the top edge and fading in
// over the 18 points below it. One gradient carries both, so no mask is drawn.
QBrush edgeBrush(const QRectF& frame)
{
    // The edge opacity falls from 0.14 at the top to 0.06 at half height and stays there,
    // multiplied by a fade-in from y = 1 to 19. For a height of 400, y = 10 gives 0.136 × 0.5 =
    // 0.068, and y = 19 about 0.132.
    const double height = frame.height();
    const auto opacityAt = [height](double y) {
        const double along = std::min(y / (height / 2), 1.0);
        const double edge = 0.14 + (0.06 - 0.14) * along;
        return edge * std::clamp((y - 1) / 18, 0.0, 1.0);
    };
    // Stops are placed as fractions of the height, so those below the bottom of a low frame are
    // skipped, and a frame without height gets none, which also avoids dividing by zero.
    QLinearGradient gradient(frame.topLeft(), frame.bottomLeft());
    // The fade-in is curved where the two meet; six steps follow it closely.
    for (const double y : {0.0, 1.0, 4.0, 7.0, 10.0, 13.0, 16.0, 19.0, height / 2, height})
        if (height > 0 && y <= height)
            gradient.setColorAt(y / height, QColor::fromRgbF(1, 1, 1, opacityAt(y)));
    return gradient;
}

View border()
{
    return shape(Shape::roundedRect(cornerRadius), ShapeStyle{.stroke = Paint::forFrame(edgeBrush), .inner = true});
}

// The guarded pointer is passed by value, so the coroutine keeps its own copy across the wait. The
// store must be alive on entry; it may be destroyed while signing out, hence the check before
// connecting.
QCoro::Task<> signOutThenConnect(QPointer<AuthStore> auth)
{
    co_await auth->signOut();
    if (auth)
        co_await auth->connect();
}

} // namespace

PopoverView::PopoverView(Services services, Callbacks callbacks, ui::Host& host, QObject* parent)
    : QObject(parent), services_(std::move(services)), callbacks_(std::move(callbacks)), host_(host)
{
    const auto redraw = [this] { host_.refresh(); };
    // The engine also changes for reasons that leave the ad alone, so the image size is reread
    // only when the ad's ID differs. Queued delivery runs this from the event loop, not in the
    // middle of the engine's own update.
    connect(&services_.engine, &AdEngine::changed, this, [this] {
        if (shownAdID() != watchedAdID_)
            readImageSize();
        host_.refresh();
    }, Qt::QueuedConnection);
    connect(&services_.earnings, &EarningsStore::changed, this, redraw, Qt::QueuedConnection);
    connect(&services_.auth, &AuthStore::changed, this, redraw, Qt::QueuedConnection);
    connect(&services_.placementState, &PillPlacementState::changed, this, redraw, Qt::QueuedConnection);
    connect(&services_.updateConsent, &UpdateConsentPrompt::changed, this, redraw, Qt::QueuedConnection);
    connect(&services_.images, &ImageCache::changed, this, redraw, Qt::QueuedConnection);

    readImageSize();
    host_.setColorScheme(ColorScheme::dark);
    // The panel hosting us may already follow the host's size.
    hostFittingHandler_ = std::move(host_.onFittingSizeChanged);
    // Wraps the earlier handler instead of replacing it: the hosting panel hears the new size
    // first, then the owner gets the height. `onContentHeight` is called unchecked, so it has to
    // be set.
    host_.onFittingSizeChanged = [this](QSizeF size) {
        if (hostFittingHandler_)
            hostFittingHandler_(size);
        callbacks_.onContentHeight(size.height());
    };
    host_.setBody([this](Context& context) { return body(context); });
}

PopoverView::~PopoverView()
{
    // Puts the earlier handler back, because the wrapper captured `this`. The host is held by
    // reference and must still exist here.
    host_.onFittingSizeChanged = std::move(hostFittingHandler_);
}

PresentationInputs PopoverView::inputs() const
{
    PresentationInputs in = currentPresentationInputs(services_.device, services_.auth, services_.engine, services_.placementState);
    // The image size isn't among the arguments, so the value kept by readImageSize() is filled in
    // afterwards.
    in.imageSize = imageSize_;
    return in;
}

View PopoverView::body(Context& context)
{
    // Made once per pass and handed to every part, so top area, earnings and action bar agree with
    // one another.
    const WindowState state = WindowState::make(inputs(), services_.currentZone());
    // The prompt must be due and the state must allow it; the result also decides card tracking
    // and the strip's spacing below.
    const bool consentShown = services_.updateConsent.isDue() && state.allowsUpdateConsent;
    // Only a host on screen shows the card; a hidden one may still be asked for its body.
    if (host_.isVisible())
        noteCardOnScreen(cardFace(state, consentShown));
    std::vector<View> column{topArea(context, state, consentShown)};
    if (state.showsEarnings)
        column.push_back(earningsBlock(state, consentShown));
    column.push_back(actionBar(state.showsPause));
    // The width is fixed and the height follows the content. Background and clip come after the
    // padding so that they cover it, and the border comes after the clip so that its edge isn't
    // cut.
    return vstack(std::move(column), 0)
        .padding(Insets{6, 6, 8, 6})
        .frame(width, std::nullopt)
        .fixedSize(false, true)
        .background(fill(Theme::panel()))
        .clip(Shape::roundedRect(cornerRadius))
        .overlay(border());
}

View PopoverView::topArea(Context& context, const WindowState& state, bool consentShown)
{
    // The gap belongs to the card above the earnings block; with no block below, it would only add
    // empty space.
    const double cardGap = state.showsEarnings ? 8 : 0;
    // A due consent prompt takes the place of whatever the state has for the top area, a sponsor
    // included.
    if (consentShown) {
        // The prompt's answer as it stands at the click, not at the last evaluation.
        UpdateConsentPrompt* prompt = &services_.updateConsent;
        return UpdateConsentCard{[prompt](bool automatic) { prompt->onChoose(automatic); }}.body().padding(
            Insets{0, 0, cardGap, 0});
    }
    Context scoped = context.scope(QStringLiteral("top."));
    // The pointers from the as…() calls are dereferenced unchecked below, which relies on each
    // being asked for only under its own kind.
    switch (state.top.kind()) {
    case WindowTop::Kind::sponsor: {
        const WindowTop::Sponsor& sponsor = *state.top.asSponsor();
        // A copy, because the click handler outlives `state`, which is local to body().
        const Ad ad = sponsor.ad;
        // Unlike the other cards this one gets no bottom gap here; an expiry strip directly
        // beneath it brings its own.
        return SponsorCard{ad, sponsor.progress, sponsor.layout, [this, ad] { tapSponsor(ad); }, &services_.images}.body(scoped);
    }
    case WindowTop::Kind::barFull:
        return BarFullCard{*state.top.asBarFull(), callbacks_.onOpenSpaceSettings, &services_.assets}.body(scoped).padding(
            Insets{0, 0, cardGap, 0});
    case WindowTop::Kind::card:
        return DarkCardView{*state.top.asCard(), [this](CardButton::Action action) { perform(action); }, &services_.assets}
            .body()
            .padding(Insets{0, 0, cardGap, 0});
    // Leaves the switch for the preparing card, which is also the fallback after it.
    case WindowTop::Kind::preparing:
        break;
    }
    return PreparingCard{&services_.assets}.body(scoped).padding(Insets{0, 0, cardGap, 0});
}

View PopoverView::earningsBlock(const WindowState& state, bool consentShown) const
{
    std::vector<View> rows;
    if (state.expiryStrip) {
        // The strip ends up 8 points below the top area either way: other cards carry that gap
        // themselves, and under a sponsor card the strip adds it.
        const bool underSponsor = !consentShown && state.top.kind() == WindowTop::Kind::sponsor;
        // Guarded, since the click comes later and the store might be gone by then.
        QPointer<AuthStore> auth(&services_.auth);
        rows.push_back(ExpiryStripView{*state.expiryStrip, [auth] {
                                           if (auth)
                                               auth->connect();
                                       },
                                       services_.assets}
                           .body()
                           .padding(Insets{underSponsor ? 8.0 : 0.0, 0, 0, 0}));
    }
    rows.push_back(balanceSection(state.reconnectRow));
    rows.push_back(weekSection());
    return vstack(std::move(rows), 0);
}

View PopoverView::balanceSection(const std::optional<ReconnectRow>& row) const
{
    // Balances are kept in millionths of a dollar: 2,500,000 becomes 2.5.
    const double dollars = double(services_.earnings.balanceMicros()) / 1'000'000;
    // The currency mark is a smaller, muted run of its own, so the first three characters of the
    // formatted amount are dropped. This relies on asCurrency() starting with a mark of exactly
    // that length.
    const View amount = text({{QStringLiteral("US$"), TextStyle{.font = {22, Weight::medium, -0.22}, .color = Theme::muted()}},
                              {asCurrency(dollars).mid(3), TextStyle{.font = {40, Weight::semibold, -1}, .color = Theme::text(),
                                                                     .lineLimit = 1, .minimumScale = 0.6}}});
    // With a minimum of 10, a balance of 7.5 leaves 2.5 remaining and a ring at 0.75. Exactly 10
    // already counts as reached, and only then does it matter whether payouts are enabled.
    const PayoutState payout = dollars < PayoutView::payoutMinimum ? PayoutState::remaining(PayoutView::payoutMinimum - dollars)
                               : services_.auth.payoutsEnabled() ? PayoutState::reachedOn()
                                                                 : PayoutState::reachedOff();
    // Stays empty unless the configured panel address is a web address, and PayoutView then keeps
    // its button disabled.
    std::function<void()> openPayouts;
    if (platform::Workspace::isWebAddress(services_.config.panelBaseURL())) {
        const Dashboard* dashboard = &services_.dashboard;
        openPayouts = [dashboard] { dashboard->open(QStringLiteral("/payouts")); };
    }
    std::vector<View> rows{sectionLabel(QStringLiteral("Tu balance")).frame(std::nullopt, 18),
                           hstack({amount, spacer(8),
                                   PayoutView{payout, std::min(dollars / PayoutView::payoutMinimum, 1.0), openPayouts}.body()})
                               .frame(std::nullopt, 48)};
    if (row) {
        QPointer<AuthStore> auth(&services_.auth);
        rows.push_back(ReconnectRowView{*row,
                                        [auth] {
                                            if (auth)
                                                auth->cancelConnect();
                                        },
                                        [auth] {
                                            if (auth)
                                                auth->reopenBrowser();
                                        },
                                        [auth] {
                                            if (auth)
                                                auth->connect();
                                        },
                                        QColor(QStringLiteral("#E6E9F0")), services_.assets}
                           .body());
    }
    return section(vstack(std::move(rows), 10, HAlign::leading), 16, 18);
}

// Gathers the amounts, dates and sum in one pass, then sets the chart over its day labels. The
// last entry is taken as today's, so last7Days() has to deliver the oldest day first.
View PopoverView::weekSection() const
{
    const std::vector<DayEarning> days = services_.earnings.last7Days();
    std::vector<double> values;
    std::vector<QDateTime> dates;
    double total = 0;
    for (const DayEarning& day : days) {
        values.push_back(day.amountUSD);
        dates.push_back(day.date);
        total += day.amountUSD;
    }
    // An empty week shows zero, since back() must not be called on an empty vector.
    const QString today = asCurrency(values.empty() ? 0 : values.back());
    const View header = hstack({sectionLabel(QStringLiteral("Últimos 7 días")), spacer(),
                                text(asCurrency(total), TextStyle{.font = {12.5, Weight::semibold}, .color = Theme::text()})})
                            .frame(std::nullopt, 20, Alignment::top());
    // Read once, so that the current time and the labels are worked out in the same zone.
    const QTimeZone zone = services_.currentZone();
    // Chart and labels get the same width of 320, so that the days line up under their points.
    const View chart = vstack({WeekChart{values, today, 320, 14, 55, 16}.body(),
                               WeekLabels{dates, 320, services_.clock.now().toTimeZone(zone), zone}.body()},
                              8, HAlign::leading);
    return section(vstack({header, chart}, 0, HAlign::leading), 16, 14);
}

View PopoverView::actionBar(bool showsPause) const
{
    // The handlers capture these service pointers and not `this`, so they need the services alive,
    // though not this view.
    AdEngine* engine = &services_.engine;
    const platform::Clock* clock = &services_.clock;
    platform::MenuPresenter* menus = &services_.menus;
    std::function<QTimeZone()> zone = services_.currentZone;
    const Dashboard* dashboard = &services_.dashboard;
    // The pause menu is built at the click, not at the redraw, so it reflects the engine, the time
    // and the zone of that moment.
    return ActionBar{showsPause, [engine, clock, menus, zone] { PauseMenu::make(*engine, *clock, zone()).popUp(*menus); },
                     [dashboard] { dashboard->open(QStringLiteral("/")); }, callbacks_.onSettings}
        .body();
}

void PopoverView::perform(CardButton::Action action)
{
    AuthStore& auth = services_.auth;
    switch (action) {
    case CardButton::Action::resume:
        services_.engine.resume();
        return;
    case CardButton::Action::connect:
        auth.connect();
        return;
    case CardButton::Action::reconnect:
        // Reconnecting must end the old session first, so it runs as a coroutine that connects
        // once the sign-out has finished.
        signOutThenConnect(&auth);
        return;
    case CardButton::Action::cancelConnect:
        auth.cancelConnect();
        return;
    case CardButton::Action::reopenBrowser:
        auth.reopenBrowser();
        return;
    case CardButton::Action::completeProfile:
        services_.dashboard.open(QStringLiteral("/onboarding"));
        return;
    case CardButton::Action::profileDone:
        auth.confirmProfile();
        return;
    }
}

void PopoverView::tapSponsor(const Ad& ad)
{
    ActivityProfile& profile = services_.engine.profile();
    // The click is recorded and saved before the address is opened, so the record doesn't depend
    // on what opening it does.
    profile.recordClick(services_.clock.now());
    profile.saveNow();
    services_.events.trackClick(ad, QStringLiteral("popover_card"));
    // The workspace refuses anything but a web address, so an ad cannot start another program.
    services_.workspace.openURL(ad.clickURL);
}

void PopoverView::willPresent()
{
    // Failures are forgotten before the size is read, because that read may ask for the image
    // again.
    services_.images.forgetFailures();
    readImageSize();
    // The panel comes up, and its card with it.
    shownCardFace_.reset();
    // body() notes cards only while the host is visible, so the card about to appear is noted
    // here. With the memory just cleared, a profile card counts as new even if it was also the
    // last one shown.
    const WindowState state = WindowState::make(inputs(), services_.currentZone());
    noteCardOnScreen(cardFace(state, services_.updateConsent.isDue() && state.allowsUpdateConsent));
}

// Gives the face of the status card really showing, and nothing when the consent card covers it or
// the top area holds something else.
std::optional<Face> PopoverView::cardFace(const WindowState& state, bool consentShown)
{
    const DarkCard* card = state.top.asCard();
    if (consentShown || !card)
        return std::nullopt;
    return card->face;
}

// The "Completa tu perfil" card asks the server again each time it comes on screen.
void PopoverView::noteCardOnScreen(std::optional<Face> face)
{
    // Only the change to d9 asks the server. From nothing to d9 refreshes, from d9 to d9 doesn't;
    // otherwise each redraw, including those caused by the store's own changes, would ask again.
    if (face == Face::d9 && shownCardFace_ != Face::d9)
        services_.auth.refresh();
    shownCardFace_ = face;
}

// Reads the engine directly and not the window state, as the ID is needed outside a redraw too.
std::optional<QString> PopoverView::shownAdID() const
{
    if (const BarState::Sponsor* sponsor = services_.engine.state().asSponsor())
        return sponsor->ad.id;
    return std::nullopt;
}

void PopoverView::readImageSize()
{
    // Remembers which ad this reading belongs to; the engine handler compares against it to decide
    // whether to read again.
    watchedAdID_ = shownAdID();
    const std::optional<platform::Size> before = imageSize_;
    // Cleared first, so an ad without an image, or one whose size isn't known yet, never keeps the
    // previous ad's size.
    imageSize_.reset();
    const BarState::Sponsor* sponsor = services_.engine.state().asSponsor();
    // Each step guards the next: there must be a sponsor, it must have media, the media must be an
    // image, and its address must be set before it is dereferenced.
    if (sponsor && sponsor->ad.media && sponsor->ad.media->kind == QLatin1String("image") && sponsor->ad.media->url) {
        const QUrl url = *sponsor->ad.media->url;
        if (const std::optional<QSize> pixels = services_.images.pixelSize(url))
            imageSize_ = platform::Size{double(pixels->width()), double(pixels->height())};
        else
            services_.images.load(url);
    }
    // Reading the same size again, say 600 by 400 twice, causes no redraw.
    if (imageSize_ != before)
        host_.refresh();
}

} // namespace tallomar
