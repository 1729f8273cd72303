#pragma once

#include "domain/entities/soundboard_sound.h"

#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>

#include <qcoro/qcorotask.h>

namespace vintorra {

// An audio output as the call engine lists it.
struct SoundboardOutputDevice {
    QString id;
    QString label;
    bool operator==(const SoundboardOutputDevice &) const = default;
};

// A local playback that could not start.
class SoundboardAudioException : public std::runtime_error {
public:
    SoundboardAudioException(QString message, std::optional<int> statusCode = {}, bool outputUnavailable = false)
        : std::runtime_error(("SoundboardAudioException: " + message).toStdString()),
          m_message(std::move(message)),
          m_statusCode(statusCode),
          m_outputUnavailable(outputUnavailable) {}
    const QString &message() const { return m_message; }
    std::optional<int> statusCode() const { return m_statusCode; }
    bool outputUnavailable() const { return m_outputUnavailable; }

    static SoundboardAudioException noAddress() { return SoundboardAudioException(QStringLiteral("Нет адреса звука")); }
    static SoundboardAudioException outputNotConfirmed() {
        return SoundboardAudioException(QStringLiteral("Soundboard не может подтвердить выбранный аудиовыход"), std::nullopt, true);
    }
    static SoundboardAudioException downloadRefused(int status) {
        return SoundboardAudioException(QStringLiteral("Не удалось загрузить звук"), status);
    }

private:
    QString m_message;
    std::optional<int> m_statusCode;
    bool m_outputUnavailable;
};

// The player volume in percent: the volume (clamped to 0..1) raised by the sound's offset in dB,
// held within 0..200.
double soundboardVolumePercent(double volume, double offsetDb);
// Whether a player's output (its description and name) is the call's output (its id and label).
bool soundboardAudioDeviceMatches(const QString &candidateDescription, const QString &candidateName,
                                  const QString &preferredId, const QString &preferredLabel);

// Plays triggered sounds on this machine, on the call's output: forms the file's address, keeps a
// file cache, and runs one player per sound until the sound is over.
class SoundboardAudioService {
public:
    virtual ~SoundboardAudioService() = default;

    virtual bool canResolve(const SoundboardSound &sound) const = 0;
    // Downloads the file into the cache unless it is there; never fails.
    virtual QCoro::Task<> prefetch(SoundboardSound sound) = 0;
    // Completes once the player has opened the file; fails with SoundboardAudioException or a
    // network or file error. With `muted` nothing plays and nothing fails.
    virtual QCoro::Task<> play(SoundboardSound sound, double volume, bool muted) = 0;
    // The sound's file on this machine, fetched into the cache unless it is there (for a preview
    // outside a call); fails like `play`.
    virtual QCoro::Task<QString> localFile(SoundboardSound sound) = 0;
    virtual void stopAll() = 0;
    // The call's output for the next plays; forgets the output resolved before.
    virtual void updatePreferredOutput(QList<SoundboardOutputDevice> devices, std::optional<QString> selectedId) = 0;
    virtual bool outputUnconfirmed() const = 0;
};

} // namespace vintorra
