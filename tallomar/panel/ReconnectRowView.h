#pragma once

#include "tallomar/menubar/model/ReconnectRow.h"
#include "ui/View.h"

#include <QColor>
#include <functional>

namespace tallomar {

class Assets;

// The row under the balance while a reconnection waits in the browser, or after it failed.
struct ReconnectRowView {
    ReconnectRow row;
    std::function<void()> onCancel;
    std::function<void()> onReopen;
    std::function<void()> onRetry;
    QColor text; // the message's colour
    Assets& assets;

    ui::View body() const;
};

} // namespace tallomar
