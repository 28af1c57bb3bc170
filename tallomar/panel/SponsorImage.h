#pragma once

#include "tallomar/core/Ad.h"
#include "ui/Context.h"
#include "ui/View.h"

#include <QUrl>

namespace tallomar {

class ImageCache;

// The ad's picture filling its box over a placeholder in the ad's colours. A picture the cache
// already holds shows at once; one that arrives later fades in, or shows at once under reduce
// motion. Once shown it stays for as long as the address does; a failed load leaves the
// placeholder until the view next comes on screen. `context` should be scoped to the address.
struct SponsorImage {
    static constexpr double fadeSeconds = 0.25;

    Ad ad;
    QUrl url;
    ImageCache* images = nullptr;

    ui::View body(ui::Context& context) const;
};

} // namespace tallomar
