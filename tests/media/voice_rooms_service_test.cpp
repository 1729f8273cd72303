// The devservice's rooms in a text channel (started by another platform's client) on the real SFU,
// as the channel's other members hear of them: the start with the creator's name, a member who
// connects later told the room runs, and the end, which nobody in the room is left to hear.
#include "call_media_fixture.h"

#include <QJsonArray>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

struct VoiceRoomsServiceTest : CallMediaFixture {
    std::unique_ptr<CallParty> ann = party(QStringLiteral("ann"), 440.0);  // sees the channel, stays out
    std::unique_ptr<CallParty> bob = party(QStringLiteral("bob"), 660.0);  // starts the channel's room
    QString spaceId;
    QString channelId;

    void SetUp() override {
        spaceId = shareASpace(ann->userId, {bob->userId});
        channelId = service.stores()
                        .get<devservice::ConversationStore>()
                        .create(ann->userId, {{"space_id", spaceId}, {"name", "Совет"}, {"is_public", false},
                                              {"member_ids", QJsonArray{bob->userId}}})
                        .payload.value("conversation_id")
                        .toString();
        ASSERT_FALSE(channelId.isEmpty());
    }

    // A further connection of ann's (her client started again), every frame it hears kept in `heard`.
    std::unique_ptr<WebSocketClientImpl> annConnectsAgain(QList<QJsonObject> &heard, const char *device) {
        std::unique_ptr<WebSocketClientImpl> client = newClient();
        QObject::connect(client.get(), &WebSocketClient::messageStream, client.get(), [&heard](const QJsonObject &frame) { heard << frame; });
        const auto issued = service.accounts().openSession(*service.accounts().user(ann->userId), device, "desktop", device);
        runTask(client->connect(config.wsUrl, issued.accessToken));
        return client;
    }

    // The payloads of the frames of `type` among what `frames` holds.
    static QList<QJsonObject> payloads(const QList<QJsonObject> &frames, const QString &type) {
        QList<QJsonObject> out;
        for (const QJsonObject &frame : frames)
            if (frame.value("type").toString() == type) out << frame.value("payload").toObject();
        return out;
    }
};

TEST_F(VoiceRoomsServiceTest, AChannelsMembersHearItsRoomStartAndEndAndALateComerIsToldItRuns) {
    const QString roomId = runTask(bob->voice->createRoom(channelId)).value("room_id").toString();
    ASSERT_FALSE(roomId.isEmpty());

    ASSERT_TRUE(within(5000, [&] { return !payloads(ann->frames, "voice.room_created_notification").isEmpty(); }));
    const QJsonObject created = payloads(ann->frames, "voice.room_created_notification").first();
    EXPECT_EQ(created.value("room_id").toString(), roomId);
    EXPECT_EQ(created.value("conversation_id").toString(), channelId);
    EXPECT_EQ(created.value("created_by").toString(), bob->userId);
    EXPECT_EQ(created.value("created_by_username").toString(), "bob");
    EXPECT_FALSE(created.value("is_direct").toBool());
    EXPECT_TRUE(payloads(bob->frames, "voice.room_created_notification").isEmpty()) << "the creator is not told his own room";

    // Ann opens a second connection: it is told the room runs.
    QList<QJsonObject> later;
    const std::unique_ptr<WebSocketClientImpl> again = annConnectsAgain(later, "again");
    ASSERT_TRUE(within(5000, [&] { return !payloads(later, "voice.room_active_notification").isEmpty(); }));
    const QJsonObject active = payloads(later, "voice.room_active_notification").first();
    EXPECT_EQ(active.value("room_id").toString(), roomId);
    EXPECT_EQ(active.value("conversation_id").toString(), channelId);
    EXPECT_EQ(active.value("created_by_username").toString(), "bob");

    // Bob, the only one in, leaves: the room ends, and both of ann's connections hear it.
    EXPECT_TRUE(runTask(bob->voice->leaveRoom(roomId)).value("room_ended").toBool());
    ASSERT_TRUE(within(5000, [&] {
        return !payloads(ann->frames, "voice.room_ended_notification").isEmpty() &&
               !payloads(later, "voice.room_ended_notification").isEmpty();
    }));
    EXPECT_EQ(payloads(ann->frames, "voice.room_ended_notification").first().value("room_id").toString(), roomId);
    EXPECT_TRUE(payloads(bob->frames, "voice.room_ended_notification").isEmpty()) << "who ended it knows from the leave's answer";

    // A connection opened after the end is told of no room.
    QList<QJsonObject> afterEnd;
    const std::unique_ptr<WebSocketClientImpl> third = annConnectsAgain(afterEnd, "third");
    ASSERT_TRUE(within(5000, [&] { return !afterEnd.isEmpty(); })) << "the connection hears its first frame";
    pumpEvents(10);
    EXPECT_TRUE(payloads(afterEnd, "voice.room_active_notification").isEmpty());
}

} // namespace
