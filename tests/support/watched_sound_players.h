#pragma once

#include "data/infrastructure/media/gst/gst_sound_player.h"
#include "data/services/soundboard/sound_player_service.h"

#include <QFileInfo>
#include <QStringList>

#include <memory>
#include <optional>

namespace vintorra::testing {

// The real GStreamer players (of the soundboard, of the call sounds), playing into a fakesink in real
// time, each watched for the moment it reached playing, the output it was opened on, the gain it was
// given and the part of the file it was asked to play.
class WatchedSoundPlayers final : public SoundPlayerFactory {
public:
    WatchedSoundPlayers() : m_real(createGstSoundPlayerFactory(QStringLiteral("fakesink sync=true"))) {}

    std::unique_ptr<SoundPlayer> create() override { return std::make_unique<Watched>(m_real->create(), *this); }
    QList<SoundPlayerDevice> devices() override { return m_real->devices(); }

    int playing = 0;                // players that reached playing
    double lastVolumePercent = -1;  // the gain of the last player, as last set
    QString lastPath;               // what the last player opened, from where to where
    std::optional<qint64> lastStartMs;
    std::optional<qint64> lastEndMs;
    QStringList opened;             // "<output> <file name>" of each player that reached playing

private:
    class Watched final : public SoundPlayer {
    public:
        Watched(std::unique_ptr<SoundPlayer> inner, WatchedSoundPlayers &owner) : m_inner(std::move(inner)), m_owner(owner) {}
        void setAudioDevice(const QString &name) override {
            m_device = name;
            m_inner->setAudioDevice(name);
        }
        void setLooping(bool looping) override { m_inner->setLooping(looping); }
        void setVolumePercent(double percent) override {
            m_owner.lastVolumePercent = percent;
            m_inner->setVolumePercent(percent);
        }
        QCoro::Task<> open(QString path, std::optional<qint64> startMs, std::optional<qint64> endMs) override {
            m_owner.lastPath = path;
            m_owner.lastStartMs = startMs;
            m_owner.lastEndMs = endMs;
            co_await m_inner->open(path, startMs, endMs);
            ++m_owner.playing;
            m_owner.opened << QStringLiteral("%1 %2").arg(m_device.isEmpty() ? QStringLiteral("auto") : m_device, QFileInfo(path).fileName());
        }
        void stop() override { m_inner->stop(); }
        bool isPlaying() const override { return m_inner->isPlaying(); }

    private:
        std::unique_ptr<SoundPlayer> m_inner;
        WatchedSoundPlayers &m_owner;
        QString m_device;
    };

    std::unique_ptr<SoundPlayerFactory> m_real;
};

} // namespace vintorra::testing
