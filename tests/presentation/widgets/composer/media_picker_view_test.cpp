// The composer's emoji button and its media panel in the harness, over the real meme area and a
// scripted service: tabs load once, the heart only marks, a picked GIF rides with the message, an
// unavailable meme service leaves emoji alone.
#include "presentation/providers/messages_fixture.h"
#include "presentation/services/draft_service.h"
#include "presentation/widgets/composer/media_picker_model.h"
#include "presentation/widgets/composer/message_composer_model.h"

#include "composition/modules.h"
#include "core/config/api_config.h"
#include "core/di/service_locator.h"
#include "qml_harness.h"
#include "support/async_helpers.h"

#include <QJsonArray>
#include <QQuickItem>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

// Ids count from 1, so the first GIF is "gif1" and its URLs end in gif1.gif and gif1.png. has_more
// is false, which makes this page the whole catalogue.
QJsonObject catalogue(const QString &kind, int count) {
    QJsonArray items;
    for (int i = 1; i <= count; ++i)
        items.append(QJsonObject{{"id", kind + QString::number(i)},
                                 {"content_type", kind == "gif" ? "gif" : "sticker"},
                                 {"title", kind + " " + QString::number(i)},
                                 {"original_url", "https://memes.example/" + kind + QString::number(i) + ".gif"},
                                 {"thumbnail_url", "https://memes.example/" + kind + QString::number(i) + ".png"},
                                 {"width", 240},
                                 {"height", 135},
                                 {"mime_type", "image/gif"}});
    return {{"items", items}, {"page", 1}, {"has_more", false}};
}

// Holds the objects that the locator hands out, next to the harness that shows the input. The
// locator only borrows them, so it must be emptied before the fixture's members go, which TearDown
// does.
class MediaPickerView : public MessagesFixture {
protected:
    DraftService drafts;
    ApiConfig config;
    std::unique_ptr<QmlHarness> harness;

    void SetUp() override {
        MessagesFixture::SetUp();
        history.fill("c1", 1, 3);
        client.replyWith("message.send", QJsonObject{{"message", messageJson("s1", 5, "me", "c1", "")}});
        // One handler serves both meme tabs and picks the answer from the request. The request
        // says "gifs" in the plural while the items say "gif", and the differing sizes (6 and 2)
        // tell the two catalogues apart.
        client.setHandler("meme.trending", [](const auto &r) {
            const bool gifs = r.payload->value("content_type") == "gifs";
            return QJsonObject{{"payload", catalogue(gifs ? "gif" : "sticker", gifs ? 6 : 2)}};
        });
        client.replyWith("meme.toggle_favorite", QJsonObject{{"is_favorite", true}});
        auto &locator = ServiceLocator::instance();
        // The locator is one instance for the whole process, so whatever was registered before is
        // dropped first.
        locator.reset();
        // The empty deleters here and below keep the shared pointers from deleting objects that
        // the fixture owns; with the default deleter, the reset in TearDown would delete a member
        // of the fixture.
        locator.registerSingleton<Clock>(std::shared_ptr<Clock>(&clock, [](Clock *) {}));
        locator.registerSingleton<MessagesProvider>(std::shared_ptr<MessagesProvider>(provider.get(), [](MessagesProvider *) {}));
        locator.registerSingleton<DraftService>(std::shared_ptr<DraftService>(&drafts, [](DraftService *) {}));
        locator.registerSingleton<WebSocketClient>(std::shared_ptr<WebSocketClient>(&client, [](WebSocketClient *) {}));
        locator.registerSingleton<ApiConfig>(std::shared_ptr<ApiConfig>(&config, [](ApiConfig *) {}));
        locator.registerSingleton<ApiLogger>(std::shared_ptr<ApiLogger>(&logger, [](ApiLogger *) {}));
        harness = std::make_unique<QmlHarness>();
        open();
    }
    // The harness goes first, so that its QML objects are destroyed while the services are still
    // registered.
    void TearDown() override {
        harness.reset();
        ServiceLocator::instance().reset();
    }

    // The meme area has to be registered before the QML loads, and withMemes = false leaves it out
    // to get the emoji-only panel. A failed ASSERT in here returns from this helper alone, and the
    // test that called it runs on.
    void show(bool withMemes = true) {
        if (withMemes) registerMemeDependencies(ServiceLocator::instance());
        QQuickItem *root = harness->loadInline("Rectangle { color: Theme.components.pageBackground\n"
                                               "  MessageInput { objectName: \"input\"; width: parent.width } }",
                                               QSize(900, 420));
        ASSERT_TRUE(root) << harness->errors().toStdString();
        harness->settle();
    }
    // Needs show() to have loaded the input, as the result of find() is used unchecked.
    MessageComposerModel *composer() const {
        return qvariant_cast<MessageComposerModel *>(harness->find("input")->property("composer"));
    }
    // Null while no panel is found, so tests assert it before they look inside.
    MediaPickerModel *picker() const {
        QQuickItem *panel = harness->find("mediaPickerPanel");
        return panel ? qvariant_cast<MediaPickerModel *>(panel->property("picker")) : nullptr;
    }
    // Pumping the events after the click lets scripted answers arrive, and settling then brings
    // the view up to date before the next expectation.
    void click(const QString &name) {
        harness->click(name);
        pumpEvents();
        harness->settle();
    }
};

} // namespace

TEST_F(MediaPickerView, ATabLoadsItsCatalogueOnceAndAPickedGifGoesWithTheMessage) {
    show();
    click("emojiToggle");
    ASSERT_TRUE(harness->isShown("mediaPickerPanel"));
    EXPECT_TRUE(harness->isShown("mediaTabBar"));
    EXPECT_TRUE(harness->isShown("emojiTab"));
    EXPECT_EQ(client.count("meme.trending"), 0);  // nothing before a meme tab opens

    // An emoji of the emoji tab goes into the field; the panel stays for the next one.
    QMetaObject::invokeMethod(harness->find("emojiTab"), "selected", Q_ARG(QString, QStringLiteral("😀")));
    harness->settle();
    EXPECT_EQ(harness->property("composerField", "text").toString(), "😀");
    EXPECT_TRUE(harness->isShown("mediaPickerPanel"));

    // Going from the GIFs to the emoji and back must not ask again: three clicks, one request.
    click("mediaTab1");
    click("mediaTab0");
    click("mediaTab1");
    ASSERT_EQ(client.count("meme.trending"), 1);
    EXPECT_EQ(client.requestsOf("meme.trending").first().payload->value("content_type"), "gifs");
    EXPECT_TRUE(harness->isShown("memeGrid"));
    click("mediaTab2");
    EXPECT_EQ(client.requestsOf("meme.trending").last().payload->value("content_type"), "stickers");
    // Two requests in all now, one for each catalogue; coming back to the GIFs after the stickers
    // adds none.
    click("mediaTab1");
    EXPECT_EQ(client.count("meme.trending"), 2);
    harness->saveForReview("media-panel-gifs");

    // The heart marks the item and picks nothing.
    click("memeHeart");
    EXPECT_EQ(client.count("meme.toggle_favorite"), 1);
    // The scripted answer says is_favorite is true, and the mark is read from the picker's own
    // item, not from the answer.
    EXPECT_TRUE(picker()->gifs()->item("gif1")->isFavorite);
    EXPECT_TRUE(composer()->memeChips().isEmpty());
    EXPECT_TRUE(harness->isShown("mediaPickerPanel"));

    click("memeCellArea");
    EXPECT_FALSE(harness->find("mediaPickerPanel"));  // a pick closes the panel
    ASSERT_EQ(composer()->pendingMemes().size(), 1);
    EXPECT_EQ(composer()->pendingMemes().first().itemId, "gif1");
    // The pick is known by its item id alone; no file id belongs to it at this point.
    EXPECT_TRUE(composer()->pendingMemes().first().fileId.isEmpty());
    // The pick itself reports the use, before anything is sent.
    ASSERT_EQ(client.count("meme.record_usage"), 1);
    EXPECT_EQ(client.requestsOf("meme.record_usage").first().payload->value("item_id"), "gif1");
    EXPECT_TRUE(harness->isShown("memeChip"));
    EXPECT_TRUE(composer()->canSend());
    harness->saveForReview("composer-with-meme");

    // The emoji typed at the start is still in the field, so the text and the GIF leave in one
    // message.
    runTask(composer()->sendNow());
    EXPECT_EQ(payloadsOf("message.send").last().value("text"), "😀");
    const QJsonArray attachments = payloadsOf("message.send").last().value("attachments").toArray();
    ASSERT_EQ(attachments.size(), 1);
    const QJsonObject meme = attachments.first().toObject();
    EXPECT_EQ(meme.value("type"), "meme");
    EXPECT_EQ(meme.value("item_id"), "gif1");
    EXPECT_EQ(meme.value("content_type"), "gif");
    EXPECT_EQ(meme.value("original_url"), "https://memes.example/gif1.gif");
    // What was sent must not ride along with the next message.
    EXPECT_TRUE(composer()->pendingMemes().isEmpty());
}

// With no meme dependencies registered the panel still opens and has a picker, but memesEnabled()
// is false and the tab bar stays away.
TEST_F(MediaPickerView, EmojiAloneWithoutTheMemeArea) {
    show(false);
    click("emojiToggle");
    ASSERT_TRUE(picker());
    EXPECT_FALSE(picker()->memesEnabled());
    EXPECT_FALSE(harness->isShown("mediaTabBar"));
    EXPECT_TRUE(harness->isShown("emojiTab"));
}

TEST_F(MediaPickerView, AnUnavailableMemeServiceFallsBackToEmoji) {
    // Takes the place of the handler from SetUp for this test, so the first request of a meme tab
    // fails.
    client.replyWith("meme.trending", QJsonObject{{"error", "providers down"}, {"code", "SERVICE_UNAVAILABLE"}});
    show();
    click("emojiToggle");
    ASSERT_TRUE(picker());
    // The tabs are there at first, because the failure only shows once a meme tab asks for its
    // catalogue.
    EXPECT_TRUE(harness->isShown("mediaTabBar"));
    click("mediaTab1");
    EXPECT_FALSE(harness->isShown("mediaTabBar"));
    // The picker itself goes back to tab 0, so the emoji show without another click.
    EXPECT_EQ(picker()->currentTab(), 0);
    EXPECT_TRUE(harness->isShown("emojiTab"));
    harness->saveForReview("media-panel-emoji-only");
}

TEST(MediaPickerRules, NextPageNearTheEndAndColumnsOfAtMost120) {
    struct Near {
        double contentY, contentHeight, viewHeight;
        bool expected;
    };
    // What counts is the distance left below the view, contentHeight - viewHeight - contentY.
    // Exactly 200 still asks for the next page and 201 does not. In the last row it is 150 - 200 -
    // 0 = -50, so content that does not fill the view asks too.
    const Near near[] = {
        {1000 - 200 - 199, 1000, 200, true},   // 199 from the end
        {1000 - 200 - 200, 1000, 200, true},
        {1000 - 200 - 201, 1000, 200, false},  // 201 from the end
        {0, 150, 200, true},                    // shorter than the view
    };
    for (const Near &n : near)
        EXPECT_EQ(MediaPickerModel::nearEnd(n.contentY, n.contentHeight, n.viewHeight), n.expected) << n.contentY;

    struct Columns {
        double width;
        int expected;
    };
    // The fewest columns that keep each at 120 or less, with gaps of 4 between them. Two columns
    // reach 2 * 120 + 4 = 244, so 245 needs a third; seven reach 7 * 120 + 6 * 4 = 864, enough for
    // 860, where six stop at 740. A width of 0 still gives one column.
    const Columns columns[] = {{0, 1}, {120, 1}, {121, 2}, {244, 2}, {245, 3}, {860, 7}};
    for (const Columns &c : columns) EXPECT_EQ(MediaPickerModel::columnsFor(c.width, 4), c.expected) << c.width;
}
