// Two members of one space on the devservice: the signed-in user on the application's page stack
// with the real main screen, and another member on a plain connection of their own. The test presses
// what the user presses and reads what the other member is sent. Time is a ManualClock; only
// loopback I/O runs on the event loop.
#include "composed_app.h"
#include "devservice_test_fixture.h"

#include "presentation/navigation/navigator.h"
#include "presentation/providers/auth_provider.h"
#include "presentation/providers/messages/messages_provider.h"
#include "presentation/providers/spaces_provider.h"
#include "support/qml_harness.h"

#include <QJsonArray>
#include <QQuickItem>
#include <QTest>

using namespace vintorra;
using namespace vintorra::devservice;
using namespace vintorra::testing;

namespace {

class MainScreenMembersTest : public ::testing::Test, public ComposedApp {
protected:
    DevService service{clock};
    std::unique_ptr<QmlHarness> harness;
    DevUser *ann = nullptr;
    DevUser *bob = nullptr;
    QString general;  // the space's first channel, where bob wrote
    QString bobsMessage;
    std::unique_ptr<MemberConnection> bobConnection;
    QList<QJsonObject> bobFrames;  // what the service pushed to bob

    void SetUp() override {
        locator.reset();
        service.setConsole([](const QString &) {});
        ASSERT_TRUE(service.listen());
        ann = &newVerifiedUser(service, "ann");
        bob = &newVerifiedUser(service, "bob");
        const QString space = shareASpace(service, ann->id, {bob->id});

        ApiConfig config;
        config.wsUrl = service.wsUrl().toString();
        bobConnection = std::make_unique<MemberConnection>(service, clock, *bob, config);
        QObject::connect(&bobConnection->ws, &WebSocketClient::messageStream, &bobConnection->ws,
                         [this](const QJsonObject &frame) { bobFrames.append(frame); });
        const QJsonArray listed = bobConnection->request("conversation.list", {{"space_id", space}})
                                      .value("conversations").toArray();
        ASSERT_FALSE(listed.isEmpty());
        general = listed.first().toObject().value("conversation_id").toString();
        bobsMessage = bobConnection->request("message.send", {{"conversation_id", general}, {"text", "who takes the release?"}})
                          .value("message").toObject().value("message_id").toString();
        ASSERT_FALSE(bobsMessage.isEmpty());

        startApp(service.wsUrl().toString(), standardAreaModules());
        ASSERT_TRUE(spinUntil([&] { return locator.get<AuthProvider>().state() == AuthState::unauthenticated; }));
        runTask(locator.get<AuthProvider>().login("ann@example.org", "password1"));
        ASSERT_EQ(locator.get<AuthProvider>().state(), AuthState::authenticated);
        ASSERT_TRUE(spinUntil([&] { return !locator.get<SpacesProvider>().selectedSpaceId().isEmpty(); }));
    }

    void TearDown() override {
        harness.reset();
        bobConnection.reset();
        endApp();
    }

    // The application's pages as the root window holds them, the main screen shown with the channel open.
    void openApp() {
        ASSERT_TRUE(showApplicationPages(harness)) << harness->errors().toStdString();
        ASSERT_TRUE(spinUntil([&] {
            harness->settle();
            return locator.get<MessagesProvider>().getMessageById(bobsMessage) != nullptr;
        })) << "the channel opens with bob's message";
        harness->settle();
    }

    QList<QJsonObject> bobWasSent(const QString &type) const {
        QList<QJsonObject> out;
        for (const QJsonObject &frame : bobFrames)
            if (frame.value("type").toString() == type) out.append(frame.value("payload").toObject());
        return out;
    }
};

// "Начать тред" on bob's message: the thread is made and opens beside the chat, ann's first reply goes
// into it, and bob is told of the thread and of its first reply, which is what his strip shows.
TEST_F(MainScreenMembersTest, AThreadStartedFromTheMenuTakesTheFirstReplyAndTheOtherMemberSeesItsStrip) {
    openApp();
    QQuickItem *timeline = harness->find("messageTimeline");
    ASSERT_TRUE(timeline);
    QMetaObject::invokeMethod(timeline, "openMenu", Q_ARG(int, 0), Q_ARG(QString, bobsMessage), Q_ARG(double, 200.0),
                              Q_ARG(double, 200.0), Q_ARG(QString, QString()));
    harness->settle();
    ASSERT_TRUE(harness->find("menu_create_thread"));
    harness->click("menu_create_thread");
    ASSERT_TRUE(spinUntil([&] {
        harness->settle();
        return harness->isShown("threadPanel");
    })) << "the new thread opens beside the chat";
    ASSERT_TRUE(spinUntil([&] { return !bobWasSent("thread.created").isEmpty(); }));
    const QJsonObject created = bobWasSent("thread.created").first();
    EXPECT_EQ(created.value("root_message_id").toString(), bobsMessage);
    const QString threadId = created.value("thread_id").toString();

    QQuickItem *field = nullptr;
    for (QQuickItem *item : harness->find("threadPanel")->findChildren<QQuickItem *>("composerField")) field = item;
    ASSERT_TRUE(field);
    field->forceActiveFocus();
    for (const char c : std::string("I will")) QTest::keyClick(harness->window(), c);
    harness->key(Qt::Key_Return);

    ASSERT_TRUE(spinUntil([&] { return !bobWasSent("message.update").isEmpty(); })) << "bob's strip is told of the reply";
    const QJsonObject update = bobWasSent("message.update").last();
    EXPECT_EQ(update.value("message_id").toString(), bobsMessage);
    EXPECT_EQ(update.value("thread").toObject().value("thread_id").toString(), threadId);
    EXPECT_EQ(update.value("thread").toObject().value("reply_count").toInt(), 1);
    const QJsonArray inThread = bobConnection->request("message.list", {{"conversation_id", threadId}}).value("messages").toArray();
    ASSERT_EQ(inThread.size(), 1);
    EXPECT_EQ(inThread.first().toObject().value("text").toString(), "I will");
}

} // namespace

namespace {

// Ann opens the channel and so reads bob's message: bob is told that ann read that very message, which
// turns it read on his side, and nothing is said of messages nobody read.
TEST_F(MainScreenMembersTest, OpeningTheChannelTellsTheAuthorWhoReadWhichMessage) {
    const QString unread = bobConnection->request("message.send", {{"conversation_id", general}, {"text", "anyone?"}})
                               .value("message").toObject().value("message_id").toString();
    EXPECT_TRUE(bobWasSent("message.read").isEmpty());
    openApp();
    ASSERT_TRUE(spinUntil([&] { return bobWasSent("message.read").size() == 2; })) << bobWasSent("message.read").size();
    QStringList read;
    for (const QJsonObject &mark : bobWasSent("message.read")) {
        EXPECT_EQ(mark.value("recipient_id").toString(), ann->id);
        EXPECT_EQ(mark.value("conversation_id").toString(), general);
        EXPECT_FALSE(mark.value("read_at").toString().isEmpty());
        read << mark.value("message_id").toString();
    }
    EXPECT_EQ(read, (QStringList{bobsMessage, unread}));

    // Bob's own reading of the channel tells nobody anything: the messages in it are ann's to be told of.
    bobConnection->request("message.mark_read", {{"conversation_id", general}, {"msg_index", 2}});
    pumpEvents();
    EXPECT_EQ(bobWasSent("message.read").size(), 2);
}

} // namespace
