// A voice channel's row in the conversations panel joins the channel's room: the click goes through
// the call state holder to "voice.join" for that conversation, and the call becomes the user's. The
// call's controls row then mutes through the holder and shows the microphone as not sent.
#include "core/di/service_locator.h"
#include "borrowed.h"
#include "data/datasources/websocket/voice_frame_decoder.h"
#include "data/repositories/rtc_repository_impl.h"
#include "data/services/call_sound_service.h"
#include "domain/services/rtc_media_service.h"
#include "domain/use_cases/rtc/connect_rtc_transport_use_case.h"
#include "domain/use_cases/rtc/consume_rtc_media_use_case.h"
#include "domain/use_cases/rtc/create_rtc_room_use_case.h"
#include "domain/use_cases/rtc/get_rtc_room_state_use_case.h"
#include "domain/use_cases/rtc/join_rtc_room_use_case.h"
#include "domain/use_cases/rtc/join_voice_channel_use_case.h"
#include "domain/use_cases/rtc/leave_rtc_room_use_case.h"
#include "domain/use_cases/rtc/list_voice_participants_use_case.h"
#include "domain/use_cases/rtc/produce_rtc_media_use_case.h"
#include "domain/use_cases/rtc/resume_rtc_consumer_use_case.h"
#include "domain/use_cases/rtc/resume_rtc_producer_use_case.h"
#include "domain/use_cases/rtc/toggle_rtc_producer_use_case.h"
#include "platform/wake_lock_service.h"
#include "theme/app_theme.h"
#include "presentation/providers/calls/rtc_provider.h"

#include "conversation_screens_fixture.h"
#include "fake_rtc_media_client.h"
#include "qml_harness.h"

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

// Only the client, the clock and the media engine are driven by the test; the repository, use
// cases and call state holder between them are the production classes. Members are constructed in
// the order they are declared: voice first, then the use cases built on it, then calls, which is
// built from all of them. A new dependency of calls therefore has to be declared above it.
class VoiceChannelRowTest : public ::testing::Test, public ConversationScreensFixture {
protected:
    ApiConfig voiceConfig;
    ApiLogger voiceLogger{LogLevel::error};
    RtcRepositoryImpl voice{client, voiceConfig, voiceLogger, &clock};
    CreateRtcRoomUseCase createRoom{voice};
    JoinRtcRoomUseCase joinRoom{voice};
    LeaveRtcRoomUseCase leaveRoom{voice};
    GetRtcRoomStateUseCase getRoomState{voice};
    ConnectRtcTransportUseCase connectTransport{voice};
    ProduceRtcMediaUseCase produce{voice};
    ResumeRtcProducerUseCase resumeProducer{voice};
    ToggleRtcProducerUseCase toggleProducer{voice};
    ConsumeRtcMediaUseCase consume{voice};
    ResumeRtcConsumerUseCase resumeConsumer{voice};
    JoinVoiceChannelUseCase joinVoiceChannel{voice};
    ListVoiceParticipantsUseCase listParticipants{voice};
    CallSoundService sounds{clock};
    WakeLockService wakeLock;
    VoiceFrameDecoder voiceFrames;
    FakeRtcMediaClient engine;
    RtcMediaService media{engine};
    // The dependencies are filled by position, so their order here must follow the struct. The
    // lambda answers who the current user is, and its id "me" is the one the own tile, tile_me, is
    // looked up by further down.
    RtcProvider calls{RtcProvider::Dependencies{createRoom, joinRoom, leaveRoom, getRoomState, connectTransport, produce,
                                                resumeProducer, consume, resumeConsumer, joinVoiceChannel, listParticipants,
                                                sounds, wakeLock, voiceFrames, bus, media, clock,
                                                [] { return std::optional<User>(User{QStringLiteral("me"), QStringLiteral("Me")}); },
                                                &toggleProducer}};
    std::unique_ptr<QmlHarness> harness;

    // The locator is emptied first so that no registration from an earlier test survives. The
    // services are the fixture's own members, so they are handed over as borrowed and the fixture
    // stays their owner. The harness comes last, when everything a loaded screen may look up is
    // already registered.
    void SetUp() override {
        auto &locator = ServiceLocator::instance();
        locator.reset();
        locator.registerSingleton<Clock>(borrowed<Clock>(clock));
        locator.registerSingleton<EventBus>(borrowed(bus));
        locator.registerSingleton<ConversationsProvider>(borrowed(provider));
        locator.registerSingleton<SpaceTagsProvider>(borrowed(tags));
        locator.registerSingleton<RtcProvider>(borrowed(calls));
        harness = std::make_unique<QmlHarness>();
    }
    // The harness goes first, because the QML items it holds use the registered services until
    // they are destroyed.
    void TearDown() override {
        harness.reset();
        ServiceLocator::instance().reset();
    }
};

TEST_F(VoiceChannelRowTest, AVoiceChannelJoinedFromItsRowShowsItsTilesAndControls) {
    // Builds the smallest transport description for a reply. The ICE and DTLS fields are strings
    // holding JSON text, not nested objects: transport("send") has the id "send" and "{}" as its
    // dtls_parameters.
    const auto transport = [](const char *id) {
        return QJsonObject{{"id", id}, {"ice_parameters", "{}"}, {"ice_candidates", "[]"}, {"dtls_parameters", "{}"}};
    };
    client.replyWith("voice.join", {{"room_id", "room-v1"},
                                    {"rtp_capabilities", "{}"},
                                    {"send_transport", transport("send")},
                                    {"recv_transport", transport("recv")}});
    // This producer id comes back at the end of the mute check: the pause request has to name
    // "mic", which proves the holder kept the id from the reply.
    client.replyWith("voice.produce", {{"producer_id", "mic"}});
    // An ordinary channel stands beside the voice one, so the later check for "v1" also shows that
    // the click reached the right row.
    serveLists({conversationJson("c1", "channel", "general"), conversationJson("v1", "voice", "Голосовой")});
    load();
    QQuickItem *panel = harness->load("presentation/widgets/conversations/ConversationsPanel.qml", {}, {240, 600});
    ASSERT_TRUE(panel) << harness->errors().toStdString();
    harness->settle();

    harness->click("voice_v1");
    harness->settle();
    // An assertion rather than an expectation, because first() on the next line needs at least one
    // recorded request.
    ASSERT_EQ(client.count("voice.join"), 1);
    EXPECT_EQ(client.requestsOf("voice.join").first().payload->value("conversation_id").toString(), "v1");
    EXPECT_EQ(calls.state().status, RtcCallStatus::active);
    EXPECT_TRUE(calls.isInVoiceChannel()) << "the channel list told the holder which conversations are voice channels";
    // The clock is manual, so time passes only here. Advancing by the holder's own constant keeps
    // the test in step if that delay is changed.
    clock.advance(RtcProvider::kBeforeFinalProducerSync);

    // The bar receives the same holder that the panel's click went through, so it opens on the
    // call already running and needs no setup of its own.
    QQuickItem *bar = harness->load("presentation/widgets/calls/CallControlsBar.qml",
                                    {{"provider", QVariant::fromValue(&calls)}}, {640, 120});
    ASSERT_TRUE(bar) << harness->errors().toStdString();
    harness->settle();
    EXPECT_EQ(harness->property("callControl_mic", "enabled").toBool(), true);
    EXPECT_FALSE(harness->find("callControl_accept")) << "answers only while a call rings in";
    EXPECT_FALSE(harness->find("callControl_sounds")) << "hidden while nothing listens for it";
    // One click has two results to check: the holder's state turns muted, and the server is asked
    // to pause the producer.
    harness->click("callControl_mic");
    harness->settle();
    EXPECT_TRUE(calls.state().isMicMuted);
    ASSERT_EQ(client.count("voice.producer.pause"), 1);
    EXPECT_EQ(client.requestsOf("voice.producer.pause").first().payload->value("producer_id").toString(), "mic");
    // The icon is the button's content item, not the button itself, so it is reached through that
    // property before its name is read.
    auto *micIcon = harness->find("callControl_mic")->property("contentItem").value<QQuickItem *>();
    ASSERT_TRUE(micIcon);
    EXPECT_EQ(micIcon->property("name").toString(), "mic_off");

    // The grid follows the call: the own tile alone with the hint, then a second tile with the
    // other member's name drawn as plain text and the microphone marks of both sides.
    QQuickItem *grid = harness->load("presentation/widgets/calls/ParticipantsGrid.qml",
                                     {{"provider", QVariant::fromValue(&calls)}, {"showAloneHint", true}}, {640, 360});
    ASSERT_TRUE(grid) << harness->errors().toStdString();
    harness->settle();
    EXPECT_TRUE(harness->isShown("tile_me"));
    EXPECT_TRUE(harness->isShown("aloneHint"));
    // The room id matches the join reply, so the event belongs to the current call. The name
    // carries markup on purpose: drawn as rich text it would show an italic "ann" without the
    // tags.
    const auto joined = QJsonObject{{"type", "voice.joined"},
                                    {"payload", QJsonObject{{"room_id", "room-v1"}, {"user_id", "ann"}, {"username", "<i>ann</i>"}}}};
    // The frame is given straight to the decoder that the holder was built with, so the member
    // arrives as from the server but without a socket.
    voiceFrames.decode("voice.joined", joined);
    harness->settle();
    ASSERT_TRUE(harness->isShown("tile_ann"));
    EXPECT_FALSE(harness->isShown("aloneHint"));
    // The format is checked as well as the text, since the text property would hold the same
    // string if the tags were being interpreted.
    EXPECT_EQ(harness->property("tileName_ann", "textFormat").toInt(), int(Qt::PlainText));
    EXPECT_EQ(harness->property("tileName_ann", "text").toString(), "<i>ann</i>");
    EXPECT_LT(harness->find("tile_me")->x() + 1, harness->find("tile_ann")->x()) << "two tiles side by side";
    // Half a pixel is allowed for fractional layout. With the first tile at 0 and 316 wide, the
    // second may start at 315.5 or later.
    EXPECT_LE(harness->find("tile_me")->x() + harness->find("tile_me")->width(), harness->find("tile_ann")->x() + 0.5)
        << "the first tile makes room for the second, not lying under it";
    EXPECT_EQ(harness->property("micMark_me", "color").value<QColor>(), AppTheme::danger()) << "muted above";
    EXPECT_EQ(harness->property("micMark_ann", "color").value<QColor>(), AppTheme::danger()) << "no microphone producer yet";

    // The grid has been loaded since the bar was, so the bar is loaded again before its hang-up
    // button is clicked; the call itself lives in the holder and carries on between the two.
    ASSERT_TRUE(harness->load("presentation/widgets/calls/CallControlsBar.qml", {{"provider", QVariant::fromValue(&calls)}},
                              {640, 120}));
    harness->settle();
    harness->click("callControl_hangUp");
    harness->settle();
    EXPECT_EQ(calls.state().status, RtcCallStatus::idle);
}

} // namespace
