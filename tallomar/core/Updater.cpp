/*
 * Answers the update controller through delegate callbacks and holds an offered install back until
 * the user is away. The callbacks are all set before the controller starts, and those that need
 * this object reach it through a QPointer, since the controller may outlive it. An install offered
 * for quitting goes to installWhenIdle(), which checks the idle time at intervals and runs it once
 * the threshold is reached.
 */
#include "tallomar/core/Updater.h"

#include "platform/Defaults.h"
#include "platform/Scheduler.h"
#include "platform/UpdateController.h"
#include "tallomar/core/Config.h"
#include "tallomar/core/UpdateFeed.h"

#include <QPointer>

namespace tallomar {

Updater::Updater(std::function<double()> idleSeconds, platform::UpdateController& controller, const Config& config,
                 platform::Scheduler& scheduler, QObject* parent)
    : QObject(parent), idleSeconds_(std::move(idleSeconds)), controller_(controller), config_(config),
      scheduler_(scheduler)
{
    QPointer<Updater> self(this);
    controller_.delegate.feedURL = [self]() -> platform::UpdateDelegate::Feed {
        if (!self)
            return {};
        const auto stored = self->config_.defaults().string("updateFeedURL");
        // A missing or empty setting gives an empty answer, with neither address nor message; only
        // a refused address carries a message.
        if (!stored || stored->isEmpty())
            return {};
        if (const auto address = UpdateFeed::override(stored))
            return {address, {}};
        // The user meant another feed: the built-in one would be a surprise.
        return {std::nullopt, QString("No se buscan actualizaciones: la dirección «%1» de updateFeedURL no es https "
                                      "ni http a esta máquina.")
                                  .arg(*stored)};
    };
    controller_.delegate.willInstallOnQuit = [self](std::function<void()> install) {
        if (!self)
            return false;
        self->installWhenIdle(std::move(install));
        return true;
    };
    controller_.delegate.supportsGentleReminders = [] { return true; };
    controller_.delegate.willShowUpdate = [self](const platform::UpdateRelease&, bool userInitiated) {
        // `activate` is looked up at the time of the call, so it can be set after construction.
        if (self && !userInitiated)
            self->activate();
    };
    controller_.start();
}

void Updater::installWhenIdle(std::function<void()> install)
{
    // One install waits at a time: a newer offer replaces the earlier one and its timer.
    idleTimer_.reset();
    QPointer<Updater> self(this);
    idleTimer_ = scheduler_.every(idleCheckSeconds, [self, install = std::move(install)] {
        // Idle time is sampled, not watched: with a threshold of 300, a check at 299 seconds waits
        // for the next one, about a minute later.
        if (!self || self->idleSeconds_() < self->config_.idleThresholdSeconds())
            return;
        // Destroying the handle destroys this closure: keep the action alive past it.
        const auto action = install;
        // Stopped before the action runs, so isWaitingForIdle() is already false inside it and the
        // install cannot fire again. From here on only the local copy may be used, not the
        // captures.
        self->idleTimer_.reset();
        action();
    });
}

} // namespace tallomar
