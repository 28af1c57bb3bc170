#pragma once

#include "platform/NotificationCenter.h"

#include <QHash>
#include <vector>

namespace platform::sim {

// Records every post; grants permission until told otherwise. Answers at once.
class FakeNotificationCenter final : public NotificationCenter {
public:
    QCoro::Task<Permission> requestPermission() override;
    QCoro::Task<std::optional<QString>> post(Notification notification) override;

    void grant() { permission_ = {Permission::Answer::granted, {}}; }
    void deny() { permission_ = {Permission::Answer::denied, {}}; }
    void failPermission(const QString& error) { permission_ = {Permission::Answer::failed, error}; }
    // Posts are refused with `error` from now on; nothing lets them through again.
    void refusePosts(const QString& error) { postError_ = error; }

    int permissionRequests() const { return permissionRequests_; }
    // Every accepted post, in order, replaced ones included.
    const std::vector<Notification>& posted() const { return posted_; }
    // What the user sees under `identifier` now.
    std::optional<Notification> shown(const QString& identifier) const;

    // The user clicks the notification shown under `identifier`; nothing when there is none.
    void click(const QString& identifier);

private:
    Permission permission_{Permission::Answer::granted, {}};
    std::optional<QString> postError_;
    int permissionRequests_ = 0;
    std::vector<Notification> posted_;
    QHash<QString, Notification> shown_;
};

} // namespace platform::sim
