// The soundboard follows the user's call: the binding rules for voice channels and direct calls,
// and the hand-over to the in-call holder (the call's output before the attach, one detach per call).
#include "../calls/rtc_call_fixture.h"

#include "domain/entities/conversation.h"
#include "presentation/providers/soundboard/rtc_soundboard_binder.h"
#include "presentation/providers/soundboard/soundboard_call_binding.h"
#include "presentation/providers/soundboard/soundboard_provider.h"

#include "json_helpers.h"
#include "soundboard_holder_fakes.h"

using namespace vintorra;
using namespace vintorra::testing;

namespace {

// A binding needs an active call with a room, otherwise it is the empty default. A voice channel
// takes its own space, or the selected one when its own is unknown, and may play only if the
// permission is for that same space. A direct call has no space and needs no permission.
TEST(SoundboardCallBinding, WhichCallAndSpaceTheSoundboardServes) {
    const std::optional<QString> none;
    const QString room = QStringLiteral("r1");
    struct Case {
        const char *name;
        SoundboardCallFacts call;
        SoundboardPermissionFacts permission;
        std::optional<QString> selected;
        std::optional<QString> channelSpace;
        SoundboardBinding expected;
    };
    const SoundboardPermissionFacts allowedInS1{QStringLiteral("s1"), true};
    // The channel's space wins over the selected one: with "s1" selected and permitted but the
    // channel in "s2", the binding names "s2" and playing is refused.
    const Case cases[] = {
        {"ringing call", {RtcCallStatus::connecting, room, true}, allowedInS1, QStringLiteral("s1"), QStringLiteral("s1"), {}},
        {"active call without room", {RtcCallStatus::active, QString(), true}, allowedInS1, QStringLiteral("s1"), QStringLiteral("s1"), {}},
        {"voice channel of the permitted space", {RtcCallStatus::active, room, true}, allowedInS1, none, QStringLiteral("s1"),
         {true, room, QStringLiteral("s1"), true}},
        {"unknown channel takes the selected space", {RtcCallStatus::active, room, true}, allowedInS1, QStringLiteral("s1"), none,
         {true, room, QStringLiteral("s1"), true}},
        {"permissions of another space", {RtcCallStatus::active, room, true}, allowedInS1, QStringLiteral("s1"), QStringLiteral("s2"),
         {true, room, QStringLiteral("s2"), false}},
        {"permission without the soundboard", {RtcCallStatus::active, room, true}, {QStringLiteral("s1"), false}, none,
         QStringLiteral("s1"), {true, room, QStringLiteral("s1"), false}},
        {"channel without any space", {RtcCallStatus::active, room, true}, allowedInS1, none, none, {true, room, none, false}},
        {"direct call", {RtcCallStatus::active, room, false}, {}, QStringLiteral("s1"), none, {true, room, none, true}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(soundboardbinding::build(c.permission, c.call, c.selected, c.channelSpace), c.expected) << c.name;

    Conversation voice;
    voice.id = QStringLiteral("v1");
    voice.spaceId = QStringLiteral("s9");
    Conversation spaceless;
    spaceless.id = QStringLiteral("v2");
    const QList<Conversation> channels{voice, spaceless};
    // A channel without a space, an id not in the list and an empty id all give no value, not an
    // empty string, so that build can fall back to the selected space.
    EXPECT_EQ(soundboardbinding::voiceChannelSpaceId(channels, QStringLiteral("v1")), QStringLiteral("s9"));
    EXPECT_EQ(soundboardbinding::voiceChannelSpaceId(channels, QStringLiteral("v2")), none);
    EXPECT_EQ(soundboardbinding::voiceChannelSpaceId(channels, QStringLiteral("v3")), none);
    EXPECT_EQ(soundboardbinding::voiceChannelSpaceId(channels, QString()), none);
}

// Adds a soundboard and the binder to the call fixture. Requests counted on sb.client are the
// soundboard's alone, apart from the call's own traffic.
struct SoundboardBinderTest : RtcCallFixture {
    // The soundboard's own wire and clock: the binder is all that joins it to the call.
    SoundboardHolderParts sb;
    // The lambda reads sb.me each time it is called, so a test can change the user later. sb has
    // to be declared first, since the provider is built from its parts.
    SoundboardProvider soundboard{SoundboardProvider::Dependencies{sb.audio, sb.settings, sb.guard, sb.load, sb.playUseCase,
                                                                   sb.stopUseCase, sb.bus, sb.clock, [this] { return sb.me; }}};
    std::unique_ptr<RtcSoundboardBinder> binder;

    SoundboardBinderTest() {
        // The catalog reply is in place before the binder exists, so a load started by a binding
        // has an answer. The pump then lets the binder's first pass finish, and each test starts
        // from a settled state without a call.
        sb.client.replyWith("voice.soundboard.list",
                                 jsonObject(R"({"bundled": [{"id": "horn", "name": "Гудок", "audio_url": "http://x/h.wav"}]})"));
        binder = std::make_unique<RtcSoundboardBinder>(RtcSoundboardBinder::Sources{*holder, soundboard});
        pumpEvents();
    }
    ~SoundboardBinderTest() override {
        // The binder goes first, while the soundboard and the call holder it was given are still
        // alive. The pump gives what it left on the event loop a turn before the members and the
        // base fixture are destroyed.
        binder.reset();
        pumpEvents();
    }
};

// Follows one direct call from before its start to after its end. The counts matter as much as the
// states, since a call reports many changes and each could otherwise send the output or load the
// catalog again.
TEST_F(SoundboardBinderTest, ADirectCallBindsOnceActiveAndUnbindsOnceWhenItEnds) {
    EXPECT_FALSE(soundboard.roomId()) << "nothing is attached without a call";
    EXPECT_TRUE(sb.audio.routes.isEmpty()) << "the first apply without a call sends no output";

    existingProducers = {remoteProducer("their-mic", "bob")};
    Pending<bool> call(holder->startCall(QStringLiteral("dm-1"), std::nullopt, QStringLiteral("Bob")));
    pumpEvents();
    ASSERT_EQ(status(), RtcCallStatus::active);
    // The other side joining is one more change in a call that is already active. It must not
    // bring a second route or catalog request.
    frame("voice.joined", {{"room_id", "room-1"}, {"user_id", "bob"}, {"username", "Bob"}});
    settle();

    EXPECT_EQ(soundboard.roomId(), QStringLiteral("room-1"));
    EXPECT_FALSE(soundboard.spaceId()) << "a direct call belongs to no space";
    EXPECT_TRUE(soundboard.canPlay());
    EXPECT_EQ(sb.audio.routes.size(), 1) << "the output goes over once, before the attach, however many changes came";
    ASSERT_EQ(sb.client.count("voice.soundboard.list"), 1) << "many call changes, one catalog load";
    const QJsonObject asked = *sb.client.requestsOf("voice.soundboard.list").first().payload;
    EXPECT_EQ(asked.value("room_id").toString(), "room-1");
    // The key is left out altogether for a direct call, not sent empty.
    EXPECT_FALSE(asked.contains("space_id"));
    EXPECT_EQ(soundboard.status(), SoundboardProvider::Status::ready);

    Pending<void> leave(holder->leaveCall());
    pumpEvents();
    // Moves the call's clock, not sb.clock, so that waits on the call's side of leaving run out
    // between the two pumps.
    clock.advance(5s);
    pumpEvents();
    EXPECT_NE(status(), RtcCallStatus::active);
    EXPECT_FALSE(soundboard.roomId());
    EXPECT_EQ(soundboard.status(), SoundboardProvider::Status::idle);
    EXPECT_TRUE(soundboard.catalog().isEmpty());
    // Still the one request from the start: unbinding empties the catalog without asking for it
    // again.
    EXPECT_EQ(sb.client.count("voice.soundboard.list"), 1);
}

} // namespace
