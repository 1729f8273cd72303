// The devservice's meme catalogue through the client's own repository: paging, search, favourites
// and recent items per user, and the generated pictures from the HTTP side.
#include "devservice_test_fixture.h"

#include "core/logging/api_logger.h"
#include "data/repositories/meme_repository_impl.h"

#include <QBuffer>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

// Reads the meme catalogue over the socket through the client's repository, and fetches the
// pictures it lists over plain HTTP. The repository is bound to a client that starts out
// unconnected, so a test calls signUp before its first request. A second user needs a client and a
// repository of their own, because favourites and recent items follow the signed-in account.
struct DevServiceMemesTest : DevServiceFixture {
    ApiLogger logger;
    std::unique_ptr<WebSocketClientImpl> client = newClient();
    MemeRepositoryImpl memes{*client, config, logger};
    QNetworkAccessManager network;

    void signUp(WebSocketClientImpl &c, const QString &name) {
        const QJsonObject reply = payloadOf(authRequest(
            c, "auth.register",
            {{"username", name}, {"email", name + "@example.org"}, {"password", "password-" + name}, {"device_name", name}}));
        runTask(c.connect(config.wsUrl, reply.value("access_token").toString()));
    }
    // Spins the event loop until the reply is finished. A failed request gives an empty array,
    // which the last check of the picture test relies on.
    QByteArray get(const QString &url) {
        QNetworkReply *reply = network.get(QNetworkRequest(QUrl(url)));
        spinUntil([&] { return reply->isFinished(); });
        const QByteArray body = reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
        reply->deleteLater();
        return body;
    }
};

TEST_F(DevServiceMemesTest, ListsPagesSearchesAndKeepsFavouritesAndRecentPerUser) {
    signUp(*client, "mira");
    const MemePageResult first = runTask(memes.getTrending("gifs", 1));
    // A full page is 24 items, and the catalogue's gifs run over into a second page that is also
    // the last.
    EXPECT_EQ(first.items.size(), 24);
    EXPECT_TRUE(first.hasMore);
    const MemePageResult second = runTask(memes.getTrending("gifs", 2));
    EXPECT_FALSE(second.hasMore);
    EXPECT_GT(second.items.size(), 0);
    for (const ContentItem &i : first.items + second.items) EXPECT_EQ(i.contentType, MemeContentType::gif);

    const MemePageResult cats = runTask(memes.search("stickers", "кот", 1));
    ASSERT_FALSE(cats.items.isEmpty());
    for (const ContentItem &i : cats.items) {
        EXPECT_EQ(i.contentType, MemeContentType::sticker);
        // The query is in lower case while the title is checked for a capital letter, so the
        // search has to ignore case; a matching tag counts as well.
        EXPECT_TRUE(i.title.contains("Кот") || i.tags.contains("кот")) << i.title.toStdString();
    }
    EXPECT_TRUE(runTask(memes.search("gifs", "no-such-thing", 1)).items.isEmpty());
    EXPECT_FALSE(runTask(memes.getCategories("gifs")).isEmpty());

    const QString id = first.items.at(2).id;
    // The call returns the new state: true here, false when the same item is toggled again at the
    // end.
    EXPECT_TRUE(runTask(memes.toggleFavorite(id)));
    // Looks the item up by position, so the listing has to keep its order between calls.
    EXPECT_TRUE(runTask(memes.getTrending("gifs", 1)).items.at(2).isFavorite);
    runTask(memes.recordUsage(id));
    // The sticker is used after the gif, yet the recent gifs below hold one item, so the recent
    // list is kept apart by kind.
    runTask(memes.recordUsage(cats.items.first().id));
    const QList<ContentItem> recentGifs = runTask(memes.getRecent("gifs"));
    ASSERT_EQ(recentGifs.size(), 1);
    EXPECT_EQ(recentGifs.first().id, id);

    // Another user has favourites of their own.
    auto other = newClient();
    signUp(*other, "oleg");
    MemeRepositoryImpl theirs{*other, config, logger};
    EXPECT_FALSE(runTask(theirs.getTrending("gifs", 1)).items.at(2).isFavorite);
    EXPECT_TRUE(runTask(theirs.getRecent("gifs")).isEmpty());
    EXPECT_FALSE(runTask(memes.toggleFavorite(id)));
}

TEST_F(DevServiceMemesTest, ServesAnimatedGifsAndStillStickersOfTheListedSize) {
    signUp(*client, "mira");
    const ContentItem gif = runTask(memes.getTrending("gifs", 1)).items.first();
    const ContentItem sticker = runTask(memes.getTrending("stickers", 1)).items.first();
    for (const ContentItem &item : {gif, sticker}) {
        // QBuffer reads from this array without copying it, so it has to outlive the reader.
        QByteArray bytes = get(item.originalUrl);
        QBuffer buffer(&bytes);
        QImageReader reader(&buffer);
        // No format is given to the reader, so it is detected from the bytes and not taken from
        // the listing.
        EXPECT_EQ(reader.format(), item.mimeType == "image/gif" ? "gif" : "png") << item.originalUrl.toStdString();
        EXPECT_EQ(reader.size(), QSize(int(item.width), int(item.height))) << item.originalUrl.toStdString();
        if (item.contentType == MemeContentType::gif) {
            EXPECT_GT(reader.imageCount(), 1);
            const QImage firstFrame = reader.read();
            // A second read() moves on to the next frame of the animation.
            const QImage secondFrame = reader.read();
            EXPECT_FALSE(firstFrame.isNull());
            EXPECT_FALSE(secondFrame.isNull());
            EXPECT_NE(firstFrame, secondFrame);  // it moves
        } else {
            EXPECT_TRUE(reader.read().hasAlphaChannel());
        }
        EXPECT_FALSE(QImage::fromData(get(item.thumbnailUrl)).isNull());
    }
    // One extra letter makes an address that names no picture.
    EXPECT_TRUE(get(gif.originalUrl + "x").isEmpty());
}

} // namespace
