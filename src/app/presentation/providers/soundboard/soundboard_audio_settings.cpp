/*
 * Holds the soundboard volume and mute in memory and mirrors them to storage. Loading reads both
 * values one after the other and applies them together under a single signal. The setters change
 * memory, signal, and then write in the background without waiting for the result.
 */
#include "presentation/providers/soundboard/soundboard_audio_settings.h"

#include "core/utils/task.h"
#include "domain/repositories/storage_repository.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace vintorra {

namespace {
const QString kSoundboardMutedKey = QStringLiteral("soundboard.audio.muted");
const QString kSoundboardVolumeKey = QStringLiteral("soundboard.audio.volume");
} // namespace

SoundboardAudioSettings::SoundboardAudioSettings(StorageRepository &storage, QObject *parent)
    : QObject(parent), m_storage(storage) {}

QCoro::Task<> SoundboardAudioSettings::load() {
    if (m_loadStarted) co_return;
    m_loadStarted = true;
    QPointer<SoundboardAudioSettings> self(this);
    const std::optional<QString> muted = co_await m_storage.read(kSoundboardMutedKey);
    if (!self) co_return;
    const std::optional<QString> volume = co_await m_storage.read(kSoundboardVolumeKey);
    if (!self) co_return;
    m_muted = muted && *muted == QLatin1StringView("true");
    bool ok = false;
    const double stored = volume ? volume->toDouble(&ok) : 0.0;
    // Text that is missing, not a number or not finite leaves the volume as it was; a stored "1.7"
    // becomes 1.0.
    if (ok && std::isfinite(stored)) m_volume = std::clamp(stored, 0.0, 1.0);
    m_loaded = true;
    Q_EMIT changed();
}

void SoundboardAudioSettings::setVolume(double volume) {
    const double next = std::clamp(std::isfinite(volume) ? volume : 0.0, 0.0, 1.0);
    // Steps under 0.001 are dropped, in line with the three decimals stored: 0.8004 after 0.8
    // neither signals nor writes.
    if (std::abs(next - m_volume) < 0.001) return;
    m_volume = next;
    Q_EMIT changed();
    spawn(m_storage.write(kSoundboardVolumeKey, QString::number(next, 'f', 3)), "soundboard volume write");
}

void SoundboardAudioSettings::setMuted(bool muted) {
    if (muted == m_muted) return;
    m_muted = muted;
    Q_EMIT changed();
    spawn(m_storage.write(kSoundboardMutedKey, muted ? QStringLiteral("true") : QStringLiteral("false")), "soundboard mute write");
}

} // namespace vintorra
