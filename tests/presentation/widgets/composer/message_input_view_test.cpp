#include "presentation/providers/messages_fixture.h"
#include "presentation/services/draft_service.h"
#include "presentation/widgets/composer/message_composer_model.h"

#include "core/di/service_locator.h"
#include "qml_harness.h"
#include "support/async_helpers.h"

#include <QDir>
#include <QJsonArray>
#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

// The composer over a real message list with a scripted service, in the offscreen harness, typed
// into with key events as a user types.
class MessageInputView : public MessagesFixture {
protected:
    DraftService drafts;
    std::unique_ptr<QmlHarness> harness;

    void SetUp() override {
        MessagesFixture::SetUp();
        history.fill("c1", 1, 3);
        history.add(messageJson("m4", 4, "me", "c1", "**mine** before"));
        client.replyWith("message.send", QJsonObject{{"message", messageJson("s1", 5, "me", "c1", "sent")}});
        client.replyWith("message.search_mentions",
                         QJsonObject{{"targets", QJsonArray{QJsonObject{{"type", "user"}, {"id", "u7"}, {"name", "opal"}},
                                                            QJsonObject{{"type", "tag"}, {"id", "t1"}, {"name", "ops"}}}}});
        auto &locator = ServiceLocator::instance();
        locator.reset();
        locator.registerSingleton<Clock>(std::shared_ptr<Clock>(&clock, [](Clock *) {}));
        locator.registerSingleton<MessagesProvider>(std::shared_ptr<MessagesProvider>(provider.get(), [](MessagesProvider *) {}));
        locator.registerSingleton<DraftService>(std::shared_ptr<DraftService>(&drafts, [](DraftService *) {}));
        harness = std::make_unique<QmlHarness>();
        open();
    }

    void TearDown() override {
        harness.reset();
        ServiceLocator::instance().reset();
    }

    QQuickItem *show() {
        QQuickItem *root = harness->loadInline("Rectangle { color: Theme.components.pageBackground\n"
                                               "  MessageInput { objectName: \"input\"; anchors.bottom: parent.bottom;"
                                               " width: parent.width } }",
                                               QSize(900, 360));
        EXPECT_TRUE(root) << harness->errors().toStdString();
        harness->settle();
        QQuickItem *field = harness->find("composerField");
        if (field) field->forceActiveFocus();
        harness->settle();
        return field;
    }
    MessageComposerModel *composer() const {
        return qvariant_cast<MessageComposerModel *>(harness->find("input")->property("composer"));
    }
    void typeText(const QString &text) {
        for (QChar c : text) QTest::keyClick(harness->window(), c.toLatin1());
        harness->settle();
    }
    QString fieldText() const { return harness->property("composerField", "text").toString(); }
    void screenshot(const QString &name) {
        const QString folder = qEnvironmentVariable("VINTORRA_SCREENSHOTS");
        if (folder.isEmpty()) return;
        QDir().mkpath(folder);
        harness->saveScreenshot(folder + "/" + name + ".png");
    }
};

} // namespace

TEST_F(MessageInputView, TypedFormatsShowWithoutMarkersAndSendAsMarkdownByTheEnterKeys) {
    ASSERT_TRUE(show());
    harness->key(Qt::Key_B, Qt::ControlModifier);
    typeText("bold");
    harness->key(Qt::Key_B, Qt::ControlModifier);
    typeText(" and ");
    harness->key(Qt::Key_E, Qt::ControlModifier);
    typeText("code");
    EXPECT_EQ(fieldText(), "bold and code") << "no marker in the field";
    EXPECT_EQ(composer()->controller()->toMarkdown(), "**bold** and `code`");
    harness->key(Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(fieldText(), "bold and code\n") << "Shift+Enter breaks the line";
    EXPECT_EQ(client.count("message.send"), 0);
    screenshot("composer_formats");

    harness->key(Qt::Key_Return);
    pumpEvents();
    ASSERT_EQ(client.count("message.send"), 1);
    EXPECT_EQ(payloadsOf("message.send").first().value("text").toString(), "**bold** and `code`");
    EXPECT_EQ(fieldText(), "");
}

TEST_F(MessageInputView, TheToolbarFormatsAndShowsWhatIsActive) {
    ASSERT_TRUE(show());
    harness->click("formattingToggle");
    ASSERT_TRUE(harness->isShown("formattingToolbar"));
    EXPECT_FALSE(harness->isShown("keyboardHint"));
    harness->find("composerField")->forceActiveFocus();
    typeText("item");
    harness->click("formatBulleted");
    EXPECT_EQ(fieldText(), "- item");
    QTest::keyClick(harness->window(), Qt::Key_A, Qt::ControlModifier);  // select all
    harness->settle();
    harness->click("formatItalic");
    EXPECT_EQ(composer()->controller()->toMarkdown(), "- *item*");
    EXPECT_TRUE(composer()->activeFormats() & 2);
    screenshot("composer_toolbar");
}

TEST_F(MessageInputView, MentionSuggestionsFollowTheTypingAndTheKeysPickOne) {
    ASSERT_TRUE(show());
    typeText("hi @o");
    EXPECT_TRUE(harness->isShown("mentionSuggestions")) << "searching shows at once";
    clock.advance(MessageComposerModel::kMentionSearchDelay);
    pumpEvents();
    harness->settle();
    EXPECT_TRUE(harness->isShown("mentionRow1"));
    screenshot("composer_mentions");
    harness->key(Qt::Key_Down);
    harness->key(Qt::Key_Return);
    EXPECT_EQ(fieldText(), "hi @ops ");
    EXPECT_FALSE(harness->isShown("mentionSuggestions"));
    harness->key(Qt::Key_Return);
    pumpEvents();
    ASSERT_EQ(client.count("message.send"), 1);
    const QJsonArray mentions = payloadsOf("message.send").first().value("mention_details").toArray();
    ASSERT_EQ(mentions.size(), 1);
    EXPECT_EQ(mentions.first().toObject().value("type").toString(), "tag");

    // Leaving the field closes the suggestions.
    typeText("@o");
    EXPECT_TRUE(harness->isShown("mentionSuggestions"));
    harness->find("composerField")->setFocus(false);
    harness->settle();
    EXPECT_FALSE(harness->isShown("mentionSuggestions"));
}

TEST_F(MessageInputView, ArrowUpEditsTheLastOwnMessageAndEscapeLeavesTheEdit) {
    ASSERT_TRUE(show());
    EXPECT_TRUE(harness->isShown("keyboardHint"));
    harness->key(Qt::Key_Up);
    EXPECT_TRUE(harness->isShown("editBar"));
    EXPECT_EQ(fieldText(), "mine before");
    screenshot("composer_edit");
    harness->key(Qt::Key_Escape);
    EXPECT_FALSE(harness->isShown("editBar"));
    EXPECT_EQ(fieldText(), "");
}
