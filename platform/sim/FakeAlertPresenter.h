#pragma once

#include "platform/AlertPresenter.h"

#include <functional>
#include <vector>

namespace platform::sim {

// Records every alert and answers with the button titled `answer`; nothing (closed without
// a choice) when `answer` is empty of value or the alert has no such button.
class FakeAlertPresenter final : public AlertPresenter {
public:
    std::optional<int> run(const Alert& alert) override
    {
        shown.push_back(alert);
        if (whileShown)
            whileShown();
        for (size_t i = 0; answer && i < alert.buttons.size(); ++i)
            if (alert.buttons[i].title == *answer)
                return int(i);
        return std::nullopt;
    }

    std::optional<QString> answer;
    // Runs while the alert is open, as the loop's events would (a quit, say).
    std::function<void()> whileShown;
    std::vector<Alert> shown;
};

} // namespace platform::sim
