#pragma once

#include "ui/Image.h"

#include <QByteArray>
#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tallomar {

class HttpClient;

// The one in-memory store of remote pictures (sponsor logos and media). One download per
// address at a time, every caller that asked meanwhile answered with the same picture; the
// pixel size of each picture that loaded is kept; an address that gave no picture is not
// fetched again until the failures are forgotten (each time the dropdown is about to show).
// Main thread only. Emits changed() when a download ends, so that hosts showing it redraw.
class ImageCache : public QObject {
    Q_OBJECT
public:
    using Completion = std::function<void(const std::optional<ui::Image>&)>;
    // Gets the bytes at an address, or none; calls back on the main thread, maybe at once.
    using Fetch = std::function<void(const QUrl&, std::function<void(std::optional<QByteArray>)>)>;

    static constexpr qint64 maxDownloadBytes = 5 * 1024 * 1024;
    // A picture may claim any size in a few bytes; larger ones are refused before decoding.
    static constexpr int maxPixelSide = 8192;
    static constexpr qint64 maxPixels = 4096LL * 4096;

    explicit ImageCache(Fetch fetch, QObject* parent = nullptr);
    // GETs through `client`, dropping replies beyond the size cap.
    static Fetch overHttp(std::shared_ptr<HttpClient> client);

    // Answers at once for a kept picture, a known failure or an address that is not http(s)
    // with a host; otherwise when the download ends. `completion` may be empty.
    void load(const QUrl& url, Completion completion = {});
    // Lookups only; they never start a download.
    std::optional<ui::Image> image(const QUrl& url) const;
    std::optional<QSize> pixelSize(const QUrl& url) const;
    void forgetFailures() { failed_.clear(); }

    static bool isFetchable(const QUrl& url);
    // The (first) picture in `bytes`, or none for anything that is not a picture or claims
    // more pixels than may be decoded.
    static std::optional<QImage> decode(const QByteArray& bytes);

Q_SIGNALS:
    void changed();

private:
    void finish(const QUrl& url, const std::optional<QByteArray>& bytes);

    Fetch fetch_;
    QCache<QUrl, ui::Image> images_; // cost: kibibytes of pixels
    QHash<QUrl, QSize> sizes_;
    QHash<QUrl, std::vector<Completion>> waiting_;
    QSet<QUrl> failed_;
};

} // namespace tallomar
