#pragma once

#include "core/exceptions/result.h"
#include "domain/entities/soundboard_catalog.h"

#include <QObject>

#include <optional>

namespace vintorra {

// One play of the holder: the service's answer raced against its time limit, and the local
// playback that runs beside it. Each side reports once through its signal.
class SoundboardPlayAttempt : public QObject {
    Q_OBJECT
public:
    std::optional<Result<SoundboardPlayback>> answer;
    bool timedOut = false;
    std::optional<bool> localStarted;
    // The sound's file answered 404: the sound is gone and the play's answer must not bring it back.
    bool soundGone = false;

    bool raceOver() const { return answer.has_value() || timedOut; }
    void settleRace() {
        if (m_raceSettled) return;
        m_raceSettled = true;
        Q_EMIT raceSettled();
    }
    void settleLocal(bool started, bool gone) {
        localStarted = started;
        soundGone = gone;
        Q_EMIT localSettled();
    }

Q_SIGNALS:
    void raceSettled();
    void localSettled();

private:
    bool m_raceSettled = false;
};

} // namespace vintorra
