// The participant tiles built from the call state (own tile first, placeholder while ringing,
// streams and marks per participant, screen shares), the grid layouts by tile count and the
// speaking glow.
#include "rtc_call_fixture.h"

#include "presentation/widgets/calls/participant_tiles.h"

using namespace vintorra;
using namespace vintorra::testing;

namespace {

using ParticipantTilesTest = RtcCallFixture;

TEST(ParticipantGridLayout, EachCountHasItsArrangement) {
    // Two tiles stand side by side when the area is at least as wide as high, so the 300x300
    // square counts as wide and only 300x400 stacks them. Of three tiles the first takes the full
    // width of the upper half and the others share the lower one. With no tiles the layout still
    // counts as scrolling.
    const struct {
        int count;
        double width, height;
        QList<QRectF> tiles;
        bool scrolling;
    } cases[] = {
        {0, 400, 300, {}, true},
        {1, 400, 300, {QRectF(0, 0, 400, 300)}, false},
        {2, 400, 300, {QRectF(0, 0, 200, 300), QRectF(200, 0, 200, 300)}, false},
        {2, 300, 300, {QRectF(0, 0, 150, 300), QRectF(150, 0, 150, 300)}, false},
        {2, 300, 400, {QRectF(0, 0, 300, 200), QRectF(0, 200, 300, 200)}, false},
        {3, 400, 300, {QRectF(0, 0, 400, 150), QRectF(0, 150, 200, 150), QRectF(200, 150, 200, 150)}, false},
        {4, 400, 300, {QRectF(0, 0, 200, 150), QRectF(200, 0, 200, 150), QRectF(0, 150, 200, 150), QRectF(200, 150, 200, 150)}, false},
    };
    for (const auto &c : cases) {
        const participantgrid::Layout layout = participantgrid::layout(c.count, c.width, c.height);
        EXPECT_EQ(layout.tiles, c.tiles) << c.count << " tiles in " << c.width << "x" << c.height;
        EXPECT_EQ(layout.scrolling, c.scrolling) << c.count;
    }
    // Five and six scroll in two columns of 1.2 aspect, 4 between and 8 around.
    for (const int count : {5, 6}) {
        const participantgrid::Layout layout = participantgrid::layout(count, 412, 300);
        // Ends the test here if tiles are missing, before the indexing below would run past the
        // list.
        ASSERT_EQ(layout.tiles.size(), count);
        EXPECT_TRUE(layout.scrolling);
        // The width of 412 less two margins of 8 and one gap of 4 leaves 392, so a column is 196
        // wide and a tile 196 / 1.2, about 163.3, high. The area's height of 300 has no part in
        // it.
        EXPECT_EQ(layout.tiles[0], QRectF(8, 8, 196, 196 / 1.2));
        EXPECT_EQ(layout.tiles[1].left(), 8 + 196 + 4);
        // Index 4 opens the third row, so two tile heights and two gaps lie above it: about 8 + 2
        // * 167.33 = 342.67.
        EXPECT_EQ(layout.tiles[4].top(), 8 + 2 * (196 / 1.2 + 4));
        // Five and six tiles both need three rows, so the height is the same: 16 + 490 + 8 = 514.
        EXPECT_DOUBLE_EQ(layout.contentHeight, 16 + 3 * (196 / 1.2) + 2 * 4);
    }
}

TEST(ParticipantGridLayout, TheGlowFollowsTheLevelUpToItsCap) {
    EXPECT_EQ(participantgrid::glowOpacity(0), 0);
    // Compared with a tolerance, as 0.04 and 0.3 have no exact binary form. The ends are exact
    // because they are clamped: a level of 1 stops at 0.85 and a negative one at 0.
    EXPECT_NEAR(participantgrid::glowOpacity(0.04), 0.3, 1e-9);
    EXPECT_EQ(participantgrid::glowOpacity(1), 0.85);
    EXPECT_EQ(participantgrid::glowOpacity(-1), 0);
}

TEST_F(ParticipantTilesTest, ARingingCallShowsTheOwnTileAndAPlaceholder) {
    voiceChannels({});
    frame("voice.room_created_notification",
          {{"room_id", "room-2"}, {"conversation_id", "dm-2"}, {"created_by", "bob"}, {"created_by_username", "Bob"}, {"is_direct", true}});
    ASSERT_EQ(status(), RtcCallStatus::incoming);
    const QList<ParticipantTileData> tiles = buildParticipantTiles(*holder);
    ASSERT_EQ(tiles.size(), 2);
    EXPECT_TRUE(tiles[0].isLocal);
    EXPECT_EQ(tiles[0].displayName, "Me");
    EXPECT_FALSE(tiles[0].networkQuality.has_value()) << "the quality shows only in an active call";
    // Nobody has joined yet, so the second tile is made from the notice alone: created_by gives
    // its id and created_by_username its name.
    EXPECT_TRUE(tiles[1].isConnecting);
    EXPECT_EQ(tiles[1].userId, "bob");
    EXPECT_EQ(tiles[1].displayName, "Bob");
    EXPECT_TRUE(tiles[1].isCameraOff);
}

// The caller's side of a direct call is set up (the room lists the caller alone) while the callee
// still rings: the callee's placeholder stays until they come. A voice channel waits for nobody, and
// a direct call whose other person left shows the user alone.
TEST_F(ParticipantTilesTest, TheCalleesPlaceholderStaysUntilTheyCome) {
    voiceChannels({QStringLiteral("voice-1")});
    // Gives the ids in tile order and marks a placeholder with "…", so one comparison covers who
    // is shown, in what order and who is still awaited. The tiles are built anew at each call, as
    // a list once built does not follow the state.
    const auto shown = [this] {
        QStringList ids;
        for (const ParticipantTileData &tile : buildParticipantTiles(*holder))
            ids << tile.userId + (tile.isConnecting ? QStringLiteral("…") : QString());
        return ids;
    };
    // The call is given a name but no id of the callee, so the placeholder is called Bob while its
    // id is the general "remote".
    Pending<bool> call(holder->startCall(QStringLiteral("dm-1"), std::nullopt, QStringLiteral("Bob")));
    pumpEvents();
    ASSERT_EQ(status(), RtcCallStatus::active);
    // The user's own join is announced too and must not be taken for the callee's arrival.
    frame("voice.joined", {{"room_id", "room-1"}, {"user_id", "me"}, {"username", "Me"}});
    EXPECT_EQ(shown(), (QStringList{"me", "remote…"})) << "the callee still rings";
    EXPECT_EQ(buildParticipantTiles(*holder)[1].displayName, "Bob");

    frame("voice.joined", {{"room_id", "room-1"}, {"user_id", "bob"}, {"username", "Bob"}});
    settle();
    // Bob's real tile takes the place of the placeholder instead of standing next to it.
    EXPECT_EQ(shown(), (QStringList{"me", "bob"}));
    frame("voice.left", {{"room_id", "room-1"}, {"user_id", "bob"}});
    EXPECT_EQ(shown(), QStringList{"me"}) << "bob left: no placeholder comes back";
    // The direct call is ended first, so that the channel is joined from idle.
    runTask(holder->leaveCall());

    Pending<bool> channel(holder->joinVoiceChannel(QStringLiteral("voice-1")));
    settle();
    ASSERT_EQ(status(), RtcCallStatus::active);
    EXPECT_EQ(shown(), QStringList{"me"}) << "alone in a voice channel";
}

// Ann has a camera and a screen share but no microphone, the guest a microphone but no camera, so
// the mute and camera marks are checked both ways.
TEST_F(ParticipantTilesTest, ParticipantsGetTheirStreamsMarksAndRotation) {
    voiceChannels({QStringLiteral("voice-1")});
    Pending<bool> call(holder->joinVoiceChannel(QStringLiteral("voice-1")));
    settle();
    ASSERT_EQ(status(), RtcCallStatus::active);
    frame("voice.joined", {{"room_id", "room-1"}, {"user_id", "ann"}, {"username", "ann"}, {"first_name", "<b>Ann</b>"}});
    frame("voice.joined", {{"room_id", "room-1"}, {"user_id", "guest-1"}, {"username", "visitor"}, {"is_guest", true}});
    QJsonObject camera = remoteProducer("ann-cam", "ann", "video");
    camera.insert("app_data", QJsonObject{{"rotation", 90}});
    frame("voice.new_producer", camera);
    // The camera and the screen are both video producers of ann; only the source in app_data tells
    // them apart.
    QJsonObject screen = remoteProducer("ann-screen", "ann", "video");
    screen.insert("app_data", QJsonObject{{"source", "screen"}});
    frame("voice.new_producer", screen);
    frame("voice.new_producer", remoteProducer("guest-mic", "guest-1", "audio"));
    settle();

    // The avatars come from the caller as a map by user id, not from the call state; here only ann
    // has one.
    const QList<ParticipantTileData> tiles = buildParticipantTiles(*holder, {{"ann", "https://a/ann.png"}});
    ASSERT_EQ(tiles.size(), 3);
    EXPECT_TRUE(tiles[0].isLocal);
    EXPECT_TRUE(tiles[0].networkQuality.has_value());
    // Here the others follow the user's own tile in the order in which they joined.
    const ParticipantTileData &ann = tiles[1];
    EXPECT_EQ(ann.displayName, "<b>Ann</b>") << "kept as given; the views draw it as plain text";
    EXPECT_EQ(ann.rotation, 90);
    EXPECT_TRUE(ann.isMicMuted) << "no microphone producer";
    ASSERT_TRUE(ann.videoStream);
    EXPECT_EQ(ann.videoStream->id(), "ann-cam") << "the screen share never becomes the camera picture";
    EXPECT_FALSE(ann.isCameraOff);
    EXPECT_EQ(ann.avatarUrl, QStringLiteral("https://a/ann.png"));
    const ParticipantTileData &guest = tiles[2];
    EXPECT_TRUE(guest.isGuest);
    EXPECT_FALSE(guest.isMicMuted);
    EXPECT_TRUE(guest.isCameraOff);
    ASSERT_TRUE(guest.audioStream);

    // The share is a tile of its own in a separate list, so it did not add to the three
    // participants above.
    QList<ScreenShareTileData> shares = buildScreenShareTiles(*holder);
    ASSERT_EQ(shares.size(), 1);
    EXPECT_EQ(shares[0].sharerName, "<b>Ann</b>");
    EXPECT_FALSE(shares[0].isLocal);
    frame("voice.producer_paused", {{"room_id", "room-1"}, {"producer_id", "ann-screen"}, {"user_id", "ann"}});
    EXPECT_TRUE(buildScreenShareTiles(*holder).isEmpty()) << "a paused share has no tile";

    // A paused camera sends nothing: the tile shows the avatar, not a frozen picture, and the
    // picture comes back with the camera.
    frame("voice.producer_paused", {{"room_id", "room-1"}, {"producer_id", "ann-cam"}, {"user_id", "ann"}});
    settle();
    EXPECT_TRUE(buildParticipantTiles(*holder)[1].isCameraOff);
    // showsVideo has to agree with the camera mark, as the paused producer is still there and only
    // its pause hides the picture.
    EXPECT_FALSE(participantgrid::showsVideo(buildParticipantTiles(*holder)[1]));
    frame("voice.producer_resumed", {{"room_id", "room-1"}, {"producer_id", "ann-cam"}, {"user_id", "ann"}});
    settle();
    EXPECT_FALSE(buildParticipantTiles(*holder)[1].isCameraOff);
    EXPECT_TRUE(participantgrid::showsVideo(buildParticipantTiles(*holder)[1]));
}

} // namespace
