/*
 * Follows a remote picture from its address to the screen: download, disk copy, decoding at a
 * requested size, the QML image source, the circle cut for avatars and saving to a folder. A fake
 * HTTP server counts requests, so an unchanged count shows that a cache answered and a higher one
 * that the network did. A second cache built over the same temporary folder stands for a later
 * run. Work arrives as coroutine tasks: runTask gives a result or throws the task's exception,
 * while Pending holds a task under way until events have been spun. The QML tests reach the cache
 * through the service locator, which their fixture fills before a harness is made.
 */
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

// One flat colour keeps a pixel check valid at whatever size the picture is decoded. PNG is
// lossless, so colours can be compared exactly; a lossy format would need a tolerance.
QByteArray pictureBytes(QSize size, const char *format = "PNG", QColor colour = QColor("#2BA9B3")) {
    return filledImage(size, colour, format, QImage::Format_RGB32);
}

// Gives bare file names, so callers join them with diskFolder() before removing anything. A folder
// that does not exist also gives an empty list.
QStringList cachedFiles(const NetworkImageCache &cache) {
    return QDir(cache.diskFolder()).entryList(QDir::Files | QDir::NoDotAndDotDot);
}

// True when the task throws E or a type derived from it; a normal result and an exception of
// another type both give false. The signature is the same for every E, so an instance fits the
// plain function pointer in the failures table.
template <typename E>
bool failsWith(QCoro::Task<QImage> task) {
    try {
        // A task can be moved but not copied. The picture it yields is dropped, as the caller asks
        // about the failure alone.
        runTask(std::move(task));
    } catch (const E &) {
        return true;
    } catch (...) {
    }
    return false;
}

// The expected sizes follow one rule: scale by the larger of the two side ratios, at most 1. For
// 400x200 in 100x100 the ratios are 0.25 and 0.5, so 0.5 gives 200x100. For 10000x1 in 10x10 they
// are 0.001 and 10, and the cap leaves the picture as it is.
TEST(NetworkImageDecodedSize, CoversTheRequestWithoutEnlarging) {
    struct Case {
        QSize source, requested, expected;
    };
    // An empty {} request is QSize's invalid -1 by -1, while a free side is written as 0; neither
    // may count as a ratio.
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

// googletest builds a new fixture for each test, so folder, server and request counts start fresh.
// The picture is twice as wide as high, which makes a square request's expected result easy to
// read: 50x50 gives 100x50.
struct NetworkImageCacheTest : ::testing::Test {
    QTemporaryDir base;
    FakeHttpServer http;
    QByteArray picture = pictureBytes({400, 200});

    // Members are initialised before this body runs, so picture already holds its bytes when the
    // route takes them.
    NetworkImageCacheTest() { http.route("GET", "/a.png", {200, {}, picture, true}); }
};

TEST_F(NetworkImageCacheTest, DecodesAtTheRequestedSizeAndDownloadsEachAddressOnce) {
    NetworkImageCache cache(base.path());
    const QUrl url = http.url("/a.png");

    // Three views ask at once: one transfer, every one of them gets its picture.
    Pending<QImage> small(cache.image(url, {50, 50}));
    // Same address and size as the first request, while the next one shares the address alone. The
    // single transfer counted below therefore shows that requests join by address, whatever size
    // they ask for.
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
    // Height 20 of 200 is a tenth, hence 40x20. That size was not asked for before, so it had to
    // be decoded anew, yet without a second download.
    EXPECT_EQ(http.requestsTo("/a.png").size(), 1);
    // Three sizes have been decoded by now, but the disk holds one file: it keeps the download,
    // not the scaled versions.
    EXPECT_EQ(cachedFiles(cache).size(), 1);

    // A size already decoded comes from memory, even with the disk copy gone.
    for (const QString &name : cachedFiles(cache)) QFile::remove(QDir(cache.diskFolder()).filePath(name));
    // With the file removed, a miss in memory would have to download again and the count below
    // would be 2.
    EXPECT_EQ(runTask(cache.image(url, {50, 50})).size(), QSize(100, 50));
    EXPECT_EQ(http.requestsTo("/a.png").size(), 1);
}

TEST_F(NetworkImageCacheTest, ALaterRunFindsTheDownloadedPictureOnDisk) {
    const QUrl url = http.url("/a.png");
    QString firstPath;
    {
        NetworkImageCache first(base.path());
        firstPath = runTask(first.localFile(url));
        // Downloads lie directly in image_cache under the base folder handed to the constructor.
        EXPECT_EQ(QFileInfo(firstPath).absolutePath(), QDir(base.filePath("image_cache")).absolutePath());
    }
    NetworkImageCache second(base.path());
    // The same path from another instance means the file name depends on the address and not on
    // the run; otherwise a later run could not find it.
    EXPECT_EQ(runTask(second.localFile(url)), firstPath);
    EXPECT_EQ(runTask(second.image(url, {20, 20})).size(), QSize(40, 20));
    EXPECT_EQ(http.requestsTo("/a.png").size(), 1);
}

TEST_F(NetworkImageCacheTest, AddressesOtherThanHttpAreRefusedBeforeAnyWork) {
    NetworkImageCache cache(base.path());
    // Covers other schemes, an http address without a host, text without a scheme and an empty
    // string.
    const QStringList refused = {"file:///etc/passwd", "ftp://127.0.0.1/a.png", "http:///a.png", "qrc:/Vintorra/a.png",
                                 "data:image/png;base64,AAAA", "not an address", ""};
    for (const QString &address : refused) {
        EXPECT_FALSE(NetworkImageCache::isSupportedUrl(QUrl(address))) << address.toStdString();
        // The call to image() is evaluated outside failsWith's try block, so the refusal has to
        // come from running the task. An exception thrown by the call itself would escape and fail
        // the test.
        EXPECT_TRUE(failsWith<ValidationException>(cache.image(QUrl(address), {10, 10}))) << address.toStdString();
        EXPECT_TRUE(NetworkImageProvider::sourceFor(address).isEmpty()) << address.toStdString();
    }
    EXPECT_TRUE(http.requests().isEmpty());
    // QUrl lowers the scheme while parsing, so capitals in an address do not matter.
    EXPECT_TRUE(NetworkImageCache::isSupportedUrl(QUrl("HTTPS://cdn.example.org/a.png")));
}

TEST_F(NetworkImageCacheTest, FailuresLeaveNothingBehindAndTheNextRequestTriesAgain) {
    struct Case {
        const char *what;
        FakeHttpServer::Response response;
        bool (*check)(QCoro::Task<QImage>);
    };
    // Half of the bytes still begin with a PNG signature, so a look at the start alone would
    // accept them.
    QByteArray truncated = picture.left(picture.size() / 2);
    const Case cases[] = {
        {"an error status", {404, {}, "no such picture", true}, &failsWith<HttpApiException>},
        {"a server error", {503, {}, {}, true}, &failsWith<HttpApiException>},
        {"a body that is no picture", {200, {}, "<html>login</html>", true}, &failsWith<ValidationException>},
        {"a picture cut short", {200, {}, truncated, true}, &failsWith<ValidationException>},
    };
    // The cases share one server, so each gets its own path to keep the request counts apart.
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
        // One request for the failure and one for the retry.
        EXPECT_EQ(http.requestsTo(path).size(), 2) << c.what;
        // The cases also share the base folder. Were this picture left there, the next case's
        // check that a failure leaves no file would fail.
        for (const QString &name : cachedFiles(cache)) QFile::remove(QDir(cache.diskFolder()).filePath(name));
    }
}

TEST_F(NetworkImageCacheTest, AnOversizedTransferIsStopped) {
    NetworkImageCacheLimits limits;
    // One byte below the encoded size, so the body is over the limit by the smallest possible
    // amount. The limit concerns transferred bytes, not decoded pixels.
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
    // A held request has reached the server, so the first transfer now occupies the one slot.
    ASSERT_TRUE(spinUntil([&] { return http.heldCount() == 1; }));
    // Gives a second transfer time to show itself. Checked at once, the list could be empty merely
    // because the request had not arrived yet.
    pumpEvents(20);
    EXPECT_TRUE(http.requestsTo("/b.png").isEmpty()) << "the second waits for the first's slot";

    // The answer frees the slot, and the waiting download starts without being asked for again.
    http.release("GET", "/a.png");
    ASSERT_TRUE(spinUntil([&] { return first.done() && second.done(); }));
    EXPECT_EQ(first.value().size(), QSize(400, 200));
    EXPECT_EQ(second.value().size(), QSize(30, 30));
}

// The pictures are the signed-in user's: a sign-out forgets the decoded ones and removes the
// downloaded ones (also those of an earlier run), and a download on its way keeps nothing.
TEST_F(NetworkImageCacheTest, ASignOutEmptiesBothCaches) {
    {
        // This cache is gone before the next is built, so its file is known to the later one
        // through the folder alone.
        NetworkImageCache earlierRun(base.path());
        runTask(earlierRun.localFile(http.url("/a.png")));
    }
    NetworkImageCache cache(base.path());
    http.route("GET", "/b.png", {200, {}, pictureBytes({30, 30}), true});
    EXPECT_EQ(runTask(cache.image(http.url("/b.png"), {30, 30})).size(), QSize(30, 30));
    // One file from the earlier run and one from this run; without both, the empty folder after
    // the sign-out would prove less.
    ASSERT_EQ(cachedFiles(cache).size(), 2);
    http.route("GET", "/c.png", {200, {}, pictureBytes({20, 20}), true});
    http.hold("GET", "/c.png");
    Pending<QImage> onItsWay(cache.image(http.url("/c.png"), {}));
    // The transfer must be under way before the sign-out, or the test would cover a download that
    // had not begun.
    ASSERT_TRUE(spinUntil([&] { return http.heldCount() == 1; }));

    // Completes while /c.png is still unanswered, so a sign-out does not wait for running
    // transfers.
    runTask(cache.resetForSignOut());
    EXPECT_TRUE(cachedFiles(cache).isEmpty());
    http.release("GET", "/c.png");
    ASSERT_TRUE(spinUntil([&] { return onItsWay.done(); }));
    EXPECT_TRUE(onItsWay.failed()) << "the picture was the signed-out user's";
    EXPECT_TRUE(cachedFiles(cache).isEmpty());

    // Asked again, a picture is fetched again: nothing was kept in memory either.
    EXPECT_EQ(runTask(cache.image(http.url("/b.png"), {30, 30})).size(), QSize(30, 30));
    // A picture left in memory would have answered and kept the count at 1. The cache stays usable
    // after the reset and stores the new download.
    EXPECT_EQ(http.requestsTo("/b.png").size(), 2);
    EXPECT_EQ(cachedFiles(cache).size(), 1);
}

TEST_F(NetworkImageCacheTest, UndecodableBytesOnDiskAreDroppedAndFetchedAfresh) {
    const QUrl url = http.url("/a.png");
    NetworkImageCache cache(base.path());
    // Downloads without leaving a decoded picture in memory, so the later image() call has to read
    // the file that is spoiled here.
    const QString path = runTask(cache.localFile(url));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The PNG signature takes 8 bytes and the header chunk 25, so 40 bytes tell the picture's size
    // but hold no pixels.
    file.write(picture.left(40)); // the header of a picture, but no picture
    // Closing flushes the bytes to disk before the cache reads them.
    file.close();

    // The request that meets the bad file fails and removes it; it does not download again itself.
    // The next request does, which makes two in all.
    EXPECT_TRUE(failsWith<ValidationException>(cache.image(url, {10, 10})));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(runTask(cache.image(url, {10, 10})).size(), QSize(20, 10));
    EXPECT_EQ(http.requestsTo("/a.png").size(), 2);
}

TEST(NetworkImageProvider, AddressesTravelIntactInsideTheImageSource) {
    // The addresses hold characters that URL handling could alter: percent escapes, a fragment,
    // dot segments and the provider's own prefix.
    const QStringList addresses = {
        "https://cdn.example.org/avatars/u1.png?size=64&sig=a%2Fb+c",
        "http://127.0.0.1:8080/p/%D0%B0%D0%B2%D0%B0%D1%82%D0%B0%D1%80.jpg#frag",
        "https://cdn.example.org/a/../b/image://net/evil",
    };
    for (const QString &address : addresses) {
        const QString source = NetworkImageProvider::sourceFor(address);
        ASSERT_TRUE(source.startsWith("image://net/")) << address.toStdString();
        // The part after the prefix is the id that Qt hands to an image provider.
        const QString id = source.mid(QStringLiteral("image://net/").size());
        EXPECT_FALSE(id.contains('/')) << "one path segment, whatever the address holds";
        EXPECT_EQ(NetworkImageProvider::addressOf(id), QUrl(address)) << address.toStdString();
    }
    // An id that cannot be decoded gives an invalid address, not some other picture.
    EXPECT_FALSE(NetworkImageProvider::addressOf("***").isValid());
}

struct NetworkImageViewTest : ::testing::Test {
    QTemporaryDir base;
    FakeHttpServer http;

    NetworkImageViewTest() {
        // The locator is shared by the whole process, so services left by an earlier test are
        // dropped first.
        ServiceLocator::instance().reset();
        ServiceLocator::instance().registerSingleton<NetworkImageCache>(std::make_shared<NetworkImageCache>(base.path()));
        http.route("GET", "/a.png", {200, {}, pictureBytes({400, 200}), true});
        http.route("GET", "/gone.png", {404, {}, {}, true});
    }
    // Runs before the members are destroyed, so the locator lets go of the cache while its folder
    // still exists.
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
    // The items load with both addresses empty; setting a property re-evaluates the source
    // binding, and that starts the load.
    root->setProperty("good", http.url("/a.png").toString());
    root->setProperty("bad", http.url("/gone.png").toString());

    constexpr int kReady = 1, kError = 3; // QQuickImageBase::Status
    ASSERT_TRUE(spinUntil([&] {
        return harness.property("good", "status").toInt() == kReady && harness.property("bad", "status").toInt() == kError;
    }));
    // The covering rule holds through QML too: sourceSize 50x50 on a 400x200 picture gives 100x50.
    EXPECT_EQ(harness.property("good", "implicitWidth").toInt(), 100);
    EXPECT_EQ(harness.property("good", "implicitHeight").toInt(), 50);
}

// Round avatars draw the picture cache's circle cut as a plain image: under the software renderer
// (the tests', and any machine's without a GPU) the picture shows in the middle and the corners
// stay clear. A shader mask drew nothing there.
TEST_F(NetworkImageViewTest, RoundAvatarsShowTheirPictureInACircleOnTheSoftwareRenderer) {
    const QColor pictureColour("#C0392B");
    http.route("GET", "/face.png", {200, {}, pictureBytes({300, 200}, "PNG", pictureColour), true});
    QmlHarness harness;
    const QByteArray body = "Rectangle {\n"
                            "  color: '#00FF00'\n"
                            "  property string address\n"
                            "  UserAvatar { objectName: 'user'; x: 10; y: 10; size: 64; name: 'Анна Б'; url: parent.address }\n"
                            "  SpaceAvatar { objectName: 'space'; x: 100; y: 10; size: 64; name: 'Команда';\n"
                            "                avatarUrl: parent.address }\n"
                            "  MemberProfilePanel { objectName: 'panel'; x: 200; y: 0; width: 320; height: 400;\n"
                            "    profile: ({ userId: 'u1', displayName: 'Анна', avatarUrl: parent.address }) }\n"
                            "}\n";
    QQuickItem *root = harness.loadInline(body, {560, 420});
    ASSERT_NE(root, nullptr) << harness.errors().toStdString();
    root->setProperty("address", http.url("/face.png").toString());
    ASSERT_TRUE(spinUntil([&] {
        return harness.property("userAvatarPicture", "ready").toBool() &&
               harness.property("spaceAvatarPicture", "ready").toBool() &&
               harness.property("memberAvatarPicture", "ready").toBool();
    }));
    harness.settle();
    const QImage shot = harness.window()->grabWindow();
    for (const char *name : {"userAvatarPicture", "spaceAvatarPicture", "memberAvatarPicture"}) {
        QQuickItem *picture = harness.find(name);
        ASSERT_TRUE(picture) << name;
        // Scene coordinates serve as pixel positions in the grabbed image, which holds at a device
        // pixel ratio of 1.
        const QRectF box = picture->mapRectToScene(QRectF(0, 0, picture->width(), picture->height()));
        EXPECT_EQ(shot.pixelColor(box.center().toPoint()), pictureColour) << name;
        // Each corner shows what lies beside the avatar: the picture's corners are clear.
        for (const QPointF corner : {box.topLeft() + QPointF(2, 2), box.topRight() + QPointF(-3, 2),
                                     box.bottomLeft() + QPointF(2, -3), box.bottomRight() + QPointF(-3, -3)}) {
            // Same row, three pixels outside the box on the corner's side: for a box from x 10,
            // the pixel at 12 is compared with the one at 7.
            const QPointF beside(corner.x() < box.center().x() ? box.left() - 3 : box.right() + 3, corner.y());
            const QColor seen = shot.pixelColor(corner.toPoint());
            EXPECT_NE(seen, pictureColour) << name << " corner " << corner.x() << "," << corner.y();
            // Compared with its neighbour and not with the green, because the panel may draw a
            // background of its own.
            EXPECT_EQ(seen, shot.pixelColor(beside.toPoint())) << name << " corner " << corner.x() << "," << corner.y();
        }
    }
}

TEST(NetworkImageCircle, CutsTheCentredSquareToACircleWithClearCorners) {
    // Three bands across a wide picture: the circle must come from the middle one.
    QImage bands(300, 100, QImage::Format_ARGB32);
    // Blue stays in columns 0 to 99, red fills 100 to 199 and green 200 to 299, so the centred
    // 100x100 square is red throughout.
    bands.fill(Qt::blue);
    for (int y = 0; y < 100; ++y)
        for (int x = 100; x < 300; ++x) bands.setPixelColor(x, y, x < 200 ? QColor(Qt::red) : QColor(Qt::green));
    // A quarter turn makes it 100x300 with red still in the middle, which tests the cut along the
    // other axis.
    QImage tall = bands.transformed(QTransform().rotate(90));
    struct Case {
        const char *what;
        QImage picture;
        QSize requested;
        int side;
    };
    // The side follows the request: a single given side decides alone, and with none the picture's
    // shorter side is taken, here 100.
    const Case cases[] = {
        {"wide, asked for 50", bands, {50, 50}, 50},
        {"tall, asked for 64", tall, {64, 64}, 64},
        {"wide, nothing asked", bands, {}, 100},
        {"wide, one side asked", bands, {40, 0}, 40},
        {"small picture, larger circle", bands.scaled(30, 10), {60, 60}, 60},
    };
    for (const Case &c : cases) {
        const QImage round = circlePicture(c.picture, c.requested);
        ASSERT_EQ(round.size(), QSize(c.side, c.side)) << c.what;
        const int mid = c.side / 2;
        EXPECT_EQ(round.pixelColor(mid, mid), QColor(Qt::red)) << c.what;
        // Just inside the rim all round: still the middle band, so the square was taken from the
        // picture's middle (a small picture is enlarged, which blurs the band's edges: centre only).
        if (c.picture.width() >= c.side || c.picture.height() >= c.side) {
            // The ends of both axes, three pixels in: for side 50, x is 3 and 46. A square taken
            // off centre would show blue or green at one of them.
            for (const QPoint rim : {QPoint(3, mid), QPoint(c.side - 4, mid), QPoint(mid, 3), QPoint(mid, c.side - 4)})
                EXPECT_EQ(round.pixelColor(rim), QColor(Qt::red)) << c.what << " at " << rim.x() << "," << rim.y();
        }
        // For side 50 a corner pixel's centre lies about 34.6 from the middle, well beyond the
        // radius of 25.
        for (const QPoint corner : {QPoint(0, 0), QPoint(c.side - 1, 0), QPoint(0, c.side - 1), QPoint(c.side - 1, c.side - 1)})
            EXPECT_EQ(round.pixelColor(corner).alpha(), 0) << c.what;
    }
    EXPECT_TRUE(circlePicture(QImage(), {40, 40}).isNull());
}

// The outcome is an optional path: a failed download, a refused address and a vanished view all
// give an empty one, where the cache itself would throw for the first two.
TEST(SaveNetworkImageToDevice, SavesTheCachedPictureOrReportsNothingSaved) {
    QTemporaryDir base;
    QTemporaryDir downloads;
    FakeHttpServer http;
    const QByteArray picture = pictureBytes({20, 20});
    // The address has no extension, so the .png in the saved name comes from the title and MIME
    // type passed in.
    http.route("GET", "/p", {200, {}, picture, true});
    NetworkImageCache cache(base.path());
    FileRevealService reveal;

    const auto saved =
        runTask(saveNetworkImageToDevice("meme", "image/png", http.url("/p"), downloads.path(), cache, reveal));
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(QFileInfo(*saved).fileName(), "meme.png");
    QFile file(*saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The saved file is the download byte for byte, not a picture encoded again.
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
    // One listing at the end covers the three unsuccessful calls. The picture for "late" was
    // already cached, so the callback's false is what kept it from being written.
    EXPECT_EQ(QDir(downloads.path()).entryList(QDir::Files), QStringList{"meme.png"});
}

} // namespace
