#pragma once

#include "ui/View.h"

#include <QString>
#include <functional>
#include <optional>

namespace tallomar {

// What the settings window draws, from values already read: the account, the five switches,
// the turn-off button and the version line.
struct SettingsContent {
    struct Switch {
        bool on = false;
        std::function<void(bool)> set;
    };

    bool signedIn = false;
    std::optional<QString> email;
    bool dashboardEnabled = true;
    Switch launchAtLogin;
    Switch autoUpdate;
    Switch showOverlay;
    Switch payoutNotice;
    Switch presentationMode;
    QString payoutMinimum; // already formatted as currency
    QString version;
    std::function<void()> onSignOut;
    std::function<void()> onEditInterests;
    std::function<void()> onDisable;

    static constexpr double width = 420;

    ui::View body() const;
};

} // namespace tallomar
