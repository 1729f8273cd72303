#pragma once

#include "domain/services/media/media_stream_track.h"
#include "domain/services/media/video_frame.h"

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

#include <qcoro/qcorotask.h>

namespace vintorra {

// A set of tracks shown or sent together: the local capture, a screen capture, or the one track of
// a consumed remote producer.
class MediaStream : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~MediaStream() override = default;

    virtual QString id() const = 0;
    virtual QList<MediaTrackPtr> tracks() const = 0;
    // Fails when the stream can no longer take tracks (its native side is gone).
    virtual QCoro::Task<> addTrack(MediaTrackPtr track) = 0;
    virtual QCoro::Task<> removeTrack(MediaTrackPtr track) = 0;
    // Releases the stream; its tracks are not stopped by this.
    virtual QCoro::Task<> dispose() = 0;

    QList<MediaTrackPtr> audioTracks() const { return tracksOf(QStringLiteral("audio")); }
    QList<MediaTrackPtr> videoTracks() const { return tracksOf(QStringLiteral("video")); }

Q_SIGNALS:
    void tracksChanged();

private:
    QList<MediaTrackPtr> tracksOf(const QString &kind) const {
        QList<MediaTrackPtr> out;
        for (const MediaTrackPtr &track : tracks())
            if (track->kind() == kind) out.append(track);
        return out;
    }
};

using MediaStreamPtr = std::shared_ptr<MediaStream>;

// A view of a video stream: initialised once, shows its source, reports the first frame and
// every resize with the picture's width, height and rotation. The pictures themselves go to
// `frames()`, which the drawing view reads.
class VideoRenderer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~VideoRenderer() override = default;

    virtual QCoro::Task<> initialize() = 0;
    virtual void setSource(MediaStreamPtr stream) = 0;
    virtual MediaStreamPtr source() const = 0;
    virtual QCoro::Task<> dispose() = 0;
    const std::shared_ptr<VideoFrameSlot> &frames() const { return m_frames; }

Q_SIGNALS:
    void firstFrameRendered(int width, int height, int rotation);
    void resized(int width, int height, int rotation);

private:
    std::shared_ptr<VideoFrameSlot> m_frames = std::make_shared<VideoFrameSlot>();
};

// A media device as the engine enumerates it.
struct MediaDeviceInfo {
    QString deviceId;
    QString kind;  // "audioinput", "audiooutput" or "videoinput"
    QString label;
    QString groupId;

    bool operator==(const MediaDeviceInfo &other) const = default;
};

} // namespace vintorra
