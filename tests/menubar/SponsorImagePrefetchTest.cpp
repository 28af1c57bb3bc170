/*
 * Feeds a hand-made run of bar states to the prefetcher and checks, through a recording callback,
 * which image URLs it asks to load and in what order.
 */
#include "tallomar/menubar/SponsorImagePrefetch.h"

#include <gtest/gtest.h>

using tallomar::Ad;
using tallomar::AdMedia;
using tallomar::BarState;
using tallomar::SponsorImagePrefetch;

namespace {

// The id also names the image, so "a" loads a.png and each recorded URL tells which ad caused it.
BarState running(const QString& id, const QString& kind = "image", double progress = 0.1)
{
    Ad ad;
    ad.id = id;
    ad.media = AdMedia{kind, QUrl("https://cdn.example.org/" + id + ".png"), std::nullopt, std::nullopt};
    return BarState::sponsor(ad, progress);
}

} // namespace

TEST(SponsorImagePrefetch, FetchesEachNewImageAdOnce)
{
    std::vector<QUrl> loads;
    SponsorImagePrefetch prefetch([&](const QUrl& url) { loads.push_back(url); });

    Ad withoutMedia;
    withoutMedia.id = "plain";
    // Copied from a complete image ad, so the missing URL alone can keep it from loading.
    Ad urlless = running("no-url").asSponsor()->ad;
    urlless.media->url.reset();

    // Nine states give three loads: the video and the ads lacking media or a URL add none.
    for (const BarState& state :
         {running("a"), running("a", "image", 0.5), BarState::offline(), running("a", "image", 0.9), running("v", "video"),
          BarState::sponsor(withoutMedia, 0), BarState::sponsor(urlless, 0), running("b"), running("a")})
        prefetch.see(state);

    // "a" again after a progress step or a pause is the same ad; it is new once "b" came between.
    EXPECT_EQ(loads, (std::vector<QUrl>{QUrl("https://cdn.example.org/a.png"), QUrl("https://cdn.example.org/b.png"),
                                        QUrl("https://cdn.example.org/a.png")}));
}
