/*
 * Decides once a second what the user is shown and whether the second counts, and passes that
 * verdict to the session clock. decide checks account, snooze, presentation pause, activity and
 * server phase in that order and stops at the first obstacle. Past the account checks, each such
 * stop goes through reportIneligible, which ends the current run and gives the clock an ineligible
 * tick. Impressions come back through the clock's callback and are held against the seconds
 * counted here before the profile records them. The setters emit changed on each call, even for an
 * equal value.
 */
#include "tallomar/engine/AdEngine.h"

#include "platform/Clock.h"
#include "platform/Scheduler.h"
#include "tallomar/core/Config.h"
#include "tallomar/core/DeviceInfo.h"
#include "tallomar/core/Telemetry.h"
#include "tallomar/engine/ActivityProfile.h"
#include "tallomar/engine/EarningsStore.h"
#include "tallomar/engine/EventTracker.h"

#include <QPointer>
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tallomar {

namespace {

using Phase = SessionClock::Phase;

// The start of the next hour on the local wall clock, as an instant.
QDateTime endOfHour(const QDateTime& at, const QTimeZone& zone)
{
    const QTime local = at.toTimeZone(zone).time();
    // 07:45:30.250 is 2,730,250 ms into its hour, so 869,750 ms are added and the result is 08:00.
    // Exactly on the hour, a full hour is added. The local time matters in zones whose offset is
    // not a whole hour.
    const qint64 msIntoHour = (qint64(local.minute()) * 60 + local.second()) * 1000 + local.msec();
    return at.addMSecs(3'600'000 - msIntoHour);
}

std::string utf8(const QString& text) { return text.toStdString(); }

} // namespace

AdEngine::AdEngine(ActivityMonitor& activity, EarningsStore& earnings, ActivityProfile& profile, Services services,
                   QObject* parent)
    : QObject(parent),
      activity_(activity),
      earnings_(earnings),
      profile_(profile),
      services_(std::move(services)),
      clock_(services_.http, services_.config, services_.keychain, services_.clock)
{
    // The QPointer turns null when the engine is destroyed, so a callback that comes later does
    // nothing.
    clock_.onImpressions = [self = QPointer<AdEngine>(this)](qint64 count, qint64 balanceMicros) {
        if (self)
            self->handleImpressions(count, balanceMicros);
    };
}

AdEngine::~AdEngine() = default;

void AdEngine::start()
{
    services_.events.track(EventName::app_launched, services_.device.eventPayload());
    restart();
}

void AdEngine::restart()
{
    timer_ = services_.scheduler.every(1.0, [self = QPointer<AdEngine>(this)] {
        if (self)
            self->tick();
    });
    // Decides at once, so that the state does not wait a second for the timer.
    tick();
}

void AdEngine::stop()
{
    // Both calls are needed: the open hour's counts are not part of the saved file and would be
    // lost without the flush, while saveNow keeps the lasting totals.
    profile_.flushOpenHour(std::nullopt);
    profile_.saveNow();
    clock_.suspend();
    timer_.reset();
}

void AdEngine::tick()
{
    decide();
    if (services_.config.isFastMode())
        debugDump();
}

void AdEngine::decide()
{
    if (services_.device.isVirtualMac) {
        setState(BarState::noActivity(IneligibilityReason::virtualMac));
        return;
    }
    if (!isSignedIn()) {
        resetForAccount();
        setState(BarState::signedOut());
        return;
    }
    if (needsOnboarding()) {
        resetForAccount();
        setState(BarState::noActivity(IneligibilityReason::needsOnboarding));
        return;
    }

    const QDateTime now = services_.clock.now();
    PauseState pause = pause_;
    // Remembered before the expiry check, so that a snooze running out by itself is tracked as a
    // resume, once.
    const bool wasSnoozed = pause.isSnoozed;
    pause.expireIfDue(now);
    setPause(std::move(pause));
    if (wasSnoozed && !pause_.isSnoozed)
        services_.events.track(EventName::resume);

    // Tested before the presentation pause, so the snooze is what shows when both hold.
    if (pause_.isSnoozed) {
        reportIneligible(IneligibilityReason::idle);
        setState(BarState::snoozed(pause_.snoozeUntil));
        return;
    }
    if (pause_.autoPausedBy) {
        reportIneligible(IneligibilityReason::barHidden);
        setState(BarState::sharing());
        return;
    }

    const ActivityMonitor::Status status = activity_.currentStatus();
    // The earlier exits do not get here, so during a pause debugDump prints the last status
    // measured before it.
    setLastStatus(status);
    if (!status.isEligible) {
        const IneligibilityReason reason = status.reason.value_or(IneligibilityReason::idle);
        reportIneligible(reason);
        setState(BarState::noActivity(reason));
        return;
    }

    // Present with the pill in sight: counts as activity even when the server blocks it.
    profile_.recordEligibleSecond(now);
    services_.telemetry.appIsActive(now);

    // Once the capped hour is over capEndAfter gives none, and the clock gets eligible ticks again
    // even though its phase still says capped.
    if (clock_.phase() == Phase::offline || capEndAfter(now)) {
        reportIneligible(clock_.phase() == Phase::offline ? IneligibilityReason::offline
                                                          : IneligibilityReason::capped);
        setState(mappedState(now));
        return;
    }

    // A run may begin before the start answer brings the ad: its start comes when the ad does.
    if (!runStartRecorded_ && clock_.ad()) {
        services_.events.track(EventName::impression_start, {{"ad_id", utf8(clock_.ad()->id)},
                                                             {"sponsor_name", utf8(clock_.ad()->sponsorName)}});
        runStartRecorded_ = true;
    }
    wasEligible_ = true;
    // Raised before the clock ticks, so an impression reported from within that tick would already
    // find this second counted.
    uncreditedSeconds_ += 1;
    clock_.tick(true);
    setState(mappedState(now));
}

// Signed out or onboarding: no session may stay open, not even one whose start is still
// on its way (the clock ends a session whose start answer comes after a suspend).
void AdEngine::resetForAccount()
{
    if (clock_.phase() != Phase::idle || clock_.inFlight())
        clock_.suspend();
    // The run is dropped without an impression_void, which only reportIneligible sends.
    wasEligible_ = false;
    runStartRecorded_ = false;
}

void AdEngine::reportIneligible(IneligibilityReason reason)
{
    // The flag is cleared below, so only the first ineligible call after an eligible second sends
    // the event.
    if (wasEligible_ && clock_.ad()) {
        // Scaled to the configured length, not the session's, as the analytics expect.
        const double elapsed = std::round(progress() * services_.config.impressionSeconds());
        services_.events.track(EventName::impression_void, {{"ad_id", utf8(clock_.ad()->id)},
                                                            {"reason", utf8(rawValue(reason))},
                                                            {"elapsed_s", elapsed},
                                                            {"completed", false}});
    }
    wasEligible_ = false;
    runStartRecorded_ = false;
    // Also reached from snooze and setPresentationDetected, so the clock hears of a pause without
    // waiting for the timer.
    clock_.tick(false);
}

void AdEngine::handleImpressions(qint64 count, qint64 balanceMicros)
{
    // Applied whatever the count: cutting the impressions below does not touch the balance.
    earnings_.applyBalance(balanceMicros);
    // No reply completes more impressions than the seconds counted here can hold (one started
    // impression allowed for seconds the server held from before): a faulty or hostile count
    // would otherwise hold the main thread for as long as it likes.
    const double length = std::max(1.0, clock_.impressionSeconds());
    // With a length of 60, 60 counted seconds allow one impression, 61 allow two and 0 allow none.
    const auto creditable = qint64(std::ceil(double(uncreditedSeconds_) / length));
    const qint64 credited = std::min(count, creditable);
    if (credited < count) {
        const QByteArray line = QStringLiteral("[motor] %1 impresiones del servidor sin segundos contados; no se anotan\n")
                                    .arg(count - credited)
                                    .toUtf8();
        std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    }
    // With 65 seconds counted at a length of 60, one credited impression leaves 5. Two would leave
    // -55, which becomes 0, so the rounding up is not held against later seconds.
    uncreditedSeconds_ = std::max<qint64>(0, uncreditedSeconds_ - qint64(double(credited) * length));
    const QDateTime now = services_.clock.now();
    for (qint64 i = 0; i < credited; ++i)
        profile_.recordImpression(now);
    // One save covers the whole batch.
    if (credited > 0)
        profile_.saveNow();
    // The store outlives the engine and drops its own late replies.
    earnings_.refreshFromServer();
}

void AdEngine::snooze(std::optional<double> durationSeconds)
{
    PauseState pause = pause_;
    pause.isSnoozed = true;
    pause.snoozeUntil.reset();
    // Without a duration there is no end time: snoozeRemainingText gives none and the event
    // carries -1.
    if (durationSeconds)
        pause.snoozeUntil = services_.clock.now().addMSecs(std::llround(*durationSeconds * 1000));
    setPause(std::move(pause));
    // Ends the run and shows the snooze now instead of at the next tick.
    reportIneligible(IneligibilityReason::idle);
    setState(BarState::snoozed(pause_.snoozeUntil));
    services_.events.track(EventName::snooze, {{"duration_s", durationSeconds.value_or(-1.0)}});
}

void AdEngine::resume()
{
    PauseState pause = pause_;
    // Lifts one pause per call, the snooze first. A presentation pause underneath stays, and the
    // tick below then shows sharing.
    if (pause.isSnoozed) {
        pause.isSnoozed = false;
        pause.snoozeUntil.reset();
    } else if (pause.autoPausedBy) {
        // Keeps setPresentationDetected from pausing again for as long as the detection lasts; it
        // is cleared when the detection ends.
        pause.userOverrodeAutoPause = true;
        pause.autoPausedBy.reset();
    }
    setPause(std::move(pause));
    services_.events.track(EventName::resume);
    tick();
}

void AdEngine::setPresentationDetected(const std::optional<PresentationDetector::Detection>& detection)
{
    if (detection) {
        // Repeated detections change nothing, so presentation_start is sent once per pause. The
        // shown state is left to the next tick.
        if (pause_.autoPausedBy || pause_.userOverrodeAutoPause)
            return;
        PauseState pause = pause_;
        pause.autoPausedBy = detection->appName;
        setPause(std::move(pause));
        reportIneligible(IneligibilityReason::barHidden);
        services_.events.track(EventName::presentation_start, {{"app", utf8(detection->appName)},
                                                               {"bundle_id", utf8(detection->bundleID)},
                                                               {"layer", detection->layer}});
        return;
    }
    // After a manual resume the name is already gone, so no presentation_end is sent for that
    // presentation.
    if (pause_.autoPausedBy)
        services_.events.track(EventName::presentation_end, {{"app", utf8(*pause_.autoPausedBy)}});
    PauseState pause = pause_;
    pause.autoPausedBy.reset();
    pause.userOverrodeAutoPause = false;
    setPause(std::move(pause));
}

std::optional<QString> AdEngine::snoozeRemainingText() const
{
    if (!pause_.snoozeUntil)
        return std::nullopt;
    return remainingText(double(services_.clock.now().msecsTo(*pause_.snoozeUntil)) / 1000.0);
}

QString AdEngine::remainingText(double seconds)
{
    // Rounded up before hours are split off: 61 seconds read "2 min", and 3,541 seconds read "1 h"
    // instead of "60 min". A time already past reads "0 min".
    const auto minutes = qint64(std::ceil(std::max(0.0, seconds) / 60.0));
    if (minutes < 60)
        return QStringLiteral("%1 min").arg(minutes);
    const qint64 hours = minutes / 60;
    const qint64 rest = minutes % 60;
    if (rest == 0)
        return QStringLiteral("%1 h").arg(hours);
    return QStringLiteral("%1 h %2 min").arg(hours).arg(rest);
}

std::optional<QDateTime> AdEngine::capEndAfter(const QDateTime& now) const
{
    if (clock_.phase() != Phase::capped || !clock_.cappedAt())
        return std::nullopt;
    const QDateTime end = endOfHour(*clock_.cappedAt(), services_.currentZone());
    // A cap noted at 07:45 holds until 08:00 local time and is over at 08:00 exactly.
    if (now < end)
        return end;
    return std::nullopt;
}

double AdEngine::progress() const
{
    const double length = clock_.impressionSeconds();
    // Written as a negation so that a NaN length gives 0 as well, and the division below has a
    // positive divisor.
    if (!(length > 0))
        return 0;
    // 20 and 10 seconds of a length of 60 give 0.5; anything beyond the length stays at 1.
    const double counted = double(clock_.serverPendingSeconds()) + clock_.localEligibleSeconds();
    return std::min(1.0, counted / length);
}

BarState AdEngine::runningState() const
{
    if (clock_.ad())
        return BarState::sponsor(*clock_.ad(), progress());
    return BarState::noSponsors();
}

BarState AdEngine::mappedState(const QDateTime& now) const
{
    switch (clock_.phase()) {
    case Phase::running: return runningState();
    case Phase::noInventory: return BarState::noSponsors();
    case Phase::needsAccount: return BarState::signedOut();
    case Phase::capped:
        if (const auto end = capEndAfter(now))
            return BarState::capped(*end);
        // The hour is over but the phase has not changed yet, so the state is shown as if running.
        return runningState();
    case Phase::offline: return BarState::offline();
    case Phase::idle: return BarState::connecting();
    }
    // The switch has no default, so the compiler can warn when a new phase is not handled.
    return BarState::connecting();
}

QString AdEngine::stateText() const
{
    switch (state_.kind()) {
    case BarState::Kind::sponsor: {
        // The percentage is cut, not rounded: 0.999 prints as 99%, and 100% needs a full
        // impression.
        const auto* sponsor = state_.asSponsor();
        // Joined, not arg()'d: a sponsor's name may hold "%1".
        return QStringLiteral("sponsor(") + sponsor->ad.sponsorName + QLatin1Char(' ') +
               QString::number(qint64(sponsor->progress * 100)) + QStringLiteral("%)");
    }
    case BarState::Kind::noActivity:
        return QStringLiteral("noActivity(") + rawValue(state_.asNoActivity()->reason) + QLatin1Char(')');
    case BarState::Kind::snoozed: return QStringLiteral("snoozed");
    case BarState::Kind::capped: return QStringLiteral("capped");
    case BarState::Kind::signedOut: return QStringLiteral("signedOut");
    case BarState::Kind::noSponsors: return QStringLiteral("noSponsors");
    case BarState::Kind::connecting: return QStringLiteral("connecting");
    case BarState::Kind::offline: return QStringLiteral("offline");
    case BarState::Kind::sharing: return QStringLiteral("sharing");
    }
    return {};
}

void AdEngine::debugDump() const
{
    const QString line = QStringLiteral("[tick] state=") + stateText() + QStringLiteral(" idle=") +
                         QString::number(qint64(lastStatus_.idleSeconds)) + QStringLiteral("s eligible=") +
                         (lastStatus_.isEligible ? QStringLiteral("true") : QStringLiteral("false")) +
                         QLatin1Char(' ') + clock_.debugLine() + QStringLiteral(" bar=[") + debugBarFrame() +
                         QStringLiteral("]\n");
    const QByteArray bytes = line.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}

void AdEngine::setState(BarState state)
{
    state_ = std::move(state);
    Q_EMIT changed();
}

void AdEngine::setPause(PauseState pause)
{
    pause_ = std::move(pause);
    Q_EMIT changed();
}

void AdEngine::setLastStatus(ActivityMonitor::Status status)
{
    lastStatus_ = std::move(status);
    Q_EMIT changed();
}

} // namespace tallomar
