#pragma once

#include <QObject>
#include <QUrl>

#include <chrono>

#include <qcoro/qcorotask.h>

namespace vintorra {

// A player of one sound at a time from an address (QtMultimedia here). It reports its playing
// flag, position, duration and end of playback as they change; tests drive a fake.
class AudioPlayer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Opens the address and starts it from the beginning; completes once the player has the
    // media, and throws std::runtime_error with the player's text when it cannot open it.
    virtual QCoro::Task<> open(QUrl url) = 0;
    virtual void playOrPause() = 0;
    virtual void seek(std::chrono::milliseconds position) = 0;
    virtual void stop() = 0;

    virtual bool isPlaying() const = 0;
    virtual std::chrono::milliseconds position() const = 0;
    virtual std::chrono::milliseconds duration() const = 0;

signals:
    void playingChanged(bool playing);
    void positionChanged(qint64 positionMs);
    void durationChanged(qint64 durationMs);
    // True when playback reached the end; false again once something plays.
    void completedChanged(bool completed);
    void failed(const QString &message);
};

} // namespace vintorra
