#include "core/di/service_locator.h"
#include "core/exceptions/api_exception.h"
#include "platform/file_reveal_service.h"
#include "presentation/services/network_image_cache.h"
#include "presentation/services/network_image_provider.h"
#include "presentation/utils/image_saving.h"
#include "support/async_helpers.h"
#include "support/fake_http_server.h"
#include "support/qml_harness.h"
#include "support/image_bytes.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

QByteArray pictureBytes(QSize size, const char *format = "PNG", QColor colour = QColor("#2BA9B3")) {
    return filledImage(size, colour, format, QImage::Format_RGB32);
}

QStringList cachedFiles(const NetworkImageCache &cache) {
    return QDir(cache.diskFolder()).entryList(QDir::Files | QDir::NoDotAndDotDot);
}

template <typename E>
bool failsWith(QCoro::Task<QImage> task) {
    try {
        runTask(std::move(task));
    } catch (const E &) {
        return true;
    } catch (...) {
    }
    return false;
}

TEST(NetworkImageDecodedSize, CoversTheRequestWithoutEnlarging) {
    struct Case {
        QSize source, requested, expected;
    };
    const Case cases[] = {
        {{400, 200}, {100, 100}, {200, 100}}, // covers the box: the short side decides
        {{400, 200}, {100, 0}, {100, 50}},    // a free side follows the other
        {{400, 200}, {0, 50}, {100, 50}},
        {{400, 200}, {}, {400, 200}},         // no request: full size
        {{400, 200}, {800, 800}, {400, 200}}, // never enlarged
        {{10000, 1}, {10, 10}, {10000, 1}},   // covering a box wider than the picture keeps it
        {{3, 3}, {1, 1}, {1, 1}},
        {{1000, 3}, {10, 0}, {10, 1}},        // at least one pixel each way
        {{0, 0}, {10, 10}, {0, 0}},           // an unknown source size is left alone
    };
    for (const Case &c : cases) {
        EXPECT_EQ(networkimage::decodedSize(c.source, c.requested), c.expected)
            << c.source.width() << "x" << c.source.height() << " for " << c.requested.width() << "x"
            << c.requested.height();
    }
}

struct NetworkImageCacheTest : ::testing::Test {
    QTemporaryDir base;
    FakeHttpServer http;
    QByteArray picture = pictureBytes({400, 200});

    NetworkImageCacheTest() { http.route("GET", "/a.png", {200, {}, picture, true}); }
};

TEST_F(NetworkImageCacheTest, DecodesAtTheRequestedSizeAndDownloadsEachAddressOnce) {
    NetworkImageCache cache(base.path());
    const QUrl url = http.url("/a.png");

    // Three views ask at once: one transfer, every one of them gets its picture.
    Pending<QImage> small(cache.image(url, {50, 50}));
    Pending<QImage> sameSmall(cache.image(url, {50, 50}));
    Pending<QImage> full(cache.image(url, {}));
    ASSERT_TRUE(spinUntil([&] { return small.done() && sameSmall.done() && full.done(); }));
    EXPECT_EQ(small.value().size(), QSize(100, 50));
    EXPECT_EQ(sameSmall.value().size(), QSize(100, 50));
    EXPECT_EQ(full.value().size(), QSize(400, 200));
    EXPECT_EQ(http.requestsTo("/a.png").size(), 1);
    EXPECT_EQ(small.value().pixelColor(10, 10), QColor("#2BA9B3"));

    // Another size comes from the disk, not the network.
    EXPECT_EQ(runTask(cache.image(url, {0, 20})).size(), QSize(40, 20));
    EXPECT_EQ(http.requestsTo("/a.png").size(), 1);
    EXPECT_EQ(cachedFiles(cache).size(), 1);

    // A size already decoded comes from memory, even with the disk copy gone.
    for (const QString &name : cachedFiles(cache)) QFile::remove(QDir(cache.diskFolder()).filePath(name));
    EXPECT_EQ(runTask(cache.image(url, {50, 50})).size(), QSize(100, 50));
    EXPECT_EQ(http.requestsTo("/a.png").size(), 1);
}

TEST_F(NetworkImageCacheTest, ALaterRunFindsTheDownloadedPictureOnDisk) {
    const QUrl url = http.url("/a.png");
    QString firstPath;
    {
        NetworkImageCache first(base.path());
        firstPath = runTask(first.localFile(url));
        EXPECT_EQ(QFileInfo(firstPath).absolutePath(), QDir(base.filePath("image_cache")).absolutePath());
    }
    NetworkImageCache second(base.path());
    EXPECT_EQ(runTask(second.localFile(url)), firstPath);
    EXPECT_EQ(runTask(second.image(url, {20, 20})).size(), QSize(40, 20));
    EXPECT_EQ(http.requestsTo("/a.png").size(), 1);
}

TEST_F(NetworkImageCacheTest, AddressesOtherThanHttpAreRefusedBeforeAnyWork) {
    NetworkImageCache cache(base.path());
    const QStringList refused = {"file:///etc/passwd", "ftp://127.0.0.1/a.png", "http:///a.png", "qrc:/Vintorra/a.png",
                                 "data:image/png;base64,AAAA", "not an address", ""};
    for (const QString &address : refused) {
        EXPECT_FALSE(NetworkImageCache::isSupportedUrl(QUrl(address))) << address.toStdString();
        EXPECT_TRUE(failsWith<ValidationException>(cache.image(QUrl(address), {10, 10}))) << address.toStdString();
        EXPECT_TRUE(NetworkImageProvider::sourceFor(address).isEmpty()) << address.toStdString();
    }
    EXPECT_TRUE(http.requests().isEmpty());
    EXPECT_TRUE(NetworkImageCache::isSupportedUrl(QUrl("HTTPS://cdn.example.org/a.png")));
}

TEST_F(NetworkImageCacheTest, FailuresLeaveNothingBehindAndTheNextRequestTriesAgain) {
    struct Case {
        const char *what;
        FakeHttpServer::Response response;
        bool (*check)(QCoro::Task<QImage>);
    };
    QByteArray truncated = picture.left(picture.size() / 2);
    const Case cases[] = {
        {"an error status", {404, {}, "no such picture", true}, &failsWith<HttpApiException>},
        {"a server error", {503, {}, {}, true}, &failsWith<HttpApiException>},
        {"a body that is no picture", {200, {}, "<html>login</html>", true}, &failsWith<ValidationException>},
        {"a picture cut short", {200, {}, truncated, true}, &failsWith<ValidationException>},
    };
    int n = 0;
    for (const Case &c : cases) {
        const QString path = QStringLiteral("/broken%1.png").arg(n++);
        http.route("GET", path, c.response);
        NetworkImageCache cache(base.path());
        EXPECT_TRUE(c.check(cache.image(http.url(path), {10, 10}))) << c.what;
        EXPECT_TRUE(cachedFiles(cache).isEmpty()) << c.what;

        // Mended on the server: the same cache fetches it again instead of remembering the failure.
        http.route("GET", path, {200, {}, picture, true});
        EXPECT_EQ(runTask(cache.image(http.url(path), {10, 10})).size(), QSize(20, 10)) << c.what;
        EXPECT_EQ(http.requestsTo(path).size(), 2) << c.what;
        for (const QString &name : cachedFiles(cache)) QFile::remove(QDir(cache.diskFolder()).filePath(name));
    }
}

TEST_F(NetworkImageCacheTest, AnOversizedTransferIsStopped) {
    NetworkImageCacheLimits limits;
    limits.downloadBytes = picture.size() - 1;
    NetworkImageCache cache(base.path(), limits);
    EXPECT_TRUE(failsWith<ValidationException>(cache.image(http.url("/a.png"), {10, 10})));
    EXPECT_TRUE(cachedFiles(cache).isEmpty());
}

TEST_F(NetworkImageCacheTest, OnlyAFewTransfersRunAtATime) {
    NetworkImageCacheLimits limits;
    limits.concurrentDownloads = 1;
    NetworkImageCache cache(base.path(), limits);
    http.route("GET", "/b.png", {200, {}, pictureBytes({30, 30}), true});
    http.hold("GET", "/a.png");
    Pending<QImage> first(cache.image(http.url("/a.png"), {}));
    Pending<QImage> second(cache.image(http.url("/b.png"), {}));
    ASSERT_TRUE(spinUntil([&] { return http.heldCount() == 1; }));
    pumpEvents(20);
    EXPECT_TRUE(http.requestsTo("/b.png").isEmpty()) << "the second waits for the first's slot";

    http.release("GET", "/a.png");
    ASSERT_TRUE(spinUntil([&] { return first.done() && second.done(); }));
    EXPECT_EQ(first.value().size(), QSize(400, 200));
    EXPECT_EQ(second.value().size(), QSize(30, 30));
}

TEST_F(NetworkImageCacheTest, UndecodableBytesOnDiskAreDroppedAndFetchedAfresh) {
    const QUrl url = http.url("/a.png");
    NetworkImageCache cache(base.path());
    const QString path = runTask(cache.localFile(url));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(picture.left(40)); // the header of a picture, but no picture
    file.close();

    EXPECT_TRUE(failsWith<ValidationException>(cache.image(url, {10, 10})));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(runTask(cache.image(url, {10, 10})).size(), QSize(20, 10));
    EXPECT_EQ(http.requestsTo("/a.png").size(), 2);
}

TEST(NetworkImageProvider, AddressesTravelIntactInsideTheImageSource) {
    const QStringList addresses = {
        "https://cdn.example.org/avatars/u1.png?size=64&sig=a%2Fb+c",
        "http://127.0.0.1:8080/p/%D0%B0%D0%B2%D0%B0%D1%82%D0%B0%D1%80.jpg#frag",
        "https://cdn.example.org/a/../b/image://net/evil",
    };
    for (const QString &address : addresses) {
        const QString source = NetworkImageProvider::sourceFor(address);
        ASSERT_TRUE(source.startsWith("image://net/")) << address.toStdString();
        const QString id = source.mid(QStringLiteral("image://net/").size());
        EXPECT_FALSE(id.contains('/')) << "one path segment, whatever the address holds";
        EXPECT_EQ(NetworkImageProvider::addressOf(id), QUrl(address)) << address.toStdString();
    }
    EXPECT_FALSE(NetworkImageProvider::addressOf("***").isValid());
}

struct NetworkImageViewTest : ::testing::Test {
    QTemporaryDir base;
    FakeHttpServer http;

    NetworkImageViewTest() {
        ServiceLocator::instance().reset();
        ServiceLocator::instance().registerSingleton<NetworkImageCache>(std::make_shared<NetworkImageCache>(base.path()));
        http.route("GET", "/a.png", {200, {}, pictureBytes({400, 200}), true});
        http.route("GET", "/gone.png", {404, {}, {}, true});
    }
    ~NetworkImageViewTest() override { ServiceLocator::instance().reset(); }
};

TEST_F(NetworkImageViewTest, AnImageLoadsAtItsSourceSizeOrEndsInItsErrorState) {
    QmlHarness harness;
    const QByteArray body = "Item {\n"
                            "  property string good\n"
                            "  property string bad\n"
                            "  Image { objectName: 'good'; source: NetworkImages.source(parent.good);\n"
                            "          sourceSize.width: 50; sourceSize.height: 50 }\n"
                            "  Image { objectName: 'bad'; source: NetworkImages.source(parent.bad) }\n"
                            "}\n";
    QQuickItem *root = harness.loadInline(body);
    ASSERT_NE(root, nullptr) << harness.errors().toStdString();
    root->setProperty("good", http.url("/a.png").toString());
    root->setProperty("bad", http.url("/gone.png").toString());

    constexpr int kReady = 1, kError = 3; // QQuickImageBase::Status
    ASSERT_TRUE(spinUntil([&] {
        return harness.property("good", "status").toInt() == kReady && harness.property("bad", "status").toInt() == kError;
    }));
    EXPECT_EQ(harness.property("good", "implicitWidth").toInt(), 100);
    EXPECT_EQ(harness.property("good", "implicitHeight").toInt(), 50);
}

TEST(SaveNetworkImageToDevice, SavesTheCachedPictureOrReportsNothingSaved) {
    QTemporaryDir base;
    QTemporaryDir downloads;
    FakeHttpServer http;
    const QByteArray picture = pictureBytes({20, 20});
    http.route("GET", "/p", {200, {}, picture, true});
    NetworkImageCache cache(base.path());
    FileRevealService reveal;

    const auto saved =
        runTask(saveNetworkImageToDevice("meme", "image/png", http.url("/p"), downloads.path(), cache, reveal));
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(QFileInfo(*saved).fileName(), "meme.png");
    QFile file(*saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), picture);

    EXPECT_FALSE(runTask(saveNetworkImageToDevice("x", "image/png", http.url("/missing"), downloads.path(), cache,
                                                  reveal))
                     .has_value());
    EXPECT_FALSE(runTask(saveNetworkImageToDevice("x", "image/png", QUrl("file:///etc/hostname"), downloads.path(),
                                                  cache, reveal))
                     .has_value());
    // The view that asked is gone by the time the picture is there: nothing is written.
    EXPECT_FALSE(runTask(saveNetworkImageToDevice("late", "image/png", http.url("/p"), downloads.path(), cache, reveal,
                                                  [] { return false; }))
                     .has_value());
    EXPECT_EQ(QDir(downloads.path()).entryList(QDir::Files), QStringList{"meme.png"});
}

} // namespace
