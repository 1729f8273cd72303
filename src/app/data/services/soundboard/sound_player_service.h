#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace vintorra {

// The local sound players the soundboard, its previews and the call sounds play through (an interface
// of the data layer, so the holders may use it).

// An audio output a sound player offers; one of them is the pseudo device named "auto".
struct SoundPlayerDevice {
    QString name;
    QString description;
};

// One local player for one sound file.
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    virtual void setAudioDevice(const QString &name) = 0;
    // 0..200; 100 plays the file as it is.
    virtual void setVolumePercent(double percent) = 0;
    // A looping player starts the file again at its end until it is stopped.
    virtual void setLooping(bool looping) = 0;
    // Opens the file and starts playing it, between two offsets when given; completes once the
    // player plays, fails when the file cannot be played.
    virtual QCoro::Task<> open(QString path, std::optional<qint64> startMs = {}, std::optional<qint64> endMs = {}) = 0;
    virtual void stop() = 0;
    virtual bool isPlaying() const = 0;
};

class SoundPlayerFactory {
public:
    virtual ~SoundPlayerFactory() = default;
    virtual std::unique_ptr<SoundPlayer> create() = 0;
    virtual QList<SoundPlayerDevice> devices() = 0;
};

} // namespace vintorra
