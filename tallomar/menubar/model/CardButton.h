#pragma once

#include <QString>

namespace tallomar {

// A button of a status card; the dropdown content performs its action.
struct CardButton {
    enum class Style {
        yellow,  // filled with the warning colour
        white12, // white at 12 % opacity
        plain,   // no fill
    };
    enum class Action { resume, connect, reconnect, cancelConnect, reopenBrowser, completeProfile, profileDone };

    QString title;
    Style style = Style::plain;
    Action action = Action::resume;
    bool enabled = true;

    friend bool operator==(const CardButton&, const CardButton&) = default;
};

} // namespace tallomar
