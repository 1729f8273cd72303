#pragma once

#include "domain/entities/media_quality_level.h"
#include "domain/services/media/media_stream.h"

#include <QHash>
#include <QList>
#include <QRectF>
#include <QString>

#include <optional>

namespace vintorra {

class RtcProvider;

// One tile of the participant grid.
struct ParticipantTileData {
    QString userId;
    QString displayName;
    std::optional<QString> avatarUrl;
    bool isLocal = false;
    MediaStreamPtr videoStream;
    // The remote sound (never on the own tile), kept attached while only the avatar shows.
    MediaStreamPtr audioStream;
    bool isMicMuted = false;
    // Forces the avatar even when a video stream exists.
    bool isCameraOff = true;
    // The placeholder of a call still ringing or connecting.
    bool isConnecting = false;
    std::optional<MediaQualityLevel> networkQuality;
    // Degrees the remote camera picture is turned: 0, 90, 180 or 270.
    int rotation = 0;
    bool isGuest = false;
    double audioLevel = 0;

    bool operator==(const ParticipantTileData &other) const = default;
};

struct ScreenShareTileData {
    // The share's producer ("local" for the own share, whose producer may not be known yet).
    QString key;
    QString sharerName;
    MediaStreamPtr stream;
    bool isLocal = false;
    bool operator==(const ScreenShareTileData &other) const = default;
};

// The own tile first, then one per other participant; with nobody known yet while a call rings or
// connects, a placeholder for the other side. `avatarUrlsByUserId` fills avatars the roster lacks.
QList<ParticipantTileData> buildParticipantTiles(const RtcProvider &provider,
                                                 const QHash<QString, QString> &avatarUrlsByUserId = {});
// The own share first, then every running (not paused) remote share.
QList<ScreenShareTileData> buildScreenShareTiles(const RtcProvider &provider);

namespace participantgrid {

// Where the tiles go in an area: fixed arrangements for one to four tiles; none or five and more
// scroll in two columns (tile aspect 1.2, 4 between tiles, 8 around), giving the content height.
struct Layout {
    QList<QRectF> tiles;
    bool scrolling = false;
    double contentHeight = 0;
};
Layout layout(int count, double width, double height);

// The speaking glow's opacity for a level 0..1.
double glowOpacity(double audioLevel);

// Whether a tile draws its video rather than the avatar.
inline bool showsVideo(const ParticipantTileData &tile) { return tile.videoStream && !tile.isCameraOff; }

} // namespace participantgrid

} // namespace vintorra
