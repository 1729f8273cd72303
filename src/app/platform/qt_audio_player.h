#pragma once

#include "platform/audio_player.h"

class QAudioOutput;
class QMediaPlayer;

namespace vintorra {

// The audio player over QMediaPlayer with the default audio output.
class QtAudioPlayer final : public AudioPlayer {
    Q_OBJECT
public:
    explicit QtAudioPlayer(QObject *parent = nullptr);
    ~QtAudioPlayer() override;

    QCoro::Task<> open(QUrl url) override;
    void playOrPause() override;
    void seek(std::chrono::milliseconds position) override;
    void stop() override;

    bool isPlaying() const override;
    std::chrono::milliseconds position() const override;
    std::chrono::milliseconds duration() const override;

private:
    QMediaPlayer *m_player;
    QAudioOutput *m_output;
    bool m_completed = false;
    quint64 m_openSerial = 0;
};

} // namespace vintorra
