/*
 * Puts a MessageInput on screen over the message provider and lets tests type into it and read it
 * back. SetUp seeds the history and the scripted replies, fills the service locator and builds the
 * harness; show() loads the QML after that, so the registrations exist when the scene is made. A
 * test calls show() before the other helpers, which find items by object name in the loaded scene.
 */
#pragma once

#include "core/di/service_locator.h"
#include "presentation/providers/messages_fixture.h"
#include "presentation/services/draft_service.h"
#include "presentation/widgets/composer/message_composer_model.h"

#include "qml_harness.h"

#include <QDir>
#include <QJsonArray>
#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace vintorra::testing {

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
        // The empty deleters leave ownership with the fixture; a default deleter would try to free
        // a member.
        locator.registerSingleton<Clock>(std::shared_ptr<Clock>(&clock, [](Clock *) {}));
        locator.registerSingleton<MessagesProvider>(std::shared_ptr<MessagesProvider>(provider.get(), [](MessagesProvider *) {}));
        locator.registerSingleton<DraftService>(std::shared_ptr<DraftService>(&drafts, [](DraftService *) {}));
        harness = std::make_unique<QmlHarness>();
        open();
    }

    void TearDown() override {
        // The scene goes first, so no QML item is left alive when its services leave the locator.
        harness.reset();
        ServiceLocator::instance().reset();
    }

    // Returns null when the field is missing, which stops a test at its ASSERT_TRUE(show()). The
    // field takes the focus because key events go to the window and reach whichever item holds it.
    QQuickItem *show(QSize size = QSize(900, 360)) {
        QQuickItem *root = harness->loadInline("Rectangle { color: Theme.components.pageBackground\n"
                                               "  MessageInput { objectName: \"input\"; anchors.bottom: parent.bottom;"
                                               " width: parent.width } }",
                                               size);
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
        // Only Latin-1 text can be typed this way: toLatin1() gives 0 for any other character.
        for (QChar c : text) QTest::keyClick(harness->window(), c.toLatin1());
        harness->settle();
    }
    QString fieldText() const { return harness->property("composerField", "text").toString(); }
    void screenshot(const QString &name) {
        const QString folder = qEnvironmentVariable("VINTORRA_SCREENSHOTS");
        // Without the variable nothing is written, so an ordinary run leaves no pictures behind.
        if (folder.isEmpty()) return;
        QDir().mkpath(folder);
        harness->saveScreenshot(folder + "/" + name + ".png");
    }
};

} // namespace vintorra::testing
