#pragma once

#include "core/utils/clock.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace vintorra {

class SoundPlayer;
class SoundPlayerFactory;

// A manager listening to a sound before it goes to a call: one file, or a fragment of it, played
// on this machine apart from the call's sounds. How far it got is counted on the Clock from the
// moment the player plays; a known length ends it on time even when the player would go on.
class SoundPreview : public QObject {
    Q_OBJECT
public:
    static constexpr Millis kPositionTick = 40ms;
    // The shown position moves in steps of at least this much, and at the end.
    static constexpr qint64 kShownStepMs = 80;

    SoundPreview(SoundPlayerFactory *players, Clock *clock, QObject *parent = nullptr);
    ~SoundPreview() override;

    // From the request on, until it is stopped or over.
    bool isPlaying() const { return m_playing; }
    // How far it got from the fragment's start, as last shown.
    qint64 positionMs() const { return m_positionMs; }

    // Plays `path` from `startMs` to `endMs` (the whole file when neither is given) at the volume
    // in percent. With `lengthMs` the preview ends after that long (at least 1 ms); without it, when
    // the player reaches the end. Fails when the file cannot be played (and is then stopped);
    // completes quietly when the preview was stopped or replaced meanwhile.
    QCoro::Task<> play(QString path, std::optional<qint64> startMs, std::optional<qint64> endMs, std::optional<qint64> lengthMs,
                       double volumePercent);
    void setVolumePercent(double percent);
    void stop();

Q_SIGNALS:
    void changed();

private:
    void tick();

    SoundPlayerFactory *m_players;
    Clock *m_clock;
    std::unique_ptr<SoundPlayer> m_player;
    DeferredTimer m_ticker;
    DeferredTimer m_stopTimer;
    quint64 m_generation = 0;
    bool m_playing = false;
    bool m_started = false;
    qint64 m_startedAt = 0;
    qint64 m_positionMs = 0;
    std::optional<qint64> m_lengthMs;
};

} // namespace vintorra
