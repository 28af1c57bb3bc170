#pragma once

#include "tallomar/core/BarState.h"

#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

namespace tallomar {

// Fetches the picture of each new sponsor ad ahead of the dropdown, once per ad: the engine
// republishes the same ad at every progress step and between impressions.
class SponsorImagePrefetch {
public:
    explicit SponsorImagePrefetch(std::function<void(const QUrl&)> load) : load_(std::move(load)) {}

    void see(const BarState& state);

private:
    std::function<void(const QUrl&)> load_;
    std::optional<QString> lastAdId_;
};

} // namespace tallomar
