/*
 * Checks how call state turns into what a strip shows: bannerFor maps an Inputs value to a kind, a
 * text, a picture and a room id, pendingBannerFor does so for a call still waiting, and
 * voicebar::elapsedText words the time of a voice channel. Two helpers build the usual starting
 * states and the tests then change a few fields, so an unexpected result points at those fields.
 * Everything goes through plain values, with no widget and no running call.
 */
#include "presentation/widgets/calls/call_banner_rules.h"
#include "presentation/widgets/calls/voice_channel_bar_model.h"

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::callbanner;
using namespace std::chrono_literals;

namespace {

// The state's conversation equals the shown one, which makes this the strip's own call; othersRoom
// below has the two differ and gets no banner for the running call.
Inputs ownCallIn(RtcCallStatus status) {
    Inputs in;
    in.conversationId = QStringLiteral("dm1");
    in.stateConversationId = QStringLiteral("dm1");
    in.roomId = QStringLiteral("room1");
    in.status = status;
    return in;
}

// Status and state conversation stay at their defaults, so the banner can come only from
// activeRoom, whose conversation matches the shown one. The creator is left unset.
Inputs othersRoomFor(const QString &roomId) {
    Inputs in;
    in.conversationId = QStringLiteral("chat");
    in.activeRoom = ActiveRoomInfo{roomId, QStringLiteral("chat"), std::nullopt};
    return in;
}

} // namespace

// What a conversation's strip says, case by case: the user's own call by status, the peer's name
// from the direct chat before the call's caller name, the running call's name and time, and a
// call of others to join.
TEST(CallBannerRules, TextsAndPicturesByCase) {
    struct Case {
        const char *what;
        Inputs in;
        Kind kind;
        const char *text;
        bool avatar;
    };
    // Both names are set and differ, so the text tells which was chosen.
    Inputs incomingNamed = ownCallIn(RtcCallStatus::incoming);
    incomingNamed.callerName = QStringLiteral("Вася");
    incomingNamed.companionName = QStringLiteral("Василий Петров");
    Inputs outgoingNoName = ownCallIn(RtcCallStatus::outgoing);
    Inputs outgoingEmptyName = ownCallIn(RtcCallStatus::outgoing);
    // An empty name is not the same as an unset one. The text falls back to "Вызов..." in both
    // cases, but here the avatar is still shown, while outgoingNoName has none.
    outgoingEmptyName.callerName = QString();
    Inputs outgoingNamed = ownCallIn(RtcCallStatus::outgoing);
    outgoingNamed.companionName = QStringLiteral("<b>Оля</b>");
    Inputs longCall = ownCallIn(RtcCallStatus::active);
    longCall.callerName = QStringLiteral("Оля");
    // Minutes run on past 59: 1 h 2 min 5 s gives 62:05 here, while voicebar::elapsedText words
    // the same 3725 seconds as 1:02:05.
    longCall.duration = 1h + 2min + 5s;
    Inputs onlyMe = ownCallIn(RtcCallStatus::active);
    onlyMe.currentUserId = QStringLiteral("me");
    onlyMe.participants = {{QStringLiteral("me"), QStringLiteral("Я сам")}};
    onlyMe.duration = 65s;
    // The copy keeps the user's own entry first in the list, so the banner has to pass over it by
    // currentUserId to reach "Петя".
    Inputs withOthers = onlyMe;
    withOthers.participants.append({QStringLiteral("u2"), QStringLiteral("Петя")});
    Inputs nobody = ownCallIn(RtcCallStatus::active);
    Inputs inVoice = ownCallIn(RtcCallStatus::active);
    inVoice.isInVoiceChannel = true;
    // The user is in an active call of another conversation. That call must not appear on this
    // chat's strip, which offers the chat's own room to join instead.
    Inputs othersRoom;
    othersRoom.conversationId = QStringLiteral("chat");
    othersRoom.status = RtcCallStatus::active;
    othersRoom.stateConversationId = QStringLiteral("elsewhere");
    othersRoom.activeRoom = ActiveRoomInfo{QStringLiteral("r9"), QStringLiteral("chat"), QStringLiteral("anna")};
    Inputs othersRoomNoName = othersRoom;
    // The arrow needs activeRoom to hold a value, which the copy from othersRoom provides.
    othersRoomNoName.activeRoom->createdByUsername.reset();
    Inputs inVoiceWithRoom = othersRoom;
    inVoiceWithRoom.isInVoiceChannel = true;
    Inputs idle;
    idle.conversationId = QStringLiteral("chat");

    // Pictures are expected for ringing calls alone, and then only with a name set: longCall has a
    // caller name but, being active, shows none. A voice channel silences the strip both for the
    // user's own call and for a room that could be joined.
    const Case cases[] = {
        {"incoming, the direct chat's name wins", incomingNamed, Kind::incoming, "Василий Петров звонит...", true},
        {"incoming without a name", ownCallIn(RtcCallStatus::incoming), Kind::incoming, "Входящий звонок...", false},
        {"outgoing without a name", outgoingNoName, Kind::outgoing, "Вызов...", false},
        {"outgoing with an empty name", outgoingEmptyName, Kind::outgoing, "Вызов...", true},
        {"outgoing named, markup kept as text", outgoingNamed, Kind::outgoing, "Вызов <b>Оля</b>...", true},
        {"connecting", ownCallIn(RtcCallStatus::connecting), Kind::connecting, "Подключение...", false},
        {"ended", ownCallIn(RtcCallStatus::ended), Kind::ended, "Звонок завершен", false},
        {"an hour in, no hour field", longCall, Kind::active, "Оля • 62:05", false},
        {"alone: the own name", onlyMe, Kind::active, "Я сам • 01:05", false},
        {"the first other participant", withOthers, Kind::active, "Петя • 01:05", false},
        {"no participants", nobody, Kind::active, "Звонок • 00:00", false},
        {"in a voice channel: the bar serves it", inVoice, Kind::none, "", false},
        {"others' room with its creator", othersRoom, Kind::joinable, "anna в звонке", false},
        {"others' room without a creator", othersRoomNoName, Kind::joinable, "Активный звонок", false},
        {"others' room while in a voice channel", inVoiceWithRoom, Kind::none, "", false},
        {"nothing", idle, Kind::none, "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Banner b = bannerFor(c.in);
        EXPECT_EQ(b.kind, c.kind);
        EXPECT_EQ(b.text, QString::fromUtf8(c.text));
        EXPECT_EQ(b.showAvatar, c.avatar);
    }
}

// The order is the reverse of the one for names: the call's own picture replaces the chat's,
// whereas companionName wins over callerName.
TEST(CallBannerRules, ThePeersPictureIsTheCallsOwnBeforeTheDirectChats) {
    Inputs in = ownCallIn(RtcCallStatus::incoming);
    in.companionName = QStringLiteral("Оля");
    in.companionAvatarUrl = QStringLiteral("https://cdn/chat.png");
    EXPECT_EQ(bannerFor(in).avatarUrl, "https://cdn/chat.png");
    in.callerAvatarUrl = QStringLiteral("https://cdn/call.png");
    EXPECT_EQ(bannerFor(in).avatarUrl, "https://cdn/call.png");
    EXPECT_EQ(bannerFor(in).roomId, "room1") << "accept and decline need the ringing room";
    // For a call to join, the room id comes from activeRoom, since this helper leaves
    // Inputs::roomId unset.
    EXPECT_EQ(bannerFor(othersRoomFor(QStringLiteral("r9"))).roomId, "r9");
}

// One pending interaction is built up step by step: absent, then with a room only, then with a
// user name, and last with the name the user knows the caller by. A picture is expected once there
// is a name.
TEST(CallBannerRules, AWaitingCallRingsOnItsOwnStrip) {
    EXPECT_FALSE(pendingBannerFor(std::nullopt).shown);
    PendingMediaInteraction pending;
    pending.roomId = QStringLiteral("r2");
    PendingBanner b = pendingBannerFor(pending);
    EXPECT_TRUE(b.shown);
    EXPECT_EQ(b.text, "Входящий звонок...");
    EXPECT_FALSE(b.showAvatar);
    pending.createdByUsername = QStringLiteral("kolya");
    b = pendingBannerFor(pending);
    EXPECT_EQ(b.text, "kolya звонит...");
    EXPECT_TRUE(b.showAvatar);
    // The name the user knows the caller by wins over the user name; an empty one does not.
    b = pendingBannerFor(pending, QStringLiteral("Николай Петров"));
    EXPECT_EQ(b.text, "Николай Петров звонит...");
    EXPECT_EQ(b.callerName, "Николай Петров");
    EXPECT_EQ(pendingBannerFor(pending, QString()).text, "kolya звонит...");
}

TEST(VoiceChannelBar, TheTimeGainsAnHourFieldFromTheFirstHour) {
    // 3599 seconds is the last time without an hour field and 3600 the first with one. Hours are
    // not padded, so 3725 gives 1:02:05, and a negative time reads as zero.
    const struct {
        qint64 seconds;
        const char *text;
    } cases[] = {{0, "00:00"}, {65, "01:05"}, {3599, "59:59"}, {3600, "1:00:00"}, {3725, "1:02:05"}, {36000, "10:00:00"}, {-5, "00:00"}};
    // The table counts seconds while elapsedText takes milliseconds, hence the factor of 1000.
    for (const auto &c : cases)
        EXPECT_EQ(voicebar::elapsedText(Millis(c.seconds * 1000)), QString::fromUtf8(c.text)) << c.seconds;
}
