#pragma once

#include <QString>
#include <vector>

namespace platform {

// A modal question: a title, a text and buttons, the first of them the default.
struct Alert {
    enum class Style { informational, warning };
    struct Button {
        QString title{};
        bool destructive = false;

        bool operator==(const Button&) const = default;
    };

    QString title{};
    QString text{};
    Style style = Style::informational;
    std::vector<Button> buttons{};

    bool operator==(const Alert&) const = default;
};

} // namespace platform
