/*
 * Keeps accepted posts twice: in a list in order of arrival, and in a hash where a later post
 * replaces an earlier one of the same identifier. Clicks go by the hash. The coroutines finish
 * without suspending.
 */
#include "platform/sim/FakeNotificationCenter.h"

namespace platform::sim {

QCoro::Task<NotificationCenter::Permission> FakeNotificationCenter::requestPermission()
{
    ++permissionRequests_;
    co_return Permission(permission_); // QCoro moves from an lvalue it is given
}

QCoro::Task<std::optional<QString>> FakeNotificationCenter::post(Notification notification)
{
    if (postError_)
        co_return QString(*postError_);
    // The copy has to come before the move on the next line, which empties the notification.
    shown_.insert(notification.identifier, notification);
    posted_.push_back(std::move(notification));
    co_return std::nullopt;
}

std::optional<NotificationCenter::Notification> FakeNotificationCenter::shown(const QString& identifier) const
{
    if (auto found = shown_.constFind(identifier); found != shown_.constEnd())
        return *found;
    return std::nullopt;
}

void FakeNotificationCenter::click(const QString& identifier)
{
    if (shown_.contains(identifier))
        Q_EMIT clicked(identifier);
}

} // namespace platform::sim
