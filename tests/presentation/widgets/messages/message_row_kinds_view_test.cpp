#include "domain/entities/appearance_settings.h"
#include "presentation/providers/messages_fixture.h"
#include "presentation/widgets/messages/bot_content_kinds.h"
#include "theme/app_theme.h"

#include "timeline_harness.h"
#include "support/async_helpers.h"
#include "support/borrowed.h"
#include "support/fake_attachment_files.h"
#include "support/fake_file_reveal.h"
#include "support/image_bytes.h"

#include <QDir>
#include <QJsonArray>
#include <QQuickItem>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

QJsonObject said(const QString &id, qint64 index, const QString &author, const QString &name, const QString &sentAt,
                 const QString &text) {
    QJsonObject m = messageJson(id, index, author, "c1", text);
    m.insert("author_name", name);
    m.insert("sent_at", sentAt);
    return m;
}

// One conversation holding a row of every kind the timeline draws, shown in the offscreen harness
// over a real message list: a system notice, text with code and a quote, a grouped follow-up, the
// user's own message with reactions, a reply, files, a thread root, a deleted message, a bot's
// message and a message whose counted reactions are not loaded yet, across two days with the
// unread line before the last two.
class MessageRowKindsView : public MessagesFixture {
protected:
    std::unique_ptr<TimelineHarness> harness;
    FakeAttachmentFiles files;
    FakeFileReveal reveal;
    QTemporaryDir cache;
    BotContentKinds botKinds;  // outlives the harness's views, which read it until they go
    QTcpServer pictureHost;      // where a reactor's name written as a picture tag points
    QString markupName;

    void SetUp() override {
        MessagesFixture::SetUp();
        ASSERT_TRUE(pictureHost.listen(QHostAddress::LocalHost));
        markupName = QStringLiteral("<img src=\"http://127.0.0.1:%1/face.png\">Вера").arg(pictureHost.serverPort());
        QJsonObject system = said("m1", 1, "u2", "Вера", "2026-01-14T09:00:00Z", "Вера присоединилась к каналу");
        system.insert("is_system", true);
        system.insert("system_type", "user_joined");
        history.add(system);
        history.add(said("m2", 2, "u2", "Вера", "2026-01-14T09:01:00Z",
                         "Собрал **план** релиза:\n\n```cpp\nint main() {\n    return 0;\n}\n```\n\n> проверить сборку\n\nи ещё строка"));
        history.add(said("m3", 3, "u2", "Вера", "2026-01-14T09:02:00Z", "Посмотрите, пожалуйста, до обеда."));
        QJsonObject own = said("m4", 4, "me", "Я", "2026-01-14T09:10:00Z", "Готово, выложил отчёт");
        own.insert("edited_at", "2026-01-14T09:11:00Z");
        own.insert("reactions", QJsonArray{QJsonObject{{"reaction_key", "thumbs_up"}, {"reaction_value", "👍"}, {"count", 2}, {"reacted_by_me", true}},
                                           QJsonObject{{"reaction_key", "fire"}, {"reaction_value", "🔥"}, {"count", 1},
                                                       {"users", QJsonArray{QJsonObject{{"user_id", "u2"}, {"username", markupName}}}}}});
        history.add(own);
        QJsonObject reply = said("m5", 5, "u3", "Олег", "2026-01-14T09:12:00Z", "Согласен с планом");
        reply.insert("parent_message_id", "m2");
        history.add(reply);
        QJsonObject withFiles = said("m6", 6, "u3", "Олег", "2026-01-14T09:15:00Z", "отчёт во вложении");
        withFiles.insert("attachments",
                         QJsonArray{QJsonObject{{"file_id", "f1"}, {"file_name", "схема.png"}, {"mime_type", "image/png"}, {"file_size", 4096},
                                                {"width", 320}, {"height", 200}, {"status", "ready"}},
                                    QJsonObject{{"file_id", "f2"}, {"file_name", "отчёт.pdf"}, {"mime_type", "application/pdf"},
                                                {"file_size", 48213}, {"status", "ready"}}});
        history.add(withFiles);
        QJsonObject root = said("m7", 7, "u2", "Вера", "2026-01-15T08:00:00Z", "Обсудим релиз в треде");
        root.insert("thread", QJsonObject{{"thread_id", "t7"}, {"reply_count", 3}, {"last_author_id", "u3"},
                                          {"updated_at", "2026-01-15T10:00:00Z"}});
        history.add(root);
        QJsonObject deleted = said("m8", 8, "u3", "Олег", "2026-01-15T08:05:00Z", "");
        deleted.insert("is_deleted", true);
        history.add(deleted);
        QJsonObject bot = said("m9", 9, "bot1", "Сборщик", "2026-01-15T08:06:00Z", "Сборка `release/2.4` упала");
        bot.insert("author_type", "bot");
        bot.insert("severity", "critical");
        history.add(bot);
        QJsonObject counted = said("m10", 10, "u2", "Вера", "2026-01-15T08:30:00Z", "@me глянь, пожалуйста");
        counted.insert("mention_details", QJsonArray{QJsonObject{{"type", "user"}, {"target_id", "me"}, {"display_name", "@me"}}});
        counted.insert("reaction_count", 3);
        history.add(counted);

        // The counted reactions stay placeholders: their lists do not come.
        client.replyError("message.reaction.list_batch", "unavailable");

        harness = std::make_unique<TimelineHarness>(clock, *provider);
        auto &locator = ServiceLocator::instance();
        locator.registerSingleton<AttachmentFiles>(borrowed<AttachmentFiles>(files));
        locator.registerSingleton<FileRevealServiceInterface>(borrowed<FileRevealServiceInterface>(reveal));
        const QString picture = cache.filePath("f1.png");
        QFile out(picture);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(filledImage(QSize(320, 200), QColor(0x2B, 0xA9, 0xB3)));
        out.close();
        files.paths.insert("f1", picture);

        MessagesProvider::Selection selection;
        selection.lastReadIndex = 8;
        provider->setSelectedConversation(conversation("c1"), selection);
        pumpEvents();
    }

    void TearDown() override { harness.reset(); }

    QQuickItem *rowOf(const QString &id) { return harness->rowOf(id); }

    // The named parts a row shows: visible, with a size, and every item above them visible too.
    static QStringList shownParts(QQuickItem *row) {
        QStringList names;
        QList<QQuickItem *> items{row};
        for (qsizetype i = 0; i < items.size(); ++i) {
            QQuickItem *item = items.at(i);
            if (!item->isVisible()) continue;
            if (!item->objectName().isEmpty() && item->width() > 0 && item->height() > 0) names << item->objectName();
            items += item->childItems();
        }
        return names;
    }

    static QQuickItem *descendant(QQuickItem *item, const QString &name) { return TimelineHarness::descendantNamed(item, name); }

    void screenshot(const QString &name) {
        const QString folder = qEnvironmentVariable("VINTORRA_SCREENSHOTS");
        if (folder.isEmpty()) return;
        QDir().mkpath(folder);
        harness->saveScreenshot(QDir(folder).filePath(name + ".png"));
    }

    void shootBothThemes(const QString &name) { harness->shootBothThemes(name); }
};

} // namespace

// Each kind of row shows the parts of its kind and none of the others': what one message carries
// never leaks into the row a list reuses for the next.
TEST_F(MessageRowKindsView, EachRowShowsThePartsOfItsKind) {
    ASSERT_TRUE(harness->showTimeline({900, 1400})) << harness->errors().toStdString();
    for (int i = 0; i < 3; ++i) {
        pumpEvents();
        harness->settle();
    }
    struct Case {
        const char *id;
        QStringList shown;  // of everyPart; the others are not shown
    };
    const QStringList everyPart{"dateSeparator", "unreadBaseline", "systemText", "messageRow", "authorAvatar", "authorName",
                                "authorLabel", "severityBadge", "deliveryMark", "replyPreview", "attachments", "bodyText",
                                "codeBlock", "deletedBody", "reactionChips", "threadSummary", "botContent"};
    const Case cases[] = {
        {"m1", {"dateSeparator", "systemText"}},
        {"m2", {"messageRow", "authorAvatar", "authorName", "bodyText", "codeBlock"}},
        {"m3", {"messageRow", "bodyText"}},
        {"m4", {"messageRow", "authorAvatar", "authorName", "deliveryMark", "bodyText", "reactionChips"}},
        {"m5", {"messageRow", "authorAvatar", "authorName", "replyPreview", "bodyText"}},
        {"m6", {"messageRow", "attachments", "bodyText"}},  // grouped with the reply before it
        {"m7", {"dateSeparator", "messageRow", "authorAvatar", "authorName", "bodyText", "threadSummary"}},
        {"m8", {"messageRow", "authorAvatar", "authorName", "deletedBody"}},
        {"m9", {"unreadBaseline", "messageRow", "authorAvatar", "authorName", "authorLabel", "severityBadge", "bodyText"}},
        {"m10", {"messageRow", "authorAvatar", "authorName", "bodyText", "reactionChips"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        QQuickItem *row = rowOf(c.id);
        ASSERT_TRUE(row) << "no row";
        const QStringList parts = shownParts(row);
        for (const QString &part : everyPart)
            EXPECT_EQ(parts.contains(part), c.shown.contains(part)) << part.toStdString();
    }
    shootBothThemes("timeline_row_kinds");
}

// Who reacted is other people's text: the chip's tooltip draws a name written as a picture tag as
// the characters it is, and nothing is fetched from the address it names.
TEST_F(MessageRowKindsView, AReactionTooltipShowsNamesAsTheyAreAndFetchesNothing) {
    ASSERT_TRUE(harness->showTimeline({900, 1400})) << harness->errors().toStdString();
    pumpEvents();
    harness->settle();
    QQuickItem *row = rowOf("m4");
    ASSERT_TRUE(row);
    QQuickItem *chip = descendant(row, "reactionChip_fire");
    ASSERT_TRUE(chip);
    auto *tooltip = chip->findChild<QObject *>("reactionTooltip");
    ASSERT_TRUE(tooltip) << "the chip has its own plain tooltip";
    QMetaObject::invokeMethod(tooltip, "open");
    for (int i = 0; i < 3; ++i) {
        pumpEvents();
        harness->settle();
    }
    auto *text = tooltip->property("contentItem").value<QQuickItem *>();
    ASSERT_TRUE(text);
    EXPECT_EQ(text->property("text").toString(), markupName);
    EXPECT_EQ(text->property("textFormat").toInt(), int(Qt::PlainText));
    EXPECT_FALSE(pictureHost.hasPendingConnections()) << "the name's picture was fetched";
}

// A kind of bot content plugs in with its reader and its view: the rows carrying it show that
// view in their bot content place, under the text and above the reactions, with the part the
// kind read; the other rows' places stay empty and take no space. A view named by a relative
// address is found beside the timeline's own views.
TEST_F(MessageRowKindsView, AKnownBotContentKindShowsItsViewInThePlaceOfTheRowsCarryingIt) {
    QTemporaryDir views;
    const QString viewFile = views.filePath("TestBotView.qml");
    QFile file(viewFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("import QtQuick\nimport Vintorra\n"
               "BotContentView {\n"
               "  id: view\n"
               "  objectName: \"testBotView\"\n"
               "  implicitHeight: 40\n"
               "  Text { objectName: \"testBotText\"; text: view.part.kind + \":\" + view.part.content + \":\" + view.messageId }\n"
               "}\n");
    file.close();
    const auto fromBots = [](const QVariant &content) {
        return [content](const Message &m) -> std::optional<QVariant> {
            if (!m.isBotMessage()) return std::nullopt;
            return content;
        };
    };
    ASSERT_TRUE(botKinds.add({"vote", QUrl::fromLocalFile(viewFile), fromBots(QString("yes or no"))}));
    ASSERT_TRUE(botKinds.add({"plain", QUrl("BotContentView.qml"), fromBots(QString("nothing to draw"))}));
    ServiceLocator::instance().registerSingleton<BotContentKinds>(borrowed(botKinds));
    ASSERT_TRUE(harness->showTimeline({900, 1400})) << harness->errors().toStdString();
    for (int i = 0; i < 3; ++i) {
        pumpEvents();
        harness->settle();
    }

    QQuickItem *bot = rowOf("m9");
    ASSERT_TRUE(bot);
    EXPECT_TRUE(shownParts(bot).contains("testBotView"));
    QQuickItem *text = descendant(bot, "testBotText");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->property("text").toString(), "vote:yes or no:m9");
    // Under the text, above nothing else of this row, and part of the row's height.
    QQuickItem *view = descendant(bot, "testBotView");
    QQuickItem *body = descendant(bot, "bodyText");
    ASSERT_TRUE(view && body);
    const double viewTop = view->mapToItem(bot, QPointF(0, 0)).y();
    EXPECT_GE(viewTop, body->mapToItem(bot, QPointF(0, body->height())).y());
    EXPECT_LE(viewTop + view->height(), bot->height());
    EXPECT_DOUBLE_EQ(view->height(), 40);
    // The second kind's view, by its relative address, loaded after the first with its own part.
    QList<QQuickItem *> loaded;
    for (QQuickItem *slot : descendant(bot, "botContent")->childItems())
        if (auto *item = slot->property("item").value<QQuickItem *>()) loaded << item;
    ASSERT_EQ(loaded.size(), 2) << harness->errors().toStdString();
    EXPECT_EQ(loaded.at(0), view);
    EXPECT_EQ(loaded.at(1)->property("part").value<BotContentPart>().content.toString(), "nothing to draw");

    for (const char *id : {"m2", "m4", "m10"}) {
        SCOPED_TRACE(id);
        QQuickItem *row = rowOf(id);
        ASSERT_TRUE(row);
        EXPECT_FALSE(shownParts(row).contains("botContent"));
        EXPECT_FALSE(descendant(row, "testBotView"));
    }
    screenshot("timeline_bot_content_place");
}
