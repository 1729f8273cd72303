/*
 * Builds the tile lists of the call view from the provider's current state and computes where
 * participant tiles go. Both builders work from scratch on each call and keep nothing between
 * calls: they join the roster, the remote producers and the received streams by user id and
 * producer id. The resulting values compare by content, so a caller can tell which tiles changed.
 * The layout and glow functions are pure arithmetic and know nothing of the call.
 */
#include "presentation/widgets/calls/participant_tiles.h"

#include "domain/entities/rtc_call_state.h"
#include "domain/services/rtc_media_service.h"
#include "presentation/providers/calls/rtc_provider.h"

#include <algorithm>
#include <cmath>

namespace vintorra {

namespace {

// A stream alone is not enough: without an enabled video track, or with no stream at all, the own
// tile gets no video.
bool hasEnabledVideo(const MediaStreamPtr &stream) {
    if (!stream) return false;
    const QList<MediaTrackPtr> video = stream->videoTracks();
    return std::any_of(video.begin(), video.end(), [](const MediaTrackPtr &t) { return t->enabled(); });
}

// The producers in a stable order (the holder keeps them by id).
QList<RtcProducer> orderedProducers(const QHash<QString, RtcProducer> &producers) {
    // A hash lists its values in no fixed order; sorting by id keeps tiles from changing places
    // between two rebuilds with the same producers.
    QList<RtcProducer> out = producers.values();
    std::sort(out.begin(), out.end(), [](const RtcProducer &a, const RtcProducer &b) { return a.producerId < b.producerId; });
    return out;
}

bool isScreenSource(const RtcProducer &producer) { return producer.isScreenShare(); }

// The other person of a direct call has not come in yet: it still rings, or the caller's own side is
// set up (the room then lists the caller alone) while the callee's still rings. A voice channel has
// nobody to wait for, and once someone left the user is really alone.
bool awaitsTheOtherParty(const RtcProvider &provider) {
    switch (provider.state().status) {
    case RtcCallStatus::outgoing:
    case RtcCallStatus::connecting:
    case RtcCallStatus::incoming: return !provider.currentVoiceChannelConversationId();
    // An empty list of those who left tells a call nobody has joined yet from one the other person
    // has already quit.
    case RtcCallStatus::active: return !provider.isInVoiceChannel() && provider.leftParticipants().isEmpty();
    case RtcCallStatus::idle:
    case RtcCallStatus::ended: break;
    }
    return false;
}

} // namespace

// The own tile is built from the local media and state, the others from the roster. Producers
// supply a remote tile's streams, mute state and rotation; the avatar map is asked only when the
// roster has no picture.
QList<ParticipantTileData> buildParticipantTiles(const RtcProvider &provider, const QHash<QString, QString> &avatarUrlsByUserId) {
    const RtcCallState &state = provider.state();
    const std::optional<User> me = provider.currentUser();
    RtcMediaService &media = provider.media();
    const QHash<QString, double> &levels = provider.speakingLevels();

    QList<ParticipantTileData> tiles;
    ParticipantTileData own;
    const MediaStreamPtr local = media.localStream();
    own.videoStream = hasEnabledVideo(local) ? local : nullptr;
    own.userId = me ? me->userId : QStringLiteral("local");
    own.displayName = me ? me->displayName() : QStringLiteral("You");
    if (me && me->avatarUrl && !me->avatarUrl->isEmpty()) own.avatarUrl = me->avatarUrl;
    own.isCameraOff = state.isCameraPaused;
    own.isMicMuted = state.isMicMuted;
    own.isLocal = true;
    if (state.status == RtcCallStatus::active) own.networkQuality = media.currentQualityLevel();
    // The own level is stored under "local", not under the user's real id.
    own.audioLevel = levels.value(QStringLiteral("local"), 0);
    tiles.append(own);

    const QList<RtcProducer> producers = orderedProducers(provider.remoteProducers());
    const QHash<QString, MediaStreamPtr> &streams = media.remoteStreams();
    const QHash<QString, MediaQualityLevel> qualities = media.remoteQualityLevels();
    for (const RtcParticipant &participant : provider.participants()) {
        // The roster can list the signed-in user too, who already has the first tile. With no
        // known user, nobody is skipped.
        if (me && participant.userId == me->userId) continue;
        ParticipantTileData tile;
        tile.userId = participant.userId;
        for (const RtcProducer &producer : producers) {
            // A producer whose stream has not arrived adds no media here, though the searches
            // below still read its mute state and rotation.
            if (producer.userId != participant.userId || !streams.contains(producer.producerId)) continue;
            const MediaStreamPtr stream = streams.value(producer.producerId);
            // A paused camera sends nothing: its stream would hold the last picture, frozen.
            if (producer.kind == QLatin1StringView("video") && !isScreenSource(producer)) {
                if (!producer.paused) tile.videoStream = stream;
            }
            else if (producer.kind == QLatin1StringView("audio")) tile.audioStream = stream;
        }
        const auto audio = std::find_if(producers.begin(), producers.end(), [&participant](const RtcProducer &p) {
            return p.userId == participant.userId && p.kind == QLatin1StringView("audio");
        });
        // Someone who has no audio producer counts as muted, the same as someone whose producer is
        // paused.
        tile.isMicMuted = audio == producers.end() || audio->paused;
        const auto camera = std::find_if(producers.begin(), producers.end(), [&participant](const RtcProducer &p) {
            return p.userId == participant.userId && p.kind == QLatin1StringView("video") && !p.isScreenShare();
        });
        tile.rotation = camera == producers.end() ? 0 : camera->rotation();
        // Camera off means there is no picture to draw: no camera producer, a paused one, or a
        // stream that has not come in yet.
        tile.isCameraOff = tile.videoStream == nullptr;
        if (participant.avatarUrl && !participant.avatarUrl->isEmpty()) tile.avatarUrl = participant.avatarUrl;
        else if (avatarUrlsByUserId.contains(participant.userId)) tile.avatarUrl = avatarUrlsByUserId.value(participant.userId);
        tile.displayName = participant.displayName();
        tile.isGuest = participant.isGuest;
        if (qualities.contains(participant.userId)) tile.networkQuality = qualities.value(participant.userId);
        tile.audioLevel = levels.value(participant.userId, 0);
        tiles.append(tile);
    }
    // A single tile means that nobody but the user is listed; as soon as one other participant
    // appears, the placeholder is gone.
    if (tiles.size() == 1 && awaitsTheOtherParty(provider)) {
        ParticipantTileData placeholder;
        placeholder.userId = state.callerId.value_or(QStringLiteral("remote"));
        placeholder.displayName = state.callerName.value_or(QStringLiteral("Connecting..."));
        placeholder.avatarUrl = state.callerAvatarUrl;
        placeholder.isCameraOff = true;
        placeholder.isConnecting = true;
        tiles.append(placeholder);
    }
    return tiles;
}

// The own share depends on the state flag alone and remote ones on their producers. A remote share
// is listed even before its stream arrives, with a null stream.
QList<ScreenShareTileData> buildScreenShareTiles(const RtcProvider &provider) {
    QList<ScreenShareTileData> tiles;
    RtcMediaService &media = provider.media();
    if (provider.state().isScreenSharing) {
        const std::optional<User> me = provider.currentUser();
        tiles.append({QStringLiteral("local"), me ? me->displayName() : QStringLiteral("Вы"), media.screenShareStream(), true});
    }
    for (const RtcProducer &producer : orderedProducers(provider.remoteProducers())) {
        if (!producer.isScreenShare() || producer.paused) continue;
        // Stays as the name when the producer's user is not in the roster.
        QString name = QStringLiteral("Участник");
        for (const RtcParticipant &participant : provider.participants())
            if (participant.userId == producer.userId) {
                name = participant.displayName();
                break;
            }
        tiles.append({producer.producerId, name, media.remoteStreams().value(producer.producerId), false});
    }
    return tiles;
}

namespace participantgrid {

// One to four tiles fill the area exactly; any other count uses the scrolling grid. For 5 tiles in
// a 400 wide area a tile is (400 - 16 - 4) / 2 = 190 wide and about 158.3 high, and 3 rows give a
// content height of 16 + 475 + 8 = 499.
Layout layout(int count, double width, double height) {
    Layout out;
    switch (count) {
    case 1:
        out.tiles = {QRectF(0, 0, width, height)};
        break;
    case 2:
        // A square area counts as wide, so its two tiles stand side by side.
        if (width >= height) out.tiles = {QRectF(0, 0, width / 2, height), QRectF(width / 2, 0, width / 2, height)};
        else out.tiles = {QRectF(0, 0, width, height / 2), QRectF(0, height / 2, width, height / 2)};
        break;
    case 3:
        out.tiles = {QRectF(0, 0, width, height / 2), QRectF(0, height / 2, width / 2, height / 2),
                     QRectF(width / 2, height / 2, width / 2, height / 2)};
        break;
    case 4:
        // Remainder gives the column and integer division the row: tile 3 lands in column 1, row
        // 1.
        for (int i = 0; i < 4; ++i)
            out.tiles.append(QRectF((i % 2) * width / 2, (i / 2) * height / 2, width / 2, height / 2));
        break;
    default: {
        constexpr double padding = 8;
        constexpr double spacing = 4;
        constexpr double aspect = 1.2;
        out.scrolling = true;
        // An area narrower than 20 would give a negative width; it becomes 0 instead.
        const double tileWidth = std::max(0.0, (width - 2 * padding - spacing) / 2);
        const double tileHeight = tileWidth / aspect;
        for (int i = 0; i < count; ++i)
            out.tiles.append(QRectF(padding + (i % 2) * (tileWidth + spacing), padding + (i / 2) * (tileHeight + spacing),
                                    tileWidth, tileHeight));
        // Rounds up, so an odd last tile gets a row of its own.
        const int rows = (count + 1) / 2;
        out.contentHeight = rows == 0 ? 0 : 2 * padding + rows * tileHeight + (rows - 1) * spacing;
        break;
    }
    }
    out.contentHeight = out.scrolling ? out.contentHeight : height;
    return out;
}

// The root lifts quiet voices: level 0.04 gives 0.2 * 1.5 = 0.3, and the cap of 0.85 is reached at
// a level of about 0.32. Negative levels are raised to 0 first, since their root would not be a
// number.
double glowOpacity(double audioLevel) { return std::clamp(std::sqrt(std::max(0.0, audioLevel)) * 1.5, 0.0, 0.85); }

} // namespace participantgrid

} // namespace vintorra
