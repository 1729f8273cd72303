// The devservice's call guests in a voice channel's room on the real SFU, as the hosts and the
// channel's audience see them: the lobby in the order the guests came, an admitted guest named in
// the channel's preview, a room that ends when its last member leaves even with guests inside, and
// the call's own chat that the first guest brings.
#include "../support/guest_test_client.h"
#include "call_media_fixture.h"

#include <QJsonArray>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

struct VoiceGuestsServiceTest : CallMediaFixture {
    std::unique_ptr<CallParty> ann = party(QStringLiteral("ann"), 440.0);  // owns the space, in the room
    std::unique_ptr<CallParty> bob = party(QStringLiteral("bob"), 660.0);  // sees the channel, stays out
    std::vector<std::unique_ptr<GuestTestClient>> guests;
    QString channelId;
    QString roomId;
    QUrl joinUrl;

    void SetUp() override {
        const QString spaceId = shareASpace(ann->userId, {bob->userId});
        channelId = newVoiceChannel(ann->userId, spaceId, "Эфир");
        roomId = runTask(ann->voice->createRoom(channelId)).value("room_id").toString();
        ASSERT_FALSE(roomId.isEmpty());
        const QJsonObject invite = runTask(ann->voice->generateInviteLink(roomId, GuestPermissions{}, std::nullopt, 100, 60));
        joinUrl = QUrl(invite.value("join_url").toString());
        ASSERT_TRUE(joinUrl.isValid());
    }

    GuestTestClient &guestArrives(const QString &name) {
        guests.push_back(std::make_unique<GuestTestClient>(service.wsUrl(), name));
        GuestTestClient &guest = *guests.back();
        guest.open(joinUrl);
        EXPECT_TRUE(within(5000, [&] { return guest.guestId().has_value(); })) << guest.joinError().value_or("").toStdString();
        return guest;
    }

    // The last presence of the channel bob heard: the names in its preview and its count.
    std::optional<QJsonObject> lastPresence(CallParty &p) const {
        for (auto it = p.frames.crbegin(); it != p.frames.crend(); ++it)
            if (it->value("type").toString() == "voice.presence_updated") return it->value("payload").toObject();
        return std::nullopt;
    }
    static QStringList previewNames(const QJsonObject &presence) {
        QStringList names;
        for (const QJsonValue &entry : presence.value("preview").toArray()) names << entry.toObject().value("username").toString();
        names.sort();
        return names;
    }
};

TEST_F(VoiceGuestsServiceTest, TheLobbyListsTheGuestsInTheOrderTheyCame) {
    // Guest ids are random: five guests in id order would match their arrival only by chance.
    const QStringList names{"Пятый", "Четвёртый", "Третий", "Второй", "Первый"};
    for (const QString &name : names) guestArrives(name);
    const QList<WaitingGuest> waiting = runTask(ann->voice->listWaitingGuests(roomId));
    QStringList listed;
    for (const WaitingGuest &guest : waiting) listed << guest.displayName;
    EXPECT_EQ(listed, names);
}

TEST_F(VoiceGuestsServiceTest, AnAdmittedGuestIsNamedInThePreviewAndLeavesWithTheLastMember) {
    GuestTestClient &inside = guestArrives("Гость Внутри");
    GuestTestClient &waiting = guestArrives("Гость Ждёт");
    runTask(ann->voice->admitGuest(roomId, *inside.guestId()));
    ASSERT_TRUE(within(5000, [&] {
        const auto presence = lastPresence(*bob);
        return inside.admitted() && presence && presence->value("participants_count").toInt() == 2;
    }));
    EXPECT_EQ(previewNames(*lastPresence(*bob)), (QStringList{"ann", "Гость Внутри"})) << "the guest has a name there, not a blank";

    // Ann, the only member, leaves: the room does not live on around its guest.
    const QJsonObject left = runTask(ann->voice->leaveRoom(roomId));
    EXPECT_TRUE(left.value("room_ended").toBool());
    ASSERT_TRUE(within(5000, [&] { return inside.roomEnded() && waiting.roomEnded(); })) << "both guests hear the room ended";
    ASSERT_TRUE(within(5000, [&] {
        const auto presence = lastPresence(*bob);
        return presence && presence->value("participants_count").toInt() == 0;
    }));
    EXPECT_TRUE(lastPresence(*bob)->value("room_id").isNull()) << "the channel is empty for its audience";
    const QJsonObject state = payloadOf(request(*bob->ws, "voice.state.get", QJsonObject{{"room_id", roomId}}));
    EXPECT_EQ(state.value("code").toString(), "NOT_FOUND");

    // The next member starts a new room, without the guests of the old one.
    const QString next = runTask(bob->voice->createRoom(channelId)).value("room_id").toString();
    EXPECT_NE(next, roomId);
    const QJsonArray inNext = runTask(bob->voice->listParticipants(next));
    ASSERT_EQ(inNext.size(), 1);
    EXPECT_EQ(inNext.first().toObject().value("user_id").toString(), bob->userId);
}

// Guests do not see the channel, so the first one admitted brings the call a chat of its own: a
// "guest_call_thread" notice in the channel and a thread on it under the notice's id, named in the
// room's state. The members in the room hear of each admission (their clients fetch the room
// again); the channel's audience sees the notice and may write in the thread. A second guest
// opens no second chat.
TEST_F(VoiceGuestsServiceTest, TheFirstAdmittedGuestOpensTheCallsChatInItsChannelOnce) {
    const auto roomState = [&] { return payloadOf(request(*ann->ws, "voice.state.get", QJsonObject{{"room_id", roomId}})); };
    const QJsonObject before = roomState();
    ASSERT_TRUE(before.contains("room"));
    EXPECT_FALSE(before.contains("call_thread_anchor_id")) << "no chat before a guest";
    EXPECT_FALSE(before.contains("call_thread_conversation_id"));

    const auto admitted = [](const CallParty &p) {
        QStringList guestIds;
        for (const QJsonObject &frame : p.frames)
            if (frame.value("type").toString() == "voice.guest.admitted_notification")
                guestIds << frame.value("payload").toObject().value("guest_id").toString();
        return guestIds;
    };
    QStringList guestIds;
    for (const char *name : {"Первый гость", "Второй гость"}) {
        GuestTestClient &guest = guestArrives(QString::fromUtf8(name));
        runTask(ann->voice->admitGuest(roomId, *guest.guestId()));
        ASSERT_TRUE(within(5000, [&] { return guest.admitted(); }));
        guestIds << *guest.guestId();
    }
    ASSERT_TRUE(within(5000, [&] { return admitted(*ann) == guestIds; })) << admitted(*ann).join(',').toStdString();
    EXPECT_TRUE(admitted(*bob).isEmpty()) << "only the room's members are told";

    const QJsonObject after = roomState();
    const QString anchorId = after.value("call_thread_anchor_id").toString();
    ASSERT_FALSE(anchorId.isEmpty());
    EXPECT_EQ(after.value("call_thread_conversation_id").toString(), anchorId);
    EXPECT_EQ(after.value("room").toObject().value("room_id").toString(), roomId);

    const QJsonArray listed = payloadOf(request(*bob->ws, "message.list", QJsonObject{{"conversation_id", channelId}})).value("messages").toArray();
    QStringList notices;
    for (const QJsonValue &value : listed)
        if (value.toObject().value("system_type").toString() == "guest_call_thread") notices << value.toObject().value("message_id").toString();
    EXPECT_EQ(notices, QStringList{anchorId}) << "one notice for the call, whatever the number of guests";
    const QJsonObject thread = payloadOf(request(*bob->ws, "thread.get", QJsonObject{{"thread_id", anchorId}}));
    EXPECT_EQ(thread.value("root_message_id").toString(), anchorId);
    EXPECT_EQ(thread.value("title").toString(), "Чат звонка");
    const QJsonObject sent = payloadOf(request(*bob->ws, "message.send", QJsonObject{{"conversation_id", anchorId}, {"text", "добро пожаловать"}}));
    EXPECT_EQ(sent.value("message").toObject().value("conversation_id").toString(), anchorId) << "the channel's audience writes in it";
}

} // namespace
