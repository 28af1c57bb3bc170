#pragma once

#include "platform/AlertPresenter.h"

namespace platform::native {

// A QMessageBox, run modally, its buttons in the order given.
class QtAlertPresenter final : public AlertPresenter {
public:
    std::optional<int> run(const Alert& alert) override;
};

} // namespace platform::native
