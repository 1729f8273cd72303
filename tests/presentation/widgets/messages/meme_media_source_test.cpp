// Meme pictures in the timeline: their boxes, and addresses other than http(s)
// refused unfetched.
#include "presentation/widgets/messages/meme_media_source.h"

#include "presentation/services/network_image_cache.h"

#include "async_helpers.h"
#include "core/di/service_locator.h"
#include "core/utils/file_utils.h"
#include "fake_http_server.h"
#include "qml_harness.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vintorra;
using vintorra::testing::FakeHttpServer;

TEST(MemeBox, KindsRatiosAndTheAvailableWidth) {
  struct Case {
    const char *type;
    qint64 width, height;
    double available;
    QSizeF box;
  };
  const Case cases[] = {
      {"sticker", 1000, 100, 0, {160, 64}}, // ratio kept at 2.5
      {"meme", 0, 0, 0, {320, 320}},        // no size: square
      {"gif", 240, 135, 0, {320, 180}},
      {"gif", 100, 1000, 0, {160, 320}}, // ratio kept at 0.5
      {"sticker", 256, 256, 0, {160, 160}},
      {"gif", 300, 100, 200, {200, 80}}, // narrower than its box
  };
  for (const Case &c : cases)
    EXPECT_EQ(memeview::boxSize(c.type, c.width, c.height, c.available), c.box)
        << c.type << " " << c.width << "x" << c.height;
}

TEST(MemeMediaSource, OnlyWebAddressesAreFetched) {
  QTemporaryDir dir;
  NetworkImageCache cache(dir.path());
  for (const char *url :
       {"file:///etc/passwd", "qrc:/Vintorra/assets/logo.svg",
        "data:image/gif;base64,R0lGOD", "ftp://x/y.gif", ""}) {
    MemeMediaSource source(&cache);
    source.setUrl(url);
    EXPECT_TRUE(source.failed()) << url;
    EXPECT_FALSE(source.loading()) << url;
    EXPECT_TRUE(source.localUrl().isEmpty()) << url;
  }
  MemeMediaSource web(&cache);
  web.setUrl("http://127.0.0.1:9/x.gif");
  EXPECT_TRUE(web.loading());
  EXPECT_EQ(MemeMediaSource::saveName("../../a", "image/gif"), "a.gif");
}

// While the picture comes the view shows how much came: a share of a known
// total, or only the amount while the total is unknown or smaller than what
// came (the ring spins then). Another picture's download changes nothing.
TEST(MemeMediaSource, TellsTheShareAndAmountOfItsOwnDownload) {
  struct Case {
    qint64 received, total;
    double share;
    QString text;
  };
  const Case cases[] = {
      {1000, 4000, 0.25, FileUtils::formatDownloadProgress(1000, 4000)},
      {1000, -1, -1, FileUtils::formatDownloadProgress(1000)},
      {5000, 4000, -1, FileUtils::formatDownloadProgress(5000, 4000)},
      {0, 0, -1, FileUtils::formatDownloadProgress(0, 0)},
  };
  QTemporaryDir dir;
  NetworkImageCache cache(dir.path());
  MemeMediaSource source(&cache);
  const QUrl address("http://127.0.0.1:9/m.gif");
  source.setUrl(address.toString());
  ASSERT_TRUE(source.loading());
  for (const Case &c : cases) {
    Q_EMIT cache.downloadProgress(address, c.received, c.total);
    EXPECT_DOUBLE_EQ(source.progress(), c.share)
        << c.received << "/" << c.total;
    EXPECT_EQ(source.progressText(), c.text) << c.received << "/" << c.total;
  }
  Q_EMIT cache.downloadProgress(address, 1000, 4000);
  Q_EMIT cache.downloadProgress(QUrl("http://127.0.0.1:9/other.gif"), 3000,
                                4000);
  EXPECT_DOUBLE_EQ(source.progress(), 0.25);
}

// The cache reports a real transfer as it comes; one cut short ends failed,
// never half-shown.
TEST(MemeMediaSource, ADownloadCutShortShowsItsProgressThenFails) {
  QTemporaryDir dir;
  NetworkImageCache cache(dir.path());
  FakeHttpServer server;
  FakeHttpServer::Response answer;
  answer.body = QByteArray(4000, 'x');
  answer.sendOnly = 1000;
  server.route("GET", "/m.gif", answer);

  MemeMediaSource source(&cache);
  QList<double> shares;
  QObject::connect(&source, &MemeMediaSource::progressChanged, [&] {
    if (source.loading())
      shares.append(source.progress());
  });
  source.setUrl(server.url("/m.gif").toString());
  ASSERT_TRUE(vintorra::testing::spinUntil([&] { return !source.loading(); }));
  EXPECT_TRUE(shares.contains(0.25));
  EXPECT_TRUE(source.failed());
  EXPECT_TRUE(source.localUrl().isEmpty());
}

// The view over a picture still coming: the dark box with the ring and the
// amount, over the still's place, at 0 % known (spinning) and at a quarter.
TEST(MemeAttachmentViewProgress, TheRingAndAmountShowWhileThePictureComes) {
  QTemporaryDir dir;
  auto &locator = ServiceLocator::instance();
  locator.reset();
  locator.registerSingleton<NetworkImageCache>(
      std::make_shared<NetworkImageCache>(dir.path()));
  FakeHttpServer server;
  server.hold("GET", "/cat.gif");
  const QString address = server.url("/cat.gif").toString();

  {
    vintorra::testing::QmlHarness harness;
    QQuickItem *root = harness.loadInline(QStringLiteral(R"(
        import QtQuick
        import Vintorra
        Rectangle {
            color: Theme.appColors.surface
            MemeAttachmentView {
                x: 20; y: 20
                meme: ({ type: "gif", width: 240, height: 160, mimeType: "image/gif", title: "Кот",
                         originalUrl: "%1", thumbnailUrl: "" })
            }
        })")
                                              .arg(address)
                                              .toUtf8(),
                                          {400, 260});
    ASSERT_TRUE(root) << harness.errors().toStdString();
    harness.settle();
    ASSERT_TRUE(harness.isShown("memeProgress"));
    EXPECT_EQ(harness.property("memeProgressText", "text").toString(),
              FileUtils::formatDownloadProgress(0));
    harness.saveForReview("meme-progress-spinning");
    Q_EMIT locator.get<NetworkImageCache>().downloadProgress(QUrl(address),
                                                             1000, 4000);
    harness.settle();
    EXPECT_EQ(harness.property("memeProgressText", "text").toString(),
              FileUtils::formatDownloadProgress(1000, 4000));
    harness.saveForReview("meme-progress-quarter");
  }
  server.release("GET", "/cat.gif");
  vintorra::testing::pumpEvents();
  locator.reset();
}
