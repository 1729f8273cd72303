// Meme pictures in the timeline: their boxes, and addresses other than http(s) refused unfetched.
#include "presentation/widgets/messages/meme_media_source.h"

#include "presentation/services/network_image_cache.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vintorra;

TEST(MemeBox, KindsRatiosAndTheAvailableWidth) {
    struct Case {
        const char *type;
        qint64 width, height;
        double available;
        QSizeF box;
    };
    const Case cases[] = {
        {"sticker", 1000, 100, 0, {160, 64}},   // ratio kept at 2.5
        {"meme", 0, 0, 0, {320, 320}},          // no size: square
        {"gif", 240, 135, 0, {320, 180}},
        {"gif", 100, 1000, 0, {160, 320}},      // ratio kept at 0.5
        {"sticker", 256, 256, 0, {160, 160}},
        {"gif", 300, 100, 200, {200, 80}},      // narrower than its box
    };
    for (const Case &c : cases)
        EXPECT_EQ(memeview::boxSize(c.type, c.width, c.height, c.available), c.box) << c.type << " " << c.width << "x" << c.height;
}

TEST(MemeMediaSource, OnlyWebAddressesAreFetched) {
    QTemporaryDir dir;
    NetworkImageCache cache(dir.path());
    for (const char *url : {"file:///etc/passwd", "qrc:/Vintorra/assets/logo.svg", "data:image/gif;base64,R0lGOD", "ftp://x/y.gif", ""}) {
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
