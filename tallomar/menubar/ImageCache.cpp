/*
 * Fetches pictures by URL, decodes them under size limits and keeps them in a cache bounded by
 * memory. load() answers at once from the kept pictures or the failed set, else joins the URL's
 * waiting list, whose first entry starts the one fetch. finish() records the outcome, answers that
 * list and emits changed(). A picture pushed out of the cache is fetched again by the next load(),
 * while pixelSize() can still tell its size.
 */
#include "tallomar/menubar/ImageCache.h"

#include "tallomar/core/HttpClient.h"

#include <QBuffer>
#include <QImageReader>
#include <QPointer>

namespace tallomar {

namespace {

constexpr int cacheKibibytes = 256 * 1024;
constexpr int allocationLimitMegabytes = 128;

// A picture that does not declare its size passes here and is left to the reader's allocation
// limit. The product is taken in 64 bits, as two large sides would overflow an int.
bool claimsTooMuch(QSize declared)
{
    return declared.isValid()
        && (declared.width() > ImageCache::maxPixelSide || declared.height() > ImageCache::maxPixelSide
            || qint64(declared.width()) * declared.height() > ImageCache::maxPixels);
}

// Taken by value, since the coroutine runs on after its caller has returned and dropped the task.
QCoro::Task<> get(std::shared_ptr<HttpClient> client, QUrl url, std::function<void(std::optional<QByteArray>)> done)
{
    HttpRequest request{.kind = CallKind::account, .url = url, .maxBodyBytes = ImageCache::maxDownloadBytes};
    // A named request: temporaries inside a co_await expression are not safe with GCC 12.
    const HttpResult result = co_await client->send(std::move(request));
    // The status is not looked at: a body that decodes as a picture is a picture.
    const auto* response = std::get_if<HttpResponse>(&result);
    if (!response)
        done(std::nullopt);
    else
        done(response->body);
}

} // namespace

ImageCache::ImageCache(Fetch fetch, QObject* parent) : QObject(parent), fetch_(std::move(fetch)), images_(cacheKibibytes)
{
}

ImageCache::Fetch ImageCache::overHttp(std::shared_ptr<HttpClient> client)
{
    return [client](const QUrl& url, std::function<void(std::optional<QByteArray>)> done) {
        get(client, url, std::move(done));
    };
}

bool ImageCache::isFetchable(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == "http" || scheme == "https") && !url.host().isEmpty();
}

void ImageCache::load(const QUrl& url, Completion completion)
{
    const auto answer = [&](const std::optional<ui::Image>& image) {
        if (completion)
            completion(image);
    };
    if (const ui::Image* kept = images_.object(url))
        return answer(*kept);
    if (failed_.contains(url) || !isFetchable(url))
        return answer(std::nullopt);
    if (auto found = waiting_.find(url); found != waiting_.end()) {
        found->push_back(std::move(completion));
        return;
    }
    // Waiting before fetching, so that a fetch answering at once finds its list.
    waiting_.insert(url, {std::move(completion)});
    // An answer that comes after the cache is gone is dropped, and its completions are not called.
    fetch_(url, [cache = QPointer<ImageCache>(this), url](std::optional<QByteArray> bytes) {
        if (cache)
            cache->finish(url, bytes);
    });
}

void ImageCache::finish(const QUrl& url, const std::optional<QByteArray>& bytes)
{
    const std::optional<QImage> decoded = bytes ? decode(*bytes) : std::nullopt;
    std::optional<ui::Image> image;
    if (decoded) {
        image = ui::Image(*decoded);
        // The cost is in KiB, at least 1 so that tiny pictures count too: 4,000,000 bytes cost
        // 3906. QCache deletes at once an object that costs more than the whole cache, so the
        // waiters are answered from the separate `image`.
        images_.insert(url, new ui::Image(*image), int(std::max<qint64>(1, decoded->sizeInBytes() / 1024)));
        sizes_.insert(url, decoded->size());
    } else {
        failed_.insert(url);
        sizes_.remove(url);
    }
    // Taken out before the calls, once the outcome is stored: a completion may call load() for the
    // same URL without touching the list being walked.
    const std::vector<Completion> waiters = waiting_.take(url);
    for (const Completion& completion : waiters) {
        if (completion)
            completion(image);
    }
    Q_EMIT changed();
}

std::optional<ui::Image> ImageCache::image(const QUrl& url) const
{
    if (const ui::Image* kept = images_.object(url))
        return *kept;
    return std::nullopt;
}

std::optional<QSize> ImageCache::pixelSize(const QUrl& url) const
{
    const auto found = sizes_.constFind(url);
    return found == sizes_.constEnd() ? std::nullopt : std::optional<QSize>(*found);
}

std::optional<QImage> ImageCache::decode(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    reader.setAllocationLimit(allocationLimitMegabytes);
    // Asked before read(), so an oversized picture is turned down before its pixels are decoded.
    if (claimsTooMuch(reader.size()))
        return std::nullopt;
    QImage picture = reader.read();
    if (picture.isNull())
        return std::nullopt;
    return picture;
}

} // namespace tallomar
