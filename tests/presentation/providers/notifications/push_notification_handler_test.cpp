// Pushed frames to desktop notifications: what is shown with which payload, what the open view
// holds back (only while the window is active), calls, join decisions, and clicks back to events.
#include "core/events/event_bus.h"
#include "data/datasources/websocket/notification_frame_decoder.h"
#include "platform/desktop_notifications.h"
#include "presentation/providers/notifications/push_notification_handler.h"

#include "async_helpers.h"
#include "event_recorder.h"
#include "json_helpers.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace vintorra;
using vintorra::testing::EventRecorder;
using vintorra::testing::jsonObject;
using vintorra::testing::pumpEvents;

namespace {

// Stands in for the desktop and keeps what would have been shown. The payload is parsed back into
// an object on arrival, so tests compare its fields and not the spacing or key order of the text.
class RecordedDesktopNotifications final : public DesktopNotifications {
public:
    struct Shown {
        int id;
        QString title;
        QString body;
        QJsonObject payload;
    };
    void initialize(const Settings &, TapCallback) override {}
    void show(int id, const QString &title, const QString &body, const QString &payload) override {
        shown.append({id, title, body, *json::parseObject(payload.toUtf8())});
    }
    std::optional<QString> launchPayload() const override { return std::nullopt; }
    QList<Shown> shown;
};

// The members are built in the order they depend on each other, and the handler comes last because
// it takes the desktop, the bus and the decoder. It needs no further call before frames reach it.
struct PushHandlerTest : ::testing::Test {
    EventBus bus;
    EventRecorder events{bus};
    RecordedDesktopNotifications desktop;
    NotificationFrameDecoder frames;
    PushNotificationHandler handler{desktop, bus, frames};

    // Feeds a frame through the real decoder, with the type given both as the argument and inside
    // the frame. Notifications are there as soon as this returns; events on the bus need
    // `pumpEvents()` first.
    void push(const char *type, const char *payload) {
        frames.decode(QString::fromLatin1(type), QJsonObject{{"type", type}, {"payload", jsonObject(payload)}});
    }
};

// The payload carries just the ids the frame had, so the second one has a parent but no message
// id. The last two pushes are dropped whole: one names no space, the other gives `mention` as a
// JSON boolean where a text is expected.
TEST_F(PushHandlerTest, AMessageShowsItsTitleBodyAndWhereItLeads) {
    push("notification.push.message", R"({"title": "Анна в #general", "body": "Привет",
        "data": {"conversation_id": "c1", "space_id": "s1", "message_id": "m1"}})");
    push("notification.push.message", R"({"title": "Анна", "body": "ответ",
        "data": {"conversation_id": "t1", "space_id": "s1", "parent_conversation_id": "c1"}})");
    push("notification.push.message", R"({"title": "x", "data": {"conversation_id": "c1"}})");  // no space
    push("notification.push.message", R"({"title": "x", "data": {"conversation_id": "c1", "space_id": "s1",
                                                                  "mention": true}})");  // not a text
    ASSERT_EQ(desktop.shown.size(), 2);
    EXPECT_EQ(desktop.shown[0].title, "Анна в #general");
    EXPECT_EQ(desktop.shown[0].body, "Привет");
    EXPECT_EQ(desktop.shown[0].payload, jsonObject(R"({"conversation_id": "c1", "space_id": "s1", "message_id": "m1"})"));
    EXPECT_EQ(desktop.shown[1].payload,
              jsonObject(R"({"conversation_id": "t1", "space_id": "s1", "parent_conversation_id": "c1"})"));
    // Ids start at 0 and rise by one from one shown notification to the next.
    EXPECT_EQ(desktop.shown[0].id, 0);
    EXPECT_EQ(desktop.shown[1].id, 1);
}

// A message is held back when its conversation is the open one, when it is the open thread, or
// when its parent is the open conversation. The third case shows the last rule: t1 is not the open
// thread t9, yet its parent c1 is open. With the window inactive all four cases are shown.
TEST_F(PushHandlerTest, TheOpenConversationHoldsBackOnlyWhileTheWindowIsActive) {
    handler.setActiveConversationId(QStringLiteral("c1"));
    handler.setActiveThreadId(QStringLiteral("t9"));
    struct Case {
        const char *data;
        bool heldWhenActive;
    };
    const Case cases[] = {
        {R"({"conversation_id": "c1", "space_id": "s1"})", true},
        {R"({"conversation_id": "t9", "space_id": "s1"})", true},
        {R"({"conversation_id": "t1", "space_id": "s1", "parent_conversation_id": "c1"})", true},
        {R"({"conversation_id": "c2", "space_id": "s1"})", false},
    };
    for (bool active : {true, false}) {
        handler.setWindowActive(active);
        for (const Case &c : cases) {
            desktop.shown.clear();
            // A case gives just the `data` object, so the surrounding frame is built here. The
            // array is a named variable because `push` gets a bare pointer into it.
            const QByteArray frame = "{\"title\": \"t\", \"data\": " + QByteArray(c.data) + "}";
            push("notification.push.message", frame.constData());
            EXPECT_EQ(desktop.shown.isEmpty(), active && c.heldWhenActive) << c.data << " active=" << active;
        }
    }
}

// The callback supplies the facts for a message, here a global level that lets mentions through.
// The first push has no mention and is held back; the second has the text "true" and is shown. The
// call is shown under the same level, so the list holds the message at 0 and the call at 1.
TEST_F(PushHandlerTest, SettingsFactsHoldBackMessagesButNeverCalls) {
    handler.setSettingsFacts([](const QString &, const QString &, bool mention) {
        notificationrules::MessageFacts facts;
        facts.globalLevel = NotificationLevel::mentionsOnly;
        facts.mention = mention;
        return facts;
    });
    push("notification.push.message", R"({"data": {"conversation_id": "c1", "space_id": "s1"}})");
    push("notification.push.message", R"({"data": {"conversation_id": "c1", "space_id": "s1", "mention": "true"}})");
    push("notification.push.call", R"({"title": "Борис", "body": "Входящий звонок",
        "data": {"room_id": "r1", "conversation_id": "c1", "space_id": "s1"}})");
    ASSERT_EQ(desktop.shown.size(), 2);
    EXPECT_EQ(desktop.shown[1].title, "Борис");
    EXPECT_EQ(desktop.shown[1].payload, jsonObject(R"({"conversation_id": "c1", "space_id": "s1", "room_id": "r1"})"));
    // The ringing event travels over the bus and is seen after pumping. Its caller name is taken
    // from the title of the push.
    pumpEvents();
    ASSERT_EQ(events.count("IncomingPushCallEvent"), 1);
    EXPECT_TRUE(events.texts().last().contains("callerName: Борис")) << events.texts().last().toStdString();
}

// An absent room and an empty one are treated alike: without a room there is no call to join, so
// neither the notification nor the ringing event may appear.
TEST_F(PushHandlerTest, ACallWithoutItsRoomShowsNothingAndRingsNothing) {
    push("notification.push.call", R"({"title": "Борис", "data": {"conversation_id": "c1", "space_id": "s1"}})");
    push("notification.push.call", R"({"title": "Борис", "data": {"room_id": "", "conversation_id": "c1"}})");
    pumpEvents();
    EXPECT_TRUE(desktop.shown.isEmpty());
    EXPECT_EQ(events.count("IncomingPushCallEvent"), 0);
}

// The `event_type` of the payload follows from the type of the frame; the "junk" sent in the data
// does not get through. That matters because the click later picks its event by this field. A
// missing title is shown as an empty one.
TEST_F(PushHandlerTest, JoinDecisionsShowAndTheirClicksPublishTheDecision) {
    push("notification.push.join_approved", R"({"body": "Добро пожаловать",
        "data": {"space_id": "s1", "request_id": "q1", "event_type": "junk"}})");
    push("notification.push.join_rejected", R"({"title": "Отказ", "data": {"space_id": "s2", "reason": "full",
                                                                           "reason_code": "limit"}})");
    ASSERT_EQ(desktop.shown.size(), 2);
    EXPECT_EQ(desktop.shown[0].title, "");
    EXPECT_EQ(desktop.shown[0].body, "Добро пожаловать");
    EXPECT_EQ(desktop.shown[0].payload,
              jsonObject(R"({"event_type": "join_approved", "space_id": "s1", "request_id": "q1"})"));
    pumpEvents();
    EXPECT_TRUE(events.names().isEmpty());  // shown, not yet published

    // The stored payload is turned back into text and handed over as a click, so this checks that
    // what `show` received is enough to rebuild the event.
    for (const auto &shown : desktop.shown)
        handler.onNotificationTapped(QString::fromUtf8(QJsonDocument(shown.payload).toJson()));
    // A decision that names no space publishes nothing, which is why exactly two events are
    // expected below.
    handler.onNotificationTapped(R"({"event_type": "join_approved"})");  // no space
    pumpEvents();
    EXPECT_EQ(events.names(), (QStringList{"SpaceJoinApprovedEvent", "SpaceJoinRejectedEvent"}));
}

// A click needs both a conversation and a space. The first three payloads have them, including the
// call, which opens its conversation like a message does. The one without a space, the text that
// is not JSON and the empty text are passed over without an event.
TEST_F(PushHandlerTest, ClicksOnMessagesAndCallsOpenTheirConversation) {
    const char *const payloads[] = {
        R"({"conversation_id": "c1", "space_id": "s1", "message_id": "m1"})",
        R"({"conversation_id": "t1", "space_id": "s1", "parent_conversation_id": "c1"})",
        R"({"conversation_id": "c1", "space_id": "s1", "room_id": "r1"})",
        R"({"conversation_id": "c1"})",
        R"(not json)",
        "",
    };
    for (const char *payload : payloads) handler.onNotificationTapped(QString::fromUtf8(payload));
    pumpEvents();
    ASSERT_EQ(events.count("PushNotificationTappedEvent"), 3);
    EXPECT_TRUE(events.texts().at(1).contains("parentConversationId: c1")) << events.texts().at(1).toStdString();
}

// The 99999 calls of the loop hand out 0 to 99998, the next one gives 99999, and the one after
// that starts again at 0. Ids therefore stay within 0 to 99999.
TEST_F(PushHandlerTest, IdsWrapAfter100000) {
    for (int i = 0; i < 99999; ++i) handler.nextNotificationId();
    EXPECT_EQ(handler.nextNotificationId(), 99999);
    EXPECT_EQ(handler.nextNotificationId(), 0);
}

} // namespace
