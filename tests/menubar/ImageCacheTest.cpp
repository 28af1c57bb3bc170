/*
 * Runs the image cache against an in-process HTTP server and checks what callers receive, how many
 * requests the server saw and which downloads came back with bytes. The fixture wraps the real
 * HTTP loader in a recorder, so a refusal during download can be told from a refusal during
 * decoding. Tests put replies on the server, load through the cache and compare request counts,
 * which shows whether repeated, failed or disallowed addresses touched the network.
 */
#include "tallomar/menubar/ImageCache.h"
#include "tallomar/core/HttpClient.h"
#include "tallomar/core/UrlPath.h"
#include "tools/standin/ImageBackend.h"
#include "tools/standin/Server.h"

#include <QBuffer>
#include <QSignalSpy>
#include <QTest>
#include <QtEndian>
#include <gtest/gtest.h>

using tallomar::ImageCache;

namespace {

QByteArray encoded(QSize size, const char* format)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, format);
    return bytes;
}

// A small bitmap whose header claims 30000 × 30000 pixels.
QByteArray claimingHugeSize()
{
    // Bytes 18 and 22 of a BMP file hold width and height as little-endian 32-bit numbers. Only
    // those change, so the file still carries the pixels of a 4 × 4 picture.
    QByteArray bytes = encoded({4, 4}, "BMP");
    qToLittleEndian<qint32>(30000, bytes.data() + 18);
    qToLittleEndian<qint32>(30000, bytes.data() + 22);
    return bytes;
}

struct ImageCacheFixture : ::testing::Test {
    standin::Server server;
    standin::ImageBackend& images = server.add<standin::ImageBackend>();
    std::shared_ptr<tallomar::HttpClient> http = std::make_shared<tallomar::HttpClient>();
    // What reached the cache from the network: bytes, or none.
    std::vector<bool> arrivedWithBytes;
    // The cache stays last among the fields: its loader uses the HTTP client and the vector, so
    // both must be built before it and outlive it. The wrapper notes whether bytes came, then
    // passes the answer on.
    ImageCache cache{[this, inner = ImageCache::overHttp(http)](const QUrl& url, auto done) {
        inner(url, [this, done](std::optional<QByteArray> bytes) {
            arrivedWithBytes.push_back(bytes.has_value());
            done(std::move(bytes));
        });
    }};

    void SetUp() override { ASSERT_TRUE(server.listen()); }

    QUrl url(const QString& name) const { return tallomar::UrlPath::appending(server.baseUrl(), "images/" + name); }
    int requestsFor(const QString& name) const { return int(server.requestsTo("images/" + name).size()); }

    // Loads and waits for the answer.
    std::optional<ui::Image> loaded(const QUrl& address)
    {
        bool answered = false;
        std::optional<ui::Image> result;
        // The callback may run before load returns, as it does for kept images and remembered
        // failures, so the wait is on a flag.
        cache.load(address, [&](const std::optional<ui::Image>& image) {
            answered = true;
            result = image;
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return answered; }));
        return result;
    }
};

} // namespace

TEST_F(ImageCacheFixture, CallersOfOneAddressShareOneDownload)
{
    images.put("logo.png", encoded({120, 48}, "PNG"));
    QSignalSpy changed(&cache, &ImageCache::changed);
    std::vector<std::pair<int, ui::Image>> answers;
    // Both loads are issued before the event loop runs again, so the second joins a download still
    // under way.
    for (int caller : {1, 2})
        cache.load(url("logo.png"), [&answers, caller](const std::optional<ui::Image>& image) {
            ASSERT_TRUE(image);
            answers.emplace_back(caller, *image);
        });
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers.size() == 2; }));
    EXPECT_EQ(requestsFor("logo.png"), 1);
    EXPECT_EQ(answers[0].first, 1);
    EXPECT_TRUE(answers[0].second == answers[1].second);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(cache.pixelSize(url("logo.png")), QSize(120, 48));

    // Kept: answered before load returns, with nothing fetched.
    bool answered = false;
    cache.load(url("logo.png"), [&](const std::optional<ui::Image>& image) { answered = image && *image == answers[0].second; });
    EXPECT_TRUE(answered);
    EXPECT_EQ(requestsFor("logo.png"), 1);
}

TEST_F(ImageCacheFixture, FailedAddressWaitsForTheFailuresToBeForgotten)
{
    images.put("page.html", "<html>not a picture</html>", "text/html");
    EXPECT_FALSE(loaded(url("page.html")));
    EXPECT_FALSE(loaded(url("missing.png")));
    EXPECT_FALSE(cache.pixelSize(url("page.html")));

    bool answered = false;
    // A remembered failure answers inside load, with no image and no second request.
    cache.load(url("page.html"), [&](const std::optional<ui::Image>& image) { answered = !image; });
    EXPECT_TRUE(answered);
    EXPECT_EQ(requestsFor("page.html"), 1);

    images.put("page.html", encoded({8, 8}, "PNG"));
    // The good picture alone changes nothing: until the failures are forgotten, the remembered one
    // would answer again.
    cache.forgetFailures();
    EXPECT_TRUE(loaded(url("page.html")));
    EXPECT_EQ(requestsFor("page.html"), 2);
    EXPECT_EQ(cache.pixelSize(url("page.html")), QSize(8, 8));
}

// Neither reaches the decoder's allocation: the large body never arrives, the huge picture is
// refused on its header.
TEST_F(ImageCacheFixture, OversizedRepliesAndHugePicturesAreRefused)
{
    images.put("large.png", QByteArray(ImageCache::maxDownloadBytes + 1, 'x'));
    EXPECT_FALSE(loaded(url("large.png")));
    EXPECT_EQ(arrivedWithBytes, std::vector<bool>{false});

    images.put("huge.bmp", claimingHugeSize(), "image/bmp");
    EXPECT_FALSE(loaded(url("huge.bmp")));
    // The record grows from {false} to {false, true}: this body did arrive, so the missing image
    // comes from decoding.
    EXPECT_EQ(arrivedWithBytes, (std::vector<bool>{false, true}));
    EXPECT_FALSE(ImageCache::decode(claimingHugeSize()));
    EXPECT_FALSE(cache.pixelSize(url("huge.bmp")));
}

TEST_F(ImageCacheFixture, OnlyHttpAddressesWithAHostAreFetched)
{
    for (const char* address : {"file:///etc/passwd", "ftp://127.0.0.1/logo.png", "http:///logo.png", "data:image/png;base64,AA"}) {
        bool answered = false;
        // The refusal has to come inside load, as nothing here waits for it.
        cache.load(QUrl(address), [&](const std::optional<ui::Image>& image) { answered = !image; });
        EXPECT_TRUE(answered) << address;
    }
    EXPECT_TRUE(arrivedWithBytes.empty());
    EXPECT_TRUE(server.requests().isEmpty());
}
